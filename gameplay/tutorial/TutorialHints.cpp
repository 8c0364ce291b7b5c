// The reminders after the tutorial levels' scripts and the hints of the
// career levels that introduce a feature.
#include "gameplay/bar/Bar.h"
#include "gameplay/core/PlayStats.h"
#include "gameplay/houses/HouseJob.h"
#include "gameplay/map/MapPlot.h"
#include "gameplay/tutorial/Tutorial.h"
#include "gameplay/tutorial/TutorialScripts.h"
#include "gameplay/tutorial/TutorialWorld.h"
#include "shell/gameutil/GameUtilSprites.h"

namespace {

// Bar page numbers, compared with GetBarPage(). The tab numbers below belong to GetCurrentTab()
// and ArrowAtTab(), so the 4 of the blueprint page and the 4 of the blueprint tab are separate
// values.
constexpr int PAGE_BLUEPRINTS = 4, PAGE_BLUEPRINT_ADV = 5, PAGE_CONSTRUCT_HOUSE = 10, PAGE_HOUSE = 13;
constexpr int TAB_WORKERS = 2, TAB_MATERIALS = 3, TAB_BLUEPRINTS = 4;
// Directions follow a keypad: 3 points down and to the right, 2 down, 8 up.
constexpr int kDirControl = 3;

bool AnyPlotWithJob(CTutorial& t) { return t.CountJobs(0) > 0; }

// Exactly one construction runs and it builds a rambler.
bool OneRamblerUnderway(CTutorial& t) {
  int n = 0;
  bool bRambler = false;
  for (int i = 0; i < t.W().GetPlotCount(); ++i) {
    const TutPlot p = t.W().GetPlot(i);
    if (p.jobKind != JOB_CONSTRUCT) continue;
    ++n;
    // Holds the answer for the last construction found, which is the only one once the return has
    // checked that n is 1. A rambler and another house under way give n = 2, so the result is
    // false in either order.
    bRambler = p.jobParam == 1;
  }
  return n == 1 && bRambler;
}

// Owner 1 is the player. A state or type of -1 matches anything, as in SelectedIs.
bool SelectedPlayerPlotOnPage(CTutorial& t, int nState, int nType) {
  return t.W().GetBarPage() == PAGE_HOUSE && t.SelectedIs(nState, 1, nType);
}

// Say stands last in the condition because it has an effect, and the counter moves only when it
// returns true. A refused talk is therefore tried again on a later tick.
void Level1Reminders(CTutorial& t) {
  if (t.Counter(TUTC_EMPTY_LOT) == 0 && t.Free() && t.CountPlots(PLOT_FORSALE, 1, 0) > 0 &&
      t.Say("TutDontSellEmptyLot", 1500))
    t.Counter(TUTC_EMPTY_LOT) = 1;
}

void Level2Reminders(CTutorial& t) {
  CTutorialWorld& w = t.W();
  // The counter is tested first, so the timer stops being fed once the house has been offered. A
  // tick without a city house of type 1 restarts the 6000 ms.
  if (t.Counter(TUTC_L2_CITY_SALE) == 0 && t.Timed(TUTC_T_CITY_SALE, t.CountPlots(-1, 0, 1) > 0) > 6000) {
    w.PutCityHouseForSale();
    t.Counter(TUTC_L2_CITY_SALE) = 1;
  }
  // Exactly three houses of type 1 and no upgrade under way. Starting an upgrade makes this false
  // and so restarts both timers below.
  const bool bThree = t.CountPlots(-1, 1, 1) == 3 && t.CountJobs(JOB_UPGRADE) == 0;
  const int nUpgrades = w.GetStat(PLAYSTAT_UPGRADES, true);
  // Timed must run before Say, since it needs a call on every tick to add the frame time. Past
  // 15000 ms it stays above the limit while the condition holds, so a refused talk needs no second
  // wait.
  if (t.Counter(TUTC_L2_UPGRADE_REMINDER) == 0 && t.Timed(TUTC_T_UPGRADE_REMINDER, bThree && nUpgrades == 0) > 15000 &&
      t.Say("TutUpgradeReminder"))
    t.Counter(TUTC_L2_UPGRADE_REMINDER) = 1;
  if (t.Counter(TUTC_L2_UPGRADE_ONE_MORE) == 0 && t.Timed(TUTC_T_UPGRADE_ONE_MORE, bThree && nUpgrades == 1) > 7000 &&
      t.Say("TutUpgradeOneMore"))
    t.Counter(TUTC_L2_UPGRADE_ONE_MORE) = 1;
}

void Level3Reminders(CTutorial& t) {
  CTutorialWorld& w = t.W();
  if (t.Counter(TUTC_L3_MATERIALS) == 0) {
    // Two waits in a row: free time over 3500 ms first, then over 1000 ms on the construct page
    // with fewer than 75 materials. Once the first timer is past its limit it is no longer called,
    // so it keeps its value and a later talk can't reopen the first wait.
    if (t.Counter(TUTC_T_MATERIALS_FREE) <= 3500) {
      t.Timed(TUTC_T_MATERIALS_FREE, t.Free());
    } else if (t.Timed(TUTC_T_MATERIALS_PAGE, w.GetBarPage() == PAGE_CONSTRUCT_HOUSE && w.GetMaterials() < 75) > 1000 &&
               t.Say("TutMaterialsReminder")) {
      w.ArrowAtTab(TAB_MATERIALS, 2, true, 0);
      t.Counter(TUTC_L3_MATERIALS) = 1;
    }
  }
  const int nBuilt = w.GetStat(PLAYSTAT_CONSTRUCTIONS, true);
  if (t.Counter(TUTC_L3_CONSTRUCT) == 0 &&
      t.Timed(TUTC_T_CONSTRUCT, t.Free() && nBuilt <= 1 && w.GetMaterials() >= 101 && !t.SelectedIs(-1, 1, 0)) >
          10000 &&
      t.Say("TutConstructReminder")) {
    // Type 0 with owner 1 gives the player's empty lots. They get sticky arrows but are not
    // unlocked by this call.
    t.ArrowsAtPlotsByType(0, 1, false, true, 0);
    t.Counter(TUTC_L3_CONSTRUCT) = 1;
  }
  if (t.Counter(TUTC_L3_SELL) == 0) {
    // The sales count is compared with the one the level's script stored in its last step, so the
    // house sold during the script does not silence this reminder. A listed plot of the player's
    // does.
    const bool bHolds = t.Free() && nBuilt > 1 &&
                        w.GetStat(PLAYSTAT_HOUSES_SOLD, true) == t.Counter(TUTC_L3_SALES_AT_END) &&
                        t.CountPlots(PLOT_FORSALE, 1, -1) == 0;
    if (t.Timed(TUTC_T_SELL, bHolds) > 2000 && t.Say("TutSellReminder")) t.Counter(TUTC_L3_SELL) = 1;
  } else if (t.Counter(TUTC_L3_SELL) == 1 && w.GetBarPage() == PAGE_HOUSE && w.GetSelectedPlot() >= 0 &&
             t.SelectedIs(-1, 1, -1) && w.GetPlot(w.GetSelectedPlot()).jobKind == JOB_NONE) {
    // Second stage, without a talk: the arrow waits until a plot of the player's without a job is
    // open on the house page. Counter value 2 then closes the hint for good.
    w.ArrowAtControl(3025, kDirControl, true, 0);
    t.Counter(TUTC_L3_SELL) = 2;
  }
}

// Says once that something other than a rambler could be built, while a single rambler is under
// way. The limits are inclusive: with nMaxBuilt 2 the talk is still possible after two
// constructions and not after three. True means the talk was given in this tick.
bool ColonialReminder(CTutorial& t, int nMaxBuilt, int nMaxColonials, int nFree) {
  if (t.Counter(TUTC_COLONIAL) != 0 || !t.Free(nFree) || !OneRamblerUnderway(t)) return false;
  if (t.W().GetStat(PLAYSTAT_CONSTRUCTIONS, true) > nMaxBuilt || t.CountPlots(-1, 1, 2) > nMaxColonials) return false;
  if (!t.Say("ColonialReminder", 1500)) return false;
  t.Counter(TUTC_COLONIAL) = 1;
  return true;
}

// A point just under the deadline meter (its tip on the meter's lower edge):
// at x, or under the perfect-time star with bStar; the given point without
// the sprites.
POINT UnderDeadlineMeter(int x, bool bStar) {
  constexpr int kDefaultY = 31;
  POINT pt{x, kDefaultY};
  RECT rc;
  const std::vector<const CSprite*> meter = ListSpritesById(kDeadlineMeterId);
  // The gap of 2 keeps the tip just below the meter: a lower edge at y 29 gives 31, the same as
  // the default.
  if (!meter.empty() && GetSpriteRect(meter.front(), rc)) pt.y = rc.bottom + 2;
  const std::vector<const CSprite*> star = ListSpritesById(kDeadlineStarId);
  if (bStar && !star.empty() && GetSpriteRect(star.front(), rc)) pt.x = (rc.left + rc.right) / 2;
  return pt;
}

// The hints are tried from top to bottom and the first that acts ends the tick with true, so two
// talks never start together. Each one is gated by a counter, which moves on only after its talk
// was accepted.
bool Level4(CTutorial& t) {
  CTutorialWorld& w = t.W();
  constexpr int kFree = 3500;
  const int nTime = w.GetLevelTimeMs();
  if (t.Counter(TUTC_DEADLINE_METER) == 0 && nTime > 2000 && t.Free(kFree) && t.Say("DeadlineMeter")) {
    const POINT pt = UnderDeadlineMeter(82, false);
    w.ArrowAt(pt.x, pt.y, 8, false, 0);
    t.Counter(TUTC_DEADLINE_METER) = 1;
    return true;
  }
  // Needs the first meter talk to have been given, besides a level time over 60000 ms, so this
  // talk can't come before the meter was introduced.
  if (t.Counter(TUTC_DEADLINE_METER) == 1 && nTime > 60000 && t.Free(kFree) && t.Say("DeadlineMeterPerfect")) {
    const POINT pt = UnderDeadlineMeter(100, true);
    w.ArrowAt(pt.x, pt.y, 8, false, 0);
    t.Counter(TUTC_DEADLINE_METER) = 2;
    return true;
  }
  // Skipped when blueprint 2 is already owned or being drafted, or when its tab is open, because
  // the talk would then ask for something already done.
  if (t.Counter(TUTC_BLUEPRINT_TAB) == 0 && !w.HasBlueprint(2) && !w.IsDraftRunning() && nTime > 9000 &&
      w.GetCurrentTab() != TAB_BLUEPRINTS && t.Free(kFree) && t.Say("ClickBlueprintTab")) {
    w.ArrowAtTab(TAB_BLUEPRINTS, 2, true, 1000);
    t.Counter(TUTC_BLUEPRINT_TAB) = 1;
    return true;
  }
  // Does not depend on the tab hint above: a player who opens the blueprint page unprompted gets
  // it as well, after more than 1000 ms there.
  if (t.Counter(TUTC_L4_BLUEPRINT) == 0 &&
      t.Timed(TUTC_T_BLUEPRINT, w.GetBarPage() == PAGE_BLUEPRINTS && !w.IsDraftRunning() && !w.HasBlueprint(2)) >
          1000 &&
      t.Say("NewBlueprint")) {
    w.ArrowAtControl(3102, kDirControl, true, 0);
    t.Counter(TUTC_L4_BLUEPRINT) = 1;
    return true;
  }
  if (t.CountPlots(-1, 1, 2) == 0 && ColonialReminder(t, 1, 0, kFree)) return true;
  // For a player who is stuck after 125000 ms: no upgrade, no sale, no job, no blueprint 2 and
  // less than 29000 money.
  if (t.Counter(TUTC_UPGRADE_REMINDER) == 0 && nTime > 125000 && w.GetStat(PLAYSTAT_UPGRADES, false) == 0 &&
      w.GetStat(PLAYSTAT_HOUSES_SOLD, false) == 0 && w.GetMoney() <= 28999 && !w.HasBlueprint(2) &&
      !AnyPlotWithJob(t) && t.Free(kFree) && t.Say("UpgradeReminder")) {
    t.ArrowsAtPlotsByType(1, 1, false, true, 0);
    t.Counter(TUTC_UPGRADE_REMINDER) = 1;
    return true;
  }
  return false;
}

bool Level5(CTutorial& t) {
  CTutorialWorld& w = t.W();
  constexpr int kFree = 2200;
  const bool bDamaged = t.CountPlots(PLOT_DAMAGED, 1, -1) > 0, bRepairing = t.CountPlots(PLOT_REPAIRING, 1, -1) > 0;
  // Makes sure there is damage to explain if none has come up by 25000 ms. No counter guards it,
  // so the call repeats on later ticks until a plot of the player's shows as damaged or repairing,
  // a repair is counted or the goals are complete. It does not return, so the hints below still
  // get their turn.
  if (w.GetStat(PLAYSTAT_REPAIRS, true) == 0 && w.GetLevelTimeMs() > 25000 && !bDamaged && !bRepairing &&
      !w.AllGoalsComplete())
    w.DamagePlayerHouse(3000);
  // The free time is part of the timed condition here, so a talk by the mayor restarts the 2000 ms
  // as well.
  if (t.Counter(TUTC_DAMAGE_INTRO) == 0 && t.Timed(TUTC_T_DAMAGE, t.Free(kFree) && bDamaged && !bRepairing) > 2000 &&
      t.Say("DamageIntro")) {
    t.ArrowsAtPlotsByState(PLOT_DAMAGED, 1, false, true, 0);
    t.Counter(TUTC_DAMAGE_INTRO) = 1;
    return true;
  }
  // Second stage: the arrow at the control makes sense only once the player has opened a damaged
  // house, so it waits for that page.
  if (t.Counter(TUTC_DAMAGE_INTRO) == 1 && SelectedPlayerPlotOnPage(t, PLOT_DAMAGED, -1)) {
    w.ArrowAtControl(3028, kDirControl, true, 0);
    t.Counter(TUTC_DAMAGE_INTRO) = 2;
    return true;
  }
  if (ColonialReminder(t, 2, 2, kFree)) return true;
  // Owner 0 is the city: only an empty lot that the city has for sale counts.
  if (t.Counter(TUTC_L5_EMPTY_LOT) == 0 && t.Free(kFree) && t.CountPlots(PLOT_FORSALE, 0, 0) > 0 &&
      t.Say("TryBuyingEmptyLot", 1000)) {
    t.ArrowsAtPlots(0, PLOT_FORSALE, 0, false, true, 500);
    t.Counter(TUTC_L5_EMPTY_LOT) = 1;
    return true;
  }
  return false;
}

// Leads to the post office, type 10, in stages: blueprint, fourth worker, materials, construction.
// The conditions test what the player already has, so a stage that is done in advance is passed
// over without its talk.
bool Level6(CTutorial& t) {
  CTutorialWorld& w = t.W();
  constexpr int kFree = 2200;
  const bool bPrint = w.HasBlueprint(10);
  if (t.Counter(TUTC_BLUEPRINT_TAB) == 0 && w.GetCurrentTab() != TAB_BLUEPRINTS && t.Free(kFree) &&
      t.Say("ClickBlueprintTab")) {
    w.ArrowAtTab(TAB_BLUEPRINTS, 2, true, 500);
    t.Counter(TUTC_BLUEPRINT_TAB) = 1;
    return true;
  }
  if (t.Counter(TUTC_L6_BLUEPRINT) == 0 &&
      t.Timed(TUTC_T_BLUEPRINT, w.GetBarPage() == PAGE_BLUEPRINTS && !bPrint) > 1000 && t.Say("NewBlueprint")) {
    w.ArrowAtControl(3355, kDirControl, true, 0);
    t.Counter(TUTC_L6_BLUEPRINT) = 1;
    return true;
  }
  // An arrow without a talk, so the short wait of 250 ms is its only delay.
  if (t.Counter(TUTC_L6_BLUEPRINT) == 1 &&
      t.Timed(TUTC_T_ADVANCED, w.GetBarPage() == PAGE_BLUEPRINT_ADV && !bPrint) > 250) {
    w.ArrowAtControl(3110, kDirControl, true, 0);
    t.Counter(TUTC_L6_BLUEPRINT) = 2;
    return true;
  }
  if (t.Counter(TUTC_BUY_WORKER) == 0 && w.GetWorkers() == 3 && bPrint && w.GetCurrentTab() != TAB_WORKERS &&
      t.Free(kFree) && t.Say("BuyWorker")) {
    w.ArrowAtTab(TAB_WORKERS, 2, true, 500);
    t.Counter(TUTC_BUY_WORKER) = 1;
    return true;
  }
  // Has no Free test, unlike its neighbours, so it is tried as soon as the workers tab is open.
  if (t.Counter(TUTC_BUY_WORKER) == 1 && w.GetCurrentTab() == TAB_WORKERS && t.Say("ClickBuyWorkerButton")) {
    w.ArrowAtControl(3004, kDirControl, true, 500);
    t.Counter(TUTC_BUY_WORKER) = 2;
    return true;
  }
  const bool bOffice = t.CountPlots(-1, 1, 10) > 0;
  // Shares the limit of 350 with the next hint: 349 materials ask for more, 350 report that
  // building can start.
  if (t.Counter(TUTC_L6_MATERIALS) == 0 && w.GetWorkers() > 3 && bPrint && w.GetCurrentTab() != TAB_MATERIALS &&
      w.GetMaterials() < 350 && !AnyPlotWithJob(t) && !bOffice && t.Free(kFree) &&
      t.Say("NeedMaterialsForPostOffice")) {
    w.ArrowAtTab(TAB_MATERIALS, 2, true, 500);
    t.Counter(TUTC_L6_MATERIALS) = 1;
    return true;
  }
  if (t.Counter(TUTC_L6_READY) == 0 && w.GetWorkers() >= 4 && bPrint && w.GetMaterials() >= 350 && !bOffice &&
      t.CountJobs(JOB_CONSTRUCT) == 0 && t.Free(kFree) && t.Say("ReadyForPostOffice")) {
    t.Counter(TUTC_L6_READY) = 1;
    return true;
  }
  return false;
}

// Asks for the demolition of a colonial, type 2, and later points at the control once such a house
// is open. A running job anywhere holds the talk back.
bool Level7(CTutorial& t) {
  CTutorialWorld& w = t.W();
  if (t.Counter(TUTC_L7_DEMOLISH) == 0 && w.GetStat(PLAYSTAT_DEMOLITIONS, true) == 0 && w.GetLevelTimeMs() > 30000 &&
      t.CountPlots(-1, 1, 2) > 0 && !AnyPlotWithJob(t) && t.Free(2200) && t.Say("DemolishColonial")) {
    // Only plots in the normal state get an arrow, though the condition above accepts a colonial
    // in other states too.
    t.ArrowsAtPlots(2, PLOT_NORMAL, 1, false, true, 500);
    t.Counter(TUTC_L7_DEMOLISH) = 1;
    return true;
  }
  if (t.Counter(TUTC_L7_DEMOLISH) == 1 && SelectedPlayerPlotOnPage(t, -1, 2)) {
    w.ArrowAtControl(3029, kDirControl, true, 0);
    t.Counter(TUTC_L7_DEMOLISH) = 2;
    return true;
  }
  return false;
}

bool Level16(CTutorial& t) {
  CTutorialWorld& w = t.W();
  bool bPrime = false;
  for (int i = 0; i < w.GetPlotCount(); ++i) bPrime |= w.GetPlot(i).prime;
  if (w.GetTip(4) == 0 && w.GetLevelTimeMs() > 1000 && t.Free(2200) && bPrime && t.Say("FirstPrimeLots")) {
    // This hint is remembered in the world's tip 4 and not in a level counter like the others in
    // these functions.
    w.SetTip(4, w.GetTip(4) + 1);
    t.ArrowsAtPrimePlots(0);
    return true;
  }
  return false;
}

}  // namespace

// Unlike the level hints below, these reminders report nothing back, and several can act within
// one tick.
void RunTutorialReminders(CTutorial& t, int nLevel) {
  switch (nLevel) {
    case 1: Level1Reminders(t); break;
    case 2: Level2Reminders(t); break;
    case 3: Level3Reminders(t); break;
    default: break;
  }
}

// True when a hint acted in this tick. A level without hints of its own gives false.
bool RunTutorialLevelHints(CTutorial& t, int nLevel) {
  switch (nLevel) {
    case 4: return Level4(t);
    case 5: return Level5(t);
    case 6: return Level6(t);
    case 7: return Level7(t);
    case 16: return Level16(t);
    default: return false;
  }
}

// Lists talk names without running a hint. The names are plain copies of those passed to Say, so a
// talk added to a hint has to be added here too or the content check won't see it.
std::vector<std::string> GetTutorialHintTalks(int nLevel, int nMode) {
  std::vector<std::string> v = {"TrySelling",
                                "GoalMetWithDamage",
                                "GoalMetWithTaxes",
                                "GoalMetWithDamageAndTaxes",
                                "CellPhoneClickReminder",
                                "FirstTaxes",
                                "FirstInspection",
                                "FirstPermit",
                                "HowToMultiTask",
                                nMode == 1 ? "FirstMailEndless" : "FirstMail"};
  // Mode 1 returns early: it gets neither the career talks nor the talks by level.
  if (nMode == 1) {
    for (const char* s :
         {"EndlessIntro_FirstDamage", "EndlessIntro_PremierLots", "EndlessIntro_Inspections", "EndlessIntro_Donations",
          "EndlessIntro_Permits", "EndlessIntro_CompoundDamage", "EndlessIntro_CompoundTaxes"})
      v.push_back(s);
    return v;
  }
  for (const char* s : {"Intro2", "FirstCareerEarnings", "DeadlineApproaching", "GoalMetExceptRent",
                        "HowToIncreaseRent", "GoalReminder"})
    v.push_back(s);
  for (int i = 0; i <= 9; ++i) v.push_back("Earnings_" + std::to_string(i));
  // Indexed by level number, so the empty entries hold places: index 0 and levels 8 to 15 must
  // stay for level 16 to land on its own row.
  static const std::vector<std::string> kByLevel[17] = {
      {},
      {"TutSkipTutorial", "TutDontSellEmptyLot"},
      {"TutSkipTutorial", "TutUpgradeReminder", "TutUpgradeOneMore"},
      {"TutSkipTutorial", "TutMaterialsReminder", "TutConstructReminder", "TutSellReminder"},
      {"DeadlineMeter", "DeadlineMeterPerfect", "ClickBlueprintTab", "NewBlueprint", "ColonialReminder",
       "UpgradeReminder"},
      {"DamageIntro", "ColonialReminder", "TryBuyingEmptyLot"},
      {"ClickBlueprintTab", "NewBlueprint", "BuyWorker", "ClickBuyWorkerButton", "NeedMaterialsForPostOffice",
       "ReadyForPostOffice"},
      {"DemolishColonial"},
      {},
      {},
      {},
      {},
      {},
      {},
      {},
      {},
      {"FirstPrimeLots"},
  };
  // The range test protects the table's 17 entries. Other levels still get the general talks
  // gathered above.
  if (nLevel >= 1 && nLevel <= 16) v.insert(v.end(), kByLevel[nLevel].begin(), kByLevel[nLevel].end());
  return v;
}
