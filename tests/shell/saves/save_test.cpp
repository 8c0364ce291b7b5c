/*
 * Drives CSaveFile against real files in a temporary data folder. A checkpoint is filled through a
 * callback or set directly, written as an image of fixed size and mostly read back by a second
 * CSaveFile, so nothing left in memory can answer for the file. The image holds the data as
 * lowercase letters, two to a byte, with a version byte and a mode byte at fixed places behind the
 * text. The tests change these parts one at a time, try the size limits and at the end kill a
 * process in the middle of saving.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "shell/gameutil/GameUtil.h"
#include "shell/log/LogSystem.h"
#include "shell/saves/SaveGame.h"
#include "shell/users/UserList.h"
#include "tests/shell/saves/SaveFolder.h"
#include "tests/support/Guards.h"
#include "tests/support/TempDir.h"
#include "zuv32/libs/Util/QorRand.h"

namespace {

// The same size and seed give the same bytes again. It reseeds the shared generator, so a test
// that needs its own random sequence must seed after calling this.
std::vector<BYTE> RandomBytes(size_t n, unsigned seed) {
  QorSrand(seed);
  std::vector<BYTE> v(n);
  for (BYTE& b : v) b = static_cast<BYTE>(QorRand() & 0xFF);
  return v;
}

class SaveFile : public SaveFolderTest {
 protected:
  void SetUp() override {
    // The base comes first: it sets the data folder and makes the current user that the two paths
    // are built from.
    SaveFolderTest::SetUp();
    ASSERT_TRUE(users.GetCurrentUser().GetSaveFileName(careerPath, 0));
    ASSERT_TRUE(users.GetCurrentUser().GetSaveFileName(casualPath, 1));
    StartLog("save.log");
  }
  bool Checkpoint(const std::vector<BYTE>& data) {
    return save.CheckpointGame(true, [&](BYTE* buf, size_t cap, size_t& n) {
      // Refuses data beyond the buffer it is given. That buffer is larger than what a save file
      // can hold, so a checkpoint may succeed here and still be refused by SaveGame.
      if (data.size() > cap) return false;
      std::copy(data.begin(), data.end(), buf);
      n = data.size();
      return true;
    });
  }
  std::vector<BYTE> Loaded() const {
    return std::vector<BYTE>(save.GetCheckpoint(), save.GetCheckpoint() + save.GetCheckpointLength());
  }
  CSaveFile save;
  std::string careerPath, casualPath;
};

TEST_F(SaveFile, CheckpointRoundTripsThroughAFixedImage) {
  auto data = RandomBytes(10000, 7);
  ASSERT_TRUE(Checkpoint(data));
  ASSERT_TRUE(save.SaveGame(true, users));
  std::string file = TempDir::Read(careerPath);
  ASSERT_EQ(file.size(), CSaveFile::kImageSize);
  EXPECT_EQ(static_cast<BYTE>(file[189905]), 10);
  EXPECT_EQ(static_cast<BYTE>(file[189910]), 0);
  // 10000 bytes give 2 * 10001 letters, two for each byte and two for one extra byte, and then the
  // zero that ends the text.
  for (size_t i = 0; i < 2 * 10001; ++i) ASSERT_TRUE(file[i] >= 'a' && file[i] <= 'z') << i;
  EXPECT_EQ(file[2 * 10001], '\0');
  EXPECT_TRUE(save.SaveGameExists(users, 0));
  EXPECT_FALSE(save.SaveGameExists(users, 1));

  CSaveFile other;
  ASSERT_TRUE(other.LoadGame(true, users));
  EXPECT_TRUE(other.IsLoadingSavedGame());
  EXPECT_EQ(std::vector<BYTE>(other.GetCheckpoint(), other.GetCheckpoint() + other.GetCheckpointLength()), data);

  EXPECT_TRUE(save.DeleteSaveGame(users, 0));
  // The first call removed the file, so the second has nothing to delete and says so.
  EXPECT_FALSE(save.DeleteSaveGame(users, 0));
  EXPECT_FALSE(save.SaveGameExists(users, 0));
}

TEST_F(SaveFile, RefusalsWithoutPlayStateEngineOrCheckpoint) {
  EXPECT_FALSE(save.CheckpointGame(false, [](BYTE*, size_t, size_t& n) {
    n = 1;
    return true;
  }));
  EXPECT_FALSE(save.CheckpointGame(true, nullptr));
  EXPECT_FALSE(save.CheckpointGame(true, [](BYTE*, size_t, size_t&) { return false; }));
  EXPECT_FALSE(save.SaveGame(true, users));  // empty checkpoint
  // With a checkpoint in place the refusals below come from the play state, the missing file and
  // the name, not from empty data.
  ASSERT_TRUE(Checkpoint({1, 2, 3}));
  EXPECT_FALSE(save.SaveGame(false, users));
  EXPECT_FALSE(save.LoadGame(false, users));
  EXPECT_FALSE(save.LoadGame(true, users));  // no file
  // An identifier with path parts in it must not become a file name, or the save would land
  // outside the data folder.
  users.GetCurrentUser().m_sGuid = "../../evil";
  EXPECT_FALSE(save.SaveGame(true, users));
  EXPECT_FALSE(save.SaveGameExists(users, 0));
  EXPECT_FALSE(save.DeleteSaveGame(users, 0));
}

TEST_F(SaveFile, DamagedFilesAreRefusedWithTheirLogLines) {
  auto data = RandomBytes(5000, 11);
  ASSERT_TRUE(Checkpoint(data));
  ASSERT_TRUE(save.SaveGame(true, users));
  const std::string good = TempDir::Read(careerPath);
  std::string changedLetter = good;
  // The new value is again a letter from a to z, so the file still looks well formed and the
  // damage is noticed when the text is deciphered. Both changed places lie within the 2 * 5001
  // letters in use.
  changedLetter[100] = changedLetter[100] == 'a' ? 'b' : 'a';
  std::string nextLetter = good;
  nextLetter[4000] = nextLetter[4000] == 'z' ? 'y' : 'z';
  std::string version9 = good;
  version9[189905] = 9;
  std::string mode2 = good;
  mode2[189910] = 2;
  struct Case {
    const char* name;
    std::string file;
    const char* line;
  } cases[] = {
      {"short", good.substr(0, 189999), "CGameMgr::LoadGame() - Unable to read all the data from the save file!"},
      {"empty", "", "CGameMgr::LoadGame() - Unable to read all the data from the save file!"},
      {"version", version9, "CGameMgr::LoadGame() - Save file version mismatch! (9 / 10)"},
      {"mode", mode2, "CGameMgr::LoadGame() - Invalid game mode in save data!"},
      {"letter", changedLetter, "CGameMgr::LoadGame() - Unable to decrypt the save data!"},
      {"letter2", nextLetter, "CGameMgr::LoadGame() - Unable to decrypt the save data!"},
  };
  for (const Case& c : cases) {
    TempDir::Write(careerPath, c.file);
    CSaveFile fresh;
    // A checkpoint already in memory has to survive a failed load untouched, which the checks on
    // length and content confirm.
    ASSERT_TRUE(fresh.SetCheckpoint("keep", 4));
    // Remembering the length lets the comparison below look at what this load added and nothing
    // before it.
    size_t before = Log().size();
    EXPECT_FALSE(fresh.LoadGame(true, users)) << c.name;
    EXPECT_FALSE(fresh.IsLoadingSavedGame()) << c.name;
    ASSERT_EQ(fresh.GetCheckpointLength(), 4u) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fresh.GetCheckpoint()), 4), "keep") << c.name;
    EXPECT_EQ(Log().substr(before), c.line) << c.name;
  }
  // Letters right up to the version byte, with no end byte: deciphering
  // stops at the text's room in the image.
  for (char letter : {'q', 'e', 'z'}) {
    std::string noEnd(CSaveFile::kImageSize, letter);
    noEnd[189905] = 10;
    noEnd[189910] = 0;
    TempDir::Write(careerPath, noEnd);
    CSaveFile fresh;
    if (fresh.LoadGame(true, users)) {
      // The 189905 letters before the version byte make 94952 whole pairs, one more than
      // kMaxCheckpoint. Whether the load succeeds is left open; the length must keep within that
      // bound.
      EXPECT_LE(fresh.GetCheckpointLength(), CSaveFile::kMaxCheckpoint + 1);
    }
  }
  // A longer file is read up to the image's size.
  TempDir::Write(careerPath, good + "trailing");
  CSaveFile fresh;
  EXPECT_TRUE(fresh.LoadGame(true, users));
}

TEST_F(SaveFile, LargestCheckpointFitsAndOneMoreIsRefused) {
  EXPECT_EQ(CSaveFile::kMaxCheckpoint, 94951u);
  // The largest size follows from the layout: 2 * (94951 + 1) = 189904 letters, the closing zero
  // at 189904 and the version byte right after it. One byte more would run over the version.
  auto fits = RandomBytes(94951, 3);
  ASSERT_TRUE(Checkpoint(fits));
  ASSERT_TRUE(save.SaveGame(true, users));
  std::string before = TempDir::Read(careerPath);
  EXPECT_EQ(before[189904], '\0');
  CSaveFile back;
  ASSERT_TRUE(back.LoadGame(true, users));
  EXPECT_EQ(std::vector<BYTE>(back.GetCheckpoint(), back.GetCheckpoint() + back.GetCheckpointLength()), fits);

  // The checkpoint itself takes this size; SaveGame is what refuses it, before the old file is
  // touched.
  ASSERT_TRUE(Checkpoint(RandomBytes(94952, 4)));
  size_t logBefore = Log().size();
  EXPECT_FALSE(save.SaveGame(true, users));
  EXPECT_NE(Log().substr(logBefore).find("too large"), std::string::npos);
  EXPECT_EQ(TempDir::Read(careerPath), before);
  ASSERT_TRUE(Checkpoint(RandomBytes(CSaveFile::kImageSize, 5)));
  EXPECT_FALSE(save.SaveGame(true, users));
  EXPECT_EQ(TempDir::Read(careerPath), before);
}

TEST_F(SaveFile, TheModeByteDecidesTheMode) {
  auto data = RandomBytes(300, 9);
  ASSERT_TRUE(Checkpoint(data));
  std::optional<ValueGuard<int>> mode;
  mode.emplace(GetGameMode, SetGameMode, 1);
  ASSERT_TRUE(save.SaveGame(true, users));
  EXPECT_EQ(static_cast<BYTE>(TempDir::Read(casualPath)[189910]), 1);
  // Puts a casual image under the career name, so path and mode byte disagree.
  TempDir::Write(careerPath, TempDir::Read(casualPath));
  mode.emplace(GetGameMode, SetGameMode, 0);
  CSaveFile back;
  ASSERT_TRUE(back.LoadGame(true, users));
  // The game was in mode 0 and loaded from the career path, yet the byte in the image wins.
  EXPECT_EQ(GetGameMode(), 1);
  // LoadGame changed the shared game mode, so it is set back to 0 for what follows.
  mode.emplace(GetGameMode, SetGameMode, 0);
}

// A child saves two images in turn while the parent kills it at random
// moments: the file is always one whole image or the other.
TEST_F(SaveFile, KilledWhileSavingLeavesAWholeImage) {
  const auto a = RandomBytes(40000, 21);
  const auto b = RandomBytes(90000, 22);
  ASSERT_TRUE(save.SetCheckpoint(a.data(), a.size()));
  // A whole image exists before the first kill, so a child that dies before finishing any save
  // still leaves a readable file.
  ASSERT_TRUE(save.SaveToFile(careerPath, 0));
  // The log is closed before forking, so the children do not share an open log with the parent.
  GetLogSystem().Term();
  SetLogEnabled(false);
  QorSrand(1234);
  int sawA = 0, sawB = 0;
  for (int kill = 0; kill < 220; ++kill) {
    // From 200 to 6199 microseconds, so the kills fall at different points of a save.
    int delayUs = 200 + (QorRand() % 6000);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      CSaveFile child;
      // The loop has no exit, so the child never returns into the test framework. It starts with b
      // in mode 1 and then alternates with a in mode 0.
      for (int i = 0;; ++i) {
        const auto& d = (i % 2) ? a : b;
        child.SetCheckpoint(d.data(), d.size());
        child.SaveToFile(careerPath, (i % 2) ? 0 : 1);
      }
    }
    usleep(static_cast<useconds_t>(delayUs));
    ::kill(pid, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so nothing is still writing when the file is read.
    waitpid(pid, &status, 0);
    ASSERT_EQ(TempDir::Read(careerPath).size(), CSaveFile::kImageSize) << "kill " << kill;
    CSaveFile check;
    int mode = -1;
    ASSERT_TRUE(check.LoadFromFile(careerPath, mode)) << "kill " << kill;
    std::vector<BYTE> got(check.GetCheckpoint(), check.GetCheckpoint() + check.GetCheckpointLength());
    // The two sizes differ, 40000 and 90000, and so do the modes, so a mixture of both images
    // would match neither pair.
    if (got == a) {
      ++sawA;
      EXPECT_EQ(mode, 0);  // a is always saved as a career game
    } else {
      ASSERT_EQ(got, b) << "kill " << kill;
      EXPECT_EQ(mode, 1);
      ++sawB;
    }
  }
  // A child saves b first, so at least one b proves that children got as far as replacing the
  // initial a.
  EXPECT_GT(sawB, 0);
  EXPECT_EQ(sawA + sawB, 220);
}

}  // namespace
