/*
 * Drives the mayor's and worker's spoken guidance and the arrows that point at plots, tabs and
 * buttons. Tick goes through the hint groups in a fixed order, and a group that has spoken ends
 * the tick, so two groups do not talk over each other. On levels 1 to 3 in mode 0 a script runs
 * while m_bActive is set, and reminders follow after EndScript or Skip. Progress is kept in
 * per-level counters, per-play counters and the world's tips, which advance once a line has been
 * accepted. The game is reached through the world interface W(), while the arrows are sprites with
 * their own logic, TipArrowLogic.
 */
#include "gameplay/tutorial/Tutorial.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gameplay/bar/Bar.h"
#include "gameplay/core/PlayPorts.h"
#include "gameplay/core/PlayStats.h"
#include "gameplay/core/SaveBlock.h"
#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/goals/Goals.h"
#include "gameplay/houses/HouseJob.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/map/MapPlot.h"
#include "gameplay/people/Person.h"
#include "gameplay/tutorial/TutorialScripts.h"
#include "gameplay/tutorial/TutorialWorld.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/GenericLogics.h"
#include "shell/logics/Logics.h"
#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Util/QorUtil.h"

CTutorial& GetTutorial() {
  static CTutorial s_Tutorial;
  return s_Tutorial;
}

// ---- Life cycle ----

void CTutorial::Init() {
  RemoveArrows();
  Clear();
  // Clear has just set the level to 0, so the tutorial stays inactive until SetLevel names a level
  // from 1 to 3.
  m_bActive = IsTutorialLevel();
}

void CTutorial::Clear() {
  m_nLevel = 0;
  m_bActive = false;
  // The play counters are wiped here but not in SetLevel, so a reminder counted in them is given
  // once per play and not once per level.
  std::fill(std::begin(m_anPlay), std::end(m_anPlay), 0);
  std::fill(std::begin(m_anLevel), std::end(m_anLevel), 0);
  m_nPicked = -1;
}

void CTutorial::SetLevel(int nLevel) {
  m_bActive = false;
  std::fill(std::begin(m_anLevel), std::end(m_anLevel), 0);
  m_nLevel = nLevel;
  // Has to follow the assignment of m_nLevel, which IsTutorialLevel reads.
  m_bActive = IsTutorialLevel();
}

// A bad index yields a spare cell that is set to 0 again on each such call, so a caller may read
// or write through the reference without touching a real counter.
int32_t& CTutorial::Counter(int i) {
  static int32_t s_nSpare;
  if (i < 0 || i >= kCounters) return s_nSpare = 0;
  return m_anLevel[i];
}
int32_t CTutorial::Counter(int i) const { return i >= 0 && i < kCounters ? m_anLevel[i] : 0; }
int32_t& CTutorial::PlayCounter(int i) {
  static int32_t s_nSpare;
  if (i < 0 || i >= kCounters) return s_nSpare = 0;
  return m_anPlay[i];
}

bool CTutorial::IsTutorialLevel() const { return W().GetMode() == 0 && m_nLevel >= 1 && m_nLevel <= 3; }

int CTutorial::GetTimeLeftPercent() const {
  // In 64 bits, and a level without time has none left.
  const long long nTotal = static_cast<long long>(W().GetLevelTimeSecs()) * 1000;
  if (nTotal <= 0) return 0;
  // Rounds down: 91 of 180 seconds gives 9100000 / 180000 = 50, so a test for "50 or less" already
  // passes slightly above half.
  return static_cast<int>(static_cast<long long>(W().GetLevelTimeLeftMs()) * 100 / nTotal);
}

// ---- Saved block ----

BYTE* CTutorial::Save(BYTE* p, BYTE* pEnd) const {
  // Load reads the fields in this same order, so a change here needs the same change there.
  // m_nPicked is left out because Tick resets it on each run.
  CSaveOut out(p, pEnd);
  out.PutInt(m_nLevel);
  out.PutFlag(m_bActive);
  for (int32_t n : m_anPlay) out.PutInt(n);
  for (int32_t n : m_anLevel) out.PutInt(n);
  return out.Finish();
}

const BYTE* CTutorial::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn in(p, pEnd);
  // Reads into a temporary and copies it over after the whole block has proved readable. A short
  // block returns null and leaves the current tutorial as it was.
  CTutorial t;
  t.m_nLevel = in.GetInt();
  t.m_bActive = in.GetFlag();
  for (int32_t& n : t.m_anPlay) n = in.GetInt();
  for (int32_t& n : t.m_anLevel) n = in.GetInt();
  if (!in.Ok()) return nullptr;
  *this = t;
  return in.Finish();
}

// ---- Helpers ----

CTutorialWorld& CTutorial::W() const { return GetTutorialWorld(); }

// The mayor must be silent and have been so for longer than nMs; exactly nMs is not enough.
bool CTutorial::Free(int nMs) const { return !W().IsMayorShowing() && W().GetMayorIdleMs() > nMs; }

// The result tells whether the line was taken. Callers advance their counter or tip on true, so a
// refused line is tried again on a later tick.
bool CTutorial::Say(const char* sTalk, int nDelayMs, bool bSticky) { return W().Say(sTalk, nDelayMs, bSticky); }

void CTutorial::DoneTalking() {
  W().SkipLine();
  W().HideArrows();
}

// A negative state, owner or type matches anything. Owner 1 is the player, as the hint helpers
// below use it.
int CTutorial::CountPlots(int nState, int nOwner, int nType) const {
  int n = 0;
  for (int i = 0; i < W().GetPlotCount(); ++i) {
    const TutPlot p = W().GetPlot(i);
    if ((nState < 0 || p.state == nState) && (nOwner < 0 || p.owner == nOwner) && (nType < 0 || p.type == nType)) ++n;
  }
  return n;
}

// Picks at random among the first 32 matching plots, or returns -1 when there are none. nStateMask
// has one bit per state, so 1 << PLOT_MAIL asks for mail alone, and -1 accepts any state.
int CTutorial::PickPlot(int nStateMask, int nOwner, int nType, int nMinMsInState) const {
  int found[32], n = 0;
  for (int i = 0; i < W().GetPlotCount() && n < 32; ++i) {
    const TutPlot p = W().GetPlot(i);
    // The range test keeps the shift within 0 to 30, since a negative or too large shift count is
    // undefined.
    const bool bState = nStateMask == -1 || (p.state >= 0 && p.state < 31 && (nStateMask & (1 << p.state)));
    if (bState && (nOwner < 0 || p.owner == nOwner) && (nType < 0 || p.type == nType) && p.msInState > nMinMsInState)
      found[n++] = i;
  }
  return n ? found[n == 1 ? 0 : RandomInt(0, n - 1)] : -1;
}

bool CTutorial::SelectedIs(int nState, int nOwner, int nType) const {
  const int i = W().GetSelectedPlot();
  if (i < 0) return false;
  const TutPlot p = W().GetPlot(i);
  return (nState < 0 || p.state == nState) && (nOwner < 0 || p.owner == nOwner) && (nType < 0 || p.type == nType);
}

// Kind 0 counts jobs of any kind; plots without a job are left out either way.
int CTutorial::CountJobs(int nKind) const {
  int n = 0;
  for (int i = 0; i < W().GetPlotCount(); ++i) {
    const TutPlot p = W().GetPlot(i);
    if (p.jobKind != JOB_NONE && (nKind == 0 || p.jobKind == nKind)) ++n;
  }
  return n;
}

// Adds up the milliseconds for which a condition has held without a break, and falls back to 0
// when it fails. It has to be called on each tick to be right: three frames of 16 ms give 48, and
// one false in between starts again from 0.
int CTutorial::Timed(int nCounter, bool bHolds) {
  int32_t& c = Counter(nCounter);
  c = bHolds ? c + std::max(0, W().GetFrameDelta()) : 0;
  return c;
}

// ---- Arrows ----

bool CTutorial::ShowArrow(int x, int y, int nDir, bool bSticky, int nDelayMs) {
  char sSet[64];
  std::snprintf(sSet, sizeof sSet, "GAME_POPUPS_ARROWS_DIR%i", nDir);
  CImageMgr* images = GetGameImageMgr();
  CImageSet* set = images ? images->FindSet(sSet) : nullptr;
  CImageFrame* frame = set ? set->GetFrame(1) : nullptr;
  if (!frame) return false;
  // The picture is shifted back from the point by its own size less 4 pixels. Directions follow a
  // numeric keypad, 2 pointing down and 8 up: with direction 2 and a frame 60 high, y moves up by
  // 56.
  const int w = frame->GetWidth() - 4, h = frame->GetHeight() - 4;
  static const int kMove[10][2] = {{0, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0},
                                   {0, 0}, {-1, 0}, {1, 1},  {0, 1},   {-1, 1}};
  if (nDir >= 1 && nDir <= 9) {
    x += kMove[nDir][0] * w;
    y += kMove[nDir][1] * h;
  }
  CSprite* p = fx::Spawn(kTutArrowId, x, y, kTutArrowZ, "TipArrowLogic");
  if (!p) return false;
  p->m_Logic.m_anVars[kArrowVarDir] = nDir;
  p->m_Logic.m_anVars[kArrowVarSticky] = bSticky ? 1 : 0;
  if (nDelayMs > 0) {
    p->m_Logic.m_nTimer = static_cast<uint32_t>(nDelayMs);
    // A delayed arrow stays hidden until its logic first runs. The hidden flag also tells the
    // logic to delete it without a fade if HideArrows comes earlier.
    p->SetHidden(true);
  }
  p->SetImage(sSet, 1);
  return true;
}

bool CTutorial::ArrowAtPlot(int nPlot, bool bSticky, int nDelayMs) {
  if (nPlot < 0 || nPlot >= W().GetPlotCount()) return false;
  const TutPlot p = W().GetPlot(nPlot);
  // The tip on the lot's top edge, or on the sign a plot in a state with
  // one shows above it. A plot of the lower row: the arrow above it would lie
  // over the lot of the row above, so its tip comes down to this lot's top.
  constexpr int kLotHeight = 72, kArrowHeight = 52, kSameColumn = 80, kLotTop = 4, kSignTop = 24;
  const bool sign = p.state == PLOT_DAMAGED || p.state == PLOT_FORSALE || p.state == PLOT_OFFER ||
                    p.state == PLOT_TAXES || p.state == PLOT_MAIL;
  int y = p.y - (sign ? kSignTop : kLotTop);
  for (int i = 0; i < W().GetPlotCount(); ++i) {
    const TutPlot q = W().GetPlot(i);
    // Looks for a lot above in the same column that the arrow would cover. With this plot at y 220
    // showing a sign, y starts at 196; a lot at y 100 reaches 100 + 72 + 52 = 224, so the tip
    // moves down to min(216, 224) = 216. The min keeps it from sinking below this lot's own top.
    if (i != nPlot && q.y < p.y && std::abs(q.x - p.x) < kSameColumn && q.y + kLotHeight + kArrowHeight > y)
      y = std::max(y, std::min(p.y - kLotTop, q.y + kLotHeight + kArrowHeight));
  }
  return ShowArrow(p.x, y, 2, bSticky, nDelayMs);
}

// Negative filters match anything. Returns the number of arrows shown, which can be lower than the
// number of plots unlocked, because unlocking does not depend on the arrow.
int CTutorial::ArrowsAtPlots(int nType, int nState, int nOwner, bool bUnlock, bool bSticky, int nDelayMs) {
  int n = 0;
  for (int i = 0; i < W().GetPlotCount(); ++i) {
    const TutPlot p = W().GetPlot(i);
    if ((nType >= 0 && p.type != nType) || (nState >= 0 && p.state != nState) || (nOwner >= 0 && p.owner != nOwner))
      continue;
    if (bUnlock) W().UnlockPlot(i);
    if (W().ArrowAtPlot(i, bSticky, nDelayMs)) ++n;
  }
  return n;
}
int CTutorial::ArrowsAtPlotsByState(int nState, int nOwner, bool bUnlock, bool bSticky, int nDelayMs) {
  return ArrowsAtPlots(-1, nState, nOwner, bUnlock, bSticky, nDelayMs);
}
int CTutorial::ArrowsAtPlotsByType(int nType, int nOwner, bool bUnlock, bool bSticky, int nDelayMs) {
  return ArrowsAtPlots(nType, -1, nOwner, bUnlock, bSticky, nDelayMs);
}
int CTutorial::ArrowsAtPrimePlots(int nDelayMs) {
  int n = 0;
  for (int i = 0; i < W().GetPlotCount(); ++i)
    if (W().GetPlot(i).prime && W().ArrowAtPlot(i, true, nDelayMs)) ++n;
  return n;
}

bool CTutorial::ArrowAtTab(int nTab, int nDir, bool bSticky, int nDelayMs) {
  const CBarTab* tab = GetBar().GetTab(nTab);
  if (!tab) return false;
  // The tip on the header's drawn top edge (below the picture's clear
  // margin), else on its box; 30 above its anchor without a header.
  int y = tab->y - 30;
  CSpriteMgr* mgr = GetGameEngine() ? GetGameEngine()->GetSpriteMgr() : nullptr;
  // Serial 0 stands for a tab without a header sprite, which leaves the default of 30 above the
  // anchor.
  const CSprite* header = mgr && tab->headerSerial ? mgr->FindSpriteBySerial(tab->headerSerial) : nullptr;
  RECT rc;
  POINT drawn;
  if (GetSpriteRect(header, rc)) y = FindSpriteDrawnPoint(header, tab->x, rc.top, 0, 1, drawn) ? drawn.y : rc.top;
  return ShowArrow(tab->x, y, nDir, bSticky, nDelayMs);
}

bool CTutorial::ArrowAtControl(int nCommand, int nDir, bool bSticky, int nDelayMs) {
  CQorGuiMgr* gui = GetPlayView().GetGuiList();
  if (!gui) return false;
  CQorGuiControl* found = gui->Find(nCommand);
  // When Find gives nothing, the buttons are searched by the command they send. The loop ends at
  // the first match.
  for (CQorGuiControl* c = gui->GetFirst(); c && !found; c = gui->GetNext())
    if (auto* b = dynamic_cast<CQorGuiButton*>(c); b && b->GetCommand() == nCommand) found = c;
  if (!found) return false;
  if (nDir == 3) {
    // The tip on the drawn button's rounded top-left corner, found along the
    // diagonal from its picture's corner (the hit area may be wider than the
    // picture); without a picture to read, a corner's usual inset.
    constexpr int kCornerInset = 6;
    RECT rc = found->GetRect();
    if (auto* b = dynamic_cast<CQorGuiSpriteButton*>(found)) {
      RECT box;
      POINT drawn;
      if (GetSpriteRect(b->GetSprite(), box)) {
        if (FindSpriteDrawnPoint(b->GetSprite(), box.left, box.top, 1, 1, drawn))
          return ShowArrow(drawn.x, drawn.y, nDir, bSticky, nDelayMs);
        rc = box;
      }
    }
    return ShowArrow(rc.left + kCornerInset, rc.top + kCornerInset, nDir, bSticky, nDelayMs);
  }
  return ShowArrow(found->GetCenterX(), found->GetCenterY(), nDir, bSticky, nDelayMs);
}

// Starts the fade in the arrows' own logic; the second state names the arrows to leave out, those
// already fading.
void CTutorial::HideArrows() { SetSpriteStateById(kTutArrowId, LOGIC_FADE_OUT_BEGIN, LOGIC_FADE_OUT); }

// Takes the arrows away at once, without a fade, for a fresh start in Init.
void CTutorial::RemoveArrows() { RemoveSpritesById(kTutArrowId, true); }

// ---- The frame ----

void CTutorial::Tick() {
  // Hints are held back outside normal play, and their timers stand still with them.
  if (GetLogicHost().GetPlaySubState() != PLAYSUB_RUN) return;
  m_nPicked = -1;
  // The order is a priority: hints for every level come first, then mode 1 takes its own branch,
  // then career hints, and last the script or the level's own hints.
  if (TickEveryLevelHints()) return;
  if (W().GetMode() == 1) {
    TickCasualHints();
    return;
  }
  if (TickCareerHints()) return;
  if (m_nLevel >= 1 && m_nLevel <= 3) {
    if (m_bActive)
      TickScript();
    else
      TickAfterScript();
    return;
  }
  TickLevelHints();
}

bool CTutorial::Skip() {
  if (!IsTutorialLevel() || !m_bActive) return false;
  // 99 puts the script's counters past its steps. The tutorial stays active until the next
  // TickScript sees TUTC_SCRIPT_ENDED at 1 and calls EndScript.
  for (int c : GetTutorialScriptCounters(m_nLevel)) Counter(c) = 99;
  W().EndLine();
  Counter(TUTC_SKIP_NOTICE) = 1;
  Counter(TUTC_SCRIPT_ENDED) = 1;
  return true;
}

void CTutorial::EndScript() {
  m_bActive = false;
  W().BarOp(TUTBAR_UNLOCK_BAR);
  // After a skip the mayor stays pinned, because TickAfterScript still has the skip line to say
  // and unpins him then.
  if (Counter(TUTC_SKIP_NOTICE) == 0) W().UnpinMayor();
  if (W().HasPlayGui()) W().HideSkipButton();
  // Goes from 0 to 1 when the script runs out by itself, and from 1 to 2 after a skip.
  ++Counter(TUTC_SCRIPT_ENDED);
}

bool CTutorial::TickScript() {
  // Done once on level 1, when the mayor has been showing a line for over 1.5 seconds after the
  // second intro. The counter keeps the fade times from being set again.
  if (m_nLevel == 1 && Counter(TUTC_SKIP_TIMING) == 0 && Counter(TUTC_INTRO2) > 0 && W().IsMayorShowing() &&
      W().GetMayorLineMs() > 1500 && W().HasPlayGui()) {
    W().SetSkipButtonFades(9500, 300, 300);
    Counter(TUTC_SKIP_TIMING) = 1;
  }
  if ((m_nLevel == 1 || m_nLevel == 2) && Counter(TUTC_GOALS_REVIEW) == 0) Counter(TUTC_GOALS_REVIEW) = 3;
  if (Counter(TUTC_SCRIPT_ENDED) == 1) {
    EndScript();
    return true;
  }
  // False from RunTutorialSteps means that the script has nothing left to run, which ends it.
  if (RunTutorialSteps(*this, m_nLevel)) return true;
  EndScript();
  return true;
}

void CTutorial::TickAfterScript() {
  // The notice counter is 1 between the skip and the mayor's closing line. Reminders wait until
  // that line has been taken, which moves the counter on to 2.
  if (Counter(TUTC_SKIP_NOTICE) == 1) {
    if (!Free()) return;
    if (m_nLevel == 2) W().PutCityHouseForSale();
    if (!Say("TutSkipTutorial", m_nLevel == 2 ? 1000 : 750)) return;
    W().UnpinMayor();
    Counter(TUTC_SKIP_NOTICE) = 2;
    return;
  }
  RunTutorialReminders(*this, m_nLevel);
}

// ---- Hints ----

namespace {

// A plot under repair still counts as damaged, so the goal hints do not treat the damage as
// settled while work is going on.
bool PlayerDamaged(const CTutorial& t) {
  return t.CountPlots(PLOT_DAMAGED, 1, -1) + t.CountPlots(PLOT_REPAIRING, 1, -1) > 0;
}
bool PlayerTaxes(const CTutorial& t) { return t.CountPlots(PLOT_TAXES, 1, -1) > 0; }
bool WorkerPage(int n) { return n == 2 || n == 3 || n == 4 || n == 5 || n == 10 || n == 12 || n == 13; }

}  // namespace

bool CTutorial::TickEveryLevelHints() {
  CTutorialWorld& w = W();
  const bool bTutorial = IsTutorialLevel();
  // The worker's help with the page buttons.
  const int nTip9 = w.GetTip(9);
  if ((nTip9 == 0 || nTip9 == 1) && Free(3500) && WorkerPage(w.GetBarPage()) && CountJobs(0) == 0 && !bTutorial) {
    // Tip 9 steps from 0 to 1 after two minutes and from 1 to 2 after four. The second line is
    // dropped if the worker has said more than one line by then.
    if (nTip9 == 0 && w.GetLevelTimeMs() > 120000 && w.WorkerSay("Worker_GeneralButtonHelp", 1000, false)) {
      w.SetTip(9, 1);
      return true;
    }
    if (nTip9 == 1 && w.GetLevelTimeMs() > 240000 && w.GetWorkerLinesSaid() <= 1 &&
        w.WorkerSay("Worker_GeneralButtonHelp2", 1000, false)) {
      w.SetTip(9, 2);
      return true;
    }
  }
  // Meant for a player short of both means: up to 149 materials and 9999 money, nothing under
  // construction, but at least one plot in the normal state whose type is not 0. Say comes last in
  // the chain because it has an effect and must not run before the other tests pass.
  if (w.GetTip(18) == 0 && Free(2200) && CountPlots(PLOT_NORMAL, 1, -1) - CountPlots(PLOT_NORMAL, 1, 0) > 0 &&
      CountJobs(JOB_CONSTRUCT) == 0 && w.GetMaterials() <= 149 && w.GetMoney() <= 9999 && Say("TrySelling", 500)) {
    w.SetTip(18, w.GetTip(18) + 1);
    return true;
  }
  const bool bComplete = w.AllGoalsComplete();
  // The plots are counted only when a hint below asks.
  int nDamaged = -1, nTaxes = -1;
  // -1 means not counted yet; after the first call the stored 0 or 1 is reused for the rest of the
  // tick.
  auto damaged = [&] { return (nDamaged < 0 ? nDamaged = PlayerDamaged(*this) : nDamaged) != 0; };
  auto taxes = [&] { return (nTaxes < 0 ? nTaxes = PlayerTaxes(*this) : nTaxes) != 0; };
  // The three goal hints exclude one another by damage alone, taxes alone, or both, so one tick
  // can match just one of them.
  if (Counter(TUTC_GOAL_DAMAGE) == 0 && Free(2200) && bComplete && damaged() && !taxes() &&
      Say("GoalMetWithDamage", 1000, true)) {
    ArrowsAtPlotsByState(PLOT_DAMAGED, 1, false, false, 0);
    Counter(TUTC_GOAL_DAMAGE) = 1;
    // Forgets earlier bar commands, so that the test below reacts to one given after the hint.
    w.ClearLastBarCommand();
    return true;
  }
  if (Counter(TUTC_GOAL_DAMAGE) == 1 && w.GetLastBarCommand() == 3028) {
    w.HideArrows();
    w.EndLine();
    Counter(TUTC_GOAL_DAMAGE) = 2;
    return true;
  }
  if (Counter(TUTC_GOAL_TAXES) == 0 && Free(2200) && bComplete && !damaged() && taxes() &&
      Say("GoalMetWithTaxes", 1000, true)) {
    ArrowsAtPlotsByState(PLOT_TAXES, 1, false, true, 0);
    ++Counter(TUTC_GOAL_TAXES);
    w.ClearLastBarCommand();
    return true;
  }
  if (Counter(TUTC_GOAL_DAMAGE_TAXES) == 0 && Free(2200) && bComplete && damaged() && taxes() &&
      Say("GoalMetWithDamageAndTaxes", 1000, true)) {
    ArrowsAtPlotsByState(PLOT_DAMAGED, 1, false, true, 0);
    ArrowsAtPlotsByState(PLOT_TAXES, 1, false, true, 0);
    ++Counter(TUTC_GOAL_DAMAGE_TAXES);
    w.ClearLastBarCommand();
    return true;
  }
  if (PlayCounter(kTutPlayCellPhone) == 0 && !m_bActive && Free(2200)) {
    // The offer must have stood for more than 15 seconds, and a plot the player has already
    // selected needs no reminder.
    const int i = PickPlot(1 << PLOT_OFFER, 1, -1, 15000);
    if (i >= 0 && i != w.GetSelectedPlot() && Say("CellPhoneClickReminder")) {
      ++PlayCounter(kTutPlayCellPhone);
      return true;
    }
  }
  if (w.GetTip(1) == 0 && Free(2200)) {
    const int i = PickPlot(1 << PLOT_MAIL, 1, -1);
    if (i >= 0 && Say(w.GetMode() == 1 ? "FirstMailEndless" : "FirstMail", 500)) {
      w.SetTip(1, w.GetTip(1) + 1);
      // The arrow gets the same 500 ms delay as the line, so the two come together.
      w.ArrowAtPlot(i, true, 500);
      return true;
    }
  }
  if (w.GetTip(2) == 0 && Free(2200)) {
    const int i = PickPlot(1 << PLOT_TAXES, 1, -1);
    if (i >= 0 && Say("FirstTaxes", 500)) {
      w.SetTip(2, w.GetTip(2) + 1);
      w.ArrowAtPlot(i, true, 500);
      return true;
    }
  }
  if (w.GetTip(19) == 0 && w.GetStat(PLAYSTAT_INSPECTIONS, false) >= 1 && Say("FirstInspection", 500)) {
    w.SetTip(19, w.GetTip(19) + 1);
    return true;
  }
  if (w.GetTip(20) == 0 && w.GetStat(PLAYSTAT_PERMITS, false) >= 1 && Say("FirstPermit", 500)) {
    w.SetTip(20, w.GetTip(20) + 1);
    return true;
  }
  // Speaks when exactly one job is running and the mayor has been idle for over 10 seconds, from
  // level 4 on.
  if (w.GetTip(7) == 0 && m_nLevel >= 4 && !w.IsMayorShowing() && w.GetMayorIdleMs() > 10000 && !m_bActive &&
      CountJobs(0) == 1 && Say("HowToMultiTask", 500)) {
    w.SetTip(7, w.GetTip(7) + 1);
    return true;
  }
  return false;
}

// Career earnings at which the mayor congratulates, "Earnings_0" and up.
constexpr long long kEarningsMilestones[11] = {500000LL,     1000000LL,     2000000LL,     5000000LL,
                                               10000000LL,   25000000LL,    50000000LL,    100000000LL,
                                               1000000000LL, 10000000000LL, 900000000000LL};

bool CTutorial::TickCareerHints() {
  CTutorialWorld& w = W();
  if (!Free(2200)) {
    // Restarts the rent timer while the mayor is busy, so its 3.5 seconds are counted from a quiet
    // moment and not in the middle of another line.
    Timed(TUTC_T_RENT_GOAL, false);
    return false;
  }
  const bool bTutorial = IsTutorialLevel();
  if (Counter(TUTC_INTRO2) == 0 && Say("Intro2", 1500)) {
    Counter(TUTC_INTRO2) = 1;
    return true;
  }
  if (w.GetTip(8) == 0 && m_nLevel >= 4 && w.GetMayorIdleMs() > 5000 && w.GetCareerEarnings() > 5000 &&
      Say("FirstCareerEarnings")) {
    // The tip just under the earnings figure.
    w.ArrowAt(260, 35, 8, true, 500);
    w.SetTip(8, w.GetTip(8) + 1);
    return true;
  }
  if (Counter(TUTC_DEADLINE) == 0 && w.GetLevelTimeLeftMs() < 120000 && !bTutorial && Say("DeadlineApproaching")) {
    Counter(TUTC_DEADLINE) = 1;
    return true;
  }
  if (Counter(TUTC_RENT_GOAL) == 0 && !bTutorial) {
    // True when rent is the one goal still open and no player plot is damaged or under repair.
    const bool bHolds = !PlayerDamaged(*this) && w.HasGoalKind(GOAL_RENT) && w.AllGoalsCompleteExceptRent();
    if (Timed(TUTC_T_RENT_GOAL, bHolds) > 3500 && Say("GoalMetExceptRent")) {
      ++Counter(TUTC_RENT_GOAL);
      return true;
    }
  }
  // Follows up the rent hint above, once none of the player's plots has a job running.
  if (w.GetTip(5) == 0 && Counter(TUTC_RENT_GOAL) >= 1) {
    bool bBusy = false;
    for (int i = 0; i < w.GetPlotCount(); ++i) bBusy |= w.GetPlot(i).owner == 1 && w.GetPlot(i).jobKind != JOB_NONE;
    if (!bBusy && Say("HowToIncreaseRent")) {
      w.SetTip(5, w.GetTip(5) + 1);
      return true;
    }
  }
  if (Counter(TUTC_GOAL_REMINDER) == 0 && !bTutorial && m_nLevel <= 10 && w.GetCurrentTab() != 1 &&
      GetTimeLeftPercent() <= 50) {
    const int nOpen = w.GetGoalCount() - w.GetGoalsComplete();
    // Silent when a single goal is left and others are done: with 2 of 3 complete nothing is said,
    // but a level with one goal and none complete gets the reminder.
    if (!(nOpen <= 1 && w.GetGoalsComplete() >= 1) && Say("GoalReminder")) {
      w.ArrowAtTab(1, 2, true, 0);
      ++Counter(TUTC_GOAL_REMINDER);
      return true;
    }
  }
  // Earnings milestones; thresholds already passed are skipped one a tick.
  const int i = std::clamp(w.GetTip(10), 0, 10);
  if (i <= 9 && m_nLevel >= 4 && w.GetMayorIdleMs() > 5000) {
    const long long e = w.GetCareerEarnings();
    // With earnings of 3,000,000 and tip 0, two ticks raise the tip to 2, past 1,000,000 and
    // 2,000,000. The next finds 5,000,000 not reached and says "Earnings_2". The limit of 9 on i
    // keeps i + 1 inside the table of 11.
    if (e >= kEarningsMilestones[i + 1]) {
      w.SetTip(10, i + 1);
    } else if (e > kEarningsMilestones[i]) {
      char sName[32];
      std::snprintf(sName, sizeof sName, "Earnings_%i", i);
      if (Say(sName)) {
        w.SetTip(10, i + 1);
        return true;
      }
    }
  }
  return false;
}

bool CTutorial::TickCasualHints() {
  CTutorialWorld& w = W();
  const bool bDamageHolds = CountPlots(PLOT_DAMAGED, 1, -1) > 0 && CountPlots(PLOT_REPAIRING, 1, -1) == 0;
  // Runs before the early return, unlike the rent timer, so damage keeps counting while the mayor
  // talks.
  const int nDamageMs = Timed(TUTC_T_CASUAL_DAMAGE, bDamageHolds);
  if (!Free(6000) || w.GetLevelTimeMs() < 10001) return false;
  const int n = w.GetHighestOpenLevel(), town = m_nLevel;
  // Says the line and marks the tip as given in one step; a refused line leaves the tip alone, and
  // the next hint gets its chance.
  auto give = [&](int nTip, const char* sTalk) {
    if (!Say(sTalk)) return false;
    w.SetTip(nTip, w.GetTip(nTip) + 1);
    return true;
  };
  // The upper limits on n, the highest open level, let these introductions lapse for a player who
  // is already further on.
  if (n <= 5 && w.GetTip(15) == 0 && nDamageMs > 2000 && give(15, "EndlessIntro_FirstDamage")) {
    ArrowsAtPlotsByState(PLOT_DAMAGED, 1, false, true, 0);
    return true;
  }
  bool bPrime = false;
  for (int i = 0; i < w.GetPlotCount(); ++i) bPrime |= w.GetPlot(i).prime;
  if (town >= 3 && n <= 16 && w.GetTip(13) == 0 && bPrime && give(13, "EndlessIntro_PremierLots")) return true;
  if (town >= 3 && n <= 12 && w.GetTip(11) == 0 && give(11, "EndlessIntro_Inspections")) return true;
  if (town >= 3 && n < 16 && w.GetTip(12) == 0 && give(12, "EndlessIntro_Donations")) return true;
  if (town >= 5 && n <= 22 && w.GetTip(14) == 0 && give(14, "EndlessIntro_Permits")) return true;
  // Compound damage is explained only after the first damage line has been given, and the taxes
  // line below waits for tip 2 in the same way.
  if (w.GetTip(15) > 0 && town >= 5 && CountPlots(PLOT_DAMAGED, 1, -1) > 0 && n <= 16 && w.GetTip(16) == 0 &&
      give(16, "EndlessIntro_CompoundDamage"))
    return true;
  if (w.GetTip(2) > 0 && town >= 5 && PlayerTaxes(*this) && n <= 16 && w.GetTip(17) == 0 &&
      give(17, "EndlessIntro_CompoundTaxes"))
    return true;
  return false;
}

bool CTutorial::TickLevelHints() { return RunTutorialLevelHints(*this, m_nLevel); }

// ---- The arrow ----

namespace {

constexpr int32_t ST_ARROW_WAIT = 13051, ST_ARROW_FADE_IN = 13052, ST_ARROW_RUN = 13053;
constexpr int V_DIR = kArrowVarDir, V_STICKY = kArrowVarSticky, V_MOVES = 2, V_NEXT_MOVE = 3, V_T0 = 66, V_T1 = 67;
// The bob: this many 1-pixel moves back from the point, then as many forward.
constexpr int kArrowBobMoves = 11;

void BeginArrowFadeOut(CSprite* p) {
  fx::V(p, V_T0) = fx::Now();
  fx::V(p, V_T1) = fx::Now() + 275;
  // The shared fade-out code, so that HideArrows leaves a fading arrow alone.
  fx::State(p) = LOGIC_FADE_OUT;
}

// A sticky arrow goes with the next click anywhere, on a control too (the
// control the arrow points at takes the click from the map).
bool ArrowShouldGo(CSprite* p) {
  // An arrow that is not sticky stays for as long as the mayor is showing.
  if (fx::V(p, V_STICKY))
    return (GetLogicHost().GetInputFlags() & (LOGIC_INPUT_LBUTTON | LOGIC_INPUT_CONTROL_CLICK)) != 0;
  return !GetMayor().m_bShowing;
}

}  // namespace

// Tells how many pixels the bob has taken the arrow back from its point. One full bob is 22 moves:
// move 5 gives 5, move 11 gives 11, move 15 gives 22 - 15 = 7, and move 22 is back at 0.
int ArrowBobBack(const CSprite* p) {
  if (!p) return 0;
  const int m = p->m_Logic.m_anVars[V_MOVES] % (2 * kArrowBobMoves);
  return m <= kArrowBobMoves ? m : 2 * kArrowBobMoves - m;
}

int TipArrowLogic(CSprite* p) {
  using namespace fx;
  const int32_t now = Now();
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
      p->SetAni("GAME_CYCLE100", false);
      // Made fully clear before it is unhidden, so the arrow is not seen until the fade-in starts.
      SetTranslucency(p, 255);
      p->SetHidden(false);
      p->m_Logic.m_nTimer = 450;
      State(p) = ST_ARROW_WAIT;
      break;
    case ST_ARROW_WAIT:
      // Times are taken here rather than in the new state, so the wait does not use up part of the
      // 350 ms fade-in.
      V(p, V_T0) = now;
      V(p, V_T1) = now + 350;
      V(p, V_MOVES) = 0;
      V(p, V_NEXT_MOVE) = now + 25;
      State(p) = ST_ARROW_FADE_IN;
      [[fallthrough]];
    case ST_ARROW_FADE_IN:
    case ST_ARROW_RUN: {
      if (State(p) == ST_ARROW_FADE_IN) {
        SetTranslucency(p, LerpClamped(V(p, V_T0), V(p, V_T1), 255, 0, now));
        if (now >= V(p, V_T1)) {
          ClearTranslucency(p);
          State(p) = ST_ARROW_RUN;
        }
      }
      if (auto* a = dynamic_cast<CAniPlayer*>(p->m_pAniPlayer.get()))
        a->Update(static_cast<DWORD>(std::max(0, CSpriteMgr::GetTimeStep())));
      const int dir = V(p, V_DIR);
      const int dx = dir == 1 || dir == 4 || dir == 7 ? -1 : dir == 3 || dir == 6 || dir == 9 ? 1 : 0;
      const int dy = dir >= 1 && dir <= 3 ? 1 : dir >= 7 && dir <= 9 ? -1 : 0;
      // Catches up on moves missed in a slow frame. With the next move due 60 ms ago, moves at 60,
      // 35 and 10 ms back give three steps. At most 8 run per call; the due time advances by 25
      // from its old value, so the rest follow in later calls and the bob still ends on its point.
      for (int guard = 0; now >= V(p, V_NEXT_MOVE) && guard < 8; ++guard) {
        // Against the direction for 11 moves, then with it for 11.
        const int sign = (V(p, V_MOVES) / kArrowBobMoves) % 2 == 0 ? -1 : 1;
        p->SetPosition(p->m_nX + sign * dx, p->m_nY + sign * dy);
        ++V(p, V_MOVES);
        V(p, V_NEXT_MOVE) += 25;
      }
      if (ArrowShouldGo(p)) BeginArrowFadeOut(p);
      break;
    }
    case LOGIC_FADE_OUT_BEGIN:
      // An arrow still waiting out its delay was not seen yet, so there is nothing to fade.
      if (p->IsHidden())
        Delete(p);
      else
        BeginArrowFadeOut(p);
      break;
    case LOGIC_FADE_OUT:
      // The larger value wins, so an arrow caught halfway through its fade-in does not turn solid
      // again: at 128 it stays there until the fade-out passes 128.
      SetTranslucency(p, std::max<int>(p->m_nTranslucency, LerpClamped(V(p, V_T0), V(p, V_T1), 0, 255, now)));
      if (now >= V(p, V_T1)) Delete(p);
      break;
    default: break;
  }
  return 1;
}

bool AddTutorialLogics(CLogicMgr* pLogics) {
  return pLogics && pLogics->RegisterLogic(TipArrowLogic, "TipArrowLogic", 0) != nullptr;
}

// Collects the names of the lines a level can use. Script steps and the hover reminder are added
// in mode 0 alone, and a step may lack a talk or a prompt.
std::vector<std::string> CTutorial::GetTalkNames(int nLevel, int nMode) {
  std::vector<std::string> v = GetTutorialHintTalks(nLevel, nMode);
  if (nMode == 0)
    for (const TutStep& s : GetTutorialSteps(nLevel)) {
      if (s.talk) v.push_back(s.talk);
      if (s.prompt) v.push_back(s.prompt);
    }
  if (const char* s = nMode == 0 ? GetTutorialHoverReminder(nLevel) : nullptr) v.push_back(s);
  // Sorting has to come first, because unique removes equal names only where they are neighbours.
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}
