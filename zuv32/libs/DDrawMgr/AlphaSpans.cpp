/*
 * Packs a mask into run lists and unpacks it again. Build stores the runs, the blend bytes and a
 * start record per row, so ForRuns can begin at a row without walking earlier ones. ExpandRow
 * turns the runs of a row back into plain mask bytes.
 */
#include "zuv32/libs/DDrawMgr/AlphaSpans.h"

#include <cstring>
#include <new>

namespace {
int KindOf(BYTE a) { return a == 0 ? CAlphaSpans::kClear : a == 255 ? CAlphaSpans::kSolid : CAlphaSpans::kBlend; }
}  // namespace

bool CAlphaSpans::Build(int nWidth, int nHeight, const BYTE* const* pRows) {
  if (nWidth <= 0 || nHeight <= 0 || !pRows) return false;
  // Two passes: the counts first, so each vector is allocated once.
  for (int pass = 0; pass < 2; ++pass) {
    size_t runs = 0, bytes = 0;
    for (int y = 0; y < nHeight; ++y) {
      const BYTE* a = pRows[y];
      if (pass) m_rows[(size_t)y] = Row{(uint32_t)runs, (uint32_t)bytes};
      for (int x = 0; x < nWidth;) {
        const int kind = KindOf(a[x]);
        int end = x + 1;
        while (end < nWidth && end - x < kLengthMask && KindOf(a[end]) == kind) ++end;
        if (pass) {
          m_runs[runs] = (uint16_t)(kind << kKindShift | (end - x));
          if (kind == kBlend) std::memcpy(m_bytes.data() + bytes, a + x, (size_t)(end - x));
        }
        ++runs;
        if (kind == kBlend) bytes += (size_t)(end - x);
        x = end;
      }
    }
    if (pass) break;
    try {
      m_rows.assign((size_t)nHeight, Row{0, 0});
      m_runs.assign(runs, 0);
      m_bytes.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  return true;
}

size_t CAlphaSpans::GetSize() const {
  return m_runs.size() * sizeof(uint16_t) + m_rows.size() * sizeof(Row) + m_bytes.size();
}

void CAlphaSpans::ExpandRow(int y, int x0, int n, BYTE* pOut) const {
  // ForRuns passes over clear runs without a call, so their zeros have to come from this fill.
  std::memset(pOut, 0, (size_t)n);
  ForRuns(y, x0, x0 + n, [&](int kind, int x, int len, const BYTE* bytes) {
    if (kind == kSolid)
      std::memset(pOut + (x - x0), 255, (size_t)len);
    else if (bytes)
      std::memcpy(pOut + (x - x0), bytes, (size_t)len);
  });
}
