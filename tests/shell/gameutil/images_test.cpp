/*
 * Draws tiny frames with known colours and reads single pixels back to check the blit, clipping,
 * alpha and hit-test helpers. The fixture starts each test with a blue 8 by 8 target and a 2 by 2
 * source that is green at its top left and the key colour elsewhere, so one pixel tells whether a
 * blit landed, was keyed out or was cut. The last test needs no surfaces and works on an image in
 * memory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/backend.h"
#include "platform/ddraw/ddraw.h"
#include "platform/imagekit/QorImage.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"

namespace {

// Rows are pitch bytes apart, which may be more than width * 4, so the offset is built from the
// pitch. The top byte is masked off to compare colour alone. A failed lock reads as black, and the
// coordinates are not checked against the frame.
DWORD Pixel(CImageFrame& f, int x, int y) {
  LONG pitch = 0;
  BYTE* b = f.GetSurface()->Lock(&pitch);
  DWORD v = 0;
  if (b) std::memcpy(&v, b + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4, 4);
  f.GetSurface()->Unlock();
  return v & 0xFFFFFF;
}

class FrameBlits : public ::testing::Test {
 protected:
  void SetUp() override {
    // The desktop depth is set before the manager and the frames are created, because Pixel reads
    // four bytes per pixel.
    qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, 32});
    ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
    ASSERT_TRUE(dst.Create(8, 8, false, true));
    ASSERT_TRUE(src.Create(2, 2, true, true));
    dst.GetSurface()->Fill(0x000000FF);
    src.GetSurface()->SetColorKey(0x00FF00FF);
    src.GetSurface()->Fill(0x00FF00FF);  // the colour key
    RECT one = {0, 0, 1, 1};
    src.GetSurface()->FillRect(&one, 0x0000FF00);
  }
  void TearDown() override {
    // The frames give up their surfaces before the manager they depend on is shut down.
    dst.Term();
    src.Term();
    ddm.Term(true);
  }
  CDirectDrawMgr ddm;
  CImageFrame dst, src;
};

TEST_F(FrameBlits, HotSpotPlacesTheSourceAndTheKeyIsHonoured) {
  ASSERT_EQ(src.GetHotX(), 1);  // a new frame's hot spot is its centre
  ASSERT_EQ(src.GetHotY(), 1);
  // The hot spot (1, 1) lands on (3, 3), so the source covers (2, 2) to (3, 3). This blit ignores
  // the key, which is why the key colour itself shows up at (3, 3).
  ASSERT_TRUE(BlitFrame(&dst, &src, 3, 3));
  EXPECT_EQ(Pixel(dst, 2, 2), 0x00FF00u);
  EXPECT_EQ(Pixel(dst, 3, 3), 0xFF00FFu);
  EXPECT_EQ(Pixel(dst, 4, 4), 0x0000FFu);
  ASSERT_TRUE(BlitFrameKeyed(&dst, &src, 6, 6));
  EXPECT_EQ(Pixel(dst, 5, 5), 0x00FF00u);
  EXPECT_EQ(Pixel(dst, 6, 6), 0x0000FFu);  // keyed out
  RECT to = {0, 6, 1, 7}, from = {0, 0, 1, 1};
  ASSERT_TRUE(BlitFrameRect(&dst, to, &src, from));
  EXPECT_EQ(Pixel(dst, 0, 6), 0x00FF00u);
  EXPECT_FALSE(BlitFrame(nullptr, &src, 0, 0));
  // A frame that was not created has no surface to draw from.
  CImageFrame empty;
  EXPECT_FALSE(BlitFrame(&dst, &empty, 0, 0));
}

// A source hanging over the destination's edge draws the part inside it
// (the whole blit would be refused); one wholly outside draws nothing.
TEST_F(FrameBlits, ClippedBlitsDrawWhatLiesInsideTheDestination) {
  // The green pixel is the source's top left: at (-1, -1) it is cut off, at (7, 7) it is in.
  EXPECT_FALSE(BlitFrameKeyed(&dst, &src, 8, 8)) << "the plain blit refuses an overhang";
  // Drawn at (8, 8), the source starts at (7, 7) and sticks out by one column and one row, leaving
  // just its green pixel inside.
  ASSERT_TRUE(BlitFrameKeyedClipped(&dst, &src, 8, 8));
  EXPECT_EQ(Pixel(dst, 7, 7), 0x00FF00u);
  RECT to = {-1, 3, 1, 5}, from = {0, 0, 2, 2};
  ASSERT_TRUE(BlitFrameRectClipped(&dst, to, &src, from));
  EXPECT_EQ(Pixel(dst, 0, 3), 0xFF00FFu) << "the source's second column lands in column 0";
  // Drawing nothing because all of it lies outside still counts as success.
  EXPECT_TRUE(BlitFrameKeyedClipped(&dst, &src, 40, 40));
  const struct {
    RECT dst, src;
    bool left;
    RECT wantDst, wantSrc;
  } cases[] = {
      {{2, 2, 4, 4}, {0, 0, 2, 2}, true, {2, 2, 4, 4}, {0, 0, 2, 2}},
      {{-3, -1, 5, 9}, {10, 10, 18, 20}, true, {0, 0, 5, 8}, {13, 11, 18, 19}},
      {{6, 6, 10, 12}, {0, 0, 4, 6}, true, {6, 6, 8, 8}, {0, 0, 2, 2}},
      {{8, 0, 10, 2}, {0, 0, 2, 2}, false, {8, 0, 8, 2}, {0, 0, 0, 2}},
  };
  // Clipping moves both rectangles by the same amount, which keeps the scale at one to one. In the
  // second row 3 columns go at the left and 1 row each at top and bottom, so the source {10, 10,
  // 18, 20} shrinks to {13, 11, 18, 19}. A target that starts at column 8 is left with no width
  // and gives false.
  for (const auto& c : cases) {
    RECT d = c.dst, r = c.src;
    EXPECT_EQ(ClipBlitRects(d, r, 8, 8), c.left) << c.dst.left << "," << c.dst.top;
    EXPECT_TRUE(d.left == c.wantDst.left && d.top == c.wantDst.top && d.right == c.wantDst.right &&
                d.bottom == c.wantDst.bottom)
        << c.dst.left << "," << c.dst.top;
    EXPECT_TRUE(r.left == c.wantSrc.left && r.top == c.wantSrc.top && r.right == c.wantSrc.right &&
                r.bottom == c.wantSrc.bottom)
        << c.dst.left << "," << c.dst.top;
  }
}

TEST_F(FrameBlits, AlphaCopyNeedsTheSameSize) {
  CImageFrame other;
  ASSERT_TRUE(other.Create(8, 8, false, true));
  EXPECT_FALSE(CopyFrameAlpha(&dst, &src, true, false));
  // With copying switched off, a source without a mask is no error.
  EXPECT_TRUE(CopyFrameAlpha(&dst, &other, false, false));
  EXPECT_FALSE(CopyFrameAlpha(&dst, &other, true, false));  // no alpha to copy
  ASSERT_TRUE(other.GetSurface()->CreateAlphaMask(7));
  // Entry 9 is column 1 of row 1 in a mask 8 wide, set apart from the 7 that fills the rest.
  other.GetSurface()->GetAlphaMask()[9] = 200;
  ASSERT_TRUE(CopyFrameAlpha(&dst, &other, true, true));
  EXPECT_EQ(dst.GetSurface()->GetAlphaMask()[9], 200);
  EXPECT_EQ(dst.GetSurface()->GetAlphaMask()[0], 7);
  // Without copying but with the last flag set, the target's mask turns opaque, so the 200 from
  // the previous call is gone.
  ASSERT_TRUE(CopyFrameAlpha(&dst, &other, false, true));
  EXPECT_EQ(dst.GetSurface()->GetAlphaMask()[9], 255);
  other.Term();
}

TEST_F(FrameBlits, SpriteHitTestUsesTheImageFramesHotSpot) {
  CSprite s;
  s.m_nX = 10;
  s.m_nY = 10;
  s.m_pFrame = &src;
  // A 2 by 2 frame with its hot spot at (10, 10) covers 9 to 10 on both axes. The margin of 1 in
  // the last check widens that to 8 to 11.
  EXPECT_TRUE(SpriteHitTest(&s, 9, 9, 0, 0));
  EXPECT_TRUE(SpriteHitTest(&s, 10, 10, 0, 0));
  EXPECT_FALSE(SpriteHitTest(&s, 11, 10, 0, 0));
  EXPECT_TRUE(SpriteHitTest(&s, 8, 11, 1, 1));
}

TEST(AlphaFromColour, RangesRowsAndColumns) {
  CQorImage img;
  ASSERT_TRUE(img.Create(4, 4));
  // Without an alpha channel there is nowhere to write, so the call fails until AlphaCreate has
  // run.
  EXPECT_FALSE(SetAlphaFromColourRange(&img, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 255, 255, 255, 0, 0, 3, 0));
  ASSERT_TRUE(img.AlphaCreate());
  img.Fill(QorMakeRGBA(90, 150, 210));
  img.SetPixelColor(0, 0, QorMakeRGBA(255, 255, 255));
  // A divisor of zero is refused, even for one channel.
  EXPECT_FALSE(SetAlphaFromColourRange(&img, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 255, 255, 255, 0, 0, 3, 0));
  // Columns 1..99 (cut to 3), one row spared at the bottom and one at the top,
  // red only up to 100.
  ASSERT_TRUE(SetAlphaFromColourRange(&img, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 100, 255, 255, 1, 1, 99, 1));
  // The channels' results are averaged. Row 0 is the bottom row of this image, as the spared rows
  // below show.
  EXPECT_EQ(img.AlphaGet(1, 1), 150);  // (90 + 150 + 210) / 3
  EXPECT_EQ(img.AlphaGet(3, 2), 150);
  EXPECT_EQ(img.AlphaGet(0, 1), 255);  // outside the columns
  EXPECT_EQ(img.AlphaGet(1, 0), 255);  // a spared bottom row
  EXPECT_EQ(img.AlphaGet(1, 3), 255);  // a spared top row
  // Multipliers, offsets and divisors, clamped to 255.
  ASSERT_TRUE(SetAlphaFromColourRange(&img, 4, 4, 4, 10, 10, 10, 1, 2, 3, 0, 0, 0, 255, 255, 255, 0, 0, 3, 0));
  EXPECT_EQ(img.AlphaGet(2, 2), 255);
  // Red counts as -90 and the others as 0, so the average is negative and is held at 0.
  ASSERT_TRUE(SetAlphaFromColourRange(&img, -1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 255, 255, 255, 0, 0, 3, 0));
  EXPECT_EQ(img.AlphaGet(2, 2), 0);
  EXPECT_FALSE(SetAlphaFromColourRange(nullptr, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 255, 255, 255, 0, 0, 3, 0));
}

}  // namespace
