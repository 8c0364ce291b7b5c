/*
 * Runs the logics of the sprites that belong to a map plot frame by frame, and checks the plain
 * functions that pick their frames, image sets and positions. A fixture registers the logics,
 * installs a play clock and holds one plot that its sprites share. A test changes the fields of
 * that plot, advances time with FrameAt and reads the outcome from the sprites or from the plot's
 * job. Pops, fades and drives are measured against the frame times, so the times within a test
 * have to rise.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gameplay/core/PlayPorts.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/HouseLogics.h"
#include "gameplay/map/MapPlot.h"
#include "gameplay/map/PlotEffects.h"
#include "shell/users/UserList.h"
#include "tests/gameplay/EffectsTestKit.h"
#include "tests/support/Guards.h"
#include "tests/support/RecordingSprites.h"
#include "zuv32/libs/Sprites/DrawObject.h"
#include "zuv32/libs/Sprites/SpriteNum.h"

namespace {

// Level time is a plain field here, so it stays at 0 unless a test sets it, however far the frame
// times advance.
struct LevelTimeClock : CPlayClock {
  int GetLevelTime() const override { return levelMs; }
  int levelMs = 0;
};

// One plot at (300, 200) serves the sprites of a test, so the expected coordinates below are
// offsets from that point.
struct HouseLogicsTest : FxFixture {
  HouseLogicsTest() {
    EXPECT_TRUE(AddHouseLogics(&logics));
    clockGuard.emplace(GetPlayClock, SetPlayClock, &levelClock);
    plot.m_nX = 300;
    plot.m_nY = 200;
  }
  ~HouseLogicsTest() override {
    // The sprites go first: the plot and the clock are members of this fixture and end before the
    // base class does, so a sprite left in the manager would outlive what it refers to.
    mgr.Clear();
    clockGuard.reset();
  }
  // Spawns a sprite at the plot's position and ties it to the plot before any frame runs, so the
  // logic already has its plot at the first update.
  CSprite* Make(int32_t id, const char* sLogic) {
    CSprite* p = fx::Spawn(id, plot.m_nX, plot.m_nY, 100, sLogic);
    EXPECT_NE(p, nullptr);
    SetSpritePlot(p, &plot);
    return p;
  }
  LevelTimeClock levelClock;
  CMapPlot plot;
  std::optional<HostGuard<CPlayClock>> clockGuard;
};

// The pop overshoots and then settles. With rest frame 12 it starts at 1, stands at 19 after 300
// ms, seven past the rest, and is back at 12 by kPopMs. Later times keep the rest frame, as 5000
// ms with rest frame 10 shows.
TEST(HouseLogicsPure, PopRunsUpThenBackToTheRestFrame) {
  EXPECT_EQ(PopFrame(0, 12), 1);
  EXPECT_EQ(PopFrame(300, 12), 19);
  EXPECT_EQ(PopFrame(kPopMs, 12), 12);
  EXPECT_EQ(PopFrame(5000, 10), 10);
  EXPECT_GE(PopFrame(299, 12), 19);
}

TEST(HouseLogicsPure, StateIconSetsFollowOwnerAndPrime) {
  CMapPlot plot;
  plot.m_nPrime = 0;
  plot.m_House.m_nOwner = 1;
  EXPECT_STREQ(GetHouseStateIconSet(plot, PLOT_FORSALE), "GAME_HOUSES_ICONS_FORSALE_BLUE");
  plot.m_House.m_nOwner = 0;
  EXPECT_STREQ(GetHouseStateIconSet(plot, PLOT_FORSALE), "GAME_HOUSES_ICONS_FORSALE_RED");
  // A prime plot takes gold ahead of the owner's colour: the owner is still 0, which gave red a
  // moment ago.
  plot.m_nPrime = 3;
  EXPECT_STREQ(GetHouseStateIconSet(plot, PLOT_FORSALE), "GAME_HOUSES_ICONS_FORSALE_GOLD");
  const struct {
    int state;
    const char* set;
    const char* reminder;
  } cases[] = {
      {PLOT_DAMAGED, "GAME_HOUSES_ICONS_DAMAGED", "GAME_DAMAGEREMINDER"},
      {PLOT_OFFER, "GAME_HOUSES_ICONS_BUYOFFER", "GAME_OFFERREMINDER"},
      {PLOT_TAXES, "GAME_HOUSES_ICONS_TAXES", "GAME_TAXREMINDER"},
      {PLOT_MAIL, "GAME_HOUSES_ICONS_MAIL", "GAME_MAILREMINDER"},
      {PLOT_NORMAL, "GAME_HOUSES_ICONS_NOTHING", nullptr},
  };
  // The plot is still prime and owned by 0, yet these sets carry no colour; that belongs to the
  // sale icon. PLOT_NORMAL and PLOT_FORSALE have no reminder and return null, so a caller has to
  // check for it.
  for (const auto& c : cases) {
    EXPECT_STREQ(GetHouseStateIconSet(plot, c.state), c.set) << c.state;
    if (c.reminder) {
      EXPECT_STREQ(GetHouseStateReminder(c.state), c.reminder);
    } else
      EXPECT_EQ(GetHouseStateReminder(c.state), nullptr);
  }
  EXPECT_EQ(GetHouseStateReminder(PLOT_FORSALE), nullptr);
}

// A category outside the known ones, such as 9, falls back to the general damaged icon, the same
// as DAMAGE_NONE.
TEST(HouseLogicsPure, DamagedIconShowsWhatHappened) {
  CMapPlot plot;
  const struct {
    int category;
    const char* set;
  } cases[] = {{DAMAGE_NONE, "GAME_HOUSES_ICONS_DAMAGED"},
               {DAMAGE_PLUMBING, "GAME_HOUSES_ICONS_DAMAGED_PLUMBING"},
               {DAMAGE_ELECTRICAL, "GAME_HOUSES_ICONS_DAMAGED_ELECTRICAL"},
               {DAMAGE_STRUCTURAL, "GAME_HOUSES_ICONS_DAMAGED_STRUCTURAL"},
               {DAMAGE_PEST, "GAME_HOUSES_ICONS_DAMAGED_PEST"},
               {9, "GAME_HOUSES_ICONS_DAMAGED"}};
  for (const auto& c : cases) {
    plot.m_House.m_nDamageCategory = c.category;
    EXPECT_STREQ(GetHouseStateIconSet(plot, PLOT_DAMAGED), c.set) << c.category;
  }
}

// A plot at y 300 has its meter at 220, 80 pixels higher. At y 60 there is no room for such a
// rise, so the results are 45 or 25, depending on the last argument.
TEST(HouseLogicsPure, MeterStaysClearOfTheTop) {
  EXPECT_EQ(GetHouseMeterY(300, 5, true), 220);
  EXPECT_EQ(GetHouseMeterY(60, 6, true), 45);
  EXPECT_EQ(GetHouseMeterY(60, 6, false), 25);
  EXPECT_EQ(GetHouseMeterOffset(1), 10);
}

// Without a job the number is the house type, 4. A running job of kind 3 gives its parameter
// instead, 7, and one of kind 4 gives 0 although the parameter is still set.
TEST(HouseLogicsPure, HighlightNumberFollowsTheJob) {
  CMapPlot plot;
  plot.m_House.m_nType = 4;
  EXPECT_EQ(GetPlotHighlightNumber(plot), 4);
  plot.m_Job.m_nKind = 3;
  plot.m_Job.m_nParameter = 7;
  plot.m_Job.m_bRunning = true;
  EXPECT_EQ(GetPlotHighlightNumber(plot), 7);
  plot.m_Job.m_nKind = 4;
  EXPECT_EQ(GetPlotHighlightNumber(plot), 0);
}

// The icon is hidden in the normal state, starts its pop in the frame that sees the damage, and
// rests at frame 12 once kPopMs has passed.
TEST_F(HouseLogicsTest, StateIconPopsShowsAndFadesWhenTheStateGoes) {
  plot.m_nState = PLOT_NORMAL;
  CSprite* p = Make(5503, "HouseStateLogic");
  FrameAt(1000);
  EXPECT_TRUE(p->IsHidden());
  plot.m_nState = PLOT_DAMAGED;
  FrameAt(1100);
  EXPECT_FALSE(p->IsHidden());
  EXPECT_EQ(p->m_nFrameIndex, 1);
  FrameAt(1100 + kPopMs);
  EXPECT_EQ(p->m_nFrameIndex, 12);
  FrameAt(1600);
  EXPECT_FALSE(p->IsHidden());
  plot.m_nState = PLOT_NORMAL;
  // The first frame after the change notices that the state is gone and starts the fade; the next
  // one falls inside it, which is why translucency is checked only at 1800.
  FrameAt(1700);
  FrameAt(1800);
  EXPECT_TRUE(p->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT);
  FrameAt(2000);
  EXPECT_TRUE(p->IsHidden());
  // The translucent flag must not outlast the fade, or the hidden icon would keep a drawing state
  // that belongs to it.
  EXPECT_FALSE(p->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT);
}

// The icons stack upwards in steps of 26 pixels. The lowest place is y 255; a prime badge moves
// the inspected icon to 229, and the permit icon above it goes to 203. When the inspected icon is
// gone, the permit icon drops to 229.
TEST_F(HouseLogicsTest, FlagIconsFadeWithTheirConditionAndSitClearOfThePrimeBadge) {
  plot.m_nPrime = 0;
  CSprite* inspected = Make(5512, "HouseInspectedLogic");
  CSprite* permit = Make(5513, "HousePermitLogic");
  FrameAt(1000);
  EXPECT_TRUE(inspected->IsHidden());
  EXPECT_EQ(inspected->m_nX, 240);
  EXPECT_EQ(inspected->m_nY, 255);
  plot.m_House.m_bInspected = true;
  plot.m_House.m_bPermitBought = true;
  plot.m_nPrime = 2;
  FrameAt(1100);
  FrameAt(1200);
  EXPECT_FALSE(inspected->IsHidden());
  EXPECT_EQ(inspected->m_nY, 229);
  EXPECT_EQ(permit->m_nY, 203);  // above the inspected icon
  FrameAt(1400);
  EXPECT_FALSE(inspected->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT);
  plot.m_House.m_bInspected = false;
  // The fade out starts here. At 1800 only 300 of its 500 ms have passed, so the icon is still
  // visible; at 2100 the time is over.
  FrameAt(1500);
  FrameAt(1800);
  EXPECT_FALSE(inspected->IsHidden());  // 500 ms out
  FrameAt(2100);
  EXPECT_TRUE(inspected->IsHidden());
  EXPECT_EQ(permit->m_nY, 229);
}

// The two logics leave in different ways: the badge deletes its own sprite when the plot is not
// prime, while the upgrade sprite stays in the manager and is only hidden during a running job of
// kind 4.
TEST_F(HouseLogicsTest, PrimeBadgeLeavesAPlainPlotAndUpgradesHideDuringDemolition) {
  plot.m_nPrime = 0;
  Make(5511, "HousePrimeLogic");
  CSprite* up = Make(5501, "HouseUpgradeLogic");
  FrameAt(1000);
  EXPECT_EQ(Count(5511), 0);
  EXPECT_EQ(up->m_nX, 291);
  EXPECT_EQ(up->m_nY, 268);
  EXPECT_FALSE(up->IsHidden());
  plot.m_Job.m_nKind = 4;
  plot.m_Job.m_bRunning = true;
  FrameAt(1100);
  EXPECT_TRUE(up->IsHidden());
}

TEST_F(HouseLogicsTest, InterestJobShowsNoMeterAndNoBar) {
  CSprite* meter = Make(5502, "HouseJobLogic");
  FrameAt(1000);
  // Only the meter was spawned, so the bar comes from the meter's logic, in its first frame and
  // before any job runs.
  ASSERT_EQ(Count(5503), 1);
  CSprite* bar = Find(5503);
  plot.m_Job.m_nKind = 5;
  plot.m_Job.m_bRunning = true;
  FrameAt(1100);
  // The second frame comes 400 ms later, so a meter that merely faded in slowly would be caught as
  // well.
  FrameAt(1500);
  EXPECT_TRUE(meter->IsHidden());
  EXPECT_TRUE(bar->IsHidden());
  plot.m_Job.m_nKind = 1;
  FrameAt(1600);
  FrameAt(1900);
  EXPECT_FALSE(meter->IsHidden());
  EXPECT_FALSE(bar->IsHidden());
  EXPECT_EQ(bar->m_nY, meter->m_nY + 8);
}

// After its pop the icon rises, which means a smaller y, and removes itself; 1000 ms after the end
// of the pop it is gone.
TEST_F(HouseLogicsTest, PopIconsRiseFadeAndGo) {
  CSprite* p = Make(1701, "PlotSoldAniLogic");
  FrameAt(1000);
  EXPECT_FALSE(p->IsHidden());
  FrameAt(1000 + kPopMs);
  FrameAt(1000 + kPopMs + 500);
  const int y = p->m_nY;
  FrameAt(1000 + kPopMs + 600);
  EXPECT_LT(p->m_nY, y);
  FrameAt(1000 + kPopMs + 1000);
  EXPECT_EQ(Count(1701), 0);
}

}  // namespace

namespace {

using DemolishTest = HouseLogicsTest;

// The demolition logic spawns the explosion, and the explosion marks in its own variable that the
// house has been cleared. The mark is still 0 at 1200, is set by 1416 and remains 1 until the
// sprite goes, so the clearing is done once.
TEST_F(DemolishTest, ExplosionClearsTheHouseOnceAndGoes) {
  plot.m_House.m_nType = 2;
  plot.m_Job.Set(0, 4, 0, 10000, 1);
  plot.m_Job.m_bRunning = true;
  CSprite* demolish = Make(5508, "HouseDemolishLogic");
  FrameAt(1000);
  ASSERT_EQ(Count(5509), 1);
  FrameAt(1016);
  CSprite* explo = Find(5509);
  EXPECT_EQ(explo->m_nY, plot.m_nY - 32);
  EXPECT_TRUE(demolish->IsHidden());
  FrameAt(1200);
  EXPECT_EQ(explo->m_Logic.m_anVars[kExploVarCleared], 0);
  FrameAt(1416);
  EXPECT_EQ(explo->m_Logic.m_anVars[kExploVarCleared], 1);  // the plot drawn again
  FrameAt(1800);
  EXPECT_EQ(explo->m_Logic.m_anVars[kExploVarCleared], 1);
  FrameAt(2100);
  EXPECT_EQ(Count(5509), 0);
}

// With 500 of 1000 ms elapsed the job is far beyond 10 percent, as after loading a saved game. The
// explosion then deletes itself in its first frame.
TEST_F(DemolishTest, LoadedLateDemolitionShowsNoExplosion) {
  plot.m_Job.Set(0, 4, 0, 1000, 1);
  plot.m_Job.m_nElapsedMs = 500;
  plot.m_Job.m_bRunning = true;
  ASSERT_GT(plot.m_Job.GetPercentDone(), 10);
  CSprite* explo = Make(5509, "HouseDemolishExploLogic");
  (void)explo;
  FrameAt(1000);
  EXPECT_EQ(Count(5509), 0);  // gone before it could clear the house
}

}  // namespace

namespace {

// The drive is 35 pixels at 0.35 pixels per ms, so it takes 100 ms: at 1050 the truck is halfway
// and the job still waits, at 1200 it has arrived.
TEST_F(HouseLogicsTest, FirstTruckStartsTheJobOnArrival) {
  plot.m_nPathPoints = 2;
  plot.m_aPath[0] = POINT{100, 600};
  plot.m_aPath[1] = POINT{135, 600};  // 100 ms at 0.35 px/ms
  plot.m_Job.Set(0, 1, 0, 5000, 2);
  CSprite* first = Make(5306, "PlotHardhatDriveLogic");
  // Variable 0 marks the truck whose arrival starts the job. The second truck keeps the default
  // and only drives.
  first->m_Logic.m_anVars[0] = 1;
  CSprite* other = Make(5306, "PlotHardhatDriveLogic");
  FrameAt(1000);
  EXPECT_EQ(first->m_nX, 100);
  FrameAt(1050);
  EXPECT_GT(first->m_nX, 100);
  EXPECT_FALSE(plot.m_Job.m_bRunning);
  (void)other;
  FrameAt(1200);
  FrameAt(1216);
  EXPECT_EQ(Count(5306), 0);
  EXPECT_TRUE(plot.m_Job.m_bRunning);
}

// The same drive without variable 0 set: the truck arrives and goes, but the job stays stopped. So
// of several trucks sent to a plot, just the marked one starts the timer.
TEST_F(HouseLogicsTest, LaterTruckAloneDoesNotStartTheJob) {
  plot.m_nPathPoints = 2;
  plot.m_aPath[0] = POINT{100, 600};
  plot.m_aPath[1] = POINT{135, 600};
  plot.m_Job.Set(0, 1, 0, 5000, 2);
  Make(5306, "PlotHardhatDriveLogic");
  FrameAt(1000);
  FrameAt(1300);
  FrameAt(1316);
  EXPECT_EQ(Count(5306), 0);
  EXPECT_FALSE(plot.m_Job.m_bRunning);
}

TEST_F(HouseLogicsTest, TruckDeletedOnTheWayFreesItsPath) {
  plot.m_nPathPoints = 2;
  plot.m_aPath[0] = POINT{100, 600};
  // 700 pixels take 2000 ms, so at 1200 the truck is still on its way when the manager is cleared.
  plot.m_aPath[1] = POINT{800, 600};
  plot.m_Job.Set(0, 1, 0, 5000, 1);
  Make(5306, "PlotHardhatDriveLogic");
  FrameAt(1000);
  FrameAt(1200);
  EXPECT_GT(Count(1701), 0);  // trails
  mgr.Clear();                // the leak checker sees a lost path
}

}  // namespace

namespace {

TEST(HouseLogicsPure, PriceDigitsFollowPrimeOwnerAndOffer) {
  CMapPlot plot;
  plot.m_nPrime = 0;
  plot.m_House.m_nOwner = 1;
  EXPECT_STREQ(GetHousePriceDigits(plot, PLOT_FORSALE), "GAME_NUMBERS_BLUE");
  plot.m_House.m_nOwner = 0;
  EXPECT_STREQ(GetHousePriceDigits(plot, PLOT_FORSALE), "GAME_NUMBERS_RED");
  plot.m_nPrime = 1;
  EXPECT_STREQ(GetHousePriceDigits(plot, PLOT_FORSALE), "GAME_NUMBERS_GOLD");
  // An offer ignores the prime value: the plot that showed gold for sale shows the owner's red
  // here.
  EXPECT_STREQ(GetHousePriceDigits(plot, PLOT_OFFER), "GAME_NUMBERS_RED");
}

// No digit sets are registered in this fixture, so the logic makes no number sprite and stays in
// state 5, the state it also returns to when a listing ends.
TEST_F(HouseLogicsTest, PriceLabelWithoutDigitsWaitsQuietly) {
  plot.m_nState = PLOT_FORSALE;
  CSprite* p = Make(5510, "HousePriceLogic");
  FrameAt(1000);
  FrameAt(1500);
  EXPECT_EQ(p->m_Logic.m_nState, 5);
  EXPECT_EQ(Count(5510), 1);  // only the logic's own sprite
}

// The price label with its digit sets: a number sprite that the logic
// keeps (it is a parent sprite, not a plain one) while the plot is listed.
struct PriceLabelTest : ::testing::Test, TestSpriteEngine<CTestLinks> {
  PriceLabelTest() : TestSpriteEngine(true) {
    EXPECT_TRUE(AddLogics(&links));
    EXPECT_TRUE(AddHouseLogics(&logics));
    for (const char* set : {"GAME_NUMBERS_BLUE", "GAME_NUMBERS_RED", "GAME_NUMBERS_GOLD"})
      links.AddSet(set, 0, 12, 10, 16);
    engineGuard.emplace(GetGameEngine, SetGameEngine, &links);
    hostGuard.emplace(GetLogicHost, SetLogicHost, &host);
    clockGuard.emplace(GetPlayClock, SetPlayClock, &levelClock);
    // CSpriteNum holds this engine as a static pointer, so the destructor has to reset it before
    // the links are destroyed.
    CSpriteNum::SetMainEngine(&links);
    plot.m_nX = 300;
    plot.m_nY = 200;
    plot.m_House.m_nType = 1;
    plot.m_House.m_nOwner = 0;
  }
  ~PriceLabelTest() override {
    // The number sprites are cleared while their engine, clock and host are still installed; the
    // hosts are released only afterwards.
    mgr.Clear();
    CSpriteNum::SetMainEngine(nullptr);
    clockGuard.reset();
    engineGuard.reset();
    hostGuard.reset();
  }
  void FrameAt(DWORD t) {
    host.now = t;
    mgr.Update(false);
  }
  // The label's number sprites.
  std::vector<CSpriteNum*> Numbers() {
    std::vector<CSpriteNum*> v;
    for (CSprite* p : mgr.GetList())
      if (auto* n = dynamic_cast<CSpriteNum*>(p); n && !n->HasObjectFlags(OBJ_FLAG_DELETE)) v.push_back(n);
    return v;
  }
  FxHost host;
  LevelTimeClock levelClock;
  CMapPlot plot;
  std::optional<HostGuard<CEngineLinks>> engineGuard;
  std::optional<HostGuard<CLogicHost>> hostGuard;
  std::optional<HostGuard<CPlayClock>> clockGuard;
};

TEST_F(PriceLabelTest, NumberStaysWhileListedFadesInAndGoesWithTheListing) {
  plot.m_nState = PLOT_FORSALE;
  CSprite* p = fx::Spawn(5510, plot.m_nX, plot.m_nY, 112, "HousePriceLogic");
  ASSERT_NE(p, nullptr);
  SetSpritePlot(p, &plot);
  // This runs 19 frames, from 1000 to 1288 in steps of 16 ms, so a logic that made a number in
  // each frame would show here.
  for (DWORD t = 1000; t <= 1300; t += 16) FrameAt(t);
  ASSERT_EQ(Numbers().size(), 1u);  // made once, not once a frame
  CSpriteNum* num = Numbers()[0];
  EXPECT_EQ(num->m_nValue, plot.m_House.GetValue());
  EXPECT_EQ(num->m_pImageSet, links.FindFrameSet("GAME_NUMBERS_RED"));
  EXPECT_EQ(num->m_nX, 300);
  EXPECT_EQ(num->m_nY, 240);
  for (DWORD t = 1316; t <= 2000; t += 16) FrameAt(t);
  ASSERT_EQ(Numbers().size(), 1u);
  EXPECT_EQ(Numbers()[0], num);
  EXPECT_EQ(p->m_Logic.m_nState, 15);  // shown after the delay and the fade
  // The change from sale to offer keeps the same number sprite and only gives it a new value,
  // which is why num can still be read after the frame.
  plot.m_nState = PLOT_OFFER;
  plot.m_House.m_nOfferPrice = 61000;
  FrameAt(2016);
  EXPECT_EQ(num->m_nValue, 61000);
  plot.m_nState = PLOT_NORMAL;
  for (DWORD t = 2032; t <= 2400; t += 16) FrameAt(t);
  EXPECT_TRUE(Numbers().empty());
  EXPECT_EQ(p->m_Logic.m_nState, 5);
}

}  // namespace

namespace {

// The value of a house counts towards career earnings only in mode 0 and from level 4 on: level 3
// adds nothing and level 4 adds the value once. The sprite and its sparkles behave alike in either
// case.
TEST_F(HouseLogicsTest, EarningsFlyThenCountOnceInCareerFromLevelFour) {
  int64_t& nEarnings = GetUserList().GetCurrentUser().m_nCareerEarnings;
  plot.m_nY = 100;
  plot.m_House.m_nType = 2;
  plot.m_House.m_nOwner = 1;
  // A value of 0 would make the counting and the other cases look the same.
  ASSERT_GT(plot.m_House.GetValue(), 0);
  struct Case {
    int mode, level;
    bool counts;
  } const cases[] = {{1, 1, false}, {1, 6, false}, {0, 1, false}, {0, 3, false}, {0, 4, true}, {0, 35, true}};
  std::optional<ValueGuard<int>> mode;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.level);
    // emplace destroys the previous guard before it builds the next, so two guards never overlap.
    mode.emplace(GetGameMode, SetGameMode, c.mode);
    GetLevelMgr().Load(c.level, c.mode);
    ASSERT_EQ(GetLevelMgr().GetLevel(), c.level);
    nEarnings = 0;
    CSprite* p = Make(6002, "HouseAddValueToEarningsLogic");
    p->m_Logic.m_anVars[0] = 1100;
    p->m_Logic.m_anVars[1] = 1400;
    for (DWORD t = 1000; t <= 2200; t += 50) FrameAt(t);
    EXPECT_EQ(Count(6002), 0);
    EXPECT_EQ(Count(1701), 4);  // sparkles, whether it counts or not
    EXPECT_EQ(nEarnings, c.counts ? plot.m_House.GetValue() : 0);
    // The sparkles of this case must go, or they would add to the four expected in the next.
    mgr.Clear();
  }
  mode.reset();
  nEarnings = 0;
}

}  // namespace

namespace {

TEST_F(HouseLogicsTest, JobBarFillsWithProgressAndGoesWithItsMeter) {
  plot.m_Job.Set(0, 1, 0, 1000, 1);
  plot.m_Job.m_nElapsedMs = 500;
  plot.m_Job.m_bRunning = true;
  CSprite* meter = Make(5502, "HouseJobLogic");
  FrameAt(1000);
  FrameAt(1016);
  CSprite* bar = Find(5503);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->m_rcClip.left, 0);
  EXPECT_EQ(bar->m_rcClip.bottom, 768);
  // The clip moves one pixel per percent, from 50 left of the plot's x to 50 right of it: at 50
  // percent the edge is 300 + 50 - 50 = 300.
  EXPECT_EQ(bar->m_rcClip.right, plot.m_nX + plot.m_Job.GetPercentDone() - 50);
  // Only the meter is flagged. The bar has to notice that its meter is gone and remove itself.
  meter->AddObjectFlags(OBJ_FLAG_DELETE);
  mgr.Update(false);
  FrameAt(1100);
  EXPECT_EQ(Count(5503), 0);
}

}  // namespace
