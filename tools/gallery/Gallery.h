// The gallery: contact sheets of every image set and a reel of every sound
// in an archive staging folder, for a person to look at and listen to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gallery {

struct Frame {
  long nNumber = 0;        // as the image manager numbers it
  std::string sItem;       // file name in the archive
  std::string sPath;       // file on disk
  std::string sType;       // "PNG", "JPG", ...
  bool bRendered = false;  // a QXM frame with its built picture at sPath
  int nWidth = 0, nHeight = 0;
};

struct ImageSet {
  std::string sName;  // the name the game loads it under, e.g. GAME_BUTTONS_OK
  std::vector<Frame> frames;
};

// Every folder of the staging tree that holds pictures, as the image set the
// game makes of it: the folder path joined with "_", without the IMAGES
// component of a state's folder. Sets in name order, frames by number. The
// BASES folder (pictures that QXM scripts draw on) is left out. A QXM frame
// shows the picture sRendered/<its path>.png when that exists (type "QXM"
// kept, sPath that picture).
std::vector<ImageSet> CollectImageSets(const std::string& sStage, const std::string& sRendered = "");

// The first decimal number in an item name, 0 when there is none.
long FrameNumber(const std::string& sItem);

// Width and height from a PNG or JPEG header; false for anything else.
bool PictureSize(const std::vector<uint8_t>& data, int* pWidth, int* pHeight);

std::string Base64(const std::vector<uint8_t>& data);

// SVG pages of at most nPageHeight pixels, each a column of sets with their
// names, frame numbers and item names under the frames.
std::vector<std::string> MakeSheets(const std::vector<ImageSet>& sets, int nPageWidth, int nPageHeight);

}  // namespace gallery
