// Picture makers: each turns a frame's settings into an SVG document that
// rsvg-convert rasterises. Colours are palette names.
#pragma once

#include <string>

#include "tools/imagegen/Palette.h"
#include "tools/imagegen/SetSpec.h"

namespace imagegen {

// False with pError for an unknown template, variant or colour.
bool MakeSvg(const std::string& sTemplate, const Params& params, const Palette& palette, std::string* pSvg,
             std::string* pError);

// "&", "<", ">" and quotes escaped for SVG text and attributes.
std::string XmlEscape(const std::string& s);

}  // namespace imagegen
