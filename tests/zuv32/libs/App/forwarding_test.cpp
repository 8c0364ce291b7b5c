// The base window object's message forwarding to the game manager, the
// message flush, and the undo of a failed game-manager Init.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/core/winapi.h"
#include "zuv32/libs/App/App.h"
#include "zuv32/libs/App/AppWnd.h"
#include "zuv32/libs/App/GameMgrBase.h"

namespace {

std::vector<std::string> g_calls;

// Writes one entry as slot, first value and second value, for example "OnChar 65 77".
void Note(const char* slot, uintptr_t a, intptr_t b) {
  g_calls.push_back(std::string(slot) + " " + std::to_string(a) + " " + std::to_string(b));
}

// Records each call it gets and reports it as handled. The entries go to the global g_calls, so
// they can still be read after the manager is deleted.
class RecordingMgr : public CGameMgrBase {
 public:
  ~RecordingMgr() override { g_calls.push_back("deleted"); }
  bool Init(CAppWnd* pWnd, const char* sCommandLine) override {
    // When failInit is set the base Init is not called at all.
    return !failInit && CGameMgrBase::Init(pWnd, sCommandLine);
  }
  // The comma operator records the call first and then returns true. The slots below work the same
  // way.
  bool OnChar(WPARAM w, LPARAM l) override { return Note("OnChar", w, l), true; }
  bool OnImeChar(WPARAM w, LPARAM l) override { return Note("OnImeChar", w, l), true; }
  bool OnUniChar(WPARAM w, LPARAM l) override { return Note("OnUniChar", w, l), true; }
  bool OnImeComposition(HWND, WPARAM w, LPARAM l) override { return Note("OnImeComposition", w, l), true; }
  bool OnImeStartComposition(HWND, WPARAM w, LPARAM l) override { return Note("OnImeStartComposition", w, l), true; }
  bool OnImeEndComposition(HWND, WPARAM w, LPARAM l) override { return Note("OnImeEndComposition", w, l), true; }
  bool OnKeyDown(WPARAM w, LPARAM l) override { return Note("OnKeyDown", w, l), true; }
  bool OnKeyUp(WPARAM w, LPARAM l) override { return Note("OnKeyUp", w, l), true; }
  bool OnSysKeyDown(WPARAM w, LPARAM l) override { return Note("OnSysKeyDown", w, l), true; }
  bool OnSysCommand(WPARAM w) override { return Note("OnSysCommand", w, 0), true; }
  // The base window should not forward mouse messages, so these slots are here to show up in the
  // list if it ever does. The coordinates are not recorded.
  bool OnMouseMove(WPARAM w, int, int) override { return Note("OnMouseMove", w, 0), true; }
  bool OnLButtonDown(WPARAM w, int, int) override { return Note("OnLButtonDown", w, 0), true; }
  bool OnLButtonUp(WPARAM w, int, int) override { return Note("OnLButtonUp", w, 0), true; }
  bool OnRButtonDown(WPARAM w, int, int) override { return Note("OnRButtonDown", w, 0), true; }
  bool OnRButtonUp(WPARAM w, int, int) override { return Note("OnRButtonUp", w, 0), true; }
  // Static because the manager is created inside the application's Init, where a test has no
  // object to set it on. SetUp puts it back to false, so a failure can't carry over into the next
  // test.
  static inline bool failInit = false;
};

class RecordingApp : public CApp {
 public:
  // Term runs before the derived part is gone, so virtual calls made during the shutdown still
  // reach this class.
  ~RecordingApp() override { Term(); }
  CGameMgrBase* CreateGameMgr() override { return new RecordingMgr(); }
};

class ForwardingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TESSARINE_BACKEND", "headless", 1);
    qwin::ResetWindowSystem();
    g_calls.clear();
    RecordingMgr::failInit = false;
  }
  void TearDown() override { qwin::ResetWindowSystem(); }
};

TEST_F(ForwardingTest, KeyAndTextMessagesReachTheirGameManagerSlots) {
  RecordingApp app;
  ASSERT_TRUE(app.Init(GetModuleHandle(nullptr), "T", "FORWARD", "", 0x1, 200, 200));
  HWND h = app.GetWnd()->GetHwnd();
  const struct {
    UINT msg;
    const char* slot;
  } table[] = {
      {WM_CHAR, "OnChar"},
      {WM_IME_CHAR, "OnImeChar"},
      {WM_IME_COMPOSITION, "OnImeComposition"},
      {WM_IME_STARTCOMPOSITION, "OnImeStartComposition"},
      {WM_IME_ENDCOMPOSITION, "OnImeEndComposition"},
      {WM_UNICHAR, "OnUniChar"},
      {WM_KEYDOWN, "OnKeyDown"},
      {WM_KEYUP, "OnKeyUp"},
      {WM_SYSKEYDOWN, "OnSysKeyDown"},
      {WM_SYSCOMMAND, "OnSysCommand"},
  };
  for (const auto& row : table) {
    g_calls.clear();
    // OnSysCommand takes no lParam and records 0 in its place, so 0 is sent to let one expected
    // text fit all rows.
    const LPARAM l = row.msg == WM_SYSCOMMAND ? 0 : 77;
    EXPECT_EQ(SendMessage(h, row.msg, 65, l), 0);
    // Comparing the whole list also proves that each message reaches just one slot, and only once.
    EXPECT_EQ(g_calls, (std::vector<std::string>{std::string(row.slot) + " 65 " + std::to_string(l)}));
  }
  // The base window object keeps the mouse messages to itself.
  g_calls.clear();
  for (UINT msg : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP})
    SendMessage(h, msg, MK_LBUTTON, MAKELPARAM(10, 20));
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(ForwardingTest, FlushDropsUpToTheCountOfOneKind) {
  RecordingApp app;
  ASSERT_TRUE(app.Init(GetModuleHandle(nullptr), "T", "FLUSH", "", 0x1, 200, 200));
  HWND h = app.GetWnd()->GetHwnd();
  MSG m;
  // Empties the queue of messages left from creating the window, because the count below has to be
  // exact.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  for (int i = 0; i < 70; ++i) PostMessage(h, WM_LBUTTONDOWN, 0, 0);
  // A message of another kind, posted last, to show that the flush passes over it.
  PostMessage(h, WM_KEYDOWN, 'A', 0);
  app.GetWnd()->FlushMessages(WM_LBUTTONDOWN, 64);
  EXPECT_EQ(qwin::QueuedMessageCount(), 7u);  // six clicks over the count, and the key
  // Only six clicks are left, fewer than the limit, so the flush must end when it finds no more
  // and leave the key message in the queue.
  app.GetWnd()->FlushMessages(WM_LBUTTONDOWN, 64);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_KEYDOWN);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(ForwardingTest, FailedGameManagerInitUndoesTheWindow) {
  // Must be set before Init, which creates the manager and calls its Init in one go.
  RecordingMgr::failInit = true;
  RecordingApp app;
  EXPECT_FALSE(app.Init(GetModuleHandle(nullptr), "T", "FAILINIT", "", 0x1, 200, 200));
  EXPECT_EQ(app.GetGameMgr(), nullptr);
  EXPECT_EQ(app.GetWnd(), nullptr);
  EXPECT_EQ(qwin::MainWindow(), nullptr);
  // The manager is deleted exactly once, although its own Init never succeeded.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"deleted"}));
  EXPECT_EQ(app.Run(), 0);  // no window: nothing to run
}

}  // namespace
