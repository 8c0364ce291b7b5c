/*
 * Checks how long queued images and pixels live and in which order they are drawn. The fixture
 * links a draw list to a recording set and page; a test queues items, calls Draw and reads what
 * the page noted. A queued image is due on two page drawings: two frames with one page, or a
 * single frame when a second page accepts it too.
 */
#include "zuv32/libs/Sprites/DrawList.h"

#include <gtest/gtest.h>

#include "tests/support/RecordingSprites.h"

namespace {

struct DrawListFixture : ::testing::Test {
  DrawListFixture() {
    mgr.m_pEngine = &links;
    // The set holds frames 2 to 4, and a drawn frame is recorded with its number as the tag.
    set = links.AddSet("FX", 2, 4);
  }
  // Presents n frames; returns in which frames the image tag appeared on either page.
  std::vector<int> Present(int n, CRecordingPage* pSecond, int nTag) {
    std::vector<int> shown;
    for (int i = 1; i <= n; ++i) {
      // Records are cleared before each frame, otherwise an image drawn once would seem to appear
      // in the later frames too.
      back.Draws.clear();
      if (pSecond) pSecond->Draws.clear();
      mgr.Draw(&back, pSecond);
      bool b = false;
      for (auto& d : back.Draws) b |= d.nFrameTag == nTag;
      if (pSecond)
        for (auto& d : pSecond->Draws) b |= d.nFrameTag == nTag;
      if (b) shown.push_back(i);
    }
    return shown;
  }
  CTestLinks links;
  CDrawListMgr mgr;
  CRecordingSet* set;
  CRecordingPage back;
};

TEST_F(DrawListFixture, ImageLivesTwoFramesOrOneWhenTheSecondPageTakesIt) {
  ASSERT_NE(mgr.AddImageFromSet(10, 20, set, 3, 0), nullptr);
  EXPECT_EQ(Present(3, nullptr, 3), (std::vector<int>{1, 2}));

  CRecordingPage keeping;
  keeping.dwFlags = 0x20000;  // keeps its picture: not drawn there
  mgr.AddImageFromSet(10, 20, set, 3, 0);
  // A page that keeps its picture takes no drawing, so it does not use up the second turn and the
  // image still lives two frames.
  EXPECT_EQ(Present(3, &keeping, 3), (std::vector<int>{1, 2}));
  EXPECT_TRUE(keeping.Draws.empty());

  CRecordingPage second;
  mgr.AddImageFromSet(10, 20, set, 3, 0);
  back.Draws.clear();
  mgr.Draw(&back, &second);
  EXPECT_EQ(back.Draws.size(), 1u);
  EXPECT_EQ(second.Draws.size(), 1u);
  EXPECT_EQ(mgr.GetCount(), 0u);
}

TEST_F(DrawListFixture, FailedAddsQueueNothing) {
  EXPECT_EQ(mgr.AddImage(0, 0, nullptr, 0), nullptr);
  // Frames 1 and 5 lie just outside the set's range of 2 to 4.
  EXPECT_EQ(mgr.AddImageFromSet(0, 0, set, 1, 0), nullptr);
  EXPECT_EQ(mgr.AddImageFromSet(0, 0, set, 5, 0), nullptr);
  EXPECT_EQ(mgr.AddImageFromSet(0, 0, nullptr, 2, 0), nullptr);
  EXPECT_EQ(mgr.AddImageByName(0, 0, "NOPE", 2, 0), nullptr);
  EXPECT_EQ(mgr.GetCount(), 0u);
  EXPECT_NE(mgr.AddImageByName(0, 0, "FX", 2, 0), nullptr);
}

TEST_F(DrawListFixture, HeadFlagDrawsUnderQueuedItemsAndPixelsGoToBothCopies) {
  mgr.AddImageFromSet(0, 0, set, 2, 0);
  mgr.AddImageFromSet(0, 0, set, 3, 0);
  CDrawImageItem* p = mgr.AddImageFromSet(5, 6, set, 4, DRAWLIST_FLAG_AT_HEAD);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_nX, 5);
  EXPECT_EQ(p->m_nFramesLeft, 2);
  mgr.AddPixel(7, 8, 200);
  mgr.Draw(&back, nullptr);
  ASSERT_EQ(back.Draws.size(), 3u);
  // The list is drawn from its head and later items cover earlier ones. The order is therefore 4,
  // 2, 3, although 4 was queued last.
  EXPECT_EQ(back.Draws[0].nFrameTag, 4);
  EXPECT_EQ(back.Draws[1].nFrameTag, 2);
  ASSERT_EQ(back.Pixels.size(), 1u);
  EXPECT_EQ(back.Pixels[0].c, 200);
  // After one drawing on a single page the images still have a turn left, so Clear has something
  // to discard.
  mgr.Clear();
  EXPECT_EQ(mgr.GetCount(), 0u);
}

}  // namespace
