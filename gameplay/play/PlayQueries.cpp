/*
 * Turns the live state of the play screen into text lines that a script can read without looking
 * at the picture. AddPlayScriptQueries registers a builder under each query name; a builder
 * ignores its arguments, reads the managers' current values and appends lines made of a leading
 * word and key-value fields. Most builders first ask PlayShown, so without a play screen they add
 * nothing, and only "state" answers with an explicit "play 0". The tab builder is stricter and
 * wants the play screen itself to be current. Positions are given as screen points, so that a
 * script can aim its clicks at plots, tabs and tutorial arrows.
 */
#include "gameplay/play/PlayQueries.h"

#include <string>
#include <vector>

#include "gameplay/bar/Bar.h"
#include "gameplay/core/PlayIds.h"
#include "gameplay/core/PlayPorts.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/goals/Goals.h"
#include "gameplay/houses/HouseTypes.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/play/PlayState.h"
#include "gameplay/resources/PlayerResources.h"
#include "gameplay/signs/SignBase.h"
#include "gameplay/signs/SignMgr.h"
#include "gameplay/tutorial/Tutorial.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gamemgr/GameState.h"
#include "shell/gamemgr/ScriptQueries.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "zuv32/libs/EngineBase/EngineObject.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

namespace {

using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;

// The play screen is the current screen or the one a dialog covers.
bool PlayShown() {
  // A registered play state is needed first: CPlayState::Init sets it and Term clears it, so the
  // answer is no before and after a game even if a state type still matches. The covered state may
  // be null when no dialog is open, hence its own test.
  CGameStateMgr& m = GetGameStateMgr();
  return GetGamePlayState() &&
         (m.GetCurrentType() == STATE_PLAY || (m.GetCoveredState() && m.GetCoveredState()->GetType() == STATE_PLAY));
}

// Integers widen to long long here, while a literal such as "career" can only convert to the
// string overload below, so the two never compete for the same argument.
std::string F(const char* k, long long v) { return QueryField(k, v); }
std::string F(const char* k, const std::string& v) { return QueryField(k, v); }

// The screen point that selects the plot (the centre of its hit box).
POINT PlotClickPoint(const CMapPlot& p) {
  // GetPlotHitBox fills all three values, but only the vertical offset is needed: the box is
  // centred on the plot's x. A plot at y 300 with an offset of -12 is clicked at y 288.
  int w, h, off;
  GetPlotHitBox(p, w, h, off);
  return POINT{p.m_nX, p.m_nY + off};
}

// This is the one builder that speaks when no play screen is shown, so a script can tell "not
// playing" from an empty answer.
void StateLines(const Args&, Lines& lines) {
  if (!PlayShown()) {
    lines.push_back("play 0");
    return;
  }
  const CLevelMgr& lm = GetLevelMgr();
  const PlayGame& g = GetPlayGame();
  const LevelInfo& info = lm.GetInfo();
  lines.push_back("play 1 " + F("level", lm.GetLevel()) + " " + F("mode", lm.GetMode() ? "casual" : "career") + " " +
                  F("tutorial", GetPlayClock().IsTutorialRunning() ? 1 : 0));
  // The units differ inside this line: level and left are in milliseconds, limit and expert in
  // whole seconds as the level data holds them.
  lines.push_back("time " + F("level", g.nLevelTime) + " " + F("left", GetLevelTimeLeftMs()) + " " +
                  F("limit", info.LevelTimeSecs) + " " + F("expert", info.LevelExpertTimeSecs));
  // No sign is a normal case and reads as kind 0; the manager can still be asked whether it is
  // busy.
  const CSignBase* sign = GetSignMgr().GetSign();
  lines.push_back("sign " + F("kind", sign ? sign->GetKind() : 0) + " " + F("busy", GetSignMgr().IsBusy() ? 1 : 0));
  lines.push_back("bar " + F("page", GetBar().GetMenuHost().GetPageType()));
  // This line has no leading word; it is the single field itself.
  lines.push_back(F("ended", g.bLevelEnded ? 1 : 0));
}

// The id is the plot's index in the map. Invalid plots are skipped without renumbering, so ids can
// have gaps: with plot 1 invalid the lines run 0, 2, 3.
void PlotLines(const Args&, Lines& lines) {
  if (!PlayShown()) return;
  CMapMgr& map = GetMapMgr();
  for (int i = 0; i < map.GetPlotCount(); ++i) {
    const CMapPlot* p = map.GetPlot(i);
    if (!p || !p->IsValid()) continue;
    const POINT c = PlotClickPoint(*p);
    const CHouse& h = p->m_House;
    // A house type of 0 or less is reported as "lot" without asking for a name. The field jobleft
    // is duration less elapsed, so a job of 8000 ms that has run 3000 ms gives 5000, and a plot
    // without a job gives 0.
    std::string line = "plot " + F("id", i) + " " + F("x", c.x) + " " + F("y", c.y) + " " + F("state", p->m_nState) +
                       " " + F("owner", h.m_nOwner) + " " + F("type", h.m_nType) + " " +
                       F("house", h.m_nType > 0 ? h.GetName() : "lot") + " " + F("shown", p->GetShownType()) + " " +
                       F("prime", p->IsPrime() ? 1 : 0) + " " + F("job", p->m_Job.m_nKind) + " " +
                       F("jobleft", p->HasJob() ? p->m_Job.m_nDurationMs - p->m_Job.m_nElapsedMs : 0) + " " +
                       F("value", h.GetValue()) + " " + F("rent", h.GetRent()) + " " +
                       F("upgrades", h.GetUpgradesDone()) + " " + F("offer", h.m_nOfferPrice) + " " +
                       F("severity", h.m_nDamageSeverity) + " " + F("taxed", h.m_bTaxed ? 1 : 0) + " " +
                       F("selected", map.GetSelectedIndex() == i ? 1 : 0) + " " + F("locked", p->m_bClickLock ? 1 : 0);
    lines.push_back(line);
  }
}

void ResourceLines(const Args&, Lines& lines) {
  if (!PlayShown()) return;
  const CPlayerResources& r = GetPlayerResources();
  // The list starts at type 1 and puts a comma before each entry but the first, giving for example
  // "1,4,7". An empty list is written as "none", so the field keeps a value.
  std::string bp;
  for (int t = 1; t < kHouseTypeCount; ++t)
    if (r.HasBlueprint(t)) bp += (bp.empty() ? "" : ",") + std::to_string(t);
  lines.push_back("resources " + F("money", r.GetMoney()) + " " + F("workers", r.GetWorkers()) + " " +
                  F("free", r.GetFreeWorkers()) + " " + F("materials", r.GetMaterials()) + " " +
                  F("blueprints", bp.empty() ? "none" : bp));
  lines.push_back("pending " + F("hire", r.GetHireTimer().GetRemaining()) + " " +
                  F("delivery", r.GetDeliveryTimer().GetRemaining()) + " " +
                  F("draft", r.GetDraftTimer().GetRemaining()) + " " + F("rent", r.GetRentTimer().GetRemaining()));
}

// A goal that keeps no count returns false from GetProgress; target and current are then written
// as -1, which sets them apart from a real count of 0.
void GoalLines(const Args&, Lines& lines) {
  if (!PlayShown()) return;
  CGoalMgr& goals = GetGoalMgr();
  for (int i = 0; i < goals.GetCount(); ++i) {
    const CGoalBase* g = goals.GetGoal(i);
    if (!g) continue;
    int target = 0, current = 0;
    const bool counted = g->GetProgress(target, current);
    std::string text;
    g->GetShortText(text);
    lines.push_back("goal " + F("i", i) + " " + F("kind", g->GetType()) + " " + F("met", g->IsComplete() ? 1 : 0) +
                    " " + F("hidden", g->hidden ? 1 : 0) + " " + F("data1", g->data1) + " " + F("data2", g->data2) +
                    " " + F("data3", g->data3) + " " + F("target", counted ? target : -1) + " " +
                    F("current", counted ? current : -1) + " " + F("text", text));
  }
}

void ArrowLines(const Args&, Lines& lines) {
  // Rows are indexed by the arrow's direction, and row 0 is a filler so that directions 1 to 9
  // index directly. Each row tells which way the arrow was shifted, in frame sizes, from the point
  // it shows.
  static const int kMove[10][2] = {{0, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0},
                                   {0, 0}, {-1, 0}, {1, 1},  {0, 1},   {-1, 1}};
  for (const CSprite* p : ListSpritesById(kTutArrowId)) {
    const int dir = p->m_Logic.m_anVars[kArrowVarDir];
    const int bob = ArrowBobBack(p);
    int tx = p->m_nX, ty = p->m_nY;
    if (dir >= 1 && dir <= 9 && p->m_pFrame) {
      // The point the arrow shows: its position less the shift that put it
      // beside and less the bob.
      const int dx = dir % 3 == 1 ? -1 : dir % 3 == 0 ? 1 : 0, dy = dir <= 3 ? 1 : dir >= 7 ? -1 : 0;
      // Undoes the shift and the bob together. For direction 8 with a frame 44 high and a bob of
      // 3, the row is {0, 1} and dy is -1, so ty is y - (40 + 3) and tx stays x. Direction 5 has
      // no shift, and a direction outside 1 to 9 or a missing frame leaves the plain position.
      tx -= kMove[dir][0] * (p->m_pFrame->GetWidth() - 4) - bob * dx;
      ty -= kMove[dir][1] * (p->m_pFrame->GetHeight() - 4) - bob * dy;
    }
    lines.push_back("arrow " + F("x", p->m_nX) + " " + F("y", p->m_nY) + " " + F("dir", dir) + " " + F("tx", tx) + " " +
                    F("ty", ty) + " " + F("bob", bob) + " " + F("hidden", p->IsHidden() ? 1 : 0) + " " +
                    F("state", p->m_Logic.m_nState));
  }
}

// The bar's tab headers are sprites that take clicks themselves.
void TabLines(const Args&, Lines& lines) {
  // Unlike the other builders this one gives nothing while a dialog covers the play screen.
  if (GetGameStateMgr().GetCurrentType() != STATE_PLAY) return;
  CSpriteMgr* mgr = GetGameEngine() && IsGameEngineValid() ? GetGameEngine()->GetSpriteMgr() : nullptr;
  for (int n = BARTAB_MONEY; n <= BARTAB_BLUEPRINTS; ++n) {
    const CBarTab* tab = GetBar().GetTab(n);
    // The header is looked up by serial number each time instead of through a kept pointer, so a
    // header that is gone yields null and its tab is left out. Without a valid engine there is no
    // manager and no tab line.
    const CSprite* p = tab && mgr && tab->headerSerial ? mgr->FindSpriteBySerial(tab->headerSerial) : nullptr;
    RECT r;
    if (!p || !GetSpriteRect(p, r)) continue;
    // The rectangle's right and bottom edges count as part of it, hence the + 1: left 100 and
    // right 147 give a width of 48 and a centre of 123. The command is derived from the tab
    // number, tab 1 giving BARCMD_FIRST.
    lines.push_back("tab " + F("id", n) + " " + F("sprite", p->m_nId) + " " + F("x", r.left) + " " + F("y", r.top) +
                    " " + F("w", r.right - r.left + 1) + " " + F("h", r.bottom - r.top + 1) + " " +
                    F("cx", (r.left + r.right) / 2) + " " + F("cy", (r.top + r.bottom) / 2) + " " +
                    F("cmd", BARCMD_FIRST - 1 + n) + " " + F("enabled", tab->locked ? 0 : 1) + " " + F("blink", 0) +
                    " " + F("hidden", p->IsHidden() ? 1 : 0));
  }
}

void SignLines(const Args&, Lines& lines) {
  if (!PlayShown()) return;
  const CSignBase* sign = GetSignMgr().GetSign();
  if (!sign) return;
  lines.push_back("sign " + F("kind", sign->GetKind()) + " " + F("busy", GetSignMgr().IsBusy() ? 1 : 0));
  const CQorGuiMgr* gui = GetPlayView().GetGuiList();
  if (!gui) return;
  // DescribeControls fills one list for the whole screen, and the loop uses the control's index to
  // pick lines from it. That relies on both having the same order; the size test guards against a
  // shorter list.
  Lines all;
  DescribeControls(*gui, all);
  for (int i = 0; i < gui->GetCount(); ++i) {
    auto* b = dynamic_cast<const CQorGuiButton*>(gui->GetAt(i));
    const int cmd = b ? b->GetCommand() : 0;
    // The control list also holds the screen's own menu and help buttons, so the command range
    // picks out the sign's. Controls that are not buttons count as command 0 and drop out.
    if (cmd >= kCmdSignIntroContinue && cmd <= kCmdSignFailQuit && i < static_cast<int>(all.size()))
      lines.push_back(all[i]);
  }
}

}  // namespace

void AddPlayScriptQueries() {
  AddScriptQuery("state", StateLines);
  AddScriptQuery("plots", PlotLines);
  AddScriptQuery("resources", ResourceLines);
  AddScriptQuery("goals", GoalLines);
  AddScriptQuery("arrow", ArrowLines);
  AddScriptQuery("sign", SignLines);
  // The tab headers answer to "buttons", although their lines begin with "tab".
  AddScriptQuery("buttons", TabLines);
}
