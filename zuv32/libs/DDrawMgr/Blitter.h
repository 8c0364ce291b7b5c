// Masked alpha blitters for 32, 24 and 16-bit (555, 565) pixels, the blit
// level with processor detection, and the 16-bit blend tables.
#pragma once

#include "platform/core/wintypes.h"

// One masked blit: the destination rectangle, the source's first pixel and
// the mask byte of that pixel (mask rows are nMaskSkip bytes longer than the
// rectangle).
struct BlitJob {
  BYTE* pDst = nullptr;
  const BYTE* pSrc = nullptr;
  RECT rcDst = {};
  int nSrcRow = 0;         // source rectangle's top row
  int nSrcByteOffset = 0;  // source rectangle's left edge in bytes
  int nDstPitch = 0;
  int nSrcPitch = 0;
  const BYTE* pMask = nullptr;
  int nMaskSkip = 0;
  BYTE* pRowBufDst = nullptr;
  BYTE* pRowBufSrc = nullptr;
  int nWeight = 255;
  const WORD* pRedTable = nullptr;
  const WORD* pGreenTable = nullptr;
  const WORD* pBlueTable = nullptr;
};

// One row of a masked blend: n pixels of pSrc over pDst by the mask bytes,
// at the job's weight when the blend is global (the job gives the weight,
// row buffers and tables only).
using AlphaRowFn = void (*)(BYTE* pDst, const BYTE* pSrc, const BYTE* pMask, int n, const BlitJob& job);

class CBlitter {
 public:
  virtual ~CBlitter() = default;
  virtual bool SupportsDualWrite(int nBits);
  virtual void AlphaGlobal32(const BlitJob& job);
  virtual void Alpha32(const BlitJob& job);
  virtual void AlphaGlobal24(const BlitJob& job);
  virtual void Alpha24(const BlitJob& job);
  virtual void AlphaGlobal555(const BlitJob& job);
  virtual void Alpha555(const BlitJob& job);
  virtual void AlphaGlobal565(const BlitJob& job);
  virtual void Alpha565(const BlitJob& job);
  // Whether a mask byte of 255 without a weight gives the source pixel as it is.
  virtual bool OpaqueIsCopy(int nBits) const { return nBits != 32; }
  virtual const char* Name() const { return "386"; }
  // The row loop the blits above run for each row (nLayout 555 or 565 at 16 bits).
  virtual AlphaRowFn AlphaRow(int nBits, int nLayout, bool bGlobal) const;
};

// The vector classes share one set of row loops (SSE2 here).
class CBlitterMMX : public CBlitter {
 public:
  bool OpaqueIsCopy(int) const override { return true; }
  const char* Name() const override { return "MMX"; }
  AlphaRowFn AlphaRow(int nBits, int nLayout, bool bGlobal) const override;
};
class CBlitterSSE : public CBlitterMMX {
 public:
  const char* Name() const override { return "SSE CMOVE"; }
};
class CBlitterSSE2 : public CBlitterMMX {
 public:
  const char* Name() const override { return "SSE2"; }
};

// Blit levels: -3 automatic, -2 keep the choice, -1 detected level,
// 0 plain, 1-2 MMX, 3 SSE, 4+ SSE2.
#define BLITLEVEL_AUTO (-3)
#define BLITLEVEL_KEEP (-2)
#define BLITLEVEL_DETECT (-1)

void SetBlitMode(int nLevel);
int GetBlitLevel();
const char* GetBlitLevelName(int nLevel);
// Whether the 32-bit row loops run eight pixels a step (AVX2, chosen at run time).
bool BlitRowsUseAvx2();
CBlitter* GetBlitter();
bool BlitterSupportsDualWrite();
// Processor level 0-5, detected once until ResetBlitter forgets it.
int DetectProcessorLevel();
// Called by the DirectDraw manager's Term: level back to automatic, blitter deleted.
void ResetBlitter();
// Tests pretend a processor of a given level (-1 = detect for real).
void SetProcessorLevelForTests(int nLevel);

// The 16-bit blend tables: 33 levels x 32 destination x 32 source values.
#define BLEND_TABLE_SIZE (33 * 1024)
const WORD* GetBlendTableRed();
const WORD* GetBlendTableGreen();
const WORD* GetBlendTableBlue();
void RebuildBlendTables();
// Source s over destination d through the tables at level L (0..32); 565
// green uses its top five bits.
inline WORD BlendThroughTables16(WORD d, WORD s, int level, bool b565) {
  const int base = level * 1024, rs = b565 ? 11 : 10, gs = b565 ? 6 : 5;
  return static_cast<WORD>(GetBlendTableRed()[base + ((d >> rs) & 31) * 32 + ((s >> rs) & 31)] |
                           GetBlendTableGreen()[base + ((d >> gs) & 31) * 32 + ((s >> gs) & 31)] |
                           GetBlendTableBlue()[base + (d & 31) * 32 + (s & 31)]);
}

#if defined(__SSE2__)
#include <emmintrin.h>
// Eight 16-bit pixels blended as the tables do: each 5-bit channel
// (destination x L + source x (32 - L)) / 32, L per lane (0..32); 565 green
// uses its top five bits.
template <bool k565>
inline __m128i Blend16x8(__m128i d, __m128i s, __m128i L) {
  const __m128i m31 = _mm_set1_epi16(31);
  const __m128i iL = _mm_sub_epi16(_mm_set1_epi16(32), L);
  constexpr int rs = k565 ? 11 : 10, gs = k565 ? 6 : 5;
  __m128i r = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(d, rs), m31), L),
                                           _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(s, rs), m31), iL)),
                             5);
  __m128i g = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(d, gs), m31), L),
                                           _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(s, gs), m31), iL)),
                             5);
  __m128i b = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, m31), L), _mm_mullo_epi16(_mm_and_si128(s, m31), iL)), 5);
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, rs), _mm_slli_epi16(g, gs)), b);
}
#endif

// Scalar forms of the vector arithmetic (the vector loops' reference and tails).
void VectorAlpha32Pixel(BYTE* d, const BYTE* s, int m);
void VectorAlphaGlobal32Pixel(BYTE* d, const BYTE* s, int m, int w);
