// The house record of one plot: type, owner, damage, offer, compounding,
// flags and four upgrade slots, with its value, rent and tax arithmetic.
#pragma once

#include <cstdint>

#include "gameplay/houses/HouseTypes.h"
#include "platform/core/wintypes.h"

struct HouseUpgradeSlot {
  int32_t id;  // 1..24, 0 none
  bool done;
};

enum EDamageCategory {
  DAMAGE_NONE = 0,
  DAMAGE_PLUMBING = 1,
  DAMAGE_ELECTRICAL = 2,
  DAMAGE_STRUCTURAL = 3,
  DAMAGE_PEST = 4
};

class CHouse {
 public:
  static constexpr int kSaveInts = 23;
  static constexpr int kMaxDamageCompound = 3;
  static constexpr int kMaxTaxCompound = 5;

  CHouse() { Reset(); }

  bool Set(int nPlot, int nType, int nOwner);
  void Reset();
  void Clear() { Reset(); }

  int GetCategory() const { return GetHouseTypeCategory(m_nType); }
  const char* GetName() const { return GetHouseTypeName(m_nType); }
  int GetUpgradesDone() const;
  int GetLastUpgradeId() const;
  void MarkNextUpgradeDone();

  int GetValue() const;
  int GetRent() const;
  int GetNextValue() const;
  int GetNextRent() const;
  int GetTaxBill() const;
  bool CanUpgrade() const;
  bool IsMaxUpgraded() const;

  void ChangeOwner(int nOwner);
  // Market damage: a house that is not damaged gets a new category (not the
  // last one, when another comes within six draws), severity major.
  bool Damage();
  // Called while the plot is damaged / while its taxes are due, with the ms
  // the plot has been in that state; true when the level changed.
  bool CompoundDamage(int nMsInState);
  bool CompoundTaxes(int nMsInState);
  // The plot the house stands on says whether it is prime (120 percent value
  // and rent); kept through Reset and Load, as it belongs to the plot.
  void SetOnPrimePlot(bool bPrime) { m_bOnPrime = bPrime; }
  bool IsPrime() const { return m_bOnPrime; }

  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

  int32_t m_nPlot;
  int32_t m_nType;
  int32_t m_nOwner;  // 0 city, 1 player
  int32_t m_nDamageCategory;
  int32_t m_nDamageSeverity;  // 0 minor, 1 major
  int32_t m_nLastDamageCategory;
  int32_t m_nOfferPrice;
  int32_t m_nOfferBuyer;
  int32_t m_nDamageCompound;  // 0..3
  int32_t m_nTaxCompound;     // 0..5
  int32_t m_nHouseTimer;      // ms
  bool m_bTaxed;
  bool m_bInspected;
  bool m_bPermitBought;
  bool m_bDonated;
  bool m_bOnPrime = false;
  HouseUpgradeSlot m_aSlots[kHouseUpgradeSlots];

 private:
  int ValueAtLevel(int nLevel) const;
  int RentAtLevel(int nLevel) const;
};

static_assert(sizeof(CHouse) == 84, "house record layout");

// The fourth upgrade exists from career level 22 and casual town 5.
bool IsFourthUpgradeLevel();
