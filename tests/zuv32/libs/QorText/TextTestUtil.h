// A memory picture and a text object with one font, for the text tests.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/imagekit/QorImage.h"
#include "zuv32/libs/QorText/QorText.h"

// An absolute path to an installed font; on a machine without it, SetUp of TextTest fails.
#define TESS_SANS_FONT "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"

// The target draws straight into bits, so bits is declared first and must not be resized
// afterwards. A copied MemPicture would hold a target that still points at the pixels of the first
// one.
struct MemPicture {
  int w, h, bpp;
  std::vector<BYTE> bits;
  CQorTextBitsTarget target;
  MemPicture(int width, int height, EQorTextPixelFormat format = EQorTextPixelFormat::Bgrx32, BYTE fill = 0)
      : w(width),
        h(height),
        bpp(CQorTextBitsTarget::BytesPerPixel(format)),
        bits((size_t)width * height * CQorTextBitsTarget::BytesPerPixel(format), fill),
        target(bits.data(), width, height, width * CQorTextBitsTarget::BytesPerPixel(format), format) {}
  COLORREF At(int x, int y) const { return target.GetPixel(x, y); }
  // Box (right and bottom exclusive) of the pixels that differ from bg; empty when none.
  RECT Ink(COLORREF bg = 0) const {
    // The box starts inside out, so the first differing pixel sets all four sides: one at (3, 5)
    // gives {3, 5, 4, 6}. With none, right stays INT_MIN, which tests use to recognise an
    // untouched picture.
    RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (At(x, y) != bg) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
};

class TextTest : public ::testing::Test {
 protected:
  // Init has to succeed before a font is loaded. The default font is set because Draw passes a
  // null font name unless told otherwise.
  void SetUp() override {
    ASSERT_TRUE(m_text.Init(nullptr, nullptr, nullptr, false));
    m_pFont = m_text.LoadFont(TESS_SANS_FONT, "Sans", false, 0, true, 0, 1700);
    ASSERT_NE(m_pFont, nullptr);
    m_text.SetDefaultFont(m_pFont);
  }

  // Draws (or only measures, without a picture) with the common defaults.
  bool Draw(MemPicture* pic, const char* s, RECT& r, DWORD flags, int size = 1000, const char* font = nullptr,
            COLORREF colour = 0xFFFFFF, int opacity = 255, int sx = 0, int sy = 0, int shadowOpacity = 128,
            int lineSpacing = 0) {
    // The text call takes int pointers while RECT holds LONG, hence the copies. The rectangle is
    // overwritten with the result even when the call fails, so it has to be set again before
    // reuse.
    int l = r.left, t = r.top, rr = r.right, b = r.bottom;
    bool ok = m_text.DrawTextToTarget(pic ? &pic->target : nullptr, s, &l, &t, &rr, &b, font, 0, size, colour, opacity,
                                      sx, sy, 0, shadowOpacity, lineSpacing, flags, 0);
    r = RECT{l, t, rr, b};
    return ok;
  }

  CQorText m_text;
  CQorTextFont* m_pFont = nullptr;
};
