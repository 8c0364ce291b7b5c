/*
 * Defines what each goal kind wants, how it is measured and how it is worded. A constant row per
 * kind holds the text style, the text keys and the functions; CGoalBase does its work through that
 * row, and the derived classes only choose one. Update calls the row's evaluate function, which
 * for most counting kinds compares a current value with the target taken from the goal's data
 * words. MakeText builds the wording from the same row and data. Save and Load use the row's data
 * count, so their layout follows it.
 */
#include "gameplay/goals/Goals.h"

#include <cstdio>

#include "gameplay/core/PlayStats.h"
#include "gameplay/core/SaveBlock.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/houses/HouseTypes.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/resources/PlayerResources.h"
#include "shell/cues/SoundCues.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

// Decides which arguments MakeText passes to a format and in what order, so the texts of a kind
// must suit its style.
enum EGoalText {
  TEXT_NONE,
  TEXT_COUNT,
  TEXT_MONEY,
  TEXT_TYPE_COUNT,
  TEXT_TYPE,
  TEXT_UPGRADE,
  TEXT_FULL,
  TEXT_TUTORIAL
};

struct GoalKindInfo {
  int id;
  // How many of data1 to data3 Save writes and Load reads; changing it changes the saved layout.
  int nData;
  EGoalText text;
  // Text keys for the long and the short wording, each for a count of 1 and for other counts. They
  // are null only where MakeText answers before it looks at them.
  const char* long1;
  const char* longN;
  const char* short1;
  const char* shortN;
  // Called without a null check, so every row needs one.
  bool (*evaluate)(const CGoalBase&);
  // Current value of a counting kind; null for kinds without a count.
  int (*current)(const CGoalBase&);
};

namespace {

const CMapMgr& Map() { return GetMapMgr(); }
int LevelStat(EPlayStat e) { return GetLevelStats().Get(e); }

// Actions 1 to 6 index the table, in the same order as the cases in MakeText; action 3 reads
// houses bought. Other numbers give 0, so such a goal is never met.
int TutorialCount(int nAction) {
  static const EPlayStat kStats[] = {PLAYSTAT_CONSTRUCTIONS, PLAYSTAT_REPAIRS,  PLAYSTAT_HOUSES_BOUGHT,
                                     PLAYSTAT_HOUSES_SOLD,   PLAYSTAT_UPGRADES, PLAYSTAT_DEMOLITIONS};
  return (nAction >= 1 && nAction <= 6) ? LevelStat(kStats[nAction - 1]) : 0;
}

// Current values of the counting kinds.
int CurHouse(const CGoalBase& g) { return Map().CountPlayerHousesOfType(g.data1); }
int CurCount(const CGoalBase&) { return Map().CountPlayerCategory(HOUSECAT_HOUSE); }
int CurBuy(const CGoalBase&) { return LevelStat(PLAYSTAT_HOUSES_BOUGHT); }
int CurSell(const CGoalBase&) { return LevelStat(PLAYSTAT_HOUSES_SOLD); }
int CurConstruct(const CGoalBase&) { return LevelStat(PLAYSTAT_CONSTRUCTIONS); }
int CurPrime(const CGoalBase&) { return Map().CountPlayerPrimePlots(); }
int CurInspect(const CGoalBase&) { return LevelStat(PLAYSTAT_INSPECTIONS); }
int CurPermit(const CGoalBase&) { return LevelStat(PLAYSTAT_PERMITS); }
int CurPremier(const CGoalBase& g) { return Map().CountPlayerPrimeOfType(g.data1); }
int CurDonate(const CGoalBase&) { return Map().CountDonatedBanks(); }
// data2 is the house type and data3 the upgrade level; data1 holds the target.
int CurUpgrade(const CGoalBase& g) { return Map().CountPlayerTypeUpgraded(g.data2, g.data3); }
int CurFourStar(const CGoalBase&) { return Map().CountPlayerUpgradeLevel(4); }
int CurEmpty(const CGoalBase&) { return Map().CountEmptyLots(); }
int CurWorkers(const CGoalBase&) { return GetPlayerResources().GetWorkers(); }
int CurDemolish(const CGoalBase&) { return LevelStat(PLAYSTAT_DEMOLITIONS); }
int CurRepair(const CGoalBase&) { return LevelStat(PLAYSTAT_REPAIRS); }

// Target of the counting kinds: the count word.
int Target(const CGoalBase& g) {
  // These two kinds keep a house type in data1, so their count sits in data2.
  return (g.GetType() == GOAL_HOUSE || g.GetType() == GOAL_PREMIER) ? g.data2 : g.data1;
}

// Exceeding the target counts too. A row using this needs a current function, as GetProgress fails
// without one.
bool AtTarget(const CGoalBase& g) {
  int nTarget, nCurrent;
  return g.GetProgress(nTarget, nCurrent) && nCurrent >= nTarget;
}
bool EvalNever(const CGoalBase&) { return false; }
bool EvalMoney(const CGoalBase& g) { return GetPlayerResources().GetMoney() >= g.data1; }
bool EvalBlueprint(const CGoalBase& g) { return GetPlayerResources().HasBlueprint(g.data1); }
bool EvalTutorial(const CGoalBase& g) { return TutorialCount(g.data1) >= 1; }
bool EvalRent(const CGoalBase& g) { return Map().GetTotalRent() >= g.data1; }
// A demolish job keeps the goal open even when no lot is empty now.
bool EvalFull(const CGoalBase&) { return Map().CountEmptyLots() == 0 && Map().CountJobs(JOB_DEMOLISH) == 0; }
// Each construct job takes one lot off: 5 empty lots with 2 jobs count as 3, which misses a target
// of 4.
bool EvalEmpty(const CGoalBase& g) { return Map().CountEmptyLots() - Map().CountJobs(JOB_CONSTRUCT) >= g.data1; }

// Joins literals: COUNT_KEYS("BUY") yields QXS_GOAL_BUY_1 to QXS_GOAL_BUY_4, filling long1, longN,
// short1 and shortN in that order.
#define COUNT_KEYS(K) "QXS_GOAL_" K "_1", "QXS_GOAL_" K "_2", "QXS_GOAL_" K "_3", "QXS_GOAL_" K "_4"
const GoalKindInfo kNone = {GOAL_NONE, 0, TEXT_NONE, nullptr, nullptr, nullptr, nullptr, EvalNever, nullptr};
const GoalKindInfo kMoney = {
    GOAL_MONEY,         1,         TEXT_MONEY, "QXS_GOAL_MONEY_1", "QXS_GOAL_MONEY_1", "QXS_GOAL_MONEY_2",
    "QXS_GOAL_MONEY_2", EvalMoney, nullptr};
const GoalKindInfo kHouse = {GOAL_HOUSE, 2, TEXT_TYPE_COUNT, COUNT_KEYS("HOUSE"), AtTarget, CurHouse};
const GoalKindInfo kCount = {GOAL_COUNT, 1, TEXT_COUNT, COUNT_KEYS("COUNT"), AtTarget, CurCount};
const GoalKindInfo kBlueprint = {GOAL_BLUEPRINT,
                                 1,
                                 TEXT_TYPE,
                                 "QXS_GOAL_BLUEPRINT_1",
                                 "QXS_GOAL_BLUEPRINT_1",
                                 "QXS_GOAL_BLUEPRINT_2",
                                 "QXS_GOAL_BLUEPRINT_2",
                                 EvalBlueprint,
                                 nullptr};
const GoalKindInfo kTutorial = {GOAL_TUTORIAL, 2,       TEXT_TUTORIAL, nullptr, nullptr,
                                nullptr,       nullptr, EvalTutorial,  nullptr};
const GoalKindInfo kBuy = {GOAL_BUY, 1, TEXT_COUNT, COUNT_KEYS("BUY"), AtTarget, CurBuy};
const GoalKindInfo kSell = {GOAL_SELL, 1, TEXT_COUNT, COUNT_KEYS("SELL"), AtTarget, CurSell};
const GoalKindInfo kConstruct = {GOAL_CONSTRUCT, 1, TEXT_COUNT, COUNT_KEYS("CONSTRUCT"), AtTarget, CurConstruct};
const GoalKindInfo kRent = {
    GOAL_RENT,         1,        TEXT_MONEY, "QXS_GOAL_RENT_1", "QXS_GOAL_RENT_1", "QXS_GOAL_RENT_2",
    "QXS_GOAL_RENT_2", EvalRent, nullptr};
const GoalKindInfo kPrime = {GOAL_PRIME, 1, TEXT_COUNT, COUNT_KEYS("PRIME"), AtTarget, CurPrime};
const GoalKindInfo kInspect = {GOAL_INSPECT, 1, TEXT_COUNT, COUNT_KEYS("INSPECT"), AtTarget, CurInspect};
const GoalKindInfo kPermit = {GOAL_PERMIT, 1, TEXT_COUNT, COUNT_KEYS("PERMIT"), AtTarget, CurPermit};
const GoalKindInfo kPremier = {GOAL_PREMIER, 2, TEXT_TYPE_COUNT, COUNT_KEYS("PREMIER"), AtTarget, CurPremier};
const GoalKindInfo kDonate = {GOAL_DONATE, 1, TEXT_COUNT, COUNT_KEYS("DONATE"), AtTarget, CurDonate};
// The short entries are the format itself, not a key; MakeText uses short1 as it stands.
const GoalKindInfo kUpgrade = {
    GOAL_UPGRADE, 3,        TEXT_UPGRADE, "QXS_GOAL_UPGRADE_1", "QXS_GOAL_UPGRADE_1", "%i %s %s",
    "%i %s %s",   AtTarget, CurUpgrade};
const GoalKindInfo kFourStar = {GOAL_FOURSTAR, 1, TEXT_COUNT, COUNT_KEYS("FOURSTAR"), AtTarget, CurFourStar};
const GoalKindInfo kFull = {
    GOAL_FULL,         0,        TEXT_FULL, "QXS_GOAL_FULL_1", "QXS_GOAL_FULL_1", "QXS_GOAL_FULL_2",
    "QXS_GOAL_FULL_2", EvalFull, nullptr};
const GoalKindInfo kEmpty = {
    GOAL_EMPTY,         1,         TEXT_COUNT, "QXS_GOAL_EMPTY_1", "QXS_GOAL_EMPTY_1", "QXS_GOAL_EMPTY_2",
    "QXS_GOAL_EMPTY_2", EvalEmpty, CurEmpty};
const GoalKindInfo kWorkers = {GOAL_WORKERS, 1, TEXT_COUNT, COUNT_KEYS("WORKERS"), AtTarget, CurWorkers};
const GoalKindInfo kDemolish = {GOAL_DEMOLISH, 1, TEXT_COUNT, COUNT_KEYS("DEMOLISH"), AtTarget, CurDemolish};
const GoalKindInfo kRepair = {GOAL_REPAIR, 1, TEXT_COUNT, COUNT_KEYS("REPAIR"), AtTarget, CurRepair};
#undef COUNT_KEYS

// The format checked against the arguments' kinds, then expanded; a format
// that does not match is shown as it is.
template <class... Args>
void FormatChecked(std::string& sOut, const std::string& sFormat, Args... args) {
  // The spare last element keeps the array from having length zero when there are no arguments.
  static constexpr LocalArg kinds[sizeof...(Args) + 1] = {localtext_detail::Kind<Args>()..., LocalArg::Int};
  char sPortable[512];
  // The text becomes a printf format, and a specifier that disagrees with its argument is
  // undefined behaviour, so it is checked first.
  if (!CheckLocalFormat(sFormat.c_str(), kinds, sizeof...(Args), sPortable, sizeof(sPortable))) {
    sOut = sFormat;
    return;
  }
  char s[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  std::snprintf(s, sizeof(s), sPortable, localtext_detail::Canonical(args)...);
#pragma GCC diagnostic pop
  sOut = s;
}

std::string LocalText(const char* sKey, size_t nMax) {
  char s[256];
  CopyLocalString(s, sKey);
  std::string t = s;
  if (t.size() > nMax) t.resize(nMax);
  return t;
}

const char* TypeName(int nType, int nCount) {
  return nCount == 1 ? GetHouseTypeName(nType) : GetHouseTypePluralName(nType);
}

}  // namespace

CGoalBase::~CGoalBase() { delete trigger; }

void CGoalBase::Term() {
  if (trigger) {
    trigger->Term();
    delete trigger;
    trigger = nullptr;
  }
  Reset();
}

void CGoalBase::Reset() {
  complete = hidden = false;
  delete trigger;
  trigger = nullptr;
  data1 = data2 = data3 = 0;
}

int CGoalBase::GetType() const { return m_Info.id; }
int CGoalBase::GetDataCount() const { return m_Info.nData; }
bool CGoalBase::Evaluate() const { return m_Info.evaluate(*this); }

// False for kinds with no current function; both outputs are then left unchanged, so callers set
// them beforehand or ignore them.
bool CGoalBase::GetProgress(int& nTarget, int& nCurrent) const {
  if (!m_Info.current) return false;
  nTarget = Target(*this);
  nCurrent = m_Info.current(*this);
  return true;
}

void CGoalBase::SetTrigger(CGoalBase* pTrigger) {
  // Setting the same trigger again must stop here, or it would be deleted and then kept.
  if (trigger == pTrigger) return;
  if (trigger) trigger->Term();
  delete trigger;
  trigger = pTrigger;
}

// Completion is not final: a goal can become unmet again, for example when money drops below
// data1. True means the state changed in this call, in either direction.
bool CGoalBase::Update(bool bSound) {
  const bool c = Evaluate();
  const bool bChanged = c != complete;
  if (bChanged) {
    complete = c;
    if (bSound) PlayNamedSound(c ? "GAME_BAR_GOALCHECK" : "GAME_BAR_GOALUNCHECK");
  }
  // A trigger is left alone once complete, so it stays met even if its count falls back. It makes
  // no sound and does not affect the result.
  if (trigger && !trigger->IsComplete()) trigger->Update(false);
  return bChanged;
}

// Looks for wording made for one goal in one level: the first goal of level 12 uses
// QXS_GOAL_1_LEVEL_12. False, with sOut untouched, outside mode 0, for a goal not in the manager's
// list, such as a trigger, or when no such text exists.
bool CGoalBase::GetLevelText(std::string& sOut) const {
  const CLevelMgr& lm = GetLevelMgr();
  if (lm.GetMode() != 0) return false;
  int i = GetGoalMgr().IndexOf(this);
  if (i < 0) return false;
  char sKey[32];
  std::snprintf(sKey, sizeof(sKey), "QXS_GOAL_%i_LEVEL_%i", i + 1, lm.GetLevel());
  // Only a few levels have such a label: asking for one is no missing text.
  CQorInfo* pInfo = GetLocalTextInfo();
  if (!pInfo || !pInfo->GetString("string", "id", sKey, "val", nullptr, true)) return false;
  std::string s = LocalText(sKey, 127);
  if (s.empty()) return false;
  sOut = s;
  return true;
}

// Adds how many are still needed, but only for partly done goals: target 5 with 3 reached adds the
// text for 2, while 0 reached (5 missing) or 5 reached adds nothing.
void CGoalBase::AppendNeededText(std::string& sText, int nTarget, int nMissing) const {
  if (nTarget == 1 || nMissing < 1 || nMissing == nTarget) return;
  char s[61];
  FormatLocalStringN(s, sizeof(s), "QXS_GOAL_BASE_1", nMissing);
  sText += ' ';
  sText += s;
}

bool CGoalBase::GetText(std::string& sOut) const { return MakeText(sOut, false); }
bool CGoalBase::GetShortText(std::string& sOut) const { return MakeText(sOut, true); }

// Picks a format, extends it in the long form, then fills it in. False when the goal's data names
// no known house type, action or upgrade level.
bool CGoalBase::MakeText(std::string& sOut, bool bShort) const {
  switch (m_Info.text) {
    case TEXT_NONE: sOut = "None"; return true;
    case TEXT_TUTORIAL:
      switch (data1) {
        case 1:
          if (data2 != 0) {
            if (!GetHouseTypeInfo(data2)) return false;
            sOut = std::string("Construct a ") + GetHouseTypeName(data2);
          } else {
            sOut = "Construct a house";
          }
          return true;
        case 2: sOut = "Repair a damaged house"; return true;
        case 3: sOut = "Buy a house"; return true;
        case 4: sOut = "Sell a house"; return true;
        case 5: sOut = "Upgrade a house"; return true;
        case 6: sOut = "Demolish a house"; return true;
        default: return false;
      }
    default: break;
  }
  const int nTextType = (m_Info.text == TEXT_TYPE_COUNT || m_Info.text == TEXT_TYPE) ? data1
                        : m_Info.text == TEXT_UPGRADE                                ? data2
                                                                                     : 0;
  if ((m_Info.text == TEXT_TYPE_COUNT || m_Info.text == TEXT_TYPE || m_Info.text == TEXT_UPGRADE) &&
      !GetHouseTypeInfo(nTextType))
    return false;
  int nTarget = 0, nCurrent = 0;
  const bool bCounting = GetProgress(nTarget, nCurrent);
  const int nCount = bCounting ? nTarget : data1;

  std::string sFormat;
  if (m_Info.text == TEXT_UPGRADE && bShort) {
    sFormat = m_Info.short1;
  } else if (bShort || !GetLevelText(sFormat)) {
    // Reached for short texts and for levels without their own wording; otherwise GetLevelText has
    // already filled sFormat.
    const char* sKey =
        bShort ? (nCount == 1 ? m_Info.short1 : m_Info.shortN) : (nCount == 1 ? m_Info.long1 : m_Info.longN);
    sFormat = LocalText(sKey, 124);
  }
  if (!bShort) {
    if (bCounting) AppendNeededText(sFormat, nTarget, nTarget - nCurrent);
    // This kind has no target, so its shortfall is the number of empty lots.
    if (m_Info.text == TEXT_FULL) {
      int nEmpty = GetMapMgr().CountEmptyLots();
      if (nEmpty > 0) {
        char s[61];
        FormatLocalStringN(s, sizeof(s), "QXS_GOAL_BASE_1", nEmpty);
        sFormat += ' ';
        sFormat += s;
      }
    }
  }

  switch (m_Info.text) {
    case TEXT_MONEY: {
      char sMoney[64];
      FormatMoney(sMoney, data1);
      FormatChecked(sOut, sFormat, static_cast<const char*>(sMoney));
      break;
    }
    case TEXT_TYPE_COUNT: FormatChecked(sOut, sFormat, data2, TypeName(data1, data2)); break;
    case TEXT_TYPE: FormatChecked(sOut, sFormat, GetHouseTypeName(data1)); break;
    case TEXT_UPGRADE: {
      if (data3 < 1 || data3 > 4) return false;
      char sKey[32];
      // Short and long level names lie in separate key runs: level 2 reads QXS_GOAL_UPGRADE_3 for
      // the short text and QXS_GOAL_UPGRADE_7 for the long one.
      std::snprintf(sKey, sizeof(sKey), "QXS_GOAL_UPGRADE_%i", bShort ? data3 + 1 : data3 + 5);
      std::string sStars = LocalText(sKey, 63);
      // The short form puts the level before the type name, the long one after it.
      if (bShort)
        FormatChecked(sOut, sFormat, data1, sStars.c_str(), TypeName(data2, data1));
      else
        FormatChecked(sOut, sFormat, data1, TypeName(data2, data1), sStars.c_str());
      break;
    }
    case TEXT_FULL: sOut = sFormat; break;
    default: FormatChecked(sOut, sFormat, nCount); break;
  }
  return true;
}

// Layout: complete, hidden and has-trigger flags, the trigger's type and block if there is one,
// then the data words in use. Load must read in the same order.
BYTE* CGoalBase::Save(BYTE* p, BYTE* pEnd) const {
  CSaveOut out(p, pEnd);
  out.PutFlag(complete);
  out.PutFlag(hidden);
  out.PutFlag(trigger != nullptr);
  if (trigger) {
    out.PutInt(trigger->GetType());
    p = out.Finish();
    if (!p) return nullptr;
    p = trigger->Save(p, pEnd);
    if (!p) return nullptr;
    out = CSaveOut(p, pEnd);
  }
  const int32_t an[3] = {data1, data2, data3};
  for (int i = 0; i < GetDataCount() && i < 3; ++i) out.PutInt(an[i]);
  return out.Finish();
}

// On null the goal may be partly filled and is to be dropped, as CGoalMgr::Load does. The old
// trigger goes first, so loading over a used goal does not leak it.
const BYTE* CGoalBase::Load(const BYTE* p, const BYTE* pEnd) {
  SetTrigger(nullptr);
  CSaveIn in(p, pEnd);
  complete = in.GetFlag();
  hidden = in.GetFlag();
  if (in.GetFlag()) {
    // Triggers of triggers are never written; a deep chain is damaged data.
    static int s_nDepth = 0;
    int nKind = in.GetInt();
    p = in.Finish();
    // The limit stops the recursion on bad data before it can exhaust the stack.
    if (!p || s_nDepth >= 4) return nullptr;
    CGoalBase* pTrigger = CGoalMgr::CreateGoal(nKind);
    if (!pTrigger) return nullptr;
    ++s_nDepth;
    p = pTrigger->Load(p, pEnd);
    // Lowered straight after the call, before its result is looked at, so a failed load does not
    // leave the count raised.
    --s_nDepth;
    if (!p) {
      delete pTrigger;
      return nullptr;
    }
    // Attached only after it has loaded completely; the failure path above frees it itself.
    trigger = pTrigger;
    in = CSaveIn(p, pEnd);
  }
  int32_t* apn[3] = {&data1, &data2, &data3};
  for (int i = 0; i < GetDataCount() && i < 3; ++i) *apn[i] = in.GetInt();
  return in.Finish();
}

// The rows hold only constants and addresses, so they are ready before any goal object is built. A
// new kind also needs its case in CGoalMgr::CreateGoal and SetGoalData.
CGoalNone::CGoalNone() : CGoalBase(kNone) {}
CGoalMoney::CGoalMoney() : CGoalBase(kMoney) {}
CGoalHouse::CGoalHouse() : CGoalBase(kHouse) {}
CGoalCount::CGoalCount() : CGoalBase(kCount) {}
CGoalBlueprint::CGoalBlueprint() : CGoalBase(kBlueprint) {}
CGoalTutorial::CGoalTutorial() : CGoalBase(kTutorial) {}
CGoalBuy::CGoalBuy() : CGoalBase(kBuy) {}
CGoalSell::CGoalSell() : CGoalBase(kSell) {}
CGoalConstruct::CGoalConstruct() : CGoalBase(kConstruct) {}
CGoalRent::CGoalRent() : CGoalBase(kRent) {}
CGoalPrime::CGoalPrime() : CGoalBase(kPrime) {}
CGoalInspect::CGoalInspect() : CGoalBase(kInspect) {}
CGoalPermit::CGoalPermit() : CGoalBase(kPermit) {}
CGoalPremier::CGoalPremier() : CGoalBase(kPremier) {}
CGoalDonate::CGoalDonate() : CGoalBase(kDonate) {}
CGoalUpgrade::CGoalUpgrade() : CGoalBase(kUpgrade) {}
CGoalFourStar::CGoalFourStar() : CGoalBase(kFourStar) {}
CGoalFull::CGoalFull() : CGoalBase(kFull) {}
CGoalEmpty::CGoalEmpty() : CGoalBase(kEmpty) {}
CGoalWorkers::CGoalWorkers() : CGoalBase(kWorkers) {}
CGoalDemolish::CGoalDemolish() : CGoalBase(kDemolish) {}
CGoalRepair::CGoalRepair() : CGoalBase(kRepair) {}
