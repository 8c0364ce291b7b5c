/*
 * Checks a player's money, workers, materials and blueprints by buying things and letting time
 * run. A purchase passes the limits, takes the money and starts a timer, and the fixture's Run
 * then drives the timers frame by frame until the goods arrive. The test hooks stand for the rest
 * of the game: working houses, bar page, tutorial and sub-state go in, tab flashes and redraws
 * come out. The statistics are global, so every CPlayerResources object in a test adds to the same
 * totals.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gameplay/core/Amounts.h"
#include "gameplay/core/PlayStats.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/resources/PlayerResources.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/users/UserList.h"
#include "tests/gameplay/GameplayTestSupport.h"
#include "tests/support/PlayedSounds.h"

namespace {

class ResourcesTest : public ::testing::Test {
 protected:
  // The statistics are cleared before the million is added, so that money counts as received. With
  // a frame delta of 1000 ms, Run(7) is seven seconds.
  void SetUp() override {
    GetLevelMgr().SetFileSource(&rez);
    GetLevelMgr().Load(6, 0);
    GetGameStats().Reset();
    GetLevelStats().Reset();
    GetUserList().GetCurrentUser().m_nCareerEarnings = 0;
    res.AddMoney(1000000);
    SetFrameDelta(1000);
  }
  // rez is a member of the fixture, so the global level manager must let go of it before it is
  // destroyed.
  void TearDown() override {
    SetFrameDelta(0);
    GetLevelMgr().SetFileSource(nullptr);
  }
  // Runs n frames of the frame delta; a rent period that runs out is paid
  // with nothing (the map pays the rent: its tests).
  void Run(int nFrames) {
    for (int i = 0; i < nFrames; ++i) {
      const bool bRent = res.AdvanceTimers();
      if (bRent) res.RentPaid();
      res.FinishPurchases(bRent);
    }
  }
  CMemoryRez rez;
  CTestHooks hooks;
  CPlayerResources res;
};

TEST_F(ResourcesTest, PriceTables) {
  // Worker packages run from 0 to 2 but blueprint types from 1 to 18, so 0 is valid in one table
  // and not in the other.
  EXPECT_EQ(GetWorkerPrice(3), nullptr);
  EXPECT_EQ(GetMaterialsPrice(5)->amount, 5000);
  EXPECT_EQ(GetBlueprintPrice(0), nullptr);
  EXPECT_EQ(GetBlueprintPrice(19), nullptr);
  EXPECT_EQ(GetBlueprintPrice(18)->seconds, 12);
  EXPECT_EQ(GetBlueprintPrice(10)->cost, 25000);
}

// The discount halves cost and time but not the amount, and halves round down: two workers for
// 90000 in 7 s become two for 45000 in 3 s.
TEST_F(ResourcesTest, WorkshopAndSawmillDiscounts) {
  struct Case {
    bool materials;
    int package;
    bool discount;
    int cost, amount, seconds;
  } cases[] = {
      {false, 2, false, 120000, 3, 10},  {false, 2, true, 60000, 3, 5},   {false, 1, true, 45000, 2, 3},
      {true, 4, false, 150000, 2500, 8}, {true, 4, true, 75000, 2500, 4}, {true, 1, true, 11250, 250, 2},
  };
  for (const Case& c : cases) {
    hooks.workingTypes = c.discount ? std::vector<int>{HOUSE_WORKSHOP, HOUSE_SAWMILL} : std::vector<int>{};
    int nCost, nAmount, nSeconds;
    ASSERT_TRUE(c.materials ? res.GetMaterialsCosts(c.package, nCost, nAmount, nSeconds)
                            : res.GetHireCosts(c.package, nCost, nAmount, nSeconds));
    EXPECT_EQ(std::vector<int>({nCost, nAmount, nSeconds}), std::vector<int>({c.cost, c.amount, c.seconds}));
  }
  int n;
  EXPECT_FALSE(res.GetHireCosts(3, n, n, n));
}

TEST_F(ResourcesTest, HiringLimitsAndDelivery) {
  res.AddWorkers(97);
  EXPECT_FALSE(res.CanHireWorkers(2));  // 97 + 3 = 100
  EXPECT_TRUE(res.CanHireWorkers(1));
  CPlayerResources other;
  other.AddMoney(119999);
  // Both limits are inclusive: 96 + 3 = 99 workers are allowed, and exactly 120000 is enough
  // money.
  other.AddWorkers(96);
  EXPECT_FALSE(other.CanHireWorkers(2));  // money short
  other.AddMoney(1);
  EXPECT_TRUE(other.CanHireWorkers(2));

  ASSERT_TRUE(res.HireWorkers(1));
  EXPECT_FALSE(res.HireWorkers(0));  // one hire at a time
  EXPECT_EQ(res.GetMoney(), 1000000 - 90000);
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_MONEY_SPENT), 90000);
  EXPECT_EQ(res.GetHireTimer().duration, 7000);
  hooks.nBarPage = 6;  // a workers page shows: no flash
  CPlayedSounds played({"GAME_BAR_RESGETDONE"});
  ASSERT_TRUE(played.IsReady());
  Run(7);
  EXPECT_EQ(res.GetWorkers(), 99);
  EXPECT_FALSE(res.GetHireTimer().active);
  EXPECT_TRUE(hooks.flashedTabs.empty());
  EXPECT_EQ(played.Starts("GAME_BAR_RESGETDONE"), 1);
  EXPECT_GE(hooks.nBarRedraws, 1);
  EXPECT_EQ(GetGameStats().Get(PLAYSTAT_WORKERS_RECEIVED), 97 + 96 + 2);
}

TEST_F(ResourcesTest, MaterialsLimitAndTabFlash) {
  res.AddMaterials(998000);
  EXPECT_FALSE(res.CanBuyMaterials(4));  // 1,000,500 would pass the limit
  EXPECT_TRUE(res.CanBuyMaterials(2));
  ASSERT_TRUE(res.BuyMaterials(2));
  EXPECT_FALSE(res.CanBuyMaterials(0));
  // Page 1 is not a materials page, so the arrival flashes tab 3; the hiring test shows a workers
  // page and gets no flash.
  hooks.nBarPage = 1;
  Run(6);
  EXPECT_EQ(res.GetMaterials(), 998500);
  EXPECT_EQ(hooks.flashedTabs, std::vector<int>({3}));
  EXPECT_TRUE(res.SpendMaterials(500));
  EXPECT_FALSE(res.SpendMaterials(999999));
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_MATERIALS_SPENT), 500);
}

TEST_F(ResourcesTest, TutorialDeliveryTimes) {
  GetLevelMgr().Load(2, 0);
  hooks.bTutorial = true;
  ASSERT_TRUE(res.BuyMaterials(5));
  EXPECT_EQ(res.GetDeliveryTimer().duration, 7000);
  CPlayerResources other;
  other.AddMoney(100000);
  hooks.bTutorial = false;
  ASSERT_TRUE(other.BuyMaterials(0));
  EXPECT_EQ(other.GetDeliveryTimer().duration, 4000);
}

TEST_F(ResourcesTest, Blueprints) {
  EXPECT_FALSE(res.CanBuyBlueprint(0));
  res.GiveBlueprint(1);
  EXPECT_FALSE(res.CanBuyBlueprint(1));
  ASSERT_TRUE(res.BuyBlueprint(6));
  EXPECT_FALSE(res.BuyBlueprint(5));  // one draft at a time
  EXPECT_EQ(res.GetDraftTimer().duration, 7000);
  Run(7);
  EXPECT_TRUE(res.HasBlueprint(6));
  EXPECT_EQ(hooks.flashedTabs, std::vector<int>({4}));
  EXPECT_EQ(res.GetMoney(), 500000);
}

// The frame that starts the timer already counts its 1000 ms, so 1 + 14 frames fill the first
// 15000 ms. The restarted timer then needs 15 more.
TEST_F(ResourcesTest, RentPeriods) {
  Run(1);  // starts the timer
  ASSERT_TRUE(res.GetRentTimer().active);
  EXPECT_EQ(res.GetRentTimer().duration, 15000);
  Run(14);
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_RENTS), 1);  // counts even without houses
  EXPECT_TRUE(res.GetRentTimer().active);             // restarted
  EXPECT_EQ(hooks.nBarRedraws, 1);
  Run(15);
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_RENTS), 2);
  hooks.nSubState = 5;  // timers stand still outside the running level
  Run(30);
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_RENTS), 2);
}

TEST_F(ResourcesTest, TutorialRentOnlyOnceWhileTutorialRuns) {
  GetLevelMgr().Load(1, 0);
  hooks.bTutorial = true;
  Run(3);
  EXPECT_FALSE(res.GetRentTimer().active);  // the tutorial starts it
  res.StartRentTimer();
  EXPECT_EQ(res.GetRentTimer().duration, 5000);
  Run(5);
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_RENTS), 1);
  EXPECT_FALSE(res.GetRentTimer().active);
  // The tutorial gets one rent, so a second start is ignored while it runs. Once it is over, the
  // next frame starts the normal 15000 ms period by itself.
  res.StartRentTimer();
  EXPECT_FALSE(res.GetRentTimer().active);
  hooks.bTutorial = false;
  Run(1);
  EXPECT_EQ(res.GetRentTimer().duration, 15000);
  EXPECT_EQ(GetUserList().GetCurrentUser().m_nCareerEarnings, 0);  // no earnings before level 4
}

TEST_F(ResourcesTest, CapsCountOnlyWhatWasAdded) {
  // The million from SetUp is already counted as received, so the level totals start over here.
  GetLevelStats().Reset();
  CPlayerResources r;
  EXPECT_EQ(r.AddMoney(kMoneyCap + 5), kMoneyCap);
  EXPECT_EQ(r.AddMoney(5), 0);
  // An Add call returns what fitted under the cap, and the statistics grow by that figure: 99 of
  // these 150 workers. A negative amount adds 0.
  EXPECT_EQ(r.AddWorkers(150), 99);
  EXPECT_EQ(r.AddMaterials(-5), 0);
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_MONEY_RECEIVED), kMoneyCap);
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_WORKERS_RECEIVED), 99);
  EXPECT_FALSE(r.SpendMoney(-1));
  // Free workers stay between 0 and the number owned: 99 - 120 gives 0, and 99 + 3 gives 99.
  hooks.nBusyWorkers = 120;
  EXPECT_EQ(r.GetFreeWorkers(), 0);
  hooks.nBusyWorkers = -3;
  EXPECT_EQ(r.GetFreeWorkers(), 99);
}

TEST_F(ResourcesTest, SaveRoundTripAndChecks) {
  res.GiveBlueprint(3);
  res.HireWorkers(0);
  Run(1);
  std::vector<BYTE> buf(CPlayerResources::kSaveInts * 4);
  ASSERT_EQ(res.Save(buf.data(), buf.data() + buf.size()), buf.data() + buf.size());
  EXPECT_EQ(buf[(3 + 3) * 4], 1);  // blueprint of type 3
  CPlayerResources t;
  ASSERT_NE(t.Load(buf.data(), buf.data() + buf.size()), nullptr);
  EXPECT_EQ(t.GetMoney(), res.GetMoney());
  EXPECT_TRUE(t.HasBlueprint(3));
  EXPECT_EQ(t.GetHireTimer().elapsed, 1000);
  EXPECT_EQ(t.GetHireTimer().duration, 5000);
  EXPECT_TRUE(t.GetRentTimer().active);
  // Money is the first int, low byte first, so byte 3 holds its sign bit. Load answers a negative
  // value or a buffer of only 20 bytes with null, and the money loaded before stays.
  buf[3] = 0x80;  // negative money
  EXPECT_EQ(t.Load(buf.data(), buf.data() + buf.size()), nullptr);
  EXPECT_EQ(t.Load(buf.data(), buf.data() + 20), nullptr);
  EXPECT_EQ(t.GetMoney(), res.GetMoney());
}

}  // namespace
