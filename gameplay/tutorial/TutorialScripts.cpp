/*
 * Runs the scripted lessons of levels 1 to 3 from tables of steps, one step at a time. A row names
 * a level counter and the value at which it is current; RunTutorialSteps takes the first row that
 * matches, waits for its condition and for the mayor to be free, says its talk, runs its action
 * and raises the counter. Because the first match wins, the order of rows decides which counter's
 * part of the lesson comes next. The actions lock and unlock the bar, the map and plots so that
 * the player can do little besides what is asked, and a later step has to lift what an earlier one
 * locked.
 */
#include "gameplay/tutorial/TutorialScripts.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "gameplay/core/PlayStats.h"
#include "gameplay/core/PlayTrace.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/goals/Goals.h"
#include "gameplay/houses/HouseJob.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/map/MapPlot.h"
#include "gameplay/tutorial/Tutorial.h"
#include "gameplay/tutorial/TutorialWorld.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/text/LocalText.h"

namespace {

// Page and tab numbers of the bar.
constexpr int PAGE_MONEY = 1, PAGE_CONSTRUCT_HOUSE = 10;
// Tab numbers for LockTabsExcept, UnlockTab and ArrowAtTab. The scripts also pass 0 to
// LockTabsExcept, which is neither of these tabs and so leaves both out of the exception.
constexpr int TAB_MONEY = 1, TAB_MATERIALS = 3;
constexpr int kDirControl = 3;

// Turns a plot state into its bit for PickPlot's mask; two states are joined with |, so one pick
// can cover plots for sale and plots with an offer.
constexpr int Bit(int s) { return 1 << s; }

CTutorialWorld& W(CTutorial& t) { return t.W(); }
void Bar(CTutorial& t, int nOp) { W(t).BarOp(nOp); }

// Conditions shared by the tables.
bool MoneyPageOpen(CTutorial& t) { return W(t).GetBarPage() == PAGE_MONEY; }
bool ConstructPageOpen(CTutorial& t) { return W(t).GetBarPage() == PAGE_CONSTRUCT_HOUSE; }
bool SelectedPlayerEmpty(CTutorial& t) { return t.SelectedIs(-1, 1, 0); }
bool SelectedConstructing(CTutorial& t) { return t.SelectedIs(PLOT_CONSTRUCTING, -1, -1); }
// True once the selected plot's job is running and at least 10 percent done. The index is tested
// first because it is negative without a selection. The kind of job is not checked, so
// constructions and upgrades share it.
bool SelectedJobTenPercent(CTutorial& t) {
  const int i = W(t).GetSelectedPlot();
  if (i < 0) return false;
  const TutPlot p = W(t).GetPlot(i);
  return p.jobKind != JOB_NONE && p.jobRunning && p.jobPercent >= 10;
}
bool OwnsRambler(CTutorial& t) { return t.CountPlots(-1, 1, 1) > 0; }
// Asks for more than the free time of 1000 ms that the same rows require, so this is the longer of
// the two waits.
bool IdleOver1500(CTutorial& t) { return W(t).GetMayorIdleMs() > 1500; }

// Actions shared by the tables.
void MoneyArrow(CTutorial& t) { W(t).ArrowAtTab(TAB_MONEY, 2, false, 0); }
// The third argument also unlocks the lots it points at, which the step needs so that they can be
// clicked. The plain variant below only draws the arrows, for prompts and for steps that need no
// unlocking.
void ArrowsAtPlayerEmpty(CTutorial& t) { t.ArrowsAtPlotsByType(0, 1, true, false, 0); }
void ArrowsAtPlayerEmptyPlain(CTutorial& t) { t.ArrowsAtPlotsByType(0, 1, false, false, 0); }
void Arrow3045(CTutorial& t) { W(t).ArrowAtControl(3045, kDirControl, false, 0); }
void Arrow3051(CTutorial& t) { W(t).ArrowAtControl(3051, kDirControl, false, 0); }
void Arrow3024(CTutorial& t) { W(t).ArrowAtControl(3024, kDirControl, false, 0); }
void Arrow3025(CTutorial& t) { W(t).ArrowAtControl(3025, kDirControl, false, 0); }
void Arrow3027(CTutorial& t) { W(t).ArrowAtControl(3027, kDirControl, false, 0); }
// The bar page's plate sits at screen x 11; an arrow stops this far right
// of a text's end.
constexpr int kPlateLeft = 11, kTextGap = 8;

// The screen x just right of a text the page draws from plate x nLeft (no
// wider than nMaxWidth) in its font at the given size, or -1 without a text
// system.
int PlateTextEnd(const std::string& sText, int nLeft, int nMaxWidth, int nSize, DWORD dwFlags) {
  TextStyle style;
  std::snprintf(style.sFont, sizeof style.sFont, "PRIMARY");
  style.nSizeY = nSize;
  style.nShadowX = style.nShadowY = 1;
  style.dwFlags = dwFlags;
  // An empty text is not measured at all. It gives a width of 0 and so the -1 below, like a failed
  // measurement.
  const int w = sText.empty() ? 0 : MeasureTextWidth(sText.c_str(), &style);
  // A text 200 wide drawn from 566 ends at 11 + 566 + 200 + 8 = 785. A wider text than nMaxWidth
  // is cut to it, since the page breaks it there.
  return w > 0 ? kPlateLeft + nLeft + std::min(w, nMaxWidth) + kTextGap : -1;
}

// The MONEY page's goals list: the point just right of the text of the
// first listed goal of the kind (-1: any kind), so an arrow pointing left
// touches its end. The page draws the list at plate x 566 in its 850 text,
// the first line at screen y 690, each goal 22 pixels below the one before
// (34 below one that takes two lines). The default point without such a
// goal or a text system.
POINT GoalEnd(int nKind, int nDefaultX, int nDefaultY) {
  constexpr int kListLeft = 566, kListWidth = 982 - 566, kFirstLineY = 690, kOneLine = 22, kTwoLines = 34;
  CGoalMgr& goals = GetGoalMgr();
  int y = kFirstLineY;
  for (int i = 0; i < goals.GetCount(); ++i) {
    const CGoalBase* g = goals.GetGoal(i);
    std::string sText;
    // Hidden goals and goals without text take no line on the page, so they are skipped without
    // moving y.
    if (!g || g->hidden || !g->GetText(sText) || sText.empty()) continue;
    const int x = PlateTextEnd(sText, kListLeft, kListWidth, 850, 0xC05);
    // Without a measured width the position of later lines is unknown too, so the search ends and
    // the default point is used.
    if (x <= 0) break;
    if (nKind < 0 || g->GetType() == nKind) return POINT{x, y};
    // PlateTextEnd caps the width at 416, so x can reach 11 + 566 + 416 + 8 = 1001 at most, and
    // reaching it means the text filled the line. A second goal then starts at 690 + 34 = 724,
    // after a short one at 712.
    const bool bWraps = x >= kPlateLeft + kListLeft + kListWidth + kTextGap;
    y += bWraps ? kTwoLines : kOneLine;
  }
  return POINT{nDefaultX, nDefaultY};
}

// Direction 4 points left, so the tip meets the end of the text.
void ArrowAtGoal(CTutorial& t, int nKind, int nDefaultX, int nDefaultY) {
  const POINT pt = GoalEnd(nKind, nDefaultX, nDefaultY);
  W(t).ArrowAt(pt.x, pt.y, 4, false, 0);
}

// A house page's first row, "Rental Income: $750" of the selected plot's
// house (drawn from plate x 134, at most 218 wide, in the 750 text, at
// screen y 677): an arrow pointing left at its end; the default point
// without a house or a text system.
void ArrowAtRentRow(CTutorial& t, int nDefaultX) {
  constexpr int kRowLeft = 134, kRowWidth = 352 - 134, kRowY = 677;
  int x = -1;
  if (const CMapPlot* p = GetMapMgr().GetSelectedPlot()) {
    char sLabel[121], sMoney[64];
    GetLocalString("QXS_GENERAL_RENTAL_INCOME", sLabel, sizeof sLabel, "");
    FormatMoney(sMoney, p->m_House.GetRent());
    // The text is put together as the page shows it, label, space and amount, because its measured
    // width decides where the arrow goes. At the full width of 218 the tip lands at 11 + 134 + 218
    // + 8 = 371.
    x = PlateTextEnd(std::string(sLabel) + " " + sMoney, kRowLeft, kRowWidth, 750, 0x805);
  }
  W(t).ArrowAt(x > 0 ? x : nDefaultX, kRowY, 4, false, 0);
}

// The MONEY page's rent meter: a down-left arrow at its top-right corner.
void ArrowAtRentMeter(CTutorial& t) {
  constexpr int kMeterRight = 433, kMeterTop = 689;
  W(t).ArrowAt(kMeterRight, kMeterTop, 1, false, 0);
}

void Arrow3008(CTutorial& t) { W(t).ArrowAtControl(3008, kDirControl, false, 0); }
void Arrow3351(CTutorial& t) { W(t).ArrowAtControl(3351, kDirControl, false, 0); }
// Ends a sticky line once the player has done what it asked, then locks the tabs until a later
// step opens them.
void DoneThenLockTabs(CTutorial& t) {
  t.DoneTalking();
  Bar(t, TUTBAR_LOCK_TABS);
}
// Lifts the bar's own lock first and then restricts the tabs through the world, with no tab of
// this file left as the exception.
void UnlockTabsLockAll(CTutorial& t) {
  Bar(t, TUTBAR_UNLOCK_TABS);
  W(t).LockTabsExcept(0);
}
// The lot is chosen, so the map and its plots are locked again. Otherwise another selection could
// pull the lesson away from the lot that the next steps rely on.
void SkipLockMap(CTutorial& t) {
  W(t).SkipLine();
  W(t).SetMapLock(true);
  W(t).LockAllPlots();
  Bar(t, TUTBAR_LIMIT_LOT_ACTIONS_ON);
}
// Permits the construct control before pointing at it, so that the arrow leads to something that
// works.
void AllowConstruct(CTutorial& t) {
  Bar(t, TUTBAR_ALLOW_CONSTRUCT_HOUSE);
  UnlockTabsLockAll(t);
  Arrow3045(t);
}
void DisableHouseActionsSkip(CTutorial& t) {
  Bar(t, TUTBAR_DISABLE_HOUSE_ACTIONS);
  W(t).SkipLine();
}
void DisableHouseActions(CTutorial& t) { Bar(t, TUTBAR_DISABLE_HOUSE_ACTIONS); }
// The old locks are cleared first so that the money tab is the one left open, also when an earlier
// step had locked it.
void ReviewGoals0(CTutorial& t) {
  W(t).ClearTabLocks();
  W(t).LockTabsExcept(TAB_MONEY);
  MoneyArrow(t);
}
// Runs when the money page has opened. The tab has served its purpose, so it is locked again, and
// the rent timer starts at this point of the lesson.
void ReviewGoals1(CTutorial& t) {
  W(t).LockTabsExcept(0);
  W(t).StartRentTimer();
  t.DoneTalking();
}
void DoneLockAllThenTabs(CTutorial& t) {
  t.DoneTalking();
  W(t).LockTabsExcept(0);
  Bar(t, TUTBAR_LOCK_TABS);
}
void UnlockMoneyTabArrow(CTutorial& t) {
  W(t).UnlockTab(TAB_MONEY);
  MoneyArrow(t);
}

// A hovering step: the target hovered for more than nNeedMs in all (and,
// when given, the step older than nMinStepMs) passes; hovering elsewhere
// above 19999 ms ends the line and, when the reminder is said, starts over.
bool HoverPassed(CTutorial& t, int nTarget, int nNeedMs, int nMinStepMs) {
  const int nDelta = W(t).GetFrameDelta();
  // Time over the target adds up and is kept when the pointer leaves. With frames of 20 ms, a need
  // of 2999 is met after 150 hovered frames, in one stretch or several.
  if (W(t).GetHoveredButton() == nTarget) t.Counter(TUTC_HOVER_TARGET) += nDelta;
  // Being a wait condition that also counts time, this function must be called once a tick; a
  // second call would make both counters run too fast.
  t.Counter(TUTC_T_STEP) += nDelta;
  // A minimum of -1 switches the age test off, as the counter is above it from the start.
  return t.Counter(TUTC_HOVER_TARGET) > nNeedMs && t.Counter(TUTC_T_STEP) > nMinStepMs;
}
// Runs on ticks where the step has not passed. It counts the time spent away from the target and,
// beyond the limit, repeats the request and the arrow.
void HoverMeanwhile(CTutorial& t, int nTarget, const char* sReminder, bool bResetBoth) {
  if (W(t).GetHoveredButton() != nTarget) t.Counter(TUTC_HOVER_ELSEWHERE) += W(t).GetFrameDelta();
  if (t.Counter(TUTC_HOVER_ELSEWHERE) <= 19999) return;
  if (W(t).IsMayorShowing()) t.DoneTalking();
  // The counter stays above the limit until the talk is accepted, so this is tried again each tick
  // while the pointer is away or back.
  if (t.Free() && t.Say(sReminder, 0, true)) {
    t.Counter(TUTC_HOVER_ELSEWHERE) = 0;
    // With bResetBoth the player has to hover the full time again after a reminder. Without it,
    // 2000 ms already gathered still count and 1000 ms more meet a need of 2999.
    if (bResetBoth) t.Counter(TUTC_HOVER_TARGET) = 0;
    W(t).ArrowAtControl(nTarget, kDirControl, false, 0);
  }
}

// Fills a row in the field order of TutStep. The rare fields have defaults, so a table row spells
// out only what it uses.
TutStep Step(int c, int s, TutCond wait, int freeMs, const char* talk, int delay, bool sticky, TutAct then,
             const char* prompt = nullptr, TutAct onPrompt = nullptr, TutAct meanwhile = nullptr,
             TutAct every = nullptr, bool end = false) {
  return TutStep{c, s, wait, freeMs, talk, delay, sticky, then, prompt, onPrompt, meanwhile, every, end};
}
// Closing row of a script: no wait and no talk, only an optional last action. RunTutorialSteps
// handles it before it looks at readiness.
TutStep End(int c, int s, TutAct then = nullptr) {
  return Step(c, s, nullptr, 0, nullptr, 0, false, then, nullptr, nullptr, nullptr, nullptr, true);
}

constexpr int F = 1000;  // Free in the scripts

// Construct page, rambler button, the job under way, the house standing:
// five steps from nFirst that levels 1 and 3 share.
std::vector<TutStep> BuildRambler(int nFirst, const char* sChoose, const char* sUnderway) {
  return {
      Step(TUTC_CONSTRUCT, nFirst, ConstructPageOpen, 0, nullptr, 0, false, DoneThenLockTabs,
           "TutConstructHouseClickConstructButton", Arrow3045),
      Step(TUTC_CONSTRUCT, nFirst + 1, nullptr, F, sChoose, 0, true,
           [](CTutorial& t) {
             // The tabs were locked by the row before. Their lock is changed here, when the talk
             // has been accepted, and not while the mayor is still busy.
             UnlockTabsLockAll(t);
             Arrow3051(t);
           }),
      Step(TUTC_CONSTRUCT, nFirst + 2, SelectedConstructing, 0, nullptr, 0, false, DoneThenLockTabs,
           "TutConstructHouseClickRamblerButton", Arrow3051),
      Step(TUTC_CONSTRUCT, nFirst + 3, SelectedJobTenPercent, F, sUnderway, 0, false, nullptr),
      Step(TUTC_CONSTRUCT, nFirst + 4, OwnsRambler, 0, nullptr, 0, false, DisableHouseActionsSkip),
  };
}

// Inserts the rows after the row of the counter and step.
void InsertAfter(std::vector<TutStep>& v, int nCounter, int nStep, const std::vector<TutStep>& rows) {
  // Places the rows behind the first match. Without a match the table stays as it is and nothing
  // reports it, so the counter and step passed in must exist.
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].counter == nCounter && v[i].step == nStep) {
      v.insert(v.begin() + static_cast<long>(i) + 1, rows.begin(), rows.end());
      // Leaves at once, so a second row with the same counter and step would not receive the rows
      // again.
      return;
    }
}

// Order of the lesson: the houses owned, the rent, the money page, building a rambler, then the
// open goals. The goals review starts at step 3, so its counter has to stand at 3 when the lesson
// gets there; no row of this table raises it from 0.
std::vector<TutStep> Level1() {
  std::vector<TutStep> v = {
      Step(TUTC_L1_OWN, 0, nullptr, F, "TutYouOwnHouses", 0, false,
           [](CTutorial& t) { t.ArrowsAtPlotsByState(PLOT_NORMAL, 1, false, false, 0); }),
      Step(TUTC_L1_RENT, 0, nullptr, F, "TutYouCollectRent", 0, true,
           [](CTutorial& t) {
             // The arrow and the lock belong together: only the money tab stays open, so the next
             // row can wait for its page.
             MoneyArrow(t);
             Bar(t, TUTBAR_UNLOCK_TABS);
             W(t).LockTabsExcept(TAB_MONEY);
           }),
      Step(
          TUTC_L1_RENT, 1, MoneyPageOpen, 0, nullptr, 0, false,
          [](CTutorial& t) {
            // Rent starts to run only after the player has opened the money page, where the
            // following talk explains the meter.
            W(t).StartRentTimer();
            DoneThenLockTabs(t);
          },
          "TutClickMoney", MoneyArrow),
      Step(TUTC_L1_MONEY, 0, nullptr, F, "TutMoneyMenu", 0, false, ArrowAtRentMeter),
      Step(TUTC_L1_MONEY, 1, nullptr, F, "TutMoneyMenuGoals", 0, false,
           [](CTutorial& t) { ArrowAtGoal(t, -1, 890, 690); }),
      Step(TUTC_CONSTRUCT, 0, IdleOver1500, F, "TutConstructHouse0", 0, true,
           [](CTutorial& t) {
             // The map opens for the choice of a lot and is locked again by SkipLockMap as soon as
             // one is selected.
             W(t).SetMapLock(false);
             ArrowsAtPlayerEmpty(t);
           }),
      Step(TUTC_CONSTRUCT, 1, SelectedPlayerEmpty, 0, nullptr, 0, false, SkipLockMap, "TutConstructHouseClickLot",
           ArrowsAtPlayerEmptyPlain),
      Step(TUTC_CONSTRUCT, 2, nullptr, F, "TutConstructHouse2", 0, true, AllowConstruct),
      Step(
          TUTC_CONSTRUCT, 8, nullptr, F, "TutConstructHouse8", 0, false, [](CTutorial& t) { ArrowAtRentRow(t, 332); },
          nullptr, nullptr, nullptr, DisableHouseActions),
      Step(TUTC_GOALS_REVIEW, 3, nullptr, F, "TutUpdatedGoals3", 0, true,
           [](CTutorial& t) {
             // The whole bar is given back here, ahead of the last request, since the player goes
             // on without guidance after it.
             Bar(t, TUTBAR_UNLOCK_BAR);
             ArrowsAtPlayerEmptyPlain(t);
           }),
      Step(TUTC_GOALS_REVIEW, 4, SelectedPlayerEmpty, 0, nullptr, 0, false,
           [](CTutorial& t) {
             t.DoneTalking();
             // A sticky arrow, because the script ends with the next row and no later step would
             // draw it again.
             W(t).ArrowAtControl(3045, kDirControl, true, 0);
           }),
      End(TUTC_GOALS_REVIEW, 5),
  };
  // The rows have to go in here and not at the end of the table. While the construct counter is at
  // 3, the goals review is at 3 as well, and its row would match first and skip the building.
  // Steps 3 to 7 fill the gap before step 8.
  InsertAfter(v, TUTC_CONSTRUCT, 2, BuildRambler(3, "TutConstructHouse4", "TutConstructHouse6"));
  return v;
}

// Rows shared by levels 2 and 3, which both open with them: the money tab, its page and the first
// goal in the list.
std::vector<TutStep> GoalsIntro() {
  return {
      Step(TUTC_GOALS_INTRO, 0, nullptr, F, "TutReviewGoals0", 0, true, ReviewGoals0),
      Step(TUTC_GOALS_INTRO, 1, MoneyPageOpen, 0, nullptr, 0, false, ReviewGoals1, "TutClickMoney", MoneyArrow),
      Step(TUTC_GOALS_INTRO, 2, nullptr, F, "TutReviewGoals2", 0, false,
           [](CTutorial& t) { ArrowAtGoal(t, -1, 855, 700); }),
  };
}

bool CityHouseOnMarket(CTutorial& t) {
  // Picks inside the wait and keeps the result, so that the row's action in the same tick points
  // at and unlocks the same plot; a second random pick could return another. The plot must have
  // been in its state for 500 ms.
  t.m_nPicked = t.PickPlot(Bit(PLOT_FORSALE) | Bit(PLOT_OFFER), 0, 1, 500);
  return t.m_nPicked >= 0;
}
bool SelectedHouseOnMarket(CTutorial& t) {
  return t.SelectedIs(PLOT_FORSALE, -1, 1) || t.SelectedIs(PLOT_OFFER, -1, 1);
}
// Picks anew for each prompt and draws nothing when no such house is left.
void ArrowAtRandomCityHouseOnMarket(CTutorial& t) {
  const int i = t.PickPlot(Bit(PLOT_FORSALE) | Bit(PLOT_OFFER), 0, 1);
  if (i >= 0) W(t).ArrowAtPlot(i, false, 0);
}

// Order of the lesson: goals, buying a city house, upgrading it, then the open goals. As in level
// 1, the goals review begins at step 3 and needs its counter to stand there.
std::vector<TutStep> Level2() {
  std::vector<TutStep> v = GoalsIntro();
  const std::vector<TutStep> rest = {
      Step(TUTC_BUY, 0, nullptr, F, "TutBuyHouse0", 0, true, nullptr),
      Step(
          TUTC_BUY, 1, [](CTutorial& t) { return t.Free() || W(t).GetMayorLineMs() > 5000; }, 0, nullptr, 0, false,
          [](CTutorial& t) {
            // This step does not wait for the line to finish: 5000 ms into it are enough. The
            // house is put up for sale while the mayor still speaks, and the rest of the line is
            // then cut short.
            W(t).PutCityHouseForSale();
            W(t).ShortenLine(1100);
          }),
      Step(TUTC_BUY, 2, CityHouseOnMarket, F, "TutBuyHouse2", 500, true,
           [](CTutorial& t) {
             // Uses the plot that CityHouseOnMarket has just stored. The map is opened and this
             // one plot unlocked, so the choice is narrowed to the house the talk is about.
             W(t).ArrowAtPlot(t.m_nPicked, false, 1000);
             W(t).SetMapLock(false);
             W(t).UnlockPlot(t.m_nPicked);
           }),
      Step(
          TUTC_BUY, 3, SelectedHouseOnMarket, 0, nullptr, 0, false,
          [](CTutorial& t) {
            t.DoneTalking();
            // The house is selected, so the map closes again. Buying stays locked until the next
            // talk has explained it.
            W(t).SetMapLock(true);
            Bar(t, TUTBAR_LOCK_BUY_HOUSE);
          },
          "TutBuyHouseClickHouse", ArrowAtRandomCityHouseOnMarket),
      Step(TUTC_BUY, 4, nullptr, F, "TutBuyHouse4", 0, true,
           [](CTutorial& t) {
             Arrow3024(t);
             Bar(t, TUTBAR_ALLOW_BUY_HOUSE);
           }),
      Step(
          TUTC_BUY, 5, [](CTutorial& t) { return t.CountPlots(PLOT_FORSALE, -1, -1) == 0; }, 0, nullptr, 0, false,
          [](CTutorial& t) {
            // The purchase is recognised by no plot being for sale any more, whoever owns it.
            t.DoneTalking();
            DisableHouseActions(t);
          },
          "TutBuyHouseClickBuyButton", Arrow3024),
      Step(
          TUTC_BUY, 6, nullptr, F, "TutBuyHouse6", 1000, false, [](CTutorial& t) { ArrowAtRentRow(t, 332); }, nullptr,
          nullptr, nullptr, DisableHouseActions),
      Step(TUTC_UPGRADE, 0, nullptr, F, "TutUpgradeHouse0", 0, false, nullptr),
      Step(TUTC_UPGRADE, 1, nullptr, F, "TutUpgradeHouse1", 0, true,
           [](CTutorial& t) {
             Bar(t, TUTBAR_LIMIT_TO_UPGRADE);
             Arrow3027(t);
           }),
      Step(
          TUTC_UPGRADE, 2, [](CTutorial& t) { return HoverPassed(t, 3027, 2999, -1); }, 0, nullptr, 0, false,
          [](CTutorial& t) {
            // Upgrading is permitted only after the player has hovered over the control long
            // enough to read what it shows. Until then the step limits the house page to it.
            t.DoneTalking();
            Bar(t, TUTBAR_ALLOW_UPGRADE);
          },
          nullptr, nullptr, [](CTutorial& t) { HoverMeanwhile(t, 3027, GetTutorialHoverReminder(2), false); }),
      Step(TUTC_UPGRADE, 3, nullptr, F, "TutUpgradeHouse3", 0, true, Arrow3027),
      Step(
          TUTC_UPGRADE, 4, [](CTutorial& t) { return t.CountJobs(JOB_UPGRADE) > 0; }, 0, nullptr, 0, false,
          [](CTutorial& t) {
            // An upgrade job exists, so the control is locked to keep a second click from having
            // an effect while the mayor comments on the first.
            t.DoneTalking();
            Bar(t, TUTBAR_LOCK_UPGRADE);
          },
          "TutUpgradeHouseClickUpgrade", Arrow3027),
      Step(TUTC_UPGRADE, 5, SelectedJobTenPercent, F, "TutUpgradeHouse5", 0, true, nullptr),
      Step(
          TUTC_UPGRADE, 6, [](CTutorial& t) { return t.CountJobs(JOB_UPGRADE) == 0; }, 0, nullptr, 0, false,
          [](CTutorial& t) { W(t).SkipLine(); }),
      Step(
          TUTC_UPGRADE, 7, nullptr, F, "TutUpgradeHouse7", 0, false, [](CTutorial& t) { ArrowAtRentRow(t, 342); },
          nullptr, nullptr, nullptr, DisableHouseActions),
      Step(
          TUTC_GOALS_REVIEW, 3,
          [](CTutorial& t) {
            // The city house goes on the market just before the talk.
            if (t.Free()) W(t).PutCityHouseForSale();
            // The condition holds nothing back; the row's free time does. Free() uses 1000 ms by
            // default, the same as F, so the house goes up in the tick in which the talk is tried,
            // and again if the talk is refused and the row repeats.
            return true;
          },
          F, "TutUpdatedGoals3", 1500, true,
          [](CTutorial& t) {
            // With the bar given back, the remaining goals are up to the player; the arrows only
            // show where the next purchase could be.
            Bar(t, TUTBAR_UNLOCK_BAR);
            t.ArrowsAtPlotsByState(PLOT_FORSALE, 0, false, false, 1000);
          }),
      Step(
          TUTC_GOALS_REVIEW, 4, [](CTutorial& t) { return SelectedHouseOnMarket(t) && t.SelectedIs(-1, 0, 1); }, 0,
          nullptr, 0, false,
          [](CTutorial& t) {
            t.DoneTalking();
            W(t).ArrowAtControl(3024, kDirControl, true, 0);
          }),
      End(TUTC_GOALS_REVIEW, 5),
  };
  // The goals rows must stay in front, because the buying counter also begins at 0 and the first
  // matching row wins.
  v.insert(v.end(), rest.begin(), rest.end());
  return v;
}

// The order matters: the map opens, then every plot is locked, and the last call unlocks the
// player's empty lots. Locking after it would leave nothing to click.
void LockMapArrowsAtEmpty(CTutorial& t) {
  W(t).SetMapLock(false);
  W(t).LockAllPlots();
  ArrowsAtPlayerEmpty(t);
}
bool SelectedPlayerType1(CTutorial& t) { return t.SelectedIs(-1, -1, 1); }
void ArrowAtRandomPlayerRambler(CTutorial& t) {
  // Only houses in the normal state are candidates, and a negative result means there is none to
  // point at.
  const int i = t.PickPlot(Bit(PLOT_NORMAL), 1, 1, -1);
  if (i >= 0) W(t).ArrowAtPlot(i, false, 0);
}

// Order of the lesson: choosing a lot, finding materials short, buying them, building, then
// selling. The closing row stores the number of houses sold, which the sell reminder later
// compares with.
std::vector<TutStep> Level3() {
  std::vector<TutStep> v = GoalsIntro();
  const std::vector<TutStep> rest = {
      Step(TUTC_CONSTRUCT, 0, IdleOver1500, F, "TutConstructHouse0", 0, true, LockMapArrowsAtEmpty),
      Step(TUTC_CONSTRUCT, 1, SelectedPlayerEmpty, 0, nullptr, 0, false, SkipLockMap, "TutConstructHouseClickLot",
           ArrowsAtPlayerEmptyPlain),
      Step(TUTC_CONSTRUCT, 2, nullptr, F, "TutConstructHouse2", 0, true, AllowConstruct),
      Step(TUTC_CONSTRUCT, 3, ConstructPageOpen, 0, nullptr, 0, false, DoneThenLockTabs,
           "TutConstructHouseClickConstructButton", Arrow3045),
      Step(TUTC_CONSTRUCT, 4, nullptr, F, "TutConstructHouse4", 0, true,
           [](CTutorial& t) {
             // The rambler stays locked here because the player should only hover over it and see
             // what it needs; materials come first.
             Bar(t, TUTBAR_LOCK_RAMBLER);
             Arrow3051(t);
             // Restarts the step's age, so the 6000 ms of the next row count from this talk and
             // not from an earlier use of the counter.
             t.Counter(TUTC_T_STEP) = 0;
           }),
      Step(
          TUTC_CONSTRUCT, 5, [](CTutorial& t) { return HoverPassed(t, 3051, 1999, 6000); }, 0, nullptr, 0, false,
          [](CTutorial& t) { t.DoneTalking(); }, nullptr, nullptr,
          [](CTutorial& t) { HoverMeanwhile(t, 3051, GetTutorialHoverReminder(3), true); }),
      Step(TUTC_CONSTRUCT, 6, nullptr, F, "TutConstructHouse6", 0, true,
           [](CTutorial& t) {
             // Clears the old locks before restricting again, so that the materials tab is really
             // the one left open.
             W(t).ClearTabLocks();
             W(t).LockTabsExcept(TAB_MATERIALS);
             W(t).ArrowAtTab(TAB_MATERIALS, 2, false, 0);
           }),
      Step(
          TUTC_CONSTRUCT, 7, [](CTutorial& t) { return W(t).GetCurrentTab() == TAB_MATERIALS; }, 0, nullptr, 0, false,
          [](CTutorial& t) {
            W(t).SkipLine();
            W(t).ClearForceUpgradeInfo();
            W(t).HideArrows();
            // Buying is held back until the next row, whose every action permits it while the talk
            // is still waiting to start.
            Bar(t, TUTBAR_LOCK_FIRST_MATERIALS);
          },
          "TutClickMaterialsTab", [](CTutorial& t) { W(t).ArrowAtTab(TAB_MATERIALS, 2, false, 0); }),
      Step(TUTC_CONSTRUCT, 8, nullptr, F, "TutConstructHouse8", 0, true, Arrow3008, nullptr, nullptr, nullptr,
           [](CTutorial& t) { Bar(t, TUTBAR_ALLOW_FIRST_MATERIALS); }),
      Step(
          TUTC_CONSTRUCT, 9, [](CTutorial& t) { return W(t).IsDeliveryRunning(); }, 0, nullptr, 0, false,
          [](CTutorial& t) {
            W(t).SkipLine();
            // The order is placed, so the tabs close and stay closed while the delivery runs; the
            // step after the talk waits for its end.
            W(t).LockTabsExcept(0);
            W(t).HideArrows();
          },
          "TutClickMaterialsButton", Arrow3008),
      Step(TUTC_CONSTRUCT, 10, nullptr, F, "TutConstructHouse10", 0, true, nullptr),
      Step(
          TUTC_CONSTRUCT, 11, [](CTutorial& t) { return !W(t).IsDeliveryRunning(); }, 0, nullptr, 0, false,
          [](CTutorial& t) { W(t).SkipLine(); }),
      Step(TUTC_CONSTRUCT, 12, nullptr, F, "TutConstructHouse12", 0, true, LockMapArrowsAtEmpty, nullptr, nullptr,
           nullptr, [](CTutorial& t) { Bar(t, TUTBAR_LOCK_FIRST_MATERIALS); }),
      Step(
          TUTC_CONSTRUCT, 13, [](CTutorial& t) { return W(t).GetSelectedPlot() >= 0; }, 0, nullptr, 0, false,
          [](CTutorial& t) {
            t.DoneTalking();
            W(t).SetMapLock(true);
            // The lot for the building is now chosen. Map and plots close, and the house page is
            // limited to constructing.
            W(t).LockAllPlots();
            Bar(t, TUTBAR_LIMIT_TO_CONSTRUCT_HOUSE);
          },
          "TutConstructHouseClickLot", ArrowsAtPlayerEmpty),
      Step(
          TUTC_CONSTRUCT, 14, nullptr, F, "TutConstructHouse14", 0, true,
          [](CTutorial& t) {
            // The row's every action limits the page on each tick, including this one, but it runs
            // before this action. The permission therefore comes last and stays, as the counter
            // then leaves the row.
            Bar(t, TUTBAR_ALLOW_CONSTRUCT_HOUSE_ONLY);
            UnlockTabsLockAll(t);
            Arrow3045(t);
          },
          nullptr, nullptr, nullptr, [](CTutorial& t) { Bar(t, TUTBAR_LIMIT_TO_CONSTRUCT_HOUSE); }),
      Step(TUTC_CONSTRUCT, 20, nullptr, 0, nullptr, 0, false, DisableHouseActions),
      Step(TUTC_GOALS_REVIEW, 0, nullptr, F, "TutUpdatedGoals0", 0, false, UnlockMoneyTabArrow),
      Step(TUTC_GOALS_REVIEW, 1, MoneyPageOpen, 0, nullptr, 0, false, DoneLockAllThenTabs, "TutClickMoney", MoneyArrow),
      Step(TUTC_GOALS_REVIEW, 2, nullptr, F, "TutUpdatedGoals2", 0, false,
           [](CTutorial& t) { ArrowAtGoal(t, GOAL_SELL, 910, 691); }),
      Step(TUTC_SELL, 0, nullptr, F, "TutSellHouse0", 0, true,
           [](CTutorial& t) {
             W(t).SetMapLock(false);
             // One random rambler is chosen for the sale. The arrow and the unlocking use the same
             // index, so the player can click the house shown.
             const int i = t.PickPlot(Bit(PLOT_NORMAL), 1, 1, -1);
             if (i >= 0) {
               W(t).ArrowAtPlot(i, false, 0);
               W(t).UnlockPlot(i);
             }
           }),
      Step(
          TUTC_SELL, 1, SelectedPlayerType1, 0, nullptr, 0, false,
          [](CTutorial& t) {
            t.DoneTalking();
            W(t).SetMapLock(true);
            // Limits the page to selling before the talk about it; the next row then permits the
            // sale itself.
            Bar(t, TUTBAR_LIMIT_TO_SELL);
          },
          "TutSellHouseClickHouse", ArrowAtRandomPlayerRambler),
      Step(TUTC_SELL, 2, nullptr, F, "TutSellHouse2", 0, true,
           [](CTutorial& t) {
             Bar(t, TUTBAR_ALLOW_SELL);
             Arrow3025(t);
           }),
      Step(
          TUTC_SELL, 3, [](CTutorial& t) { return t.CountPlots(PLOT_FORSALE, -1, -1) == 1; }, 0, nullptr, 0, false,
          [](CTutorial& t) {
            // Exactly one plot for sale, of whatever owner, is taken as the player's listing.
            // Taking it off the market is then limited, as the following steps need a buyer's
            // offer.
            t.DoneTalking();
            Bar(t, TUTBAR_LIMIT_UNLIST);
          },
          "TutSellHouseClickSellButton", Arrow3025),
      Step(TUTC_SELL, 4, nullptr, F, "TutSellHouse4", 0, true, nullptr),
      Step(
          TUTC_SELL, 5, [](CTutorial& t) { return t.CountPlots(PLOT_OFFER, -1, -1) > 0; }, 0, nullptr, 0, false,
          [](CTutorial& t) {
            W(t).SkipLine();
            // An offer has arrived and must not be turned down, or the lesson would have nothing
            // to accept. The next row repeats this on each tick while its talk is waiting.
            Bar(t, TUTBAR_DISABLE_REJECT);
          }),
      Step(TUTC_SELL, 6, nullptr, F, "TutSellHouse6", 1000, true, Arrow3351, nullptr, nullptr, nullptr,
           [](CTutorial& t) { Bar(t, TUTBAR_DISABLE_REJECT); }),
      Step(
          TUTC_SELL, 7, [](CTutorial& t) { return t.CountPlots(PLOT_OFFER, -1, -1) == 0; }, 0, nullptr, 0, false,
          [](CTutorial& t) {
            // No offer is left on a plot, which is taken as the end of the sale, as rejecting was
            // disabled before.
            t.DoneTalking();
            DisableHouseActions(t);
          },
          "TutSellHouseClickAcceptlButton", Arrow3351),
      Step(TUTC_FINAL_GOALS, 0, nullptr, F, "TutFinalGoals0", 0, false, UnlockMoneyTabArrow),
      Step(TUTC_FINAL_GOALS, 1, MoneyPageOpen, 0, nullptr, 0, false, DoneLockAllThenTabs, "TutClickMoney", MoneyArrow),
      Step(TUTC_FINAL_GOALS, 2, nullptr, F, "TutFinalGoals2", 0, false,
           [](CTutorial& t) { W(t).UnlockTab(TAB_MONEY); }),
      Step(TUTC_FINAL_GOALS, 3, nullptr, F, "TutFinalGoals3", 0, true,
           [](CTutorial& t) {
             // Gives the bar back at the end of the lesson and points at the empty lots for the
             // goal that remains.
             Bar(t, TUTBAR_UNLOCK_BAR);
             ArrowsAtPlayerEmptyPlain(t);
           }),
      Step(TUTC_FINAL_GOALS, 4, SelectedPlayerEmpty, 0, nullptr, 0, false,
           [](CTutorial& t) {
             t.DoneTalking();
             W(t).ArrowAtControl(3045, kDirControl, true, 0);
           }),
      End(TUTC_FINAL_GOALS, 5,
          [](CTutorial& t) { t.Counter(TUTC_L3_SALES_AT_END) = W(t).GetStat(PLAYSTAT_HOUSES_SOLD, true); }),
  };
  // The goals rows come first here too, for the counters of the later parts start at 0 and would
  // match before them.
  v.insert(v.end(), rest.begin(), rest.end());
  // Must be placed before the goals review: with the construct counter at 15 the review's step 0
  // would match first if these rows stood at the end.
  InsertAfter(v, TUTC_CONSTRUCT, 14, BuildRambler(15, "TutConstructHouse16", "TutConstructHouse18"));
  return v;
}

}  // namespace

// Talk for a step that waits for hovering. Levels other than 2 and 3 have no such step and get
// null, which a caller has to expect.
const char* GetTutorialHoverReminder(int nLevel) {
  return nLevel == 2   ? "TutUpgradeHouse_HoverOverUpgrade"
         : nLevel == 3 ? "TutConstructHouse_HoverOverRambler"
                       : nullptr;
}

const std::vector<TutStep>& GetTutorialSteps(int nLevel) {
  // All tables are built together on the first call and then kept, so the returned reference stays
  // valid and later ticks cost no rebuilding.
  static const std::vector<TutStep> s_none, s_1 = Level1(), s_2 = Level2(), s_3 = Level3();
  return nLevel == 1 ? s_1 : nLevel == 2 ? s_2 : nLevel == 3 ? s_3 : s_none;
}

// The counters that the rows of a level's table use, in no binding order. It is kept by hand: a
// table that gains a counter needs it here as well. The hover and time counters are not part of
// it.
std::vector<int> GetTutorialScriptCounters(int nLevel) {
  switch (nLevel) {
    case 1: return {TUTC_L1_OWN, TUTC_L1_RENT, TUTC_L1_MONEY, TUTC_CONSTRUCT, TUTC_GOALS_REVIEW};
    case 2: return {TUTC_GOALS_INTRO, TUTC_BUY, TUTC_UPGRADE, TUTC_GOALS_REVIEW};
    case 3: return {TUTC_GOALS_INTRO, TUTC_CONSTRUCT, TUTC_SELL, TUTC_GOALS_REVIEW, TUTC_FINAL_GOALS};
    default: return {};
  }
}

namespace {
// The headless trace of the script: each step as it acts.
void TraceStep(const TutStep& s) {
  // The cast matches the %u of the format.
  PlayTrace("tutorial step %i:%i at %u ms", s.counter, s.step, static_cast<unsigned>(GetGameTime()));
}
}  // namespace

// Handles at most one row per call. True means the script still has a current row or has just
// ended in this tick; false means no row matched, as for a level without a script.
bool RunTutorialSteps(CTutorial& t, int nLevel) {
  for (const TutStep& s : GetTutorialSteps(nLevel)) {
    if (t.Counter(s.counter) != s.step) continue;
    // Runs on every tick the row is current, before the wait and before the row's action, so the
    // action can override what it sets.
    if (s.every) s.every(t);
    if (s.end) {
      if (s.then) s.then(t);
      TraceStep(s);
      t.EndScript();
      // Moves past the closing row, or it would match again on the next tick and end the script
      // twice.
      ++t.Counter(s.counter);
      return true;
    }
    // The wait is evaluated before the free time, so a condition that counts time or picks a plot
    // does so on each tick, also while the mayor is talking.
    const bool bReady = (!s.wait || s.wait(t)) && (s.freeMs <= 0 || t.Free(s.freeMs));
    if (!bReady) {
      if (s.meanwhile) s.meanwhile(t);
      // A prompt asks for the action that the wait looks for. Without a wait only the free time is
      // missing, and there is nothing to ask.
      if (s.prompt && !s.wait) return true;
      // Once the mayor is free again the prompt is said again, so the request and its arrow return
      // for as long as the player does not act.
      if (s.prompt && t.Free() && t.Say(s.prompt, 0, true) && s.onPrompt) s.onPrompt(t);
      return true;
    }
    // A refused talk leaves the row untouched: no action, no counting, and the next tick starts
    // with its wait again.
    if (s.talk && !t.Say(s.talk, s.delay, s.sticky)) return true;
    if (s.then) s.then(t);
    TraceStep(s);
    // Counts up after the action, so an action still sees the counter at its own step.
    ++t.Counter(s.counter);
    return true;
  }
  return false;
}
