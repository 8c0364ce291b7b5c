// The tutorial's scripts over the real game, as the lines of what it does
// tick by tick; its skip, hints, earnings milestones, saved block and
// arrows.
#include "gameplay/tutorial/Tutorial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "gameplay/core/PlayStats.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/houses/HouseJob.h"
#include "gameplay/map/MapPlot.h"
#include "gameplay/tutorial/TutorialScripts.h"
#include "tests/gameplay/tutorial/TutorialTown.h"

namespace {

// Declared ahead because a row's set-up takes the fixture by reference, while the fixture's Play
// takes a list of rows.
class TutorialTest;

// One tick of a script. A null set leaves the game as the row before left it, so a row means
// something only at its place in the table. The expected lines are compared whole and in order,
// and an empty list means that the tick must do nothing.
struct Row {
  std::function<void(TutorialTest&)> set;  // the game before the tick
  std::vector<std::string> expect;         // what the tick does
};

// Plays tables of rows against the real game. The using lines make the town's helpers public,
// because the set-ups are free functions and lambdas and have to reach them from outside the
// class.
class TutorialTest : public TutorialTown {
 public:
  using TutorialTown::At;
  using TutorialTown::Deliver;
  using TutorialTown::hooks;
  using TutorialTown::Hover;
  using TutorialTown::Job;
  using TutorialTown::LineMs;
  using TutorialTown::Page;
  using TutorialTown::Quiet;
  using TutorialTown::Select;
  using TutorialTown::SetPlot;
  using TutorialTown::Town;
  using TutorialTown::User;

 protected:
  // Each row: its set-up, one tick, the actions of that tick; and what the
  // actions left on the real game.
  void Play(const std::vector<Row>& rows) {
    // Counted up before use, so the messages number rows from 1: "row 9" is rows[8].
    int n = 0;
    for (const Row& r : rows) {
      ++n;
      if (r.set) r.set(*this);
      // A row builds on what the rows before it left, so after one mismatch the later ones would
      // only add noise. Plain EXPECT failures count too: a mismatch in row 5 ends the table in row
      // 6, after that row's set-up and before its tick.
      if (HasFailure()) return;
      const Lines did = Tick();
      EXPECT_EQ(did, r.expect) << "row " << n;
      // Takes what the tick really did, not what the row expected, so the state is held against
      // the actions even when the two lists differ.
      CheckLeft(did, n);
    }
  }
  // The state each kind of action leaves, read from the game itself: the map
  // lock, the plots' click locks, the tabs' locks, the tips, the rent timer,
  // the mayor's line and the live arrows.
  void CheckLeft(const Lines& did, int nRow) {
    // Sorts the actions by their text. sscanf returns how many numbers it read, so a line belongs
    // to a branch only if its fixed words match as well; lines that fit no branch are passed over
    // here.
    for (const std::string& s : did) {
      int a = 0, b = 0;
      if (std::sscanf(s.c_str(), "MapLock %d", &a) == 1) {
        EXPECT_EQ(GetMapMgr().IsInputLocked(), a != 0) << "row " << nRow;
      } else if (std::sscanf(s.c_str(), "Tip%d=%d", &a, &b) == 2) {
        EXPECT_EQ(User().m_nTip[a], b) << "row " << nRow;
      } else if (s == "StartRentTimer") {
        EXPECT_TRUE(GetPlayerResources().GetRentTimer().active) << "row " << nRow;
      } else if (s == "Bar LockTabs" || s == "Bar UnlockTabs" || s.rfind("LockTabsExcept", 0) == 0 ||
                 s == "ClearTabLocks") {
        // Overwritten by each later tab action, so the last one in the row stands: after "Bar
        // UnlockTabs" and "LockTabsExcept 1" the tabs are checked against the second. "UnlockTab
        // 1" is not among the actions noted here.
        tabsAfter = s;
      }
    }
    // The last of the tab actions holds for every tab.
    if (!tabsAfter.empty() && std::find(did.begin(), did.end(), tabsAfter) != did.end()) {
      // Stays -1 when the action is not LockTabsExcept, which lets the check below tell "no
      // exception given" from "except tab 0".
      int nExcept = -1;
      std::sscanf(tabsAfter.c_str(), "LockTabsExcept %d", &nExcept);
      for (int t = 1; t <= 5; ++t) {
        // With "LockTabsExcept 1", tab 1 must be open and 2 to 5 locked. With "LockTabsExcept 0"
        // no t in 1 to 5 equals 0, so all five must be locked. "Bar UnlockTabs" and
        // "ClearTabLocks" leave nExcept at -1 and expect all five open.
        const bool bLocked = tabsAfter == "Bar LockTabs" || (nExcept >= 0 && t != nExcept);
        if (tabsAfter == "Bar LockTabs" || tabsAfter == "Bar UnlockTabs" || nExcept >= 0 ||
            tabsAfter == "ClearTabLocks")
          EXPECT_EQ(GetBar().GetTab(t)->locked, bLocked) << "row " << nRow << " tab " << t << " after " << tabsAfter;
      }
    }
    // The plots the row unlocked take clicks, unless locked after.
    for (size_t i = 0; i < did.size(); ++i) {
      int nPlot = -1;
      if (std::sscanf(did[i].c_str(), "UnlockPlot %d", &nPlot) != 1) continue;
      // The search starts at the unlock itself, so only a later LockAllPlots excuses the plot. In
      // "LockAllPlots", "UnlockPlot 0" the lock came first, and plot 0 must take clicks.
      if (std::find(did.begin() + static_cast<long>(i), did.end(), "LockAllPlots") == did.end())
        EXPECT_FALSE(At(nPlot).m_bClickLock) << "row " << nRow << " plot " << nPlot;
    }
    if (!did.empty() && did.back() == "LockAllPlots")
      for (int i = 0; i < GetMapMgr().GetPlotCount(); ++i) EXPECT_TRUE(At(i).m_bClickLock) << "row " << nRow;
    // A line said is the mayor's line now.
    for (auto it = did.rbegin(); it != did.rend(); ++it) {
      // The width 63 in the format leaves the last byte for the terminator. Reading stops at the
      // space, so "Say Intro2 1500 0" gives "Intro2". The walk goes from the back and stops at the
      // first match, since a later line replaces an earlier one.
      char sTalk[64];
      if (std::sscanf(it->c_str(), "Say %63s", sTalk) != 1) continue;
      EXPECT_TRUE(GetMayor().m_bShowing) << "row " << nRow;
      EXPECT_STREQ(GetMayor().m_sTalkName, sTalk) << "row " << nRow;
      break;
    }
  }
  // Keeps its value from row to row. That is why CheckLeft looks for it among the row's own
  // actions first: a row without a tab action must not be judged by an older one.
  std::string tabsAfter;
};

// Gives the fixture's Quiet the parameter a row's set-up needs, so that tables can name it
// directly. Inside the fixture's own tests the plain name still finds the member.
auto Quiet = [](TutorialTest&) { TutorialTest::Quiet(); };

// Level 1's town: a colonial of the player's, two empty plots of the
// player's and a city rambler.
void Level1Town(TutorialTest& t) {
  // The arguments are state, owner (1 the player, 0 the city) and house type (0 an empty lot, 1 a
  // Rambler, 2 a Colonial). The position in the list is the plot number the rows use: the empty
  // lots are plots 1 and 3, and the arrows for building go to those two.
  t.Town({Plot(PLOT_NORMAL, 1, 2), Plot(PLOT_NORMAL, 1, 0), Plot(PLOT_NORMAL, 0, 1), Plot(PLOT_NORMAL, 1, 0)});
  TutorialTest::Quiet();
}

// The rows are one continuous game: plot 1 is selected, built on and finished, then plot 3 is
// selected for the last step. Adding or removing a row moves the indices that the test for the
// arrows' own points changes by number.
std::vector<Row> Level1Rows() {
  return {
      {Level1Town, {"Say Intro2 1500 0"}},
      {Quiet, {"Say TutYouOwnHouses 0 0", "ArrowAtPlot 0 0 0", "ArrowAtPlot 1 0 0", "ArrowAtPlot 3 0 0"}},
      {Quiet, {"Say TutYouCollectRent 0 1", "ArrowAtTab 1 2 0 0", "Bar UnlockTabs", "LockTabsExcept 1"}},
      {[](TutorialTest&) { TutorialTest::LineMs(1500); }, {}},  // the button waits for more than 1,500 ms
      {[](TutorialTest&) { TutorialTest::LineMs(1600); }, {"SkipButtonFades 9500 300 300"}},
      {Quiet, {"Say TutClickMoney 0 1", "ArrowAtTab 1 2 0 0"}},
      {[](TutorialTest& t) { t.Page(1); }, {"StartRentTimer", "SkipLine", "HideArrows", "Bar LockTabs"}},
      {Quiet, {"Say TutMoneyMenu 0 0", "ArrowAt 433 689 1 0 0"}},
      {Quiet, {"Say TutMoneyMenuGoals 0 0", "ArrowAt 741 690 4 0 0"}},
      {[](TutorialTest&) { TutorialTest::Quiet(), GetMayor().m_nIdleTime = 1400; }, {}},
      {Quiet,
       {"Say TutConstructHouse0 0 1", "MapLock 0", "UnlockPlot 1", "ArrowAtPlot 1 0 0", "UnlockPlot 3",
        "ArrowAtPlot 3 0 0"}},
      {Quiet, {"Say TutConstructHouseClickLot 0 1", "ArrowAtPlot 1 0 0", "ArrowAtPlot 3 0 0"}},
      {[](TutorialTest& t) { t.Select(1); }, {"SkipLine", "MapLock 1", "LockAllPlots", "Bar BarLimitLotActions(on)"}},
      {Quiet,
       {"Say TutConstructHouse2 0 1", "Bar BarAllowConstructHouse", "Bar UnlockTabs", "LockTabsExcept 0",
        "ArrowAtControl 3045 3 0 0"}},
      {Quiet, {"Say TutConstructHouseClickConstructButton 0 1", "ArrowAtControl 3045 3 0 0"}},
      {[](TutorialTest& t) { t.Page(10); }, {"SkipLine", "HideArrows", "Bar LockTabs"}},
      {Quiet, {"Say TutConstructHouse4 0 1", "Bar UnlockTabs", "LockTabsExcept 0", "ArrowAtControl 3051 3 0 0"}},
      {[](TutorialTest& t) {
         // The job's third argument is its percent. At 4 the step of choosing a house ends, but
         // the quiet tick after it says nothing; the next line comes with the job at 10. The
         // finished house is a separate row, which sets the plot to normal with type 1.
         t.SetPlot(1, Plot(PLOT_CONSTRUCTING, 1, 0));
         t.Job(1, JOB_CONSTRUCT, 4);
       },
       {"SkipLine", "HideArrows", "Bar LockTabs"}},
      {Quiet, {}},
      {[](TutorialTest& t) { t.Job(1, JOB_CONSTRUCT, 10); }, {"Say TutConstructHouse6 0 0"}},
      {nullptr, {}},
      {[](TutorialTest& t) { t.SetPlot(1, Plot(PLOT_NORMAL, 1, 1)); }, {"Bar BarDisableHouseActions", "SkipLine"}},
      {[](TutorialTest&) { GetMayor().m_bShowing = true; }, {"Bar BarDisableHouseActions"}},
      {Quiet, {"Bar BarDisableHouseActions", "Say TutConstructHouse8 0 0", "ArrowAt 262 677 4 0 0"}},
      {Quiet, {"Say TutUpdatedGoals3 0 1", "Bar UnlockBar", "ArrowAtPlot 3 0 0"}},
      {[](TutorialTest& t) { t.Select(3); }, {"SkipLine", "HideArrows", "ArrowAtControl 3045 3 1 0"}},
      {nullptr, {"Bar UnlockBar", "UnpinMayor", "HideSkipButton"}},
  };
}

// The script must be active before the first row and inactive after the last, so the table has to
// cover it to its end. The goals counter is read afterwards to pin the step at which it stops.
TEST_F(TutorialTest, LevelOneFollowsItsTable) {
  Start(1);
  EXPECT_TRUE(GetTutorial().IsActive());
  Play(Level1Rows());
  EXPECT_FALSE(GetTutorial().IsActive());
  EXPECT_EQ(GetTutorial().Counter(TUTC_GOALS_REVIEW), 6);
}

// Without a goal listed the goals arrow takes its own point, and without a
// selected house the rent row's arrow its own.
TEST_F(TutorialTest, WithoutAGoalOrAHouseTheArrowsTakeTheirOwnPoints) {
  Start(1);
  std::vector<Row> rows = Level1Rows();
  // Keeps rows[0] to rows[23]. The last one kept is the row whose arrow depends on the selected
  // house, and nothing after it matters here.
  rows.resize(24);
  // The goals are cleared after the town is set up and before the first tick, so they are already
  // gone when rows[8] points at them and its arrow moves from x 741 to 890.
  rows[0].set = [](TutorialTest& t) {
    Level1Town(t);
    GetGoalMgr().Clear();
  };
  // Guards the index: if the table gains or loses a row, the test stops here instead of changing
  // some other row's expectation. The same is done for rows[23] below.
  ASSERT_EQ(rows[8].expect.at(1), "ArrowAt 741 690 4 0 0");
  rows[8].expect[1] = "ArrowAt 890 690 4 0 0";
  ASSERT_EQ(rows[23].expect.at(2), "ArrowAt 262 677 4 0 0");
  // Plot 1 has been selected since the lot was chosen. Selecting -1 takes that away just before
  // the tick, and the arrow goes to x 332 instead of 262.
  rows[23].set = [](TutorialTest& t) {
    TutorialTest::Quiet();
    t.Select(-1);
  };
  rows[23].expect[2] = "ArrowAt 332 677 4 0 0";
  Play(rows);
}

// Level 2's town: two city houses, the second a Rambler (the one the market
// lists), and two Ramblers of the player's.
void Level2Town(TutorialTest& t) {
  // Plot 1 is the Rambler put up for sale and bought, plot 2 the one upgraded. Once plot 1 is the
  // player's, plot 0 is the only city house left, and the last step points at it.
  t.Town({Plot(PLOT_NORMAL, 0, 2), Plot(PLOT_NORMAL, 0, 1), Plot(PLOT_NORMAL, 1, 1), Plot(PLOT_NORMAL, 1, 1)});
  TutorialTest::Quiet();
}

std::vector<Row> Level2Rows() {
  // Used at 3 percent to end the step that waits for the upgrade click, and at 20 percent to bring
  // the line about the work in progress. The plot keeps type 1 throughout; a later row turns it
  // into type 2.
  auto upgradeJob = [](TutorialTest& t, int percent) {
    t.SetPlot(2, Plot(PLOT_UPGRADING, 1, 1));
    t.Job(2, JOB_UPGRADE, percent);
    t.Select(2);
  };
  return {
      {Level2Town, {"Say Intro2 1500 0"}},
      {Quiet, {"Say TutReviewGoals0 0 1", "ClearTabLocks", "LockTabsExcept 1", "ArrowAtTab 1 2 0 0"}},
      {Quiet, {"Say TutClickMoney 0 1", "ArrowAtTab 1 2 0 0"}},
      {[](TutorialTest& t) { t.Page(1); }, {"LockTabsExcept 0", "StartRentTimer", "SkipLine", "HideArrows"}},
      {Quiet, {"Say TutReviewGoals2 0 0", "ArrowAt 665 690 4 0 0"}},
      {Quiet, {"Say TutBuyHouse0 0 1"}},
      {[](TutorialTest&) { TutorialTest::LineMs(4000); }, {}},
      {[](TutorialTest&) { TutorialTest::LineMs(5001); }, {"PutCityHouseForSale", "ShortenLine 1100"}},
      {[](TutorialTest& t) {
         // The for-sale state and its age are set by hand so that the wait can be tested: at 400
         // ms the tick does nothing, at 600 ms in the next row the line and the arrow come.
         TutorialTest::Quiet();
         t.SetPlot(1, Plot(PLOT_FORSALE, 0, 1));
         t.At(1).m_nMsInState = 400;
       },
       {}},
      {[](TutorialTest& t) { t.At(1).m_nMsInState = 600; },
       {"Say TutBuyHouse2 500 1", "ArrowAtPlot 1 0 1000", "MapLock 0", "UnlockPlot 1"}},
      {Quiet, {"Say TutBuyHouseClickHouse 0 1", "ArrowAtPlot 1 0 0"}},
      {[](TutorialTest& t) { t.Select(1); }, {"SkipLine", "HideArrows", "MapLock 1", "Bar BarLockBuyHouse"}},
      {Quiet, {"Say TutBuyHouse4 0 1", "ArrowAtControl 3024 3 0 0", "Bar BarAllowBuyHouse"}},
      {[](TutorialTest& t) {  // bought: its house page opens
         // The plot becomes the player's before its menu opens, so the page that opens is that of
         // an owned house.
         t.SetPlot(1, Plot(PLOT_NORMAL, 1, 1));
         GetMapMgr().OpenPlotMenu(&t.At(1), false);
       },
       {"SkipLine", "HideArrows", "Bar BarDisableHouseActions"}},
      {Quiet, {"Bar BarDisableHouseActions", "Say TutBuyHouse6 1000 0", "ArrowAt 262 677 4 0 0"}},
      {Quiet, {"Say TutUpgradeHouse0 0 0"}},
      {Quiet, {"Say TutUpgradeHouse1 0 1", "Bar BarLimitToUpgrade", "ArrowAtControl 3027 3 0 0"}},
      {[](TutorialTest& t) {
         // Hovering adds up over several ticks. 2,000 ms are not enough, the tick away from the
         // button does nothing, and 1,000 ms more finish the step, so the time before the pointer
         // left must still count. The row after sets the frame back to 16 ms.
         t.Hover(3027);
         SetFrameDelta(2000);
       },
       {}},
      {[](TutorialTest& t) { t.Hover(0); }, {}},
      {[](TutorialTest& t) {
         t.Hover(3027);
         SetFrameDelta(1000);
       },
       {"SkipLine", "HideArrows", "Bar BarAllowUpgrade"}},
      {[](TutorialTest&) { SetFrameDelta(16); }, {}},
      {Quiet, {"Say TutUpgradeHouse3 0 1", "ArrowAtControl 3027 3 0 0"}},
      {Quiet, {"Say TutUpgradeHouseClickUpgrade 0 1", "ArrowAtControl 3027 3 0 0"}},
      {[&](TutorialTest& t) { upgradeJob(t, 3); }, {"SkipLine", "HideArrows", "Bar BarLockUpgrade"}},
      {[&](TutorialTest& t) {
         TutorialTest::Quiet();
         upgradeJob(t, 20);
       },
       {"Say TutUpgradeHouse5 0 1"}},
      // Upgraded: a Colonial now, its rent row longer.
      {[](TutorialTest& t) { t.SetPlot(2, Plot(PLOT_NORMAL, 1, 2)); }, {"SkipLine"}},
      {Quiet, {"Bar BarDisableHouseActions", "Say TutUpgradeHouse7 0 0", "ArrowAt 272 677 4 0 0"}},
      {[](TutorialTest& t) {
         // Plot 0 began as a Colonial; the row makes it a Rambler on the market, so that the arrow
         // of the same tick has a for-sale house to point at.
         TutorialTest::Quiet();
         t.SetPlot(0, Plot(PLOT_FORSALE, 0, 1));
       },
       {"PutCityHouseForSale", "Say TutUpdatedGoals3 1500 1", "Bar UnlockBar", "ArrowAtPlot 0 0 1000"}},
      {[](TutorialTest& t) { t.Select(0); }, {"SkipLine", "HideArrows", "ArrowAtControl 3024 3 1 0"}},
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
  // The cut falls after the first hover of 2,000 ms. The rest holds only 1,000 ms more before the
  // step must end, so it passes only if the time already hovered comes through the save. Row
  // numbers start again in the second part: its row 1 is row 19 of the table.
  const std::vector<Row> first(rows.begin(), rows.begin() + 18), rest(rows.begin() + 18, rows.end());
  Play(first);
  // The buffer is 16 bytes larger than the block, so the returned end shows that Save stops at its
  // own size and does not fill the space given. With one byte too few it returns null.
  BYTE buf[CTutorial::kSaveBytes + 16];
  BYTE* end = GetTutorial().Save(buf, buf + sizeof buf);
  ASSERT_EQ(end - buf, CTutorial::kSaveBytes);
  EXPECT_EQ(GetTutorial().Save(buf, buf + CTutorial::kSaveBytes - 1), nullptr);
  const int nStep = GetTutorial().Counter(TUTC_UPGRADE);
  // Without this the checks after Load could pass on state that was never restored. The step is
  // read before it for the same reason.
  GetTutorial().Clear();
  ASSERT_EQ(GetTutorial().Load(buf, end), end);
  EXPECT_TRUE(GetTutorial().IsActive());
  EXPECT_EQ(GetTutorial().GetLevel(), 2);
  EXPECT_EQ(GetTutorial().Counter(TUTC_UPGRADE), nStep);
  Play(rest);
  // A short block changes nothing.
  EXPECT_EQ(GetTutorial().Load(buf, buf + 100), nullptr);
  // The level still reads 2 after the refused load, so a block that is too short must be turned
  // down before it overwrites that value.
  EXPECT_EQ(GetTutorial().GetLevel(), 2);
}

// Level 3's town: the player's empty plots, a city house.
void Level3Town(TutorialTest& t) {
  // Plots 0 and 1 are the player's lots and plot 2 is the city's Rambler. The lesson builds on
  // plot 0 and sells it again; plot 1 stays empty for the last step.
  t.Town({Plot(PLOT_NORMAL, 1, 0), Plot(PLOT_NORMAL, 1, 0), Plot(PLOT_NORMAL, 0, 1)});
  TutorialTest::Quiet();
}

std::vector<Row> Level3Rows() {
  auto build = [](TutorialTest& t, int plot, int percent) {
    t.SetPlot(plot, Plot(PLOT_CONSTRUCTING, 1, 0));
    t.Job(plot, JOB_CONSTRUCT, percent);
  };
  return {
      {Level3Town, {"Say Intro2 1500 0"}},
      {Quiet, {"Say TutReviewGoals0 0 1", "ClearTabLocks", "LockTabsExcept 1", "ArrowAtTab 1 2 0 0"}},
      {[](TutorialTest& t) { t.Page(1); }, {"LockTabsExcept 0", "StartRentTimer", "SkipLine", "HideArrows"}},
      {Quiet, {"Say TutReviewGoals2 0 0", "ArrowAt 700 690 4 0 0"}},
      {Quiet,
       {"Say TutConstructHouse0 0 1", "MapLock 0", "LockAllPlots", "UnlockPlot 0", "ArrowAtPlot 0 0 0", "UnlockPlot 1",
        "ArrowAtPlot 1 0 0"}},
      {[](TutorialTest& t) { t.Select(0); }, {"SkipLine", "MapLock 1", "LockAllPlots", "Bar BarLimitLotActions(on)"}},
      {Quiet,
       {"Say TutConstructHouse2 0 1", "Bar BarAllowConstructHouse", "Bar UnlockTabs", "LockTabsExcept 0",
        "ArrowAtControl 3045 3 0 0"}},
      {[](TutorialTest& t) { t.Page(10); }, {"SkipLine", "HideArrows", "Bar LockTabs"}},
      {Quiet, {"Say TutConstructHouse4 0 1", "Bar BarLockRambler", "ArrowAtControl 3051 3 0 0"}},
      {[](TutorialTest& t) {
         // The pointer stays on the control through the next row, which only lengthens the frame:
         // 2,500 ms do not end the step, 4,000 ms more do. The row after that sets the frame to 16
         // ms and moves the pointer away, so later steps do not run on long frames.
         t.Hover(3051);
         SetFrameDelta(2500);
       },
       {}},
      {[](TutorialTest&) { SetFrameDelta(4000); }, {"SkipLine", "HideArrows"}},
      {[](TutorialTest& t) {
         TutorialTest::Quiet();
         SetFrameDelta(16);
         t.Hover(0);
       },
       {"Say TutConstructHouse6 0 1", "ClearTabLocks", "LockTabsExcept 3", "ArrowAtTab 3 2 0 0"}},
      {[](TutorialTest& t) { t.Page(BARPAGE_MATERIALS); },
       {"SkipLine", "ClearForceUpgradeInfo", "HideArrows", "Bar BarLockFirstMaterials"}},
      {Quiet, {"Bar BarAllowFirstMaterials", "Say TutConstructHouse8 0 1", "ArrowAtControl 3008 3 0 0"}},
      {[](TutorialTest& t) { t.Deliver(true); }, {"SkipLine", "LockTabsExcept 0", "HideArrows"}},
      {Quiet, {"Say TutConstructHouse10 0 1"}},
      {[](TutorialTest& t) { t.Deliver(false); }, {"SkipLine"}},
      {[](TutorialTest& t) {
         // Plot 0 is still selected from the first visit. Clearing it makes the next row's
         // Select(0) a new choice, which is what the step asks for.
         TutorialTest::Quiet();
         t.Select(-1);
       },
       {"Bar BarLockFirstMaterials", "Say TutConstructHouse12 0 1", "MapLock 0", "LockAllPlots", "UnlockPlot 0",
        "ArrowAtPlot 0 0 0", "UnlockPlot 1", "ArrowAtPlot 1 0 0"}},
      {[](TutorialTest& t) { t.Select(0); },
       {"SkipLine", "HideArrows", "MapLock 1", "LockAllPlots", "Bar BarLimitToConstructHouse"}},
      {Quiet,
       {"Bar BarLimitToConstructHouse", "Say TutConstructHouse14 0 1", "Bar BarAllowConstructHouseOnly",
        "Bar UnlockTabs", "LockTabsExcept 0", "ArrowAtControl 3045 3 0 0"}},
      {[](TutorialTest& t) { t.Page(BARPAGE_CONSTRUCT_HOUSE); }, {"SkipLine", "HideArrows", "Bar LockTabs"}},
      {Quiet, {"Say TutConstructHouse16 0 1", "Bar UnlockTabs", "LockTabsExcept 0", "ArrowAtControl 3051 3 0 0"}},
      {[&](TutorialTest& t) { build(t, 0, 50); }, {"SkipLine", "HideArrows", "Bar LockTabs"}},
      {Quiet, {"Say TutConstructHouse18 0 0"}},
      {[](TutorialTest& t) { t.SetPlot(0, Plot(PLOT_NORMAL, 1, 1)); }, {"Bar BarDisableHouseActions", "SkipLine"}},
      {nullptr, {"Bar BarDisableHouseActions"}},
      {[](TutorialTest& t) {
         // Leaves the construction page, so that page 1 in the next row is a real change of page.
         TutorialTest::Quiet();
         t.Page(0);
       },
       {"Say TutUpdatedGoals0 0 0", "UnlockTab 1", "ArrowAtTab 1 2 0 0"}},
      {[](TutorialTest& t) { t.Page(1); }, {"SkipLine", "HideArrows", "LockTabsExcept 0", "Bar LockTabs"}},
      // At the end of the sell goal, the second line.
      {Quiet, {"Say TutUpdatedGoals2 0 0", "ArrowAt 666 712 4 0 0"}},
      {Quiet, {"Say TutSellHouse0 0 1", "MapLock 0", "ArrowAtPlot 0 0 0", "UnlockPlot 0"}},
      {nullptr, {"SkipLine", "HideArrows", "MapLock 1", "Bar BarLimitToSell"}},
      {Quiet, {"Say TutSellHouse2 0 1", "Bar BarAllowSell", "ArrowAtControl 3025 3 0 0"}},
      {[](TutorialTest& t) { t.At(0).m_nState = PLOT_FORSALE; }, {"SkipLine", "HideArrows", "Bar BarLimitUnlist"}},
      {Quiet, {"Say TutSellHouse4 0 1"}},
      {[](TutorialTest& t) { t.At(0).m_nState = PLOT_OFFER; }, {"SkipLine", "Bar BarDisableReject"}},
      {Quiet, {"Bar BarDisableReject", "Say TutSellHouse6 1000 1", "ArrowAtControl 3351 3 0 0"}},
      {[](TutorialTest& t) { t.SetPlot(0, Plot(PLOT_NORMAL, 0, 1)); },
       {"SkipLine", "HideArrows", "Bar BarDisableHouseActions"}},
      {[](TutorialTest& t) {
         // Page 1 was the last page opened by the table; going back to 0 lets the next row open it
         // anew.
         TutorialTest::Quiet();
         t.Page(0);
       },
       {"Say TutFinalGoals0 0 0", "UnlockTab 1", "ArrowAtTab 1 2 0 0"}},
      {[](TutorialTest& t) { t.Page(1); }, {"SkipLine", "HideArrows", "LockTabsExcept 0", "Bar LockTabs"}},
      {Quiet, {"Say TutFinalGoals2 0 0", "UnlockTab 1"}},
      {Quiet, {"Say TutFinalGoals3 0 1", "Bar UnlockBar", "ArrowAtPlot 1 0 0"}},
      {[](TutorialTest& t) {
         // The earlier sale was made by setting plot 0 to the city, so one sale is added to the
         // statistics by hand here. The test then expects the counter of sales at the end to be 1.
         t.Select(1);
         GetLevelStats().Add(PLAYSTAT_HOUSES_SOLD);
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
    // A fatal failure inside Start returns only from Start, so the test has to look for it and
    // stop by itself.
    if (HasFatalFailure()) return;
    Town({Plot(PLOT_NORMAL, 1, 1), Plot(PLOT_NORMAL, 0, 1)});
    Quiet();
    EXPECT_EQ(Tick(), Lines{"Say Intro2 1500 0"});
    ASSERT_TRUE(GetTutorial().Skip());
    // Skipping moves each counter of the level's script to 99, its end value, wherever the script
    // stood; here it had only said its first line.
    for (int c : GetTutorialScriptCounters(nLevel)) EXPECT_EQ(GetTutorial().Counter(c), 99) << c;
    // Skip acts between ticks, so its action is collected with Take and does not turn up in the
    // next tick's list.
    EXPECT_EQ(Take(), Lines{"EndLine"});
    EXPECT_FALSE(GetMayor().m_bShowing) << "the line has ended";
    // A script that runs out also does "UnpinMayor" in this tick. After a skip that waits until
    // the notice has been said, one quiet tick later.
    EXPECT_EQ(Tick(), (Lines{"Bar UnlockBar", "HideSkipButton"})) << "the mayor stays for the notice";
    EXPECT_FALSE(GetTutorial().Skip()) << "the script has ended";
    EXPECT_FALSE(GetTutorial().IsActive());
    Quiet();
    // Level 2 needs a house on the market, so the skip still puts one up in the tick of the
    // notice. Plot 1 is the city's only house in this small town. The notice's first number is
    // 1000 here and 750 on the other levels.
    if (nLevel == 2) {
      EXPECT_EQ(Tick(), (Lines{"PutCityHouseForSale", "Say TutSkipTutorial 1000 0", "UnpinMayor"}));
      EXPECT_EQ(At(1).m_nState, PLOT_FORSALE) << "the city's house is on the market";
    } else {
      EXPECT_EQ(Tick(), (Lines{"Say TutSkipTutorial 750 0", "UnpinMayor"}));
    }
    EXPECT_STREQ(GetMayor().m_sTalkName, "TutSkipTutorial");
    EXPECT_FALSE(GetMayor().m_bPinned);
    EXPECT_EQ(GetTutorial().Counter(TUTC_SKIP_NOTICE), 2);
  }
  Start(4);
  EXPECT_FALSE(GetTutorial().Skip()) << "not a tutorial level";
}

TEST_F(TutorialTest, EarningsMilestonesOnePerTickSkippingPassedOnes) {
  Start(8);
  // These two counters are set as if their lines had been said, so that the milestones are the
  // only thing left to speak in the ticks below.
  GetTutorial().Counter(TUTC_INTRO2) = 1;
  GetTutorial().Counter(TUTC_GOAL_REMINDER) = 1;
  // Points into the profile's own array, so the writes below change what the next tick reads.
  // Entry 10 holds the number of the next milestone.
  int* tips = User().m_nTip;
  tips[10] = 0;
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
  // From counter 0 with 3,000,000 earned, the first tick moves to 1 and the second to 2 without a
  // word, because the following thresholds are already reached; the third says Earnings_2 and
  // moves to 3. A fourth does nothing, as the next threshold is still ahead.
  for (const auto& r : rows) {
    if (r.tip10Before >= 0) tips[10] = r.tip10Before;
    Quiet();
    User().m_nCareerEarnings = r.earnings;
    EXPECT_EQ(Tick(), r.expect) << r.earnings;
    EXPECT_EQ(tips[10], r.tip10);
  }
  // The counter stands at 4 and moves at most one per tick, so six ticks bring it to 10. The other
  // four must leave it there.
  for (int i = 0; i < 10; ++i) {
    Quiet();
    GetTutorial().Tick();
  }
  EXPECT_EQ(tips[10], 10);
  // The counter is used to pick a milestone, so a value past the last one must end in silence and
  // not in a read beyond the list.
  tips[10] = 999;  // a settings file's counter out of range
  Quiet();
  EXPECT_TRUE(Tick().empty());
  // While the mayor has just spoken, nothing.
  tips[10] = 0;
  Quiet();
  // Set after Quiet, which would otherwise decide the idle time. With the large earnings and the
  // counter at 0 a tick would normally move on without speaking, so the empty result shows that
  // the wait holds back silent steps too.
  GetMayor().m_nIdleTime = 4000;
  EXPECT_TRUE(Tick().empty());
}

TEST_F(TutorialTest, TimeLeftPercentWithoutDividingByZero) {
  Start(8);
  // The level's seconds, and its time left as what has not run of them.
  auto level = [this](int nSecs, long long nLeftMs) {
    GetLevelMgr().GetInfo().LevelTimeSecs = nSecs;
    // The hook takes the time run, so the time left is turned round: 600 s with 300,000 ms left is
    // 300,000 ms run. The LL keeps the product in 64 bits until the difference is cast.
    hooks.nLevelTime = static_cast<int>(nSecs * 1000LL - nLeftMs);
  };
  level(600, 300000);
  EXPECT_EQ(GetTutorial().GetTimeLeftPercent(), 50);
  level(2000000, 2000000000);  // 2e9 ms: the product needs 64 bits
  EXPECT_EQ(GetTutorial().GetTimeLeftPercent(), 100);
  // A level without a time limit has a total of 0 and must give 0 percent before any division.
  level(0, 0);
  EXPECT_EQ(GetTutorial().GetTimeLeftPercent(), 0);
}

TEST_F(TutorialTest, HintsForEveryLevelAreCountedInTheProfile) {
  auto mail = [](TutorialTest& t) { t.Town({Plot(PLOT_NORMAL, 1, 1), Plot(PLOT_MAIL, 1, 1)}); };
  // One plot busy; the mayor idle for the given time.
  auto busy = [](int nJobs, int nIdleMs) {
    // Captured by value, because the row calls this long after busy has returned and its
    // parameters are gone.
    return [=](TutorialTest& t) {
      t.Town({Plot(PLOT_NORMAL, 1, 1), Plot(PLOT_NORMAL, 1, 1), Plot(PLOT_NORMAL, 1, 0)});
      // Only the kind of job is set; the plots' states stay normal. With nJobs 0 the loop does
      // nothing, and with 2 the hint must stay away, as it is meant for exactly one job.
      for (int i = 0; i < nJobs; ++i) t.At(i).m_Job.m_nKind = JOB_UPGRADE;
      GetMayor().m_nIdleTime = nIdleMs;
    };
  };
  const struct {
    int level, mode, tip;
    std::function<void(TutorialTest&)> set;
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
    SCOPED_TRACE("level " + std::to_string(r.level) + " tip " + std::to_string(r.tip));
    Start(r.level, r.mode);
    if (HasFatalFailure()) return;
    GetTutorial().Counter(TUTC_INTRO2) = 1;
    User().m_nTip[r.tip] = 0;
    // Comes before the row's set-up, so that the idle time set by busy is the one the tick sees.
    // 10,001 ms bring the hint and 10,000 do not.
    Quiet();
    hooks.nLevelTime = 1000;
    r.set(*this);
    const Lines did = Tick();
    EXPECT_EQ(did, r.expect);
    EXPECT_EQ(User().m_nTip[r.tip], r.tipAfter);
    // Cuts the talk's name out of the first action, which has to be the Say: in "Say FirstMail 500
    // 0" the name starts at 4 and the next space is at 13, so 9 characters are taken.
    if (!did.empty()) EXPECT_STREQ(GetMayor().m_sTalkName, did[0].substr(4, did[0].find(' ', 4) - 4).c_str());
  }
}

TEST_F(TutorialTest, NothingRunsOutsideTheRunningLevel) {
  Start(1);
  // Start alone would make the next tick say Intro2. With the sub-state moved to 5 the same tick
  // must do nothing at all.
  hooks.nSubState = 5;
  Quiet();
  EXPECT_TRUE(Tick().empty());
  EXPECT_FALSE(GetMayor().m_bShowing);
}

TEST(TutorialTalks, EveryScriptTalkIsListed) {
  // Some of these talks never come up in the level 3 table, so a missing name would not be noticed
  // there. Names are compared whole, and the spelling "Acceptl" is part of the key.
  const std::vector<std::string> names = CTutorial::GetTalkNames(3, 0);
  for (const char* s : {"TutConstructHouse18", "TutClickMaterialsButton", "TutSellHouseClickAcceptlButton",
                        "TutConstructHouse_HoverOverRambler", "TutSkipTutorial", "Intro2"})
    EXPECT_NE(std::find(names.begin(), names.end(), s), names.end()) << s;
}

}  // namespace
