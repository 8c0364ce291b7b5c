// Single start-up steps seen from a started game: the edition check on the
// stored profiles, the translation table, the global sounds' replay limits,
// and the windowed display's system commands and desktop changes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/cues/SoundCues.h"
#include "shell/entry/WinMain.h"
#include "shell/gamemgr/GameState.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/users/UserList.h"
#include "tests/shell/gamemgr/startup_fixture.h"
#include "tests/support/DialogSpy.h"
#include "tests/support/Guards.h"
#include "tests/support/StartScreens.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Util/QorTranslationTable.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

using StartupSteps = StartupFixture;

// Runs the whole start and stop in process and looks at the live game through a callback that
// fires between the two. Settings and archive folders are written first, since start-up reads
// them, and values are copied into locals where the checks come after the call, because the game
// is shut down by then. Window commands are read from the message queue, and log and debug text is
// searched for the matching lines. Screen makers and the debug sink outlive a run, so a test that
// changes them puts them back.
TEST_F(StartupSteps, ProfilesOfAnotherEditionAreDiscarded) {
  struct Case {
    const char* stored;
    bool kept;
  } cases[] = {{"abc", false}, {"int", true}, {"unl", true}, {"", true}, {"qor", true}};
  // The build's own suffix is "unl", from the archive's BUILD file. A stored "abc" drops both
  // profiles; "int", "unl", "qor" and an empty suffix keep them.
  for (const Case& c : cases) {
    // DefaultUserGuid names the second profile, so a kept list shows Bob as current and can't be
    // mistaken for one that merely starts at its first entry.
    WriteIni(std::string("[Internal]\nEnableLogging=1\n[Misc]\nVersionSuffix=") + c.stored +
             "\nNumUsers=2\nDefaultUserGuid=g2\n[User0]\nName=Alice\nGuid=g1\n[User1]\nName=Bob\nGuid=g2\n");
    int count = -1;
    std::string current;
    ASSERT_TRUE(RunStartAndStop([&] {
      count = GetUserList().GetCount();
      current = GetUserList().GetCurrentUser().m_sName;
    })) << c.stored;
    if (c.kept) {
      EXPECT_EQ(count, 2) << c.stored;
      EXPECT_EQ(current, "Bob") << c.stored;
    } else {
      // A fresh first profile stands in for the discarded ones.
      EXPECT_EQ(count, 1) << c.stored;
      EXPECT_NE(current, "Bob") << c.stored;
      EXPECT_NE(current, "Alice") << c.stored;
    }
  }
}

TEST_F(StartupSteps, TranslationTableStaysInUseAsTheIdentityWhenItsFileIsMissing) {
  // The one entry maps 0x0041 to 0x0042, so 'A' comes out as 'B' when the file is read and stays
  // 'A' when it is not.
  RezBuilder::Dir data{"DATA", {{"TT", RezType("TXT"), "0x0041,0x0042\n"}}, {}};
  SetMainArchive({data});
  struct Case {
    const char* file;
    const char* line;
    uint16_t a;  // what 'A' becomes
  } cases[] = {{"DATA/TT.TXT", "Translation table loaded successfully.", 'B'},
               {"DATA/NONE.TXT", "Translation table failed to load!", 'A'}};
  for (const Case& c : cases) {
    // The range 0 to 2147483647 takes in the running version, so both cases get a table and differ
    // by the file name alone.
    TempDir::Write(tmp.Folder() + "config.qxf",
                   std::string("[TRANSLATIONTABLE]\nVERSION_LOW=0\nVERSION_HIGH=2147483647\nFILE=") + c.file + "\n");
    bool present = false;
    uint16_t a = 0, zero = 1, other = 0;
    ASSERT_TRUE(RunStartAndStop([&] {
      const CTranslationTable* t = GetGameMgr().GetTranslationTable();
      present = t != nullptr;
      if (!t) return;
      a = t->Translate('A');
      zero = t->Translate(0);
      other = t->Translate(0x4E2D);
    }));
    ExpectInOrder(Log(), {std::string("translation table low = 0 high = 2147483647 file = ") + c.file, c.line});
    EXPECT_TRUE(present) << c.file;
    EXPECT_EQ(a, c.a) << c.file;
    EXPECT_EQ(zero, 0) << c.file;
    EXPECT_EQ(other, 0x4E2D) << c.file;  // nothing typed maps to 0
  }
  // Outside the version range there is no table.
  TempDir::Write(tmp.Folder() + "config.qxf", "[TRANSLATIONTABLE]\nVERSION_LOW=0\nVERSION_HIGH=10\nFILE=DATA/TT.TXT\n");
  bool present = true;
  ASSERT_TRUE(RunStartAndStop([&] { present = GetGameMgr().GetTranslationTable() != nullptr; }));
  EXPECT_FALSE(present);
}

TEST_F(StartupSteps, GlobalSoundsLoadWithTheirReplayIntervals) {
  const uint32_t wav = RezType("WAV");
  RezBuilder::Dir shortDir{"SHORT", {{"SOUND", wav, SilentWav()}}, {}};
  RezBuilder::Dir a{"A", {}, {shortDir}};
  RezBuilder::Dir house{"HOUSE", {{"COLLECTRENT1", wav, SilentWav()}, {"DAMAGEAPPEAR", wav, SilentWav()}}, {}};
  RezBuilder::Dir bar{"BAR", {{"GOALCHECK", wav, SilentWav()}}, {}};
  // The folder names joined by underscores give the sound's name, with the SOUNDS level left out:
  // SOUND in GAME/SOUNDS/A/SHORT is found as GAME_A_SHORT_SOUND.
  RezBuilder::Dir sounds{"SOUNDS", {{"BADCLICK", wav, SilentWav()}}, {a, house, bar}};
  SetMainArchive({RezBuilder::Dir{"GAME", {}, {sounds}}});
  CCapture debug;
  QorSetDebugSink(&debug);
  std::vector<std::pair<std::string, DWORD>> intervals;
  ASSERT_TRUE(RunStartAndStop([&] {
    CSoundMgr* mgr = GetGameSoundMgr();
    // Ends the callback, not the test. An early end leaves intervals empty, and the comparison
    // after the run then fails as well.
    ASSERT_NE(mgr, nullptr);
    for (const char* n : {"GAME_A_SHORT_SOUND", "GAME_HOUSE_COLLECTRENT1", "GAME_HOUSE_DAMAGEAPPEAR",
                          "GAME_BAR_GOALCHECK", "GAME_BADCLICK"}) {
      CSoundItem* s = mgr->FindSound(n);
      // 9999 marks a sound that was not found; it differs from all the expected intervals, which
      // are 0, 33 and 100.
      intervals.emplace_back(n, s ? s->GetMinInterval() : 9999);
    }
  }));
  QorSetDebugSink(nullptr);
  EXPECT_EQ(intervals, (std::vector<std::pair<std::string, DWORD>>{{"GAME_A_SHORT_SOUND", 33},
                                                                   {"GAME_HOUSE_COLLECTRENT1", 100},
                                                                   {"GAME_HOUSE_DAMAGEAPPEAR", 100},
                                                                   {"GAME_BAR_GOALCHECK", 100},
                                                                   {"GAME_BADCLICK", 0}}));
  EXPECT_NE(debug.text.find("Added 5 global game sounds\n"), std::string::npos) << debug.text;
  ExpectInOrder(Log(),
                {"Loading global sounds...", "Successfully set primary audio buffer format to first sound's settings",
                 "Initializing the music loader..."});
}

// Empties the window's queue and returns just the WM_COMMAND messages, oldest first. The others
// are thrown away, so a call whose result is ignored clears what earlier steps posted.
std::vector<MSG> Commands(HWND w) {
  std::vector<MSG> out;
  MSG m;
  while (PeekMessage(&m, w, 0, 0, PM_REMOVE))
    if (m.message == WM_COMMAND) out.push_back(m);
  return out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(StartupSteps, WindowedDisplayTakesMaximiseAndDesktopChanges) {
  WriteIni("[Internal]\nEnableLogging=1\n[Display]\nFullScreen=0\n");
  CZuvEngine& engine = GetZuvEngine();
  ASSERT_TRUE(RunStartAndStop([&] {
    ASSERT_TRUE(engine.IsWindowed());
    // The logo refuses every switch; the title takes them.
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0));
    HWND w = GetGameMainWindow();
    Commands(w);
    CGameWnd& wnd = GetGameWnd();
    // Maximise goes full screen by command; the caption double click does nothing.
    EXPECT_TRUE(wnd.OnMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0));
    std::vector<MSG> q = Commands(w);
    ASSERT_EQ(q.size(), 1u);
    // The low word of wParam holds the command's id. The command is only queued, and this test
    // takes it out without handling it, so the engine is still windowed further down.
    EXPECT_EQ(LOWORD(q[0].wParam), 40009);
    EXPECT_TRUE(wnd.OnMessage(WM_NCLBUTTONDBLCLK, 0, 0));
    EXPECT_FALSE(wnd.OnMessage(WM_SYSCOMMAND, SC_KEYMENU, 0));  // the window's menu key stays
    // Once started, erasing the background paints the picture instead.
    EXPECT_TRUE(wnd.OnMessage(WM_ERASEBKGND, 0, 0));
    EXPECT_TRUE(engine.IsWindowed());
    // A desktop that still fits: the window is built again, with one switch
    // and one reload of the images (one "recreated" line each time).
    std::vector<bool> windowedAtMessage;
    DialogSpy dialogs;
    dialogs.showMessageBox = [&](int, const char*, const char*, int, int) {
      windowedAtMessage.push_back(engine.IsWindowed());
    };
    CCapture debug;
    QorSetDebugSink(&debug);
    EXPECT_TRUE(wnd.OnMessage(WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 1024)));
    EXPECT_EQ(Count(debug.text, "global game image sets recreated due to screen change"), 1u) << debug.text;
    EXPECT_TRUE(windowedAtMessage.empty());
    EXPECT_TRUE(engine.IsWindowed());
    EXPECT_TRUE(engine.IsValid());
    EXPECT_FALSE(engine.IsBusy());
    // One that no longer fits refuses the window with its message, shown
    // while the window is still there, and then goes full screen.
    debug.text.clear();
    // Only the height differs from the desktop that was accepted, 960 instead of 1024, so the
    // height alone makes the window refused. OnDisplayChange is called directly here to see its
    // own result.
    qwin::SetDesktopModeForTests({1280, 960, 32});
    EXPECT_FALSE(GetGameMgr().OnDisplayChange());
    QorSetDebugSink(nullptr);
    EXPECT_STREQ(GetGameMgr().GetCantRunWindowedKey(), "CANTRUNWINDOWED");
    // One entry means one message, and true means the engine was still windowed when it came up.
    EXPECT_EQ(windowedAtMessage, std::vector<bool>{true});
    EXPECT_EQ(Count(debug.text, "global game image sets recreated due to screen change"), 1u) << debug.text;
    EXPECT_EQ(GetGameMgr().GetScreenHeight(), 960);
    EXPECT_TRUE(engine.IsValid());
    EXPECT_FALSE(engine.IsWindowed());
    // Full screen: a desktop change is not the game's business.
    EXPECT_TRUE(GetGameMgr().OnDisplayChange());
  }));
}

int g_nKeyCalls = 0;
// Leaves the key unhandled by returning false, and counts how often it arrives. The count is kept
// outside the object because the state is built by a plain maker function.
class CKeyState : public CGameState {
 public:
  bool OnKeyDown(WPARAM, LPARAM) override {
    ++g_nKeyCalls;
    return false;
  }
};
CGameState* MakeKeyState() { return new CKeyState; }

TEST_F(StartupSteps, KeyTheStateLeavesReachesTheManagerTwiceAndTheTitleRebuilds) {
  ASSERT_TRUE(RunStartAndStop([&] {
    // Must come before SetState, so that the title is built by this maker.
    RegisterStateMaker(STATE_TITLE, MakeKeyState);
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_TITLE, 0, 0, GAMESTATE_NO_LOAD));
    g_nKeyCalls = 0;
    EXPECT_FALSE(GetGameWnd().OnKeyDown('J', 0));
    EXPECT_EQ(g_nKeyCalls, 2);
    // The title screen is built again after the window title changes.
    HWND w = GetGameMainWindow();
    Commands(w);
    GetGameMgr().UpdateWindowTitle();
    std::vector<MSG> q = Commands(w);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(LOWORD(q[0].wParam), 40012);
    char title[128] = {};
    GetWindowText(w, title, sizeof title);
    EXPECT_STREQ(title, "Tessarine Test");
    // Puts the ordinary screen makers back, since the key state registered above would otherwise
    // serve as the title in later tests.
    ResetToStartScreens();
  }));
}

TEST_F(StartupSteps, VolumesAreClampedAndReachTheMusicAndAmbientPlayers) {
  ASSERT_TRUE(RunStartAndStop([&] {
    // Out of range on both sides: 150 is cut to 100 and -5 is raised to 0. The second value drives
    // both music and ambient sound.
    GetGameMgr().SetVolumes(150, -5);
    EXPECT_EQ(g_nSoundVolume, 100);
    EXPECT_EQ(GetGameMgr().GetMusicVolume(), 0);
    EXPECT_EQ(GetAmbientPlayer().GetVolume(), 0);
    GetGameMgr().SetVolumes(40, 70);
    EXPECT_EQ(g_nSoundVolume, 40);
    EXPECT_EQ(GetGameMgr().GetMusicVolume(), 70);
    EXPECT_EQ(GetAmbientPlayer().GetVolume(), 70);
  }));
  // The volumes go into the settings.
  std::string ini = TempDir::Read(DataFolder() + "Tessarine.ini");
  // Read after the stop, as shut-down saves the options; the search is for the values alone and
  // does not tie them to a key.
  EXPECT_NE(ini.find("=40"), std::string::npos) << ini;
  EXPECT_NE(ini.find("=70"), std::string::npos) << ini;
}

}  // namespace

namespace {

TEST_F(StartupSteps, WithoutTheMainArchiveTheProgramEndsWithZeroAndNoMessageBox) {
  qwin::ClearResources();
  qwin::ResetWindowSystem();
  CCapture debug;
  QorSetDebugSink(&debug);
  // The platform's message box writes to stderr, so the captured text shows whether one opened.
  testing::internal::CaptureStderr();
  // Held in an optional so that the guard can end right after WinMain, before Term, and not at the
  // end of the test.
  std::optional<HostGuard<CApp>> app;
  app.emplace(GetWinMainApp, SetWinMainApp, &GetGameApp());
  const int rc = WinMain(GetModuleHandle(nullptr), nullptr, "", SW_SHOWNORMAL);
  app.reset();
  // Released here rather than by the static destructor, which may run after
  // the window system's own statics are gone.
  GetGameApp().Term();
  const std::string err = testing::internal::GetCapturedStderr();
  QorSetDebugSink(nullptr);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(debug.text.find("ERROR - Can't open MAIN rez file: MAIN\n"), std::string::npos) << debug.text;
  EXPECT_EQ(err.find("MessageBox"), std::string::npos) << err;
  EXPECT_FALSE(IsWindow(GetGameMainWindow()));
}

}  // namespace
