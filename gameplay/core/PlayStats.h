// What the player has done: one record for the whole game and one for the
// current level; the operations of the play screen add to both at once.
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"

enum EPlayStat {
  PLAYSTAT_HOUSES_BOUGHT = 0,
  PLAYSTAT_HOUSES_SOLD = 1,
  PLAYSTAT_CONSTRUCTIONS = 2,
  PLAYSTAT_DEMOLITIONS = 3,
  PLAYSTAT_REPAIRS = 4,
  PLAYSTAT_UPGRADES = 5,
  PLAYSTAT_RENTS = 6,
  PLAYSTAT_RESTARTS = 7,
  PLAYSTAT_INSPECTIONS = 8,
  PLAYSTAT_PERMITS = 9,
  PLAYSTAT_WORKERS_RECEIVED = 10,
  PLAYSTAT_MATERIALS_RECEIVED = 11,
  PLAYSTAT_MATERIALS_SPENT = 12,
  PLAYSTAT_MONEY_RECEIVED = 13,
  PLAYSTAT_MONEY_SPENT = 14,
  PLAYSTAT_COUNT = 15
};

class CPlayStats {
 public:
  static constexpr int kTypeSlots = 32;
  static constexpr int kCounters = PLAYSTAT_COUNT + kTypeSlots;  // 47
  static constexpr int kSaveSize = kCounters * 4;                // 188

  CPlayStats() { Reset(); }
  void Reset();

  int32_t Get(EPlayStat e) const { return (e >= 0 && e < PLAYSTAT_COUNT) ? m_anCounters[e] : 0; }
  // Adds n (counters never wrap; they stop at the largest int32).
  void Add(EPlayStat e, int32_t n = 1);

  // Constructions finished of one house type (slots 0..31).
  int32_t GetConstructedOfType(int nType) const;
  void AddConstructedOfType(int nType, int32_t n = 1);

  // Counter by its position in the record, 0..46.
  int32_t GetCounter(int i) const { return (i >= 0 && i < kCounters) ? m_anCounters[i] : 0; }

  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

 private:
  void AddAt(int i, int32_t n);
  int32_t m_anCounters[kCounters];
};

static_assert(sizeof(CPlayStats) == 188, "statistics record layout");

// The two records of the running game.
CPlayStats& GetGameStats();
CPlayStats& GetLevelStats();

// Adds to both records.
void AddPlayStat(EPlayStat e, int32_t n = 1);
// A finished construction of the type: the constructions counter and the
// type's slot of both records.
void AddConstructionStat(int nType);
// Restart from the in-game menu: one restart in both records (the level's
// record is then reset by the level set-up).
void CountLevelRestart();
