// A QXM item loaded through the image manager becomes a frame with an alpha mask.
#include <cstring>
#include <optional>

#include "platform/core/backend.h"
#include "tests/support/Guards.h"
#include "tests/support/SurfacePage.h"
#include "tests/zuv32/libs/Qxm/QxmTestUtil.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"

using qxmtest::Bytes;
using qxmtest::Grid;
using qxmtest::QxmTest;
using qxmtest::TypeOf;

namespace {

using testpage::ReadPixel;

// Follows QXM scripts from archive item to image frame: the manager finds the item, the registered
// decoder runs the script, and the resulting colours and alpha end up in the frame's surface.
// Further tests call the decoder directly, compare a frame built on first use with one built at
// once, and check the size told in advance against a real run. The alpha switch and the loaders'
// decoder are global, so the tests that change them put them back.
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
  // P_01 and P_02 are asked for below as frames 1 and 2 of the set; the second has a valid header
  // but no start command, so it must fail.
  RezBuilder::Dir panel{"PANEL", {{"P_01", TypeOf("QXM"), script}, {"P_02", TypeOf("QXM"), "QXM 1.0\nbogus\n"}}, {}};
  const std::string bytes = RezBuilder().Build(RezBuilder::Dir{"", {}, {RezBuilder::Dir{"GAME", {}, {images}}, panel}});
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(bytes.data(), bytes.size()));
  CRezFileSource files(&rez);
  CQorText text;
  std::optional<HostGuard<CImageDecoder>> decoderGuard;  // the loaders' decoder, put back after
  // Made before RegisterDecoder, so that the decoder it remembers is the earlier one and not the
  // local one below.
  decoderGuard.emplace(GetImageLoaderDecoder, SetImageLoaderDecoder, GetImageLoaderDecoder());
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
  // The picture is drawn at column 1, so this is its top-left grid pixel 5,3,7. The next check
  // reads its pixel (1, 1), 25,23,7, whose colour is unchanged although its alpha was lowered to
  // 64.
  EXPECT_EQ(ReadPixel(f->GetSurface(), 1, 0), 0x050307u);
  EXPECT_EQ(ReadPixel(f->GetSurface(), 2, 1), 0x191707u);
  EXPECT_EQ(mask[0], 255);
  EXPECT_EQ(mask[1], 255);
  EXPECT_EQ(mask[2], 64);
  // The mask holds one byte per pixel in rows of 3, so column 2 of row 1 is 1 x 3 + 2 = 5.
  EXPECT_EQ(mask[5], 64);
  // A script that fails does not become a frame.
  EXPECT_EQ(set->GetFrame(2), nullptr);

  // Reset by hand because the local decoder is declared after the guard and would otherwise be
  // destroyed before the earlier one is back in place.
  decoderGuard.reset();
  mgr.Term();
  ddm.Term(true);
  QxmAlphaEnabled = saveAlpha;
}

TEST(QxmImageMgr, DecoderRefusesBadData) {
  CQorText text;
  // No file source is needed here, as startsize reads no picture.
  CQxmDecoder decoder(nullptr, &text);
  CQorImage img;
  EXPECT_FALSE(decoder.Decode(img, nullptr, 10));
  EXPECT_FALSE(decoder.Decode(img, "QXM 2.0\nstartsize 1 1\n", 22));
  EXPECT_TRUE(decoder.Decode(img, "QXM 1.0\nstartsize 1 1\n", 22));
  EXPECT_EQ(img.GetType(), 8);
}

}  // namespace

// A caption script tells its picture's size from the picture it starts from:
// its frame waits for its first use, and then holds the eager load's pixels.
// A script that changes the size is run at once.
TEST(QxmImageMgr, CaptionFramesWaitForTheirFirstUse) {
  const bool saveAlpha = QxmAlphaEnabled;
  QxmAlphaEnabled = true;
  CDirectDrawMgr ddm;
  CEngineLinks engine;
  CImageMgr mgr;
  ASSERT_TRUE(testpage::StartImages(ddm, mgr, &engine));
  ASSERT_TRUE(mgr.SetTransparentColor(255, 0, 255));
  const std::string caption =
      "QXM 1.0\n"
      "startimage BASES/GRID.PNG\n"
      "fill 9 8 7 0 0 1 1\n";
  // Turning 5 x 3 gives 3 x 5, so the start picture's size is not the result's size and the frame
  // cannot wait.
  const std::string turned =
      "QXM 1.0\n"
      "startimage BASES/GRID.PNG\n"
      "rotateleft\n";
  // Alpha 128 gives the start picture a channel of its own, so that both frames have a mask to
  // compare.
  RezBuilder::Dir bases{
      "BASES", {{"GRID", TypeOf("PNG"), Bytes(imgfix::EncodePng(Grid(5, 3, 128), imgfix::PngKind::Rgba))}}, {}};
  RezBuilder::Dir panel{"PANEL", {{"P1", TypeOf("QXM"), caption}, {"P2", TypeOf("QXM"), turned}}, {}};
  const std::string bytes = RezBuilder().Build(RezBuilder::Dir{"", {}, {bases, panel}});
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(bytes.data(), bytes.size()));
  CRezFileSource files(&rez);
  CQorText text;
  std::optional<HostGuard<CImageDecoder>> decoderGuard;  // the loaders' decoder, put back after
  decoderGuard.emplace(GetImageLoaderDecoder, SetImageLoaderDecoder, GetImageLoaderDecoder());
  CQxmDecoder decoder(&files, &text);
  ASSERT_TRUE(mgr.RegisterDecoder(&decoder));
  CImageSet* set = mgr.FindSet("PANEL");
  ASSERT_EQ(set, nullptr);
  ASSERT_NE(mgr.AddFrameFromItem(rez.GetItem("PANEL_P1", TypeOf("QXM")), "PANEL", 1, true), nullptr);
  ASSERT_NE(mgr.AddFrameFromItem(rez.GetItem("PANEL_P2", TypeOf("QXM")), "PANEL", 2, true), nullptr);
  set = mgr.FindSet("PANEL");
  CImageFrame* f = set->GetFrame(1);
  // Has to be checked before GetSurface is called below, because that call builds the picture and
  // ends the wait.
  EXPECT_TRUE(f->IsDeferred());
  EXPECT_EQ(f->GetWidth(), 5);
  EXPECT_EQ(f->GetHeight(), 3);
  CImageFrame* g = set->GetFrame(2);
  EXPECT_FALSE(g->IsDeferred());
  EXPECT_EQ(g->GetWidth(), 3);
  EXPECT_EQ(g->GetHeight(), 5);

  CImageFrame eager;
  // Runs the same script bytes at once through the registered decoder, so this must come before
  // the guard is reset.
  ASSERT_TRUE(eager.LoadFromData(caption.data(), IMAGE_TYPE_PLUGIN, (DWORD)caption.size(), true, false));
  CDirSurf* a = f->GetSurface();
  CDirSurf* b = eager.GetSurface();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(f->IsDeferred());
  ASSERT_NE(a->GetAlphaMask(), nullptr);
  ASSERT_NE(b->GetAlphaMask(), nullptr);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(ReadPixel(a, x, y), ReadPixel(b, x, y)) << x << "," << y;
      EXPECT_EQ(a->GetAlphaMask()[y * 5 + x], b->GetAlphaMask()[y * 5 + x]) << x << "," << y;
    }
  // Comparing the two frames would also pass if both had ignored the fill; this pins the pixel to
  // 9,8,7 instead of the grid's 5,3,7.
  EXPECT_EQ(ReadPixel(a, 0, 0), 0x090807u);
  // This frame was added to no set, so it is ended by hand while the draw manager is still
  // running.
  eager.Term();
  decoderGuard.reset();
  mgr.Term();
  ddm.Term(true);
  QxmAlphaEnabled = saveAlpha;
}

// The size a script tells without running, checked against running it.
TEST_F(QxmTest, PeekedSizeIsTheRunsSize) {
  InitText("[text]\nid=T1\nval=Hi\n");
  // A false answer means that the size is not told, not that the script fails: IMG/BIG.TGA and the
  // rotateleft script both run well. Commands that keep the size, such as text, flip and
  // translate, leave the start size valid.
  const struct {
    const char* lines;
    bool told;
  } cases[] = {
      {"startsize 7 5\nfill 1 2 3\n", true},
      {"startimage IMG/GRID10.PNG\ntext T1 0 0 9 9 Sans 10 10\nflip\nmirror\n", true},
      {"# a comment\nstartimage IMG/ALPHA.PNG\ncreatemask\ntranslate 1 0\n", true},
      {"startimage IMG/GRID4.PNG\nrotateleft\n", false},
      {"startimage IMG/GRID4.PNG\nresample 8 8\n", false},
      {"startimage IMG/GRID4.PNG\nrotate 90000\n", false},
      {"startimage IMG/GRID4.PNG\nnosuchcommand\n", false},
      {"startimage IMG/BIG.TGA\n", false},
      {"startimage IMG/BAD.PNG\n", false},
      {"startimage IMG/NOSUCH.PNG\n", false},
      {"startsize 0 5\n", false},
      {"startsize 3 3\nstartsize 4 4\n", false},
      {"fill 1 2 3\n", false},
  };
  for (const auto& c : cases) {
    const std::string script = std::string("QXM 1.0\n") + c.lines;
    // Starting at -1 makes a size that was never written fail the comparison with the real run.
    int w = -1, h = -1;
    const bool told = PeekQxmSize(&m_files, script.data(), (int)script.size(), m_text.get(), &w, &h);
    EXPECT_EQ(told, c.told) << c.lines;
    if (!told) continue;
    ASSERT_GE(Run(script), 1) << c.lines;
    EXPECT_EQ(w, m_img.GetWidth()) << c.lines;
    EXPECT_EQ(h, m_img.GetHeight()) << c.lines;
  }
  int w = 0, h = 0;
  // A wrong version and a null script are refused by the size check as well.
  EXPECT_FALSE(PeekQxmSize(&m_files, "QXM 2.0\nstartsize 1 1\n", 22, m_text.get(), &w, &h));
  EXPECT_FALSE(PeekQxmSize(&m_files, nullptr, 0, m_text.get(), &w, &h));
}
