/*
 * Checks a house's lookups, money, upgrades, damage and saving, then the timed jobs done on
 * houses, against fixed numbers. The house tests read level rules from one shared level manager,
 * so their fixture points it at an in-memory file source and loads a level before a house is made.
 * The job tests need no level: they depend on the frame time and on the sub-state and speed key
 * that the hooks supply. Many tests write public fields directly to reach a state without playing
 * up to it.
 */
#include "gameplay/houses/House.h"

#include <gtest/gtest.h>

#include <vector>

#include "gameplay/houses/HouseJob.h"
#include "gameplay/levels/LevelMgr.h"
#include "shell/gameutil/GameUtil.h"
#include "tests/gameplay/GameplayTestSupport.h"
#include "zuv32/libs/Util/QorRand.h"

namespace {

class HouseTest : public ::testing::Test {
 protected:
  // The source must be set before the load, which reads through it. Loading here also puts level 4
  // back after a test that loaded other levels.
  void SetUp() override {
    GetLevelMgr().SetFileSource(&rez);
    GetLevelMgr().Load(4, 0);
  }
  // The shared manager outlives the fixture, so it must let go of rez before rez is destroyed.
  void TearDown() override { GetLevelMgr().SetFileSource(nullptr); }
  // EXPECT_TRUE is used because ASSERT_TRUE can't appear in a function that returns a value; after
  // a refused Set the test goes on with the house as it stands.
  CHouse MakeHouse(int nType, int nPlot = 3, int nOwner = 1) {
    CHouse h;
    EXPECT_TRUE(h.Set(nPlot, nType, nOwner));
    return h;
  }
  CMemoryRez rez;
  CTestHooks hooks;
};

// Bad types are handled in two ways: the info lookup gives null for -1 and 19, while the category
// lookup falls back to the lot category for 40.
TEST_F(HouseTest, TypeTableAndLookups) {
  EXPECT_EQ(GetHouseTypeInfo(-1), nullptr);
  EXPECT_EQ(GetHouseTypeInfo(19), nullptr);
  const HouseTypeInfo* p = GetHouseTypeInfo(HOUSE_6BR);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->nameKey, "QXS_HOUSE_NAME_6BR");
  EXPECT_STREQ(GetHouseTypeInfo(HOUSE_LOT)->pluralKey, "QXS_HOUSE_NAME_PLURAL_LOT");
  EXPECT_STREQ(GetHouseTypeInfo(HOUSE_COSTMART)->nameKey, "QXS_HOUSE_NAME_COSTMART");
  EXPECT_EQ(p->upgrade[3].materials, 2000);
  EXPECT_EQ(p->repair[1].workers, 8);
  EXPECT_EQ(GetHouseTypeInfo(HOUSE_MARINA)->construct.materials, 2500);
  EXPECT_EQ(GetHouseTypeInfo(HOUSE_LOT)->values[0], 25000);
  EXPECT_EQ(GetHouseTypeCategory(0), HOUSECAT_LOT);
  EXPECT_EQ(GetHouseTypeCategory(6), HOUSECAT_HOUSE);
  EXPECT_EQ(GetHouseTypeCategory(7), HOUSECAT_BUILDING);
  EXPECT_EQ(GetHouseTypeCategory(40), HOUSECAT_LOT);
  int w, h, o;
  GetHouseSpriteBox(9, w, h, o);
  EXPECT_EQ(std::vector<int>({w, h, o}), std::vector<int>({140, 130, 0}));
  GetHouseSpriteBox(12, w, h, o);  // not listed: the common box
  EXPECT_EQ(std::vector<int>({w, h, o}), std::vector<int>({140, 100, 20}));
  EXPECT_EQ(GetHouseTypeValue(false, 3), 150000);
  EXPECT_EQ(GetHouseTypeRent(true, 1), 900);
  EXPECT_EQ(GetUpgradeName(1), "None");  // no string table here
  EXPECT_EQ(GetDamageCategoryName(3), "structural");
  EXPECT_EQ(GetDamageCategoryName(7), "");
  EXPECT_STREQ(GetDamageSeverityWord(1), "major");
  EXPECT_STREQ(GetDamageSeverityWord(2), "");
}

TEST_F(HouseTest, SetRefusesBadArgumentsAndFillsDefaultSlots) {
  CHouse h;
  EXPECT_FALSE(h.Set(-1, 1, 1));
  EXPECT_FALSE(h.Set(0, 19, 1));
  EXPECT_FALSE(h.Set(0, 1, 2));
  h = MakeHouse(2);
  std::vector<int> ids;
  for (const HouseUpgradeSlot& s : h.m_aSlots) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<int>{4, 23, 5, 14}));
  h = MakeHouse(HOUSE_BANK);
  // Slot id 0 means no upgrade. ValuesAndRentsFollowUpgrades relies on this: marking one on a bank
  // still counts none.
  for (const HouseUpgradeSlot& s : h.m_aSlots) EXPECT_EQ(s.id, 0);
}

// The rows fit a tenth of the value, plus half of that again for each compounding: 50000
// compounded once gives 5000 + 2500 = 7500. A prime plot raises the value by a fifth, to 60000,
// and the bill follows at 6000.
TEST_F(HouseTest, TaxBills) {
  struct Case {
    int compound, prime, value, bill;
  } cases[] = {{0, 0, 50000, 5000}, {2, 0, 50000, 10000}, {0, 1, 60000, 6000}, {1, 0, 50000, 7500}};
  for (const Case& c : cases) {
    CHouse h = MakeHouse(HOUSE_1BR);
    h.SetOnPrimePlot(c.prime != 0);
    h.m_nTaxCompound = c.compound;
    EXPECT_EQ(h.GetValue(), c.value);
    EXPECT_EQ(h.GetTaxBill(), c.bill) << c.compound << " " << c.prime;
  }
}

TEST_F(HouseTest, ValuesAndRentsFollowUpgrades) {
  CHouse h = MakeHouse(3);
  EXPECT_EQ(h.GetNextValue(), 165000);
  // Marking doesn't ask for a permit: none is bought here, yet all four upgrades count.
  for (int i = 0; i < 4; ++i) h.MarkNextUpgradeDone();
  EXPECT_EQ(h.GetUpgradesDone(), 4);
  EXPECT_EQ(h.GetLastUpgradeId(), 21);
  EXPECT_EQ(h.GetValue(), 211000);
  EXPECT_EQ(h.GetNextValue(), 211000);
  EXPECT_EQ(h.GetRent(), 9000);
  // The prime plot's fifth applies to the upgraded value: 211000 * 1.2 = 253200.
  h.SetOnPrimePlot(true);
  EXPECT_EQ(h.GetValue(), 253200);
  h.MarkNextUpgradeDone();  // no fifth slot
  EXPECT_EQ(h.GetUpgradesDone(), 4);
  CHouse b = MakeHouse(HOUSE_BANK);
  b.MarkNextUpgradeDone();
  EXPECT_EQ(b.GetUpgradesDone(), 0);
}

TEST_F(HouseTest, FourthUpgradeNeedsPermitAndLevel) {
  CHouse h = MakeHouse(1);
  // Three upgrades are marked first so that the fourth, the one with conditions, is next.
  for (int i = 0; i < 3; ++i) h.MarkNextUpgradeDone();
  // At its maximum a house's next value and rent are its current ones.
  struct Case {
    int level, mode;
    bool permit, canUpgrade, isMax;
    int nextValue, nextRent;
  } cases[] = {
      {21, 0, true, false, true, 65000, 1650}, {22, 0, false, false, false, 70000, 2250},
      {22, 0, true, true, false, 70000, 2250}, {4, 1, true, false, true, 65000, 1650},
      {5, 1, true, true, false, 70000, 2250},
  };
  // One house serves all rows, since its answers follow the level loaded at the moment of asking.
  // The level decides whether the house is at its maximum, the permit whether it can go on: level
  // 22 without a permit shows a next value of 70000 but refuses the upgrade.
  for (const Case& c : cases) {
    GetLevelMgr().Load(c.level, c.mode);
    h.m_bPermitBought = c.permit;
    EXPECT_EQ(h.CanUpgrade(), c.canUpgrade) << c.level << "/" << c.mode;
    EXPECT_EQ(h.IsMaxUpgraded(), c.isMax) << c.level << "/" << c.mode;
    EXPECT_EQ(h.GetNextValue(), c.nextValue) << c.level << "/" << c.mode;
    EXPECT_EQ(h.GetNextRent(), c.nextRent) << c.level << "/" << c.mode;
  }
  h.MarkNextUpgradeDone();
  // Town 5 and the permit are still in force from the last row, so the refusal comes from having
  // no slot left.
  EXPECT_FALSE(h.CanUpgrade());
  EXPECT_TRUE(h.IsMaxUpgraded());
  CHouse city = MakeHouse(1, 3, 0);
  EXPECT_FALSE(city.CanUpgrade());
}

// Passing the current owner changes nothing. A real change clears the tax count, timer and flags,
// but the bought permit stays with the house.
TEST_F(HouseTest, ChangeOwnerClearsTaxStateOnlyOnChange) {
  CHouse h = MakeHouse(1, 3, 0);
  h.m_nTaxCompound = 2;
  h.m_nHouseTimer = 500;
  h.m_bTaxed = h.m_bInspected = h.m_bPermitBought = true;
  h.ChangeOwner(0);
  EXPECT_EQ(h.m_nTaxCompound, 2);
  h.ChangeOwner(1);
  EXPECT_EQ(h.m_nOwner, 1);
  EXPECT_EQ(h.m_nTaxCompound + h.m_nHouseTimer, 0);
  EXPECT_FALSE(h.m_bTaxed || h.m_bInspected);
  EXPECT_TRUE(h.m_bPermitBought);
}

TEST_F(HouseTest, DamageAvoidsTheLastCategory) {
  // A fixed seed makes the random picks repeat from run to run.
  QorSrand(77);
  for (int i = 0; i < 200; ++i) {
    CHouse h = MakeHouse(2);
    // Runs through categories 1 to 4, 50 rounds each: i = 3 gives 4 and i = 4 gives 1 again. Each
    // round needs a new house because a damaged one refuses more damage.
    h.m_nLastDamageCategory = 1 + i % 4;
    ASSERT_TRUE(h.Damage());
    EXPECT_NE(h.m_nDamageCategory, 1 + i % 4);
    EXPECT_EQ(h.m_nLastDamageCategory, h.m_nDamageCategory);
    EXPECT_EQ(h.m_nDamageSeverity, 1);
    EXPECT_FALSE(h.Damage());  // already damaged
  }
  CHouse b = MakeHouse(HOUSE_BANK);
  EXPECT_FALSE(b.Damage());
}

TEST_F(HouseTest, CompoundingByLevelInterval) {
  // Level 4 without a file: compound interval LerpClamped(1, 35, 45, 15, 4) s.
  int nInterval = GetLevelMgr().GetInfo().TaxesCompoundIntervalSecs * 1000;
  ASSERT_GT(nInterval, 0);
  CHouse h = MakeHouse(1);
  EXPECT_FALSE(h.CompoundDamage(nInterval - 1));
  EXPECT_TRUE(h.CompoundDamage(nInterval));
  EXPECT_EQ(h.m_nDamageCompound, 1);
  // One call can catch up on several intervals, here from 1 to 3. The result tells whether the
  // count rose, so the next call, at the limit, returns false.
  EXPECT_TRUE(h.CompoundDamage(nInterval * 10));  // stops at 3
  EXPECT_EQ(h.m_nDamageCompound, 3);
  EXPECT_FALSE(h.CompoundDamage(nInterval * 20));
  EXPECT_TRUE(h.CompoundTaxes(nInterval * 7));
  // Seven intervals give 5 steps, the limit for taxes.
  EXPECT_EQ(h.m_nTaxCompound, 5);
  // A level whose interval is 0 compounds nothing.
  GetLevelMgr().GetInfo().TaxesCompoundIntervalSecs = 0;
  // A new house is needed: h already stands at the tax limit and would return false whatever the
  // interval.
  CHouse g = MakeHouse(1);
  EXPECT_FALSE(g.CompoundTaxes(1000000));
}

TEST_F(HouseTest, SaveRoundTripAndRejectsBadRecords) {
  CHouse h = MakeHouse(5, 7);
  h.m_nDamageCategory = 2;
  h.m_nOfferPrice = 700000;
  h.m_nHouseTimer = 1234;
  h.m_nTaxCompound = 4;
  h.m_bDonated = true;
  h.MarkNextUpgradeDone();
  std::vector<BYTE> buf(CHouse::kSaveInts * 4);
  // Save returns the position after its last byte, so equality with the end shows that the record
  // fills exactly kSaveInts four-byte values.
  ASSERT_EQ(h.Save(buf.data(), buf.data() + buf.size()), buf.data() + buf.size());
  // Byte 32 is the low byte of the ninth value: 1234 is 4 * 256 + 210, so it holds 210.
  EXPECT_EQ(buf[8 * 4], 1234 & 0xFF);  // timer after the eight first fields
  EXPECT_EQ(buf[10 * 4], 4);           // tax compound
  EXPECT_EQ(buf[14 * 4], 1);           // donated
  EXPECT_EQ(buf[15 * 4], 13);          // first slot id
  CHouse t;
  ASSERT_EQ(t.Load(buf.data(), buf.data() + buf.size()), buf.data() + buf.size());
  EXPECT_EQ(t.m_nType, 5);
  EXPECT_EQ(t.m_nOfferPrice, 700000);
  EXPECT_TRUE(t.m_bDonated);
  EXPECT_EQ(t.GetUpgradesDone(), 1);
  buf[4] = 25;  // type out of range
  CHouse u;
  EXPECT_EQ(u.Load(buf.data(), buf.data() + buf.size()), nullptr);
  // A refused record leaves the house without a plot, though the saved one stood on plot 7.
  EXPECT_EQ(u.m_nPlot, -1);
  EXPECT_EQ(t.Load(buf.data(), buf.data() + 10), nullptr);
}

class HouseJobTest : public ::testing::Test {
 protected:
  // Jobs take their time step from this global frame time, so each tick is worth 10 ms; TearDown
  // sets it back to 0.
  void SetUp() override { SetFrameDelta(10); }
  void TearDown() override { SetFrameDelta(0); }
  CTestHooks hooks;
};

TEST_F(HouseJobTest, SetAndPercent) {
  CHouseJob j;
  EXPECT_FALSE(j.Set(-1, 1, 0, 1000, 1));
  EXPECT_FALSE(j.Set(0, 0, 0, 1000, 1));
  ASSERT_TRUE(j.Set(4, JOB_CONSTRUCT, 3, 1000, 2));
  EXPECT_FALSE(j.m_bRunning);
  EXPECT_EQ(j.GetPercentDone(), 0);
  j.m_nElapsedMs = 5;
  EXPECT_EQ(j.GetPercentDone(), 1);  // 0.5 rounds up
  EXPECT_DOUBLE_EQ(j.GetPercentExact(), 0.5);
  j.m_nElapsedMs = 1000;
  EXPECT_EQ(j.GetPercentDone(), 100);
  // Full time alone doesn't finish a job: it must be running as well.
  EXPECT_FALSE(j.IsDone());  // not running
  j.m_bRunning = true;
  EXPECT_TRUE(j.IsDone());
}

// The rows fit extra frames added together: sub-state 5 adds 8 and the key 7, so both give 10 * (1
// + 8 + 7) = 160 ms. In sub-state 7 no time passes even with the key.
TEST_F(HouseJobTest, TickSpeedsBySubStateAndDeveloperKey) {
  struct Case {
    int subState;
    bool speedUp;
    int elapsed;
  } cases[] = {{2, false, 10}, {2, true, 80}, {5, false, 90}, {5, true, 160}, {1, false, 0}, {7, true, 0}};
  for (const Case& c : cases) {
    hooks.nSubState = c.subState;
    hooks.bSpeedUp = c.speedUp;
    CHouseJob j;
    j.Set(0, JOB_REPAIR, 0, 5000, 1);
    j.m_bRunning = true;
    j.Tick();
    EXPECT_EQ(j.m_nElapsedMs, c.elapsed) << c.subState << " " << c.speedUp;
  }
  // The loop ends in sub-state 7, where time stands still, so a state in which jobs advance is set
  // before counting.
  hooks.nSubState = 0;
  hooks.bSpeedUp = false;
  CHouseJob t;
  t.Set(0, JOB_UPGRADE, 0, 15, 1);
  EXPECT_FALSE(t.Advance());  // not running
  t.m_bRunning = true;
  EXPECT_FALSE(t.Advance());
  EXPECT_TRUE(t.Advance());
  // Elapsed time may pass the duration: two frames of 10 ms end a 15 ms job at 20, with no cut
  // back to 15.
  EXPECT_EQ(t.m_nElapsedMs, 20);
  EXPECT_TRUE(t.Advance());
  EXPECT_EQ(t.m_nElapsedMs, 20);  // done: no more time added
}

TEST_F(HouseJobTest, SaveOrder) {
  CHouseJob j;
  j.Set(2, JOB_DEMOLISH, 0, 9000, 3);
  j.m_nElapsedMs = 700;
  j.m_bRunning = true;
  std::vector<BYTE> buf(CHouseJob::kSaveInts * 4);
  ASSERT_NE(j.Save(buf.data(), buf.data() + buf.size()), nullptr);
  // Joins the two low bytes of the fifth value: 40 + 35 * 256 = 9000. Swapping duration and
  // elapsed time in Save and Load alike would survive a round trip, so the bytes are checked too.
  EXPECT_EQ(buf[16] | buf[17] << 8, 9000);  // duration before elapsed
  EXPECT_EQ(buf[20] | buf[21] << 8, 700);
  CHouseJob t;
  ASSERT_NE(t.Load(buf.data(), buf.data() + buf.size()), nullptr);
  EXPECT_EQ(t.m_nDurationMs, 9000);
  EXPECT_EQ(t.m_nElapsedMs, 700);
  EXPECT_TRUE(t.m_bRunning);
  buf[4] = 9;  // unknown kind
  EXPECT_EQ(t.Load(buf.data(), buf.data() + buf.size()), nullptr);
}

}  // namespace
