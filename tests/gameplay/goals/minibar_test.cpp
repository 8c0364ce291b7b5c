#include <gtest/gtest.h>

#include "gameplay/goals/GoalMiniBar.h"
#include "gameplay/map/MapEngine.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/GenericLogics.h"
#include "tests/gameplay/map/TownTestSupport.h"
#include "tests/support/Guards.h"

namespace {

class MiniBarTest : public TownTest {
 protected:
  void SetUp() override {
    TownTest::SetUp();
    ASSERT_TRUE(AddGoalMiniBarLogics(stage.logics));
    clock.now = 0;
  }
  // Frames of 50 ms up to game time t; the level time trails it by nLag.
  void RunTo(DWORD t, int nLag = 0) {
    while (clock.now < t) {
      clock.now += 50;
      hooks.nLevelTime = static_cast<int>(clock.now) - nLag;
      SetFrameDelta(50);
      CSpriteMgr::SetTimeStep(50);
      mgr.Update(false);
    }
  }
  CSpriteMgr& mgr = stage.mgr;
  ScopedLogicHost clock;
};

TEST_F(MiniBarTest, ShowsAfterTwoSecondsAndHidesForTheMayor) {
  CSprite* bar = mgr.CreateSpriteByLogicName(CGoalMgr::kMiniBarSpriteId, 0, 0, 1950, "GoalMiniLogic", 0);
  ASSERT_NE(bar, nullptr);
  RunTo(100);
  CSprite* label = mgr.FindSprite(CGoalMgr::kMiniLabelSpriteId);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(bar->IsHidden());
  // Full screen too: centred on the bar under it, clear of the earnings ribbon.
  EXPECT_EQ(bar->m_nX, 664);
  EXPECT_EQ(label->m_nX, bar->m_nX);
  RunTo(2400);
  EXPECT_TRUE(bar->IsHidden());
  EXPECT_TRUE(GetGoalMgr().GetMiniLabel().empty());
  RunTo(3300);
  EXPECT_FALSE(bar->IsHidden());
  EXPECT_FALSE(label->IsHidden());
  EXPECT_EQ(bar->m_Logic.m_nState, 15);
  EXPECT_FALSE(GetGoalMgr().GetMiniLabel().empty());  // the label was cut on the fade-in

  hooks.nSubState = 3;
  RunTo(3800);
  EXPECT_TRUE(bar->IsHidden());
  EXPECT_TRUE(label->IsHidden());
  EXPECT_EQ(bar->m_Logic.m_nState, 5);

  // The label goes when the bar does.
  mgr.DeleteSprite(bar);
  RunTo(3900);
  EXPECT_EQ(mgr.FindSprite(CGoalMgr::kMiniLabelSpriteId), nullptr);
}

// The level's own time counts, not the time since the bar was made: a level
// that began late shows the bar 2,000 ms into it.
TEST_F(MiniBarTest, WaitsForTwoSecondsOfLevelTime) {
  CSprite* bar = mgr.CreateSpriteByLogicName(CGoalMgr::kMiniBarSpriteId, 0, 0, 1950, "GoalMiniLogic", 0);
  ASSERT_NE(bar, nullptr);
  RunTo(6950, 5000);  // level time 1,950
  EXPECT_TRUE(bar->IsHidden());
  RunTo(7000, 5000);  // 2,000
  RunTo(7800, 5000);
  EXPECT_FALSE(bar->IsHidden());
}

TEST_F(MiniBarTest, ModelSpritesAreTheEnginesUnlessQuiet) {
  EXPECT_TRUE(MakeLogicSprite(CGoalMgr::kMiniBarSpriteId, 0, 0, 1950, "GoalMiniLogic"));
  EXPECT_FALSE(MakeLogicSprite(77, 0, 0, 0, "NoSuchLogic"));
  EXPECT_NE(mgr.FindSprite(CGoalMgr::kMiniBarSpriteId), nullptr);
  RunSpriteLogicNow(CGoalMgr::kMiniBarSpriteId, 250);
  EXPECT_EQ(mgr.FindSprite(CGoalMgr::kMiniBarSpriteId)->m_Logic.m_nState, 5);
  EXPECT_EQ(mgr.FindSprite(CGoalMgr::kMiniBarSpriteId)->m_Logic.m_nTimer, 250u);
  {
    const CQuietModelScope quiet;
    EXPECT_FALSE(MakeLogicSprite(CGoalMgr::kMiniBarSpriteId + 100, 0, 0, 1950, "GoalMiniLogic"));
    RemoveLogicSprites(CGoalMgr::kMiniBarSpriteId);
    mgr.DeleteFlaggedSprites();
    EXPECT_NE(mgr.FindSprite(CGoalMgr::kMiniBarSpriteId), nullptr);
  }
  RemoveLogicSprites(CGoalMgr::kMiniBarSpriteId);
  mgr.DeleteFlaggedSprites();
  EXPECT_EQ(mgr.FindSprite(CGoalMgr::kMiniBarSpriteId), nullptr);
  {
    const HostGuard<CEngineLinks> noEngine(GetGameEngine, SetGameEngine, nullptr);
    EXPECT_FALSE(MakeLogicSprite(CGoalMgr::kMiniBarSpriteId, 0, 0, 1950, "GoalMiniLogic"));
  }
}

}  // namespace
