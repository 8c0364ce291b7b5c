#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "zuv32/libs/App/AppWnd.h"
#include "zuv32/libs/App/GameMgrBase.h"

namespace {

// A window object with a handle, enough for CGameMgrBase::Init.
class FakeWnd : public CAppWnd {
 public:
  FakeWnd() { m_hWnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234)); }
  ~FakeWnd() override { m_hWnd = nullptr; }
};

class PacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qwin::UseVirtualClock(true);
    qwin::SetVirtualClock(5000);
    ASSERT_TRUE(mgr_.Init(&wnd_, ""));
  }
  void TearDown() override { qwin::UseVirtualClock(false); }
  FakeWnd wnd_;
  CGameMgrBase mgr_;
};

TEST_F(PacingTest, InitNeedsAWindowWithAHandle) {
  CGameMgrBase m;
  EXPECT_FALSE(m.Init(nullptr, ""));
  CAppWnd noHandle;
  EXPECT_FALSE(m.Init(&noHandle, ""));
  EXPECT_TRUE(mgr_.HasWindow());
  EXPECT_EQ(mgr_.GetTargetFps(), 0);
}

TEST_F(PacingTest, PacingTable) {
  mgr_.SetTargetFps(60);
  EXPECT_EQ(mgr_.GetFramePeriod(), 16u);
  // step: clock moved by the frame's own work before Frame(); expected wait and elapsed.
  const struct {
    DWORD work;
    DWORD waited;
    DWORD elapsed;
  } steps[] = {
      {0, 0, 0},        // the first frame never waits
      {0, 16, 0},       // nothing done: the whole period is waited
      {5, 11, 21},      // 5 ms of work: the rest of the period
      {16, 0, 27},      // a full period of work (after an 11 ms wait): no wait
      {30, 0, 30},      // over the period: no wait
      {5000, 0, 100},   // a 5 s stall counts as 100 ms
      {3, 13, 3},
  };
  for (const auto& s : steps) {
    qwin::AdvanceVirtualClock(s.work);
    DWORD before = timeGetTime();
    ASSERT_TRUE(mgr_.Frame());
    EXPECT_EQ(timeGetTime() - before, s.waited) << "work " << s.work;
    EXPECT_EQ(mgr_.GetElapsed(), s.elapsed) << "work " << s.work;
  }
  mgr_.SetTargetFps(30);
  EXPECT_EQ(mgr_.GetFramePeriod(), 33u);
}

TEST_F(PacingTest, SleepFlagWaitsTheSameOnTheVirtualClock) {
  mgr_.SetTargetFps(60);
  mgr_.SetSleep(true);
  mgr_.Frame();
  DWORD before = timeGetTime();
  mgr_.Frame();
  EXPECT_EQ(timeGetTime() - before, 16u);
  mgr_.Reset();
  EXPECT_FALSE(mgr_.GetSleep());
  EXPECT_FALSE(mgr_.HasWindow());
}

TEST_F(PacingTest, NoTargetNeverWaitsButCountsFrames) {
  for (int i = 0; i < 150; ++i) {
    DWORD before = timeGetTime();
    mgr_.Frame();
    EXPECT_EQ(timeGetTime(), before);
    qwin::AdvanceVirtualClock(10);
  }
  // Frames start every 10 ms: the frame starting 1000 ms later closes a second of 100.
  EXPECT_EQ(mgr_.GetFps(), 100);
  mgr_.ResetFpsCounter(true);
  EXPECT_EQ(mgr_.GetFps(), 0);
}

TEST_F(PacingTest, SixtyTargetMeasuresSixtyThreeOnTheExactClock) {
  mgr_.SetTargetFps(60);
  // The first second: frame 64 starts 1008 ms after Init and closes it; the
  // first frame does not wait, so frames 0 and 1 both start at Init.
  for (int i = 0; i < 64; ++i) mgr_.Frame();
  EXPECT_EQ(mgr_.GetFps(), 0);
  mgr_.Frame();
  EXPECT_EQ(mgr_.GetFps(), 64);
  // Every later second: frames 16 ms apart, 62.5 a second, measured as 63.
  for (int second = 0; second < 5; ++second) {
    for (int i = 0; i < 63; ++i) mgr_.Frame();
    EXPECT_EQ(mgr_.GetFps(), 63) << "second " << second;
  }
  // The same with 9 ms of work in every frame, once the change has passed.
  for (int second = 0; second < 4; ++second) {
    for (int i = 0; i < 63; ++i) {
      qwin::AdvanceVirtualClock(9);
      mgr_.Frame();
    }
    if (second > 0) EXPECT_EQ(mgr_.GetFps(), 63) << "busy second " << second;
  }
}

TEST_F(PacingTest, WaitsAcrossTheClockWrap) {
  qwin::SetVirtualClock(0xFFFFFFF8u);
  mgr_.ResetFrameTiming();
  mgr_.SetTargetFps(60);
  mgr_.Frame();
  mgr_.Frame();
  EXPECT_EQ(timeGetTime(), 8u);
  qwin::AdvanceVirtualClock(4);
  mgr_.Frame();
  EXPECT_EQ(timeGetTime(), 24u);
  EXPECT_EQ(mgr_.GetElapsed(), 20u);
}

TEST(SpinWait, RealClockWaitsAtLeastTheTime) {
  qwin::UseVirtualClock(false);
  CGameMgrBase m;
  DWORD t0 = timeGetTime();
  m.SpinWait(3);
  EXPECT_GE(timeGetTime() - t0, 3u);
}

}  // namespace
