// The job record of one plot: what runs there, with its timer.
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"

enum EHouseJobKind {
  JOB_NONE = 0,
  JOB_REPAIR = 1,
  JOB_UPGRADE = 2,
  JOB_CONSTRUCT = 3,
  JOB_DEMOLISH = 4,
  JOB_INTEREST = 5,
  JOB_INSPECT = 6
};

class CHouseJob {
 public:
  static constexpr int kSaveInts = 8;

  CHouseJob() { Reset(); }

  bool Set(int nPlot, int nKind, int nParameter, int nDurationMs, int nWorkers);
  void Reset();
  void Clear() { Reset(); }

  bool IsDone() const;
  int GetPercentDone() const;
  double GetPercentExact() const;
  // Plot jobs: advance with the game clock while the level runs or ends.
  bool Tick();
  // Title town: the same without the play sub-state.
  bool Advance();

  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

  int32_t m_nPlot;
  int32_t m_nKind;
  int32_t m_nParameter;  // house type of a construction
  int32_t m_nWorkers;
  int32_t m_nElapsedMs;
  int32_t m_nDurationMs;
  bool m_bRunning;
  int32_t m_nArrived;  // workers whose trucks have arrived (the saved spare word)

 private:
  bool Step(int nTimes);
};

static_assert(sizeof(CHouseJob) == 32, "job record layout");
