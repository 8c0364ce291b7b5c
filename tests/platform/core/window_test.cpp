/*
 * Drives a Win32-style window and message layer on the headless backend, then the script parser
 * and runner, frame saving and picture fitting. The fixture registers a window class whose
 * procedure records what it receives before default handling; its tests post messages or inject
 * input, then compare what comes out of the queue with what reached the procedure. The script run
 * goes through the backend instead: a file named in the environment feeds the queue while a loop
 * steps a virtual clock. Windows, key states, the clock and the recording vectors are shared by
 * the whole process, so the fixture and the script run reset the window system before and after.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/backend_impl.h"
#include "platform/core/script.h"
#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"

namespace {

struct WindowSeen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
// A window procedure is a plain function with no test object to write to, so the record is global.
// Tests clear it just before the step they check.
std::vector<WindowSeen> g_windowSeen;
// Counts nested sends and never goes down within a test; only SetUp puts it back to 0. A second
// chain in the same test would therefore return 1 at once.
int g_sendDepth = 0;

// The message is recorded before it is handled, so an outer message stands ahead of those sent
// while it is being handled.
LRESULT CALLBACK_Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_windowSeen.push_back({hwnd, msg, wParam, lParam});
  // Depths 0, 1 and 2 each send again and add 1 to the answer; the fourth call finds depth 3 and
  // returns 1. The outermost caller gets 1 + 1 + 1 + 1 = 4.
  if (msg == WM_USER + 1 && g_sendDepth < 3) {
    ++g_sendDepth;
    return 1 + SendMessage(hwnd, WM_USER + 1, 0, 0);
  }
  if (msg == WM_USER + 1) return 1;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TESSARINE_BACKEND", "headless", 1);
    qwin::ResetWindowSystem();
    g_windowSeen.clear();
    g_sendDepth = 0;
    WNDCLASS wc{};
    // Without this class style Windows reports a quick second press as another WM_LBUTTONDOWN; the
    // input test expects WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = CALLBACK_Proc;
    wc.lpszClassName = "TestClass";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void TearDown() override { qwin::ResetWindowSystem(); }
  // Creates the usual test window, naming the class in lower case to show that the lookup ignores
  // case. The messages sent during creation are dropped from the record, but posted ones stay in
  // the queue, so a test that needs an empty queue calls Drain next.
  HWND Make() {
    HWND h = CreateWindowEx(0, "testclass", "T", WS_CAPTION | WS_SYSMENU, 0, 0, 1030, 797, nullptr, nullptr, nullptr,
                            nullptr);
    g_windowSeen.clear();
    return h;
  }
  // Looks at what the procedure received, not at what still waits in the queue.
  static bool SeenMsg(UINT m) {
    for (auto& s : g_windowSeen)
      if (s.msg == m) return true;
    return false;
  }
  // Takes messages off the queue without dispatching them, so the procedure does not see them.
  // Reading them still moves the key state on, which the accelerator test depends on.
  static std::vector<UINT> Drain() {
    std::vector<UINT> out;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) out.push_back(m.message);
    return out;
  }
};

TEST_F(WindowTest, CreateAndDestroyDeliverTheirMessagesSynchronously) {
  HWND h = CreateWindowEx(0, "TestClass", "T", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  // No message loop has run yet, so the procedure must have been called from inside
  // CreateWindowEx.
  EXPECT_TRUE(SeenMsg(WM_CREATE));
  EXPECT_EQ(qwin::MainWindow(), h);
  RECT rc;
  ASSERT_TRUE(GetClientRect(h, &rc));
  EXPECT_EQ(rc.right, 100 - 2 * qwin::kDialogFrame);
  EXPECT_EQ(rc.bottom, 100 - 2 * qwin::kDialogFrame - qwin::kCaptionHeight);
  g_windowSeen.clear();
  // Left unread on purpose: destroying the window has to take it out of the queue, which the loop
  // at the end checks.
  PostMessage(h, WM_USER, 0, 0);
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_TRUE(SeenMsg(WM_DESTROY));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
  MSG m;
  // Messages of a destroyed window are gone; only the activation thread state is left.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) EXPECT_NE(m.message, static_cast<UINT>(WM_USER));
}

TEST_F(WindowTest, ClientAreaOfTheGameWindowIs1024By768) {
  RECT r{0, 0, 1024, 768};
  DWORD style = (WS_OVERLAPPEDWINDOW & ~WS_THICKFRAME);
  AdjustWindowRectEx(&r, style, TRUE, WS_EX_APPWINDOW);
  // The rectangle grows outwards and its left and top can become negative, so the sizes are
  // compared as differences. The TRUE argument asks for a menu bar, hence the menu height in the
  // vertical sum.
  EXPECT_EQ(r.right - r.left, 1024 + 2 * GetSystemMetrics(SM_CXDLGFRAME));
  EXPECT_EQ(r.bottom - r.top,
            768 + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYMENU));
}

TEST_F(WindowTest, PeekFiltersAndQuit) {
  HWND h = Make();
  // Empties the queue of what creation posted, so that the three messages below are the only ones
  // the filters can find.
  Drain();
  PostMessage(h, WM_USER + 5, 1, 2);
  PostMessage(nullptr, WM_USER + 6, 0, 0);
  PostMessage(h, WM_KEYDOWN, 'A', 0);
  MSG m;
  // PM_NOREMOVE leaves the key message in place: the next call returns it again and removes it,
  // and the third finds nothing. The key was posted last, so the range filter has to look past the
  // other two.
  ASSERT_TRUE(PeekMessage(&m, h, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
  ASSERT_TRUE(PeekMessage(&m, h, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&m, h, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  // A window filter never sees thread messages.
  ASSERT_TRUE(PeekMessage(&m, h, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 5));
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_FALSE(PeekMessage(&m, h, 0, 0, PM_REMOVE));
  // The quit message comes out only after the posted messages, so the thread message left from
  // above is read first. The exit code travels in wParam, and the quit is delivered once.
  PostQuitMessage(3);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 6));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, SendIsReentrantAndCloseDestroys) {
  HWND h = Make();
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 4);
  g_windowSeen.clear();
  // One send runs the whole chain through DefWindowProc: the system command becomes WM_CLOSE, and
  // that destroys the window before the send returns.
  SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(SeenMsg(WM_CLOSE));
  EXPECT_TRUE(SeenMsg(WM_DESTROY));
  EXPECT_FALSE(IsWindow(h));
}

// Accelerators match the modifier keys exactly, and the matched key message remains usable
// afterwards. The table is registered in upper case and loaded in mixed case, so its name is found
// whatever the case.
TEST_F(WindowTest, AcceleratorSendsCommandAndKeepsTheKey) {
  const ACCEL table[] = {{FVIRTKEY | FCONTROL, 'O', 40009}, {FVIRTKEY, VK_F1, 40010}};
  qwin::RegisterAcceleratorTable("TESSARINE", table, 2);
  HACCEL acc = LoadAccelerators(nullptr, "Tessarine");
  ASSERT_NE(acc, nullptr);
  HWND h = Make();
  Drain();
  qwin::InjectKey(VK_LCONTROL, true);
  qwin::InjectKey('O', true);
  std::vector<UINT> dispatched;
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    // Cleared for every message, so the size of 1 below counts just what TranslateAccelerator
    // itself sent.
    g_windowSeen.clear();
    int hit = TranslateAccelerator(h, acc, &m);
    if (m.wParam == 'O') {
      EXPECT_EQ(hit, 1);
      ASSERT_EQ(g_windowSeen.size(), 1u);
      EXPECT_EQ(g_windowSeen[0].msg, static_cast<UINT>(WM_COMMAND));
      // A high word of 1 marks a command that came from an accelerator; the low word is the id
      // from the table.
      EXPECT_EQ(HIWORD(g_windowSeen[0].wParam), 1);
      EXPECT_EQ(LOWORD(g_windowSeen[0].wParam), 40009);
    } else {
      EXPECT_EQ(hit, 0);
    }
    DispatchMessage(&m);
    dispatched.push_back(m.message);
  }
  EXPECT_EQ(dispatched, (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN}));
  // F1 without Ctrl is required exactly.
  MSG f1{h, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
  EXPECT_EQ(TranslateAccelerator(h, acc, &f1), 0);
  // The release is only queued here. F1 goes on being refused because the last key state read
  // still has Ctrl down; once Drain has read the release, the same message matches.
  qwin::InjectKey(VK_LCONTROL, false);
  EXPECT_EQ(TranslateAccelerator(h, acc, &f1), 0);  // the key state of the last message read
  Drain();
  EXPECT_EQ(TranslateAccelerator(h, acc, &f1), 1);
  EXPECT_EQ(LoadAccelerators(nullptr, "MISSING"), nullptr);
  DestroyAcceleratorTable(acc);
}

TEST_F(WindowTest, InputMessagesCarryKeysFlagsAndSignedCoordinates) {
  HWND h = Make();
  Drain();
  qwin::InjectKey(VK_LSHIFT, true);
  // The asynchronous state changes at injection, before any message is read, and the left key also
  // sets the general Shift key.
  EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  EXPECT_TRUE(GetAsyncKeyState(VK_LSHIFT) & 0x8000);
  // The negative x needs GET_X_LPARAM, which extends the sign; a plain LOWORD would give 65531.
  qwin::InjectMouseMove(-5, 700);
  qwin::InjectMouseButton(0, true, 10, 20);
  qwin::InjectMouseButton(0, false, 10, 20);
  // One pixel away from the first press is still close enough for a double click.
  qwin::InjectMouseButton(0, true, 11, 20);
  // With Alt down, both Alt and the Return after it arrive as WM_SYSKEYDOWN, and bit 29 of lParam
  // says that Alt is held.
  qwin::InjectKey(VK_LMENU, true);
  qwin::InjectKey(VK_RETURN, true);
  MSG m;
  std::vector<MSG> all;
  while (PeekMessage(&m, h, 0, 0, PM_REMOVE)) all.push_back(m);
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(all[0].wParam, static_cast<WPARAM>(VK_SHIFT));
  EXPECT_EQ(all[1].message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(GET_X_LPARAM(all[1].lParam), -5);
  EXPECT_EQ(GET_Y_LPARAM(all[1].lParam), 700);
  EXPECT_EQ(all[1].wParam, static_cast<WPARAM>(MK_SHIFT));
  EXPECT_EQ(all[2].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(all[2].wParam, static_cast<WPARAM>(MK_SHIFT | MK_LBUTTON));
  EXPECT_EQ(all[3].message, static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_EQ(all[4].message, static_cast<UINT>(WM_LBUTTONDBLCLK));
  EXPECT_EQ(all[5].message, static_cast<UINT>(WM_SYSKEYDOWN));
  EXPECT_EQ(all[6].message, static_cast<UINT>(WM_SYSKEYDOWN));
  EXPECT_EQ(all[6].wParam, static_cast<WPARAM>(VK_RETURN));
  EXPECT_TRUE(all[6].lParam & (1 << 29));
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(h, &p);
  EXPECT_EQ(p.x, 11);
}

TEST_F(WindowTest, ClipCursorBoundsThePointer) {
  HWND h = Make();
  // ClipCursor works in screen coordinates, so the corner is converted first. The right edge is
  // exclusive: client x runs from 100 to 149, and a move to (500, 0) ends at (149, 100).
  POINT tl{100, 100};
  ClientToScreen(h, &tl);
  RECT clip{tl.x, tl.y, tl.x + 50, tl.y + 10};
  ClipCursor(&clip);
  qwin::InjectMouseMove(500, 0);
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(h, &p);
  EXPECT_EQ(p.x, 149);
  EXPECT_EQ(p.y, 100);
  ClipCursor(nullptr);
  qwin::InjectMouseMove(500, 0);
  GetCursorPos(&p);
  ScreenToClient(h, &p);
  EXPECT_EQ(p.x, 500);
}

TEST_F(WindowTest, HeadlessStartsActiveAndAnswersMessageBoxes) {
  HWND h = CreateWindowEx(0, "TestClass", "T", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, h, WM_ACTIVATEAPP, WM_ACTIVATEAPP, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_EQ(MessageBox(h, "q?", "t", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox(h, "q?", "t", MB_YESNO | MB_DEFBUTTON2), IDNO);
  // A scripted answer serves one message box. The next one falls back to its default button, here
  // OK.
  qwin::SetScriptedAnswer(IDCANCEL);
  EXPECT_EQ(MessageBox(h, "q?", "t", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBox(h, "q?", "t", MB_OKCANCEL), IDOK);
}

TEST(Script, ParsesEveryCommand) {
  std::vector<qwin::ScriptCommand> cmds;
  std::string err;
  ASSERT_TRUE(
      qwin::ParseScript("# c\n\nwait 1000\nmove 1 -2\nclick 3 4\nrclick 5 6\nkey ctrl+o\nkey ALT+RETURN\n"
                        "keydown SHIFT\ntext hello world\nanswer 2\nshot a.png\nquit\r\n",
                        cmds, &err))
      << err;
  ASSERT_EQ(cmds.size(), 11u);
  EXPECT_EQ(cmds[0].kind, qwin::ScriptCommand::Wait);
  EXPECT_EQ(cmds[0].x, 1000);
  EXPECT_EQ(cmds[0].line, 3);
  EXPECT_EQ(cmds[1].y, -2);
  EXPECT_EQ(cmds[4].keys, (std::vector<int>{VK_CONTROL, 'O'}));
  EXPECT_EQ(cmds[5].keys, (std::vector<int>{VK_MENU, VK_RETURN}));
  EXPECT_EQ(cmds[7].text, "hello world");
  EXPECT_EQ(cmds[9].text, "a.png");
  EXPECT_EQ(cmds[10].kind, qwin::ScriptCommand::Quit);
}

TEST(Script, BadLinesNameTheirNumber) {
  // Each row breaks one rule: a missing, non-numeric or negative number, too few or too many
  // arguments, an unknown key or command, or a plus with no key after it.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"wait\n", "line 1: "},     {"wait 10\nwait x\n", "line 2: "}, {"move 1\n", "line 1: "},
      {"key NOPE\n", "line 1: "}, {"jump 1 2\n", "line 1: "},        {"#\nclick 1 2 3\n", "line 2: "},
      {"quit now\n", "line 1: "}, {"wait -5\n", "line 1: "},         {"key CTRL+\n", "line 1: "},
  };
  for (const auto& c : cases) {
    std::vector<qwin::ScriptCommand> cmds;
    std::string err;
    EXPECT_FALSE(qwin::ParseScript(c.text, cmds, &err)) << c.text;
    EXPECT_EQ(err.rfind(c.error, 0), 0u) << c.text << " -> " << err;
  }
  EXPECT_EQ(qwin::VirtualKeyFromName("f12"), VK_F12);
  // Zero means that no key has this name.
  EXPECT_EQ(qwin::VirtualKeyFromName("F13"), 0);
  EXPECT_EQ(qwin::VirtualKeyFromName("escape"), VK_ESCAPE);
}

TEST(Frame, ConvertsEveryDepthAndWritesPng) {
  setenv("TESSARINE_BACKEND", "headless", 1);
  // 2 x 1 pixels in each depth: red, blue.
  uint32_t pal[256] = {};
  pal[1] = 0xFF0000;
  pal[2] = 0x0000FF;
  // Two pixels and two bytes of padding: the pitch is 4 for a width of 2, so the converter must
  // step rows by pitch.
  uint8_t p8[4] = {1, 2, 0, 0};
  uint16_t p16[2] = {0xF800, 0x001F};
  // The two pixels differ in the top byte, which none of the three colour masks covers.
  uint32_t p32[2] = {0xFFFF0000, 0x000000FF};
  qwin::FrameImage f8{p8, 2, 1, 4, 8, 0, 0, 0, pal};
  qwin::FrameImage f16{p16, 2, 1, 4, 16, 0xF800, 0x07E0, 0x001F, nullptr};
  qwin::FrameImage f32{p32, 2, 1, 8, 32, 0xFF0000, 0xFF00, 0xFF, nullptr};
  // The process id keeps test processes running side by side from writing the same file.
  auto path =
      (std::filesystem::temp_directory_path() / ("qwin_frame_test_" + std::to_string(getpid()) + ".png")).string();
  for (const auto* f : {&f8, &f16, &f32}) {
    qwin::PresentFrame(nullptr, *f);
    ASSERT_TRUE(qwin::HasPresentedFrame());
    ASSERT_TRUE(qwin::SaveLastFrameAsPng(path.c_str()));
    FILE* fp = std::fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(std::fread(sig, 1, 8, fp), 8u);
    std::fclose(fp);
    // A PNG file starts with the byte 0x89 followed by the letters PNG.
    EXPECT_EQ(sig[1], 'P');
    EXPECT_EQ(sig[2], 'N');
  }
  std::filesystem::remove(path);
  EXPECT_FALSE(qwin::SaveLastFrameAsPng("/no/such/dir/x.png"));
}

}  // namespace

namespace {

// The smaller of the two scales wins and the rest is split evenly into bars. For 1920 x 1080 the
// scales are 1.875 and 1.40625, so the picture is 1440 x 1080 and starts at (1920 - 1440) / 2 =
// 240. The flag is set when the scale is a whole number.
TEST(Presenter, FitsThePictureWithItsAspectKept) {
  const struct {
    int ow, oh;
    int x, y, w, h;
    bool whole;
  } cases[] = {
      {1024, 768, 0, 0, 1024, 768, true},       // windowed: 1:1
      {2048, 1536, 0, 0, 2048, 1536, true},     // twice: nearest
      {1920, 1080, 240, 0, 1440, 1080, false},  // wide desktop: bars left and right, linear
      {1280, 1024, 0, 32, 1280, 960, false},    // tall desktop: bars above and below
      {2560, 1440, 320, 0, 1920, 1440, false},
  };
  for (const auto& c : cases) {
    qwin::detail::FitRect f = qwin::detail::FitPicture(c.ow, c.oh, 1024, 768);
    EXPECT_EQ(f.x, c.x) << c.ow;
    EXPECT_EQ(f.y, c.y) << c.ow;
    EXPECT_EQ(f.w, c.w) << c.ow;
    EXPECT_EQ(f.h, c.h) << c.ow;
    EXPECT_EQ(f.whole, c.whole) << c.ow;
  }
  // Mouse positions map back to 1024 x 768.
  qwin::detail::FitRect f = qwin::detail::FitPicture(1920, 1080, 1024, 768);
  int x, y;
  qwin::detail::OutputToPicture(f, 1024, 768, 240, 0, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Fractions are cut off: (1679.9 - 240) * 1024 / 1440 is about 1023.9 and gives 1023, so the
  // last output pixel stays inside the picture.
  qwin::detail::OutputToPicture(f, 1024, 768, 1679.9, 1079.9, x, y);
  EXPECT_EQ(x, 1023);
  EXPECT_EQ(y, 767);
  qwin::detail::OutputToPicture(f, 1024, 768, 960, 540, x, y);
  EXPECT_EQ(x, 512);
  EXPECT_EQ(y, 384);
}

}  // namespace

namespace {

std::vector<MSG> g_got;
LRESULT RecordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The time is read when the procedure runs, so it is the virtual clock's time at delivery.
  g_got.push_back(MSG{hwnd, msg, wParam, lParam, timeGetTime(), {0, 0}});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The script runner end to end: a window, a loop that advances the virtual
// clock by 16 ms a frame, and the messages the script produced.
TEST(ScriptRun, DrivesTheQueueOnTheVirtualClock) {
  setenv("TESSARINE_BACKEND", "headless", 1);
  auto path = std::filesystem::temp_directory_path() / ("qwin_script_run_" + std::to_string(getpid()) + ".txt");
  const std::string text =
      "keydown SHIFT\nanswer 7\nwait 100\nkey a\nkeyup SHIFT\nkey CTRL+O\nwait 50\nclick 5 6\n"
      // Whole UTF-8 characters: one character each; a euro sign has no 8-bit character.
      "text ok Zo\xC3\xAB\xE2\x82\xAC\nquit\n";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  // The path must be in the environment before StartBackend. Stopping first makes sure that a
  // backend left running by an earlier test does not stay in use.
  setenv("TESSARINE_SCRIPT", path.c_str(), 1);
  qwin::StopBackend();
  qwin::ResetWindowSystem();
  std::string err;
  ASSERT_TRUE(qwin::StartBackend(&err)) << err;
  // Leading key states and answers hold before any window exists.
  EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  int answer = 0;
  EXPECT_TRUE(qwin::TakeScriptedAnswer(&answer));
  EXPECT_EQ(answer, 7);
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordProc;
  wc.lpszClassName = "ScriptRun";
  ASSERT_NE(RegisterClass(&wc), 0);
  g_got.clear();
  HWND h = CreateWindowEx(0, "ScriptRun", "S", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  qwin::SetVirtualClock(1000);
  int frames = 0;
  // Closing the window ends the loop; the guard only stops a script that never gets there. A frame
  // passes when the queue is empty, so all messages due at one clock time are handled before the
  // clock moves.
  for (int guard = 0; guard < 10000 && IsWindow(h); ++guard) {
    MSG m;
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessage(&m);
    } else {
      ++frames;
      qwin::AdvanceVirtualClock(16);
    }
  }
  EXPECT_FALSE(IsWindow(h));
  // 100 ms then 50 ms of 16 ms frames.
  EXPECT_EQ(frames, 7 + 4);
  std::string chars;
  std::vector<UINT> kinds;
  DWORD keyTime = 0, clickTime = 0;
  for (const MSG& m : g_got) {
    if (m.message == WM_CHAR) chars += static_cast<char>(m.wParam);
    if (m.message == WM_KEYDOWN && m.wParam == 'A') keyTime = m.time;
    if (m.message == WM_LBUTTONDOWN) {
      clickTime = m.time;
      EXPECT_EQ(GET_X_LPARAM(m.lParam), 5);
      EXPECT_EQ(GET_Y_LPARAM(m.lParam), 6);
    }
    kinds.push_back(m.message);
  }
  // Shift is still down for the first key, so it gives a capital. Ctrl+O gives the control
  // character 0x0F, the two-byte letter becomes the single byte 0xEB, and the euro sign is left
  // out.
  EXPECT_EQ(chars, std::string("A\x0fok Zo\xEB"));
  EXPECT_EQ(keyTime, 1000u + 112u);
  EXPECT_EQ(clickTime, keyTime + 64u);
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), static_cast<UINT>(WM_CLOSE)), kinds.end());
  qwin::StopBackend();
  qwin::ResetWindowSystem();
  // Later tests in this process would otherwise start their backend with a script file that is
  // about to be removed.
  unsetenv("TESSARINE_SCRIPT");
  std::filesystem::remove(path);
}

}  // namespace
