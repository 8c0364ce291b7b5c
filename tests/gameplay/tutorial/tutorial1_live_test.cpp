// The game itself, driven live through a pipe (TESSARINE_SCRIPT=-): a new
// player clicks from the title to the globe and into career level 1, then
// follows the tutorial's arrows as a person would, asking the screen where
// each arrow points (query arrow, plots, buttons, sign) and clicking there,
// until the pass sign comes; its Continue leads on to level 2. The layout of
// the town is drawn at random, so the clicks are found, not written down.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gameplay/signs/SignMgr.h"
#include "tests/gameplay/tutorial/TutorialRunSupport.h"
#include "tests/support/LiveGame.h"
#include "tests/support/Shot.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kArrowRunning = 13053;  // the arrow has faded in and bobs

class TutorialOneLive : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = fs::path(TESS_BINARY_DIR) / "tessarine";
    if (!fs::exists(exe)) GTEST_SKIP() << "the game is not built";
    fs::create_directories(dir.Path() / "data");
    ASSERT_TRUE(game.Start(exe, dir));
  }
  void Shot(const std::string& name) {
    game.Send("shot " + name);
    game.Query("state");  // the shot is written before the answer comes
    const fs::path p = dir.Path() / name;
    if (fs::exists(p)) fs::copy_file(p, ShotPath("tutorial1-live/" + name), fs::copy_options::overwrite_existing);
  }
  // The centre of the enabled control nearest to a point (within nMax), or
  // of the one posting the command; false when none.
  bool FindButton(int x, int y, int nCmd, int nMax, int& cx, int& cy) {
    double best = nMax;
    bool found = false;
    for (const std::string& l : game.Query("buttons")) {
      if (IntField(l, "enabled") != 1 || IntField(l, "hidden") != 0) continue;
      const double d =
          nCmd ? (IntField(l, "cmd") == nCmd ? 0 : 1e9) : std::hypot(IntField(l, "x") - x, IntField(l, "y") - y);
      if (d <= best) {
        best = d;
        cx = IntField(l, "cx");
        cy = IntField(l, "cy");
        found = true;
      }
    }
    return found;
  }
  // Where a click answers an arrow: the control at its point (down-right
  // arrows point at a control's corner), the tab under it, or the plot.
  bool ClickPointOf(const std::string& arrow, int& x, int& y) {
    const int dir = IntField(arrow, "dir"), tx = IntField(arrow, "tx"), ty = IntField(arrow, "ty");
    if (dir == 3) return FindButton(tx, ty, 0, 40, x, y);
    if (dir != 2) return false;  // the others show something to read
    if (ty >= 560) {
      x = tx;
      y = ty + 32;
      return true;
    }
    double best = 80;
    bool found = false;
    for (const std::string& l : game.Query("plots")) {
      const double d = std::hypot(IntField(l, "x") - tx, IntField(l, "y") - 24 - ty);
      if (d < best) {
        best = d;
        x = IntField(l, "x");
        y = IntField(l, "y");
        found = true;
      }
    }
    return found;
  }
  bool ClickSignButton() {
    for (const std::string& l : game.Query("sign"))
      if (l.rfind("button ", 0) == 0 && IntField(l, "enabled") == 1) {
        game.Click(IntField(l, "cx"), IntField(l, "cy"));
        return true;
      }
    return false;
  }
  fs::path exe;
  TempDir dir{false};
  LiveGame game;
};

}  // namespace

TEST_F(TutorialOneLive, ANewPlayerFollowsTheArrowsFromTheTitleToThePassSign) {
  // The logo, the title's Play Career, the globe's first level and Play.
  game.Wait(14000);
  game.Click(287, 721);
  game.Wait(16000);
  EXPECT_NE(game.Line("state", "screen").find("GLOBE"), std::string::npos);
  game.Click(79, 381);
  game.Wait(1500);
  game.Click(611, 742);
  game.Wait(4000);
  const std::string play = game.Line("state", "play");
  EXPECT_EQ(IntField(play, "level"), 1) << play;
  EXPECT_EQ(IntField(play, "tutorial"), 1) << play;
  EXPECT_EQ(IntField(game.Line("state", "sign"), "kind"), SIGN_INTRO) << "the intro sign";
  Shot("live_01_intro.png");
  ASSERT_TRUE(ClickSignButton());

  // Follow the arrows: each new one gets a click a moment after it has come.
  int clicks = 0, shots = 1, lastX = -1, lastY = -1, sameFor = 0;
  bool passed = false;
  for (int t = 0; t < 240 && !passed && !game.Lost(); ++t) {
    game.Wait(500);
    if (IntField(game.Line("state", "sign"), "kind") == SIGN_PASS) {
      passed = true;
      break;
    }
    int x = -1, y = -1;
    for (const std::string& a : game.Query("arrow"))
      if (IntField(a, "hidden") == 0 && IntField(a, "state") == kArrowRunning && ClickPointOf(a, x, y)) break;
    if (x < 0) {
      // The script has ended on the CONSTRUCT HOUSE page: the Rambler, as before.
      if (IntField(game.Line("state", "play"), "tutorial") == 0 && IntField(game.Line("state", "bar"), "page") == 10 &&
          game.Query("arrow").empty() && FindButton(0, 0, 3051, 0, x, y)) {
        game.Wait(1000);
        game.Click(x, y);
        ++clicks;
      }
      continue;
    }
    // The same target again only after a while (its line may repeat it).
    if (std::hypot(x - lastX, y - lastY) < 20 && (sameFor += 500) < 6000) continue;
    sameFor = 0;
    game.Wait(1200);
    ++shots;
    Shot("live_" + std::string(shots < 10 ? "0" : "") + std::to_string(shots) + "_arrow.png");
    game.Click(x, y);
    lastX = x;
    lastY = y;
    ++clicks;
  }
  if (!passed) {
    const std::string err = TempDir::Read(dir.File("err.txt"));
    FAIL() << "no pass sign after " << clicks << " clicks; the run's end:\n"
           << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
  }
  EXPECT_EQ(IntField(game.Line("state", "play"), "level"), 1);
  game.Wait(3000);
  Shot("live_90_pass_sign.png");
  ASSERT_TRUE(ClickSignButton());
  game.Wait(4000);
  Shot("live_91_next_level.png");
  EXPECT_EQ(IntField(game.Line("state", "play"), "level"), 2);
  EXPECT_EQ(IntField(game.Line("state", "sign"), "kind"), SIGN_INTRO) << "level 2's intro sign";
  EXPECT_EQ(game.Finish(), 0);

  const TutorialRunLog log(TempDir::Read(dir.File("err.txt")));
  EXPECT_TRUE(log.missing.empty()) << log.missing.front();
  EXPECT_EQ(log.steps, LevelOneSteps());
}
