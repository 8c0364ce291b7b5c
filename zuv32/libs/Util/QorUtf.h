// UTF-8, UTF-16 and UTF-32 conversions (the Unicode reference algorithms) and
// the buffer wrappers the text and name-entry code use.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t UTF8;
typedef uint16_t UTF16;
typedef uint32_t UTF32;

// Results; the source and target positions stop at the failing character.
enum QorUtfResult {
  QOR_UTF_OK = 0,                // done
  QOR_UTF_SOURCE_EXHAUSTED = 1,  // the source ends inside a sequence
  QOR_UTF_TARGET_EXHAUSTED = 2,  // the target is full
  QOR_UTF_SOURCE_ILLEGAL = 3,    // illegal source
};

enum QorUtfMode { QOR_UTF_STRICT = 0, QOR_UTF_LENIENT = 1 };

int ConvertUtf8ToUtf32(const UTF8** ppSource, const UTF8* pSourceEnd, UTF32** ppTarget, UTF32* pTargetEnd, int nMode);
int ConvertUtf8ToUtf16(const UTF8** ppSource, const UTF8* pSourceEnd, UTF16** ppTarget, UTF16* pTargetEnd, int nMode);
int ConvertUtf16ToUtf32(const UTF16** ppSource, const UTF16* pSourceEnd, UTF32** ppTarget, UTF32* pTargetEnd,
                        int nMode);
int ConvertUtf32ToUtf16(const UTF32** ppSource, const UTF32* pSourceEnd, UTF16** ppTarget, UTF16* pTargetEnd,
                        int nMode);
int ConvertUtf32ToUtf8(const UTF32** ppSource, const UTF32* pSourceEnd, UTF8** ppTarget, UTF8* pTargetEnd, int nMode);

// Each takes a zero-terminated source and a target of n units, zero-fills the
// whole target, converts into at most n - 1 units (so a terminator always
// remains) and returns true only when the conversion result is 0.
bool Utf8ToUtf16(const char* sSource, UTF16* pTarget, size_t n, int nMode);
bool Utf16ToUtf32(const UTF16* pSource, UTF32* pTarget, size_t n, int nMode);
bool Utf32ToUtf8(const UTF32* pSource, char* pTarget, size_t n, int nMode);
bool Utf32ToUtf16(const UTF32* pSource, UTF16* pTarget, size_t n, int nMode);
