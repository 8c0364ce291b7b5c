// The level and talk files of the game's content, read from the source tree.
// GCC 12 takes std::regex's own states for uninitialised in this build.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gameplay/goals/Goals.h"
#include "gameplay/houses/HouseTypes.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/mail/Mail.h"
#include "gameplay/mail/MailMgr.h"
#include "gameplay/people/Talks.h"
#include "gameplay/tutorial/Tutorial.h"
#include "gameplay/tutorial/TutorialScripts.h"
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

  // Every letter of both mail files, with the file it comes from.
  static void ForEachLetter(const std::function<void(const char* sFile, const CMail& m)>& fn) {
    for (const char* sFile : {kCareerMailFile, kCasualMailFile}) {
      CQorInfo file;
      ASSERT_TRUE(file.Load(sFile, &s_rez)) << sFile;
      CMailMgr mail;
      mail.AddFromInfo(file);
      for (CMail* m = mail.Next(); m; m = mail.Next()) fn(sFile, *m);
    }
  }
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
  int nPrevCity = -1;
  for (int nMode = 0; nMode <= 1; ++nMode) {
    for (int n = 1; n <= (nMode ? kCasualTowns : kCareerLevels); ++n) {
      lm.Load(n, nMode);
      CTalkLibrary lib;
      ASSERT_TRUE(lib.Load(n, lm.GetInfo().hood, lm.GetInfo().mayor)) << n;
      for (const char* s : {"Intro", "Pass", "Fail", "LevelPerfect", "EndlessIntro", "Worker_CantBuyWorkers"})
        EXPECT_NE(lib.FindNextLine(s), nullptr) << s << " in level " << n;
      // A tutorial level shows no clock: its intro sign promises none.
      if (nMode == 0 && lm.IsTutorialLevel()) {
        const TalkLine* intro = lib.FindTalk("Intro") ? lib.FindTalk("Intro")->GetLine(0) : nullptr;
        ASSERT_NE(intro, nullptr) << n;
        EXPECT_EQ(intro->text.find("time"), std::string::npos) << intro->text << " in level " << n;
      }
      if (nMode == 0 && lm.IsLastLevelOfCity()) {
        EXPECT_NE(lib.FindTalk("Gift"), nullptr) << n;
      }
      // Only a city's first level welcomes the player to it; the others welcome back.
      if (nMode == 0) {
        const TalkLine* intro = lib.FindTalk("Intro") ? lib.FindTalk("Intro")->GetLine(0) : nullptr;
        ASSERT_NE(intro, nullptr) << n;
        const bool bFirstOfCity = n == 1 || lm.GetInfo().city != nPrevCity;
        std::string sOpening = intro->text.substr(0, 11);
        for (char& ch : sOpening) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(sOpening == "WELCOME TO ", bFirstOfCity) << intro->text << " in level " << n;
        nPrevCity = lm.GetInfo().city;
      }
      EXPECT_STRNE(lm.GetTitle(), "");
      // Every talk the code and the tutorial can ask for in this level.
      std::vector<std::string> names = CTutorial::GetTalkNames(n, nMode);
      for (const char* s :
           {"EarningsAdd", "NewGoal1", "NewGoal2", "NewGoal3", "NewGoal4", "Worker_GeneralButtonHelp",
            "Worker_GeneralButtonHelp2", nMode ? "PassEndless" : "Pass", "Worker_CantConstructWithoutBlueprint",
            "Worker_CantConstructWorkers", "Worker_CantConstructMaterials", "Worker_CantConstructWorkersAndMaterials",
            "Worker_CantConstructWithoutPremierLot", "Worker_CantRepairWorkers", "Worker_CantRepairMaterials",
            "Worker_CantRepairWorkersAndMaterials"})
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
  // The six houses by type, smallest first, as every text names them.
  static const char* const kHouses[][2] = {{"Rambler", "Ramblers"}, {"Colonial", "Colonials"},   {"Tudor", "Tudors"},
                                           {"Estate", "Estates"},   {"Victorian", "Victorians"}, {"Palace", "Palaces"}};
  for (int t = 1; t <= 6; ++t) {
    EXPECT_STREQ(GetHouseTypeName(t), kHouses[t - 1][0]) << t;
    EXPECT_STREQ(GetHouseTypePluralName(t), kHouses[t - 1][1]) << t;
  }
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

// What a level gives the player at its start, as a mail trigger sees it.
struct LevelStart {
  const LevelInfo& info;
  CQorInfo layout;
  int Houses(int nType) const {
    return layout.GetInt("Player Plots", ("HouseModel" + std::to_string(nType)).c_str(), 0);
  }
  // The rent of the player's houses, every one on a prime plot (the most it can be).
  int MostRent() const {
    int n = 0;
    for (int t = 1; t <= kMaxHouseType; ++t) n += Houses(t) * ApplyPrimePlot(GetHouseTypeInfo(t)->rents[0], true);
    return n;
  }
};

// Whether a trigger is met before the player has done anything.
bool MetAtStart(const CGoalBase& g, const LevelStart& start) {
  switch (g.GetType()) {
    case GOAL_MONEY: return start.info.PlayerStartMoney >= g.data1;
    case GOAL_WORKERS: return start.info.PlayerStartWorkers >= g.data1;
    case GOAL_RENT: return start.MostRent() >= g.data1;
    case GOAL_HOUSE: return start.Houses(g.data1) >= g.data2;
    case GOAL_BLUEPRINT: return start.info.startBlueprints >= g.data1;
    case GOAL_COUNT: {
      int n = 0;
      for (int t = 1; t <= 6; ++t) n += start.Houses(t);
      return n >= g.data1;
    }
    // The rest count what the player does in the level (start houses carry
    // no upgrades), so they start at 0.
    default: return g.data1 <= 0;
  }
}

TEST_F(ContentTest, EveryMailTriggerIsAcceptedAndNotMetAtTheStart) {
  CMemoryRez none;
  for (int nMode = 0; nMode <= 1; ++nMode) {
    const char* sFile = nMode ? kCasualMailFile : kCareerMailFile;
    CQorInfo file;
    ASSERT_TRUE(file.Load(sFile, &s_rez)) << sFile;
    int nTriggerKeys = 0;
    for (size_t t = 0; t < file.GetTypeCount(); ++t)
      for (size_t b = 0; b < file.GetType(t)->GetBlockCount(); ++b)
        nTriggerKeys += file.GetType(t)->GetBlock(b)->GetString("TriggerGoal_Type", nullptr) != nullptr;
    CMailMgr mail;
    ASSERT_GT(mail.AddFromInfo(file), 0) << sFile;
    int nTriggers = 0;
    for (CMail* m = mail.Next(); m; m = mail.Next()) {
      if (!m->HasTrigger()) continue;
      ++nTriggers;
      const int nLast = nMode ? kCasualTowns : kCareerLevels;
      for (int n = std::max(1, m->m_nMinLevel); n <= std::min(nLast, m->m_nMaxLevel); ++n) {
        CLevelMgr lm;
        lm.SetFileSource(&s_rez);
        lm.Load(n, nMode);
        LevelStart start{lm.GetInfo(), {}};
        ASSERT_TRUE(
            start.layout.Load(("MAPS_LAYOUTS_" + std::string(lm.GetInfo().layoutFile) + ".QXF").c_str(), &s_rez));
        EXPECT_FALSE(MetAtStart(*m->GetTrigger(), start))
            << sFile << " letter '" << m->m_sText << "' in " << (nMode ? "town " : "level ") << n;
      }
    }
    // Every trigger named in the file became one: the goal setter refused none.
    EXPECT_EQ(nTriggers, nTriggerKeys) << sFile;
  }
}

TEST_F(ContentTest, EveryLetterWithACheckSaysWhatItIsWorth) {
  ForEachLetter([](const char* sFile, const CMail& m) {
    if (m.m_nMoney <= 0) return;
    char sMoney[64];
    ASSERT_TRUE(FormatMoney(sMoney, m.m_nMoney));
    EXPECT_NE(std::strstr(m.m_sText, sMoney), nullptr) << sFile << ": " << m.m_sText << " (" << sMoney << ")";
  });
}

// A letter that welcomes the player waits for a step of the game's start
// (triggered letters come first), so it never comes at a game's end.
TEST_F(ContentTest, AWelcomeLetterComesFirstAfterItsTrigger) {
  ForEachLetter([](const char* sFile, const CMail& m) {
    if (std::strstr(m.m_sText, "Welcome to")) {
      EXPECT_TRUE(m.HasTrigger()) << sFile << ": " << m.m_sText;
    }
  });
}

// The texts a player reads in talks, letters and help pages.
std::vector<std::string> PlayerTexts() {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(TESS_SOURCE_DIR) / "assets";
  std::vector<std::string> v;
  auto values = [&](const fs::path& dir, const std::regex& key) {
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      std::ifstream f(e.path());
      std::smatch m;
      for (std::string line; std::getline(f, line);)
        if (std::regex_search(line, m, key)) v.push_back(m.suffix().str());
    }
  };
  values(root / "MAIN" / "Talks", std::regex("^text[0-9]+=", std::regex::icase));
  values(root / "MAIN" / "Mail", std::regex("^Text="));
  // Help pages draw their words as SVG text.
  const std::regex text("<text[^>]*>([^<]+)</text>");
  for (const auto& e : fs::directory_iterator(root / "src" / "MAIN" / "GAME" / "IMAGES" / "TIPS")) {
    std::ifstream f(e.path());
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string svg = ss.str();
    for (std::sregex_iterator it(svg.begin(), svg.end(), text), end; it != end; ++it) v.push_back((*it)[1]);
  }
  return v;
}

// Values of the language file's blocks whose id starts with the prefix.
std::set<std::string> LanguageValues(const char* sPrefix) {
  std::ifstream f(std::filesystem::path(TESS_SOURCE_DIR) / "assets" / "MAIN" / "INFO" / "lang-english.qxf");
  std::set<std::string> out;
  bool bWanted = false;
  for (std::string line; std::getline(f, line);) {
    if (line.rfind("id=", 0) == 0 || line.rfind("ID=", 0) == 0)
      bWanted = line.compare(3, std::strlen(sPrefix), sPrefix) == 0;
    if (bWanted && (line.rfind("val=", 0) == 0 || line.rfind("VAL=", 0) == 0)) out.insert(line.substr(4));
  }
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(ContentTest, TextsNameHousesButtonsAndTabsAsTheBarShowsThem) {
  InitHouseTypeTexts();
  std::set<std::string> houses;
  for (int t = 1; t <= kMaxHouseType; ++t) {
    houses.insert(GetHouseTypeName(t));
    houses.insert(GetHouseTypePluralName(t));
  }
  std::set<std::string> buttons = LanguageValues("QXS_BARBTN_");
  for (const std::string& s : LanguageValues("QXS_BUTTON_")) buttons.insert(s);
  std::set<std::string> tabs;
  for (const std::string& s : LanguageValues("QXS_BAR_TAB_")) {
    std::istringstream words(Lower(s));
    for (std::string w; words >> w;) tabs.insert(w);
  }
  ASSERT_TRUE(houses.count("Colonial") && buttons.count("Build House") && tabs.count("materials"));
  // House styles the game has no type of.
  static const char* const kNotOurs[] = {"Cottage", "Bungalow", "Mansion",   "Ranch", "Duplex",    "Townhouse", "Cabin",
                                         "Chalet",  "Villa",    "Farmhouse", "Condo", "Apartment", "Manor"};
  const std::regex button("((?:[A-Z][A-Za-z-]* )+)button");
  const std::regex tab("\\bthe ([a-z]+) (?:tab|page)\\b");
  int nTexts = 0;
  for (const std::string& text : PlayerTexts()) {
    ++nTexts;
    for (const char* w : kNotOurs)
      EXPECT_FALSE(std::regex_search(text, std::regex(std::string("\\b") + w))) << w << " in: " << text;
    for (std::sregex_iterator it(text.begin(), text.end(), button), end; it != end; ++it) {
      std::string name = (*it)[1];
      name.pop_back();
      // The caption may follow words of the sentence ("Click the Build House button").
      bool bFound = false;
      for (const std::string& b : buttons)
        bFound |= name.size() >= b.size() && name.compare(name.size() - b.size(), b.size(), b) == 0;
      EXPECT_TRUE(bFound) << "no button '" << name << "' in: " << text;
    }
    for (std::sregex_iterator it(text.begin(), text.end(), tab), end; it != end; ++it)
      EXPECT_TRUE(tabs.count((*it)[1])) << "no tab '" << (*it)[1] << "' in: " << text;
  }
  EXPECT_GT(nTexts, 300);
}

TEST_F(ContentTest, EveryTalkATutorialStepAsksForAgainLoops) {
  for (int n = 1; n <= 3; ++n) {
    // A prompt is said again each time the mayor is free while its step
    // waits; a talk of two steps is asked for twice.
    std::map<std::string, int> asks;
    for (const TutStep& s : GetTutorialSteps(n)) {
      if (s.talk) ++asks[s.talk];
      if (s.prompt) asks[s.prompt] += 2;
    }
    if (const char* s = GetTutorialHoverReminder(n)) asks[s] += 2;
    CLevelMgr lm;
    lm.SetFileSource(&s_rez);
    lm.Load(n, 0);
    CTalkLibrary lib;
    ASSERT_TRUE(lib.Load(n, lm.GetInfo().hood, lm.GetInfo().mayor));
    for (const auto& [name, count] : asks) {
      if (count < 2) continue;
      const CTalk* talk = lib.FindTalk(name.c_str());
      ASSERT_NE(talk, nullptr) << name;
      EXPECT_TRUE(talk->m_bLoop) << name << " in level " << n << " is asked for again but does not loop";
    }
  }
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
