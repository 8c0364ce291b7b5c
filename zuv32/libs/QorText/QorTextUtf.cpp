#include "zuv32/libs/QorText/QorTextUtf.h"

#include <cstring>
#include <new>

namespace {

// Strict decoding of one sequence; false for an illegal or cut sequence.
bool DecodeOne(const unsigned char*& p, const unsigned char* end, char32_t& out) {
  unsigned c = *p;
  if (c < 0x80) {
    out = c;
    ++p;
    return true;
  }
  int extra;
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    if (c == 0xE0) lo = 0xA0;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return false;
  }
  if (end - p <= extra) return false;
  char32_t v = c & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    unsigned t = p[i];
    if (t < (i == 1 ? lo : 0x80) || t > (i == 1 ? hi : 0xBF)) return false;
    v = (v << 6) | (t & 0x3F);
  }
  p += extra + 1;
  out = v;
  return true;
}

}  // namespace

char32_t* Utf8ToUtf32Alloc(const char* sUtf8, size_t* pLength) {
  if (pLength) *pLength = 0;
  if (!sUtf8) return nullptr;
  size_t n = std::strlen(sUtf8);
  char32_t* out = new (std::nothrow) char32_t[n + 1];
  if (!out) return nullptr;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(sUtf8);
  const unsigned char* end = p + n;
  size_t k = 0;
  while (p < end) {
    if (!DecodeOne(p, end, out[k])) {
      delete[] out;
      return nullptr;
    }
    ++k;
  }
  out[k] = 0;
  if (pLength) *pLength = k + 1;
  return out;
}
