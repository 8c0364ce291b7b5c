/*
 * Draws rectangles and text in software into px_, a row-major array of 32-bit pixels. Fill and
 * Text clip to w_ and h_, so coordinates may lie outside the canvas. OpenFont has to succeed
 * before Text draws anything; until then TextWidth returns an estimate. Both text methods decode
 * through CodePoints and add up whole-pixel advances.
 */
#include "platform/core/canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

namespace qwin::detail {
namespace {

const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
};

// Mixes each of the three low bytes by a/255 and leaves the top byte zero. For d = 200, s = 100
// and a = 51 a channel becomes (200 * 204 + 100 * 51) / 255 = 180.
uint32_t Blend(uint32_t d, uint32_t s, unsigned a) {
  uint32_t out = 0;
  for (int sh = 0; sh <= 16; sh += 8) {
    unsigned dc = (d >> sh) & 0xFF, sc = (s >> sh) & 0xFF;
    out |= ((dc * (255 - a) + sc * a) / 255) << sh;
  }
  return out;
}

// The code points of UTF-8 text (a stray byte stands for itself).
std::vector<unsigned> CodePoints(const std::string& s) {
  std::vector<unsigned> out;
  for (size_t i = 0; i < s.size();) {
    unsigned c = static_cast<unsigned char>(s[i++]);
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // Keeps the payload bits of the lead byte. For C3 A9 that is 3, and the loop below makes (3 <<
    // 6) | 0x29 = 0xE9.
    unsigned cp = c & (extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0xFF);
    int n = 0;
    while (n < extra && i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + n++]) & 0x3F);
    if (n < extra) cp = c;
    i += static_cast<size_t>(n);
    out.push_back(cp);
  }
  return out;
}

}  // namespace

Canvas::Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, kFace) {}

Canvas::~Canvas() {
  // The face goes first, because closing the library also destroys its faces.
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (lib_) FT_Done_FreeType(static_cast<FT_Library>(lib_));
}

bool Canvas::OpenFont() {
  if (face_) return true;
  FT_Library lib = nullptr;
  // lib_ outlives a call that found no font, so a retry doesn't initialise FreeType again.
  if (!lib_) {
    if (FT_Init_FreeType(&lib) != 0) return false;
    lib_ = lib;
  }
  for (const char* f : kFontFiles) {
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(lib_), f, 0, &face) == 0) {
      FT_Set_Pixel_Sizes(face, 0, 13);
      face_ = face;
      return true;
    }
  }
  return false;
}

void Canvas::Resize(int w, int h) {
  w_ = std::max(0, w);
  h_ = std::max(0, h);
  px_.assign(static_cast<size_t>(w_) * h_, kFace);
}

void Canvas::Fill(int l, int t, int r, int b, uint32_t c) {
  l = std::max(l, 0);
  t = std::max(t, 0);
  r = std::min(r, w_);
  b = std::min(b, h_);
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) px_[static_cast<size_t>(y) * w_ + x] = c;
}

// The br edges are painted last, so they own the top-right and bottom-left corner pixels.
void Canvas::Frame(int l, int t, int r, int b, uint32_t tl, uint32_t br) {
  Fill(l, t, r, t + 1, tl);
  Fill(l, t, l + 1, b, tl);
  Fill(l, b - 1, r, b, br);
  Fill(r - 1, t, r, b, br);
}

int Canvas::TextWidth(const std::string& s) {
  FT_Face face = static_cast<FT_Face>(face_);
  if (!face) return static_cast<int>(s.size()) * 7;
  int w = 0;
  for (unsigned c : CodePoints(s))
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) w += static_cast<int>(face->glyph->advance.x >> 6);
  return w;
}

void Canvas::Text(int x, int y, const std::string& s, uint32_t color) {
  FT_Face face = static_cast<FT_Face>(face_);
  if (!face) return;
  for (unsigned c : CodePoints(s)) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row)
      for (unsigned col = 0; col < bm.width; ++col) {
        // y is the baseline; bitmap_top counts upwards from it.
        int px = x + g->bitmap_left + static_cast<int>(col), py = y - g->bitmap_top + static_cast<int>(row);
        if (px < 0 || py < 0 || px >= w_ || py >= h_) continue;
        unsigned a = bm.buffer[row * bm.pitch + col];
        uint32_t& d = px_[static_cast<size_t>(py) * w_ + px];
        d = Blend(d, color, a);
      }
    x += static_cast<int>(g->advance.x >> 6);
  }
}

std::string CaptionText(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      // A doubled ampersand yields one and a single one vanishes: "&Save && Exit" becomes "Save &
      // Exit".
      if (i + 1 < s.size() && s[i + 1] == '&') out += s[++i];
      continue;
    }
    out += s[i];
  }
  return out;
}

}  // namespace qwin::detail
