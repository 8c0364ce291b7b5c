// Stand-ins for the doors the model reaches up through (the play view, the
// play clock, the plots the resources read and the map's upcalls), whose
// answers the tests set (and, through MemoryRez.h, archive files served
// from memory).
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gameplay/core/PlayPorts.h"
#include "gameplay/map/MapUpcalls.h"
#include "gameplay/resources/PlayerResources.h"
#include "shell/gamemgr/GameMgr.h"
#include "tests/support/Guards.h"
#include "tests/support/MemoryRez.h"

class CTestHooks : public CPlayView, public CPlayClock, public CResourcePlots, public CMapUpcalls {
 public:
  CTestHooks() = default;
  ~CTestHooks() override { GetGameMgr().SetEnglish(true); }
  // The game's language: English or not (several texts in capitals).
  void SetEnglish(bool b) { GetGameMgr().SetEnglish(b); }

  int GetPlaySubState() const override { return nSubState; }
  bool IsDebugSpeedUp() const override { return bSpeedUp; }
  bool IsTutorialRunning() const override { return bTutorial; }
  int GetBusyWorkers() const override { return nBusyWorkers; }
  bool PlayerHasWorkingType(int nType) const override {
    for (int n : workingTypes)
      if (n == nType) return true;
    return false;
  }
  void DelayMarketEvents(int nMs) override { nRaisedTo = nMs; }
  int GetBarPage() const override { return nBarPage; }
  void FlashBarTab(int nTab) override { flashedTabs.push_back(nTab); }
  void RefreshBar(int nWhat) override {
    if (nWhat & BAR_REDRAW) ++nBarRedraws;
  }

  int nSubState = 2;
  bool bSpeedUp = false;
  bool bTutorial = false;
  int nBusyWorkers = 0;
  std::vector<int> workingTypes;
  int nRaisedTo = 0;
  int nBarPage = 0;
  std::vector<int> flashedTabs;
  int nBarRedraws = 0;

 private:
  HostGuard<CPlayView> m_ViewGuard{GetPlayView, SetPlayView, this};
  HostGuard<CPlayClock> m_ClockGuard{GetPlayClock, SetPlayClock, this};
  HostGuard<const CResourcePlots> m_PlotsGuard{GetResourcePlots, SetResourcePlots, this};
  HostGuard<CMapUpcalls> m_UpcallsGuard{GetMapUpcalls, SetMapUpcalls, this};
};
