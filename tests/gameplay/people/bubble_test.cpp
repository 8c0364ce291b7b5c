// The bubble picture: the clean frame copied into the drawn one and the line
// written over it in the bubble's colour.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "gameplay/people/Person.h"
#include "platform/core/backend.h"
#include "platform/ddraw/ddraw.h"
#include "shell/gameutil/GameUtilText.h"
#include "tests/support/Guards.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorText/QorText.h"

namespace {

// Draws a worker's line into a two-frame image set held in memory and judges the result by
// counting pixels. Setup brings up the draw manager, then the font, then the frames, with frame 0
// white and frame 1 black. DrawPersonBubbleInSet changes frame 1, and Count locks that frame and
// sorts its pixels by colour.
class BubbleDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, 32});
    ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
    ASSERT_TRUE(text.Init(nullptr, nullptr, nullptr, false));
    ASSERT_NE(text.LoadFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", "Comic", false, 0, true, 0,
                            1700),
              nullptr);
    textGuard.emplace(GetGameText, SetGameText, &text);
    set.SetName("GAME_BAR_OPP_BUBBLES_WORKER");
    ASSERT_NE(set.AddFrameOfSize(353, 96, 0, false), nullptr);
    ASSERT_NE(set.AddFrameOfSize(353, 96, 1, false), nullptr);
    set.GetFrame(0)->GetSurface()->Fill(0x00FFFFFF);
    set.GetFrame(1)->GetSurface()->Fill(0x00000000);
    ASSERT_TRUE(person.SetKind(PERSON_WORKER, false));
    person.m_nBubbleKind = 2;
    std::strcpy(person.m_sLineText, "HELLO THERE");
  }
  void TearDown() override {
    // The guard goes first, while text is still alive; the frames are dropped before the draw
    // manager that backs them.
    textGuard.reset();
    set.Term();
    text.Term();
    ddm.Term(true);
  }
  // Pixels of frame 1 that are white, and that are neither white nor black.
  void Count(int& white, int& coloured, int& bluish, int& reddish) {
    white = coloured = bluish = reddish = 0;
    CDirSurf* s = set.GetFrame(1)->GetSurface();
    LONG pitch = 0;
    const BYTE* b = s->Lock(&pitch);
    ASSERT_NE(b, nullptr);
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 353; ++x) {
        const BYTE* px = b + static_cast<size_t>(y) * pitch + x * 4;  // blue, green, red
        if (px[0] == 255 && px[1] == 255 && px[2] == 255) {
          ++white;
          continue;
        }
        ++coloured;
        // The margin of 40 leaves out near-grey edge pixels: blue 255 with red 200 counts as
        // bluish, blue 255 with red 230 does not.
        bluish += px[0] > px[2] + 40;
        reddish += px[2] > px[0] + 40;
      }
    s->Unlock();
  }
  CDirectDrawMgr ddm;
  CQorText text;
  std::optional<HostGuard<CQorText>> textGuard;
  CImageSet set;
  CPerson person;
};

TEST_F(BubbleDrawing, CopiesTheCleanFrameAndWritesTheLineInItsColour) {
  ASSERT_TRUE(DrawPersonBubbleInSet(person, &set));
  int white, coloured, bluish, reddish;
  Count(white, coloured, bluish, reddish);
  // Frame 1 started black, so more than 16944 white pixels out of 33888 must come from the copy of
  // frame 0.
  EXPECT_GT(white, 353 * 96 / 2);
  EXPECT_GT(bluish, 20);
  EXPECT_EQ(reddish, 0);

  // The second drawing goes over the first. No bluish pixel may remain, which shows that the clean
  // frame is copied again and wipes the old line.
  person.m_nFontColor = 1;
  ASSERT_TRUE(DrawPersonBubbleInSet(person, &set));
  Count(white, coloured, bluish, reddish);
  EXPECT_GT(reddish, 20);
  EXPECT_EQ(bluish, 0);
  person.Reset();
}

TEST_F(BubbleDrawing, FailsWithoutBothFrames) {
  EXPECT_FALSE(DrawPersonBubbleInSet(person, nullptr));
  // This set has the clean frame 0 but no frame 1 to draw into.
  CImageSet one;
  one.SetName("ONE");
  ASSERT_NE(one.AddFrameOfSize(10, 10, 0, false), nullptr);
  EXPECT_FALSE(DrawPersonBubbleInSet(person, &one));
  one.Term();
  person.Reset();
}

}  // namespace
