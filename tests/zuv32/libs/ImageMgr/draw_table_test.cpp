/*
 * Draws image frames two or three pixels wide onto a 4 x 2 page and compares the page's pixels
 * with values worked out by hand. A test opens a display of its depth first, then fills a frame
 * with raw pixels or loads it from run-length data, describes the draw in a CDrawObject and hands
 * both to the frame together with a page adapter. Results come back by three routes: the return
 * value, the object's draw state and the pixels on the page. The frame, the page and both managers
 * belong to the fixture, and the time step for blinking is kept outside the objects.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/core/backend.h"
#include "tests/support/SurfacePage.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"

namespace {

using Page = testpage::SurfacePage;
using testpage::ReadPixel;

// Writes one raw pixel by copying the low bytes of v, as many as the surface has per pixel, so v
// must already be in the surface's own format. The row is found through the pitch because a row in
// memory may be longer than its pixels.
void Put(CDirSurf* s, int x, int y, DWORD v) {
  LONG pitch = 0;
  BYTE* b = s->Lock(&pitch);
  if (b) std::memcpy(b + (size_t)y * pitch + (size_t)x * s->GetBytesPerPixel(), &v, s->GetBytesPerPixel());
  s->Unlock();
}

// Compares the low three bytes one by one, so a small blending error in one channel cannot borrow
// from its neighbour. The top byte of a 32-bit pixel is ignored.
void ExpectNear(DWORD got, DWORD want, int tol, const std::string& what) {
  for (int shift : {0, 8, 16})
    EXPECT_NEAR((int)((got >> shift) & 0xFF), (int)((want >> shift) & 0xFF), tol) << what << " got " << std::hex << got;
}

constexpr DWORD kBack = 0x14283C;  // (20, 40, 60)
constexpr DWORD kSrc = 0xC86432;   // (200, 100, 50)
// Must equal the colour that Open passes to SetTransparentColor, (255, 0, 255), or the keyed pixel
// would be drawn as an ordinary one.
constexpr DWORD kKey = 0xFF00FF;

// (s x (255 - t) + d x t) / 255 per channel.
DWORD Mix(DWORD s, DWORD d, int t) {
  // t is the background's share: 0 gives s and 255 gives d. For kSrc over kBack at 128, red is
  // (200 x 127 + 20 x 128) / 255 = 109, green 69 and blue 55, with the fractions cut off.
  DWORD out = 0;
  for (int shift : {0, 8, 16}) {
    const int sv = (s >> shift) & 0xFF, dv = (d >> shift) & 0xFF;
    out |= (DWORD)((sv * (255 - t) + dv * t) / 255) << shift;
  }
  return out;
}

class DrawTable : public ::testing::Test {
 protected:
  // A test calls this itself instead of relying on SetUp, because the depth differs from test to
  // test. The desktop mode and the 16-bit layout are set before the display is created on them.
  void Open(int depth) {
    qwin::DDrawSetSixteenBitLayout(565);
    qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, depth});
    ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
    // Masks of 5 red, 6 green and 5 blue bits, matching the 565 layout chosen above. They are set
    // before Init and the transparent colour, which is packed in the display's layout.
    if (depth == 16) SetDisplayLayoutFromMasks(0xF800, 0x7E0, 0x1F);
    mgr.Init();
    ASSERT_TRUE(mgr.SetTransparentColor(255, 0, 255));
    page = ddm.CreateSurface(4, 2, 0, DDSCAPS_SYSTEMMEMORY, -1);
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    // The frame and the page give up their surfaces while the display manager still exists, so
    // that manager ends last. The page is null when Open stopped early.
    frame.Term();
    if (page) ddm.DeleteSurface(page);
    mgr.Term();
    ddm.Term(true);
  }
  CDirectDrawMgr ddm;
  CImageMgr mgr;
  CDirSurf* page = nullptr;
  CImageFrame frame;
};

}  // namespace

// One 2 x 1 keyed frame (colour, then the key) drawn at the page's corner
// under every combination that picks a different way of drawing.
TEST_F(DrawTable, PrecedenceOfTheDrawFlags) {
  Open(32);
  ASSERT_TRUE(frame.Create(2, 1, true, true));
  Put(frame.GetSurface(), 0, 0, kSrc);
  Put(frame.GetSurface(), 1, 0, kKey);
  CColorEffect noRed;  // red to 0, green and blue kept
  // Green and blue map to themselves while the red table keeps what the constructor left there.
  // The expected values below count on red becoming 0.
  for (int i = 0; i < 256; ++i) noRed.aGreen[i] = noRed.aBlue[i] = (BYTE)i;
  noRed.nKind = 1;
  const DWORD noRedSrc = kSrc & 0x00FFFF;
  const DWORD added = 0xDC8C6E;  // (220, 140, 110)
  constexpr DWORD kAny = 0xFFFFFFFF;
  // One row of the table: the flags to set, whether Draw should report a draw, and the two page
  // pixels under the frame. p1 lies under the frame's key pixel, so kBack there means the key was
  // honoured and kKey that it was copied.
  struct Case {
    const char* name;
    DWORD flags;
    DWORD objFlags;
    int translucency;
    bool effects;
    BYTE alpha;  // 0: no mask
    bool drawn;
    DWORD p0, p1;  // page pixels after drawing (kAny: not checked)
    // Largest difference per channel: 0 for plain copies, 1 or 2 where blending may round
    // differently from Mix.
    int tol;
  } cases[] = {
      {"plain keyed", 0, 0, 128, false, 0, true, kSrc, kBack, 0},
      {"hidden over everything", DRAW_FLAG_HIDDEN | DRAW_FLAG_ADDITIVE, 0, 128, false, 0, false, kBack, kBack, 0},
      {"mirror over translucency", DRAW_FLAG_MIRROR_LR | DRAW_FLAG_TRANSLUCENT, 0, 128, false, 0, true, kBack, kSrc, 0},
      {"mirror keeps the key over the own blit", DRAW_FLAG_MIRROR_LR | DRAW_FLAG_OWN_BLT, 0, 0, false, 0, true, kBack,
       kSrc, 0},
      {"own blit without a key flag copies the key", DRAW_FLAG_OWN_BLT | DRAW_FLAG_ADDITIVE, 0, 128, false, 0, true,
       kSrc, kKey, 0},
      {"additive over translucency", DRAW_FLAG_ADDITIVE | DRAW_FLAG_TRANSLUCENT, 0, 128, false, 0, true, added, kAny,
       1},
      {"additive with effects", DRAW_FLAG_ADDITIVE | DRAW_FLAG_EFFECTS, 0, 128, true, 0, true, 0x148C6E, kAny, 1},
      {"effects without translucency", DRAW_FLAG_EFFECTS, 0, 128, true, 0, true, noRedSrc, kAny, 0},
      {"effects with translucency", DRAW_FLAG_EFFECTS | DRAW_FLAG_TRANSLUCENT, 0, 128, true, 0, true,
       Mix(noRedSrc, kBack, 128), kAny, 2},
      {"translucent", DRAW_FLAG_TRANSLUCENT, 0, 128, false, 0, true, Mix(kSrc, kBack, 128), kBack, 2},
      {"translucent 255 invisible", DRAW_FLAG_TRANSLUCENT, 0, 255, false, 0, true, kBack, kBack, 0},
      {"translucency ignored without its flag", 0, 0, 200, false, 0, true, kSrc, kBack, 0},
      {"alpha mask", 0, 0, 128, false, 128, true, Mix(kSrc, kBack, 127), kAny, 2},
      {"translucency over the mask", DRAW_FLAG_TRANSLUCENT, 0, 255, false, 128, true, kBack, kBack, 0},
      {"world position without a world", 0, OBJECT_FLAG_WORLD_COORDS, 128, false, 0, false, kBack, kBack, 0},
  };
  Page adapter(page);
  for (const Case& c : cases) {
    // Blended results depend on what lies beneath, so the page is refilled for each row of the
    // table.
    page->Fill(kBack);
    // The rows share one frame. Without the removal, a mask made for one row would still be there
    // for the next.
    if (c.alpha)
      frame.GetSurface()->CreateAlphaMask(c.alpha);
    else
      frame.GetSurface()->FreeAlphaMask();
    // A new object per row keeps flags and draw state from carrying over.
    CDrawObject obj;
    obj.SetPosition(1, 0);  // hot spot (1, 0): the frame covers (0, 0)-(1, 0)
    obj.m_dwDrawFlags = c.flags;
    obj.SetObjectFlags(c.objFlags);
    obj.m_nTranslucency = (uint8_t)c.translucency;
    obj.m_pColorEffects = c.effects ? &noRed : nullptr;
    // True means that the draw was carried out, not that pixels changed: translucency 255 leaves
    // the background as it was and still returns true. The mask counts the other way round from
    // translucency, as the source's share, so mask 128 is expected to look like Mix with 127.
    EXPECT_EQ(frame.Draw(&obj, &adapter), c.drawn) << c.name;
    EXPECT_EQ(obj.m_DrawState.drawn, c.drawn ? 0 : -1) << c.name;
    if (c.drawn) {
      // The rectangle includes its right edge: left 0 and right 1 make a width of 2.
      EXPECT_EQ(obj.m_DrawState.rc.left, 0) << c.name;
      EXPECT_EQ(obj.m_DrawState.rc.right, 1) << c.name;
      EXPECT_EQ(obj.m_DrawState.width, 2) << c.name;
    }
    ExpectNear(ReadPixel(page, 0, 0), c.p0, c.tol, c.name);
    if (c.p1 != kAny) ExpectNear(ReadPixel(page, 1, 0), c.p1, c.tol, c.name);
    EXPECT_EQ(ReadPixel(page, 2, 0), kBack) << c.name << ": nothing past the frame";
  }
}

TEST_F(DrawTable, BlinkPhasesAndClip) {
  Open(32);
  ASSERT_TRUE(frame.Create(2, 1, false, true));
  Put(frame.GetSurface(), 0, 0, kSrc);
  Put(frame.GetSurface(), 1, 0, kSrc);
  Page adapter(page);
  CDrawObject obj;
  obj.SetPosition(1, 0);
  // The object starts in its visible phase with 30 ms left. The half-hidden flag makes the hidden
  // phase last half of m_nBlinkPeriod.
  obj.m_dwDrawFlags = DRAW_FLAG_BLINK | DRAW_FLAG_BLINK_HALF_HIDDEN | DRAW_FLAG_BLINK_VISIBLE;
  obj.m_nBlinkPeriod = 100;
  obj.m_nBlink = 30;
  // Each draw of a blinking object takes these 20 ms from its counter, so the sequence below
  // depends on the number of Draw calls, including those that return false.
  SetImageFrameElapsed(20);
  // 20 ms of a 30 ms visible phase: drawn, 10 left.
  EXPECT_TRUE(frame.Draw(&obj, &adapter));
  EXPECT_EQ(obj.m_nBlink, 10);
  // The phase ends: hidden for half the period.
  EXPECT_FALSE(frame.Draw(&obj, &adapter));
  // 10 - 20 ends the phase, and the counter restarts at 100 / 2 = 50. The 10 ms of overshoot are
  // not carried over, which would have given 40.
  EXPECT_EQ(obj.m_nBlink, 50);
  EXPECT_FALSE(obj.m_dwDrawFlags & DRAW_FLAG_BLINK_VISIBLE);
  // Two hidden draws take the counter from 50 to 30 and then to 10.
  EXPECT_FALSE(frame.Draw(&obj, &adapter));
  EXPECT_FALSE(frame.Draw(&obj, &adapter));
  EXPECT_EQ(obj.m_nBlink, 10);
  // Visible again, for the whole period.
  EXPECT_TRUE(frame.Draw(&obj, &adapter));
  // 10 - 20 ends the hidden phase, and the visible one starts with the full 100.
  EXPECT_EQ(obj.m_nBlink, 100);
  // The elapsed time is not part of the object, so it is put back to 0 for whatever is drawn
  // later.
  SetImageFrameElapsed(0);

  // The object's clip rectangle (inclusive) cuts the frame to its right pixel.
  page->Fill(kBack);
  CDrawObject clipped;
  clipped.SetPosition(1, 0);
  // The frame covers x 0 to 1 and the clip x 1 to 3, so what remains is x 1 to 1, a width of 1.
  clipped.m_rcClip = RECT{1, 0, 3, 1};
  ASSERT_TRUE(frame.Draw(&clipped, &adapter));
  EXPECT_EQ(clipped.m_DrawState.rc.left, 1);
  EXPECT_EQ(clipped.m_DrawState.width, 1);
  EXPECT_EQ(ReadPixel(page, 0, 0), kBack);
  EXPECT_EQ(ReadPixel(page, 1, 0), kSrc);
}

namespace {
// A run-length PID of one row: literal indices 1 and 2, then a skip of 1.
std::vector<uint8_t> RleRowPid(DWORD flags) {
  // The layout is a 32-byte header with flags at 4, width at 8 and height at 12, then the coded
  // row, then 256 palette entries of 3 bytes: 32 + 4 + 768 = 804 bytes.
  std::vector<uint8_t> d(32, 0);
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = (uint8_t)(v >> (8 * i));
  };
  put(4, flags | PID_FLAG_RLE_FRAME | PID_FLAG_PALETTE);
  put(8, 3);
  put(12, 1);
  // A count byte below 0x80 announces that many literal indices, here 2; with the high bit set,
  // the low bits are a number of pixels to skip. 2 + 1 fills the width of 3.
  for (uint8_t b : {2, 1, 2, 0x81}) d.push_back(b);
  // Entry i is (40i, 255 - 40i, 0) cut to a byte, so index 1 is (40, 215, 0) and index 2 is (80,
  // 175, 0), the colours the test packs.
  for (int i = 0; i < 256; ++i)
    for (uint8_t v : {(uint8_t)(i * 40), (uint8_t)(255 - i * 40), (uint8_t)0}) d.push_back(v);
  return d;
}
}  // namespace

// Run-length frames come before every other kind and mirror themselves; the
// draw mode and its table come from the object.
TEST_F(DrawTable, RunLengthFramesOnSixteenBits) {
  Open(16);
  const std::vector<uint8_t> pid = RleRowPid(0);
  ASSERT_TRUE(frame.LoadFromData(pid.data(), IMAGE_TYPE_PID, (DWORD)pid.size(), true, false));
  ASSERT_NE(frame.GetRleFrame(), nullptr);
  EXPECT_EQ(frame.GetFastBltFlags(), 17u);
  const CPixelLayout& l = DisplayLayout();
  const DWORD c1 = l.Pack(40, 215, 0), c2 = l.Pack(80, 175, 0);
  Page adapter(page);
  CDrawObject obj;
  obj.SetPosition(1, 0);
  // The expected pixels are the unmixed c1 and c2: mirroring wins over translucency here as well.
  obj.m_dwDrawFlags = DRAW_FLAG_MIRROR_LR | DRAW_FLAG_TRANSLUCENT;
  page->Fill(0x1234);
  ASSERT_TRUE(frame.Draw(&obj, &adapter));
  EXPECT_EQ(ReadPixel(page, 0, 0), 0x1234u);  // the skip, mirrored to the left
  EXPECT_EQ(ReadPixel(page, 1, 0), c2);
  EXPECT_EQ(ReadPixel(page, 2, 0), c1);

  // Indices kept (header flag 0x200): mode 10 through the object's table.
  frame.Term();
  const std::vector<uint8_t> idx = RleRowPid(PID_FLAG_KEEP_INDICES);
  ASSERT_TRUE(frame.LoadFromData(idx.data(), IMAGE_TYPE_PID, (DWORD)idx.size(), true, false));
  std::vector<WORD> t16(256);
  // Entry i is 0x100 x i + 7, so index 1 must appear as 0x0107 and index 2 as 0x0207. The constant
  // 7 tells a looked-up value from a bare index.
  for (int i = 0; i < 256; ++i) t16[i] = (WORD)(0x0100 * i + 7);
  // The size is in bytes, 256 x 2 = 512. The table points into t16, and the object points to the
  // table, so both must live until the last draw.
  const CRleModeTable table{t16.data(), t16.size() * 2};
  CDrawObject moded;
  moded.SetPosition(1, 0);
  moded.m_anDrawWords[0] = 10;
  moded.m_pDrawTable = &table;
  page->Fill(0x1234);
  ASSERT_TRUE(frame.Draw(&moded, &adapter));
  EXPECT_EQ(ReadPixel(page, 0, 0), 0x0107u);
  EXPECT_EQ(ReadPixel(page, 1, 0), 0x0207u);
  EXPECT_EQ(ReadPixel(page, 2, 0), 0x1234u);
  // Without a table that mode draws nothing.
  moded.m_pDrawTable = nullptr;
  page->Fill(0x1234);
  // Draw still returns true without a table, so the pixel is what shows that nothing was written.
  EXPECT_TRUE(frame.Draw(&moded, &adapter));
  EXPECT_EQ(ReadPixel(page, 0, 0), 0x1234u);
}

// Object flag 0x8000000: the page's software drawing skips its system-memory
// copy for this one draw, and the page's own mode comes back afterwards.
// Clearing a frame whose surface went with the display (a mode switch)
// deletes its run-length frame, which the frame alone owns.
TEST_F(DrawTable, ClearingAFrameDeletesItsRunLengthFrame) {
  Open(16);
  const std::vector<uint8_t> pid = RleRowPid(0);
  // Loading into the same frame after Clear is repeated, so a run-length frame left behind in any
  // round would be counted by the leak check.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(frame.LoadFromData(pid.data(), IMAGE_TYPE_PID, (DWORD)pid.size(), true, false));
    ASSERT_NE(frame.GetRleFrame(), nullptr);
    frame.Clear();
    EXPECT_EQ(frame.GetRleFrame(), nullptr);
  }
#if defined(__SANITIZE_ADDRESS__)
  // Returns nonzero when unreachable blocks are found, and lets the program go on. The check
  // exists only in builds with the address sanitizer.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST_F(DrawTable, DirectModeDrawsPastThePagesShadow) {
  Open(32);
  // The switch is set before the surface is created, so that the new video-memory surface becomes
  // due for a shadow.
  ddm.SetShadowSwitch(true);
  CDirSurf* shadowed = ddm.CreateSurface(4, 2, 0, DDSCAPS_VIDEOMEMORY, -1);
  ASSERT_NE(shadowed, nullptr);
  ASSERT_TRUE(shadowed->IsShadowDue());
  ASSERT_TRUE(frame.Create(2, 1, false, true));
  Put(frame.GetSurface(), 0, 0, kSrc);
  Put(frame.GetSurface(), 1, 0, kSrc);
  // Reads the system-memory copy and not the surface, so the two can be compared after a draw. The
  // mask drops the unused top byte of the 32-bit pixel.
  auto shadowPixel = [&](int x) {
    LONG pitch = 0;
    BYTE* b = shadowed->LockShadow(&pitch);
    DWORD v = 0;
    if (b) std::memcpy(&v, b + (size_t)x * 4, 4);
    shadowed->UnlockShadow();
    return v & 0xFFFFFF;
  };
  Page adapter(shadowed);
  for (bool direct : {false, true}) {
    shadowed->Fill(kBack);
    // The copy is made after the fill, so surface and copy both start from kBack and a later
    // difference comes from the draw alone.
    ASSERT_TRUE(shadowed->MakeDueShadow());
    ASSERT_EQ(shadowPixel(0), kBack);
    CDrawObject obj;
    obj.SetPosition(1, 0);
    obj.m_dwDrawFlags = DRAW_FLAG_ADDITIVE;
    if (direct) obj.SetObjectFlags(OBJECT_FLAG_DIRECT_MODE);
    ASSERT_TRUE(frame.Draw(&obj, &adapter)) << direct;
    ExpectNear(ReadPixel(shadowed, 0, 0), 0xDC8C6E, 1, direct ? "direct surface" : "surface");
    if (direct) {
      EXPECT_EQ(shadowPixel(0), kBack);  // the copy was left alone
    } else
      ExpectNear(shadowPixel(0), 0xDC8C6E, 1, "shadow");
    // The object's flag holds for one draw: the surface must be back in its own mode in both
    // rounds.
    EXPECT_FALSE(shadowed->GetDirectMode());
  }
  // TearDown deletes only page, so this surface goes here, while the display manager is alive.
  ddm.DeleteSurface(shadowed);
}
