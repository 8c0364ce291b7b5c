/*
 * Feeds cut and altered copies of small image files to the loaders and checks that they are
 * refused or give a usable result. The first test goes through the surface functions for nine
 * encoded pictures at two depths, the second through CImageFrame for run-length data. Both load
 * the undamaged bytes first, which proves that a refusal afterwards comes from the damage. A good
 * surface is also reloaded from the cut copies and must keep its bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/core/backend.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/PidWriter.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/ImageMgr/ImageLoaders.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"

namespace {

struct Fixture {
  std::string name;
  int type;
  std::vector<uint8_t> data;
};

// The PID fixture needs a width that is a multiple of 4, so column 3 repeats column 0.
imgfix::Picture Wide4x2() {
  const imgfix::Picture a = imgfix::Asym3x2();
  imgfix::Picture q{4, 2, {}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) q.px.push_back(a.At(x % 3, y));
  return q;
}

// A run-length PID (flag 0x20) of two rows with a palette.
std::vector<uint8_t> RlePid() {
  // Row one is a skip of 1 and three literals, row two is two literals and a skip of 2, both 4
  // pixels wide. Header 32, rows 9 and palette 768 make 809 bytes.
  std::vector<uint8_t> d(32, 0);
  testpid::Put32(d, 4, PID_FLAG_RLE_FRAME | PID_FLAG_PALETTE);
  testpid::Put32(d, 8, 4);
  testpid::Put32(d, 12, 2);
  for (uint8_t b : {0x81, 3, 1, 2, 3, 2, 4, 5, 0x82}) d.push_back(b);
  for (int i = 0; i < 768; ++i) d.push_back((uint8_t)i);
  return d;
}

std::vector<Fixture> Fixtures() {
  using namespace imgfix;
  const Picture a = Asym3x2(), o = Odd5x3();
  return {
      {"bmp24", IMAGE_TYPE_BMP, testpid::EncodeBmp(a, 24)},
      {"bmp8 odd", IMAGE_TYPE_BMP, testpid::EncodeBmp(o, 8)},
      {"pcx8", IMAGE_TYPE_PCX, EncodePcx(a, true)},
      {"pcx24 odd", IMAGE_TYPE_PCX, EncodePcx(o, false)},
      {"pid", IMAGE_TYPE_PID, testpid::EncodePid(Wide4x2(), PID_FLAG_PALETTE)},
      {"png", IMAGE_TYPE_PNG, EncodePng(a, PngKind::Rgba)},
      {"jpg", IMAGE_TYPE_JPG, EncodeJpeg(o)},
      {"jp2", IMAGE_TYPE_JP2, EncodeJp2(a, true, true)},
      {"tga", IMAGE_TYPE_TGA, EncodeTga(o, 32, true, false)},
  };
}

class Display {
 public:
  // A constructor cannot use ASSERT_, so the outcome is left in ok for the test to check.
  explicit Display(int depth) {
    qwin::DDrawSetSixteenBitLayout(565);
    qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, depth});
    ok = mgr.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL);
    if (depth == 16) SetDisplayLayoutFromMasks(0xF800, 0x7E0, 0x1F);
  }
  ~Display() { mgr.Term(true); }
  CDirectDrawMgr mgr;
  bool ok = false;
};

// Copies the full pitch of each row, padding included, so a write outside the visible pixels would
// show as well. A failed lock gives an empty vector.
std::vector<uint8_t> Pixels(CDirSurf& s) {
  LONG pitch = 0;
  BYTE* b = s.Lock(&pitch);
  std::vector<uint8_t> v;
  if (b) v.assign(b, b + (size_t)pitch * s.GetHeight());
  s.Unlock();
  return v;
}

}  // namespace

// Every cut copy of every fixture is refused, at 32 and 16 bits, and a reload
// from it leaves the surface as it was; garbled copies never crash.
TEST(ImageLoaderDamage, TruncatedAndGarbledCopies) {
  // A switch shared by the whole program. With it on, the PNG fixture also takes the path that
  // builds an alpha mask.
  PngAlphaEnabled = true;
  RegisterImageLoaders();
  for (int depth : {32, 16}) {
    Display disp(depth);
    ASSERT_TRUE(disp.ok);
    for (const Fixture& f : Fixtures()) {
      const std::string what = f.name + " at " + std::to_string(depth);
      COffscreenSurf whole;
      ASSERT_TRUE(CreateSurfaceFromImageData(f.type, &whole, &disp.mgr, f.data.data(), (DWORD)f.data.size(), 0, -1))
          << what;
      const std::vector<uint8_t> before = Pixels(whole);
      // Files up to 600 bytes are cut at every length, longer ones at about 300 places: 900 bytes
      // give a step of 3. The cut stays below the full size, so no copy is complete.
      const size_t step = f.data.size() > 600 ? f.data.size() / 300 : 1;
      for (size_t n = 0; n < f.data.size(); n += step) {
        // A heap copy of exactly n bytes, so that a read past it is caught.
        std::unique_ptr<uint8_t[]> cut(new uint8_t[n ? n : 1]);
        std::memcpy(cut.get(), f.data.data(), n);
        COffscreenSurf s;
        EXPECT_FALSE(CreateSurfaceFromImageData(f.type, &s, &disp.mgr, cut.get(), (DWORD)n, 0, -1))
            << what << " cut at " << n;
        EXPECT_FALSE(s.IsValid()) << what;
        // The surface being reloaded holds a good picture of the same format, so a loader that
        // writes before it has checked its input would change it.
        EXPECT_FALSE(ReloadSurfaceFromImageData(f.type, &whole, &disp.mgr, cut.get(), (DWORD)n, -1))
            << what << " reload cut at " << n;
      }
      EXPECT_EQ(Pixels(whole), before) << what;
      whole.Release();
      // About 80 positions spread over the file: 1000 bytes give a stride of 12. The lower limit
      // of 1 keeps the loop moving for files below 80 bytes.
      for (size_t i = 0; i < f.data.size(); i += std::max<size_t>(1, f.data.size() / 80)) {
        // Zero, all bits set, the sign bit alone and the largest positive signed byte, values that
        // push sizes, counts and offsets to their limits.
        for (uint8_t v : {0x00, 0xFF, 0x80, 0x7F}) {
          std::vector<uint8_t> bad = f.data;
          bad[i] = v;
          COffscreenSurf s;
          // A changed byte may be a mere colour, so loading is allowed to succeed. A success must
          // then give a valid surface with a positive width.
          if (CreateSurfaceFromImageData(f.type, &s, &disp.mgr, bad.data(), (DWORD)bad.size(), 0, -1)) {
            EXPECT_TRUE(s.IsValid()) << what;
            EXPECT_GT(s.GetWidth(), 0) << what;
          }
          s.Release();
        }
      }
    }
  }
}

// Run-length PIDs reach CRleFrame through the image frame: every cut copy
// is refused there too.
TEST(ImageLoaderDamage, RunLengthPidCopies) {
  RegisterImageLoaders();
  Display disp(16);
  ASSERT_TRUE(disp.ok);
  const std::vector<uint8_t> pid = RlePid();
  CImageFrame whole;
  ASSERT_TRUE(whole.LoadFromData(pid.data(), IMAGE_TYPE_PID, (DWORD)pid.size(), true, false));
  ASSERT_NE(whole.GetRleFrame(), nullptr);
  // No step is needed here: the data is 809 bytes and is cut at every length from 0 to 808.
  for (size_t n = 0; n < pid.size(); ++n) {
    // At least one byte is allocated, so the pointer is a real block even for a length of 0.
    std::unique_ptr<uint8_t[]> cut(new uint8_t[n ? n : 1]);
    std::memcpy(cut.get(), pid.data(), n);
    CImageFrame f;
    EXPECT_FALSE(f.LoadFromData(cut.get(), IMAGE_TYPE_PID, (DWORD)n, true, false)) << n;
    EXPECT_FALSE(f.IsValid()) << n;
  }
  // The first 41 bytes are the header and the coded rows, where a changed byte alters flags, sizes
  // or counts. The rest of the 60 reaches into the palette.
  for (size_t i = 0; i < 60; ++i)
    for (uint8_t v : {0x00, 0xFF, 0x80, 0x7F}) {
      std::vector<uint8_t> bad = pid;
      bad[i] = v;
      CImageFrame f;
      if (f.LoadFromData(bad.data(), IMAGE_TYPE_PID, (DWORD)bad.size(), true, false)) {
        EXPECT_GT(f.GetWidth(), 0);
      }
    }
}
