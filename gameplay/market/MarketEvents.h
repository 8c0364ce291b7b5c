// The town's timed events while a level runs: damage to the player's
// houses, city houses coming on the market, buyers' offers, tax bills and
// mail left on houses.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/wintypes.h"

class CMapPlot;

struct CEventTimer {
  int32_t nLast = 0;       // game time of the last event
  int32_t nCountdown = 0;  // ms
};

class CMarketEvents {
 public:
  static constexpr int kSaveInts = 35;

  CMarketEvents() { Clear(); }
  void Clear();
  bool Reset();
  void Tick();
  // Every countdown at least nMs (mail at least min(nMs, 1400)).
  void Delay(int nMs);
  bool GetBuyerName(std::string& sOut, int nBuyer) const;

  bool ForceDamage();
  // Damage with a minimum time in state for the fallback plot.
  bool ForceDamage(int nMinMsInState);
  bool ForceListing();
  bool ForceOffer();
  bool ForceMail();
  bool ForceTaxes();

  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

  CEventTimer m_Damage;
  CEventTimer m_Listing;
  int32_t m_nListingCursor;
  int32_t m_anListingOrder[24];
  CEventTimer m_Offer;
  CEventTimer m_Taxes;
  CEventTimer m_Mail;

  // The candidate of a damage event; with a fallback minimum, the longest
  // in state among the plain candidates when none is due.
  static CMapPlot* FindDamagePlot(int nFallbackMinMs);
  // The next listing candidate by the listing order; null when it does not
  // qualify.
  CMapPlot* NextListingCandidate(int nMinMsInState);

 private:
  bool DoDamage(CMapPlot* pPlot);
  void DoListing(CMapPlot* pPlot);
  bool DoOffer();
  CMapPlot* FindTaxPlot(bool bForced) const;
  void DoTaxes(CMapPlot* pPlot);
  bool TickDamage();
  bool TickListing();
  bool TickOffer();
  bool TickTaxes();
  bool TickMail();
};

CMarketEvents& GetMarketEvents();
// Offer price on a listing: the value scaled by the competing listings.
int ComputeOfferPrice(int nValue, int nSameType, int nAll);
