// What the model's records ask of the rest of the play screen (the map, the
// bar, the market events, the tutorial, sounds and keys). The play screen
// installs its own; the default answers for an empty town: no plots, no bar,
// no tutorial.
#pragma once

#include "platform/core/wintypes.h"
class CQorGuiMgr;

class CPlayHooks {
 public:
  virtual ~CPlayHooks() = default;

  // The play state's current sub-state (2 = the level runs).
  virtual int GetPlaySubState() const;
  // The developer switch is on and Space is held: jobs and timers run faster.
  virtual bool IsDebugSpeedUp() const;
  virtual bool IsTutorialRunning() const { return false; }
  // The game's language is English: several texts show in capitals.
  virtual bool IsEnglish() const;

  // Map.
  virtual bool IsPlotPrime(int /*nPlot*/) const { return false; }
  virtual bool IsPlotSelected(int /*nPlot*/) const { return false; }
  virtual int GetBusyWorkers(int /*nOwner*/) const { return 0; }
  virtual bool PlayerHasWorkingType(int /*nType*/) const { return false; }
  virtual int GetTotalRent() const { return 0; }
  // Every player house in state 0 shows the collect-rent animation.
  virtual void ShowCollectRent() {}
  // The compound animation on a plot whose damage or taxes compounded.
  virtual void ShowCompound(int /*nPlot*/) {}

  // Market events: every countdown raised to at least nMs.
  virtual void RaiseEventCountdowns(int /*nMs*/) {}

  // Bar: the page shown (0 none), a tab's white flash, a redraw.
  virtual int GetBarPage() const { return 0; }
  virtual void FlashBarTab(int /*nTab*/) {}
  virtual void FlagBarRedraw() {}

  // The level being played and its mode (0 career, 1 casual); the default
  // reads the level record.
  virtual int GetLevel() const;
  virtual int GetGameMode() const;
  // The worker says a line; false when he can't (busy or no such line).
  virtual bool WorkerSay(const char* sLine);
  // The play screen's control list while it lives (sign buttons, tutorial
  // locks and arrows at controls); null otherwise.
  virtual CQorGuiMgr* GetGuiList() const { return nullptr; }
  // The level was entered from the globe and returns there when passed.
  virtual bool IsReturnToGlobe() const { return false; }
  // Milliseconds of the level's time still left.
  virtual int GetLevelTimeLeftMs() const;
  // The bar's last handled command (the tutorial waits for some) and its
  // flag that keeps the upgrade information forced open.
  virtual int GetBarLastCommand() const { return 0; }
  virtual void ClearBarLastCommand() {}
  virtual void ClearBarForceUpgradeInfo() {}
  // The skip-tutorial button: its fade timing, and its removal.
  virtual void SetSkipTutorialButtonFades(int /*nWaitMs*/, int /*nInMs*/, int /*nOutMs*/) {}
  virtual void HideSkipTutorialButton() {}

  virtual void PlaySound(const char* sName);
  // The current user's career earnings, capped; returns what was added.
  virtual long long AddCareerEarnings(long long nAmount);
};

CPlayHooks& GetPlayHooks();
// Null restores the default.
void SetPlayHooks(CPlayHooks* pHooks);
