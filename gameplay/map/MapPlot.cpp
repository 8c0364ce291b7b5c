/*
 * Runs one plot of the town map: its timers, its states, its single job and its trade. Tick ages
 * the timers, lapses offers, listings and letters, and hands a finished job to FinishJob. The Can
 * methods test a job and the Start methods check again and book it. A job that sends trucks does
 * not run at once: the leading truck calls StartJobTimer when it arrives. SetState is the common
 * way into a new state and restarts its time. Money, workers and materials are shared with other
 * plots through the player's resources.
 */
#include "gameplay/map/MapPlot.h"

#include <cstdio>
#include <cstring>

#include "gameplay/core/Amounts.h"
#include "gameplay/core/PlayPorts.h"
#include "gameplay/core/PlayStats.h"
#include "gameplay/core/SaveBlock.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/HouseLogics.h"
#include "gameplay/map/MapEngine.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/map/MapUpcalls.h"
#include "gameplay/map/PlotEffects.h"
#include "gameplay/people/Person.h"
#include "gameplay/resources/PlayerResources.h"
#include "shell/cues/SoundCues.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/logics/GenericLogics.h"
#include "shell/text/LocalText.h"
#include "shell/users/UserList.h"

namespace {

bool IsCareer() { return GetLevelMgr().GetMode() == 0; }
bool IsTutorialLevel() { return GetLevelMgr().IsTutorialLevel(); }
bool PlayerHasWorkshop() { return GetMapMgr().PlayerOwnsType(HOUSE_WORKSHOP); }

// Workshop discount and the tutorial's fixed duration.
int AdjustSeconds(int nSeconds, int nTutorialSeconds) {
  // The order matters: the tutorial's duration replaces the discounted one, so a workshop changes
  // nothing there. Outside it, 100 seconds become 65 with a workshop.
  if (PlayerHasWorkshop()) nSeconds = ScalePercent(nSeconds, 65, 1);
  if (IsTutorialLevel()) nSeconds = nTutorialSeconds;
  return nSeconds;
}

// Only the duration is adjusted here. Workers and materials leave as the table has them, and the
// callers change them afterwards where compounding or demolition asks for it.
JobCosts FromRow(const HouseJobCost& c, int nTutorialSeconds) {
  JobCosts j;
  j.workers = c.workers;
  j.seconds = AdjustSeconds(c.seconds, nTutorialSeconds);
  j.materials = c.materials;
  return j;
}

bool HaveFor(const JobCosts& c) {
  const CPlayerResources& r = GetPlayerResources();
  return r.GetFreeWorkers() >= c.workers && r.GetMaterials() >= c.materials;
}

// An unset plot has index -1 and must not match a selected index that is -1 too, hence the first
// test.
bool IsSelected(const CMapPlot& p) { return p.m_nIndex >= 0 && GetMapMgr().GetSelectedIndex() == p.m_nIndex; }

// The player has this plot in hand: selected, or under the pointer about to
// be clicked. A listing, an offer or a letter the player sees stays for
// that click.
bool InHand(const CMapPlot& p) {
  return IsSelected(p) || (p.m_nIndex >= 0 && GetMapMgr().GetHoveredIndex() == p.m_nIndex);
}

// A compound step of the house's damage or taxes: its sound, the plot's
// animation and, while the plot is selected, the bar.
void OnCompounded(const CMapPlot& p, const char* sSound) {
  PlayNamedSound(sSound);
  ShowPlotEffect(p, EPlotEffect::Compound);
  if (IsSelected(p)) GetPlayView().RefreshBar(BAR_REDRAW_AND_REBUILD);
}

}  // namespace

// The text is fetched again on each call into a static buffer of the state's own. Names of two
// states can be held together, but a later call for the same state rewrites its buffer.
const char* GetPlotStateName(int nState) {
  static const char* const kKeys[8][2] = {
      {"QXS_STATENAME_NORMAL", "Normal"},
      {"QXS_STATENAME_DAMAGED", "Damaged"},
      {"QXS_STATENAME_REPAIRING", "Repairing"},
      {"QXS_STATENAME_FORSALE", "For sale"},
      {"QXS_STATENAME_UPGRADING", "Upgrading"},
      {"QXS_STATENAME_DEMOLISHING", "Demolishing"},
      {"QXS_STATENAME_CONSTRUCTING", "Constructing"},
      {"QXS_STATENAME_OFFERTOBUY", "Offer to buy"},
  };
  static char s_asNames[8][64];
  // The table has eight rows while states go up to 10, so taxes, mail and inspecting come out
  // empty.
  if (nState < 0 || nState >= 8) return "";
  GetLocalString(kKeys[nState][0], s_asNames[nState], sizeof(s_asNames[nState]), kKeys[nState][1]);
  return s_asNames[nState];
}

const char* GetJobLoopSound(int nKind) {
  static const char* const kSounds[] = {"GAME_HOUSE_REPAIR",   "GAME_HOUSE_UPGRADE",  "GAME_HOUSE_CONSTRUCT",
                                        "GAME_HOUSE_DEMOLISH", "GAME_HOUSE_INTEREST", "GAME_HOUSE_INSPECT"};
  // Job kinds start at 1 and the table at 0: kind 3, a construction, reads entry 2.
  return (nKind >= JOB_REPAIR && nKind <= JOB_INSPECT) ? kSounds[nKind - 1] : nullptr;
}

const HouseSpriteKind* GetHouseSpriteKind(int nSlot) {
  // Indexed by slot, so the rows must keep the order of EHouseSpriteSlot.
  static const HouseSpriteKind kKinds[HSPR_COUNT] = {
      {"HouseJobLogic", 5502, 100},     {"HouseStateLogic", 5503, 110},    {"HouseUpgradeLogic", 5501, 100},
      {"HouseWorkersLogic", 5504, 105}, {"HouseConstructLogic", 5507, 40}, {"HouseDemolishLogic", 5508, 35},
      {"HousePriceLogic", 5510, 112},   {"HousePrimeLogic", 5511, 105},    {"HouseInspectedLogic", 5512, 105},
      {"HousePermitLogic", 5513, 105},  {"HouseDonateLogic", 5514, 105},
  };
  return (nSlot >= 0 && nSlot < HSPR_COUNT) ? &kKinds[nSlot] : nullptr;
}

CMapPlot* CHouseSprites::GetPlot() const { return GetMapMgr().GetPlot(nPlot); }

// Puts a fresh sprite into the slot. It fails for an unknown slot, when nPlot leads to no plot, or
// when the engine returns serial 0.
bool CHouseSprites::Create(int nSlot) {
  const HouseSpriteKind* k = GetHouseSpriteKind(nSlot);
  if (!k) return false;
  // The old sprite must go first: overwriting its serial would leave it on the map with no handle
  // to remove it by.
  Remove(nSlot);
  CMapPlot* plot = GetPlot();
  if (!plot) return false;
  anSerials[nSlot] = MakePlotSprite(*plot, k->nId, plot->m_nX, plot->m_nY, k->z, k->sLogic);
  return anSerials[nSlot] != 0;
}

void CHouseSprites::Remove(int nSlot) {
  if (nSlot < 0 || nSlot >= HSPR_COUNT) return;
  if (anSerials[nSlot]) RemovePlotSprite(anSerials[nSlot]);
  anSerials[nSlot] = 0;
}

bool CHouseSprites::CreateAll(int nIndex) {
  if (nIndex < 0) return false;
  // RemoveAll also resets nPlot, so the index is stored after it and before Create, which finds
  // the plot through it. A slot that fails stays at 0 and does not change the result.
  RemoveAll();
  nPlot = nIndex;
  for (int i = 0; i < HSPR_COUNT; ++i) Create(i);
  return true;
}

void CHouseSprites::RemoveAll() {
  for (int i = 0; i < HSPR_COUNT; ++i) Remove(i);
  // Clear only forgets the serials, so it has to follow the removal that needs them.
  Clear();
}

BYTE* CHouseSprites::Save(BYTE* p, BYTE* pEnd) const {
  CSaveOut out(p, pEnd);
  out.PutInt(nPlot);
  return out.Finish();
}

const BYTE* CHouseSprites::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn in(p, pEnd);
  // -1, a plot not set up, is a valid value. On a bad one the struct stays as it was.
  const int32_t n = in.GetInt();
  if (!in.Ok() || n < -1 || n >= kMaxPlots) return nullptr;
  Clear();
  nPlot = n;
  return in.Finish();
}

void CMapPlot::Clear() {
  m_nIndex = -1;
  m_nX = m_nY = 0;
  m_nState = m_nMsInState = m_nDamageAge = m_nDamageInterval = m_nResaleCountdown = 0;
  m_House.Clear();
  m_Job.Clear();
  m_Sprites.Clear();
  std::memset(m_aPath, 0, sizeof(m_aPath));
  m_nPathPoints = 0;
  m_bClickLock = false;
  m_nLapsedMailMs = 0;
  // Comes after m_House.Clear because it also tells the house, which keeps the two prime marks in
  // step.
  SetPrime(0);
}

// During a construction m_House is still the lot; the type being built is the job's parameter
// until FinishJob puts it into the house.
int CMapPlot::GetShownType() const { return m_Job.m_nKind == JOB_CONSTRUCT ? m_Job.m_nParameter : m_House.m_nType; }

// Adds a non-negative step and stops at the largest int32. The limit is tested by subtraction, so
// the overflowing sum is not computed: 0x7FFFFFF0 plus 100 gives 0x7FFFFFFF.
static int32_t AddMs(int32_t n, int32_t d) { return n > 0x7FFFFFFF - d ? 0x7FFFFFFF : n + d; }

// Timers move first, then at most one state rule applies, and the job comes last, so that a job
// ending in this frame has the final word on the state.
void CMapPlot::Tick() {
  if (m_nIndex < 0) return;
  const int32_t d = static_cast<int32_t>(GetFrameDelta());
  const CLevelMgr& lm = GetLevelMgr();
  m_House.m_nHouseTimer = AddMs(m_House.m_nHouseTimer, d);
  m_nMsInState = AddMs(m_nMsInState, d);
  if (m_nState == PLOT_NORMAL || m_nState == PLOT_FORSALE) m_nDamageAge = AddMs(m_nDamageAge, d);
  // Set afresh from the level on each tick, so the 30 seconds below are added once and do not pile
  // up: a 20 second interval is 20000 or 50000.
  m_nDamageInterval = lm.GetInfo().DamageHouseIntervalSecs * 1000;
  if (IsCareer() && GetMapUpcalls().GoalsCompleteExceptRent()) m_nDamageInterval += 30000;
  TickCountdown(m_nResaleCountdown, 0);
  TickCountdown(m_nLapsedMailMs, 0);

  const bool bTutorial = IsTutorialLevel();
  const bool bLate = IsCareer() ? lm.GetLevel() >= 24 : lm.GetLevel() >= 5;
  // The time in the state goes on counting while the player has the plot in hand. An offer older
  // than 25 seconds therefore lapses on the first tick after he lets go.
  if (m_nState == PLOT_OFFER && !bTutorial && !InHand(*this) && m_nMsInState > 25000) {
    SetState(PLOT_FORSALE);
  } else if (m_nState == PLOT_FORSALE && m_House.m_nOwner == 0 && !bTutorial && !InHand(*this) &&
             m_nMsInState > (IsPrime() ? 60000 : 40000)) {
    // An unsold house of owner 0 leaves the market after 40 seconds, on a prime plot after 60.
    SetState(PLOT_NORMAL);
    GetMapUpcalls().DelayMarketEvents(1000);
  } else if (m_nState == PLOT_TAXES && bLate) {
    // The plot stays in its state and m_nMsInState is not reset, so the house sees the total time
    // since the bill came.
    if (m_House.CompoundTaxes(m_nMsInState)) OnCompounded(*this, "GAME_HOUSE_TAXESCOMPOUND");
  } else if (m_nState == PLOT_DAMAGED && (IsCareer() ? lm.GetLevel() >= 19 : lm.GetLevel() >= 5)) {
    if (m_House.CompoundDamage(m_nMsInState)) OnCompounded(*this, "GAME_HOUSE_DAMAGECOMPOUND");
  } else if (m_nState == PLOT_MAIL && !InHand(*this) && GetPlayerResources().GetRentTimer().GetRemaining() < 500) {
    // A letter nobody takes goes when less than half a second is left on the rent timer.
    SetState(PLOT_NORMAL);
    // Must follow SetState, which sets this to zero; the other way round the icon would vanish
    // without its fade.
    m_nLapsedMailMs = kStateIconFadeMs;
    GetMapUpcalls().DelayMarketEvents(1000);
  }
  if (m_Job.Tick()) FinishJob();
}

// Entering the state the plot is already in also restarts its time. A number outside the states is
// ignored.
void CMapPlot::SetState(int nState) {
  if (nState < 0 || nState > kMaxPlotState) return;
  if (nState == PLOT_NORMAL) {
    // Coming back from the market keeps the damage age less 10 seconds: 25000 becomes 15000, while
    // 8000 stays. From any other state the age starts again at zero.
    if (m_nState == PLOT_FORSALE) {
      if (m_nDamageAge > 10000) m_nDamageAge -= 10000;
    } else {
      m_nDamageAge = 0;
    }
  }
  m_nState = nState;
  m_nMsInState = 0;
  m_nLapsedMailMs = 0;
  GetPlayView().RefreshBar(BAR_REBUILD);
}

void CMapPlot::TakeLetter() {
  if (m_nState == PLOT_MAIL) SetState(PLOT_NORMAL);
  // Needed for a letter that has already lapsed: the plot is then out of the mail state and
  // SetState is not called here.
  m_nLapsedMailMs = 0;
}

// --- costs ---

JobCosts CMapPlot::GetRepairCosts(int nSeverity) const {
  const HouseTypeInfo* t = GetHouseTypeInfo(m_House.m_nType);
  // An unknown type or severity gives zero costs, which HaveFor would accept, so callers must rule
  // such cases out by other tests.
  if (!t || nSeverity < 0 || nSeverity > 1) return {};
  JobCosts c = FromRow(t->repair[nSeverity], 7);
  int nLevel = m_House.m_nDamageCompound;
  // Each compound level adds 20 percent of the materials, so 100 become 140 at level 2. Level 3
  // also takes one more worker.
  if (nLevel >= 1 && nLevel <= 3) c.materials = ScalePercent(c.materials, 100 + 20 * nLevel, 5);
  if (nLevel == 3) ++c.workers;
  return c;
}

JobCosts CMapPlot::GetUpgradeCosts(int n) const {
  const HouseTypeInfo* t = GetHouseTypeInfo(m_House.m_nType);
  if (!t || n < 0 || n > 3) return {};
  // n is the number of upgrades already done, so 0 prices the first one and 3 the fourth.
  return FromRow(t->upgrade[n], 6);
}

JobCosts CMapPlot::GetDemolishCosts() const {
  const HouseTypeInfo* t = GetHouseTypeInfo(m_House.m_nType);
  if (!t) return {};
  JobCosts c = FromRow(t->demolish, 7);
  // The row's materials are what a demolition gives back, paid out by FinishJob. Zero here keeps
  // StartJob from charging them.
  c.materials = 0;
  return c;
}

JobCosts GetConstructCosts(int nType) {
  const HouseTypeInfo* t = GetHouseTypeInfo(nType);
  return t ? FromRow(t->construct, 7) : JobCosts{};
}

JobCosts CMapPlot::GetInspectCosts(bool* pbWorkshop) const {
  // Written before the type is looked up, so the caller gets an answer for an unknown type too.
  // Null is allowed.
  if (pbWorkshop) *pbWorkshop = PlayerHasWorkshop();
  const HouseTypeInfo* t = GetHouseTypeInfo(m_House.m_nType);
  if (!t) return {};
  // Taken straight from the table without FromRow: neither the workshop discount nor a tutorial
  // duration applies to an inspection.
  return {t->inspect.workers, t->inspect.seconds, 0};
}

int CMapPlot::GetPermitCost(bool* pbSawmill) const {
  if (pbSawmill) *pbSawmill = GetMapMgr().PlayerOwnsType(HOUSE_SAWMILL);
  const HouseTypeInfo* t = GetHouseTypeInfo(m_House.m_nType);
  return t ? t->permitCost : 0;
}

// --- jobs ---

bool CMapPlot::NoJobPlayerHouse() const {
  // The common condition of repair, upgrade and inspection. A lot is excluded by its category.
  return IsValid() && !HasJob() && IsPlayers() && GetCategory() == HOUSECAT_HOUSE;
}

bool CMapPlot::StartJob(int nKind, int nParameter, const JobCosts& c, int nState) {
  // The job is booked first; if it is refused, nothing has been spent and the state is untouched.
  // SendTrucks comes last since it reads the worker count from the job. Callers have checked
  // workers and materials before.
  if (!m_Job.Set(m_nIndex, nKind, nParameter, c.seconds * 1000, c.workers)) return false;
  if (c.materials > 0) GetPlayerResources().SpendMaterials(c.materials);
  SetState(nState);
  SendTrucks();
  return true;
}

bool CMapPlot::CanRepair() const {
  return NoJobPlayerHouse() && m_nState == PLOT_DAMAGED && HaveFor(GetRepairCosts(m_House.m_nDamageSeverity));
}

bool CMapPlot::StartRepair() {
  if (!CanRepair()) return false;
  return StartJob(JOB_REPAIR, m_House.m_nDamageCategory, GetRepairCosts(m_House.m_nDamageSeverity), PLOT_REPAIRING);
}

bool CMapPlot::CanConstruct(int nType) const {
  if (NeedsPrimePlot(nType) && !IsPrime()) return false;
  return IsValid() && !HasJob() && IsPlayers() && GetCategory() == HOUSECAT_LOT && nType >= 0 &&
         nType <= kMaxHouseType && GetPlayerResources().HasBlueprint(nType) && HaveFor(GetConstructCosts(nType));
}

bool CMapPlot::StartConstruct(int nType) {
  if (!CanConstruct(nType)) return false;
  return StartJob(JOB_CONSTRUCT, nType, GetConstructCosts(nType), PLOT_CONSTRUCTING);
}

bool CMapPlot::CanUpgrade() const {
  if (!NoJobPlayerHouse() || m_House.IsMaxUpgraded()) return false;
  int n = m_House.GetUpgradesDone();
  if (n > 3) return false;
  // With three upgrades done the next is the fourth, which needs a bought permit where the level
  // has fourth upgrades.
  if (n == 3 && IsFourthUpgradeLevel() && !m_House.m_bPermitBought) return false;
  return HaveFor(GetUpgradeCosts(n));
}

bool CMapPlot::StartUpgrade() {
  if (!CanUpgrade()) return false;
  // The upgrade uses the inspection up as soon as it starts.
  m_House.m_bInspected = false;
  return StartJob(JOB_UPGRADE, 0, GetUpgradeCosts(m_House.GetUpgradesDone()), PLOT_UPGRADING);
}

bool CMapPlot::CanDemolish() const {
  if (!IsValid() || !IsPlayers() || GetCategory() == HOUSECAT_LOT) return false;
  const int t = m_House.m_nType;
  // Earning interest does not count as busy here, so a bank at work can pass. StartDemolish still
  // refuses while that job is set, so the interest job must be cleared before it is called.
  const bool bInterest = m_Job.m_nKind == JOB_INTEREST && (t == HOUSE_BANK || t == HOUSE_COSTMART);
  if (HasJob() && !bInterest) return false;
  return GetPlayerResources().GetFreeWorkers() >= GetDemolishCosts().workers;
}

bool CMapPlot::StartDemolish() {
  if (HasJob() || !CanDemolish()) return false;
  m_House.m_bDonated = false;
  return StartJob(JOB_DEMOLISH, 0, GetDemolishCosts(), PLOT_DEMOLISHING);
}

// Does not go through StartJob: interest needs no workers or materials, sends no truck and leaves
// the plot's state alone. One round lasts 30 seconds.
bool CMapPlot::StartInterest() {
  const int t = m_House.m_nType;
  if (!IsValid() || HasJob() || !IsPlayers() || (t != HOUSE_BANK && t != HOUSE_COSTMART)) return false;
  if (!m_Job.Set(m_nIndex, JOB_INTEREST, 0, 30000, 0)) return false;
  // No truck will arrive to call StartJobTimer, so the job is set running here.
  m_Job.m_bRunning = true;
  return true;
}

bool CMapPlot::CanInspect() const {
  bool bWorkshop;
  JobCosts c = GetInspectCosts(&bWorkshop);
  return NoJobPlayerHouse() && !m_House.m_bInspected && bWorkshop && GetPlayerResources().GetFreeWorkers() >= c.workers;
}

bool CMapPlot::StartInspect() {
  if (!CanInspect()) return false;
  return StartJob(JOB_INSPECT, 0, GetInspectCosts(nullptr), PLOT_INSPECTING);
}

void CMapPlot::SendTrucks() {
  const int n = m_Job.m_nWorkers;
  // The gap shrinks from 400 ms for one truck to 200 ms for ten. Ten trucks thus leave after 250,
  // 450 and so on up to 2050 ms, and the first is the leader.
  const int nSpacing = LerpClamped(1, 10, 400, 200, n);
  for (int i = 0; i < n; ++i) SendWorkerTruck(*this, i == 0, 250 + i * nSpacing);
  PlayNamedSound("GAME_JOBDRIVESTART");
}

void CMapPlot::StartJobTimer() {
  // A truck may arrive after the job has gone or is already running; the call then has no effect.
  if (!HasJob() || m_Job.m_bRunning) return;
  m_Job.m_bRunning = true;
  PlayNamedSound("GAME_HOUSE_JOBSTART");
  SetJobSoundVolume(100);
  if (m_Job.m_nKind == JOB_CONSTRUCT) GetMapMgr().RedrawPlot(this);
}

// The loop sound is named by job kind and not by plot, so the volume changes for other plots with
// the same kind of job too.
void CMapPlot::SetJobSoundVolume(int nPercent) {
  if (const char* s = GetJobLoopSound(m_Job.m_nKind)) SetLoopSoundVolume(s, nPercent);
}

void CMapPlot::FadeJobSound(int nPercent, int nMs) {
  if (const char* s = GetJobLoopSound(m_Job.m_nKind)) FadeLoopSound(s, nPercent, nMs);
}

void CMapPlot::OnJobKindEnded(int nKind) {
  const char* s = GetJobLoopSound(nKind);
  // The sound is shared, so it fades only when no job of the kind is left. The plot's own job must
  // be cleared before this call.
  if (s && GetMapMgr().CountJobs(nKind) == 0) FadeOutLoopSound(s, 500);
}

// Applies the job's result to the house and player, then frees the plot and shows the effects. The
// kind is copied first because m_Job is cleared halfway through.
void CMapPlot::FinishJob() {
  const int nKind = m_Job.m_nKind;
  if (nKind == JOB_NONE) return;
  CPlayerResources& res = GetPlayerResources();
  CUser& user = GetUserList().GetCurrentUser();
  const bool bTutorialRunning = GetPlayClock().IsTutorialRunning();
  bool bRestartInterest = false;

  switch (nKind) {
    case JOB_REPAIR:
      m_House.m_nDamageCategory = DAMAGE_NONE;
      m_House.m_nDamageCompound = 0;
      AddPlayStat(PLAYSTAT_REPAIRS);
      break;
    case JOB_UPGRADE: {
      m_House.MarkNextUpgradeDone();
      m_House.m_bInspected = false;
      AddPlayStat(PLAYSTAT_UPGRADES);
      // Read after MarkNextUpgradeDone, so it is the upgrade just finished.
      int nId = m_House.GetLastUpgradeId();
      if (nId > 0) {
        ShowPlotEffect(*this, EPlotEffect::UpgradeStars, IsTutorialLevel() ? 10 : 20);
        if (nId < CUser::kNumUpgrades) {
          // The mayor speaks on the first upgrade of this id. A running tutorial silences him, but
          // the flag is set all the same, so the line does not come later.
          if (!bTutorialRunning && !user.m_bUpgrade[nId]) {
            char sLine[32];
            std::snprintf(sLine, sizeof(sLine), "FirstUpgrade_%i", nId);
            GetMayor().Say(sLine, 500, false);
          }
          user.m_bUpgrade[nId] = true;
        }
      }
      break;
    }
    case JOB_CONSTRUCT: {
      const int nType = m_Job.m_nParameter;
      m_House.Set(m_nIndex, nType, m_House.m_nOwner);
      AddConstructionStat(nType);
      const bool bKnownType = nType >= 0 && nType < CUser::kNumHouseTypes;
      // A type built for the first time gets 20 bursts, or 10 in the tutorial, and a repeat gets
      // 7. The flag has to be read here, before it is set below. Once the goals are met the count
      // is 5 in either case.
      int nCount = (!bKnownType || user.m_bHouseConstructed[nType]) ? 7 : (IsTutorialLevel() ? 10 : 20);
      if (GetLogicHost().GetPlaySubState() == PLAYSUB_GOALSMET) nCount = 5;
      ShowPlotEffect(*this, EPlotEffect::Fireworks, nCount);
      if (IsCareer()) user.m_bHouseConstructed[HOUSE_SURFSHOP] = true;
      if (bKnownType) {
        if (!bTutorialRunning && !user.m_bHouseConstructed[nType]) {
          char sLine[32];
          std::snprintf(sLine, sizeof(sLine), "FirstTimeHouse_%i", nType);
          GetMayor().Say(sLine, 500, false);
        }
        user.m_bHouseConstructed[nType] = true;
      }
      bRestartInterest = nType == HOUSE_BANK || nType == HOUSE_COSTMART;
      break;
    }
    case JOB_DEMOLISH: {
      // Looked up before Set turns the plot into a lot, since the refund belongs to the house that
      // is going.
      const HouseTypeInfo* t = GetHouseTypeInfo(m_House.m_nType);
      if (t) res.AddMaterials(t->demolish.materials);
      m_House.Set(m_nIndex, HOUSE_LOT, m_House.m_nOwner);
      AddPlayStat(PLAYSTAT_DEMOLITIONS);
      break;
    }
    case JOB_INTEREST:
      if (m_House.m_nType == HOUSE_BANK) {
        const int n = GetMapMgr().CountPlayerHousesOfType(HOUSE_BANK);
        // The more banks the player has, the less each pays: with two banks and 5000 in money this
        // one pays 6 percent, 300. With no money at all it still pays the minimum of 50. A donated
        // bank pays nothing but keeps its rounds going.
        const int nPercent = n <= 1 ? 10 : n == 2 ? 6 : n == 3 ? 4 : n == 4 ? 3 : n <= 10 ? 2 : 1;
        int nInterest = ScalePercent(res.GetMoney(), nPercent, 100);
        if (nInterest < 50) nInterest = 50;
        if (!m_House.m_bDonated) {
          res.AddMoney(nInterest);
          AddCareerEarnings(nInterest);
        }
      } else {
        // The other interest house pays by the number of houses, 7000 for seven, and adds
        // materials.
        const int nPayout = 1000 * GetMapMgr().CountCategory(HOUSECAT_HOUSE);
        res.AddMoney(nPayout);
        AddCareerEarnings(nPayout);
        res.AddMaterials(500);
      }
      bRestartInterest = true;
      break;
    case JOB_INSPECT:
      m_House.m_bInspected = true;
      AddPlayStat(PLAYSTAT_INSPECTIONS);
      break;
    default: break;
  }

  // Has to come before StartInterest, which refuses while a job is set, and before OnJobKindEnded,
  // which counts the jobs left.
  m_Job.Clear();
  SetState(PLOT_NORMAL);
  if (bRestartInterest) {
    StartInterest();
    if (nKind == JOB_CONSTRUCT && IsSelected(*this)) GetMapMgr().OpenPlotMenu(this, true);
  }
  // SetState rebuilt the bar before the interest job was started again, so it is rebuilt once
  // more.
  GetPlayView().RefreshBar(BAR_REBUILD);
  OnJobKindEnded(nKind);
  if (nKind == JOB_INTEREST) {
    ShowPlotEffect(*this, EPlotEffect::CollectRent);
  } else {
    // m_House already holds the new type here: a finished construction of type 7 gets cue 1, of
    // type 6 cue 0.
    int nCue = nKind == JOB_DEMOLISH ? 2 : (nKind == JOB_CONSTRUCT && m_House.m_nType >= 7 ? 1 : 0);
    PlayHouseCue(nCue);
    ShowPlotEffect(*this, EPlotEffect::JobDone);
  }
  if (nKind == JOB_CONSTRUCT || nKind == JOB_DEMOLISH) GetMapMgr().RedrawPlot(this);
}

// --- trade ---

bool CMapPlot::ListForSale() {
  if (!IsValid() || !IsPlayers()) return false;
  SetState(PLOT_FORSALE);
  return true;
}

bool CMapPlot::Unlist() {
  if (!IsValid() || !IsPlayers()) return false;
  // Coming from the market, the plot keeps most of its damage age, so listing and unlisting a
  // house does not reset it.
  SetState(PLOT_NORMAL);
  PlayNamedSound("GAME_HOUSE_FORSALEUNLIST");
  return true;
}

bool CMapPlot::AcceptOffer(int nPrice, int nNewOwner) {
  if (!IsValid() || !IsPlayers() || nPrice < 1 || nNewOwner < 0 || nNewOwner > 1) return false;
  GetPlayerResources().AddMoney(nPrice);
  AddCareerEarnings(nPrice);
  ChangeOwner(nNewOwner);
  ShowPlotEffect(*this, EPlotEffect::Sold);
  AddPlayStat(PLAYSTAT_HOUSES_SOLD);
  return true;
}

bool CMapPlot::CanBuy() const {
  return IsValid() && !IsPlayers() && (m_nState == PLOT_FORSALE || m_nState == PLOT_OFFER) &&
         GetPlayerResources().GetMoney() >= m_House.GetValue();
}

bool CMapPlot::Buy() {
  if (!CanBuy()) return false;
  // Paid before the owner changes, so a failed payment leaves the plot as it was.
  if (!GetPlayerResources().SpendMoney(m_House.GetValue())) return false;
  ChangeOwner(1);
  AddPlayStat(PLAYSTAT_HOUSES_BOUGHT);
  ShowPlotEffect(*this, EPlotEffect::Sold);
  return true;
}

void CMapPlot::ChangeOwner(int nOwner) {
  m_House.ChangeOwner(nOwner);
  SetState(PLOT_NORMAL);
  // SetState keeps part of the age of a plot that was for sale; a new owner starts from zero.
  m_nDamageAge = 0;
  GetMapMgr().RedrawPlot(this);
  m_nResaleCountdown = nOwner == 1 ? 0 : 120000;
}

bool CMapPlot::PayTaxes() {
  int nBill = m_House.GetTaxBill();
  // No bill counts as paid, and the plot's state is then left alone.
  if (nBill <= 0) return true;
  if (!GetPlayerResources().SpendMoney(nBill)) return false;
  SetState(PLOT_NORMAL);
  GetPlayView().RefreshBar(BAR_REDRAW_AND_REBUILD);
  PlayNamedSound("GAME_HOUSE_TAXESPAID");
  return true;
}

bool CMapPlot::CanBuyPermit() const {
  bool bSawmill;
  int nCost = GetPermitCost(&bSawmill);
  return IsValid() && IsPlayers() && !m_House.m_bPermitBought && GetPlayerResources().GetMoney() >= nCost && bSawmill;
}

bool CMapPlot::BuyPermit() {
  if (!CanBuyPermit()) return false;
  if (!GetPlayerResources().SpendMoney(GetPermitCost(nullptr))) return false;
  m_House.m_bPermitBought = true;
  AddPlayStat(PLAYSTAT_PERMITS);
  GetPlayView().RefreshBar(BAR_REDRAW_AND_REBUILD);
  PlayNamedSound("GAME_HOUSE_BUYPERMIT");
  return true;
}

// The rent to count on once the present job is done: a house under demolition counts as 0, one
// under construction by the type being built.
int CMapPlot::GetRentIncome() const {
  switch (m_Job.m_nKind) {
    case JOB_UPGRADE: return m_House.GetNextRent();
    case JOB_CONSTRUCT: return GetHouseTypeRent(IsPrime(), m_Job.m_nParameter);
    case JOB_DEMOLISH: return 0;
    default: return m_House.GetRent();
  }
}

// --- save ---

BYTE* CMapPlot::Save(BYTE* p, BYTE* pEnd) const {
  CSaveOut out(p, pEnd);
  for (int32_t n : {m_nIndex, m_nX, m_nY, m_nState, m_nMsInState, m_nDamageAge, m_nDamageInterval, m_nResaleCountdown})
    out.PutInt(n);
  out.PutFlag(m_bClickLock);
  out.PutInt(m_nPrime);
  out.PutInt(m_nPathPoints);
  // The whole array is written, whatever m_nPathPoints says, so Load can read a fixed number of
  // points. The order of the fields must match Load.
  for (const POINT& pt : m_aPath) {
    out.PutInt(pt.x);
    out.PutInt(pt.y);
  }
  p = out.Finish();
  if (p) p = m_House.Save(p, pEnd);
  if (p) p = m_Job.Save(p, pEnd);
  if (p) p = m_Sprites.Save(p, pEnd);
  return p;
}

const BYTE* CMapPlot::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn in(p, pEnd);
  // Everything is read into a copy, so a damaged save leaves this plot unchanged.
  CMapPlot q;
  for (int32_t* pn : {&q.m_nIndex, &q.m_nX, &q.m_nY, &q.m_nState, &q.m_nMsInState, &q.m_nDamageAge,
                      &q.m_nDamageInterval, &q.m_nResaleCountdown})
    *pn = in.GetInt();
  q.m_bClickLock = in.GetFlag();
  q.m_nPrime = in.GetInt();
  q.m_nPathPoints = in.GetInt();
  for (POINT& pt : q.m_aPath) {
    pt.x = in.GetInt();
    pt.y = in.GetInt();
  }
  if (!in.Ok() || q.m_nIndex < -1 || q.m_nIndex >= 24 || q.m_nState < 0 || q.m_nState > kMaxPlotState ||
      q.m_nPathPoints < 0 || q.m_nPathPoints > kMaxPathPoints)
    return nullptr;
  p = in.Finish();
  if (p) p = q.m_House.Load(p, pEnd);
  // m_nPrime was filled directly and not through SetPrime, so the house is told here, after its
  // own Load.
  q.m_House.SetOnPrimePlot(q.IsPrime());
  if (p) p = q.m_Job.Load(p, pEnd);
  if (p) p = q.m_Sprites.Load(p, pEnd);
  // Past this point the copy replaces the plot, sprite serials included, and those are zero after
  // a load. Sprites still shown must be removed before loading.
  if (!p) return nullptr;
  *this = q;
  return p;
}
