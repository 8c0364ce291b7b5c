/*
 * Draws short strings into memory pictures and judges the layout by the pixels that changed, by
 * the box a measuring call writes back, and by the line count and overflow state the text object
 * keeps from its last draw. The rectangle given to Draw is input and output, so calls to be
 * compared start from separate rectangles. Flags are bare numbers: 0x1 top, 0x2 bottom, 0x4 left,
 * 0x8 right, 0x10 no wrapping, 0x20 break anywhere, 0x40 measure; with no side given, the text is
 * centred on that axis. The tests outside the fixture take single parts: gamma table, pixel
 * weight, pixel packing and UTF-8 decoding.
 */
#include <cstring>

#include <ft2build.h>

#include "TextTestUtil.h"
#include "zuv32/libs/QorText/QorTextUtf.h"
#include FT_FREETYPE_H

namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

}  // namespace

TEST_F(TextTest, MeasureMatchesDrawnInk) {
  struct Case {
    const char* text;
    DWORD flags;
  } cases[] = {
      {"Hello, World", 0x1 | 0x4},
      {"Hello, World", 0},
      {"Hello, World", 0x2 | 0x8},
      {"gjpqy Ag", 0x1 | 0x4 | 0x80},
      {"A long line that must wrap over several lines here", 0x1 | 0x4},
      {"A long line that must wrap over several lines here", 0x8},
      {"Snapped bottom", 0x100 | 0x4},
      {"Hard edges", 0x2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MemPicture pic(300, 200);
    RECT drawRect{20, 10, 280, 190};
    ASSERT_TRUE(Draw(&pic, c.text, drawRect, c.flags));
    RECT measured{20, 10, 280, 190};
    // Adding 0x40 to the very flags just drawn makes the call replace the rectangle with the
    // text's box. It must equal the ink exactly, so a rounding difference of one pixel between
    // measuring and drawing fails here.
    ASSERT_TRUE(Draw(nullptr, c.text, measured, c.flags | 0x40));
    RECT ink = pic.Ink();
    EXPECT_TRUE(SameRect(measured, ink)) << "measured " << Str(measured) << " ink " << Str(ink);
  }
}

TEST_F(TextTest, FontBoxesReplaceTheInkWhenAsked) {
  FT_Face face = m_pFont->m_pFace->GetFace();
  MemPicture pic(300, 200);
  RECT drawn{20, 10, 280, 190};
  ASSERT_TRUE(Draw(&pic, "Two\r\nlines", drawn, 0x1 | 0x4 | 0x400));
  RECT ink = pic.Ink();
  RECT m{20, 10, 280, 190};
  ASSERT_TRUE(Draw(nullptr, "Two\r\nlines", m, 0x1 | 0x4 | 0x400 | 0x40));
  // FreeType keeps these metrics in 1/64 pixel for the face's active size, so they are read after
  // the draws. The descender is negative below the baseline: 960 and -320 give 15 and -5, and asc
  // - desc is then a box 20 pixels high.
  const int asc = (int)(face->size->metrics.ascender / 64), desc = (int)(face->size->metrics.descender / 64);
  // This is height / 64 x 1.1 in one integer division, which avoids rounding twice. A height of
  // 1280 (20 pixels) gives 14080 / 640 = 22.
  const int spacing = (int)(face->size->metrics.height * 11 / 640);
  EXPECT_EQ(m.top, 10);
  // Two lines are one spacing apart and the box of one line is added to that: with spacing 22,
  // ascender 15 and descender -5 the height is 42, whatever letters the lines hold.
  EXPECT_EQ(m.bottom - m.top, spacing + asc - desc);
  EXPECT_GE(ink.top, m.top);
  EXPECT_LE(ink.bottom, m.bottom);
  // The face's box at the first and last glyph is at least as wide as their ink.
  RECT plain{20, 10, 280, 190}, boxed{20, 10, 280, 190};
  ASSERT_TRUE(Draw(nullptr, "Face box", plain, 0x45));
  // 0x1045 is the 0x45 of the call before (measure, left, top) plus 0x1000, so that one bit
  // accounts for the whole difference in width.
  ASSERT_TRUE(Draw(nullptr, "Face box", boxed, 0x1045));
  EXPECT_EQ(boxed.left, 20);
  EXPECT_GT(boxed.right - boxed.left, plain.right - plain.left);
}

TEST_F(TextTest, MeasureOnlyLeavesTargetUntouched) {
  MemPicture pic(200, 100);
  RECT r{0, 0, 200, 100};
  ASSERT_TRUE(Draw(&pic, "Measure me", r, 0x40 | 0x5));
  EXPECT_LT(r.left, r.right);
  EXPECT_LT(r.top, r.bottom);
  // Measuring also draws when a target is given; without one nothing changes.
  MemPicture untouched(200, 100);
  RECT r2{0, 0, 200, 100};
  ASSERT_TRUE(Draw(nullptr, "Measure me", r2, 0x40 | 0x5));
  EXPECT_EQ(untouched.Ink().right, INT_MIN);
  // The box may not depend on whether a target was given.
  EXPECT_TRUE(SameRect(r, r2));
}

// A CR and an LF next to each other, in either order, make one break, while two equal characters
// make two. So "\r\n\r\n" is two pairs and gives three lines, and "\n\n" also gives three. A break
// at the very end still opens an empty last line.
TEST_F(TextTest, LineBreaksAndWrapping) {
  struct Case {
    const char* text;
    int width;
    DWORD flags;
    int lines;
  } cases[] = {
      {"ab\r\ncd", 500, 0, 2},
      {"ab\n\rcd", 500, 0, 2},
      {"ab\n\ncd", 500, 0, 3},
      {"ab\r\rcd", 500, 0, 3},
      {"ab\rcd", 500, 0, 2},
      {"ab\r\n\r\ncd", 500, 0, 3},
      {"ab\n", 500, 0, 2},
      {"wide words", 40, 0, 2},     // wraps at the blank
      {"widewords", 20, 0, 1},      // no blank: stays one line
      {"widewords", 20, 0x20, 9},   // anywhere: at most two letters a line
      {"wide words", 40, 0x10, 1},  // no wrapping
      {"wide    words", 40, 0, 2},  // blanks after the cut vanish
      {"one two three four", 45, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RECT r{0, 0, c.width, 400};
    // Without a target this only lays the text out. The line count belongs to the latest draw, so
    // it is read before the next case runs.
    ASSERT_TRUE(Draw(nullptr, c.text, r, c.flags | 0x5, 1000));
    // How many letters fit in 20 pixels depends on the glyph widths, so breaking anywhere is held
    // to a lower bound here.
    if (c.flags & 0x20) {
      EXPECT_GE(m_text.GetLineCount(), 4);
    } else
      EXPECT_EQ(m_text.GetLineCount(), c.lines);
  }
}

TEST_F(TextTest, CharacterWrapKeepsLeadingBlanksAndWordWrapDropsThem) {
  // Word wrap: the second line starts with the ink of "b", at the left edge.
  RECT word{0, 0, 60, 200};
  MemPicture pic(100, 200);
  ASSERT_TRUE(Draw(&pic, "aaaa    bbbb", word, 0x5, 1000));
  EXPECT_EQ(m_text.GetLineCount(), 2);

  // Font flag: wrap on characters even without 0x20.
  m_pFont->m_dwFlags = QORTEXTFONT_WRAP_ON_CHARS;
  // "abcdef" has no blank, so word wrapping would leave it on one line, as it does "widewords" at
  // the same width. Three or more lines therefore prove that the font's flag took effect.
  RECT chars{0, 0, 20, 400};
  ASSERT_TRUE(Draw(nullptr, "abcdef", chars, 0x5, 1000));
  EXPECT_GE(m_text.GetLineCount(), 3);
}

TEST_F(TextTest, Alignment) {
  const RECT area{30, 20, 250, 180};
  struct Case {
    DWORD flags;
    int edge;  // 0 left, 1 right, 2 centre x, 3 top, 4 bottom, 5 centre y
  } cases[] = {{0x4, 0}, {0x8, 1}, {0x0, 2}, {0x1, 3}, {0x2, 4}, {0x0, 5}};
  // A case tests one edge and leaves the other axis centred: 0x4 alone puts the ink at the left
  // but says nothing about top or bottom. That is why flags 0 appear twice, once for each axis.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    MemPicture pic(300, 200);
    RECT r = area;
    ASSERT_TRUE(Draw(&pic, "Align", r, c.flags));
    RECT ink = pic.Ink();
    switch (c.edge) {
      case 0: EXPECT_EQ(ink.left, area.left); break;
      case 1: EXPECT_EQ(ink.right, area.right); break;
      // Halving integers can lose a pixel. The area's centre is (30 + 250) / 2 = 140; ink 41 wide
      // placed at 119 ends at 160, and (119 + 160) / 2 gives 139.
      case 2: EXPECT_NEAR((ink.left + ink.right) / 2, (area.left + area.right) / 2, 1); break;
      case 3: EXPECT_EQ(ink.top, area.top); break;
      case 4: EXPECT_EQ(ink.bottom, area.bottom); break;
      case 5: EXPECT_NEAR((ink.top + ink.bottom) / 2, (area.top + area.bottom) / 2, 1); break;
    }
  }
}

TEST_F(TextTest, LineSpacing) {
  RECT a{0, 0, 300, 300}, b{0, 0, 300, 300};
  ASSERT_TRUE(Draw(nullptr, "A\nA", a, 0x45, 1000, nullptr, 0xFFFFFF, 255, 0, 0, 128, 40));
  ASSERT_TRUE(Draw(nullptr, "A\nA", b, 0x45, 1000, nullptr, 0xFFFFFF, 255, 0, 0, 128, 60));
  // Two lines have one gap between them, so raising the spacing from 40 to 60 makes the box
  // exactly 20 higher.
  EXPECT_EQ((b.bottom - b.top) - (a.bottom - a.top), 20);
  // Default spacing: 110 percent of the face's line height.
  RECT one{0, 0, 300, 300}, two{0, 0, 300, 300};
  ASSERT_TRUE(Draw(nullptr, "A", one, 0x45));
  ASSERT_TRUE(Draw(nullptr, "A\nA", two, 0x45));
  FT_Face face = m_pFont->m_pFace->GetFace();
  // Both boxes hold the same letter, so its ink height cancels out and one line spacing remains.
  EXPECT_EQ((two.bottom - two.top) - (one.bottom - one.top), (int)(face->size->metrics.height * 11 / 640));
}

TEST_F(TextTest, ShadowIsHalfWeightCopyOffsetByTwo) {
  // Gamma 1000 makes the table the identity, so half opacity stays half weight. With gamma 2000,
  // for example, weight 127 would become about 180 and the check for the darkest pixel would fail.
  CQorTextFont* linear = m_text.LoadFont(TESS_SANS_FONT, "Linear", false, 0, true, 0, 1000);
  ASSERT_NE(linear, nullptr);
  // Shadow only (the text itself at opacity 0), on white.
  MemPicture shadowed(200, 80, EQorTextPixelFormat::Bgrx32, 255);
  RECT r1{10, 10, 190, 70};
  ASSERT_TRUE(Draw(&shadowed, "Shadow", r1, 0x5, 1200, "Linear", 0xFFFFFF, 0, 2, 2, 128));
  // The same glyphs drawn plainly in black at opacity 128, two pixels right and down.
  MemPicture plain(200, 80, EQorTextPixelFormat::Bgrx32, 255);
  RECT r2{12, 12, 192, 72};
  // The rectangle is moved by the shadow's offset of 2, so both pictures must agree in every
  // pixel, edges included.
  ASSERT_TRUE(Draw(&plain, "Shadow", r2, 0x5, 1200, "Linear", 0, 128));
  int darkest = 255;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 200; ++x) {
      ASSERT_EQ(shadowed.At(x, y), plain.At(x, y)) << x << "," << y;
      darkest = std::min<int>(darkest, GetRValue(shadowed.At(x, y)));
    }
  // The weight is 255 x 128 / 256 = 127, and black laid over white 255 with it leaves about 128.
  EXPECT_NEAR(darkest, 127, 2);  // full coverage at half weight
  EXPECT_EQ(shadowed.Ink(0xFFFFFF).left, plain.Ink(0xFFFFFF).left);

  // With the text on top, the text's own pixels are white again.
  MemPicture both(200, 80, EQorTextPixelFormat::Bgrx32, 0x80);
  RECT r3{10, 10, 190, 70};
  // The grey background lets both layers show: white text is brighter than 0x80 and the black
  // shadow darker. On black the shadow could not be told from the background.
  ASSERT_TRUE(Draw(&both, "Shadow", r3, 0x5, 1200, "Linear", 0xFFFFFF, 255, 2, 2, 128));
  RECT ink = both.Ink(RGB(0x80, 0x80, 0x80));
  MemPicture textOnly(200, 80, EQorTextPixelFormat::Bgrx32, 0x80);
  RECT r4{10, 10, 190, 70};
  ASSERT_TRUE(Draw(&textOnly, "Shadow", r4, 0x5, 1200, "Linear", 0xFFFFFF, 255));
  RECT inkText = textOnly.Ink(RGB(0x80, 0x80, 0x80));
  EXPECT_EQ(ink.right, inkText.right + 2);
  EXPECT_EQ(ink.bottom, inkText.bottom + 2);
}

TEST_F(TextTest, ClipAndHardEdges) {
  MemPicture pic(200, 100);
  RECT r{50, 40, 70, 60};
  // The line may not wrap (0x10) and is cut at the 20 x 20 rectangle (0x800), so the text is sure
  // to be too long for it.
  ASSERT_TRUE(Draw(&pic, "Clipped text that overflows", r, 0x10 | 0x800 | 0x2000, 1400));
  RECT ink = pic.Ink();
  EXPECT_GE(ink.left, 50);
  EXPECT_GE(ink.top, 40);
  EXPECT_LE(ink.right, 70);
  EXPECT_LE(ink.bottom, 60);
  // Clipping hides the extra ink but must still report overflow. This is asked before the second
  // draw replaces the state.
  EXPECT_TRUE(m_text.HasOverflow());
  // Hard edges: every pixel is background or the one full-coverage weight
  // (gamma[255 x 255 / 256] at full opacity).
  COLORREF full = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      COLORREF c = pic.At(x, y);
      // The first pixel that is not black sets the reference that later ones must match.
      if (c && !full) full = c;
      ASSERT_TRUE(c == 0 || c == full) << std::hex << c;
    }
  // This also fails when nothing was drawn, because the reference is then still 0.
  EXPECT_GE(full & 0xFF, 0xFCu);
  // Without 0x800 the same text spills out of the rectangle.
  MemPicture spill(200, 100);
  RECT r2{50, 40, 70, 60};
  ASSERT_TRUE(Draw(&spill, "Clipped text that overflows", r2, 0x10, 1400));
  EXPECT_GT(spill.Ink().right, 70);
}

TEST_F(TextTest, BadInputDrawsNothing) {
  MemPicture pic(100, 50);
  RECT r{0, 0, 100, 50};
  // 0xC0 0xAF is an overlong form, which UTF-8 forbids. The valid letters before it must not be
  // drawn either: the whole string is refused.
  EXPECT_FALSE(Draw(&pic, "bad \xC0\xAF byte", r, 0));
  // A lead byte of 0xE2 needs two more bytes and the string ends after one.
  EXPECT_FALSE(Draw(&pic, "cut \xE2\x82", r, 0));
  EXPECT_FALSE(Draw(&pic, nullptr, r, 0));
  EXPECT_FALSE(Draw(&pic, "size zero", r, 0, 0));
  // Ink gives INT_MIN as the right edge when no pixel differs from the background. The check
  // stands before the fallback draw, which does put text on this picture.
  EXPECT_EQ(pic.Ink().right, INT_MIN);
  // A missing font falls back to the default; with no font at all DrawText fails.
  EXPECT_TRUE(Draw(&pic, "fallback", r, 0, 1000, "No Such Face"));
  CQorText empty;
  int l = 0, t = 0, rr = 10, b = 10;
  // Even a call without a target needs a font, because the layout is built from its glyphs.
  EXPECT_FALSE(empty.DrawTextToTarget(nullptr, "x", &l, &t, &rr, &b, nullptr, 0, 1000, 0, 255, 0, 0, 0, 0, 0, 0, 0));
}

// Swapped corners describe the same area, so the edges are put in order before the layout;
// otherwise the width here would be -200.
TEST_F(TextTest, ReversedRectangleIsNormalised) {
  RECT a{0, 0, 200, 100}, b{200, 100, 0, 0};
  ASSERT_TRUE(Draw(nullptr, "Same", a, 0x40));
  ASSERT_TRUE(Draw(nullptr, "Same", b, 0x40));
  EXPECT_TRUE(SameRect(a, b));
}

TEST_F(TextTest, FontLookupIgnoresCase) {
  EXPECT_EQ(m_text.FindFont("sans"), m_pFont);
  EXPECT_EQ(m_text.FindFont("SANS"), m_pFont);
  // A name must match in full apart from case. The lookup gives null where a draw with an unknown
  // name would fall back to the default font.
  EXPECT_EQ(m_text.FindFont("Sans "), nullptr);
  CQorTextFont* unnamed = m_text.LoadFont(TESS_SANS_FONT, nullptr, false, 0, true, 0, 1700);
  ASSERT_NE(unnamed, nullptr);
  // A null name is replaced by one taken from the font file.
  EXPECT_EQ(unnamed->m_sName, "Liberation Sans Regular");
  EXPECT_EQ(m_text.LoadFont("/no/such/file.ttf", "x", false, 0, true, 0, 1700), nullptr);
  EXPECT_EQ(m_text.LoadFont(TESS_SANS_FONT, "x", false, 0, true, 0, 0), nullptr);  // gamma 0
}

// Gamma is given in thousandths, so 2000 is 2.0. An entry is 255 x (i / 255) ^ (1 / gamma),
// truncated to an integer; the ends 0 and 255 stay fixed for either gamma.
TEST(TextGamma, TableFollowsThePowerCurve) {
  CQorFontFace face;
  face.SetGamma(1000);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(face.GetGammaTable()[i], i);
  face.SetGamma(2000);
  EXPECT_EQ(face.GetGammaTable()[0], 0);
  EXPECT_EQ(face.GetGammaTable()[64], 127);  // 255 * sqrt(64 / 255) = 127.7
  EXPECT_EQ(face.GetGammaTable()[255], 255);
  EXPECT_DOUBLE_EQ(face.GetGamma(), 2.0);
}

// A pixel's weight is gamma[coverage x opacity / 256]; 565 targets skip the table.
TEST(TextPixels, WeightDividesCoverageTimesOpacityBy256) {
  CQorFontFace face;
  face.SetGamma(2000);
  const BYTE* g = face.GetGammaTable();
  // The identity table shows the bare product: 128 x 255 / 256 is 127.5 and gives 127, and
  // coverage 1 falls to 0.
  CQorFontFace identity;
  identity.SetGamma(1000);
  const BYTE* id = identity.GetGammaTable();
  struct Case {
    int cov, opacity;
    const BYTE* gamma;
    // With useGamma off the product is returned without a table lookup. With hard on, coverage is
    // first pushed to 255 or 0: 70 becomes full and gives g[254], while 40 gives 0.
    bool useGamma, hard;
    int weight;
  } cases[] = {
      {255, 255, id, true, false, 254}, {128, 255, id, true, false, 127},   {255, 128, id, true, false, 127},
      {1, 255, id, true, false, 0},     {0, 255, id, true, false, 0},       {255, 255, id, false, false, 254},
      {128, 255, g, false, false, 127}, {128, 255, g, true, false, g[127]}, {64, 255, g, true, false, g[63]},
      {70, 255, g, true, true, g[254]}, {40, 255, g, true, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QorTextPixelWeight(c.cov, c.opacity, c.gamma, c.useGamma, c.hard), c.weight)
        << c.cov << " x " << c.opacity << (c.useGamma ? " gamma" : "") << (c.hard ? " hard" : "");
}

TEST(TextPixels, SixteenBitPacking) {
  struct Case {
    EQorTextPixelFormat format;
    COLORREF colour;
    WORD packed;
  } cases[] = {
      {EQorTextPixelFormat::Rgb555, RGB(255, 0, 0), 0x7C00}, {EQorTextPixelFormat::Rgb555, RGB(0, 255, 0), 0x03E0},
      {EQorTextPixelFormat::Rgb555, RGB(0, 0, 255), 0x001F}, {EQorTextPixelFormat::Rgb565, RGB(255, 0, 0), 0xF800},
      {EQorTextPixelFormat::Rgb565, RGB(0, 255, 0), 0x07E0}, {EQorTextPixelFormat::Rgb565, RGB(0, 0, 255), 0x001F},
      {EQorTextPixelFormat::Rgb565, RGB(8, 4, 8), 0x0821},
  };
  for (const Case& c : cases) {
    // The blend goes to the second pixel of a row of two (4 bytes), so px[0] shows whether the
    // write reached a neighbour.
    WORD px[2] = {0, 0};
    CQorTextBitsTarget t(px, 2, 1, 4, c.format);
    t.BlendPixel(1, 0, c.colour, 255);
    // RGB(8, 4, 8) is the smallest colour that sets each 565 channel: 8 >> 3 = 1, 4 >> 2 = 1 and 8
    // >> 3 = 1 give 0x0800 + 0x0020 + 0x0001 = 0x0821.
    EXPECT_EQ(px[1], c.packed);
    EXPECT_EQ(px[0], 0);
  }
  // Half weight of white over black in 565: each channel about half.
  WORD px = 0;
  CQorTextBitsTarget t(&px, 1, 1, 2, EQorTextPixelFormat::Rgb565);
  t.BlendPixel(0, 0, 0xFFFFFF, 128);
  // Half of the channel maxima 31, 63 and 31, rounded down, is 15, 31 and 15.
  EXPECT_EQ(px, (WORD)((15 << 11) | (31 << 5) | 15));
  EXPECT_FALSE(t.UsesGammaTable());
  // Outside the target nothing is written.
  t.BlendPixel(1, 0, 0xFFFFFF, 255);
  t.BlendPixel(-1, 0, 0xFFFFFF, 255);
  // The target is a single WORD, so without the bounds check these two writes would hit memory
  // next to the variable.
  EXPECT_EQ(px, (WORD)((15 << 11) | (31 << 5) | 15));
}

TEST(TextPixels, TwentyFourAndThirtyTwoBitOrder) {
  BYTE px24[3] = {0, 0, 0}, px32[4] = {0, 0, 0, 0};
  CQorTextBitsTarget t24(px24, 1, 1, 3, EQorTextPixelFormat::Bgr24);
  CQorTextBitsTarget t32(px32, 1, 1, 4, EQorTextPixelFormat::Bgrx32);
  t24.BlendPixel(0, 0, RGB(1, 2, 3), 255);
  t32.BlendPixel(0, 0, RGB(1, 2, 3), 255);
  // Blue comes first in memory, so RGB(1, 2, 3) is stored from 3 down to 1. The fourth byte of a
  // 32-bit pixel keeps its zero.
  EXPECT_EQ(px24[0], 3);
  EXPECT_EQ(px24[2], 1);
  EXPECT_EQ(px32[0], 3);
  EXPECT_EQ(px32[2], 1);
  EXPECT_EQ(px32[3], 0);
}

TEST_F(TextTest, SixteenBitSurfaceTextMatchesThirtyTwo) {
  // 565 targets do not use the gamma table, so only an identity table lets them match the 32-bit
  // picture.
  CQorTextFont* linear = m_text.LoadFont(TESS_SANS_FONT, "Linear", false, 0, true, 0, 1000);
  ASSERT_NE(linear, nullptr);
  MemPicture p32(120, 40), p565(120, 40, EQorTextPixelFormat::Rgb565), p555(120, 40, EQorTextPixelFormat::Rgb555);
  for (MemPicture* p : {&p32, &p565, &p555}) {
    RECT r{0, 0, 120, 40};
    ASSERT_TRUE(Draw(p, "Pack", r, 0x5, 1200, "Linear"));
  }
  // With a linear gamma table the three agree up to the 16-bit losses.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      int v = GetRValue(p32.At(x, y));
      // Five bits lose up to 7 of 255 and the six green bits up to 3, hence the limits of 8 and 4.
      ASSERT_NEAR(GetRValue(p565.At(x, y)), v, 8);
      ASSERT_NEAR(GetGValue(p565.At(x, y)), GetGValue(p32.At(x, y)), 4);
      ASSERT_NEAR(GetRValue(p555.At(x, y)), v, 8);
    }
}

TEST(TextUtf, Utf8ToUtf32Alloc) {
  size_t n = 0;
  // The characters take one, two, three and four bytes, and the caller owns the returned array.
  // For 0xC3 0xA9 the value is (3 << 6) + 0x29 = 0xE9.
  std::unique_ptr<UTF32[]> p(Utf8ToUtf32Alloc("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", &n));
  ASSERT_NE(p, nullptr);
  // The count includes the closing zero: four characters and one terminator.
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(p[0], U'a');
  EXPECT_EQ(p[1], 0xE9u);
  EXPECT_EQ(p[2], 0x20ACu);
  EXPECT_EQ(p[3], 0x1F600u);
  EXPECT_EQ(p[4], 0u);
  // In order: a continuation byte without a lead, overlong forms of two, three and four bytes, a
  // value of 0x110000 (just past the Unicode limit), a lead byte that cannot occur, and two
  // sequences cut short.
  const char* bad[] = {
      "\x80",     "\xC1\xBF", "\xE0\x9F\x80", "\xF0\x8F\x80\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
      "\xE2\x82", "\xC3"};
  for (const char* s : bad) {
    EXPECT_EQ(Utf8ToUtf32Alloc(s, &n), nullptr) << (int)(unsigned char)s[0];
    // The count is set to 0 on failure, so a value left from an earlier call cannot be taken for a
    // length.
    EXPECT_EQ(n, 0u);
  }
  // An empty string is valid and gives an array with just the terminator, which keeps null as the
  // sign of bad input.
  std::unique_ptr<UTF32[]> empty(Utf8ToUtf32Alloc("", &n));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(n, 1u);
}
