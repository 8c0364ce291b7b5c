/*
 * Tests the level goals on small built towns: making a goal from its kind, checking its data, its
 * texts, its evaluation, and the shared goal list that ticks goals off. Single goals are made
 * outside the list to test text and evaluation, while list tests go through Add, then
 * SetupTriggers where needed, then Check. Check is what turns a change in money, houses or stats
 * into a completed or revealed goal. The last tests save the list, load it back and feed it
 * damaged data.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "gameplay/houses/HouseTypes.h"
#include "shell/text/LocalText.h"
#include "tests/gameplay/map/TownTestSupport.h"
#include "tests/support/PlayedSounds.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

namespace {

// Adds the real English texts to the town fixture, so the tests compare whole sentences as the
// player reads them.
class GoalsTest : public TownTest {
 protected:
  void SetUp() override {
    TownTest::SetUp();
    std::ifstream f(std::filesystem::path(TESS_SOURCE_DIR) / "assets/MAIN/INFO/lang-english.qxf", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string s = ss.str();
    ASSERT_TRUE(strings.LoadFromBuffer(s.data(), static_cast<int>(s.size())));
    // The text code is given the addresses of fixture members, so TearDown has to take them back
    // before the fixture is destroyed.
    SetLocalTextSources(&strings, &rez);
    InitHouseTypeTexts();
    // The manager is shared by all tests, and goals left by an earlier one would take up places in
    // the list.
    GetGoalMgr().Clear();
  }
  void TearDown() override {
    SetLocalTextSources(nullptr, nullptr);
    TownTest::TearDown();
  }
  // Makes a goal that belongs to no list. EXPECT is used because ASSERT cannot return from a
  // function with a result, so after a failure the caller may get a null pointer.
  static std::unique_ptr<CGoalBase> Make(int nKind, int d1, int d2) {
    std::unique_ptr<CGoalBase> p(CGoalMgr::CreateGoal(nKind));
    EXPECT_TRUE(p && CGoalMgr::SetGoalData(p.get(), nKind, d1, d2)) << nKind;
    return p;
  }
  static std::string Long(const CGoalBase& g) {
    std::string s;
    return g.GetText(s) ? s : "<none>";
  }
  static std::string Short(const CGoalBase& g) {
    std::string s;
    return g.GetShortText(s) ? s : "<none>";
  }
  CQorInfo strings;
  CGoalMgr& goals = GetGoalMgr();
};

TEST_F(GoalsTest, KindNames) {
  // Names match as a whole, in upper or lower case and with blanks around them; "PRIMES" fails
  // although it begins with a valid name.
  EXPECT_EQ(GoalKindFromName("PRIME"), 10);
  EXPECT_EQ(GoalKindFromName("Upgrade3"), 103);
  EXPECT_EQ(GoalKindFromName(" UPGRADE3 "), 103);
  EXPECT_EQ(GoalKindFromName("PRIMES"), -1);
  EXPECT_EQ(GoalKindFromName(nullptr), -1);
}

TEST_F(GoalsTest, FactoryAndDataChecks) {
  for (int k : {0, 1, 14, 15, 21, 101, 104}) {
    std::unique_ptr<CGoalBase> p(CGoalMgr::CreateGoal(k));
    ASSERT_NE(p, nullptr) << k;
    // Kinds 101 to 104 are variants of one type, 15; the number above 100 ends up in data3.
    EXPECT_EQ(p->GetType(), k > 100 ? 15 : k);
    EXPECT_FALSE(p->complete);
  }
  for (int k : {-1, 22, 100, 105}) EXPECT_EQ(CGoalMgr::CreateGoal(k), nullptr) << k;

  // The limits depend on the kind: kinds 1 and 4 refuse -1, while 5 and 18 accept negative values.
  // Kind 15 can be created, but data for it is refused without a variant.
  struct Case {
    int kind, d1, d2;
    bool ok;
  } cases[] = {
      {1, -1, 0, false}, {1, 0, 0, true},   {2, 19, 1, false}, {2, 3, 0, false},  {13, 18, 1, true},
      {4, -1, 0, false}, {5, -7, 99, true}, {18, -2, 0, true}, {15, 1, 1, false}, {17, 5, 5, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CGoalBase> p(CGoalMgr::CreateGoal(c.kind));
    EXPECT_EQ(CGoalMgr::SetGoalData(p.get(), c.kind, c.d1, c.d2), c.ok) << c.kind << " " << c.d1;
  }
  std::unique_ptr<CGoalBase> up(CGoalMgr::CreateGoal(103));
  ASSERT_TRUE(CGoalMgr::SetGoalData(up.get(), 103, 3, 4));
  // 103 - 100 = 3 stars.
  EXPECT_EQ(up->data3, 3);
  std::unique_ptr<CGoalBase> money(CGoalMgr::CreateGoal(1));
  EXPECT_FALSE(CGoalMgr::SetGoalData(money.get(), 2, 1, 1));  // data of another kind
}

TEST_F(GoalsTest, AddKeepsTheListWithoutGaps) {
  // Adding kind 0 succeeds but takes no place, so the four calls leave two goals, and kind 9 is at
  // index 1.
  ASSERT_TRUE(goals.Add(0, 0, 0));
  ASSERT_TRUE(goals.Add(2, 4, 3));
  ASSERT_TRUE(goals.Add(0, 0, 0));
  ASSERT_TRUE(goals.Add(9, 10000, 0));
  EXPECT_EQ(goals.GetCount(), 2);
  EXPECT_EQ(goals.GetGoal(1)->GetType(), GOAL_RENT);
  EXPECT_FALSE(goals.Add(15, 1, 1));
  EXPECT_FALSE(goals.Add(2, 40, 1));
  // The two refused goals above left nothing behind, so this one gets index 2.
  ASSERT_TRUE(goals.Add(103, 3, 4));
  EXPECT_EQ(goals.GetGoal(2)->data3, 3);
  // The fourth goal fills the list.
  ASSERT_TRUE(goals.Add(1, 5, 0));
  EXPECT_FALSE(goals.Add(1, 5, 0));  // full
  EXPECT_EQ(goals.IndexOf(goals.GetGoal(3)), 3);
  EXPECT_TRUE(goals.HasKind(GOAL_UPGRADE));
}

TEST_F(GoalsTest, HouseTextsCountWhatIsMissing) {
  // Six plots with one Tudor of the player's, so a goal of three still lacks two.
  ASSERT_TRUE(Build(6, {{3, 1}}, {}));
  auto g = Make(GOAL_HOUSE, 3, 3);
  EXPECT_EQ(Long(*g), "Own 3 Tudors (2 more needed)");
  EXPECT_EQ(Short(*g), "3 Tudors");
  // Takes the only Tudor away from the player. With none owned, the text drops the missing count.
  Find(3, 1)->m_House.ChangeOwner(0);
  EXPECT_EQ(Long(*g), "Own 3 Tudors");  // nothing achieved yet
  EXPECT_EQ(Long(*Make(GOAL_HOUSE, 3, 1)), "Own 1 Tudor");
  EXPECT_EQ(Long(*Make(GOAL_BLUEPRINT, 3, 0)), "Buy the Tudor blueprint");
  EXPECT_EQ(Long(*Make(GOAL_TUTORIAL, 1, 2)), "Construct a Colonial");
  EXPECT_EQ(Long(*Make(GOAL_TUTORIAL, 1, 0)), "Construct a house");
  EXPECT_EQ(Long(*Make(GOAL_TUTORIAL, 7, 0)), "<none>");
  EXPECT_EQ(Long(*Make(GOAL_NONE, 0, 0)), "None");
}

TEST_F(GoalsTest, UpgradeGoal) {
  ASSERT_TRUE(Build(4, {{3, 3}, {4, 1}}, {}));
  auto g = Make(103, 3, 3);
  EXPECT_EQ(Long(*g), "Own 3 Tudors upgraded with three stars");
  EXPECT_EQ(Short(*g), "3 three-star Tudors");
  // Three upgrades on every house give each the three stars; calling it on the other type does no
  // harm to the goal.
  for (int i = 0; i < map.GetPlotCount(); ++i)
    for (int k = 0; k < 3; ++k) map.GetPlot(i)->m_House.MarkNextUpgradeDone();
  EXPECT_TRUE(g->Evaluate());
  // One of the Tudors built again, without its stars (the town's order is random).
  CMapPlot* tudor = Find(3, 1);
  ASSERT_NE(tudor, nullptr);
  tudor->m_House.Set(tudor->m_nIndex, 3, 1);
  EXPECT_FALSE(g->Evaluate());
}

TEST_F(GoalsTest, FullAndEmpty) {
  // Type 0 stands for an empty plot here: two empty plots and one house, hence two more needed.
  ASSERT_TRUE(Build(3, {{0, 2}, {1, 1}}, {}));
  auto full = Make(GOAL_FULL, 0, 0);
  EXPECT_EQ(Long(*full), "No empty plots in the neighborhood (2 more needed)");
  EXPECT_EQ(Short(*full), "No empty plots");
  auto empty = Make(GOAL_EMPTY, 2, 0);
  EXPECT_TRUE(empty->Evaluate());
  // Leaves one truly empty plot where the goal wants two.
  Find(0, 1)->m_Job.Set(Find(0, 1)->m_nIndex, JOB_CONSTRUCT, 1, 1000, 1);
  EXPECT_FALSE(empty->Evaluate());  // under construction is not empty
  EXPECT_EQ(Long(*empty), "Clear 2 plots");
  for (int i = 0; i < 3; ++i) map.GetPlot(i)->m_House.Set(i, 1, 1);
  // A house about to be torn down does not count as filling its plot, until the job is cleared.
  map.GetPlot(0)->m_Job.Set(0, JOB_DEMOLISH, 0, 1000, 1);
  EXPECT_FALSE(full->Evaluate());
  map.GetPlot(0)->m_Job.Clear();
  EXPECT_TRUE(full->Evaluate());
}

TEST_F(GoalsTest, DonateCountsEveryOwner) {
  // One house belongs to the player and one to someone else; both count once they are donated.
  ASSERT_TRUE(Build(2, {{7, 1}}, {{7, 1}}));
  for (int i = 0; i < 2; ++i) map.GetPlot(i)->m_House.m_bDonated = true;
  EXPECT_TRUE(Make(GOAL_DONATE, 2, 0)->Evaluate());
}

TEST_F(GoalsTest, MoneyTicksAndUnticks) {
  ASSERT_TRUE(goals.Add(GOAL_MONEY, 1000, 0));
  CGoalBase* g = goals.GetGoal(0);
  EXPECT_EQ(Long(*g), "Have $1,000 in cash");
  CPlayedSounds played({"GAME_BAR_GOALCHECK", "GAME_BAR_GOALUNCHECK"});
  ASSERT_TRUE(played.IsReady());
  // Exactly the target is enough. The goal itself changes only in Check, not when the money
  // arrives.
  Res().AddMoney(1000);
  goals.Check();
  EXPECT_TRUE(g->IsComplete());
  EXPECT_EQ(played.Starts("GAME_BAR_GOALCHECK"), 1);
  EXPECT_NE(goals.GetMiniLabel().find("\xE2\x97\x8F $1,000 cash"), std::string::npos);
  EXPECT_EQ(goals.GetMiniLabel().rfind("Goals:    ", 0), 0u);
  EXPECT_TRUE(goals.AllComplete());
  // 999 is below the target again, so a completed goal can be lost. With bar page 1 open, the
  // change also rebuilds the bar once.
  Res().SpendMoney(1);
  hooks.nBarPage = 1;
  goals.Check();
  EXPECT_FALSE(g->IsComplete());
  EXPECT_EQ(played.Starts("GAME_BAR_GOALUNCHECK"), 1);
  EXPECT_EQ(hooks.nRebuilds, 1);
  // In this sub-state Check leaves the goals alone, so the goal stays open although the money is
  // back to 1000.
  hooks.nSubState = 3;
  Res().AddMoney(1);
  goals.Check();
  EXPECT_FALSE(g->IsComplete());
  goals.m_bForceComplete = true;
  EXPECT_TRUE(goals.AllComplete());
  // With both flags set, the one that forces incomplete wins.
  goals.m_bForceIncomplete = true;
  EXPECT_FALSE(goals.AllComplete());
}

TEST_F(GoalsTest, EmptyListIsComplete) {
  EXPECT_TRUE(goals.AllComplete());
  ASSERT_TRUE(goals.Add(GOAL_RENT, 5000, 0));
  EXPECT_FALSE(goals.AllComplete());
  // The only open goal is the rent goal, which this query leaves out.
  EXPECT_TRUE(goals.AllCompleteExceptRent());
}

TEST_F(GoalsTest, LevelLabels) {
  LoadLevel(1, 0);
  ASSERT_TRUE(goals.Add(GOAL_CONSTRUCT, 2, 0));
  EXPECT_EQ(Long(*goals.GetGoal(0)), "Build 2 homes of your own");
  // The level's label belongs to a place in the list, so a goal outside it gets the general text.
  EXPECT_EQ(Long(*Make(GOAL_CONSTRUCT, 2, 0)), "Construct 2 houses");  // not listed: no label
  GetLevelStats().Add(PLAYSTAT_CONSTRUCTIONS, 1);
  EXPECT_EQ(Long(*goals.GetGoal(0)), "Build 2 homes of your own (1 more needed)");
}

TEST_F(GoalsTest, TriggersHideGoalsUntilTheMayorSpeaks) {
  LoadLevel(12, 0);
  rez.Add("MAPS_LEVELS_CAREER12.QXF",
          "[Triggers]\nTriggerGoal2_Type=MONEY\nTriggerGoal2_Data1=500\nTriggerGoal1_Type=PRIMES\n");
  // Takes no place, so goal 1 is MONEY and goal 2 is SELL. TriggerGoal2 therefore hides SELL,
  // while the unknown name PRIMES leaves MONEY visible.
  ASSERT_TRUE(goals.Add(0, 0, 0));
  ASSERT_TRUE(goals.Add(GOAL_MONEY, 100, 0));
  ASSERT_TRUE(goals.Add(GOAL_SELL, 1, 0));
  ASSERT_TRUE(goals.SetupTriggers());
  EXPECT_FALSE(goals.GetGoal(0)->hidden);
  ASSERT_TRUE(goals.GetGoal(1)->hidden);
  // The trigger is met, but a goal is shown only when the mayor accepts the line announcing it.
  // Until then it also stays out of the mini label.
  stage.bMayorTakes = false;
  Res().AddMoney(500);
  goals.Check();
  EXPECT_TRUE(goals.GetGoal(1)->GetTrigger()->IsComplete());
  EXPECT_TRUE(goals.GetGoal(1)->hidden);  // the mayor is busy
  EXPECT_EQ(stage.said.back(), "NewGoal2");
  EXPECT_NE(goals.GetMiniLabel().find("cash"), std::string::npos);
  EXPECT_EQ(goals.GetMiniLabel().find("Sell"), std::string::npos);
  stage.bMayorTakes = true;
  // The next Check offers the line again, so a refusal only delays the goal.
  goals.Check();
  EXPECT_FALSE(goals.GetGoal(1)->hidden);

  rez.Add("MAPS_LEVELS_CAREER12.QXF", "[Triggers]\nTriggerGoal1_Type=NONE\n");
  goals.Clear();
  ASSERT_TRUE(goals.Add(GOAL_MONEY, 100, 0));
  ASSERT_TRUE(goals.Add(GOAL_SELL, 1, 0));
  ASSERT_TRUE(goals.SetupTriggers());
  goals.Check();
  EXPECT_TRUE(goals.GetGoal(0)->hidden);  // a NONE trigger is never met
  // Completes SELL, the one visible goal.
  GetLevelStats().Add(PLAYSTAT_HOUSES_SOLD, 1);
  stage.FreeMayor();  // his last line is over
  goals.Check();
  EXPECT_FALSE(goals.GetGoal(0)->hidden);  // every visible goal is complete

  LoadLevel(1, 1);
  EXPECT_FALSE(goals.SetupTriggers());
}

TEST_F(GoalsTest, SaveAndLoadWithTriggers) {
  rez.Add("MAPS_LEVELS_CAREER12.QXF",
          "[Triggers]\nTriggerGoal1_Type=upgrade2\nTriggerGoal1_Data1=2\nTriggerGoal1_Data2=3\n");
  ASSERT_TRUE(goals.Add(GOAL_HOUSE, 4, 2));
  ASSERT_TRUE(goals.Add(GOAL_FULL, 0, 0));
  ASSERT_TRUE(goals.SetupTriggers());
  // State that only a correct load can bring back, as Clear drops it before the reload.
  goals.GetGoal(1)->complete = true;
  goals.m_bForceIncomplete = true;
  std::vector<BYTE> buf(1000);
  BYTE* pEnd = goals.Save(buf.data(), buf.data() + buf.size());
  ASSERT_NE(pEnd, nullptr);
  const size_t n = pEnd - buf.data();
  // count, cursor, 2 flags; HOUSE: kind, 3 flags, trigger kind, trigger (3 flags + 3 data), 2 data; FULL: kind, 3
  // flags.
  EXPECT_EQ(n, 4u * (4 + 1 + 3 + 1 + 6 + 2 + 1 + 3));
  EXPECT_EQ(goals.Save(buf.data(), buf.data() + n - 1), nullptr);

  goals.Clear();
  ASSERT_EQ(goals.Load(buf.data(), buf.data() + n), buf.data() + n);
  ASSERT_EQ(goals.GetCount(), 2);
  EXPECT_TRUE(goals.m_bForceIncomplete);
  EXPECT_TRUE(goals.GetGoal(0)->hidden);
  ASSERT_NE(goals.GetGoal(0)->GetTrigger(), nullptr);
  // The trigger was named upgrade2, so its variant has to survive the round trip as well.
  EXPECT_EQ(goals.GetGoal(0)->GetTrigger()->data3, 2);
  EXPECT_EQ(goals.GetGoal(0)->data2, 2);
  EXPECT_TRUE(goals.GetGoal(1)->complete);
  EXPECT_EQ(goals.Load(buf.data(), buf.data() + n - 1), nullptr);
  // A load that runs out of data must leave the present list as it was.
  EXPECT_EQ(goals.GetCount(), 2);
  // A chain of triggers inside triggers is refused, not followed.
  std::vector<BYTE> chain;
  // Appends a value in four bytes, lowest byte first.
  auto put = [&chain](int32_t n) {
    for (int k = 0; k < 4; ++k) chain.push_back(static_cast<BYTE>(n >> (8 * k)));
  };
  // The header says one goal. Each round then gives three flags, the last of them announcing a
  // trigger, and that trigger's kind, so every trigger claims to hold another.
  for (int32_t n : {1, 0, 0, 0, static_cast<int>(GOAL_MONEY)}) put(n);
  for (int i = 0; i < 1000; ++i)
    for (int32_t n : {0, 0, 1, static_cast<int>(GOAL_MONEY)}) put(n);
  EXPECT_EQ(goals.Load(chain.data(), chain.data() + chain.size()), nullptr);
  // The header's four values take 16 bytes, so this is the low byte of the first goal's kind.
  buf[16] = 99;  // unknown kind
  EXPECT_EQ(goals.Load(buf.data(), buf.data() + n), nullptr);
}

}  // namespace
