/*
 * Hands out the values of a range in random order, marking each as used until the bag is refilled.
 */
#include "zuv32/libs/Util/QorShuffleBag.h"

#include <cstring>

#include "zuv32/libs/Util/QorUtil.h"

bool CShuffleBag::Init(int nLow, int nHigh) {
  // Computed in 64 bits, since the full int range would overflow an int.
  int64_t count = static_cast<int64_t>(nHigh) - nLow + 1;
  if (count < 1 || count > kMaxValues) return false;
  m_nLow = nLow;
  m_nHigh = nHigh;
  m_nCount = static_cast<int>(count);
  for (int i = 0; i < m_nCount; ++i) m_anValues[i] = nLow + i;
  std::memset(m_abUsed, 0, sizeof m_abUsed);
  return true;
}

int CShuffleBag::GetRandom() const { return RandomInt(m_nLow, m_nHigh); }

int CShuffleBag::GetNext(int nFallback, bool bRefill) {
  if (m_nCount <= 0) return nFallback;
  for (int pass = 0; pass < 2; ++pass) {
    int i = GetRandom() - m_nLow;
    if (i < 0 || i >= m_nCount) i = 0;
    // Searches upwards from the draw and wraps round: in a bag of 5 to 8, a used 7 leads to 8,
    // then 5.
    for (int k = 0; k < m_nCount; ++k) {
      int j = (i + k) % m_nCount;
      if (!m_abUsed[j]) {
        m_abUsed[j] = 1;
        return m_anValues[j];
      }
    }
    if (!bRefill) return nFallback;
    // The second pass finds all values free again.
    std::memset(m_abUsed, 0, sizeof m_abUsed);
  }
  return nFallback;
}
