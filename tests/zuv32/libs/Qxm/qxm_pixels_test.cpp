// The picture commands on tiny asymmetric pictures, rows counted from the top.
#include "tests/zuv32/libs/Qxm/QxmTestUtil.h"

using qxmtest::At;
using qxmtest::Grid;
using qxmtest::QxmTest;
using qxmtest::Rgb;

namespace {

// The grid colour of picture pixel (x, y).
std::string G(int x, int y) { return Rgb(Grid(x + 1, y + 1).At(x, y)); }

// Every pixel of the image as "r,g,b" rows, for whole-picture comparisons.
std::vector<std::string> Rows(const CQorImage& img) {
  std::vector<std::string> out;
  for (long y = 0; y < img.GetHeight(); ++y) {
    std::string row;
    for (long x = 0; x < img.GetWidth(); ++x) row += (x ? " " : "") + Rgb(At(img, x, y));
    out.push_back(row);
  }
  return out;
}

TEST_F(QxmTest, FillClampsAndTakesARect) {
  RunOk("startsize 4 4\nFill 0 0 0\nfill 300 -5 128 2 2 1 1\n", 3);
  for (long y = 0; y < 4; ++y)
    for (long x = 0; x < 4; ++x) {
      const bool in = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(Rgb(At(m_img, x, y)), in ? "255,0,128" : "0,0,0") << x << "," << y;
    }
  // Clamping in every position of the triple.
  RunOk("startsize 1 1\nfill -5 300 -1\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "0,255,0");
  // Fewer than four rect numbers: the whole image; a rect outside is clamped to the edge.
  RunOk("startsize 3 3\nfill 1 1 1 0 0 1\nfill 9 9 9 20 20 30 30\n", 3);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "1,1,1");
  EXPECT_EQ(Rgb(At(m_img, 2, 2)), "9,9,9");
  EXPECT_EQ(Rgb(At(m_img, 1, 2)), "1,1,1");
}

TEST_F(QxmTest, StartImageCopiesPixelsAndAlphaWhenSwitchedOn) {
  RunOk("startimage IMG/GRID4.PNG\n", 1);
  ASSERT_EQ(m_img.GetWidth(), 4);
  EXPECT_EQ(Rgb(At(m_img, 3, 0)), G(3, 0));
  EXPECT_EQ(Rgb(At(m_img, 0, 3)), G(0, 3));
  RunOk("startimage IMG/ALPHA.PNG\n", 1);
  ASSERT_TRUE(m_img.AlphaIsValid());
  EXPECT_EQ(At(m_img, 1, 0).alpha, 102);
  QxmAlphaEnabled = false;
  RunOk("startimage IMG/ALPHA.PNG\n", 1);
  EXPECT_FALSE(m_img.AlphaIsValid());
  // A picture larger than the shared buffer.
  RunOk("startimage img/big.tga\n", 1);
  EXPECT_EQ(m_img.GetWidth(), 160);
  EXPECT_EQ(Rgb(At(m_img, 3, 2)), G(3, 2));
}

TEST_F(QxmTest, DrawClipsAtEveryEdge) {
  // 10 x 10 at (5, 5): the 5 x 5 that fit. Columns from the picture's left;
  // the lowest row left takes the picture's bottom row, so the rows shown
  // are the picture's lower half.
  RunOk("startsize 10 10\ndraw IMG/GRID10.PNG 5 5\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 4, 4)), "0,0,0");
  EXPECT_EQ(Rgb(At(m_img, 5, 5)), G(0, 5));
  EXPECT_EQ(Rgb(At(m_img, 9, 9)), G(4, 9));
  EXPECT_EQ(Rgb(At(m_img, 9, 4)), "0,0,0");
  // Negative positions clip too; the bottom cut still decides the rows.
  RunOk("startsize 4 4\ndraw IMG/GRID10.PNG -2 -3\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), G(2, 6));
  EXPECT_EQ(Rgb(At(m_img, 3, 3)), G(5, 9));
  // Not cut at the bottom: the picture's top-left at the position.
  RunOk("startsize 4 12\ndraw IMG/GRID10.PNG -2 -3\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), G(2, 3));
  EXPECT_EQ(Rgb(At(m_img, 3, 6)), G(5, 9));
  // Far outside draws nothing and fails nothing else; at or past the right edge the command fails.
  RunOk("startsize 2 2\nfill 1 1 1\ndraw IMG/GRID10.PNG -2000000000 -2000000000\ndraw IMG/GRID10.PNG 2 0\n", 4);
  EXPECT_EQ(Rows(m_img), (std::vector<std::string>{"1,1,1 1,1,1", "1,1,1 1,1,1"}));
}

TEST_F(QxmTest, DrawSourceRectCountsRowsFromTheSourceBottom) {
  // Columns 1..2, rows 0..1 from the bottom of the 4 x 4 grid: its rows 3 and 2 from the top.
  RunOk("startsize 3 3\ndraw IMG/GRID4.PNG 1 0 false 2 1 1 0\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 1, 0)), G(1, 2));
  EXPECT_EQ(Rgb(At(m_img, 2, 0)), G(2, 2));
  EXPECT_EQ(Rgb(At(m_img, 1, 1)), G(1, 3));
  EXPECT_EQ(Rgb(At(m_img, 2, 1)), G(2, 3));
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "0,0,0");
  EXPECT_EQ(Rgb(At(m_img, 1, 2)), "0,0,0");
  // Without the keepAlpha token the 3 is used up as keepAlpha and the whole picture is drawn.
  RunOk("startsize 4 4\ndraw IMG/GRID4.PNG 0 0 3 3 10 10\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), G(0, 0));
  EXPECT_EQ(Rgb(At(m_img, 3, 3)), G(3, 3));
}

TEST_F(QxmTest, DrawAlphaBlendsOrCopies) {
  // Blend: 200 x 102 / 255 + 10 x 153 / 255 = 80 + 6.
  RunOk("startsize 2 1\nfill 10 10 10\ndraw IMG/ALPHA.PNG 0 0\n", 3);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "10,10,10");
  EXPECT_EQ(Rgb(At(m_img, 1, 0)), "86,46,26");
  // keepAlpha with a target alpha channel copies pixels and alpha.
  RunOk("startsize 2 1\nfill 10 10 10\ncreatemask\ndraw IMG/ALPHA.PNG 0 0 true\n", 4);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "200,100,50");
  EXPECT_EQ(At(m_img, 0, 0).alpha, 0);
  EXPECT_EQ(At(m_img, 1, 0).alpha, 102);
  // Switched off: plain copy, the target's alpha untouched.
  QxmAlphaEnabled = false;
  RunOk("startsize 2 1\nfill 10 10 10\ncreatemask\ndraw IMG/ALPHA.PNG 0 0 true\n", 4);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "200,100,50");
  EXPECT_EQ(At(m_img, 0, 0).alpha, 255);
}

TEST_F(QxmTest, DrawTransSkipsTheKeyColour) {
  RunOk("startsize 3 1\nfill 1 2 3\ndrawtrans IMG/KEY.PNG 0 0 255 0 255\n", 3);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), G(0, 0));
  EXPECT_EQ(Rgb(At(m_img, 1, 0)), "1,2,3");
  EXPECT_EQ(Rgb(At(m_img, 2, 0)), G(2, 0));
  // A missing colour fails the command.
  RunOk("startsize 3 1\nfill 1 2 3\ndrawtrans IMG/KEY.PNG 0 0 255 0\n", 3);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "1,2,3");
}

TEST_F(QxmTest, DrawAltMaskTakesAlphaFromTheMask) {
  // Colours from the grid, alpha 51 from the mask: 25 x 51 / 255 + 0 = 5.
  RunOk("startsize 4 4\ndrawaltmask IMG/GRID4.PNG IMG/MASK.PNG 0 0\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 1, 0)), "5,0,1");
  RunOk("startsize 4 4\ncreatemask\ndrawaltmask IMG/GRID4.PNG IMG/MASK.PNG 0 0 true\n", 3);
  EXPECT_EQ(Rgb(At(m_img, 1, 0)), G(1, 0));
  EXPECT_EQ(At(m_img, 1, 0).alpha, 51);
  // Sizes differ: nothing drawn.
  RunOk("startsize 4 4\ndrawaltmask IMG/GRID10.PNG IMG/MASK.PNG 0 0\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 1, 0)), "0,0,0");
}

TEST_F(QxmTest, SetIfCommands) {
  RunOk("startimage IMG/GRID4.PNG\nsetifcolor 25 3 7 1 1 1\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 1, 0)), "1,1,1");
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), G(0, 0));
  RunOk("startimage IMG/GRID4.PNG\nsetifnotcolor 25 3 7 1 1 1\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 1, 0)), G(1, 0));
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "1,1,1");
  // Only border pixels of the colour change.
  RunOk("startsize 3 3\nsetifcolorandonedge 0 0 0 9 9 9\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 0, 1)), "9,9,9");
  EXPECT_EQ(Rgb(At(m_img, 1, 1)), "0,0,0");
  // A near pixel turns its neighbours of the colour; later steps see the changes.
  RunOk("startsize 4 3\nfill 5 5 5 1 1 1 1\nsetifcolorandnearcolor 0 0 0 5 5 5 7 7 7\n", 3);
  EXPECT_EQ(Rows(m_img), (std::vector<std::string>{"7,7,7 7,7,7 7,7,7 0,0,0", "7,7,7 5,5,5 7,7,7 0,0,0",
                                                   "7,7,7 7,7,7 7,7,7 0,0,0"}));
  // Too small: refused.
  RunOk("startsize 2 3\nfill 5 5 5 0 1 0 1\nsetifcolorandnearcolor 0 0 0 5 5 5 7 7 7\n", 3);
  EXPECT_EQ(Rgb(At(m_img, 1, 1)), "0,0,0");
}

TEST_F(QxmTest, WholeImageGeometry) {
  const std::string start = "startimage IMG/GRID4.PNG\nresamplepercent 750 500 NEAREST_NEIGHBOUR\n";  // 3 x 2
  RunOk(start, 2);
  const CQorImage before = m_img;
  struct Case {
    const char* cmd;
    long w, h;
    int fromX, fromY;  // where the new top-left pixel came from
  };
  const Case cases[] = {{"flip", 3, 2, 0, 1},        {"flipy", 3, 2, 0, 1},     {"mirror", 3, 2, 2, 0},
                        {"flipx", 3, 2, 2, 0},       {"rotate180", 3, 2, 2, 1}, {"rotateleft", 2, 3, 2, 0},
                        {"rotateright", 2, 3, 0, 1}, {"rotate 90000 BILINEAR TRANSPARENT 0 0 0 true false", 2, 3, 2, 0}};
  for (const Case& c : cases) {
    RunOk(start + c.cmd + "\n", 3);
    ASSERT_EQ(m_img.GetWidth(), c.w) << c.cmd;
    ASSERT_EQ(m_img.GetHeight(), c.h) << c.cmd;
    EXPECT_EQ(Rgb(At(m_img, 0, 0)), Rgb(At(before, c.fromX, c.fromY))) << c.cmd;
  }
}

TEST_F(QxmTest, FlipAndMirrorInARegion) {
  RunOk("startimage IMG/GRID4.PNG\nflipinregion 1 0 2 2\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 1, 0)), G(1, 2));
  EXPECT_EQ(Rgb(At(m_img, 2, 2)), G(2, 0));
  EXPECT_EQ(Rgb(At(m_img, 1, 1)), G(1, 1));
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), G(0, 0));
  EXPECT_EQ(Rgb(At(m_img, 3, 0)), G(3, 0));
  RunOk("startimage IMG/GRID4.PNG\nmirrorinregion 3 1 0 1\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 0, 1)), G(3, 1));
  EXPECT_EQ(Rgb(At(m_img, 1, 1)), G(2, 1));
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), G(0, 0));
  // The rect is required.
  RunOk("startimage IMG/GRID4.PNG\nflipxinregion 0 0 3\nflipyinregion\n", 3);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), G(0, 0));
}

TEST_F(QxmTest, TranslateWrapsWithTheFill) {
  // Right by one: the right column would re-enter at the left and gets the fill.
  RunOk("startimage IMG/GRID4.PNG\ntranslate 1 0 0 0 3 3 9 8 7\n", 2);
  for (long y = 0; y < 4; ++y) {
    EXPECT_EQ(Rgb(At(m_img, 0, y)), "9,8,7");
    for (long x = 1; x < 4; ++x) EXPECT_EQ(Rgb(At(m_img, x, y)), G(x - 1, y));
  }
  // Up by one within rows 1..3 of column 0: the vacated bottom pixel keeps its colour.
  RunOk("startimage IMG/GRID4.PNG\ntranslate 0 -1 0 1 0 3\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), G(0, 1));
  EXPECT_EQ(Rgb(At(m_img, 0, 2)), G(0, 3));
  EXPECT_EQ(Rgb(At(m_img, 0, 3)), G(0, 3));
  // Fill alpha only with an alpha channel and the switch.
  RunOk("startimage IMG/GRID4.PNG\ncreatemask\ntranslate 0 5 0 3 3 3 1 1 1 77\n", 3);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "1,1,1");  // row 3 + 5 wraps to row 0
  EXPECT_EQ(At(m_img, 0, 0).alpha, 77);
  EXPECT_EQ(At(m_img, 0, 1).alpha, 255);
}

TEST_F(QxmTest, RecolorRangeMapsLinearly) {
  RunOk("startsize 3 1\nfill 100 50 0 0 0 0 0\nfill 100 150 250 1 0 1 0\nfill 5 9 9 2 0 2 0\n"
        "recolorrange 0 0 0 100 100 100 0 0 0 200 200 200\n",
        5);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "50,25,0");
  EXPECT_EQ(Rgb(At(m_img, 1, 0)), "100,150,250");  // blue outside the from range
  // An empty from range gives toMin; a reversed to range runs downwards (truncated).
  RunOk("startsize 2 1\nfill 5 1 9\nfill 5 2 9 1 0 1 0\nrecolorrange 10 255 0 20 0 0 5 0 0 5 2 255\n", 4);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "10,127,0");
  EXPECT_EQ(Rgb(At(m_img, 1, 0)), "10,0,0");
  // Only inside the rect.
  RunOk("startsize 2 1\nfill 100 100 100\nrecolorrange 0 0 0 0 0 0 0 0 0 255 255 255 1 0 1 0\n", 3);
  EXPECT_EQ(Rows(m_img), (std::vector<std::string>{"100,100,100 0,0,0"}));
}

TEST_F(QxmTest, MasksFromColours) {
  RunOk("startimage IMG/GRID4.PNG\ncreatemask\nsetmaskifcolor 10 25 0 0 45 23 255\n", 3);
  EXPECT_EQ(At(m_img, 1, 0).alpha, 10);
  EXPECT_EQ(At(m_img, 2, 1).alpha, 10);
  EXPECT_EQ(At(m_img, 0, 0).alpha, 255);
  EXPECT_EQ(At(m_img, 3, 0).alpha, 255);
  // alpha = ((r x 2 + 0) / 1 + (g x 0 + 30) / 1 + (b + 0) / 7) / 3 for the colours in range.
  RunOk("startimage IMG/GRID4.PNG\ncreatemask\ncomputemaskfromcolor 2 0 1 0 30 0 1 1 7 0 0 0 45 255 255\n", 3);
  EXPECT_EQ(At(m_img, 1, 0).alpha, (25 * 2 + 30 + 1) / 3);
  EXPECT_EQ(At(m_img, 2, 0).alpha, (45 * 2 + 30 + 1) / 3);
  EXPECT_EQ(At(m_img, 3, 0).alpha, 255);
  // Clamped to 0..255; a zero divisor fails the command.
  RunOk("startimage IMG/GRID4.PNG\ncreatemask\ncomputemaskfromcolor -100 -100 -100 0 0 0 1 1 1 0 0 0 255 255 255\n"
        "computemaskfromcolor 1 1 1 0 0 0 1 0 1 0 0 0 255 255 255\n",
        4);
  EXPECT_EQ(At(m_img, 1, 0).alpha, 0);
  // fillmask in a rect; without a mask, or with the switch off, the mask commands fail.
  RunOk("startsize 2 2\ncreatemask\nfillmask 300 1 0 1 1\n", 3);
  EXPECT_EQ(At(m_img, 1, 0).alpha, 255);
  EXPECT_EQ(At(m_img, 0, 0).alpha, 255);
  RunOk("startsize 2 2\ncreatemask\nfillmask 7 1 0 1 1\n", 3);
  EXPECT_EQ(At(m_img, 1, 1).alpha, 7);
  EXPECT_EQ(At(m_img, 0, 1).alpha, 255);
  QxmAlphaEnabled = false;
  RunOk("startsize 2 2\ncreatemask\nfillmask 7\n", 3);
  EXPECT_EQ(At(m_img, 1, 1).alpha, 255);
}

TEST_F(QxmTest, ResampleSizes) {
  RunOk("startimage IMG/GRID4.PNG\nresamplepercent 500 500\n", 2);
  EXPECT_EQ(m_img.GetWidth(), 2);
  EXPECT_EQ(m_img.GetHeight(), 2);
  RunOk("startsize 4 2\nresamplepercent 5000 1000 BOGUS WRAP false\n", 2);
  EXPECT_EQ(m_img.GetWidth(), 20);
  EXPECT_EQ(m_img.GetHeight(), 2);
  RunOk("startsize 4 2\nresample 7 3 nearest_neighbour\n", 2);
  EXPECT_EQ(m_img.GetWidth(), 7);
  // Zero or negative sizes are refused and leave the picture.
  RunOk("startsize 4 2\nresample 0 3\nresample 3 -1\nresamplepercent 100 1000\nresamplepercent -1000 1000\n", 5);
  EXPECT_EQ(m_img.GetWidth(), 4);
  EXPECT_EQ(m_img.GetHeight(), 2);
  // Nearest neighbour keeps the grid colours on an exact doubling.
  RunOk("startimage IMG/GRID4.PNG\nresamplepercent 2000 2000 NEAREST_NEIGHBOUR\n", 2);
  EXPECT_EQ(Rgb(At(m_img, 7, 1)), G(3, 0));
}

TEST_F(QxmTest, LightAndGammaRanges) {
  RunOk("startsize 1 1\nfill 100 100 100\ngamma 50\ngamma 5001\nlight 256\nlight 0 101\n", 6);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "100,100,100");
  RunOk("startsize 1 1\nfill 100 100 100\nlight 20\n", 3);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "120,120,120");
  RunOk("startsize 1 1\nfill 100 100 100\ngamma 1000\n", 3);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "100,100,100");
  RunOk("startsize 1 1\nfill 100 100 100\ngamma 2000\n", 3);
  EXPECT_GT(At(m_img, 0, 0).red, 100);
}

TEST_F(QxmTest, RotateByAnAngle) {
  // 45 degrees keeping the size: the corners come from outside (transparent black).
  RunOk("startsize 9 9\nfill 200 200 200\ncreatemask\nrotate 45000\n", 4);
  EXPECT_EQ(m_img.GetWidth(), 9);
  EXPECT_EQ(At(m_img, 0, 0).alpha, 0);
  EXPECT_EQ(Rgb(At(m_img, 4, 4)), "200,200,200");
  // Growing to hold the picture, with a replacement colour.
  RunOk("startsize 9 9\nfill 200 200 200\nrotate 45000 BILINEAR COLOR 0 0 255 true false\n", 3);
  EXPECT_GT(m_img.GetWidth(), 9);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "0,0,255");
}

}  // namespace

namespace {

bool SamePixels(const CQorImage& a, const CQorImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (long y = 0; y < a.GetHeight(); ++y)
    for (long x = 0; x < a.GetWidth(); ++x) {
      const QorRGBA p = a.GetPixelColor(x, y, true), q = b.GetPixelColor(x, y, true);
      if (Rgb(p) != Rgb(q) || p.alpha != q.alpha) return false;
    }
  return true;
}

TEST_F(QxmTest, KeywordsNameTheKitsMethods) {
  const char* interpolations[] = {"NEAREST_NEIGHBOUR", "BILINEAR", "BSPLINE",  "BICUBIC",  "BICUBIC2", "LANCZOS",
                                  "BOX",               "HERMITE",  "HAMMING",  "SINC",     "BLACKMAN", "BESSEL",
                                  "GAUSSIAN",          "QUADRATIC", "MITCHELL", "catrom"};
  RunOk("startimage IMG/GRID10.PNG\n", 1);
  const CQorImage source = m_img;
  for (int i = 0; i < 16; ++i) {
    RunOk(std::string("startimage IMG/GRID10.PNG\nresample 17 13 ") + interpolations[i] + " WRAP\n", 2);
    CQorImage want = source;
    ASSERT_TRUE(want.Resample2(17, 13, i + 1, QORIMG_OM_WRAP, nullptr, true));
    EXPECT_TRUE(SamePixels(m_img, want)) << interpolations[i];
  }
  const char* overflows[] = {"COLOR", "BACKGROUND", "TRANSPARENT", "WRAP", "REPEAT", "mirror"};
  for (int i = 0; i < 6; ++i) {
    RunOk(std::string("startimage IMG/GRID10.PNG\ncreatemask\nrotate 30000 BICUBIC ") + overflows[i] + " 9 8 7\n", 3);
    CQorImage want = source;
    want.AlphaCreate();
    const QorRGBA repl = QorMakeRGBA(9, 8, 7, 0);
    ASSERT_TRUE(want.Rotate2(30.0, nullptr, QORIMG_IM_BICUBIC, i + 1, &repl, true, true));
    EXPECT_TRUE(SamePixels(m_img, want)) << overflows[i];
  }
  // An unknown keyword keeps the defaults (bilinear, transparent).
  RunOk("startimage IMG/GRID10.PNG\ncreatemask\nrotate 30000 FANCY FANCY\n", 3);
  CQorImage want = source;
  want.AlphaCreate();
  const QorRGBA black = QorMakeRGBA(0, 0, 0, 0);
  ASSERT_TRUE(want.Rotate2(30.0, nullptr, QORIMG_IM_BILINEAR, QORIMG_OM_TRANSPARENT, &black, true, true));
  EXPECT_TRUE(SamePixels(m_img, want));
}

}  // namespace
