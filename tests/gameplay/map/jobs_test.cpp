/*
 * Plays the jobs and trades of plots in small towns and checks the costs, money, counters, sounds
 * and sprites they leave behind. Build takes the number of plots and then lists of type and count
 * for the player and for the city; Find looks a plot up by type and owner. A construction,
 * upgrade, demolition or inspection first takes its resources and then waits for its timer, which
 * RunJob starts in place of an arriving truck. Interest jobs start their timer themselves.
 */
#include "gameplay/core/Amounts.h"
#include "tests/gameplay/map/TownTestSupport.h"
#include "tests/support/PlayedSounds.h"

namespace {

class JobsTest : public TownTest {
 protected:
  // Starts the job's timer and runs frames until it finishes (at most n s).
  void RunJob(CMapPlot* p, int nSeconds) {
    p->StartJobTimer();
    Run(nSeconds, 1000);
  }
  // Adds to what the player already has and does not set totals, so the amounts of repeated calls
  // build up.
  void Give(int nMoney, int nWorkers, int nMaterials) {
    Res().AddMoney(nMoney);
    Res().AddWorkers(nWorkers);
    Res().AddMaterials(nMaterials);
  }
};

// Each compound step adds 5 materials to the base of 25, so step 3 costs 40. The second worker is
// needed only from that step on.
TEST_F(JobsTest, RepairCostsWithCompounding) {
  ASSERT_TRUE(Build(2, {{1, 1}, {8, 1}}, {}));
  CMapPlot* p = Find(1, 1);
  struct Case {
    int compound;
    int workers;
    int materials;
  } cases[] = {{0, 1, 25}, {1, 1, 30}, {2, 1, 35}, {3, 2, 40}};
  Find(8, 1)->m_House.Set(Find(8, 1)->m_nIndex, 0, 1);  // no workshop
  for (const Case& c : cases) {
    p->m_House.m_nDamageCompound = c.compound;
    JobCosts j = p->GetRepairCosts(1);
    EXPECT_EQ(j.workers, c.workers) << c.compound;
    EXPECT_EQ(j.materials, c.materials) << c.compound;
    EXPECT_EQ(j.seconds, 10);
  }
}

// A workshop brings type 1 down from 12 to 7 seconds. Type 2 takes 9 with it, and 7 once level 2
// is loaded.
TEST_F(JobsTest, WorkshopAndTutorialDurations) {
  ASSERT_TRUE(Build(2, {{1, 1}}, {}));
  EXPECT_EQ(GetConstructCosts(1).seconds, 12);
  Find(1, 1)->m_House.Set(Find(1, 1)->m_nIndex, HOUSE_WORKSHOP, 1);
  EXPECT_EQ(GetConstructCosts(1).seconds, 7);
  EXPECT_EQ(GetConstructCosts(2).seconds, 9);
  LoadLevel(2, 0);
  EXPECT_EQ(GetConstructCosts(2).seconds, 7);
}

// The bar's buttons, its click and the developer's action share one guard.
TEST_F(JobsTest, MuseumToMarinaOnlyOnAPrimePlotHoweverStarted) {
  ASSERT_TRUE(Build(2, {{0, 2}}, {}));
  CMapPlot* plain = map.GetPlot(0);
  CMapPlot* prime = map.GetPlot(1);
  ASSERT_TRUE(plain->IsPlayers() && prime->IsPlayers());
  prime->SetPrime(99);
  // Resources at their caps and the blueprints leave the prime value as the only ground for a
  // refusal.
  Give(kMoneyCap, kWorkersCap, kMaterialsCap);
  for (int t = 1; t <= kMaxHouseType; ++t) Res().GiveBlueprint(t);
  for (int t = HOUSE_MUSEUM; t <= HOUSE_MARINA; ++t) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(plain->CanConstruct(t));
    EXPECT_FALSE(plain->StartConstruct(t));
    EXPECT_EQ(plain->m_nState, PLOT_NORMAL);
    EXPECT_TRUE(prime->CanConstruct(t));
  }
  // The refused starts must not have blocked the plain plot, so an ordinary house can still be
  // started on it.
  EXPECT_TRUE(plain->StartConstruct(HOUSE_1BR));
  EXPECT_TRUE(prime->StartConstruct(HOUSE_MARINA));
}

TEST_F(JobsTest, ConstructRunsToAHouse) {
  ASSERT_TRUE(Build(3, {{0, 2}}, {}));
  CMapPlot* p = Find(0, 1);
  EXPECT_FALSE(p->CanConstruct(2));  // no blueprint
  Res().GiveBlueprint(2);
  EXPECT_FALSE(p->StartConstruct(2));  // no workers or materials
  EXPECT_EQ(p->m_nState, PLOT_NORMAL);
  // Type 2 uses 150 materials and 2 workers, which leaves 50 materials and 1 free worker. The
  // workers come back when the job ends; the materials do not.
  Give(0, 3, 200);
  EXPECT_FALSE(p->CanConstruct(HOUSE_MUSEUM));
  ASSERT_TRUE(p->StartConstruct(2));
  EXPECT_EQ(Res().GetMaterials(), 50);
  EXPECT_EQ(Res().GetFreeWorkers(), 1);
  EXPECT_EQ(p->m_nState, PLOT_CONSTRUCTING);
  EXPECT_EQ(stage.Timers("PlotHardhatDriveLogic"), (std::vector<int>{250, 628}));  // 250 + 377.8 ms
  EXPECT_FALSE(p->StartConstruct(2));                                              // a job runs
  // Twenty seconds would be enough for the whole job, but without StartJobTimer no time counts
  // towards it.
  Run(20, 1000);
  EXPECT_EQ(p->m_Job.m_nKind, JOB_CONSTRUCT);  // trucks not arrived yet
  RunJob(p, 15);
  EXPECT_EQ(p->m_Job.m_nKind, JOB_NONE);
  EXPECT_EQ(p->m_House.m_nType, 2);
  EXPECT_EQ(p->m_House.m_nOwner, 1);
  EXPECT_EQ(p->m_nState, PLOT_NORMAL);
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_CONSTRUCTIONS), 1);
  EXPECT_EQ(GetLevelStats().GetConstructedOfType(2), 1);
  EXPECT_EQ(stage.Count("PlotFireworkLogic"), 20);
  EXPECT_TRUE(GetUserList().GetCurrentUser().m_bHouseConstructed[2]);
  EXPECT_EQ(stage.said.back(), "FirstTimeHouse_2");
  EXPECT_EQ(Res().GetFreeWorkers(), 3);

  Give(0, 0, 150);
  // The first lot is a house by now, so the same search returns the other one. Only materials were
  // added, because the workers were released.
  CMapPlot* q = Find(0, 1);
  ASSERT_TRUE(q->StartConstruct(2));
  RunJob(q, 15);
  EXPECT_EQ(stage.Count("PlotFireworkLogic"), 20 + 7);  // built before: 7 more
}

TEST_F(JobsTest, UpgradeNeedsThePermitForTheFourthStarLate) {
  LoadLevel(22, 0);
  ASSERT_TRUE(Build(2, {{1, 1}, {9, 1}}, {}));
  CMapPlot* p = Find(1, 1);
  Give(100000, 5, 1000);
  // Three upgrades are marked done by hand, so the next one is the fourth, which at this level is
  // refused until the permit is bought.
  for (int i = 0; i < 3; ++i) p->m_House.MarkNextUpgradeDone();
  EXPECT_FALSE(p->CanUpgrade());
  ASSERT_TRUE(p->CanBuyPermit());
  {
    CPlayedSounds played({"GAME_HOUSE_BUYPERMIT"});
    ASSERT_TRUE(played.IsReady());
    ASSERT_TRUE(p->BuyPermit());
    EXPECT_EQ(played.Starts("GAME_HOUSE_BUYPERMIT"), 1);
  }
  // The permit cost 2,000 of the 100,000.
  EXPECT_EQ(Res().GetMoney(), 98000);
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_PERMITS), 1);
  EXPECT_FALSE(p->CanBuyPermit());
  p->m_House.m_bInspected = true;
  ASSERT_TRUE(p->StartUpgrade());
  // Starting the upgrade already clears the inspection, before its timer runs.
  EXPECT_FALSE(p->m_House.m_bInspected);
  EXPECT_EQ(p->m_nState, PLOT_UPGRADING);
  EXPECT_EQ(p->GetRentIncome(), 2250);
  RunJob(p, 12);
  EXPECT_EQ(p->m_House.GetUpgradesDone(), 4);
  EXPECT_EQ(stage.Count("PlotStarLogic"), 20);
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_UPGRADES), 1);
  EXPECT_FALSE(p->CanUpgrade());
}

TEST_F(JobsTest, DemolishReturnsMaterialsAndKeepsTheOwner) {
  ASSERT_TRUE(Build(1, {{4, 1}}, {}));
  CMapPlot* p = map.GetPlot(0);
  // No workers have been given yet, so the start is refused.
  EXPECT_FALSE(p->StartDemolish());
  Give(0, 5, 0);
  ASSERT_TRUE(p->StartDemolish());
  // The rent stops as soon as the demolition is started, not when it finishes.
  EXPECT_EQ(p->GetRentIncome(), 0);
  RunJob(p, 10);
  EXPECT_EQ(p->m_House.m_nType, HOUSE_LOT);
  EXPECT_EQ(p->m_House.m_nOwner, 1);
  EXPECT_EQ(Res().GetMaterials(), 200);
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_DEMOLITIONS), 1);
}

TEST_F(JobsTest, BankInterest) {
  ASSERT_TRUE(Build(3, {{7, 1}}, {{1, 2}}));
  CMapPlot* bank = Find(7, 1);
  struct Case {
    int money;
    // Ten percent of 2,345,678 is 234,567, rounded down to a full hundred. Ten percent of 300
    // would round to nothing, yet the bank still pays 50.
    int interest;
  } cases[] = {{2345678, 234500}, {300, 50}};
  for (const Case& c : cases) {
    GetPlayerResources().Reset();
    Res().AddMoney(c.money);
    // The job of the previous case has started itself again, so it is cleared to give
    // StartInterest an idle plot.
    bank->m_Job.Clear();
    ASSERT_TRUE(bank->StartInterest());
    EXPECT_TRUE(bank->m_Job.m_bRunning);
    Run(30, 1000);
    EXPECT_EQ(Res().GetMoney(), c.money + c.interest);
    EXPECT_EQ(bank->m_Job.m_nKind, JOB_INTEREST);  // started again
  }
  // A donated bank still runs its job but pays nothing.
  bank->m_House.m_bDonated = true;
  int nBefore = Res().GetMoney();
  Run(30, 1000);
  EXPECT_EQ(Res().GetMoney(), nBefore);
  // Every finished job, interest included, leaves the plot in state 0.
  bank->ListForSale();
  Run(30, 1000);
  EXPECT_EQ(bank->m_nState, PLOT_NORMAL);
}

// Career earnings get the whole amount earned, even when the money is at its cap.
TEST_F(JobsTest, CareerEarningsPastTheMoneyCap) {
  ASSERT_TRUE(Build(4, {{7, 1}, {18, 1}, {1, 1}}, {{2, 1}}));
  // Earned by accepting an offer (type 0) or by the interest of a type 7 or 18.
  struct Case {
    int type, money;
    int64_t earnings;
  } cases[] = {
      {0, 99990000, 45000},
      {HOUSE_BANK, 99990000, ScalePercent(99990000, 10, 100)},
      {HOUSE_COSTMART, 99999000, 2000},  // two houses in town
  };
  for (const Case& c : cases) {
    GetPlayerResources().Reset();
    Res().AddMoney(c.money);
    GetUserList().GetCurrentUser().m_nCareerEarnings = 0;
    // Interest jobs repeat by themselves. Without clearing both, the bank's job from the second
    // case would also pay during the 30 seconds of the third and spoil its earnings.
    Find(HOUSE_BANK, 1)->m_Job.Clear();
    Find(HOUSE_COSTMART, 1)->m_Job.Clear();
    if (c.type == 0) {
      ASSERT_TRUE(Find(1, 1)->AcceptOffer(45000, 0));
    } else {
      ASSERT_TRUE(Find(c.type, 1)->StartInterest());
      Run(30, 1000);
    }
    EXPECT_EQ(Res().GetMoney(), kMoneyCap) << c.type;
    EXPECT_EQ(GetUserList().GetCurrentUser().m_nCareerEarnings, c.earnings) << c.type;
  }
}

// Three houses stand in the town, one of the player's and two of the city's, and each brings
// 1,000, whoever owns it.
TEST_F(JobsTest, CostMartPaysPerHouseAndMaterials) {
  ASSERT_TRUE(Build(4, {{18, 1}, {1, 1}}, {{2, 2}}));
  ASSERT_TRUE(Find(18, 1)->StartInterest());
  Run(30, 1000);
  EXPECT_EQ(Res().GetMoney(), 3000);
  EXPECT_EQ(Res().GetMaterials(), 500);
}

// The money is followed through a sale and a purchase: 45,000 from the offer is too little for the
// city's house at 75,000, and 30,000 more pays it exactly. Selling starts a resale countdown of
// 120,000 ms on the house; the bought house has none.
TEST_F(JobsTest, TradeOperations) {
  ASSERT_TRUE(Build(3, {{1, 1}}, {{2, 1}}));
  CMapPlot* mine = Find(1, 1);
  CMapPlot* city = Find(2, 0);
  EXPECT_FALSE(city->ListForSale());
  ASSERT_TRUE(mine->ListForSale());
  EXPECT_EQ(mine->m_nState, PLOT_FORSALE);
  EXPECT_FALSE(mine->AcceptOffer(0, 0));
  ASSERT_TRUE(mine->AcceptOffer(45000, 0));
  EXPECT_EQ(Res().GetMoney(), 45000);
  EXPECT_EQ(GetUserList().GetCurrentUser().m_nCareerEarnings, 45000);
  EXPECT_EQ(mine->m_House.m_nOwner, 0);
  EXPECT_EQ(mine->m_nResaleCountdown, 120000);
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_HOUSES_SOLD), 1);

  EXPECT_FALSE(city->CanBuy());  // not listed
  city->SetState(PLOT_FORSALE);
  EXPECT_FALSE(city->Buy());  // 75,000 needed
  Res().AddMoney(30000);
  ASSERT_TRUE(city->Buy());
  EXPECT_EQ(Res().GetMoney(), 0);
  EXPECT_EQ(city->m_House.m_nOwner, 1);
  EXPECT_EQ(city->m_nResaleCountdown, 0);
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_HOUSES_BOUGHT), 1);
  EXPECT_EQ(stage.Count("PlotSoldAniLogic"), 2);
}

TEST_F(JobsTest, CasualOffersEarnNoCareerMoney) {
  LoadLevel(1, 1);
  ASSERT_TRUE(Build(1, {{1, 1}}, {}));
  ASSERT_TRUE(map.GetPlot(0)->AcceptOffer(1000, 0));
  EXPECT_EQ(GetUserList().GetCurrentUser().m_nCareerEarnings, 0);
}

TEST_F(JobsTest, TaxesNeedTheMoney) {
  ASSERT_TRUE(Build(1, {{2, 1}}, {}));
  CMapPlot* p = map.GetPlot(0);
  p->m_House.m_bTaxed = true;
  p->SetState(PLOT_TAXES);
  const int nBill = p->m_House.GetTaxBill();
  ASSERT_GT(nBill, 0);
  CPlayedSounds played({"GAME_HOUSE_TAXESPAID"});
  ASSERT_TRUE(played.IsReady());
  // One short of the bill, to test the exact limit: the refused payment leaves the state as it
  // was, and the next unit of money makes it go through.
  Res().AddMoney(nBill - 1);
  EXPECT_FALSE(p->PayTaxes());
  EXPECT_EQ(p->m_nState, PLOT_TAXES);
  EXPECT_EQ(played.Starts("GAME_HOUSE_TAXESPAID"), 0) << "a refused payment is silent";
  Res().AddMoney(1);
  ASSERT_TRUE(p->PayTaxes());
  EXPECT_EQ(p->m_nState, PLOT_NORMAL);
  EXPECT_EQ(Res().GetMoney(), 0);
  // Paying returns the plot to the normal state but leaves the taxed flag set.
  EXPECT_TRUE(p->m_House.m_bTaxed);
  EXPECT_EQ(played.Starts("GAME_HOUSE_TAXESPAID"), 1);
}

// Late in the game an unpaid bill and an unrepaired house compound, each
// with its sound and the compound shown over the plot.
TEST_F(JobsTest, LateBillsAndDamageCompoundWithTheirSound) {
  LoadLevel(24, 0);
  ASSERT_EQ(GetLevelMgr().GetLevel(), 24);
  ASSERT_TRUE(Build(1, {{2, 1}}, {}));
  const int nInterval = GetLevelMgr().GetInfo().TaxesCompoundIntervalSecs * 1000;
  ASSERT_GT(nInterval, 0);
  CMapPlot* p = map.GetPlot(0);
  const struct {
    int state;
    const char* sound;
  } cases[] = {{PLOT_TAXES, "GAME_HOUSE_TAXESCOMPOUND"}, {PLOT_DAMAGED, "GAME_HOUSE_DAMAGECOMPOUND"}};
  for (const auto& c : cases) {
    p->SetState(c.state);
    CPlayedSounds played({"GAME_HOUSE_TAXESCOMPOUND", "GAME_HOUSE_DAMAGECOMPOUND"});
    ASSERT_TRUE(played.IsReady());
    // The stage keeps its sprites from one case to the next, so the new one is measured against
    // this count.
    const int nShown = stage.Count("PlotCompoundAniLogic");
    // A single frame that stops 1 ms before the interval, followed by one of 1 ms, pins the
    // compound to the exact time.
    Run(1, nInterval - 1);
    EXPECT_EQ(played.Starts(c.sound), 0) << c.sound;
    Run(1, 1);
    EXPECT_EQ(played.Starts(c.sound), 1) << c.sound;
    EXPECT_EQ(played.Starts("GAME_HOUSE_TAXESCOMPOUND") + played.Starts("GAME_HOUSE_DAMAGECOMPOUND"), 1) << c.sound;
    EXPECT_EQ(stage.Count("PlotCompoundAniLogic"), nShown + 1) << c.sound;
    const std::vector<std::string> shown = stage.PlotSprites();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "0:1701:1890:PlotCompoundAniLogic"), shown.end()) << c.sound;
  }
}

TEST_F(JobsTest, InspectNeedsAWorkshop) {
  ASSERT_TRUE(Build(2, {{1, 1}, {0, 1}}, {}));
  CMapPlot* p = Find(1, 1);
  // With workers at hand, the absent workshop is what makes the first check fail.
  Give(0, 3, 0);
  EXPECT_FALSE(p->CanInspect());
  Find(0, 1)->m_House.Set(Find(0, 1)->m_nIndex, HOUSE_WORKSHOP, 1);
  ASSERT_TRUE(p->StartInspect());
  EXPECT_EQ(p->m_nState, PLOT_INSPECTING);
  RunJob(p, 10);
  EXPECT_TRUE(p->m_House.m_bInspected);
  // A house that is already inspected cannot be inspected again.
  EXPECT_FALSE(p->CanInspect());
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_INSPECTIONS), 1);
}

}  // namespace
