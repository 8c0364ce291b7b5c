// One plot of the town map: its house, its job, its state and timers, and
// the player's operations on it (jobs and trade).
#pragma once

#include <cstdint>

#include "gameplay/houses/House.h"
#include "gameplay/houses/HouseJob.h"
#include "platform/core/wintypes.h"

enum EPlotState {
  PLOT_NORMAL = 0,
  PLOT_DAMAGED = 1,
  PLOT_REPAIRING = 2,
  PLOT_FORSALE = 3,
  PLOT_UPGRADING = 4,
  PLOT_DEMOLISHING = 5,
  PLOT_CONSTRUCTING = 6,
  PLOT_OFFER = 7,
  PLOT_TAXES = 8,
  PLOT_MAIL = 9,
  PLOT_INSPECTING = 10
};
constexpr int kMaxPlotState = 10;
constexpr int kMaxPathPoints = 32;

class CMapPlot;

// The plot's eleven state sprites, by slot.
enum EHouseSpriteSlot {
  HSPR_JOB = 0,
  HSPR_STATE,
  HSPR_UPGRADE,
  HSPR_WORKERS,
  HSPR_CONSTRUCT,
  HSPR_DEMOLISH,
  HSPR_PRICE,
  HSPR_PRIME,
  HSPR_INSPECTED,
  HSPR_PERMIT,
  HSPR_DONATE,
  HSPR_COUNT
};

struct HouseSpriteKind {
  const char* sLogic;
  int32_t nId;
  int z;
};
// Logic name, sprite id and depth of a slot; null outside 0..10.
const HouseSpriteKind* GetHouseSpriteKind(int nSlot);

// Sprite handles of a plot's state sprites: the plot index and one serial a
// slot (0 = no sprite). Only the plot index is saved; the logics rebuild
// their looks from the plot.
struct CHouseSprites {
  static constexpr int kSaveInts = 1;
  int32_t nPlot = -1;
  int32_t anSerials[HSPR_COUNT] = {};

  void Clear() { *this = CHouseSprites(); }
  // Removes every sprite, stores the index and creates the eleven; false
  // for a negative index.
  bool CreateAll(int nPlot);
  void RemoveAll();
  CMapPlot* GetPlot() const;
  bool Create(int nSlot);
  void Remove(int nSlot);
  bool CreateJobSprite() { return Create(HSPR_JOB); }
  void RemoveJobSprite() { Remove(HSPR_JOB); }
  bool CreateStateSprite() { return Create(HSPR_STATE); }
  void RemoveStateSprite() { Remove(HSPR_STATE); }
  bool CreateUpgradeSprite() { return Create(HSPR_UPGRADE); }
  void RemoveUpgradeSprite() { Remove(HSPR_UPGRADE); }
  bool CreateWorkersSprite() { return Create(HSPR_WORKERS); }
  void RemoveWorkersSprite() { Remove(HSPR_WORKERS); }
  bool CreateConstructSprite() { return Create(HSPR_CONSTRUCT); }
  void RemoveConstructSprite() { Remove(HSPR_CONSTRUCT); }
  bool CreateDemolishSprite() { return Create(HSPR_DEMOLISH); }
  void RemoveDemolishSprite() { Remove(HSPR_DEMOLISH); }
  bool CreatePriceSprite() { return Create(HSPR_PRICE); }
  void RemovePriceSprite() { Remove(HSPR_PRICE); }
  bool CreatePrimeSprite() { return Create(HSPR_PRIME); }
  void RemovePrimeSprite() { Remove(HSPR_PRIME); }
  bool CreateInspectedSprite() { return Create(HSPR_INSPECTED); }
  void RemoveInspectedSprite() { Remove(HSPR_INSPECTED); }
  bool CreatePermitSprite() { return Create(HSPR_PERMIT); }
  void RemovePermitSprite() { Remove(HSPR_PERMIT); }
  bool CreateDonateSprite() { return Create(HSPR_DONATE); }
  void RemoveDonateSprite() { Remove(HSPR_DONATE); }

  // The plot index only; the map creates the sprites once the whole map
  // has loaded.
  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);
};

// Localised name of a plot state; empty for states without one.
const char* GetPlotStateName(int nState);
// Loop sound of a job kind 1..6; null for others.
const char* GetJobLoopSound(int nKind);

struct JobCosts {
  int workers = 0;
  int seconds = 0;
  int materials = 0;
};

class CMapPlot {
 public:
  CMapPlot() { Clear(); }
  void Clear();

  bool IsValid() const { return m_nIndex >= 0; }
  bool IsPlayers() const { return m_House.m_nOwner == 1; }
  bool IsPrime() const { return m_nPrime > 0; }
  // The prime mark (0 none, else the type of the city's house there, 99 a
  // lot); the house on the plot is told.
  void SetPrime(int nPrime) {
    m_nPrime = nPrime;
    m_House.SetOnPrimePlot(nPrime > 0);
  }
  int GetCategory() const { return m_House.GetCategory(); }
  bool HasJob() const { return m_Job.m_nKind != JOB_NONE; }
  // The house type shown: the type being built during a construction.
  int GetShownType() const;

  void Tick();
  void SetState(int nState);
  // A letter waits here: its icon shows, or still fades out after the rent
  // payout took it away, so a click on what the player sees opens it.
  bool HasLetter() const { return m_nState == PLOT_MAIL || m_nLapsedMailMs > 0; }
  // The letter is being opened: the plot leaves the mail state.
  void TakeLetter();

  // Job costs of the plot's house type, adjusted (workshop, tutorial, compounding).
  JobCosts GetRepairCosts(int nSeverity) const;
  JobCosts GetUpgradeCosts(int n) const;
  JobCosts GetDemolishCosts() const;
  JobCosts GetInspectCosts(bool* pbWorkshop) const;
  int GetPermitCost(bool* pbSawmill) const;

  bool CanRepair() const;
  bool StartRepair();
  bool CanConstruct(int nType) const;
  bool StartConstruct(int nType);
  bool CanUpgrade() const;
  bool StartUpgrade();
  bool CanDemolish() const;
  bool StartDemolish();
  bool StartInterest();
  bool CanInspect() const;
  bool StartInspect();
  bool ListForSale();
  bool Unlist();
  bool AcceptOffer(int nPrice, int nNewOwner);
  bool CanBuy() const;
  bool Buy();
  void ChangeOwner(int nOwner);
  bool PayTaxes();
  bool CanBuyPermit() const;
  bool BuyPermit();
  int GetRentIncome() const;
  void StartJobTimer();
  void FinishJob();

  void SetJobSoundVolume(int nPercent);
  void FadeJobSound(int nPercent, int nMs);

  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

  int32_t m_nIndex;
  int32_t m_nX;
  int32_t m_nY;
  int32_t m_nState;
  int32_t m_nMsInState;
  int32_t m_nDamageAge;
  int32_t m_nDamageInterval;
  int32_t m_nResaleCountdown;
  CHouse m_House;
  CHouseJob m_Job;
  CHouseSprites m_Sprites;
  POINT m_aPath[kMaxPathPoints];
  int32_t m_nPathPoints;
  bool m_bClickLock;
  int32_t m_nPrime;
  // Time left of a lapsed letter's icon fading out (not saved).
  int32_t m_nLapsedMailMs;

 private:
  bool NoJobPlayerHouse() const;
  bool StartJob(int nKind, int nParameter, const JobCosts& c, int nState);
  void SendTrucks();
  void OnJobKindEnded(int nKind);
};

// Costs of constructing a type (workshop and tutorial adjustments).
JobCosts GetConstructCosts(int nType);
