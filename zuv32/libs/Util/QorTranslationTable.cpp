/*
 * Fills a character table from text, one pair per line. Parsing changes only the entries it reads
 * and keeps the others, so loads add up until SetIdentity is called.
 */
#include "zuv32/libs/Util/QorTranslationTable.h"

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether c may stand at position i of "0xhhhh,0xhhhh".
bool Fits(int i, char c) {
  switch (i) {
    case 0:
    case 7: return c == '0';
    case 1:
    case 8: return c == 'x';
    case 6: return c == ',';
    default: return IsHex(c);
  }
}

}  // namespace

void CTranslationTable::SetIdentity() {
  for (uint32_t i = 0; i < 65536; ++i) m_anTable[i] = static_cast<uint16_t>(i);
}

uint16_t CTranslationTable::ParseHex4(const char* s) {
  uint16_t v = 0;
  for (int i = 0; i < 4; ++i) {
    char c = s[i];
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 0;
    v = static_cast<uint16_t>((v << 4) | d);
  }
  return v;
}

bool CTranslationTable::LoadFromBuffer(const char* pData, size_t nSize) {
  if (!pData || nSize == 0) return false;
  char collected[13];
  int n = 0;
  bool lineDone = false;
  for (size_t k = 0; k < nSize; ++k) {
    char c = pData[k];
    if (c == '\r' || c == '\n') {
      // A line that ends before its 13th character is dropped without effect.
      n = 0;
      lineDone = false;
      continue;
    }
    if (c == ' ' || c == '\t' || lineDone) continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // A character that does not fit is skipped without losing those already collected.
    if (!Fits(n, c)) continue;
    collected[n++] = c;
    if (n == 13) {
      // Offsets 2 and 9 step over each "0x": "0x0041,0x0061" sets entry 0x41 to 0x61.
      m_anTable[ParseHex4(collected + 2)] = ParseHex4(collected + 9);
      lineDone = true;
    }
  }
  return true;
}
