/*
 * Packs 32-bit integers low byte first and text into fields of fixed size. The first request that
 * doesn't fit clears the ok flag and later ones then move nothing, so one check at the end is
 * enough.
 */
#include "gameplay/core/SaveBlock.h"

#include <cstring>

void CSaveOut::PutInt(int32_t n) {
  if (!m_bOk || m_pEnd - m_p < 4) {
    m_bOk = false;
    return;
  }
  uint32_t u = static_cast<uint32_t>(n);
  for (int i = 0; i < 4; ++i) m_p[i] = static_cast<BYTE>(u >> (8 * i));
  m_p += 4;
}

void CSaveOut::PutText(const char* s, size_t nSize) {
  if (!m_bOk || static_cast<size_t>(m_pEnd - m_p) < nSize) {
    m_bOk = false;
    return;
  }
  // A text of nSize characters or more fills the field with no zero behind it.
  size_t n = s ? strnlen(s, nSize) : 0;
  if (n) std::memcpy(m_p, s, n);
  std::memset(m_p + n, 0, nSize - n);
  m_p += nSize;
}

int32_t CSaveIn::GetInt() {
  if (!m_bOk || m_pEnd - m_p < 4) {
    m_bOk = false;
    return 0;
  }
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(m_p[i]) << (8 * i);
  m_p += 4;
  return static_cast<int32_t>(u);
}

void CSaveIn::GetText(char* sOut, size_t nSize) {
  if (nSize == 0) return;
  sOut[0] = 0;
  if (!m_bOk || static_cast<size_t>(m_pEnd - m_p) < nSize) {
    m_bOk = false;
    return;
  }
  std::memcpy(sOut, m_p, nSize);
  sOut[nSize - 1] = 0;
  m_p += nSize;
}
