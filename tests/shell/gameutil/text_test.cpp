/*
 * Draws text into a frame, shapes the frame's alpha mask from the same text and compares the two
 * pixel by pixel. The fixture loads a font, fills in a style and makes its text object the global
 * one, which the helpers look up on their own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/core/backend.h"
#include "platform/ddraw/ddraw.h"
#include "shell/gameutil/GameUtilText.h"
#include "tests/support/Guards.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorText/QorText.h"

namespace {

class FrameText : public ::testing::Test {
 protected:
  void SetUp() override {
    qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, 32});
    ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
    ASSERT_TRUE(text.Init(nullptr, nullptr, nullptr, false));
    ASSERT_NE(
        text.LoadFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", "Sans", false, 0, true, 0, 1700),
        nullptr);
    ASSERT_TRUE(frame.Create(64, 32, false, true));
    frame.GetSurface()->Fill(0);
    // This has to be the name given to LoadFont, not the name of the font file.
    std::strcpy(style.sFont, "Sans");
    style.nSizeY = 1600;
    style.colour = RGB(255, 255, 255);
    textGuard.emplace(GetGameText, SetGameText, &text);
  }
  void TearDown() override {
    // Undone in reverse: the global pointer goes first, so it does not outlive the text system.
    textGuard.reset();
    frame.Term();
    text.Term();
    ddm.Term(true);
  }
  CDirectDrawMgr ddm;
  CQorText text;
  CImageFrame frame;
  TextStyle style;
  std::optional<HostGuard<CQorText>> textGuard;
};

TEST_F(FrameText, TextMarksTheFrameAndShapesItsAlpha) {
  RECT rc = {0, 0, 64, 32};
  ASSERT_TRUE(DrawTextIntoFrame(&frame, "HH", rc, &style, 0));
  LONG pitch = 0;
  BYTE* b = frame.GetSurface()->Lock(&pitch);
  ASSERT_NE(b, nullptr);
  int lit = 0;
  std::vector<bool> ink(64 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) lit += ink[y * 64 + x] = b[static_cast<size_t>(y) * pitch + x * 4 + 1] > 128;
  frame.GetSurface()->Unlock();
  EXPECT_GT(lit, 20);

  ASSERT_TRUE(SetFrameAlphaFromText("HH", &frame, &style));
  const BYTE* mask = frame.GetSurface()->GetAlphaMask();
  ASSERT_NE(mask, nullptr);
  int opaque = 0, clear = 0;
  for (int i = 0; i < 64 * 32; ++i) {
    opaque += mask[i] > 200;
    clear += mask[i] == 0;
  }
  // Both ends are needed, because a mask that is all clear or all opaque would pass one of these
  // checks.
  EXPECT_GT(opaque, 20);
  EXPECT_GT(clear, 64 * 32 / 2);
  EXPECT_EQ(mask[0], 0);  // the top-left corner holds no ink
  int agree = 0;          // the mask lies where the drawn text lies, rows the same way up
  for (int i = 0; i < 64 * 32; ++i) agree += ink[i] == (mask[i] > 128);
  // 64 * 32 * 95 / 100 is 1945, so at least 1946 of the 2048 pixels must agree. The slack covers
  // soft glyph edges, where the two may fall on different sides of 128.
  EXPECT_GT(agree, 64 * 32 * 95 / 100);

  EXPECT_FALSE(DrawTextIntoFrame(nullptr, "x", rc, &style, 0));
  EXPECT_FALSE(DrawTextIntoFrame(&frame, "x", rc, nullptr, 0));
  EXPECT_FALSE(SetFrameAlphaFromText("x", nullptr, &style));
  textGuard.emplace(GetGameText, SetGameText, nullptr);
  EXPECT_FALSE(SetFrameAlphaFromText("x", &frame, &style));
}

}  // namespace
