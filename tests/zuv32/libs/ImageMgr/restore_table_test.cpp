/*
 * Packs one small picture into an in-memory archive in seven image formats, loads the items as the
 * frames of a single set, and checks that each frame gets its first content back after its surface
 * is lost or the display manager is recreated. Snapshots taken right after the first load are the
 * reference for both checks. The whole sequence runs once per colour depth with fresh managers,
 * while the archive is built once and read again by each load, restore and reload.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/PidWriter.h"
#include "tests/support/RezBuilder.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Rez/RezMgr.h"

namespace {

uint32_t RestoreTypeOf(const char* ext) {
  uint32_t t = 0;
  CRezMgr::ExtensionToType(ext, 3, &t);
  return t;
}

std::string RestoreBytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A picture with the magenta key in one corner.
imgfix::Picture Keyed4x2() {
  imgfix::Picture p{4, 2, {}};
  // The first pixel is the opaque magenta key; the last two have alpha 128 and 0, so formats that
  // carry alpha have something to put in a mask.
  const imgfix::Rgba c[8] = {{255, 0, 255, 255}, {200, 10, 10, 255}, {10, 200, 10, 255}, {10, 10, 200, 255},
                             {90, 90, 90, 255},  {250, 250, 0, 255}, {0, 250, 250, 128}, {30, 60, 90, 0}};
  p.px.assign(c, c + 8);
  return p;
}

// Pixels are raw bytes in the display's own format, so two snapshots compare meaningfully only at
// the same depth and channel layout.
struct RestoreSnapshot {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> mask;
  bool keyed = false;
  bool operator==(const RestoreSnapshot&) const = default;
};

// A null frame or surface gives an empty snapshot. Rows are copied by width, not pitch, so padding
// bytes never enter the comparison: a 4x2 surface with 2-byte pixels yields 2 rows of 8 bytes, 16
// in all.
RestoreSnapshot TakeRestore(CImageFrame* f) {
  RestoreSnapshot s;
  CDirSurf* surf = f ? f->GetSurface() : nullptr;
  if (!surf) return s;
  LONG pitch = 0;
  BYTE* b = surf->Lock(&pitch);
  if (b)
    for (int y = 0; y < surf->GetHeight(); ++y)
      s.pixels.insert(s.pixels.end(), b + (size_t)y * pitch,
                      b + (size_t)y * pitch + surf->GetWidth() * surf->GetBytesPerPixel());
  surf->Unlock();
  // The mask is one byte per pixel with no row padding, 8 bytes for the 4x2 picture.
  if (surf->GetAlphaMask())
    s.mask.assign(surf->GetAlphaMask(), surf->GetAlphaMask() + surf->GetWidth() * surf->GetHeight());
  s.keyed = surf->HasColorKey();
  return s;
}

}  // namespace

// Every kind of item comes back with the pixels, mask and key of its first
// load, after a loss of every surface and after a mode switch, at 16 and 32 bits.
TEST(ImageRestore, EveryFormatAfterLossAndModeSwitch) {
  PngAlphaEnabled = true;
  RegisterImageLoaders();
  const imgfix::Picture pic = Keyed4x2();
  RezBuilder::Dir set{"SET", {}, {}};
  // The number after the underscore is the frame number: the offsets 3 and -2 encoded into A_2 are
  // read back from frame 2 below. The -sm suffix leaves A_7 as frame 7, which is expected in
  // system memory.
  set.items = {
      {"A_1", RestoreTypeOf("PNG"), RestoreBytes(imgfix::EncodePng(pic, imgfix::PngKind::Rgba))},
      {"A_2", RestoreTypeOf("PID"), RestoreBytes(testpid::EncodePid(pic, PID_FLAG_PALETTE | PID_FLAG_COLORKEY, 3, -2))},
      {"A_3", RestoreTypeOf("PCX"), RestoreBytes(imgfix::EncodePcx(pic, false))},
      {"A_4", RestoreTypeOf("BMP"), RestoreBytes(testpid::EncodeBmp(pic, 24))},
      {"A_5", RestoreTypeOf("JPG"), RestoreBytes(imgfix::EncodeJpeg(pic))},
      {"A_6", RestoreTypeOf("JP2"), RestoreBytes(imgfix::EncodeJp2(pic, true, true))},
      {"A_7-sm", RestoreTypeOf("TGA"), RestoreBytes(imgfix::EncodeTga(pic, 32, true, false))}};
  const std::string bytes = RezBuilder().Build(RezBuilder::Dir{"", {}, {set}});
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(bytes.data(), bytes.size()));
  for (int depth : {32, 16}) {
    qwin::DDrawSetSixteenBitLayout(565);
    // Set before Create, because the manager takes its display depth from the desktop mode.
    qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, depth});
    CDirectDrawMgr ddm;
    ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
    if (depth == 16) SetDisplayLayoutFromMasks(0xF800, 0x7E0, 0x1F);
    CEngineLinks engine;
    CImageMgr mgr;
    mgr.SetEngine(&engine);
    mgr.Init();
    ASSERT_TRUE(mgr.SetTransparentColor(255, 0, 255));
    ASSERT_EQ(mgr.AddImageSetsFromDir(rez.GetRootDir(), "", "_"), 1);
    CImageSet* s = mgr.FindSet("SET");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetFrameCount(), 7);
    EXPECT_EQ(s->GetFrame(2)->GetOffsetX(), 3);
    EXPECT_EQ(s->GetFrame(2)->GetOffsetY(), -2);
    EXPECT_TRUE(s->GetFrame(2)->GetSurface()->HasColorKey());
    EXPECT_FALSE(s->GetFrame(5)->GetSurface()->HasColorKey());  // JPEG never keyed
    EXPECT_TRUE(s->GetFrame(5)->GetSurface()->IsInSystemMemory());
    EXPECT_TRUE(s->GetFrame(7)->GetSurface()->IsInSystemMemory());
    EXPECT_FALSE(s->GetFrame(3)->GetSurface()->IsInSystemMemory());
    std::vector<RestoreSnapshot> first;
    // Frames count from 1 and the vector from 0, so frame i is compared with first[i - 1].
    for (int i = 1; i <= 7; ++i) first.push_back(TakeRestore(s->GetFrame(i)));
    EXPECT_FALSE(first[0].mask.empty());  // the PNG's alpha

    // Nothing lost: restoring is a no-op that succeeds.
    EXPECT_EQ(mgr.RestoreImageSets(rez.GetRootDir(), "", "_"), 1);
    // Video memory loses its pixels with the surfaces; system memory keeps them.
    int lost = 0;
    for (int i = 1; i <= 7; ++i)
      if (!s->GetFrame(i)->GetSurface()->IsInSystemMemory()) {
        // Overwriting the pixels makes a restore that reloads nothing fail the comparison below,
        // instead of passing on leftover content.
        s->GetFrame(i)->GetSurface()->Fill(0x5A5A5A);
        ++lost;
      }
    // Guards against an empty test: frames 5 and 7 are in system memory, so at most five of the
    // seven can be counted here.
    EXPECT_GE(lost, 3);
    qwin::DDrawLoseAllSurfaces();
    EXPECT_EQ(mgr.RestoreImageSets(rez.GetRootDir(), "", "_"), 1) << depth;
    for (int i = 1; i <= 7; ++i)
      EXPECT_EQ(TakeRestore(s->GetFrame(i)), first[i - 1]) << "restore, frame " << i << " at " << depth;

    // A mode switch: every surface gone, the frames loaded again.
    ddm.Term(true);
    ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
    EXPECT_EQ(mgr.ReloadImageSets(rez.GetRootDir(), "", "_"), 1) << depth;
    // The set pointer found before the switch is still used, so a reload has to refill the
    // existing set rather than replace it.
    for (int i = 1; i <= 7; ++i)
      EXPECT_EQ(TakeRestore(s->GetFrame(i)), first[i - 1]) << "reload, frame " << i << " at " << depth;
    EXPECT_EQ(mgr.ReloadImageSets(nullptr, "", "_"), -1);
    mgr.Term();
    ddm.Term(true);
  }
}
