/*
 * Compares prefixes without regard to ASCII case and turns text into a form fit for a log line.
 */
#include "online/OnlineText.h"

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
}  // namespace

bool StartsNoCase(const char* sText, const char* sPrefix, size_t n) {
  if (!sText || !sPrefix) return false;
  for (size_t i = 0; i < n; ++i) {
    // A prefix that ends before n characters still matches.
    if (!sPrefix[i]) return true;
    if (!sText[i] || Lower(sText[i]) != Lower(sPrefix[i])) return false;
  }
  return true;
}

void MakeLogSafe(const char* sText, size_t nLen, bool bHideValues, char* pOut, size_t nOutSize, size_t nMax) {
  if (!pOut || nOutSize == 0) return;
  size_t o = 0;
  bool inValue = false;
  // One byte is held back for the terminator.
  if (nMax > nOutSize - 1) nMax = nOutSize - 1;
  for (size_t i = 0; sText && i < nLen && sText[i] && o < nMax; ++i) {
    char c = sText[i];
    if (bHideValues) {
      if (c == '&') {
        inValue = false;
      } else if (inValue) {
        continue;
      } else if (c == '=') {
        // The value's characters are skipped up to the next &, so a=12&b=3 becomes a=*&b=*.
        pOut[o++] = '=';
        if (o < nMax) pOut[o++] = '*';
        inValue = true;
        continue;
      }
    }
    unsigned char u = static_cast<unsigned char>(c);
    pOut[o++] = (u < 32 || u > 126) ? '?' : c;
  }
  pOut[o] = 0;
}
