// DrawText into engine surfaces of every depth, and into kit images.
#include <cstdlib>

#include "TextTestUtil.h"
#include "tests/zuv32/libs/DDrawMgr/ddrawmgr_fixture.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"

namespace {

class TextSurfaceTest : public DDrawMgrFixture {
 protected:
  void SetUp() override {
    setenv("TESSARINE_BACKEND", "headless", 1);
    ASSERT_TRUE(m_text.Init(nullptr, nullptr, nullptr, false));
    ASSERT_NE(m_text.LoadFont(TESS_SANS_FONT, "Sans", false, 0, true, 0, 1700), nullptr);
  }
  bool DrawOn(CDirSurf* s, CQorImage* img = nullptr) {
    int l = 0, t = 0, r = 96, b = 32;
    return m_text.DrawText(img, nullptr, s, "Surf", &l, &t, &r, &b, "Sans", 0, 1300, RGB(255, 200, 40), 255, 1, 1,
                           RGB(0, 0, 255), 128, 0, 0x5, 0);
  }
  CQorText m_text;
};

TEST_F(TextSurfaceTest, EveryDepthMatchesTheMemoryTarget) {
  struct Case {
    int depth, layout;
    EQorTextPixelFormat format;
  } cases[] = {{32, 565, EQorTextPixelFormat::Bgrx32},
               {16, 565, EQorTextPixelFormat::Rgb565},
               {16, 555, EQorTextPixelFormat::Rgb555}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth * 1000 + c.layout);
    Open(c.depth, c.layout);
    CDirSurf* s = Surface(96, 32);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Fill(0));
    ASSERT_TRUE(DrawOn(s));
    MemPicture expected(96, 32, c.format);
    int l = 0, t = 0, r = 96, b = 32;
    ASSERT_TRUE(m_text.DrawTextToTarget(&expected.target, "Surf", &l, &t, &r, &b, "Sans", 0, 1300, RGB(255, 200, 40),
                                        255, 1, 1, RGB(0, 0, 255), 128, 0, 0x5, 0));
    int inked = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 96; ++x) {
        const uint32_t want =
            c.depth == 32 ? (uint32_t)(expected.bits[(y * 96 + x) * 4] | (expected.bits[(y * 96 + x) * 4 + 1] << 8) |
                                       (expected.bits[(y * 96 + x) * 4 + 2] << 16))
                          : (uint32_t)(expected.bits[(y * 96 + x) * 2] | (expected.bits[(y * 96 + x) * 2 + 1] << 8));
        ASSERT_EQ(Px(s, x, y) & (c.depth == 32 ? 0xFFFFFFu : 0xFFFFu), want) << x << "," << y;
        inked += want != 0;
      }
    EXPECT_GT(inked, 50);
    mgr.Term(true);
  }
}

TEST_F(TextSurfaceTest, ShadowCopyGetsTheTextToo) {
  Open(32, 565, true);
  CDirSurf* s = Surface(96, 32);
  ASSERT_TRUE(s->HasShadow());
  ASSERT_TRUE(s->Fill(0));
  ASSERT_TRUE(DrawOn(s));
  int differ = 0, inked = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 96; ++x) {
      differ += Px(s, x, y) != ShadowPx(s, x, y);
      inked += Px(s, x, y) != 0;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(inked, 50);
}

TEST_F(TextSurfaceTest, ImageAndSurfaceTogether) {
  Open(32);
  CDirSurf* s = Surface(96, 32);
  ASSERT_TRUE(s->Fill(0));
  CQorImage img;
  ASSERT_TRUE(img.Create(96, 32));
  ASSERT_TRUE(DrawOn(s, &img));
  // The kit image holds its rows bottom-up.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 96; ++x) {
      QorRGBA p = img.GetPixelColor(x, 31 - y);
      ASSERT_EQ(Px(s, x, y) & 0xFFFFFF, (uint32_t)(p.blue | (p.green << 8) | (p.red << 16))) << x << "," << y;
    }
}

}  // namespace
