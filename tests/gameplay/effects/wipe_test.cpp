// Screen wipes: every pattern shows the whole back page (the dissolve all but
// its right and bottom strips), keeps to its duration and does nothing for 0 ms.
#include <gtest/gtest.h>

#include <vector>

#include "gameplay/effects/ScreenEffects.h"
#include "platform/core/timeapi.h"
#include "tests/support/TestHosts.h"

namespace {

// The pixels a wipe shows, and its sound updates.
struct CShownPixels : CWipeOutput {
  // One byte for each pixel of a 1024 by 768 screen, row by row.
  CShownPixels() : shown(1024 * 768, 0) {}
  void CopyToScreen(const RECT& rc) override {
    ++copies;
    // A failed ASSERT returns from the function, so a bad rectangle never writes outside the
    // array. It has been counted as a copy by then.
    ASSERT_TRUE(rc.left >= 0 && rc.top >= 0 && rc.right <= 1024 && rc.bottom <= 768 && rc.left < rc.right &&
                rc.top < rc.bottom);
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) shown[y * 1024 + x] = 1;
  }
  void UpdateSounds() override { ++soundUpdates; }
  std::vector<char> shown;
  int copies = 0;
  int soundUpdates = 0;
};

struct WipeTest : ::testing::Test {
  WipeTest() {
    // On the virtual clock the measured times are exact and do not depend on the machine.
    qwin::UseVirtualClock(true);
    qwin::SetVirtualClock(5000);
  }
  ~WipeTest() override { qwin::UseVirtualClock(false); }
  // Pixels not shown inside the given width and height.
  int Missing(int w, int h) const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += !shown[y * 1024 + x];
    return n;
  }
  CShownPixels output;
  // Declared after output, so it is destroyed first and the object it was given is still alive at
  // that point.
  HostGuard<CWipeOutput> outputGuard{GetWipeOutput, SetWipeOutput, &output};
  // These references need output to be constructed already, so they have to stay below it.
  std::vector<char>& shown = output.shown;
  int& copies = output.copies;
  int& soundUpdates = output.soundUpdates;
};

TEST_F(WipeTest, EveryPatternShowsTheWholePage) {
  for (int pattern = 1; pattern <= 6; ++pattern) {
    SCOPED_TRACE(pattern);
    // Pixels left from the previous pattern would hide a gap in this one.
    std::fill(shown.begin(), shown.end(), 0);
    soundUpdates = 0;
    ASSERT_TRUE(RunScreenWipe(pattern, 100));
    EXPECT_EQ(Missing(1024, 768), 0);
    EXPECT_GT(soundUpdates, 300);
  }
}

TEST_F(WipeTest, TheDissolveLeavesItsStripsToTheNextFrame) {
  ASSERT_TRUE(RunScreenWipe(7, 200));
  // 625 copies for 1000 by 750 pixels is 1,200 pixels each when none overlap.
  EXPECT_EQ(copies, 625);
  EXPECT_EQ(soundUpdates, 625);
  EXPECT_EQ(Missing(1000, 750), 0);
  EXPECT_EQ(Missing(1024, 768), 1024 * 768 - 1000 * 750);
  EXPECT_GE(GetTickCount() - 5000, 300u);
}

TEST_F(WipeTest, StepsArePacedToTheDuration) {
  struct Case {
    int pattern, ms, steps, stepMs;
  };
  // The durations divide evenly into steps, such as 1152 / 384 = 3 ms, so the total time can be
  // compared exactly.
  for (const Case c : {Case{4, 1024, 512, 2}, Case{5, 1152, 384, 3}, Case{1, 1026, 513, 2}}) {
    SCOPED_TRACE(c.pattern);
    const DWORD t0 = GetTickCount();
    ASSERT_TRUE(RunScreenWipe(c.pattern, c.ms));
    EXPECT_EQ(GetTickCount() - t0, static_cast<DWORD>(c.steps * c.stepMs));
  }
}

TEST_F(WipeTest, NothingForNoTimeOrAnUnknownPattern) {
  RunRandomScreenWipe(0);
  // A duration of 0 counts as success for a known pattern, while an unknown pattern fails; neither
  // copies anything.
  EXPECT_TRUE(RunScreenWipe(3, 0));
  EXPECT_FALSE(RunScreenWipe(8, 100));
  EXPECT_FALSE(RunScreenWipe(0, 100));
  EXPECT_EQ(copies, 0);
  RunRandomScreenWipe(50);
  EXPECT_GT(copies, 0);
}

}  // namespace
