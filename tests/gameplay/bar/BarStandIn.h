// A play screen stand-in for the bar: the game started in process, a
// screen of type PLAY that sets up a level's map and resources, inits the
// bar, routes the mouse to its GUI list and the map, hands the bar's
// commands to the bar and runs the bar each frame, as the play screen does.
#pragma once

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/GameplayInstall.h"
#include "gameplay/bar/Bar.h"
#include "gameplay/bar/BarPages.h"
#include "gameplay/core/PlayPorts.h"
#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/goals/GoalMiniBar.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/HouseLogics.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/people/Person.h"
#include "gameplay/people/Talks.h"
#include "gameplay/resources/PlayerResources.h"
#include "shell/logics/GenericLogics.h"
#include "shell/text/LocalText.h"
#include "tests/screens/game_fixture.h"
#include "tests/support/Guards.h"
#include "tests/support/Shot.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"
#include "zuv32/libs/Sprites/Sprite.h"

// The play view and clock as the play screen gives them.
class CBarStandInHooks : public CPlayView, public CPlayClock {
 public:
  int GetPlaySubState() const override { return nSubState; }
  bool IsTutorialRunning() const override { return bTutorial; }
  CQorGuiMgr* GetGuiList() const override { return pGui; }
  int GetBarPage() const override { return GetBar().GetMenuHost().GetPageType(); }
  void FlashBarTab(int n) override { GetBar().FlashPurchaseTab(n); }
  void RefreshBar(int nWhat) override {
    if (nWhat & BAR_REDRAW) GetBar().Redraw();
    if (nWhat & BAR_REBUILD) GetBar().GetMenuHost().RequestRebuild();
  }
  void OpenBarPage(int nPage, bool bPosted) override { GetBar().OpenMenu(nPage, bPosted); }
  // The level's time left, when a test sets it; the game clock otherwise.
  int GetLevelTime() const override {
    if (!nRemaining) return CPlayClock::GetLevelTime();
    return GetLevelMgr().GetInfo().LevelTimeSecs * 1000 - *nRemaining;
  }
  int nSubState = 2;
  bool bTutorial = false;
  CQorGuiMgr* pGui = nullptr;
  std::optional<int> nRemaining;
};

// The worker's talks asked for by name, kept by a talk finder in front of
// the library's; he says none of them, so that he is never busy with one
// (the mayor's go to the library).
inline std::vector<std::string>& WorkerLinesAsked() {
  static std::vector<std::string> s;
  return s;
}
inline CTalk* StandInFindTalk(const char* sName) {
  if (sName && std::strncmp(sName, "Worker_", 7) == 0) {
    WorkerLinesAsked().push_back(sName);
    return nullptr;
  }
  return GetTalkLibrary().FindTalk(sName);
}

class CBarSoundLog : public CBarSounds {
 public:
  void StartLoop(const char* s) override { log.push_back(std::string("start ") + s + " 0>100 500"); }
  void StopLoop(const char* s, int nMs) override {
    log.push_back(std::string("stop ") + s + " >0 " + std::to_string(nMs));
  }
  std::vector<std::string> log;
};

// Every command the stand-in screen was offered, in order.
inline std::vector<std::pair<int, int>>& StandInCommands() {
  static std::vector<std::pair<int, int>> s;
  return s;
}

inline CQorGuiMgr& StandInGui() {
  static CQorGuiMgr s_Gui;
  return s_Gui;
}

struct StandInLevel {
  int nLevel = 4;
  int nMode = 0;
};
inline StandInLevel& StandInLevelToPlay() {
  static StandInLevel s;
  return s;
}

class CBarStandInState : public CGameState {
 public:
  bool Init(int nType, int a, int b, int c) override {
    const bool ok = CGameState::Init(nType, a, b, c);
    CQorGuiMgr& gui = StandInGui();
    gui.RemoveAll();
    gui.Init(GetGameMainWindow(), nullptr);
    const StandInLevel& lv = StandInLevelToPlay();
    GetLevelMgr().Load(lv.nLevel, lv.nMode);
    const LevelInfo& info = GetLevelMgr().GetInfo();
    CPlayerResources& r = GetPlayerResources();
    r.Reset();
    r.AddMoney(info.PlayerStartMoney);
    r.AddWorkers(info.PlayerStartWorkers);
    r.AddMaterials(info.PlayerStartMaterials);
    for (int t = 1; t <= info.startBlueprints; ++t) r.GiveBlueprint(t);
    r.StartRentTimer();
    GetMapMgr().Reset();
    bBuilt = GetMapMgr().Build(info.houseModelSet, info.mapPicture, info.plotsFile, info.layoutFile);
    GetGoalMgr().Setup();
    for (int i = 0; i < kLevelGoals; ++i) {
      int nKind = 0, n1 = 0, n2 = 0;
      if (GetLevelMgr().GetGoal(i, nKind, n1, n2)) GetGoalMgr().Add(nKind, n1, n2);
    }
    GetGoalMgr().SetupTriggers();
    GetMapMgr().Show(true);
    bBarOk = GetBar().Init(GetBar().GetMode());
    if (!GetLevelMgr().IsTutorialLevel()) GetBar().OpenMenu(BARPAGE_MONEY, false);
    return ok;
  }
  void Term() override {
    GetBar().Term();
    StandInGui().RemoveAll();
    GetGoalMgr().Clear();
    GetMapMgr().Reset();
    CGameState::Term();
  }
  bool Frame() override {
    GetMapMgr().Tick();
    GetMapMgr().TickResources();
    GetBar().Update();
    StandInGui().Update();
    StandInGui().Draw(false);
    const bool ok = CGameState::Frame();
    GetLogicValues().dwInputFlags = 0;
    return ok;
  }
  bool OnCommand(int, int nId, LPARAM lParam) override {
    StandInCommands().emplace_back(nId, static_cast<int>(lParam));
    if (nId == kCmdBarOpenPage) return GetBar().OpenMenu(static_cast<int>(lParam), false), true;
    if (nId == kCmdBarCycleMode) return GetBar().CycleMode(), true;
    if (nId >= BARCMD_FIRST && nId <= BARCMD_LAST) return GetBar().HandleCommand(nId);
    return false;
  }
  bool OnMouseMove(WPARAM k, int x, int y) override {
    StandInGui().OnMouseMove(static_cast<DWORD>(k), x, y);
    GetMapMgr().OnMouseMove(x, y);
    return true;
  }
  bool OnLButtonDown(WPARAM k, int x, int y) override {
    GetLogicValues().dwInputFlags |= LOGIC_INPUT_LBUTTON;
    if (StandInGui().OnLButtonDown(static_cast<DWORD>(k), x, y)) return true;
    if (y < 600) GetMapMgr().OnClick(x, y);
    return true;
  }
  bool OnLButtonUp(WPARAM k, int x, int y) override { return StandInGui().OnLButtonUp(static_cast<DWORD>(k), x, y); }
  bool bBuilt = false;
  bool bBarOk = false;
};

inline CGameState* MakeBarStandIn() { return new CBarStandInState(); }

class BarFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    InstallGameplayHooks();
    hooks.pGui = &StandInGui();
    viewGuard.emplace(GetPlayView, SetPlayView, &hooks);
    clockGuard.emplace(GetPlayClock, SetPlayClock, &hooks);
    WorkerLinesAsked().clear();
    CPerson::SetTalkFinder(StandInFindTalk);
    GetWorker().SetKind(PERSON_WORKER, false);
    soundsGuard.emplace(GetBarSounds, SetBarSounds, &sounds);
  }
  void TearDown() override {
    if (started) GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0);
    GetBar().Term();
    soundsGuard.reset();
    CPerson::SetTalkFinder(nullptr);
    GetWorker() = CPerson();
    viewGuard.reset();
    clockGuard.reset();
    GameFixture::TearDown();
  }
  // The game on the stand-in play screen of a level.
  void Play(int nLevel, int nMode = 0) {
    StandInLevelToPlay() = {nLevel, nMode};
    RegisterStateMaker(STATE_PLAY, MakeBarStandIn);
    if (!started) {
      ASSERT_TRUE(Start());
      // The gameplay's logics over their placeholders (the start-up hook
      // chain is installed once per process).
      CLogicMgr* pLogics = GetZuvEngine().GetLogicMgr();
      ASSERT_NE(pLogics, nullptr);
      AddGameplayEffectLogics(pLogics);
      AddGoalMiniBarLogics(*pLogics);
      AddHouseLogics(pLogics);
      ASSERT_TRUE(AddBarLogics(*pLogics));
    }
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0));
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_PLAY, 0, 0, 0));
    auto* s = CurrentAs<CBarStandInState>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->bBuilt);
    ASSERT_TRUE(s->bBarOk);
    Run(400);
    StandInCommands().clear();
  }
  // One frame without dispatching the messages it posts.
  void Frame() {
    Dispatch();
    qwin::AdvanceVirtualClock(16);
    GetGameMgr().Frame();
  }
  // The player's plot i made a house (or building) of the type, selected, its page open.
  CMapPlot* MakeOwned(int nType, int nOwner = 1) {
    CMapPlot* p = nullptr;
    for (int i = 0; i < GetMapMgr().GetPlotCount() && !p; ++i)
      if (!GetMapMgr().GetPlot(i)->HasJob()) p = GetMapMgr().GetPlot(i);
    if (!p) return nullptr;
    p->m_House.Set(p->m_nIndex, nType, nOwner);
    p->SetState(PLOT_NORMAL);
    GetMapMgr().SelectPlot(p);
    GetMapMgr().OpenPlotMenu(p, false);
    Run(50);
    return p;
  }
  // The image set name of a bar button.
  static std::string ImageOf(int nId) {
    auto* b = dynamic_cast<CQorGuiSpriteButton*>(StandInGui().Find(nId));
    CSprite* s = b ? b->GetSprite() : nullptr;
    return (s && s->m_pImageSet) ? s->m_pImageSet->GetSetName() : std::string();
  }
  static std::string Local(const char* sKey) {
    char s[512];
    GetLocalString(sKey, s, sizeof s, "");
    return s;
  }
  static std::string Status() {
    const CBarMenuBase* p = GetBar().GetMenuHost().GetPage();
    return p ? p->GetStatusText() : std::string();
  }
  void Move(int x, int y) {
    qwin::InjectMouseMove(x, y);
    Run(50);
  }
  void Click(int x, int y) {
    qwin::InjectMouseMove(x, y);
    Run(32);
    qwin::InjectMouseButton(0, true, x, y);
    Run(32);
    qwin::InjectMouseButton(0, false, x, y);
    Run(100);
  }
  // The centre of a bar control, or (-1, -1).
  static POINT ControlAt(int nId) {
    const CQorGuiControl* c = StandInGui().Find(nId);
    return c ? POINT{c->GetCenterX(), c->GetCenterY()} : POINT{-1, -1};
  }
  void ClickControl(int nId) {
    const POINT p = ControlAt(nId);
    ASSERT_GE(p.x, 0) << "no control " << nId;
    Click(p.x, p.y);
  }
  static bool IsDisabled(int nId) {
    const CQorGuiControl* c = StandInGui().Find(nId);
    return c && c->HasFlags(QORGUI_DISABLED);
  }
  static int PageType() { return GetBar().GetMenuHost().GetPageType(); }
  // Where a click selects the plot.
  static POINT PlotPoint(const CMapPlot& p) {
    int w = 140, h = 140, off = 0;
    GetHouseSpriteBox(p.GetShownType(), w, h, off);
    return POINT{p.m_nX, p.m_nY + off};
  }
  void ClickPlot(const CMapPlot& p) {
    const POINT pt = PlotPoint(p);
    Click(pt.x, pt.y);
  }
  // The first plot of an owner and type.
  static CMapPlot* FindPlot(int nOwner, int nType) {
    CMapMgr& m = GetMapMgr();
    for (int i = 0; i < m.GetPlotCount(); ++i)
      if (m.GetPlot(i)->m_House.m_nOwner == nOwner && m.GetPlot(i)->m_House.m_nType == nType) return m.GetPlot(i);
    return nullptr;
  }
  static void ShotTo(const std::string& sName) {
    const std::filesystem::path dir = ShotFolder() / "bar";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(qwin::SaveLastFrameAsPng((dir / sName).string().c_str())) << sName;
  }

  CBarStandInHooks hooks;
  CBarSoundLog sounds;
  std::optional<HostGuard<CPlayView>> viewGuard;
  std::optional<HostGuard<CPlayClock>> clockGuard;
  std::optional<HostGuard<CBarSounds>> soundsGuard;
};
