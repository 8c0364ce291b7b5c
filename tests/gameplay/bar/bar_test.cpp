// The bottom bar over the real engine: tab headers, the deadline meter, the
// saved block, page layouts by level, the purchase road, status lines and
// disabled presses, all through the bar's own controls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gameplay/core/SaveBlock.h"
#include "gameplay/tutorial/Tutorial.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "tests/gameplay/bar/BarStandIn.h"
#include "tests/gameplay/tutorial/TutorialRecorder.h"
#include "tests/support/PlayedSounds.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"

namespace {

// ---- Arithmetic ----

TEST(BarDeadline, ScalePercentFrameAndStar) {
  EXPECT_EQ(GetDeadlineScaleMs(0), 600000);
  EXPECT_EQ(GetDeadlineScaleMs(-5), 600000);
  EXPECT_EQ(GetDeadlineScaleMs(900), 900000);
  const struct {
    int remaining, scale, percent, frame;
  } cases[] = {{250000, 1000000, 25, 2},
               {240000, 1000000, 24, 4},
               {100000, 1000000, 10, 4},
               {90000, 1000000, 9, 5},
               {0, 600000, 0, 5},
               {600000, 600000, 100, 2},
               // Long levels: R x 100 does not fit 32 bits.
               {2000000000, 2100000000, 95, 2},
               {30000000, 2100000000, 1, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetDeadlinePercent(c.remaining, c.scale), c.percent) << c.remaining;
    EXPECT_EQ(GetDeadlineBarFrame(c.percent), c.frame) << c.percent;
  }
  EXPECT_EQ(GetDeadlineStarOffset(600000, 0), 134);
  EXPECT_EQ(GetDeadlineStarOffset(600000, 600000), 0);
  EXPECT_EQ(GetDeadlineStarOffset(600000, 300000), 67);
  EXPECT_EQ(GetDeadlineStarOffset(2100000000, 1050000000), 67);
  EXPECT_EQ(GetDeadlineVisibleWidth(50, 134), 67);
  EXPECT_EQ(GetDeadlineVisibleWidth(0, 134), 0);
  EXPECT_EQ(GetDeadlineVisibleWidth(100, 134), 134);
  EXPECT_EQ(GetMeterVisibleWidth(50.4, 292), 147);
}

TEST(BarMenuHostAlone, PageTableAndEmptyTypes) {
  const struct {
    int type;
    const char* name;
    int tab;
  } pages[] = {{1, "GAME_BAR_MENUS_MONEY", 1},
               {2, "GAME_BAR_MENUS_WORKERS", 2},
               {3, "GAME_BAR_MENUS_MATERIALS", 3},
               {4, "GAME_BAR_MENUS_BLUEPRINTS", 4},
               {5, "GAME_BAR_MENUS_BLUEPRINTSADVANCED", 4},
               {6, "GAME_BAR_MENUS_WORKERSHIRE", 2},
               {7, "GAME_BAR_MENUS_MATERIALSDELIVER", 3},
               {8, "GAME_BAR_MENUS_BLUEPRINTDRAFT", 4},
               {9, "GAME_BAR_MENUS_PLOT", 5},
               {10, "GAME_BAR_MENUS_CONSTRUCTHOUSE", 5},
               {12, "GAME_BAR_MENUS_CONSTRUCTBUILDING", 5},
               {13, "GAME_BAR_MENUS_HOUSE", 5},
               {15, "GAME_BAR_MENUS_BUILDING", 5},
               {16, "GAME_BAR_MENUS_JOBINPROGRESS", 5},
               {18, "GAME_BAR_MENUS_OFFER", 5},
               {19, "GAME_BAR_MENUS_TAX", 5}};
  for (const auto& p : pages) {
    CBarMenuBase* page = CBarMenuHost::CreatePage(p.type);
    ASSERT_NE(page, nullptr) << p.type;
    EXPECT_STREQ(page->GetName(), p.name);
    EXPECT_EQ(page->GetTab(), p.tab);
    delete page;
  }
  for (int t : {0, 11, 14, 17, 20, -1}) EXPECT_EQ(CBarMenuHost::CreatePage(t), nullptr) << t;
  CBarMenuHost host;
  for (int t : {11, 14, 17}) EXPECT_FALSE(host.SwitchTo(t));
  EXPECT_TRUE(host.SwitchTo(0));
  EXPECT_FALSE(host.HandleCommand(3500)) << "no page";
}

// ---- Over the engine ----

class BarTest : public BarFixture {
 protected:
  static CSprite* Sprite(int nId) { return GetZuvEngine().GetSpriteMgr()->FindSprite(nId); }
  static CSprite* Header(int nTab) {
    return GetZuvEngine().GetSpriteMgr()->FindSpriteBySerial(GetBar().GetTab(nTab)->headerSerial);
  }
  static int FrameOf(const CSprite* s, const char* sSet) {
    for (int f = 1; f <= 5; ++f)
      if (s && s->m_pFrame && s->m_pFrame == FindBarFrame(sSet, f)) return f;
    return 0;
  }
  static int HeaderFrame(int nTab) { return FrameOf(Header(nTab), GetBarTabSetName(nTab)); }
  std::vector<int> PostedCommands() {
    std::vector<int> v;
    for (const auto& c : Commands()) v.push_back(c.first);
    return v;
  }
  std::vector<uint8_t> SaveBar() {
    std::vector<uint8_t> buf(400, 0xCD);
    BYTE* end = GetBar().Save(buf.data(), buf.data() + buf.size());
    if (!end) return {};
    buf.resize(static_cast<size_t>(end - buf.data()));
    return buf;
  }
};

TEST_F(BarTest, HeaderTable) {
  Play(4);
  const struct {
    int x, y;
    const char* set;
    const char* clean;
    int command;
  } tabs[6] = {{},
               {84, 618, "GAME_BAR_TABS_MONEY", "GAME_BAR_TABS_MONEY_CLEAN", 3000},
               {245, 618, "GAME_BAR_TABS_WORKERS", "GAME_BAR_TABS_WORKERS_CLEAN", 3001},
               {409, 618, "GAME_BAR_TABS_MATERIALS", "GAME_BAR_TABS_MATERIALS_CLEAN", 3002},
               {573, 618, "GAME_BAR_TABS_BLUEPRINTS", "GAME_BAR_TABS_BLUEPRINTS_CLEAN", 3003},
               {0, 618, "GAME_BAR_TABS_PLOT", "GAME_BAR_TABS_PLOT_CLEAN", 0}};
  EXPECT_EQ(GetBar().GetTab(0), nullptr);
  EXPECT_EQ(GetBar().GetTab(6), nullptr);
  for (int n = 1; n <= 5; ++n) {
    const CBarTab* t = GetBar().GetTab(n);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tab, n);
    EXPECT_EQ(t->x, tabs[n].x) << n;
    EXPECT_EQ(t->y, tabs[n].y) << n;
    EXPECT_STREQ(GetBarTabSetName(n), tabs[n].set);
    EXPECT_STREQ(GetBarTabCleanSetName(n), tabs[n].clean);
    EXPECT_NE(FindBarFrame(tabs[n].set, 1), nullptr) << "menu background of " << n;
    EXPECT_NE(Header(n), nullptr) << n;
  }
  // The MONEY page is open: its header shows frame 4, the others rest.
  EXPECT_EQ(GetBar().GetCurrentTabIndex(), 1);
  EXPECT_EQ(HeaderFrame(1), 4);
  for (int n = 2; n <= 4; ++n) EXPECT_EQ(HeaderFrame(n), 2) << n;
  // Hovering a header: frame 3 and the slide sound once; a click posts its command.
  CPlayedSounds played({"GAME_BAR_TABSLIDEUP"});
  ASSERT_TRUE(played.IsReady());
  Move(245, 612);
  Run(100);
  EXPECT_EQ(HeaderFrame(2), 3);
  EXPECT_EQ(played.Starts("GAME_BAR_TABSLIDEUP"), 1);
  for (int n = 1; n <= 4; ++n) {
    if (n == 1) continue;
    qwin::InjectMouseMove(tabs[n].x, 612);
    Run(50);
    qwin::InjectMouseButton(0, true, tabs[n].x, 612);
    Frame();
    EXPECT_EQ(PostedCommands(), std::vector<int>{tabs[n].command}) << n;
    qwin::InjectMouseButton(0, false, tabs[n].x, 612);
    Frame();
    Commands();
  }
  // The current tab shows frame 4 even when hovered.
  Move(84, 612);
  EXPECT_EQ(HeaderFrame(1), 4);
  // Locked headers rest and post nothing; the PLOT header never posts.
  GetBar().LockTabs();
  Move(245, 612);
  EXPECT_EQ(HeaderFrame(2), 2);
  qwin::InjectMouseButton(0, true, 245, 612);
  Frame();
  EXPECT_TRUE(PostedCommands().empty());
  qwin::InjectMouseButton(0, false, 245, 612);
  Frame();
  GetBar().UnlockTabs();
  GetBar().OpenMenu(BARPAGE_WORKERS, false);
  Run(50);
  qwin::InjectMouseMove(1, 618);
  Run(50);
  qwin::InjectMouseButton(0, true, 1, 618);
  Frame();
  EXPECT_TRUE(PostedCommands().empty()) << "the PLOT header hires nobody";
  qwin::InjectMouseButton(0, false, 1, 618);
  Frame();
  // No page: the PLOT tab is the current one.
  GetBar().CloseMenu();
  Run(50);
  EXPECT_EQ(GetBar().GetCurrentTabIndex(), 5);
}

TEST_F(BarTest, CaptionsRedrawFromTheWholeCleanFrame) {
  Play(4);
  CPlayerResources& r = GetPlayerResources();
  auto pixels = [](const char* sSet = "GAME_BAR_TABS_MONEY") {
    CImageFrame* f = FindBarFrame(sSet, 2);
    CDirSurf* s = f ? f->GetSurface() : nullptr;
    std::vector<uint8_t> v;
    if (!s) return v;
    LONG pitch = 0;
    BYTE* b = s->Lock(&pitch);
    if (b) v.assign(b, b + size_t(pitch) * size_t(s->GetHeight()));
    s->Unlock();
    return v;
  };
  r.AddMoney(1);
  Run(50);
  const std::vector<uint8_t> once = pixels();
  ASSERT_FALSE(once.empty());
  r.AddMoney(8888888);
  Run(50);
  EXPECT_NE(pixels(), once);
  ASSERT_TRUE(r.SpendMoney(8888888));
  Run(50);
  EXPECT_EQ(pixels(), once) << "no digit of the longer amount stays behind";
  // Free workers alone refresh the WORKERS caption.
  const int nFree = GetBar().GetWatcher().freeWorkers, nWorkers = r.GetWorkers();
  const std::vector<uint8_t> workersBefore = pixels("GAME_BAR_TABS_WORKERS");
  ASSERT_FALSE(workersBefore.empty());
  CMapPlot* p = MakeOwned(1);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->StartDemolish());
  Run(50);
  EXPECT_LT(GetBar().GetWatcher().freeWorkers, nFree);
  EXPECT_EQ(r.GetWorkers(), nWorkers);
  EXPECT_NE(pixels("GAME_BAR_TABS_WORKERS"), workersBefore) << "the header shows the free workers";
}

TEST_F(BarTest, DeadlineMeterSprites) {
  Play(4);
  ASSERT_NE(Sprite(kDeadlineMeterId), nullptr);
  ASSERT_NE(Sprite(kDeadlineBarId), nullptr);
  ASSERT_NE(Sprite(kDeadlineStarId), nullptr);
  const int nScale = GetDeadlineScaleMs(GetLevelMgr().GetInfo().LevelTimeSecs);
  hooks.nRemaining = 0;
  Run(50);
  EXPECT_TRUE(Sprite(kDeadlineBarId)->IsHidden());
  const struct { int percent, frame; } cases[] = {{25, 2}, {24, 4}, {9, 5}, {100, 2}};
  for (const auto& c : cases) {
    hooks.nRemaining = static_cast<int>(static_cast<long long>(nScale) * c.percent / 100);
    Run(50);
    EXPECT_FALSE(Sprite(kDeadlineBarId)->IsHidden());
    EXPECT_EQ(FrameOf(Sprite(kDeadlineBarId), "GAME_BAR_OPP_METER"), c.frame) << c.percent;
  }
  // Casual levels and the tutorial levels have none, but still say it is shown.
  for (auto [level, mode] : {std::pair{2, 0}, std::pair{1, 1}}) {
    Play(level, mode);
    EXPECT_EQ(Sprite(kDeadlineMeterId), nullptr) << level << "/" << mode;
    EXPECT_TRUE(GetBar().IsDeadlineMeterShown());
  }
}

// Level 4's hints point up at the deadline meter from just below it: first
// at x 82, then under the perfect-time star.
TEST_F(BarTest, DeadlineMeterHintsPointAtTheMeterFromBelow) {
  Play(4);
  RECT meter, star;
  ASSERT_TRUE(GetSpriteRect(Sprite(kDeadlineMeterId), meter));
  ASSERT_TRUE(GetSpriteRect(Sprite(kDeadlineStarId), star));
  CTutorialRecorder w;
  GetTutorial().Init();
  GetTutorial().SetLevel(4);
  GetTutorial().Counter(TUTC_INTRO2) = 1;
  w.blueprints = {1, 2};  // no blueprint hint in between
  const int tipY = meter.bottom + 2;
  ASSERT_LE(tipY, 38) << "no lower than the hint's point below the meter";
  const int starX = (star.left + star.right) / 2;
  const struct {
    int levelMs;
    std::vector<std::string> expect;
  } rows[] = {
      {2000, {}},
      {2001, {"Say DeadlineMeter 0 0", "ArrowAt 82 " + std::to_string(tipY) + " 8 0 0"}},
      {60000, {}},
      {60001,
       {"Say DeadlineMeterPerfect 0 0", "ArrowAt " + std::to_string(starX) + " " + std::to_string(tipY) + " 8 0 0"}},
  };
  for (const auto& r : rows) {
    w.Quiet();
    w.levelMs = r.levelMs;
    w.Take();
    GetTutorial().Tick();
    EXPECT_EQ(w.Take(), r.expect) << r.levelMs;
  }
  EXPECT_GT(starX, star.left);
  EXPECT_LT(starX, star.right);
  GetTutorial().Clear();
}

TEST_F(BarTest, SavedBlockSizesAndLoadThenSaveGivesTheSameBytes) {
  Play(4);
  EXPECT_EQ(GetBar().Save(nullptr, nullptr), nullptr);
  const std::vector<uint8_t> withPage = SaveBar();
  EXPECT_EQ(withPage.size(), size_t(43 * 4)) << "a page open";
  GetBar().CloseMenu();
  const std::vector<uint8_t> without = SaveBar();
  EXPECT_EQ(without.size(), size_t(kBarSaveInts * 4));
  // Too small a buffer gives null.
  std::vector<uint8_t> small(100);
  EXPECT_EQ(GetBar().Save(small.data(), small.data() + small.size()), nullptr);
  for (const auto* saved : {&withPage, &without}) {
    const BYTE* end = GetBar().Load(saved->data(), saved->data() + saved->size());
    ASSERT_EQ(end, saved->data() + saved->size());
    Run(50);
    GetBar().GetMenuHost().m_bRebuildRequested = false;
    std::vector<uint8_t> again = SaveBar();
    // The redraw the load asks for has run once a frame passed.
    std::vector<uint8_t> expect = *saved;
    expect[4] = 0;
    again[4] = 0;
    EXPECT_EQ(again, expect);
  }
  // A saved job page reopens with OnOpen; a page type without a page fails the load.
  GetBar().OpenMenu(BARPAGE_MONEY, false);
  std::vector<uint8_t> bad = SaveBar();
  const int32_t nBad = 14;
  std::memcpy(&bad[16 * 4], &nBad, 4);
  EXPECT_EQ(GetBar().Load(bad.data(), bad.data() + bad.size()), nullptr);
  EXPECT_EQ(GetBar().Load(bad.data(), bad.data() + 20), nullptr) << "truncated";
}

TEST_F(BarTest, LocksAndAvailabilityByLevel) {
  // Career 6: the building blueprints BANK, WORKSHOP, FACTORY and POSTOFFICE.
  Play(6);
  GetBar().OpenMenu(BARPAGE_BLUEPRINTS_ADVANCED, false);
  Run(50);
  const struct {
    int id, x;
    const char* image;
  } expect[] = {{3110, 477, "GAME_BAR_RES_BUTTONS_BLUEPRINTS_POSTOFFICE"},
                {3108, 556, "GAME_BAR_RES_BUTTONS_BLUEPRINTS_WORKSHOP_LOCKED"},
                {3107, 635, "GAME_BAR_RES_BUTTONS_BLUEPRINTS_BANK_LOCKED"},
                {3109, 714, "GAME_BAR_RES_BUTTONS_BLUEPRINTS_FACTORY_LOCKED"},
                {BARCMD_BACK, 789, "GAME_BAR_BUTTONS_BACK"}};
  for (const auto& e : expect) {
    EXPECT_EQ(ControlAt(e.id).x, e.x) << e.id;
    EXPECT_EQ(ControlAt(e.id).y, kBarButtonY) << e.id;
    EXPECT_EQ(ImageOf(e.id), e.image) << e.id;
  }
  for (int id = 3111; id <= 3118; ++id) EXPECT_EQ(StandInGui().Find(id), nullptr) << id;
  EXPECT_TRUE(IsDisabled(3107));
  // Career 5: the Colonial plain, the Tudor locked and disabled.
  Play(5);
  GetPlayerResources().Reset();
  GetPlayerResources().AddMoney(100000);
  GetPlayerResources().GiveBlueprint(1);
  GetBar().OpenMenu(BARPAGE_BLUEPRINTS, false);
  Run(50);
  EXPECT_EQ(ImageOf(3102), "GAME_BAR_RES_BUTTONS_BLUEPRINTS_COLONIAL");
  EXPECT_EQ(ImageOf(3103), "GAME_BAR_RES_BUTTONS_BLUEPRINTS_TUDOR_LOCKED");
  EXPECT_TRUE(IsDisabled(3103));
  EXPECT_EQ(ControlAt(3101).x, 409);
  EXPECT_EQ(ControlAt(3106).x, 784);
  EXPECT_EQ(ControlAt(BARCMD_BLUEPRINT_BUILDINGS).x, 859);
  // Casual town 3: nothing locked; LIBRARY and MOVIETHEATER beside the three, never COSTMART.
  Play(3, 1);
  GetBar().OpenMenu(BARPAGE_BLUEPRINTS, false);
  Run(50);
  for (int id = 3101; id <= 3106; ++id) EXPECT_EQ(ImageOf(id).find("_LOCKED"), std::string::npos) << id;
  GetBar().OpenMenu(BARPAGE_BLUEPRINTS_ADVANCED, false);
  Run(50);
  std::vector<int> offered;
  for (int t = 7; t <= 18; ++t)
    if (StandInGui().Find(3100 + t)) offered.push_back(t);
  EXPECT_EQ(offered, (std::vector<int>{7, 8, 9, 11, 16}));
  EXPECT_EQ(ControlAt(3111).x, 674 - (79 * 5 + 79) / 2) << "LIBRARY first";
}

TEST_F(BarTest, PurchaseRoadQueuesItsCommandsAndFadesTheLoop) {
  Play(4);
  GetPlayerResources().AddMoney(500000);
  Click(245, 612);
  ASSERT_EQ(PageType(), BARPAGE_WORKERS);
  StandInCommands().clear();
  sounds.log.clear();
  ClickControl(BARCMD_HIRE_FIRST);
  ASSERT_GE(StandInCommands().size(), 2u);
  EXPECT_EQ(StandInCommands()[0], (std::pair<int, int>{BARCMD_HIRE_FIRST, 0}));
  EXPECT_EQ(StandInCommands()[1], (std::pair<int, int>{kCmdBarOpenPage, BARPAGE_WORKERS_HIRE}));
  EXPECT_EQ(PageType(), BARPAGE_WORKERS_HIRE);
  EXPECT_EQ(sounds.log, std::vector<std::string>{"start GAME_BAR_TRAININGWORKERS 0>100 500"});
  EXPECT_EQ(GetBar().GetMenuHost().m_nLastCommand, BARCMD_HIRE_FIRST);
  // Completion: the page goes back to WORKERS and the loop fades over 350 ms.
  for (int t = 0; t < 20000 && PageType() != BARPAGE_WORKERS; t += 100) Run(100);
  ASSERT_EQ(PageType(), BARPAGE_WORKERS);
  ASSERT_EQ(sounds.log.size(), 2u);
  EXPECT_EQ(sounds.log[1], "stop GAME_BAR_TRAININGWORKERS >0 350");
  // Leaving early: the MONEY tab while the delivery runs fades over 1500 ms;
  // the MATERIALS tab reopens the delivery page.
  Click(409, 612);
  ClickControl(BARCMD_MATERIALS_FIRST);
  ASSERT_EQ(PageType(), BARPAGE_MATERIALS_DELIVER);
  sounds.log.clear();
  Click(84, 612);
  EXPECT_EQ(PageType(), BARPAGE_MONEY);
  EXPECT_EQ(sounds.log, std::vector<std::string>{"stop GAME_BAR_DELIVERINGMATERIALS >0 1500"});
  Click(409, 612);
  EXPECT_EQ(PageType(), BARPAGE_MATERIALS_DELIVER);
  // Done while the MONEY page shows: the MATERIALS tab splashes and flashes.
  Click(84, 612);
  bool bSplash = false;
  for (int t = 0; t < 20000 && GetPlayerResources().GetDeliveryTimer().active; t += 16) {
    Run(16);
    bSplash = bSplash || Sprite(kBarSplashId) != nullptr;
  }
  Run(100);
  EXPECT_TRUE(bSplash || Sprite(kBarSplashId) != nullptr);
  Click(409, 612);
  ClickControl(BARCMD_MATERIALS_FIRST);
  ASSERT_EQ(PageType(), BARPAGE_MATERIALS_DELIVER);
  // The host's Close stops all three loops over 350 ms.
  sounds.log.clear();
  GetBar().CloseMenu();
  EXPECT_EQ(sounds.log, (std::vector<std::string>{"stop GAME_BAR_TRAININGWORKERS >0 350",
                                                  "stop GAME_BAR_DELIVERINGMATERIALS >0 350",
                                                  "stop GAME_BAR_DRAFTINGBLUEPRINT >0 350"}));
  // Bar commands while the level doesn't run are not the host's.
  hooks.nSubState = 5;
  EXPECT_FALSE(GetBar().HandleCommand(BARCMD_TAB_MONEY));
  hooks.nSubState = 2;
  EXPECT_FALSE(GetBar().HandleCommand(3500)) << "no page open";
}

TEST_F(BarTest, HouseAndBankButtonsByLevel) {
  const struct {
    int level;
    std::vector<std::pair<int, int>> buttons;
  } houses[] = {
      {11, {{3025, 514}, {3027, 594}, {3028, 674}, {3029, 754}}},
      {12, {{3025, 474}, {3027, 554}, {3028, 634}, {3029, 714}, {3030, 794}}},
      {22, {{3025, 434}, {3027, 514}, {3028, 594}, {3029, 674}, {3030, 754}, {3031, 834}}},
  };
  for (const auto& h : houses) {
    Play(h.level);
    ASSERT_NE(MakeOwned(1), nullptr);
    ASSERT_EQ(PageType(), BARPAGE_HOUSE);
    for (auto [id, x] : h.buttons) EXPECT_EQ(ControlAt(id).x, x) << h.level << ": " << id;
    if (h.level == 11) {
      EXPECT_EQ(StandInGui().Find(3030), nullptr);
      EXPECT_EQ(StandInGui().Find(3031), nullptr);
    }
  }
  // Another owner's house: BUY alone at 633.
  ASSERT_NE(MakeOwned(1, 0), nullptr);
  EXPECT_EQ(ControlAt(3024).x, 633);
  EXPECT_EQ(StandInGui().Find(3025), nullptr);
  // The bank: DEMOLISH alone at 625 in 14; DEMOLISH 590 and DONATE 660 from 15.
  Play(14);
  ASSERT_NE(MakeOwned(7), nullptr);
  ASSERT_EQ(PageType(), BARPAGE_BUILDING);
  EXPECT_EQ(ControlAt(3361).x, 625);
  EXPECT_EQ(StandInGui().Find(3362), nullptr);
  Play(15);
  CMapPlot* bank = MakeOwned(7);
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(ControlAt(3361).x, 590);
  EXPECT_EQ(ControlAt(3362).x, 660);
  EXPECT_EQ(ImageOf(3362), "GAME_BAR_BUTTONS_DONATE");
  // Hovering DEMOLISH hides the interest meter; moving off shows it again.
  ASSERT_TRUE(bank->StartInterest());
  GetBar().OpenMenu(BARPAGE_BUILDING, false);
  Move(700, 300);
  ASSERT_NE(Sprite(kJobMeterId), nullptr);
  EXPECT_FALSE(Sprite(kBankMeterFrameId)->IsHidden());
  Move(ControlAt(3361).x, kBarButtonY);
  EXPECT_TRUE(Sprite(kBankMeterFrameId)->IsHidden());
  EXPECT_TRUE(Sprite(kJobMeterId)->IsHidden());
  Move(700, 300);
  EXPECT_FALSE(Sprite(kBankMeterFrameId)->IsHidden());
  // Donating swaps the button once the posted reopen arrives.
  ClickControl(3362);
  EXPECT_TRUE(bank->m_House.m_bDonated);
  EXPECT_EQ(ImageOf(3364), "GAME_BAR_BUTTONS_UNDONATE");
  // A demolish that can't start (no workers) keeps the bank's interest running.
  GetPlayerResources().Reset();
  ASSERT_EQ(bank->m_Job.m_nKind, JOB_INTEREST);
  ASSERT_FALSE(bank->CanDemolish());
  GetBar().OpenMenu(BARPAGE_BUILDING, false);
  EXPECT_TRUE(GetBar().HandleCommand(3361));
  EXPECT_EQ(bank->m_Job.m_nKind, JOB_INTEREST);
  EXPECT_TRUE(bank->m_Job.m_bRunning);
}

TEST_F(BarTest, StatusLinesAndDisabledPresses) {
  Play(12);
  CPlayerResources& r = GetPlayerResources();
  CMapPlot* p = MakeOwned(1);
  ASSERT_NE(p, nullptr);
  // The overview of the player's house, then its views by hover.
  Move(300, 300);
  EXPECT_EQ(Status(), Local("QXS_HOUSE_3"));
  Move(ControlAt(3025).x, kBarButtonY);
  EXPECT_EQ(Status(), Local("QXS_HOUSE_11"));
  Move(ControlAt(3028).x, kBarButtonY);
  EXPECT_EQ(Status(), Local("QXS_HOUSE_25")) << "nothing to repair";
  // Clicking the disabled REPAIR of an undamaged house.
  WorkerLinesAsked().clear();
  ClickControl(3028);
  EXPECT_EQ(WorkerLinesAsked(), std::vector<std::string>{"Worker_HouseNotDamaged"});
  // A damaged house: UPGRADE, SELL and INSPECT disabled; the worker explains.
  p->m_House.Damage();
  p->SetState(PLOT_DAMAGED);
  GetMapMgr().OpenPlotMenu(p, false);
  Move(300, 300);
  EXPECT_EQ(Status(), Local("QXS_HOUSE_1"));
  EXPECT_TRUE(IsDisabled(3027));
  EXPECT_TRUE(IsDisabled(3025));
  EXPECT_TRUE(IsDisabled(3030));
  WorkerLinesAsked().clear();
  ClickControl(3027);
  EXPECT_EQ(WorkerLinesAsked(), std::vector<std::string>{"Worker_CantPerformActionBecauseHouseIsDamaged"});
  // A disabled REPAIR: the worker names what is short, as the repair view's status line does.
  const JobCosts c = p->GetRepairCosts(p->m_House.m_nDamageSeverity);
  ASSERT_GT(c.workers, 0);
  ASSERT_GT(c.materials, 0);
  const struct {
    int workers, materials;
    const char* said;
  } repairs[] = {
      {c.workers - 1, c.materials, "Worker_CantRepairWorkers"},
      {c.workers, c.materials - 1, "Worker_CantRepairMaterials"},
      {c.workers - 1, c.materials - 1, "Worker_CantRepairWorkersAndMaterials"},
  };
  for (const auto& f : repairs) {
    r.Reset();
    r.AddWorkers(f.workers);
    r.AddMaterials(f.materials);
    GetBar().GetMenuHost().RequestRebuild();
    Run(50);
    ASSERT_TRUE(IsDisabled(3028)) << f.said;
    WorkerLinesAsked().clear();
    ClickControl(3028);
    EXPECT_EQ(WorkerLinesAsked(), std::vector<std::string>{f.said});
  }
  // Enough of both but a job under way: the general line.
  r.AddWorkers(c.workers);
  r.AddMaterials(c.materials);
  p->m_Job.Set(p->m_nIndex, JOB_INSPECT, 0, 5000, 0);
  GetBar().GetMenuHost().RequestRebuild();
  Run(50);
  ASSERT_TRUE(IsDisabled(3028));
  WorkerLinesAsked().clear();
  ClickControl(3028);
  EXPECT_EQ(WorkerLinesAsked(), std::vector<std::string>{"Worker_CantRepairHouse"});
  p->m_Job.Clear();
  // Paused: a disabled press says nothing.
  WorkerLinesAsked().clear();
  hooks.nSubState = 5;
  ClickControl(3027);
  hooks.nSubState = 2;
  EXPECT_TRUE(WorkerLinesAsked().empty());
  // Another owner's lot not for sale; the worker names what is wrong.
  CMapPlot* lot = MakeOwned(0, 0);
  ASSERT_NE(lot, nullptr);
  ASSERT_EQ(PageType(), BARPAGE_PLOT);
  Move(300, 300);
  EXPECT_EQ(Status(), Local("QXS_PLOT_4"));
  WorkerLinesAsked().clear();
  ClickControl(BARCMD_PLOT_BUY);
  EXPECT_EQ(WorkerLinesAsked(), std::vector<std::string>{"Worker_LotNotForSale"});
  // The workers page: no money for a package; the worker says nothing, so the bad click sounds.
  GetBar().OpenMenu(BARPAGE_WORKERS, false);
  while (r.GetMoney() > 0) r.SpendMoney(r.GetMoney());
  GetBar().GetMenuHost().RequestRebuild();
  Run(50);
  Move(ControlAt(3004).x, kBarButtonY);
  EXPECT_EQ(Status(), Local("QXS_WORKERS_7"));
  WorkerLinesAsked().clear();
  {
    CPlayedSounds played({"GAME_BADBARBUTTONCLICK"});
    ASSERT_TRUE(played.IsReady());
    ClickControl(3004);
    EXPECT_EQ(played.Starts("GAME_BADBARBUTTONCLICK"), 1);
  }
  EXPECT_EQ(WorkerLinesAsked(), std::vector<std::string>{"Worker_CantBuyWorkers"});
  // The blueprint of a later level is locked.
  GetBar().OpenMenu(BARPAGE_BLUEPRINTS, false);
  Run(50);
  Move(ControlAt(3105).x, kBarButtonY);
  EXPECT_EQ(Status(), Local("QXS_BLUEPRINTS_6"));
  WorkerLinesAsked().clear();
  ClickControl(3105);
  EXPECT_EQ(WorkerLinesAsked(), std::vector<std::string>{"Worker_BlueprintLocked"});
}

TEST_F(BarTest, BlueprintOverviewTellsWhatCanBeDraftedNow) {
  // Level 12 opens the house blueprints of types 1 to 4.
  Play(12);
  CPlayerResources& r = GetPlayerResources();
  r.Reset();
  r.AddMoney(40000);
  r.GiveBlueprint(1);
  auto overview = [&] {
    GetBar().OpenMenu(BARPAGE_BLUEPRINTS, false);
    Move(300, 300);
    return Status();
  };
  EXPECT_EQ(overview(), Local("QXS_BLUEPRINTS_2")) << "the Rambler's is owned, the Colonial's affordable";
  r.SpendMoney(r.GetMoney());
  EXPECT_EQ(overview(), Local("QXS_BLUEPRINTS_3"));
  for (int t = 2; t <= 4; ++t) r.GiveBlueprint(t);
  EXPECT_EQ(overview(), Local("QXS_BLUEPRINTS_18")) << "every open one owned, whatever the money";
}

TEST_F(BarTest, ConstructLeadsToTheJobPage) {
  Play(4);
  GetPlayerResources().AddMoney(100000);
  CMapPlot* lot = MakeOwned(0);
  ASSERT_NE(lot, nullptr);
  ASSERT_EQ(PageType(), BARPAGE_PLOT);
  ClickControl(BARCMD_PLOT_CONSTRUCT_HOUSE);
  ASSERT_EQ(PageType(), BARPAGE_CONSTRUCT_HOUSE);
  EXPECT_EQ(ControlAt(3051).x, 407);
  EXPECT_EQ(ControlAt(BARCMD_BACK).x, 857);
  EXPECT_EQ(ImageOf(3055), "GAME_BAR_BUTTONS_VICTORIAN");
  EXPECT_NE(FindBarFrame("GAME_BAR_BUTTONS_MANSION", 1), nullptr) << "both names of type 5's button";
  // A disabled house button: the worker names what is missing, as the status line does.
  CPlayerResources& r = GetPlayerResources();
  const JobCosts c = GetConstructCosts(1);
  ASSERT_GT(c.workers, 0);
  ASSERT_GT(c.materials, 0);
  const struct {
    bool blueprint;
    int workers, materials;
    const char* said;
  } refusals[] = {
      {false, c.workers, c.materials, "Worker_CantConstructWithoutBlueprint"},
      {true, c.workers - 1, c.materials, "Worker_CantConstructWorkers"},
      {true, c.workers, c.materials - 1, "Worker_CantConstructMaterials"},
      {true, c.workers - 1, c.materials - 1, "Worker_CantConstructWorkersAndMaterials"},
  };
  for (const auto& f : refusals) {
    r.Reset();
    r.AddMoney(100000);
    r.AddWorkers(f.workers);
    r.AddMaterials(f.materials);
    if (f.blueprint) r.GiveBlueprint(1);
    GetBar().GetMenuHost().RequestRebuild();
    Run(50);
    ASSERT_TRUE(IsDisabled(3051)) << f.said;
    WorkerLinesAsked().clear();
    ClickControl(3051);
    EXPECT_EQ(WorkerLinesAsked(), std::vector<std::string>{f.said});
  }
  r.Reset();
  r.AddMoney(100000);
  r.AddWorkers(c.workers);
  r.AddMaterials(c.materials);
  r.GiveBlueprint(1);
  GetBar().GetMenuHost().RequestRebuild();
  Run(50);
  // The page is released by its own handler: the job page opens at once.
  StandInCommands().clear();
  ClickControl(3051);
  EXPECT_EQ(PageType(), BARPAGE_JOB_IN_PROGRESS);
  EXPECT_EQ(lot->m_Job.m_nKind, JOB_CONSTRUCT);
  EXPECT_EQ(Status(), "");
  ASSERT_NE(Sprite(kJobMeterId), nullptr);
  EXPECT_EQ(FrameOf(Sprite(kJobMeterId), "GAME_BAR_METERS_CONSTRUCTING"), 1);
  // Once built, the house page.
  for (int t = 0; t < 120000 && PageType() != BARPAGE_HOUSE; t += 200) Run(200);
  EXPECT_EQ(PageType(), BARPAGE_HOUSE);
  // A building for premier lots only, on a plain lot: the worker names the lot.
  Play(25);
  CMapPlot* plain = MakeOwned(0);
  ASSERT_NE(plain, nullptr);
  plain->m_nPrime = 0;
  r.Reset();
  r.AddMoney(10000000);
  r.AddWorkers(50);
  r.AddMaterials(50000);
  r.GiveBlueprint(HOUSE_MUSEUM);
  GetBar().OpenMenu(BARPAGE_CONSTRUCT_BUILDING, false);
  Run(50);
  const int nMuseum = static_cast<int>(BARCMD_CONSTRUCT_BUILDING_BASE) + HOUSE_MUSEUM;
  ASSERT_TRUE(IsDisabled(nMuseum));
  WorkerLinesAsked().clear();
  ClickControl(nMuseum);
  EXPECT_EQ(WorkerLinesAsked(), std::vector<std::string>{"Worker_CantConstructWithoutPremierLot"});
  // A tutorial level: no BACK and the first house at 446.
  Play(2);
  ASSERT_NE(MakeOwned(0), nullptr);
  GetBar().OpenMenu(BARPAGE_CONSTRUCT_HOUSE, false);
  Run(50);
  EXPECT_EQ(ControlAt(3051).x, 446);
  EXPECT_EQ(StandInGui().Find(BARCMD_BACK), nullptr);
}

}  // namespace

namespace {

TEST_F(BarTest, OfferTaxAndBankPages) {
  Play(15);
  GetPlayerResources().AddMoney(200000);
  // A buyer's offer for the player's house: ACCEPT and REJECT, the offer's status lines.
  CMapPlot* p = MakeOwned(2);
  ASSERT_NE(p, nullptr);
  p->m_House.m_nOfferPrice = 90000;
  p->m_House.m_nOfferBuyer = 0;
  p->SetState(PLOT_OFFER);
  GetMapMgr().OpenPlotMenu(p, false);
  Move(300, 300);
  ASSERT_EQ(PageType(), BARPAGE_OFFER);
  EXPECT_EQ(ControlAt(3351).x, 592);
  EXPECT_EQ(ControlAt(3352).x, 672);
  char s[256];
  FormatLocalString(s, "QXS_OFFER_3", "$90,000");
  EXPECT_EQ(Status(), s);
  ShotTo("19-offer.png");
  Move(ControlAt(3352).x, kBarButtonY);
  FormatLocalString(s, "QXS_OFFER_9", "$90,000");
  EXPECT_EQ(Status(), s);
  // Taxes due: PAY TAXES, then paid and back to the house page.
  p->SetState(PLOT_TAXES);
  GetMapMgr().OpenPlotMenu(p, false);
  Move(300, 300);
  ASSERT_EQ(PageType(), BARPAGE_TAX);
  EXPECT_EQ(ControlAt(3395).x, 625);
  EXPECT_FALSE(IsDisabled(3395));
  ShotTo("20-tax.png");
  const int nMoney = GetPlayerResources().GetMoney(), nBill = p->m_House.GetTaxBill();
  ClickControl(3395);
  EXPECT_EQ(GetPlayerResources().GetMoney(), nMoney - nBill);
  EXPECT_EQ(PageType(), BARPAGE_HOUSE);
  // The bank with its interest meter.
  CMapPlot* bank = MakeOwned(7);
  ASSERT_NE(bank, nullptr);
  ASSERT_TRUE(bank->StartInterest());
  GetBar().OpenMenu(BARPAGE_BUILDING, false);
  Move(300, 300);
  Run(2000);
  EXPECT_EQ(Status(), Local("QXS_BUILDING_1"));
  ShotTo("21-bank.png");
}

}  // namespace
