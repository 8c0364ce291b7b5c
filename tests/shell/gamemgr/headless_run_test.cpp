// The real executable under the headless back-end: a scripted start and quit
// with logging on, checked through its exit status, log and settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// getline drops the line ends, so a final newline adds no empty entry and an unfinished last line
// is kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Looks for a whole line equal to the text, at or after from, and gives npos if there is none.
size_t Find(const std::vector<std::string>& lines, const std::string& line, size_t from) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i] == line) return i;
  return std::string::npos;
}

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = std::string(TESS_BINARY_DIR) + "/tessarine";
    // A skip in SetUp also keeps the test body from running.
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "tessarine is not built";
    data = tmp.Folder() + "data/";
    // Made ahead of the run, so a test can put a settings file there first.
    std::filesystem::create_directories(data + "Quorvane/Tessarine");
  }
  int Run(const std::string& script) {
    TempDir::Write(tmp.File("script.txt"), script);
    std::string cmd = "cd '" + tmp.Folder() + "' && env TESSARINE_BACKEND=headless TESSARINE_SCRIPT='" +
                      tmp.File("script.txt") + "' TESSARINE_DATA_HOME='" + data + "' '" + exe + "' 2>'" +
                      tmp.File("stderr.txt") + "'";
    int rc = std::system(cmd.c_str());
    // system() gives a wait status, and the exit code in it is valid only after a normal end.
    // Otherwise -1 is returned, which no exit code from 0 to 255 can equal.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string Ini() const { return data + "Quorvane/Tessarine/Tessarine.ini"; }

  TempDir tmp;
  std::string exe, data;
};

TEST_F(HeadlessRun, StartAndQuitWithLogging) {
  TempDir::Write(Ini(), "[Internal]\nEnableLogging=1\n");
  ASSERT_EQ(Run("wait 500\nquit\n"), 0) << TempDir::Read(tmp.File("stderr.txt"));
  std::vector<std::string> log = Lines(TempDir::Read(data + "Quorvane/Tessarine/tessarine.log"));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "Logging intitialized (with flushing)");
  // With start position 0, rfind can match only at the beginning, so this tests for a prefix.
  EXPECT_EQ(log[1].rfind("Application ", 0), 0u);
  size_t at = 0;
  for (const char* line :
       {"CGameMgr::Init() - Enter", "Added MAIN rez file", "loaded info\\language.qxf", "loaded lang-english.qxf",
        "Version string is v1.3.unl...", "ZUV has been successfully initialized.", "Setting starting state (1)...",
        "CGameMgr::Init() - Exit", "CGameMgr::Term() - Enter", "Saving options...", "Terminating ZUV...",
        "Terminating the log system - END"}) {
    size_t i = Find(log, line, at);
    ASSERT_NE(i, std::string::npos) << "missing (in order): " << line;
    // The next search starts after this hit, so the lines must come in this order, though others
    // may stand between them.
    at = i + 1;
  }
  std::string ini = TempDir::Read(Ini());
  EXPECT_NE(ini.find("NumRuns=1"), std::string::npos) << ini;
}

// No settings file is written beforehand, so logging stays off by default and the file found at
// the end was made by the run itself.
TEST_F(HeadlessRun, WithoutLoggingNoLogAndStillTheSettings) {
  ASSERT_EQ(Run("wait 200\nclick 500 400\nwait 200\nquit\n"), 0) << TempDir::Read(tmp.File("stderr.txt"));
  EXPECT_FALSE(std::filesystem::exists(data + "Quorvane/Tessarine/tessarine.log"));
  EXPECT_TRUE(std::filesystem::exists(Ini()));
}

}  // namespace
