// The game itself, killed where a crash could hit it: what the player did
// before is on disk at once (the profile named by a save, a level's result),
// a lost settings file gives way to its last copy, and a score name of
// accented letters is cut at a whole letter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "shell/users/DataFiles.h"
#include "tests/support/LiveGame.h"
#include "tests/support/Shot.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDialogOk = 42032;
constexpr int kScoresMenu = 42075;

class Kill : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = fs::path(TESS_BINARY_DIR) / "tessarine";
    if (!fs::exists(exe)) GTEST_SKIP() << "the game is not built";
    fs::create_directories(Data());
  }
  std::string Data() const { return dir.File("data/Quorvane/Tessarine"); }
  std::string Ini() const { return Data() + "/Tessarine.ini"; }
  std::string Value(const std::string& section, const std::string& key) {
    return qwin::ProfileText(TempDir::Read(Ini())).Get(section.c_str(), key.c_str());
  }
  void Start() {
    ASSERT_TRUE(game.Start(exe, dir));
    game.Wait(1000);
    ASSERT_FALSE(game.Screen().empty());
  }
  // The GUIDs of the save files there.
  std::vector<std::string> Saves() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(Data())) {
      const std::string n = e.path().filename().string();
      if (n.rfind("Tessarine_Career_", 0) == 0) out.push_back(n.substr(17, n.size() - 17 - 4));
    }
    return out;
  }
  void Shot(const std::string& name) {
    game.Send("shot " + name);
    game.Query("state");  // the shot is written before the answer comes
    const fs::path p = dir.Path() / name;
    if (fs::exists(p)) fs::copy_file(p, ShotPath("kill/" + name), fs::copy_options::overwrite_existing);
  }

  fs::path exe;
  TempDir dir{false};
  LiveGame game;
};

// A new player plays, saves and quits to the title, and the game is killed:
// the next start finds the profile the save is named after.
TEST_F(Kill, AKillAfterSaveAndQuitKeepsTheSaveAndItsProfile) {
  Start();
  game.Send("command 49002 2");
  game.Send("command 40005");
  game.Wait(4000);
  game.Send("command 40012");
  ASSERT_TRUE(game.WaitForScreen("TITLE", 10000));
  game.Kill();
  const std::vector<std::string> saves = Saves();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(Value("Misc", "NumUsers"), "1");
  EXPECT_EQ(Value("User0", "Guid"), saves[0]);
  EXPECT_EQ(Value("Misc", "DefaultUserGuid"), saves[0]);

  Start();
  game.Wait(2000);
  EXPECT_EQ(game.Finish(), 0);
  EXPECT_EQ(Value("Misc", "NumUsers"), "1");
  EXPECT_EQ(Value("User0", "Guid"), saves[0]);
  EXPECT_EQ(Saves(), saves);
}

// A level's result is on disk before the next kill.
TEST_F(Kill, ALevelsResultIsOnDiskAtOnce) {
  Start();
  game.Send("command 49002 2");
  game.Send("command 40005");
  ASSERT_TRUE(game.ClickSign(1)) << "the intro sign";
  for (int t = 0; t < 10000 && game.PlaySub() != 2; t += 250) game.Wait(250);
  ASSERT_EQ(game.PlaySub(), 2);
  game.Send("command 42039");  // the developer switch
  game.Send("command 44204");  // the level is passed
  for (int t = 0; t < 10000 && game.PlaySub() != 7; t += 250) game.Wait(250);
  ASSERT_EQ(game.PlaySub(), 7);
  game.Wait(1000);
  game.Kill();
  // Passed (2), or perfect (3) within the expert time; its best time kept.
  EXPECT_GE(std::atoi(Value("User0", "LevelStatus2").c_str()), 2);
  EXPECT_NE(Value("User0", "LevelBestTime2"), "0");
  EXPECT_NE(Value("User0", "LevelNumPlays2"), "0");
}

// The settings file deleted, or a folder in its place, with its last copy
// beside it: every later run has the profile.
TEST_F(Kill, ALostSettingsFileGivesWayToItsLastCopy) {
  for (int road = 0; road < 2; ++road) {
    SCOPED_TRACE(road == 0 ? "deleted" : "a folder");
    fs::remove_all(Data());
    fs::create_directories(Data());
    // Two runs: the file and its last copy.
    for (int run = 0; run < 2; ++run) {
      Start();
      EXPECT_EQ(game.Finish(), 0);
    }
    const std::string guid = Value("User0", "Guid");
    ASSERT_FALSE(guid.empty());
    fs::remove(Ini());
    if (road == 1) fs::create_directory(Ini());
    for (int run = 0; run < 3; ++run) {
      Start();
      EXPECT_EQ(game.Finish(), 0);
      EXPECT_EQ(Value("User0", "Guid"), guid) << "run " << run;
      EXPECT_EQ(Value("Misc", "NumUsers"), "1") << "run " << run;
      std::string last;
      EXPECT_EQ(LookAtSettingsFile(qwin::LastGoodCopyPath(Ini()), last), SettingsFileKind::kSound) << "run " << run;
    }
  }
}

// A folder in the settings file's place and no last copy: the player is told.
TEST_F(Kill, AnUnusableSettingsFileWithoutACopyIsSaid) {
  fs::create_directory(Ini());
  Start();
  ASSERT_TRUE(game.WaitForScreen("TITLE", 15000));
  game.Wait(1500);
  bool shown = false;
  for (const std::string& l : game.Query("state")) shown = shown || l == "messagebox=1";
  EXPECT_TRUE(shown);
  Shot("settings_lost.png");
  EXPECT_EQ(game.Finish(), 0);
  EXPECT_TRUE(fs::is_directory(Ini() + ".damaged"));
  EXPECT_EQ(Value("Misc", "NumUsers"), "1");
}

// Sixteen accented letters typed as the score name: 31 bytes hold fifteen
// whole ones, in the table, on the scores screen and as the profile's name.
TEST_F(Kill, AScoreNameOfAccentedLettersIsCutAtAWholeLetter) {
  TempDir::Write(Ini(), "[Misc]\nDisableWorldRecords=1\n");
  Start();
  game.Send("command 49002 1001");
  game.Send("command 40005");
  for (int t = 0; t < 20000 && game.PlaySub() != 2; t += 500) {
    game.Send("key SPACE");
    game.Wait(500);
  }
  ASSERT_EQ(game.PlaySub(), 2);
  game.Wait(3000);
  game.Send("command 42039");
  game.Send("command 44204");
  ASSERT_TRUE(game.ClickSign(3)) << "the pass sign";
  ASSERT_TRUE(game.WaitForScreen("SCORENAME", 20000));
  game.Wait(1000);
  for (int i = 0; i < 40; ++i) game.Send("key BACK");
  std::string name;
  for (int i = 0; i < 16; ++i) name += "\xC3\xA9";
  game.Send("commit " + name);
  game.Wait(300);
  Shot("score_name_accents.png");
  ASSERT_TRUE(game.ClickCommand(kDialogOk));
  ASSERT_TRUE(game.WaitForScreen("SCORES", 10000));
  game.Wait(1500);
  Shot("scores_accents.png");
  const std::vector<std::string> scores = game.Query("scores");
  ASSERT_GE(scores.size(), 2u);
  const std::string fifteen = name.substr(0, 30);
  EXPECT_EQ(Field(scores[1], "name"), fifteen);
  ASSERT_TRUE(game.ClickCommand(kScoresMenu));
  ASSERT_TRUE(game.WaitForScreen("TITLE", 8000));
  EXPECT_EQ(game.Finish(), 0);
  EXPECT_EQ(Value("User0", "ScoreName"), fifteen);
}

// Shift held at a first start opens the start-up options, whose Play Game
// writes their keys alone: no damaged file, nothing kept aside, nothing said.
TEST_F(Kill, TheStartUpOptionsOfAFirstStartAreNoDamage) {
  ASSERT_TRUE(game.Start(exe, dir));
  game.Send("keydown SHIFT");
  game.Wait(200);
  game.Send("keyup SHIFT");
  ASSERT_TRUE(game.WaitForScreen("TITLE", 15000));
  game.Wait(1500);
  for (const std::string& l : game.Query("state")) EXPECT_NE(l, "messagebox=1");
  EXPECT_EQ(game.Finish(), 0);
  const std::string err = TempDir::Read(dir.File("err.txt"));
  EXPECT_NE(err.find("STARTUP_OPTIONS -> 1"), std::string::npos) << err;
  EXPECT_EQ(err.find("Tessarine.ini is"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(Ini() + ".damaged"));
  EXPECT_EQ(Value("Misc", "NumUsers"), "1");
}

}  // namespace
