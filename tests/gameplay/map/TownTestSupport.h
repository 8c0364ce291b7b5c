// A small town for the map, job, event and goal tests: plots and layout
// files served from memory, the play view and clock of a running level, and
// the engine its model shows itself in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gameplay/core/PlayStats.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/HouseLogics.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/market/MapUpcalls.h"
#include "gameplay/market/MarketEvents.h"
#include "gameplay/people/Person.h"
#include "gameplay/people/Talks.h"
#include "gameplay/resources/PlayerResources.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/users/UserList.h"
#include "tests/gameplay/GameplayTestSupport.h"
#include "tests/support/Guards.h"
#include "tests/support/LogicHost.h"
#include "tests/support/SpriteEngine.h"
#include "zuv32/libs/Sprites/Sprite.h"

// What a town's model does on screen, kept where the game keeps it: a sprite
// engine whose logic names do nothing (the sprites stay as the model made
// them; a test registers real logics over them), the mayor's lines asked
// for (he takes them while bMayorTakes) and a map picture that loads while
// bPicture.
class CTownStage : public TestSpriteEngine<> {
 public:
  CTownStage() : TestSpriteEngine(true) {
    links.m_bInitialised = true;
    for (const char* s : kLogicNames) logics.RegisterLogic(Idle, s, 0);
    for (int i = 0; i < HSPR_COUNT; ++i) logics.RegisterLogic(Idle, GetHouseSpriteKind(i)->sLogic, 0);
    SetMapPictureLoader([](const char*) { return Current()->bPicture; });
    CPerson::SetTalkFinder(FindTalk);
    CPerson::SetBubbleDrawer([](const CPerson&) { return true; });
    GetMayor().m_nKind = PERSON_MAYOR_FIRST;
    Current() = this;
  }
  ~CTownStage() {
    Current() = nullptr;
    mgr.Clear();
    GetMayor() = CPerson();
    CPerson::SetTalkFinder(nullptr);
    CPerson::SetBubbleDrawer(nullptr);
    SetMapPictureLoader(nullptr);
  }
  CTownStage(const CTownStage&) = delete;
  CTownStage& operator=(const CTownStage&) = delete;

  // The live sprites in the order made: "id:logic" of those without a plot,
  // "plot:id:z:logic" of those with one.
  std::vector<std::string> Sprites() const { return Listed(false); }
  std::vector<std::string> PlotSprites() const { return Listed(true); }
  // The live sprites of the logic, and their start timers in the order made.
  int Count(const char* sLogic) const { return static_cast<int>(Timers(sLogic).size()); }
  std::vector<int> Timers(const char* sLogic) const {
    std::vector<int> out;
    for (const CSprite* p : Made())
      if (logics.FindLogicName(&p->m_Logic) == sLogic) out.push_back(static_cast<int>(p->m_Logic.m_nTimer));
    return out;
  }
  // Serials of the sprites removed (deleted at the end of the frame), in serial order.
  std::vector<int32_t> Removed() const {
    std::vector<int32_t> out;
    for (const CSprite* p : All())
      if (p->HasObjectFlags(OBJ_FLAG_DELETE)) out.push_back(p->m_nSerial);
    return out;
  }
  // The mayor free for the next line.
  void FreeMayor() { GetMayor().m_bShowing = false; }

  bool bPicture = true;
  bool bMayorTakes = true;
  std::vector<std::string> said;

 private:
  static constexpr const char* kLogicNames[] = {"PlotSelectionLogic",
                                                "PlotHoverLogic",
                                                "PlotHardhatDriveLogic",
                                                "PlotFireworkLogic",
                                                "PlotStarLogic",
                                                "PlotGlowLogic",
                                                "PlotSoldAniLogic",
                                                "PlotCollectRentAniLogic",
                                                "PlotCompoundAniLogic",
                                                "AniAlphaForwardCustomLogic",
                                                "HouseAddValueToEarningsLogic",
                                                "GoalMiniLogic",
                                                "GoalMiniBarLogic"};
  static int Idle(CSprite*) { return 0; }
  static CTownStage*& Current() {
    static CTownStage* s = nullptr;
    return s;
  }
  static CTalk* FindTalk(const char* sName) {
    CTownStage* stage = Current();
    stage->said.push_back(sName);
    if (!stage->bMayorTakes) return nullptr;
    static CTalk s_Talk;
    s_Talk.m_lines = {TalkLine{"A line", 0}};
    s_Talk.m_nLineCount = 1;
    s_Talk.m_nNextLine = 0;
    s_Talk.m_sName = sName;
    return &s_Talk;
  }
  std::vector<const CSprite*> All() const {
    std::vector<const CSprite*> v(mgr.GetList().begin(), mgr.GetList().end());
    std::sort(v.begin(), v.end(), [](const CSprite* a, const CSprite* b) { return a->m_nSerial < b->m_nSerial; });
    return v;
  }
  std::vector<const CSprite*> Made() const {
    std::vector<const CSprite*> v;
    for (const CSprite* p : All())
      if (!p->HasObjectFlags(OBJ_FLAG_DELETE)) v.push_back(p);
    return v;
  }
  std::vector<std::string> Listed(bool bPlots) const {
    std::vector<std::string> out;
    for (const CSprite* p : Made()) {
      const CMapPlot* plot = GetSpritePlot(const_cast<CSprite*>(p));
      if ((plot != nullptr) != bPlots) continue;
      const std::string sLogic = logics.FindLogicName(&p->m_Logic);
      out.push_back(plot ? std::to_string(plot->m_nIndex) + ":" + std::to_string(p->GetId()) + ":" +
                               std::to_string(p->m_nZ) + ":" + sLogic
                         : std::to_string(p->GetId()) + ":" + sLogic);
    }
    return out;
  }
  HostGuard<CEngineLinks> m_EngineGuard{GetGameEngine, SetGameEngine, &links};
};

// The play view and clock of a running level, with the map's own answers to
// the resources and the model's to the map installed as the game does.
class CTownHooks : public CPlayView, public CPlayClock {
 public:
  int GetPlaySubState() const override { return nSubState; }
  bool IsDebugSpeedUp() const override { return false; }
  bool IsTutorialRunning() const override { return false; }
  int GetBarPage() const override { return nBarPage; }
  void RefreshBar(int nWhat) override {
    if (nWhat & BAR_REDRAW) ++nBarRedraws;
    if (nWhat & BAR_REBUILD) ++nRebuilds;
  }
  void OpenBarPage(int nPage, bool) override { pages.push_back(nPage); }
  int GetLevelTime() const override { return nLevelTime; }
  bool HasMailForLevel() const override { return bMail; }
  int nSubState = 2;
  int nBarPage = 0;
  int nBarRedraws = 0, nRebuilds = 0;
  std::vector<int> pages;
  int nLevelTime = 1000000;
  bool bMail = false;

 private:
  HostGuard<CPlayView> m_ViewGuard{GetPlayView, SetPlayView, this};
  HostGuard<CPlayClock> m_ClockGuard{GetPlayClock, SetPlayClock, this};
  HostGuard<const CResourcePlots> m_PlotsGuard{GetResourcePlots, SetResourcePlots, &GetMapResourcePlots()};
  HostGuard<CMapUpcalls> m_UpcallsGuard{GetMapUpcalls, SetMapUpcalls, &GetModelMapUpcalls()};
};

// A plots file of n plots in a row (x = 60 + 150 i, y = 200), optional
// prime values, and a layout with the given player and city counts by type.
inline std::string MakePlotsFile(int n, const std::vector<int>& primes = {}) {
  std::string s = "[Plots]\nNumPlots=" + std::to_string(n) + "\n";
  for (int i = 1; i <= n; ++i) {
    s += "[Plot " + std::to_string(i) + "]\nxMap=" + std::to_string(60 + 150 * ((i - 1) % 6)) +
         "\nyMap=" + std::to_string(120 + 120 * ((i - 1) / 6)) + "\n";
    if (i - 1 < static_cast<int>(primes.size())) s += "Prime=" + std::to_string(primes[i - 1]) + "\n";
  }
  return s;
}

inline std::string MakeLayoutFile(const std::vector<std::pair<int, int>>& player,
                                  const std::vector<std::pair<int, int>>& city) {
  std::string s = "[Player Plots]\n";
  for (auto [t, n] : player) s += "HouseModel" + std::to_string(t) + "=" + std::to_string(n) + "\n";
  s += "[Game Plots]\n";
  for (auto [t, n] : city) s += "HouseModel" + std::to_string(t) + "=" + std::to_string(n) + "\n";
  return s;
}

class TownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    map.SetFileSource(&rez);
    GetLevelMgr().SetFileSource(&rez);
    GetGoalMgr().SetFileSource(&rez);
    LoadLevel(12, 0);
    GetGameStats().Reset();
    GetLevelStats().Reset();
    GetPlayerResources().Reset();
    GetMarketEvents().Clear();
    GetUserList().GetCurrentUser() = CUser();
    SetFrameDelta(0);
  }
  void TearDown() override {
    GetGoalMgr().Clear();
    map.Reset();
    map.SetFileSource(nullptr);
    GetLevelMgr().SetFileSource(nullptr);
    GetGoalMgr().SetFileSource(nullptr);
    SetFrameDelta(0);
  }
  void LoadLevel(int nLevel, int nMode) { GetLevelMgr().Load(nLevel, nMode); }
  // Builds a town of n plots from the given layout.
  bool Build(int n, const std::vector<std::pair<int, int>>& player, const std::vector<std::pair<int, int>>& city,
             const std::vector<int>& primes = {}) {
    rez.Add("MAPS_PLOTS_T.QXF", MakePlotsFile(n, primes));
    rez.Add("MAPS_LAYOUTS_T.QXF", MakeLayoutFile(player, city));
    return map.Build("Normal", "Level01", "T", "T");
  }
  // The first plot of the type and owner.
  CMapPlot* Find(int nType, int nOwner) {
    for (int i = 0; i < map.GetPlotCount(); ++i)
      if (map.GetPlot(i)->m_House.m_nType == nType && map.GetPlot(i)->m_House.m_nOwner == nOwner) return map.GetPlot(i);
    return nullptr;
  }
  // Runs frames of nMs each.
  void Run(int nFrames, int nMs) {
    SetFrameDelta(nMs);
    for (int i = 0; i < nFrames; ++i) map.Tick();
  }
  CPlayerResources& Res() { return GetPlayerResources(); }

  CMemoryRez rez;
  CTownHooks hooks;
  CTownStage stage;
  CMapMgr& map = GetMapMgr();
};

// A logic host for the length of a scope: its clock, and the commands posted.
struct ScopedLogicHost : TestLogicHost {
  ScopedLogicHost() = default;
  ScopedLogicHost(const ScopedLogicHost&) = delete;
  ScopedLogicHost& operator=(const ScopedLogicHost&) = delete;
  HostGuard<CLogicHost> guard{GetLogicHost, SetLogicHost, this};
};
