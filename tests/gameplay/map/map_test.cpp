/*
 * Drives a town map through building, mouse input, timed ticks, queries and saving. Plot and
 * layout texts go into rez, and Build or map.Build turns them into plots. A test then changes
 * plots directly or lets frames pass, and reads the result from the map, the page hooks, the posts
 * or the stage's sprite lists. In Build the pairs are house type and count, for the player and
 * then the city; the last list goes by plot index, with 0 for a plain plot and 99 for a prime
 * empty one. Money, level, goals and market events live outside the map, so the steps within a
 * test depend on their order.
 */
#include <cstring>
#include <vector>

#include "tests/gameplay/map/TownTestSupport.h"
#include "tests/support/PlayedSounds.h"

namespace {

using MapTest = TownTest;

TEST_F(MapTest, PlotsFileKeepsTwentyFourAndSkipsPlotsWithoutPosition) {
  std::string s = "[Plots]\nNumPlots=30\n";
  for (int i = 1; i <= 30; ++i)
    s += "[Plot " + std::to_string(i) + "]\nxMap=" + std::to_string(i == 2 ? 0 : 10 * i) + "\nyMap=50\n";
  // A second, empty section for plot 1 must not wipe out the first. If plot 1 lost its position
  // too, the count below would be 22 and GetPlot(1) would stand at x 40.
  s += "[Plot 1]\n";
  rez.Add("MAPS_PLOTS_T.QXF", s);
  rez.Add("MAPS_LAYOUTS_T.QXF", MakeLayoutFile({}, {}));
  ASSERT_TRUE(map.Build("Normal", "Level01", "T", "T"));
  // Only the first 24 entries are read; plot 2 is skipped and the rest move up.
  EXPECT_EQ(map.GetPlotCount(), 23);
  EXPECT_EQ(map.GetPlot(1)->m_nX, 30);
  // The index is the place in the packed array, not the number in the file: the file's plot 3
  // becomes index 1.
  EXPECT_EQ(map.GetPlot(1)->m_nIndex, 1);
  // Without path keys the path still gets its closing point, 40 below the plot: 50 + 40 = 90.
  EXPECT_EQ(map.GetPlot(0)->m_nPathPoints, 1);
  EXPECT_EQ(map.GetPlot(0)->m_aPath[0].y, 90);
}

TEST_F(MapTest, FullPathHasNoRoomForTheClosingPoint) {
  std::string s = "[Plots]\nNumPlots=1\n[Plot 1]\nxMap=100\nyMap=100\nxPath1=5\nyPath1=0\n";
  for (int k = 2; k <= 32; ++k)
    s += "xPath" + std::to_string(k) + "=" + std::to_string(k) + "\nyPath" + std::to_string(k) + "=7\n";
  // Points 2 to 32 all have y 7, so 31 points are kept and the closing point takes the last slot,
  // index 31, at y 100 + 40 = 140.
  rez.Add("MAPS_PLOTS_T.QXF", s);
  rez.Add("MAPS_LAYOUTS_T.QXF", MakeLayoutFile({}, {}));
  ASSERT_TRUE(map.Build("Normal", "Level01", "T", "T"));
  // The first point has y 0 and is dropped: 31 points plus the closing one.
  EXPECT_EQ(map.GetPlot(0)->m_nPathPoints, 32);
  EXPECT_EQ(map.GetPlot(0)->m_aPath[31].y, 140);

  // With a nonzero y the first point counts as well, so the file's own points fill all 32 slots.
  // The last slot then holds point 32 with its x of 32, and the closing point is left out.
  s.replace(s.find("yPath1=0"), 8, "yPath1=9");
  rez.Add("MAPS_PLOTS_T.QXF", s);
  ASSERT_TRUE(map.Build("Normal", "Level01", "T", "T"));
  EXPECT_EQ(map.GetPlot(0)->m_nPathPoints, 32);
  EXPECT_EQ(map.GetPlot(0)->m_aPath[31].x, 32);
}

TEST_F(MapTest, BuildFailures) {
  EXPECT_FALSE(map.Build("Normal", "Level01", "Missing", "T"));
  rez.Add("MAPS_PLOTS_T.QXF", MakePlotsFile(0));
  rez.Add("MAPS_LAYOUTS_T.QXF", MakeLayoutFile({}, {}));
  EXPECT_FALSE(map.Build("Normal", "Level01", "T", "T"));  // no plots
  EXPECT_FALSE(Build(3, {}, {}) && map.Build("Normal", "Level01", "T", "Missing"));
  EXPECT_FALSE(map.Build("", "Level01", "T", "T"));
  // A picture that cannot be loaded fails the whole build, and the map must then be empty instead
  // of keeping plots from an earlier attempt.
  stage.bPicture = false;
  EXPECT_FALSE(Build(3, {}, {}));
  EXPECT_EQ(map.GetPlotCount(), 0);
  stage.bPicture = true;
  // Drops the sprites of the earlier attempts, so that the list checked at the end comes from this
  // one build.
  stage.mgr.Clear();
  ASSERT_TRUE(Build(3, {}, {}));
  EXPECT_STREQ(map.m_View.m_sModelSetName, "GAME_HOUSES_MODELS_NORMAL");
  EXPECT_STREQ(map.m_View.m_sModelSetPath, "GAME_IMAGES_HOUSES_MODELS_NORMAL");
  // These are the two highlights that the plots share. The sprites belonging to single plots are
  // listed apart, by PlotSprites.
  EXPECT_EQ(stage.Sprites(), (std::vector<std::string>{"5304:PlotSelectionLogic", "5305:PlotHoverLogic"}));
}

TEST_F(MapTest, LayoutPlacesPrimeThenPlayerThenCityHouses) {
  // Plot 0 is a prime museum, plot 1 a prime empty plot.
  ASSERT_TRUE(Build(8, {{1, 2}, {2, 1}}, {{3, 2}, {4, 9}}, {13, 99}));
  EXPECT_EQ(map.GetPlot(0)->m_House.m_nType, 13);
  EXPECT_EQ(map.GetPlot(0)->m_House.m_nOwner, 0);
  EXPECT_EQ(map.GetPlot(1)->m_House.m_nType, 0);
  // The two prime plots leave six. The player's houses take three of them, the city's two of type
  // 3 come next, and one plot is left for the nine of type 4 asked for.
  EXPECT_EQ(map.CountPlayerHousesOfType(1), 2);
  EXPECT_EQ(map.CountPlayerHousesOfType(2), 1);
  EXPECT_EQ(map.CountCityOfType(3), 2);
  EXPECT_EQ(map.CountCityOfType(4), 1);  // only six non-prime plots
  EXPECT_EQ(map.CountPrimePlots(), 2);
  // A prime plot counts as the city's by its owner 0, whether a house stands on it or not, so the
  // museum and the empty plot give 2.
  EXPECT_EQ(map.CountCityPrimePlots(), 2);
  // The order holds the six plain plots, then the prime ones in index order.
  for (int k = 0; k < 6; ++k) EXPECT_GE(map.GetOrderedPlot(k)->m_nIndex, 2);
  EXPECT_EQ(map.GetOrderedPlot(6)->m_nIndex, 0);
  EXPECT_EQ(map.GetOrderedPlot(7)->m_nIndex, 1);
  EXPECT_EQ(map.GetOrderedPlot(8), nullptr);
  for (int i = 0; i < map.GetPlotCount(); ++i) EXPECT_EQ(map.GetPlot(i)->m_House.m_nPlot, i);
}

TEST_F(MapTest, ThePlotTellsItsHouseThatItIsPrime) {
  ASSERT_TRUE(Build(3, {{1, 1}}, {}, {0, 99}));
  CMapPlot* prime = map.GetPlot(1);
  ASSERT_TRUE(prime->IsPrime());
  EXPECT_TRUE(prime->m_House.IsPrime());
  EXPECT_EQ(prime->m_House.GetValue(), 30000);  // the lot's 25,000 and a fifth
  EXPECT_FALSE(map.GetPlot(0)->m_House.IsPrime());
  // A house built there, and the plot read back from its save, stay prime.
  prime->m_House.Set(1, HOUSE_1BR, 1);
  EXPECT_TRUE(prime->m_House.IsPrime());
  BYTE buf[4096];
  BYTE* pEnd = prime->Save(buf, buf + sizeof buf);
  ASSERT_NE(pEnd, nullptr);
  // This plot belongs to no map, so what it knows about being prime can come from the saved bytes
  // alone.
  CMapPlot back;
  ASSERT_NE(back.Load(buf, pEnd), nullptr);
  EXPECT_TRUE(back.m_House.IsPrime());
  // Clearing the plot must take the mark off its house too, or a later house in the same slot
  // would be valued as prime.
  back.Clear();
  EXPECT_FALSE(back.m_House.IsPrime());
}

TEST_F(MapTest, RentPayoutPaysThePlayersHousesOncePerPeriod) {
  ASSERT_TRUE(Build(3, {{1, 2}}, {{2, 1}}));
  const int nRent = map.GetTotalRent();
  ASSERT_GT(nRent, 0);
  // Each tick now counts as one second, so 14 ticks stop just short of the 15 second period and
  // the next one pays.
  SetFrameDelta(1000);
  for (int i = 0; i < 14; ++i) map.TickResources();
  EXPECT_EQ(Res().GetMoney(), 0);
  map.TickResources();  // 15 s: the period ends
  EXPECT_EQ(Res().GetMoney(), nRent);
  EXPECT_EQ(GetUserList().GetCurrentUser().m_nCareerEarnings, nRent);  // career level 12
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_RENTS), 1);
  // One redraw for the payout, none for the 14 ticks before it.
  EXPECT_EQ(hooks.nBarRedraws, 1);
  for (int i = 0; i < 15; ++i) map.TickResources();
  EXPECT_EQ(Res().GetMoney(), 2 * nRent);
  // The map and the money carry over into the new level. The third payout therefore brings the
  // money to three rents, while the career earnings stay at two.
  LoadLevel(2, 0);  // no career earnings before level 4
  for (int i = 0; i < 15; ++i) map.TickResources();
  EXPECT_EQ(Res().GetMoney(), 3 * nRent);
  EXPECT_EQ(GetUserList().GetCurrentUser().m_nCareerEarnings, 2 * nRent);
}

TEST_F(MapTest, ClicksSelectOpenPagesAndRespectLocks) {
  ASSERT_TRUE(Build(6, {{1, 6}}, {}));
  // A rambler's box centre lies 38 pixels below the plot point.
  CMapPlot* p = map.GetPlot(2);
  CPlayedSounds played({"GAME_HOUSE_PLOTSELECTED"});
  ASSERT_TRUE(played.IsReady());
  // Three pixels off the centre is still inside the box. The click selects the plot, opens its
  // page and plays the sound once.
  EXPECT_TRUE(map.OnClick(p->m_nX + 3, p->m_nY + 38));
  EXPECT_EQ(map.GetSelectedIndex(), 2);
  EXPECT_EQ(hooks.pages.back(), 13);
  EXPECT_EQ(played.Starts("GAME_HOUSE_PLOTSELECTED"), 1);

  // A locked plot swallows the click: the result is true, but the selection stays on plot 2.
  // Moving over it is likewise handled without a hover.
  map.GetPlot(3)->m_bClickLock = true;
  EXPECT_TRUE(map.OnClick(map.GetPlot(3)->m_nX, map.GetPlot(3)->m_nY + 38));
  EXPECT_EQ(map.GetSelectedIndex(), 2);
  EXPECT_TRUE(map.OnMouseMove(map.GetPlot(3)->m_nX, map.GetPlot(3)->m_nY + 38));
  EXPECT_EQ(map.GetHoveredIndex(), -1);

  // Both clicks here return false, but they differ in effect. One below the map leaves the
  // selection alone, while one on empty ground drops it and goes back to page 1.
  EXPECT_FALSE(map.OnClick(p->m_nX, 650));  // below the map
  EXPECT_EQ(map.GetSelectedIndex(), 2);
  EXPECT_FALSE(map.OnClick(1000, 500));  // empty ground
  EXPECT_EQ(map.GetSelectedIndex(), -1);
  EXPECT_EQ(hooks.pages.back(), 1);
  // The same spot selected plot 2 above, so it is the lock that turns this click away.
  map.SetInputLock(true);
  EXPECT_FALSE(map.OnClick(p->m_nX, p->m_nY + 38));
}

TEST_F(MapTest, SelectingAPlotWithMailOpensIt) {
  ASSERT_TRUE(Build(2, {{1, 2}}, {}));
  // The host has to exist before the selection, because it records the post that opening the
  // letter sends.
  const ScopedLogicHost host;
  map.GetPlot(1)->SetState(PLOT_MAIL);
  map.SelectPlot(map.GetPlot(1));
  // Opening the letter uses it up: the plot is back to normal, and exactly one post went out.
  EXPECT_EQ(map.GetPlot(1)->m_nState, PLOT_NORMAL);
  EXPECT_EQ(host.posts, (std::vector<std::pair<int32_t, int32_t>>{{45247, 0}}));
}

// The rent payout takes a waiting letter away, but its icon fades out for a
// while after: a click on the icon opens the letter as long as it shows;
// then the point above the house is empty ground again.
TEST_F(MapTest, ALetterOpensWhileItsIconShows) {
  ASSERT_TRUE(Build(2, {{1, 2}}, {}));
  ScopedLogicHost host;
  CMapPlot* p = Find(1, 1);
  ASSERT_NE(p, nullptr);
  int w, h, off;
  GetPlotHitBox(*p, w, h, off);
  ASSERT_LT(h, 96) << "the house's own box leaves the icon out";
  // The point is taken from the lower edge of the house's box. With h = 94 it is off + 47 - 98 =
  // off - 51, while the box's upper edge is at off - 47.
  const int iconY = p->m_nY + off + h / 2 - 98;  // inside the box a state icon gives, above the house's
  // The first row clicks a letter that is still waiting; the others click some time after it
  // lapsed. The last two rows pin the end of the fade: 240 ms still opens, 250 ms does not.
  const struct {
    bool lapsed;
    int msAfter;  // since the payout took the letter
    bool opens;
  } rows[] = {{false, 0, true}, {true, 0, true}, {true, 100, true}, {true, 240, true}, {true, 250, false}};
  for (const auto& r : rows) {
    // Each row starts with nothing selected and no posts, so that the checks see the effect of its
    // own click.
    map.DeselectPlot();
    host.posts.clear();
    p->SetState(PLOT_MAIL);
    if (r.lapsed) {
      Run(1, 16);  // the rent timer stands: the letter lapses at once
      ASSERT_EQ(p->m_nState, PLOT_NORMAL);
      Run(1, r.msAfter);
    }
    // Hit test, post and selection have to agree. If the icon's box outlived the letter, a click
    // would select the plot without opening anything.
    EXPECT_EQ(map.HitTest(p->m_nX, iconY) == p, r.opens) << r.msAfter;
    map.OnClick(p->m_nX, iconY);
    const bool bOpened = host.posts == std::vector<std::pair<int32_t, int32_t>>{{45247, 0}};
    EXPECT_EQ(bOpened, r.opens) << r.msAfter;
    EXPECT_EQ(map.GetSelectedIndex() == p->m_nIndex, r.opens) << r.msAfter;
    EXPECT_EQ(p->m_nState, PLOT_NORMAL);
    EXPECT_FALSE(p->HasLetter()) << "a letter opens once";
  }
}

TEST_F(MapTest, PlotMenuPages) {
  ASSERT_TRUE(Build(3, {{0, 1}, {1, 1}, {7, 1}}, {}));
  CMapPlot* lot = Find(0, 1);
  CMapPlot* house = Find(1, 1);
  CMapPlot* bank = Find(7, 1);
  // A zero job means none. The rows show which wins when several apply: a house in state 8 opens
  // page 19, but with job 1 it opens 16, so the job goes before the state. On the bank, job 5
  // keeps the normal page 15 while job 4 switches to 16.
  struct Case {
    CMapPlot* plot;
    int state;
    int job;
    int page;
  } cases[] = {
      {lot, 0, 0, 9},    {lot, 7, 0, 18},   {lot, 0, 3, 16},  {house, 0, 0, 13}, {house, 7, 0, 18},
      {house, 8, 0, 19}, {house, 8, 1, 16}, {bank, 0, 0, 15}, {bank, 0, 5, 15},  {bank, 0, 4, 16},
  };
  for (const Case& c : cases) {
    // The state is written directly, so none of what SetState does on a change can affect the
    // page.
    c.plot->m_nState = c.state;
    c.plot->m_Job.Clear();
    if (c.job) c.plot->m_Job.Set(c.plot->m_nIndex, c.job, 0, 1000, 0);
    map.OpenPlotMenu(c.plot, false);
    EXPECT_EQ(hooks.pages.back(), c.page) << c.plot->m_nIndex << " state " << c.state << " job " << c.job;
  }
}

TEST_F(MapTest, HitTestPrefersTheNearestPlot) {
  ASSERT_TRUE(Build(2, {}, {}));
  // Puts the plots 40 apart, close enough for their boxes to overlap, so that a point can lie in
  // both.
  map.GetPlot(1)->m_nX = map.GetPlot(0)->m_nX + 40;
  const int y = map.GetPlot(0)->m_nY + 34;  // an empty plot's box centre
  // The point is 25 from plot 0 and 15 from plot 1. At 20 it is equally far from both.
  EXPECT_EQ(map.HitTest(map.GetPlot(0)->m_nX + 25, y)->m_nIndex, 1);
  EXPECT_EQ(map.HitTest(map.GetPlot(0)->m_nX + 20, y)->m_nIndex, 0);  // tie: lower index
  // The box reaches 41 pixels down from its centre, edge included; at 42 nothing is hit.
  EXPECT_EQ(map.HitTest(map.GetPlot(0)->m_nX, y + 41)->m_nIndex, 0);
  EXPECT_EQ(map.HitTest(map.GetPlot(0)->m_nX, y + 42), nullptr);
  EXPECT_EQ(map.HitTest(900, 700), nullptr);
}

TEST_F(MapTest, ListingsAndOffersLapseUnlessSelected) {
  ASSERT_TRUE(Build(3, {{1, 1}}, {{1, 2}}));
  CMapPlot* mine = Find(1, 1);
  // The two picks give three different plots wherever the player's house landed. With it on 0 they
  // are 1 and 2, on 1 they are 0 and 2, on 2 they are 0 and 1.
  CMapPlot* city = map.GetPlot(mine->m_nIndex == 0 ? 1 : 0);
  CMapPlot* selected = map.GetPlot(mine->m_nIndex == 2 ? 1 : 2);
  mine->SetState(PLOT_OFFER);
  city->SetState(PLOT_FORSALE);
  selected->SetState(PLOT_FORSALE);
  map.SelectPlot(selected);
  // Starts at zero, so the value of at least 1000 found at the end must have been set during the
  // run.
  GetMarketEvents().m_Offer.nCountdown = 0;
  Run(25, 1000);
  EXPECT_EQ(mine->m_nState, PLOT_OFFER);  // exactly 25 s
  Run(1, 1000);
  // An offer that lapses leaves the plot listed; it does not go straight back to normal.
  EXPECT_EQ(mine->m_nState, PLOT_FORSALE);
  // 41 seconds have passed by now. The city's listing is gone, while the selected one, of the same
  // age, is still there.
  Run(15, 1000);
  EXPECT_EQ(city->m_nState, PLOT_NORMAL);
  EXPECT_GE(GetMarketEvents().m_Offer.nCountdown, 1000);
  EXPECT_EQ(selected->m_nState, PLOT_FORSALE);
}

// The plot under the pointer is about to be clicked: its offer, listing or
// letter stays for that click (the rent timer stands, so a letter would
// lapse at once), and lapses once the pointer has left.
TEST_F(MapTest, ListingsOffersAndLettersStayUnderThePointer) {
  const struct {
    int state, owner, after;
  } rows[] = {{PLOT_OFFER, 1, PLOT_FORSALE}, {PLOT_FORSALE, 0, PLOT_NORMAL}, {PLOT_MAIL, 1, PLOT_NORMAL}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.state);
    ASSERT_TRUE(Build(2, {{1, 1}}, {{1, 1}}));
    CMapPlot* p = Find(1, r.owner);
    ASSERT_NE(p, nullptr);
    p->SetState(r.state);
    map.HoverPlot(p);
    // 61 seconds is well past the times after which offers and listings lapsed in the test before.
    Run(61, 1000);
    EXPECT_EQ(p->m_nState, r.state);
    map.HoverPlot(nullptr);
    // One short frame is enough: the time spent under the pointer has counted, and leaving does
    // not start the wait afresh.
    Run(1, 16);
    EXPECT_EQ(p->m_nState, r.after);
  }
}

TEST_F(MapTest, DamageAgeAcrossStates) {
  ASSERT_TRUE(Build(1, {{1, 1}}, {}));
  CMapPlot* p = map.GetPlot(0);
  const int nInterval = GetLevelMgr().GetInfo().DamageHouseIntervalSecs * 1000;
  // A frame of no length works out the interval without adding to the age.
  Run(1, 0);
  EXPECT_EQ(p->m_nDamageInterval, nInterval + 30000);  // no goal left but rent
  // An unmet money goal takes away the extra 30 seconds, so the interval returns to the level's
  // own.
  ASSERT_TRUE(GetGoalMgr().Add(GOAL_MONEY, 5000000, 0));
  Run(3, 5000);
  EXPECT_EQ(p->m_nDamageAge, 15000);
  EXPECT_EQ(p->m_nDamageInterval, nInterval);
  // The age runs on while the plot is listed: 15000 + 1000 - 10000 = 6000.
  p->SetState(PLOT_FORSALE);
  Run(1, 1000);
  p->SetState(PLOT_NORMAL);  // from a listing: 10 s off
  EXPECT_EQ(p->m_nDamageAge, 6000);
  // While the house is damaged the age stands still, and going back to normal from there sets it
  // to 0.
  p->SetState(PLOT_DAMAGED);
  Run(1, 1000);
  EXPECT_EQ(p->m_nDamageAge, 6000);
  p->SetState(PLOT_NORMAL);
  EXPECT_EQ(p->m_nDamageAge, 0);
  // A state number that is not accepted leaves the plot's state as it was.
  p->SetState(11);
  EXPECT_EQ(p->m_nState, PLOT_NORMAL);
}

TEST_F(MapTest, RedrawBoxes) {
  // The box runs from 73 left and 74 above the point to 73 right and 75 below, cut to the picture:
  // for (40, 30) left and top become 0. At (1000, 600) the two boxes differ, since the restore box
  // also stops at y 632 instead of 675.
  struct Case {
    int x, y;
    RECT clean, restore;
  } cases[] = {
      {500, 300, {427, 226, 573, 375}, {427, 226, 573, 375}},
      {40, 30, {0, 0, 113, 105}, {0, 0, 113, 105}},
      {1000, 600, {927, 526, 1024, 675}, {927, 526, 1024, 632}},
  };
  for (const Case& c : cases) {
    RECT a = CMapView::GetCleanBox(c.x, c.y), b = CMapView::GetRestoreBox(c.x, c.y);
    EXPECT_EQ(std::memcmp(&a, &c.clean, sizeof(RECT)), 0) << c.x;
    EXPECT_EQ(std::memcmp(&b, &c.restore, sizeof(RECT)), 0) << c.x;
  }
}

TEST_F(MapTest, Queries) {
  ASSERT_TRUE(Build(8, {{1, 2}, {4, 1}, {7, 1}}, {{0, 1}, {1, 2}}, {99}));
  // Gives the prime lot to the player. It still counts as an empty lot, together with the city's
  // one.
  map.GetPlot(0)->m_House.ChangeOwner(1);
  EXPECT_EQ(map.CountEmptyLots(), 2);
  EXPECT_EQ(map.CountPlayerCategory(HOUSECAT_HOUSE), 3);
  EXPECT_EQ(map.CountPlayerPrimePlots(), 1);
  EXPECT_TRUE(map.PlayerOwnsType(7));
  EXPECT_FALSE(map.PlayerOwnsType(19));
  CMapPlot* estate = Find(4, 1);
  estate->m_House.MarkNextUpgradeDone();
  estate->m_House.MarkNextUpgradeDone();
  EXPECT_EQ(map.CountPlayerTypeUpgraded(4, 2), 1);
  EXPECT_EQ(map.CountPlayerUpgradeLevel(2), 1);
  // The two type 1 houses bring 750 each and the estate with two upgrades 9600. A listed house
  // brings nothing, which the second total shows.
  EXPECT_EQ(map.GetTotalRent(), 2 * 750 + 9600);
  estate->SetState(PLOT_FORSALE);
  EXPECT_EQ(map.GetTotalRent(), 2 * 750);
  EXPECT_EQ(map.FindOldestPlayerListing(), estate);
  Find(1, 1)->m_Job.Set(Find(1, 1)->m_nIndex, JOB_UPGRADE, 0, 5000, 2);
  EXPECT_EQ(map.GetBusyWorkers(1), 2);
  // The projection takes the upgrade as finished, 900 instead of 750, and counts the listed estate
  // in full.
  EXPECT_EQ(map.GetProjectedRent(), 900 + 750 + 9600);
  EXPECT_EQ(map.CountJobs(JOB_UPGRADE), 1);
  // A house being built or demolished does not work for the player yet.
  EXPECT_TRUE(map.PlayerHasWorkingType(4));
  estate->m_Job.Set(estate->m_nIndex, JOB_DEMOLISH, 0, 5000, 1);
  EXPECT_FALSE(map.PlayerHasWorkingType(4));
  estate->m_Job.Set(estate->m_nIndex, JOB_CONSTRUCT, 4, 5000, 1);
  EXPECT_FALSE(map.PlayerHasWorkingType(4));
  estate->m_Job.Clear();
  Res().AddMoney(1000);
  EXPECT_EQ(map.GetNetWorth(), 1000 + 2 * 50000);
  EXPECT_EQ(map.PickRandomPlotOfType(-1, 0, 1)->m_House.m_nOwner, 0);
  EXPECT_EQ(map.PickRandomPlotOfType(-1, 1, 9), nullptr);
  // Just the two type 1 houses show rent, because the estate is still listed.
  EXPECT_EQ(map.ShowRentCollected(), 2);
}

TEST_F(MapTest, SaveAndLoad) {
  ASSERT_TRUE(Build(5, {{1, 2}}, {{2, 2}}, {0, 0, 0, 0, 3}));
  map.GetPlot(1)->SetState(PLOT_FORSALE);
  // A value that no default would give by chance, so finding it after the load proves that it was
  // stored.
  map.GetPlot(1)->m_nResaleCountdown = 1234;
  map.SelectPlot(map.GetPlot(1));
  map.GetPlot(4)->m_Job.Set(4, JOB_REPAIR, 2, 10000, 1);
  // The prime plot's house: worth 120 percent, also once loaded.
  const int nPrimeValue = map.GetPlot(4)->m_House.GetValue();
  ASSERT_EQ(nPrimeValue, ScalePercent(GetHouseTypeValue(false, map.GetPlot(4)->m_House.m_nType), 120, 100));
  std::vector<BYTE> buf(20000);
  BYTE* pEnd = map.Save(buf.data(), buf.data() + buf.size());
  ASSERT_NE(pEnd, nullptr);
  const size_t nSize = pEnd - buf.data();
  // 24 plots of 428 bytes (the sprite record keeps the plot index only),
  // the head, the order, the flags and the four names.
  EXPECT_EQ(nSize, 10648u);
  // One byte too few must make Save return null instead of a cut record.
  EXPECT_EQ(map.Save(buf.data(), buf.data() + nSize - 1), nullptr);

  std::vector<BYTE> before(buf.begin(), buf.begin() + nSize);
  map.Reset();
  stage.mgr.Clear();
  // The returned pointer shows that Load consumed exactly what Save wrote.
  ASSERT_EQ(map.Load(buf.data(), buf.data() + nSize), buf.data() + nSize);
  EXPECT_EQ(map.GetPlotCount(), 5);
  EXPECT_EQ(map.GetSelectedIndex(), 1);
  EXPECT_EQ(map.GetPlot(1)->m_nResaleCountdown, 1234);
  EXPECT_EQ(map.GetPlot(4)->m_Job.m_nKind, JOB_REPAIR);
  EXPECT_EQ(map.GetPlot(4)->m_House.GetValue(), nPrimeValue);
  EXPECT_STREQ(map.m_View.m_sPicture, "Level01");
  EXPECT_EQ(stage.Sprites().size(), 2u);
  EXPECT_EQ(stage.PlotSprites().size(), 5u * HSPR_COUNT);  // the plots' sprites made anew
  std::vector<BYTE> again(nSize);
  ASSERT_NE(map.Save(again.data(), again.data() + nSize), nullptr);
  // Saving the loaded map gives the same bytes, although its sprites are new. This holds because
  // their serials are not part of the record.
  EXPECT_EQ(again, before);

  EXPECT_EQ(map.Load(buf.data(), buf.data() + nSize - 1), nullptr);
  EXPECT_EQ(map.GetPlotCount(), 5);  // a failed load leaves the map as it was
  // The size is right this time, so the refusal comes from the first byte: 25 is one more than the
  // 24 plots a map takes.
  buf[0] = 25;
  EXPECT_EQ(map.Load(buf.data(), buf.data() + nSize), nullptr);
}

}  // namespace

TEST_F(MapTest, EveryPlotGetsItsElevenSpritesAndLosesThemWhenCleared) {
  ASSERT_TRUE(Build(2, {{1, 1}}, {{1, 1}}));
  // Each text names the plot, the two numbers and the logic the sprite was made with. The rows
  // must stand in the order of the HSPR slots, because they are compared by index.
  const char* const kExpected[HSPR_COUNT] = {
      "1:5502:100:HouseJobLogic",     "1:5503:110:HouseStateLogic",    "1:5501:100:HouseUpgradeLogic",
      "1:5504:105:HouseWorkersLogic", "1:5507:40:HouseConstructLogic", "1:5508:35:HouseDemolishLogic",
      "1:5510:112:HousePriceLogic",   "1:5511:105:HousePrimeLogic",    "1:5512:105:HouseInspectedLogic",
      "1:5513:105:HousePermitLogic",  "1:5514:105:HouseDonateLogic"};
  const std::vector<std::string> made = stage.PlotSprites();
  ASSERT_EQ(made.size(), 2u * HSPR_COUNT);
  for (int i = 0; i < HSPR_COUNT; ++i) EXPECT_EQ(made[HSPR_COUNT + i], kExpected[i]);
  CHouseSprites& s = map.GetPlot(1)->m_Sprites;
  EXPECT_EQ(s.nPlot, 1);
  EXPECT_EQ(s.GetPlot(), map.GetPlot(1));
  const int32_t nFirst = map.GetPlot(0)->m_Sprites.anSerials[HSPR_JOB];
  // Serials run on without a gap: plot 0 has nFirst to nFirst + 10 and plot 1 the next eleven, so
  // its last is nFirst + 21.
  EXPECT_EQ(s.anSerials[HSPR_DONATE], nFirst + 2 * HSPR_COUNT - 1);
  // Recreating a slot removes its old sprite first.
  ASSERT_TRUE(s.CreatePriceSprite());
  EXPECT_EQ(stage.Removed(), std::vector<int32_t>{nFirst + HSPR_COUNT + HSPR_PRICE});
  EXPECT_FALSE(CHouseSprites().CreateAll(-1));
  // The reference s stays usable, as Reset empties the plots in place. Their serials go back to 0,
  // so that a removed sprite is not addressed again.
  map.Reset();
  EXPECT_TRUE(stage.PlotSprites().empty());  // every house sprite removed
  EXPECT_TRUE(stage.Sprites().empty());      // and both highlights
  EXPECT_EQ(s.nPlot, -1);
  EXPECT_EQ(s.anSerials[HSPR_JOB], 0);
}
