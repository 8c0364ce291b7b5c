// What the tutorial reads from and does to the running game: the persons'
// speech, the plots, the bar and its tutorial locks, the player's resources,
// statistics, goals and tips, and the arrows. The game's own answers by
// default; tests install a recorder.
#pragma once

#include <cstdint>

// Bar operations the tutorial uses, with the control locks of the pages.
enum ETutBarOp {
  TUTBAR_LOCK_TABS,
  TUTBAR_UNLOCK_TABS,
  TUTBAR_LOCK_BAR,
  TUTBAR_UNLOCK_BAR,
  TUTBAR_LIMIT_LOT_ACTIONS_ON,
  TUTBAR_LIMIT_LOT_ACTIONS_OFF,
  TUTBAR_ALLOW_CONSTRUCT_HOUSE,
  TUTBAR_LIMIT_TO_UPGRADE,
  TUTBAR_ALLOW_UPGRADE,
  TUTBAR_LOCK_UPGRADE,
  TUTBAR_LIMIT_TO_SELL,
  TUTBAR_ALLOW_SELL,
  TUTBAR_LIMIT_UNLIST,
  TUTBAR_DISABLE_REJECT,
  TUTBAR_DISABLE_HOUSE_ACTIONS,
  TUTBAR_LOCK_BUY_HOUSE,
  TUTBAR_ALLOW_BUY_HOUSE,
  TUTBAR_ALLOW_FIRST_MATERIALS,
  TUTBAR_LOCK_FIRST_MATERIALS,
  TUTBAR_LOCK_RAMBLER,
  TUTBAR_LIMIT_TO_CONSTRUCT_HOUSE,
  TUTBAR_ALLOW_CONSTRUCT_HOUSE_ONLY,
  TUTBAR_OP_COUNT
};
const char* GetTutBarOpName(int nOp);

// What the tutorial needs to know of one plot.
struct TutPlot {
  int state = 0;
  int owner = 0;  // 1 the player, 0 the city
  int type = 0;   // 0 an empty plot
  int jobKind = 0;
  int jobParam = 0;  // the house type a construction builds
  bool jobRunning = false;
  int jobPercent = 0;
  int msInState = 0;
  bool prime = false;
  int x = 0, y = 0;
};

class CTutorialWorld {
 public:
  virtual ~CTutorialWorld() = default;

  // The mayor (and the worker).
  virtual bool IsMayorShowing() const;
  virtual int GetMayorIdleMs() const;
  // How long the mayor's current line has shown.
  virtual int GetMayorLineMs() const;
  virtual int GetWorkerLinesSaid() const;
  virtual bool Say(const char* sTalk, int nDelayMs, bool bSticky);
  virtual bool WorkerSay(const char* sTalk, int nDelayMs, bool bSticky);
  virtual void SkipLine();
  virtual void EndLine();
  virtual void ShortenLine(int nMs);
  virtual void UnpinMayor();

  // The map.
  virtual int GetPlotCount() const;
  virtual TutPlot GetPlot(int i) const;
  virtual int GetSelectedPlot() const;  // -1 none
  virtual void SetMapLock(bool bLocked);
  virtual void LockAllPlots();
  virtual void UnlockPlot(int i);
  // The market events: a city house on the market now; a player's house damaged now.
  virtual void PutCityHouseForSale();
  virtual void DamagePlayerHouse(int nMinMsInState);

  // Arrows.
  virtual bool ArrowAt(int x, int y, int nDir, bool bSticky, int nDelayMs);
  virtual bool ArrowAtPlot(int nPlot, bool bSticky, int nDelayMs);
  virtual bool ArrowAtTab(int nTab, int nDir, bool bSticky, int nDelayMs);
  virtual bool ArrowAtControl(int nCommand, int nDir, bool bSticky, int nDelayMs);
  virtual void HideArrows();

  // The bar.
  virtual int GetBarPage() const;
  virtual int GetCurrentTab() const;
  // The command id of the bar control under the mouse on the open page (0 none).
  virtual int GetHoveredButton() const;
  virtual int GetLastBarCommand() const;
  virtual void ClearLastBarCommand();
  virtual void ClearForceUpgradeInfo();
  virtual void BarOp(int nOp);
  // Every tab's lock but tab n's (0: all five); the tabs-locked flag unchanged.
  virtual void LockTabsExcept(int nTab);
  virtual void ClearTabLocks();
  virtual void UnlockTab(int nTab);

  // The player.
  virtual int GetMoney() const;
  virtual int GetMaterials() const;
  virtual int GetWorkers() const;
  virtual bool HasBlueprint(int nType) const;
  virtual bool IsDeliveryRunning() const;
  virtual bool IsDraftRunning() const;
  virtual void StartRentTimer();
  // Statistics of the level (bLevel) or of the game, by EPlayStat.
  virtual int GetStat(int nStat, bool bLevel) const;

  // Goals.
  virtual bool AllGoalsComplete() const;
  virtual int GetGoalCount() const;
  virtual int GetGoalsComplete() const;
  virtual bool HasGoalKind(int nKind) const;
  virtual bool AllGoalsCompleteExceptRent() const;

  // Time.
  virtual int GetLevelTimeMs() const;
  virtual int GetLevelTimeLeftMs() const;
  virtual int GetLevelTimeSecs() const;
  virtual int GetFrameDelta() const;

  // The player's profile.
  virtual int GetTip(int n) const;
  virtual void SetTip(int n, int nValue);
  virtual long long GetCareerEarnings() const;
  virtual int GetHighestOpenLevel() const;

  // The play screen.
  virtual int GetMode() const;
  virtual bool HasPlayGui() const;
  virtual void SetSkipButtonFades(int nWaitMs, int nInMs, int nOutMs);
  virtual void HideSkipButton();
};

CTutorialWorld& GetTutorialWorld();
// Null restores the game's own.
void SetTutorialWorld(CTutorialWorld* pWorld);
