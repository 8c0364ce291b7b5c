// The bottom bar: five tab headers, the resource captions, the deadline meter,
// the purchase splashes and loop sounds, and the menu host with its pages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gameplay/bar/BarMenu.h"
#include "platform/core/wintypes.h"

class CImageFrame;
class CSprite;
class CLogicMgr;

struct CBarTab {
  int tab = 0;
  int x = 0;
  int y = 0;
  int headerSerial = 0;
  bool locked = false;
};

// The last seen resource values; a difference refreshes that tab's caption.
struct CBarResourceWatcher {
  bool valid = false;
  int32_t money = -1;
  int32_t workers = -1;
  int32_t freeWorkers = -1;
  int32_t materials = -1;
  int32_t blueprints = -1;
};

// Tabs.
enum EBarTab : int {
  BARTAB_MONEY = 1,
  BARTAB_WORKERS = 2,
  BARTAB_MATERIALS = 3,
  BARTAB_BLUEPRINTS = 4,
  BARTAB_PLOT = 5
};

// Sprite ids of the bar.
constexpr int kBarTabHeaderId = 40012;
constexpr int kDeadlineMeterId = 40008;
constexpr int kDeadlineBarId = 40009;
constexpr int kDeadlineStarId = 40010;
constexpr int kBarSplashId = 1701;

// Values in the bar's saved block: 42 without a page, 43 with one.
constexpr int kBarSaveInts = 42;

class CBar {
 public:
  void Reset();
  bool Init(int nMode);
  void Term();
  bool Update();
  void Redraw();
  // Async posts the page switch as a command; type 0 closes the page.
  bool OpenMenu(int nType, bool bAsync);
  // Closes the open page with its fades; its picture stays on the bar (and
  // is drawn again by a redraw) until a page opens or the level is set up.
  void CloseMenu();
  // Bar commands BARCMD_FIRST to BARCMD_LAST: tabs and the current page.
  bool HandleCommand(int nId);
  bool SetMode(int nMode);
  void CycleMode();
  int GetMode() const { return m_nMode; }
  CBarTab* GetTab(int n);
  CBarTab* GetCurrentTab();
  int GetCurrentTabIndex();
  void LockTabs();
  void UnlockTabs();
  void LockBar();
  void UnlockBar();
  bool OnScreenChange();
  bool OnRestore();
  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

  bool ShowTabSplash(int x, int y, const char* sColourSuffix);
  bool FlashTab(const CBarTab* pTab);
  // A purchase finished while its tab's page is not open: the splash at
  // the tab and its flash (the resources play the done cue themselves).
  bool FlashPurchaseTab(int nTab);
  // Draws a tab's caption again (tabs 1-4).
  bool RefreshCaption(int nTab);
  // The tutorial's control locks on the pages' buttons: BarTutorialLocks.h.

  CBarMenuHost& GetMenuHost() { return m_MenuHost; }
  bool IsActive() const { return m_bActive; }
  bool AreTabsLocked() const { return m_bTabsLocked; }
  bool IsRedrawRequested() const { return m_bRedrawRequested; }
  bool GetForceUpgradeInfo() const { return m_bForceUpgradeInfo; }
  void SetForceUpgradeInfo(bool b) { m_bForceUpgradeInfo = b; }
  const CBarResourceWatcher& GetWatcher() const { return m_Watcher; }
  bool IsDeadlineMeterShown() const { return m_bDeadlineMeterShown; }

 private:
  void UpdateWatcher();
  bool InitDeadlineMeter();
  void CreateHeader(CBarTab& t);
  void CreateHeaders();

  bool m_bActive = false;
  bool m_bRedrawRequested = false;
  bool m_bTabsLocked = false;
  bool m_bForceUpgradeInfo = false;
  bool m_bReservedFlag = false;
  CBarResourceWatcher m_Watcher;
  bool m_bDeadlineMeterShown = false;
  CBarMenuHost m_MenuHost;
  bool m_bTabsValid = false;
  CBarTab m_aTabs[6];
  int m_nMode = 1;
};

CBar& GetBar();

// The header image set of a tab 1-5 ("GAME_BAR_TABS_MONEY"...) and its clean copy; null for others.
const char* GetBarTabSetName(int nTab);
const char* GetBarTabCleanSetName(int nTab);
// The blueprint count the WORKERS... caption shows: house types 0-18 with a blueprint.
int CountOwnedBlueprintTypes();

// Deadline meter arithmetic: the time scale (600000 ms for a limit not
// positive), the expert star's offset, the bar's percent, visible width
// and frame.
int GetDeadlineScaleMs(int nLevelTimeSecs);
int GetDeadlineStarOffset(int nScaleMs, int nExpertMs);
int GetDeadlinePercent(int nRemainingMs, int nScaleMs);
int GetDeadlineVisibleWidth(int nPercent, int nFrameWidth);
int GetDeadlineBarFrame(int nPercent);

// Loop sounds of running purchases, played by the sound manager: started
// from volume 0 and faded to 100 percent over 500 ms; stopped with a fade to
// 0 over the given time.
void StartBarLoopSound(const char* sName);
void StopBarLoopSound(const char* sName, int nMs);
void StopAllBarLoopSounds(int nMs);
// A test seam: the loop sounds' starts and stops, one line each ("start
// NAME 0>100 500", "stop NAME >0 MS"), go here too; the game sets none.
void SetBarLoopSoundWatch(std::function<void(const std::string&)> fnWatch);

// Bar logics.
int BarTabHeaderLogic(CSprite* pSprite);
int BarMenuTabFlashLogic(CSprite* pSprite);
int BarOppDeadlineMeterLogic(CSprite* pSprite);
int BarOppDeadlineBarLogic(CSprite* pSprite);
int BarOppDeadlineStarLogic(CSprite* pSprite);
// Registers the bar's logics.
bool AddBarLogics(CLogicMgr& logics);
