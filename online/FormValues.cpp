/*
 * Escapes text for the game's form bodies, undoes that escape, and looks up one key's value in a
 * reply. GetFormValue cuts out the raw value at the next "&" and only then unescapes it, so an
 * escaped "&" inside a value does not end it.
 */
#include "online/FormValues.h"

#include <cstdio>
#include <cstring>
#include <string>

bool EscapeFormValue(const char* sSrc, char* pDst, int nSize) {
  if (!pDst || nSize <= 0) return false;
  pDst[0] = 0;
  if (!sSrc) return false;
  int n = 0;
  for (const char* p = sSrc; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    char seq[5];
    int len;
    if (c == '\\') {
      len = 2;
      std::memcpy(seq, "\\\\", 2);
    } else if (c == '&' || c == '=' || c == '[' || c == ']' || c >= 127) {
      len = 4;
      std::snprintf(seq, sizeof seq, "\\%03o", c);
    } else {
      len = 1;
      seq[0] = char(c);
    }
    // A sequence goes in whole or not at all: with 4 bytes left, "\046" for "&" needs 5 and is
    // refused, so the text never ends in half an escape.
    if (nSize - n < len + 1) {
      pDst[n] = 0;
      return false;
    }
    std::memcpy(pDst + n, seq, size_t(len));
    n += len;
  }
  pDst[n] = 0;
  return true;
}

bool UnescapeFormValue(const char* sSrc, char* pDst, int nSize) {
  if (!pDst || nSize <= 0) return false;
  pDst[0] = 0;
  if (!sSrc) return false;
  int n = 0;
  for (const char* p = sSrc; *p;) {
    char c = *p;
    int used = 1;
    if (c == '\\' && p[1] == '\\') {
      used = 2;
    } else if (c == '\\' && p[1] >= '0' && p[1] <= '7' && p[2] >= '0' && p[2] <= '7' && p[3] >= '0' && p[3] <= '7') {
      int v = (p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0');
      // "\075" gives 61, "=". "\000" would end the text early and "\400" is 256, more than a byte,
      // so both are copied as they stand.
      if (v >= 1 && v <= 255) {
        c = char(v);
        used = 4;
      }
    }
    if (n + 1 >= nSize) {
      pDst[n] = 0;
      return false;
    }
    pDst[n++] = c;
    p += used;
  }
  pDst[n] = 0;
  return true;
}

bool GetFormValue(const char* sText, const char* sKey, char* pOut, int nSize) {
  if (!sText || !sKey || !*sKey || !pOut || nSize <= 0) return false;
  pOut[0] = 0;
  size_t nKey = strnlen(sKey, 127);
  if (nKey >= 127) return false;
  std::string key(sKey, nKey);
  key += '=';
  const char* hit = std::strstr(sText, key.c_str());
  if (!hit) return false;
  const char* v = hit + key.size();
  if (!*v) return false;
  std::string value;
  for (; *v && *v != '&'; ++v) {
    unsigned char c = static_cast<unsigned char>(*v);
    if (c < 32 || c > 127) break;
    value += char(c);
  }
  return UnescapeFormValue(value.c_str(), pOut, nSize);
}
