/*
 * Gives the tutorial a single object through which it reads and changes the running game: the
 * mayor and worker, the map, the bar, resources, goals, clocks and the current user. Nearly every
 * method is a thin forward that fetches the live manager on each call, so no game state is cached
 * here and a result is only as fresh as the moment it was asked for. Callers reach the object
 * through GetTutorialWorld, and SetTutorialWorld can swap in another one. Plots are handed out as
 * copied snapshots and bar operations as integer codes, which keeps the callers away from the map
 * and bar classes.
 */
#include "gameplay/tutorial/TutorialWorld.h"

#include <algorithm>

#include "gameplay/bar/Bar.h"
#include "gameplay/bar/BarTutorialLocks.h"
#include "gameplay/core/PlayPorts.h"
#include "gameplay/core/PlayStats.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/market/MarketEvents.h"
#include "gameplay/people/Person.h"
#include "gameplay/resources/PlayerResources.h"
#include "gameplay/tutorial/Tutorial.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/users/UserList.h"

namespace {
CTutorialWorld g_defaultWorld;
// Starts on the default world and is never null, since SetTutorialWorld turns null back into the
// default. GetTutorialWorld relies on this when it dereferences without a test.
CTutorialWorld* g_pWorld = &g_defaultWorld;

// Indexed by the TUTBAR_ operation code, so the order has to follow the enum's values. A name left
// out would still compile, but the entries after it would shift and the last would be a null
// pointer.
constexpr const char* kBarOpNames[TUTBAR_OP_COUNT] = {"LockTabs",
                                                      "UnlockTabs",
                                                      "LockBar",
                                                      "UnlockBar",
                                                      "BarLimitLotActions(on)",
                                                      "BarLimitLotActions(off)",
                                                      "BarAllowConstructHouse",
                                                      "BarLimitToUpgrade",
                                                      "BarAllowUpgrade",
                                                      "BarLockUpgrade",
                                                      "BarLimitToSell",
                                                      "BarAllowSell",
                                                      "BarLimitUnlist",
                                                      "BarDisableReject",
                                                      "BarDisableHouseActions",
                                                      "BarLockBuyHouse",
                                                      "BarAllowBuyHouse",
                                                      "BarAllowFirstMaterials",
                                                      "BarLockFirstMaterials",
                                                      "BarLockRambler",
                                                      "BarLimitToConstructHouse",
                                                      "BarAllowConstructHouseOnly"};
}  // namespace

// Codes below 0 or from TUTBAR_OP_COUNT up give "?", so the result can be printed for whatever
// code comes in.
const char* GetTutBarOpName(int nOp) { return nOp >= 0 && nOp < TUTBAR_OP_COUNT ? kBarOpNames[nOp] : "?"; }

CTutorialWorld& GetTutorialWorld() { return *g_pWorld; }
// The pointer is stored, not owned: a world passed in must outlive its use here, or be replaced by
// passing null, which restores the default.
void SetTutorialWorld(CTutorialWorld* pWorld) { g_pWorld = pWorld ? pWorld : &g_defaultWorld; }

bool CTutorialWorld::IsMayorShowing() const { return GetMayor().m_bShowing; }
int CTutorialWorld::GetMayorIdleMs() const { return GetMayor().m_nIdleTime; }
// Milliseconds since the mayor's current line began, or 0 while he is not showing. With the game
// time at 12500 and a line start of 12000 it gives 500; a start of 12600, still ahead of the
// clock, would give -100 and is clamped to 0.
int CTutorialWorld::GetMayorLineMs() const {
  const CPerson& m = GetMayor();
  return m.m_bShowing ? std::max(0, static_cast<int>(GetGameTime()) - m.m_nLineStart) : 0;
}
int CTutorialWorld::GetWorkerLinesSaid() const { return GetWorker().m_nLinesSaid; }
bool CTutorialWorld::Say(const char* sTalk, int nDelayMs, bool bSticky) {
  return GetMayor().Say(sTalk, nDelayMs, bSticky);
}
bool CTutorialWorld::WorkerSay(const char* sTalk, int nDelayMs, bool bSticky) {
  return GetWorker().Say(sTalk, nDelayMs, bSticky);
}
void CTutorialWorld::SkipLine() { GetMayor().SkipLine(); }
void CTutorialWorld::EndLine() { GetMayor().EndLine(); }
void CTutorialWorld::ShortenLine(int nMs) { GetMayor().ShortenLine(nMs); }
void CTutorialWorld::UnpinMayor() { GetMayor().m_bPinned = false; }

int CTutorialWorld::GetPlotCount() const { return GetMapMgr().GetPlotCount(); }
// Fills a copy, so later changes on the map don't show in it and writing to it changes nothing.
// When the map has no plot for the index, the TutPlot comes back with just its initial values.
TutPlot CTutorialWorld::GetPlot(int i) const {
  TutPlot t;
  const CMapPlot* p = GetMapMgr().GetPlot(i);
  if (!p) return t;
  t.state = p->m_nState;
  t.owner = p->m_House.m_nOwner;
  t.type = p->m_House.m_nType;
  t.jobKind = p->m_Job.m_nKind;
  t.jobParam = p->m_Job.m_nParameter;
  // The running flag and the percentage count only while the plot has a job; otherwise they are
  // false and 0. The job kind and parameter above are copied without that test, so they alone
  // don't tell that a job exists.
  t.jobRunning = p->HasJob() && p->m_Job.m_bRunning;
  t.jobPercent = p->HasJob() ? p->m_Job.GetPercentDone() : 0;
  t.msInState = p->m_nMsInState;
  t.prime = p->IsPrime();
  t.x = p->m_nX;
  t.y = p->m_nY;
  return t;
}
int CTutorialWorld::GetSelectedPlot() const { return GetMapMgr().GetSelectedIndex(); }
void CTutorialWorld::SetMapLock(bool bLocked) { GetMapMgr().SetInputLock(bLocked); }
void CTutorialWorld::LockAllPlots() { GetMapMgr().LockAllPlots(); }
// Lifts the click lock of this one plot and leaves the map-wide input lock of SetMapLock as it is.
// An index without a plot is ignored.
void CTutorialWorld::UnlockPlot(int i) {
  if (CMapPlot* p = GetMapMgr().GetPlot(i)) p->m_bClickLock = false;
}
void CTutorialWorld::PutCityHouseForSale() { GetMarketEvents().ForceListing(); }
void CTutorialWorld::DamagePlayerHouse(int nMinMsInState) { GetMarketEvents().ForceDamage(nMinMsInState); }

// The arrow calls go back to the tutorial object, which does the drawing work; its bool result is
// passed on unchanged.
bool CTutorialWorld::ArrowAt(int x, int y, int nDir, bool bSticky, int nDelayMs) {
  return GetTutorial().ShowArrow(x, y, nDir, bSticky, nDelayMs);
}
bool CTutorialWorld::ArrowAtPlot(int nPlot, bool bSticky, int nDelayMs) {
  return GetTutorial().ArrowAtPlot(nPlot, bSticky, nDelayMs);
}
bool CTutorialWorld::ArrowAtTab(int nTab, int nDir, bool bSticky, int nDelayMs) {
  return GetTutorial().ArrowAtTab(nTab, nDir, bSticky, nDelayMs);
}
bool CTutorialWorld::ArrowAtControl(int nCommand, int nDir, bool bSticky, int nDelayMs) {
  return GetTutorial().ArrowAtControl(nCommand, nDir, bSticky, nDelayMs);
}
void CTutorialWorld::HideArrows() { GetTutorial().HideArrows(); }

int CTutorialWorld::GetBarPage() const { return GetBar().GetMenuHost().GetPageType(); }
int CTutorialWorld::GetCurrentTab() const { return GetBar().GetCurrentTabIndex(); }
// The open page's control under the mouse. Not the GUI list's hovered
// control: the steps that wait for a hover hold their control first (it
// ignores the mouse, so the list never hovers it).
int CTutorialWorld::GetHoveredButton() const {
  // With no page open there is nothing to hover, and the answer is 0.
  const CBarMenuBase* page = GetBar().GetMenuHost().GetPage();
  return page ? page->GetHoverId() : 0;
}
int CTutorialWorld::GetLastBarCommand() const { return GetBar().GetMenuHost().m_nLastCommand; }
// Reading the last command doesn't reset it, so a step that waits for a press must clear it first,
// or an earlier press of the same command would satisfy the wait at once.
void CTutorialWorld::ClearLastBarCommand() { GetBar().GetMenuHost().m_nLastCommand = 0; }
void CTutorialWorld::ClearForceUpgradeInfo() { GetBar().SetForceUpgradeInfo(false); }

// Maps a code to either a method of the bar itself or one of the free Bar... lock functions. A new
// code needs a case here and a name in kBarOpNames at the same position; without the case it is
// silently ignored.
void CTutorialWorld::BarOp(int nOp) {
  CBar& bar = GetBar();
  switch (nOp) {
    case TUTBAR_LOCK_TABS: bar.LockTabs(); break;
    case TUTBAR_UNLOCK_TABS: bar.UnlockTabs(); break;
    case TUTBAR_LOCK_BAR: bar.LockBar(); break;
    case TUTBAR_UNLOCK_BAR: bar.UnlockBar(); break;
    case TUTBAR_LIMIT_LOT_ACTIONS_ON: BarLimitLotActions(true); break;
    case TUTBAR_LIMIT_LOT_ACTIONS_OFF: BarLimitLotActions(false); break;
    case TUTBAR_ALLOW_CONSTRUCT_HOUSE: BarAllowConstructHouse(); break;
    case TUTBAR_LIMIT_TO_UPGRADE: BarLimitToUpgrade(); break;
    case TUTBAR_ALLOW_UPGRADE: BarAllowUpgrade(); break;
    case TUTBAR_LOCK_UPGRADE: BarLockUpgrade(); break;
    case TUTBAR_LIMIT_TO_SELL: BarLimitToSell(); break;
    case TUTBAR_ALLOW_SELL: BarAllowSell(); break;
    case TUTBAR_LIMIT_UNLIST: BarLimitUnlist(); break;
    case TUTBAR_DISABLE_REJECT: BarDisableReject(); break;
    case TUTBAR_DISABLE_HOUSE_ACTIONS: BarDisableHouseActions(); break;
    case TUTBAR_LOCK_BUY_HOUSE: BarLockBuyHouse(); break;
    case TUTBAR_ALLOW_BUY_HOUSE: BarAllowBuyHouse(); break;
    case TUTBAR_ALLOW_FIRST_MATERIALS: BarAllowFirstMaterials(); break;
    case TUTBAR_LOCK_FIRST_MATERIALS: BarLockFirstMaterials(); break;
    case TUTBAR_LOCK_RAMBLER: BarLockRambler(); break;
    case TUTBAR_LIMIT_TO_CONSTRUCT_HOUSE: BarLimitToConstructHouse(); break;
    case TUTBAR_ALLOW_CONSTRUCT_HOUSE_ONLY: BarAllowConstructHouseOnly(); break;
    default: break;
  }
}
// Writes the lock flag of tabs 1 to 5, replacing whatever was set before. With nTab 3, tabs 1, 2,
// 4 and 5 are locked and 3 is opened; a number outside 1 to 5 locks all five. Tabs the bar doesn't
// have are skipped.
void CTutorialWorld::LockTabsExcept(int nTab) {
  for (int n = 1; n <= 5; ++n)
    if (CBarTab* t = GetBar().GetTab(n)) t->locked = n != nTab;
}
// Opens all five tabs by their own flags, whoever locked them; it doesn't go through the bar's
// UnlockTabs.
void CTutorialWorld::ClearTabLocks() {
  for (int n = 1; n <= 5; ++n)
    if (CBarTab* t = GetBar().GetTab(n)) t->locked = false;
}
void CTutorialWorld::UnlockTab(int nTab) {
  if (CBarTab* t = GetBar().GetTab(nTab)) t->locked = false;
}

int CTutorialWorld::GetMoney() const { return GetPlayerResources().GetMoney(); }
int CTutorialWorld::GetMaterials() const { return GetPlayerResources().GetMaterials(); }
int CTutorialWorld::GetWorkers() const { return GetPlayerResources().GetWorkers(); }
bool CTutorialWorld::HasBlueprint(int nType) const { return GetPlayerResources().HasBlueprint(nType); }
bool CTutorialWorld::IsDeliveryRunning() const { return GetPlayerResources().GetDeliveryTimer().active; }
bool CTutorialWorld::IsDraftRunning() const { return GetPlayerResources().GetDraftTimer().active; }
void CTutorialWorld::StartRentTimer() { GetPlayerResources().StartRentTimer(); }
// bLevel picks the level's counters, otherwise the whole game's. The number is cast without a
// range test, so it must be a valid EPlayStat value.
int CTutorialWorld::GetStat(int nStat, bool bLevel) const {
  return (bLevel ? GetLevelStats() : GetGameStats()).Get(static_cast<EPlayStat>(nStat));
}

bool CTutorialWorld::AllGoalsComplete() const { return GetGoalMgr().AllComplete(); }
int CTutorialWorld::GetGoalCount() const { return GetGoalMgr().GetCount(); }
int CTutorialWorld::GetGoalsComplete() const { return GetGoalMgr().CompleteCount(); }
bool CTutorialWorld::HasGoalKind(int nKind) const { return GetGoalMgr().HasKind(nKind); }
bool CTutorialWorld::AllGoalsCompleteExceptRent() const { return GetGoalMgr().AllCompleteExceptRent(); }

int CTutorialWorld::GetLevelTimeMs() const { return GetPlayClock().GetLevelTime(); }
// The leading :: is required: without it the name would find this method itself and recurse
// without end. The same holds for GetFrameDelta below.
int CTutorialWorld::GetLevelTimeLeftMs() const { return ::GetLevelTimeLeftMs(); }
// In seconds, unlike the two level times above: a level of 90 here compares with 90000 there.
int CTutorialWorld::GetLevelTimeSecs() const { return GetLevelMgr().GetInfo().LevelTimeSecs; }
int CTutorialWorld::GetFrameDelta() const { return static_cast<int>(::GetFrameDelta()); }

// An index out of range reads as 0, which can't be told apart from a tip whose stored value is 0.
int CTutorialWorld::GetTip(int n) const {
  const CUser& u = GetUserList().GetCurrentUser();
  return n >= 0 && n < CUser::kNumTips ? u.m_nTip[n] : 0;
}
// Changes the current user's record in place and drops an index out of range. The user is looked
// up on each call, so after a change of user the tips are those of the new one.
void CTutorialWorld::SetTip(int n, int nValue) {
  CUser& u = GetUserList().GetCurrentUser();
  if (n >= 0 && n < CUser::kNumTips) u.m_nTip[n] = nValue;
}
long long CTutorialWorld::GetCareerEarnings() const { return GetUserList().GetCurrentUser().m_nCareerEarnings; }
int CTutorialWorld::GetHighestOpenLevel() const { return GetUserList().GetCurrentUser().GetHighestOpenLevel(); }

int CTutorialWorld::GetMode() const { return GetLevelMgr().GetMode(); }
// Tells whether the play view has a GUI list at the moment.
bool CTutorialWorld::HasPlayGui() const { return GetPlayView().GetGuiList() != nullptr; }
void CTutorialWorld::SetSkipButtonFades(int nWaitMs, int nInMs, int nOutMs) {
  GetPlayView().SetSkipTutorialButtonFades(nWaitMs, nInMs, nOutMs);
}
void CTutorialWorld::HideSkipButton() { GetPlayView().HideSkipTutorialButton(); }
