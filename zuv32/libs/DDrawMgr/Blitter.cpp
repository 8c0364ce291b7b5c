/*
 * Blends source pixels over a destination by a mask, one row at a time. GetBlitter makes the
 * shared blitter on first use, at the level SetBlitMode settles from the detected processor. The
 * blit methods ask the virtual AlphaRow for a row loop and RunRows calls it for each row of the
 * job. At 16 bits the blend goes through tables built for the display layout, or vector arithmetic
 * with the same results; at 24 and 32 bits it is computed directly. The blitter, its level, the
 * layout and the tables are shared by all callers.
 */
#include "zuv32/libs/DDrawMgr/Blitter.h"

#include <cstring>
#include <new>

#include "zuv32/libs/DDrawMgr/PixelLayout.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

CPixelLayout g_layout;
WORD g_tableRed[BLEND_TABLE_SIZE];
WORD g_tableGreen[BLEND_TABLE_SIZE];
WORD g_tableBlue[BLEND_TABLE_SIZE];
bool g_tablesBuilt = false;

int g_level = BLITLEVEL_AUTO;
int g_cpuLevel = -1;  // -1 = not detected yet
int g_cpuLevelForTests = -1;
CBlitter* g_blitter = nullptr;
bool g_dualWrite = false;

void EnsureTables() {
  if (!g_tablesBuilt) RebuildBlendTables();
}

// Here y is a destination row, not an offset into the rectangle. The products are taken in pointer
// width, so a negative pitch steps backwards through memory.
inline BYTE* DstRow(const BlitJob& j, int y, int bytesPP) {
  return j.pDst + static_cast<ptrdiff_t>(y) * j.nDstPitch + static_cast<ptrdiff_t>(j.rcDst.left) * bytesPP;
}
// Turns a destination row into a source row: with rcDst.top 10 and nSrcRow 3, y of 12 reads source
// row 5.
inline const BYTE* SrcRow(const BlitJob& j, int y) {
  return j.pSrc + static_cast<ptrdiff_t>(j.nSrcRow + (y - j.rcDst.top)) * j.nSrcPitch + j.nSrcByteOffset;
}

// Each step clears the lowest set bit, so the loop runs once per set bit: 0xF800 takes five steps.
int CountBits(DWORD v) {
  int n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}
int LowestBit(DWORD v) {
  // Without this test a zero mask would shift forever, since no bit would ever reach the bottom.
  if (!v) return 0;
  int n = 0;
  while (!(v & 1)) {
    v >>= 1;
    ++n;
  }
  return n;
}

// Runs a row loop over every row of the job.
void RunRows(const BlitJob& j, int bytesPP, AlphaRowFn fn) {
  const int w = j.rcDst.right - j.rcDst.left;
  const BYTE* mask = j.pMask;
  for (int y = j.rcDst.top; y < j.rcDst.bottom; ++y) {
    fn(DstRow(j, y, bytesPP), SrcRow(j, y), mask, w, j);
    // The mask pointer starts at the rectangle's first pixel, so a row's step is the rectangle
    // width plus the extra bytes; there is no separate mask pitch.
    mask += w + j.nMaskSkip;
  }
}

// 16-bit masked blend of one row through the tables.
template <bool k565, bool kGlobal>
void Alpha16Row(BYTE* pDst, const BYTE* pSrc, const BYTE* mask, int w, const BlitJob& j) {
  EnsureTables();
  // A weight of -1 marks a blend without a weight. As kGlobal is a template argument, the unused
  // branch can be dropped when the loop is compiled.
  const int weight = kGlobal ? j.nWeight : -1;
  const WORD* R = j.pRedTable ? j.pRedTable : g_tableRed;
  const WORD* G = j.pGreenTable ? j.pGreenTable : g_tableGreen;
  const WORD* B = j.pBlueTable ? j.pBlueTable : g_tableBlue;
  const int wPrime = (weight - 1) & 255;
  auto* d = reinterpret_cast<WORD*>(pDst);
  const auto* s = reinterpret_cast<const WORD*>(pSrc);
  auto* old = reinterpret_cast<WORD*>(j.pRowBufDst);
  // The destination is read from this copy and written through d, so pRowBufDst needs room for w x
  // 2 bytes.
  std::memcpy(old, d, static_cast<size_t>(w) * 2);
  int x = 0;
#if defined(__SSE2__)
  // Eight pixels at a time, the same results as the table lookups below.
  const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255);
  // Multiplying by 0x8081, keeping the high word and shifting by 7 divides an unsigned 16-bit
  // value by 255. The largest product, 255 x 255 = 65025, still fits a lane and gives 255.
  const __m128i vw = _mm_set1_epi16(static_cast<short>(wPrime)), magic = _mm_set1_epi16(static_cast<short>(0x8081));
  for (; x + 8 <= w; x += 8) {
    __m128i m = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + x)), zero);
    __m128i skip, copy, level;
    if (weight < 0) {
      skip = _mm_cmpeq_epi16(m, zero);
      copy = _mm_cmpeq_epi16(m, c255);
      level = _mm_srli_epi16(_mm_sub_epi16(c255, m), 3);
    } else {
      __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(m, vw), magic), 7);  // m x w' / 255
      __m128i dd = _mm_sub_epi16(c255, q);
      skip = _mm_cmpeq_epi16(dd, c255);
      copy = _mm_cmpeq_epi16(dd, zero);
      level = _mm_srli_epi16(dd, 3);
    }
    // With all eight pixels kept, the destination isn't written at all.
    if (_mm_movemask_epi8(skip) == 0xFFFF) continue;
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(old + x));
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    __m128i r = Blend16x8<k565>(dv, sv, level);
    // Copied pixels take the source word itself. A blend at level 0 would lose the lowest green
    // bit of a 565 pixel, because the channels are cut to five bits.
    r = _mm_or_si128(_mm_and_si128(copy, sv), _mm_andnot_si128(copy, r));
    r = _mm_or_si128(_mm_and_si128(skip, dv), _mm_andnot_si128(skip, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), r);
  }
#endif
  for (; x < w; ++x) {
    int m = mask[x];
    int level;
    if (weight < 0) {
      if (m == 0) continue;
      if (m == 255) {
        d[x] = s[x];
        continue;
      }
      // The level is the destination's share in thirty-seconds: a mask byte of 200 gives 55 >> 3 =
      // 6, so 6/32 destination and 26/32 source.
      level = (255 - m) >> 3;
    } else {
      // With a weight, dd is the destination's share out of 255. A job weight of 128 gives w' of
      // 127; a mask byte of 200 then gives 200 x 127 / 255 = 99, dd of 156 and level 19.
      int dd = 255 - m * wPrime / 255;
      if (dd == 255) continue;
      if (dd == 0) {
        d[x] = s[x];
        continue;
      }
      level = dd >> 3;
    }
    const WORD dp = old[x], sp = s[x];
    // Each level holds 32 x 32 entries, the destination channel choosing the group of 32 and the
    // source channel the entry in it. RebuildBlendTables must keep the same order.
    const int base = level * 1024;
    int dr, dg, db, sr, sg, sb;
    if (k565) {
      dr = (dp >> 11) & 31, dg = (dp >> 6) & 31, db = dp & 31;
      sr = (sp >> 11) & 31, sg = (sp >> 6) & 31, sb = sp & 31;
    } else {
      dr = (dp >> 10) & 31, dg = (dp >> 5) & 31, db = dp & 31;
      sr = (sp >> 10) & 31, sg = (sp >> 5) & 31, sb = sp & 31;
    }
    d[x] = static_cast<WORD>(R[base + dr * 32 + sr] | G[base + dg * 32 + sg] | B[base + db * 32 + sb]);
  }
}

// Blends at 24 bits in full 8-bit precision. Both row buffers need w x 3 bytes and are filled
// before the first write, so a source that shares memory with this destination row is still read
// unblended.
template <bool kGlobal>
void Alpha24Row(BYTE* d, const BYTE* pSrc, const BYTE* mask, int w, const BlitJob& j) {
  const int weight = kGlobal ? j.nWeight : -1;
  std::memcpy(j.pRowBufDst, d, static_cast<size_t>(w) * 3);
  std::memcpy(j.pRowBufSrc, pSrc, static_cast<size_t>(w) * 3);
  const BYTE* od = j.pRowBufDst;
  const BYTE* s = j.pRowBufSrc;
  for (int x = 0; x < w; ++x) {
    int m = mask[x];
    // Scales the mask by the weight, rounding down: a mask byte of 200 at weight 128 becomes 25600
    // / 255 = 100.
    if (weight >= 0) m = m * weight / 255;
    if (m == 0) continue;
    BYTE* p = d + x * 3;
    if (m == 255) {
      std::memcpy(p, s + x * 3, 3);
      continue;
    }
    // With source 200, old destination 100 and m of 100 this gives (20000 + 15500) / 255 = 139.
    for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>((s[x * 3 + c] * m + od[x * 3 + c] * (255 - m)) / 255);
  }
}

// Works in place and leaves the fourth byte of each pixel alone. The divisor is 256 while the mask
// ends at 255, so a full mask isn't an exact copy: source 255 over 0 gives 65025 >> 8 = 254. That
// is why CBlitter::OpaqueIsCopy answers false at 32 bits.
template <bool kGlobal>
void Alpha32PlainRow(BYTE* d, const BYTE* s, const BYTE* mask, int w, const BlitJob& j) {
  const int weight = kGlobal ? j.nWeight : -1;
  for (int x = 0; x < w; ++x) {
    int h = mask[x];
    if (weight >= 0) h = h * weight / 255;
    if (h <= 1) continue;
    BYTE* p = d + x * 4;
    const BYTE* q = s + x * 4;
    for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>((q[c] * h + p[c] * (256 - h)) >> 8);
  }
}

// The scalar rule that the vector loops must match, with a from 1 to 256. The two shares add up to
// 257, so blending equal values returns the same value, and the largest sum, 255 x 257 = 65535,
// just fits the unsigned 16-bit lanes of the vector forms. A blended pixel gets a zero fourth
// byte, while a copied one takes the source's.
inline void VectorBlendPixel(BYTE* d, const BYTE* s, int a) {
  if (a <= 1) return;
  if (a >= 256) {
    std::memcpy(d, s, 4);
    return;
  }
  for (int c = 0; c < 3; ++c) d[c] = static_cast<BYTE>((s[c] * a + d[c] * (257 - a)) >> 8);
  d[3] = 0;
}

#if defined(__x86_64__)
// Asked of the processor directly, apart from the blit level, so a lower level set for tests
// doesn't turn the AVX2 loop off in the vector classes.
const bool g_hasAvx2 = __builtin_cpu_supports("avx2");

// The constants of the AVX2 blend, made once a row.
struct Avx2Blend {
  __m256i one32, c255, c256, c257, w1, rgb, spreadLo, spreadHi;
};

__attribute__((target("avx2"))) inline Avx2Blend MakeAvx2Blend(int weight) {
  Avx2Blend k;
  k.one32 = _mm256_set1_epi32(1);
  k.c255 = _mm256_set1_epi32(255);
  k.c256 = _mm256_set1_epi32(256);
  k.c257 = _mm256_set1_epi16(257);
  k.w1 = _mm256_set1_epi32(weight + 1);
  k.rgb = _mm256_set1_epi32(0x00FFFFFF);
  // Each pixel's a (low 16 bits of its lane) into all four of its channels.
  k.spreadLo =
      _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
  // The shuffle and the unpack instructions work within each 128-bit half. Adding 8 to the indices
  // selects the third and fourth pixels of each half, matching what the high unpack yields.
  k.spreadHi = _mm256_add_epi8(k.spreadLo, _mm256_set1_epi8(8));
  return k;
}

// Eight pixels of the vector blend (AVX2): a = m + 1 (no weight) or
// ((m + 1) x (w + 1) + 255) >> 8; a of 1 keeps the destination, 256 copies.
// Answers whether any pixel changes; r is the result then.
template <bool kGlobal>
__attribute__((target("avx2"), always_inline)) inline bool Blend32x8(const BYTE* d, const BYTE* s, const BYTE* mask,
                                                                     const Avx2Blend& k, __m256i& r) {
  uint64_t m8;
  std::memcpy(&m8, mask, 8);
  // These two shortcuts hold only without a weight. With one, a mask of 255 may still mean a
  // partial blend, so a has to be computed first.
  if (!kGlobal && m8 == 0) return false;
  if (!kGlobal && m8 == ~0ULL) {
    // a of 256 throughout: the source as it is.
    r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    return true;
  }
  __m256i a = _mm256_add_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(m8))), k.one32);
  // The upper half of each lane is zero, so the multiply-add is a plain 32-bit product. That room
  // is needed, as 256 x 256 passes 16 bits. A mask byte of 200 at weight 128 gives (201 x 129 +
  // 255) >> 8 = 102.
  if (kGlobal) a = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(a, k.w1), k.c255), 8);
  const __m256i skip = _mm256_cmpeq_epi32(a, k.one32);
  if (_mm256_movemask_epi8(skip) == -1) return false;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i copy = _mm256_cmpeq_epi32(a, k.c256);
  const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
  const __m256i aLo = _mm256_shuffle_epi8(a, k.spreadLo), aHi = _mm256_shuffle_epi8(a, k.spreadHi);
  const __m256i sLo = _mm256_unpacklo_epi8(sv, zero), sHi = _mm256_unpackhi_epi8(sv, zero);
  const __m256i dLo = _mm256_unpacklo_epi8(dv, zero), dHi = _mm256_unpackhi_epi8(dv, zero);
  const __m256i rLo = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(sLo, aLo), _mm256_mullo_epi16(dLo, _mm256_sub_epi16(k.c257, aLo))), 8);
  const __m256i rHi = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(sHi, aHi), _mm256_mullo_epi16(dHi, _mm256_sub_epi16(k.c257, aHi))), 8);
  // Packing also works by halves, which undoes the split made by the unpacks and leaves the pixels
  // in order. The mask then clears the fourth byte.
  r = _mm256_and_si256(_mm256_packus_epi16(rLo, rHi), k.rgb);
  // These two selections bring back whole pixels, fourth byte included, where the blend should
  // copy the source or keep the destination.
  r = _mm256_blendv_epi8(r, sv, copy);
  r = _mm256_blendv_epi8(r, dv, skip);
  return true;
}

// A whole row of at least eight pixels (AVX2): a width not a multiple of
// eight ends with its last eight pixels, blended from the row as it is before
// the loop and stored after it.
template <bool kGlobal>
__attribute__((target("avx2"))) void Alpha32RowAvx2(BYTE* d, const BYTE* s, const BYTE* mask, int w, int weight) {
  const Avx2Blend k = MakeAvx2Blend(weight);
  // For a width of 13 the loop covers pixels 0 to 7 and the tail pixels 5 to 12. Reading the tail
  // after the loop would blend pixels 5 to 7 twice. A width below eight would place this start
  // before the row, so callers check it.
  const int last = w - 8;
  __m256i lastR = _mm256_setzero_si256();
  const bool tail = (w & 7) && Blend32x8<kGlobal>(d + last * 4, s + last * 4, mask + last, k, lastR);
  for (int x = 0; x + 8 <= w; x += 8) {
    __m256i r;
    if (Blend32x8<kGlobal>(d + x * 4, s + x * 4, mask + x, k, r))
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x * 4), r);
  }
  if (tail) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + last * 4), lastR);
}
#endif

#if defined(__SSE2__)
// Four pixels of the vector blend: a = m + 1 (no weight) or
// ((m + 1) x (w + 1) + 255) >> 8; a of 1 keeps the destination, 256 copies.
inline __m128i Blend32x4(__m128i dv, __m128i sv, __m128i a) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c257 = _mm_set1_epi16(257);
  const __m128i skip = _mm_cmpeq_epi32(a, _mm_set1_epi32(1));
  const __m128i copy = _mm_cmpeq_epi32(a, _mm_set1_epi32(256));
  // The values are at most 256, so the signed pack to 16 bits doesn't saturate.
  __m128i a16 = _mm_packs_epi32(a, a);           // a0 a1 a2 a3 (x2)
  __m128i a16p = _mm_unpacklo_epi16(a16, a16);   // a0 a0 a1 a1 a2 a2 a3 a3
  __m128i aLo = _mm_unpacklo_epi32(a16p, a16p);  // pixels 0, 1
  __m128i aHi = _mm_unpackhi_epi32(a16p, a16p);  // pixels 2, 3
  __m128i sLo = _mm_unpacklo_epi8(sv, zero), sHi = _mm_unpackhi_epi8(sv, zero);
  __m128i dLo = _mm_unpacklo_epi8(dv, zero), dHi = _mm_unpackhi_epi8(dv, zero);
  __m128i rLo =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sLo, aLo), _mm_mullo_epi16(dLo, _mm_sub_epi16(c257, aLo))), 8);
  __m128i rHi =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sHi, aHi), _mm_mullo_epi16(dHi, _mm_sub_epi16(c257, aHi))), 8);
  __m128i r = _mm_and_si128(_mm_packus_epi16(rLo, rHi), _mm_set1_epi32(0x00FFFFFF));
  r = _mm_or_si128(_mm_and_si128(copy, sv), _mm_andnot_si128(copy, r));
  return _mm_or_si128(_mm_and_si128(skip, dv), _mm_andnot_si128(skip, r));
}

// Widens four mask bytes to 32-bit lanes and applies the same rule as the scalar functions. A
// negative weight means none, and a is then simply the mask byte plus one.
inline __m128i Alpha4(uint32_t m4, int weight) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = _mm_add_epi32(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(m4)), zero), zero),
                            _mm_set1_epi32(1));
  if (weight >= 0)
    a = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(a, _mm_set1_epi32(weight + 1)), _mm_set1_epi32(255)), 8);
  return a;
}
#endif

// Picks the widest loop the processor and the row width allow. Each path must give the same
// pixels, since the choice depends on the width of the blit.
template <bool kGlobal>
void Alpha32VectorRow(BYTE* d, const BYTE* s, const BYTE* mask, int w, const BlitJob& j) {
  const int weight = kGlobal ? j.nWeight : -1;
  int x = 0;
#if defined(__x86_64__)
  if (g_hasAvx2 && w >= 8) {
    Alpha32RowAvx2<kGlobal>(d, s, mask, w, weight);
    return;
  }
#endif
#if defined(__SSE2__)
  if (w >= 4) {
    // A width not a multiple of four ends with its last four pixels, blended
    // from the row as it is before the loops and stored after them.
    const int tail = w & 3;
    uint32_t m4;
    BYTE* last = d + (w - 4) * 4;
    __m128i lastR = _mm_setzero_si128();
    if (tail) {
      std::memcpy(&m4, mask + w - 4, 4);
      lastR = Blend32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + (w - 4) * 4)), Alpha4(m4, weight));
    }
    const __m128i one32 = _mm_set1_epi32(1);
    for (; x + 4 <= w; x += 4) {
      std::memcpy(&m4, mask + x, 4);
      if (weight < 0 && m4 == 0) continue;
      const __m128i a = Alpha4(m4, weight);
      // Catches groups that a weight has reduced to nothing, which the test on the mask bytes
      // above doesn't look for.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, one32)) == 0xFFFF) continue;
      __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x * 4));
      __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x * 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x * 4), Blend32x4(dv, sv, a));
    }
    if (tail) _mm_storeu_si128(reinterpret_cast<__m128i*>(last), lastR);
    return;
  }
#endif
  // Reached by rows narrower than four pixels, or for whole rows in a build without SSE2.
  for (; x < w; ++x) {
    if (weight < 0)
      VectorAlpha32Pixel(d + x * 4, s + x * 4, mask[x]);
    else
      VectorAlphaGlobal32Pixel(d + x * 4, s + x * 4, mask[x], weight);
  }
}

// Levels 1 and 2 share a class, as do 4 and 5. Returns null when memory runs out; the caller owns
// the result.
CBlitter* MakeBlitter(int level) {
  if (level >= 4) return new (std::nothrow) CBlitterSSE2;
  if (level == 3) return new (std::nothrow) CBlitterSSE;
  if (level >= 1) return new (std::nothrow) CBlitterMMX;
  return new (std::nothrow) CBlitter;
}

#if defined(__x86_64__) || defined(__i386__)
// Changes one word of the saved vector state, restores it and saves again:
// the operating system keeps that state only when it supports SSE.
bool OsSavesVectorState() {
  // The save and restore instructions require areas of 512 bytes aligned to 16.
  alignas(16) unsigned char area[512], original[512], check[512];
  __asm__ __volatile__("fxsave %0" : "=m"(original));
  std::memcpy(area, original, sizeof area);
  area[160] ^= 0xA5;  // low byte of the first vector register
  __asm__ __volatile__("fxrstor %0" : : "m"(area));
  __asm__ __volatile__("fxsave %0" : "=m"(check));
  // Puts the caller's registers back before the answer is worked out, as the test value was loaded
  // into the live state.
  __asm__ __volatile__("fxrstor %0" : : "m"(original));
  return check[160] == area[160];
}
#endif

}  // namespace

// Hands out the live layout. After changing it through this reference, call RebuildBlendTables, or
// the tables keep the old shifts.
CPixelLayout& DisplayLayout() { return g_layout; }

// Derives each channel's position and the bits it lacks from eight: a red mask of 0xF800 gives
// shift 11 and loss 3, a green mask of 0x07E0 shift 5 and loss 2. The tables depend on the shifts,
// so they are rebuilt last.
void SetDisplayLayoutFromMasks(DWORD nRed, DWORD nGreen, DWORD nBlue) {
  g_layout.nRedShift = LowestBit(nRed);
  g_layout.nGreenShift = LowestBit(nGreen);
  g_layout.nBlueShift = LowestBit(nBlue);
  g_layout.nRedLoss = 8 - CountBits(nRed);
  g_layout.nGreenLoss = 8 - CountBits(nGreen);
  g_layout.nBlueLoss = 8 - CountBits(nBlue);
  RebuildBlendTables();
}

void RebuildBlendTables() {
  const bool is555 = g_layout.Is555();
  const int rs = is555 ? 10 : g_layout.nRedShift;
  // A six-bit green channel is blended by its top five bits, so its result goes one bit above the
  // channel's start.
  const int gs = is555 ? 5 : g_layout.nGreenShift + 1;
  const int bs = g_layout.nBlueShift;
  for (int i = 0; i <= 32; ++i)
    for (int x = 0; x < 32; ++x)
      for (int y = 0; y < 32; ++y) {
        // Here i is the level, x the destination and y the source. Level 6 with destination 31 and
        // source 0 stores 186 / 32 = 5 at index 6 x 1024 + 31 x 32 = 7136. Level 32 returns the
        // destination unchanged.
        int v = (x * i + y * (32 - i)) / 32;
        int idx = i * 1024 + x * 32 + y;
        g_tableRed[idx] = static_cast<WORD>(v << rs);
        g_tableGreen[idx] = static_cast<WORD>(v << gs);
        g_tableBlue[idx] = static_cast<WORD>(v << bs);
      }
  g_tablesBuilt = true;
}

// The tables are built on the first request and rebuilt in place, so a pointer obtained earlier
// stays valid and sees the new values.
const WORD* GetBlendTableRed() {
  EnsureTables();
  return g_tableRed;
}
const WORD* GetBlendTableGreen() {
  EnsureTables();
  return g_tableGreen;
}
const WORD* GetBlendTableBlue() {
  EnsureTables();
  return g_tableBlue;
}

void VectorAlpha32Pixel(BYTE* d, const BYTE* s, int m) { VectorBlendPixel(d, s, m + 1); }
void VectorAlphaGlobal32Pixel(BYTE* d, const BYTE* s, int m, int w) {
  // A full mask at weight 255 gives (256 x 256 + 255) >> 8 = 256, an exact copy.
  VectorBlendPixel(d, s, ((m + 1) * (w + 1) + 255) >> 8);
}

bool CBlitter::SupportsDualWrite(int) { return false; }
AlphaRowFn CBlitter::AlphaRow(int nBits, int nLayout, bool bGlobal) const {
  switch (nBits) {
    case 32: return bGlobal ? Alpha32PlainRow<true> : Alpha32PlainRow<false>;
    case 24: return bGlobal ? Alpha24Row<true> : Alpha24Row<false>;
    // Depths other than 32 and 24 use the 16-bit loops, and layouts other than 565 are read as
    // 555.
    default:
      if (nLayout == 565) return bGlobal ? Alpha16Row<true, true> : Alpha16Row<true, false>;
      return bGlobal ? Alpha16Row<false, true> : Alpha16Row<false, false>;
  }
}
// Only the 32-bit loops differ from the plain class; other depths go back to it.
AlphaRowFn CBlitterMMX::AlphaRow(int nBits, int nLayout, bool bGlobal) const {
  if (nBits == 32) return bGlobal ? Alpha32VectorRow<true> : Alpha32VectorRow<false>;
  return CBlitter::AlphaRow(nBits, nLayout, bGlobal);
}
// AlphaRow is virtual, so these shared methods run the vector loops when the object is one of the
// vector classes.
void CBlitter::AlphaGlobal32(const BlitJob& job) { RunRows(job, 4, AlphaRow(32, 0, true)); }
void CBlitter::Alpha32(const BlitJob& job) { RunRows(job, 4, AlphaRow(32, 0, false)); }
void CBlitter::AlphaGlobal24(const BlitJob& job) { RunRows(job, 3, AlphaRow(24, 0, true)); }
void CBlitter::Alpha24(const BlitJob& job) { RunRows(job, 3, AlphaRow(24, 0, false)); }
void CBlitter::AlphaGlobal555(const BlitJob& job) { RunRows(job, 2, AlphaRow(16, 555, true)); }
void CBlitter::Alpha555(const BlitJob& job) { RunRows(job, 2, AlphaRow(16, 555, false)); }
void CBlitter::AlphaGlobal565(const BlitJob& job) { RunRows(job, 2, AlphaRow(16, 565, true)); }
void CBlitter::Alpha565(const BlitJob& job) { RunRows(job, 2, AlphaRow(16, 565, false)); }

int DetectProcessorLevel() {
  // The level set for tests wins and isn't stored as the detected one, so setting it back to -1
  // restores real detection.
  if (g_cpuLevelForTests >= 0) return g_cpuLevelForTests;
  if (g_cpuLevel >= 0) return g_cpuLevel;
  int level = 0;
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) && eax >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    // The tests are nested: a level is reached only when the feature bits of the lower ones are
    // present too.
    if (edx & (1u << 23)) {
      level = 1;
      if (edx & (1u << 15)) {
        level = 2;
        if ((edx & (1u << 24)) && (edx & (1u << 25))) {
          level = 3;
          if (edx & (1u << 26)) {
            level = 4;
            if (ecx & 1u) level = 5;
          }
        }
      }
    }
    // Comes after the feature tests because the check itself runs instructions that need them.
    // Without system support the level drops to 2.
    if (level >= 3 && !OsSavesVectorState()) level = 2;
  }
#endif
  g_cpuLevel = level;
  return level;
}

void SetProcessorLevelForTests(int nLevel) { g_cpuLevelForTests = nLevel; }

void SetBlitMode(int nLevel) {
  // With no level chosen yet there is nothing to keep, so the request becomes detection.
  if (g_level == BLITLEVEL_AUTO && nLevel == BLITLEVEL_KEEP) nLevel = BLITLEVEL_DETECT;
  if (g_blitter && ((g_level != BLITLEVEL_AUTO && nLevel == BLITLEVEL_KEEP) || nLevel == g_level)) return;
  int detected = DetectProcessorLevel();
  // Requests outside 0 to the detected level fall back to the detected one: on a level 4
  // processor, 2 gives 2, while 9 and -1 give 4.
  int level = (nLevel >= 0 && nLevel <= detected) ? nLevel : detected;
  CBlitter* made = MakeBlitter(level);
  // The new blitter is made before the old one is deleted, so running out of memory leaves the
  // current blitter and level in place.
  if (!made) return;
  g_level = level;
  // Pointers taken from GetBlitter earlier are dangling after this; callers should ask again after
  // a mode change.
  delete g_blitter;
  g_blitter = made;
  g_dualWrite = g_blitter->SupportsDualWrite(32);
}

int GetBlitLevel() { return g_level; }

bool BlitRowsUseAvx2() {
#if defined(__x86_64__)
  return g_hasAvx2;
#else
  return false;
#endif
}

const char* GetBlitLevelName(int nLevel) {
  if (nLevel < 0) return "Unknown";
  if (nLevel == 0) return "386";
  if (nLevel <= 2) return "MMX";
  if (nLevel == 3) return "SSE CMOVE";
  return "SSE2";
}

// Can return null if the blitter couldn't be allocated.
CBlitter* GetBlitter() {
  if (!g_blitter) SetBlitMode(BLITLEVEL_KEEP);
  return g_blitter;
}

bool BlitterSupportsDualWrite() { return g_dualWrite; }

// Forgets the detected level too, so the next GetBlitter starts afresh. The tables, the layout and
// the level set for tests are kept.
void ResetBlitter() {
  g_cpuLevel = -1;
  g_level = BLITLEVEL_AUTO;
  delete g_blitter;
  g_blitter = nullptr;
  g_dualWrite = false;
}
