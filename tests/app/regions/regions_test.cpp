// The game's picture does not depend on region tracking (and with it on, on
// drawing only the tiles that changed): the same scripted run with it on and
// off writes the same shots, byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RunGame(const fs::path& dir, const std::string& script, bool windowed, bool tracking) {
  fs::create_directories(dir / "data");
  if (windowed) {
    // A window's back page is one memory; full screen flips between two.
    const fs::path ini = dir / "data/Quorvane/Tessarine/Tessarine.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Display]\nFullScreen=0\n";
  }
  const fs::path exe = fs::path(TESS_BINARY_DIR) / "tessarine";
  const fs::path path = fs::path(TESS_SOURCE_DIR) / "tests/app/regions" / script;
  const std::string cmd = "cd '" + dir.string() + "' && TESSARINE_REGIONS=" + (tracking ? "1" : "0") +
                          " TESSARINE_BACKEND=headless TESSARINE_SCRIPT='" + path.string() + "' TESSARINE_DATA_HOME='" +
                          (dir / "data").string() + "' '" + exe.string() + "' > out.txt 2> err.txt";
  return std::system(cmd.c_str());
}

struct ScriptedRun {
  const char* name;
  const char* script;
  int shots;
  bool windowed;
};

// The title: the logo's fades, the demo town animating, the help, about and
// options boxes and the mouse over the screen. A level: bar tabs, a blueprint,
// a Colonial built to its end, a refused one, the menu dialog opened
// and resumed, materials bought, in a window. Career 35 full screen: six jobs
// at once, their trucks and trails, the jobs' bars and their ends.
const ScriptedRun kRuns[] = {{"Title", "regions_run.txt", 12, false},
                             {"WindowedLevel", "regions_level.txt", 13, true},
                             {"FullScreenJobs", "regions_jobs.txt", 9, false}};

class RegionTracking : public ::testing::TestWithParam<ScriptedRun> {};

TEST_P(RegionTracking, ShotsAreTheSameWithAndWithoutIt) {
  if (!fs::exists(fs::path(TESS_BINARY_DIR) / "tessarine")) GTEST_SKIP() << "the game is not built";
  const ScriptedRun& run = GetParam();
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path root = fs::temp_directory_path() / ("tessarine-regions-" + std::to_string(now));
  ASSERT_EQ(RunGame(root / "on", run.script, run.windowed, true), 0);
  ASSERT_EQ(RunGame(root / "off", run.script, run.windowed, false), 0);
  int shots = 0;
  for (int i = 1; i <= run.shots; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.png", i);
    const std::string on = ReadAll(root / "on" / name), off = ReadAll(root / "off" / name);
    EXPECT_FALSE(on.empty()) << name;
    EXPECT_TRUE(on == off) << run.script << ": " << name << " differs";
    shots += on.empty() ? 0 : 1;
  }
  EXPECT_EQ(shots, run.shots);
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Runs, RegionTracking, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
