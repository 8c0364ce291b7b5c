// The scripted tutorial of the first career levels, its hints and arrows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "shell/gamemgr/CommandIds.h"

class CLogicMgr;
class CSprite;
class CTutorialWorld;
struct TutPlot;

constexpr int32_t kTutArrowId = 1305;
constexpr int kTutArrowZ = 2210;

// Level counters with a meaning of their own.
enum ETutCounter {
  TUTC_INTRO2 = 2,
  TUTC_GOAL_DAMAGE = 3,
  TUTC_L1_OWN = 4,
  TUTC_L1_RENT = 5,
  TUTC_L1_MONEY = 6,
  TUTC_CONSTRUCT = 8,
  TUTC_UPGRADE = 20,
  TUTC_SELL = 21,
  TUTC_BUY = 22,
  TUTC_DEADLINE = 24,
  TUTC_SKIP_TIMING = 25,
  TUTC_GOALS_REVIEW = 26,
  TUTC_EMPTY_LOT = 27,
  TUTC_SCRIPT_ENDED = 28,
  TUTC_SKIP_NOTICE = 29,
  TUTC_GOALS_INTRO = 31,
  TUTC_HOVER_TARGET = 32,
  TUTC_HOVER_ELSEWHERE = 33,
  TUTC_L2_CITY_SALE = 34,
  TUTC_L2_UPGRADE_REMINDER = 35,
  TUTC_L2_UPGRADE_ONE_MORE = 36,
  TUTC_FINAL_GOALS = 36,
  TUTC_L3_MATERIALS = 42,
  TUTC_L3_SALES_AT_END = 43,
  TUTC_L3_SELL = 44,
  TUTC_L3_CONSTRUCT = 45,
  TUTC_RENT_GOAL = 50,
  TUTC_DEADLINE_METER = 51,
  TUTC_DAMAGE_INTRO = 53,
  TUTC_GOAL_REMINDER = 54,
  TUTC_COLONIAL = 55,
  TUTC_UPGRADE_REMINDER = 56,
  TUTC_GOAL_TAXES = 59,
  TUTC_GOAL_DAMAGE_TAXES = 60,
  TUTC_BLUEPRINT_TAB = 61,
  TUTC_BUY_WORKER = 62,
  TUTC_L6_MATERIALS = 63,
  TUTC_L5_EMPTY_LOT = 64,
  TUTC_L7_DEMOLISH = 66,
  // Millisecond accumulators of the timed hints.
  TUTC_T_STEP = 70,
  TUTC_T_CITY_SALE,
  TUTC_T_UPGRADE_REMINDER,
  TUTC_T_UPGRADE_ONE_MORE,
  TUTC_T_MATERIALS_FREE,
  TUTC_T_MATERIALS_PAGE,
  TUTC_T_CONSTRUCT,
  TUTC_T_SELL,
  TUTC_T_RENT_GOAL,
  TUTC_T_BLUEPRINT,
  TUTC_T_DAMAGE,
  TUTC_T_ADVANCED,
  TUTC_T_CASUAL_DAMAGE,
  TUTC_L4_BLUEPRINT = 83,
  TUTC_L6_BLUEPRINT = 84,
  TUTC_L6_READY = 85,
  TUTC_L6_ADVANCED = 86,
};

// Play counter 2: the cell-phone reminder was given.
constexpr int kTutPlayCellPhone = 2;

class CTutorial {
 public:
  static constexpr int kCounters = 100;
  static constexpr int kSaveBytes = 808;

  void Init();
  void Clear();
  void SetLevel(int nLevel);
  void Tick();
  bool Skip();
  bool IsActive() const { return m_bActive; }
  int GetLevel() const { return m_nLevel; }
  int GetTimeLeftPercent() const;
  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

  // Arrows.
  bool ShowArrow(int x, int y, int nDir, bool bSticky, int nDelayMs);
  bool ArrowAtPlot(int nPlot, bool bSticky, int nDelayMs);
  int ArrowsAtPlotsByState(int nState, int nOwner, bool bUnlock, bool bSticky, int nDelayMs);
  int ArrowsAtPlotsByType(int nType, int nOwner, bool bUnlock, bool bSticky, int nDelayMs);
  int ArrowsAtPlots(int nType, int nState, int nOwner, bool bUnlock, bool bSticky, int nDelayMs);
  int ArrowsAtPrimePlots(int nDelayMs);
  bool ArrowAtTab(int nTab, int nDir, bool bSticky, int nDelayMs);
  bool ArrowAtControl(int nCommand, int nDir, bool bSticky, int nDelayMs);
  void HideArrows();
  static void RemoveArrows();

  int32_t& Counter(int i);
  int32_t& PlayCounter(int i);
  int32_t Counter(int i) const;

  // Every talk the tutorial can ask for in a level of a mode (its scripts,
  // hints and reminders), for the content check.
  static std::vector<std::string> GetTalkNames(int nLevel, int nMode);

  // ---- Helpers of the scripts and hints ----
  CTutorialWorld& W() const;
  bool Free(int nMs = 1000) const;
  bool Say(const char* sTalk, int nDelayMs = 0, bool bSticky = false);
  void DoneTalking();
  bool IsTutorialLevel() const;
  int CountPlots(int nState, int nOwner, int nType) const;  // -1: any
  // A random plot among those whose state is in the mask (bit per state, -1 any); -1 none.
  int PickPlot(int nStateMask, int nOwner, int nType, int nMinMsInState = -1) const;
  bool SelectedIs(int nState, int nOwner, int nType) const;
  int CountJobs(int nKind) const;  // 0: any job
  // Accumulates the frame time in the counter while bHolds; else restarts it.
  int Timed(int nCounter, bool bHolds);
  void EndScript();

  // The plot a step chose for its action (within one tick).
  int m_nPicked = -1;

 private:
  bool TickScript();
  void TickAfterScript();
  bool TickEveryLevelHints();
  bool TickCareerHints();
  bool TickCasualHints();
  bool TickLevelHints();

  int32_t m_nLevel = 0;
  bool m_bActive = false;
  int32_t m_anPlay[kCounters] = {};
  int32_t m_anLevel[kCounters] = {};
};

CTutorial& GetTutorial();

// The creator puts the direction (1-9, as on a keypad) and the sticky flag
// (stays until a click) in these variables.
constexpr int kArrowVarDir = 0, kArrowVarSticky = 1;
// How many pixels a bobbing arrow stands back from its point (0 at the point).
int ArrowBobBack(const CSprite* pSprite);
int TipArrowLogic(CSprite* pSprite);
bool AddTutorialLogics(CLogicMgr* pLogics);
