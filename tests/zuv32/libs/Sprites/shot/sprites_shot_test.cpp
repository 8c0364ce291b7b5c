// A headless picture of the sprite system drawing through real image frames:
// overlapping sprites at several z, a translucent one, a mirrored one and a
// number sprite counting up. Written as a PNG for a look and checked by pixel.
// And drawing only what changed against whole draws, frame by frame.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/ddraw/regions.h"
#include "tests/support/Shot.h"
#include "tests/support/SpriteEngine.h"
#include "tests/support/SurfacePage.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ChangedDraw.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Sprites/SpriteNum.h"

namespace {

class CShotLinks : public CEngineLinks {
 public:
  CSpriteFrameSet* FindFrameSet(const std::string& s) const override { return pImages->FindSet(s.c_str()); }
  CImageMgr* pImages = nullptr;
};

class CShotPage : public CImagePage {
 public:
  explicit CShotPage(CDirSurf* s) : m_pSurf(s) {}
  CDirSurf* GetPageSurface() const override { return m_pSurf; }
  bool HasSurface() const override { return m_pSurf != nullptr; }
  void PutColourByte(int, int, BYTE) override {}
  bool CopyRect(CSpritePage*, const RECT&) override { return false; }

 private:
  CDirSurf* m_pSurf;
};

int Idle(CSprite*) { return 0; }

// Seven segments per digit, 10 x 16 pixels.
void DrawDigit(CDirSurf* s, int nDigit, DWORD colour) {
  static const uint8_t kSegs[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const RECT seg[7] = {{2, 0, 8, 2},  {8, 1, 10, 8}, {8, 8, 10, 15}, {2, 14, 8, 16},
                       {0, 8, 2, 15}, {0, 1, 2, 8},  {2, 7, 8, 9}};
  s->Fill(0xFF00FF);
  for (int i = 0; i < 7; ++i)
    if (kSegs[nDigit] & (1 << i)) s->FillRect(&seg[i], colour);
}

using testpage::ReadPixel;

// Whole surfaces equal, row by row.
bool SamePixels(CDirSurf* a, CDirSurf* b) {
  LONG pa = 0, pb = 0;
  const BYTE* x = a->Lock(&pa);
  const BYTE* y = b->Lock(&pb);
  bool same = x && y;
  for (int row = 0; same && row < a->GetHeight(); ++row)
    same = std::memcmp(x + row * pa, y + row * pb, static_cast<size_t>(a->GetBytesPerRow())) == 0;
  a->Unlock(nullptr);
  b->Unlock(nullptr);
  return same;
}

struct Step {
  const char* what;
  int change;
};
enum { kNothing, kMove, kFrame, kTranslucency, kHide, kShowAndMirror, kBackground, kFramePixels };

// A half-transparent box, so that a second blend over it would show.
void AddHalfTransparentBox(CImageMgr& images, int nFrame, int w, int h, DWORD colour) {
  CImageFrame* f = images.AddFrameOfSize(w, h, "BOXES", nFrame, true);
  ASSERT_NE(f, nullptr);
  f->GetSurface()->Fill(colour);
  ASSERT_TRUE(f->GetSurface()->CreateAlphaMask(128));
}

class SpritesShot : public ::testing::Test, public TestSpriteEngine<CShotLinks> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testpage::StartImages(ddm, images, &links));
    ASSERT_TRUE(images.SetTransparentColor(255, 0, 255));
    links.pImages = &images;
    logics.RegisterLogic(Idle, "Idle", 0);
    CSpriteNum::SetMainEngine(&links);
  }
  void TearDown() override {
    mgr.Clear();
    CSpriteNum::SetMainEngine(nullptr);
    images.Term();
    ddm.Term(true);
  }
  CSprite* Box(int z, int x, int y, int nFrame) {
    CSprite* p = mgr.CreateSpriteByLogicName(z, x, y, z, "Idle", 0);
    p->SetImage("BOXES", nFrame);
    return p;
  }
  CDirectDrawMgr ddm;
  CImageMgr images;
};

TEST_F(SpritesShot, OverlapTranslucencyMirrorAndCounter) {
  const DWORD kColours[4] = {0xD03030, 0x30B040, 0x3050E0, 0xF0F0F0};
  for (int i = 0; i < 3; ++i) {
    CImageFrame* f = images.AddFrameOfSize(60, 40, "BOXES", i, true);
    ASSERT_NE(f, nullptr);
    f->GetSurface()->Fill(kColours[i]);
  }
  // An arrow-like frame: left half white, right half blue, to see the mirror.
  CImageFrame* arrow = images.AddFrameOfSize(40, 20, "BOXES", 3, true);
  ASSERT_NE(arrow, nullptr);
  arrow->GetSurface()->Fill(kColours[3]);
  RECT right = {20, 0, 40, 20};
  arrow->GetSurface()->FillRect(&right, kColours[2]);
  for (int d = 0; d <= 9; ++d) {
    CImageFrame* f = images.AddFrameOfSize(10, 16, "DIGITS", d, true);
    ASSERT_NE(f, nullptr);
    DrawDigit(f->GetSurface(), d, 0xFFE040);
  }
  for (int d = 10; d <= 12; ++d) images.AddFrameOfSize(10, 16, "DIGITS", d, true)->GetSurface()->Fill(0xFF00FF);

  // Created out of z order on purpose.
  Box(3, 120, 80, 2);
  Box(1, 80, 60, 0);
  CSprite* mid = Box(2, 100, 70, 1);
  mid->m_dwDrawFlags |= DRAW_FLAG_TRANSLUCENT;
  mid->m_nTranslucency = 128;
  CSprite* plain = Box(4, 60, 150, 3);
  CSprite* mirrored = Box(5, 140, 150, 3);
  mirrored->m_dwDrawFlags |= DRAW_FLAG_MIRROR_LR;
  CSpriteNum* counter = CSpriteNum::Create(9, 0, "DIGITS", 230, 30, 10, 0, 2, NUM_FLAG_RIGHT);
  ASSERT_NE(counter, nullptr);

  CDirSurf* back = ddm.CreateSysMemSurface(320, 200, 32, 0, -1);
  ASSERT_NE(back, nullptr);
  CShotPage page(back);
  for (int nFrame = 0; nFrame <= 125; ++nFrame) {
    counter->SetValue(nFrame);
    mgr.Update(false);
    back->Fill(0x202020);
    mgr.Draw(&page);
  }

  // Lowest z under, highest on top: the red box only where nothing covers it.
  EXPECT_EQ(ReadPixel(back, 55, 45), kColours[0]);
  EXPECT_EQ(ReadPixel(back, 140, 90), kColours[2]);
  // The translucent green over red is a mix of both.
  const DWORD mix = ReadPixel(back, 80, 60);
  EXPECT_NE(mix, kColours[1]);
  EXPECT_NE(mix, kColours[0]);
  EXPECT_GT((mix >> 8) & 0xFF, 0x30u);
  EXPECT_GT((mix >> 16) & 0xFF, 0x30u);
  // The mirrored arrow has its blue half on the left.
  EXPECT_EQ(ReadPixel(back, plain->m_nX - 15, 150), kColours[3]);
  EXPECT_EQ(ReadPixel(back, mirrored->m_nX - 15, 150), kColours[2]);
  EXPECT_EQ(ReadPixel(back, mirrored->m_nX + 15, 150), kColours[3]);
  // The counter shows 125 (its last frame), the 5 standing at x.
  EXPECT_EQ(counter->MakeText(), "125");
  EXPECT_FALSE(counter->GetChildren()[2]->IsHidden());
  EXPECT_EQ(counter->GetChildren()[2]->m_nX, 230);
  EXPECT_EQ(ReadPixel(back, 230, 23), 0xFFE040u);  // the 5's top segment

  WriteSurfaceShot(back, 320, 200, "sprites.png");  // for a person to look at; no test compares it
  ddm.DeleteSurface(back);
}

// Drawing only what changed gives, frame after frame, the page that a whole
// draw over the background restored at the last flip gives, whatever changes
// between frames: a sprite moving, its frame, its translucency, hiding,
// mirroring, the background or a frame's pixels; and a frame in which nothing
// changed writes nothing.
TEST_F(SpritesShot, ChangedDrawIsTheWholeDrawEveryFrameAndAStillOneWritesNothing) {
  AddHalfTransparentBox(images, 0, 70, 50, 0xD03030);
  AddHalfTransparentBox(images, 1, 40, 90, 0x30B040);
  AddHalfTransparentBox(images, 2, 90, 30, 0x3050E0);
  CSprite* a = Box(1, 40, 40, 0);
  CSprite* b = Box(2, 80, 60, 1);
  CSprite* c = Box(3, 60, 100, 2);
  c->m_dwDrawFlags |= DRAW_FLAG_TRANSLUCENT;
  c->m_nTranslucency = 60;
  Box(4, 200, 20, 0);  // stays where it is throughout

  CDirSurf* work = ddm.CreateSysMemSurface(320, 200, 32, 0, -1);
  CDirSurf* back = ddm.CreateSysMemSurface(320, 200, 32, 0, -1);
  CDirSurf* whole = ddm.CreateSysMemSurface(320, 200, 32, 0, -1);
  ASSERT_TRUE(work && back && whole);
  work->Fill(0x405060);
  const RECT band = {0, 90, 320, 120};
  work->FillRect(&band, 0x706050);
  ASSERT_EQ(back->BltFast(0, 0, work, nullptr, DDBLTFAST_WAIT), DD_OK);
  ASSERT_EQ(whole->BltFast(0, 0, work, nullptr, DDBLTFAST_WAIT), DD_OK);
  testpage::SurfacePage page(back), wholePage(whole);

  const Step kSteps[] = {{"first", kNothing},
                         {"still", kNothing},
                         {"still again", kNothing},
                         {"a moves one pixel", kMove},
                         {"still after the move", kNothing},
                         {"b takes another frame", kFrame},
                         {"c's translucency", kTranslucency},
                         {"a hidden", kHide},
                         {"a shown, b mirrored", kShowAndMirror},
                         {"still after the mirror", kNothing},
                         {"the background under b", kBackground},
                         {"still after the background", kNothing},
                         {"the pixels of c's frame", kFramePixels},
                         {"still at the end", kNothing},
                         {"still at the very end", kNothing}};
  int still = -1;  // frames in a row without a change: the first two fill the record
  for (const Step& s : kSteps) {
    switch (s.change) {
      case kMove: a->m_nX += 1; break;
      case kFrame: b->SetImage("BOXES", 2); break;
      case kTranslucency: c->m_nTranslucency = 140; break;
      case kHide: a->SetHidden(true); break;
      case kShowAndMirror:
        a->SetHidden(false);
        b->m_dwDrawFlags |= DRAW_FLAG_MIRROR_LR;
        break;
      case kBackground: {
        const RECT r = {90, 70, 130, 80};
        work->FillRect(&r, 0xE0E0E0);
        break;
      }
      case kFramePixels: images.FindSet("BOXES")->GetFrame(2)->GetSurface()->Fill(0x20C0C0); break;
      default: break;
    }
    mgr.Draw(&wholePage);
    const uint64_t before = back->GetSurface()->LastWriteStamp();
    DrawChangedSprites(mgr, page, *work);
    EXPECT_TRUE(SamePixels(back, whole)) << s.what;
    still = s.change == kNothing ? still + 1 : 0;
    if (still >= 2) {
      EXPECT_EQ(back->GetSurface()->LastWriteStamp(), before) << s.what << ": nothing to draw";
    }
    // As at a flip: the whole restore at once, the other put off.
    ASSERT_EQ(whole->BltFast(0, 0, work, nullptr, DDBLTFAST_WAIT), DD_OK);
    ASSERT_TRUE(back->PutOffCopyFrom(work));
  }
  ddm.DeleteSurface(whole);
  ddm.DeleteSurface(back);
  ddm.DeleteSurface(work);
}

// A picture whose clip grows by a pixel (a progress bar) changes only the
// tile its edge is in: the other tiles it covers keep their pixels, and the
// page is still the whole draw.
TEST_F(SpritesShot, AClipGrowingByAPixelRedrawsOnlyTheTileAtItsEdge) {
  AddHalfTransparentBox(images, 0, 100, 20, 0xD03030);
  CSprite* bar = Box(1, 60, 20, 0);  // 10 .. 109 across, 10 .. 29 down
  bar->m_rcClip = {0, 0, 99, 199};
  CDirSurf* work = ddm.CreateSysMemSurface(320, 200, 32, 0, -1);
  CDirSurf* back = ddm.CreateSysMemSurface(320, 200, 32, 0, -1);
  CDirSurf* whole = ddm.CreateSysMemSurface(320, 200, 32, 0, -1);
  ASSERT_TRUE(work && back && whole);
  work->Fill(0x405060);
  ASSERT_EQ(back->BltFast(0, 0, work, nullptr, DDBLTFAST_WAIT), DD_OK);
  testpage::SurfacePage page(back), wholePage(whole);
  for (int frame = 0; frame < 4; ++frame) {
    if (frame == 3) bar->m_rcClip.right = 100;
    ASSERT_EQ(whole->BltFast(0, 0, work, nullptr, DDBLTFAST_WAIT), DD_OK);
    mgr.Draw(&wholePage);
    const uint64_t before = qwin::CurrentChangeStamp();
    DrawChangedSprites(mgr, page, *work);
    EXPECT_TRUE(SamePixels(back, whole)) << "frame " << frame;
    if (frame == 3) {
      qwin::TileMask written, expected;
      written.Reset(320, 200);
      expected.Reset(320, 200);
      back->AddChangesSince(before, written);
      expected.Set(3, 0);  // x 96 .. 127, y 0 .. 31
      std::vector<RECT> got, want;
      written.ToRects(got);
      expected.ToRects(want);
      ASSERT_EQ(got.size(), want.size());
      EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(RECT)), 0);
    }
    ASSERT_TRUE(back->PutOffCopyFrom(work));
  }
  ddm.DeleteSurface(whole);
  ddm.DeleteSurface(back);
  ddm.DeleteSurface(work);
}

}  // namespace
