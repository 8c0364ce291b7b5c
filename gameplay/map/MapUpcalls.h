// What the map's plots ask, every frame, of the two models above the map
// that read the plots in turn: the goals (a career town whose goals are all
// met but the rent is damaged less often) and the market events (a plot
// leaving the market, or its mail, puts the next event off). The market
// room's answer is installed at start; the default: goals unmet, no events.
#pragma once

class CMapUpcalls {
 public:
  virtual ~CMapUpcalls() = default;
  virtual bool GoalsCompleteExceptRent() const { return false; }
  // The event countdowns raised to at least nMs.
  virtual void DelayMarketEvents(int /*nMs*/) {}
};

CMapUpcalls& GetMapUpcalls();
// Null restores the default.
void SetMapUpcalls(CMapUpcalls* pUpcalls);
