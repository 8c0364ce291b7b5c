/*
 * Runs LoadOptions and SaveOptions against a settings file in a temporary folder and checks what
 * ends up in the options, the file, the registry and the log. The fixture installs a host object
 * that supplies the memory size and notes a request for the plain blitter, so the down-sampling
 * choice does not depend on the machine. Saved keys are read back one by one through the profile
 * calls rather than through LoadOptions, which keeps an error in loading from hiding one in
 * saving.
 */
#include "shell/settings/Options.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/profile.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/log/LogSystem.h"
#include "shell/users/UserList.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHosts.h"

namespace {

// The memory the test gives, and whether the plain blitter was asked for.
class CTestOptions : public COptionsHost {
 public:
  uint64_t MeasureMemory() override { return memory; }
  void ForcePlainBlitter() override { plain = true; }
  // 8 GiB, well above the 262144000 bytes where down-sampling stops, so tests that leave it alone
  // load without it.
  uint64_t memory = 8ull << 30;
  bool plain = false;
};

class Options : public ::testing::Test {
 protected:
  void SetUp() override { SetDataFolder(dir.Folder()); }
  // The log is shared by the whole program, so it is stopped here too in case a test ended between
  // StartLog and StopLog. Tests that never start it also pass through StopLog.
  void TearDown() override { StopLog(); }

  std::string Ini() const { return dir.File("Tessarine.ini"); }
  std::string Value(const char* section, const char* key) {
    char buf[300];
    // An absent key gives the marker and a key with no value gives an empty string, so tests can
    // tell the two apart.
    GetPrivateProfileString(section, key, "<missing>", buf, sizeof buf, Ini().c_str());
    return buf;
  }
  void StartLog() {
    logPath = dir.File("opts.log");
    ASSERT_TRUE(StartGameLog(logPath, "/x/tessarine"));
  }
  void StopLog() {
    GetLogSystem().Term();
    SetLogEnabled(false);
  }
  // One program run as the game manager drives it.
  void Run() {
    GameOptions opt;
    LoadOptions(Ini(), build, opt);
    CUserList users;
    users.Init();
    users.Load(Ini().c_str());
    users.EnsureCurrentUser();
    OptionsLiveState live;
    // Without this SaveOptions leaves out the running engine's values, such as MuteSound.
    live.bEngineValid = true;
    SaveOptions(Ini(), build, opt, live);
    users.StoreCurrentUser();
    users.Save(Ini().c_str(), users.GetCurrentUser().m_sGuid.c_str());
  }

  TempDir dir;
  OptionsBuildParams build;
  CTestOptions options;
  // Declared after options, so it is destroyed first and the host object outlives its guard.
  HostGuard<COptionsHost> optionsGuard{GetOptionsHost, SetOptionsHost, &options};
  TestUserNames names{"maria"};
  std::string logPath;
};

TEST_F(Options, TwoRunsFromAnEmptyFolder) {
  build.sProgramFolder = "/opt/tessarine/";
  Run();
  std::string guid = Value("Misc", "AppGuid");
  EXPECT_TRUE(IsBracedGuid(guid)) << guid;
  EXPECT_EQ(Value("Misc", "NumRuns"), "1");
  Run();
  // Loading counts the run: the empty folder gives 1, and the second load reads that 1 and makes
  // it 2. The GUID is made once and then kept.
  EXPECT_EQ(Value("Misc", "NumRuns"), "2");
  EXPECT_EQ(Value("Misc", "AppGuid"), guid);
  EXPECT_EQ(Value("Misc", "NumUsers"), "1");
  EXPECT_EQ(Value("User0", "Name"), "maria");
  EXPECT_EQ(Value("Misc", "DefaultUserGuid"), Value("User0", "Guid"));
  EXPECT_EQ(Value("Info", "Game"), "Tessarine");
  EXPECT_EQ(Value("Info", "Version"), "v1.3");
  EXPECT_EQ(Value("Misc", "VersionSuffix"), "unl");
  EXPECT_EQ(Value("Levels", "LastLevel1"), "20");
  EXPECT_EQ(Value("Audio", "MusicTrack"), "0");
  EXPECT_EQ(Value("Display", "FullScreen"), "1");
  EXPECT_EQ(Value("Net", "AlwaysConnected"), "0");
  EXPECT_EQ(Value("Content", "NeverDownload"), "0");
  EXPECT_EQ(Value("Misc", "LastGetContentTime"), "0");
  EXPECT_EQ(Value("Audio", "DisableAllAudio"), "<missing>");  // only the advanced options write it

  char buf[300];
  const char* reg = build.sRegistryFolder.c_str();
  ASSERT_TRUE(RegReadUserString("Version", reg, buf, sizeof buf));
  EXPECT_STREQ(buf, "v1.3");
  ASSERT_TRUE(RegReadUserString("VersionMajor", reg, buf, sizeof buf));
  EXPECT_STREQ(buf, "1");
  ASSERT_TRUE(RegReadUserString("VersionMinor", reg, buf, sizeof buf));
  EXPECT_STREQ(buf, "3");
  ASSERT_TRUE(RegReadUserString("ExePath", reg, buf, sizeof buf));
  EXPECT_STREQ(buf, "/opt/tessarine/");
  EXPECT_FALSE(RegReadUserString("ChannelID", reg, buf, sizeof buf));
}

// The two parameters act apart. bForceDisableInternetHighScores turns the records off although the
// file says 0, and that result is saved; bDoEmailCapture decides whether the e-mail keys are read
// and written at all.
TEST_F(Options, BuildParametersDecideWorldRecordsAndEmailKeys) {
  const std::string original =
      "[Misc]\nDisableWorldRecords=0\nEmailPosted=1\nDidEmailDlg=1\nEmail=maria@example.invalid\n";
  struct Case {
    bool force, capture;
    bool wantRecordsOff;
    const char* wantEmail;
  } cases[] = {
      {false, false, false, ""},
      {true, false, true, ""},
      {false, true, false, "maria@example.invalid"},
      {true, true, true, "maria@example.invalid"},
  };
  for (const Case& c : cases) {
    TempDir::Write(Ini(), original);
    build.bForceDisableInternetHighScores = c.force;
    build.bDoEmailCapture = c.capture;
    GameOptions opt;
    LoadOptions(Ini(), build, opt);
    EXPECT_EQ(opt.bDisableWorldRecords, c.wantRecordsOff);
    EXPECT_EQ(opt.sEmail, c.wantEmail);
    EXPECT_EQ(opt.bEmailPosted, c.capture);
    // Both values now differ from what the file holds when capture is on or off alike, so a save
    // that touched the keys with capture off would show in the text check.
    opt.sEmail = "changed@example.invalid";
    opt.bEmailPosted = false;
    SaveOptions(Ini(), build, opt, OptionsLiveState{});
    EXPECT_EQ(Value("Misc", "DisableWorldRecords"), c.force ? "1" : "0");
    std::string text = TempDir::Read(Ini());
    if (c.capture) {
      EXPECT_EQ(Value("Misc", "Email"), "changed@example.invalid");
      EXPECT_EQ(Value("Misc", "EmailPosted"), "0");
    } else {
      // Neither read nor written: the file's own lines stay byte for byte.
      EXPECT_NE(text.find("EmailPosted=1\nDidEmailDlg=1\nEmail=maria@example.invalid\n"), std::string::npos);
    }
  }
}

// After an optional v at least three characters are needed. The rows fit a second number that
// starts at the third character after a one-digit first number and at the fourth otherwise: 123
// leaves nothing there and gives 0, and eleven nines leave eight, 99999999, while the first number
// stops at 2147483647.
TEST_F(Options, ParseMinSecTextTable) {
  struct Case {
    const char* text;
    bool ok;
    int first, second;
  } cases[] = {
      {"v1.3", true, 1, 3},  {"v12.34", true, 12, 34}, {"1.3", true, 1, 3},
      {"12.5", true, 12, 5}, {"3:45", true, 3, 45},    {"10:05", true, 10, 5},
      {"v1.", false, 0, 0},  {"v1", false, 0, 0},      {"12", false, 0, 0},
      {"", false, 0, 0},     {"123", true, 123, 0},    {"v99999999999.1", true, 2147483647, 99999999},
  };
  for (const Case& c : cases) {
    int a = -1, b = -1;
    EXPECT_EQ(ParseMinSecText(c.text, &a, &b), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(a, c.first) << c.text;
      EXPECT_EQ(b, c.second) << c.text;
    }
  }
  int a, b;
  EXPECT_FALSE(ParseMinSecText(nullptr, &a, &b));
  EXPECT_FALSE(ParseMinSecText("v1.3", nullptr, &b));
}

// The limit is exact: 262143999 bytes down-samples, 262144000 does not. ForceAudioDS wins over
// DisableLowMemDS, and the memory line is logged only when neither is set.
TEST_F(Options, DownSamplingTable) {
  struct Case {
    bool force, disableLowMem;
    uint64_t memory;
    bool want8Bit, wantMemoryLine;
  } cases[] = {
      {false, false, 262143999ull, true, true}, {false, false, 262144000ull, false, true},
      {false, false, 128ull << 20, true, true}, {false, true, 128ull << 20, false, false},
      {true, false, 8ull << 30, true, false},   {true, true, 8ull << 30, true, false},
  };
  for (const Case& c : cases) {
    TempDir::Write(Ini(), std::string("[Audio]\nForceAudioDS=") + (c.force ? "1" : "0") +
                              "\nDisableLowMemDS=" + (c.disableLowMem ? "1" : "0") + "\nDisableFreqControl=1\n");
    options.memory = c.memory;
    StartLog();
    GameOptions opt;
    LoadOptions(Ini(), build, opt);
    // Closed before the file is read. Rows three and four share a memory size but only the third
    // may log it, so each StartLog has to begin the file anew.
    StopLog();
    EXPECT_EQ(opt.bConvertSoundsTo8Bit, c.want8Bit) << c.memory;
    std::string log = TempDir::Read(logPath);
    std::string memLine =
        "Checking memory for audio down-sample. Available memory is: " + std::to_string(c.memory) + "\n";
    EXPECT_EQ(log.find(memLine) != std::string::npos, c.wantMemoryLine) << log;
    std::string tail = std::string("g_bConvertSounds44to22 = false\ng_bConvertSoundsTo8Bit = ") +
                       (c.want8Bit ? "true" : "false") + "\ng_bDisableFreqControl = true\n";
    EXPECT_NE(log.find(tail), std::string::npos) << log;
  }
}

// Stored values out of range are pulled to the nearest bound, 250 to 100 and -7 to 0, and an empty
// number reads as 0. NumRuns already at the largest int stays there instead of overflowing.
// MusicTrack loads as 0 although 3 is stored.
TEST_F(Options, StoredValuesAndBadInput) {
  TempDir::Write(Ini(),
                 "[Audio]\nMusicTrack=3\nMusicVolume=250\nEffectsVolume=-7\n[Misc]\nNumRuns=2147483647\n"
                 "NumScoreSubmits=-9\nLastGetContentTime=\nAppGuid={KEEP-ME}\n[Levels]\nLastLevel0=99999\n"
                 "MaxLevel1=7\n[Display]\nDisableOptiBlits=1\n");
  GameOptions opt;
  LoadOptions(Ini(), build, opt);
  EXPECT_EQ(opt.nMusicTrack, 0);
  EXPECT_EQ(opt.nMusicVolume, 100);
  EXPECT_EQ(opt.nEffectsVolume, 0);
  EXPECT_EQ(opt.nNumRuns, 2147483647);
  EXPECT_EQ(opt.nNumScoreSubmits, 0);
  EXPECT_EQ(opt.nLastGetContentTime, 0);
  EXPECT_EQ(opt.sAppGuid, "{KEEP-ME}");
  EXPECT_EQ(opt.nLastLevel[0], 20);
  EXPECT_EQ(opt.nMaxLevel[1], 7);
  EXPECT_TRUE(options.plain);

  opt.nMusicTrack = 2;
  opt.nLastGetContentTime = 132000000000000000ll;
  SaveOptions(Ini(), build, opt, OptionsLiveState{});
  EXPECT_EQ(Value("Audio", "MusicTrack"), "2");
  EXPECT_EQ(Value("Misc", "LastGetContentTime"), "132000000000000000");
  EXPECT_EQ(ReadIniInt64("Misc", "LastGetContentTime", 0, Ini().c_str()), 132000000000000000ll);
  // Values of the running engine are written only while it is valid.
  EXPECT_EQ(Value("Audio", "MuteSound"), "<missing>");
  // The clamped 0 in opt is not written back; the file keeps -7 until a valid engine supplies its
  // volume, 40 below.
  EXPECT_EQ(Value("Audio", "EffectsVolume"), "-7");
  OptionsLiveState live;
  live.bEngineValid = true;
  live.bSoundOn = false;
  live.nGlobalSoundVolume = 40;
  live.bFullScreenNow = false;
  SaveOptions(Ini(), build, opt, live);
  EXPECT_EQ(Value("Audio", "MuteSound"), "1");
  EXPECT_EQ(Value("Audio", "EffectsVolume"), "40");
  EXPECT_EQ(Value("Display", "FullScreen"), "0");
}

TEST_F(Options, TwoDigitVersionAndRegistryRefusals) {
  build.sVersion = "v12.34.unl";
  build.sVersionSuffix = std::string(40, 's');
  SaveOptions(Ini(), build, GameOptions{}, OptionsLiveState{});
  char buf[64];
  ASSERT_TRUE(RegReadUserString("VersionMajor", build.sRegistryFolder.c_str(), buf, sizeof buf));
  EXPECT_STREQ(buf, "12");
  ASSERT_TRUE(RegReadUserString("VersionMinor", build.sRegistryFolder.c_str(), buf, sizeof buf));
  EXPECT_STREQ(buf, "34");
  EXPECT_EQ(Value("Misc", "VersionSuffix"), std::string(29, 's'));
  EXPECT_FALSE(RegWriteUserString(nullptr, "Software\\Quorvane\\Tessarine", "x"));
  EXPECT_FALSE(RegWriteUserString("A", "Software\\Quorvane\\Tessarine", nullptr));
  ASSERT_TRUE(RegWriteUserString("ChannelID", "Software\\Quorvane\\Tessarine", "channel-long-value"));
  char small[8];
  EXPECT_TRUE(RegReadUserString("ChannelID", "Software\\Quorvane\\Tessarine", small, sizeof small));
  // A short buffer cuts the value and the read still succeeds: 8 bytes hold the seven letters of
  // channel and the terminator.
  EXPECT_EQ(std::string(small).size(), 7u);
}

}  // namespace
