// The game itself, headless: career level 1 played with the mouse only by
// following the tutorial's arrows (tutorial1_clicks.txt). Every step of the
// script acts in its order, the goals are met and the pass sign comes, its
// Continue leads on to level 2, and nothing the game looks up is missing.
// The run's shots are kept under shots/tutorial1/ for a person to look at.
// And a game saved in the middle of tutorial level 2 goes on at its next step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/gameplay/tutorial/TutorialRunSupport.h"
#include "tests/support/Shot.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// "PLAY sub-state 7 at 90000 ms" gives 7; -1 for other lines.
int SubStateOf(const std::string& line) {
  const std::string head = "PLAY sub-state ";
  return line.rfind(head, 0) == 0 ? std::atoi(line.c_str() + head.size()) : -1;
}

class TutorialRun : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = fs::path(TESS_BINARY_DIR) / "tessarine";
    if (!fs::exists(exe)) GTEST_SKIP() << "the game is not built";
  }
  // Runs the script; the standard error of the run.
  std::string RunScript(const std::string& sScript, int* pStatus) {
    TempDir::Write(dir.File("run.txt"), sScript);
    fs::create_directories(dir.Path() / "data");
    const std::string cmd = "cd '" + dir.Folder() + "' && TESSARINE_AUDIT=1 TESSARINE_PLAY_TRACE=1 " +
                            "TESSARINE_BACKEND=headless TESSARINE_SCRIPT=run.txt TESSARINE_DATA_HOME='" +
                            dir.File("data") + "' '" + exe.string() + "' 2> err.txt > out.txt";
    *pStatus = std::system(cmd.c_str());
    return TempDir::Read(dir.File("err.txt"));
  }
  // Runs the prefix, the clicks and a quit.
  std::string Run(const std::string& sPrefix, int* pStatus) {
    const fs::path clicks = fs::path(TESS_SOURCE_DIR) / "tests/gameplay/tutorial/tutorial1_clicks.txt";
    std::ifstream in(clicks);
    std::stringstream body;
    body << in.rdbuf();
    EXPECT_FALSE(body.str().empty()) << clicks;
    return RunScript(sPrefix + body.str() + "quit\n", pStatus);
  }
  void KeepShots() {
    for (const auto& e : fs::directory_iterator(dir.Path()))
      if (e.path().extension() == ".png")
        fs::copy_file(e.path(), ShotPath("tutorial1/" + e.path().filename().string()),
                      fs::copy_options::overwrite_existing);
  }
  fs::path exe;
  TempDir dir{false};
};

}  // namespace

TEST_F(TutorialRun, ClicksAlongTheArrowsPassTheLevel) {
  int status = -1;
  const std::string err = Run("wait 3000\ncommand 49002 1\ncommand 40005\nwait 2500\n", &status);
  KeepShots();
  EXPECT_EQ(status, 0);

  const TutorialRunLog log(err);
  EXPECT_TRUE(log.missing.empty()) << log.missing.front();
  EXPECT_EQ(log.steps, LevelOneSteps());
  std::vector<int> subs;
  for (const std::string& line : SplitLines(err))
    if (SubStateOf(line) >= 0) subs.push_back(SubStateOf(line));
  // The intro sign's Continue starts the tutorial (10, 11, 2); the goals
  // are met (5) and the pass sign comes (7); its Continue sets the next
  // level up, which shows its own intro sign (9).
  const std::vector<int> levelOne = {1, 9, 10, 11, 2, 5, 7};
  ASSERT_GE(subs.size(), levelOne.size() + 1) << err;
  EXPECT_EQ(std::vector<int>(subs.begin(), subs.begin() + static_cast<long>(levelOne.size())), levelOne);
  EXPECT_EQ(subs.back(), 9) << "level 2's intro sign after the pass sign's Continue";
  for (const char* shot : {"tut1_01_intro.png", "tut1_15_pass_sign.png", "tut1_16_next_level.png"})
    EXPECT_TRUE(fs::exists(dir.File(shot))) << shot;
}

TEST_F(TutorialRun, AGameSavedInTheMiddleOfLevelTwoGoesOnAtTheNextStep) {
  // Level 2 up to its first buy step (the city puts a house up for sale),
  // then the window closes and the game is saved.
  int status = -1;
  const TutorialRunLog first(
      RunScript("wait 3000\ncommand 49002 2\ncommand 40005\nwait 3500\nclick 512 542\n"
                "wait 16000\nclick 84 620\nwait 14000\nquit\n",
                &status));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(first.missing.empty()) << first.missing.front();
  const std::vector<std::string> before = {"31:0", "31:1", "31:2", "22:0", "22:1"};
  EXPECT_EQ(first.steps, before);
  // The title's continue command: the level runs on from its checkpoint,
  // and the script takes up the step after the last one done.
  const TutorialRunLog second(RunScript("wait 3000\ncommand 43042\nwait 25000\nquit\n", &status));
  EXPECT_EQ(status, 0);
  ASSERT_FALSE(second.steps.empty());
  EXPECT_EQ(second.steps.front(), "22:2");
}
