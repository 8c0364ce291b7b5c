/*
 * Starts engines on a test window and checks the display, its pages, palettes and drawing by
 * reading pixels back from surface memory. Failures are injected through the qwin hooks before
 * Init or a mode switch, and the result and error code are compared afterwards. Drawing goes to
 * the back or work page, Flip brings the back page to the front, and FrontPixel reads what is
 * there. The hooks and the part factories outlive a single engine, so the fixture resets failures
 * and factories around each test.
 */
#include "zuv32/libs/Zuv/Engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/core/backend.h"
#include "platform/core/winapi.h"
#include "platform/ddraw/ddraw.h"
#include "tests/support/Shot.h"
#include "tests/support/TempDir.h"
#include "zuv32/libs/DDrawMgr/DIRPAL.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/PaletteMgr.h"

namespace {

LRESULT TestProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// The window class is registered once for the process, since registering the same name again
// fails. The static holds the result, so a failed attempt is repeated by the next call.
HWND MakeWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = "EngineTest";
    registered = RegisterClass(&wc) != 0;
  }
  HWND h = CreateWindowEx(0, "EngineTest", "Engine", WS_OVERLAPPEDWINDOW, 0, 0, 1024, 768, nullptr, nullptr, nullptr,
                          nullptr);
  ShowWindow(h, SW_SHOW);
  return h;
}

// Differs from kFull in the windowed flag alone, so the same test can be run in either mode with
// all else equal.
constexpr DWORD kWindowed = 0x1080 | ENGINE_FLAG_SHADOWS | ENGINE_FLAG_WINDOWED;
constexpr DWORD kFull = 0x1080 | ENGINE_FLAG_SHADOWS;

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qwin::DDrawClearFailures();
    // The 16-bit layout is fixed because the tests check for 565 and the pattern test takes pixels
    // apart by those bit positions.
    qwin::DDrawSetSixteenBitLayout(565);
    qwin::SetDesktopModeForTests({1024, 768, 32});
    hwnd = MakeWindow();
    ASSERT_NE(hwnd, nullptr);
  }
  void TearDown() override {
    // The engine ends while the window it was started on still exists.
    engine.Term();
    for (auto& f : saved) f = {};
    // Factories belong to the class and not to one engine: the failing image part set by
    // FirstFailureCodeIsKept would otherwise break the Init of later tests.
    for (int i = 0; i < ENGINE_PART_COUNT; ++i) CZuvEngine::SetPartFactory(static_cast<EnginePart>(i), {});
    qwin::DDrawClearFailures();
    DestroyWindow(hwnd);
  }
  // Copies only the pixel's own bytes into a zeroed value. At 16 bits the result is the packed
  // pixel; at 32 bits it has all four bytes, which is why some callers mask it to 24 bits. The
  // primary is asked for on each call, so the reader follows flips and new displays.
  uint32_t FrontPixel(int x, int y) {
    IDirectDrawSurface* p = qwin::DDrawCurrentPrimary();
    const qwin::DDrawSurfaceData* d = p->Data();
    uint32_t v = 0;
    std::memcpy(&v, d->bits + y * d->pitch + x * (d->bitsPerPixel / 8), d->bitsPerPixel / 8);
    return v;
  }
  HWND hwnd = nullptr;
  CZuvEngine engine;
  CEnginePartFactory saved[ENGINE_PART_COUNT];
};

// An engine part whose Init answers whatever ok holds, so that a test can make one chosen part
// fail.
struct FakePart : CEngineObject {
  static inline int inits = 0;
  bool ok = true;
  bool Init() override {
    ++inits;
    return ok;
  }
};

TEST_F(EngineTest, InitWithoutWindowLeavesTheErrorCode) {
  EXPECT_FALSE(engine.Init(nullptr, 1024, 768, 32, kWindowed));
  // A missing window sets no code, so a caller has to look at the answer of Init and not only at
  // the error code.
  EXPECT_EQ(engine.GetErrorCode(), 0);
}

TEST_F(EngineTest, FirstFailureCodeIsKept) {
  CEnginePartFactory images;
  images.pCreate = [](CZuvEngine*) -> CEngineObject* {
    auto* p = new FakePart;
    p->ok = false;
    return p;
  };
  CZuvEngine::SetPartFactory(ENGINE_PART_IMAGES, images);
  qwin::DDrawInjectFailure(qwin::DDrawFail::Create);  // the display would fail too
  EXPECT_FALSE(engine.Init(hwnd, 1024, 768, 32, kWindowed));
  // Both the image part and the display are set to fail; the images' code is the one reported.
  EXPECT_EQ(engine.GetErrorCode(), ENGINE_ERR_IMAGES);
  EXPECT_FALSE(engine.IsInitialised());
}

TEST_F(EngineTest, DisplayFailureCodes) {
  // The depth limits the injected failure to that colour depth, and 0 does not limit it. The code
  // is what Init must leave for a failure at that point.
  struct Case {
    qwin::DDrawFail point;
    int depth;
    DWORD flags;
    int code;
  };
  // The last two rows share a code: the back page is a flip-chain buffer in full screen and an
  // offscreen surface in a window, and either failure means that there is no back page.
  const Case cases[] = {
      {qwin::DDrawFail::Create, 0, kFull, 33001},
      {qwin::DDrawFail::CooperativeLevel, 0, kFull, 33002},
      {qwin::DDrawFail::DisplayMode, 32, kFull, 33004},
      {qwin::DDrawFail::PrimarySurface, 32, kFull, FRONT_ERR_PRIMARY},
      {qwin::DDrawFail::BackBuffer, 32, kFull, PAGE_ERR_BACK_SURFACE},
      {qwin::DDrawFail::OffscreenSurface, 32, kWindowed, PAGE_ERR_BACK_SURFACE},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case, so that no error code is carried over from the one before.
    CZuvEngine e;
    qwin::DDrawClearFailures();
    qwin::DDrawInjectFailure(c.point, c.depth);
    EXPECT_FALSE(e.Init(hwnd, 1024, 768, 32, c.flags));
    EXPECT_EQ(e.GetErrorCode(), c.code) << static_cast<int>(c.point);
    e.Term();
  }
  // 16 bits still work when only 32 bits fail, as the start-up fallback needs.
  qwin::DDrawClearFailures();
  qwin::DDrawInjectFailure(qwin::DDrawFail::DisplayMode, 32);
  ASSERT_TRUE(engine.Init(hwnd, 1024, 768, 16, kFull));
  EXPECT_EQ(engine.GetDisplay()->GetFront()->GetDepth(), 16);
}

TEST_F(EngineTest, WindowedUsesTheDesktopDepth) {
  // The desktop differs from the request in both size and depth: the pages take the desktop's 16
  // bits but keep the requested width of 1024.
  qwin::SetDesktopModeForTests({1280, 1024, 16});
  ASSERT_TRUE(engine.Init(hwnd, 1024, 768, 32, kWindowed));
  EXPECT_TRUE(engine.IsValid());
  CDisplay* d = engine.GetDisplay();
  EXPECT_EQ(d->GetFront()->GetDepth(), 16);
  EXPECT_EQ(d->GetBack()->GetDepth(), 16);
  EXPECT_EQ(d->GetWork()->GetDepth(), 16);
  EXPECT_EQ(d->GetBack()->GetWidth(), 1024);
  EXPECT_TRUE(DisplayLayout().Is565());
}

TEST_F(EngineTest, ClearAllFlipsOncePerBuffer) {
  ASSERT_TRUE(engine.Init(hwnd, 1024, 768, 32, kFull | ENGINE_FLAG_TRIPLE_BUFFER));
  int before = qwin::DDrawPresentCount();
  ASSERT_TRUE(engine.GetDisplay()->ClearAll(0x00112233));
  // Triple buffering has one front and two back buffers; each must be cleared and shown once, or a
  // later flip would bring up an old picture.
  EXPECT_EQ(qwin::DDrawPresentCount() - before, 3);
  EXPECT_EQ(FrontPixel(5, 5), 0x00112233u);
}

TEST_F(EngineTest, PagesCopyAndLoad) {
  ASSERT_TRUE(engine.Init(hwnd, 1024, 768, 32, kWindowed));
  CDisplay* d = engine.GetDisplay();
  ASSERT_TRUE(d->HasWorkPage());
  d->GetBack()->GetSurface()->Fill(0x00ABCDEF);
  ASSERT_TRUE(d->CopyBackToWork());
  // Blanking the back page in between proves that the colour seen after the flip came from the
  // work page.
  d->GetBack()->GetSurface()->Fill(0);
  ASSERT_TRUE(d->CopyWorkToBack());
  ASSERT_TRUE(d->Flip());
  // The last pixel of the page shows that the copies covered the whole of it.
  EXPECT_EQ(FrontPixel(1023, 767), 0x00ABCDEFu);
  ASSERT_TRUE(d->SaveScreenToWorkPage());
  EXPECT_FALSE(d->LoadPageFromFile("missing.xyz", PAGE_WORK));
  EXPECT_FALSE(d->LoadPageFromFile("noextension", PAGE_BACK));

  // A display that was never initialised has no pages, and a copy must answer false instead of
  // using them.
  CDisplay bare(&engine);
  EXPECT_FALSE(bare.CopyBackToWork());
}

// Reads the memory of the given surface itself, without going through its shadow, and drops the
// top byte. Comparing it with a blit from the same page shows which of the two memories holds a
// picture.
uint32_t MemoryPixel(IDirectDrawSurface* p, int x, int y) {
  const qwin::DDrawSurfaceData* d = p->Data();
  uint32_t v = 0;
  std::memcpy(&v, d->bits + y * d->pitch + x * (d->bitsPerPixel / 8), d->bitsPerPixel / 8);
  return v & 0xFFFFFF;
}

// Full screen: neither page has a shadow made while none is needed. After a
// flip the back page's shadow holds what the front shows (the front's memory
// stands in for it): a software read of the page sees it, and a draw onto
// part of the page makes the shadow from it; a whole copy onto both of the
// page's memories lets the shadow go again.
TEST_F(EngineTest, BackPageShadowFollowsTheFlips) {
  ASSERT_TRUE(engine.Init(hwnd, 1024, 768, 32, kFull));
  CDisplay* d = engine.GetDisplay();
  CDirSurf* back = d->GetBack()->GetSurface();
  CDirSurf* work = d->GetWork()->GetSurface();
  CDirSurf* read = engine.GetDirectDrawMgr()->CreateSysMemSurface(1024, 768, 0, 0, -1);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(back->IsShadowDue());
  EXPECT_TRUE(work->IsShadowDue());
  // Reads through a blit into system memory, the way drawing code sees the page, so the answer may
  // come from the shadow instead of the page's own memory.
  auto readBack = [&](int x, int y) {
    EXPECT_EQ(read->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT), DD_OK);
    return MemoryPixel(read->GetSurface(), x, y);
  };
  ASSERT_TRUE(back->Fill(0x112233));
  ASSERT_TRUE(d->Flip());
  EXPECT_TRUE(back->IsShadowInFront());
  EXPECT_EQ(FrontPixel(5, 5) & 0xFFFFFF, 0x112233u);
  EXPECT_EQ(MemoryPixel(back->GetSurface(), 5, 5), 0u);  // the old front
  EXPECT_EQ(readBack(5, 5), 0x112233u);                  // the shadow: the last picture
  // Two flips with nothing drawn: the memories are back where they were.
  ASSERT_TRUE(d->Flip());
  EXPECT_FALSE(back->IsShadowInFront());
  EXPECT_EQ(readBack(5, 5), 0x112233u);
  // A third flip puts 0x112233 in front again and leaves the back page's own memory at 0, so the
  // partial draw below has to fetch the rest of its picture from the front.
  ASSERT_TRUE(d->Flip());
  // Part of the page drawn: the shadow is made from the front's picture.
  RECT part = {0, 0, 4, 4};
  ASSERT_TRUE(back->FillRect(&part, 0x445566));
  EXPECT_TRUE(back->HasShadow());
  // Pixel (10, 10) lies outside the 4 x 4 rectangle and shows what the shadow was made from; (1,
  // 1) lies inside and shows the new colour.
  EXPECT_EQ(MemoryPixel(back->GetShadow(), 10, 10), 0x112233u);
  EXPECT_EQ(MemoryPixel(back->GetShadow(), 1, 1), 0x445566u);
  EXPECT_EQ(MemoryPixel(back->GetSurface(), 10, 10), 0u);
  EXPECT_EQ(readBack(10, 10), 0x112233u);
  // The frame's copy of the work page reaches both memories: no shadow is kept.
  ASSERT_TRUE(work->Fill(0x778899));
  ASSERT_TRUE(d->CopyWorkToBack());
  EXPECT_TRUE(back->IsShadowDue());
  EXPECT_EQ(readBack(10, 10), 0x778899u);
  ASSERT_TRUE(d->Flip());
  EXPECT_EQ(FrontPixel(10, 10) & 0xFFFFFF, 0x778899u);
  ASSERT_TRUE(d->PutOffWorkToBack());
  d->EndPutOffWorkToBack(nullptr);
  EXPECT_FALSE(back->IsShadowInFront());
  // The flip had left the old front, 0x112233 at this pixel, in the page's memory. Once the
  // put-off copy is ended, the work page's colour must be there.
  EXPECT_EQ(MemoryPixel(back->GetSurface(), 10, 10), 0x778899u);
  // Direct mode makes the work page's shadow at once, without waiting for a draw that needs it.
  work->SetDirectMode(true);
  EXPECT_TRUE(work->HasShadow());
  work->RestoreDirectMode();
  engine.GetDirectDrawMgr()->DeleteSurface(read);
}

TEST_F(EngineTest, LostSurfacesAreRestoredByCheckSurfaces) {
  ASSERT_TRUE(engine.Init(hwnd, 1024, 768, 32, kFull));
  qwin::DDrawLoseAllSurfaces();
  CDisplay* d = engine.GetDisplay();
  EXPECT_EQ(d->GetFront()->GetSurface()->GetSurface()->IsLost(), DDERR_SURFACELOST);
  // One call restores the whole set: the front was seen to be lost, and the back page is checked
  // afterwards.
  EXPECT_TRUE(d->CheckSurfaces());
  EXPECT_EQ(d->GetBack()->GetSurface()->GetSurface()->IsLost(), DD_OK);
}

TEST_F(EngineTest, SwitchScreenModesKeepsAWorkingDisplay) {
  ASSERT_TRUE(engine.Init(hwnd, 1024, 768, 32, kWindowed));
  ASSERT_TRUE(engine.SwitchToWindowed());  // already windowed
  ASSERT_TRUE(engine.SwitchToFullScreen());
  EXPECT_FALSE(engine.IsWindowed());
  EXPECT_TRUE(qwin::IsWindowFullscreen(hwnd));
  EXPECT_TRUE(engine.IsValid());
  engine.GetDisplay()->ClearAndFlip(0x00FF0000);
  EXPECT_EQ(FrontPixel(0, 0), 0x00FF0000u);
  ASSERT_TRUE(engine.SwitchToWindowed());
  EXPECT_TRUE(engine.IsWindowed());
  EXPECT_FALSE(qwin::IsWindowFullscreen(hwnd));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  engine.GetDisplay()->ClearAndFlip(0x0000FF00);
  EXPECT_EQ(FrontPixel(0, 0), 0x0000FF00u);

  // A failed switch goes back to the window it was and shows it.
  qwin::DDrawInjectFailure(qwin::DDrawFail::DisplayMode, 32);
  EXPECT_FALSE(engine.SwitchToFullScreen());
  EXPECT_TRUE(engine.IsWindowed());
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_TRUE(engine.GetDisplay()->IsValid());
  EXPECT_TRUE(engine.GetDisplay()->ClearAndFlip(0));
}

// The child takes the parent's display and DirectDraw manager by pointer but has a sprite manager
// of its own. It may not switch the screen mode, which would change the display under its parent,
// and its Term only lets go of the shared parts.
TEST_F(EngineTest, ChildEngineSharesAllButItsOwnManagers) {
  ASSERT_TRUE(engine.Init(hwnd, 1024, 768, 32, kWindowed));
  CZuvEngine child;
  EXPECT_FALSE(child.InitChild(nullptr));
  ASSERT_TRUE(child.InitChild(&engine));
  EXPECT_TRUE(child.IsChild());
  EXPECT_EQ(child.GetDisplay(), engine.GetDisplay());
  EXPECT_EQ(child.GetDirectDrawMgr(), engine.GetDirectDrawMgr());
  EXPECT_NE(child.GetSpriteMgr(), engine.GetSpriteMgr());
  EXPECT_FALSE(child.SwitchToFullScreen());
  EXPECT_TRUE(engine.IsWindowed());
  child.Term();
  EXPECT_EQ(child.GetDisplay(), nullptr);
  EXPECT_FALSE(child.IsChild());
  EXPECT_TRUE(engine.IsValid());
}

TEST_F(EngineTest, PaletteFilesAndItems) {
  ASSERT_TRUE(engine.Init(hwnd, 1024, 768, 32, kWindowed));
  CDirectDrawMgr* mgr = engine.GetDirectDrawMgr();
  std::vector<BYTE> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i);
  // A palette needs 256 * 3 = 768 bytes; 767 is one short.
  EXPECT_EQ(mgr->CreatePaletteFromMemory(data.data(), 767, 0), nullptr);
  CDirPal* p = mgr->CreatePaletteFromMemory(data.data(), 1000, 0);
  ASSERT_NE(p, nullptr);
  // The last 768 bytes of the block are used: entry 0 starts at 1000 - 768 = 232, and each byte
  // holds its own index modulo 256.
  EXPECT_EQ(p->GetEntries()[0].peRed, 232);
  EXPECT_EQ(p->GetEntries()[255].peBlue, static_cast<BYTE>(999));

  struct FileCase {
    const char* name;
    size_t size;
    size_t firstByte;  // where entry 0's red comes from
    bool ok;
  };
  // Where the colours lie depends on the extension, in either case: at the start of a .pal and in
  // the last 768 bytes of a .pcx, so 900 - 768 = 132. A .bmp has its table after 54 header bytes,
  // stored blue, green, red, which puts the first red at 56.
  const FileCase files[] = {
      {"pal_test.pal", 800, 0, true},   {"pal_test.PCX", 900, 132, true}, {"pal_test.pcx", 700, 0, false},
      {"pal_test.bmp", 1078, 56, true}, {"NOPALETTE", 0, 0, false},
  };
  const TempDir tmp(false);
  const std::string dir = tmp.Folder();
  for (const FileCase& f : files) {
    std::string path = f.size ? dir + f.name : f.name;
    if (f.size) {
      std::ofstream out(path, std::ios::binary);
      // Byte i holds i * 7 modulo 256, so entry 0 tells which offset was read: 132 gives 924 - 768
      // = 156.
      for (size_t i = 0; i < f.size; ++i) out.put(static_cast<char>(i * 7));
    }
    CDirPal* pal = mgr->CreatePaletteFromFile(path.c_str(), 0);
    EXPECT_EQ(pal != nullptr, f.ok) << f.name;
    if (pal) {
      EXPECT_EQ(pal->GetEntries()[0].peRed, static_cast<BYTE>(f.firstByte * 7)) << f.name;
    }
    if (f.size) std::remove(path.c_str());
  }

  CPaletteMgr* pm = engine.GetPaletteMgr();
  BYTE rgb[768] = {};
  rgb[0] = 9;
  CPaletteItem* a = pm->AddPaletteFromRGB(rgb, "GAME", 0);
  ASSERT_NE(a, nullptr);
  rgb[0] = 10;
  CPaletteItem* b = pm->AddPaletteFromRGB(rgb, "GAME", PALETTE_MERGE_SYSTEM);
  ASSERT_NE(b, nullptr);
  // Adding under a name already in use replaces the item, so the count stays 1 and the first
  // pointer must not be used any more.
  EXPECT_EQ(pm->Find("GAME"), b);
  EXPECT_EQ(pm->GetCount(), 1u);
  EXPECT_TRUE(b->GetFlags() & PALETTE_MERGE_SYSTEM);
  EXPECT_TRUE(b->Apply());  // a 32-bit display: nothing to do
}

// The test pattern: colour bars, a colour-keyed sprite, a translucent panel and additive light.
void DrawPattern(CDirectDrawMgr* mgr, CDirSurf* back) {
  const CPixelLayout& L = DisplayLayout();
  // Fills and colour keys take pixels in the surface's own format: packed by the display layout at
  // 16 bits, plain 0xRRGGBB otherwise.
  auto colour = [&](int r, int g, int b) -> DWORD {
    return back->GetBitsPerPixel() == 16 ? L.Pack(r, g, b) : DWORD((r << 16) | (g << 8) | b);
  };
  const int bars[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 255, 255}};
  for (int i = 0; i < 6; ++i) {
    RECT r = {i * 170, 0, i * 170 + 170, 768};
    // Six bars of 170 pixels end at 1020; the last one is widened to cover the remaining 4
    // columns.
    if (i == 5) r.right = 1024;
    back->FillRect(&r, colour(bars[i][0], bars[i][1], bars[i][2]));
  }
  CDirSurf* sprite = mgr->CreateSurface(64, 64, 0, 0, -1);
  sprite->Fill(colour(255, 0, 255));
  // The body leaves a border of 16 pixels in the key colour. Drawn at (100, 100), it covers 116 to
  // 147, so (105, 105) is see-through and (130, 130) is black.
  RECT body = {16, 16, 48, 48};
  sprite->FillRect(&body, colour(0, 0, 0));
  sprite->SetColorKey(static_cast<LONG>(colour(255, 0, 255)));
  back->BltFast(100, 100, sprite, nullptr, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);

  CDirSurf* panel = mgr->CreateSurface(200, 100, 0, 0, -1);
  panel->Fill(colour(0, 0, 0));
  // The panel reaches from the blue bar, columns 340 to 509, into the yellow one. At strength 128
  // of 255, black leaves about half of the colour below: 255 becomes about 127.
  RECT pr = {400, 300, 600, 400};
  back->BltTranslucent(&pr, panel, nullptr, 128, nullptr);

  CDirSurf* light = mgr->CreateSurface(100, 100, 0, 0, -1);
  light->Fill(colour(64, 64, 64));
  // Lies on the red bar, where adding 64 must stop at the top for red and raise green from 0 to
  // 64.
  RECT lr = {0, 600, 100, 700};
  back->BltAdditive(&lr, light, nullptr, nullptr);
}

TEST_F(EngineTest, TestPatternAtThirtyTwoAndSixteenBits) {
  for (int depth : {32, 16}) {
    CZuvEngine e;
    ASSERT_TRUE(e.Init(hwnd, 1024, 768, depth, kFull));
    CDisplay* d = e.GetDisplay();
    DrawPattern(e.GetDirectDrawMgr(), d->GetBack()->GetSurface());
    ASSERT_TRUE(d->Flip());
    // Brings both depths to the same scale by shifting the 5, 6 and 5 bits back up. Full red at 16
    // bits is 31 * 8 = 248 and not 255.
    auto rgb = [&](int x, int y) {
      uint32_t v = FrontPixel(x, y);
      if (depth == 16) return std::array<int, 3>{int((v >> 11) << 3), int(((v >> 5) & 63) << 2), int((v & 31) << 3)};
      return std::array<int, 3>{int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
    };
    using A = std::array<int, 3>;
    EXPECT_EQ(rgb(50, 50), (A{248 + (depth == 32) * 7, 0, 0}));  // red bar: red channel
    EXPECT_EQ(rgb(350, 50)[2], depth == 32 ? 255 : 248);         // blue bar: blue channel
    EXPECT_EQ(rgb(105, 105), rgb(50, 105));                      // keyed corner shows the bar
    EXPECT_EQ(rgb(130, 130), (A{0, 0, 0}));                      // sprite body
    EXPECT_NEAR(rgb(450, 350)[2], 127, 8);                       // half-dark panel on the blue bar
    EXPECT_EQ(rgb(50, 650)[0], rgb(50, 50)[0]);                  // red saturates under the light
    EXPECT_NEAR(rgb(50, 650)[1], 64, 4);                         // green lit by the light
    // For a person to look at; no test compares the picture, only its signature.
    const std::string png = ShotPath("pattern_" + std::to_string(depth) + ".png");
    if (qwin::SaveLastFrameAsPng(png.c_str())) {
      std::ifstream f(png, std::ios::binary);
      char sig[4] = {};
      f.read(sig, 4);
      EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    }
    // Ends this engine before the next one starts on the same window at the other depth.
    e.Term();
  }
}

}  // namespace
