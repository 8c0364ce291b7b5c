// The game itself when its files cannot be written, driven through a pipe as
// a player clicks it: a read-only data folder (the game run as an ordinary
// user) and a full disk (a small memory file system). Save and Quit tells
// the player and keeps the town open, a profile write that fails is told
// once and tried again quietly, and the files stay as they were. An options
// change reaches the file while the game runs.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/LiveGame.h"
#include "tests/support/Shot.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr int kCmdOk = 42032;
constexpr int kCmdMenuQuitSave = 44092;
constexpr int kCmdQuitToTitle = 44088;
constexpr int kCmdQuitToDesktop = 44089;

// Every regular file of a folder with its bytes.
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) out[e.path().filename().string()] = TempDir::Read(e.path().string());
  return out;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Writes : public ::testing::Test {
 protected:
  void SetUp() override {
    // A game that ended early closes its pipe: the next line is lost, not the test.
    m_oldPipe = std::signal(SIGPIPE, SIG_IGN);
    exe = fs::path(TESS_BINARY_DIR) / "tessarine";
    if (!fs::exists(exe)) GTEST_SKIP() << "the game is not built";
    fs::create_directories(Data());
  }
  // The game's data folder under the data home.
  fs::path Data() const { return dir.Path() / "data" / "Quorvane" / "Tessarine"; }
  std::string Err() const { return TempDir::Read(dir.File("err.txt")); }
  void Start(LiveGame& game) { ASSERT_TRUE(game.Start(exe, dir)); }
  // From the logo to the title.
  void ToTitle(LiveGame& game) {
    game.Wait(3000);
    game.Click(512, 384);
    ASSERT_TRUE(game.WaitForScreen("TITLE", 15000)) << Err();
  }
  void Shot(LiveGame& game, const std::string& name) {
    game.Send("shot " + name);
    game.Query("state");  // the shot is written before the answer comes
    const fs::path p = dir.Path() / name;
    ASSERT_TRUE(fs::exists(p)) << name;
    fs::copy_file(p, ShotPath("writes/" + name), fs::copy_options::overwrite_existing);
  }
  bool MessageBoxShown(LiveGame& game, int nMs = 3000) {
    for (int t = 0; t <= nMs; t += 250) {
      for (const std::string& l : game.Query("state"))
        if (l == "messagebox=1") return true;
      game.Wait(250);
    }
    return false;
  }
  std::string Covered(LiveGame& game) { return Field(game.Line("state", "covered"), "name"); }
  // Career level 4 from the title, running.
  void PlayLevel4(LiveGame& game) {
    game.Send("command 49002 4");
    game.Send("command 40005");
    ASSERT_TRUE(game.WaitForScreen("PLAY", 10000));
  }
  void RunningLevel(LiveGame& game) {
    ASSERT_TRUE(game.ClickSign(1)) << "the intro sign";
    for (int t = 0; t < 10000 && game.PlaySub() != 2; t += 250) game.Wait(250);
    ASSERT_EQ(game.PlaySub(), 2);
    game.Wait(2000);  // a checkpoint or two
  }
  // The menu's Quit, then one of the quit dialog's buttons.
  void QuitBy(LiveGame& game, int nButton) {
    game.Click(972, 658);
    ASSERT_TRUE(game.WaitForScreen("MENU", 3000));
    ASSERT_TRUE(game.ClickCommand(kCmdMenuQuitSave, 3000));
    ASSERT_TRUE(game.WaitForScreen("QUIT", 3000));
    ASSERT_TRUE(game.ClickCommand(nButton, 3000));
  }
  // The save failed: its box over the running town, which stays after OK.
  void ExpectSaveToldAndTownKept(LiveGame& game, const std::string& shot) {
    ASSERT_TRUE(MessageBoxShown(game)) << Err();
    EXPECT_EQ(Covered(game), "PLAY");
    if (!shot.empty()) {
      ASSERT_NO_FATAL_FAILURE(Shot(game, shot));
    }
    ASSERT_TRUE(game.ClickCommand(kCmdOk, 3000));
    game.Wait(1000);
    EXPECT_EQ(game.Screen(), "PLAY");
    EXPECT_EQ(game.PlaySub(), 2);
  }

  void TearDown() override { std::signal(SIGPIPE, m_oldPipe); }

  fs::path exe;
  TempDir dir{false};
  void (*m_oldPipe)(int) = SIG_DFL;
};

// A first run writes the profile; then the folder is made read-only and the
// game runs as user nobody, whom its mode stops (the administrator's writes
// it would not).
TEST_F(Writes, AReadOnlyFolderIsToldOnceAndLosesNothing) {
  {
    LiveGame first;
    Start(first);
    ASSERT_NO_FATAL_FAILURE(ToTitle(first));
    ASSERT_EQ(first.Finish(), 0);
  }
  ASSERT_TRUE(fs::exists(Data() / "Tessarine.ini"));
  const auto before = Files(Data());
  const bool asRoot = geteuid() == 0;
  // The folder the game runs in takes its shots; the data folder is read-only.
  fs::permissions(dir.Path(), fs::perms::all);
  fs::permissions(Data(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  LiveGame game;
  if (asRoot) {
    game.SetChildSetup([] {
      return setgroups(0, nullptr) == 0 && setresgid(kNogroup, kNogroup, kNogroup) == 0 &&
             setresuid(kNobody, kNobody, kNobody) == 0;
    });
  }
  Start(game);
  game.Wait(500);
  if (game.Query("state").empty()) GTEST_SKIP() << "the game cannot be run as user nobody here: " << Err();
  ASSERT_NO_FATAL_FAILURE(ToTitle(game));
  EXPECT_FALSE(MessageBoxShown(game, 0)) << "nothing was written yet";
  ASSERT_NO_FATAL_FAILURE(PlayLevel4(game));
  // The level's start changes the profile: its write fails and is told.
  ASSERT_TRUE(MessageBoxShown(game, 5000)) << Err();
  EXPECT_NE(Err().find("Telling the player: ERROR_SETTINGSWRITE"), std::string::npos) << Err();
  ASSERT_NO_FATAL_FAILURE(Shot(game, "settings_write_failed.png"));
  ASSERT_TRUE(game.ClickCommand(kCmdOk, 3000));
  ASSERT_NO_FATAL_FAILURE(RunningLevel(game));
  game.Wait(6000);  // the write is tried again, quietly
  EXPECT_FALSE(MessageBoxShown(game, 0));
  // Save and Quit, to the title and to the desktop: told, and the town stays.
  ASSERT_NO_FATAL_FAILURE(QuitBy(game, kCmdQuitToTitle));
  ASSERT_NO_FATAL_FAILURE(ExpectSaveToldAndTownKept(game, "save_failed_to_title.png"));
  ASSERT_NO_FATAL_FAILURE(QuitBy(game, kCmdQuitToDesktop));
  ASSERT_NO_FATAL_FAILURE(ExpectSaveToldAndTownKept(game, ""));
  EXPECT_EQ(game.Finish(), 0);
  const std::string err = Err();
  EXPECT_EQ(Count(err, "Telling the player: ERROR_SETTINGSWRITE"), 1) << err;
  EXPECT_EQ(Count(err, "Telling the player: ERROR_SAVEGAME"), 2) << err;
  EXPECT_EQ(Count(err, "MISSING "), 0) << err;
  EXPECT_EQ(Count(err, "OVERFLOW "), 0) << err;
  // The files are as the first run left them, and nothing beside them.
  EXPECT_EQ(Files(Data()), before);
}

// A memory file system too small for a save file: Save and Quit tells and
// keeps the town; the settings file and its last copy stay whole.
TEST_F(Writes, AFullDiskKeepsTheTownAndTheFiles) {
  if (mount("tessarine-test", Data().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=128k,mode=0755") != 0)
    GTEST_SKIP() << "no small file system can be mounted here (" << std::strerror(errno)
                 << "); the full disk is not tried";
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{Data().string()};
  LiveGame game;
  Start(game);
  ASSERT_NO_FATAL_FAILURE(ToTitle(game));
  ASSERT_NO_FATAL_FAILURE(PlayLevel4(game));
  ASSERT_NO_FATAL_FAILURE(RunningLevel(game));
  EXPECT_FALSE(MessageBoxShown(game, 0)) << "the settings file fits";
  const std::string ini = TempDir::Read((Data() / "Tessarine.ini").string());
  ASSERT_FALSE(ini.empty());
  ASSERT_NO_FATAL_FAILURE(QuitBy(game, kCmdQuitToTitle));
  ASSERT_NO_FATAL_FAILURE(ExpectSaveToldAndTownKept(game, "save_failed_full_disk.png"));
  // The disk full to the last byte: the settings write fails too, untold
  // (the player knows), and the files stay.
  {
    std::ofstream fill((Data() / "filler").string(), std::ios::binary);
    const std::string block(4096, 'x');
    while (fill.write(block.data(), block.size())) {
    }
  }
  const auto full = Files(Data());
  // The music turned down in the menu's options: its write fails.
  game.Click(972, 658);
  ASSERT_TRUE(game.WaitForScreen("MENU", 3000));
  game.Click(512, 453);
  ASSERT_TRUE(game.WaitForScreen("OPTIONS", 3000));
  game.Click(380, 517);
  ASSERT_TRUE(game.ClickCommand(kCmdOk, 3000));
  game.Wait(3000);
  EXPECT_EQ(game.Screen(), "PLAY");
  ASSERT_NO_FATAL_FAILURE(QuitBy(game, kCmdQuitToTitle));
  ASSERT_NO_FATAL_FAILURE(ExpectSaveToldAndTownKept(game, ""));
  EXPECT_EQ(game.Finish(), 0);
  EXPECT_EQ(Count(Err(), "Telling the player: ERROR_SETTINGSWRITE"), 0) << Err();
  EXPECT_EQ(Files(Data()), full);
  for (const auto& [name, bytes] : full) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// An options change is in the file a second after OK, before any exit.
TEST_F(Writes, AnOptionsChangeIsWrittenWhenItIsMade) {
  LiveGame game;
  Start(game);
  ASSERT_NO_FATAL_FAILURE(ToTitle(game));
  game.Wait(1000);
  const std::string before = TempDir::Read((Data() / "Tessarine.ini").string());
  ASSERT_NE(before.find("DisableWorldRecords=0"), std::string::npos);
  game.Send("key CTRL+O");
  ASSERT_TRUE(game.WaitForScreen("OPTIONS", 3000));
  game.Click(477, 291);  // Disable world records
  game.Click(380, 517);  // the music slider near its left end
  game.Wait(250);
  ASSERT_TRUE(game.ClickCommand(kCmdOk, 3000));
  game.Wait(1000);
  EXPECT_EQ(game.Screen(), "TITLE");  // (the wait is run before the answer comes)
  game.Kill();                        // no exit of its own: only what was written counts
  const std::string after = TempDir::Read((Data() / "Tessarine.ini").string());
  EXPECT_NE(after.find("DisableWorldRecords=1"), std::string::npos) << after.substr(0, 800);
  EXPECT_EQ(after.find("MusicVolume=100"), std::string::npos) << after.substr(0, 800);
}

// The title's box tells what became of a settings file that could not be
// used: kept aside and read for what it held, or kept aside and started
// without; the profile read stays with its identity.
TEST_F(Writes, TheBoxSaysWhetherTheProfilesWereRead) {
  {
    LiveGame first;
    Start(first);
    ASSERT_NO_FATAL_FAILURE(ToTitle(first));
    ASSERT_EQ(first.Finish(), 0);
  }
  const fs::path ini = Data() / "Tessarine.ini";
  const std::string good = TempDir::Read(ini.string());
  const size_t guidAt = good.find("\nGuid=", good.find("[User0]"));
  ASSERT_NE(guidAt, std::string::npos);
  const std::string guid = good.substr(guidAt + 6, good.find_first_of("\r\n", guidAt + 1) - guidAt - 6);
  struct Case {
    const char* what;
    std::string text;  // the file's bytes; empty: a folder in its place
    const char* key;
    bool read;
  } cases[] = {
      {"cut inside its profile", good.substr(0, good.find("LevelStatus7=", guidAt) + 8), "ERROR_SETTINGSDAMAGED", true},
      {"a line no reader takes", good.substr(0, guidAt) + "\n#edited by hand" + good.substr(guidAt),
       "ERROR_SETTINGSDAMAGED", true},
      {"a folder in its place", "", "ERROR_SETTINGSLOST", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(Data())) fs::remove_all(e.path());
    if (c.text.empty()) {
      fs::create_directory(ini);
    } else {
      TempDir::Write(ini.string(), c.text);
    }
    LiveGame game;
    Start(game);
    ASSERT_NO_FATAL_FAILURE(ToTitle(game));
    ASSERT_TRUE(MessageBoxShown(game)) << Err();
    EXPECT_NE(Err().find(std::string("Telling the player: ") + c.key), std::string::npos) << Err();
    ASSERT_NO_FATAL_FAILURE(Shot(game, std::string(c.key) + ".png"));
    ASSERT_TRUE(game.ClickCommand(kCmdOk, 3000));
    EXPECT_EQ(game.Finish(), 0);
    EXPECT_EQ(Count(Err(), "MISSING "), 0) << Err();
    EXPECT_EQ(Count(Err(), "OVERFLOW "), 0) << Err();
    // What was read is written back: the profile keeps its identity.
    const std::string after = TempDir::Read(ini.string());
    EXPECT_EQ(after.find("\nGuid=" + guid) != std::string::npos, c.read);
    EXPECT_TRUE(fs::exists(Data() / "Tessarine.ini.damaged"));
  }
}

// Without TESSARINE_DATA_HOME, XDG_DATA_HOME and HOME, as user nobody (whose
// home is no folder of its own): the data go to a private folder made 0700 in
// the temporary folder; one that is not private (someone else's, open to
// others, or a link) is refused with a clear line and nothing lands in it.
TEST_F(Writes, WithoutAHomeTheDataGoToAPrivateFolderOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "the game runs as user nobody only when the test is the administrator";
  const passwd* pw = getpwnam("nobody");
  struct stat home;
  if (pw && pw->pw_dir && stat(pw->pw_dir, &home) == 0 && S_ISDIR(home.st_mode) && home.st_uid == kNobody)
    GTEST_SKIP() << "user nobody has a home folder here (" << pw->pw_dir << "); the game would write into it";
  fs::permissions(dir.Path(), fs::perms::all);
  const fs::path tmp = dir.Path() / "tmp";
  const fs::path own = tmp / ("tessarine-" + std::to_string(kNobody));
  struct Case {
    const char* what;
    std::function<void()> make;
    bool used;
  } cases[] = {
      {"made anew", [] {}, true},
      {"someone else's", [&] { fs::create_directory(own), fs::permissions(own, fs::perms::owner_all); }, false},
      {"open to others",
       [&] {
         fs::create_directory(own);
         ASSERT_EQ(chown(own.c_str(), kNobody, kNogroup), 0);
         fs::permissions(own, fs::perms::all);
       },
       false},
      {"a link",
       [&] {
         fs::create_directory(tmp / "elsewhere");
         ASSERT_EQ(chown((tmp / "elsewhere").c_str(), kNobody, kNogroup), 0);
         fs::permissions(tmp / "elsewhere", fs::perms::owner_all);
         fs::create_directory_symlink(tmp / "elsewhere", own);
         ASSERT_EQ(lchown(own.c_str(), kNobody, kNogroup), 0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
    ASSERT_NO_FATAL_FAILURE(c.make());
    LiveGame game;
    const std::string tmpText = tmp.string();
    game.SetChildSetup([tmpText] {
      unsetenv("TESSARINE_DATA_HOME");
      unsetenv("XDG_DATA_HOME");
      unsetenv("HOME");
      setenv("TMPDIR", tmpText.c_str(), 1);
      return setgroups(0, nullptr) == 0 && setresgid(kNogroup, kNogroup, kNogroup) == 0 &&
             setresuid(kNobody, kNobody, kNobody) == 0;
    });
    Start(game);
    ASSERT_NO_FATAL_FAILURE(ToTitle(game));
    if (!c.used) {
      // The settings cannot be kept: the player is told.
      EXPECT_TRUE(MessageBoxShown(game, 3000));
    }
    EXPECT_EQ(game.Finish(), 0);
    struct stat st;
    ASSERT_EQ(lstat(own.c_str(), &st), 0);
    if (c.used) {
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0700u);
      EXPECT_EQ(st.st_uid, kNobody);
      EXPECT_TRUE(fs::exists(own / "Quorvane" / "Tessarine" / "Tessarine.ini"));
    } else {
      EXPECT_NE(Err().find("is not a private folder of this user"), std::string::npos) << Err();
      EXPECT_TRUE(fs::is_empty(fs::is_symlink(own) ? tmp / "elsewhere" : own));
    }
  }
}

}  // namespace
