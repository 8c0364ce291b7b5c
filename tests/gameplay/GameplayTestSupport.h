// Play hooks whose answers the tests set (and, through MemoryRez.h, archive
// files served from memory).
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gameplay/core/PlayHooks.h"
#include "tests/support/MemoryRez.h"

class CTestHooks : public CPlayHooks {
 public:
  CTestHooks() { SetPlayHooks(this); }
  ~CTestHooks() override { SetPlayHooks(nullptr); }

  int GetPlaySubState() const override { return nSubState; }
  bool IsDebugSpeedUp() const override { return bSpeedUp; }
  bool IsTutorialRunning() const override { return bTutorial; }
  bool IsEnglish() const override { return bEnglish; }
  bool IsPlotPrime(int nPlot) const override { return nPlot == nPrimePlot; }
  bool IsPlotSelected(int nPlot) const override { return nPlot == nSelectedPlot; }
  int GetBusyWorkers(int) const override { return nBusyWorkers; }
  bool PlayerHasWorkingType(int nType) const override {
    for (int n : workingTypes)
      if (n == nType) return true;
    return false;
  }
  int GetTotalRent() const override { return nTotalRent; }
  void ShowCollectRent() override { ++nCollectRent; }
  void ShowCompound(int nPlot) override { compounds.push_back(nPlot); }
  void RaiseEventCountdowns(int nMs) override { nRaisedTo = nMs; }
  int GetBarPage() const override { return nBarPage; }
  void FlashBarTab(int nTab) override { flashedTabs.push_back(nTab); }
  void FlagBarRedraw() override { ++nBarRedraws; }
  void PlaySound(const char* sName) override { sounds.push_back(sName); }

  int nSubState = 2;
  bool bSpeedUp = false;
  bool bTutorial = false;
  bool bEnglish = true;
  int nPrimePlot = -1;
  int nSelectedPlot = -1;
  int nBusyWorkers = 0;
  std::vector<int> workingTypes;
  int nTotalRent = 0;
  int nCollectRent = 0;
  std::vector<int> compounds;
  int nRaisedTo = 0;
  int nBarPage = 0;
  std::vector<int> flashedTabs;
  int nBarRedraws = 0;
  std::vector<std::string> sounds;
};
