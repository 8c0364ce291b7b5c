// The game itself, driven through a pipe as a player clicks it: the career
// goes on from a city's last level to the next city on the globe and ends
// with the award; a finished casual town's score lands in its local table,
// on the scores screen and in the settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "online/HighScoreMgr.h"
#include "online/QorServerPost.h"
#include "tests/support/LiveGame.h"
#include "tests/support/Shot.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = fs::path(TESS_BINARY_DIR) / "tessarine";
    if (!fs::exists(exe)) GTEST_SKIP() << "the game is not built";
    fs::create_directories(dir.Path() / "data");
  }
  void Start() { ASSERT_TRUE(game.Start(exe, dir)); }
  void Shot(const std::string& name) {
    game.Send("shot " + name);
    game.Query("state");  // the shot is written before the answer comes
    const fs::path p = dir.Path() / name;
    if (fs::exists(p)) fs::copy_file(p, ShotPath("road/" + name), fs::copy_options::overwrite_existing);
  }
  std::string Screen() { return Field(game.Line("state", "screen"), "name"); }
  int PlaySub() {
    for (const std::string& l : game.Query("state"))
      if (l.rfind("playsub=", 0) == 0) return std::atoi(l.c_str() + 8);
    return -1;
  }
  int PlayLevel() { return IntField(game.Line("state", "play"), "level"); }
  // Runs until the screen is the named one (at most nMs); true when it came.
  bool WaitForScreen(const std::string& name, int nMs) {
    for (int t = 0; t < nMs; t += 250) {
      if (Screen() == name) return true;
      game.Wait(250);
    }
    return Screen() == name;
  }
  // The enabled control posting the command: its centre.
  bool FindCommand(int nCmd, int& x, int& y) {
    for (const std::string& l : game.Query("buttons"))
      if (IntField(l, "cmd") == nCmd && IntField(l, "enabled") == 1 && IntField(l, "hidden") == 0) {
        x = IntField(l, "cx");
        y = IntField(l, "cy");
        return true;
      }
    return false;
  }
  bool ClickCommand(int nCmd, int nWaitMs = 6000) {
    int x = 0, y = 0;
    for (int t = 0; t <= nWaitMs; t += 250) {
      if (FindCommand(nCmd, x, y)) {
        game.Click(x, y);
        return true;
      }
      game.Wait(250);
    }
    return false;
  }
  // Waits for a sign of the kind and clicks its first button until the sign
  // takes the click (it is no longer busy).
  bool ClickSign(int nKind, int nMs = 20000) {
    bool clicked = false;
    for (int t = 0; t < nMs; t += 500) {
      const std::vector<std::string> sign = game.Query("sign");
      const bool shown = !sign.empty() && IntField(sign[0], "kind") == nKind;
      if (shown && IntField(sign[0], "busy") == 0) return clicked;
      if (!shown && clicked) return true;
      for (size_t i = 1; shown && i < sign.size(); ++i)
        if (sign[i].rfind("button ", 0) == 0 && IntField(sign[i], "enabled") == 1) {
          game.Click(IntField(sign[i], "cx"), IntField(sign[i], "cy"));
          clicked = true;
          break;
        }
      game.Wait(500);
    }
    return false;
  }
  // From the intro sign up to the pass sign by the developer pass; then its Continue.
  void PassLevel(int nLevel) {
    ASSERT_TRUE(ClickSign(1)) << "level " << nLevel << "'s intro sign";
    for (int t = 0; t < 10000 && PlaySub() != 2; t += 250) game.Wait(250);
    ASSERT_EQ(PlaySub(), 2) << nLevel;
    ASSERT_EQ(PlayLevel(), nLevel);
    game.Send("command 42039");  // the developer switch
    game.Send("command 44204");  // the level is passed
    ASSERT_TRUE(ClickSign(3)) << "level " << nLevel << "'s pass sign";
  }
  // Runs the globe nMs, gathering the guide's lines and whether the award showed.
  void WatchGlobe(int nMs, std::set<std::string>& lines, bool* pAward = nullptr) {
    for (int t = 0; t < nMs; t += 250) {
      for (const std::string& l : game.Query("globe")) {
        if (l.rfind("guide ", 0) == 0 && IntField(l, "showing") == 1) lines.insert(Field(l, "line"));
        if (pAward && l.rfind("globe ", 0) == 0 && IntField(l, "award") == 1) *pAward = true;
      }
      game.Wait(250);
    }
  }

  fs::path exe;
  TempDir dir{false};
  LiveGame game;
};

}  // namespace

// From an empty data folder: the title, the globe, levels 1 to 3 (the pass
// by the developer switch), the gift of city 1; the globe then reveals city 2
// with its talk and opens level 4, whose button starts it. Level 35 (by the
// developer start) leads to the finished-career talk and the award.
TEST_F(Road, ACitysLastLevelLeadsToTheNextCityAndTheCareersEndToTheAward) {
  Start();
  game.Wait(3000);
  game.Click(512, 384);
  game.Wait(8000);
  ASSERT_EQ(Screen(), "TITLE");
  game.Click(287, 721);  // Play Career
  ASSERT_TRUE(WaitForScreen("GLOBE", 5000));
  game.Wait(15000);
  ASSERT_TRUE(ClickCommand(45237));  // Play
  ASSERT_TRUE(WaitForScreen("PLAY", 5000));
  for (int level = 1; level <= 3; ++level) {
    ASSERT_NO_FATAL_FAILURE(PassLevel(level));
    if (level == 3) {
      ASSERT_TRUE(ClickSign(4)) << "city 1's gift sign";
    }
  }
  ASSERT_TRUE(WaitForScreen("GLOBE", 20000));
  const std::string globe = game.Line("globe", "globe");
  EXPECT_EQ(IntField(globe, "talk"), 2) << globe;
  EXPECT_EQ(IntField(globe, "selected"), 4) << globe;
  std::set<std::string> lines;
  WatchGlobe(25000, lines);
  EXPECT_TRUE(lines.count("Glober_NewCity_1")) << "the new-city talk";
  EXPECT_TRUE(lines.count("Glober_NewCity_3"));
  int x = 0, y = 0;
  EXPECT_FALSE(FindCommand(23003, x, y)) << "only the next level takes clicks";
  ASSERT_TRUE(FindCommand(23004, x, y)) << "level 4 is open and takes clicks";
  Shot("globe_after_city1.png");
  game.Click(x, y);
  ASSERT_TRUE(WaitForScreen("PLAY", 5000));
  EXPECT_EQ(PlayLevel(), 4);
  for (int t = 0; t < 6000 && PlaySub() != 9; t += 250) game.Wait(250);
  EXPECT_EQ(PlaySub(), 9) << "level 4's intro";

  // The last level of the career by the developer start, from the title.
  game.Send("command 40012");
  ASSERT_TRUE(WaitForScreen("TITLE", 10000));
  game.Wait(2000);
  game.Send("command 49002 35");
  game.Send("command 40005");
  game.Wait(1000);
  for (int t = 0; t < 8000 && PlayLevel() != 35; t += 250) game.Wait(250);
  ASSERT_EQ(PlayLevel(), 35);
  ASSERT_NO_FATAL_FAILURE(PassLevel(35));
  ASSERT_TRUE(ClickSign(4)) << "city 8's gift sign";
  ASSERT_TRUE(WaitForScreen("GLOBE", 20000));
  EXPECT_EQ(IntField(game.Line("globe", "globe"), "talk"), 5);
  EXPECT_EQ(IntField(game.Line("globe", "globe"), "selectlevel"), 1);
  lines.clear();
  bool award = false;
  for (int t = 0; t < 20000 && !award; t += 250) WatchGlobe(250, lines, &award);
  game.Wait(1200);
  Shot("globe_after_career.png");  // the award in
  WatchGlobe(20000, lines, &award);
  EXPECT_TRUE(award);
  EXPECT_TRUE(lines.count("Glober_FinishedGame_1"));
  EXPECT_TRUE(lines.count("Glober_FinishedGame_2"));
  EXPECT_TRUE(ClickCommand(23002)) << "select-level mode: a passed level takes clicks";
  EXPECT_EQ(game.Finish(), 0);
}

namespace {

constexpr int kTitleOptions = 40014;
constexpr int kTitlePlayCasual = 24202;
constexpr int kModeNewGame = 24103;
constexpr int kModeSelectLevel = 24102;
constexpr int kCasualTownOne = 201;
constexpr int kDialogOk = 42032;
constexpr int kDialogNo = 42037;
constexpr int kScoresMenu = 42075;

}  // namespace

// Casual town 1 twice, the second time faster: each time the name typed in
// the score-name dialog enters the town's local table; the scores screen's
// Local tab shows both, the faster game first and highlighted, and the
// settings file keeps them. A third game with a debug code typed during play
// gets the cheater notice instead of the name, and enters nothing.
TEST_F(Road, AFinishedCasualTownsScoreIsOnTheLocalTabAndInTheSettingsFile) {
  Start();
  game.Wait(3000);
  game.Click(512, 384);
  game.Wait(8000);
  ASSERT_EQ(Screen(), "TITLE");
  // No internet here: the world records off in the options.
  ASSERT_TRUE(ClickCommand(kTitleOptions));
  ASSERT_TRUE(WaitForScreen("OPTIONS", 5000));
  int box = 0;
  for (const std::string& l : game.Query("buttons"))
    if (l.rfind("toggle ", 0) == 0 && box++ == 1 && IntField(l, "on") == 0)
      game.Click(IntField(l, "cx"), IntField(l, "cy"));
  game.Wait(400);
  ASSERT_TRUE(ClickCommand(kDialogOk));
  ASSERT_TRUE(WaitForScreen("TITLE", 5000));
  // The career opened by the globe's hidden unlock key in select-level mode
  // (a saved level 1 offers the mode dialog) opens the casual mode.
  game.Click(287, 721);  // Play Career
  ASSERT_TRUE(WaitForScreen("GLOBE", 5000));
  game.Wait(15000);
  ASSERT_TRUE(ClickCommand(45237));  // Play
  ASSERT_TRUE(WaitForScreen("PLAY", 5000));
  game.Wait(3000);
  game.Send("command 40012");
  ASSERT_TRUE(WaitForScreen("TITLE", 10000));
  game.Wait(2000);
  game.Click(287, 721);
  ASSERT_TRUE(WaitForScreen("MODE", 5000));
  ASSERT_TRUE(ClickCommand(kModeSelectLevel));
  game.Wait(1000);
  ClickCommand(kDialogNo, 0);  // the saved-game warning
  ASSERT_TRUE(WaitForScreen("GLOBE", 5000));
  game.Wait(3000);
  for (int i = 0; i < 3; ++i) game.Send("key CTRL+SHIFT+U");
  game.Wait(5000);
  ASSERT_TRUE(ClickCommand(45236));  // Menu
  ASSERT_TRUE(WaitForScreen("TITLE", 10000));
  game.Wait(2000);

  const char* const names[3] = {"SlowSam", "QuickQuin", "CheatCid"};
  for (int round = 0; round < 3; ++round) {
    const bool cheat = round == 2;
    ASSERT_TRUE(ClickCommand(kTitlePlayCasual)) << round;
    ASSERT_TRUE(WaitForScreen("MODE", 5000)) << round;
    ASSERT_TRUE(ClickCommand(kModeNewGame)) << round;
    game.Wait(1000);
    ClickCommand(kDialogNo, 0);  // the saved-game warning, the first time
    ASSERT_TRUE(WaitForScreen("ENDLESS", 8000)) << round;
    if (round == 0) Shot("casual_map_locked.png");
    ASSERT_TRUE(ClickCommand(kCasualTownOne)) << round;
    ASSERT_TRUE(WaitForScreen("PLAY", 8000)) << round;
    for (int t = 0; t < 20000 && PlaySub() != 2; t += 500) {
      game.Send("key SPACE");
      game.Wait(500);
    }
    ASSERT_EQ(PlaySub(), 2) << round;
    game.Wait(round == 0 ? 20000 : 5000);
    if (cheat) {
      for (char c : std::string("QVMONEY")) game.Send(std::string("key ") + c);  // counts as cheating
      game.Wait(500);
    }
    game.Send("command 42039");
    game.Send("command 44204");
    ASSERT_TRUE(ClickSign(3)) << "the pass sign, round " << round;
    ASSERT_TRUE(WaitForScreen("SCORENAME", 20000)) << round;
    game.Wait(1000);
    if (cheat) Shot("score_name_cheater.png");
    for (int i = 0; i < 30; ++i) game.Send("key BACK");  // the name offered
    game.Send(std::string("text ") + names[round]);
    game.Wait(300);
    ASSERT_TRUE(ClickCommand(kDialogOk)) << round;
    if (cheat) {
      ASSERT_TRUE(WaitForScreen("SCORES", 10000));
      game.Wait(1500);
      const std::vector<std::string> scores = game.Query("scores");
      ASSERT_EQ(scores.size(), 3u);
      EXPECT_EQ(IntField(scores[0], "rows"), 2) << "nothing entered after the debug code";
      EXPECT_EQ(IntField(scores[0], "highlighted"), 0);
      EXPECT_EQ(Field(scores[1], "name"), names[1]);
      EXPECT_EQ(Field(scores[2], "name"), names[0]);
      ASSERT_TRUE(ClickCommand(kScoresMenu));
      ASSERT_TRUE(WaitForScreen("TITLE", 8000));
      break;
    }
    ASSERT_TRUE(WaitForScreen("SCORES", 10000)) << round;
    game.Wait(1500);
    const std::vector<std::string> scores = game.Query("scores");
    ASSERT_FALSE(scores.empty());
    EXPECT_EQ(IntField(scores[0], "town"), 1);
    EXPECT_EQ(IntField(scores[0], "tab"), 1) << "the Local tab";
    ASSERT_EQ(IntField(scores[0], "rows"), round + 1) << scores[0];
    EXPECT_EQ(IntField(scores[0], "highlighted"), 1) << "the game just played, ranked first";
    EXPECT_EQ(Field(scores[1], "name"), names[round]);
    if (round == 1) {
      EXPECT_EQ(Field(scores[2], "name"), names[0]);
      EXPECT_LT(IntField(scores[1], "time"), IntField(scores[2], "time"));
      Shot("scores_after_two_games.png");
    }
    ASSERT_TRUE(ClickCommand(kScoresMenu)) << round;
    ASSERT_TRUE(WaitForScreen("TITLE", 8000)) << round;
    game.Wait(1000);
  }
  EXPECT_EQ(game.Finish(), 0);

  // The settings file holds town 1's table with both games, best first.
  const std::string ini = dir.File("data/Quorvane/Tessarine/Tessarine.ini");
  ASSERT_TRUE(fs::exists(ini));
  CQorServerPost post;  // the table's clients want one; nothing is posted
  ASSERT_TRUE(post.Init());
  LeaderBoardSettings settings;
  settings.pServerPost = &post;
  SetLeaderBoardSettings(settings);
  {
    CHighScoreMgr table;
    ASSERT_TRUE(table.Init("casual_1", 0, CHighScoreMgr::kMaxEntries));
    table.Load(ini.c_str());
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_STREQ(table.GetEntry(0)->name, names[1]);
    EXPECT_STREQ(table.GetEntry(1)->name, names[0]);
  }
  SetLeaderBoardSettings(LeaderBoardSettings{});
}
