/*
 * Parses the line-based text of an image set into a SetSpec and works out the settings a frame
 * ends up with. ParseSetSpec clears the result, reads line by line and stops at the first error;
 * lines other than template and frame go into the shared settings unchecked, so a misspelt key is
 * simply kept. ParamsFor later merges those settings with the frame's own.
 */
#include "tools/imagegen/SetSpec.h"

#include <cctype>
#include <sstream>

namespace imagegen {
namespace {

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

Params SetSpec::ParamsFor(const FrameSpec& f) const {
  Params p = params;
  for (const auto& [k, v] : f.params) p[k] = v;
  // Set last, so variant and item win over settings of the same name.
  p["variant"] = f.sVariant;
  p["item"] = f.sItem;
  return p;
}

const FrameSpec* SetSpec::FindFrame(const std::string& sItem) const {
  for (const FrameSpec& f : frames)
    if (f.sItem == sItem) return &f;
  return nullptr;
}

bool ParseSetSpec(const std::string& sText, SetSpec* pOut, std::string* pError) {
  *pOut = SetSpec();
  std::istringstream in(sText);
  std::string line;
  int nLine = 0;
  auto fail = [&](const std::string& why) {
    *pError = "line " + std::to_string(nLine) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++nLine;
    // A '#' ends the line wherever it stands, so a value cannot hold "#RRGGBB"; colours are given
    // by palette name.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = Trim(line);
    if (line.empty()) continue;
    const size_t sp = line.find_first_of(" \t");
    const std::string key = line.substr(0, sp);
    const std::string value = sp == std::string::npos ? "" : Trim(line.substr(sp));
    if (key == "template") {
      if (value.empty()) return fail("template needs a name");
      pOut->sTemplate = value;
    } else if (key == "frame") {
      std::istringstream words(value);
      FrameSpec f;
      if (!(words >> f.sItem)) return fail("frame needs an item name");
      for (char c : f.sItem)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return fail("bad item name " + f.sItem);
      if (pOut->FindFrame(f.sItem)) return fail("item " + f.sItem + " given twice");
      std::string w;
      while (words >> w) {
        // Only the first '=' splits: "label=a=b" sets label to "a=b".
        const size_t eq = w.find('=');
        if (eq == std::string::npos) {
          if (!f.sVariant.empty()) return fail("two variants for " + f.sItem);
          f.sVariant = w;
        } else {
          f.params[w.substr(0, eq)] = w.substr(eq + 1);
        }
      }
      pOut->frames.push_back(f);
    } else {
      pOut->params[key] = value;
    }
  }
  if (pOut->sTemplate.empty()) return fail("no template line");
  if (pOut->frames.empty()) return fail("no frame lines");
  return true;
}

}  // namespace imagegen
