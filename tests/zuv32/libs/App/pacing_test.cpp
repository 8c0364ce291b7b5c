#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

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
      // The spin wait runs until the clock exceeds the end of the rest: one
      // millisecond more than the rest.
      {0, 0, 0},       // the first frame never waits
      {0, 17, 0},      // nothing done: the whole period is waited
      {5, 12, 22},     // 5 ms of work: the rest of the period
      {16, 0, 28},     // a full period of work (after a 12 ms wait): no wait
      {30, 0, 30},     // over the period: no wait
      {5000, 0, 100},  // a 5 s stall counts as 100 ms
      {3, 14, 3},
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
  // Frames start every 10 ms: the frame starting 1000 ms after the first closes
  // the second and is counted in it, 101 frames.
  EXPECT_EQ(mgr_.GetFps(), 101);
  mgr_.ResetFpsCounter(true);
  EXPECT_EQ(mgr_.GetFps(), 0);
}

// The rate is the number of frames counted when a frame starts 1000 ms or
// more after the second's start, that frame included; the next second starts
// at the clock's reading then.
TEST_F(PacingTest, MeasuredRateCountsTheFrameThatClosesTheSecond) {
  mgr_.SetTargetFps(60);
  struct Case {
    bool sleep;
    DWORD work;
    int first, later;  // the first second's rate, then every later one's
    int framesFirst, framesLater;
  } cases[] = {
      // Sleep waits the rest exactly: 16 ms a frame, 62.5 a second, read as 64.
      {true, 0, 65, 64, 65, 64},
      // The spin wait passes the end by one: 17 ms a frame.
      {false, 0, 61, 60, 61, 60},
      {false, 9, 61, 60, 61, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sleep ? "sleep" : "spin") + " work " + std::to_string(c.work));
    qwin::SetVirtualClock(5000);
    mgr_.ResetFrameTiming();
    mgr_.ResetFpsCounter(true);
    mgr_.SetSleep(c.sleep);
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        if (i > 0 || c.work == 0) qwin::AdvanceVirtualClock(c.work);
        mgr_.Frame();
      }
    };
    frames(c.framesFirst - 1);
    EXPECT_EQ(mgr_.GetFps(), 0);
    frames(1);
    EXPECT_EQ(mgr_.GetFps(), c.first);
    for (int second = 0; second < 4; ++second) {
      frames(c.framesLater);
      EXPECT_EQ(mgr_.GetFps(), c.later) << "second " << second;
    }
  }
  mgr_.SetSleep(false);
}

TEST_F(PacingTest, WaitsAcrossTheClockWrap) {
  qwin::SetVirtualClock(0xFFFFFFF8u);
  mgr_.ResetFrameTiming();
  mgr_.SetTargetFps(60);
  mgr_.Frame();
  mgr_.Frame();
  EXPECT_EQ(timeGetTime(), 9u);
  qwin::AdvanceVirtualClock(4);
  mgr_.Frame();
  EXPECT_EQ(timeGetTime(), 26u);
  EXPECT_EQ(mgr_.GetElapsed(), 21u);
}

TEST(SpinWait, RealClockWaitsAtLeastTheTime) {
  qwin::UseVirtualClock(false);
  CGameMgrBase m;
  DWORD t0 = timeGetTime();
  m.SpinWait(3);
  EXPECT_GT(timeGetTime() - t0, 3u);  // until the clock has passed start + 3
}

}  // namespace
