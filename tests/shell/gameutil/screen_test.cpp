/*
 * Runs the helpers that put pictures and text on the screen against a real engine in a window, and
 * reads the pixels of its back and work pages. The helpers find the engine and the text system
 * through global pointers, which guards set for the length of a test. The first test expects the
 * same picture on both pages at once; the second holds the copy from work to back waiting and
 * checks that drawing does not force it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "platform/core/backend.h"
#include "platform/core/winapi.h"
#include "platform/ddraw/ddraw.h"
#include "shell/gameutil/GameUtilScreen.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/gameutil/GameUtilText.h"
#include "tests/support/Guards.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// Locking a page counts as using it: on a back page with a waiting copy, this read makes the copy
// run first. Checks on the waiting state therefore have to come before it.
DWORD PixelOf(CDirSurf* s, int x, int y) {
  LONG pitch = 0;
  BYTE* b = s->Lock(&pitch);
  DWORD v = 0;
  if (b) std::memcpy(&v, b + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4, 4);
  s->Unlock();
  return v & 0xFFFFFF;
}

class ScreenPages : public ::testing::Test {
 protected:
  void SetUp() override {
    qwin::SetDesktopModeForTests({1024, 768, 32});
    WNDCLASS wc = {};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "ShellScreenTest";
    // The class is not unregistered, so when both tests run in one process the second call finds
    // the name taken. The result is ignored because the window can use the existing class.
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "ShellScreenTest", "Screen", WS_OVERLAPPEDWINDOW, 0, 0, 1024, 768, nullptr, nullptr,
                          nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    ASSERT_TRUE(engine.Init(hwnd, 1024, 768, 32, 0x1080 | ENGINE_FLAG_SHADOWS | ENGINE_FLAG_WINDOWED));
    engineGuard.emplace(GetGameEngine, SetGameEngine, &engine);
    // Both pages belong to the engine's display, so these pointers are good until engine.Term().
    back = engine.GetDisplay()->GetBack()->GetSurface();
    work = engine.GetDisplay()->GetWork()->GetSurface();
    back->Fill(0);
    work->Fill(0);
  }
  void TearDown() override {
    // The global pointer is taken back before the engine it names is shut down.
    engineGuard.reset();
    frame.Term();
    engine.Term();
    DestroyWindow(hwnd);
  }
  HWND hwnd = nullptr;
  CZuvEngine engine;
  CImageFrame frame;
  CDirSurf* back = nullptr;
  CDirSurf* work = nullptr;
  std::optional<HostGuard<CEngineLinks>> engineGuard;
};

TEST_F(ScreenPages, FrameAndTextReachBothPages) {
  ASSERT_TRUE(frame.Create(4, 4, false, true));
  frame.GetSurface()->Fill(0x00123456);
  // Right and bottom are exclusive: the picture covers 100 to 101 and 50 to 51, so the pixel at
  // (102, 52) keeps the black of the setup.
  RECT dst = {100, 50, 102, 52}, src = {0, 0, 2, 2};
  ASSERT_TRUE(BlitFrameToScreenBuffers(&frame, dst, src));
  EXPECT_EQ(PixelOf(back, 101, 51), 0x123456u);
  EXPECT_EQ(PixelOf(work, 100, 50), 0x123456u);
  EXPECT_EQ(PixelOf(back, 102, 52), 0u);
  EXPECT_FALSE(BlitFrameToScreenBuffers(nullptr, dst, src));

  CQorText text;
  ASSERT_TRUE(text.Init(nullptr, nullptr, nullptr, false));
  ASSERT_NE(
      text.LoadFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", "Sans", false, 0, true, 0, 1700),
      nullptr);
  // A loaded font is not enough; the helper takes the text system from the global pointer, which
  // is still unset.
  EXPECT_FALSE(DrawTextToScreenBuffers("W", {0, 0, 60, 40}, "Sans", 0, 2000, RGB(255, 255, 255), 255, 0, 0, 0, 0, 0, 0,
                                       0));  // no text system yet
  std::optional<HostGuard<CQorText>> textGuard;
  textGuard.emplace(GetGameText, SetGameText, &text);
  ASSERT_TRUE(
      DrawTextToScreenBuffers("W", {0, 0, 60, 40}, "Sans", 0, 2000, RGB(255, 255, 255), 255, 0, 0, 0, 0, 0, 0, 0));
  // Both pages were cleared in the setup and the box is away from the picture, so a pixel that
  // isn't black here is text. Equal counts show that the text reached both pages.
  int inkBack = 0, inkWork = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      inkBack += PixelOf(back, x, y) != 0;
      inkWork += PixelOf(work, x, y) != 0;
    }
  EXPECT_GT(inkBack, 10);
  EXPECT_EQ(inkBack, inkWork);
  textGuard.reset();
  text.Term();

  // emplace destroys the guard it holds before it builds the new one, so the engine is let go
  // first and the pointer then set to null.
  engineGuard.emplace(GetGameEngine, SetGameEngine, nullptr);
  EXPECT_FALSE(BlitFrameToScreenBuffers(&frame, dst, src));
}

// While the back page's copy of the work page waits (as from a flip on), a
// picture put on the screen goes onto the work page alone and the copy
// keeps waiting: the back page shows the picture once it is used, and
// nothing else of it was written.
TEST_F(ScreenPages, AWaitingCopyTakesThePictureAlong) {
  ASSERT_TRUE(frame.Create(4, 4, false, true));
  frame.GetSurface()->Fill(0x00123456);
  const RECT first = {10, 10, 12, 12}, dst = {100, 50, 102, 52}, src = {0, 0, 2, 2};
  // This patch goes onto the work page alone; it can reach the back page by the waiting copy and
  // no other way.
  work->FillRect(&first, 0x00ABCDEF);
  ASSERT_TRUE(engine.GetDisplay()->PutOffWorkToBack());
  ASSERT_TRUE(back->HasPutOffCopy());
  const uint64_t before = back->GetSurface()->LastWriteStamp();
  ASSERT_TRUE(BlitFrameToScreenBuffers(&frame, dst, src));
  EXPECT_TRUE(back->HasPutOffCopy());
  // An unchanged stamp shows that the picture was not written to the back page directly. It is
  // compared before the first read of that page.
  EXPECT_EQ(back->GetSurface()->LastWriteStamp(), before);
  EXPECT_EQ(PixelOf(work, 100, 50), 0x123456u);
  EXPECT_EQ(PixelOf(back, 101, 51), 0x123456u);  // the copy runs first
  EXPECT_EQ(PixelOf(back, 10, 10), 0xABCDEFu);
  EXPECT_EQ(PixelOf(back, 102, 52), 0u);
}

}  // namespace
