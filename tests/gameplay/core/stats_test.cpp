/*
 * Checks the play statistics: each added stat goes into both the game record and the level record,
 * which live as shared objects behind GetGameStats and GetLevelStats. Construction types have
 * counters of their own after the named stats, and GetCounter sees both groups as one row. The
 * tests also cover capped money, the ceiling of a counter, and the fixed save layout with its
 * bounds checks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gameplay/core/Amounts.h"
#include "gameplay/core/PlayStats.h"
#include "gameplay/core/SaveBlock.h"

namespace {

class PlayStatsTest : public ::testing::Test {
 protected:
  // The two records outlive a test, so counts from an earlier one would leak in without these
  // resets.
  void SetUp() override {
    GetGameStats().Reset();
    GetLevelStats().Reset();
  }
};

TEST_F(PlayStatsTest, AddsToBothRecordsAndTypes) {
  AddPlayStat(PLAYSTAT_HOUSES_BOUGHT);
  AddPlayStat(PLAYSTAT_MONEY_SPENT, 50000);
  AddConstructionStat(3);
  AddConstructionStat(18);
  AddConstructionStat(40);  // outside the slots: counted, no slot
  for (CPlayStats* p : {&GetGameStats(), &GetLevelStats()}) {
    EXPECT_EQ(p->Get(PLAYSTAT_HOUSES_BOUGHT), 1);
    EXPECT_EQ(p->Get(PLAYSTAT_MONEY_SPENT), 50000);
    // Types 3, 18 and 40 all raise the total, but 40 has no counter of its own.
    EXPECT_EQ(p->Get(PLAYSTAT_CONSTRUCTIONS), 3);
    EXPECT_EQ(p->GetConstructedOfType(3), 1);
    EXPECT_EQ(p->GetConstructedOfType(18), 1);
    EXPECT_EQ(p->GetConstructedOfType(40), 0);
    EXPECT_EQ(p->GetCounter(PLAYSTAT_COUNT + 3), 1);
  }
}

TEST_F(PlayStatsTest, RestartCountsThenLevelResetClearsOnlyTheLevel) {
  AddPlayStat(PLAYSTAT_RENTS, 4);
  CountLevelRestart();
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_RESTARTS), 1);
  GetLevelStats().Reset();
  EXPECT_EQ(GetGameStats().Get(PLAYSTAT_RESTARTS), 1);
  EXPECT_EQ(GetGameStats().Get(PLAYSTAT_RENTS), 4);
  for (int i = 0; i < CPlayStats::kCounters; ++i) EXPECT_EQ(GetLevelStats().GetCounter(i), 0);
}

TEST_F(PlayStatsTest, CountsOnlyTheMoneyActuallyAdded) {
  // Only 100 fits below the cap, so AddCapped returns 100 of the 5000, and that is what the stat
  // records.
  int32_t nMoney = kMoneyCap - 100;
  AddPlayStat(PLAYSTAT_MONEY_RECEIVED, AddCapped(nMoney, 5000, kMoneyCap));
  EXPECT_EQ(nMoney, kMoneyCap);
  EXPECT_EQ(GetLevelStats().Get(PLAYSTAT_MONEY_RECEIVED), 100);
}

TEST_F(PlayStatsTest, CountersStopAtTheLargestValue) {
  CPlayStats s;
  s.Add(PLAYSTAT_MONEY_RECEIVED, 2000000000);
  // The sum would be 4,000,000,000, beyond int32_t, so the counter must stop instead of wrapping
  // to a negative value.
  s.Add(PLAYSTAT_MONEY_RECEIVED, 2000000000);
  EXPECT_EQ(s.Get(PLAYSTAT_MONEY_RECEIVED), INT32_MAX);
}

TEST_F(PlayStatsTest, SaveLayoutAndRoundTrip) {
  CPlayStats s;
  for (int i = 0; i < PLAYSTAT_COUNT; ++i) s.Add(static_cast<EPlayStat>(i), i + 1);
  s.AddConstructedOfType(0, 7);
  s.AddConstructedOfType(31, 9);
  std::vector<BYTE> buf(CPlayStats::kSaveSize);
  BYTE* pEnd = s.Save(buf.data(), buf.data() + buf.size());
  // 15 named stats and 32 type counters make 47 values of 4 bytes, 188 in all.
  ASSERT_EQ(pEnd, buf.data() + 188);
  EXPECT_EQ(buf[0], 1);        // houses bought first
  EXPECT_EQ(buf[14 * 4], 15);  // money spent
  EXPECT_EQ(buf[15 * 4], 7);   // type 0 slot
  EXPECT_EQ(buf[46 * 4], 9);   // type 31 slot
  CPlayStats t;
  ASSERT_EQ(t.Load(buf.data(), buf.data() + buf.size()), buf.data() + 188);
  for (int i = 0; i < CPlayStats::kCounters; ++i) EXPECT_EQ(t.GetCounter(i), s.GetCounter(i));
}

TEST_F(PlayStatsTest, ShortBuffersFailWithoutChange) {
  CPlayStats s;
  s.Add(PLAYSTAT_PERMITS, 2);
  // One byte less than the 188 needed.
  std::vector<BYTE> buf(187);
  EXPECT_EQ(s.Save(buf.data(), buf.data() + buf.size()), nullptr);
  EXPECT_EQ(s.Save(nullptr, nullptr), nullptr);
  EXPECT_EQ(s.Load(buf.data(), buf.data() + buf.size()), nullptr);
  EXPECT_EQ(s.Get(PLAYSTAT_PERMITS), 2);
}

}  // namespace
