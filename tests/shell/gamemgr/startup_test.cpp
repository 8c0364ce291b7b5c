// Start-up and shut-down in process: the golden step log and its variants,
// the missing main archive, the display fallbacks and a second Term.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/profile.h"
#include "platform/core/resources.h"
#include "platform/core/winapi.h"
#include "platform/ddraw/ddraw.h"
#include "shell/dialogs/WebLinks.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/GameState.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/log/LogSystem.h"
#include "tests/shell/gamemgr/startup_fixture.h"
#include "tests/support/DialogSpy.h"
#include "tests/support/RezBuilder.h"
#include "tests/support/StartScreens.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHosts.h"
#include "zuv32/libs/DDrawMgr/Blitter.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Util/QorLog.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

// Runs the game from start to shut-down and compares its step log with one master sequence,
// adjusted by flags for a partner archive, a failing 32-bit display mode and a display that can't
// be created at all. The matcher checks order but lets extra lines through, so a line that must be
// missing or limited in number is checked separately. Other tests act on the running game through
// the callback. The fixture clears injected display failures and resources; screen makers and
// blitter settings are put back by the tests that change them.
struct Variant {
  bool partner = false;
  bool fail32 = false;
  bool failAll = false;
};

// Puts the list together in three parts: the steps before the display is opened, the display
// result with the steps that follow success, and the shut-down. A trailing "*" matches by prefix,
// so the version line ignores its time stamp, and a bare "*" takes any single line. The channel id
// and QorText messages form one entry because they share a line of the log.
std::vector<std::string> Golden(const Variant& v) {
  std::vector<std::string> g = {
      "CGameMgr::Init() - Enter",
      "Initializing RezMgr by opening the main rez file...",
      "Added MAIN rez file",
      "Attempting to add optional PARTNER rez file...",
      v.partner ? "Added PARTNER rez file" : "PARTNER rez file not found",
      "Attempting to add optional LOCALIZE rez file...",
      "LOCALIZE rez file not found",
      "Attempting to add optional EXTRA rez file...",
      "EXTRA rez file not found",
      "Initializing FreeType library...",
      "Loading qxf files...",
      "loaded info\\language.qxf",
      "*",  // the language file line (checked by its own variant)
      "Loading build parameter overrides...",
      "Looking for a custom channel id...",
      "Custom channel id not found",
      "Loading build parameter overrides from the registry...",
      v.partner ? "Version string is v1.3.pt.unl..." : "Version string is v1.3.unl...",
      "Version string with time stamp is v1.3.*",
      "Channel ID is emptyInitializing QorText...",
      "translation table low = 0 high = 0 file = ",
      "Performing version adjustments...",
      "Initializing network communications...",
      "Loading option settings...",
      "Initializing and loading the user manager...",
      "Checking for valid window mode settings...",
      "Initializing ZUV with Flags value = 5248",
      "StartFullScreen = true",
  };
  if (v.fail32 || v.failAll) g.push_back("Trying to initialize ZUV again but in full-screen 16-bit color this time...");
  if (v.failAll) {
    g.push_back("ERROR - Can't initialize ZUV32!");
  } else {
    for (const char* s :
         {"ZUV has been successfully initialized.", "Adding OggVorbis sound decoder...", "Adding Qxm decoder...",
          "Adding logics...", "Setting up house data...", "Initializing the State manager...",
          "Loading global images...", "Loading global sounds...", "Loading global animations...",
          "Initializing message box draw statics...",
          "WARNING - Unable to set the primary buffer format for the sounds!", "Initializing the music loader..."})
      g.push_back(s);
    // The partner archive sets SKIP_LOGO_1, which moves the starting state from 1, the logo, to 3,
    // the title.
    g.push_back(v.partner ? "Setting starting state (3)..." : "Setting starting state (1)...");
    g.push_back("CGameMgr::Init() - Exit");
  }
  // Expected after a failed start as well, since RunStartAndStop calls Term whatever Init
  // returned.
  for (const char* s :
       {"CGameMgr::Term() - Enter", "Terminating the state manager...", "Saving options...", "Saving users...",
        "Terminating the User manager...", "Terminating the HighScores manager...", "Terminating the music loader...",
        "Terminating ZUV...", "Closing RezMgr...", "Terminating QorText...", "Terminating the FreeType library..."})
    g.push_back(s);
  // The decoder is added only once the display is up, so a failed start has none to delete.
  if (!v.failAll) g.push_back("Deleting the OggVorbis decoder...");
  for (const char* s : {"Terminating the leaderboards...", "Terminating the network communications...",
                        "Terminating the base class...", "Terminating the log system - END"})
    g.push_back(s);
  return g;
}

using StartupTest = StartupFixture;

TEST_F(StartupTest, GoldenLogWithoutPartner) {
  ASSERT_TRUE(RunStartAndStop());
  std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "Logging intitialized (with flushing)");
  EXPECT_EQ(log[1], "Application " + qwin::ExecutablePath() + " started");
  ExpectInOrder(log, Golden({}));
  // Needed beside the ordered check, which would pass over this line if it appeared.
  ExpectAbsent(log, "Trying to initialize ZUV again but in full-screen 16-bit color this time...");
  EXPECT_EQ(startType, STATE_LOGO);
  EXPECT_STREQ(title, "Tessarine Test");
  EXPECT_TRUE(std::filesystem::exists(DataFolder() + "Tessarine.ini"));
  EXPECT_NE(TempDir::Read(DataFolder() + "Tessarine.ini").find("NumRuns"), std::string::npos);
}

TEST_F(StartupTest, GoldenLogWithPartnerSkippingTheLogo) {
  qwin::AddResource("PARTNER", "REZFILE", partner.data(), partner.size());
  ASSERT_TRUE(RunStartAndStop());
  ExpectInOrder(Log(), Golden({true}));
  EXPECT_EQ(startType, STATE_TITLE);
  // The archive's own BUILD file says DO_LOGO_2=true, yet with the partner archive added the
  // parameter ends up false.
  EXPECT_EQ(GetGameMgr().GetBuildParams().bDoLogo2, false);
}

TEST_F(StartupTest, LanguageFileLookupOrder) {
  // Only in the archive.
  ASSERT_TRUE(RunStartAndStop());
  ExpectInOrder(Log(), {"loaded info\\language.qxf", "loaded lang-english.qxf"});
  // A loose copy in the working folder wins.
  TempDir::Write(tmp.Folder() + "lang-english.qxf", "[string]\nID=GAME_TITLE\nVAL=Loose Title\n");
  ASSERT_TRUE(RunStartAndStop());
  ExpectInOrder(Log(), {"loaded lang-english.qxf from file in exe directory"});
  EXPECT_STREQ(title, "Loose Title");
  // A loose meta file with the part wins over both.
  TempDir::Write(tmp.Folder() + "meta-english.qxf",
                 "[[info\\\\lang-english.qxf]]\n[string]\nID=GAME_TITLE\nVAL=Meta Title\n");
  ASSERT_TRUE(RunStartAndStop());
  ExpectInOrder(Log(), {"loaded lang-english.qxf section from meta file meta-english.qxf in exe directory"});
  EXPECT_STREQ(title, "Meta Title");
}

TEST_F(StartupTest, LooseGameFileReplacesTheArchiveCopy) {
  TempDir::Write(tmp.Folder() + "game.qxf", "[servers]\nimagegrid=loose.invalid\n");
  ASSERT_TRUE(RunStartAndStop());
  // The loose file has no highscore entry, so a value merged from the archive would show as
  // h.invalid in the check that follows.
  EXPECT_EQ(GetGameMgr().GetImageGridServer(), "loose.invalid");
  // The archive's game.qxf was not read, so its host is not seen.
  EXPECT_EQ(GetGameMgr().GetHighScoreServer(), "scores.tessarine.invalid");
}

TEST_F(StartupTest, DisplayFallsBackToSixteenBits) {
  // Fails the 32-bit mode alone; the 16-bit attempt goes through, so Init succeeds and the log
  // carries on as in a normal start.
  qwin::DDrawInjectFailure(qwin::DDrawFail::DisplayMode, 32);
  ASSERT_TRUE(RunStartAndStop());
  ExpectInOrder(Log(), Golden({false, true}));
}

TEST_F(StartupTest, EveryDisplayAttemptFailing) {
  // Given without a mode, this fails the creation itself, so the 32-bit and the 16-bit attempt
  // both come to nothing.
  qwin::DDrawInjectFailure(qwin::DDrawFail::Create);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(RunStartAndStop());
  std::string err = testing::internal::GetCapturedStderr();
  ExpectInOrder(Log(), Golden({false, false, true}));
  // The message box shows the localised text of its key.
  EXPECT_NE(err.find("No display here."), std::string::npos) << err;
}

TEST_F(StartupTest, WindowedStartNeedsNoFallbackAttempt) {
  WriteIni("[Internal]\nEnableLogging=1\n[Display]\nFullScreen=0\n");
  qwin::DDrawInjectFailure(qwin::DDrawFail::Create);
  EXPECT_FALSE(RunStartAndStop());
  std::vector<std::string> log = Log();
  // A windowed start has no 16-bit second try: one failure leads straight to the error. Its flags
  // are 5760 against 5248 for full screen, a difference of 512.
  ExpectInOrder(
      log, {"Initializing ZUV with Flags value = 5760", "StartFullScreen = false", "ERROR - Can't initialize ZUV32!"});
  ExpectAbsent(log, "Trying to initialize ZUV again but in full-screen 16-bit color this time...");
}

TEST_F(StartupTest, WindowedOnASmallScreenAsksAndNoCloses) {
  // 1280 by 960 is too small for the window, so start-up puts a question before it opens the
  // display.
  qwin::SetDesktopModeForTests({1280, 960, 32});
  WriteIni("[Internal]\nEnableLogging=1\n[Display]\nFullScreen=0\n");
  qwin::SetScriptedAnswer(IDNO);
  EXPECT_FALSE(RunStartAndStop());
  ExpectAbsent(Log(), "Initializing ZUV with Flags value = 5760");
  // Yes goes on in full screen.
  qwin::SetScriptedAnswer(IDYES);
  EXPECT_TRUE(RunStartAndStop());
  ExpectInOrder(Log(), {"Initializing ZUV with Flags value = 5248", "StartFullScreen = true"});
}

TEST_F(StartupTest, MissingMainArchive) {
  qwin::ClearResources();
  CCapture debug;
  QorSetDebugSink(&debug);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(RunStartAndStop());
  std::string err = testing::internal::GetCapturedStderr();
  QorSetDebugSink(nullptr);
  EXPECT_NE(debug.text.find("ERROR - Can't open MAIN rez file: MAIN\n"), std::string::npos);
  EXPECT_EQ(err.find("MessageBox"), std::string::npos) << err;
  // Nothing was loaded, so nothing is saved over the settings.
  EXPECT_EQ(TempDir::Read(DataFolder() + "Tessarine.ini"), "[Internal]\nEnableLogging=1\n");
}

TEST_F(StartupTest, LoggingOffWritesNoLog) {
  WriteIni("[Internal]\nEnableLogging=0\n");
  ASSERT_TRUE(RunStartAndStop());
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(StartupTest, ScreenToggleGoesToAWindowAndBack) {
  CZuvEngine& engine = GetZuvEngine();
  ASSERT_TRUE(RunStartAndStop([&] {
    EXPECT_FALSE(GetGameMgr().ToggleScreen());  // not in the logo
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0));
    EXPECT_FALSE(engine.IsWindowed());
    EXPECT_TRUE(GetGameMgr().ToggleScreen());
    EXPECT_TRUE(engine.IsWindowed());
    EXPECT_TRUE(engine.IsValid());
    EXPECT_FALSE(engine.IsBusy());
    EXPECT_TRUE(GetGameMgr().ToggleScreen());
    EXPECT_FALSE(engine.IsWindowed());
    EXPECT_TRUE(engine.IsValid());
    // A desktop too small for the window refuses with its message key.
    GetGameMgr().SetScreenMetrics(1280, 960, false);
    EXPECT_FALSE(GetGameMgr().ToggleScreen());
    EXPECT_STREQ(GetGameMgr().GetCantRunWindowedKey(), "CANTRUNWINDOWED");
    // Goes back to a size that fits and sets the third argument instead, so the refusal has a
    // different cause and a different key.
    GetGameMgr().SetScreenMetrics(1280, 1024, true);
    EXPECT_FALSE(GetGameMgr().ToggleScreen());
    EXPECT_STREQ(GetGameMgr().GetCantRunWindowedKey(), "CANTRUNWINDOWED256");
    EXPECT_FALSE(engine.IsWindowed());
  }));
}

// Makes the restoration fail at its state step, after the pages and global images have been done.
class CNoRestoreState : public CGameState {
 public:
  bool OnRestore() override { return false; }
};
CGameState* MakeNoRestore() { return new CNoRestoreState; }

TEST_F(StartupTest, RestorationAfterLostSurfaces) {
  int first = -1, second = -1, third = -1;
  bool armed = true;
  ASSERT_TRUE(RunStartAndStop([&] {
    // The surfaces are lost once. The first call restores them and returns 1; the second runs the
    // steps again and returns 0 because the state refuses; that failure disarms the handler, so
    // the third returns 0 without trying.
    qwin::DDrawLoseAllSurfaces();
    first = RestorationHandler();
    RegisterStateMaker(STATE_TITLE, MakeNoRestore);
    GetGameStateMgr().SetState(STATE_TITLE, 0, 0, GAMESTATE_NO_LOAD);
    second = RestorationHandler();
    armed = GetGameMgr().IsRestorationArmed();
    third = RestorationHandler();
  }));
  // The refusing title stays registered after the run, so the normal makers are put back for later
  // tests.
  ResetToStartScreens();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(armed);
  EXPECT_EQ(third, 0);
  std::vector<std::string> log = Log();
  ExpectInOrder(log, {"RestorationHandler() - ENTER", "RestorationHandler() - BEGIN",
                      "RestorationHandler() - Restore the pages...", "RestorationHandler() - Restore global images",
                      "RestorationHandler() - Restore message box draw statics",
                      "RestorationHandler() - Restore current game state", "RestorationHandler() - SUCCESS",
                      "RestorationHandler() - ENTER", "RestorationHandler() - BEGIN",
                      "RestorationHandler() - pState->OnRestore() failed! (TITLE)",
                      // Disarmed: the third loss logs only its ENTER line.
                      "RestorationHandler() - ENTER", "CGameMgr::Term() - Enter"});
  // Extra lines do not upset the ordered check, so the count is what proves that the third call
  // never began.
  EXPECT_EQ(std::count(log.begin(), log.end(), "RestorationHandler() - BEGIN"), 2);
}

// The survey opens in the browser at shut-down, never through the
// connection dialog, which cannot open once the states have ended.
TEST_F(StartupTest, SurveyLinkOpensStraightInTheBrowserAtExit) {
  // A loose build.qxf in the working folder supplies the survey settings, which the archive's
  // BUILD file lacks.
  TempDir::Write(tmp.Folder() + "build.qxf",
                 "[BUILD]\nVERSION_SUFFIX=unl\nDO_SURVEY_LINK=true\nSURVEY_LINK=http://survey.example.test/s\n");
  std::vector<std::string> viaDialog;
  DialogSpy dialogs;
  dialogs.openWebLink = [&](const char* sUrl) { viaDialog.push_back(sUrl); };
  // Stands in for the browser: it notes the link and reports success, so nothing is launched.
  struct Opener : CWebLinkHost {
    bool Spawn(const std::string& s) override {
      opened.push_back(s);
      return true;
    }
    std::vector<std::string> opened;
  } links;
  const std::vector<std::string>& opened = links.opened;
  {
    // The block makes the guard cover the whole run, including Term, where the link is opened, and
    // end while links still exists.
    HostGuard<CWebLinkHost> guard(GetWebLinkHost, SetWebLinkHost, &links);
    ASSERT_TRUE(RunStartAndStop());
  }
  EXPECT_TRUE(GetGameMgr().GetBuildParams().bDoSurveyLink);
  EXPECT_TRUE(viaDialog.empty());
  EXPECT_EQ(opened, std::vector<std::string>{"http://survey.example.test/s"});
}

TEST_F(StartupTest, DisableOptiBlitsForcesThePlainBlitter) {
  struct Case {
    const char* ini;
    int level;
  } cases[] = {{"[Internal]\nEnableLogging=1\n[Display]\nDisableOptiBlits=1\n", 0},
               {"[Internal]\nEnableLogging=1\n[Display]\nDisableOptiBlits=0\n", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    // Fixes the processor level at 4 so that the expected blit levels don't depend on the machine:
    // 4 when optimised blits are allowed, 0 when they are disabled.
    SetProcessorLevelForTests(4);
    // Forgets the blitter chosen earlier, so that the start picks one from this case's settings.
    ResetBlitter();
    WriteIni(c.ini);
    int level = -9;
    ASSERT_TRUE(RunStartAndStop([&] { level = GetBlitLevel(); }));
    EXPECT_EQ(level, c.level);
  }
  // Both settings outlive the test, so they are put back once the cases are done.
  SetProcessorLevelForTests(-1);
  ResetBlitter();
}

TEST_F(StartupTest, SecondTermSavesNothing) {
  ASSERT_TRUE(RunStartAndStop());
  std::string ini = TempDir::Read(DataFolder() + "Tessarine.ini");
  // The first Term closed the log, so a new one is started to record the second.
  ASSERT_TRUE(StartGameLog(LogPath(), "again"));
  // RunStartAndStop has already gone through Term once; this call stops after the state manager
  // and leaves by the early return.
  GetGameMgr().Term();
  std::vector<std::string> log = Log();
  // The early return comes before the log is closed, so the test closes it itself, after reading
  // it.
  SetLogEnabled(false);
  GetLogSystem().Term();
  ExpectInOrder(log, {"CGameMgr::Term() - Enter", "Terminating the state manager...",
                      "CGameMgr::Term() - Exit (one-shot early return)"});
  ExpectAbsent(log, "Saving options...");
  EXPECT_EQ(TempDir::Read(DataFolder() + "Tessarine.ini"), ini);
}

}  // namespace
