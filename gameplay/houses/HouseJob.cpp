/*
 * Times the work on one plot by adding scaled frame time until the duration is reached. Set
 * prepares a job but leaves it stopped; time counts only once m_bRunning is set. Tick and Advance
 * differ in their conditions and speed, then share Step, which reports completion.
 */
#include "gameplay/houses/HouseJob.h"

#include <climits>

#include "gameplay/core/PlayPorts.h"
#include "gameplay/core/SaveBlock.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/logics/GenericLogics.h"

void CHouseJob::Reset() {
  m_nPlot = -1;
  m_nKind = m_nParameter = m_nWorkers = m_nElapsedMs = m_nDurationMs = m_nArrived = 0;
  m_bRunning = false;
}

// Only the lower bound of nKind is checked here, while Load also refuses kinds above JOB_INSPECT.
bool CHouseJob::Set(int nPlot, int nKind, int nParameter, int nDurationMs, int nWorkers) {
  if (nPlot < 0 || nKind < 1) return false;
  Reset();
  m_nPlot = nPlot;
  m_nKind = nKind;
  m_nParameter = nParameter;
  m_nDurationMs = nDurationMs;
  m_nWorkers = nWorkers;
  return true;
}

bool CHouseJob::IsDone() const { return m_nKind != JOB_NONE && m_bRunning && m_nElapsedMs >= m_nDurationMs; }

// The first test also covers a zero duration, so the division never sees 0. Rounding is to the
// nearest percent: 1000 of 1500 ms gives 67, and 2990 of 3000 already gives 100, so use IsDone to
// test for the end.
int CHouseJob::GetPercentDone() const {
  if (m_nElapsedMs >= m_nDurationMs) return 100;
  if (m_nElapsedMs <= 0) return 0;
  return static_cast<int>((static_cast<int64_t>(m_nElapsedMs) * 100 + m_nDurationMs / 2) / m_nDurationMs);
}

double CHouseJob::GetPercentExact() const {
  if (m_nElapsedMs >= m_nDurationMs) return 100.0;
  if (m_nElapsedMs <= 0) return 0.0;
  return m_nElapsedMs * 100.0 / m_nDurationMs;
}

bool CHouseJob::Step(int nTimes) {
  if (m_nElapsedMs < m_nDurationMs) {
    // The sum is made in 64 bits and capped, as a large frame time multiplied up could overflow
    // the 32-bit counter.
    int64_t nAdd = static_cast<int64_t>(GetFrameDelta()) * nTimes;
    int64_t n = m_nElapsedMs + nAdd;
    m_nElapsedMs = static_cast<int32_t>(n > INT_MAX ? INT_MAX : n);
  }
  return IsDone();
}

bool CHouseJob::Tick() {
  if (m_nKind == JOB_NONE || !m_bRunning) return false;
  const CPlayClock& h = GetPlayClock();
  const int nSub = GetLogicHost().GetPlaySubState();
  if (nSub != PLAYSUB_RUN && nSub != PLAYSUB_GOALSMET) return false;
  // The bonuses add up: 1 normally, 8 with debug speed-up, 9 once the goals are met, 16 with both.
  int nTimes = 1;
  if (h.IsDebugSpeedUp()) nTimes += 7;
  if (nSub == PLAYSUB_GOALSMET) nTimes += 8;
  return Step(nTimes);
}

bool CHouseJob::Advance() {
  if (m_nKind == JOB_NONE || !m_bRunning) return false;
  return Step(GetPlayClock().IsDebugSpeedUp() ? 8 : 1);
}

BYTE* CHouseJob::Save(BYTE* p, BYTE* pEnd) const {
  CSaveOut out(p, pEnd);
  for (int32_t n : {m_nPlot, m_nKind, m_nParameter, m_nWorkers, m_nDurationMs, m_nElapsedMs}) out.PutInt(n);
  out.PutFlag(m_bRunning);
  out.PutInt(m_nArrived);
  return out.Finish();
}

const BYTE* CHouseJob::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn in(p, pEnd);
  CHouseJob j;
  for (int32_t* pn : {&j.m_nPlot, &j.m_nKind, &j.m_nParameter, &j.m_nWorkers, &j.m_nDurationMs, &j.m_nElapsedMs})
    *pn = in.GetInt();
  j.m_bRunning = in.GetFlag();
  j.m_nArrived = in.GetInt();
  // Arrived workers may not exceed those assigned. The record is replaced only after these tests
  // pass.
  if (!in.Ok() || j.m_nPlot < -1 || j.m_nKind < JOB_NONE || j.m_nKind > JOB_INSPECT || j.m_nWorkers < 0 ||
      j.m_nArrived < 0 || j.m_nArrived > j.m_nWorkers)
    return nullptr;
  *this = j;
  return in.Finish();
}
