/*
 * Converts a UTF-8 string in one strict pass into a newly allocated UTF-32 array, giving back
 * nothing if any step fails.
 */
#include "zuv32/libs/QorText/QorTextUtf.h"

#include <cstring>
#include <new>

UTF32* Utf8ToUtf32Alloc(const char* sUtf8, size_t* pLength) {
  if (pLength) *pLength = 0;
  if (!sUtf8) return nullptr;
  const size_t n = std::strlen(sUtf8);
  // Each code point takes at least one byte, so n bytes never need more than n units plus the
  // terminator.
  UTF32* out = new (std::nothrow) UTF32[n + 1];
  if (!out) return nullptr;
  const UTF8* src = reinterpret_cast<const UTF8*>(sUtf8);
  UTF32* dst = out;
  if (ConvertUtf8ToUtf32(&src, src + n, &dst, out + n, QOR_UTF_STRICT) != QOR_UTF_OK) {
    delete[] out;
    return nullptr;
  }
  *dst = 0;
  if (pLength) *pLength = (size_t)(dst - out) + 1;
  return out;
}
