// The QXM script fuzzer's world, shared with the bench that times its
// seeds: a small archive of pictures and a text system that fits fonts to
// their rects.
#pragma once

#include <cstdint>
#include <string>

#include "platform/imagekit/QorImage.h"
#include "tests/support/RezBuilder.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Rez/RezMgr.h"

namespace qxmfuzz {

// The length passed is fixed at 3, so ext needs three characters; t starts at 0, which is what
// comes back if the lookup sets nothing.
inline uint32_t TypeOf(const char* ext) {
  uint32_t t = 0;
  CRezMgr::ExtensionToType(ext, 3, &t);
  return t;
}

// An uncompressed TGA of w x h, bottom-up, 24 or 32 bits.
inline std::string Tga(int w, int h, int bits, uint8_t seed) {
  // The header starts zeroed and only the low bytes of width and height are written, so w and h
  // must stay below 256.
  std::string s(18, '\0');
  s[2] = 2;
  s[12] = char(w);
  s[14] = char(h);
  s[16] = char(bits);
  s[17] = bits == 32 ? 8 : 0;
  for (int i = 0; i < w * h; ++i) {
    // Bytes go blue, green, red and wrap at 256: with seed 10 and w 4, pixel 5 (column 1, row 1)
    // gets 50, 40, 35.
    s.push_back(char(seed + 40 * (i % w)));
    s.push_back(char(seed + 30 * (i / w)));
    s.push_back(char(seed * 3 + i));
    if (bits == 32) s.push_back(char(i * 37));
  }
  return s;
}

struct QxmFixture {
  // Members are destroyed in reverse order, so the archive's bytes outlive rez, and info and files
  // outlive text, which is given pointers to both.
  std::string bytes;
  CRezMgr rez;
  CRezFileSource files;
  CQorInfo info;
  CQorText text;

  QxmFixture() {
    RezBuilder::Dir img{"IMG", {}, {}};
    // Three pictures are well formed; BAD and ODD carry only the first bytes of their formats, so
    // a script naming them meets a decode failure.
    img.items = {{"A", TypeOf("TGA"), Tga(4, 3, 24, 10)},
                 {"B", TypeOf("TGA"), Tga(4, 3, 32, 90)},
                 {"C", TypeOf("TGA"), Tga(7, 5, 32, 160)},
                 {"BAD", TypeOf("PNG"), "\x89PNG broken"},
                 {"ODD", TypeOf("BMP"), "BM"}};
    bytes = RezBuilder().Build(RezBuilder::Dir{"", {}, {img}});
    rez.OpenMemory(bytes.data(), bytes.size());
    files.SetMgr(&rez);
    const std::string infoText =
        "[text_defaults]\nscale_font_to_fit_rect_enabled=true\nscale_font_to_fit_rect_min_font_size=200\n"
        "[text]\nid=T1\nval=Hello there\nxmin_rel=2\nfont_color_red=9\nhoriz_center=RIGHT\n"
        "[text]\nid=T2\nimage=IMG/C.TGA\nimage_adj_x=-3\nvert_center=BOTTOM\n"
        "[text]\nid=T3\nval=Fit me\nscale_font_to_fit_rect_increment=0\nscale_font_to_fit_rect_left_border=-9999\n";
    info.LoadFromBuffer(infoText.data(), (int)infoText.size());
    text.Init(&info, &files, nullptr, false);
    text.SetDefaultFont(text.LoadFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "Sans", false,
                                      0, true, 0, 1700));
  }
};

}  // namespace qxmfuzz
