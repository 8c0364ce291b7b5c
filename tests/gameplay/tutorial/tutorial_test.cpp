// The tutorial's scripts as recorded call sequences, its skip, hints,
// earnings milestones, saved block and arrows.
#include "gameplay/tutorial/Tutorial.h"

#include <gtest/gtest.h>

#include <functional>

#include "gameplay/core/PlayStats.h"
#include "gameplay/houses/HouseJob.h"
#include "gameplay/map/MapPlot.h"
#include "gameplay/tutorial/TutorialScripts.h"
#include "tests/gameplay/GameplayTestSupport.h"
#include "tests/gameplay/tutorial/TutorialRecorder.h"

namespace {

using Lines = std::vector<std::string>;

struct Row {
  std::function<void(CTutorialRecorder&)> set;  // the game before the tick
  Lines expect;                                 // what the tick does
};

struct TutorialTest : ::testing::Test {
  TutorialTest() { GetTutorial().Clear(); }
  ~TutorialTest() override { GetTutorial().Clear(); }
  void Start(int nLevel) {
    GetTutorial().Init();
    GetTutorial().SetLevel(nLevel);
  }
  // Each row: its set-up, one tick, the actions of that tick.
  void Play(const std::vector<Row>& rows) {
    int n = 0;
    for (const Row& r : rows) {
      ++n;
      if (r.set) r.set(w);
      w.Take();
      GetTutorial().Tick();
      EXPECT_EQ(w.Take(), r.expect) << "row " << n;
    }
  }
  CTestHooks hooks;  // sub-state 2: the level runs
  CTutorialRecorder w;
};

auto Quiet = [](CTutorialRecorder& r) { r.Quiet(); };

// Level 1's town: a colonial of the player's, two empty plots of the
// player's and a city rambler.
void Level1Town(CTutorialRecorder& r) {
  r.plots = {Plot(PLOT_NORMAL, 1, 2), Plot(PLOT_NORMAL, 1, 0), Plot(PLOT_NORMAL, 0, 1), Plot(PLOT_NORMAL, 1, 0)};
  r.Quiet();
}

std::vector<Row> Level1Rows() {
  return {
      {Level1Town, {"Say Intro2 1500 0"}},
      {Quiet, {"Say TutYouOwnHouses 0 0", "ArrowAtPlot 0 0 0", "ArrowAtPlot 1 0 0", "ArrowAtPlot 3 0 0"}},
      {Quiet, {"Say TutYouCollectRent 0 1", "ArrowAtTab 1 2 0 0", "Bar UnlockTabs", "LockTabsExcept 1"}},
      {[](CTutorialRecorder& r) { r.lineMs = 1500; }, {}},  // the button waits for more than 1,500 ms
      {[](CTutorialRecorder& r) { r.lineMs = 1600; }, {"SkipButtonFades 9500 300 300"}},
      {Quiet, {"Say TutClickMoney 0 1", "ArrowAtTab 1 2 0 0"}},
      {[](CTutorialRecorder& r) { r.page = 1; }, {"StartRentTimer", "SkipLine", "HideArrows", "Bar LockTabs"}},
      {Quiet, {"Say TutMoneyMenu 0 0", "ArrowAt 433 689 1 0 0"}},
      {Quiet, {"Say TutMoneyMenuGoals 0 0", "ArrowAt 890 690 4 0 0"}},
      {[](CTutorialRecorder& r) { r.Quiet(), r.idle = 1400; }, {}},
      {Quiet,
       {"Say TutConstructHouse0 0 1", "MapLock 0", "UnlockPlot 1", "ArrowAtPlot 1 0 0", "UnlockPlot 3",
        "ArrowAtPlot 3 0 0"}},
      {Quiet, {"Say TutConstructHouseClickLot 0 1", "ArrowAtPlot 1 0 0", "ArrowAtPlot 3 0 0"}},
      {[](CTutorialRecorder& r) { r.selected = 1; },
       {"SkipLine", "MapLock 1", "LockAllPlots", "Bar BarLimitLotActions(on)"}},
      {Quiet,
       {"Say TutConstructHouse2 0 1", "Bar BarAllowConstructHouse", "Bar UnlockTabs", "LockTabsExcept 0",
        "ArrowAtControl 3045 3 0 0"}},
      {Quiet, {"Say TutConstructHouseClickConstructButton 0 1", "ArrowAtControl 3045 3 0 0"}},
      {[](CTutorialRecorder& r) { r.page = 10; }, {"SkipLine", "HideArrows", "Bar LockTabs"}},
      {Quiet, {"Say TutConstructHouse4 0 1", "Bar UnlockTabs", "LockTabsExcept 0", "ArrowAtControl 3051 3 0 0"}},
      {[](CTutorialRecorder& r) {
         r.plots[1] = Plot(PLOT_CONSTRUCTING, 1, 0);
         r.plots[1].jobKind = JOB_CONSTRUCT;
         r.plots[1].jobRunning = true;
         r.plots[1].jobPercent = 4;
       },
       {"SkipLine", "HideArrows", "Bar LockTabs"}},
      {Quiet, {}},
      {[](CTutorialRecorder& r) { r.plots[1].jobPercent = 10; }, {"Say TutConstructHouse6 0 0"}},
      {nullptr, {}},
      {[](CTutorialRecorder& r) { r.plots[1] = Plot(PLOT_NORMAL, 1, 1); }, {"Bar BarDisableHouseActions", "SkipLine"}},
      {[](CTutorialRecorder& r) { r.showing = true; }, {"Bar BarDisableHouseActions"}},
      {Quiet, {"Bar BarDisableHouseActions", "Say TutConstructHouse8 0 0", "ArrowAt 332 677 4 0 0"}},
      {Quiet, {"Say TutUpdatedGoals3 0 1", "Bar UnlockBar", "ArrowAtPlot 3 0 0"}},
      {[](CTutorialRecorder& r) { r.selected = 3; }, {"SkipLine", "HideArrows", "ArrowAtControl 3045 3 1 0"}},
      {nullptr, {"Bar UnlockBar", "UnpinMayor", "HideSkipButton"}},
  };
}

TEST_F(TutorialTest, LevelOneFollowsItsTable) {
  Start(1);
  EXPECT_TRUE(GetTutorial().IsActive());
  Play(Level1Rows());
  EXPECT_FALSE(GetTutorial().IsActive());
  EXPECT_EQ(GetTutorial().Counter(TUTC_GOALS_REVIEW), 6);
}

// Level 2's town: two city ramblers and two of the player's.
void Level2Town(CTutorialRecorder& r) {
  r.plots = {Plot(PLOT_NORMAL, 0, 1), Plot(PLOT_NORMAL, 0, 1), Plot(PLOT_NORMAL, 1, 1), Plot(PLOT_NORMAL, 1, 1)};
  r.Quiet();
}

std::vector<Row> Level2Rows() {
  auto upgradeJob = [](CTutorialRecorder& r, int percent) {
    r.plots[2] = Plot(PLOT_UPGRADING, 1, 1);
    r.plots[2].jobKind = JOB_UPGRADE;
    r.plots[2].jobRunning = true;
    r.plots[2].jobPercent = percent;
    r.selected = 2;
  };
  return {
      {Level2Town, {"Say Intro2 1500 0"}},
      {Quiet, {"Say TutReviewGoals0 0 1", "ClearTabLocks", "LockTabsExcept 1", "ArrowAtTab 1 2 0 0"}},
      {Quiet, {"Say TutClickMoney 0 1", "ArrowAtTab 1 2 0 0"}},
      {[](CTutorialRecorder& r) { r.page = 1; }, {"LockTabsExcept 0", "StartRentTimer", "SkipLine", "HideArrows"}},
      {Quiet, {"Say TutReviewGoals2 0 0", "ArrowAt 855 700 4 0 0"}},
      {Quiet, {"Say TutBuyHouse0 0 1"}},
      {[](CTutorialRecorder& r) { r.lineMs = 4000; }, {}},
      {[](CTutorialRecorder& r) { r.lineMs = 5001; }, {"PutCityHouseForSale", "ShortenLine 1100"}},
      {[](CTutorialRecorder& r) {
         r.Quiet();
         r.plots[1] = Plot(PLOT_FORSALE, 0, 1);
         r.plots[1].msInState = 400;
       },
       {}},
      {[](CTutorialRecorder& r) { r.plots[1].msInState = 600; },
       {"Say TutBuyHouse2 500 1", "ArrowAtPlot 1 0 1000", "MapLock 0", "UnlockPlot 1"}},
      {Quiet, {"Say TutBuyHouseClickHouse 0 1", "ArrowAtPlot 1 0 0"}},
      {[](CTutorialRecorder& r) { r.selected = 1; }, {"SkipLine", "HideArrows", "MapLock 1", "Bar BarLockBuyHouse"}},
      {Quiet, {"Say TutBuyHouse4 0 1", "ArrowAtControl 3024 3 0 0", "Bar BarAllowBuyHouse"}},
      {[](CTutorialRecorder& r) { r.plots[1] = Plot(PLOT_NORMAL, 1, 1); },
       {"SkipLine", "HideArrows", "Bar BarDisableHouseActions"}},
      {Quiet, {"Bar BarDisableHouseActions", "Say TutBuyHouse6 1000 0", "ArrowAt 332 677 4 0 0"}},
      {Quiet, {"Say TutUpgradeHouse0 0 0"}},
      {Quiet, {"Say TutUpgradeHouse1 0 1", "Bar BarLimitToUpgrade", "ArrowAtControl 3027 3 0 0"}},
      {[](CTutorialRecorder& r) {
         r.hovered = 3027;
         r.delta = 2000;
       },
       {}},
      {[](CTutorialRecorder& r) { r.hovered = 0; }, {}},
      {[](CTutorialRecorder& r) {
         r.hovered = 3027;
         r.delta = 1000;
       },
       {"SkipLine", "HideArrows", "Bar BarAllowUpgrade"}},
      {[](CTutorialRecorder& r) { r.delta = 16; }, {}},
      {Quiet, {"Say TutUpgradeHouse3 0 1", "ArrowAtControl 3027 3 0 0"}},
      {Quiet, {"Say TutUpgradeHouseClickUpgrade 0 1", "ArrowAtControl 3027 3 0 0"}},
      {[&](CTutorialRecorder& r) { upgradeJob(r, 3); }, {"SkipLine", "HideArrows", "Bar BarLockUpgrade"}},
      {[&](CTutorialRecorder& r) {
         r.Quiet();
         upgradeJob(r, 20);
       },
       {"Say TutUpgradeHouse5 0 1"}},
      {[](CTutorialRecorder& r) { r.plots[2] = Plot(PLOT_NORMAL, 1, 1); }, {"SkipLine"}},
      {Quiet, {"Bar BarDisableHouseActions", "Say TutUpgradeHouse7 0 0", "ArrowAt 342 677 4 0 0"}},
      {[](CTutorialRecorder& r) {
         r.Quiet();
         r.plots[0] = Plot(PLOT_FORSALE, 0, 1);
       },
       {"PutCityHouseForSale", "Say TutUpdatedGoals3 1500 1", "Bar UnlockBar", "ArrowAtPlot 0 0 1000"}},
      {[](CTutorialRecorder& r) { r.selected = 0; }, {"SkipLine", "HideArrows", "ArrowAtControl 3024 3 1 0"}},
      {nullptr, {"Bar UnlockBar", "UnpinMayor", "HideSkipButton"}},
  };
}

TEST_F(TutorialTest, LevelTwoFollowsItsTable) {
  Start(2);
  Play(Level2Rows());
  EXPECT_FALSE(GetTutorial().IsActive());
}

TEST_F(TutorialTest, ASaveInTheMiddleOfLevelTwoResumesAtTheSameStep) {
  Start(2);
  std::vector<Row> rows = Level2Rows();
  const std::vector<Row> first(rows.begin(), rows.begin() + 18), rest(rows.begin() + 18, rows.end());
  Play(first);
  BYTE buf[CTutorial::kSaveBytes + 16];
  BYTE* end = GetTutorial().Save(buf, buf + sizeof buf);
  ASSERT_EQ(end - buf, CTutorial::kSaveBytes);
  EXPECT_EQ(GetTutorial().Save(buf, buf + CTutorial::kSaveBytes - 1), nullptr);
  const int nStep = GetTutorial().Counter(TUTC_UPGRADE);
  GetTutorial().Clear();
  ASSERT_EQ(GetTutorial().Load(buf, end), end);
  EXPECT_TRUE(GetTutorial().IsActive());
  EXPECT_EQ(GetTutorial().GetLevel(), 2);
  EXPECT_EQ(GetTutorial().Counter(TUTC_UPGRADE), nStep);
  Play(rest);
  // A short block changes nothing.
  EXPECT_EQ(GetTutorial().Load(buf, buf + 100), nullptr);
  EXPECT_EQ(GetTutorial().GetLevel(), 2);
}

// Level 3's town: the player's empty plots, a city house.
void Level3Town(CTutorialRecorder& r) {
  r.plots = {Plot(PLOT_NORMAL, 1, 0), Plot(PLOT_NORMAL, 1, 0), Plot(PLOT_NORMAL, 0, 1)};
  r.Quiet();
}

std::vector<Row> Level3Rows() {
  auto build = [](CTutorialRecorder& r, int plot, int percent) {
    r.plots[plot] = Plot(PLOT_CONSTRUCTING, 1, 0);
    r.plots[plot].jobKind = JOB_CONSTRUCT;
    r.plots[plot].jobRunning = true;
    r.plots[plot].jobPercent = percent;
  };
  return {
      {Level3Town, {"Say Intro2 1500 0"}},
      {Quiet, {"Say TutReviewGoals0 0 1", "ClearTabLocks", "LockTabsExcept 1", "ArrowAtTab 1 2 0 0"}},
      {[](CTutorialRecorder& r) { r.page = 1; }, {"LockTabsExcept 0", "StartRentTimer", "SkipLine", "HideArrows"}},
      {Quiet, {"Say TutReviewGoals2 0 0", "ArrowAt 855 700 4 0 0"}},
      {Quiet,
       {"Say TutConstructHouse0 0 1", "MapLock 0", "LockAllPlots", "UnlockPlot 0", "ArrowAtPlot 0 0 0", "UnlockPlot 1",
        "ArrowAtPlot 1 0 0"}},
      {[](CTutorialRecorder& r) { r.selected = 0; },
       {"SkipLine", "MapLock 1", "LockAllPlots", "Bar BarLimitLotActions(on)"}},
      {Quiet,
       {"Say TutConstructHouse2 0 1", "Bar BarAllowConstructHouse", "Bar UnlockTabs", "LockTabsExcept 0",
        "ArrowAtControl 3045 3 0 0"}},
      {[](CTutorialRecorder& r) { r.page = 10; }, {"SkipLine", "HideArrows", "Bar LockTabs"}},
      {Quiet, {"Say TutConstructHouse4 0 1", "Bar BarLockRambler", "ArrowAtControl 3051 3 0 0"}},
      {[](CTutorialRecorder& r) {
         r.hovered = 3051;
         r.delta = 2500;
       },
       {}},
      {[](CTutorialRecorder& r) { r.delta = 4000; }, {"SkipLine", "HideArrows"}},
      {[](CTutorialRecorder& r) {
         r.Quiet();
         r.delta = 16;
         r.hovered = 0;
       },
       {"Say TutConstructHouse6 0 1", "ClearTabLocks", "LockTabsExcept 3", "ArrowAtTab 3 2 0 0"}},
      {[](CTutorialRecorder& r) { r.tab = 3; },
       {"SkipLine", "ClearForceUpgradeInfo", "HideArrows", "Bar BarLockFirstMaterials"}},
      {Quiet, {"Bar BarAllowFirstMaterials", "Say TutConstructHouse8 0 1", "ArrowAtControl 3008 3 0 0"}},
      {[](CTutorialRecorder& r) { r.delivery = true; }, {"SkipLine", "LockTabsExcept 0", "HideArrows"}},
      {Quiet, {"Say TutConstructHouse10 0 1"}},
      {[](CTutorialRecorder& r) { r.delivery = false; }, {"SkipLine"}},
      {[](CTutorialRecorder& r) {
         r.Quiet();
         r.selected = -1;
       },
       {"Bar BarLockFirstMaterials", "Say TutConstructHouse12 0 1", "MapLock 0", "LockAllPlots", "UnlockPlot 0",
        "ArrowAtPlot 0 0 0", "UnlockPlot 1", "ArrowAtPlot 1 0 0"}},
      {[](CTutorialRecorder& r) { r.selected = 0; },
       {"SkipLine", "HideArrows", "MapLock 1", "LockAllPlots", "Bar BarLimitToConstructHouse"}},
      {Quiet,
       {"Bar BarLimitToConstructHouse", "Say TutConstructHouse14 0 1", "Bar BarAllowConstructHouseOnly",
        "Bar UnlockTabs", "LockTabsExcept 0", "ArrowAtControl 3045 3 0 0"}},
      {nullptr, {"SkipLine", "HideArrows", "Bar LockTabs"}},
      {Quiet, {"Say TutConstructHouse16 0 1", "Bar UnlockTabs", "LockTabsExcept 0", "ArrowAtControl 3051 3 0 0"}},
      {[&](CTutorialRecorder& r) { build(r, 0, 50); }, {"SkipLine", "HideArrows", "Bar LockTabs"}},
      {Quiet, {"Say TutConstructHouse18 0 0"}},
      {[](CTutorialRecorder& r) { r.plots[0] = Plot(PLOT_NORMAL, 1, 1); }, {"Bar BarDisableHouseActions", "SkipLine"}},
      {nullptr, {"Bar BarDisableHouseActions"}},
      {[](CTutorialRecorder& r) {
         r.Quiet();
         r.page = 0;
       },
       {"Say TutUpdatedGoals0 0 0", "UnlockTab 1", "ArrowAtTab 1 2 0 0"}},
      {[](CTutorialRecorder& r) { r.page = 1; }, {"SkipLine", "HideArrows", "LockTabsExcept 0", "Bar LockTabs"}},
      {Quiet, {"Say TutUpdatedGoals2 0 0", "ArrowAt 910 691 4 0 0"}},
      {Quiet, {"Say TutSellHouse0 0 1", "MapLock 0", "ArrowAtPlot 0 0 0", "UnlockPlot 0"}},
      {nullptr, {"SkipLine", "HideArrows", "MapLock 1", "Bar BarLimitToSell"}},
      {Quiet, {"Say TutSellHouse2 0 1", "Bar BarAllowSell", "ArrowAtControl 3025 3 0 0"}},
      {[](CTutorialRecorder& r) { r.plots[0].state = PLOT_FORSALE; }, {"SkipLine", "HideArrows", "Bar BarLimitUnlist"}},
      {Quiet, {"Say TutSellHouse4 0 1"}},
      {[](CTutorialRecorder& r) { r.plots[0].state = PLOT_OFFER; }, {"SkipLine", "Bar BarDisableReject"}},
      {Quiet, {"Bar BarDisableReject", "Say TutSellHouse6 1000 1", "ArrowAtControl 3351 3 0 0"}},
      {[](CTutorialRecorder& r) { r.plots[0] = Plot(PLOT_NORMAL, 0, 1); },
       {"SkipLine", "HideArrows", "Bar BarDisableHouseActions"}},
      {[](CTutorialRecorder& r) {
         r.Quiet();
         r.page = 0;
       },
       {"Say TutFinalGoals0 0 0", "UnlockTab 1", "ArrowAtTab 1 2 0 0"}},
      {[](CTutorialRecorder& r) { r.page = 1; }, {"SkipLine", "HideArrows", "LockTabsExcept 0", "Bar LockTabs"}},
      {Quiet, {"Say TutFinalGoals2 0 0", "UnlockTab 1"}},
      {Quiet, {"Say TutFinalGoals3 0 1", "Bar UnlockBar", "ArrowAtPlot 1 0 0"}},
      {[](CTutorialRecorder& r) {
         r.selected = 1;
         r.stats[PLAYSTAT_HOUSES_SOLD * 2 + 1] = 1;
       },
       {"SkipLine", "HideArrows", "ArrowAtControl 3045 3 1 0"}},
      {nullptr, {"Bar UnlockBar", "UnpinMayor", "HideSkipButton"}},
  };
}

TEST_F(TutorialTest, LevelThreeFollowsItsTable) {
  Start(3);
  Play(Level3Rows());
  EXPECT_FALSE(GetTutorial().IsActive());
  EXPECT_EQ(GetTutorial().Counter(TUTC_L3_SALES_AT_END), 1);
}

TEST_F(TutorialTest, SkipJumpsToTheEndAndTheMayorSaysSo) {
  for (int nLevel : {1, 2, 3}) {
    SCOPED_TRACE(nLevel);
    Start(nLevel);
    w.plots = {Plot(PLOT_NORMAL, 1, 1)};
    w.Quiet();
    GetTutorial().Tick();  // Intro2
    w.Take();
    ASSERT_TRUE(GetTutorial().Skip());
    for (int c : GetTutorialScriptCounters(nLevel)) EXPECT_EQ(GetTutorial().Counter(c), 99) << c;
    EXPECT_EQ(w.Take(), Lines{"EndLine"});
    GetTutorial().Tick();
    EXPECT_EQ(w.Take(), (Lines{"Bar UnlockBar", "HideSkipButton"})) << "the mayor stays for the notice";
    EXPECT_FALSE(GetTutorial().Skip()) << "the script has ended";
    EXPECT_FALSE(GetTutorial().IsActive());
    w.Quiet();
    GetTutorial().Tick();
    if (nLevel == 2) {
      EXPECT_EQ(w.Take(), (Lines{"PutCityHouseForSale", "Say TutSkipTutorial 1000 0", "UnpinMayor"}));
    } else
      EXPECT_EQ(w.Take(), (Lines{"Say TutSkipTutorial 750 0", "UnpinMayor"}));
    EXPECT_EQ(GetTutorial().Counter(TUTC_SKIP_NOTICE), 2);
  }
  Start(4);
  EXPECT_FALSE(GetTutorial().Skip()) << "not a tutorial level";
}

TEST_F(TutorialTest, EarningsMilestonesOnePerTickSkippingPassedOnes) {
  Start(8);
  GetTutorial().Counter(TUTC_INTRO2) = 1;
  GetTutorial().Counter(TUTC_GOAL_REMINDER) = 1;
  w.tips[10] = 0;
  const struct {
    long long earnings;
    Lines expect;
    int tip10;
    int tip10Before = -1;  // -1: as the row before left it
  } rows[] = {
      // At a threshold nothing; above it its line; reaching the next one skips silently.
      {500000, {}, 0, 0},
      {500001, {"Say Earnings_0 0 0", "Tip10=1"}, 1},
      {1000000, {}, 1},
      {2000000, {"Tip10=2"}, 2},
      {2000001, {"Say Earnings_2 0 0", "Tip10=3"}, 3},
      {400000, {}, 0, 0},
      {3000000, {"Tip10=1"}, 1},
      {3000000, {"Tip10=2"}, 2},
      {3000000, {"Say Earnings_2 0 0", "Tip10=3"}, 3},
      {3000000, {}, 3},
      {900000000001LL, {"Tip10=4"}, 4},
  };
  for (const auto& r : rows) {
    if (r.tip10Before >= 0) w.tips[10] = r.tip10Before;
    w.Quiet();
    w.earnings = r.earnings;
    GetTutorial().Tick();
    EXPECT_EQ(w.Take(), r.expect) << r.earnings;
    EXPECT_EQ(w.tips[10], r.tip10);
  }
  for (int i = 0; i < 10; ++i) GetTutorial().Tick();
  EXPECT_EQ(w.tips[10], 10);
  w.Take();
  w.tips[10] = 999;  // a settings file's counter out of range
  GetTutorial().Tick();
  EXPECT_TRUE(w.Take().empty());
  // Below level 4 and while the mayor has just spoken, nothing.
  w.tips[10] = 0;
  w.idle = 4000;
  GetTutorial().Tick();
  EXPECT_TRUE(w.Take().empty());
}

TEST_F(TutorialTest, TimeLeftPercentWithoutDividingByZero) {
  Start(8);
  w.levelSecs = 600;
  w.leftMs = 300000;
  EXPECT_EQ(GetTutorial().GetTimeLeftPercent(), 50);
  w.levelSecs = 2000000;  // 2e9 ms: the product needs 64 bits
  w.leftMs = 2000000000;
  EXPECT_EQ(GetTutorial().GetTimeLeftPercent(), 100);
  w.levelSecs = 0;
  EXPECT_EQ(GetTutorial().GetTimeLeftPercent(), 0);
}

TEST_F(TutorialTest, HintsForEveryLevelAreCountedInTheProfile) {
  auto mail = [](CTutorialRecorder& r) { r.plots = {Plot(PLOT_NORMAL, 1, 1), Plot(PLOT_MAIL, 1, 1)}; };
  // One plot busy; the mayor idle for the given time.
  auto busy = [](int nJobs, int nIdleMs) {
    return [=](CTutorialRecorder& r) {
      r.plots = {Plot(PLOT_NORMAL, 1, 1), Plot(PLOT_NORMAL, 1, 1), Plot(PLOT_NORMAL, 1, 0)};
      for (int i = 0; i < nJobs; ++i) r.plots[i].jobKind = JOB_UPGRADE;
      r.idle = nIdleMs;
    };
  };
  const struct {
    int level, mode, tip;
    std::function<void(CTutorialRecorder&)> set;
    Lines expect;
    int tipAfter;
  } rows[] = {
      {8, 0, 1, mail, {"Say FirstMail 500 0", "Tip1=1", "ArrowAtPlot 1 1 500"}, 1},
      // Casual mode says the casual line.
      {2, 1, 1, mail, {"Say FirstMailEndless 500 0", "Tip1=1", "ArrowAtPlot 1 1 500"}, 1},
      // How to multitask: one job, the mayor idle above 10 s, level 4 on.
      {8, 0, 7, busy(1, 10001), {"Say HowToMultiTask 500 0", "Tip7=1"}, 1},
      {4, 0, 7, busy(1, 10001), {"Say HowToMultiTask 500 0", "Tip7=1"}, 1},
      {8, 0, 7, busy(1, 10000), {}, 0},
      {8, 0, 7, busy(2, 10001), {}, 0},
      {8, 0, 7, busy(0, 10001), {}, 0},
  };
  for (const auto& r : rows) {
    GetTutorial().Clear();
    w.mode = r.mode;
    Start(r.level);
    GetTutorial().Counter(TUTC_INTRO2) = 1;
    w.tips[r.tip] = 0;
    w.Quiet();
    w.levelMs = 1000;
    r.set(w);
    w.Take();
    GetTutorial().Tick();
    EXPECT_EQ(w.Take(), r.expect) << "level " << r.level << " tip " << r.tip;
    EXPECT_EQ(w.tips[r.tip], r.tipAfter) << "level " << r.level << " tip " << r.tip;
    w.tips[r.tip] = 1;
  }
  w.mode = 0;
}

TEST_F(TutorialTest, NothingRunsOutsideTheRunningLevel) {
  Start(1);
  hooks.nSubState = 5;
  w.Quiet();
  GetTutorial().Tick();
  EXPECT_TRUE(w.Take().empty());
}

TEST(TutorialTalks, EveryScriptTalkIsListed) {
  const std::vector<std::string> names = CTutorial::GetTalkNames(3, 0);
  for (const char* s : {"TutConstructHouse18", "TutClickMaterialsButton", "TutSellHouseClickAcceptlButton",
                        "TutConstructHouse_HoverOverRambler", "TutSkipTutorial", "Intro2"})
    EXPECT_NE(std::find(names.begin(), names.end(), s), names.end()) << s;
}

}  // namespace
