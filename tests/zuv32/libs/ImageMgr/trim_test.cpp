// Frames loaded from pictures with alpha keep only the alpha bounding box
// (and no mask when opaque); every way of drawing them must give the page
// the same pixels as the whole picture with its whole mask did.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/RezBuilder.h"
#include "tests/support/SurfacePage.h"
#include "zuv32/libs/DDrawMgr/Blitter.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/ImageMgr/ImageLoaders.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Rez/RezMgr.h"

namespace {

using imgfix::Picture;
using imgfix::Rgba;

// The colour Open registers as transparent, so by default Make paints fully transparent pixels in
// the key colour.
constexpr Rgba kMagenta{255, 0, 255, 0};

// w x h: alpha from fn, colours all different; fully transparent pixels get
// `clear` (negative alpha from fn: a transparent pixel of its own colour).
Picture Make(int w, int h, const std::function<int(int, int)>& alpha, Rgba clear = kMagenta) {
  // Pixels are appended row by row, so (x, y) lands at index y * w + x, the order in which
  // MakeWhole copies the alphas into the mask.
  Picture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int a = alpha(x, y);
      // The casts wrap modulo 256: at (2, 1) the colour is 86, 169, 56, while at x = 10 red comes
      // to 270 and is kept as 14. A negative alpha wraps too, but its branch below takes just the
      // colour from here and stores alpha 0.
      const Rgba own{(uint8_t)(40 + 23 * x), (uint8_t)(200 - 31 * y), (uint8_t)(17 * (x + y) + 5), (uint8_t)a};
      if (a == 0)
        p.px.push_back(clear);
      else if (a < 0)
        p.px.push_back(Rgba{own.r, own.g, own.b, 0});
      else
        p.px.push_back(own);
    }
  return p;
}

// Both ends count as inside: In(x, y, 2, 1, 4, 4) covers three columns and four rows.
bool In(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }

// The test takes the first match: opaque, then a surface with spans; Bytes is what remains.
enum class Form { Bytes, Runs, Opaque };  // how the kept surface holds its alpha

// A picture with the storage expected right after loading, before GetSurface makes the frame whole
// again.
struct TrimFixture {
  const char* name;
  Picture pic;
  bool trimmed;  // the surface is smaller than the frame
  Form form;
};

// The binary alpha lies within x 2..4 and y 1..4, a 3 x 4 box in a 7 x 6 picture, so that frame is
// trimmed; alpha touching all four edges leaves nothing to cut. The picture with many transparent
// colours is expected to stay whole although its alpha box is 2 x 2, while a uniform black
// surround is cut like a magenta one. A fully transparent 5 x 4 picture shrinks, but a 1 x 1 one
// cannot, so it counts as untrimmed.
std::vector<TrimFixture> TrimFixtures() {
  return {
      {"opaque", Make(6, 5, [](int, int) { return 255; }), false, Form::Opaque},
      {"binary alpha", Make(7, 6, [](int x, int y) { return In(x, y, 2, 1, 4, 4) && (x + y) % 3 ? 255 : 0; }), true,
       Form::Bytes},
      {"partial alpha", Make(7, 6, [](int x, int y) { return In(x, y, 1, 2, 5, 4) ? 30 * x + 9 * y + 1 : 0; }), true,
       Form::Bytes},
      {"partial alpha, black around",
       Make(
           6, 6, [](int x, int y) { return In(x, y, 2, 2, 3, 4) ? 90 : 0; }, Rgba{0, 0, 0, 0}),
       true, Form::Bytes},
      {"fully transparent", Make(5, 4, [](int, int) { return 0; }), true, Form::Bytes},
      {"alpha at the left edge", Make(6, 5, [](int x, int y) { return x == 0 && y > 0 ? 200 : 0; }), true, Form::Bytes},
      {"alpha at the right edge", Make(6, 5, [](int x, int y) { return x == 5 && y < 3 ? 255 : 0; }), true,
       Form::Bytes},
      {"alpha at the top edge", Make(6, 5, [](int x, int y) { return y == 0 && x > 1 ? 128 : 0; }), true, Form::Bytes},
      {"alpha at the bottom edge", Make(6, 5, [](int x, int y) { return y == 4 && x < 4 ? 255 : 0; }), true,
       Form::Bytes},
      {"alpha at every edge", Make(5, 4, [](int x, int y) { return (x + y) % 4 == 0 ? 255 : 0; }), false, Form::Bytes},
      {"transparent pixels of many colours", Make(6, 5, [](int x, int y) { return In(x, y, 2, 2, 3, 3) ? 255 : -1; }),
       false, Form::Bytes},
      {"wide binary alpha",
       Make(60, 7, [](int x, int y) { return In(x, y, 3, 1, 55, 6) && (x / 9 + y) % 3 ? 255 : 0; }), true, Form::Runs},
      {"wide partial alpha",
       Make(60, 14,
            [](int x, int y) {
              // Mixes long opaque stretches with short breaks: column 30 gets 77, column 31 gets
              // 180, and row 3 drops to 3 from x = 21 on, apart from those two columns. Columns 0
              // and 1 also match the remainders but lie outside the box and stay 0.
              return !In(x, y, 2, 1, 57, 12) ? 0 : x % 30 == 0 ? 77 : x % 30 == 1 ? 180 : y == 3 && x > 20 ? 3 : 255;
            }),
       true, Form::Runs},
      {"wide opaque rows between clear ones",
       Make(50, 6, [](int, int y) { return y == 0 || y == 5 ? 0
                                           : y == 3         ? 254
                                                            : 255; }), true, Form::Runs},
      {"1x1 opaque", Make(1, 1, [](int, int) { return 255; }), false, Form::Opaque},
      {"1x1 half", Make(1, 1, [](int, int) { return 100; }), false, Form::Bytes},
      {"1x1 transparent", Make(1, 1, [](int, int) { return 0; }), false, Form::Bytes},
  };
}

// One way of drawing, which DrawOnce copies into a new draw object; the name serves the failure
// messages.
struct Mode {
  const char* name;
  DWORD flags;
  // Narrowed to uint8_t in DrawOnce, so it has to lie within 0..255.
  int translucency;
  bool effects;
};
// The plain mode has to stay first: the copy, restore and reload checks draw with kModes[0].
const Mode kModes[] = {
    {"plain", 0, 0, false},
    {"mirrored left-right", DRAW_FLAG_MIRROR_LR, 0, false},
    {"mirrored up-down", DRAW_FLAG_MIRROR_UD, 0, false},
    {"mirrored both", DRAW_FLAG_MIRROR_LR | DRAW_FLAG_MIRROR_UD, 0, false},
    {"translucent", DRAW_FLAG_TRANSLUCENT, 100, false},
    {"translucent 250", DRAW_FLAG_TRANSLUCENT, 250, false},
    {"effects", DRAW_FLAG_EFFECTS, 0, true},
    {"effects translucent", DRAW_FLAG_EFFECTS | DRAW_FLAG_TRANSLUCENT, 60, true},
    {"additive", DRAW_FLAG_ADDITIVE, 0, false},
    {"own blit", DRAW_FLAG_OWN_BLT, 0, false},
};

// Positions of the frame's hot spot on a 12 x 10 page: inside, clipped at
// each side, outside; the last ones through the object's clip rectangle.
struct Place {
  int x, y;
  bool clip;
};
// A 6 x 5 frame has its hot spot at (3, 2), so the first place puts it on columns 3..8 and rows
// 3..7, fully on the page. The 50 and 60 pixel wide frames are wider than the page and are cut at
// its sides even there.
const Place kPlaces[] = {{6, 5, false}, {0, 0, false},  {1, 4, false},   {11, 9, false}, {10, 2, false},
                         {5, 9, false}, {-3, 5, false}, {30, 30, false}, {6, 5, true},   {4, 3, true}};

// Open builds the managers, page and effect table for one colour depth, and DrawOnce and MakeWhole
// rely on them. A test that opens several depths has to shut the previous one down itself;
// TearDown handles what is left.
class TrimTable : public ::testing::Test {
 protected:
  void Open(int depth) {
    // Layout and desktop mode come before Create, so that the draw manager starts on the depth
    // under test.
    qwin::DDrawSetSixteenBitLayout(565);
    qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, depth});
    ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
    // Five bits red, six green, five blue, the same 565 layout as above; MakeWhole packs its
    // 16-bit pixels through it.
    if (depth == 16) SetDisplayLayoutFromMasks(0xF800, 0x7E0, 0x1F);
    RegisterImageLoaders();
    mgr.Init();
    ASSERT_TRUE(mgr.SetTransparentColor(255, 0, 255));
    // DrawOnce has this 12 x 10 size written into its loops, so both must change together.
    page = ddm.CreateSurface(12, 10, 0, DDSCAPS_SYSTEMMEMORY, -1);
    ASSERT_NE(page, nullptr);
    // Three different ramps, so that swapped channels would show: input 200 gives red 55, green
    // 200 and blue 100.
    for (int i = 0; i < 256; ++i) {
      effect.aRed[i] = (BYTE)(255 - i);
      effect.aGreen[i] = (BYTE)i;
      effect.aBlue[i] = (BYTE)(i / 2);
    }
    effect.nKind = 1;
  }
  void TearDown() override {
    // The page goes before the manager that made it. It is null when the test has already deleted
    // it, and in that case both Term calls below are second ones.
    if (page) ddm.DeleteSurface(page);
    mgr.Term();
    ddm.Term(true);
    PngAlphaEnabled = savedAlpha;
    SetBlitMode(BLITLEVEL_DETECT);
  }

  // The page's pixels after a patterned fill and one draw, with the draw's answer and state.
  std::vector<BYTE> DrawOnce(CImageFrame& f, const Mode& m, const Place& at, std::string* pState) {
    LONG pitch = 0;
    BYTE* b = page->Lock(&pitch);
    // The background differs from byte to byte, so blended and additive results depend on the
    // right page pixel being read. Byte 3 of row 2 gets 111 + 22 = 133; larger sums wrap.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12 * page->GetBytesPerPixel(); ++x) b[(size_t)y * pitch + x] = (BYTE)(x * 37 + y * 11);
    page->Unlock();
    CDrawObject obj;
    obj.SetPosition(at.x, at.y);
    obj.m_dwDrawFlags = m.flags;
    obj.m_nTranslucency = (uint8_t)m.translucency;
    obj.m_pColorEffects = m.effects ? &effect : nullptr;
    // The draw object holds just a pointer to this local, which therefore has to live until Draw
    // has returned.
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    obj.m_dwBltFlags = DDBLT_KEYSRC;
    obj.m_pBltFx = &fx;
    if (at.clip) obj.m_rcClip = RECT{3, 2, 7, 6};
    testpage::SurfacePage adapter(page);
    // The answer is recorded rather than asserted, since some places lie outside the page; what
    // counts is that both frames give the same one.
    const bool ok = f.Draw(&obj, &adapter);
    const SpriteDrawState& st = obj.m_DrawState;
    *pState = std::to_string(ok) + " " + std::to_string(st.drawn) + " " + std::to_string(st.rc.left) + "," +
              std::to_string(st.rc.top) + "," + std::to_string(st.rc.right) + "," + std::to_string(st.rc.bottom) + " " +
              std::to_string(st.x) + "," + std::to_string(st.y);
    // Rows are gathered without the bytes between row end and pitch, so the vectors compare pixels
    // alone: 480 bytes at 32 bits, 240 at 16.
    std::vector<BYTE> out;
    b = page->Lock(&pitch);
    for (int y = 0; y < 10; ++y)
      out.insert(out.end(), b + (size_t)y * pitch, b + (size_t)y * pitch + 12 * page->GetBytesPerPixel());
    page->Unlock();
    return out;
  }

  // The frame as pictures were kept before: the whole picture, keyed, with its whole mask.
  bool MakeWhole(CImageFrame& f, const Picture& pic) {
    if (!f.Create(pic.w, pic.h, true, true)) return false;
    CDirSurf* s = f.GetSurface();
    LONG pitch = 0;
    BYTE* b = s->Lock(&pitch);
    if (!b) return false;
    const int bpp = s->GetBytesPerPixel();
    for (int y = 0; y < pic.h; ++y)
      for (int x = 0; x < pic.w; ++x) {
        // The colour goes into the pixel whatever its alpha is; the alpha is written to the
        // separate mask further down.
        const Rgba c = pic.At(x, y);
        BYTE* p = b + (size_t)y * pitch + (size_t)x * bpp;
        if (bpp == 2) {
          const WORD v = DisplayLayout().Pack(c.r, c.g, c.b);
          std::memcpy(p, &v, 2);
        } else {
          // Blue comes first in memory at 24 and 32 bits.
          p[0] = c.b, p[1] = c.g, p[2] = c.r;
          if (bpp == 4) p[3] = 0;
        }
      }
    s->Unlock();
    if (!s->CreateAlphaMask(0)) return false;
    // The mask has one byte per pixel and no row padding, so the picture's index serves for both.
    for (size_t i = 0; i < pic.px.size(); ++i) s->GetAlphaMask()[i] = pic.px[i].a;
    return true;
  }

  // Read when the fixture is constructed, before a test body switches alpha on, so TearDown can
  // put the old value back.
  bool savedAlpha = PngAlphaEnabled;
  CDirectDrawMgr ddm;
  CImageMgr mgr;
  CDirSurf* page = nullptr;
  CColorEffect effect;
};

}  // namespace

// Compares 17 pictures in 10 modes at 10 places, for three depths and two blit levels: 10200 pairs
// of draws. Each pair starts from the same background.
TEST_F(TrimTable, EveryDrawEqualsTheWholePicture) {
  PngAlphaEnabled = true;
  for (int depth : {32, 16, 24}) {
    Open(depth);
    for (int level : {BLITLEVEL_DETECT, 0}) {
      SetBlitMode(level);
      for (const TrimFixture& fx : TrimFixtures()) {
        const std::vector<uint8_t> png = imgfix::EncodePng(fx.pic, imgfix::PngKind::Rgba);
        const std::string what =
            std::string(fx.name) + " at " + std::to_string(depth) + " bits, level " + std::to_string(level);
        {
          // A frame of its own for the storage checks, read through GetStoredSurface because
          // GetSurface would first make it whole.
          CImageFrame f;
          ASSERT_TRUE(f.LoadFromData(png.data(), IMAGE_TYPE_PNG, (DWORD)png.size(), true, false)) << what;
          EXPECT_EQ(f.GetWidth(), fx.pic.w) << what;
          EXPECT_EQ(f.GetHeight(), fx.pic.h) << what;
          // The hot spot belongs to the whole picture, not to the kept part, and is rounded down:
          // 3 for a width of 7.
          EXPECT_EQ(f.GetHotX(), fx.pic.w / 2) << what;
          EXPECT_EQ(f.GetHotY(), fx.pic.h / 2) << what;
          CDirSurf* kept = f.GetStoredSurface();
          const bool smaller = kept->GetWidth() < fx.pic.w || kept->GetHeight() < fx.pic.h;
          EXPECT_EQ(smaller, fx.trimmed) << what;
          const Form form = kept->HasOpaqueAlpha() ? Form::Opaque : kept->GetAlphaSpans() ? Form::Runs : Form::Bytes;
          EXPECT_EQ(form, fx.form) << what;
          // Holds for opaque frames too, although they keep no mask.
          EXPECT_TRUE(kept->HasAlpha()) << what;
        }
        for (const Mode& m : kModes) {
          // Loaded anew for each mode, so a mode cannot profit from what an earlier one left in
          // the frame; the places within a mode share it.
          CImageFrame trimmed, whole;
          ASSERT_TRUE(trimmed.LoadFromData(png.data(), IMAGE_TYPE_PNG, (DWORD)png.size(), true, false)) << what;
          ASSERT_TRUE(MakeWhole(whole, fx.pic)) << what;
          for (const Place& at : kPlaces) {
            std::string stateT, stateW;
            const std::vector<BYTE> got = DrawOnce(trimmed, m, at, &stateT);
            const std::vector<BYTE> want = DrawOnce(whole, m, at, &stateW);
            const std::string where = what + ", " + m.name + " at " + std::to_string(at.x) + "," +
                                      std::to_string(at.y) + (at.clip ? " clipped" : "");
            EXPECT_EQ(got, want) << where;
            EXPECT_EQ(stateT, stateW) << where;
          }
        }
        // Made whole for a caller of its surface: the picture and mask as before.
        CImageFrame trimmed, whole;
        ASSERT_TRUE(trimmed.LoadFromData(png.data(), IMAGE_TYPE_PNG, (DWORD)png.size(), true, false)) << what;
        ASSERT_TRUE(MakeWhole(whole, fx.pic)) << what;
        // From here on the trimmed frame is full size, and the flip and copy below work on that
        // state.
        CDirSurf* a = trimmed.GetSurface();
        CDirSurf* b = whole.GetSurface();
        ASSERT_EQ(a->GetWidth(), b->GetWidth()) << what;
        ASSERT_EQ(a->GetHeight(), b->GetHeight()) << what;
        EXPECT_TRUE(a->IsInSystemMemory()) << what;
        EXPECT_TRUE(a->HasColorKey()) << what;
        for (int y = 0; y < fx.pic.h; ++y)
          for (int x = 0; x < fx.pic.w; ++x)
            ASSERT_EQ(testpage::ReadPixel(a, x, y), testpage::ReadPixel(b, x, y)) << what << " " << x << "," << y;
        // Opaque pictures need a mask here as well, filled with 255 to match the reference.
        ASSERT_NE(a->GetAlphaMask(), nullptr) << what;
        EXPECT_EQ(std::memcmp(a->GetAlphaMask(), b->GetAlphaMask(), fx.pic.px.size()), 0) << what;
        // Turned upside down and copied as a whole picture.
        EXPECT_EQ(trimmed.FlipVertical(), whole.FlipVertical()) << what;
        // Both targets already hold the upright picture, so CopyFrom has to replace existing
        // contents with the flipped ones.
        CImageFrame copy, copyWhole;
        ASSERT_TRUE(copy.LoadFromData(png.data(), IMAGE_TYPE_PNG, (DWORD)png.size(), true, false)) << what;
        ASSERT_TRUE(MakeWhole(copyWhole, fx.pic)) << what;
        EXPECT_TRUE(copy.CopyFrom(&trimmed)) << what;
        EXPECT_TRUE(copyWhole.CopyFrom(&whole)) << what;
        std::string s1, s2;
        EXPECT_EQ(DrawOnce(copy, kModes[0], kPlaces[0], &s1), DrawOnce(copyWhole, kModes[0], kPlaces[0], &s2)) << what;
      }
    }
    mgr.Term();
    if (page) ddm.DeleteSurface(page);
    // Cleared so that TearDown does not delete the last depth's page a second time.
    page = nullptr;
    ddm.Term(true);
  }
}

// A trimmed frame from an archive draws the same after its surfaces were
// lost and restored, and after a mode switch reloaded them.
TEST_F(TrimTable, RestoredAndReloadedFramesDrawTheSame) {
  PngAlphaEnabled = true;
  Open(32);
  uint32_t png = 0;
  ASSERT_TRUE(CRezMgr::ExtensionToType("PNG", 3, &png));
  // Alpha runs from 60 to 220 over columns 1..5, hence the stored width of 5 expected below.
  const Picture pic = Make(7, 6, [](int x, int y) { return In(x, y, 1, 2, 5, 4) ? 40 * x + 20 : 0; });
  const std::vector<uint8_t> bytes = imgfix::EncodePng(pic, imgfix::PngKind::Rgba);
  const std::string archive = RezBuilder().Build(
      RezBuilder::Dir{"", {}, {RezBuilder::Dir{"SET", {{"A_1", png, std::string(bytes.begin(), bytes.end())}}, {}}}});
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(archive.data(), archive.size()));
  CEngineLinks engine;
  mgr.SetEngine(&engine);
  ASSERT_EQ(mgr.AddImageSetsFromDir(rez.GetRootDir(), "", "_"), 1);
  CImageFrame* f = mgr.FindSet("SET")->GetFrame(1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetStoredSurface()->GetWidth(), 5);
  std::string s;
  // The reference for both later draws. The frame pointer is kept as well, so restoring and
  // reloading must refill the same frame object.
  const std::vector<BYTE> first = DrawOnce(*f, kModes[0], kPlaces[0], &s);
  qwin::DDrawLoseAllSurfaces();
  EXPECT_EQ(mgr.RestoreImageSets(rez.GetRootDir(), "", "_"), 1);
  EXPECT_EQ(DrawOnce(*f, kModes[0], kPlaces[0], &s), first);
  // The page belongs to the draw manager about to end and is made again afterwards. The image
  // manager is not terminated, so its sets survive and can be reloaded.
  ddm.DeleteSurface(page);
  ddm.Term(true);
  ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
  page = ddm.CreateSurface(12, 10, 0, DDSCAPS_SYSTEMMEMORY, -1);
  ASSERT_EQ(mgr.ReloadImageSets(rez.GetRootDir(), "", "_"), 1);
  // The reload has to trim again, not leave a full-size surface behind.
  EXPECT_EQ(f->GetStoredSurface()->GetWidth(), 5);
  EXPECT_EQ(DrawOnce(*f, kModes[0], kPlaces[0], &s), first);
}
