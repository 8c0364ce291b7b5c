/*
 * Blends single rows of pixels for the translucent and additive blits, at 16, 24 and 32 bits.
 * Where vector code exists, a wide loop goes first and hands its position to narrower ones, and a
 * plain loop finishes the row. These loops must agree on every pixel, or the end of a row would
 * look different from its start. At 32 bits only the three colour bytes are blended and the target
 * keeps its fourth byte. Keyed pixels keep the old target value, so the target row must already
 * hold the same pixels as the old row passed in.
 */
#include "zuv32/libs/DDrawMgr/SoftBlitRows.h"

#include <algorithm>
#include <cstring>

#include "zuv32/libs/DDrawMgr/Blitter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
#if defined(__x86_64__)
// Tested once at start-up. The AVX2 functions may be called only when this is true, since other
// processors can't run their instructions.
const bool g_hasAvx2 = __builtin_cpu_supports("avx2");

// Eight pixels per step (AVX2, chosen at run time); answers how many were done.
__attribute__((target("avx2"))) int TranslucentRow32Avx2(BYTE* pDst, const BYTE* pOld, const BYTE* pSrc, int nCount,
                                                         int ws, int wd, bool bKeyed, uint32_t key) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i vs = _mm256_set1_epi16(static_cast<short>(ws));
  const __m256i vd = _mm256_set1_epi16(static_cast<short>(wd));
  const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i vkey = _mm256_set1_epi32(static_cast<int>(key));
  int x = 0;
  for (; x + 8 <= nCount; x += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pSrc + x * 4));
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pOld + x * 4));
    // The bytes are widened to 16 bits for the products. Unpacking and packing both work within
    // each 128-bit half, so the pixels come back in their original order.
    __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), vs),
                                                    _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), vd)),
                                   8);
    __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), vs),
                                                    _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), vd)),
                                   8);
    // Takes the colours from the blend and the fourth byte from the old pixel.
    __m256i r = _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(lo, hi), rgb), _mm256_andnot_si256(rgb, d));
    if (bKeyed) {
      // The source's fourth byte is masked off before comparing, so it can't hide a match; the key
      // must arrive already cut to 24 bits.
      __m256i skip = _mm256_cmpeq_epi32(_mm256_and_si256(s, rgb), vkey);
      r = _mm256_blendv_epi8(r, d, skip);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pDst + x * 4), r);
  }
  // A multiple of 8, from which the caller carries on.
  return x;
}

__attribute__((target("avx2"))) int AdditiveRow32Avx2(BYTE* pDst, const BYTE* pSrc, int nCount) {
  const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
  int x = 0;
  for (; x + 8 <= nCount; x += 8) {
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pDst + x * 4));
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pSrc + x * 4));
    // The sum stops at 255 per byte. The source's fourth byte is cleared first, so the target's
    // stays as it was.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pDst + x * 4),
                        _mm256_or_si256(_mm256_adds_epu8(d, _mm256_and_si256(s, rgb)), _mm256_andnot_si256(rgb, d)));
  }
  return x;
}
#endif
}  // namespace

void TranslucentRow32(BYTE* pDst, const BYTE* pOld, const BYTE* pSrc, int nCount, int t, bool bKeyed, DWORD nKey) {
  // The weights add up to 256 for t from 0 to 254, so a shift by 8 does the division: t = 127
  // gives 128 and 128, and source 200 over 100 becomes 150. The largest sum, 255 * 256 = 65280,
  // still fits the unsigned 16-bit lanes. At t = 255 wd would wrap to 0, but BltTranslucent
  // returns before that.
  const int ws = 255 - t, wd = (t + 1) & 255;
  const uint32_t key = nKey & 0x00FFFFFF;
  int x = 0;
#if defined(__x86_64__)
  if (g_hasAvx2) x = TranslucentRow32Avx2(pDst, pOld, pSrc, nCount, ws, wd, bKeyed, key);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i vs = _mm_set1_epi16(static_cast<short>(ws));
  const __m128i vd = _mm_set1_epi16(static_cast<short>(wd));
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  const __m128i vkey = _mm_set1_epi32(static_cast<int>(key));
  // Of 15 pixels, AVX2 does 8, this loop 4 and the plain loop the last 3.
  for (; x + 4 <= nCount; x += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + x * 4));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pOld + x * 4));
    __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), vs),
                                              _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), vd)),
                                8);
    __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), vs),
                                              _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), vd)),
                                8);
    __m128i r = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), rgb), _mm_andnot_si128(rgb, d));
    if (bKeyed) {
      __m128i skip = _mm_cmpeq_epi32(_mm_and_si128(s, rgb), vkey);
      r = _mm_or_si128(_mm_and_si128(skip, d), _mm_andnot_si128(skip, r));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + x * 4), r);
  }
#endif
  for (; x < nCount; ++x) {
    const BYTE* s = pSrc + x * 4;
    const BYTE* o = pOld + x * 4;
    // The first byte is the lowest, as in the vector loops' 32-bit loads, so the key matches alike
    // in both.
    if (bKeyed && (uint32_t(s[0]) | (uint32_t(s[1]) << 8) | (uint32_t(s[2]) << 16)) == key) continue;
    BYTE* d = pDst + x * 4;
    for (int c = 0; c < 3; ++c) d[c] = static_cast<BYTE>((s[c] * ws + o[c] * wd) >> 8);
  }
}

void TranslucentRow24(BYTE* pDst, const BYTE* pOld, const BYTE* pSrc, int nCount, int t, bool bKeyed, DWORD nKey) {
  const int ws = 255 - t, wd = (t + 1) & 255;
  const uint32_t key = nKey & 0x00FFFFFF;
  // A pixel's three bytes don't line up with vector lanes, so this row goes pixel by pixel with
  // the same weights as at 32 bits.
  for (int x = 0; x < nCount; ++x) {
    const BYTE* s = pSrc + x * 3;
    const BYTE* o = pOld + x * 3;
    if (bKeyed && (uint32_t(s[0]) | (uint32_t(s[1]) << 8) | (uint32_t(s[2]) << 16)) == key) continue;
    BYTE* d = pDst + x * 3;
    for (int c = 0; c < 3; ++c) d[c] = static_cast<BYTE>((s[c] * ws + o[c] * wd) >> 8);
  }
}

void TranslucentRow16(WORD* pDst, const WORD* pOld, const WORD* pSrc, int nCount, int t, bool b565, bool bKeyed,
                      WORD nKey) {
  // Turns t into a table level: 8 gives 1, 127 gives 16 and 247 gives 31.
  const int nLevel = (t + 1) >> 3;
  int x = 0;
#if defined(__SSE2__)
  const __m128i level = _mm_set1_epi16(static_cast<short>(nLevel));
  const __m128i key = _mm_set1_epi16(static_cast<short>(nKey));
  for (; x + 8 <= nCount; x += 8) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + x));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pOld + x));
    __m128i r = b565 ? Blend16x8<true>(d, s, level) : Blend16x8<false>(d, s, level);
    if (bKeyed) {
      // At 16 bits the whole word is compared with the key.
      __m128i skip = _mm_cmpeq_epi16(s, key);
      r = _mm_or_si128(_mm_and_si128(skip, d), _mm_andnot_si128(skip, r));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + x), r);
  }
#endif
  for (; x < nCount; ++x) {
    const WORD s = pSrc[x];
    if (bKeyed && s == nKey) continue;
    const WORD d = pOld[x];
    pDst[x] = BlendThroughTables16(d, s, nLevel, b565);
  }
}

void AdditiveRowBytes(BYTE* pDst, const BYTE* pSrc, int nCount, int nBytesPerPixel) {
  int x = 0;
  if (nBytesPerPixel == 3) {
    // Every byte of a 24-bit row is a colour byte.
    int n = nCount * 3, i = 0;
#if defined(__SSE2__)
    // Pixel borders don't matter to a bytewise sum, so a step may end inside a pixel: 10 pixels
    // are 30 bytes, 16 done here and 14 below.
    for (; i + 16 <= n; i += 16) {
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pDst + i));
      __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i), _mm_adds_epu8(d, s));
    }
#endif
    for (; i < n; ++i) pDst[i] = static_cast<BYTE>(std::min(pDst[i] + pSrc[i], 255));
    return;
  }
#if defined(__x86_64__)
  if (g_hasAvx2) x = AdditiveRow32Avx2(pDst, pSrc, nCount);
#endif
#if defined(__SSE2__)
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  for (; x + 4 <= nCount; x += 4) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pDst + x * 4));
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + x * 4));
    __m128i r = _mm_or_si128(_mm_adds_epu8(d, _mm_and_si128(s, rgb)), _mm_andnot_si128(rgb, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + x * 4), r);
  }
#endif
  // Only three of the four bytes are added, as the masks above do for the vector loops.
  for (; x < nCount; ++x)
    for (int c = 0; c < 3; ++c) pDst[x * 4 + c] = static_cast<BYTE>(std::min(pDst[x * 4 + c] + pSrc[x * 4 + c], 255));
}

void AdditiveRow16(WORD* pDst, const WORD* pSrc, int nCount, bool b565) {
  const int rs = b565 ? 11 : 10;
  const int gMax = b565 ? 63 : 31;
  for (int x = 0; x < nCount; ++x) {
    const WORD d = pDst[x], s = pSrc[x];
    // Each channel is added and capped on its own, so no carry runs into its neighbour: 20 + 15
    // stops at 31.
    int r = std::min(((d >> rs) & 31) + ((s >> rs) & 31), 31);
    // gMax is both mask and cap, because green has six bits in 565 and five in 555: 40 + 30 stops
    // at 63 in 565.
    int g = std::min(((d >> 5) & gMax) + ((s >> 5) & gMax), gMax);
    int b = std::min((d & 31) + (s & 31), 31);
    pDst[x] = static_cast<WORD>((r << rs) | (g << 5) | b);
  }
}
