#include <gtest/gtest.h>

#include "gameplay/goals/GoalMiniBar.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/GenericLogics.h"
#include "tests/gameplay/map/TownTestSupport.h"
#include "tests/support/SpriteEngine.h"

namespace {

// The game clock the test sets; the sub-state the town's hooks give.
class CClockHost : public CLogicHost {
 public:
  explicit CClockHost(const CTownHooks& h) : hooks(h) {}
  DWORD GetGameTime() const override { return now; }
  int GetPlaySubState() const override { return hooks.nSubState; }
  DWORD now = 0;
  const CTownHooks& hooks;
};

class MiniBarTest : public TownTest, public TestSpriteEngine<> {
 protected:
  MiniBarTest() : TestSpriteEngine(true) {}
  void SetUp() override {
    TownTest::SetUp();
    ASSERT_TRUE(AddGoalMiniBarLogics(logics));
    SetLogicHost(&clock);
  }
  void TearDown() override {
    mgr.Clear();
    SetLogicHost(nullptr);
    TownTest::TearDown();
  }
  // Frames of 50 ms up to game time t.
  void RunTo(DWORD t) {
    while (clock.now < t) {
      clock.now += 50;
      host.nLevelTime = static_cast<int>(clock.now);
      SetFrameDelta(50);
      CSpriteMgr::SetTimeStep(50);
      mgr.Update(false);
    }
  }
  CClockHost clock{hooks};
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
  RunTo(3300);
  EXPECT_FALSE(bar->IsHidden());
  EXPECT_FALSE(label->IsHidden());
  EXPECT_EQ(bar->m_Logic.m_nState, 15);
  EXPECT_EQ(host.nLabelSize, 850);  // the label was cut on the fade-in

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

TEST_F(MiniBarTest, DefaultHostMakesEngineSprites) {
  SetGameEngine(&links);
  CMapHost plain;
  EXPECT_TRUE(plain.CreateSprite(CGoalMgr::kMiniBarSpriteId, 0, 0, 1950, "GoalMiniLogic"));
  EXPECT_FALSE(plain.CreateSprite(77, 0, 0, 0, "NoSuchLogic"));
  EXPECT_TRUE(plain.SpriteExists(CGoalMgr::kMiniBarSpriteId));
  plain.RunSpriteLogicOnce(CGoalMgr::kMiniBarSpriteId, 250);
  EXPECT_EQ(mgr.FindSprite(CGoalMgr::kMiniBarSpriteId)->m_Logic.m_nState, 5);
  EXPECT_EQ(mgr.FindSprite(CGoalMgr::kMiniBarSpriteId)->m_Logic.m_nTimer, 250u);
  plain.RemoveSprites(CGoalMgr::kMiniBarSpriteId);
  mgr.DeleteFlaggedSprites();
  EXPECT_FALSE(plain.SpriteExists(CGoalMgr::kMiniBarSpriteId));
  SetGameEngine(nullptr);
  EXPECT_FALSE(plain.CreateSprite(CGoalMgr::kMiniBarSpriteId, 0, 0, 1950, "GoalMiniLogic"));
}

}  // namespace
