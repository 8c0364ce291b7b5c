// No test starts a program: only an installed launcher ever does.
#include "platform/core/openurl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Programs named like the desktop's opener and a browser, first on PATH, that
// leave a mark when they run; the back-end is not the headless one.
class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/tess-launch-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    for (const char* name : {"xdg-open", "tess-browser"}) {
      fs::path p = dir_ / name;
      // The stream is a temporary and closes at the end of the statement, so the script is
      // complete before it is made executable. It touches a mark with a full path, which works
      // from whatever folder it is started in.
      std::ofstream(p) << "#!/bin/sh\ntouch '" << (dir_ / (std::string(name) + ".ran")).string() << "'\n";
      chmod(p.c_str(), 0755);
    }
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    const char* backend = std::getenv("TESSARINE_BACKEND");
    savedBackend_ = backend ? backend : "";
    setenv("PATH", (dir_.string() + ":" + savedPath_).c_str(), 1);
    // With a headless back-end a start could be held back for that reason alone, and the tests
    // would not show that the missing launcher is what prevents it.
    setenv("TESSARINE_BACKEND", "sdl", 1);
  }
  void TearDown() override {
    // The launcher a test installs holds references to that test's local variables, so it must be
    // gone before another test can start a program.
    qwin::SetProgramLauncher(nullptr);
    setenv("PATH", savedPath_.c_str(), 1);
    setenv("TESSARINE_BACKEND", savedBackend_.c_str(), 1);
    fs::remove_all(dir_);
  }
  // Whether a program left its mark within half a second.
  bool Ran(const char* name) {
    fs::path mark = dir_ / (std::string(name) + ".ran");
    // Looks up to 50 times, 10 ms apart, and stops as soon as the mark exists. An expected absence
    // costs the full half second.
    for (int i = 0; i < 50 && !fs::exists(mark); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(mark);
  }
  fs::path dir_;
  std::string savedPath_, savedBackend_;
};

// Both calls report success and remember what was asked for, though nothing runs.
TEST_F(Launcher, NothingStartsWithoutAnInstalledLauncher) {
  EXPECT_TRUE(qwin::OpenUrl("https://example.invalid/"));
  EXPECT_EQ(qwin::LastOpenedUrl(), "https://example.invalid/");
  EXPECT_TRUE(qwin::SpawnProgram({"tess-browser", "https://example.invalid/"}));
  EXPECT_EQ(qwin::LastSpawnedProgram(), (std::vector<std::string>{"tess-browser", "https://example.invalid/"}));
  EXPECT_FALSE(Ran("xdg-open"));
  EXPECT_FALSE(Ran("tess-browser"));
}

TEST_F(Launcher, AnInstalledLauncherGetsEveryStartAndAnswersForIt) {
  std::vector<std::vector<std::string>> started;
  bool answer = true;
  // Captures by reference, so changing answer later changes what the launcher returns.
  qwin::SetProgramLauncher([&](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return answer;
  });
  using Argv = std::vector<std::string>;
  EXPECT_TRUE(qwin::OpenUrl("https://example.invalid/a b"));
  EXPECT_TRUE(qwin::SpawnProgram({"tess-browser", "-x", "u"}));
  EXPECT_FALSE(qwin::OpenUrl("--help"));  // refused before the launcher
  EXPECT_FALSE(qwin::SpawnProgram({"", "x"}));
  answer = false;
  EXPECT_FALSE(qwin::OpenUrl("https://example.invalid/c"));
  // Three starts for five calls: the option-like address and the empty program name never got
  // here, while the start the launcher turned down did. The space in the address stays within one
  // argument.
  EXPECT_EQ(started, (std::vector<Argv>{{"xdg-open", "https://example.invalid/a b"},
                                        {"tess-browser", "-x", "u"},
                                        {"xdg-open", "https://example.invalid/c"}}));
  EXPECT_FALSE(Ran("xdg-open"));
}

// Calls the real launcher directly. Headless it answers true without starting anything, and an
// empty argument list is refused.
TEST_F(Launcher, TheDesktopLauncherStartsNothingHeadless) {
  setenv("TESSARINE_BACKEND", "headless", 1);
  EXPECT_TRUE(qwin::DesktopLauncher({"xdg-open", "https://example.invalid/"}));
  EXPECT_FALSE(qwin::DesktopLauncher({}));
  EXPECT_FALSE(Ran("xdg-open"));
}

}  // namespace
