/*
 * Checks a DirectDraw-style device and its surfaces by drawing known values and reading the
 * surface memory back. The fixture makes a fresh device on a pretend 1024 x 768 desktop; tests
 * choose a cooperative level first, since display modes and flip chains depend on it, then create
 * surfaces and release them. Further tests cover work saving: region tracking, whole copies that
 * are put off, and the log of changed tiles, each of which must leave the same pixels as the plain
 * way. Injected failures, the 16-bit layout, the desktop mode and the tracking switch are
 * process-wide and are set again around tests.
 */
#include "platform/ddraw/ddraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/backend_impl.h"

namespace {

// A non-null handle that no window was created for; the calls under test just need some value to
// be passed.
HWND FakeWindow() { return reinterpret_cast<HWND>(0x1234); }

class DDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: failures left by another test would make the creation below fail, and the
    // device takes the desktop's depth at the moment it is made.
    qwin::DDrawClearFailures();
    qwin::DDrawSetSixteenBitLayout(565);
    qwin::SetDesktopModeForTests({1024, 768, 32});
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  }
  void TearDown() override {
    // The pointer is null if creation failed, and may be a different device from SetUp's, because
    // the region test replaces it.
    if (dd) dd->Release();
    qwin::DDrawClearFailures();
  }
  // With bpp 0 no pixel format is given and the device chooses the depth, which is 32 bits on the
  // fixture's desktop. The caller owns the surface and must release it; a failed creation is
  // reported and gives null.
  IDirectDrawSurface* Offscreen(int w, int h, int bpp = 0) {
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = w;
    d.dwHeight = h;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    if (bpp) {
      d.dwFlags |= DDSD_PIXELFORMAT;
      d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
      d.ddpfPixelFormat.dwRGBBitCount = bpp;
    }
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    return s;
  }
  // A flipping primary surface with one back buffer: what CreateSurface answers.
  HRESULT CreateFlippingPrimary(IDirectDrawSurface** ppPrimary) {
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    d.dwBackBufferCount = 1;
    return dd->CreateSurface(&d, ppPrimary, nullptr);
  }
  // Reads the surface memory directly, without a lock. It fits 32-bit surfaces only, because x is
  // scaled by 4; rows are stepped by the pitch in bytes, which may exceed the visible width.
  uint32_t Pixel32(IDirectDrawSurface* s, int x, int y) {
    const auto* data = s->Data();
    uint32_t v;
    std::memcpy(&v, data->bits + y * data->pitch + x * 4, 4);
    return v;
  }
  IDirectDraw* dd = nullptr;
};

TEST_F(DDrawTest, FullScreenModeFlipChainAndPresent) {
  ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  EXPECT_EQ(dd->SetDisplayMode(1024, 768, 16, 0, 0), DD_OK);
  // A refused mode leaves the current one in force, as the 16-bit answer below shows.
  EXPECT_EQ(dd->SetDisplayMode(1000, 700, 16, 0, 0), DDERR_INVALIDMODE);
  DDSURFACEDESC mode = {};
  mode.dwSize = sizeof mode;
  ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwGBitMask, 0x07E0u);

  IDirectDrawSurface* primary = nullptr;
  ASSERT_EQ(CreateFlippingPrimary(&primary), DD_OK);
  DDSCAPS caps = {DDSCAPS_BACKBUFFER};
  IDirectDrawSurface* back = nullptr;
  ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);

  DDBLTFX fx = {};
  fx.dwSize = sizeof fx;
  // The fill value is a raw pixel in the surface's own format: full red in the 565 layout.
  fx.dwFillColor = 0xF800;
  ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  int before = qwin::DDrawPresentCount();
  // After the flip the colour drawn into the back buffer is read through the primary pointer, so
  // callers keep their pointers while the contents move. One flip counts as one present.
  ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(qwin::DDrawPresentCount(), before + 1);
  uint16_t px;
  std::memcpy(&px, primary->Data()->bits, 2);
  EXPECT_EQ(px, 0xF800);
  EXPECT_TRUE(qwin::HasPresentedFrame());
  // Flipping works only from the front of the chain.
  EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
  // GetAttachedSurface handed out a reference of its own, so the back buffer is released as well
  // as the primary.
  back->Release();
  primary->Release();
}

TEST_F(DDrawTest, ModesAreRefusedWithoutExclusiveLevel) {
  ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_NORMAL), DD_OK);
  EXPECT_EQ(dd->SetDisplayMode(1024, 768, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
  IDirectDrawSurface* primary = nullptr;
  EXPECT_EQ(CreateFlippingPrimary(&primary), DDERR_NOEXCLUSIVEMODE);
}

TEST_F(DDrawTest, BltRefusesRectanglesOutsideAndHonoursColourKey) {
  ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_NORMAL), DD_OK);
  IDirectDrawSurface* dst = Offscreen(8, 4);
  IDirectDrawSurface* src = Offscreen(5, 2);
  ASSERT_TRUE(dst && src);
  DDSURFACEDESC lock = {};
  lock.dwSize = sizeof lock;
  ASSERT_EQ(src->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
  // A surface takes one lock at a time, and even the wait flag does not make a second one block.
  EXPECT_EQ(src->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) {
      // The value shows where a pixel came from: row plus one in the upper half, column in the
      // lower. Column 2 holds the key colour instead.
      uint32_t v = (x == 2) ? 0x00FF00FF : 0x00010000u * (y + 1) + x;
      std::memcpy(static_cast<BYTE*>(lock.lpSurface) + y * lock.lPitch + x * 4, &v, 4);
    }
  ASSERT_EQ(src->Unlock(nullptr), DD_OK);
  DDCOLORKEY key = {0xFFFF00FF, 0xFFFF00FF};  // junk in the unused byte is ignored
  ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);

  // Five by two pixels placed at (4, 3) would reach (9, 5) on an 8 x 4 surface. Such a copy is
  // refused, not clipped.
  EXPECT_EQ(dst->BltFast(4, 3, src, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  RECT outside = {-1, 0, 4, 2};
  EXPECT_EQ(dst->Blt(&outside, src, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  // Everything moves by (1, 1): source (4, 1) lands on (5, 2) as 0x00020004, while source (2, 0)
  // is keyed and leaves the 0 at (3, 1).
  ASSERT_EQ(dst->BltFast(1, 1, src, nullptr, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY), DD_OK);
  EXPECT_EQ(Pixel32(dst, 1, 1), 0x00010000u);
  EXPECT_EQ(Pixel32(dst, 3, 1), 0u);  // keyed pixel left alone
  EXPECT_EQ(Pixel32(dst, 5, 2), 0x00020004u);
  // The key stays set on the source, but without the flag it is not applied and its colour is
  // copied like any other.
  ASSERT_EQ(dst->BltFast(1, 1, src, nullptr, DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(Pixel32(dst, 3, 1), 0x00FF00FFu);

  DDBLTFX fx = {};
  fx.dwSize = sizeof fx;
  // Mirroring swaps columns within a row: the pixel at (0, 0) comes from source (4, 0), and the
  // one at (4, 1) from source (0, 1).
  fx.dwDDFX = DDBLTFX_MIRRORLEFTRIGHT;
  RECT dr = {0, 0, 5, 2};
  ASSERT_EQ(dst->Blt(&dr, src, nullptr, DDBLT_DDFX | DDBLT_WAIT, &fx), DD_OK);
  EXPECT_EQ(Pixel32(dst, 0, 0), 0x00010004u);
  EXPECT_EQ(Pixel32(dst, 4, 1), 0x00020000u);
  dst->Release();
  src->Release();
}

TEST_F(DDrawTest, OverlappingCopyWithinOneSurface) {
  ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_NORMAL), DD_OK);
  IDirectDrawSurface* s = Offscreen(4, 4);
  DDSURFACEDESC lock = {};
  lock.dwSize = sizeof lock;
  ASSERT_EQ(s->Lock(nullptr, &lock, 0, nullptr), DD_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint32_t v = y * 4 + x;
      std::memcpy(static_cast<BYTE*>(lock.lpSurface) + y * lock.lPitch + x * 4, &v, 4);
    }
  s->Unlock(nullptr);
  RECT sr = {0, 0, 3, 3};
  // Source and target share pixels, so the rows have to be copied in an order that reads each
  // before it is overwritten. Copying from the top down would carry row 0 along and leave 0 at (3,
  // 3) instead of 10, the old value at (2, 2).
  ASSERT_EQ(s->BltFast(1, 1, s, &sr, 0), DD_OK);
  EXPECT_EQ(Pixel32(s, 1, 1), 0u);
  EXPECT_EQ(Pixel32(s, 3, 3), 10u);
  EXPECT_EQ(Pixel32(s, 2, 3), 9u);
  s->Release();
}

TEST_F(DDrawTest, ModeChangeLosesSurfacesForGood) {
  ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  IDirectDrawSurface* s = Offscreen(4, 4);
  // A plain loss can be undone: the lock fails until Restore is called. After a change of mode
  // Restore answers DDERR_WRONGMODE, so the surface has to be released and made again.
  qwin::DDrawLoseAllSurfaces();
  DDSURFACEDESC lock = {};
  lock.dwSize = sizeof lock;
  EXPECT_EQ(s->Lock(nullptr, &lock, 0, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(s->Restore(), DD_OK);
  EXPECT_EQ(s->IsLost(), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
  EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(s->Restore(), DDERR_WRONGMODE);
  s->Release();
}

TEST_F(DDrawTest, InjectedFailuresHonourDepthAndCount) {
  // The arguments limit the failure to 32-bit modes and to one call. The 16-bit call succeeds
  // without using up that count.
  qwin::DDrawInjectFailure(qwin::DDrawFail::DisplayMode, 32, 1);
  ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  EXPECT_EQ(dd->SetDisplayMode(1024, 768, 16, 0, 0), DD_OK);
  EXPECT_NE(dd->SetDisplayMode(1024, 768, 32, 0, 0), DD_OK);
  EXPECT_EQ(dd->SetDisplayMode(1024, 768, 32, 0, 0), DD_OK);  // count used up

  qwin::DDrawInjectFailure(qwin::DDrawFail::Create);
  IDirectDraw* other = nullptr;
  EXPECT_NE(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
  // A failed creation must leave the caller's pointer null, so there is nothing to release.
  EXPECT_EQ(other, nullptr);
}

TEST_F(DDrawTest, SixteenBitLayoutIsSelectable) {
  // Set after the device was made, so the layout is taken up by surfaces created later. SetUp puts
  // 565 back for the next test.
  qwin::DDrawSetSixteenBitLayout(555);
  ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_NORMAL), DD_OK);
  IDirectDrawSurface* s = Offscreen(2, 2, 16);
  DDSURFACEDESC d = {};
  d.dwSize = sizeof d;
  ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
  EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, 0x7C00u);
  EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, 0x03E0u);
  s->Release();
}

TEST_F(DDrawTest, EightBitPrimaryPresentsThroughItsPalette) {
  ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 8, 0, 0), DD_OK);
  DDSURFACEDESC d = {};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface* primary = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
  std::vector<PALETTEENTRY> entries(256, PALETTEENTRY{0, 0, 0, 0});
  entries[7] = {10, 20, 30, 0};
  IDirectDrawPalette* pal = nullptr;
  ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries.data(), &pal, nullptr), DD_OK);
  EXPECT_EQ(primary->SetPalette(pal), DD_OK);
  PALETTEENTRY back[256];
  ASSERT_EQ(pal->GetEntries(0, 0, 256, back), DD_OK);
  EXPECT_EQ(back[7].peGreen, 20);
  pal->Release();
  EXPECT_EQ(qwin::DDrawCurrentPrimary(), primary);
  primary->Release();
  // The current primary is forgotten when its last reference goes, so no pointer to a freed
  // surface is handed out.
  EXPECT_EQ(qwin::DDrawCurrentPrimary(), nullptr);
}

// A scripted run of frames: a background page, sprites drawn over it, a few
// pixels written under a lock, the page copied back each frame and the frame
// shown. The pages and the shown picture must be the same with and without
// region tracking, and the kept picture must be what the primary holds.
struct RegionCase {
  int bpp;
  // True means a full-screen primary with a back buffer that is flipped; false means a windowed
  // primary that is filled by copying from an ordinary surface.
  bool flipChain;
};

class RegionTrackingTest : public DDrawTest, public ::testing::WithParamInterface<RegionCase> {
 protected:
  // The switch outlives the test, and a run may end with tracking off, so it is turned on again
  // for the tests that follow.
  void TearDown() override {
    qwin::SetRegionTracking(true);
    DDrawTest::TearDown();
  }
  // Pixels of every frame shown, and the back page after every frame.
  std::vector<std::vector<uint32_t>> Run(bool tracking) {
    qwin::SetRegionTracking(tracking);
    const RegionCase c = GetParam();
    const bool windowed = !c.flipChain;
    if (windowed) {
      // The windowed primary takes the desktop's depth when the device is made.
      dd->Release();
      qwin::SetDesktopModeForTests({1024, 768, c.bpp});
      EXPECT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
      EXPECT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_NORMAL), DD_OK);
    } else {
      EXPECT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
      EXPECT_EQ(dd->SetDisplayMode(640, 480, c.bpp, 0, 0), DD_OK);
    }
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    // The back buffer count is filled in below in both cases, but without this flag it does not
    // count as given.
    d.dwFlags = DDSD_CAPS | (windowed ? 0 : DDSD_BACKBUFFERCOUNT);
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | (windowed ? 0 : DDSCAPS_FLIP | DDSCAPS_COMPLEX);
    d.dwBackBufferCount = 1;
    IDirectDrawSurface* primary = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
    const int w = primary->Data()->width, h = primary->Data()->height;
    IDirectDrawSurface* back = nullptr;
    if (windowed) {
      back = Offscreen(w, h);
    } else {
      DDSCAPS caps = {DDSCAPS_BACKBUFFER};
      EXPECT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
    }
    // Holds the clean background: sprites go only to the back page, and this page is copied over
    // them after each frame.
    IDirectDrawSurface* work = Offscreen(w, h);
    IDirectDrawSurface* sprite = Offscreen(40, 30);
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    // Bands of three filled rows alternate with three rows left at 0. Zero is the key colour, so
    // the gaps are transparent and the sprite changes only part of the area it covers.
    for (int y = 0; y < 30; y += 6) {
      RECT band = {0, y, 40, y + 3};
      fx.dwFillColor = static_cast<DWORD>(0x1234 * (y + 1));
      sprite->Blt(&band, nullptr, nullptr, DDBLT_COLORFILL, &fx);
    }
    DDCOLORKEY key = {0, 0};
    sprite->SetColorKey(DDCKEY_SRCBLT, &key);
    // A fixed seed gives both runs the same positions and colours. A call to next that depended on
    // tracking would shift everything after it and make the comparison meaningless.
    unsigned seed = 12345;
    auto next = [&](int n) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    std::vector<std::vector<uint32_t>> out;
    for (int frame = 0; frame < 40; ++frame) {
      // The background changes on frames 0, 7, 14 and so on. In between it stays as it was, which
      // gives tracking something to skip.
      if (frame % 7 == 0) {
        RECT r = {next(w / 2), next(h / 2), 0, 0};
        r.right = r.left + 1 + next(w / 2);
        r.bottom = r.top + 1 + next(h / 2);
        // Repeating the 16-bit value in both halves gives a usable fill colour at either depth.
        fx.dwFillColor = static_cast<DWORD>(next(0xFFFF)) * 0x10001u;
        EXPECT_EQ(work->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
      }
      // The ranges leave room for the 40 x 30 sprite, because a copy that runs past the edge is
      // refused.
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back->BltFast(next(w - 40), next(h - 30), sprite, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
      DDSURFACEDESC lock = {};
      lock.dwSize = sizeof lock;
      EXPECT_EQ(back->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
      const int x = next(w - 8), y = next(h);
      std::memset(static_cast<BYTE*>(lock.lpSurface) + y * lock.lPitch + x * (c.bpp / 8), frame * 5 + 1,
                  8 * (c.bpp / 8));
      // Memory written through a lock is not seen by the surface, so the caller names the
      // rectangle it wrote. It must cover every changed pixel, or tracking could leave old ones on
      // screen.
      RECT wrote = {x, y, x + 8, y + 1};
      EXPECT_EQ(back->UnlockChanged(&wrote), DD_OK);
      if (windowed) {
        EXPECT_EQ(primary->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
      } else {
        EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
      }
      EXPECT_EQ(back->BltFast(0, 0, work, nullptr, DDBLTFAST_WAIT), DD_OK);
      const qwin::detail::StoredFrame* shown = qwin::detail::LastFrame();
      EXPECT_TRUE(shown);
      if (!shown) break;
      // The primary is converted afresh and in full, then compared with the kept picture, which
      // tracking may have updated only in parts.
      qwin::FrameImage truth;
      qwin::DescribeSurfaceFrame(*primary->Data(), truth);
      qwin::detail::StoredFrame expected;
      EXPECT_TRUE(qwin::detail::ConvertFrame(truth, expected));
      // Comparing to a bool keeps a failure from printing every pixel of both pictures.
      EXPECT_EQ(shown->pixels == expected.pixels, true) << "frame " << frame;
      out.push_back(shown->pixels);
      const qwin::DDrawSurfaceData* bd = back->Data();
      // The page is kept as raw 32-bit words, whole rows with their padding; at 16 bits each word
      // holds two pixels.
      out.emplace_back(reinterpret_cast<const uint32_t*>(bd->bits),
                       reinterpret_cast<const uint32_t*>(bd->bits + static_cast<size_t>(bd->pitch) * bd->height));
    }
    sprite->Release();
    work->Release();
    back->Release();
    primary->Release();
    return out;
  }
};

TEST_P(RegionTrackingTest, FramesAreTheSameWithAndWithoutTracking) {
  const auto tracked = Run(true);
  const auto whole = Run(false);
  // Checked first because the loop indexes both lists. Each frame adds two snapshots: even numbers
  // are the shown picture, odd ones the back page, so snapshot 11 is the back page of frame 5.
  ASSERT_EQ(tracked.size(), whole.size());
  for (size_t i = 0; i < tracked.size(); ++i) EXPECT_TRUE(tracked[i] == whole[i]) << "snapshot " << i;
}

INSTANTIATE_TEST_SUITE_P(Depths, RegionTrackingTest,
                         ::testing::Values(RegionCase{32, true}, RegionCase{16, true}, RegionCase{32, false},
                                           RegionCase{16, false}));

// Rectangles of the tiles a set of writes touched, clipped to the surface.
// A put-off whole copy runs before anything can tell it was late: whatever
// uses either memory next sees the copy as it would have been made at once.
struct PutOffCase {
  // Becomes the end of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  int use;  // what comes next
};
enum { kWriteSource, kWriteTarget, kLockTarget, kReadTarget };
class PutOffTest : public DDrawTest, public ::testing::WithParamInterface<PutOffCase> {
 protected:
  void Fill(IDirectDrawSurface* s, RECT r, uint32_t colour) {
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    ASSERT_EQ(s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  }
};

TEST_P(PutOffTest, TheCopyRunsBeforeTheNextUse) {
  ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_NORMAL), DD_OK);
  IDirectDrawSurface* src = Offscreen(64, 64, 32);
  IDirectDrawSurface* dst = Offscreen(64, 64, 32);
  IDirectDrawSurface* other = Offscreen(64, 64, 32);
  ASSERT_TRUE(src && dst && other);
  Fill(src, {0, 0, 64, 64}, 0x111111);
  Fill(dst, {0, 0, 64, 64}, 0x222222);
  // From here the target should act as if it already held 0x111111, although the copy has only
  // been noted.
  ASSERT_EQ(dst->PutOffCopyFrom(src), DD_OK);
  EXPECT_TRUE(dst->HasPutOffCopy());
  switch (GetParam().use) {
    case kWriteSource:
      // The waiting copy has to take the old source before this fill replaces it, or the target
      // would end up with 0x333333.
      Fill(src, {0, 0, 64, 64}, 0x333333);
      EXPECT_EQ(Pixel32(dst, 5, 5), 0x111111u);
      break;
    case kWriteTarget:
      // Two pixels settle the order: (40, 40) shows that the copy ran, and (5, 5) that it ran
      // before the fill and did not cover it.
      Fill(dst, {0, 0, 8, 8}, 0x444444);
      EXPECT_EQ(Pixel32(dst, 5, 5), 0x444444u);
      EXPECT_EQ(Pixel32(dst, 40, 40), 0x111111u);
      break;
    case kLockTarget: {
      DDSURFACEDESC lock = {};
      lock.dwSize = sizeof lock;
      // The lock gives out a bare pointer, and reads through it cannot be noticed later, so the
      // copy must be done by the time it returns.
      ASSERT_EQ(dst->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
      uint32_t v = 0;
      std::memcpy(&v, static_cast<BYTE*>(lock.lpSurface) + 40 * lock.lPitch + 40 * 4, 4);
      EXPECT_EQ(v, 0x111111u);
      dst->Unlock(nullptr);
      break;
    }
    default:
      // Here the target is only read, as the source of another copy, and that too must run the
      // waiting copy first.
      ASSERT_EQ(other->BltFast(0, 0, dst, nullptr, DDBLTFAST_WAIT), DD_OK);
      EXPECT_EQ(Pixel32(other, 40, 40), 0x111111u);
      break;
  }
  EXPECT_FALSE(dst->HasPutOffCopy());
  EXPECT_FALSE(dst->EndPutOffCopy(nullptr)) << "it ran already";
  other->Release();
  dst->Release();
  src->Release();
}

INSTANTIATE_TEST_SUITE_P(Uses, PutOffTest,
                         ::testing::Values(PutOffCase{"WriteSource", kWriteSource},
                                           PutOffCase{"WriteTarget", kWriteTarget},
                                           PutOffCase{"LockTarget", kLockTarget},
                                           PutOffCase{"ReadTarget", kReadTarget}),
                         [](const auto& info) { return std::string(info.param.name); });

// Kept tiles stay as they are, and the next copy from the same source takes
// them although neither side wrote there since.
TEST_F(PutOffTest, KeptTilesStayUntilTheNextCopy) {
  ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_NORMAL), DD_OK);
  IDirectDrawSurface* src = Offscreen(64, 64, 32);
  IDirectDrawSurface* dst = Offscreen(64, 64, 32);
  ASSERT_TRUE(src && dst);
  Fill(src, {0, 0, 64, 64}, 0x111111);
  // Brings both surfaces into step, so that later copies from this source have unchanged tiles
  // they could leave out.
  ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DD_OK);
  Fill(dst, {0, 0, 64, 64}, 0x222222);  // a sprite over all four tiles
  ASSERT_EQ(dst->PutOffCopyFrom(src), DD_OK);
  qwin::TileMask keep;
  // Reset takes the size in pixels. Tiles are 32 pixels wide and high, so there are four, and (1,
  // 1) is the one from 32 to 63 both ways, which holds the pixel at (40, 40).
  keep.Reset(64, 64);
  keep.Set(1, 1);
  ASSERT_TRUE(dst->EndPutOffCopy(&keep));
  EXPECT_EQ(Pixel32(dst, 5, 5), 0x111111u);
  EXPECT_EQ(Pixel32(dst, 40, 40), 0x222222u);
  // Nothing was written since, so a copy that went by writes alone would skip the kept tile. It
  // has to count as still different from the source.
  ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(Pixel32(dst, 40, 40), 0x111111u);
  dst->Release();
  src->Release();
}

// A dropped copy never runs, and a later whole copy from the same source
// still takes what the memory wrote meanwhile (here by a copy of some tiles
// from elsewhere), so nothing of the other picture stays.
TEST_F(PutOffTest, ADroppedCopyNeverRunsAndTheNextCopyTakesTheTilesCopiedIn) {
  ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_NORMAL), DD_OK);
  IDirectDrawSurface* src = Offscreen(64, 64, 32);
  IDirectDrawSurface* dst = Offscreen(64, 64, 32);
  IDirectDrawSurface* other = Offscreen(64, 64, 32);
  ASSERT_TRUE(src && dst && other);
  Fill(src, {0, 0, 64, 64}, 0x111111);
  ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DD_OK);
  Fill(other, {0, 0, 64, 64}, 0x333333);
  ASSERT_EQ(dst->PutOffCopyFrom(src), DD_OK);
  EXPECT_TRUE(dst->DropPutOffCopy());
  EXPECT_FALSE(dst->HasPutOffCopy());
  EXPECT_FALSE(dst->DropPutOffCopy()) << "none waits any more";
  qwin::TileMask tiles;
  tiles.Reset(64, 64);
  // The column comes first: this is the upper right tile, which holds (40, 5) but neither (5, 5)
  // nor (40, 40).
  tiles.Set(1, 0);
  ASSERT_EQ(dst->CopyTilesFrom(other, tiles), DD_OK);
  EXPECT_EQ(Pixel32(dst, 40, 5), 0x333333u);
  EXPECT_EQ(Pixel32(dst, 5, 5), 0x111111u);
  EXPECT_EQ(Pixel32(dst, 40, 40), 0x111111u);
  qwin::TileMask wrong;
  // A mask must be made for the surface's own size; one for 32 x 32 is refused.
  wrong.Reset(32, 32);
  EXPECT_NE(dst->CopyTilesFrom(other, wrong), DD_OK) << "a mask of another size";
  // Tiles copied in from another surface count as writes to the target, so this copy replaces them
  // although the source itself has not changed.
  ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(Pixel32(dst, 40, 5), 0x111111u);
  other->Release();
  dst->Release();
  src->Release();
}

// Marks the tiles that the log has noted after the stamp and joins them into rectangles. The size
// must be the one the writes were noted with.
std::vector<RECT> ChangedSince(const qwin::ChangeLog& log, uint64_t stamp, int w, int h) {
  qwin::TileMask mask;
  mask.Reset(w, h);
  log.AddSince(stamp, mask);
  std::vector<RECT> rects;
  mask.ToRects(rects);
  return rects;
}

// Tests pixel by pixel that at least one rectangle holds each pixel, so several rectangles may
// cover the area together. An empty area counts as covered.
bool Covers(const std::vector<RECT>& rects, const RECT& r) {
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x)
      if (std::none_of(rects.begin(), rects.end(),
                       [&](const RECT& c) { return x >= c.left && x < c.right && y >= c.top && y < c.bottom; }))
        return false;
  return true;
}

TEST(ChangeLog, ChangesSinceAStampCoverEveryLaterWriteAndNoEarlierTile) {
  qwin::ChangeLog log;
  EXPECT_TRUE(ChangedSince(log, 0, 100, 70).empty());  // never written
  log.Note(RECT{10, 10, 20, 20}, 100, 70);
  // Taken between the early write and the later ones, so only the later ones are newer than it.
  const uint64_t mid = qwin::CurrentChangeStamp();
  // The first rectangle hangs over the left and bottom edges, the second spans several tiles, and
  // the third lies in the corner where tiles are cut short by the 100 x 70 surface.
  const RECT late[] = {{-5, 60, 5, 120}, {40, 0, 90, 40}, {95, 65, 100, 70}};
  for (const RECT& r : late) log.Note(r, 100, 70);
  const std::vector<RECT> since = ChangedSince(log, mid, 100, 70);
  EXPECT_TRUE(Covers(since, RECT{0, 60, 5, 70}));  // clipped to the surface
  EXPECT_TRUE(Covers(since, late[1]));
  EXPECT_TRUE(Covers(since, late[2]));
  for (const RECT& r : since) {
    EXPECT_LE(r.right, 100);
    EXPECT_LE(r.bottom, 70);
    // The early write lies in the top left tile. The later writes miss that tile, the nearest
    // starting at row 60, so no rectangle may contain it.
    EXPECT_FALSE(r.left <= 10 && r.right > 19 && r.top <= 10 && r.bottom > 19) << "the early write's tile";
  }
  // Runs of whole tiles grow down into one rectangle.
  EXPECT_EQ(std::count_if(since.begin(), since.end(), [](const RECT& r) { return r.left == 32 && r.top == 0; }), 1);
  // A write is reported only if it is newer than the stamp, so asking with the current stamp gives
  // nothing.
  EXPECT_TRUE(ChangedSince(log, qwin::CurrentChangeStamp(), 100, 70).empty());
}

}  // namespace
