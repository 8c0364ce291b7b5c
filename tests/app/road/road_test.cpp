// The game itself, driven through a pipe as a player clicks it: the career
// goes on from a city's last level to the next city on the globe and ends
// with the award; a finished casual town's score lands in its local table,
// on the scores screen and in the settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "online/HighScoreMgr.h"
#include "online/QorServerPost.h"
#include "platform/imagekit/QorImage.h"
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
  std::string Screen() { return game.Screen(); }
  int PlaySub() { return game.PlaySub(); }
  int PlayLevel() { return IntField(game.Line("state", "play"), "level"); }
  bool WaitForScreen(const std::string& name, int nMs) { return game.WaitForScreen(name, nMs); }
  bool FindCommand(int nCmd, int& x, int& y) { return game.FindCommand(nCmd, x, y); }
  bool ClickCommand(int nCmd, int nWaitMs = 6000) { return game.ClickCommand(nCmd, nWaitMs); }
  bool ClickSign(int nKind, int nMs = 20000) { return game.ClickSign(nKind, nMs); }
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

  // The content audit's MISSING lines of the run.
  std::string MissingLines() const {
    std::string out, line;
    std::ifstream in(dir.File("err.txt"));
    while (std::getline(in, line))
      if (line.rfind("MISSING ", 0) == 0) out += line + "\n";
    return out;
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
  // Every gift's sparkles had their animation (still ones never end).
  EXPECT_EQ(MissingLines(), "");
}

namespace {

// A shot of the game, decoded.
struct Picture {
  CQorImage image;
  bool Load(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !bytes.empty() && image.DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // Pixels of the rectangle (screen rows from the top) that differ.
  long Differing(const Picture& o, long l, long t, long r, long b) const {
    long n = 0;
    const long h = image.GetHeight();
    for (long y = t; y < b; ++y)
      for (long x = l; x < r; ++x) {
        const QorRGBA a = image.GetPixelColor(x, h - 1 - y), c = o.image.GetPixelColor(x, h - 1 - y);
        n += a.red != c.red || a.green != c.green || a.blue != c.blue;
      }
    return n;
  }
};

}  // namespace

// A display switch (Alt+Enter) with a level's pass sign or a city's gift
// sign up leaves the screen as it was: the board with the same words, the
// bar with the page it showed. Only the confetti moves on.
TEST_F(Road, ASignOverADisplaySwitchLeavesTheScreenAsItWas) {
  Start();
  game.Wait(3000);
  game.Click(512, 384);
  ASSERT_TRUE(WaitForScreen("TITLE", 10000));
  game.Send("command 49002 6");  // city 2's last level
  game.Send("command 40005");
  ASSERT_TRUE(WaitForScreen("PLAY", 10000));
  for (int kind : {3, 4}) {
    if (kind == 3) {
      ASSERT_TRUE(ClickSign(1)) << "the intro sign";
      for (int t = 0; t < 10000 && PlaySub() != 2; t += 250) game.Wait(250);
      game.Send("command 42039");  // the developer switch
      game.Send("command 44204");  // the level is passed
    } else {
      ASSERT_TRUE(ClickSign(3)) << "the pass sign's Continue";
    }
    for (int t = 0; t < 20000 && IntField(game.Line("sign", "sign"), "kind") != kind; t += 250) game.Wait(250);
    ASSERT_EQ(IntField(game.Line("sign", "sign"), "kind"), kind);
    game.Wait(4000);  // the board has come to rest
    const std::string before = "sign" + std::to_string(kind) + "_before.png";
    Shot(before);
    Picture a;
    ASSERT_TRUE(a.Load(dir.Path() / before));
    for (int i = 0; i < 2; ++i) {
      game.Send("key ALT+RETURN");
      game.Wait(300);
      const std::string after = "sign" + std::to_string(kind) + "_switch" + std::to_string(i + 1) + ".png";
      Shot(after);
      Picture b;
      ASSERT_TRUE(b.Load(dir.Path() / after));
      // The board lies over the confetti: not one pixel changes.
      EXPECT_EQ(a.Differing(b, 200, 70, 824, 540), 0) << after;
      // The bar: a few confetti pieces at most.
      EXPECT_LT(a.Differing(b, 0, 640, 1024, 768), 1024 * 128 / 10) << after;
    }
  }
  EXPECT_EQ(game.Finish(), 0);
}

// The title's own sounds at once (music, birds, the logo's stop, the demo
// town): its recorded mix never reaches full scale.
TEST_F(Road, TheTitlesMixNeverReachesFullScale) {
  const std::string wav = dir.File("title.wav");
  setenv("TESSARINE_AUDIO_CAPTURE", wav.c_str(), 1);
  Start();
  unsetenv("TESSARINE_AUDIO_CAPTURE");
  game.Wait(2000);
  game.Click(512, 384);
  ASSERT_TRUE(WaitForScreen("TITLE", 10000));
  game.Wait(30000);
  ASSERT_EQ(game.Finish(), 0);
  std::ifstream in(wav, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 44u + 4 * 44100u * 20);
  int loudest = 0;
  for (size_t o = 44; o + 1 < bytes.size(); o += 2)
    loudest = std::max(loudest, std::abs(static_cast<int>(static_cast<int16_t>(
                                    static_cast<uint8_t>(bytes[o]) | (static_cast<uint8_t>(bytes[o + 1]) << 8)))));
  EXPECT_LT(loudest, 32767);
  EXPECT_GT(loudest, 3000) << "the title is heard";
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
  const std::string ini = dir.File("data/Quorvane/Tessarine/Tessarine.ini");
  CQorServerPost post;  // the table's clients want one; nothing is posted
  ASSERT_TRUE(post.Init());
  LeaderBoardSettings settings;
  settings.pServerPost = &post;
  SetLeaderBoardSettings(settings);
  struct Restore {
    ~Restore() { SetLeaderBoardSettings(LeaderBoardSettings{}); }
  } restore;
  // Town 1's local table as the settings file holds it now.
  auto fileTable = [&] {
    std::vector<std::string> out;
    CHighScoreMgr table;
    if (!table.Init("casual_1", 0, CHighScoreMgr::kMaxEntries)) return out;
    table.Load(ini.c_str());
    for (int i = 0; i < table.GetCount(); ++i) out.push_back(table.GetEntry(i)->name);
    return out;
  };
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
    // Already in the settings file, while the game runs.
    const std::vector<std::string> stored = fileTable();
    ASSERT_EQ(stored.size(), static_cast<size_t>(round + 1)) << round;
    EXPECT_EQ(stored[0], names[round]);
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
  ASSERT_TRUE(fs::exists(ini));
  EXPECT_EQ(fileTable(), (std::vector<std::string>{names[1], names[0]}));
}
