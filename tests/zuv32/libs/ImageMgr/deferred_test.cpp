// Frames of archive items take their size from the item's header and decode
// their pixels at first use: through the real image manager and archive,
// the deferred frame must be the eager load in every way a caller can see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/RezBuilder.h"
#include "tests/support/SurfacePage.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Util/QorLog.h"

namespace {

uint32_t TypeOf(const char* ext) {
  uint32_t t = 0;
  CRezMgr::ExtensionToType(ext, 3, &t);
  return t;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void PutBe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (24 - 8 * i));
}
uint32_t Be32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | uint8_t(s[at + i]);
  return v;
}

// The PNG with a chunk inserted after its header (IHDR is 8 + 25 bytes long).
std::string WithChunk(std::string png, const char* type, const std::string& data) {
  std::string c(8, '\0');
  PutBe32(c, 0, (uint32_t)data.size());
  c.replace(4, 4, type);
  c += data + std::string(4, '\0');
  PutBe32(c, c.size() - 4, Crc32(reinterpret_cast<const uint8_t*>(c.data()) + 4, 4 + data.size()));
  return png.insert(33, c);
}

// An image offset of (-dx, -dy) pixels: the hot spot (dx, dy).
std::string WithHotSpot(const std::string& png, int dx, int dy) {
  std::string d(9, '\0');
  PutBe32(d, 0, (uint32_t)-dx);
  PutBe32(d, 4, (uint32_t)-dy);
  return WithChunk(png, "oFFs", d);
}

// An image offset chunk holding the two raw 32-bit fields.
std::string WithRawOffset(const std::string& png, uint32_t x, uint32_t y) {
  std::string d(9, '\0');
  PutBe32(d, 0, x);
  PutBe32(d, 4, y);
  return WithChunk(png, "oFFs", d);
}

// The first IDAT's compressed bytes overwritten (its CRC made right again):
// the header and the chunks read well, the pixels do not.
std::string WithBadPixels(std::string png) {
  size_t at = 8;
  while (png.compare(at + 4, 4, "IDAT") != 0) at += 12 + Be32(png, at);
  const uint32_t len = Be32(png, at);
  for (uint32_t i = 0; i < len; ++i) png[at + 8 + i] = char(0xFF - i);
  PutBe32(png, at + 8 + len, Crc32(reinterpret_cast<const uint8_t*>(png.data()) + at + 4, 4 + len));
  return png;
}

imgfix::Picture Keyed(int w, int h) {
  imgfix::Picture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.px.push_back((x + y) % 3 == 0 ? imgfix::Rgba{255, 0, 255, 255}
                                      : imgfix::Rgba{uint8_t(40 * x), uint8_t(30 * y), uint8_t(7 * x * y),
                                                     uint8_t(x == 1   ? 128
                                                             : x == 2 ? 0
                                                                      : 255)});
  return p;
}

struct Snapshot {
  int w = 0, h = 0, hotX = 0, hotY = 0, offX = 0, offY = 0;
  DWORD fastBlt = 0;
  bool keyed = false, sysMem = false;
  LONG key = -1;
  std::vector<uint8_t> pixels, mask;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(CImageFrame* f) {
  Snapshot s;
  s.w = f->GetWidth();
  s.h = f->GetHeight();
  s.hotX = f->GetHotX();
  s.hotY = f->GetHotY();
  s.offX = f->GetOffsetX();
  s.offY = f->GetOffsetY();
  s.fastBlt = f->GetFastBltFlags();
  CDirSurf* surf = f->GetSurface();
  if (!surf) return s;
  s.keyed = surf->HasColorKey();
  s.key = s.keyed ? surf->GetColorKey() : -1;
  s.sysMem = surf->IsInSystemMemory();
  LONG pitch = 0;
  BYTE* b = surf->Lock(&pitch);
  if (b)
    for (int y = 0; y < surf->GetHeight(); ++y)
      s.pixels.insert(s.pixels.end(), b + (size_t)y * pitch,
                      b + (size_t)y * pitch + surf->GetWidth() * surf->GetBytesPerPixel());
  surf->Unlock();
  if (surf->GetAlphaMask())
    s.mask.assign(surf->GetAlphaMask(), surf->GetAlphaMask() + surf->GetWidth() * surf->GetHeight());
  return s;
}

struct Item {
  const char* name;
  const char* ext;
  std::string bytes;
  int w, h, hotX, hotY;
};

std::vector<Item> Items() {
  using imgfix::EncodePng;
  using imgfix::PngKind;
  imgfix::PngOptions interlaced;
  interlaced.interlace = true;
  return {
      {"A_1", "PNG", Bytes(EncodePng(Keyed(5, 3), PngKind::Rgba)), 5, 3, 2, 1},
      {"A_2", "PNG", WithHotSpot(Bytes(EncodePng(Keyed(6, 4), PngKind::Rgb)), 1, 3), 6, 4, 1, 3},
      {"A_3", "PNG", Bytes(EncodePng(Keyed(7, 5), PngKind::Rgba, interlaced)), 7, 5, 3, 2},
      {"A_4", "PNG", Bytes(EncodePng(Keyed(4, 4), PngKind::PaletteTrns)), 4, 4, 2, 2},
      {"A_5-sm", "PNG", Bytes(EncodePng(imgfix::Grey3x2(), PngKind::Grey4)), 3, 2, 1, 1},
      {"A_6", "JPG", Bytes(imgfix::EncodeJpeg(imgfix::Gradient(9, 7))), 9, 7, 4, 3},
      {"A_7", "JPG", Bytes(imgfix::EncodeJpeg(imgfix::Gradient(3, 8), 90, true)), 3, 8, 1, 4},
      // 0x80000000 lies outside the offset's range: the frame keeps the hot spot of its own.
      {"A_11", "PNG", WithRawOffset(Bytes(EncodePng(Keyed(6, 4), PngKind::Rgb)), 0, 0x80000000u), 6, 4, 3, 2},
  };
}

class DeferredFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    saveAlpha = PngAlphaEnabled;
    PngAlphaEnabled = true;
    ASSERT_TRUE(testpage::StartImages(ddm, mgr, &engine));
    ASSERT_TRUE(mgr.SetTransparentColor(255, 0, 255));
    RezBuilder::Dir set{"SET", {}, {}};
    for (const Item& i : Items()) set.items.push_back({i.name, TypeOf(i.ext), i.bytes});
    set.items.push_back(
        {"B_8", TypeOf("PNG"), WithBadPixels(Bytes(imgfix::EncodePng(Keyed(4, 3), imgfix::PngKind::Rgba)))});
    std::string cut = Bytes(imgfix::EncodePng(Keyed(4, 3), imgfix::PngKind::Rgba));
    set.items.push_back({"C_9", TypeOf("PNG"), cut.substr(0, cut.size() - 20)});
    // The extremes of the offset's range.
    set.items.push_back(
        {"D_10", TypeOf("PNG"),
         WithRawOffset(Bytes(imgfix::EncodePng(Keyed(6, 4), imgfix::PngKind::Rgb)), 0x80000001u, 0x7FFFFFFFu)});
    bytes = RezBuilder().Build(RezBuilder::Dir{"", {}, {set}});
    ASSERT_TRUE(rez.OpenMemory(bytes.data(), bytes.size()));
    ASSERT_EQ(mgr.AddImageSetsFromDir(rez.GetRootDir(), "", "_"), 1);
    pSet = mgr.FindSet("SET");
    ASSERT_NE(pSet, nullptr);
  }
  void TearDown() override {
    mgr.Term();
    ddm.Term(true);
    PngAlphaEnabled = saveAlpha;
  }

  // The item loaded at once, as a frame of its own.
  Snapshot Eager(const Item& i) {
    CImageFrame f;
    const bool sysMem = std::string(i.name).find("-sm") != std::string::npos;
    EXPECT_TRUE(
        f.LoadFromData(i.bytes.data(), ImageTypeFromItemType(TypeOf(i.ext)), (DWORD)i.bytes.size(), true, sysMem))
        << i.name;
    Snapshot s = Take(&f);
    f.Term();
    return s;
  }

  bool DrawOnce(CImageFrame* f) {
    CDirSurf* page = ddm.CreateSurface(16, 16, 0, DDSCAPS_SYSTEMMEMORY, -1);
    testpage::SurfacePage adapter(page);
    CDrawObject obj;
    obj.SetPosition(8, 8);
    const bool drawn = f->Draw(&obj, &adapter) && obj.m_DrawState.drawn == 0;
    ddm.DeleteSurface(page);
    return drawn;
  }

  bool saveAlpha = false;
  CDirectDrawMgr ddm;
  CEngineLinks engine;
  CImageMgr mgr;
  std::string bytes;
  CRezMgr rez;
  CImageSet* pSet = nullptr;
};

}  // namespace

TEST_F(DeferredFrames, SizeBeforeTheFirstDrawAndTheEagerPixelsAfterIt) {
  for (const Item& i : Items()) {
    const int n = (int)FrameNumberFromName(i.name);
    CImageFrame* f = pSet->GetFrame(n);
    ASSERT_NE(f, nullptr) << i.name;
    ASSERT_TRUE(f->IsDeferred()) << i.name;
    EXPECT_TRUE(f->IsValid());
    EXPECT_EQ(f->GetWidth(), i.w) << i.name;
    EXPECT_EQ(f->GetHeight(), i.h) << i.name;
    EXPECT_EQ(f->GetHotX(), i.hotX) << i.name;
    EXPECT_EQ(f->GetHotY(), i.hotY) << i.name;
    EXPECT_TRUE(f->IsDeferred()) << "the size alone decodes nothing: " << i.name;
    EXPECT_TRUE(DrawOnce(f)) << i.name;
    EXPECT_FALSE(f->IsDeferred()) << i.name;
    EXPECT_EQ(Take(f), Eager(i)) << i.name;
  }
}

// A hot spot at the end of the range puts the picture on no page, wherever
// the sprite stands.
TEST_F(DeferredFrames, AHotSpotAtTheRangesEndDrawsNowhere) {
  CImageFrame* f = pSet->GetFrame(10);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetHotX(), 0x7FFFFFFF);
  EXPECT_EQ(f->GetHotY(), -0x7FFFFFFF);
  CDirSurf* page = ddm.CreateSurface(16, 16, 0, DDSCAPS_SYSTEMMEMORY, -1);
  testpage::SurfacePage adapter(page);
  for (const int at : {-0x7FFFFFFF, 0, 0x7FFFFFFF}) {
    CDrawObject obj;
    obj.SetPosition(at, at);
    for (const DWORD mirror : {0u, (DWORD)(DRAW_FLAG_MIRROR_LR | DRAW_FLAG_MIRROR_UD)}) {
      obj.m_dwDrawFlags = mirror;
      obj.m_nOffsetX = obj.m_nOffsetY = at;
      EXPECT_FALSE(f->Draw(&obj, &adapter)) << at;
    }
  }
  ddm.DeleteSurface(page);
}

TEST_F(DeferredFrames, EveryPixelAccessDecodesFirst) {
  const std::vector<Item> items = Items();
  // The surface, the blit flags, a vertical flip and a copy each decode.
  CImageFrame* f1 = pSet->GetFrame(1);
  ASSERT_NE(f1->GetSurface(), nullptr);
  EXPECT_FALSE(f1->IsDeferred());
  CImageFrame* f2 = pSet->GetFrame(2);
  EXPECT_EQ(f2->GetFastBltFlags(), Eager(items[1]).fastBlt);
  EXPECT_FALSE(f2->IsDeferred());
  CImageFrame* f4 = pSet->GetFrame(4);
  ASSERT_TRUE(f4->FlipVertical());
  EXPECT_FALSE(f4->IsDeferred());
  CImageFrame copy;
  ASSERT_TRUE(copy.Create(7, 5, true, true));
  CImageFrame* f3 = pSet->GetFrame(3);
  ASSERT_TRUE(copy.CopyFrom(f3));
  EXPECT_FALSE(f3->IsDeferred());
  CImageFrame eager, eagerCopy;
  ASSERT_TRUE(eager.LoadFromData(items[2].bytes.data(), IMAGE_TYPE_PNG, (DWORD)items[2].bytes.size(), true, false));
  ASSERT_TRUE(eagerCopy.Create(7, 5, true, true));
  ASSERT_TRUE(eagerCopy.CopyFrom(&eager));
  EXPECT_EQ(Take(&copy).pixels, Take(&eagerCopy).pixels);
  eager.Term();
  eagerCopy.Term();
  // The colour key of the load holds even when the colour changes before the first use.
  const Snapshot keyed = Eager(items[4]);
  EXPECT_EQ(keyed.key, 0xFF00FF);
  ASSERT_TRUE(mgr.SetTransparentColor(0, 255, 0));
  EXPECT_EQ(Take(pSet->GetFrame(5)), keyed);
  copy.Term();
}

TEST_F(DeferredFrames, RestoreAndReloadBeforeAndAfterTheFirstUse) {
  // An opaque picture (in video memory) drawn once, a picture with alpha not yet.
  CImageFrame* drawn = pSet->GetFrame(2);
  ASSERT_TRUE(DrawOnce(drawn));
  ASSERT_FALSE(drawn->GetSurface()->IsInSystemMemory());
  CImageFrame* waiting = pSet->GetFrame(1);
  ASSERT_TRUE(waiting->IsDeferred());
  // A lost display: the decoded frame gets its pixels back, the waiting one stays waiting.
  const Snapshot before = Take(drawn);
  drawn->GetSurface()->Fill(0x5A5A5A);
  qwin::DDrawLoseAllSurfaces();
  EXPECT_EQ(mgr.RestoreImageSets(rez.GetRootDir(), "", "_"), 1);
  EXPECT_TRUE(waiting->IsDeferred());
  EXPECT_EQ(Take(drawn), before);
  // A mode switch: every surface gone; both frames take their size from the items again.
  ddm.Term(true);
  ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
  EXPECT_EQ(mgr.ReloadImageSets(rez.GetRootDir(), "", "_"), 1);
  EXPECT_TRUE(waiting->IsDeferred());
  EXPECT_TRUE(drawn->IsDeferred());
  EXPECT_EQ(drawn->GetWidth(), 6);
  EXPECT_EQ(drawn->GetHotY(), 3);
  const std::vector<Item> items = Items();
  EXPECT_EQ(Take(drawn), Eager(items[1]));
  EXPECT_EQ(Take(waiting), Eager(items[0]));
}

TEST_F(DeferredFrames, AnItemWhosePixelsDoNotDecodeDrawsNothingAndSaysSo) {
  // A header that does not read: no frame, as before.
  EXPECT_EQ(pSet->GetFrame(9), nullptr);
  CImageFrame* bad = pSet->GetFrame(8);
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->GetWidth(), 4);
  struct Lines : CQorLogSink {
    void Write(const char* s) override { text += s; }
    std::string text;
  } lines;
  QorSetDebugSink(&lines);
  EXPECT_FALSE(DrawOnce(bad));
  EXPECT_FALSE(DrawOnce(bad));
  EXPECT_EQ(bad->GetSurface(), nullptr);
  EXPECT_FALSE(bad->FlipVertical());
  CImageFrame copy;
  ASSERT_TRUE(copy.Create(4, 3, true, true));
  EXPECT_FALSE(copy.CopyFrom(bad));
  QorSetDebugSink(nullptr);
  EXPECT_EQ(lines.text, "ERROR - Can't decode image B_8: it stays empty\n");
  // Its size stays for layout; it is still there after a lost display.
  EXPECT_EQ(bad->GetWidth(), 4);
  EXPECT_EQ(bad->GetHeight(), 3);
  qwin::DDrawLoseAllSurfaces();
  EXPECT_EQ(mgr.RestoreImageSets(rez.GetRootDir(), "", "_"), 1);
  EXPECT_EQ(pSet->GetFrame(8), bad);
  copy.Term();
}

TEST_F(DeferredFrames, OnlyDrawnFramesGiveTheirPixelsBackWhenIdle) {
  const std::vector<Item> items = Items();
  CImageFrame* idle = pSet->GetFrame(1);
  CImageFrame* busy = pSet->GetFrame(2);
  CImageFrame* used = pSet->GetFrame(3);
  CImageFrame made;
  ASSERT_TRUE(made.Create(4, 4, true, false));
  ASSERT_TRUE(mgr.AddFrameOfSize(2, 2, "SET", 20, true) != nullptr);
  ASSERT_TRUE(DrawOnce(idle));
  ASSERT_TRUE(DrawOnce(busy));
  ASSERT_NE(used->GetSurface(), nullptr);  // handed out: the caller may draw into it
  for (int ms = 0; ms < 12000; ms += 17) {
    SetImageFrameElapsed(17);
    if (ms > 8000) {
      ASSERT_TRUE(DrawOnce(busy));
    }
  }
  EXPECT_EQ(mgr.ReleaseIdleFrames(10000), 1);
  EXPECT_TRUE(idle->IsDeferred());
  EXPECT_FALSE(busy->IsDeferred());
  EXPECT_FALSE(used->IsDeferred());
  EXPECT_NE(made.GetSurface(), nullptr);
  EXPECT_NE(pSet->GetFrame(20)->GetSurface(), nullptr);
  // Its size stays; drawn again, it has the pixels of its first load.
  EXPECT_EQ(idle->GetWidth(), 5);
  ASSERT_TRUE(DrawOnce(idle));
  EXPECT_EQ(Take(idle), Eager(items[0]));
  EXPECT_EQ(mgr.ReleaseIdleFrames(10000), 0);
  made.Term();
}

TEST_F(DeferredFrames, IdleFramesGiveTheirPixelsBackOnlyBeyondTheBudgetLongestIdleFirst) {
  const std::vector<Item> items = Items();
  // Drawn 30, 20 and 5 seconds ago.
  CImageFrame* oldest = pSet->GetFrame(1);
  CImageFrame* older = pSet->GetFrame(2);
  CImageFrame* recent = pSet->GetFrame(3);
  ASSERT_TRUE(DrawOnce(oldest));
  for (int ms = 0; ms < 10000; ms += 100) SetImageFrameElapsed(100);
  ASSERT_TRUE(DrawOnce(older));
  for (int ms = 0; ms < 15000; ms += 100) SetImageFrameElapsed(100);
  ASSERT_TRUE(DrawOnce(recent));
  for (int ms = 0; ms < 5000; ms += 100) SetImageFrameElapsed(100);
  size_t bytes[3] = {};
  DWORD idle[3] = {};
  CImageFrame* frames[3] = {oldest, older, recent};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frames[i]->GetReleasable(idle[i], bytes[i]));
  EXPECT_EQ(idle[0], 30000u);
  EXPECT_EQ(idle[2], 5000u);
  for (size_t b : bytes) EXPECT_GT(b, 0u);
  const size_t all = bytes[0] + bytes[1] + bytes[2];

  // Within the budget all keep their pixels, however long idle.
  EXPECT_EQ(mgr.ReleaseIdleFramesOver(all, 10000), 0);
  for (CImageFrame* f : frames) EXPECT_FALSE(f->IsDeferred());
  // One byte over: the longest idle goes, and that is enough.
  EXPECT_EQ(mgr.ReleaseIdleFramesOver(all - 1, 10000), 1);
  EXPECT_TRUE(oldest->IsDeferred());
  EXPECT_FALSE(older->IsDeferred());
  // No budget at all: a frame drawn within the idle time stays whatever it costs.
  EXPECT_EQ(mgr.ReleaseIdleFramesOver(0, 10000), 1);
  EXPECT_TRUE(older->IsDeferred());
  EXPECT_FALSE(recent->IsDeferred());
  // Drawn again, a released frame has the pixels of its first load.
  ASSERT_TRUE(DrawOnce(oldest));
  EXPECT_EQ(Take(oldest), Eager(items[0]));
}

TEST_F(DeferredFrames, AFrameReadOnceGivesItsPixelsBackOnlyWhenItHasThemFromItsItem) {
  const std::vector<Item> items = Items();
  CImageFrame* read = pSet->GetFrame(2);
  ASSERT_NE(read->GetSurface(), nullptr);
  ASSERT_TRUE(read->GiveBackPixels());
  EXPECT_TRUE(read->IsDeferred());
  EXPECT_EQ(read->GetWidth(), 6);
  EXPECT_FALSE(read->GiveBackPixels());  // none held
  EXPECT_EQ(Take(read), Eager(items[1]));
  EXPECT_EQ(mgr.ReleaseIdleFrames(0), 0);  // handed out again by Take: it stays
  CImageFrame made;
  ASSERT_TRUE(made.Create(4, 4, true, false));
  EXPECT_FALSE(made.GiveBackPixels());
  EXPECT_NE(made.GetSurface(), nullptr);
  made.Term();
}
