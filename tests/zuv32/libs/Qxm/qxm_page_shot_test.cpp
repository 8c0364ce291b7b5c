// A headless page of image frames built by QXM items: plain, colour-keyed,
// alpha-masked, translucent, additive and mirrored. Written as a PNG in the
// build folder for a look, and checked by pixel.
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/core/backend.h"
#include "tests/support/Guards.h"
#include "tests/support/Shot.h"
#include "tests/support/SurfacePage.h"
#include "tests/zuv32/libs/Qxm/QxmTestUtil.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"

using qxmtest::TypeOf;

namespace {

using ShotPage = testpage::SurfacePage;

struct ShotRgb {
  int r, g, b;
};
ShotRgb PixelAt(CDirSurf* s, int x, int y) {
  const DWORD v = testpage::ReadPixel(s, x, y);
  return ShotRgb{int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
}

// Frames 1 to 4 of the set SHOT, 56 x 40 each.
const char* const kScripts[] = {
    // 1: a plain panel with a caption.
    "QXM 1.0\nstartsize 56 40\nfill 30 60 150\nfill 60 110 220 2 2 53 37\n"
    "textraw Plain 0 0 55 39 Sans 900 900 255 255 255 255 1 1 0 0 0 128\n",
    // 2: a yellow disc-like shape on the transparent colour.
    "QXM 1.0\nstartsize 56 40\nfill 255 0 255\nfill 240 200 40 8 4 47 35\nfill 255 0 255 8 4 11 7\n"
    "fill 255 0 255 44 4 47 7\nfill 255 0 255 8 32 11 35\nfill 255 0 255 44 32 47 35\n",
    // 3: red with alpha falling from left (opaque) to right (clear) in four bands.
    "QXM 1.0\nstartsize 56 40\nfill 220 40 40\ncreatemask\nfillmask 170 14 0 27 39\nfillmask 85 28 0 41 39\n"
    "fillmask 0 42 0 55 39\n",
    // 4: an arrow-like two-tone frame, to see the mirror: white left, green right.
    "QXM 1.0\nstartsize 56 40\nfill 240 240 240\nfill 40 170 60 28 0 55 39\n",
};

TEST(QxmPageShot, PlainKeyedAlphaTranslucentAdditiveMirrored) {
  const bool saveAlpha = QxmAlphaEnabled;
  QxmAlphaEnabled = true;
  CDirectDrawMgr ddm;
  CEngineLinks engine;
  CImageMgr images;
  ASSERT_TRUE(testpage::StartImages(ddm, images, &engine));
  ASSERT_TRUE(images.SetTransparentColor(255, 0, 255));

  RezBuilder::Dir shot{"SHOT", {}, {}};
  for (int i = 0; i < 4; ++i) shot.items.push_back({"F_0" + std::to_string(i + 1), TypeOf("QXM"), kScripts[i]});
  const std::string bytes = RezBuilder().Build(RezBuilder::Dir{"", {}, {shot}});
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(bytes.data(), bytes.size()));
  CRezFileSource files(&rez);
  CQorText text;
  ASSERT_TRUE(text.Init(nullptr, &files, nullptr, false));
  text.SetDefaultFont(text.LoadFont(QXM_TEST_FONT, "Sans", false, 0, true, 0, 1700));
  ASSERT_NE(text.GetDefaultFont(), nullptr);
  std::optional<HostGuard<CImageDecoder>> decoderGuard;  // the loaders' decoder, put back after
  decoderGuard.emplace(GetImageLoaderDecoder, SetImageLoaderDecoder, GetImageLoaderDecoder());
  CQxmDecoder decoder(&files, &text);
  ASSERT_TRUE(images.RegisterDecoder(&decoder));
  ASSERT_EQ(images.AddImageSetsFromDir(rez.GetRootDir(), "", "_"), 1);
  CImageSet* set = images.FindSet("SHOT");
  ASSERT_NE(set, nullptr);
  for (int i = 1; i <= 4; ++i) ASSERT_NE(set->GetFrame(i), nullptr) << i;

  // The page: two grey bands so that what shows through is seen.
  CDirSurf* back = ddm.CreateSysMemSurface(400, 120, 32, 0, -1);
  ASSERT_NE(back, nullptr);
  back->Fill(0x505050);
  RECT lower{0, 60, 400, 120};
  back->FillRect(&lower, 0x909090);
  ShotPage page(back);
  struct Slot {
    int frame, x, y;
    DWORD flags;
    uint8_t translucency;
  };
  // Top-left corners; frames are drawn about their centre.
  const Slot slots[] = {
      {1, 8, 10, 0, 0},                          // plain
      {2, 72, 10, 0, 0},                         // colour-keyed
      {3, 136, 10, 0, 0},                        // alpha mask
      {1, 200, 40, DRAW_FLAG_TRANSLUCENT, 128},  // translucent over both bands
      {3, 264, 40, DRAW_FLAG_ADDITIVE, 0},       // additive
      {4, 336, 10, 0, 0},                        // plain two-tone
      {4, 336, 70, DRAW_FLAG_MIRROR_LR, 0},      // mirrored
  };
  for (const Slot& s : slots) {
    CDrawObject o;
    o.SetPosition(s.x + 28, s.y + 20);
    o.m_dwDrawFlags = s.flags;
    o.m_nTranslucency = s.translucency;
    EXPECT_TRUE(set->GetFrame(s.frame)->Draw(&o, &page)) << s.frame << " at " << s.x;
  }

  // Plain: the panel's border colour.
  ShotRgb p = PixelAt(back, 8, 10);
  EXPECT_EQ(p.r, 30);
  EXPECT_EQ(p.b, 150);
  // Colour-keyed: the cut corner shows the page, the shape its yellow.
  p = PixelAt(back, 72 + 9, 10 + 5);
  EXPECT_EQ(p.r, 0x50);
  p = PixelAt(back, 72 + 28, 10 + 20);
  EXPECT_EQ(p.r, 240);
  EXPECT_EQ(p.g, 200);
  // Alpha: opaque red at the left, the page at the right, a mix between.
  EXPECT_EQ(PixelAt(back, 136 + 2, 20).r, 220);
  EXPECT_EQ(PixelAt(back, 136 + 50, 20).r, 0x50);
  const int mid = PixelAt(back, 136 + 30, 20).r;
  EXPECT_GT(mid, 0x50);
  EXPECT_LT(mid, 220);
  // Translucent: half of the panel's border, half of each band.
  p = PixelAt(back, 200, 40);
  EXPECT_NEAR(p.b, (150 + 0x50) / 2, 2);
  p = PixelAt(back, 200, 79);
  EXPECT_NEAR(p.b, (150 + 0x90) / 2, 2);
  // Additive: the page's grey plus red, brighter than both.
  p = PixelAt(back, 264 + 2, 45);
  EXPECT_EQ(p.r, 255);
  EXPECT_EQ(p.g, 40 + 0x50);
  // Mirrored: green now on the left, white on the right.
  EXPECT_EQ(PixelAt(back, 336 + 4, 20).g, 240);
  EXPECT_EQ(PixelAt(back, 336 + 4, 75).g, 170);
  EXPECT_EQ(PixelAt(back, 336 + 50, 75).g, 240);

  WriteSurfaceShot(back, 400, 120, "qxm_frames.png");  // for a person to look at; no test compares it

  ddm.DeleteSurface(back);
  decoderGuard.reset();
  images.Term();
  ddm.Term(true);
  QxmAlphaEnabled = saveAlpha;
}

}  // namespace
