// ASCII case folding, case-insensitive comparison and bounded copies of
// C strings, shared by the framework and the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Equal but for the case of ASCII letters.
bool QorEqualNoCase(std::string_view a, std::string_view b);
// The same over C strings; false when either is null.
bool QorEqualNoCase(const char* a, const char* b);
// Copies at most nSize - 1 characters of sSrc (null reads as "") and
// terminates; nothing happens when the target is null or has no room.
void QorCopyCut(char* sDst, size_t nSize, const char* sSrc);
template <size_t N>
void QorCopyCut(char (&sDst)[N], const char* sSrc) {
  QorCopyCut(sDst, N, sSrc);
}
// Names cut to a number of bytes end at a whole UTF-8 letter. The length of
// s without the unfinished letter a byte cut may have left at its end.
size_t QorUtf8WholeLength(std::string_view s);
// The start of s of at most nMax bytes; a letter that does not fit is left out whole.
std::string QorCutUtf8(std::string_view s, size_t nMax);
// QorCopyCut with the same rule.
void QorCopyCutUtf8(char* sDst, size_t nSize, const char* sSrc);
template <size_t N>
void QorCopyCutUtf8(char (&sDst)[N], const char* sSrc) {
  QorCopyCutUtf8(sDst, N, sSrc);
}
// ASCII letters to upper case, in place or as a copy.
void QorUpperAsciiInPlace(char* s);
std::string QorUpperAscii(std::string_view s);

// Little-endian reads from raw bytes.
inline uint16_t QorReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t QorReadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
