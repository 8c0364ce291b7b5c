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

// Sprite handles of a plot's icons; the house logics keep them.
struct CHouseSprites {
  static constexpr int kSaveInts = 4;
  int32_t anSerials[kSaveInts] = {};
  void Clear() { *this = CHouseSprites(); }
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
  int GetCategory() const { return m_House.GetCategory(); }
  bool HasJob() const { return m_Job.m_nKind != JOB_NONE; }
  // The house type shown: the type being built during a construction.
  int GetShownType() const;

  void Tick();
  void SetState(int nState);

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

 private:
  bool NoJobPlayerHouse() const;
  bool StartJob(int nKind, int nParameter, const JobCosts& c, int nState);
  void SendTrucks();
  void OnJobKindEnded(int nKind);
};

// Costs of constructing a type (workshop and tutorial adjustments).
JobCosts GetConstructCosts(int nType);
