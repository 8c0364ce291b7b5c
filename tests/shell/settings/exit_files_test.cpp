// The files the exit writes: each written once, nothing left behind by a
// write cut short, and every file whole after a kill at any moment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "online/HighScoreMgr.h"
#include "online/OnlineParts.h"
#include "online/QorServerPost.h"
#include "platform/core/profile.h"
#include "shell/entry/WinMain.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/GameState.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/saves/SaveGame.h"
#include "shell/settings/Options.h"
#include "shell/users/DataFiles.h"
#include "shell/users/UserList.h"
#include "tests/shell/gamemgr/startup_fixture.h"
#include "tests/support/Guards.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHosts.h"
#include "zuv32/libs/Util/QorRand.h"

namespace {

namespace fs = std::filesystem;

// Matches .tmp anywhere in the name, so a file counts whatever suffix follows. The folder itself
// is searched, not its subfolders, and one that cannot be opened gives an empty list instead of an
// exception.
std::vector<std::string> TempFilesIn(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().string());
  return out;
}

class ExitFiles : public StartupFixture {};

TEST_F(ExitFiles, AnExitWritesEachFileOnce) {
  COnlineParts parts;
  std::optional<HostGuard<CGameParts>> partsGuard;
  partsGuard.emplace(GetGameParts, SetGameParts, &parts);
  InstallOnline();
  std::map<std::string, int> writes;
  ASSERT_TRUE(RunStartAndStop([&] {
    // A game in progress is saved too.
    GetSaveFile().SetCheckpoint("state", 5);
    ASSERT_TRUE(GetSaveFile().SaveGame(true, GetUserList()));
    // Set as the last step before the stop, so neither the start's writes nor the SaveGame just
    // above are counted. The observer refers to the local map and is cleared right after the stop.
    qwin::SetFileWriteObserver([&](const std::string& p) { ++writes[p]; });
  }));
  qwin::SetFileWriteObserver(nullptr);
  partsGuard.reset();
  // Indexing adds an entry of 0 for a path that was never written, so a file the exit skipped
  // fails here too.
  EXPECT_EQ(writes[DataFolder() + "Tessarine.ini"], 1);
  EXPECT_EQ(writes[qwin::RegistryFilePath()], 1);
  for (const auto& [path, n] : writes) EXPECT_EQ(n, 1) << path;
  // The order of the sections is the one of the separate writes.
  const std::string ini = TempDir::Read(DataFolder() + "Tessarine.ini");
  size_t at = 0;
  for (const char* s : {"[Internal]", "[Levels]", "[Info]", "[Content]", "[Audio]", "[Display]", "[Net]", "[Misc]",
                        "[Scores]", "[User0]", "[User4]"}) {
    size_t next = ini.find(s);
    ASSERT_NE(next, std::string::npos) << s;
    EXPECT_GE(next, at) << s;
    at = next;
  }
}

// A save while the game runs has the game manager write the profile the
// settings file lacks first; once the game has stopped nobody writes.
TEST_F(ExitFiles, ASaveWhileTheGameRunsWritesItsProfileFirst) {
  std::string during;
  ASSERT_TRUE(RunStartAndStop([&] {
    ASSERT_TRUE(GetUserList().AddUser("Zed", true));
    GetSaveFile().SetCheckpoint("state", 5);
    ASSERT_TRUE(GetSaveFile().SaveGame(true, GetUserList()));
    // Read before the stop, because the exit writes the settings again and Zed could then be found
    // even if the save had not written the profile.
    during = TempDir::Read(DataFolder() + "Tessarine.ini");
  }));
  EXPECT_NE(during.find("Name=Zed"), std::string::npos) << during;
  ASSERT_TRUE(GetUserList().AddUser("Late", false));
  EXPECT_FALSE(GetUserList().WriteUnstored());
  GetUserList().Init();
}

TEST_F(ExitFiles, AStartRemovesWhatUnfinishedWritesLeft) {
  // The stale names are one of the game's file names plus .tmp and six letters or digits. Each
  // kept name misses by one thing: A1b is too short, notes.txt is a foreign name, and x stands
  // where the career save has 0A1B-2C.
  const std::vector<std::string> stale = {"Tessarine.ini.tmpA1b2C3", "Tessarine.ini.bak.tmp000000",
                                          "Tessarine_Career_0A1B-2C.sav.tmpzzzzzz"};
  const std::vector<std::string> kept = {"Tessarine.ini.tmpA1b", "notes.txt.tmpA1b2C3",
                                         "Tessarine_Career_x.sav.tmpA1b2C3"};
  for (const auto* list : {&stale, &kept})
    for (const std::string& n : *list) TempDir::Write(DataFolder() + n, "x");
  const std::string reg = qwin::RegistryFilePath() + ".tmpQwErTy";
  TempDir::Write(reg, "x");
  ASSERT_TRUE(RunStartAndStop());
  for (const std::string& n : stale) EXPECT_FALSE(fs::exists(DataFolder() + n)) << n;
  for (const std::string& n : kept) EXPECT_TRUE(fs::exists(DataFolder() + n)) << n;
  EXPECT_FALSE(fs::exists(reg));
}

// The writes of the game's exit, over and over, in a child that is killed.
class KilledExit : public ::testing::Test {
 protected:
  void SetUp() override {
    data = dir.Folder();
    SetDataFolder(data);
    SetGameMode(0);
    ini = data + "Tessarine.ini";
    // The score tables' clients need a server post; this one never sends.
    LeaderBoardSettings ls;
    ls.pServerPost = &post;
    ls.sHost = "scores.invalid";
    SetLeaderBoardSettings(ls);
    LoadLocalScoreTables(ini);
    ASSERT_NE(GetLocalScoreTable(1, 1), nullptr);
    GetLocalScoreTable(1, 1)->AddEntry("Amy", 4000, 3, 20, "g", "i", 1, 2, 3, false, 0, 0);
    SaveLocalScoreTables(ini);
    TermLocalScoreTables();
    CUserList users;
    for (const char* n : {"Ann", "Bob", "Cy"}) users.AddUser(n, false);
    users.Save(ini.c_str(), users.GetUser(0)->m_sGuid.c_str());
    users.Load(ini.c_str());
    guid = users.GetUser(0)->m_sGuid;
    ASSERT_TRUE(users.GetUser(0)->GetSaveFileName(save, 0));
    // Run in the parent so that each file and the settings' last copy exist before the first fork;
    // a child killed before its first write still leaves something for ExpectWhole to read.
    WriteExit(0);
  }

  // What CGameMgr::Term writes, with a run counter that changes every pass.
  void WriteExit(int run) {
    // Options, profiles and scores are saved inside the batch and go out at Commit. The career
    // save follows outside it, so a kill can leave new settings beside an older save; ExpectWhole
    // therefore checks each file by itself.
    qwin::ProfileWriteBatch batch(ini);
    OptionsBuildParams build;
    build.sProgramFolder = data;
    GameOptions opt;
    CFixedMemoryOptions options;
    HostGuard<COptionsHost> optionsGuard(GetOptionsHost, SetOptionsHost, &options);
    LoadOptions(ini, build, opt);
    opt.nNumScoreSubmits = run;
    OptionsLiveState live;
    SaveOptions(ini, build, opt, live);
    CUserList users;
    users.Load(ini.c_str());
    users.EnsureCurrentUser();
    users.GetCurrentUser().m_nNumPlays = run;
    users.StoreCurrentUser();
    users.Save(ini.c_str(), users.GetCurrentUser().m_sGuid.c_str());
    LoadLocalScoreTables(ini);
    SaveLocalScoreTables(ini);
    TermLocalScoreTables();
    batch.Commit();
    CSaveFile file;
    // Length and letter change with each pass: run 27 gives 2027 bytes of 'b'. The length stays
    // between 2000 and 2999, and ExpectWhole relies on the lower bound.
    std::string body(2000 + run % 1000, static_cast<char>('a' + run % 26));
    file.SetCheckpoint(body.data(), body.size());
    file.SaveToFile(save, 0);
  }

  // The leaderboard settings point at the member post, so they are replaced before the fixture is
  // destroyed.
  void TearDown() override { SetLeaderBoardSettings(LeaderBoardSettings{}); }

  // Every file reads whole, as the next start reads it.
  void ExpectWhole(const std::string& path) {
    LoadLocalScoreTables(path);
    EXPECT_EQ(GetLocalScoreTable(1, 1)->GetCount(), 1) << path;
    TermLocalScoreTables();
    CUserList users;
    EXPECT_EQ(users.Load(path.c_str()), 3) << path;
    EXPECT_EQ(users.GetCurrentUser().m_sGuid, guid) << path;
    char version[32] = {};
    EXPECT_TRUE(RegReadUserString("Version", "Software\\Quorvane\\Tessarine", version, sizeof version));
    CSaveFile file;
    int mode = -1;
    EXPECT_TRUE(file.LoadFromFile(save, mode));
    EXPECT_EQ(mode, 0);
    EXPECT_GE(file.GetCheckpointLength(), 2000u);
  }

  TempDir dir;
  CQorServerPost post;
  std::string data, ini, save, guid;
};

TEST_F(KilledExit, LeavesEveryFileWholeAndNoTemporaryFileAfterTheNextStart) {
  QorSrand(22);
  int leftovers = 0;
  for (int round = 0; round < 40; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child never leaves this loop, so it runs no checks and no fixture cleanup on the
      // folder it shares with the parent; SIGKILL ends it.
      for (int run = 1;; ++run) WriteExit(run);
    }
    // The wait is in microseconds: a draw of 55000 leaves 15000 and gives 17 ms. The fixed seed
    // repeats the draws, not the point a write has reached when the kill comes.
    usleep(static_cast<useconds_t>(2000 + QorRand() % 40000));
    kill(pid, SIGKILL);
    int status = 0;
    // Once the child is reaped it writes nothing more, so listing and reading the files cannot
    // race with it.
    waitpid(pid, &status, 0);
    // Counted before the cleanup and only recorded, since a kill may fall between writes and leave
    // nothing.
    leftovers += static_cast<int>(TempFilesIn(dir.Folder()).size());
    RemoveStaleWriteFiles(data);
    EXPECT_TRUE(TempFilesIn(dir.Folder()).empty()) << round;
    ExpectWhole(ini);
    ExpectWhole(qwin::LastGoodCopyPath(ini));
  }
  RecordProperty("TemporaryFilesLeftByKills", leftovers);
}

}  // namespace
