/*
 * Fills and copies rectangles of pixels directly in surface memory. BlitPixels takes one of two
 * paths: an unmirrored copy of equal size goes row by row through CopyRow, which passes keyed
 * 32-bit and 16-bit rows to the vector kernels, while a stretched or mirrored copy looks up the
 * source of each destination pixel singly. Under a colour key, matching source pixels leave the
 * destination as it was. The vector loops take the bulk of a row and narrower loops finish it, so
 * the result is the same without SSE2. Nothing here clips.
 */
#include "platform/ddraw/pixelcopy.h"

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qwin {

// Works row by row because the pitch can exceed the width of the rectangle, and the bytes outside
// it must stay untouched. A depth other than 8, 16 or 24 is written as 32-bit pixels.
void FillPixels(BYTE* bits, int pitch, int bpp, const RECT& rect, DWORD colour) {
  int w = rect.right - rect.left;
  int bytesPP = bpp / 8;
  for (LONG y = rect.top; y < rect.bottom; ++y) {
    BYTE* row = bits + static_cast<size_t>(y) * pitch + static_cast<size_t>(rect.left) * bytesPP;
    switch (bpp) {
      case 8: std::memset(row, static_cast<int>(colour & 0xFF), static_cast<size_t>(w)); break;
      case 16: {
        auto* p = reinterpret_cast<uint16_t*>(row);
        uint16_t c = static_cast<uint16_t>(colour);
        int x = 0;
#if defined(__SSE2__)
        const __m128i v = _mm_set1_epi16(static_cast<short>(c));
        // The stores are unaligned because rect.left can start the row at any pixel. For w = 45
        // this loop writes 32 pixels, the next one 8 and the scalar loop the last 5.
        for (; x + 32 <= w; x += 32) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), v);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x + 8), v);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x + 16), v);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x + 24), v);
        }
        for (; x + 8 <= w; x += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), v);
#endif
        for (; x < w; ++x) p[x] = c;
        break;
      }
      case 24:
        for (int x = 0; x < w; ++x) {
          // The lowest byte of the colour goes first, the order in which ReadPixel puts a 24-bit
          // pixel together again.
          row[x * 3] = static_cast<BYTE>(colour);
          row[x * 3 + 1] = static_cast<BYTE>(colour >> 8);
          row[x * 3 + 2] = static_cast<BYTE>(colour >> 16);
        }
        break;
      default: {
        auto* p = reinterpret_cast<uint32_t*>(row);
        int x = 0;
#if defined(__SSE2__)
        const __m128i v = _mm_set1_epi32(static_cast<int>(colour));
        for (; x + 16 <= w; x += 16) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), v);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x + 4), v);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x + 8), v);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x + 12), v);
        }
        for (; x + 4 <= w; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), v);
#endif
        for (; x < w; ++x) p[x] = colour;
        break;
      }
    }
  }
}

#if defined(__x86_64__)
// Eight pixels per step where the processor has AVX2 (chosen at run time).
__attribute__((target("avx2"))) static int CopyRowKeyed32Avx2(uint32_t* dst, const uint32_t* src, int count,
                                                              uint32_t key, uint32_t keyMask) {
  // The key must arrive already masked, since it is compared with masked source pixels. The return
  // value is the number of pixels dealt with, a multiple of 8, from which the caller carries on.
  const __m256i k = _mm256_set1_epi32(static_cast<int>(key));
  const __m256i m = _mm256_set1_epi32(static_cast<int>(keyMask));
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    __m256i eq = _mm256_cmpeq_epi32(_mm256_and_si256(s, m), k);
    // Keyed lanes are left out of the store.
    _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + x), _mm256_xor_si256(eq, _mm256_set1_epi32(-1)), s);
  }
  return x;
}
// Asked once at start-up, so a row costs one test of a flag.
static const bool g_hasAvx2 = __builtin_cpu_supports("avx2");
#endif

// x carries the position through all the loops. With AVX2 and count = 21, the AVX2 step covers 16
// pixels, the eight-pixel loop none, the four-pixel loop 4 and the last loop 1.
void CopyRowKeyed32(uint32_t* dst, const uint32_t* src, int count, uint32_t key, uint32_t keyMask) {
  int x = 0;
  // Key bits outside the mask would make every compare fail, because the source pixels lose those
  // bits first. A key of 0xFF00FF00 under mask 0x00FFFFFF becomes 0x0000FF00.
  key &= keyMask;
#if defined(__x86_64__)
  if (g_hasAvx2) x = CopyRowKeyed32Avx2(dst, src, count, key, keyMask);
#endif
#if defined(__SSE2__)
  const __m128i k = _mm_set1_epi32(static_cast<int>(key));
  const __m128i m = _mm_set1_epi32(static_cast<int>(keyMask));
  for (; x + 8 <= count; x += 8) {
    __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 4));
    __m128i e0 = _mm_cmpeq_epi32(_mm_and_si128(s0, m), k);
    __m128i e1 = _mm_cmpeq_epi32(_mm_and_si128(s1, m), k);
    // A match sets all bytes of its pixel, so zero here means that none of the eight is keyed and
    // both halves can be stored without reading the destination.
    int bits = _mm_movemask_epi8(_mm_or_si128(e0, e1));
    if (bits == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), s0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4), s1);
      continue;
    }
    // All eight pixels are keyed, so there is nothing to write.
    if (_mm_movemask_epi8(_mm_and_si128(e0, e1)) == 0xFFFF) continue;
    __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
    __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x + 4));
    // In a mixed group the keyed pixels get back the destination value just read and the others
    // take the source.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                     _mm_or_si128(_mm_and_si128(e0, d0), _mm_andnot_si128(e0, s0)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4),
                     _mm_or_si128(_mm_and_si128(e1, d1), _mm_andnot_si128(e1, s1)));
  }
  for (; x + 4 <= count; x += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i eq = _mm_cmpeq_epi32(_mm_and_si128(s, m), k);
    int bits = _mm_movemask_epi8(eq);
    if (bits == 0xFFFF) continue;
    if (bits == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), s);
      continue;
    }
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(_mm_and_si128(eq, d), _mm_andnot_si128(eq, s)));
  }
#endif
  for (; x < count; ++x)
    if ((src[x] & keyMask) != key) dst[x] = src[x];
}

// Compares all 16 bits of a source pixel, so it takes no mask.
void CopyRowKeyed16(uint16_t* dst, const uint16_t* src, int count, uint16_t key) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i k = _mm_set1_epi16(static_cast<short>(key));
  for (; x + 8 <= count; x += 8) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i eq = _mm_cmpeq_epi16(s, k);
    // Each pixel yields two mask bits: if only the third of the eight is keyed, bits is 0x0030 and
    // the blend below runs.
    int bits = _mm_movemask_epi8(eq);
    if (bits == 0xFFFF) continue;
    if (bits == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), s);
      continue;
    }
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(_mm_and_si128(eq, d), _mm_andnot_si128(eq, s)));
  }
#endif
  for (; x < count; ++x)
    if (src[x] != key) dst[x] = src[x];
}

namespace {

// Returns the pixel in the low bits of the result. Copying through memcpy makes no demand on the
// alignment of p.
inline uint32_t ReadPixel(const BYTE* p, int bytesPP) {
  switch (bytesPP) {
    case 1: return *p;
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 3: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    default: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

void CopyRow(BYTE* d, const BYTE* s, int w, int bytesPP, bool keyed, DWORD key, DWORD keyMask) {
  if (!keyed) {
    // A sideways shift within one surface makes the two rows overlap, which memmove allows and
    // memcpy does not.
    std::memmove(d, s, static_cast<size_t>(w) * bytesPP);
    return;
  }
  if (bytesPP == 4) {
    CopyRowKeyed32(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(s), w, key, keyMask);
  } else if (bytesPP == 2) {
    CopyRowKeyed16(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(s), w,
                   static_cast<uint16_t>(key & keyMask));
  } else {
    key &= keyMask;
    for (int x = 0; x < w; ++x)
      if ((ReadPixel(s + x * bytesPP, bytesPP) & keyMask) != key)
        std::memcpy(d + x * bytesPP, s + x * bytesPP, bytesPP);
  }
}

}  // namespace

void BlitPixels(const BlitArgs& a) {
  const int bytesPP = a.bpp / 8;
  const int dw = a.dstRect.right - a.dstRect.left, dh = a.dstRect.bottom - a.dstRect.top;
  const int sw = a.srcRect.right - a.srcRect.left, sh = a.srcRect.bottom - a.srcRect.top;
  const BYTE* src =
      a.src + static_cast<size_t>(a.srcRect.top) * a.srcPitch + static_cast<size_t>(a.srcRect.left) * bytesPP;
  int srcPitch = a.srcPitch;
  BYTE* dst = a.dst + static_cast<size_t>(a.dstRect.top) * a.dstPitch + static_cast<size_t>(a.dstRect.left) * bytesPP;

  // Within one surface the source is taken apart first when the copy is not a plain shift.
  std::vector<BYTE> copy;
  bool same = a.src == a.dst;
  if (same && (a.mirror || dw != sw || dh != sh)) {
    // The copy is packed without gaps, so its pitch is the row width in bytes: 10 pixels of 32
    // bits give 40. Reading from the surface itself, a stretch or mirror could fetch pixels it had
    // already overwritten.
    copy.resize(static_cast<size_t>(sw) * bytesPP * sh);
    for (int y = 0; y < sh; ++y)
      std::memcpy(copy.data() + static_cast<size_t>(y) * sw * bytesPP, src + static_cast<size_t>(y) * srcPitch,
                  static_cast<size_t>(sw) * bytesPP);
    src = copy.data();
    srcPitch = sw * bytesPP;
    same = false;
  }

  if (!a.mirror && dw == sw && dh == sh) {
    // Rows go bottom-up when the destination lies below the source in the same memory.
    bool up = same && dst > src;
    for (int i = 0; i < dh; ++i) {
      // Moving rows 3..6 to 5..8 top-down would overwrite row 5 before it was read. Going up, y
      // runs 3, 2, 1, 0 and each row is read first.
      int y = up ? dh - 1 - i : i;
      CopyRow(dst + static_cast<ptrdiff_t>(y) * a.dstPitch, src + static_cast<ptrdiff_t>(y) * srcPitch, dw, bytesPP,
              a.keyed, a.key, a.keyMask);
    }
    return;
  }

  const bool lr = (a.mirror & 2) != 0, ud = (a.mirror & 4) != 0;
  const DWORD key = a.key & a.keyMask;
  for (int y = 0; y < dh; ++y) {
    // Picks the nearest source row by rounding down, in 64 bits so the product cannot overflow.
    // With sh = 2 and dh = 5, sy runs 0, 0, 0, 1, 1, and flipped 1, 1, 1, 0, 0. It stays below sh
    // because y stays below dh.
    int sy = static_cast<int>((static_cast<int64_t>(y) * sh) / dh);
    if (ud) sy = sh - 1 - sy;
    const BYTE* srow = src + static_cast<ptrdiff_t>(sy) * srcPitch;
    BYTE* drow = dst + static_cast<ptrdiff_t>(y) * a.dstPitch;
    for (int x = 0; x < dw; ++x) {
      int sx = static_cast<int>((static_cast<int64_t>(x) * sw) / dw);
      if (lr) sx = sw - 1 - sx;
      const BYTE* sp = srow + sx * bytesPP;
      if (a.keyed && (ReadPixel(sp, bytesPP) & a.keyMask) == key) continue;
      std::memcpy(drow + x * bytesPP, sp, bytesPP);
    }
  }
}

}  // namespace qwin
