// Every file the game writes keeps its old content when the new one cannot be
// written whole: a child process with a small file-size limit tries to write
// the save file, the settings file (options and profiles) and the registry
// file; each answer is false, the failure is logged and the old file stays.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/log/LogSystem.h"
#include "shell/saves/SaveGame.h"
#include "shell/settings/Options.h"
#include "shell/users/UserList.h"
#include "tests/shell/saves/SaveFolder.h"
#include "tests/support/TempDir.h"

namespace {

constexpr rlim_t kFileLimit = 4096;

// Runs fn in a child whose files cannot grow past kFileLimit bytes; the
// child's exit code is 0 when fn answered false (the write was refused).
bool RefusedUnderSizeLimit(const std::function<bool()>& fn) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
    rlimit lim{kFileLimit, kFileLimit};
    setrlimit(RLIMIT_FSIZE, &lim);
    _exit(fn() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class WriteFailure : public SaveFolderTest {
 protected:
  std::string Ini() const { return dir.File("Tessarine.ini"); }
};

TEST_F(WriteFailure, SaveFileKeepsThePreviousImage) {
  CSaveFile save;
  const std::vector<BYTE> first(3000, 7), second(5000, 9);
  ASSERT_TRUE(save.SetCheckpoint(first.data(), first.size()));
  ASSERT_TRUE(save.SaveGame(true, users));
  std::string path;
  ASSERT_TRUE(users.GetCurrentUser().GetSaveFileName(path, 0));
  const std::string before = TempDir::Read(path);
  ASSERT_EQ(before.size(), CSaveFile::kImageSize);
  StartLog("write.log");
  ASSERT_TRUE(save.SetCheckpoint(second.data(), second.size()));
  EXPECT_TRUE(RefusedUnderSizeLimit([&] { return save.SaveGame(true, users); }));
  EXPECT_EQ(TempDir::Read(path), before);
  EXPECT_NE(Log().find("CGameMgr::SaveGame() - Unable to write the save file!"), std::string::npos) << Log();
  CSaveFile back;
  ASSERT_TRUE(back.LoadGame(true, users));
  EXPECT_EQ(std::vector<BYTE>(back.GetCheckpoint(), back.GetCheckpoint() + back.GetCheckpointLength()), first);
  // Nothing of the failed attempt is left beside it.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Folder()))
    entries += e.path().filename().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(entries, 0);
}

TEST_F(WriteFailure, SettingsFileKeepsItsOptionsAndProfiles) {
  // Bigger than the limit once rewritten: other sections of the file stay in it.
  std::string big = "[Misc]\nNumRuns=4\n[Keep]\n";
  for (int i = 0; i < 300; ++i) big += "Key" + std::to_string(i) + "=some value to keep\n";
  TempDir::Write(Ini(), big);
  StartLog("write.log");
  OptionsBuildParams build;
  GameOptions opt;
  LoadOptions(Ini(), build, opt);
  EXPECT_TRUE(RefusedUnderSizeLimit([&] { return SaveOptions(Ini(), build, opt, OptionsLiveState{}); }));
  EXPECT_EQ(TempDir::Read(Ini()), big);
  EXPECT_TRUE(RefusedUnderSizeLimit([&] {
    bool written = true;
    users.Save(Ini().c_str(), users.GetCurrentUser().m_sGuid.c_str(), &written);
    return written;
  }));
  EXPECT_EQ(TempDir::Read(Ini()), big);
  const std::string warning = "WARNING - Unable to write the settings file " + Ini() + "\n";
  const std::string log = Log();
  const size_t first = log.find(warning);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(warning, first + 1), std::string::npos) << log;
  // Without the limit both succeed.
  EXPECT_TRUE(SaveOptions(Ini(), build, opt, OptionsLiveState{}));
  bool written = false;
  users.Save(Ini().c_str(), users.GetCurrentUser().m_sGuid.c_str(), &written);
  EXPECT_TRUE(written);
  char buf[32];
  GetPrivateProfileString("Misc", "NumRuns", "", buf, sizeof buf, Ini().c_str());
  EXPECT_STREQ(buf, "5");
}

TEST_F(WriteFailure, RegistryFileKeepsItsValues) {
  const char* reg = "Software\\Quorvane\\Tessarine";
  ASSERT_TRUE(RegWriteUserString("Version", reg, "v1.3"));
  StartLog("write.log");
  const std::string huge(2 * kFileLimit, 'x');
  EXPECT_TRUE(RefusedUnderSizeLimit([&] { return RegWriteUserString("ExePath", reg, huge.c_str()); }));
  char buf[64];
  ASSERT_TRUE(RegReadUserString("Version", reg, buf, sizeof buf));
  EXPECT_STREQ(buf, "v1.3");
  EXPECT_FALSE(RegReadUserString("ExePath", reg, buf, sizeof buf));
  EXPECT_NE(Log().find("WARNING - Unable to write the registry value ExePath\n"), std::string::npos) << Log();
}

}  // namespace
