#include "zuv32/libs/Util/QorStrings.h"

#include <cstring>

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool QorEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool QorEqualNoCase(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (Lower(*a) != Lower(*b)) return false;
  return *a == *b;
}

void QorCopyCut(char* sDst, size_t nSize, const char* sSrc) {
  if (!sDst || nSize == 0) return;
  const size_t n = sSrc ? strnlen(sSrc, nSize - 1) : 0;
  if (n) std::memcpy(sDst, sSrc, n);
  sDst[n] = 0;
}

void QorUpperAsciiInPlace(char* s) {
  if (!s) return;
  for (; *s; ++s) *s = Upper(*s);
}

std::string QorUpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Upper(c);
  return r;
}
