/*
 * Holds the state of one plot's house and works out its value, rent, tax bill and upgrade limit
 * from the type table. The upgrade level is not stored: it is counted from the done flags of the
 * slots, and that count selects the table entry, with the prime plot rate applied last. Owner
 * changes, damage and compounding alter the record in place. Save and Load share one field order
 * and must be changed together.
 */
#include "gameplay/houses/House.h"

#include <cstring>

#include "gameplay/core/SaveBlock.h"
#include "gameplay/levels/LevelMgr.h"
#include "shell/gameutil/GameUtil.h"
#include "zuv32/libs/Util/QorUtil.h"

bool IsFourthUpgradeLevel() {
  const CLevelMgr& lm = GetLevelMgr();
  return lm.GetMode() == 1 ? lm.GetLevel() >= 5 : lm.GetLevel() >= 22;
}

void CHouse::Reset() {
  m_nPlot = -1;
  m_nType = m_nOwner = 0;
  m_nDamageCategory = m_nDamageSeverity = m_nLastDamageCategory = 0;
  m_nOfferPrice = m_nOfferBuyer = 0;
  m_nDamageCompound = m_nTaxCompound = m_nHouseTimer = 0;
  m_bTaxed = m_bInspected = m_bPermitBought = m_bDonated = false;
  for (HouseUpgradeSlot& s : m_aSlots) s = {0, false};
}

// The arguments are checked before Reset, so a refused call leaves the old record intact. Lots and
// buildings get id 0 in all slots.
bool CHouse::Set(int nPlot, int nType, int nOwner) {
  if (nPlot < 0 || nType < 0 || nType > kMaxHouseType || nOwner < 0 || nOwner > 1) return false;
  Reset();
  m_nPlot = nPlot;
  m_nType = nType;
  m_nOwner = nOwner;
  for (int i = 0; i < kHouseUpgradeSlots; ++i) m_aSlots[i].id = GetDefaultUpgradeId(nType, i);
  return true;
}

// Counts done slots from the front and stops at the first gap: done, not done, done gives 1. The
// result, 0 to 4, is also the index into the five values and rents of a type.
int CHouse::GetUpgradesDone() const {
  int n = 0;
  while (n < kHouseUpgradeSlots && m_aSlots[n].done) ++n;
  return n;
}

int CHouse::GetLastUpgradeId() const {
  int n = GetUpgradesDone();
  return n > 0 ? m_aSlots[n - 1].id : 0;
}

// Checks neither owner, level nor permit; CanUpgrade holds those rules, so ask it first.
void CHouse::MarkNextUpgradeDone() {
  if (GetCategory() != HOUSECAT_HOUSE) return;
  int n = GetUpgradesDone();
  if (n < kHouseUpgradeSlots) m_aSlots[n].done = true;
}

// nLevel is used as an index unchecked and must be 0 to 4. A 1BR at level 2 is worth 60000, or
// 72000 on a prime plot.
int CHouse::ValueAtLevel(int nLevel) const {
  const HouseTypeInfo* p = GetHouseTypeInfo(m_nType);
  return p ? ApplyPrimePlot(p->values[nLevel], IsPrime()) : 0;
}

int CHouse::RentAtLevel(int nLevel) const {
  const HouseTypeInfo* p = GetHouseTypeInfo(m_nType);
  return p ? ApplyPrimePlot(p->rents[nLevel], IsPrime()) : 0;
}

int CHouse::GetValue() const { return ValueAtLevel(GetUpgradesDone()); }
int CHouse::GetRent() const { return RentAtLevel(GetUpgradesDone()); }

// At the maximum the next level is the current one.
int CHouse::GetNextValue() const {
  int n = GetUpgradesDone();
  return ValueAtLevel(IsMaxUpgraded() || n >= kHouseUpgradeSlots ? n : n + 1);
}

int CHouse::GetNextRent() const {
  int n = GetUpgradesDone();
  return RentAtLevel(IsMaxUpgraded() || n >= kHouseUpgradeSlots ? n : n + 1);
}

// The rate starts at 10 percent and gains 5 for each compound level: level 3 gives 25, the cap of
// 5 gives 35.
int CHouse::GetTaxBill() const {
  int nPercent = m_nTaxCompound == 0 ? 10 : 10 + 5 * m_nTaxCompound;
  return ScalePercent(GetValue(), nPercent, 500);
}

bool CHouse::CanUpgrade() const {
  if (m_nOwner != 1 || GetCategory() != HOUSECAT_HOUSE) return false;
  // The fourth upgrade needs both the level and the bought permit. IsMaxUpgraded ignores the
  // permit, so a house with three done and no permit can be refused here while GetNextValue still
  // quotes the fourth level.
  int nMax = (IsFourthUpgradeLevel() && m_bPermitBought) ? 4 : 3;
  return GetUpgradesDone() < nMax;
}

bool CHouse::IsMaxUpgraded() const { return GetUpgradesDone() >= (IsFourthUpgradeLevel() ? 4 : 3); }

void CHouse::ChangeOwner(int nOwner) {
  if (nOwner < 0 || nOwner > 1) return;
  // Tax and inspection state goes only when the owner really changes; upgrades, permit, damage and
  // offer stay with the house.
  if (nOwner != m_nOwner) {
    m_nTaxCompound = 0;
    m_nHouseTimer = 0;
    m_bTaxed = false;
    m_bInspected = false;
  }
  m_nOwner = nOwner;
}

bool CHouse::Damage() {
  if (GetCategory() != HOUSECAT_HOUSE || m_nDamageCategory != DAMAGE_NONE) return false;
  int nCategory = RandomInt(1, 4);
  // The redraws are bounded, so the loop ends even if the same category keeps coming up; in that
  // case the repeat is accepted.
  for (int i = 0; i < 5 && nCategory == m_nLastDamageCategory; ++i) nCategory = RandomInt(1, 4);
  m_nDamageCategory = m_nLastDamageCategory = nCategory;
  m_nDamageSeverity = 1;
  return true;
}

namespace {

// The compound level reached after nMs, up to nMax; the level unchanged
// without a positive interval.
bool CompoundLevel(int32_t& nLevel, int nMax, int nMs) {
  if (nLevel >= nMax) return false;
  int nIntervalSecs = GetLevelMgr().GetInfo().TaxesCompoundIntervalSecs;
  if (nIntervalSecs <= 0 || nMs < 0) return false;
  // The level is recomputed from the whole time, not stepped, so one call can jump several levels:
  // with a 30 second interval, 65000 ms gives 2. The 64-bit product keeps long intervals from
  // overflowing.
  int64_t nNew = static_cast<int64_t>(nMs) / (static_cast<int64_t>(nIntervalSecs) * 1000);
  if (nNew > nMax) nNew = nMax;
  if (nNew == nLevel) return false;
  nLevel = static_cast<int32_t>(nNew);
  return true;
}

}  // namespace

// Damage compounds on the same level interval as taxes, but stops at 3 instead of 5.
bool CHouse::CompoundDamage(int nMsInState) { return CompoundLevel(m_nDamageCompound, kMaxDamageCompound, nMsInState); }

bool CHouse::CompoundTaxes(int nMsInState) { return CompoundLevel(m_nTaxCompound, kMaxTaxCompound, nMsInState); }

BYTE* CHouse::Save(BYTE* p, BYTE* pEnd) const {
  CSaveOut out(p, pEnd);
  // This order is the save format and differs from the declaration order, with the timer ahead of
  // the compound levels. The prime flag is not written.
  for (int32_t n : {m_nPlot, m_nType, m_nOwner, m_nDamageCategory, m_nDamageSeverity, m_nLastDamageCategory,
                    m_nOfferPrice, m_nOfferBuyer, m_nHouseTimer, m_nDamageCompound, m_nTaxCompound})
    out.PutInt(n);
  for (bool b : {m_bTaxed, m_bInspected, m_bPermitBought, m_bDonated}) out.PutFlag(b);
  for (const HouseUpgradeSlot& s : m_aSlots) {
    out.PutInt(s.id);
    out.PutFlag(s.done);
  }
  return out.Finish();
}

const BYTE* CHouse::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn in(p, pEnd);
  // Reading into a temporary keeps this house unchanged when the data is short or out of range;
  // the caller then gets null.
  CHouse h;
  for (int32_t* pn :
       {&h.m_nPlot, &h.m_nType, &h.m_nOwner, &h.m_nDamageCategory, &h.m_nDamageSeverity, &h.m_nLastDamageCategory,
        &h.m_nOfferPrice, &h.m_nOfferBuyer, &h.m_nHouseTimer, &h.m_nDamageCompound, &h.m_nTaxCompound})
    *pn = in.GetInt();
  for (bool* pb : {&h.m_bTaxed, &h.m_bInspected, &h.m_bPermitBought, &h.m_bDonated}) *pb = in.GetFlag();
  for (HouseUpgradeSlot& s : h.m_aSlots) {
    s.id = in.GetInt();
    s.done = in.GetFlag();
  }
  // Values that index tables or pick texts must be in range.
  auto inRange = [](int n, int lo, int hi) { return n >= lo && n <= hi; };
  bool bValid = in.Ok() && h.m_nPlot >= -1 && inRange(h.m_nType, 0, kMaxHouseType) && inRange(h.m_nOwner, 0, 1) &&
                inRange(h.m_nDamageCategory, 0, 4) && inRange(h.m_nDamageSeverity, 0, 1) &&
                inRange(h.m_nLastDamageCategory, 0, 4) && inRange(h.m_nDamageCompound, 0, kMaxDamageCompound) &&
                inRange(h.m_nTaxCompound, 0, kMaxTaxCompound);
  for (const HouseUpgradeSlot& s : h.m_aSlots) bValid = bValid && inRange(s.id, 0, kMaxUpgradeId);
  if (!bValid) return nullptr;
  // The temporary starts with the prime flag false, so without this line the assignment below
  // would wipe the plot's setting.
  h.m_bOnPrime = m_bOnPrime;
  *this = h;
  return in.Finish();
}
