/*
 * Blends weighted colours into raw 32-, 24- or 16-bit pixel rows and reads them back.
 * CQorTextBitsTarget finds a pixel's bytes from pitch and format, widens 16-bit words to 8-bit
 * channels, mixes each channel and packs the result again. CQorTextTeeTarget forwards each blend
 * to two targets and reports the smaller width and height, so a coordinate inside its size fits
 * both.
 */
#include "zuv32/libs/QorText/QorTextTarget.h"

#include <algorithm>

int CQorTextBitsTarget::BytesPerPixel(EQorTextPixelFormat format) {
  switch (format) {
    case EQorTextPixelFormat::Bgrx32: return 4;
    case EQorTextPixelFormat::Bgr24: return 3;
    default: return 2;
  }
}

namespace {

struct Rgb {
  int r, g, b;
};

Rgb Unpack16(WORD v, bool b565) {
  // The shifts leave the low bits zero, so a full 5-bit channel reads as 31 << 3 = 248, not 255.
  if (b565) return {((v >> 11) & 31) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3};
  return {((v >> 10) & 31) << 3, ((v >> 5) & 31) << 3, (v & 31) << 3};
}

WORD Pack16(Rgb c, bool b565) {
  if (b565) return (WORD)(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
  return (WORD)(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
}

Rgb Blend(Rgb old, COLORREF colour, int t) {
  Rgb c{(int)GetRValue(colour), (int)GetGValue(colour), (int)GetBValue(colour)};
  // Full weight has to skip the mix, whose shifts round down: 255 over 0 at t = 255 would give
  // (255 * 255) >> 8 = 254.
  if (t >= 255) return c;
  return {QorTextBlendChannel(old.r, c.r, t), QorTextBlendChannel(old.g, c.g, t), QorTextBlendChannel(old.b, c.b, t)};
}

}  // namespace

void CQorTextBitsTarget::BlendPixel(int x, int y, COLORREF colour, int t) {
  if (!m_pBits || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight || t <= 0) return;
  BYTE* p = m_pBits + (ptrdiff_t)y * m_nPitch + (ptrdiff_t)x * BytesPerPixel(m_format);
  switch (m_format) {
    case EQorTextPixelFormat::Bgrx32:
    case EQorTextPixelFormat::Bgr24: {
      Rgb c = Blend({p[2], p[1], p[0]}, colour, t);
      p[0] = (BYTE)c.b;
      p[1] = (BYTE)c.g;
      p[2] = (BYTE)c.r;
      break;
    }
    case EQorTextPixelFormat::Rgb555:
    case EQorTextPixelFormat::Rgb565: {
      bool b565 = m_format == EQorTextPixelFormat::Rgb565;
      // Joining single bytes, low one first, gives the little-endian word without needing p to be
      // aligned.
      WORD v = (WORD)(p[0] | (p[1] << 8));
      v = Pack16(Blend(Unpack16(v, b565), colour, t), b565);
      p[0] = (BYTE)(v & 0xFF);
      p[1] = (BYTE)(v >> 8);
      break;
    }
  }
}

COLORREF CQorTextBitsTarget::GetPixel(int x, int y) const {
  if (!m_pBits || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
  const BYTE* p = m_pBits + (ptrdiff_t)y * m_nPitch + (ptrdiff_t)x * BytesPerPixel(m_format);
  if (BytesPerPixel(m_format) >= 3) return RGB(p[2], p[1], p[0]);
  Rgb c = Unpack16((WORD)(p[0] | (p[1] << 8)), m_format == EQorTextPixelFormat::Rgb565);
  return RGB(c.r, c.g, c.b);
}

int CQorTextTeeTarget::GetWidth() const { return std::min(m_pFirst->GetWidth(), m_pSecond->GetWidth()); }
int CQorTextTeeTarget::GetHeight() const { return std::min(m_pFirst->GetHeight(), m_pSecond->GetHeight()); }

void CQorTextTeeTarget::BlendPixel(int x, int y, COLORREF colour, int t) {
  m_pFirst->BlendPixel(x, y, colour, t);
  m_pSecond->BlendPixel(x, y, colour, t);
}
