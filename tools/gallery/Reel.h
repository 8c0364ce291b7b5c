// The sound reel: every OGG and WAV item of a staging folder decoded and
// laid end to end with short pauses, as one mono 16-bit WAVE file.
#pragma once

#include <string>
#include <vector>

namespace gallery {

struct ReelEntry {
  std::string sName;  // the name the game plays it by, e.g. GAME_BUTTONCLICK
  std::string sPath;
  double fStart = 0, fLength = 0;  // seconds in the reel
};

// False with pError when a sound cannot be decoded or the reel not written.
bool MakeReel(const std::string& sStage, const std::string& sWavPath, std::vector<ReelEntry>* pEntries,
              std::string* pError);

}  // namespace gallery
