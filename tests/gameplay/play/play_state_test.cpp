/*
 * Puts a play state into a chosen sub-state, changes the game state around it, then calls
 * TestLevelEnd, OnCommand or a click handler and reads back the current or the delayed sub-state.
 * A delayed step is a sub-state with its due game time, so the tests compare due times instead of
 * waiting. Loops reset what an earlier pass left behind, or rely on it.
 */
#include "gameplay/houses/HouseTypes.h"
#include "tests/gameplay/play/PlayTestSupport.h"
#include "tests/support/DialogSpy.h"

namespace {

// The mayor shows a line that ends nLeftMs from now.
void MayorTalks(int nLeftMs) {
  CPerson& m = GetMayor();
  m.m_nKind = 1;
  m.m_bShowing = true;
  m.m_nLineStart = static_cast<int32_t>(GetGameTime()) - 1000;
  m.m_nLineEnd = static_cast<int32_t>(GetGameTime()) + nLeftMs;
}

}  // namespace

// Goals met while the mayor talks: the goals-met step comes after his line
// (with 500 ms to spare), at most 5 s later.
TEST_F(PlayTest, LevelEndWaitsForTheMayor) {
  struct Case {
    int nLeftMs;  // 0: nobody talks
    int nDelay;
  };
  // A talking mayor gives his time left plus 500: 3000 + 500 = 3500. With 10000 left the sum is
  // 10500, over the limit, so 5000 is used. With nobody talking the delay is 100.
  const Case kCases[] = {{0, 100}, {3000, 3500}, {10000, 5000}};
  for (const Case& c : kCases) {
    CPlayState p;
    ResetPeople();
    RestoreSub(p, PLAYSUB_RUN);
    GetPlayGame().bLevelEnded = false;
    map.GetPlot(2)->m_Job.Clear();
    if (c.nLeftMs) MayorTalks(c.nLeftMs);
    p.TestLevelEnd();
    EXPECT_EQ(p.GetDelayedSub(), PLAYSUB_GOALSMET) << c.nLeftMs;
    EXPECT_EQ(p.GetDelayedSubDue(), static_cast<int32_t>(GetGameTime()) + c.nDelay) << c.nLeftMs;
    EXPECT_TRUE(GetPlayGame().bLevelEnded);
  }
}

TEST_F(PlayTest, ADamagedOrTaxedPlayerHouseKeepsTheLevelRunning) {
  // Each state alone must hold the level; a delayed sub-state of 0 means nothing was scheduled.
  for (int nState : {PLOT_DAMAGED, PLOT_REPAIRING, PLOT_TAXES}) {
    CPlayState p;
    RestoreSub(p, PLAYSUB_RUN);
    CMapPlot* house = Find(1, 1);
    ASSERT_NE(house, nullptr);
    house->SetState(nState);
    p.TestLevelEnd();
    EXPECT_EQ(p.GetDelayedSub(), 0) << nState;
    house->SetState(PLOT_NORMAL);
  }
}

TEST_F(PlayTest, CareerTimeOutWaitsUntilNobodyTalks) {
  RestoreSub(play, PLAYSUB_RUN);
  GetPlayGame().nTimeRemaining = 0;
  CMapPlot* house = Find(1, 1);
  house->SetState(PLOT_DAMAGED);  // the goals are not met
  MayorTalks(4000);
  play.TestLevelEnd();
  // The failed sub-state is entered by a later call, so TestLevelEnd has to be called again once
  // he is silent.
  EXPECT_EQ(play.GetSub(), PLAYSUB_RUN);
  // His line was cut short; the next frames find him silent.
  SetGameTime(GetGameTime() + 300);
  TickPeople();
  EXPECT_FALSE(GetMayor().m_bShowing);
  play.TestLevelEnd();
  EXPECT_EQ(play.GetSub(), PLAYSUB_LEVELFAILED);
  EXPECT_TRUE(GetPlayGame().bLevelEnded);
}

// The end-level confirmation, then map clicks: ignored for 750 ms.
TEST_F(PlayTest, MapClicksWaitOutTheEndLevelConfirmation) {
  DialogSpy dialogs;
  dialogs.getClickedCommand = [] { return kCmdYes; };
  // The clock is set before the command, since the 750 ms run from the confirmation: the click at
  // 700 is consumed but selects nothing (-1), the one at 800 selects plot 0.
  qwin::SetVirtualClock(100000);
  ASSERT_TRUE(play.OnCommand(0, kCmdMessageBoxClosed, kCmdReplyEndLevel));
  EXPECT_EQ(play.GetDelayedSub(), PLAYSUB_LEVELFAILED);
  EXPECT_EQ(play.GetDelayedSubDue(), static_cast<int32_t>(GetGameTime()) + 500);
  CMapPlot* target = map.GetPlot(0);
  int w = 0, h = 0, off = 0;
  GetHouseSpriteBox(target->GetShownType(), w, h, off);
  struct Step {
    DWORD nAt;
    int nSelected;
  };
  for (const Step& s : {Step{700, -1}, Step{800, 0}}) {
    qwin::SetVirtualClock(100000 + s.nAt);
    EXPECT_TRUE(play.OnLButtonDown(0, target->m_nX, target->m_nY + off));
    EXPECT_EQ(map.GetSelectedIndex(), s.nSelected) << s.nAt;
  }
}

TEST_F(PlayTest, SubStateCommandsRunTheirStepsAndUnknownOnesStop) {
  struct Case {
    int32_t nArg;
    int32_t nSub;
  };
  // One play state takes the rows in order. The last row leaves it frozen, and the IsRunning check
  // after the loop depends on that.
  const Case kCases[] = {{PLAYSUB_STARTRUN, PLAYSUB_RUN}, {3, 0}, {4, 0}, {PLAYSUB_FROZEN, PLAYSUB_FROZEN}};
  for (const Case& c : kCases) {
    EXPECT_TRUE(play.OnCommand(0, kCmdSetPlaySub, c.nArg));
    EXPECT_EQ(play.GetSub(), c.nSub) << c.nArg;
  }
  EXPECT_FALSE(play.IsRunning());
  EXPECT_FALSE(play.OnCommand(0, 12345, 0));  // left to the game manager
}

TEST_F(PlayTest, CheckpointOnlyWhileTheLevelRuns) {
  for (int32_t nSub : {PLAYSUB_NONE, PLAYSUB_GOALSMET, PLAYSUB_INTRO}) {
    const int32_t pending[3] = {}, tip[5] = {};
    play.RestoreSubStates(nSub, 0, 0, 0, 0, 0, pending, tip);
    EXPECT_FALSE(play.Checkpoint()) << nSub;
  }
}

TEST_F(PlayTest, AdjustmentCounterNeverGoesBelowZero) {
  play.OnCommand(0, kCmdAdjustAdd, 5);
  // 5 - 9 would give -4; the counter stops at 0.
  play.OnCommand(0, kCmdAdjustSub, 9);
  EXPECT_EQ(GetPlayGame().nAdjust, 0);
}
