// The level and talk files of the game's content, read from the source tree.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gameplay/houses/HouseTypes.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/people/Talks.h"
#include "gameplay/tutorial/Tutorial.h"
#include "shell/text/LocalText.h"
#include "tests/gameplay/GameplayTestSupport.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

namespace {

class ContentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_rez.AddTree(std::filesystem::path(TESS_SOURCE_DIR) / "assets" / "MAIN"); }
  void SetUp() override {
    void* pData = nullptr;
    int nSize = -1;
    ASSERT_TRUE(s_rez.Load("INFO/lang-english.qxf", &pData, &nSize));
    ASSERT_TRUE(strings.LoadFromBuffer(pData, nSize));
    CRezFileSource::FreeBuffer(pData);
    SetLocalTextSources(&strings, &s_rez);
  }
  void TearDown() override { SetLocalTextSources(nullptr, nullptr); }

  static CMemoryRez s_rez;
  CQorInfo strings;
  CTestHooks hooks;
};
CMemoryRez ContentTest::s_rez;

TEST_F(ContentTest, LevelFilesAgreeWithTheBuiltInLevels) {
  CMemoryRez none;
  for (int n = 1; n <= kCareerLevels; ++n) {
    CLevelMgr withFile, builtIn;
    withFile.SetFileSource(&s_rez);
    builtIn.SetFileSource(&none);
    withFile.Load(n, 0);
    builtIn.Load(n, 0);
    EXPECT_EQ(std::memcmp(&withFile.GetInfo(), &builtIn.GetInfo(), sizeof(LevelInfo)), 0) << "level " << n;
    char sName[64];
    CLevelMgr::MakeLevelFileName(sName, sizeof(sName), n);
    EXPECT_TRUE(s_rez.Load(sName, nullptr, nullptr)) << sName;
  }
}

TEST_F(ContentTest, EveryLevelLoadsItsTalkBooks) {
  CLevelMgr lm;
  lm.SetFileSource(&s_rez);
  for (int nMode = 0; nMode <= 1; ++nMode) {
    for (int n = 1; n <= (nMode ? kCasualTowns : kCareerLevels); ++n) {
      lm.Load(n, nMode);
      CTalkLibrary lib;
      ASSERT_TRUE(lib.Load(n, lm.GetInfo().hood, lm.GetInfo().mayor)) << n;
      for (const char* s : {"Intro", "Pass", "Fail", "LevelPerfect", "EndlessIntro", "Worker_CantBuyWorkers"})
        EXPECT_NE(lib.FindNextLine(s), nullptr) << s << " in level " << n;
      if (nMode == 0 && lm.IsLastLevelOfCity()) {
        EXPECT_NE(lib.FindTalk("Gift"), nullptr) << n;
      }
      EXPECT_STRNE(lm.GetTitle(), "");
      // Every talk the code and the tutorial can ask for in this level.
      std::vector<std::string> names = CTutorial::GetTalkNames(n, nMode);
      for (const char* s : {"EarningsAdd", "NewGoal1", "NewGoal2", "NewGoal3", "NewGoal4", "Worker_GeneralButtonHelp",
                            "Worker_GeneralButtonHelp2", nMode ? "PassEndless" : "Pass"})
        names.push_back(s);
      for (const std::string& s : names)
        EXPECT_NE(lib.FindTalk(s.c_str()), nullptr) << s << " missing in " << (nMode ? "town " : "level ") << n;
    }
  }
  CTalkLibrary globe;
  ASSERT_TRUE(globe.Load(1, 1, 9));
  EXPECT_NE(globe.FindTalk("Glober_NewGame_0"), nullptr);
}

// A talk file with more talks than a book holds would lose the rest.
TEST_F(ContentTest, NoTalkFileHoldsMoreTalksThanABook) {
  namespace fs = std::filesystem;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(TESS_SOURCE_DIR) / "assets" / "MAIN" / "Talks")) {
    if (!e.is_regular_file()) continue;
    std::ifstream f(e.path());
    int nTalks = 0;
    for (std::string line; std::getline(f, line);) nTalks += !line.empty() && line[0] == '[';
    EXPECT_LE(nTalks, CTalkBook::kMaxTalks) << e.path();
  }
}

TEST_F(ContentTest, TextsOfHouseTypesAndCities) {
  InitHouseTypeTexts();
  EXPECT_STREQ(GetHouseTypeName(1), "Rambler");
  EXPECT_STREQ(GetHouseTypePluralName(18), "Cost-Marts");
  EXPECT_EQ(GetUpgradeName(24), "Go-Kart Track");
  EXPECT_EQ(GetUpgradeName(0), "Upgrade");
  CLevelMgr lm;
  CMemoryRez none;
  lm.SetFileSource(&none);
  lm.Load(2, 0);
  EXPECT_STREQ(lm.GetTitle(), "MAPLE HOLLOW - Tutorial 2");
  lm.Load(35, 0);
  EXPECT_STREQ(lm.GetTitle(), "STARFALL POINT - Level 35");
}

}  // namespace

#include "gameplay/GameplayInstall.h"
#include "shell/logics/Logics.h"
#include "zuv32/libs/Sprites/Logic.h"

namespace {

TEST(GameplayInstall, RegistersTheGameplaysLogicSets) {
  InstallGameplayHooks();
  InstallGameplayHooks();  // once is enough; a second install adds nothing
  CEngineLinks links;
  CLogicMgr logics;
  links.m_pLogicMgr = &logics;
  ASSERT_TRUE(AddLogics(&links));
  for (const char* sName : {"HouseJobLogic", "PlotGlowLogic", "GoalMiniBarLogic", "BarTabHeaderLogic", "SignLogic",
                            "MailDialogLogic", "TipArrowLogic", "PersonLogic", "FireworksBallLogic"})
    EXPECT_NE(logics.FindLogic(sName), nullptr) << sName;
  const size_t n = logics.GetCount();
  InstallGameplayHooks();
  CLogicMgr again;
  links.m_pLogicMgr = &again;
  ASSERT_TRUE(AddLogics(&links));
  EXPECT_EQ(again.GetCount(), n);
}

}  // namespace
