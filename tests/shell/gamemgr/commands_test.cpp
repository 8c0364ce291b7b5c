// The global command table with a spied queue and spied dialogs, input
// forwarding, the window's message filter and the game clock.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/GameParts.h"
#include "shell/gamemgr/GameState.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/AppGlobals.h"
#include "shell/gameutil/GameUtil.h"
#include "tests/support/DialogSpy.h"
#include "tests/support/Guards.h"
#include "tests/support/StartScreens.h"

namespace {

// The state manager creates the states itself, so tests hold no pointer to a spy and read its
// calls here. Start() empties the list, so the init of the starting state is not counted.
std::vector<std::string> g_events;

class CSpyState : public CGameState {
 public:
  bool Init(int nType, int a, int b, int c) override {
    g_events.push_back("init " + std::to_string(nType));
    // GAMESTATE_NO_LOAD is added to the caller's flags because this fixture opens no archive for
    // the base class to load from. The type, a and b go through unchanged.
    return CGameState::Init(nType, a, b, c | GAMESTATE_NO_LOAD);
  }
  bool Frame() override {
    g_events.push_back("frame");
    return true;
  }
  // One id is claimed and the others are refused, so a test can tell a command stopped by the
  // state from one that goes on to the game manager.
  bool OnCommand(int, int nId, LPARAM) override { return nId == 49999; }
  bool OnKeyDown(WPARAM k, LPARAM) override {
    g_events.push_back("key " + std::to_string(int(k)));
    // Every key is logged but only K is reported as handled, so the log shows the forwarding and
    // the result shows the state's answer.
    return k == 'K';
  }
  bool OnLButtonUp(WPARAM, int x, int y) override {
    g_events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    return true;
  }
  bool Redraw(bool) override {
    g_events.push_back("redraw");
    return true;
  }
};

// Whoever receives the new state owns it; NamesAndClasses below deletes what CreateState returns.
CGameState* MakeSpy() { return new CSpyState; }

// The parts above the shell, recording what the game manager asks of them.
struct SpyParts : CGameParts {
  void ClearLocalHighScores() override { calls.push_back("clear scores"); }
  void ShowOptionsDialog(bool bDim) override { calls.push_back(std::string("options ") + (bDim ? "dim" : "plain")); }
  bool OnOtherCommand(int nId, LPARAM) override {
    // The id is logged before the answer is given, so refused commands show in the list too.
    calls.push_back("other " + std::to_string(nId));
    return nId == 49997;
  }
  std::vector<std::string> calls;
};

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

struct Posted {
  UINT msg;
  int id;
  LPARAM lParam;
};

// Fixture that puts recorders at the far ends of a command: states write to g_events, message
// boxes to boxes, the parts above the shell to parts.calls, and posted messages wait in the test
// window's queue until Drain() takes them.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qwin::ResetWindowSystem();
    WNDCLASS wc = {};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "CommandsTest";
    RegisterClass(&wc);
    hwnd =
        CreateWindowEx(0, "CommandsTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // Messages posted to the main window land in this window's queue, where Drain() finds them.
    g_AppGlobals.mainWindow = hwnd;
    for (int t : {STATE_LOGO, STATE_TITLE, STATE_PLAY, STATE_MENU, STATE_OPTIONS, STATE_SCORES, STATE_SCORENAME,
                  STATE_GLOBE, STATE_WORKINGTELLAFRIEND})
      RegisterStateMaker(t, MakeSpy);
    GetGameStateMgr().Init(nullptr);
    // A box becomes one string. Its first number is the reply id, which comes back as the lParam
    // of command 42045 with the answer; the last two numbers belong to the buttons.
    dialogs.showMessageBox = [this](int r, const char* h, const char* b, int b1, int b2) {
      boxes.push_back(std::to_string(r) + " " + h + " " + b + " " + std::to_string(b1) + " " + std::to_string(b2));
    };
    dialogs.showOkMessage = [this](const char* k, bool, int r) {
      boxes.push_back(std::string("ok ") + k + " " + std::to_string(r));
    };
    partsGuard.emplace(GetGameParts, SetGameParts, &parts);
    g_events.clear();
    // Throws away what set-up left in the queue, so a test's first Drain() sees only its own
    // posts.
    Drain();
  }
  void TearDown() override {
    GetGameStateMgr().Term();
    partsGuard.reset();
    ResetToStartScreens();
    g_AppGlobals.mainWindow = nullptr;
    qwin::ResetWindowSystem();
  }
  std::vector<Posted> Drain() {
    std::vector<Posted> out;
    MSG m;
    // Every message for the window is removed but only closes and commands are kept, so paint or
    // size messages cannot upset a count. For WM_COMMAND the low word of wParam is the command id.
    while (PeekMessage(&m, hwnd, 0, 0, PM_REMOVE))
      if (m.message == WM_CLOSE || m.message == WM_COMMAND) out.push_back({m.message, int(LOWORD(m.wParam)), m.lParam});
    return out;
  }
  void Start(int nType) {
    ASSERT_TRUE(GetGameStateMgr().SetState(nType, 0, 0, 0));
    g_events.clear();
  }
  bool Command(int nId, LPARAM l = 0) { return GetGameMgr().OnCommand(0, nId, l); }

  HWND hwnd = nullptr;
  std::vector<std::string> boxes;
  SpyParts parts;
  DialogSpy dialogs;
  // Declared after parts, so it is destroyed before the object it refers to.
  std::optional<HostGuard<CGameParts>> partsGuard;
};

TEST_F(CommandsTest, ExitOutsidePlayClosesAtOnce) {
  Start(STATE_TITLE);
  EXPECT_TRUE(Command(40002));
  EXPECT_EQ(g_events, (std::vector<std::string>{"frame", "frame"}));
  std::vector<Posted> q = Drain();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].msg, UINT(WM_CLOSE));
  EXPECT_TRUE(boxes.empty());
}

// Quitting from play takes two commands. 40002 only opens the box with reply id 42046; the answer
// then arrives as 42045 with 42046 as lParam, and getClickedCommand tells which button it was. No
// posts nothing, Yes posts WM_CLOSE.
TEST_F(CommandsTest, ExitInPlayAsksAndOnlyYesCloses) {
  Start(STATE_PLAY);
  EXPECT_TRUE(Command(40002));
  EXPECT_TRUE(Drain().empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "42046 GAME_MESSAGEBOXHEADERS_QUITCONFIRMATION MSG_QUITCONFIRMATION_PLAY 42036 42037");
  int clicked = kCmdNo;
  // Captured by reference, so changing clicked below changes the answer without a new hook.
  dialogs.getClickedCommand = [&] { return clicked; };
  EXPECT_TRUE(Command(42045, 42046));
  EXPECT_TRUE(Drain().empty());
  clicked = kCmdYes;
  EXPECT_TRUE(Command(42045, 42046));
  std::vector<Posted> q = Drain();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].msg, UINT(WM_CLOSE));
}

// Reply id 42165 belongs to the reset-records question, so Yes clears the scores. The same Yes for
// 42064 leaves the list at its one entry.
TEST_F(CommandsTest, ResetRecordsAnswer) {
  Start(STATE_TITLE);
  dialogs.getClickedCommand = [] { return kCmdYes; };
  EXPECT_TRUE(Command(42045, 42165));
  EXPECT_EQ(parts.calls, std::vector<std::string>{"clear scores"});
  EXPECT_TRUE(Command(42045, 42064));  // another reply: nothing
  EXPECT_EQ(parts.calls, std::vector<std::string>{"clear scores"});
  EXPECT_TRUE(Drain().empty());
}

// The order in the log matters: the frames come from the old state, before the new one's init.
// 42023 is the general form, which takes the target type from its lParam; the other ids have a
// fixed target.
TEST_F(CommandsTest, StateChangesRunTwoFramesFirst) {
  struct Case {
    int id;
    LPARAM l;
    int type;
    bool frames;
  } cases[] = {
      {40005, 0, STATE_PLAY, true},   {42167, 0, STATE_PLAY, true},   {42070, 0, STATE_SCORES, true},
      {40001, 0, STATE_TITLE, false}, {40012, 0, STATE_TITLE, false}, {42023, STATE_GLOBE, STATE_GLOBE, false},
  };
  for (const Case& c : cases) {
    Start(STATE_LOGO);
    EXPECT_TRUE(Command(c.id, c.l)) << c.id;
    std::vector<std::string> want;
    if (c.frames) want = {"frame", "frame"};
    want.push_back("init " + std::to_string(c.type));
    EXPECT_EQ(g_events, want) << c.id;
    EXPECT_EQ(GetGameStateMgr().GetCurrentType(), c.type) << c.id;
  }
}

TEST_F(CommandsTest, DialogsArePushedOverTheCurrentState) {
  for (auto [id, type] : {std::pair{42057, int(STATE_OPTIONS)}, std::pair{42069, int(STATE_SCORENAME)},
                          std::pair{45174, int(STATE_WORKINGTELLAFRIEND)}}) {
    Start(STATE_TITLE);
    EXPECT_TRUE(Command(id));
    EXPECT_EQ(g_events, (std::vector<std::string>{"frame", "frame", "init " + std::to_string(type)}));
    EXPECT_EQ(GetGameStateMgr().GetCurrentType(), type);
    EXPECT_EQ(GetGameStateMgr().GetCoveredState()->GetType(), int(STATE_TITLE));
    // Takes the dialog off again, so the next round starts from a plain title with nothing
    // covered.
    GetGameStateMgr().PopState();
  }
}

// Both ids count as handled although no state is set or pushed; the null covered state rules out a
// push.
TEST_F(CommandsTest, CommandsWithoutAScreenChangeNothingButStillRunFrames) {
  for (int id : {40011, 43081}) {
    Start(STATE_TITLE);
    EXPECT_TRUE(Command(id));
    EXPECT_EQ(g_events, (std::vector<std::string>{"frame", "frame"})) << id;
    EXPECT_EQ(GetGameStateMgr().GetCurrentType(), int(STATE_TITLE));
    EXPECT_EQ(GetGameStateMgr().GetCoveredState(), nullptr);
  }
}

// From the title 42080 is handled without even a frame or a second init; from the logo the same id
// switches to the title.
TEST_F(CommandsTest, TitleCommandInTheTitleDoesNothing) {
  Start(STATE_TITLE);
  EXPECT_TRUE(Command(42080));
  EXPECT_TRUE(g_events.empty());
  Start(STATE_LOGO);
  EXPECT_TRUE(Command(42080));
  EXPECT_EQ(GetGameStateMgr().GetCurrentType(), int(STATE_TITLE));
}

// 43042 finds nothing to continue here. In mode 0 it raises the go-to-globe flag and posts 42023
// with STATE_GLOBE, so the switch itself waits for the message queue; in mode 1 it posts nothing
// and shows a box.
TEST_F(CommandsTest, FailedContinueGoesToTheGlobeInCareerAndWarnsInCasual) {
  Start(STATE_TITLE);
  std::optional<ValueGuard<int>> mode;
  mode.emplace(GetGameMode, SetGameMode, 0);
  SetGoToGlobeFlag(false);
  EXPECT_TRUE(Command(43042));
  std::vector<Posted> q = Drain();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].id, 42023);
  EXPECT_EQ(q[0].lParam, STATE_GLOBE);
  EXPECT_TRUE(GetGoToGlobeFlag());
  // emplace destroys the old guard before it builds the new one, so two guards on the mode never
  // overlap.
  mode.emplace(GetGameMode, SetGameMode, 1);
  EXPECT_TRUE(Command(43042));
  EXPECT_TRUE(Drain().empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "ok ERROR_LOADGAME 42064");
  mode.emplace(GetGameMode, SetGameMode, 0);
  // No guard covers this flag, so it is lowered by hand for the tests that follow.
  SetGoToGlobeFlag(false);
}

// The state is asked first: 49999 never reaches the parts, while 49998 and 49997 do. 49998 is
// refused there as well, so the whole command reports false.
TEST_F(CommandsTest, StateTakesCommandsFirstAndUnknownOnesAreNotHandled) {
  Start(STATE_TITLE);
  EXPECT_TRUE(Command(49999));
  EXPECT_FALSE(Command(49998));
  EXPECT_TRUE(Command(49997));  // the parts above the shell take it
  EXPECT_EQ(parts.calls, (std::vector<std::string>{"other 49998", "other 49997"}));
  EXPECT_TRUE(Command(42059));
  EXPECT_EQ(g_events, (std::vector<std::string>{"redraw"}));
}

TEST_F(CommandsTest, ToggleScreenRefusedWithoutEngineOrInTheLogo) {
  Start(STATE_LOGO);
  // The refusal shows only in ToggleScreen's own result; the command below still reports that it
  // was handled.
  EXPECT_FALSE(GetGameMgr().ToggleScreen());
  EXPECT_TRUE(Command(40009));  // handled, with its debugger line
}

TEST_F(CommandsTest, KeysAndMouseGoToTheCurrentState) {
  // The state manager is initialised but no SetState has run yet, so there is nobody to take the
  // key.
  EXPECT_FALSE(GetGameMgr().OnKeyDown('K', 0));  // no state
  Start(STATE_TITLE);
  EXPECT_TRUE(GetGameMgr().OnKeyDown('K', 0));
  EXPECT_FALSE(GetGameMgr().OnKeyDown('J', 0));
  EXPECT_TRUE(GetGameMgr().OnLButtonUp(0, 5, 6));
  EXPECT_EQ(g_events, (std::vector<std::string>{"key 75", "key 74", "up 5,6"}));
  // Pause toggles the debug pause only while the debug switch is on.
  EXPECT_FALSE(GetGameMgr().OnKeyDown(VK_PAUSE, 0));
  SetDebugSwitch(true);
  EXPECT_TRUE(GetGameMgr().OnKeyDown(VK_PAUSE, 0));
  EXPECT_TRUE(GetDebugPause());
  // Drops the earlier key entries, so the empty list below speaks for the paused frame alone.
  g_events.clear();
  EXPECT_TRUE(GetGameMgr().Frame());
  EXPECT_TRUE(g_events.empty());  // paused: the state's frame does not run
  // The second press has to come while the debug switch is still on; with the switch off first,
  // Pause would no longer lift the pause.
  GetGameMgr().OnKeyDown(VK_PAUSE, 0);
  SetDebugSwitch(false);
  EXPECT_FALSE(GetDebugPause());
}

// A true result means the message stops at the filter, false lets it go on to the usual handling.
TEST_F(CommandsTest, WindowFilterSwallowsCaptionDoubleClicksAndMaximises) {
  CGameWnd& w = GetGameWnd();
  EXPECT_TRUE(w.OnMessage(WM_NCLBUTTONDBLCLK, 0, 0));
  EXPECT_FALSE(w.OnMessage(WM_ERASEBKGND, 0, 0));  // start-up not complete
  EXPECT_FALSE(w.OnMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0));
  EXPECT_FALSE(w.OnMessage(WM_KEYDOWN, 'A', 0));
  EXPECT_TRUE(w.OnMessage(WM_SYSCOMMAND, SC_KEYMENU, 0));  // no display yet counts as full screen
}

// The application runs frames only while it is active.
class CIdleApp : public CApp {
 public:
  CIdleApp() {
    // The manager is the global one and is only borrowed, which is why DeleteGameMgr below drops
    // the pointer and deletes nothing.
    m_pGameMgr = &::GetGameMgr();
    // No start-up runs in this test, so the running flag is set by hand.
    m_bRunning = true;
  }
  // A derived destructor's body runs before the base's, so CApp's destructor already finds a null
  // pointer.
  ~CIdleApp() override { m_pGameMgr = nullptr; }
  void DeleteGameMgr() override { m_pGameMgr = nullptr; }
};

// One frame adds at most 100 ms. From 0 the clock goes to 30, the 2000 ms stall adds 100 and gives
// 130. The 50 ms that pass while inactive move nothing at first, but the first active frame counts
// them: 130 + 50 = 180.
TEST_F(CommandsTest, GameClockIsClampedAndFrozenWhileInactive) {
  Start(STATE_TITLE);
  qwin::UseVirtualClock(true);
  qwin::SetVirtualClock(50000);
  CGameMgr& mgr = GetGameMgr();
  // Has to follow the clock's start value, so the first frame measures its 30 ms from 50000 and
  // not from an earlier real time.
  mgr.ResetFrameTiming();
  SetGameTime(0);
  qwin::AdvanceVirtualClock(30);
  mgr.Frame();
  EXPECT_EQ(GetGameTime(), 30u);
  qwin::AdvanceVirtualClock(2000);  // a stall
  mgr.Frame();
  EXPECT_EQ(GetGameTime(), 130u);

  CIdleApp app;
  app.SetActive(false);
  qwin::AdvanceVirtualClock(50);
  g_events.clear();
  app.OnIdle();
  EXPECT_EQ(GetGameTime(), 130u);
  EXPECT_TRUE(g_events.empty());
  app.SetActive(true);
  app.OnIdle();
  EXPECT_EQ(GetGameTime(), 180u);
  EXPECT_EQ(g_events, (std::vector<std::string>{"frame"}));
  // The clock setting is global, so later tests would otherwise run on a clock that stands still.
  qwin::UseVirtualClock(false);
}

TEST(StateFactory, NamesAndClasses) {
  EXPECT_STREQ(GetStateTypeName(1), "LOGO");
  EXPECT_STREQ(GetStateTypeName(44), "WORKINGTELLAFRIEND");
  EXPECT_STREQ(GetStateTypeName(48), "MAIL");
  // 11 and 20 lie between named types, so a check of the lowest and highest number alone would not
  // be enough.
  for (int t : {0, 11, 20, 49, -1}) EXPECT_STREQ(GetStateTypeName(t), "Unknown") << t;
  // These types take no maker: registering fails, and creating one afterwards still gives null.
  for (int t : {int(STATE_SELECT), int(STATE_DOWNLOAD), int(STATE_JOIN), 20, 0, 49}) {
    EXPECT_FALSE(RegisterStateMaker(t, MakeSpy)) << t;
    EXPECT_EQ(CreateState(t), nullptr) << t;
  }
  // Types without a registered class give null; the start-up screens are the test's stand-ins.
  EXPECT_EQ(CreateState(STATE_PLAY), nullptr);
  for (int t : {int(STATE_LOGO), int(STATE_TITLE), int(STATE_LOADING)}) {
    CGameState* s = CreateState(t);
    EXPECT_NE(dynamic_cast<CStartScreenStandIn*>(s), nullptr) << t;
    // CreateState hands over ownership, so the test frees each state itself.
    delete s;
  }
}

TEST(StateFactory, SetStateOfATypeWithoutAClassChangesNothing) {
  CGameStateMgr mgr;
  mgr.Init(nullptr);
  EXPECT_FALSE(mgr.SetState(20, 0, 0, 0));
  EXPECT_TRUE(mgr.SetState(STATE_TITLE, 0, 0, GAMESTATE_NO_LOAD));
  // STATE_PLAY has no maker at this point. The call fails without giving up the current state, so
  // the title is still there below.
  EXPECT_FALSE(mgr.SetState(STATE_PLAY, 0, 0, 0));
  EXPECT_EQ(mgr.GetCurrentType(), int(STATE_TITLE));
  mgr.Term();
}

}  // namespace

namespace {

// The commands that hand over to a dialog or a link, with what they pass.
TEST_F(CommandsTest, DialogAndLinkCommandsPassTheirArguments) {
  Start(STATE_TITLE);
  std::vector<std::string> calls;
  DialogSpy& h = dialogs;
  h.showAboutBox = [&] { calls.push_back("about"); };
  h.showMessageBoxStringId = [&](int r, const char* hdr, int id, int b) {
    calls.push_back("stringbox " + std::to_string(r) + " " + hdr + " " + std::to_string(id) + " " + std::to_string(b));
  };
  h.postCapturedEmail = [&](LPARAM l) { calls.push_back("post " + std::to_string(l)); };
  h.openEmailCapture = [&] { calls.push_back("capture"); };
  h.openWebLink = [&](const char* url) { calls.push_back(std::string("web ") + url); };
  h.launchWebLink = [&](LPARAM l) { calls.push_back("launch " + std::to_string(l)); };
  h.launchWebLinkAfterNetCheck = [&](LPARAM l) { calls.push_back("netlaunch " + std::to_string(l)); };
  GetGameMgr().GetBuildParams().sMoreGamesUrl = "https://more.invalid/";
  // Each command must leave exactly one record, given in call. Where the record ends in the
  // lParam, as in 5 giving "post 5", it also proves that the argument arrives unchanged.
  struct Case {
    int id;
    LPARAM l;
    const char* call;
  } cases[] = {
      {40007, 0, "about"},
      {40014, 0, "options dim"},
      {42063, 1234, "stringbox 42064 GAME_MESSAGEBOXHEADERS_DEFAULT 1234 42032"},
      {42210, 77, "stringbox 42064 GAME_MESSAGEBOXHEADERS_DEFAULT 77 42032"},
      {42085, 5, "post 5"},
      {42086, 0, "capture"},
      {42094, 0, "web https://more.invalid/"},
      {42097, 9, "netlaunch 9"},
      {42098, 8, "launch 8"},
  };
  for (const Case& c : cases) {
    calls.clear();
    parts.calls.clear();
    g_events.clear();
    EXPECT_TRUE(Command(c.id, c.l)) << c.id;
    // The options dialog is recorded by parts and the others by the dialog hooks, so both lists
    // are joined before the check. A stray call on either side would add an entry and fail.
    calls.insert(calls.end(), parts.calls.begin(), parts.calls.end());
    EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.id;
    // Only the link to more games shows the click's result first.
    EXPECT_EQ(g_events.size(), c.id == 42094 ? 2u : 0u) << c.id;
  }
  // The build parameters live in the global manager and would outlast this test.
  GetGameMgr().GetBuildParams().sMoreGamesUrl.clear();
  EXPECT_TRUE(Command(43090));
  EXPECT_EQ(boxes, std::vector<std::string>{"ok ERROR_LOADGAME 42064"});
  // The reset-records question only for its own argument.
  boxes.clear();
  // An argument other than 42162 is still handled but asks nothing. The box for 42162 carries
  // reply id 42165, the one ResetRecordsAnswer replies to.
  EXPECT_TRUE(Command(42054, 42161));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(Command(42054, 42162));
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "42165 GAME_MESSAGEBOXHEADERS_HIGHSCORES MSG_RESETHOMERECORDSCONFIRMATON 42036 42037"});
  // The can't-run-windowed message carries the key the switch stored.
  boxes.clear();
  EXPECT_TRUE(Command(42077));
  EXPECT_EQ(boxes, std::vector<std::string>{std::string("42064 GAME_MESSAGEBOXHEADERS_BRELLINGHAUS ") +
                                            GetGameMgr().GetCantRunWindowedKey() + " 42032 0"});
  // The in-game menu is pushed without frames first.
  g_events.clear();
  EXPECT_TRUE(Command(42047));
  EXPECT_EQ(g_events, std::vector<std::string>{"init 6"});
  // The title is still there underneath, so the menu was pushed and did not replace it.
  EXPECT_EQ(GetGameStateMgr().GetCoveredState()->GetType(), int(STATE_TITLE));
}

}  // namespace
