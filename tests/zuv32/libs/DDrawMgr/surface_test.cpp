#include <string>
#include <vector>

#include "ddrawmgr_fixture.h"
#include "tests/support/Guards.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"

namespace {

class SurfaceTest : public DDrawMgrFixture {};

// A 3 x 2 image, every pixel different, so a swapped axis or channel shows.
// 24-bit rows are red, green, blue for a 32-bit surface and in the top-down
// rows of a 16-bit one, else blue, green, red.
const BYTE kRGB[2][3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {{10, 20, 30}, {200, 100, 50}, {1, 2, 3}}};

std::vector<BYTE> Source24(bool bottomUp, bool redFirst) {
  std::vector<BYTE> v;
  for (int i = 0; i < 2; ++i) {
    int y = bottomUp ? 1 - i : i;
    for (int x = 0; x < 3; ++x) {
      v.push_back(kRGB[y][x][redFirst ? 0 : 2]);
      v.push_back(kRGB[y][x][1]);
      v.push_back(kRGB[y][x][redFirst ? 2 : 0]);
    }
  }
  return v;
}

std::vector<PALETTEENTRY> Palette() {
  std::vector<PALETTEENTRY> p(256, PALETTEENTRY{255, 255, 255, 0});
  int i = 0;
  for (auto& row : kRGB)
    for (auto& c : row) p[i++] = {c[0], c[1], c[2], 0};
  return p;
}

std::vector<BYTE> Source8(bool bottomUp) {
  std::vector<BYTE> v;
  for (int i = 0; i < 2; ++i) {
    int y = bottomUp ? 1 - i : i;
    for (int x = 0; x < 3; ++x) v.push_back(static_cast<BYTE>(y * 3 + x));
  }
  return v;
}

TEST_F(SurfaceTest, CopyConvertedTableInBothRowOrders) {
  struct Case {
    int display, layout, surface, source;
  };
  const Case cases[] = {{32, 565, 32, 24}, {32, 565, 32, 8},  {16, 565, 16, 24}, {16, 565, 16, 8}, {16, 555, 16, 24},
                        {32, 565, 24, 8},  {16, 565, 24, 16}, {32, 565, 8, 24},  {16, 565, 8, 16}};
  const auto pal = Palette();
  for (const Case& c : cases) {
    for (bool bottomUp : {false, true}) {
      Open(c.display, c.layout);
      CDirSurf* s = Surface(3, 2, c.surface);
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(s->GetBitsPerPixel(), c.surface);
      std::vector<BYTE> src;
      if (c.source == 24) src = Source24(bottomUp, c.surface == 32 || (c.surface == 16 && !bottomUp));
      if (c.source == 8) src = Source8(bottomUp);
      if (c.source == 16) {
        // 16-bit source in the display layout (565 exact values below).
        for (int i = 0; i < 2; ++i)
          for (int x = 0; x < 3; ++x) {
            int y = bottomUp ? 1 - i : i;
            WORD v = DisplayLayout().Pack(kRGB[y][x][0], kRGB[y][x][1], kRGB[y][x][2]);
            src.push_back(static_cast<BYTE>(v));
            src.push_back(static_cast<BYTE>(v >> 8));
          }
      }
      ASSERT_TRUE(s->CopyConverted(src.data(), c.source, pal.data(), bottomUp ? SURF_ROWS_BOTTOMUP : 0))
          << c.surface << "<-" << c.source;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
          const BYTE* rgb = kRGB[y][x];
          uint32_t got = Px(s, x, y);
          SCOPED_TRACE(testing::Message()
                       << c.surface << "<-" << c.source << " bu=" << bottomUp << " x=" << x << " y=" << y);
          switch (c.surface) {
            case 32: EXPECT_EQ(got, (uint32_t(rgb[0]) << 16) | (rgb[1] << 8) | rgb[2]); break;
            case 16: EXPECT_EQ(got, DisplayLayout().Pack(rgb[0], rgb[1], rgb[2])); break;
            case 24: {
              // Through 16 bits the low bits are lost.
              int lr = c.source == 16 ? 3 : 0, lg = c.source == 16 ? 2 : 0;
              EXPECT_EQ(got & 0xFF, uint32_t(rgb[2] >> lr << lr));
              EXPECT_EQ((got >> 8) & 0xFF, uint32_t(rgb[1] >> lg << lg));
              EXPECT_EQ(got >> 16, uint32_t(rgb[0] >> lr << lr));
              break;
            }
            case 8: EXPECT_EQ(got, uint32_t(y * 3 + x)); break;
          }
        }
      mgr.Term(true);
    }
  }
}

TEST_F(SurfaceTest, CopyConvertedRefusesUnknownPairsAndCopiesOwnDepth) {
  Open(32);
  CDirSurf* s = Surface(3, 2);
  std::vector<BYTE> src(3 * 2 * 4, 0x11);
  EXPECT_FALSE(s->CopyConverted(src.data(), 32, nullptr, 0));
  EXPECT_FALSE(s->CopyConverted(src.data(), 8, nullptr, 0));  // no palette
  EXPECT_TRUE(s->CopyConverted(src.data(), 0, nullptr, 0));
  EXPECT_EQ(Px(s, 2, 1), 0x11111111u);
  // A padded source pitch is honoured.
  std::vector<BYTE> padded(2 * 12, 0);
  padded[12] = 0x55;  // first pixel of the second row
  auto pal = Palette();
  CDirSurf* t = Surface(3, 2, 24);
  ASSERT_TRUE(t->CopyFromBuffer(padded.data(), SURF_ROWS_TOPDOWN, 12));
  EXPECT_EQ(Px(t, 0, 1), 0x55u);
  ASSERT_TRUE(t->CopyFromBuffer(padded.data(), SURF_ROWS_BOTTOMUP, 12));
  EXPECT_EQ(Px(t, 0, 0), 0x55u);
}

TEST_F(SurfaceTest, PcxRuns) {
  Open(32);
  CDirSurf* s = Surface(4, 2, 8);
  ASSERT_EQ(s->GetBitsPerPixel(), 8);
  // Two literals, then a run of 5 starting 2 pixels before the row's end: 3 go to the next row.
  const BYTE runs[] = {1, 2, 0xC5, 9, 0xC1, 7};
  ASSERT_TRUE(s->DecodePcxRle8(runs, sizeof runs));
  const uint32_t want[2][4] = {{1, 2, 9, 9}, {9, 9, 9, 7}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(s, x, y), want[y][x]);
  // A run going past the last row stops at the end of the surface.
  const BYTE past[] = {0xFF, 3};
  ASSERT_TRUE(s->DecodePcxRle8(past, sizeof past));
  EXPECT_EQ(Px(s, 3, 1), 3u);
  // Data that ends early, or a run without its value, is refused.
  const BYTE shortData[] = {1, 2, 0xC3};
  EXPECT_FALSE(s->DecodePcxRle8(shortData, sizeof shortData));
  // An odd coded width drops the padding byte of each row.
  CDirSurf* odd = Surface(3, 2, 8);
  const BYTE padded[] = {1, 2, 3, 99, 4, 5, 6, 99};
  ASSERT_TRUE(odd->DecodePcxRle8(padded, sizeof padded, 4));
  EXPECT_EQ(Px(odd, 0, 1), 4u);
  EXPECT_EQ(Px(odd, 2, 1), 6u);

  // 24 bits: each row holds red, green and blue sequences in turn.
  CDirSurf* c = Surface(2, 1, 24);
  const BYTE rgb[] = {0xC2, 200, 10, 20, 0xC2, 5};
  ASSERT_TRUE(c->DecodePcxRle24(rgb, sizeof rgb));
  EXPECT_EQ(Px(c, 0, 0), 0xC80A05u);
  EXPECT_EQ(Px(c, 1, 0), 0xC81405u);
  EXPECT_FALSE(s->DecodePcxRle24(rgb, sizeof rgb));  // not a 24-bit surface
}

TEST_F(SurfaceTest, NearestPaletteIndexPrefersTheLowerIndex) {
  std::vector<PALETTEENTRY> p(256, PALETTEENTRY{255, 255, 255, 0});
  p[3] = {10, 0, 0, 0};
  p[5] = {0, 10, 0, 0};
  EXPECT_EQ(CDirSurf::FindNearestPaletteIndex(p.data(), 5, 5, 0), 3);
  EXPECT_EQ(CDirSurf::FindNearestPaletteIndex(p.data(), 0, 10, 0), 5);
}

TEST_F(SurfaceTest, ColourKeyAndAlphaMask) {
  Open(32);
  CDirSurf* s = Surface(4, 3);
  s->SetColorKey(0xFF00FF);
  EXPECT_TRUE(s->HasColorKey());
  s->SetColorKey(-1);
  EXPECT_EQ(s->GetColorKey(), -1);
  EXPECT_FALSE(s->HasColorKey());
  EXPECT_TRUE(s->CreateAlphaMask(7));
  EXPECT_FALSE(s->CreateAlphaMask(7));
  EXPECT_EQ(s->GetAlphaMask()[11], 7);
  EXPECT_TRUE(s->FillAlphaMask(200));
  EXPECT_EQ(s->GetAlphaMask()[0], 200);
}

TEST_F(SurfaceTest, ShadowTakesSoftwareWritesAndCopiesThemBack) {
  Open(32, 565, true);
  CDirSurf* s = Surface(4, 4);
  ASSERT_TRUE(s->IsShadowDue());
  CDirSurf* sys = mgr.CreateSysMemSurface(4, 4, 0, 0, -1);
  EXPECT_FALSE(sys->HasShadow());
  ASSERT_TRUE(s->Fill(0x123456));
  ASSERT_TRUE(s->MakeDueShadow());
  EXPECT_EQ(Px(s, 3, 3), 0x123456u);
  EXPECT_EQ(ShadowPx(s, 3, 3), 0x123456u);

  // Direct mode: the surface alone is drawn, the shadow keeps the old picture.
  s->SetDirectMode(true);
  ASSERT_TRUE(s->Dim(50, nullptr));
  EXPECT_NE(Px(s, 0, 0), 0x123456u);
  EXPECT_EQ(ShadowPx(s, 0, 0), 0x123456u);
  s->RestoreDirectMode();
  EXPECT_FALSE(s->GetDirectMode());

  // A software write goes to the shadow and only its rectangle is copied back.
  ASSERT_TRUE(s->Fill(0));
  ASSERT_TRUE(s->MakeDueShadow());
  SetPx(s, 0, 0, 0xABCDEF);  // a video-memory pixel outside the rectangle
  RECT r = {2, 2, 4, 4};
  ASSERT_TRUE(s->Dim(100, &r));
  EXPECT_EQ(Px(s, 0, 0), 0xABCDEFu);
  // Reading a video source into system memory reads its shadow.
  ASSERT_EQ(sys->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(Px(sys, 0, 0), 0u);
}

// A shadow that is due (not made until a draw reaches one memory alone)
// gives the pictures a shadow made at once gives: on the surface, and to a
// system-memory copy, which reads the shadow.
TEST_F(SurfaceTest, DueShadowDrawsAsOneMadeAtOnce) {
  struct Case {
    const char* name;
    void (*draw)(CDirSurf* s, CDirSurf* src, CDirSurf* twoMemories);
  };
  const RECT part = {1, 1, 3, 3};
  static const RECT kPart = part;
  // Fills leave a row out: a whole one would let the made shadow go.
  static const RECT kMost = {0, 0, 4, 3};
  const Case cases[] = {
      {"fill and paired blits",
       [](CDirSurf* s, CDirSurf* src, CDirSurf*) {
         s->FillRect(&kMost, 0x203040);
         s->BltFastToShadow(1, 0, src, &kPart, DDBLTFAST_WAIT);
         s->BltFast(1, 0, src, &kPart, DDBLTFAST_WAIT);
         s->Dim(50, nullptr);
       }},
      {"a blit onto the surface alone, then a blend over it",
       [](CDirSurf* s, CDirSurf* src, CDirSurf*) {
         s->FillRect(&kMost, 0x808080);
         RECT all = s->GetRect();
         s->Blt(&all, src, nullptr, DDBLT_WAIT, nullptr);
         s->Dim(25, &kPart);
       }},
      {"direct mode, then a blend past it",
       [](CDirSurf* s, CDirSurf*, CDirSurf*) {
         s->FillRect(&kMost, 0x406080);
         s->SetDirectMode(true);
         s->Dim(50, nullptr);
         s->RestoreDirectMode();
         s->Dim(10, &kPart);
       }},
      {"a shadow blit told, then a different surface blit",
       [](CDirSurf* s, CDirSurf* src, CDirSurf*) {
         s->FillRect(&kMost, 0x102030);
         s->BltFastToShadow(0, 0, src, &kPart, DDBLTFAST_WAIT);
         s->BltFast(0, 0, src, &kPart, DDBLTFAST_WAIT);
         s->BltFast(2, 2, src, &kPart, DDBLTFAST_WAIT);
         s->Dim(60, nullptr);
       }},
      {"paired blits from a source whose shadow and surface differ",
       [](CDirSurf* s, CDirSurf*, CDirSurf* twoMemories) {
         s->BltFastToShadow(0, 0, twoMemories, nullptr, DDBLTFAST_WAIT);
         s->BltFast(0, 0, twoMemories, nullptr, DDBLTFAST_WAIT);
         s->Dim(30, &kPart);
       }},
  };
  Open(32, 565, true);
  CDirSurf* src = Surface(4, 4, 0, DDSCAPS_SYSTEMMEMORY);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) SetPx(src, x, y, 0x10101u * (40 * x + 10 * y + 5));
  CDirSurf* twoMemories = Surface(4, 4);
  ASSERT_TRUE(twoMemories->MakeDueShadow());
  twoMemories->BltFastToShadow(0, 0, src, nullptr, DDBLTFAST_WAIT);
  twoMemories->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT);
  twoMemories->SetDirectMode(true);
  twoMemories->Dim(50, nullptr);  // the surface alone
  twoMemories->RestoreDirectMode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDirSurf* made = Surface(4, 4);
    CDirSurf* due = Surface(4, 4);
    ASSERT_TRUE(made->MakeDueShadow());
    ASSERT_TRUE(due->IsShadowDue());
    c.draw(made, src, twoMemories);
    c.draw(due, src, twoMemories);
    CDirSurf* readMade = Surface(4, 4, 0, DDSCAPS_SYSTEMMEMORY);
    CDirSurf* readDue = Surface(4, 4, 0, DDSCAPS_SYSTEMMEMORY);
    ASSERT_EQ(readMade->BltFast(0, 0, made, nullptr, DDBLTFAST_WAIT), DD_OK);
    ASSERT_EQ(readDue->BltFast(0, 0, due, nullptr, DDBLTFAST_WAIT), DD_OK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Px(due, x, y), Px(made, x, y)) << "surface " << x << "," << y;
        EXPECT_EQ(Px(readDue, x, y), Px(readMade, x, y)) << "shadow " << x << "," << y;
      }
    mgr.DeleteSurface(made);
    mgr.DeleteSurface(due);
    mgr.DeleteSurface(readMade);
    mgr.DeleteSurface(readDue);
  }
}

// Only what the shadow would be needed for makes it: paired blits, fills and
// blends leave it due, and a whole copy or fill lets a made one go.
TEST_F(SurfaceTest, DueShadowStaysDueUnlessAMemoryIsDrawnAlone) {
  Open(32, 565, true);
  CDirSurf* src = Surface(4, 4, 0, DDSCAPS_SYSTEMMEMORY);
  CDirSurf* s = Surface(4, 4);
  ASSERT_TRUE(s->IsShadowDue());
  EXPECT_FALSE(s->HasShadow());
  s->Fill(0x123456);
  s->BltFastToShadow(0, 0, src, nullptr, DDBLTFAST_WAIT);
  s->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT);
  s->Dim(50, nullptr);
  EXPECT_TRUE(s->IsShadowDue());
  s->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT);  // the surface alone
  EXPECT_FALSE(s->IsShadowDue());
  EXPECT_TRUE(s->HasShadow());
  // A whole copy onto both memories: they hold the same pixels, the shadow goes.
  s->BltFastToShadow(0, 0, src, nullptr, DDBLTFAST_WAIT);
  s->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT);
  EXPECT_TRUE(s->IsShadowDue());
  s->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT);
  ASSERT_TRUE(s->Fill(0));
  EXPECT_TRUE(s->IsShadowDue());
  CDirSurf* d = Surface(4, 4);
  d->SetDirectMode(true);
  EXPECT_TRUE(d->HasShadow());
  d->RestoreDirectMode();
  EXPECT_FALSE(Surface(4, 4, 0, DDSCAPS_SYSTEMMEMORY)->IsShadowDue());
}

TEST_F(SurfaceTest, LossAndRestoreWithAndWithoutHandler) {
  Open(32);
  static CDirSurf* s_surface;
  static int s_calls;
  CDirSurf* s = Surface(4, 4);
  s_surface = s;
  s_calls = 0;

  qwin::DDrawLoseAllSurfaces();
  EXPECT_EQ(s->Lock(), nullptr);  // no handler: stays lost
  EXPECT_EQ(s->BltFast(0, 0, s, nullptr, 0), DDERR_SURFACELOST);

  CDirectDrawMgr::SetSurfaceRestoreHandler([] {
    ++s_calls;
    return s_surface->Restore() == DD_OK ? 1 : 0;
  });
  BYTE* bits = s->Lock();
  EXPECT_NE(bits, nullptr);  // the second attempt after the handler works
  s->Unlock();
  EXPECT_EQ(s_calls, 1);

  // After a mode change the surface is made again (wrong mode counts as restored).
  qwin::DDrawLoseAllSurfaces();
  mgr.Term(true);
  qwin::SetDesktopModeForTests({1024, 768, 32});
  ASSERT_TRUE(mgr.Create(TestWindow(), nullptr, 1024, 768, 32, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
  CDirSurf* t = Surface(5, 3);
  t->SetColorKey(0xFF00FF);
  ASSERT_EQ(mgr.SetDisplayMode(800, 600, 32, 0, 0), DD_OK);
  EXPECT_EQ(t->GetSurface()->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(t->Restore(), DD_OK);
  EXPECT_EQ(t->GetSurface()->IsLost(), DD_OK);
  EXPECT_EQ(t->GetWidth(), 5);
  EXPECT_EQ(t->GetColorKey(), 0xFF00FF);
  CDirSurf empty;
  EXPECT_EQ(empty.Restore(), DDERR_NOTFOUND);
}

TEST_F(SurfaceTest, FlipPixelsVerticalAndFillRect) {
  Open(32);
  CDirSurf* s = Surface(2, 3);
  for (int y = 0; y < 3; ++y) SetPx(s, 0, y, y + 1);
  ASSERT_TRUE(s->FlipPixelsVertical());
  EXPECT_EQ(Px(s, 0, 0), 3u);
  EXPECT_EQ(Px(s, 0, 2), 1u);
  CDirSurf* one = Surface(2, 1);
  EXPECT_FALSE(one->FlipPixelsVertical());
  EXPECT_FALSE(s->FillRect(nullptr, 0));
  RECT r = {1, 1, 2, 2};
  EXPECT_TRUE(s->FillRect(&r, 0x77));
  EXPECT_EQ(Px(s, 1, 1), 0x77u);
}

TEST_F(SurfaceTest, LoadingByUnknownExtensionFails) {
  Open(32);
  auto* s = static_cast<COffscreenSurf*>(Surface(2, 2));
  EXPECT_FALSE(s->LoadFileIntoExisting(&mgr, "picture.xyz", 0));
  EXPECT_FALSE(s->LoadFileIntoExisting(&mgr, "noextension", 0));
  EXPECT_EQ(SurfaceTypeFromPath("a/b.Png"), IMAGE_TYPE_PNG);
  const RestoreGuard extension(
      [kept = std::string(GetSurfacePluginExtension())] { SetSurfacePluginExtension(kept.c_str()); });
  SetSurfacePluginExtension(".qxm");
  EXPECT_EQ(SurfaceTypeFromPath("x.QXM"), IMAGE_TYPE_PLUGIN);
  EXPECT_EQ(mgr.CreateSurfaceFromData("abc", IMAGE_TYPE_RID, 3, 0, -1), nullptr);
}

}  // namespace
