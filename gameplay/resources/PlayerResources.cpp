/*
 * Keeps the player's money, workers, materials and blueprints, together with the four timers
 * through which rent and purchases arrive. A purchase looks up its package in a price table,
 * starts its timer and takes the money at once; the goods are added only when the timer has run
 * out. AdvanceTimers moves the timers and reports due rent, RentPaid closes one rent period and
 * opens the next, and FinishPurchases hands out what is done. With one timer per kind, a hire, a
 * delivery and a blueprint can run side by side, but not two of the same kind.
 */
#include "gameplay/resources/PlayerResources.h"

#include <climits>

#include "gameplay/core/Amounts.h"
#include "gameplay/core/PlayPorts.h"
#include "gameplay/core/PlayStats.h"
#include "gameplay/core/SaveBlock.h"
#include "gameplay/levels/LevelMgr.h"
#include "shell/cues/SoundCues.h"
#include "shell/gameutil/GameUtil.h"

namespace {

const CResourcePlots g_noPlots;
// Starts at the default object and returns to it on null, so GetResourcePlots can dereference it
// without a check.
const CResourcePlots* g_pPlots = &g_noPlots;

// Cost, amount, seconds: the first row gives 1 worker for 50000 after 5 seconds.
const ResourcePrice kWorkers[kWorkerPackages] = {{50000, 1, 5}, {90000, 2, 7}, {120000, 3, 10}};
const ResourcePrice kMaterials[kMaterialsPackages] = {{10000, 100, 4},  {22500, 250, 5},   {40000, 500, 6},
                                                      {75000, 1000, 7}, {150000, 2500, 8}, {250000, 5000, 9}};
// Index = house type; type 0 has none.
const ResourcePrice kBlueprints[kHouseTypeCount] = {
    {0, 0, 0},       {15000, 1, 2},   {30000, 1, 3},   {60000, 1, 4},   {120000, 1, 5},  {240000, 1, 6}, {500000, 1, 7},
    {75000, 1, 8},   {75000, 1, 8},   {75000, 1, 8},   {25000, 1, 9},   {50000, 1, 9},   {75000, 1, 9},  {100000, 1, 9},
    {125000, 1, 10}, {125000, 1, 10}, {150000, 1, 10}, {200000, 1, 10}, {200000, 1, 12},
};

constexpr int kRentMs = 15000;
constexpr int kTutorialRentMs = 5000;

// A working house of the discount type halves cost and time but leaves the amount alone: the 40000
// materials package costs 20000 and still brings 500. An unknown package (null) returns false with
// the outputs unset.
bool DiscountedCosts(const ResourcePrice* p, int nDiscountType, int& nCost, int& nAmount, int& nSeconds) {
  if (!p) return false;
  nCost = p->cost;
  nAmount = p->amount;
  nSeconds = p->seconds;
  if (GetResourcePlots().PlayerHasWorkingType(nDiscountType)) {
    nCost /= 2;
    nSeconds = ScalePercent(nSeconds, 50, 0);
  }
  return true;
}

void AdvanceTimer(CResourceTimer& t, int nTimes) {
  if (!t.active) return;
  // Summed in 64 bits and cut at INT_MAX, since a wrapped negative elapsed time would make a
  // finished timer look unstarted.
  int64_t n = t.elapsed + static_cast<int64_t>(GetFrameDelta()) * nTimes;
  t.elapsed = static_cast<int32_t>(n > INT_MAX ? INT_MAX : n);
}

}  // namespace

const CResourcePlots& GetResourcePlots() { return *g_pPlots; }
// Only the pointer is kept, so the object must outlive its use here.
void SetResourcePlots(const CResourcePlots* pPlots) { g_pPlots = pPlots ? pPlots : &g_noPlots; }

double CResourceTimer::GetPercentDone() const {
  // Tested first so that a zero duration counts as done and never reaches the division. With 3750
  // of 15000 ms elapsed the result is 25.
  if (elapsed >= duration) return 100.0;
  if (elapsed <= 0) return 0.0;
  return elapsed * 100.0 / duration;
}

// Overwrites whatever the timer held, so the purchase methods refuse while it is active. The value
// is what FinishPurchases later hands out: a number of workers or materials, or a house type.
void CResourceTimer::Start(int32_t nValue, int32_t nDurationMs) {
  active = true;
  value = nValue;
  elapsed = 0;
  duration = nDurationMs;
}

const ResourcePrice* GetWorkerPrice(int nPackage) {
  return (nPackage >= 0 && nPackage < kWorkerPackages) ? &kWorkers[nPackage] : nullptr;
}

const ResourcePrice* GetMaterialsPrice(int nPackage) {
  return (nPackage >= 0 && nPackage < kMaterialsPackages) ? &kMaterials[nPackage] : nullptr;
}

const ResourcePrice* GetBlueprintPrice(int nType) {
  return (nType >= 1 && nType <= kMaxHouseType) ? &kBlueprints[nType] : nullptr;
}

void CPlayerResources::Reset() {
  m_nMoney = m_nWorkers = m_nMaterials = 0;
  for (int32_t& b : m_abBlueprints) b = 0;
  m_Rent.Clear();
  m_Hire.Clear();
  m_Delivery.Clear();
  m_Draft.Clear();
}

// Held between 0 and the workers owned: 5 owned with 7 busy gives 0, not -2.
int32_t CPlayerResources::GetFreeWorkers() const {
  int n = m_nWorkers - GetResourcePlots().GetBusyWorkers();
  if (n < 0) n = 0;
  return n > m_nWorkers ? m_nWorkers : n;
}

bool CPlayerResources::HasBlueprint(int nType) const {
  return nType >= 0 && nType < kHouseTypeCount && m_abBlueprints[nType] != 0;
}

void CPlayerResources::GiveBlueprint(int nType) {
  if (nType >= 0 && nType < kHouseTypeCount) m_abBlueprints[nType] = 1;
}

int32_t CPlayerResources::AddMoney(int32_t n) {
  // The statistic and the return value take AddCapped's result, not n, so a caller must not assume
  // that all of n arrived.
  int32_t nAdded = AddCapped(m_nMoney, n, kMoneyCap);
  AddPlayStat(PLAYSTAT_MONEY_RECEIVED, nAdded);
  return nAdded;
}

int32_t CPlayerResources::AddWorkers(int32_t n) {
  int32_t nAdded = AddCapped(m_nWorkers, n, kWorkersCap);
  AddPlayStat(PLAYSTAT_WORKERS_RECEIVED, nAdded);
  return nAdded;
}

int32_t CPlayerResources::AddMaterials(int32_t n) {
  int32_t nAdded = AddCapped(m_nMaterials, n, kMaterialsCap);
  AddPlayStat(PLAYSTAT_MATERIALS_RECEIVED, nAdded);
  return nAdded;
}

bool CPlayerResources::SpendMoney(int32_t n) {
  if (!SpendAmount(m_nMoney, n)) return false;
  AddPlayStat(PLAYSTAT_MONEY_SPENT, n);
  return true;
}

bool CPlayerResources::SpendMaterials(int32_t n) {
  if (!SpendAmount(m_nMaterials, n)) return false;
  AddPlayStat(PLAYSTAT_MATERIALS_SPENT, n);
  return true;
}

bool CPlayerResources::GetHireCosts(int nPackage, int& nCost, int& nWorkers, int& nSeconds) const {
  return DiscountedCosts(GetWorkerPrice(nPackage), HOUSE_WORKSHOP, nCost, nWorkers, nSeconds);
}

bool CPlayerResources::GetMaterialsCosts(int nPackage, int& nCost, int& nAmount, int& nSeconds) const {
  return DiscountedCosts(GetMaterialsPrice(nPackage), HOUSE_SAWMILL, nCost, nAmount, nSeconds);
}

bool CPlayerResources::CanHireWorkers(int nPackage) const {
  int nCost, nWorkers, nSeconds;
  if (m_Hire.active || !GetHireCosts(nPackage, nCost, nWorkers, nSeconds)) return false;
  // The whole package has to fit: reaching the cap exactly is allowed, one worker over it is
  // refused.
  return m_nWorkers + nWorkers < kWorkersCap + 1 && m_nMoney >= nCost;
}

bool CPlayerResources::HireWorkers(int nPackage) {
  if (!CanHireWorkers(nPackage)) return false;
  int nCost, nWorkers, nSeconds;
  GetHireCosts(nPackage, nCost, nWorkers, nSeconds);
  m_Hire.Start(nWorkers, nSeconds * 1000);
  // The result can be ignored because CanHireWorkers has just compared the money with this same
  // discounted cost.
  SpendMoney(nCost);
  return true;
}

bool CPlayerResources::CanBuyMaterials(int nPackage) const {
  int nCost, nAmount, nSeconds;
  if (m_Delivery.active || !GetMaterialsCosts(nPackage, nCost, nAmount, nSeconds)) return false;
  return m_nMaterials + nAmount < kMaterialsCap + 1 && m_nMoney >= nCost;
}

bool CPlayerResources::BuyMaterials(int nPackage) {
  if (!CanBuyMaterials(nPackage)) return false;
  int nCost, nAmount, nSeconds;
  GetMaterialsCosts(nPackage, nCost, nAmount, nSeconds);
  // Replaces the table's time and any sawmill halving of it; the cost keeps its discount.
  if (GetLevelMgr().IsTutorialLevel()) nSeconds = IsTutorialRunning() ? 7 : 4;
  m_Delivery.Start(nAmount, nSeconds * 1000);
  SpendMoney(nCost);
  return true;
}

bool CPlayerResources::CanBuyBlueprint(int nType) const {
  const ResourcePrice* p = GetBlueprintPrice(nType);
  // Compares with the full table price, as no house discounts blueprints. One already owned cannot
  // be bought again.
  return p && !m_Draft.active && !HasBlueprint(nType) && m_nMoney >= p->cost;
}

bool CPlayerResources::BuyBlueprint(int nType) {
  if (!CanBuyBlueprint(nType)) return false;
  const ResourcePrice* p = GetBlueprintPrice(nType);
  m_Draft.Start(nType, p->seconds * 1000);
  SpendMoney(p->cost);
  return true;
}

bool CPlayerResources::IsTutorialRunning() const {
  return GetLevelMgr().IsTutorialLevel() && GetPlayClock().IsTutorialRunning();
}

// While the tutorial runs, a timer starts only until the level has counted its first rent; after
// that rent stands still until the tutorial ends and AdvanceTimers starts it again.
void CPlayerResources::StartRentTimer() {
  if (!IsTutorialRunning()) {
    m_Rent.Start(0, kRentMs);
  } else if (GetLevelStats().Get(PLAYSTAT_RENTS) == 0) {
    m_Rent.Start(0, kTutorialRentMs);
  }
}

// The tab flashes only if none of the given pages is the one showing; the sound plays either way.
void CPlayerResources::AnnounceDone(int nTab, const int* pPages, int nPages) {
  CPlayView& v = GetPlayView();
  int nPage = v.GetBarPage();
  bool bShown = false;
  for (int i = 0; i < nPages; ++i) bShown = bShown || pPages[i] == nPage;
  if (!bShown) v.FlashBarTab(nTab);
  PlayNamedSound("GAME_BAR_RESGETDONE");
}

bool CPlayerResources::AdvanceTimers() {
  const CPlayClock& c = GetPlayClock();
  const bool bRunning = c.GetPlaySubState() == 2;
  // During the tutorial rent is not started from here but waits for an explicit StartRentTimer
  // call.
  if (bRunning && !m_Rent.active && !IsTutorialRunning()) StartRentTimer();

  if (bRunning) {
    // With the speed-up a 20 ms frame counts as 160 ms.
    int nTimes = c.IsDebugSpeedUp() ? 8 : 1;
    for (CResourceTimer* t : {&m_Rent, &m_Hire, &m_Delivery, &m_Draft}) AdvanceTimer(*t, nTimes);
  }
  // The timer is not cleared here, so the answer stays true on later calls until RentPaid runs.
  return m_Rent.IsDone();
}

void CPlayerResources::RentPaid() {
  m_Rent.Clear();
  // Must be counted before StartRentTimer, which reads the count to decide whether the tutorial
  // gets another rent. The money itself is not added here.
  AddPlayStat(PLAYSTAT_RENTS);
  StartRentTimer();
}

// Passing true forces the bar refresh even if no purchase is done; several finishing together
// still cause just one.
void CPlayerResources::FinishPurchases(bool bChanged) {
  bool bAnyDone = bChanged;
  if (m_Hire.IsDone()) {
    bAnyDone = true;
    AddWorkers(m_Hire.value);
    static const int kPages[] = {2, 6};
    AnnounceDone(2, kPages, 2);
    m_Hire.Clear();
  }
  if (m_Delivery.IsDone()) {
    bAnyDone = true;
    AddMaterials(m_Delivery.value);
    static const int kPages[] = {3, 7};
    AnnounceDone(3, kPages, 2);
    m_Delivery.Clear();
  }
  if (m_Draft.IsDone()) {
    bAnyDone = true;
    GiveBlueprint(m_Draft.value);
    static const int kPages[] = {4, 5, 8};
    AnnounceDone(4, kPages, 3);
    m_Draft.Clear();
  }
  if (bAnyDone) GetPlayView().RefreshBar(BAR_REDRAW_AND_REBUILD);
}

BYTE* CPlayerResources::Save(BYTE* p, BYTE* pEnd) const {
  CSaveOut out(p, pEnd);
  out.PutInt(m_nMoney);
  out.PutInt(m_nWorkers);
  out.PutInt(m_nMaterials);
  for (int32_t b : m_abBlueprints) out.PutInt(b);
  // Load reads the timers in this same order, and the fields within each, so a change here needs
  // the same change there.
  for (const CResourceTimer* t : {&m_Rent, &m_Hire, &m_Delivery, &m_Draft}) {
    out.PutFlag(t->active);
    out.PutInt(t->value);
    out.PutInt(t->duration);
    out.PutInt(t->elapsed);
  }
  return out.Finish();
}

const BYTE* CPlayerResources::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn in(p, pEnd);
  // Everything is read into a temporary and copied over only after all checks, so refused data
  // leaves the live resources as they were.
  CPlayerResources r;
  r.m_nMoney = in.GetInt();
  r.m_nWorkers = in.GetInt();
  r.m_nMaterials = in.GetInt();
  for (int32_t& b : r.m_abBlueprints) b = in.GetFlag() ? 1 : 0;
  bool bValid = true;
  for (CResourceTimer* t : {&r.m_Rent, &r.m_Hire, &r.m_Delivery, &r.m_Draft}) {
    t->active = in.GetFlag();
    t->value = in.GetInt();
    t->duration = in.GetInt();
    t->elapsed = in.GetInt();
    bValid = bValid && t->duration >= 0 && t->elapsed >= 0;
  }
  // The draft's value later indexes the blueprint array, hence the range check; 0 must pass
  // because an idle draft can hold it.
  bValid = bValid && r.m_Draft.value >= 0 && r.m_Draft.value < kHouseTypeCount && r.m_Hire.value >= 0 &&
           r.m_Delivery.value >= 0;
  bValid = bValid && r.m_nMoney >= 0 && r.m_nMoney <= kMoneyCap && r.m_nWorkers >= 0 && r.m_nWorkers <= kWorkersCap &&
           r.m_nMaterials >= 0 && r.m_nMaterials <= kMaterialsCap;
  if (!in.Ok() || !bValid) return nullptr;
  *this = r;
  return in.Finish();
}

CPlayerResources& GetPlayerResources() {
  static CPlayerResources s;
  return s;
}
