/*
 * Checks how a level number and mode turn into a level record: Load(level, mode) takes mode 0 for
 * career and 1 for casual towns, starts from built-in values and, in career, lets a level file
 * override them. The fixture serves files from memory, and that store is empty until a test adds
 * to it, so a test can compare a level before and after its file exists. Titles and city names go
 * through text sources shared outside the manager, which the fixture sets before each test and
 * clears after it. The last test uses the shared level manager and current user instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/core/Amounts.h"
#include "gameplay/levels/LevelMgr.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/text/LocalText.h"
#include "shell/users/UserList.h"
#include "tests/gameplay/GameplayTestSupport.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

namespace {

// Only cities 1 and 2 have a name here. The title test relies on that gap to see what a city
// without text gives.
const char kStrings[] =
    "[string]\nID=QXS_LEVELMGR_CITY_1\nVAL=Harbour Vale\n"
    "[string]\nID=QXS_LEVELMGR_CITY_2\nVAL=Millbrook\n"
    "[string]\nID=QXS_LEVELMGR_TITLE_CASUAL\nVAL=%s town\n"
    "[string]\nID=QXS_LEVELMGR_TITLE_TUTORIAL\nVAL=%s tutorial %i\n"
    "[string]\nID=QXS_LEVELMGR_TITLE_CAREER\nVAL=%s level %i\n";

class LevelMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size minus one leaves out the literal's closing zero, so the parser is given text alone.
    ASSERT_TRUE(strings.LoadFromBuffer(kStrings, sizeof(kStrings) - 1));
    SetLocalTextSources(&strings, &rez);
    lm.SetFileSource(&rez);
  }
  // The sources are raw pointers to this fixture's members, so they have to be cleared before the
  // members are destroyed.
  void TearDown() override { SetLocalTextSources(nullptr, nullptr); }
  CQorInfo strings;
  CMemoryRez rez;
  CTestHooks hooks;
  CLevelMgr lm;
};

TEST_F(LevelMgrTest, CareerLevelWithoutFile) {
  lm.Load(5, 0);
  const LevelInfo& i = lm.GetInfo();
  EXPECT_EQ(i.level, 5);
  EXPECT_EQ(i.LevelTimeSecs, 300);
  EXPECT_EQ(i.LevelExpertTimeSecs, 150);
  EXPECT_EQ(i.seed, 1986);
  EXPECT_EQ(i.DamageFirstTimeSecs, 15);
  // The expectation calls LerpClamped instead of stating a number, so this pins the arguments (1
  // to 35, 45 to 30, at level 5) and not the rounding.
  EXPECT_EQ(i.DamageGameIntervalSecs, LerpClamped(1, 35, 45, 30, 5));
  EXPECT_EQ(i.SellFirstTimeSecs, LerpClamped(1, 35, 45, 30, 5));
  EXPECT_EQ(i.TaxesHouseIntervalSecs, LerpClamped(1, 35, 180, 90, 5));
  EXPECT_STREQ(i.houseModelSet, "Normal");
  EXPECT_STREQ(i.mapPicture, "Level05");
  EXPECT_STREQ(i.layoutFile, "Level05");
  EXPECT_EQ(i.PlayerStartMoney, 25000);
  EXPECT_EQ(i.startBlueprints, 2);
  EXPECT_EQ(i.mayor, 2);
  EXPECT_EQ(i.city, 2);
  EXPECT_EQ(i.hood, 2);
  int t, d1, d2;
  // Goals are counted from 0 and there are four slots. An unused slot still returns true with type
  // 0, as slot 3 does below, so success does not mean that a goal is set; index 4 is out of range
  // and returns false.
  ASSERT_TRUE(lm.GetGoal(1, t, d1, d2));
  EXPECT_EQ(std::vector<int>({t, d1, d2}), std::vector<int>({9, 6000, 0}));
  ASSERT_TRUE(lm.GetGoal(3, t, d1, d2));
  EXPECT_EQ(t, 0);
  EXPECT_FALSE(lm.GetGoal(4, t, d1, d2));
  lm.Load(10, 0);
  EXPECT_EQ(lm.GetInfo().LevelExpertTimeSecs, 450);
}

TEST_F(LevelMgrTest, LevelsBeyondTheTablesGetOnlyDefaults) {
  // Career ends at level 35, so 36 is the first number the tables do not cover. Table values stay
  // 0 or empty, while general defaults such as the 30 s below still apply.
  lm.Load(36, 0);
  const LevelInfo& i = lm.GetInfo();
  EXPECT_EQ(i.LevelTimeSecs, 0);
  EXPECT_EQ(i.city, 0);
  EXPECT_STREQ(i.mapPicture, "");
  EXPECT_EQ(i.DamageFirstTimeSecs, 30);
  EXPECT_EQ(i.TaxesCompoundIntervalSecs, 15);
  rez.Add("MAPS_LEVELS_CAREER36.QXF", "[Goals]\nLevelTimeSecs=400\nGoal1_Type=Money\nGoal1_Data1=5000\n");
  lm.Load(36, 0);
  EXPECT_EQ(lm.GetInfo().LevelTimeSecs, 400);
  EXPECT_EQ(lm.GetInfo().LevelExpertTimeSecs, 0);  // defaults come before the file
  EXPECT_EQ(lm.GetInfo().goals[0].type, 1);
  // The level number is held within 1 to 999: 0 becomes 1 and 5000 becomes 999.
  lm.Load(0, 0);
  EXPECT_EQ(lm.GetLevel(), 1);
  lm.Load(5000, 1);
  EXPECT_EQ(lm.GetLevel(), 999);
}

TEST_F(LevelMgrTest, CasualTowns) {
  lm.Load(3, 1);
  const LevelInfo& i = lm.GetInfo();
  EXPECT_EQ(i.LevelTimeSecs, 600);
  EXPECT_EQ(i.seed, 1783);
  EXPECT_STREQ(i.mapPicture, "Level17");
  EXPECT_STREQ(i.plotsFile, "Level17");
  EXPECT_STREQ(i.layoutFile, "Endless3");
  EXPECT_EQ(i.goals[0].type, 1);
  EXPECT_EQ(i.goals[0].data1, 5000000);
  EXPECT_EQ(i.SellFirstTimeSecs, 30);
  // Casual values run over towns 1 to 6, not over levels 1 to 35, and end at 20 instead of 30.
  EXPECT_EQ(i.DamageGameIntervalSecs, LerpClamped(1, 6, 45, 20, 3));
  EXPECT_EQ(i.hood, 1);
  EXPECT_EQ(i.mayor, 5);
  // Casual towns never read a level file.
  rez.Add("MAPS_LEVELS_CAREER03.QXF", "[Goals]\nLevelTimeSecs=50\n");
  lm.Load(3, 1);
  EXPECT_EQ(lm.GetInfo().LevelTimeSecs, 600);
  // Career level 3 is a tutorial, so the mode has to be tested as well as the number.
  EXPECT_FALSE(lm.IsTutorialLevel());
}

TEST_F(LevelMgrTest, LevelFileOverridesAndBounds) {
  // The slashed name must be found just like the underscored names in the other tests.
  rez.Add("MAPS/LEVELS/CAREER07.QXF",
          "[Goals]\nLevelTimeSecs=420\nDamageFirstTimeSecs=12\nPlayerStartMoney=999999999\n"
          "PlayerStartWorkers=-4\nGoal1_Type=Sell\nGoal1_Data1=3\nGoal2_Type=nonsense\nGoal2_Data1=99\n"
          "Goal4_Type= upgrade2 \nGoal4_Data2=4\n[Triggers]\nTriggerGoal1_Type=Money\n");
  lm.Load(7, 0);
  const LevelInfo& i = lm.GetInfo();
  EXPECT_EQ(i.LevelTimeSecs, 420);
  EXPECT_EQ(i.LevelExpertTimeSecs, 150);  // from the table's 300 s
  EXPECT_EQ(i.DamageFirstTimeSecs, 12);
  // Numbers from a file are bounded, not refused: 999999999 is cut to 99999999, and the -4 workers
  // become 0.
  EXPECT_EQ(i.PlayerStartMoney, 99999999);
  EXPECT_EQ(i.PlayerStartWorkers, 0);
  EXPECT_EQ(std::vector<int>({i.goals[0].type, i.goals[0].data1, i.goals[0].data2}), std::vector<int>({7, 3, 0}));
  // An unknown type word does not discard the slot: the type reads 2, and data1 still takes the
  // file's 99.
  EXPECT_EQ(std::vector<int>({i.goals[1].type, i.goals[1].data1}), std::vector<int>({2, 99}));
  // The type word is matched despite its lower case and the blanks around it.
  EXPECT_EQ(std::vector<int>({i.goals[3].type, i.goals[3].data2}), std::vector<int>({102, 4}));
  // A broken file changes nothing.
  rez.Add("MAPS_LEVELS_CAREER08.QXF", std::string("\0\0\0", 3));
  // The three zero bytes were given with an explicit length, because a plain literal would end at
  // the first zero and make an empty file.
  lm.Load(8, 0);
  EXPECT_EQ(lm.GetInfo().LevelTimeSecs, 300);
}

TEST_F(LevelMgrTest, CityNeighbours) {
  // The next value is the first level of the following city and prev is the last level of the one
  // before, with -1 for none. Level 4 lies in the city of levels 4 to 6, so next is 7 and prev is
  // 3.
  struct Case {
    int level;
    bool last;
    int next, prev;
  } cases[] = {{1, false, 4, -1},  {3, true, 4, -1},    {4, false, 7, 3},    {6, true, 7, 3},
               {25, true, 26, 20}, {31, false, -1, 30}, {34, false, -1, 30}, {35, true, -1, 30}};
  for (const Case& c : cases) {
    lm.Load(c.level, 0);
    EXPECT_EQ(lm.IsLastLevelOfCity(), c.last) << c.level;
    EXPECT_EQ(lm.GetNextCityLevel(), c.next) << c.level;
    EXPECT_EQ(lm.GetPrevCityLevel(), c.prev) << c.level;
    EXPECT_EQ(lm.IsTutorialLevel(), c.level <= 3) << c.level;
  }
  // The same number 3 ends a city in career, but casual towns have no neighbours.
  lm.Load(3, 1);
  EXPECT_FALSE(lm.IsLastLevelOfCity());
  EXPECT_EQ(lm.GetNextCityLevel(), -1);
  EXPECT_EQ(lm.GetPrevCityLevel(), -1);
}

TEST_F(LevelMgrTest, TitlesAndCityNames) {
  lm.Load(2, 0);
  EXPECT_STREQ(lm.GetTitle(), "HARBOUR VALE tutorial 2");
  lm.Load(4, 0);
  EXPECT_STREQ(lm.GetTitle(), "MILLBROOK level 4");
  EXPECT_STREQ(lm.GetCityName(false), "Millbrook");
  // With English off, asking for the name with true keeps its mixed case, while the English title
  // above has it in capitals.
  hooks.SetEnglish(false);
  EXPECT_STREQ(lm.GetCityName(true), "Millbrook");
  lm.Load(1, 1);  // casual town 1 lies in city 3: no text here
  EXPECT_STREQ(lm.GetCityName(true), "");
  EXPECT_STREQ(lm.GetTitle(), " town");
  lm.Load(36, 0);
  EXPECT_STREQ(lm.GetCityName(true), "");
}

// The block is 640 bytes: level at byte 0, mode at byte 4, then the record from byte 8. The first
// name starts at 52, which is the two leading integers plus eleven of the record, 13 times 4
// bytes.
TEST_F(LevelMgrTest, SaveBlock) {
  lm.Load(12, 0);
  std::vector<BYTE> buf(CLevelMgr::kSaveSize);
  ASSERT_EQ(lm.Save(buf.data(), buf.data() + buf.size()), buf.data() + 640);
  EXPECT_EQ(buf[0], 12);
  EXPECT_EQ(buf[8], 12);                                                // record's level number
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&buf[52])), "Normal");  // first name after 13 int32
  CLevelMgr t;
  ASSERT_EQ(t.Load(buf.data(), buf.data() + buf.size()), buf.data() + 640);
  EXPECT_EQ(t.GetLevel(), 12);
  EXPECT_STREQ(t.GetInfo().layoutFile, "Level12");
  EXPECT_EQ(t.GetInfo().goals[2].data1, 250000);
  EXPECT_EQ(t.GetInfo().hood, 2);
  // One byte less than the full block is refused.
  EXPECT_EQ(t.Load(buf.data(), buf.data() + 639), nullptr);
  buf[4] = 7;  // mode
  EXPECT_EQ(t.Load(buf.data(), buf.data() + buf.size()), nullptr);
  EXPECT_EQ(lm.Save(buf.data(), buf.data() + 100), nullptr);
}

}  // namespace

// One rule for the career earnings: a career level from 4 on adds what it is
// given up to the cap, before adding; a casual town and the first three
// career levels add nothing; a value at or above the cap stays as it is.
TEST(CareerEarnings, CountFromCareerLevelFourUpToTheCap) {
  struct Case {
    int level, mode;
    int64_t before, amount, after;
  } const cases[] = {
      {4, 0, 100, 50, 150},
      {3, 0, 100, 50, 100},
      {4, 1, 100, 50, 100},
      {35, 0, kCareerEarningsCap - 10, 50, kCareerEarningsCap},
      {35, 0, kCareerEarningsCap + 5, 50, kCareerEarningsCap + 5},
      {12, 0, 100, -50, 100},
  };
  // This user is shared with other tests, so a copy is kept and written back at the end.
  CUser& user = GetUserList().GetCurrentUser();
  const CUser saved = user;
  CMemoryRez none;
  GetLevelMgr().SetFileSource(&none);
  for (const Case& c : cases) {
    GetLevelMgr().Load(c.level, c.mode);
    // The rule takes no arguments: it reads the level and mode just loaded into the shared level
    // manager, so Load has to come first.
    EXPECT_EQ(CountsCareerEarnings(), c.mode == 0 && c.level >= kFirstEarningsLevel) << c.level;
    user.m_nCareerEarnings = c.before;
    // The return value is what was really added. At 10 below the cap, a gift of 50 returns 10; at
    // 5 above it, the result is 0 and the total is not pulled down.
    EXPECT_EQ(AddCareerEarnings(c.amount), c.after - c.before) << c.level << " " << c.before;
    EXPECT_EQ(user.m_nCareerEarnings, c.after) << c.level << " " << c.before;
  }
  // The source is a local object, so the shared manager must let go of it before this function
  // returns.
  GetLevelMgr().SetFileSource(nullptr);
  user = saved;
}
