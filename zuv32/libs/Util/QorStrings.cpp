/*
 * Compares, copies and upper-cases strings by byte, changing the case of ASCII letters only,
 * whatever the locale. The UTF-8 variants shorten a text so that it does not end inside a letter.
 */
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
  // Equal only when both strings ended together; a mere prefix fails here.
  return *a == *b;
}

void QorCopyCut(char* sDst, size_t nSize, const char* sSrc) {
  if (!sDst || nSize == 0) return;
  // strnlen stops at the room available, so a longer source is not read to its end.
  const size_t n = sSrc ? strnlen(sSrc, nSize - 1) : 0;
  if (n) std::memcpy(sDst, sSrc, n);
  sDst[n] = 0;
}

size_t QorUtf8WholeLength(std::string_view s) {
  // The last lead byte among the last four: its letter must fit.
  for (size_t back = 1; back <= 4 && back <= s.size(); ++back) {
    const unsigned char c = static_cast<unsigned char>(s[s.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    // The lead byte tells the letter's length. For the bytes 61 C3, C3 needs 2 but only 1 is
    // there, so the length becomes 1.
    const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return need > back ? s.size() - back : s.size();
  }
  return s.size();
}

std::string QorCutUtf8(std::string_view s, size_t nMax) {
  if (s.size() <= nMax) return std::string(s);
  const std::string_view cut = s.substr(0, nMax);
  return std::string(cut.substr(0, QorUtf8WholeLength(cut)));
}

void QorCopyCutUtf8(char* sDst, size_t nSize, const char* sSrc) {
  if (!sDst || nSize == 0) return;
  // Looks one byte further than fits, so that QorCutUtf8 can tell a text that was cut from one
  // that fits exactly.
  const size_t n = sSrc ? strnlen(sSrc, nSize) : 0;
  const std::string cut = QorCutUtf8(std::string_view(sSrc ? sSrc : "", n), nSize - 1);
  if (!cut.empty()) std::memcpy(sDst, cut.data(), cut.size());
  sDst[cut.size()] = 0;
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
