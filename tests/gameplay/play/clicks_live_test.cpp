// The game itself, driven live through a pipe: clicks on the play screen as
// a person makes them, through the window's input. A letter opens by a click
// on its icon, also while the icon still fades out after the rent payout
// took the letter away (a letter under the pointer stays), and its OK closes
// it; a bar button pressed a moment after a plot click acts, also when the
// page is rebuilt while it is held down and when the plot's offer or listing
// came to its end under the pointer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/LiveGame.h"
#include "tests/support/Shot.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMailScreen = 48;
constexpr int kCmdOk = 42032, kCmdBuy = 3024, kCmdAccept = 3351;

class ClicksLive : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path exe = fs::path(TESS_BINARY_DIR) / "tessarine";
    if (!fs::exists(exe)) GTEST_SKIP() << "the game is not built";
    fs::create_directories(dir.Path() / "data");
    ASSERT_TRUE(game.Start(exe, dir));
    // Casual town 1 by the developer start, the developer switch on.
    for (const char* s : {"wait 3000", "command 49002 1001", "command 40005", "wait 4000", "command 19501", "wait 1000",
                          "command 42039", "wait 100"})
      game.Send(s);
    ASSERT_EQ(game.Screen(), "PLAY");
  }
  void TearDown() override {
    if (HasFatalFailure()) return;
    EXPECT_EQ(game.Finish(), 0);
    // The audit found every picture, sound and text, each text in its box.
    std::ifstream err(dir.File("err.txt"));
    for (std::string line; std::getline(err, line);)
      for (const char* word : {"MISSING ", "OVERFLOW ", "OVERLAP "}) EXPECT_NE(line.rfind(word, 0), 0u) << line;
  }
  std::vector<std::string> Plots() {
    std::vector<std::string> v;
    for (const std::string& l : game.Query("plots"))
      if (l.rfind("plot ", 0) == 0) v.push_back(l);
    return v;
  }
  std::string PlotLine(int nId) {
    for (const std::string& l : Plots())
      if (IntField(l, "id") == nId) return l;
    return "";
  }
  int RentLeft() { return IntField(game.Line("resources", "pending"), "rent"); }
  int BarPage() { return IntField(game.Line("state", "bar"), "page"); }
  void Shot(const std::string& name) {
    game.Send("shot " + name);
    game.Query("state");
    const fs::path p = dir.Path() / name;
    if (fs::exists(p)) fs::copy_file(p, ShotPath("clicks-live/" + name), fs::copy_options::overwrite_existing);
  }
  void Press(int x, int y, bool bRebuildWhileDown) {
    game.Send("down " + std::to_string(x) + " " + std::to_string(y));
    game.Wait(40);
    // A listing elsewhere changes a plot's state: the open page is rebuilt.
    if (bRebuildWhileDown) game.Send("key F8");
    game.Wait(60);
    game.Send("up " + std::to_string(x) + " " + std::to_string(y));
    game.Wait(100);
  }

  TempDir dir{false};
  LiveGame game;
};

// Rows: when the click comes (the rent timer's time left, or the time after
// the payout took the letter), and whether the letter opens. A letter that
// lapsed is sent again later, so each row waits for the next one.
TEST_F(ClicksLive, ALetterOpensByAClickOnItsIconWhileTheIconShowsAndOKClosesIt) {
  // Two more Ramblers on the player's lots: mail comes to houses.
  game.Send("command 49001 721");
  game.Send("command 49001 1021");
  game.Send("command 49001 9910");
  game.Wait(1000);
  std::vector<int> base(24, 0);  // each plot's point while no icon shows
  for (const std::string& l : Plots()) base[IntField(l, "id")] = IntField(l, "y");
  const struct {
    int msAfterPayout;  // < 0: that long before it
    bool rest;          // the pointer rests on the icon across the payout
    bool opens;
  } rows[] = {{-3000, false, true}, {60, false, true}, {180, false, true}, {400, false, false}, {400, true, true}};
  int n = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.msAfterPayout) + (r.rest ? " resting" : ""));
    game.Send("move 512 560");  // the ground
    std::string mail;
    for (int t = 0; t < 4000 && mail.empty(); ++t) {
      game.Wait(250);
      for (const std::string& l : Plots()) {
        if (IntField(l, "owner") == 1 && IntField(l, "state") == 1)
          game.Send("command 49001 " +
                    std::to_string(IntField(l, "id") * 100 + 1));  // repaired: mail needs a sound house
        if (IntField(l, "state") == 9) mail = l;
      }
    }
    ASSERT_FALSE(mail.empty()) << "no letter came";
    const int id = IntField(mail, "id");
    // The icon's middle, over the roof and above the house's own box.
    const int x = IntField(mail, "x"), y = base[id] - 38;
    const int wait = RentLeft() - 500 + r.msAfterPayout;
    ASSERT_GT(wait, 1000);
    game.Wait(wait - 1000);
    if (r.rest) game.Send("move " + std::to_string(x) + " " + std::to_string(y));
    game.Wait(1000);
    ASSERT_EQ(IntField(PlotLine(id), "state"), r.msAfterPayout < 0 || r.rest ? 9 : 0);
    game.Click(x, y);
    game.Wait(50);
    EXPECT_EQ(IntField(game.Line("state", "screen"), "type") == kMailScreen, r.opens);
    EXPECT_EQ(IntField(PlotLine(id), "selected"), r.opens ? 1 : 0);
    if (!r.opens) {
      EXPECT_EQ(BarPage(), 1) << "the click went to the ground under the gone icon";
      continue;
    }
    game.Wait(2500);
    Shot("letter-" + std::to_string(n) + ".png");
    int okX = 0, okY = 0;
    ASSERT_TRUE(game.FindCommand(kCmdOk, okX, okY));
    game.Click(okX, okY);
    game.Wait(1500);
    EXPECT_EQ(game.Screen(), "PLAY") << "OK closes the letter";
    EXPECT_EQ(BarPage(), 13) << "the house's page under the letter";
    ++n;
  }
}

// Rows: the button; whether the page is rebuilt while it is held down; and
// whether the pointer rests on the plot across the moment its offer or
// listing would lapse, before the plot's click. Each button's click comes
// 1,200 ms after the plot's click, the pointer gliding from the plot to the
// button in the meantime.
TEST_F(ClicksLive, ABarButtonPressedAMomentAfterAPlotClickActs) {
  game.Send("key F3");  // money for the purchases
  // Two more houses of the player's to take offers for.
  game.Send("command 49001 721");
  game.Send("command 49001 1021");
  game.Wait(20000);
  const struct {
    int cmd;
    bool rebuild;
    int lapseMs;  // 0: a fresh offer or listing
  } rows[] = {{kCmdBuy, false, 0},    {kCmdBuy, true, 0},    {kCmdBuy, false, 40000},
              {kCmdAccept, false, 0}, {kCmdAccept, true, 0}, {kCmdAccept, false, 25000}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.cmd) + (r.rebuild ? " rebuilt" : "") + " " + std::to_string(r.lapseMs));
    game.Click(512, 560);  // the ground: nothing selected
    game.Wait(500);
    // A listing of the town's (a developer key), or an offer on one of the
    // player's houses listed for it.
    std::vector<int> before(24, -1);
    for (const std::string& l : Plots()) before[IntField(l, "id")] = IntField(l, "state");
    if (r.cmd == kCmdBuy) {
      game.Send("key F8");
    } else {
      for (const std::string& l : Plots())
        if (IntField(l, "owner") == 1 && IntField(l, "type") > 0 && IntField(l, "state") == 0) {
          game.Send("command 49001 " + std::to_string(IntField(l, "id") * 100 + 5));
          break;
        }
      game.Wait(100);
      game.Send("key F7");
    }
    game.Wait(20);
    std::string plot;
    for (const std::string& l : Plots()) {
      const int state = IntField(l, "state");
      if (state != before[IntField(l, "id")] && state == (r.cmd == kCmdBuy ? 3 : 7)) plot = l;
    }
    ASSERT_FALSE(plot.empty()) << ::testing::PrintToString(Plots());
    const int id = IntField(plot, "id"), px = IntField(plot, "x"), py = IntField(plot, "y");
    if (r.lapseMs) {
      game.Wait(r.lapseMs - 300);
      game.Send("move " + std::to_string(px) + " " + std::to_string(py));
      game.Wait(450);
    }
    game.Click(px, py);
    game.Wait(20);
    int bx = 0, by = 0;
    ASSERT_TRUE(game.FindCommand(r.cmd, bx, by)) << "the page of the plot clicked";
    for (int i = 1; i <= 10; ++i) {
      game.Send("move " + std::to_string(px + (bx - px) * i / 10) + " " + std::to_string(py + (by - py) * i / 10));
      game.Wait(118);
    }
    Press(bx, by, r.rebuild);
    EXPECT_EQ(IntField(PlotLine(id), "owner"), r.cmd == kCmdBuy ? 1 : 0) << "the click acted";
  }
}

}  // namespace
