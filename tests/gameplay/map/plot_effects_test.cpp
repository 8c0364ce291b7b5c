// The plot effects: the sprites a plot's jobs and sales set off, made by the
// plot's own code in a sprite engine, with the game's logics running them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/GameplayInstall.h"
#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/houses/HouseTypes.h"
#include "gameplay/map/HouseLogics.h"
#include "gameplay/map/MapEngine.h"
#include "gameplay/map/PlotEffects.h"
#include "shell/logics/Logics.h"
#include "tests/gameplay/map/TownTestSupport.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Util/QorRand.h"

namespace {

class PlotEffectsTest : public TownTest {
 protected:
  void SetUp() override {
    TownTest::SetUp();
    ASSERT_TRUE(AddLogics(&stage.links));
    ASSERT_TRUE(AddGameplayEffectLogics(&stage.logics));
    ASSERT_TRUE(AddHouseLogics(&stage.logics));
    fx.sub = 5;
    QorSrand(7);
  }
  bool BuildTown(int n, const std::vector<std::pair<int, int>>& player, const std::vector<std::pair<int, int>>& city) {
    return Build(n, player, city);
  }
  std::vector<int> Timers(const char* sLogic) const { return stage.Timers(sLogic); }
  void FrameAt(DWORD t) {
    fx.now = t;
    SetFrameDelta(16);
    CSpriteMgr::SetTimeStep(16);
    mgr.Update(false);
  }
  // A finished construction of the type on an empty player plot.
  CMapPlot* Construct(int nType) {
    CMapPlot* p = Find(0, 1);
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    p->m_Job.Set(p->m_nIndex, JOB_CONSTRUCT, nType, 1000, 1);
    p->m_Job.m_bRunning = true;
    p->FinishJob();
    return p;
  }

  CSpriteMgr& mgr = stage.mgr;
  ScopedLogicHost fx;
};

// How many rockets a construction sets off, and when: the first after 500 ms,
// each next one 100 to 500 ms after the one before.
TEST_F(PlotEffectsTest, FireworksCountFirstWaitAndStagger) {
  struct Case {
    const char* name;
    int level;
    bool builtBefore;
    int subState;
    int count;
  } const cases[] = {
      {"first of its type", 12, false, 2, 20}, {"built before", 12, true, 2, 7},
      {"tutorial level", 2, false, 2, 10},     {"tutorial level, built before", 2, true, 2, 7},
      {"goals met", 12, false, 5, 5},          {"goals met, built before", 12, true, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadLevel(c.level, 0);
    ASSERT_TRUE(BuildTown(3, {{0, 2}}, {}));
    GetUserList().GetCurrentUser().m_bHouseConstructed[2] = c.builtBefore;
    hooks.nSubState = c.subState;
    mgr.Clear();
    ASSERT_NE(Construct(2), nullptr);
    const std::vector<int> t = Timers("PlotFireworkLogic");
    ASSERT_EQ(static_cast<int>(t.size()), c.count);
    EXPECT_EQ(t[0], 500);
    int shortest = 1000, longest = 0;
    for (size_t i = 1; i < t.size(); ++i) {
      shortest = std::min(shortest, t[i] - t[i - 1]);
      longest = std::max(longest, t[i] - t[i - 1]);
    }
    if (t.size() > 1) {
      EXPECT_GE(shortest, 100);
      EXPECT_LE(longest, 500);
    }
    if (c.count == 20) {
      EXPECT_LT(shortest, longest) << "each wait is drawn anew";
    }
  }
  hooks.nSubState = 2;
}

// Upgrade stars: 20 (10 in tutorial levels), each 50 to 250 ms after the one before.
TEST_F(PlotEffectsTest, UpgradeStarsCountAndStagger) {
  struct Case {
    int level, count;
  } const cases[] = {{12, 20}, {2, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    LoadLevel(c.level, 0);
    ASSERT_TRUE(BuildTown(2, {{1, 1}}, {}));
    mgr.Clear();
    CMapPlot* p = Find(1, 1);
    ASSERT_NE(p, nullptr);
    p->m_Job.Set(p->m_nIndex, JOB_UPGRADE, 0, 1000, 1);
    p->m_Job.m_bRunning = true;
    p->FinishJob();
    const std::vector<int> t = Timers("PlotStarLogic");
    ASSERT_EQ(static_cast<int>(t.size()), c.count);
    int previous = 0;
    for (int w : t) {
      EXPECT_GE(w - previous, 50);
      EXPECT_LE(w - previous, 250);
      previous = w;
    }
    EXPECT_EQ(Timers("PlotGlowLogic").size(), 1u);
  }
}

// A sale's sold icon starts after 700 ms, whoever buys.
TEST_F(PlotEffectsTest, SoldIconWaits700Ms) {
  ASSERT_TRUE(BuildTown(3, {{1, 1}}, {{1, 1}}));
  struct Case {
    const char* name;
    bool buy;
  } const cases[] = {{"offer accepted", false}, {"bought", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mgr.Clear();
    if (c.buy) {
      CMapPlot* p = Find(1, 0);
      ASSERT_NE(p, nullptr);
      p->SetState(PLOT_FORSALE);
      Res().AddMoney(p->m_House.GetValue());
      ASSERT_TRUE(p->Buy());
    } else {
      CMapPlot* p = Find(1, 1);
      ASSERT_NE(p, nullptr);
      ASSERT_TRUE(p->AcceptOffer(50000, 0));
    }
    EXPECT_EQ(Timers("PlotSoldAniLogic"), std::vector<int>{700});
  }
}

// Trucks of a job leave one after another; the job starts when the first
// arrives, each arrival counts one worker, and the workers icon shows the
// workers arrived.
TEST_F(PlotEffectsTest, TrucksStartTheJobOnTheFirstArrivalAndTheIconCountsThem) {
  ASSERT_TRUE(BuildTown(3, {{0, 2}}, {}));
  Res().AddWorkers(10);
  Res().AddMaterials(5000);
  struct Case {
    int type;
  } const cases[] = {{1}, {2}, {5}};
  std::vector<int> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    mgr.Clear();
    CMapPlot* p = Find(0, 1);
    ASSERT_NE(p, nullptr);
    Res().GiveBlueprint(c.type);
    ASSERT_TRUE(p->StartConstruct(c.type));
    const int n = p->m_Job.m_nWorkers;
    seen.push_back(n);
    p->m_nPathPoints = 2;
    p->m_aPath[0] = POINT{100, 600};
    p->m_aPath[1] = POINT{135, 600};  // 100 ms at 0.35 px/ms
    CSprite* icon = fx::Spawn(5504, p->m_nX, p->m_nY, 105, "HouseWorkersLogic");
    ASSERT_NE(icon, nullptr);
    SetSpritePlot(icon, p);
    // They leave one after another, the first after 250 ms.
    const std::vector<int> leave = Timers("PlotHardhatDriveLogic");
    ASSERT_EQ(static_cast<int>(leave.size()), n);
    EXPECT_EQ(leave[0], 250);
    for (size_t i = 1; i < leave.size(); ++i) EXPECT_GT(leave[i], leave[i - 1]);
    int arrived = 0;
    for (DWORD t = 1000; t <= 6000; t += 16) {
      FrameAt(t);
      ASSERT_GE(p->m_Job.m_nArrived, arrived) << t;
      arrived = p->m_Job.m_nArrived;
      EXPECT_EQ(p->m_Job.m_bRunning, arrived > 0) << t;
      EXPECT_EQ(icon->m_nFrameIndex, arrived) << t;
    }
    EXPECT_EQ(arrived, n);
    EXPECT_EQ(Timers("PlotHardhatDriveLogic").size(), 0u);
    // The plot is free again for the next case.
    p->m_Job.Clear();
    p->SetState(PLOT_NORMAL);
    Res().AddWorkers(n);
  }
  EXPECT_NE(seen.front(), seen.back()) << "cases with different crews";
}

// Under a quiet scope (a saved game's spare records being read) a plot sets
// nothing off.
TEST_F(PlotEffectsTest, NothingShowsWhileTheModelIsQuiet) {
  ASSERT_TRUE(BuildTown(3, {{1, 1}}, {{1, 1}}));
  mgr.Clear();
  CMapPlot* p = Find(1, 1);
  ASSERT_NE(p, nullptr);
  {
    const CQuietModelScope quiet;
    ShowPlotEffect(*p, EPlotEffect::Sold);
    ShowPlotEffect(*p, EPlotEffect::Fireworks, 5);
    SendWorkerTruck(*p, true, 250);
    EXPECT_FALSE(StartPlotEarnings(*p, 1000, 2000));
    EXPECT_EQ(MakePlotSprite(*p, 5502, p->m_nX, p->m_nY, 100, "HouseJobLogic"), 0);
    EXPECT_TRUE(mgr.GetList().empty());
  }
  ShowPlotEffect(*p, EPlotEffect::Sold);
  EXPECT_EQ(Timers("PlotSoldAniLogic"), std::vector<int>{700});
}

}  // namespace
