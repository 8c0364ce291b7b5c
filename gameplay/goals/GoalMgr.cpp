/*
 * Holds the goals of the level in play, decides when hidden ones appear and answers whether all
 * are met. Setup clears the old level and makes the mini-bar sprite, Add appends goals, and
 * SetupTriggers then attaches triggers to goals already added, so that order matters. Check polls
 * the goals from then on and refreshes the label and the bar when one changes. The manager owns
 * its goals, and each goal owns its trigger. Save and Load pass one buffer position on from goal
 * to goal.
 */
#include "gameplay/goals/GoalMgr.h"

#include <cstdio>
#include <new>
#include <string>

#include "gameplay/core/PlayPorts.h"
#include "gameplay/core/SaveBlock.h"
#include "gameplay/goals/GoalMiniBar.h"
#include "gameplay/houses/HouseTypes.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/MapEngine.h"
#include "gameplay/people/Person.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

namespace {
constexpr int kMoneyPage = 1;
}  // namespace

CGoalMgr& GetGoalMgr() {
  static CGoalMgr s_goals;
  return s_goals;
}

CGoalMgr::~CGoalMgr() { ReleaseGoals(); }

// The caller owns the result. Null means an unknown kind or no memory. The upgrade kinds share one
// class, and GOAL_UPGRADE itself must work here because Save writes GetType, which is that base
// kind.
CGoalBase* CGoalMgr::CreateGoal(int nKind) {
  switch (nKind) {
    case GOAL_NONE: return new (std::nothrow) CGoalNone;
    case GOAL_MONEY: return new (std::nothrow) CGoalMoney;
    case GOAL_HOUSE: return new (std::nothrow) CGoalHouse;
    case GOAL_COUNT: return new (std::nothrow) CGoalCount;
    case GOAL_BLUEPRINT: return new (std::nothrow) CGoalBlueprint;
    case GOAL_TUTORIAL: return new (std::nothrow) CGoalTutorial;
    case GOAL_BUY: return new (std::nothrow) CGoalBuy;
    case GOAL_SELL: return new (std::nothrow) CGoalSell;
    case GOAL_CONSTRUCT: return new (std::nothrow) CGoalConstruct;
    case GOAL_RENT: return new (std::nothrow) CGoalRent;
    case GOAL_PRIME: return new (std::nothrow) CGoalPrime;
    case GOAL_INSPECT: return new (std::nothrow) CGoalInspect;
    case GOAL_PERMIT: return new (std::nothrow) CGoalPermit;
    case GOAL_PREMIER: return new (std::nothrow) CGoalPremier;
    case GOAL_DONATE: return new (std::nothrow) CGoalDonate;
    case GOAL_FOURSTAR: return new (std::nothrow) CGoalFourStar;
    case GOAL_FULL: return new (std::nothrow) CGoalFull;
    case GOAL_EMPTY: return new (std::nothrow) CGoalEmpty;
    case GOAL_WORKERS: return new (std::nothrow) CGoalWorkers;
    case GOAL_DEMOLISH: return new (std::nothrow) CGoalDemolish;
    case GOAL_REPAIR: return new (std::nothrow) CGoalRepair;
    case GOAL_UPGRADE:
    case GOAL_UPGRADE1:
    case GOAL_UPGRADE1 + 1:
    case GOAL_UPGRADE1 + 2:
    case GOAL_UPGRADE4: return new (std::nothrow) CGoalUpgrade;
    default: return nullptr;
  }
}

// Checks kind and data before touching the goal, so a false return leaves it as it was. Reset also
// drops the trigger and the hidden flag, so the data must go in before SetupTriggers adds those.
bool CGoalMgr::SetGoalData(CGoalBase* pGoal, int nKind, int nData1, int nData2) {
  if (!pGoal) return false;
  if (nKind == GOAL_NONE) return true;
  const int nClassKind = (nKind >= 101 && nKind <= 104) ? GOAL_UPGRADE : nKind;
  if (pGoal->GetType() != nClassKind) return false;
  switch (nKind) {
    case GOAL_MONEY:
    case GOAL_COUNT:
    case GOAL_BUY:
    case GOAL_SELL:
    case GOAL_CONSTRUCT:
    case GOAL_RENT:
    case GOAL_PRIME:
    case GOAL_INSPECT:
    case GOAL_PERMIT:
    case GOAL_DONATE:
    case GOAL_FOURSTAR:
    case GOAL_WORKERS:
    case GOAL_DEMOLISH:
    case GOAL_REPAIR:
      if (nData1 < 0) return false;
      pGoal->Reset();
      pGoal->data1 = nData1;
      return true;
    case GOAL_HOUSE:
    case GOAL_PREMIER:
      // data1 is a house type from 0 to kMaxHouseType, data2 the number wanted, at least 1.
      if (nData1 < 0 || nData1 > kMaxHouseType || nData2 < 1) return false;
      pGoal->Reset();
      pGoal->data1 = nData1;
      pGoal->data2 = nData2;
      return true;
    case GOAL_BLUEPRINT:
      if (nData1 < 0 || nData1 > kMaxHouseType) return false;
      pGoal->Reset();
      pGoal->data1 = nData1;
      return true;
    case GOAL_TUTORIAL:
      pGoal->Reset();
      pGoal->data1 = nData1;
      pGoal->data2 = nData2;
      return true;
    case GOAL_EMPTY:
      pGoal->Reset();
      pGoal->data1 = nData1;
      return true;
    case GOAL_FULL: pGoal->Reset(); return true;
    case GOAL_UPGRADE1:
    case GOAL_UPGRADE1 + 1:
    case GOAL_UPGRADE1 + 2:
    case GOAL_UPGRADE4:
      pGoal->Reset();
      pGoal->data1 = nData1;
      pGoal->data2 = nData2;
      // The upgrade level is carried by the kind number: kind 103 stores data3 = 3.
      pGoal->data3 = nKind - 100;
      return true;
    default: return false;
  }
}

// Forgets the goal pointers without deleting them, because the constructor calls it while the
// array is still uninitialised. Where goals exist, ReleaseGoals must run first, as in Clear, or
// they leak.
void CGoalMgr::Reset() {
  for (CGoalBase*& p : m_apGoals) p = nullptr;
  m_nCount = 0;
  m_nCursor = 0;
  m_bForceIncomplete = m_bForceComplete = false;
  m_sMiniLabel.clear();
}

void CGoalMgr::ReleaseGoals() {
  for (int i = 0; i < m_nCount; ++i) {
    if (!m_apGoals[i]) continue;
    m_apGoals[i]->Term();
    delete m_apGoals[i];
    m_apGoals[i] = nullptr;
  }
}

void CGoalMgr::Clear() {
  ReleaseGoals();
  RemoveLogicSprites(kMiniBarSpriteId);
  RemoveLogicSprites(kMiniLabelSpriteId);
  Reset();
}

bool CGoalMgr::Setup() {
  Clear();
  MakeLogicSprite(kMiniBarSpriteId, 0, 0, 1950, "GoalMiniLogic");
  return true;
}

bool CGoalMgr::Add(int nKind, int nData1, int nData2) {
  if (nKind == GOAL_NONE) return true;
  // Plain GOAL_UPGRADE is refused since it names no level; GOAL_UPGRADE1 to GOAL_UPGRADE4 do.
  const bool bKnown = (nKind >= GOAL_MONEY && nKind <= GOAL_REPAIR && nKind != GOAL_UPGRADE) ||
                      (nKind >= GOAL_UPGRADE1 && nKind <= GOAL_UPGRADE4);
  if (!bKnown) return false;
  CGoalBase* p = CreateGoal(nKind);
  if (!p) return false;
  // The goal belongs to this method until it is stored, so a full list or bad data must free it
  // here.
  if (m_nCount >= kMaxGoals || !SetGoalData(p, nKind, nData1, nData2)) {
    p->Term();
    delete p;
    return false;
  }
  m_apGoals[m_nCount++] = p;
  return true;
}

// Reads one optional trigger per goal from the level file, in mode 0 only. A goal whose entry is
// absent or unusable stays visible with no trigger. False means another mode or a file that could
// not be read.
bool CGoalMgr::SetupTriggers() {
  CLevelMgr& lm = GetLevelMgr();
  if (lm.GetMode() != 0) return false;
  char sName[64];
  CLevelMgr::MakeLevelFileName(sName, sizeof(sName), lm.GetLevel());
  CQorInfo file;
  bool bRead;
  if (GetDebugSwitch() && lm.GetDevReload()) {
    // The reload request is used up here, so one request makes one setup read the copy in
    // DevLevels.
    lm.SetDevReload(false);
    std::string sPath = GetDataFolder() + "DevLevels/" + sName;
    bRead = file.Load(sPath.c_str(), nullptr);
  } else {
    bRead = file.Load(sName, m_pRez ? m_pRez : &GetRezFileSource());
  }
  if (!bRead) return false;
  for (int i = 0; i < m_nCount; ++i) {
    char sKey[40];
    // Keys count from 1: goal index 0 reads TriggerGoal1_Type, TriggerGoal1_Data1 and
    // TriggerGoal1_Data2.
    std::snprintf(sKey, sizeof(sKey), "TriggerGoal%i_Type", i + 1);
    const char* sType = file.GetString("Triggers", sKey, nullptr);
    if (!sType) continue;
    std::snprintf(sKey, sizeof(sKey), "TriggerGoal%i_Data1", i + 1);
    int nData1 = file.GetInt("Triggers", sKey, 0);
    std::snprintf(sKey, sizeof(sKey), "TriggerGoal%i_Data2", i + 1);
    int nData2 = file.GetInt("Triggers", sKey, 0);
    int nKind = GoalKindFromName(sType);
    if (nKind < 0) continue;
    CGoalBase* pTrigger = CreateGoal(nKind);
    if (!pTrigger) continue;
    if (!SetGoalData(pTrigger, nKind, nData1, nData2)) {
      delete pTrigger;
      continue;
    }
    // The goal owns the trigger from here on and stays hidden until Check reveals it.
    m_apGoals[i]->SetTrigger(pTrigger);
    m_apGoals[i]->hidden = true;
  }
  return true;
}

// Works in two passes, so that goals and triggers are up to date before a hidden goal is judged.
void CGoalMgr::Check() {
  if (GetPlayClock().IsLevelFinished() || GetPlayClock().GetPlaySubState() != 2) return;
  int nChanged = 0;
  for (int i = 0; i < m_nCount; ++i)
    if (m_apGoals[i]->Update(true)) ++nChanged;
  if (nChanged > 0) {
    RefreshMiniLabel();
    if (GetPlayView().GetBarPage() == kMoneyPage) GetPlayView().RefreshBar(BAR_REBUILD);
  }
  for (int i = 0; i < m_nCount; ++i) {
    CGoalBase* p = m_apGoals[i];
    if (!p->hidden) continue;
    // Due when its trigger is met or when nothing visible is left to do. The visible goals are
    // asked afresh each time, so one just revealed and still unmet holds back later goals that
    // rely on this second condition.
    const bool bDue = (p->GetTrigger() && p->GetTrigger()->IsComplete()) || AllVisibleComplete();
    if (!bDue) continue;
    char sLine[32];
    std::snprintf(sLine, sizeof(sLine), "NewGoal%i", i + 1);
    // If Say returns false, the goal stays hidden and the next Check tries again.
    if (GetMayor().Say(sLine, 1000, false)) p->hidden = false;
  }
}

template <class F>
bool CGoalMgr::AllMatch(F f) const {
  // Force-incomplete wins when both switches are set. With no goals and no switch the answer is
  // true.
  if (m_bForceIncomplete) return false;
  if (m_bForceComplete) return true;
  for (int i = 0; i < m_nCount; ++i)
    if (!f(*m_apGoals[i])) return false;
  return true;
}

bool CGoalMgr::AllComplete() const {
  return AllMatch([](const CGoalBase& g) { return g.IsComplete(); });
}

bool CGoalMgr::AllCompleteExceptRent() const {
  return AllMatch([](const CGoalBase& g) { return g.GetType() == GOAL_RENT || g.IsComplete(); });
}

bool CGoalMgr::AllVisibleComplete() const {
  return AllMatch([](const CGoalBase& g) { return g.hidden || g.IsComplete(); });
}

bool CGoalMgr::HasKind(int nKind) const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_apGoals[i]->GetType() == nKind) return true;
  return false;
}

int CGoalMgr::CompleteCount() const {
  int n = 0;
  for (int i = 0; i < m_nCount; ++i)
    if (m_apGoals[i]->IsComplete()) ++n;
  return n;
}

// Compares addresses, so a trigger, which is not in the list, gives -1, as does null.
int CGoalMgr::IndexOf(const CGoalBase* pGoal) const {
  for (int i = 0; i < m_nCount; ++i)
    if (pGoal && m_apGoals[i] == pGoal) return i;
  return -1;
}

std::string CGoalMgr::MakeMiniLabelText() const {
  char sLabel[201];
  CopyLocalString(sLabel, "QXS_GOALS_MINI_LABEL");
  std::string s = sLabel;
  s += "    ";
  for (int i = 0; i < m_nCount; ++i) {
    const CGoalBase* p = m_apGoals[i];
    std::string sShort;
    if (p->hidden || !p->GetShortText(sShort)) continue;
    s += p->IsComplete() ? "\xE2\x97\x8F " : "\xE2\x97\xA6 ";
    s += sShort;
    s += "      ";
  }
  return s;
}

void CGoalMgr::RefreshMiniLabel() {
  m_sMiniLabel = MakeMiniLabelText();
  SetGoalsMiniLabel(m_sMiniLabel.c_str(), MiniLabelSize(m_sMiniLabel));
}

// Writes count, cursor and both switches, then each goal as its type followed by its own block.
// Null when a part reports failure.
BYTE* CGoalMgr::Save(BYTE* p, BYTE* pEnd) const {
  CSaveOut out(p, pEnd);
  out.PutInt(m_nCount);
  out.PutInt(m_nCursor);
  out.PutFlag(m_bForceIncomplete);
  out.PutFlag(m_bForceComplete);
  for (int i = 0; i < m_nCount; ++i) {
    out.PutInt(m_apGoals[i]->GetType());
    p = out.Finish();
    if (!p) return nullptr;
    p = m_apGoals[i]->Save(p, pEnd);
    if (!p) return nullptr;
    out = CSaveOut(p, pEnd);
  }
  return out.Finish();
}

// Reads into a local array first, so damaged data returns null and the goals in play stay
// untouched. Once all is read, the old goals are replaced and the mini-bar is made anew.
const BYTE* CGoalMgr::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn in(p, pEnd);
  const int nCount = in.GetInt();
  const int nCursor = in.GetInt();
  const bool bForceIncomplete = in.GetFlag();
  const bool bForceComplete = in.GetFlag();
  // The count bounds the local array, so it is checked before the loop.
  if (!in.Ok() || nCount < 0 || nCount > kMaxGoals) return nullptr;
  CGoalBase* apGoals[kMaxGoals] = {};
  bool bOk = true;
  for (int i = 0; i < nCount && bOk; ++i) {
    const int nKind = in.GetInt();
    p = in.Finish();
    apGoals[i] = p ? CreateGoal(nKind) : nullptr;
    p = apGoals[i] ? apGoals[i]->Load(p, pEnd) : nullptr;
    bOk = p != nullptr;
    if (bOk) in = CSaveIn(p, pEnd);
  }
  if (!bOk) {
    for (CGoalBase* g : apGoals) delete g;
    return nullptr;
  }
  // Must come before the copy, as it empties the slots and resets the count and switches.
  Clear();
  for (int i = 0; i < nCount; ++i) m_apGoals[i] = apGoals[i];
  m_nCount = nCount;
  m_nCursor = nCursor;
  m_bForceIncomplete = bForceIncomplete;
  m_bForceComplete = bForceComplete;
  RemoveLogicSprites(kMiniBarSpriteId);
  RemoveLogicSprites(kMiniLabelSpriteId);
  MakeLogicSprite(kMiniBarSpriteId, 0, 0, 1950, "GoalMiniLogic");
  RefreshMiniLabel();
  RunSpriteLogicNow(kMiniBarSpriteId, 250);
  return in.Finish();
}
