// Where the text renderer puts its pixels: a small interface over images,
// device contexts and locked surfaces.
#pragma once

#include "platform/core/wintypes.h"

class CQorTextTarget {
 public:
  virtual ~CQorTextTarget() = default;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  // False for targets whose weight skips the gamma table (16-bit 565).
  virtual bool UsesGammaTable() const { return true; }
  // Blends colour (0x00BBGGRR) into (x, y) with weight t (1..255); 255 writes
  // the colour. Callers keep x, y inside the target.
  virtual void BlendPixel(int x, int y, COLORREF colour, int t) = 0;
};

// Blends one 8-bit channel the way every target does.
inline int QorTextBlendChannel(int oldValue, int newValue, int t) {
  return ((oldValue * (255 - t)) >> 8) + ((newValue * t) >> 8);
}

// A pixel's weight from its glyph coverage and the text's opacity (both
// 0..255): gamma[coverage x opacity / 256], or without the table (565
// targets) coverage x opacity / 256. Hard edges take coverage 0 or 255 by
// the gamma table's half.
inline int QorTextPixelWeight(int cov, int opacity, const BYTE* gamma, bool useGamma, bool hardEdges) {
  if (hardEdges) cov = gamma[cov] >= 128 ? 255 : 0;
  int w = cov * opacity / 256;
  return useGamma ? gamma[w] : w;
}

enum class EQorTextPixelFormat { Bgrx32, Bgr24, Rgb555, Rgb565 };

// Rows of raw pixels in memory (a locked surface or a test buffer).
// 32-bit pixels are B, G, R, X bytes; 24-bit B, G, R; 16-bit little-endian words.
class CQorTextBitsTarget : public CQorTextTarget {
 public:
  CQorTextBitsTarget(void* pBits, int nWidth, int nHeight, int nPitchBytes, EQorTextPixelFormat format)
      : m_pBits(static_cast<BYTE*>(pBits)),
        m_nWidth(nWidth),
        m_nHeight(nHeight),
        m_nPitch(nPitchBytes),
        m_format(format) {}
  int GetWidth() const override { return m_pBits ? m_nWidth : 0; }
  int GetHeight() const override { return m_pBits ? m_nHeight : 0; }
  bool UsesGammaTable() const override { return m_format != EQorTextPixelFormat::Rgb565; }
  void BlendPixel(int x, int y, COLORREF colour, int t) override;
  // The pixel as 0x00BBGGRR (16-bit channels expanded by their losses).
  COLORREF GetPixel(int x, int y) const;

  static int BytesPerPixel(EQorTextPixelFormat format);

 private:
  BYTE* m_pBits;
  int m_nWidth, m_nHeight, m_nPitch;
  EQorTextPixelFormat m_format;
};

// Writes into two targets at once (a surface and its system-memory copy).
class CQorTextTeeTarget : public CQorTextTarget {
 public:
  CQorTextTeeTarget(CQorTextTarget* pFirst, CQorTextTarget* pSecond) : m_pFirst(pFirst), m_pSecond(pSecond) {}
  int GetWidth() const override;
  int GetHeight() const override;
  bool UsesGammaTable() const override { return m_pFirst->UsesGammaTable(); }
  void BlendPixel(int x, int y, COLORREF colour, int t) override;

 private:
  CQorTextTarget* m_pFirst;
  CQorTextTarget* m_pSecond;
};
