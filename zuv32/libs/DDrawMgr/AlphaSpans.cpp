#include "zuv32/libs/DDrawMgr/AlphaSpans.h"

#include <cstring>
#include <new>

namespace {
int KindOf(BYTE a) { return a == 0 ? CAlphaSpans::kClear : a == 255 ? CAlphaSpans::kSolid : CAlphaSpans::kBlend; }
}  // namespace

bool CAlphaSpans::Build(int nWidth, int nHeight, const BYTE* const* pRows) {
  if (nWidth <= 0 || nHeight <= 0 || !pRows) return false;
  try {
    m_runs.clear();
    m_bytes.clear();
    m_rows.assign((size_t)nHeight, Row{0, 0});
    for (int y = 0; y < nHeight; ++y) {
      const BYTE* a = pRows[y];
      m_rows[(size_t)y] = Row{(uint32_t)m_runs.size(), (uint32_t)m_bytes.size()};
      for (int x = 0; x < nWidth;) {
        const int kind = KindOf(a[x]);
        int end = x + 1;
        while (end < nWidth && end - x < kLengthMask && KindOf(a[end]) == kind) ++end;
        m_runs.push_back((uint16_t)(kind << kKindShift | (end - x)));
        if (kind == kBlend) m_bytes.insert(m_bytes.end(), a + x, a + end);
        x = end;
      }
    }
    m_runs.shrink_to_fit();
    m_bytes.shrink_to_fit();
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  return true;
}

size_t CAlphaSpans::GetSize() const {
  return m_runs.size() * sizeof(uint16_t) + m_rows.size() * sizeof(Row) + m_bytes.size();
}

void CAlphaSpans::ExpandRow(int y, int x0, int n, BYTE* pOut) const {
  std::memset(pOut, 0, (size_t)n);
  ForRuns(y, x0, x0 + n, [&](int kind, int x, int len, const BYTE* bytes) {
    if (kind == kSolid)
      std::memset(pOut + (x - x0), 255, (size_t)len);
    else
      std::memcpy(pOut + (x - x0), bytes, (size_t)len);
  });
}
