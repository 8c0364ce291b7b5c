/*
 * Converts text between UTF-8, UTF-16 and UTF-32 in two layers. The Convert functions work on
 * pointer ranges: they copy the caller's positions into locals, handle one character per pass, and
 * write both positions back at the end, so a caller can resume from where they stopped. UTF-8
 * input goes through one decoding loop that hands each value to a small storing function. The
 * buffer wrappers on top measure a zero-terminated source, reserve the last unit for the
 * terminator and reduce the result code to true or false.
 */
#include "zuv32/libs/Util/QorUtf.h"

#include <cstring>

namespace {

// Stored in place of values that the target form cannot hold, on the paths that do not stop with
// an error.
const UTF32 kReplacement = 0xFFFD;
const UTF32 kMaxLegal = 0x10FFFF;
const UTF32 kSurHighStart = 0xD800, kSurHighEnd = 0xDBFF, kSurLowStart = 0xDC00, kSurLowEnd = 0xDFFF;

// One range test is enough because the low surrogates begin right after the high ones end.
bool IsSurrogate(UTF32 c) { return c >= kSurHighStart && c <= kSurLowEnd; }

// Bytes in the sequence a lead byte starts (1 for stray trail bytes).
int SequenceLength(UTF8 lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  return lead < 0xFE ? 6 : 1;
}

// The caller must have checked that length bytes are readable. Stray trail bytes and 0xFE or 0xFF
// arrive with length 1 and fail the ASCII test.
bool IsLegalUtf8(const UTF8* p, int length) {
  if (length > 4) return false;
  UTF8 lead = p[0];
  if (length == 1) return lead < 0x80;
  // C0 and C1 could only start overlong forms: C1 BF would decode to 0x7F, which fits in one byte.
  // Leads above F4 would pass 0x10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return false;
  UTF8 first = p[1];
  if (first < 0x80 || first > 0xBF) return false;
  // The second byte's range narrows after some leads. E0 80..9F and F0 80..8F are overlong, and F4
  // 90 80 80 would be 0x110000.
  if (lead == 0xE0 && first < 0xA0) return false;
  if (lead == 0xF0 && first < 0x90) return false;
  if (lead == 0xF4 && first > 0x8F) return false;
  for (int i = 2; i < length; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return false;
  return true;
}

// Decodes one sequence at *pp; 0 with the value, else the result code.
int DecodeUtf8(const UTF8*& p, const UTF8* end, UTF32& out) {
  int length = SequenceLength(*p);
  // Must come before any trail byte is read. A cut-off sequence therefore reports exhaustion even
  // if the bytes present are already illegal. On every failure p stays on the lead byte.
  if (end - p < length) return QOR_UTF_SOURCE_EXHAUSTED;
  if (length > 4) return QOR_UTF_SOURCE_ILLEGAL;
  if (!IsLegalUtf8(p, length)) return QOR_UTF_SOURCE_ILLEGAL;
  // Indexed by sequence length; strips the length bits from the lead. For E2 82 AC the lead leaves
  // 0x02, then 0x82 after one trail byte and 0x20AC after the second.
  static const UTF8 kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  UTF32 v = p[0] & kLeadMask[length];
  for (int i = 1; i < length; ++i) v = (v << 6) | (p[i] & 0x3F);
  p += length;
  out = v;
  return QOR_UTF_OK;
}

// Counts units before the terminating zero. There is no upper bound, so the source must be
// terminated.
template <typename T>
size_t UnitLength(const T* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

namespace {

// Writes a value above 0xFFFF as a surrogate pair; false without room for both.
bool PutPair(UTF32 ch, UTF16*& t, UTF16* end) {
  // Tested before anything is written, so a failure never leaves half a pair in the target.
  if (t + 1 >= end) return false;
  // Leaves a 20-bit value, ten bits for each half. 0x1F600 becomes 0xF600, which splits into 0x3D
  // and 0x200 and gives D83D DE00.
  ch -= 0x10000;
  *t++ = static_cast<UTF16>((ch >> 10) + kSurHighStart);
  *t++ = static_cast<UTF16>((ch & 0x3FF) + kSurLowStart);
  return true;
}

// Decodes UTF-8 and hands each value to emit(ch, t, end), which stores it and
// returns 0, or returns a result code that stops with the source put back.
template <typename T, typename Emit>
int FromUtf8(const UTF8** ppSource, const UTF8* pSourceEnd, T** ppTarget, T* pTargetEnd, Emit emit) {
  const UTF8* s = *ppSource;
  T* t = *ppTarget;
  int result = QOR_UTF_OK;
  while (s < pSourceEnd) {
    const UTF8* start = s;
    UTF32 ch;
    if ((result = DecodeUtf8(s, pSourceEnd, ch)) != QOR_UTF_OK) break;
    // Guarantees emit room for one unit; an emit that needs two has to check for the second
    // itself.
    if (t >= pTargetEnd)
      result = QOR_UTF_TARGET_EXHAUSTED;
    else
      result = emit(ch, t, pTargetEnd);
    if (result != QOR_UTF_OK) {
      // The decoder has already moved past the sequence, so it is put back to be read again on the
      // next call.
      s = start;
      break;
    }
  }
  *ppSource = s;
  *ppTarget = t;
  return result;
}

}  // namespace

int ConvertUtf8ToUtf32(const UTF8** ppSource, const UTF8* pSourceEnd, UTF32** ppTarget, UTF32* pTargetEnd, int) {
  return FromUtf8(ppSource, pSourceEnd, ppTarget, pTargetEnd, [](UTF32 ch, UTF32*& t, UTF32*) {
    *t++ = ch;
    return static_cast<int>(QOR_UTF_OK);
  });
}

int ConvertUtf8ToUtf16(const UTF8** ppSource, const UTF8* pSourceEnd, UTF16** ppTarget, UTF16* pTargetEnd, int nMode) {
  return FromUtf8(ppSource, pSourceEnd, ppTarget, pTargetEnd, [nMode](UTF32 ch, UTF16*& t, UTF16* end) {
    if (ch <= 0xFFFF) {
      // The byte check lets encoded surrogates through (ED A0 80 decodes to 0xD800), so strict
      // mode rejects them here. Lenient mode stores the lone unit unchanged.
      if (IsSurrogate(ch) && nMode == QOR_UTF_STRICT) return static_cast<int>(QOR_UTF_SOURCE_ILLEGAL);
      *t++ = static_cast<UTF16>(ch);
    } else if (ch > kMaxLegal) {
      if (nMode == QOR_UTF_STRICT) return static_cast<int>(QOR_UTF_SOURCE_ILLEGAL);
      *t++ = static_cast<UTF16>(kReplacement);
    } else if (!PutPair(ch, t, end)) {
      return static_cast<int>(QOR_UTF_TARGET_EXHAUSTED);
    }
    return static_cast<int>(QOR_UTF_OK);
  });
}

int ConvertUtf16ToUtf32(const UTF16** ppSource, const UTF16* pSourceEnd, UTF32** ppTarget, UTF32* pTargetEnd,
                        int nMode) {
  const UTF16* s = *ppSource;
  UTF32* t = *ppTarget;
  int result = QOR_UTF_OK;
  while (s < pSourceEnd) {
    const UTF16* start = s;
    UTF32 ch = *s++;
    if (ch >= kSurHighStart && ch <= kSurHighEnd) {
      // A high surrogate at the very end may have its partner in the next block, so both modes
      // stop before it and report exhaustion.
      if (s >= pSourceEnd) {
        s = start;
        result = QOR_UTF_SOURCE_EXHAUSTED;
        break;
      }
      // Only peeked at: if it is not a low surrogate it stays in the source. Lenient mode then
      // stores the lone high unit as it is and reads this one as the next character.
      UTF32 ch2 = *s;
      if (ch2 >= kSurLowStart && ch2 <= kSurLowEnd) {
        // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
        ch = ((ch - kSurHighStart) << 10) + (ch2 - kSurLowStart) + 0x10000;
        ++s;
      } else if (nMode == QOR_UTF_STRICT) {
        s = start;
        result = QOR_UTF_SOURCE_ILLEGAL;
        break;
      }
    } else if (nMode == QOR_UTF_STRICT && ch >= kSurLowStart && ch <= kSurLowEnd) {
      s = start;
      result = QOR_UTF_SOURCE_ILLEGAL;
      break;
    }
    if (t >= pTargetEnd) {
      s = start;
      result = QOR_UTF_TARGET_EXHAUSTED;
      break;
    }
    *t++ = ch;
  }
  *ppSource = s;
  *ppTarget = t;
  return result;
}

// Strict mode treats two kinds of bad value differently. A surrogate stops the conversion in front
// of it, while a value above 0x10FFFF is dropped and only marks the result, so the source can be
// fully consumed although the result is not 0. A later stop replaces that mark with its own code.
int ConvertUtf32ToUtf16(const UTF32** ppSource, const UTF32* pSourceEnd, UTF16** ppTarget, UTF16* pTargetEnd,
                        int nMode) {
  const UTF32* s = *ppSource;
  UTF16* t = *ppTarget;
  int result = QOR_UTF_OK;
  while (s < pSourceEnd) {
    // Checked before the read, so there is no source step to undo here.
    if (t >= pTargetEnd) {
      result = QOR_UTF_TARGET_EXHAUSTED;
      break;
    }
    UTF32 ch = *s++;
    if (ch <= 0xFFFF) {
      if (IsSurrogate(ch)) {
        if (nMode == QOR_UTF_STRICT) {
          --s;
          result = QOR_UTF_SOURCE_ILLEGAL;
          break;
        }
        *t++ = static_cast<UTF16>(kReplacement);
      } else {
        *t++ = static_cast<UTF16>(ch);
      }
    } else if (ch > kMaxLegal) {
      // Skipped in strict mode; the conversion goes on.
      if (nMode == QOR_UTF_STRICT)
        result = QOR_UTF_SOURCE_ILLEGAL;
      else
        *t++ = static_cast<UTF16>(kReplacement);
    } else if (!PutPair(ch, t, pTargetEnd)) {
      // One unit was free but a pair needs two. Nothing was written, so stepping back lets the
      // caller retry with more room.
      --s;
      result = QOR_UTF_TARGET_EXHAUSTED;
      break;
    }
  }
  *ppSource = s;
  *ppTarget = t;
  return result;
}

int ConvertUtf32ToUtf8(const UTF32** ppSource, const UTF32* pSourceEnd, UTF8** ppTarget, UTF8* pTargetEnd, int nMode) {
  // Indexed by byte count; the mark tells a reader how long the sequence is. Single bytes get
  // none.
  static const UTF8 kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
  const UTF32* s = *ppSource;
  UTF8* t = *ppTarget;
  int result = QOR_UTF_OK;
  while (s < pSourceEnd) {
    UTF32 ch = *s++;
    if (nMode == QOR_UTF_STRICT && IsSurrogate(ch)) {
      --s;
      result = QOR_UTF_SOURCE_ILLEGAL;
      break;
    }
    int bytes;
    if (ch < 0x80)
      bytes = 1;
    else if (ch < 0x800)
      bytes = 2;
    else if (ch < 0x10000)
      bytes = 3;
    else if (ch < 0x200000)
      bytes = 4;
    else {
      // The length has to change together with the value, since U+FFFD takes three bytes.
      bytes = 3;
      ch = kReplacement;
    }
    // The whole sequence must fit before any byte is stored, so the target never ends inside a
    // character.
    if (pTargetEnd - t < bytes) {
      --s;
      result = QOR_UTF_TARGET_EXHAUSTED;
      break;
    }
    // Fills from the last byte back, six bits at a time, leaving the lead's bits in ch. 0x20AC
    // stores AC, then 82, and the remaining 0x02 becomes E2.
    for (int i = bytes - 1; i > 0; --i) {
      t[i] = static_cast<UTF8>((ch | 0x80) & 0xBF);
      ch >>= 6;
    }
    t[0] = static_cast<UTF8>(ch | kFirstByteMark[bytes]);
    t += bytes;
  }
  *ppSource = s;
  *ppTarget = t;
  return result;
}

bool Utf8ToUtf16(const char* sSource, UTF16* pTarget, size_t n, int nMode) {
  // A zero size must be refused first, because the end pointer is computed from n - 1.
  if (!pTarget || n == 0) return false;
  std::memset(pTarget, 0, n * sizeof(UTF16));
  if (!sSource) return false;
  const UTF8* s = reinterpret_cast<const UTF8*>(sSource);
  UTF16* t = pTarget;
  // After a failure the characters converted before the stop stay in the buffer, still terminated.
  return ConvertUtf8ToUtf16(&s, s + std::strlen(sSource), &t, pTarget + n - 1, nMode) == QOR_UTF_OK;
}

bool Utf16ToUtf32(const UTF16* pSource, UTF32* pTarget, size_t n, int nMode) {
  if (!pTarget || n == 0) return false;
  std::memset(pTarget, 0, n * sizeof(UTF32));
  if (!pSource) return false;
  const UTF16* s = pSource;
  UTF32* t = pTarget;
  return ConvertUtf16ToUtf32(&s, s + UnitLength(pSource), &t, pTarget + n - 1, nMode) == QOR_UTF_OK;
}

// n counts bytes, not characters. U+20AC needs n of at least 4; with 3 the buffer stays empty and
// the result is false.
bool Utf32ToUtf8(const UTF32* pSource, char* pTarget, size_t n, int nMode) {
  if (!pTarget || n == 0) return false;
  std::memset(pTarget, 0, n);
  if (!pSource) return false;
  const UTF32* s = pSource;
  UTF8* t = reinterpret_cast<UTF8*>(pTarget);
  return ConvertUtf32ToUtf8(&s, s + UnitLength(pSource), &t, t + n - 1, nMode) == QOR_UTF_OK;
}

// A value above 0xFFFF takes two units, so it needs n of at least 3.
bool Utf32ToUtf16(const UTF32* pSource, UTF16* pTarget, size_t n, int nMode) {
  if (!pTarget || n == 0) return false;
  std::memset(pTarget, 0, n * sizeof(UTF16));
  if (!pSource) return false;
  const UTF32* s = pSource;
  UTF16* t = pTarget;
  return ConvertUtf32ToUtf16(&s, s + UnitLength(pSource), &t, pTarget + n - 1, nMode) == QOR_UTF_OK;
}
