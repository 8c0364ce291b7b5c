/*
 * Serves bounds-checked copies out of a block of memory that the caller keeps alive; closing
 * forgets the block without freeing it.
 */
#include "zuv32/libs/Rez/RezSource.h"

#include <cstring>

#include "platform/core/resources.h"

bool CRezMemSource::Open(const void* pBase, size_t nSize) {
  m_pBase = static_cast<const uint8_t*>(pBase);
  m_nSize = pBase ? nSize : 0;
  return m_pBase != nullptr;
}

void CRezMemSource::Close() {
  m_pBase = nullptr;
  m_nSize = 0;
}

uint32_t CRezMemSource::Read(uint32_t nPosition, uint32_t nOffset, uint32_t nCount, void* pBuffer) {
  if (nCount == 0 || !m_pBase || !pBuffer) return 0;
  uint64_t nStart = uint64_t(nPosition) + nOffset;
  // The 64-bit sum cannot wrap, and testing nStart first keeps the subtraction from going below
  // zero.
  if (nStart > m_nSize || nCount > m_nSize - nStart) return 0;
  std::memcpy(pBuffer, m_pBase + nStart, nCount);
  // Bytes copied out of the executable need not stay in memory.
  qwin::ReleaseResourceBytes(m_pBase + nStart, nCount);
  return nCount;
}
