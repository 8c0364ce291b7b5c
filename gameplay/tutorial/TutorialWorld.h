// What the tutorial reads from and does to the running game: the persons'
// speech, the plots, the bar and its tutorial locks, the player's resources,
// statistics, goals and tips, and the arrows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
  // The mayor (and the worker).
  bool IsMayorShowing() const;
  int GetMayorIdleMs() const;
  // How long the mayor's current line has shown.
  int GetMayorLineMs() const;
  int GetWorkerLinesSaid() const;
  bool Say(const char* sTalk, int nDelayMs, bool bSticky);
  bool WorkerSay(const char* sTalk, int nDelayMs, bool bSticky);
  void SkipLine();
  void EndLine();
  void ShortenLine(int nMs);
  void UnpinMayor();

  // The map.
  int GetPlotCount() const;
  TutPlot GetPlot(int i) const;
  int GetSelectedPlot() const;  // -1 none
  void SetMapLock(bool bLocked);
  void LockAllPlots();
  void UnlockPlot(int i);
  // The market events: a city house on the market now; a player's house damaged now.
  void PutCityHouseForSale();
  void DamagePlayerHouse(int nMinMsInState);

  // Arrows.
  bool ArrowAt(int x, int y, int nDir, bool bSticky, int nDelayMs);
  bool ArrowAtPlot(int nPlot, bool bSticky, int nDelayMs);
  bool ArrowAtTab(int nTab, int nDir, bool bSticky, int nDelayMs);
  bool ArrowAtControl(int nCommand, int nDir, bool bSticky, int nDelayMs);
  void HideArrows();

  // The bar.
  int GetBarPage() const;
  int GetCurrentTab() const;
  // The command id of the bar control under the mouse on the open page (0 none).
  int GetHoveredButton() const;
  int GetLastBarCommand() const;
  void ClearLastBarCommand();
  void ClearForceUpgradeInfo();
  void BarOp(int nOp);
  // Every tab's lock but tab n's (0: all five); the tabs-locked flag unchanged.
  void LockTabsExcept(int nTab);
  void ClearTabLocks();
  void UnlockTab(int nTab);

  // The player.
  int GetMoney() const;
  int GetMaterials() const;
  int GetWorkers() const;
  bool HasBlueprint(int nType) const;
  bool IsDeliveryRunning() const;
  bool IsDraftRunning() const;
  void StartRentTimer();
  // Statistics of the level (bLevel) or of the game, by EPlayStat.
  int GetStat(int nStat, bool bLevel) const;

  // Goals.
  bool AllGoalsComplete() const;
  int GetGoalCount() const;
  int GetGoalsComplete() const;
  bool HasGoalKind(int nKind) const;
  bool AllGoalsCompleteExceptRent() const;

  // Time.
  int GetLevelTimeMs() const;
  int GetLevelTimeLeftMs() const;
  int GetLevelTimeSecs() const;
  int GetFrameDelta() const;

  // The player's profile.
  int GetTip(int n) const;
  void SetTip(int n, int nValue);
  long long GetCareerEarnings() const;
  int GetHighestOpenLevel() const;

  // The play screen.
  int GetMode() const;
  bool HasPlayGui() const;
  void SetSkipButtonFades(int nWaitMs, int nInMs, int nOutMs);
  void HideSkipButton();
};

CTutorialWorld& GetTutorialWorld();
// Each thing the tutorial does to the game, one line each as it does it
// ("Say Intro2 1500 0", "Bar LockTabs", "Tip10=1"), told to the watch while
// one is set (null: none).
void SetTutorialActionWatch(std::function<void(const std::string&)> fnWatch);
