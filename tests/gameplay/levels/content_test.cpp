// The level and talk files of the game's content, read from the source tree.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/gameplay/GameplayTestSupport.h"
#include "gameplay/houses/HouseTypes.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/people/Talks.h"
#include "shell/text/LocalText.h"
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
    }
  }
  CTalkLibrary globe;
  ASSERT_TRUE(globe.Load(1, 1, 9));
  EXPECT_NE(globe.FindTalk("Glober_NewGame_0"), nullptr);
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
#include "shell/gamemgr/GameMgr.h"

namespace {

TEST(GameplayInstall, FillsTheHouseDataStepOnlyWhenEmpty) {
  GameHooks& h = GetGameHooks();
  auto saved = h.initHouseData;
  int nCalls = 0;
  h.initHouseData = [&nCalls] { ++nCalls; };
  InstallGameplayHooks();
  h.initHouseData();
  EXPECT_EQ(nCalls, 1);
  h.initHouseData = nullptr;
  InstallGameplayHooks();
  EXPECT_TRUE(static_cast<bool>(h.initHouseData));
  h.initHouseData = saved;
}

}  // namespace
