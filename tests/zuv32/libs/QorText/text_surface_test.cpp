// DrawText into engine surfaces of every depth, and into kit images.
#include <cstdlib>

#include "TextTestUtil.h"
#include "platform/core/backend.h"
#include "platform/core/backend_impl.h"
#include "platform/core/winapi.h"
#include "tests/zuv32/libs/DDrawMgr/ddrawmgr_fixture.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"

namespace {

class TextSurfaceTest : public DDrawMgrFixture {
 protected:
  void SetUp() override {
    // The variable is set before a test opens anything, so the display backend is chosen as
    // headless and no real screen is needed.
    setenv("TESSARINE_BACKEND", "headless", 1);
    ASSERT_TRUE(m_text.Init(nullptr, nullptr, nullptr, false));
    ASSERT_NE(m_text.LoadFont(TESS_SANS_FONT, "Sans", false, 0, true, 0, 1700), nullptr);
  }
  // The text arguments must stay the same as in the DrawTextToTarget calls below, which produce
  // the expected pictures; changing a size, colour or offset in one place only makes the
  // comparisons fail. The edges are locals because the call takes pointers to them.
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
    // Zero is also the background of the memory picture, and blending mixes with what is there, so
    // both must start equal.
    ASSERT_TRUE(s->Fill(0));
    ASSERT_TRUE(DrawOn(s));
    MemPicture expected(96, 32, c.format);
    int l = 0, t = 0, r = 96, b = 32;
    ASSERT_TRUE(m_text.DrawTextToTarget(&expected.target, "Surf", &l, &t, &r, &b, "Sans", 0, 1300, RGB(255, 200, 40),
                                        255, 1, 1, RGB(0, 0, 255), 128, 0, 0x5, 0));
    int inked = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 96; ++x) {
        // The expected pixel is put together from bytes, lowest first. In 32 bits, pixel (5, 2)
        // starts at byte (2 x 96 + 5) x 4 = 788 and its three bytes are blue, green and red; in 16
        // bits it starts at byte 394.
        const uint32_t want =
            c.depth == 32 ? (uint32_t)(expected.bits[(y * 96 + x) * 4] | (expected.bits[(y * 96 + x) * 4 + 1] << 8) |
                                       (expected.bits[(y * 96 + x) * 4 + 2] << 16))
                          : (uint32_t)(expected.bits[(y * 96 + x) * 2] | (expected.bits[(y * 96 + x) * 2 + 1] << 8));
        // The mask leaves out the bits that carry no colour: the top byte in 32 bits, and what
        // lies above the 16-bit pixel otherwise.
        ASSERT_EQ(Px(s, x, y) & (c.depth == 32 ? 0xFFFFFFu : 0xFFFFu), want) << x << "," << y;
        inked += want != 0;
      }
    // Without this the test would also pass if both pictures stayed blank.
    EXPECT_GT(inked, 50);
    // The manager is shut down so the next case can open it with another depth.
    mgr.Term(true);
  }
}

TEST_F(TextSurfaceTest, ShadowCopyGetsTheTextToo) {
  Open(32, 565, true);
  CDirSurf* s = Surface(96, 32);
  ASSERT_TRUE(s->Fill(0));
  // The shadow here is a second copy of the surface, not the drop shadow of the text. It is made
  // before the draw, so the text has to be written to both.
  ASSERT_TRUE(s->MakeDueShadow());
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
  // One call serves both destinations. The image is not filled here, so the comparison also needs
  // Create to give black pixels.
  ASSERT_TRUE(DrawOn(s, &img));
  // The kit image holds its rows bottom-up.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 96; ++x) {
      // Surface row 0 is the top, which is row 31 of the image.
      QorRGBA p = img.GetPixelColor(x, 31 - y);
      ASSERT_EQ(Px(s, x, y) & 0xFFFFFF, (uint32_t)(p.blue | (p.green << 8) | (p.red << 16))) << x << "," << y;
    }
}

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(TextSurfaceTest, AWindowsDeviceContextTakesTheTextOnItsPicture) {
  // Windows and shown frames are shared by the whole process, so state left by an earlier test is
  // removed first and this test's own at the end.
  qwin::ResetWindowSystem();
  WNDCLASS wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "TextDcClass";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND hwnd = CreateWindowEx(0, "TextDcClass", "T", WS_POPUP, 0, 0, 96, 32, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  HDC dc = GetDC(hwnd);
  ASSERT_NE(dc, nullptr);
  auto draw = [&] {
    int l = 0, t = 0, r = 96, b = 32;
    return m_text.DrawText(nullptr, dc, nullptr, "Surf", &l, &t, &r, &b, "Sans", 0, 1300, RGB(255, 200, 40), 255, 1, 1,
                           RGB(0, 0, 255), 128, 0, 0x5, 0);
  };
  // A window that shows nothing yet has no pixels to draw on.
  EXPECT_TRUE(draw());
  // Drawing still reports success: a missing picture is not an error, and the invalid colour shows
  // that there was nothing to write to.
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
  // The window shows a grey picture; the text lands on it as on a memory picture.
  std::vector<uint32_t> grey(96 * 32, 0x404040);
  qwin::FrameImage f;
  f.pixels = grey.data();
  // The pitch is in bytes: 96 pixels of 4 bytes make 384.
  f.width = 96, f.height = 32, f.pitch = 96 * 4, f.bitsPerPixel = 32;
  f.rMask = 0xFF0000, f.gMask = 0x00FF00, f.bMask = 0x0000FF;
  qwin::PresentFrame(hwnd, f);
  ASSERT_TRUE(draw());
  MemPicture expected(96, 32, EQorTextPixelFormat::Bgrx32, 0x40);
  int l = 0, t = 0, r = 96, b = 32;
  ASSERT_TRUE(m_text.DrawTextToTarget(&expected.target, "Surf", &l, &t, &r, &b, "Sans", 0, 1300, RGB(255, 200, 40), 255,
                                      1, 1, RGB(0, 0, 255), 128, 0, 0x5, 0));
  // The stored frame is examined after the draw, because the text must reach what the window shows
  // as well as what GetPixel returns.
  const qwin::detail::StoredFrame* shown = qwin::detail::LastFrame();
  ASSERT_NE(shown, nullptr);
  int inked = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 96; ++x) {
      const COLORREF want = expected.At(x, y);
      ASSERT_EQ(GetPixel(dc, x, y), want) << x << "," << y;
      const uint32_t rgb = shown->pixels[y * 96 + x];
      // The frame holds red in the high byte and COLORREF in the low one, so the channels are
      // swapped: RGB(255, 200, 40) is 0xFFC828 in the frame and 0x28C8FF as a COLORREF.
      ASSERT_EQ(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF), want) << "shown " << x << "," << y;
      inked += want != RGB(0x40, 0x40, 0x40);
    }
  EXPECT_GT(inked, 50);
  // The text went into the window's own copy, so the caller's buffer still has its grey.
  EXPECT_EQ(grey[0], 0x404040u) << "the frame's own memory is not drawn on";
  ReleaseDC(hwnd, dc);
  qwin::ResetWindowSystem();
}

}  // namespace
