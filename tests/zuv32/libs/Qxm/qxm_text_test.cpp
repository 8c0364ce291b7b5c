// The text commands: per-text settings of the language file, raw text, a
// picture in place of a text and the shrinking of the font to fit.
#include "tests/zuv32/libs/Qxm/QxmTestUtil.h"
#include "zuv32/libs/Qxm/QxmRunner.h"

using qxmtest::At;
using qxmtest::Grid;
using qxmtest::QxmTest;
using qxmtest::Rgb;

namespace {

const char kInfo[] =
    "[text_defaults]\n"
    "scale_font_to_fit_rect_enabled=true\n"
    "scale_font_to_fit_rect_min_font_size=320\n"
    "[text]\n"
    "id=HELLO\nval=Hi\nfont_color_red=255\nfont_color_green=0\nfont_color_blue=0\nfont_opacity=255\n"
    "xmin_abs=2\nymin_rel=1\nhoriz_center=LEFT\nvert_center=TOP\n"
    "[text]\n"
    "id=PLAIN\nval=Plain\nscale_font_to_fit_rect_enabled=false\n"
    "[text]\n"
    "id=LONG\nval=A rather long caption\n"
    "[text]\n"
    "id=BORDER\nval=Caption words\nscale_font_to_fit_rect_left_border=640\n"
    "[text]\n"
    "id=STUCK\nval=A rather long caption\nscale_font_to_fit_rect_increment=0\n"
    "[text]\n"
    "id=PIC\nimage=IMG/GRID4.PNG\nhoriz_center=RIGHT\nvert_center=BOTTOM\nimage_adj_x=-1\n"
    "[text]\n"
    "id=PICMID\nimage=IMG/GRID4.PNG\n";

struct Box {
  long left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

// The box of every pixel that differs from the background colour.
Box Ink(const CQorImage& img, QorRGBA background) {
  Box b;
  for (long y = 0; y < img.GetHeight(); ++y)
    for (long x = 0; x < img.GetWidth(); ++x) {
      if (Rgb(At(img, x, y)) == Rgb(background)) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  return b;
}

class QxmTextTest : public QxmTest {
 protected:
  void SetUp() override {
    QxmTest::SetUp();
    InitText(kInfo);
  }
  // The same text drawn straight by the text system.
  CQorImage Reference(long w, long h, const char* text, RECT rc, int size, COLORREF colour, int opacity, DWORD flags,
                      int shadowX = 0, int shadowY = 0, COLORREF shadow = 0, int shadowOpacity = 127, int spacing = 0,
                      int extra = 0) {
    CQorImage ref;
    ref.Create(w, h, 24, 8);
    int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    EXPECT_TRUE(m_text->DrawText(&ref, nullptr, nullptr, text, &l, &t, &r, &b, "Sans", size, size, colour, opacity,
                                 shadowX, shadowY, shadow, shadowOpacity, spacing, flags, extra));
    return ref;
  }
  void ExpectSame(const CQorImage& ref) {
    ASSERT_EQ(m_img.GetWidth(), ref.GetWidth());
    ASSERT_EQ(m_img.GetHeight(), ref.GetHeight());
    int differ = 0;
    for (long y = 0; y < ref.GetHeight(); ++y)
      for (long x = 0; x < ref.GetWidth(); ++x) differ += Rgb(At(m_img, x, y)) != Rgb(At(ref, x, y));
    EXPECT_EQ(differ, 0);
    EXPECT_FALSE(Ink(ref, QorMakeRGBA(0, 0, 0)).Empty());
  }
};

TEST_F(QxmTextTest, PerTextSettingsReplaceTheScriptsValues) {
  // Green at opacity 100 in the script; red, opaque, left and top aligned in a moved rect from the language file.
  RunOk("startsize 40 24\ntext HELLO 0 0 39 23 Sans 1024 1024 0 255 0 100\n", 2);
  ExpectSame(Reference(40, 24, "Hi", RECT{2, 1, 39, 23}, 1024, RGB(255, 0, 0), 255, 0x4 | 0x1));
  // The raw form draws the token itself with the script's values only.
  RunOk("startsize 60 24\ntextraw HELLO 0 0 59 23 Sans 640 640 0 255 0 100\n", 2);
  ExpectSame(Reference(60, 24, "HELLO", RECT{0, 0, 59, 23}, 640, RGB(0, 255, 0), 100, 0));
  // An unknown id fails and draws nothing.
  RunOk("startsize 20 10\ntext NOSUCH 0 0 19 9 Sans 640 640\n", 2);
  EXPECT_TRUE(Ink(m_img, QorMakeRGBA(0, 0, 0)).Empty());
}

TEST_F(QxmTextTest, EveryStyleArgument) {
  RunOk(
      "startsize 80 40\ntextraw \"Two words\" 0 0 79 39 Sans 768 768 200 180 20 255 2 2 10 20 30 128 0 right "
      "BOTTOM false 64 TRUE\n",
      2);
  ExpectSame(Reference(80, 40, "Two words", RECT{0, 0, 79, 39}, 768, RGB(200, 180, 20), 255, 0x8 | 0x2 | 0x10 | 0x2000,
                       2, 2, RGB(10, 20, 30), 128, 0, 64));
  // The whole image moved by (dx, dy).
  RunOk("startsize 50 20\ntextallimgraw Moved 3 -2 Sans 640 640 255 255 255 255\n", 2);
  ExpectSame(Reference(50, 20, "Moved", RECT{3, -2, 52, 17}, 640, RGB(255, 255, 255), 255, 0));
  RunOk("startsize 50 20\ntextallimg HELLO 3 0 Sans 640 640\n", 2);
  ExpectSame(Reference(50, 20, "Hi", RECT{2, 1, 52, 19}, 640, RGB(255, 0, 0), 255, 0x4 | 0x1));
  // Without a text system, or with a missing size, the command fails.
  RunOk("startsize 20 10\ntextraw X 0 0 19 9 Sans 640\n", 2);
  EXPECT_TRUE(Ink(m_img, QorMakeRGBA(0, 0, 0)).Empty());
  const std::string s = "QXM 1.0\nstartsize 20 10\ntextraw X 0 0 19 9 Sans 640 640\n";
  EXPECT_EQ(RunQxmScript(&m_files, s.data(), (int)s.size(), &m_img, 8, 24, nullptr), 2);
  EXPECT_TRUE(Ink(m_img, QorMakeRGBA(0, 0, 0)).Empty());
}

TEST_F(QxmTextTest, FontShrinksToFitTheRect) {
  const std::string style = " Sans 2048 2048 255 255 255 255 0 0 0 0 0 127 0 CENTER CENTER FALSE\n";
  // Without fitting the big text runs out of the 60 x 20 rect at both sides.
  RunOk("startsize 100 40\ntext PLAIN 20 10 79 29" + style, 2);
  Box b = Ink(m_img, QorMakeRGBA(0, 0, 0));
  EXPECT_TRUE(b.left < 20 || b.right > 79 || b.top < 10 || b.bottom > 29);
  // Fitting on ([text_defaults]): the ink stays inside.
  for (const char* cmd : {"text LONG", "textraw \"A rather long caption\""}) {
    RunOk("startsize 100 40\nfill 0 0 0\n" + std::string(cmd) + " 20 10 79 29" + style, 3);
    b = Ink(m_img, QorMakeRGBA(0, 0, 0));
    ASSERT_FALSE(b.Empty()) << cmd;
    EXPECT_GE(b.left, 20) << cmd;
    EXPECT_LE(b.right, 79) << cmd;
    EXPECT_GE(b.top, 10) << cmd;
    EXPECT_LE(b.bottom, 29) << cmd;
  }
  // A left border of 10 pixels (640 in 1/64) keeps the ink off the rect's left part.
  RunOk("startsize 100 40\ntext BORDER 20 10 79 29" + style, 2);
  b = Ink(m_img, QorMakeRGBA(0, 0, 0));
  ASSERT_FALSE(b.Empty());
  EXPECT_GE(b.left, 30);
  // An increment of 0 changes nothing: the loop ends and the text is drawn at its size.
  RunOk("startsize 100 40\ntext STUCK 20 10 79 29" + style, 2);
  b = Ink(m_img, QorMakeRGBA(0, 0, 0));
  EXPECT_TRUE(b.left < 20 || b.right > 79);
}

// The fit's search finds the step a step-by-step search finds, on either
// road, and a long one measures only a few steps.
TEST(QxmFitSearch, FindsTheFirstFittingStep) {
  const struct {
    int steps, start, first;  // first step that fits; above steps: none
  } cases[] = {{0, 640, 0},          {1, 640, 0},        {1, 640, 1},          {5, 640, 3},
               {64, 4096, 63},       {64, 4096, 64},     {65, 4096, 0},        {65, 4096, 64},
               {3900, 250255, 0},    {3900, 250255, 1},  {3900, 250255, 3899}, {3900, 250255, 3900},
               {3900, 250255, 5000}, {4000, 1000, 1234}, {2, 250255, 1},       {1 << 30, 1 << 30, 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.steps) + " " + std::to_string(c.start) + " " + std::to_string(c.first));
    int probes = 0;
    const int k = qxm::FindFitStep(c.steps, c.start, [&](int step) {
      EXPECT_GE(step, 0);
      EXPECT_LE(step, c.steps);
      ++probes;
      return step >= c.first;
    });
    EXPECT_EQ(k, std::min(c.first, c.steps));
    if (c.steps > 64) {
      EXPECT_LE(probes, 64);
    }
  }
}

// A font far too big for its rect, with a small increment, ends where the
// step-by-step search ends from a start that it passes through.
TEST_F(QxmTextTest, AHugeFontFitsLikeASmallOneOnItsWay) {
  const std::string tail = " 255 255 255 255 0 0 0 0 0 127 0 CENTER CENTER FALSE\n";
  auto image = [&](int size) {
    const std::string s = "QXM 1.0\nstartsize 60 20\ntextraw \"A rather long caption\" 0 0 59 19 Sans " +
                          std::to_string(size) + " " + std::to_string(size) + tail;
    EXPECT_EQ(RunQxmScript(&m_files, s.data(), (int)s.size(), &m_img, 8, 24, m_text.get()), 2);
    return m_img;
  };
  const CQorImage small = image(2048);  // 32 pixels: 27 steps of 64 down to the minimum
  for (int huge : {2048 + 64 * 100, 2048 + 64 * 3900, 2048 + 64 * 1000000}) {
    SCOPED_TRACE(huge);
    image(huge);
    ExpectSame(small);
  }
}

TEST_F(QxmTextTest, ImageKeyDrawsAPictureInstead) {
  // Right and bottom aligned in 0..9, moved left by one: the 4 x 4 grid at (4, 5).
  RunOk("startsize 10 10\nfill 1 1 1\ntext PIC 0 0 9 9 Sans 640 640\n", 3);
  EXPECT_EQ(Rgb(At(m_img, 4, 5)), Rgb(Grid(1, 1).At(0, 0)));
  EXPECT_EQ(Rgb(At(m_img, 7, 8)), Rgb(Grid(4, 4).At(3, 3)));
  EXPECT_EQ(Rgb(At(m_img, 8, 9)), "1,1,1");
  EXPECT_EQ(Rgb(At(m_img, 3, 5)), "1,1,1");
  // Centred: (9 - 0) / 2 + 0 - 2 = 2; the script's alignment words do not move it when the text block has none.
  RunOk("startsize 10 10\nfill 1 1 1\ntext PICMID 0 0 9 9 Sans 640 640 255 255 255 255 0 0 0 0 0 127 0 CENTER\n", 3);
  EXPECT_EQ(Rgb(At(m_img, 2, 2)), Rgb(Grid(1, 1).At(0, 0)));
  EXPECT_EQ(Rgb(At(m_img, 5, 5)), Rgb(Grid(4, 4).At(3, 3)));
  // Clipped at the edges.
  RunOk("startsize 3 3\ntext PIC 0 0 2 2 Sans 640 640\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), Rgb(Grid(4, 4).At(3, 2)));
}

}  // namespace
