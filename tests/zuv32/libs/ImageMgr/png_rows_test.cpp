// A PNG's rows decoded straight into a new surface give the surface the
// image kit's picture gives, bit for bit, in every PNG layout and display
// depth, whole or kept at its alpha bounding box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "tests/support/ImageFixtures.h"
#include "zuv32/libs/DDrawMgr/Blitter.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/ImageMgr/ImageLoaders.h"

namespace {

struct Surface {
  bool valid = false, sysMem = false, opaque = false, spans = false;
  int w = 0, h = 0;
  int partW = 0, partH = 0, left = 0, top = 0;
  DWORD fill = 0;
  std::vector<uint8_t> pixels, mask, alpha;
  bool operator==(const Surface&) const = default;
};

Surface Read(COffscreenSurf& s) {
  Surface r;
  r.valid = s.IsValid();
  if (!r.valid) return r;
  r.w = s.GetWidth();
  r.h = s.GetHeight();
  r.sysMem = s.IsInSystemMemory();
  LONG pitch = 0;
  BYTE* b = s.Lock(&pitch);
  if (b)
    for (int y = 0; y < r.h; ++y)
      r.pixels.insert(r.pixels.end(), b + (size_t)y * pitch, b + (size_t)y * pitch + r.w * s.GetBytesPerPixel());
  s.Unlock();
  if (s.GetAlphaMask()) r.mask.assign(s.GetAlphaMask(), s.GetAlphaMask() + (size_t)r.w * r.h);
  r.opaque = s.HasOpaqueAlpha();
  r.spans = s.GetAlphaSpans() != nullptr;
  r.alpha.resize((size_t)r.w * r.h);
  for (int y = 0; y < r.h; ++y) s.ReadAlphaRow(y, 0, r.w, r.alpha.data() + (size_t)y * r.w);
  // Where a surface kept at its alpha bounding box lies in the picture.
  const SurfacePart part = s.GetTrimToAlpha() ? s.GetPart() : SurfacePart{};
  r.partW = part.nWidth, r.partH = part.nHeight, r.left = part.nLeft, r.top = part.nTop, r.fill = part.nFill;
  return r;
}

imgfix::Picture Busy(int w, int h) {
  imgfix::Picture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.px.push_back(
          {uint8_t(37 * x + 5 * y), uint8_t(11 * x * y), uint8_t(255 - 23 * y), uint8_t((x * 64 + y) & 255)});
  return p;
}

imgfix::Picture Opaque(int w, int h) {
  imgfix::Picture p = Busy(w, h);
  for (imgfix::Rgba& c : p.px) c.a = 255;
  return p;
}

// A clear border of one colour around a middle of alpha a (negative: a
// ramp with runs of 255 and of blends).
imgfix::Picture Framed(int w, int h, int a) {
  imgfix::Picture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool in = x >= 3 && x < w - 2 && y >= 2 && y < h - 1;
      const int v = a >= 0 ? a : (x < w - 10 ? 255 : 40 + x);
      p.px.push_back(in ? imgfix::Rgba{uint8_t(9 * x), uint8_t(200 - 7 * y), uint8_t(x * y), uint8_t(v)}
                        : imgfix::Rgba{255, 0, 255, 0});
    }
  return p;
}

}  // namespace

// The display's pixel layout (and the blend tables made from it), the
// desktop mode and the sixteen-bit layout put back as they were.
struct DisplayGuard {
  CPixelLayout layout = DisplayLayout();
  qwin::DesktopMode desktop = qwin::GetDesktopMode();
  ~DisplayGuard() {
    DisplayLayout() = layout;
    RebuildBlendTables();
    qwin::SetDesktopModeForTests(desktop);
    qwin::DDrawSetSixteenBitLayout(565);
  }
};

TEST(PngRows, StraightIntoTheSurfaceAsThroughTheKit) {
  const DisplayGuard display;
  const bool saveAlpha = PngAlphaEnabled;
  PngAlphaEnabled = true;
  RegisterImageLoaders();
  using imgfix::PngKind;
  struct Depth {
    int bits;
    bool b555;
  } depths[] = {{32, false}, {24, false}, {16, false}, {16, true}};
  for (const Depth& d : depths) {
    qwin::DDrawSetSixteenBitLayout(d.b555 ? 555 : 565);
    qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, d.bits});
    CDirectDrawMgr mgr;
    ASSERT_TRUE(mgr.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
    ASSERT_EQ(mgr.GetDisplayDepth(), d.bits);
    if (d.bits == 16) SetDisplayLayoutFromMasks(d.b555 ? 0x7C00 : 0xF800, d.b555 ? 0x3E0 : 0x7E0, 0x1F);
    for (PngKind kind : {PngKind::Rgb, PngKind::Rgba, PngKind::Palette, PngKind::PaletteTrns, PngKind::Grey,
                         PngKind::GreyAlpha, PngKind::Grey4, PngKind::Rgb16, PngKind::Rgba16, PngKind::RgbTrns})
      for (bool interlace : {false, true}) {
        imgfix::PngOptions opt;
        opt.interlace = interlace;
        const imgfix::Picture pics[] = {kind == PngKind::Grey4 ? imgfix::Grey3x2() : Busy(13, 9), Framed(14, 8, 255),
                                        Framed(60, 7, -1), Framed(11, 6, 0), Opaque(9, 5)};
        for (const imgfix::Picture& pic : pics)
          for (bool trim : {false, true}) {
            const std::vector<uint8_t> png = imgfix::EncodePng(pic, kind, opt);
            const std::string what = "kind " + std::to_string((int)kind) + (interlace ? " interlaced" : "") + " at " +
                                     std::to_string(d.bits) + (d.b555 ? "/555" : "") + " " + std::to_string(pic.w) +
                                     "x" + std::to_string(pic.h) + (trim ? " trimmed" : "");
            COffscreenSurf direct;
            direct.SetTrimToAlpha(trim);
            ASSERT_TRUE(CreateSurfaceFromImageData(IMAGE_TYPE_PNG, &direct, &mgr, png.data(), (DWORD)png.size(), 0, -1))
                << what;
            CQorImage img;
            ASSERT_TRUE(img.Decode(png.data(), png.size(), QORIMG_FORMAT_PNG)) << what;
            COffscreenSurf kit;
            kit.SetTrimToAlpha(trim);
            ASSERT_TRUE(LoadKitImageIntoSurface(&kit, &mgr, img, true, true, 0)) << what;
            EXPECT_EQ(Read(direct), Read(kit)) << what;
            if (trim && kind == PngKind::Rgba && pic.w != 13) {
              // Smaller behind a clear border of one colour; the alpha opaque, as runs or as bytes.
              EXPECT_EQ(direct.GetWidth() < pic.w, pic.w == 14 || pic.w == 60) << what;
              EXPECT_EQ(direct.HasOpaqueAlpha(), pic.w == 9) << what;
              EXPECT_EQ(direct.GetAlphaSpans() != nullptr, pic.w == 60) << what;
              EXPECT_EQ(direct.GetAlphaMask() != nullptr, pic.w == 14 || pic.w == 11) << what;
            }
            if (!trim) {
              EXPECT_EQ(Read(direct).mask.empty(), !img.AlphaIsValid()) << what;
            }
            // Cut short: refused, and the surface is not left behind.
            for (size_t keep : {png.size() - 13, png.size() / 2, (size_t)40}) {
              COffscreenSurf cut;
              cut.SetTrimToAlpha(trim);
              EXPECT_FALSE(CreateSurfaceFromImageData(IMAGE_TYPE_PNG, &cut, &mgr, png.data(), (DWORD)keep, 0, -1))
                  << what;
              EXPECT_FALSE(cut.IsValid()) << what;
            }
          }
      }
    mgr.Term(true);
  }
  PngAlphaEnabled = saveAlpha;
}
