/*
 * Drives the control list with simulated mouse input and a hand-moved clock, then checks the
 * commands it posts, the sounds it requests and the state of its controls. Input goes both to the
 * system's button state and to the list, and results come back through the window's message queue
 * and the global g_sounds. Reading the queue empties it, so where a test reads it decides which
 * clicks are counted. The sound bank and the time interpolation are tested without a window, the
 * bank's device mode against fake buffers that log their calls.
 */
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "platform/dsound/dsound.h"
#include "zuv32/libs/QorGui/QorGui.h"

namespace {

// Default handling is enough, because the tests take commands straight from the queue and never
// dispatch them here.
LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }

struct Command {
  WPARAM id;
  LPARAM lParam;
};

// RecordSound is a plain function and ignores its context, so the flags it receives go to a
// global. Tests that count sounds rely on it being cleared first.
std::vector<DWORD> g_sounds;
void RecordSound(DWORD dwFlags, void*) { g_sounds.push_back(dwFlags); }

// Window, input state and clock start fresh for each test. The list is emptied in TearDown while
// the owner window still exists, and the real clock is restored last.
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TESSARINE_BACKEND", "headless", 1);
    qwin::ResetWindowSystem();
    qwin::ResetInputState();
    qwin::UseVirtualClock(true);
    qwin::SetVirtualClock(10000);
    WNDCLASS wc{};
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = "GuiTestClass";
    ASSERT_NE(RegisterClass(&wc), 0);
    m_hwnd = CreateWindowEx(0, "GuiTestClass", "T", WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_hwnd, nullptr);
    g_sounds.clear();
    // Slot 7 is the sound number AddButton and the toggle tests give their controls; a click with
    // another number would go unrecorded.
    m_bank.SetCallback(7, RecordSound, nullptr);
    m_mgr.Init(m_hwnd, &m_bank);
  }
  void TearDown() override {
    m_mgr.RemoveAll();
    qwin::ResetInputState();
    qwin::ResetWindowSystem();
    qwin::UseVirtualClock(false);
  }
  // Takes all waiting messages off the queue and keeps the WM_COMMAND ones in posting order. A
  // second call returns just what was posted in between.
  std::vector<Command> Commands() {
    std::vector<Command> out;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
      if (m.message == WM_COMMAND) out.push_back({m.wParam, m.lParam});
    return out;
  }
  // The list owns the button, so the returned pointer is valid only until the button is removed.
  // Edges are inclusive.
  CQorGuiButton* AddButton(int id, int l, int t, int r, int b, int cmd, DWORD flags = 0) {
    auto* p = new CQorGuiButton;
    p->Init(id, l, t, r, b, cmd, 7, flags);
    EXPECT_TRUE(m_mgr.Add(p, true));
    return p;
  }
  // The mouse button as the system sees it, and the list told about it.
  void Press(int x, int y) {
    // Update checks the system's button state. Without this injection it would see the button as
    // up and drop the capture after four updates.
    qwin::InjectMouseButton(0, true, x, y);
    m_mgr.OnLButtonDown(MK_LBUTTON, x, y);
  }
  void Release(int x, int y) {
    qwin::InjectMouseButton(0, false, x, y);
    m_mgr.OnLButtonUp(0, x, y);
  }

  HWND m_hwnd = nullptr;
  CQorGuiSoundBank m_bank;
  CQorGuiMgr m_mgr;
};

// The release lands on a different point than the press, but still inside the button, which is
// enough for a click. The sound callback receives 5 although the button passes no flags of its own
// here.
TEST_F(GuiTest, ClickOverButtonPostsOneCommandAndPlaysTheClick) {
  CQorGuiButton* b = AddButton(1, 100, 100, 199, 149, 40002);
  Press(150, 120);
  EXPECT_TRUE(b->IsPressed());
  EXPECT_EQ(m_mgr.GetCaptured(), b);
  EXPECT_TRUE(b->HasFlags(QORGUI_CAPTURED));
  Release(160, 130);
  std::vector<Command> cmds = Commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].id, 40002u);
  EXPECT_EQ(cmds[0].lParam, 0);
  ASSERT_EQ(g_sounds.size(), 1u);
  EXPECT_EQ(g_sounds[0], 5u);
  EXPECT_FALSE(b->IsPressed());
}

// The click sound and the command both belong to a release over the button, so leaving it first
// yields neither, and the capture still ends.
TEST_F(GuiTest, PressMoveOffReleasePostsNothing) {
  CQorGuiButton* b = AddButton(1, 100, 100, 199, 149, 40002);
  Press(150, 120);
  m_mgr.OnMouseMove(MK_LBUTTON, 300, 300);
  Release(300, 300);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(g_sounds.empty());
  EXPECT_EQ(m_mgr.GetCaptured(), nullptr);
  EXPECT_FALSE(b->IsPressed());
  EXPECT_FALSE(b->HasFlags(QORGUI_CAPTURED));
}

// Three updates with the button up are tolerated and the fourth cancels the press. The cancelled
// press posts no command.
TEST_F(GuiTest, ReleaseOutsideTheWindowDropsTheCaptureAtTheFourthUpdate) {
  CQorGuiButton* b = AddButton(1, 100, 100, 199, 149, 40002);
  Press(150, 120);
  m_mgr.Update();  // the button still down: nothing counts
  m_mgr.Update();
  qwin::InjectMouseButton(0, false, 150, 120);  // the list never hears of it
  for (int i = 0; i < 3; ++i) {
    m_mgr.Update();
    EXPECT_EQ(m_mgr.GetCaptured(), b) << i;
  }
  m_mgr.Update();
  EXPECT_EQ(m_mgr.GetCaptured(), nullptr);
  EXPECT_FALSE(b->IsPressed());
  EXPECT_TRUE(Commands().empty());
}

TEST_F(GuiTest, DisabledAndIgnoringControlsSwallowClicks) {
  // Both flags block the action but keep the control solid: the press and the move answer true, so
  // button 2 below gets nothing. The release answers false because no control was captured.
  struct Case {
    DWORD flags;
  } cases[] = {{QORGUI_DISABLED}, {QORGUI_IGNORE_MOUSE}};
  for (const Case& c : cases) {
    m_mgr.RemoveAll();
    AddButton(1, 0, 0, 99, 99, 500, c.flags);
    AddButton(2, 0, 0, 199, 199, 501);  // underneath, never reached
    EXPECT_TRUE(m_mgr.OnLButtonDown(0, 50, 50));
    EXPECT_EQ(m_mgr.GetCaptured(), nullptr);
    EXPECT_FALSE(m_mgr.OnLButtonUp(0, 50, 50));
    EXPECT_TRUE(m_mgr.OnMouseMove(0, 50, 50));
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(g_sounds.empty());
  }
  // A disabled control cannot be captured directly either.
  CQorGuiControl* p = m_mgr.Find(1);
  // This is button 1 from the last case, so it now carries both QORGUI_IGNORE_MOUSE and
  // QORGUI_DISABLED.
  p->AddFlags(QORGUI_DISABLED);
  m_mgr.SetCapture(p);
  EXPECT_EQ(m_mgr.GetCaptured(), nullptr);
}

// A completed click ends a plain hover although the cursor has not moved, while a sticky hover
// lasts until the cursor leaves. Look frame 4 is the hovered look and 2 the pressed one, which
// takes precedence.
TEST_F(GuiTest, HoverAndStickyHover) {
  CQorGuiButton* plain = AddButton(1, 0, 0, 99, 99, 500, QORGUI_HOVERABLE);
  CQorGuiButton* sticky = AddButton(2, 200, 0, 299, 99, 501, QORGUI_HOVERABLE | QORGUI_STICKY_HOVER);
  EXPECT_TRUE(m_mgr.OnMouseMove(0, 50, 50));
  EXPECT_EQ(m_mgr.GetHovered(), plain);
  EXPECT_EQ(plain->GetLookFrame(), 4);
  Press(50, 50);
  EXPECT_EQ(plain->GetLookFrame(), 2);
  Release(50, 50);
  EXPECT_FALSE(plain->HasFlags(QORGUI_HOVERED));
  EXPECT_EQ(m_mgr.GetHovered(), nullptr);

  EXPECT_TRUE(m_mgr.OnMouseMove(0, 250, 50));
  EXPECT_EQ(m_mgr.GetHovered(), sticky);
  Press(250, 50);
  Release(250, 50);
  EXPECT_TRUE(sticky->HasFlags(QORGUI_HOVERED));
  EXPECT_EQ(m_mgr.GetHovered(), sticky);
  // Moving away ends the hover; nothing under the cursor answers false.
  EXPECT_FALSE(m_mgr.OnMouseMove(0, 500, 500));
  EXPECT_FALSE(sticky->HasFlags(QORGUI_HOVERED));
  // The queue was not read earlier in this test, so both clicks are counted here.
  EXPECT_EQ(Commands().size(), 2u);
}

TEST_F(GuiTest, OriginIsSubtractedFromEveryPosition) {
  AddButton(1, 0, 0, 9, 9, 600);
  m_mgr.SetOrigin(100, 200);
  // With the origin at (100, 200) this becomes (5, 5), inside the button. The later raw (5, 5)
  // becomes (-95, -195) and hits nothing.
  Press(105, 205);
  Release(105, 205);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_FALSE(m_mgr.OnLButtonDown(0, 5, 5));
}

// Command 701 reports state 1 and 700 reports state 0. A plain toggle flips; a latch can only go
// to 1 and stays silent when it is there already, so clicking it again neither posts nor plays.
TEST_F(GuiTest, ToggleTable) {
  struct Case {
    DWORD flags;
    int startState;
    int endState;
    int command;  // 0: nothing posted
  } cases[] = {
      {0, 0, 1, 701},
      {0, 1, 0, 700},
      {QORGUI_TOGGLE_LATCH, 1, 1, 0},
      {QORGUI_TOGGLE_LATCH, 0, 1, 701},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags * 10 + c.startState);
    m_mgr.RemoveAll();
    g_sounds.clear();
    auto* t = new CQorGuiToggleButton;
    ASSERT_TRUE(t->Init(1, 0, 0, 99, 99, 700, 701, 7, c.flags));
    ASSERT_TRUE(m_mgr.Add(t, true));
    // Setting the state from code posts no command and plays no sound, otherwise the counts after
    // the click would be too high.
    ASSERT_TRUE(t->SetState(c.startState));
    Press(10, 10);
    EXPECT_EQ(t->GetState(), 1);  // shown on while pressed
    Release(10, 10);
    EXPECT_EQ(t->GetState(), c.endState);
    std::vector<Command> cmds = Commands();
    if (c.command) {
      ASSERT_EQ(cmds.size(), 1u);
      EXPECT_EQ(cmds[0].id, (WPARAM)c.command);
      EXPECT_EQ(g_sounds.size(), 1u);
    } else {
      EXPECT_TRUE(cmds.empty());
      EXPECT_TRUE(g_sounds.empty());
    }
  }
  // The toggle left over from the last row is a latch. That makes the cancel check stricter: the
  // pressed look is state 1, and it must still fall back to the stored 0 when the cursor leaves.
  auto* t = static_cast<CQorGuiToggleButton*>(m_mgr.Find(1));
  EXPECT_FALSE(t->SetState(2));
  // Losing the capture while pressed puts the old state back.
  t->SetState(0);
  Press(10, 10);
  m_mgr.OnMouseMove(MK_LBUTTON, 500, 500);
  Release(500, 500);
  EXPECT_EQ(t->GetState(), 0);
  EXPECT_TRUE(Commands().empty());
}

class SliderTest : public GuiTest {
 protected:
  // The hit area extends 5 pixels past the track ends and 10 above and below, half of the 10 by 20
  // knob. The minimum and maximum let x0 lie right of x1 for a reversed track. Commands 801, 802
  // and 803 mark the start, change and end of a drag.
  CQorGuiSlider* AddSlider(int x0, int x1, HWND clip = nullptr) {
    auto* s = new CQorGuiSlider;
    int l = std::min(x0, x1) - 5, r = std::max(x0, x1) + 5;
    EXPECT_TRUE(s->Init(1, l, 90, r, 110, 801, 802, 803, x0, 100, x1, 100, 0, 9, 0, 10, 20, clip, 0, 0));
    EXPECT_TRUE(m_mgr.Add(s, true));
    return s;
  }
};

TEST_F(SliderTest, ValuesAndKnobPositions) {
  CQorGuiSlider* s = AddSlider(100, 199);
  // The track has 100 pixels for ten values, so each value starts a 10-pixel band: 5 gives 150,
  // and 9 gives 190, not the track's end. Values outside 0 to 9 are clamped first, which is why 42
  // also gives 190.
  struct {
    int value, knob;
  } table[] = {{0, 100}, {5, 150}, {9, 190}, {-3, 100}, {42, 190}};
  for (auto& row : table) {
    s->SetValue(row.value);
    EXPECT_EQ(s->GetKnobX(), row.knob) << row.value;
    EXPECT_EQ(s->GetKnobY(), 100);
  }
  // Dragging keeps the exact pixel within the track and derives the value by truncating: (199 -
  // 100) / 10 is 9 and (101 - 100) / 10 is 0. The y argument has no effect on a horizontal track.
  struct {
    int x, knob, value;
  } drags[] = {{180, 180, 8}, {50, 100, 0}, {100, 100, 0}, {199, 199, 9}, {250, 199, 9}, {101, 101, 0}, {110, 110, 1}};
  for (auto& row : drags) {
    s->SetKnobPosition(row.x, 0);
    EXPECT_EQ(s->GetKnobX(), row.knob) << row.x;
    EXPECT_EQ(s->GetValue(), row.value) << row.x;
  }
  m_mgr.RemoveAll();
  // On a reversed track value 0 sits at the right end: the knob is at 200 - 10 * value, so 9 gives
  // 110 and x 150 gives (200 - 150) / 10 = 5.
  CQorGuiSlider* rev = AddSlider(200, 101);
  rev->SetValue(0);
  EXPECT_EQ(rev->GetKnobX(), 200);
  rev->SetValue(9);
  EXPECT_EQ(rev->GetKnobX(), 110);
  rev->SetKnobPosition(150, 0);
  EXPECT_EQ(rev->GetValue(), 5);
  rev->SetKnobPosition(250, 0);
  EXPECT_EQ(rev->GetValue(), 0);
}

TEST_F(SliderTest, PressJumpsDragMovesAndCommandsFollow) {
  CQorGuiSlider* s = AddSlider(100, 199);
  s->SetValue(5);
  // The knob is at 150, so this press misses it and makes it jump. The jump changes the value but
  // posts no 802, leaving just the start and end commands.
  Press(180, 100);
  EXPECT_EQ(s->GetKnobX(), 180);
  EXPECT_EQ(s->GetValue(), 8);
  EXPECT_TRUE(s->IsDragging());
  Release(180, 100);
  std::vector<Command> cmds = Commands();
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].id, 801u);
  EXPECT_EQ(cmds[1].id, 803u);

  // A press on the knob does not move it; a 10-pixel move moves it by 10 with one change command.
  Press(182, 104);
  // The press is 2 pixels right of the knob's centre. That offset is kept through the drag, so the
  // cursor at 192 puts the knob at 190.
  EXPECT_EQ(s->GetKnobX(), 180);
  m_mgr.OnMouseMove(MK_LBUTTON, 192, 104);
  EXPECT_EQ(s->GetKnobX(), 190);
  m_mgr.OnMouseMove(MK_LBUTTON, 192, 106);  // no knob change: no command
  Release(192, 104);
  cmds = Commands();
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].id, 801u);
  EXPECT_EQ(cmds[1].id, 802u);
  EXPECT_EQ(cmds[2].id, 803u);
  EXPECT_FALSE(s->IsDragging());
}

// Refused in turn are a track of zero length, a range whose ends are equal and a knob of zero
// width. The accepted track is vertical with ten pixels for ten values, so value 3 lies at y = 3.
TEST_F(SliderTest, InitRefusesBadTracks) {
  CQorGuiSlider s;
  EXPECT_FALSE(s.Init(1, 0, 0, 10, 10, -1, -1, -1, 5, 5, 5, 5, 0, 9, 0, 4, 4, nullptr, 0, 0));
  EXPECT_FALSE(s.Init(1, 0, 0, 10, 10, -1, -1, -1, 0, 5, 9, 5, 9, 9, 0, 4, 4, nullptr, 0, 0));
  EXPECT_FALSE(s.Init(1, 0, 0, 10, 10, -1, -1, -1, 0, 5, 9, 5, 0, 9, 0, 0, 4, nullptr, 0, 0));
  EXPECT_TRUE(s.Init(1, 0, 0, 10, 10, -1, -1, -1, 5, 0, 5, 9, 0, 9, 3, 4, 4, nullptr, 0, 0));
  EXPECT_EQ(s.GetKnobY(), 3);  // vertical track
}

TEST_F(SliderTest, DraggingClipsTheCursorToTheTrack) {
  CQorGuiSlider* s = AddSlider(100, 199, m_hwnd);
  s->SetValue(5);
  Press(152, 100);
  RECT clip{};
  ASSERT_TRUE(GetClipCursor(&clip));
  POINT origin{0, 0};
  ClientToScreen(m_hwnd, &origin);
  // The clip rectangle is in screen coordinates, so the window's origin is added. Right is
  // exclusive: 205 is one past the slider's right edge 204. Vertically the cursor is held to a
  // narrow strip around the track's y of 100.
  EXPECT_EQ(clip.left, 95 + origin.x);
  EXPECT_EQ(clip.right, 205 + origin.x);
  EXPECT_EQ(clip.top, 99 + origin.y);
  EXPECT_EQ(clip.bottom, 101 + origin.y);
  Release(152, 100);
  // Losing the capture mid-drag stops it without an end command.
  Commands();
  Press(152, 100);
  // Taking the capture away is a cancel, not a release, so the drag ends without 803.
  m_mgr.SetCapture(nullptr);
  EXPECT_FALSE(s->IsDragging());
  // Messages of the first drag were drained before the second press, so the start command of that
  // press stands alone.
  std::vector<Command> cmds = Commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].id, 801u);
}

// Counts its own deletions and answers true to Draw for even ids. The counter is a local of the
// test, so the list must be emptied before the test body returns; TearDown would be too late.
class CountingControl : public CQorGuiControl {
 public:
  explicit CountingControl(int* p) : m_p(p) {}
  ~CountingControl() override { ++*m_p; }
  bool Draw() override { return GetId() % 2 == 0; }

 private:
  int* m_p;
};

TEST_F(GuiTest, ListCapacityOwnershipAndRemoval) {
  int deleted = 0;
  for (int i = 0; i < 64; ++i) {
    auto* c = new CountingControl(&deleted);
    // Control i + 1 covers x from 10 * i to 10 * i + 9, so x = 35 belongs to id 4 and x = 45 to id
    // 5.
    c->Init(i + 1, i * 10, 0, i * 10 + 9, 9, 0, 0);
    ASSERT_TRUE(m_mgr.Add(c, true)) << i;
  }
  // A refused control stays with its caller. This one lives on the stack, and its destructor adds
  // to the counter only after the final check for 64.
  CountingControl extra(&deleted);
  extra.Init(99, 0, 0, 1, 1, 0, 0);
  EXPECT_FALSE(m_mgr.Add(&extra, false));
  EXPECT_FALSE(m_mgr.Add(nullptr, false));
  EXPECT_EQ(m_mgr.GetCount(), 64);
  EXPECT_EQ(m_mgr.Find(3)->GetOwner(), m_hwnd);
  EXPECT_EQ(m_mgr.HitTest(35, 5)->GetId(), 4);

  // Removing the captured control must also clear the capture, or the list would keep a pointer to
  // a deleted object.
  m_mgr.SetCapture(m_mgr.Find(5));
  EXPECT_TRUE(m_mgr.RemoveById(5));
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(m_mgr.GetCaptured(), nullptr);
  EXPECT_FALSE(m_mgr.RemoveById(5));
  EXPECT_EQ(m_mgr.HitTest(45, 5), nullptr);

  m_mgr.Find(6)->AddFlags(QORGUI_REMOVE);
  m_mgr.Find(7)->AddFlags(QORGUI_REMOVE);
  m_mgr.Update();
  // One control was deleted by id and two by their flags, which leaves 64 - 3 = 61 in the list.
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(m_mgr.GetCount(), 61);

  // Draw: only controls that need it, counting the true answers.
  m_mgr.Draw(true);
  EXPECT_EQ(m_mgr.Draw(false), 0);
  m_mgr.Find(2)->AddFlags(QORGUI_REDRAW);
  m_mgr.Find(3)->AddFlags(QORGUI_REDRAW);
  // Controls 2 and 3 were both marked, but only the even id answers true, so the count is 1.
  EXPECT_EQ(m_mgr.Draw(false), 1);

  int n = 0;
  // GetNext takes no argument: the list itself remembers the position, so two walks cannot be
  // nested.
  for (CQorGuiControl* p = m_mgr.GetFirst(); p; p = m_mgr.GetNext()) ++n;
  EXPECT_EQ(n, 61);
  m_mgr.RemoveAll();
  EXPECT_EQ(deleted, 64);

  CQorGuiControl unset;
  // The list is empty by now, so the refusal comes from the missing id and not from the capacity.
  EXPECT_FALSE(m_mgr.Add(&unset, false));  // id -1
}

TEST_F(GuiTest, RemovalAtUpdateStopsAtThirtyOne) {
  int deleted = 0;
  for (int i = 0; i < 40; ++i) {
    auto* c = new CountingControl(&deleted);
    c->Init(i + 1, 0, 0, 9, 9, 0, QORGUI_REMOVE);
    ASSERT_TRUE(m_mgr.Add(c, true));
  }
  // One update deletes at most 31 flagged controls. The other 9 keep their flag and go at the next
  // update.
  m_mgr.Update();
  EXPECT_EQ(deleted, 31);
  m_mgr.Update();
  EXPECT_EQ(deleted, 40);
}

TEST_F(GuiTest, BlinkTimer) {
  CQorGuiButton* b = AddButton(1, 0, 0, 9, 9, 1);
  // Of the 450 ms, each update takes 100. The phase turns on at the first update and off at the
  // third; the fifth would turn it on again, but the time has run out by then and the blink ends
  // off.
  b->StartBlink(450, 200);
  std::vector<int> phases;
  for (int i = 0; i < 6; ++i) {
    qwin::AdvanceVirtualClock(100);
    m_mgr.Update();
    phases.push_back(b->HasFlags(QORGUI_BLINK_ON) ? 1 : 0);
  }
  // On at the first update, off one period later, off when the time runs out.
  EXPECT_EQ(phases, (std::vector<int>{1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(b->GetBlinkTime(), 0);
  // A long pause counts as 100 ms.
  b->StartBlink(450, 1000);
  qwin::AdvanceVirtualClock(5000);
  m_mgr.Update();
  EXPECT_EQ(b->GetBlinkTime(), 350);
  Press(5, 5);
  EXPECT_EQ(b->GetLookFrame(), 2);
  EXPECT_EQ(b->GetBlinkTime(), 0);  // pressing stops the blink
}

// Capture, hover and the control under the cursor are matched by id, since the old pointers die
// with RemoveAll. The state must be saved before the removal and restored once a control with the
// same id is back. The half-finished click then completes on the new button.
TEST_F(GuiTest, SaveAndRestoreStateAcrossARebuild) {
  AddButton(11, 0, 0, 99, 99, 1, QORGUI_HOVERABLE);
  m_mgr.OnMouseMove(0, 10, 10);
  Press(10, 10);
  m_mgr.SaveState();
  m_mgr.RemoveAll();
  CQorGuiButton* again = AddButton(11, 0, 0, 99, 99, 1, QORGUI_HOVERABLE);
  m_mgr.RestoreState();
  EXPECT_EQ(m_mgr.GetCaptured(), again);
  EXPECT_EQ(m_mgr.GetHovered(), again);
  EXPECT_EQ(m_mgr.GetUnderCursor(), again);
  EXPECT_TRUE(again->IsPressed());
  Release(10, 10);
  EXPECT_EQ(Commands().size(), 1u);
}

// Valid slots are 0 to 255, and playing an empty one answers false. The callback gets the caller's
// flags with 5 added, so 0x10 arrives as 0x15. It ran once in this test, so refused plays never
// reached it.
TEST(GuiSoundBank, CallbackSlots) {
  CQorGuiSoundBank bank;
  g_sounds.clear();
  EXPECT_FALSE(bank.Play(3, 0));
  EXPECT_TRUE(bank.SetCallback(3, RecordSound, nullptr));
  EXPECT_FALSE(bank.SetCallback(256, RecordSound, nullptr));
  EXPECT_TRUE(bank.Play(3, 0x10));
  EXPECT_FALSE(bank.Play(-1, 0));
  EXPECT_FALSE(bank.Play(256, 0));
  EXPECT_FALSE(bank.IsDeviceBank());
  EXPECT_FALSE(bank.SetSound(3, nullptr)) << "a callback bank holds no sounds";
  bank.SetEnabled(false);
  EXPECT_FALSE(bank.Play(3, 0));
  ASSERT_EQ(g_sounds.size(), 1u);
  EXPECT_EQ(g_sounds[0], 0x15u);
}

// A sound device that writes down what is done to its buffers.
struct SoundLog {
  std::vector<std::string> lines;
  int live = 0;  // buffers not yet released
};

// Reference-counted like a real buffer: it starts with one reference for its creator and deletes
// itself when the last is released. Calls that do not matter to the tests answer DS_OK and leave
// their output parameters untouched.
class LoggedBuffer : public IDirectSoundBuffer {
 public:
  LoggedBuffer(SoundLog& log, std::string name) : m_log(log), m_name(std::move(name)) { ++m_log.live; }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    // Only the final release is logged, so a "release" line means the buffer is really gone.
    if (--m_refs) return m_refs;
    m_log.lines.push_back("release " + m_name);
    --m_log.live;
    delete this;
    return 0;
  }
  HRESULT GetCaps(DSBCAPS*) override { return DS_OK; }
  HRESULT GetCurrentPosition(DWORD*, DWORD*) override { return DS_OK; }
  HRESULT GetFormat(WAVEFORMATEX*, DWORD, DWORD*) override { return DS_OK; }
  HRESULT GetVolume(LONG*) override { return DS_OK; }
  HRESULT GetPan(LONG*) override { return DS_OK; }
  HRESULT GetFrequency(DWORD*) override { return DS_OK; }
  HRESULT GetStatus(DWORD* p) override {
    *p = m_bPlaying ? DSBSTATUS_PLAYING : 0;
    return DS_OK;
  }
  HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override { return DS_OK; }
  // Playback has no natural end here: the buffer reports itself as playing until Stop is called.
  // That lets a test force the overlapping case without waiting.
  HRESULT Play(DWORD, DWORD, DWORD nFlags) override {
    m_log.lines.push_back("play " + m_name + " " + std::to_string(nFlags));
    m_bPlaying = true;
    return DS_OK;
  }
  HRESULT SetCurrentPosition(DWORD n) override {
    m_log.lines.push_back("seek " + m_name + " " + std::to_string(n));
    return DS_OK;
  }
  HRESULT SetFormat(const WAVEFORMATEX*) override { return DS_OK; }
  HRESULT SetVolume(LONG) override { return DS_OK; }
  HRESULT SetPan(LONG) override { return DS_OK; }
  HRESULT SetFrequency(DWORD) override { return DS_OK; }
  HRESULT Stop() override {
    m_log.lines.push_back("stop " + m_name);
    m_bPlaying = false;
    return DS_OK;
  }
  HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DS_OK; }
  HRESULT Restore() override { return DS_OK; }
  const std::string& Name() const { return m_name; }
  bool m_bPlaying = false;

 private:
  SoundLog& m_log;
  std::string m_name;
  ULONG m_refs = 1;
};

// Lives on the test's stack, so Release just counts down and deletes nothing. Creating a buffer
// fails, which leaves duplication as the way to get a new one.
class LoggedDevice : public IDirectSound {
 public:
  explicit LoggedDevice(SoundLog& log) : m_log(log) {}
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override { return --m_refs; }
  HRESULT CreateSoundBuffer(const DSBUFFERDESC*, IDirectSoundBuffer**, void*) override { return DSERR_UNSUPPORTED; }
  HRESULT GetCaps(DSCAPS*) override { return DS_OK; }
  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* p, IDirectSoundBuffer** pp) override {
    // The cast holds because the tests hand the bank LoggedBuffer objects only. The number keeps
    // rising and is not reused, so "click#1" is older than "click#2".
    const std::string name = static_cast<LoggedBuffer*>(p)->Name() + "#" + std::to_string(++m_nDuplicates);
    m_log.lines.push_back("duplicate " + name);
    *pp = new LoggedBuffer(m_log, name);
    return DS_OK;
  }
  HRESULT SetCooperativeLevel(HWND, DWORD) override { return DS_OK; }
  HRESULT Compact() override { return DS_OK; }
  HRESULT GetSpeakerConfig(DWORD*) override { return DS_OK; }
  HRESULT SetSpeakerConfig(DWORD) override { return DS_OK; }
  ULONG m_refs = 1;

 private:
  SoundLog& m_log;
  int m_nDuplicates = 0;
};

TEST(GuiSoundBank, DeviceSlotsRestartAnIdleSoundAndDuplicateAPlayingOne) {
  SoundLog log;
  LoggedDevice device(log);
  {
    // The inner scope destroys the bank before the log and device are checked, so its cleanup can
    // be seen from outside.
    CQorGuiSoundBank bank(&device);
    EXPECT_TRUE(bank.IsDeviceBank());
    EXPECT_EQ(device.m_refs, 2u);
    EXPECT_FALSE(bank.SetCallback(3, RecordSound, nullptr)) << "a device bank holds no callbacks";
    EXPECT_FALSE(bank.Play(3, 0)) << "empty slot";
    auto* click = new LoggedBuffer(log, "click");
    EXPECT_TRUE(bank.SetSound(3, click));
    // The refused slot must not take a reference, or the count of live buffers would not reach 0
    // at the end.
    EXPECT_FALSE(bank.SetSound(256, click));
    click->Release();  // the bank keeps its own reference
    ASSERT_EQ(log.live, 1);

    // Idle: stopped, rewound and played with the flags.
    EXPECT_TRUE(bank.Play(3, 0));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"stop click", "seek click 0", "play click 0"}));
    // Still playing: a duplicate sounds over it, the original is not touched.
    log.lines.clear();
    EXPECT_TRUE(bank.Play(3, DSBPLAY_LOOPING));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"duplicate click#1", "play click#1 1"}));
    // Sixteen channels: the seventeenth duplicate takes the oldest one's place.
    for (int i = 2; i <= 16; ++i) EXPECT_TRUE(bank.Play(3, 0));
    // The original still counts as playing, so every one of these plays made a duplicate: 1
    // original plus 16 channels is 17 buffers.
    EXPECT_EQ(log.live, 17);
    log.lines.clear();
    EXPECT_TRUE(bank.Play(3, 0));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"release click#1", "duplicate click#17", "play click#17 0"}));
    log.lines.clear();
    EXPECT_TRUE(bank.Play(3, 0));
    // Channels are replaced in the order they were filled, so after click#1 the next to go is
    // click#2, and the total stays at 17.
    EXPECT_EQ(log.lines.front(), "release click#2");
    EXPECT_EQ(log.live, 17);
    bank.SetEnabled(false);
    EXPECT_FALSE(bank.Play(3, 0));
  }
  EXPECT_EQ(log.live, 0) << "the bank releases its sounds and channels";
  EXPECT_EQ(device.m_refs, 1u);
}

// The result is v0 plus the elapsed share of v1 - v0, truncated: halfway from 0 to 255 gives 127,
// and from 255 down to 0 gives 255 - 127 = 128. Times outside the span give the nearer end value.
// A span of zero length gives v0, so no division by zero arises.
TEST(GuiInterpolate, ByTime) {
  struct {
    DWORD t0, t1;
    int v0, v1;
    DWORD t;
    int want;
  } table[] = {
      {100, 200, 0, 255, 50, 0},    {100, 200, 0, 255, 100, 0},  {100, 200, 0, 255, 150, 127},
      {100, 200, 0, 255, 200, 255}, {100, 200, 0, 255, 900, 255}, {100, 200, 255, 0, 150, 128},
      {100, 200, 255, 0, 199, 3},   {100, 100, 7, 9, 100, 7},     {0, 650, 255, 0, 325, 128},
  };
  for (auto& r : table) EXPECT_EQ(InterpolateByTime(r.t0, r.t1, r.v0, r.v1, r.t), r.want) << r.t;
}

}  // namespace
