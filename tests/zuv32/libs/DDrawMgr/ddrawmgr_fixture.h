// Shared set-up: a DirectDraw manager on a chosen desktop depth and layout.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/backend.h"
#include "platform/ddraw/ddraw.h"
#include "zuv32/libs/DDrawMgr/Blitter.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"

inline HWND TestWindow() { return reinterpret_cast<HWND>(0x4242); }

// The manager is a member, so each test gets a fresh one, but the injected failures, desktop mode
// and restore handler live outside it and must be set or cleared around each test.
class DDrawMgrFixture : public ::testing::Test {
 protected:
  // Windowed manager on a desktop of the given depth (16-bit: 565 or 555).
  void Open(int depth, int layout = 565, bool shadow = false) {
    qwin::DDrawClearFailures();
    qwin::DDrawSetSixteenBitLayout(layout);
    // Must come before Create: a windowed Create passes 0, 0, 0 and so takes its depth from the
    // desktop.
    qwin::SetDesktopModeForTests({1024, 768, depth});
    mgr.SetShadowSwitch(shadow);
    ASSERT_TRUE(mgr.Create(TestWindow(), nullptr, 0, 0, 0, DDSCL_NORMAL));
    ASSERT_TRUE(mgr.ReadDisplayFormat());
  }
  void TearDown() override {
    mgr.Term(true);
    qwin::DDrawClearFailures();
    // The handler is static, so one set by a test would otherwise outlive this manager.
    CDirectDrawMgr::SetSurfaceRestoreHandler(nullptr);
  }
  CDirSurf* Surface(int w, int h, int depth = 0, DWORD caps = 0) {
    CDirSurf* s = mgr.CreateSurface(w, h, depth, caps, -1);
    EXPECT_NE(s, nullptr);
    return s;
  }
  // Pixel value (1-4 bytes, little-endian) at x, y of the surface memory.
  static uint32_t Px(CDirSurf* s, int x, int y) {
    const qwin::DDrawSurfaceData* d = s->GetSurface()->Data();
    uint32_t v = 0;
    // Copies only the pixel's own bytes into a zeroed value, so unused high bytes stay 0. At 24
    // bits with pitch 12, pixel (2, 1) starts at byte 12 + 6 = 18.
    std::memcpy(&v, d->bits + y * d->pitch + x * (d->bitsPerPixel / 8), d->bitsPerPixel / 8);
    return v;
  }
  // Writes straight to the surface memory, so a shadow keeps its old pixel.
  static void SetPx(CDirSurf* s, int x, int y, uint32_t v) {
    const qwin::DDrawSurfaceData* d = s->GetSurface()->Data();
    std::memcpy(d->bits + y * d->pitch + x * (d->bitsPerPixel / 8), &v, d->bitsPerPixel / 8);
  }
  static uint32_t ShadowPx(CDirSurf* s, int x, int y) {
    const qwin::DDrawSurfaceData* d = s->GetShadow()->Data();
    uint32_t v = 0;
    std::memcpy(&v, d->bits + y * d->pitch + x * (d->bitsPerPixel / 8), d->bitsPerPixel / 8);
    return v;
  }
  CDirectDrawMgr mgr;
};
