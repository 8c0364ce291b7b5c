// A QXM item loaded through the image manager becomes a frame with an alpha mask.
#include <cstring>

#include "platform/core/backend.h"
#include "tests/support/SurfacePage.h"
#include "tests/zuv32/libs/Qxm/QxmTestUtil.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"

using qxmtest::Bytes;
using qxmtest::Grid;
using qxmtest::TypeOf;

namespace {

using testpage::ReadPixel;

TEST(QxmImageMgr, ItemBecomesAFrameWithAlpha) {
  const bool saveAlpha = QxmAlphaEnabled;
  QxmAlphaEnabled = true;
  CDirectDrawMgr ddm;
  CEngineLinks engine;
  CImageMgr mgr;
  ASSERT_TRUE(testpage::StartImages(ddm, mgr, &engine));

  // The script draws a picture of the same archive and fades its right column.
  const std::string script =
      "QXM 1.0\n"
      "startsize 3 2\n"
      "fill 9 8 7\n"
      "createmask\n"
      "draw GAME/IMAGES/GRID.PNG 1 0 true\n"
      "fillmask 64 2 0 2 1\n";
  RezBuilder::Dir images{
      "IMAGES", {{"GRID", TypeOf("PNG"), Bytes(imgfix::EncodePng(Grid(2, 2), imgfix::PngKind::Rgba))}}, {}};
  RezBuilder::Dir panel{"PANEL", {{"P_01", TypeOf("QXM"), script}, {"P_02", TypeOf("QXM"), "QXM 1.0\nbogus\n"}}, {}};
  const std::string bytes = RezBuilder().Build(RezBuilder::Dir{"", {}, {RezBuilder::Dir{"GAME", {}, {images}}, panel}});
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(bytes.data(), bytes.size()));
  CRezFileSource files(&rez);
  CQorText text;
  CQxmDecoder decoder(&files, &text);
  EXPECT_EQ(decoder.m_nType, TypeOf("QXM"));
  ASSERT_TRUE(mgr.RegisterDecoder(&decoder));

  EXPECT_EQ(mgr.AddImageSetsFromDir(rez.GetRootDir(), "", "_"), 2);  // GAME_IMAGES and PANEL
  CImageSet* set = mgr.FindSet("PANEL");
  ASSERT_NE(set, nullptr);
  CImageFrame* f = set->GetFrame(1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetWidth(), 3);
  EXPECT_EQ(f->GetHeight(), 2);
  const BYTE* mask = f->GetSurface()->GetAlphaMask();
  ASSERT_NE(mask, nullptr);
  // Rows top-down: the fill at the left, the grid beside it, the faded right column.
  EXPECT_EQ(ReadPixel(f->GetSurface(), 0, 0), 0x090807u);
  EXPECT_EQ(ReadPixel(f->GetSurface(), 1, 0), 0x050307u);
  EXPECT_EQ(ReadPixel(f->GetSurface(), 2, 1), 0x191707u);
  EXPECT_EQ(mask[0], 255);
  EXPECT_EQ(mask[1], 255);
  EXPECT_EQ(mask[2], 64);
  EXPECT_EQ(mask[5], 64);
  // A script that fails does not become a frame.
  EXPECT_EQ(set->GetFrame(2), nullptr);

  SetImageLoaderDecoder(nullptr);
  mgr.Term();
  ddm.Term(true);
  QxmAlphaEnabled = saveAlpha;
}

TEST(QxmImageMgr, DecoderRefusesBadData) {
  CQorText text;
  CQxmDecoder decoder(nullptr, &text);
  CQorImage img;
  EXPECT_FALSE(decoder.Decode(img, nullptr, 10));
  EXPECT_FALSE(decoder.Decode(img, "QXM 2.0\nstartsize 1 1\n", 22));
  EXPECT_TRUE(decoder.Decode(img, "QXM 1.0\nstartsize 1 1\n", 22));
  EXPECT_EQ(img.GetType(), 8);
}

}  // namespace
