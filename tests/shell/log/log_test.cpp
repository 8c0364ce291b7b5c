/*
 * Checks the log from opening a file to shutting it down, with one thread and with many. Tests on
 * a local CLogSystem look at the object alone, while the game log tests go through the global
 * instance and the switch that LogPrintf obeys. Files are read back after Term has closed the log,
 * and then compared whole or line by line.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/log/LogSystem.h"
#include "tests/support/TempDir.h"

namespace {

// Line ends are dropped, and a last line without one still counts.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Collects debug output in a string, with the pieces joined in the order they arrive.
struct CaptureSink : CQorLogSink {
  std::string text;
  void Write(const char* s) override { text += s; }
};

TEST(LogSystem, InitTwiceKeepsTheFirstFileAndTermStopsWrites) {
  TempDir dir;
  CLogSystem log;
  ASSERT_TRUE(log.Init(dir.File("a.log").c_str(), true, false));
  // The refused second Init leaves the first file open, so the next write still goes to a.log and
  // b.log is not even created.
  EXPECT_FALSE(log.Init(dir.File("b.log").c_str(), true, false));
  EXPECT_TRUE(log.Write("one %d\n", 1));
  log.Term();
  EXPECT_FALSE(log.Write("two %d\n", 2));
  EXPECT_FALSE(log.WriteText("three\n"));
  log.Term();  // a second Term does nothing
  EXPECT_EQ(TempDir::Read(dir.File("a.log")), "one 1\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("b.log")));
}

TEST(LogSystem, LongPathsAreKeptWhole) {
  TempDir dir;
  // A single name may have at most 255 bytes on common file systems, so the length comes from two
  // folders of 120 each.
  std::string folder = dir.Folder() + std::string(120, 'a') + "/" + std::string(120, 'b');
  std::filesystem::create_directories(folder);
  std::string path = folder + "/tessarine.log";
  ASSERT_GT(path.size(), 255u);
  CLogSystem log;
  ASSERT_TRUE(log.Init(path.c_str(), true, false));
  EXPECT_TRUE(log.WriteText("here\n"));
  log.Term();
  EXPECT_EQ(TempDir::Read(path), "here\n");
}

TEST(LogSystem, WithoutFileWritesAreDroppedAndTheCopyIsKept) {
  CLogSystem log;
  ASSERT_TRUE(log.Init(nullptr, false, true));
  EXPECT_FALSE(log.IsOpen());
  // Write reports false as no file took the text, yet the formatted line is in the copy.
  EXPECT_FALSE(log.Write("x=%s\n", "y"));
  EXPECT_EQ(log.GetLastCopy(), "x=y\n");
  std::string big(20000, 'q');
  log.WriteText(big.c_str());
  // A text longer than the copy is cut, with one byte kept for the terminator.
  EXPECT_EQ(log.GetLastCopy().size(), CLogSystem::kCopySize - 1);
}

TEST(LogSystem, GameLogStartsFreshWithItsTwoLines) {
  TempDir dir;
  std::string path = MakeGameLogPath(dir.Folder(), "/opt/game/tessarine");
  EXPECT_EQ(path, dir.Folder() + "tessarine.log");
  TempDir::Write(path, "old run\n");
  ASSERT_TRUE(StartGameLog(path, "/opt/game/tessarine"));
  EXPECT_TRUE(IsLogEnabled());
  // The text is formatted once: %% becomes a percent sign, and the %d passed as an argument comes
  // out as it is.
  LogPrintf("100%%d done %s\n", "%d");
  std::string longText(600, 'z');
  // LogPrintf cuts its output at 511 characters. The text has no line end, so it forms the fourth
  // and last line.
  LogPrintf("%s", longText.c_str());
  // The log and its switch are global, so both are shut off again for the tests that follow.
  GetLogSystem().Term();
  SetLogEnabled(false);
  auto lines = Lines(TempDir::Read(path));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Logging intitialized (with flushing)");
  EXPECT_EQ(lines[1], "Application /opt/game/tessarine started");
  EXPECT_EQ(lines[2], "100%d done %d");
  EXPECT_EQ(lines[3], std::string(511, 'z'));
}

TEST(LogSystem, LogPrintfDoesNothingWhileLoggingIsOff) {
  TempDir dir;
  SetLogEnabled(false);
  // The file is open here, so the switch alone is what keeps the text out.
  ASSERT_TRUE(GetLogSystem().Init(dir.File("off.log").c_str(), true, false));
  LogPrintf("hidden\n");
  GetLogSystem().Term();
  EXPECT_EQ(TempDir::Read(dir.File("off.log")), "");
}

TEST(LogSystem, EightThreadsWriteWholeLines) {
  TempDir dir;
  CLogSystem log;
  ASSERT_TRUE(log.Init(dir.File("mt.log").c_str(), true, false));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 1000; ++i) log.Write("thread %d line %d of a longer text\n", t, i);
    });
  }
  for (auto& th : threads) th.join();
  log.Term();
  auto lines = Lines(TempDir::Read(dir.File("mt.log")));
  ASSERT_EQ(lines.size(), 8000u);
  std::set<std::string> unique(lines.begin(), lines.end());
  // Thread and line number make each text different, so a repeated line would shrink the set, and
  // a lost or extra line end would change the count above.
  EXPECT_EQ(unique.size(), 8000u);
  for (int t = 0; t < 8; ++t) {
    EXPECT_TRUE(unique.count("thread " + std::to_string(t) + " line 999 of a longer text"));
  }
}

TEST(LogSystem, TermWhileOtherThreadsWriteIsSafe) {
  TempDir dir;
  CLogSystem log;
  ASSERT_TRUE(log.Init(dir.File("race.log").c_str(), false, false));
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      while (!stop) log.Write("line %d\n", 7);
    });
  }
  // Gives the writers time to get going, so that Term falls in the middle of their calls.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  log.Term();
  EXPECT_FALSE(log.WriteText("after\n"));
  // The threads go on calling Write on the closed log until this is set. They use locals by
  // reference, so they are joined before the test returns.
  stop = true;
  for (auto& th : threads) th.join();
  for (const auto& line : Lines(TempDir::Read(dir.File("race.log")))) EXPECT_EQ(line, "line 7");
}

TEST(LogSystem, DebugPrintfGoesToTheDebuggerChannelAlways) {
  CaptureSink sink;
  QorSetDebugSink(&sink);
  SetLogEnabled(false);
  DebugPrintf("ERROR - Can't open MAIN rez file: %s\n", "MAIN");
  // The sink is a local object, so the pointer to it is cleared before it goes out of scope.
  QorSetDebugSink(nullptr);
  EXPECT_EQ(sink.text, "ERROR - Can't open MAIN rez file: MAIN\n");
}

}  // namespace
