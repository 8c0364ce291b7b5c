#include "shell/gamemgr/GameMgr.h"
#include "tests/gameplay/map/TownTestSupport.h"

namespace {

class EventsTest : public TownTest {
 protected:
  // Events stop once every goal is complete; this one never is.
  void SetUp() override {
    TownTest::SetUp();
    GetGoalMgr().Clear();
    ASSERT_TRUE(GetGoalMgr().Add(GOAL_MONEY, 90000000, 0));
    // Outside tutorial levels events wait while the rent period ends.
    Res().StartRentTimer();
  }
  CMarketEvents& ev = GetMarketEvents();
  void Frames(int n, int nMs) {
    SetFrameDelta(nMs);
    for (int i = 0; i < n; ++i) ev.Tick();
  }
};

TEST_F(EventsTest, OfferPrices) {
  struct Case {
    int same, all, price;
  } cases[] = {
      {3, 4, ScalePercent(50000, 75, 500)},  // three 1BR and one 2BR listed
      {1, 1, 50000},
      {9, 9, ScalePercent(50000, 60, 500)},
      {1, 3, ScalePercent(50000, 90, 500)},
      {0, 0, 50000},
  };
  for (const Case& c : cases) EXPECT_EQ(ComputeOfferPrice(50000, c.same, c.all), c.price) << c.same << "/" << c.all;
  EXPECT_EQ(ComputeOfferPrice(75000, 3, 4), 56000);
}

TEST_F(EventsTest, DelayKeepsMailCloser) {
  ev.Clear();
  ev.m_Damage.nCountdown = 5000;
  ev.Delay(3000);
  EXPECT_EQ(ev.m_Damage.nCountdown, 5000);
  EXPECT_EQ(ev.m_Offer.nCountdown, 3000);
  EXPECT_EQ(ev.m_Mail.nCountdown, 1400);
  ev.Delay(1000);
  EXPECT_EQ(ev.m_Mail.nCountdown, 1400);
}

TEST_F(EventsTest, ResetSeedsTheListingOrder) {
  ASSERT_TRUE(Build(6, {}, {{1, 6}}));
  ASSERT_TRUE(ev.Reset());
  std::vector<int> first(ev.m_anListingOrder, ev.m_anListingOrder + 24);
  ASSERT_TRUE(ev.Reset());
  EXPECT_EQ(std::vector<int>(ev.m_anListingOrder, ev.m_anListingOrder + 24), first);
  std::vector<int> sorted(first.begin(), first.begin() + 6);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(first[6], -1);
  EXPECT_EQ(ev.m_Listing.nCountdown, 15000);
  EXPECT_EQ(ev.m_Taxes.nCountdown, 60000);
  // The first letter: early in career level 8, where mail begins.
  const struct { int level, mode, mail; } firstMail[] = {{8, 0, 30000}, {7, 0, 60000}, {9, 0, 60000}, {8, 1, 60000}};
  for (const auto& c : firstMail) {
    LoadLevel(c.level, c.mode);
    ASSERT_TRUE(ev.Reset());
    EXPECT_EQ(ev.m_Mail.nCountdown, c.mail) << c.level << "/" << c.mode;
  }
}

TEST_F(EventsTest, OfferOnTheOldestListing) {
  ASSERT_TRUE(Build(4, {{1, 3}, {2, 1}}, {}));
  ev.Reset();
  for (int i = 0; i < 4; ++i) map.GetPlot(i)->ListForSale();
  CMapPlot* oldest = Find(1, 1);
  Run(1, 4000);
  oldest->m_nMsInState += 2000;
  Frames(1, 1000);
  EXPECT_EQ(oldest->m_nState, PLOT_OFFER);
  EXPECT_EQ(oldest->m_House.m_nOfferPrice, ScalePercent(50000, 75, 500));
  EXPECT_EQ(oldest->m_House.m_nOfferBuyer, 0);
  // Every countdown is pushed out after the event.
  EXPECT_GE(ev.m_Offer.nCountdown, 3000);
  EXPECT_EQ(ev.m_Mail.nCountdown >= 1400, true);
  std::string s;
  EXPECT_TRUE(ev.GetBuyerName(s, 0));
  EXPECT_EQ(s, "A private party");
  EXPECT_FALSE(ev.GetBuyerName(s, 1));
}

TEST_F(EventsTest, NothingHappensJustBeforePayday) {
  ASSERT_TRUE(Build(2, {{1, 2}}, {}));
  ev.Reset();
  map.GetPlot(0)->ListForSale();
  Run(1, 10000);
  Res().StartRentTimer();
  const int nRent = Res().GetRentTimer().duration;
  SetFrameDelta(nRent - 3000);
  map.TickResources();
  Frames(1, 1000);
  EXPECT_EQ(map.GetPlot(0)->m_nState, PLOT_FORSALE);
  hooks.nSubState = 3;
  Res().StartRentTimer();
  Frames(1, 1000);
  EXPECT_EQ(map.GetPlot(0)->m_nState, PLOT_FORSALE);
  hooks.nSubState = 2;
  Frames(1, 1000);
  EXPECT_EQ(map.GetPlot(0)->m_nState, PLOT_OFFER);
}

// A stopped rent timer has no time left: outside tutorial levels the events
// wait for it; the offer's time is the game clock's.
TEST_F(EventsTest, EventsWaitForAStoppedRentTimer) {
  struct Case {
    int level;
    bool rentRunning, offer;
  } cases[] = {{12, true, true}, {12, false, false}, {3, false, true}};
  for (const Case& c : cases) {
    LoadLevel(c.level, 0);
    ASSERT_TRUE(Build(2, {{1, 2}}, {}));
    ev.Reset();
    map.GetPlot(0)->ListForSale();
    Run(1, 30000);
    Res().Reset();
    if (c.rentRunning) Res().StartRentTimer();
    SetGameTime(123456);
    Frames(1, 1000);
    EXPECT_EQ(map.GetPlot(0)->m_nState == PLOT_OFFER, c.offer) << c.level << "/" << c.rentRunning;
    EXPECT_EQ(ev.m_Offer.nLast, c.offer ? 123456 : 0) << c.level << "/" << c.rentRunning;
  }
  SetGameTime(0);
}

// An offer needs its listing on the market long enough (25 s in career
// level 2, 6 s in level 3, 5 s elsewhere); in career no event comes once
// every goal is complete.
TEST_F(EventsTest, OffersWaitForTheirTimeOnTheMarket) {
  struct Case {
    int level, mode, msListed;
    bool goalsComplete, offer;
  } cases[] = {{2, 0, 24999, false, false}, {2, 0, 25000, false, true},  {3, 0, 5999, false, false},
               {3, 0, 6000, false, true},   {12, 0, 4999, false, false}, {12, 0, 5000, false, true},
               {12, 0, 30000, true, false}, {2, 1, 30000, true, true}};
  for (const Case& c : cases) {
    LoadLevel(c.level, c.mode);
    GetGoalMgr().Clear();
    ASSERT_TRUE(GetGoalMgr().Add(GOAL_MONEY, c.goalsComplete ? 0 : 90000000, 0));
    GetGoalMgr().Check();
    ASSERT_EQ(GetGoalMgr().AllComplete(), c.goalsComplete);
    ASSERT_TRUE(Build(2, {{1, 2}}, {}));
    ev.Reset();
    Res().StartRentTimer();
    CMapPlot* p = map.GetPlot(0);
    p->ListForSale();
    p->m_nMsInState = c.msListed;
    ev.m_Offer.nCountdown = 0;
    Frames(1, 16);
    EXPECT_EQ(p->m_nState == PLOT_OFFER, c.offer) << c.level << "/" << c.mode << " after " << c.msListed;
  }
}

// Each event that finds no house tries again after its own short wait.
TEST_F(EventsTest, AnEventWithoutAHouseRetriesSoon) {
  LoadLevel(16, 0);
  GetLevelMgr().GetInfo().DamageFirstTimeSecs = 0;
  GetLevelMgr().GetInfo().TaxesFirstTimeSecs = 0;
  GetLevelMgr().GetInfo().SellFirstTimeSecs = 0;
  ASSERT_TRUE(Build(2, {{0, 2}}, {}));  // two empty lots of the player's
  Res().StartRentTimer();
  const struct {
    CEventTimer CMarketEvents::*timer;
    int retry;
  } cases[] = {{&CMarketEvents::m_Damage, 1067}, {&CMarketEvents::m_Taxes, 1024}, {&CMarketEvents::m_Listing, 3025}};
  for (const auto& c : cases) {
    ev.Reset();
    for (CEventTimer* t : {&ev.m_Damage, &ev.m_Listing, &ev.m_Offer, &ev.m_Taxes, &ev.m_Mail}) t->nCountdown = 900000;
    (ev.*c.timer).nCountdown = 0;
    Frames(1, 16);
    EXPECT_EQ((ev.*c.timer).nCountdown, c.retry);
  }
}

// Two houses billed equally long ago: the bill goes to the first plot.
TEST_F(EventsTest, ATaxBillOnEqualTimersGoesToTheFirstPlot) {
  LoadLevel(14, 0);
  ASSERT_TRUE(Build(3, {{1, 3}}, {}));
  ev.Reset();
  for (int i = 0; i < 3; ++i) {
    map.GetPlot(i)->m_House.m_nHouseTimer = i == 0 ? 1000 : 5000;
    map.GetPlot(i)->m_nMsInState = 20000;
  }
  ASSERT_TRUE(ev.ForceTaxes());
  EXPECT_EQ(map.GetPlot(1)->m_nState, PLOT_TAXES);
  EXPECT_EQ(map.GetPlot(2)->m_nState, PLOT_NORMAL);
  EXPECT_EQ(map.GetPlot(0)->m_nState, PLOT_NORMAL);
}

TEST_F(EventsTest, TaxBillsStopForADonatedBank) {
  LoadLevel(14, 0);
  ASSERT_TRUE(Build(3, {{1, 1}, {7, 1}}, {}));
  ev.Reset();
  GetLevelMgr().GetInfo().TaxesHouseIntervalSecs = 10;
  GetLevelMgr().GetInfo().TaxesFirstTimeSecs = 0;
  Run(1, 20000);
  Find(7, 1)->m_House.m_bDonated = true;
  ev.m_Taxes.nCountdown = 0;
  Frames(1, 16);
  EXPECT_EQ(Find(1, 1)->m_nState, PLOT_NORMAL);
  EXPECT_EQ(ev.m_Taxes.nCountdown, 1024);
  EXPECT_FALSE(ev.ForceTaxes());
  Find(7, 1)->m_House.m_bDonated = false;
  ev.m_Taxes.nCountdown = 0;
  Frames(1, 16);
  CMapPlot* p = Find(1, 1);
  EXPECT_EQ(p->m_nState, PLOT_TAXES);
  EXPECT_TRUE(p->m_House.m_bTaxed);
  // Paid once, never billed again while the owner stays.
  Res().AddMoney(1000000);
  ASSERT_TRUE(p->PayTaxes());
  Run(1, 20000);
  EXPECT_FALSE(ev.ForceTaxes());
}

TEST_F(EventsTest, DamageTakesTheHouseClosestToItsInterval) {
  ASSERT_TRUE(Build(3, {{1, 1}, {2, 1}, {3, 1}}, {}));
  ev.Reset();
  const int nInterval = GetLevelMgr().GetInfo().DamageHouseIntervalSecs * 1000;
  Run(1, 0);
  Find(1, 1)->m_nDamageAge = nInterval + 5000;
  Find(2, 1)->m_nDamageAge = nInterval + 1000;
  Find(3, 1)->m_nDamageAge = nInterval;  // equal does not count
  EXPECT_EQ(CMarketEvents::FindDamagePlot(-1), Find(2, 1));
  Find(1, 1)->m_nDamageAge = nInterval + 1000;
  EXPECT_EQ(CMarketEvents::FindDamagePlot(-1), Find(2, 1));  // higher type on ties
  Find(2, 1)->m_House.m_bInspected = true;
  Find(1, 1)->m_House.m_bInspected = true;
  EXPECT_EQ(CMarketEvents::FindDamagePlot(-1), nullptr);
  EXPECT_EQ(CMarketEvents::FindDamagePlot(0), Find(3, 1));
  ASSERT_TRUE(ev.ForceDamage());
  EXPECT_EQ(Find(3, 1)->m_nState, PLOT_DAMAGED);
  EXPECT_NE(Find(3, 1)->m_House.m_nDamageCategory, 0);
}

TEST_F(EventsTest, ListingsQualifyByTheRules) {
  ASSERT_TRUE(Build(2, {}, {{1, 2}}));
  ev.Reset();
  Res().AddMoney(40000);  // 80 percent of a rambler
  Run(1, 15000);
  ASSERT_TRUE(ev.ForceListing());
  EXPECT_EQ(map.CountPlotsInState(PLOT_FORSALE), 1);
  // The second rambler does not list while the first is on the market.
  EXPECT_FALSE(ev.ForceListing());
  map.GetPlot(0)->SetState(PLOT_NORMAL);
  map.GetPlot(1)->SetState(PLOT_NORMAL);
  map.GetPlot(0)->m_nResaleCountdown = 1000;
  map.GetPlot(1)->m_nResaleCountdown = 1000;
  EXPECT_FALSE(ev.ForceListing());
  // Affordable: a value below a third (33 percent) of the net worth, or a
  // prime plot, or money of at least 80 percent of the value.
  const struct {
    int playerType, money, prime;
    bool listed;
  } afford[] = {
      {0, 39999, 0, false},  // net worth 39,999: a third is 13,199
      {0, 40000, 0, true},   // 80 percent of 50,000
      {3, 1516, 0, false},   // 151,516: a third is 50,000, not above the value
      {3, 1519, 0, true},    // 151,519: 50,001
      {2, 10000, 0, false},  // 85,000
      {0, 0, 1, true},       // a prime plot (holding a city Rambler)
  };
  LoadLevel(12, 0);
  for (const auto& c : afford) {
    ASSERT_TRUE(Build(2, {{c.playerType, 1}}, {{1, 1}}, {c.prime, c.prime}));
    ev.Reset();
    Res().Reset();
    Res().AddMoney(c.money);
    EXPECT_EQ(ev.ForceListing(), c.listed) << c.playerType << "/" << c.money << "/" << c.prime;
  }
}

TEST_F(EventsTest, MailComesEarlyInARentPeriod) {
  LoadLevel(8, 0);
  ASSERT_TRUE(Build(3, {{1, 2}}, {}));
  ev.Reset();
  hooks.bMail = true;
  Run(1, 20000);
  Res().StartRentTimer();
  SetFrameDelta(4000);
  map.TickResources();  // 4 s into the period: too late
  ev.m_Mail.nCountdown = 0;
  Frames(1, 16);
  EXPECT_EQ(map.CountPlotsInState(PLOT_MAIL), 0);
  EXPECT_EQ(ev.m_Mail.nCountdown, 203);
  Res().StartRentTimer();  // right after a payout
  ev.m_Mail.nCountdown = 0;
  Frames(1, 16);
  EXPECT_EQ(map.CountPlotsInState(PLOT_MAIL), 1);
  EXPECT_EQ(ev.m_Mail.nCountdown, 150000);
  // The other events wait at least 3 s.
  EXPECT_GE(ev.m_Offer.nCountdown, 3000);
  EXPECT_GE(ev.m_Listing.nCountdown, 3000);
  LoadLevel(7, 0);
  ev.m_Mail.nCountdown = 0;
  Frames(1, 16);
  EXPECT_EQ(ev.m_Mail.nCountdown, 0);  // no mail before level 8
}

// Mail waiting on a plot goes when less than 500 ms of the rent period are
// left, and at once while the rent timer is stopped.
TEST_F(EventsTest, MailLeavesAtTheEndOfTheRentPeriod) {
  struct Case {
    bool running;
    int elapsed;
    int state;
  } cases[] = {{true, 0, PLOT_MAIL}, {true, 14400, PLOT_MAIL}, {true, 14600, PLOT_NORMAL}, {false, 0, PLOT_NORMAL}};
  for (const Case& c : cases) {
    LoadLevel(8, 0);
    ASSERT_TRUE(Build(1, {{1, 1}}, {}));
    ev.Reset();
    CMapPlot* p = map.GetPlot(0);
    p->SetState(PLOT_MAIL);
    Res().Reset();
    if (c.running) {
      Res().StartRentTimer();
      SetFrameDelta(c.elapsed);
      map.TickResources();
    }
    Run(1, 16);
    EXPECT_EQ(p->m_nState, c.state) << c.running << "/" << c.elapsed;
  }
}

TEST_F(EventsTest, SaveAndLoad) {
  ASSERT_TRUE(Build(5, {}, {{1, 5}}));
  ev.Reset();
  ev.m_nListingCursor = 3;
  ev.m_Mail.nLast = 777;
  BYTE buf[CMarketEvents::kSaveInts * 4];
  ASSERT_EQ(ev.Save(buf, buf + sizeof(buf)), buf + sizeof(buf));
  EXPECT_EQ(ev.Save(buf, buf + sizeof(buf) - 1), nullptr);
  CMarketEvents copy;
  ASSERT_EQ(copy.Load(buf, buf + sizeof(buf)), buf + sizeof(buf));
  EXPECT_EQ(copy.m_nListingCursor, 3);
  EXPECT_EQ(copy.m_Mail.nLast, 777);
  EXPECT_EQ(copy.m_Taxes.nCountdown, 60000);
  EXPECT_EQ(std::memcmp(copy.m_anListingOrder, ev.m_anListingOrder, sizeof(ev.m_anListingOrder)), 0);
  EXPECT_EQ(copy.Load(buf, buf + sizeof(buf) - 1), nullptr);
}

}  // namespace
