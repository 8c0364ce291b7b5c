/*
 * Keeps counters in two records, one for the game and one for the level, and packs a record into
 * or out of a save buffer. The free functions add to both records, and additions stop at the int32
 * limits. The house types share the array with the named counters and follow them, so type 3 sits
 * at index 15 + 3 = 18.
 */
#include "gameplay/core/PlayStats.h"

#include <climits>

#include "gameplay/core/SaveBlock.h"

void CPlayStats::Reset() {
  for (int32_t& n : m_anCounters) n = 0;
}

void CPlayStats::AddAt(int i, int32_t n) {
  // The sum is taken in 64 bits, so it can't overflow before it is clamped.
  int64_t v = static_cast<int64_t>(m_anCounters[i]) + n;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  m_anCounters[i] = static_cast<int32_t>(v);
}

void CPlayStats::Add(EPlayStat e, int32_t n) {
  if (e >= 0 && e < PLAYSTAT_COUNT) AddAt(e, n);
}

int32_t CPlayStats::GetConstructedOfType(int nType) const {
  return (nType >= 0 && nType < kTypeSlots) ? m_anCounters[PLAYSTAT_COUNT + nType] : 0;
}

void CPlayStats::AddConstructedOfType(int nType, int32_t n) {
  if (nType >= 0 && nType < kTypeSlots) AddAt(PLAYSTAT_COUNT + nType, n);
}

BYTE* CPlayStats::Save(BYTE* p, BYTE* pEnd) const {
  CSaveOut out(p, pEnd);
  for (int32_t n : m_anCounters) out.PutInt(n);
  return out.Finish();
}

const BYTE* CPlayStats::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn in(p, pEnd);
  // Short data must leave the record as it was, so the values wait here until all have been read.
  int32_t an[kCounters];
  for (int32_t& n : an) n = in.GetInt();
  if (!in.Ok()) return nullptr;
  for (int i = 0; i < kCounters; ++i) m_anCounters[i] = an[i];
  return in.Finish();
}

CPlayStats& GetGameStats() {
  static CPlayStats s;
  return s;
}

CPlayStats& GetLevelStats() {
  static CPlayStats s;
  return s;
}

void AddPlayStat(EPlayStat e, int32_t n) {
  GetGameStats().Add(e, n);
  GetLevelStats().Add(e, n);
}

void AddConstructionStat(int nType) {
  AddPlayStat(PLAYSTAT_CONSTRUCTIONS);
  GetGameStats().AddConstructedOfType(nType);
  GetLevelStats().AddConstructedOfType(nType);
}

void CountLevelRestart() { AddPlayStat(PLAYSTAT_RESTARTS); }
