// The tutorial over the real game: the bar's stand-in play screen of a
// level with a small town of its own (plots served from memory), the mayor
// and the worker taking every line, and the lines of what the tutorial did
// to the game, as the tutorial's world tells them.
#pragma once

#include <string>
#include <vector>

#include "gameplay/core/PlayStats.h"
#include "gameplay/houses/HouseJob.h"
#include "gameplay/map/MapPlot.h"
#include "gameplay/people/Person.h"
#include "gameplay/people/Talks.h"
#include "gameplay/tutorial/Tutorial.h"
#include "gameplay/tutorial/TutorialWorld.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/users/UserList.h"
#include "tests/gameplay/GameplayTestSupport.h"
#include "tests/gameplay/bar/BarStandIn.h"
#include "tests/support/MemoryRez.h"

// What stands on one plot of the town, and where (0: in a row).
struct TownPlot {
  int state = PLOT_NORMAL;
  int owner = 0;  // 1 the player, 0 the city
  int type = 0;   // 0 an empty lot
  int x = 0, y = 0;
};

inline TownPlot Plot(int state, int owner, int type) { return TownPlot{state, owner, type}; }

class TutorialTown : public BarFixture {
 protected:
  using Lines = std::vector<std::string>;

  void SetUp() override {
    BarFixture::SetUp();
    SetTutorialActionWatch([this](const std::string& s) { log.push_back(s); });
    GetTutorial().Clear();
  }
  void TearDown() override {
    GetTutorial().Clear();
    CTutorial::RemoveArrows();
    SetTutorialActionWatch(nullptr);
    GetMapMgr().SetFileSource(nullptr);
    CPerson::SetBubbleDrawer(nullptr);
    GetMayor() = CPerson();
    SetFrameDelta(0);
    BarFixture::TearDown();
  }

  // The game on level n's play screen with the tutorial started there: every
  // once-per-player hint given already, the level 20 s in of its 600, the
  // mayor idle for 6 s.
  void Start(int nLevel, int nMode = 0) {
    GetMapMgr().SetFileSource(nullptr);  // the level's own town first
    Play(nLevel, nMode);
    ASSERT_TRUE(AddTutorialLogics(GetZuvEngine().GetLogicMgr()));
    CPerson::SetTalkFinder(OneLineTalk);
    CPerson::SetBubbleDrawer([](const CPerson&) { return true; });
    GetMayor().SetKind(PERSON_MAYOR_FIRST, false);
    GetWorker().SetKind(PERSON_WORKER, false);
    for (int& t : User().m_nTip) t = 1;
    User().m_nCareerEarnings = 0;
    GetLevelMgr().GetInfo().LevelTimeSecs = 600;
    hooks.nLevelTime = 20000;
    SetFrameDelta(16);
    GetTutorial().Clear();
    GetTutorial().Init();
    GetTutorial().SetLevel(nLevel);
    Quiet();
    log.clear();
  }

  // The map made again of these plots: in a row 150 apart unless placed.
  void Town(const std::vector<TownPlot>& plots) {
    std::string s = "[Plots]\nNumPlots=" + std::to_string(plots.size()) + "\n";
    for (size_t i = 0; i < plots.size(); ++i) {
      const int x = plots[i].x ? plots[i].x : 100 + 150 * static_cast<int>(i);
      const int y = plots[i].y ? plots[i].y : 300;
      s += "[Plot " + std::to_string(i + 1) + "]\nxMap=" + std::to_string(x) + "\nyMap=" + std::to_string(y) + "\n";
    }
    rez.Add("MAPS_PLOTS_TUT.QXF", s);
    rez.Add("MAPS_LAYOUTS_TUT.QXF", "[Player Plots]\n[Game Plots]\nHouseModel0=" + std::to_string(plots.size()) + "\n");
    CMapMgr& map = GetMapMgr();
    map.SetFileSource(&rez);
    const LevelInfo& info = GetLevelMgr().GetInfo();
    ASSERT_TRUE(map.Build(info.houseModelSet, info.mapPicture, "TUT", "TUT"));
    for (size_t i = 0; i < plots.size(); ++i) SetPlot(static_cast<int>(i), plots[i]);
    map.Show(true);
  }
  CMapPlot& At(int i) {
    CMapPlot* p = GetMapMgr().GetPlot(i);
    EXPECT_NE(p, nullptr) << i;
    return p ? *p : GetMapMgr().GetPlot(0)[0];
  }
  // What stands on plot i; no job, just come into its state.
  void SetPlot(int i, const TownPlot& t) {
    CMapPlot& p = At(i);
    p.m_House.Set(i, t.type, t.owner);
    p.m_nState = t.state;
    p.m_nMsInState = 0;
    p.m_Job = CHouseJob();
  }
  // A job of the kind running on plot i, this far done.
  void Job(int i, int nKind, int nPercent) {
    CHouseJob& j = At(i).m_Job;
    j.m_nKind = nKind;
    j.m_bRunning = true;
    j.m_nDurationMs = 100000;
    j.m_nElapsedMs = nPercent * 1000;
  }
  // Plot i selected (-1: none).
  void Select(int i) {
    if (i < 0)
      GetMapMgr().DeselectPlot();
    else
      GetMapMgr().SelectPlot(&At(i));
  }
  // The bar's page n open (0 closed).
  void Page(int n) {
    if (n)
      GetBar().OpenMenu(n, false);
    else
      GetBar().CloseMenu();
  }
  // The mouse over the open page's control (0: off the bar).
  void Hover(int nId) {
    const POINT at = nId ? ControlAt(nId) : POINT{700, 300};
    ASSERT_GE(at.x, 0) << nId;
    hooks.cursor = at;
    CBarMenuBase* page = GetBar().GetMenuHost().GetPage();
    ASSERT_NE(page, nullptr);
    page->UpdateHover();
  }

  // Materials on their way, or handed out.
  void Deliver(bool bOnTheirWay) {
    CPlayerResources& r = GetPlayerResources();
    if (bOnTheirWay) {
      r.AddMoney(100000);
      ASSERT_TRUE(r.BuyMaterials(0) || r.BuyMaterials(1));
      return;
    }
    SetFrameDelta(600000);
    r.AdvanceTimers();
    r.FinishPurchases(false);
    SetFrameDelta(16);
    EXPECT_FALSE(r.GetDeliveryTimer().active);
  }

  // The mayor silent and idle long enough for any wait up to 6 s.
  static void Quiet() {
    CPerson& m = GetMayor();
    m.m_bShowing = false;
    m.m_nIdleTime = 6001;
    m.m_nLineStart = static_cast<int32_t>(GetGameTime());
  }
  // The mayor's line showing for nMs.
  static void LineMs(int nMs) {
    CPerson& m = GetMayor();
    m.m_bShowing = true;
    m.m_nLineStart = static_cast<int32_t>(GetGameTime()) - nMs;
  }
  static CUser& User() { return GetUserList().GetCurrentUser(); }

  // One tick of the tutorial: what it did.
  Lines Tick() {
    log.clear();
    GetTutorial().Tick();
    return Take();
  }
  Lines Take() {
    Lines v;
    v.swap(log);
    return v;
  }

  CMemoryRez rez;
  Lines log;
};
