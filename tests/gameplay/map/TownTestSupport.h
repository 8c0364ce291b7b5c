// A small town for the map, job, event and goal tests: plots and layout
// files served from memory, the play view and clock of a running level, and a play
// screen stand-in that records what was asked of it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gameplay/core/PlayStats.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/MapHost.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/market/MapUpcalls.h"
#include "gameplay/market/MarketEvents.h"
#include "gameplay/resources/PlayerResources.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/users/UserList.h"
#include "tests/gameplay/GameplayTestSupport.h"

class CFakeMapHost : public CMapHost {
 public:
  CFakeMapHost() { SetMapHost(this); }
  ~CFakeMapHost() override { SetMapHost(nullptr); }

  void OpenBarMenu(int nPage, bool) override { pages.push_back(nPage); }
  void RequestBarRebuild() override { ++nRebuilds; }
  bool LoadMapPicture(const char*) override { return bPicture; }
  bool CreateSprite(int32_t nId, int, int, int, const char* sLogic) override {
    sprites.push_back(std::to_string(nId) + ":" + sLogic);
    return true;
  }
  int32_t CreatePlotSprite(CMapPlot& plot, int32_t nId, int, int, int z, const char* sLogic) override {
    plotSprites.push_back(std::to_string(plot.m_nIndex) + ":" + std::to_string(nId) + ":" + std::to_string(z) + ":" +
                          sLogic);
    return ++nLastSerial;
  }
  void RemoveSpriteBySerial(int32_t nSerial) override { removedSerials.push_back(nSerial); }
  void SendTruck(const CMapPlot&, int, bool, int nDelayMs) override { truckDelays.push_back(nDelayMs); }
  void ShowFireworks(const CMapPlot&, int nCount) override { nFireworks = nCount; }
  void ShowUpgradeStars(const CMapPlot&, int nCount) override { nStars = nCount; }
  void ShowSold(const CMapPlot&) override { ++nSold; }
  bool MayorSay(const char* sLine, int) override {
    said.push_back(sLine);
    return bMayorTakes;
  }
  bool HasMailForLevel() const override { return bMail; }
  int GetLevelTime() const override { return nLevelTime; }
  bool SetGoalsLabel(const char* s, int nSize) override {
    sLabel = s;
    nLabelSize = nSize;
    return true;
  }
  void PostCommand(int32_t nId, int32_t) override { commands.push_back(nId); }

  bool bPicture = true;
  bool bMayorTakes = true;
  bool bMail = false;
  int nLevelTime = 1000000;
  std::vector<int> pages, truckDelays, commands;
  std::vector<std::string> sprites, said, plotSprites;
  std::vector<int32_t> removedSerials;
  int32_t nLastSerial = 0;
  int nRebuilds = 0, nFireworks = 0, nStars = 0, nSold = 0;
  std::string sLabel;
  int nLabelSize = 0;
};

// The play view and clock of a running level, with the map's own answers to
// the resources and the model's to the map installed as the game does.
class CTownHooks : public CPlayView, public CPlayClock {
 public:
  CTownHooks() {
    SetPlayView(this);
    SetPlayClock(this);
    SetResourcePlots(&GetMapResourcePlots());
    SetMapUpcalls(&GetModelMapUpcalls());
  }
  ~CTownHooks() override {
    SetPlayView(nullptr);
    SetPlayClock(nullptr);
    SetResourcePlots(nullptr);
    SetMapUpcalls(nullptr);
  }
  bool IsDebugSpeedUp() const override { return false; }
  bool IsTutorialRunning() const override { return false; }
  int GetBarPage() const override { return nBarPage; }
  void FlagBarRedraw() override { ++nBarRedraws; }
  void ShowCompound(int nPlot) override { compounds.push_back(nPlot); }
  int nSubState = 2;
  SubStateInFront logicHost{nSubState};  // the sub-state the logics and the model read
  int nBarPage = 0;
  int nBarRedraws = 0;
  std::vector<int> compounds;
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
  CFakeMapHost host;
  CMapMgr& map = GetMapMgr();
};
