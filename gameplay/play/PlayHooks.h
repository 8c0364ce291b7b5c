// What the model's records ask of the rest of the play screen (the map, the
// bar, the market events, the tutorial, sounds and keys). The play screen
// installs its own; the default answers for an empty town: no plots, no bar,
// no tutorial.
#pragma once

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
  // The play screen's list of GUI controls (the bar's buttons go there);
  // null while there is no play screen.
  virtual CQorGuiMgr* GetGuiList() const { return nullptr; }
  // Milliseconds left on the level's count-down.
  virtual int GetRemainingTime() const { return 0; }
  // The worker says a line; false when he can't (busy or no such line).
  virtual bool WorkerSay(const char* sLine);

  virtual void PlaySound(const char* sName);
  // The current user's career earnings, capped; returns what was added.
  virtual long long AddCareerEarnings(long long nAmount);
};

CPlayHooks& GetPlayHooks();
// Null restores the default.
void SetPlayHooks(CPlayHooks* pHooks);
