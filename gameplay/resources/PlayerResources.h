// What the player has: money, workers, materials and blueprints, and the
// timers of the rent payout and of the three purchases under way.
#pragma once

#include <cstdint>

#include "gameplay/houses/HouseTypes.h"
#include "platform/core/wintypes.h"

struct CResourceTimer {
  bool active = false;
  int32_t value = 0;  // amount being delivered, or the blueprint's house type
  int32_t elapsed = 0;
  int32_t duration = 0;

  bool IsDone() const { return active && elapsed >= duration; }
  int32_t GetRemaining() const { return elapsed < duration ? duration - elapsed : 0; }
  double GetPercentDone() const;
  void Start(int32_t nValue, int32_t nDurationMs);
  void Clear() { *this = CResourceTimer(); }
};

struct ResourcePrice {
  int32_t cost;
  int32_t amount;  // workers or materials; 1 for a blueprint
  int32_t seconds;
};

// What the resources read of the plots: the workers busy on the player's
// jobs, and whether the player has a working house of a type (a working
// workshop halves hires, a sawmill materials). The map installs its own at
// start; the default: no plots.
class CResourcePlots {
 public:
  virtual ~CResourcePlots() = default;
  virtual int GetBusyWorkers() const { return 0; }
  virtual bool PlayerHasWorkingType(int /*nType*/) const { return false; }
};

const CResourcePlots& GetResourcePlots();
// Null restores the default.
void SetResourcePlots(const CResourcePlots* pPlots);

constexpr int kWorkerPackages = 3;
constexpr int kMaterialsPackages = 6;

// Table rows, or null outside the table.
const ResourcePrice* GetWorkerPrice(int nPackage);
const ResourcePrice* GetMaterialsPrice(int nPackage);
const ResourcePrice* GetBlueprintPrice(int nType);

class CPlayerResources {
 public:
  static constexpr int kSaveInts = 38;

  CPlayerResources() { Reset(); }
  void Reset();
  void Term() { Reset(); }

  int32_t GetMoney() const { return m_nMoney; }
  int32_t GetWorkers() const { return m_nWorkers; }
  int32_t GetMaterials() const { return m_nMaterials; }
  int32_t GetFreeWorkers() const;
  bool HasBlueprint(int nType) const;
  void GiveBlueprint(int nType);

  // Additions are capped and counted as received in both statistics
  // records; each returns what was added.
  int32_t AddMoney(int32_t n);
  int32_t AddWorkers(int32_t n);
  int32_t AddMaterials(int32_t n);
  // Spending counts as spent; false (nothing taken) without enough.
  bool SpendMoney(int32_t n);
  bool SpendMaterials(int32_t n);

  // Costs after a working workshop's (hires) or sawmill's (materials) discount.
  bool GetHireCosts(int nPackage, int& nCost, int& nWorkers, int& nSeconds) const;
  bool GetMaterialsCosts(int nPackage, int& nCost, int& nAmount, int& nSeconds) const;
  bool CanHireWorkers(int nPackage) const;
  bool HireWorkers(int nPackage);
  bool CanBuyMaterials(int nPackage) const;
  bool BuyMaterials(int nPackage);
  bool CanBuyBlueprint(int nType) const;
  bool BuyBlueprint(int nType);
  void StartRentTimer();

  // One frame of the timers while the level runs (the rent timer started
  // when due). True when the rent timer has run out: the map pays the rent
  // (CMapMgr::TickResources) and calls RentPaid.
  bool AdvanceTimers();
  // The rent period ended: counted, and the next one starts.
  void RentPaid();
  // Hands out the purchases whose timers ran out; the bar is drawn again when
  // one did or bChanged.
  void FinishPurchases(bool bChanged);

  const CResourceTimer& GetRentTimer() const { return m_Rent; }
  const CResourceTimer& GetHireTimer() const { return m_Hire; }
  const CResourceTimer& GetDeliveryTimer() const { return m_Delivery; }
  const CResourceTimer& GetDraftTimer() const { return m_Draft; }

  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

 private:
  bool IsTutorialRunning() const;
  // Plays the done sound and flashes the purchase's tab unless one of its
  // pages shows.
  void AnnounceDone(int nTab, const int* pPages, int nPages);

  int32_t m_nMoney;
  int32_t m_nWorkers;
  int32_t m_nMaterials;
  int32_t m_abBlueprints[kHouseTypeCount];
  CResourceTimer m_Rent;
  CResourceTimer m_Hire;
  CResourceTimer m_Delivery;
  CResourceTimer m_Draft;
};

static_assert(sizeof(CResourceTimer) == 16, "timer record layout");
static_assert(sizeof(CPlayerResources) == 152, "resources record layout");

CPlayerResources& GetPlayerResources();
