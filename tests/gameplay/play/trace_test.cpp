// The game itself, headless: a career level played by clicks through the
// play screen and its bar gives the golden sub-state trace, and a second run
// continues the saved game.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class GameRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = fs::path(TESS_BINARY_DIR) / "tessarine";
    if (!fs::exists(exe)) GTEST_SKIP() << "the game is not built";
    dir = fs::temp_directory_path() /
          ("tessarine-play-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir / "data");
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  // The "PLAY ..." lines of a run of the script.
  std::string Run(const fs::path& script, int* pStatus) {
    const std::string cmd = "cd '" + dir.string() + "' && TESSARINE_PLAY_TRACE=1 TESSARINE_BACKEND=headless " +
                            "TESSARINE_SCRIPT='" + script.string() + "' TESSARINE_DATA_HOME='" +
                            (dir / "data").string() + "' '" + exe.string() + "' 2> err.txt > out.txt";
    *pStatus = std::system(cmd.c_str());
    std::ifstream in(dir / "err.txt");
    std::string line, trace;
    while (std::getline(in, line))
      if (line.rfind("PLAY ", 0) == 0) trace += line + "\n";
    return trace;
  }
  fs::path exe, dir;
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST_F(GameRunTest, CareerLevelFourByClicksGivesTheGoldenTraceAndContinues) {
  const fs::path src = fs::path(TESS_SOURCE_DIR) / "tests/gameplay/play";
  int status = -1;
  EXPECT_EQ(Run(src / "level4.txt", &status), ReadFile(src / "trace_golden.txt"));
  EXPECT_EQ(status, 0);
  // Every bar page on the way was shot.
  for (const char* shot :
       {"bar_money", "bar_blueprints", "bar_blueprint_draft", "bar_materials", "bar_materials_deliver", "bar_plot",
        "bar_construct_house", "bar_job_in_progress", "bar_house", "bar_plot_for_sale", "bar_plot_bought",
        "bar_workers", "bar_workers_hire", "level_passed"}) {
    const fs::path png = dir / (std::string(shot) + ".png");
    EXPECT_TRUE(fs::exists(png) && fs::file_size(png) > 0) << png;
  }
  // The game was saved when the play screen ended (in the next level's
  // intro); the title's continue command resumes it there.
  const fs::path cont = dir / "continue.txt";
  std::ofstream(cont) << "wait 3000\ncommand 43042\nwait 3000\nclick 512 542\nwait 3000\nquit\n";
  EXPECT_EQ(Run(cont, &status),
            "PLAY sub-state 9 at 268581 ms\n"
            "PLAY sub-state 10 at 271758 ms\n"
            "PLAY sub-state 11 at 272268 ms\n"
            "PLAY sub-state 2 at 272268 ms\n");
  EXPECT_EQ(status, 0);
}

TEST_F(GameRunTest, DisabledBarButtonsAnswerWithTheWorkersRefusal) {
  // Clicks on the real play screen: a disabled control takes the click from
  // the map, and the bar's page still answers it.
  int status = -1;
  const std::string trace = Run(fs::path(TESS_SOURCE_DIR) / "tests/gameplay/play/refusals.txt", &status);
  EXPECT_EQ(status, 0);
  std::string refusals;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("PLAY refusal ", 0) == 0) refusals += line + "\n";
  EXPECT_EQ(refusals,
            "PLAY refusal Worker_CantBuyWorkers said\n"
            "PLAY refusal Worker_CantConstructWithoutBlueprint said\n"
            "PLAY refusal Worker_HouseNotForSale said\n"
            "PLAY refusal Worker_HouseNotForSale bad-click\n");
}

TEST_F(GameRunTest, HousesShotShowsAConstructionADamageAndAListing) {
  int status = -1;
  const std::string trace = Run(fs::path(TESS_SOURCE_DIR) / "tests/gameplay/play/houses_shot.txt", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(trace.find("PLAY truck 5306 for plot 10"), std::string::npos) << trace;
  EXPECT_NE(trace.find("PLAY developer action 1021 done"), std::string::npos) << trace;
  EXPECT_NE(trace.find("PLAY developer action 809 done"), std::string::npos) << trace;
  EXPECT_TRUE(fs::exists(dir / "houses.png") && fs::file_size(dir / "houses.png") > 0);
}

TEST_F(GameRunTest, MailLeftOnAHouseOpensByAClickAndPaysItsMoney) {
  int status = -1;
  Run(fs::path(TESS_SOURCE_DIR) / "tests/gameplay/play/mail_run.txt", &status);
  EXPECT_EQ(status, 0);
  const std::string out = ReadFile(dir / "out.txt");
  EXPECT_NE(out.find("= plot id=0 x=432 y=277 state=9 owner=1"), std::string::npos) << out;
  const size_t mail = out.find("= screen type=48 name=MAIL");
  ASSERT_NE(mail, std::string::npos) << out;
  EXPECT_NE(out.find("= screen type=4 name=PLAY", mail), std::string::npos) << out;
  // The money before the letter and after its OK.
  auto money = [&](size_t from, size_t* at) {
    *at = out.find("= resources money=", from);
    return *at == std::string::npos ? -1L : std::atol(out.c_str() + *at + 18);
  };
  size_t first = 0, second = 0;
  const long before = money(0, &first);
  const long after = money(first + 1, &second);
  EXPECT_GT(before, 0) << out;
  EXPECT_GT(after, before) << out;
  EXPECT_TRUE(fs::exists(dir / "letter.png"));
  EXPECT_TRUE(fs::exists(dir / "closed.png"));
}

// The started game has every door a lower part asks through answered, on
// the title and in a level.
TEST_F(GameRunTest, EveryHostIsInstalledAtStart) {
  const fs::path script = dir / "hosts.txt";
  std::ofstream(script) << "wait 3000\nquery hosts\ncommand 49002 4\ncommand 40005\nwait 4000\nquery hosts\nquit\n";
  int status = -1;
  Run(script, &status);
  EXPECT_EQ(status, 0);
  std::vector<std::string> hosts;
  std::istringstream out(ReadFile(dir / "out.txt"));
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("= host ", 0) != 0) continue;
    hosts.push_back(line);
    EXPECT_NE(line.find(" installed=1"), std::string::npos) << line;
  }
  const char* expected[] = {"COptionsHost", "CUserListHost",    "CShellDialogs", "CGameParts",
                            "CWebLinkHost", "CEmailServerPost", "CLogicHost",    "CPlayView",
                            "CPlayClock",   "CResourcePlots",   "CMapUpcalls",   "CPlayDialogs"};
  for (const char* name : expected) {
    const std::string key = std::string(" name=") + name + " ";
    EXPECT_EQ(std::count_if(hosts.begin(), hosts.end(),
                            [&](const std::string& l) { return l.find(key) != std::string::npos; }),
              2)
        << name;
  }
  EXPECT_EQ(ReadFile(dir / "err.txt").find("host not installed"), std::string::npos);
}

// The demolition debug command, posted and typed: every house of the
// player's, the Rambler just built included, starts its demolition, with the
// workers it lacked hired; the city's houses stand.
TEST_F(GameRunTest, TheDemolitionCodeDemolishesThePlayersHouses) {
  const fs::path posted = fs::path(TESS_SOURCE_DIR) / "tests/gameplay/play/demolish_cheat.txt";
  const fs::path typed = dir / "typed.txt";
  {
    std::ifstream in(posted);
    std::ofstream out(typed);
    for (std::string line; std::getline(in, line);) {
      if (line != "command 45234") {
        out << line << "\n";
        continue;
      }
      for (const char c : std::string("QVDEMOLISH")) out << "key " << c << "\n";
    }
  }
  for (const fs::path& script : {posted, typed}) {
    int status = -1;
    Run(script, &status);
    EXPECT_EQ(status, 0) << script;
    // The plots' answers before and after the command.
    std::vector<std::vector<std::string>> blocks(1);
    std::vector<std::string> resources;
    std::istringstream out(ReadFile(dir / "out.txt"));
    for (std::string line; std::getline(out, line);) {
      if (line.rfind("= plot ", 0) == 0)
        blocks.back().push_back(line);
      else if (line.rfind("= resources ", 0) == 0)
        resources.push_back(line);
      else if (line == "= end" && !blocks.back().empty())
        blocks.emplace_back();
    }
    ASSERT_GE(blocks.size(), 2u) << script;
    auto field = [](const std::string& line, const std::string& key) {
      const size_t at = line.find(" " + key + "=");
      if (at == std::string::npos) return std::string();
      const size_t from = at + key.size() + 2;
      return line.substr(from, line.find(' ', from) - from);
    };
    int nStanding = 0, nDemolishing = 0;
    for (size_t i = 0; i < blocks[1].size(); ++i) {
      const std::string& before = blocks[0].at(i);
      const std::string& after = blocks[1][i];
      if (field(before, "type") == "0" || field(before, "state") != "0") continue;
      if (field(before, "owner") == "1") {
        ++nStanding;
        nDemolishing += field(after, "state") == "5";
      } else {
        EXPECT_EQ(field(after, "state"), "0") << after;
      }
    }
    EXPECT_NE(blocks[0].at(10).find(" state=0 owner=1 type=1 "), std::string::npos) << "the Rambler was built";
    EXPECT_GE(nStanding, 2) << script;
    EXPECT_EQ(nDemolishing, nStanding) << script;
    // Three workers for two demolitions of two each: one more was hired.
    ASSERT_EQ(resources.size(), 2u) << script;
    EXPECT_EQ(std::stoi(field(resources[1], "workers")), std::stoi(field(resources[0], "workers")) + 1);
    EXPECT_TRUE(fs::exists(dir / "demolish.png"));
    fs::remove_all(dir / "data");
    fs::create_directories(dir / "data");
  }
}

// The intro of each mode on its own clock: a casual town's mayor talks while
// the town starts (its tutorial step 100 ms in), a career level waits for
// the intro sign's Continue.
TEST_F(GameRunTest, EachModesIntroTakesItsOwnTime) {
  const struct {
    const char* name;
    int level;  // + 1000: a casual town
    const char* trace;
  } cases[] = {
      {"casual town 1", 1001,
       "PLAY sub-state 1 at 0 ms\nPLAY sub-state 9 at 0 ms\nPLAY sub-state 10 at 100 ms\n"
       "PLAY sub-state 11 at 610 ms\nPLAY sub-state 2 at 610 ms\n"},
      {"casual town 4", 1004,
       "PLAY sub-state 1 at 0 ms\nPLAY sub-state 9 at 0 ms\nPLAY sub-state 10 at 100 ms\n"
       "PLAY sub-state 11 at 610 ms\nPLAY sub-state 2 at 610 ms\n"},
      {"career level 12", 12, "PLAY sub-state 1 at 0 ms\nPLAY sub-state 9 at 0 ms\n"},
  };
  for (const auto& c : cases) {
    const fs::path script = dir / "intro.txt";
    std::ofstream(script) << "wait 3000\ncommand 49002 " << c.level << "\ncommand 40005\nwait 3000\nquit\n";
    int status = -1;
    std::string trace = Run(script, &status);
    // Only the sub-states: the tutorial's steps have their own tests.
    std::string subs;
    std::istringstream lines(trace);
    for (std::string l; std::getline(lines, l);)
      if (l.rfind("PLAY sub-state ", 0) == 0) subs += l + "\n";
    EXPECT_EQ(subs, c.trace) << c.name;
    EXPECT_EQ(status, 0) << c.name;
    fs::remove_all(dir / "data");
    fs::create_directories(dir / "data");
  }
}
