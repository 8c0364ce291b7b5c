// The QXM items of a packed archive built into pictures with the archive's
// own fonts and English texts, as the game builds them when they load.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gallery {

struct RenderedPicture {
  std::string sPath;  // in the archive, e.g. "GAME/IMAGES/BUTTONS/OK/1.QXM"
  int nResult = 0;    // the script's answer (commands run, or an error below 0)
  int nWidth = 0, nHeight = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom
};

// Calls fn for every QXM item of the archive file, in archive order. False
// with pError when the archive, its config file or its fonts do not open.
bool RenderQxmItems(const std::string& sRezFile, const std::function<void(const RenderedPicture&)>& fn,
                    std::string* pError);

}  // namespace gallery
