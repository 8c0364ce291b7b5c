/*
 * Encodes small known pictures in the supported formats, turns them into surfaces and reads the
 * pixels back as red, green and blue to compare them with the picture. The main test crosses
 * formats with display depths; the others cover refused input, reloading, alpha and colour keys,
 * the run-length row decoder and bitmap resources. The loaders depend on shared state: the desktop
 * mode, the pixel layout, the palette for 8-bit displays and the PNG alpha switch. A test
 * therefore opens its LoaderDisplay before creating surfaces and releases them before that display
 * goes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/resources.h"
#include "tests/support/Guards.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/PidWriter.h"
#include "zuv32/libs/DDrawMgr/Blitter.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/ImageMgr/ImageLoaders.h"

using imgfix::Picture;
using imgfix::Rgba;

namespace {

// A display of the given depth; 16 means 565 unless b555.
class LoaderDisplay {
 public:
  // The initialisers copy the desktop mode and the layout before the body changes them, which lets
  // the destructor put them back.
  LoaderDisplay(int depth, bool b555 = false) : desktop(qwin::GetDesktopMode()), layout(DisplayLayout()) {
    // A windowed display on a desktop of that depth.
    qwin::DDrawSetSixteenBitLayout(b555 ? 555 : 565);
    qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, depth});
    // Creation alone is not enough: the display must really have the depth asked for, or the later
    // comparisons would check the wrong format.
    ok = mgr.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL) && mgr.GetDisplayDepth() == depth;
    if (depth == 16) SetDisplayLayoutFromMasks(b555 ? 0x7C00 : 0xF800, b555 ? 0x3E0 : 0x7E0, 0x1F);
  }
  // The desktop, the pixel layout and its blend tables as they were.
  ~LoaderDisplay() {
    // The display is closed before its desktop and layout are changed back.
    mgr.Term(true);
    qwin::DDrawSetSixteenBitLayout(565);
    qwin::SetDesktopModeForTests(desktop);
    DisplayLayout() = layout;
    // The blend tables follow from the pixel layout, so they are rebuilt after the layout has been
    // replaced.
    RebuildBlendTables();
  }
  const qwin::DesktopMode desktop;
  const CPixelLayout layout;
  CDirectDrawMgr mgr;
  bool ok = false;
};

// The surface pixel at (x, y) as red, green, blue (8-bit surfaces through the palette).
Rgba ReadPixel(CDirSurf& s, int x, int y, const PALETTEENTRY* pal) {
  LONG pitch = 0;
  BYTE* bits = s.Lock(&pitch);
  Rgba c{0, 0, 0, 255};
  if (!bits) return c;
  const BYTE* p = bits + (size_t)y * pitch + (size_t)x * s.GetBytesPerPixel();
  const CPixelLayout& l = DisplayLayout();
  switch (s.GetBitsPerPixel()) {
    case 8: c = Rgba{pal[p[0]].peRed, pal[p[0]].peGreen, pal[p[0]].peBlue, 255}; break;
    case 16: {
      // The two bytes are joined low byte first.
      const unsigned v = p[0] | (p[1] << 8);
      // Shifting by the loss moves the field to the top of a byte, and the mask removes the higher
      // fields. In 565, 0xF81F gives green (0xF81F >> 5) << 2 = 0x1F00, which the mask turns into
      // 0.
      c.r = (uint8_t)(((v >> l.nRedShift) << l.nRedLoss) & 0xFF);
      c.g = (uint8_t)(((v >> l.nGreenShift) << l.nGreenLoss) & 0xFF);
      c.b = (uint8_t)((v << l.nBlueLoss) & 0xFF);
      break;
    }
    // Pixels of 24 and 32 bits are stored as blue, green, red.
    default: c = Rgba{p[2], p[1], p[0], 255}; break;
  }
  s.Unlock();
  return c;
}

// Drops the bits that a 16-bit pixel cannot hold, by cutting and not by rounding: 50 with a loss
// of 3 becomes 6 x 8 = 48.
uint8_t Quantise(uint8_t v, int loss) { return (uint8_t)((v >> loss) << loss); }

struct LoaderCase {
  std::string name;
  int type;
  // A function instead of finished bytes, so one case can encode pictures of different sizes.
  std::function<std::vector<uint8_t>(const Picture&)> encode;
  // Allowed difference per channel. It is 0 except for JPEG, whose compression changes the
  // colours.
  int tol;
  bool alpha;  // mask expected (PNG with PngAlphaEnabled, JP2 with alpha)
};

std::vector<LoaderCase> Cases() {
  using namespace imgfix;
  return {
      {"bmp24", IMAGE_TYPE_BMP, [](const Picture& p) { return testpid::EncodeBmp(p, 24); }, 0, false},
      {"bmp8", IMAGE_TYPE_BMP, [](const Picture& p) { return testpid::EncodeBmp(p, 8); }, 0, false},
      {"pcx8", IMAGE_TYPE_PCX, [](const Picture& p) { return EncodePcx(p, true); }, 0, false},
      {"pcx24", IMAGE_TYPE_PCX, [](const Picture& p) { return EncodePcx(p, false); }, 0, false},
      // The loaders read the fields they need only: no "BM" magic, another maker byte.
      {"bmp24 without magic", IMAGE_TYPE_BMP,
       [](const Picture& p) {
         std::vector<uint8_t> d = testpid::EncodeBmp(p, 24);
         d[0] = d[1] = 0;
         return d;
       },
       0, false},
      {"pcx8 of another maker", IMAGE_TYPE_PCX,
       [](const Picture& p) {
         // Starts from a valid file and alters a byte that the loader is expected not to check.
         std::vector<uint8_t> d = EncodePcx(p, true);
         d[0] = 0x05;
         return d;
       },
       0, false},
      {"pid", IMAGE_TYPE_PID, [](const Picture& p) { return testpid::EncodePid(p, PID_FLAG_PALETTE); }, 0, false},
      {"png", IMAGE_TYPE_PNG, [](const Picture& p) { return EncodePng(p, PngKind::Rgba); }, 0, true},
      {"jp2", IMAGE_TYPE_JP2, [](const Picture& p) { return EncodeJp2(p, true, true); }, 0, true},
      {"tga", IMAGE_TYPE_TGA, [](const Picture& p) { return EncodeTga(p, 32, true, false); }, 0, false},
      {"jpg", IMAGE_TYPE_JPG, [](const Picture& p) { return EncodeJpeg(p); }, 40, false},
  };
}

// A PID needs a width that is a multiple of 4.
Picture Pid4x2() {
  Picture p = imgfix::Asym3x2();
  Picture q{4, 2, {}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) q.px.push_back(p.At(x % 3, y));
  return q;
}

}  // namespace

TEST(ImageLoaders, EveryFormatAtEveryDepth) {
  // The loaders' palette is kept by copy; the one found goes back after.
  const PALETTEENTRY* pFound = GetImageLoaderPalette();
  // The 256 entries are copied before the test sets palettes of its own, and an empty copy stands
  // for "there was none". As a guard it also runs when an assertion ends the test early.
  const RestoreGuard palette(
      [kept = pFound ? std::vector<PALETTEENTRY>(pFound, pFound + 256) : std::vector<PALETTEENTRY>()] {
        SetImageLoaderPalette(kept.empty() ? nullptr : kept.data());
      });
  PngAlphaEnabled = true;
  RegisterImageLoaders();
  struct Depth {
    int bits;
    bool b555;
  } depths[] = {{32, false}, {24, false}, {16, false}, {16, true}, {8, false}};
  for (const Depth& d : depths) {
    LoaderDisplay disp(d.bits, d.b555);
    ASSERT_TRUE(disp.ok) << d.bits;
    for (const LoaderCase& c : Cases()) {
      // Two sizes are used, because odd widths need padded rows in several formats. PID gets a
      // picture widened to 4 pixels, and its second picture is passed over below since 5 is no
      // multiple of 4.
      for (const Picture& pic : {c.type == IMAGE_TYPE_PID ? Pid4x2() : imgfix::Asym3x2(), imgfix::Odd5x3()}) {
        if (c.type == IMAGE_TYPE_PID && pic.w % 4) continue;
        // 8-bit displays: the palette of the picture's colours in the order the
        // 8-bit writers index them, so indices taken straight agree too.
        PALETTEENTRY pal[256] = {};
        std::vector<uint8_t> idx;
        const std::vector<Rgba> colours = testpid::Indexed(pic, idx);
        for (size_t i = 0; i < colours.size(); ++i) pal[i] = PALETTEENTRY{colours[i].r, colours[i].g, colours[i].b, 0};
        // Set before the surface is created, because 8-bit loading picks its indices from this
        // palette. Other depths get none.
        SetImageLoaderPalette(d.bits == 8 ? pal : nullptr);
        const std::vector<uint8_t> data = c.encode(pic);
        COffscreenSurf s;
        const std::string what =
            c.name + " depth " + std::to_string(d.bits) + (d.b555 ? "/555" : "") + " " + std::to_string(pic.w);
        ASSERT_TRUE(CreateSurfaceFromImageData(c.type, &s, &disp.mgr, data.data(), (DWORD)data.size(), 0, -1)) << what;
        ASSERT_EQ(s.GetWidth(), pic.w) << what;
        ASSERT_EQ(s.GetBitsPerPixel(), d.bits) << what;
        EXPECT_EQ(s.GetAlphaMask() != nullptr, c.alpha) << what;
        const CPixelLayout& l = DisplayLayout();
        // At 8 bits a slightly changed JPEG colour may fall on quite another palette entry, so the
        // tolerance of 40 + 255 accepts any value there. The exact formats stay at 0.
        const int tol = c.tol + (d.bits == 8 && c.tol ? 255 : 0);
        for (int y = 0; y < pic.h; ++y)
          for (int x = 0; x < pic.w; ++x) {
            Rgba want = pic.At(x, y);
            // On 16-bit displays the expected colour loses the same low bits as the stored pixel,
            // by the losses of the current layout.
            if (d.bits == 16)
              want = Rgba{Quantise(want.r, l.nRedLoss), Quantise(want.g, l.nGreenLoss), Quantise(want.b, l.nBlueLoss),
                          255};
            const Rgba got = ReadPixel(s, x, y, pal);
            EXPECT_NEAR(got.r, want.r, tol) << what << " at " << x << "," << y;
            EXPECT_NEAR(got.g, want.g, tol) << what << " at " << x << "," << y;
            EXPECT_NEAR(got.b, want.b, tol) << what << " at " << x << "," << y;
            if (c.alpha && s.GetAlphaMask()) {
              // The mask has one byte per pixel with no padding, and its values are not reduced at
              // any depth.
              EXPECT_EQ(s.GetAlphaMask()[y * pic.w + x], pic.At(x, y).a) << what;  // top-down mask
            }
          }
        // The surface is released while its display is still open, and s is declared anew for the
        // next picture.
        s.Release();
      }
    }
  }
}

TEST(ImageLoaders, RefusalTable) {
  RegisterImageLoaders();
  LoaderDisplay disp(32);
  ASSERT_TRUE(disp.ok);
  const Picture a = imgfix::Asym3x2();
  std::vector<uint8_t> pid = testpid::EncodePid(Pid4x2(), PID_FLAG_PALETTE);
  struct Case {
    std::string name;
    int type;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  // Takes the file by value and returns the altered copy, so one valid file serves as the base for
  // several cases.
  auto patch = [](std::vector<uint8_t> d, size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) d[at++] = b;
    return d;
  };
  // The width is stored at offset 8, low byte first. 30 is not a multiple of 4.
  cases.push_back({"pid width 30", IMAGE_TYPE_PID, patch(pid, 8, {30, 0, 0, 0})});
  std::vector<uint8_t> shortPid(pid.begin(), pid.begin() + 790);
  cases.push_back({"pid palette in fewer than 800 bytes", IMAGE_TYPE_PID, shortPid});
  // The height becomes 0x7FFFFFFF, where width times height no longer fits in 32 bits.
  cases.push_back({"pid huge height", IMAGE_TYPE_PID, patch(pid, 12, {0xFF, 0xFF, 0xFF, 0x7F})});
  // The bytes are -4 as a signed number. That is a multiple of 4, so the check on multiples alone
  // would let it pass.
  cases.push_back({"pid negative width", IMAGE_TYPE_PID, patch(pid, 8, {0xFC, 0xFF, 0xFF, 0xFF})});
  std::vector<uint8_t> bmp = testpid::EncodeBmp(a, 24);
  cases.push_back({"bmp 16-bit", IMAGE_TYPE_BMP, patch(bmp, 28, {16, 0})});
  // The pixel data would start at 65535, far beyond this small file.
  cases.push_back({"bmp offset past end", IMAGE_TYPE_BMP, patch(bmp, 10, {0xFF, 0xFF, 0, 0})});
  // The height bytes 0, 1, 0, 0 mean 256 rows, while the file holds pixels for 2.
  cases.push_back({"bmp tall", IMAGE_TYPE_BMP, patch(bmp, 22, {0, 1, 0, 0})});
  cases.push_back({"bmp compressed", IMAGE_TYPE_BMP, patch(bmp, 30, {1})});
  std::vector<uint8_t> bmp8 = testpid::EncodeBmp(a, 8);
  // The file and info headers take 14 + 40 = 54 bytes. Pixels starting at 60 leave 6 bytes for the
  // palette, one and a half entries.
  cases.push_back({"bmp8 palette short", IMAGE_TYPE_BMP, patch(bmp8, 10, {60, 0, 0, 0})});
  std::vector<uint8_t> pcx = imgfix::EncodePcx(a, false);
  cases.push_back({"pcx four layers", IMAGE_TYPE_PCX, patch(pcx, 65, {4})});
  // Samples of fewer than 8 bits would decode, but as other pixels than the file's.
  cases.push_back({"pcx 1 bit a sample", IMAGE_TYPE_PCX, patch(pcx, 3, {1})});
  // xmin becomes 9 and lies to the right of xmax, so the width would come out negative.
  cases.push_back({"pcx xmax below xmin", IMAGE_TYPE_PCX, patch(pcx, 4, {9, 0})});
  cases.push_back({"pcx run past the end", IMAGE_TYPE_PCX, std::vector<uint8_t>(pcx.begin(), pcx.end() - 2)});
  std::vector<uint8_t> pcx8 = imgfix::EncodePcx(a, true);
  cases.push_back({"pcx8 4 bits a sample", IMAGE_TYPE_PCX, patch(pcx8, 3, {4})});
  // A 256-colour PCX keeps its palette in the last 769 bytes, more than the 600 left here.
  cases.push_back({"pcx8 palette short", IMAGE_TYPE_PCX, std::vector<uint8_t>(pcx8.begin(), pcx8.begin() + 600)});
  // The bytes are a valid bitmap, so the refusal comes from the type alone. The same holds for the
  // next case.
  cases.push_back({"rid", IMAGE_TYPE_RID, bmp});
  cases.push_back({"plug-in without decoder", IMAGE_TYPE_PLUGIN, bmp});
  for (const Case& c : cases) {
    COffscreenSurf s;
    EXPECT_FALSE(CreateSurfaceFromImageData(c.type, &s, &disp.mgr, c.data.data(), (DWORD)c.data.size(), 0, -1))
        << c.name;
    // A refused load must also leave the surface object empty, not half created.
    EXPECT_FALSE(s.IsValid()) << c.name;
  }
}

TEST(ImageLoaders, ReloadOfAnotherSizeLeavesTheSurface) {
  RegisterImageLoaders();
  LoaderDisplay disp(32);
  const std::vector<uint8_t> small = imgfix::EncodePcx(imgfix::Asym3x2(), false);
  const std::vector<uint8_t> big = imgfix::EncodePcx(imgfix::Odd5x3(), false);
  COffscreenSurf s;
  ASSERT_TRUE(CreateSurfaceFromImageData(IMAGE_TYPE_PCX, &s, &disp.mgr, small.data(), (DWORD)small.size(), 0, -1));
  const Rgba before = ReadPixel(s, 0, 0, nullptr);
  // The picture is 5 x 3 and the surface 3 x 2. A reload fills an existing surface and does not
  // resize it, so the sizes must agree.
  EXPECT_FALSE(ReloadSurfaceFromImageData(IMAGE_TYPE_PCX, &s, &disp.mgr, big.data(), (DWORD)big.size(), -1));
  EXPECT_EQ(s.GetWidth(), 3);
  EXPECT_EQ(ReadPixel(s, 0, 0, nullptr), before);
  // The same size reloads.
  EXPECT_TRUE(ReloadSurfaceFromImageData(IMAGE_TYPE_PCX, &s, &disp.mgr, small.data(), (DWORD)small.size(), -1));
  s.Release();
}

TEST(ImageLoaders, PngAlphaSwitchAndPidColourKey) {
  RegisterImageLoaders();
  LoaderDisplay disp(32);
  const std::vector<uint8_t> png = imgfix::EncodePng(imgfix::Asym3x2(), imgfix::PngKind::Rgba);
  // The switch is shared by the whole program and is read at load time. The same bytes give a
  // surface without a mask now and one with a mask after it is turned on.
  PngAlphaEnabled = false;
  COffscreenSurf s;
  ASSERT_TRUE(CreateSurfaceFromImageData(IMAGE_TYPE_PNG, &s, &disp.mgr, png.data(), (DWORD)png.size(), 0, -1));
  EXPECT_EQ(s.GetAlphaMask(), nullptr);
  s.Release();
  PngAlphaEnabled = true;
  ASSERT_TRUE(CreateSurfaceFromImageData(IMAGE_TYPE_PNG, &s, &disp.mgr, png.data(), (DWORD)png.size(), 0, -1));
  ASSERT_NE(s.GetAlphaMask(), nullptr);
  // A surface with an alpha mask is expected in system memory, although the call did not ask for
  // it.
  EXPECT_TRUE(s.IsInSystemMemory());
  s.Release();
  // PID: flag 0x01 applies the caller's key.
  const std::vector<uint8_t> pid = testpid::EncodePid(Pid4x2(), PID_FLAG_PALETTE | PID_FLAG_COLORKEY);
  // The key is the last argument. The PID's own flag decides whether it is applied, so both are
  // needed for the surface to have one.
  ASSERT_TRUE(CreateSurfaceFromImageData(IMAGE_TYPE_PID, &s, &disp.mgr, pid.data(), (DWORD)pid.size(), 0, 0xFF00FF));
  EXPECT_TRUE(s.HasColorKey());
  EXPECT_EQ(s.GetColorKey(), 0xFF00FF);
  s.Release();
}

TEST(ImageLoaders, RunLengthRows) {
  // A run of 5 that starts 2 pixels before the end of a row of 4 (coded 4) puts 3 into the next.
  const uint8_t runs[] = {7, 8, 0xC5, 9, 1, 2, 3, 4, 5};
  uint8_t out[12] = {};
  // The arguments after the size are width 4, height 3 and one layer. 0xC5 means a run of 5, since
  // the top two bits mark a run and the low six count it. The literals 7 and 8, the run and five
  // more literals make 2 + 5 + 5 = 12 pixels.
  ASSERT_TRUE(DecodeRleRows(runs, sizeof(runs), 4, 3, 1, out));
  const uint8_t want[12] = {7, 8, 9, 9, 9, 9, 9, 1, 2, 3, 4, 5};
  EXPECT_EQ(std::memcmp(out, want, 12), 0);
  // One byte less leaves 11 of the 12 pixels, and a picture that is not filled completely is
  // refused.
  EXPECT_FALSE(DecodeRleRows(runs, sizeof(runs) - 1, 4, 3, 1, out));
  EXPECT_FALSE(DecodeRleRows(runs, 3, 4, 3, 1, out));  // the count byte without its value
  // An odd width drops the pad byte of each row.
  const uint8_t odd[] = {1, 2, 3, 0x11, 4, 5, 6, 0x11};
  uint8_t o3[6] = {};
  // A row of width 3 is coded as 4 bytes. The 0x11 at its end must not appear in the output, where
  // rows follow each other directly.
  ASSERT_TRUE(DecodeRleRows(odd, sizeof(odd), 3, 2, 1, o3));
  const uint8_t wantOdd[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(std::memcmp(o3, wantOdd, 6), 0);
}

TEST(ImageLoaders, BitmapResource) {
  RegisterImageLoaders();
  LoaderDisplay disp(32);
  ASSERT_TRUE(disp.ok);
  // 3 x 2, 8 bits: header, 1024-byte palette, bottom-up rows of 4 bytes.
  std::vector<uint8_t> res(40 + 1024 + 8, 0);
  // A bitmap resource begins with the info header, without the 14-byte file header. Its size is at
  // 0, the width at 4, the height at 8, the planes at 12 and the bits per pixel at 14.
  testpid::Put32(res, 0, 40);
  testpid::Put32(res, 4, 3);
  testpid::Put32(res, 8, 2);
  res[12] = 1;
  res[14] = 8;
  const uint8_t bgr[3][3] = {{0, 0, 200}, {0, 150, 0}, {100, 0, 0}};  // red, green, blue
  // Palette entries are 4 bytes apart, in the order blue, green, red and an unused byte that stays
  // 0.
  for (int i = 0; i < 3; ++i) std::memcpy(&res[40 + i * 4], bgr[i], 3);
  // Three indices and one pad byte a row. The first four bytes are the lower row, blue, green,
  // red; the last four are the upper row, red, green, blue.
  const uint8_t rows[8] = {2, 1, 0, 0, 0, 1, 2, 0};  // bottom row first
  std::memcpy(&res[40 + 1024], rows, 8);
  qwin::AddResource("TESTBMP", "BITMAP", res.data(), res.size());
  COffscreenSurf s;
  ASSERT_TRUE(CreateSurfaceFromBitmapResource(&s, &disp.mgr, "TESTBMP", 0));
  EXPECT_EQ(s.GetWidth(), 3);
  // Red at the top left comes from the second stored row, which shows that the rows were turned
  // over.
  EXPECT_EQ(ReadPixel(s, 0, 0, nullptr), (Rgba{200, 0, 0, 255}));
  EXPECT_EQ(ReadPixel(s, 2, 0, nullptr), (Rgba{0, 0, 100, 255}));
  EXPECT_EQ(ReadPixel(s, 0, 1, nullptr), (Rgba{0, 0, 100, 255}));
  s.Release();
  // Refused: a missing name, 24 bits, rows cut short.
  EXPECT_FALSE(CreateSurfaceFromBitmapResource(&s, &disp.mgr, "NOSUCH", 0));
  std::vector<uint8_t> deep = res;
  // Only the stated depth changes. The data stays the same, so the refusal is for the 24 bits.
  deep[14] = 24;
  qwin::AddResource("TESTBMP24", "BITMAP", deep.data(), deep.size());
  EXPECT_FALSE(CreateSurfaceFromBitmapResource(&s, &disp.mgr, "TESTBMP24", 0));
  // The size is one byte short, so the last row is incomplete even though the missing byte is
  // padding.
  qwin::AddResource("TESTBMPCUT", "BITMAP", res.data(), res.size() - 1);
  EXPECT_FALSE(CreateSurfaceFromBitmapResource(&s, &disp.mgr, "TESTBMPCUT", 0));
  EXPECT_FALSE(s.IsValid());
  // Registered resources outlive the test's surfaces, so they are removed for the tests that
  // follow.
  qwin::ClearResources();
}
