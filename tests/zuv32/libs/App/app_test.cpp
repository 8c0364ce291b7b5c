/*
 * Drives CApp with the headless backend through creation, command routing, the main loop and
 * closing. TestApp supplies a LogGameMgr, and both append to g_log, so one list shows the order of
 * events across the application and its game manager. The fixture resets the window system before
 * and after each test. Tests that open two windows in a row call Term and reset in between.
 */
#include "zuv32/libs/App/App.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "zuv32/libs/App/AppWnd.h"
#include "zuv32/libs/App/GameMgrBase.h"

namespace {

// A global, so that entries outlive the game manager and its deletion can be logged too.
std::vector<std::string> g_log;

class LogGameMgr : public CGameMgrBase {
 public:
  ~LogGameMgr() override { g_log.push_back("gamemgr deleted"); }
  bool Frame() override {
    ++frames;
    // The comparison is for equality, so Quit is called on one frame only. GetApp is checked first
    // because it can be null.
    if (frames == closeAfter && GetApp()) GetApp()->Quit(7, 8);
    return CGameMgrBase::Frame();
  }
  bool OnCommand(int code, int id, LPARAM lParam) override {
    g_log.push_back("cmd " + std::to_string(code) + " " + std::to_string(id) + " " + std::to_string(lParam));
    return true;
  }
  bool OnKeyDown(WPARAM vk, LPARAM) override {
    g_log.push_back("keydown " + std::to_string(vk));
    return true;
  }
  bool OnChar(WPARAM ch, LPARAM) override {
    g_log.push_back("char " + std::to_string(ch));
    return true;
  }
  int frames = 0;
  int closeAfter = 3;
};

class TestApp : public CApp {
 public:
  // Term is called here, while the object is still a TestApp. From the base destructor, virtual
  // calls would no longer reach these overrides.
  ~TestApp() override { Term(); }
  // The application takes ownership and deletes the manager when the window closes.
  CGameMgrBase* CreateGameMgr() override { return new LogGameMgr(); }
  // True ends the routing at the application. False lets the command travel on to the game
  // manager.
  bool HandleCommand(int, int id, LPARAM) override {
    if (id != 99) return false;
    g_log.push_back("app cmd 99");
    return true;
  }
  void OnQuit() override { g_log.push_back("onquit"); }
  // The cast relies on CreateGameMgr above. The result is null once the window is closed.
  LogGameMgr* Mgr() { return static_cast<LogGameMgr*>(GetGameMgr()); }
};

HINSTANCE Inst() { return GetModuleHandle(nullptr); }

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TESSARINE_BACKEND", "headless", 1);
    qwin::ResetWindowSystem();
    qwin::UseVirtualClock(true);
    g_log.clear();
  }
  void TearDown() override { qwin::ResetWindowSystem(); }
};

TEST_F(AppTest, RefusesAWrongSettingsRecordBeforeRegistering) {
  TestApp app;
  AppSettings s{};
  // The record's size must match exactly; one byte too many is enough to be refused.
  s.size = sizeof s + 1;
  s.instance = Inst();
  std::snprintf(s.baseName, sizeof s.baseName, "X");
  EXPECT_FALSE(app.Create(&s, nullptr, nullptr));
  WNDCLASS wc;
  // The class is still unknown, so the refusal came before anything was registered.
  EXPECT_FALSE(GetClassInfo(Inst(), "XClass", &wc));
  s.size = sizeof s;
  // The size is right now, so this refusal is due to the window class having no name.
  WNDCLASS noName{};
  EXPECT_FALSE(app.Create(&s, &noName, nullptr));
  EXPECT_FALSE(app.Init(nullptr, "T", "X", "", 0, 10, 10));
  EXPECT_EQ(app.Run(), 0);
}

TEST_F(AppTest, GameWindowFlagsGiveStyleSizeAndPlace) {
  // Fixes the desktop size, so the centred position can be worked out below.
  qwin::SetDesktopModeForTests({1920, 1080, 32});
  const ACCEL acc[] = {{FVIRTKEY | FCONTROL, 'O', 40009}};
  qwin::RegisterAcceleratorTable("TESSARINE", acc, 1);
  const MenuItem menu[] = {{"Game", 0, 0}, {"Options", 40009, 1}};
  qwin::RegisterMenu("TESSARINE", menu, 2);
  // The client size plus 3 pixels of border on each side, a 23-pixel caption and a 20-pixel menu
  // bar, which makes 1030 by 817.
  const int w = 1024 + 2 * 3, h = 768 + 23 + 2 * 3 + 20;
  TestApp app;
  ASSERT_TRUE(app.Init(Inst(), "Tessarine", "TESSARINE", "-x", 0x115, w, h));
  const CREATESTRUCT& cs = app.GetCreateStruct();
  EXPECT_EQ(static_cast<DWORD>(cs.style), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  EXPECT_EQ(cs.dwExStyle, WS_EX_APPWINDOW);
  // 960 - 515 = 445, and 540 - 408 = 132 for y, which centres the window on the 1920 by 1080
  // desktop.
  EXPECT_EQ(cs.x, 960 - w / 2);
  EXPECT_EQ(cs.y, 540 - h / 2);
  EXPECT_NE(cs.hMenu, nullptr);
  // The base name gives the class name and also finds the accelerators and menu registered above.
  EXPECT_STREQ(cs.lpszClass, "TESSARINEClass");
  EXPECT_EQ(app.GetWndClass().style, static_cast<UINT>(CS_OWNDC));
  EXPECT_NE(app.GetAccelerators(), nullptr);
  RECT rc;
  ASSERT_TRUE(GetClientRect(app.GetWnd()->GetHwnd(), &rc));
  EXPECT_EQ(rc.right, 1024);
  EXPECT_EQ(rc.bottom, 768);
  char title[64];
  GetWindowText(app.GetWnd()->GetHwnd(), title, sizeof title);
  EXPECT_STREQ(title, "Tessarine");
  app.Term();
  qwin::ResetWindowSystem();

  TestApp noMenu;
  // Adding 0x20 to the earlier flags removes the menu. The height is 20 less to match, so the
  // client area is again 768 high.
  ASSERT_TRUE(noMenu.Init(Inst(), "", "TESSARINE", "", 0x135, w, h - 20));
  EXPECT_EQ(noMenu.GetCreateStruct().hMenu, nullptr);
  // An empty title falls back to the base name.
  EXPECT_STREQ(noMenu.GetCreateStruct().lpszName, "TESSARINE");
  ASSERT_TRUE(GetClientRect(noMenu.GetWnd()->GetHwnd(), &rc));
  EXPECT_EQ(rc.bottom, 768);
}

TEST_F(AppTest, FullScreenAndPopupStyles) {
  qwin::SetDesktopModeForTests({1280, 800, 32});
  TestApp full;
  ASSERT_TRUE(full.Init(Inst(), "T", "FULL", "", 0, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(full.GetCreateStruct().style), WS_POPUP | WS_SYSMENU);
  EXPECT_EQ(full.GetCreateStruct().dwExStyle, WS_EX_APPWINDOW | WS_EX_TOPMOST);
  // A width of 0 was passed in, so the size comes from the desktop.
  EXPECT_EQ(full.GetCreateStruct().cx, 1280);
  full.Term();
  qwin::ResetWindowSystem();
  TestApp popup;
  ASSERT_TRUE(popup.Init(Inst(), "T", "POP", "", 0x1 | 0x40 | 0x100 | 0x8, 300, 200));
  EXPECT_EQ(static_cast<DWORD>(popup.GetCreateStruct().style), WS_POPUP | WS_BORDER);
  EXPECT_EQ(popup.GetCreateStruct().dwExStyle, 0u);
  EXPECT_EQ(popup.GetCreateStruct().x, CW_USEDEFAULT);
  EXPECT_EQ(popup.GetWndClass().style, static_cast<UINT>(CS_DBLCLKS));
}

TEST_F(AppTest, CommandsRouteAppThenWindowThenGameManager) {
  TestApp app;
  ASSERT_TRUE(app.Init(Inst(), "T", "ROUTE", "", 0x1, 200, 200));
  HWND h = app.GetWnd()->GetHwnd();
  // The low word of wParam is the id and the high word the code, while the log puts the code
  // first. The application declines 40009 and it reaches the manager; it takes 99 itself.
  SendMessage(h, WM_COMMAND, MAKEWPARAM(40009, 1), 5);
  SendMessage(h, WM_COMMAND, MAKEWPARAM(99, 0), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"cmd 1 40009 5", "app cmd 99"}));
}

TEST_F(AppTest, RunFramesWhileActiveAndEndsAfterClose) {
  const ACCEL acc[] = {{FVIRTKEY | FCONTROL, 'O', 40009}};
  qwin::RegisterAcceleratorTable("LOOP", acc, 1);
  TestApp app;
  ASSERT_TRUE(app.Init(Inst(), "T", "LOOP", "", 0x1, 200, 200));
  app.Mgr()->closeAfter = 5;
  qwin::InjectKey(VK_CONTROL, true);
  qwin::InjectKey('O', true);
  // 15 is the character for Ctrl+O, O being the 15th letter.
  qwin::InjectChar(15);
  qwin::InjectKey('O', false);
  qwin::InjectKey(VK_CONTROL, false);
  EXPECT_EQ(app.Run(), 1);
  EXPECT_FALSE(app.IsRunning());
  EXPECT_EQ(app.GetExitCode1(), 7);
  EXPECT_EQ(app.GetGameMgr(), nullptr);
  // The accelerator's command comes before the key message for O (79), and that message still
  // reaches the manager. Key releases aren't logged. The manager is deleted before OnQuit runs.
  const std::vector<std::string> want = {"keydown 17", "cmd 1 40009 0",   "keydown 79",
                                         "char 15",    "gamemgr deleted", "onquit"};
  EXPECT_EQ(g_log, want);
  app.Term();
}

TEST_F(AppTest, CloseTwiceDestroysOnce) {
  TestApp app;
  ASSERT_TRUE(app.Init(Inst(), "T", "CLOSE", "", 0x1, 200, 200));
  HWND h = app.GetWnd()->GetHwnd();
  SendMessage(h, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(app.GetWnd()->IsDestroyed());
  // The handle is dead by now, so this must not delete the manager a second time.
  SendMessage(h, WM_CLOSE, 0, 0);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "gamemgr deleted"), 1);
  // Quit after destruction posts nothing.
  app.Quit(1, 2);
  app.Quit(3, 4);
  // The first Quit's code stays; the second call does not replace it.
  EXPECT_EQ(app.GetExitCode1(), 1);
  EXPECT_EQ(app.Run(), 1);
}

TEST_F(AppTest, InactiveAppRunsNoFrames) {
  TestApp app;
  ASSERT_TRUE(app.Init(Inst(), "T", "IDLE", "", 0x1, 200, 200));
  // Handles the messages queued by the window's creation, so that the activation state is settled
  // before it is tested.
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_TRUE(app.IsActive());
  SendMessage(app.GetWnd()->GetHwnd(), WM_ACTIVATEAPP, 0, 0);
  EXPECT_FALSE(app.IsActive());
  // Called directly instead of through Run, so each call can account for at most one frame.
  app.OnIdle();
  EXPECT_EQ(app.Mgr()->frames, 0);
  SendMessage(app.GetWnd()->GetHwnd(), WM_ACTIVATEAPP, 1, 0);
  app.OnIdle();
  EXPECT_EQ(app.Mgr()->frames, 1);
}

}  // namespace
