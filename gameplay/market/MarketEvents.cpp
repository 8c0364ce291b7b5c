/*
 * Runs the town's five timed events (damage, listings, offers, taxes and mail), each on its own
 * countdown. Once Tick gets past its checks it calls the five steps in a fixed order. A step whose
 * countdown has run out looks for a plot that qualifies, changes that plot's state and takes its
 * next countdown from Settle, usually a shorter one after a miss. When an event happened, Delay
 * holds the others back so that they come spaced out. The Force methods raise the same events at
 * once without touching the countdowns. Reset must run at the start of a level, since it deals the
 * order in which city houses are tried for sale.
 */
#include "gameplay/market/MarketEvents.h"

#include <cstring>

#include "gameplay/core/PlayPorts.h"
#include "gameplay/core/SaveBlock.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/resources/PlayerResources.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/Util/QorRand.h"
#include "zuv32/libs/Util/QorShuffleBag.h"

namespace {

constexpr int kSpacingMs = 3000;
constexpr int kTaxPage = 19;
constexpr int kOfferPage = 18;

bool IsCareer() { return GetLevelMgr().GetMode() == 0; }
int Level() { return GetLevelMgr().GetLevel(); }
bool IsTutorialLevel() { return GetLevelMgr().IsTutorialLevel(); }
int LevelTime() { return GetPlayClock().GetLevelTime(); }
bool IsSelected(const CMapPlot* p) { return p && GetMapMgr().GetSelectedIndex() == p->m_nIndex; }

// Shared by the damage, tax and mail searches. A plot with an event on it has left PLOT_NORMAL, so
// it can't be given a second one.
bool IsPlainPlayerHouse(const CMapPlot& p) {
  return p.IsPlayers() && p.GetCategory() == HOUSECAT_HOUSE && p.m_nState == PLOT_NORMAL;
}

// A uniformly drawn plot among those that match; null when none does.
template <class F>
CMapPlot* PickRandom(F f) {
  // Two passes: the first counts the matches, the second walks to the drawn one, so f must answer
  // the same both times. With 3 matches and k = 1, the first match lowers k to 0 and the second is
  // returned; plots that don't match leave k alone.
  CMapMgr& map = GetMapMgr();
  int n = 0;
  for (int i = 0; i < map.GetPlotCount(); ++i)
    if (f(*map.GetPlot(i))) ++n;
  if (n == 0) return nullptr;
  int k = QorRand() % n;
  for (int i = 0; i < map.GetPlotCount(); ++i)
    if (f(*map.GetPlot(i)) && k-- == 0) return map.GetPlot(i);
  return nullptr;
}

// After an event's countdown ran out: its next countdown, and the time of
// the last event when it happened.
bool Settle(CEventTimer& t, bool bHappened, int nNextMs, int nRetryMs) {
  // A miss keeps the time of the last real event and changes just the countdown.
  if (bHappened) t.nLast = static_cast<int32_t>(GetGameTime());
  t.nCountdown = bHappened ? nNextMs : nRetryMs;
  return bHappened;
}

void RaiseAtLeast(int32_t& n, int nMs) {
  if (n < nMs) n = nMs;
}

}  // namespace

CMarketEvents& GetMarketEvents() {
  static CMarketEvents s_events;
  return s_events;
}

int ComputeOfferPrice(int nValue, int nSameType, int nAll) {
  // Both counts include the listing being priced, so one is taken off each. With 2 listings of the
  // type among 4 in all, nSame is 1 and nOthers 2, which gives 100 - 10 - 10 = 80 percent. The
  // price stops falling at 60 percent, however crowded the market is.
  int nSame = nSameType - 1 < 0 ? 0 : nSameType - 1;
  int nRest = nAll - 1 < 0 ? 0 : nAll - 1;
  int nOthers = nRest - nSame < 0 ? 0 : nRest - nSame;
  int nPercent = 100 - 5 * nOthers - 10 * nSame;
  if (nPercent < 60) nPercent = 60;
  return ScalePercent(nValue, nPercent, 500);
}

void CMarketEvents::Clear() {
  m_Damage = m_Listing = m_Offer = m_Taxes = m_Mail = CEventTimer();
  m_nListingCursor = 0;
  // -1 marks an entry without a plot. The constructor depends on Clear for the cursor and this
  // array, which have no initialisers of their own.
  for (int32_t& n : m_anListingOrder) n = -1;
}

bool CMarketEvents::Reset() {
  Clear();
  const LevelInfo& info = GetLevelMgr().GetInfo();
  m_Damage.nCountdown = info.DamageGameIntervalSecs * 1000;
  // Seeded from the level before the order is dealt; PickRandom draws from the same generator
  // later.
  QorSrand(static_cast<unsigned int>(info.seed));
  const int nPlots = GetMapMgr().GetPlotCount();
  if (nPlots > 0) {
    CShuffleBag bag;
    if (!bag.Init(0, nPlots - 1)) return false;
    // The bag deals plot numbers in shuffled order. On a map of fewer than 24 plots the entries
    // past nPlots keep the -1 from Clear.
    for (int i = 0; i < nPlots && i < 24; ++i) m_anListingOrder[i] = bag.GetNext(-1, false);
  }
  m_nListingCursor = 0;
  m_Listing.nCountdown = 15000;
  m_Offer.nCountdown = 1000;
  m_Taxes.nCountdown = 60000;
  // Level 8 is the first career level on which TickMail does anything, and its first mail is tried
  // after half the usual wait.
  m_Mail.nCountdown = (IsCareer() && Level() == 8) ? 30000 : 60000;
  return true;
}

void CMarketEvents::Delay(int nMs) {
  for (CEventTimer* t : {&m_Damage, &m_Listing, &m_Offer, &m_Taxes}) RaiseAtLeast(t->nCountdown, nMs);
  RaiseAtLeast(m_Mail.nCountdown, nMs < 1400 ? nMs : 1400);
}

bool CMarketEvents::GetBuyerName(std::string& sOut, int nBuyer) const {
  // Buyer 0 is the one DoOffer assigns. For any other number sOut is left as it was.
  if (nBuyer != 0) return false;
  char s[256];
  CopyLocalString(s, "QXS_FORMAT_OFFER_OWNER_PRIVATE_PARTY");
  sOut = *s ? s : "A private party";
  return true;
}

void CMarketEvents::Tick() {
  // The countdowns are worked off inside the steps, so each return here freezes all five rather
  // than letting them run out unseen.
  if (GetPlayClock().GetPlaySubState() != 2) return;
  if (IsCareer() && GetGoalMgr().AllComplete()) return;
  const CResourceTimer& rent = GetPlayerResources().GetRentTimer();
  // A stopped rent timer has nothing left either.
  if (!IsTutorialLevel() && rent.GetRemaining() < 4000) return;
  using Step = bool (CMarketEvents::*)();
  // The Delay after a successful step also reaches the steps still to come in this pass: if damage
  // strikes while an offer has 200 ms left, the offer is set back to 3000 ms before TickOffer
  // looks at it.
  for (Step f : {&CMarketEvents::TickDamage, &CMarketEvents::TickListing, &CMarketEvents::TickOffer,
                 &CMarketEvents::TickTaxes, &CMarketEvents::TickMail})
    if ((this->*f)()) Delay(kSpacingMs);
}

// --- damage ---

CMapPlot* CMarketEvents::FindDamagePlot(int nFallbackMinMs) {
  // Among the houses past their damage interval, the one that passed it most recently wins: an
  // excess of 500 beats one of 2000. Equal excesses go to the higher house type. The fallback is
  // gathered in the same loop but used just when no house is overdue, and a negative minimum turns
  // it off.
  CMapMgr& map = GetMapMgr();
  CMapPlot* pBest = nullptr;
  long long nBestExcess = 0;
  CMapPlot* pOldest = nullptr;
  for (int k = 0; k < kMaxPlots; ++k) {
    CMapPlot* p = map.GetOrderedPlot(k);
    if (!p || !IsPlainPlayerHouse(*p) || p->m_House.m_bInspected) continue;
    // Widened before the subtraction so that the difference can't overflow 32 bits.
    long long nExcess = static_cast<long long>(p->m_nDamageAge) - p->m_nDamageInterval;
    if (nExcess > 0 &&
        (!pBest || nExcess < nBestExcess || (nExcess == nBestExcess && p->m_House.m_nType > pBest->m_House.m_nType))) {
      pBest = p;
      nBestExcess = nExcess;
    }
    if (nFallbackMinMs >= 0 && p->m_nMsInState >= nFallbackMinMs &&
        (!pOldest || p->m_nMsInState > pOldest->m_nMsInState ||
         (p->m_nMsInState == pOldest->m_nMsInState && p->m_House.m_nType > pOldest->m_House.m_nType)))
      pOldest = p;
  }
  return pBest ? pBest : pOldest;
}

bool CMarketEvents::DoDamage(CMapPlot* p) {
  // The house has to take the damage before the plot changes state; if Damage() refuses, the plot
  // stays as it was and the caller counts a miss.
  if (!p || p->m_House.m_nDamageCategory != DAMAGE_NONE || !p->m_House.Damage()) return false;
  p->SetState(PLOT_DAMAGED);
  if (IsSelected(p)) GetPlayView().RefreshBar(BAR_REDRAW_AND_REBUILD);
  return true;
}

bool CMarketEvents::TickDamage() {
  if (IsTutorialLevel() || !TickCountdown(m_Damage.nCountdown, 0)) return false;
  const LevelInfo& info = GetLevelMgr().GetInfo();
  // Before the level or the time allows damage, this counts as a miss and is tried again after
  // 1067 ms.
  bool bAllowed = (!IsCareer() || Level() >= 5) && LevelTime() >= info.DamageFirstTimeSecs * 1000;
  return Settle(m_Damage, bAllowed && DoDamage(FindDamagePlot(-1)), info.DamageGameIntervalSecs * 1000, 1067);
}

bool CMarketEvents::ForceDamage() { return ForceDamage(0); }

bool CMarketEvents::ForceDamage(int nMinMsInState) {
  if (GetGoalMgr().AllComplete()) return false;
  // A negative minimum is raised to 0 because FindDamagePlot would read it as "no fallback".
  return DoDamage(FindDamagePlot(nMinMsInState < 0 ? 0 : nMinMsInState));
}

// --- listings ---

CMapPlot* CMarketEvents::NextListingCandidate(int nMinMsInState) {
  CMapMgr& map = GetMapMgr();
  const int nPlots = map.GetPlotCount();
  if (nPlots < 1) return nullptr;
  // The cursor moves on every call, even when the plot is then turned down, so repeated calls work
  // through the order. It moves before it is used: with 10 plots and the cursor at 0, entry 1 is
  // tried first and entry 0 after entry 9.
  m_nListingCursor = (m_nListingCursor + 1) % (nPlots < 24 ? nPlots : 24);
  if (m_nListingCursor < 0) m_nListingCursor = 0;
  CMapPlot* p = map.GetOrderedPlot(m_anListingOrder[m_nListingCursor]);
  if (!p || p->IsPlayers() || p->m_nState != PLOT_NORMAL || p->m_nResaleCountdown != 0 ||
      p->m_nMsInState < nMinMsInState)
    return nullptr;
  const int nType = p->m_House.m_nType;
  // One city listing per house type at a time, except for prime plots.
  if (!p->IsPrime() && map.CountCityListingsOfType(nType) > 0) return nullptr;
  const int nValue = p->m_House.GetValue();
  // A house must be within the player's reach: worth less than 33 percent of the net worth, or
  // with 80 percent of its value in cash. At a value of 100000 that takes a net worth above
  // roughly 300000 or 80000 in cash. Prime plots skip this test.
  bool bAfford = nValue < ScalePercent(map.GetNetWorth(), 33, 0) || p->IsPrime() ||
                 GetPlayerResources().GetMoney() >= ScalePercent(nValue, 80, 0);
  return bAfford ? p : nullptr;
}

void CMarketEvents::DoListing(CMapPlot* p) {
  p->SetState(PLOT_FORSALE);
  if (IsSelected(p)) GetPlayView().RefreshBar(BAR_REDRAW_AND_REBUILD);
}

bool CMarketEvents::TickListing() {
  if (IsTutorialLevel() || !TickCountdown(m_Listing.nCountdown, 0)) return false;
  CMapPlot* p = nullptr;
  if (LevelTime() >= GetLevelMgr().GetInfo().SellFirstTimeSecs * 1000) {
    p = NextListingCandidate(15000);
    // While the city still holds prime plots, a miss gets a second try with the next entry in the
    // same tick.
    if (!p && GetMapMgr().CountCityPrimePlots() > 0) p = NextListingCandidate(15000);
  }
  if (p) DoListing(p);
  return Settle(m_Listing, p != nullptr, 15000, 3025);
}

bool CMarketEvents::ForceListing() {
  CMapPlot* p = nullptr;
  if (IsTutorialLevel()) {
    p = PickRandom([](const CMapPlot& q) {
      return q.m_House.m_nOwner == 0 && q.m_House.m_nType == HOUSE_1BR && q.m_nState == PLOT_NORMAL;
    });
  } else {
    // 24 tries cover the whole order at least once. The cursor stays where the search ended, so
    // the next TickListing goes on from there.
    for (int i = 0; i < 24 && !p; ++i) p = NextListingCandidate(0);
  }
  if (!p) return false;
  p->SetState(PLOT_FORSALE);
  GetPlayView().RefreshBar(BAR_REDRAW_AND_REBUILD);
  return true;
}

// --- offers ---

bool CMarketEvents::DoOffer() {
  CMapMgr& map = GetMapMgr();
  CMapPlot* p = map.FindOldestPlayerListing();
  if (!p) return false;
  const int nType = p->m_House.m_nType;
  // Priced while the plot is still PLOT_FORSALE, since ComputeOfferPrice expects it among the
  // counted listings. Price and buyer are set before SetState and before the bar page opens.
  p->m_House.m_nOfferPrice =
      ComputeOfferPrice(p->m_House.GetValue(), map.CountListingsOfType(nType), map.CountPlotsInState(PLOT_FORSALE));
  p->m_House.m_nOfferBuyer = 0;
  p->SetState(PLOT_OFFER);
  if (IsSelected(p)) {
    GetPlayView().RefreshBar(BAR_REDRAW_AND_REBUILD);
    GetPlayView().OpenBarPage(kOfferPage, false);
  }
  return true;
}

bool CMarketEvents::TickOffer() {
  if (!TickCountdown(m_Offer.nCountdown, 0)) return false;
  // The time a listing must stand before a buyer comes, longer on career levels 2 and 3.
  int nMin = 5000;
  if (IsCareer() && Level() == 2) nMin = 25000;
  if (IsCareer() && Level() == 3) nMin = 6000;
  CMapPlot* p = GetMapMgr().FindOldestPlayerListing();
  return Settle(m_Offer, p && p->m_nMsInState >= nMin && DoOffer(), 1000, 1000);
}

bool CMarketEvents::ForceOffer() { return DoOffer(); }

// --- taxes ---

CMapPlot* CMarketEvents::FindTaxPlot(bool bForced) const {
  CMapMgr& map = GetMapMgr();
  const int nInterval = GetLevelMgr().GetInfo().TaxesHouseIntervalSecs * 1000;
  CMapPlot* pBest = nullptr;
  for (int i = 0; i < map.GetPlotCount(); ++i) {
    CMapPlot* p = map.GetPlot(i);
    if (!IsPlainPlayerHouse(*p) || p->m_House.m_bTaxed) continue;
    // A forced tax bill skips both waiting times but not the two tests above. Of the houses left,
    // the one with the longest house timer is billed.
    if (!bForced && (p->m_House.m_nHouseTimer < nInterval || p->m_nMsInState < 12000)) continue;
    if (!pBest || p->m_House.m_nHouseTimer > pBest->m_House.m_nHouseTimer) pBest = p;
  }
  return pBest;
}

void CMarketEvents::DoTaxes(CMapPlot* p) {
  // This flag keeps FindTaxPlot from choosing the house again for as long as it is set.
  p->m_House.m_bTaxed = true;
  p->SetState(PLOT_TAXES);
  if (IsSelected(p)) {
    GetPlayView().RefreshBar(BAR_REDRAW_AND_REBUILD);
    GetPlayView().OpenBarPage(kTaxPage, false);
  }
}

bool CMarketEvents::TickTaxes() {
  bool bLevel = IsCareer() ? Level() >= 14 : Level() >= 3;
  // Below the tax levels the countdown isn't worked off at all.
  if (!bLevel || !TickCountdown(m_Taxes.nCountdown, 0)) return false;
  CMapPlot* p = nullptr;
  // One donated bank is enough to keep tax bills away, here and in ForceTaxes.
  if (LevelTime() >= GetLevelMgr().GetInfo().TaxesFirstTimeSecs * 1000 && GetMapMgr().CountDonatedBanks() == 0)
    p = FindTaxPlot(false);
  if (p) DoTaxes(p);
  return Settle(m_Taxes, p != nullptr, 60000, 1024);
}

bool CMarketEvents::ForceTaxes() {
  if (GetGoalMgr().AllComplete() || GetMapMgr().CountDonatedBanks() > 0) return false;
  CMapPlot* p = FindTaxPlot(true);
  if (!p) return false;
  DoTaxes(p);
  return true;
}

// --- mail ---

bool CMarketEvents::TickMail() {
  if (IsCareer() && Level() < 8) return false;
  const CPlayClock& clock = GetPlayClock();
  const bool bTriggered = clock.HasTriggeredMail();
  // A triggered mail cuts a long wait, such as the 60000 from Reset, to 10000. The test for plots
  // in PLOT_MAIL keeps the 150000 set after a delivery from being cut while that mail still lies
  // there.
  if (bTriggered && m_Mail.nCountdown > 10000 && GetMapMgr().CountPlotsInState(PLOT_MAIL) == 0)
    m_Mail.nCountdown = 10000;
  if (!TickCountdown(m_Mail.nCountdown, 0)) return false;
  CMapPlot* p = nullptr;
  if (clock.HasMailForLevel() && GetPlayerResources().GetRentTimer().elapsed <= 3500) {
    const int nMin = bTriggered ? 6000 : 10000;
    p = PickRandom(
        [nMin](const CMapPlot& q) { return IsPlainPlayerHouse(q) && !IsSelected(&q) && q.m_nMsInState >= nMin; });
  }
  if (p) p->SetState(PLOT_MAIL);
  return Settle(m_Mail, p != nullptr, 150000, 203);
}

bool CMarketEvents::ForceMail() {
  if (!GetPlayClock().HasMailForLevel() || GetGoalMgr().AllComplete()) return false;
  CMapPlot* p = PickRandom([](const CMapPlot& q) { return IsPlainPlayerHouse(q) && !IsSelected(&q); });
  if (!p) return false;
  p->SetState(PLOT_MAIL);
  return true;
}

// --- save ---

BYTE* CMarketEvents::Save(BYTE* p, BYTE* pEnd) const {
  // The order of the values is the save format and must match Load: 4 for damage and listings, the
  // cursor, 24 order entries and 6 for the other timers, which makes the 35 of kSaveInts.
  CSaveOut out(p, pEnd);
  out.PutInt(m_Damage.nLast);
  out.PutInt(m_Damage.nCountdown);
  out.PutInt(m_Listing.nLast);
  out.PutInt(m_Listing.nCountdown);
  out.PutInt(m_nListingCursor);
  for (int32_t n : m_anListingOrder) out.PutInt(n);
  for (const CEventTimer* t : {&m_Offer, &m_Taxes, &m_Mail}) {
    out.PutInt(t->nLast);
    out.PutInt(t->nCountdown);
  }
  return out.Finish();
}

const BYTE* CMarketEvents::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn in(p, pEnd);
  // Read into a temporary, so a block that is too short leaves the running events untouched.
  CMarketEvents e;
  e.m_Damage.nLast = in.GetInt();
  e.m_Damage.nCountdown = in.GetInt();
  e.m_Listing.nLast = in.GetInt();
  e.m_Listing.nCountdown = in.GetInt();
  e.m_nListingCursor = in.GetInt();
  for (int32_t& n : e.m_anListingOrder) {
    n = in.GetInt();
    if (n < -1 || n >= 24) n = -1;
  }
  for (CEventTimer* t : {&e.m_Offer, &e.m_Taxes, &e.m_Mail}) {
    t->nLast = in.GetInt();
    t->nCountdown = in.GetInt();
  }
  if (!in.Ok()) return nullptr;
  // The cursor indexes the 24 order entries, so a value outside them starts over at 0.
  if (e.m_nListingCursor < 0 || e.m_nListingCursor >= 24) e.m_nListingCursor = 0;
  *this = e;
  return in.Finish();
}
