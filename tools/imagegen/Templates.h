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

// The QXM script of a frame whose caption is the language file's text with
// the id in the "caption" setting: its picture drawn without the caption
// (the item sBasePath of the archive), then the caption in the place and
// colours the SVG form would draw it. False with pError for a template
// without captions, a missing id or a bad setting.
bool MakeCaptionQxm(const std::string& sTemplate, const Params& params, const Palette& palette,
                    const std::string& sBasePath, std::string* pScript, std::string* pError);

// "&", "<", ">" and quotes escaped for SVG text and attributes.
std::string XmlEscape(const std::string& s);

}  // namespace imagegen
