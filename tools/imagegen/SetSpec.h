// An image-set description (.set file): settings shared by every frame, then
// one "frame" line per item of the set.
//
//   # comment
//   template button        which picture maker draws the frames
//   width 150              any other "key value" line is a setting; the value
//   label Continue Game    is the rest of the line
//   frame 1 normal         item name (the file name without .PNG), the frame's
//   frame 4 hover w=160    variant, and settings of this frame alone
//   caption QXS_BUTTON_OK  (instead of label) every frame becomes a QXM script
//                          drawing that [text] of the language file; set-wide only
#pragma once

#include <map>
#include <string>
#include <vector>

namespace imagegen {

using Params = std::map<std::string, std::string>;

struct FrameSpec {
  std::string sItem;     // "1", "2-IL"
  std::string sVariant;  // "normal", "pressed"... or empty
  Params params;         // this frame's own settings
};

struct SetSpec {
  std::string sTemplate;
  Params params;
  std::vector<FrameSpec> frames;

  // The settings of one frame: the set's, then the frame's own over them,
  // and "variant" from the frame line.
  Params ParamsFor(const FrameSpec& f) const;
  const FrameSpec* FindFrame(const std::string& sItem) const;
};

// False with pError ("line N: ...") for a malformed description.
bool ParseSetSpec(const std::string& sText, SetSpec* pOut, std::string* pError);

}  // namespace imagegen
