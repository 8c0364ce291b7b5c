// An alpha mask kept as runs along each row: runs of 0 (nothing drawn), runs
// of 255 (the source as it is) and runs of other values with their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/wintypes.h"

class CAlphaSpans {
 public:
  enum Kind : uint16_t { kClear = 0, kSolid = 1, kBlend = 2 };

  // From nHeight rows of nWidth mask bytes (pRows[y] is row y).
  bool Build(int nWidth, int nHeight, const BYTE* const* pRows);
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  // Bytes held (runs, row starts, the bytes of the blend runs).
  size_t GetSize() const;

  // Calls fn(kind, x, length, bytes) for the runs of row y within [x0, x1),
  // left to right; bytes are the mask bytes of a blend run from x (null otherwise).
  template <typename Fn>
  void ForRuns(int y, int x0, int x1, Fn fn) const {
    const Row& row = m_rows[(size_t)y];
    const BYTE* bytes = m_bytes.data() + row.nFirstByte;
    int x = 0;
    for (uint32_t i = row.nFirstRun; x < x1; ++i) {
      const int kind = m_runs[i] >> kKindShift, len = m_runs[i] & kLengthMask;
      const int from = x > x0 ? x : x0, to = x + len < x1 ? x + len : x1;
      if (from < to && kind != kClear) fn(kind, from, to - from, kind == kBlend ? bytes + (from - x) : nullptr);
      if (kind == kBlend) bytes += len;
      x += len;
    }
  }
  // The mask bytes of row y from x0, n of them.
  void ExpandRow(int y, int x0, int n, BYTE* pOut) const;

 private:
  static constexpr int kKindShift = 14;
  static constexpr int kLengthMask = (1 << kKindShift) - 1;
  struct Row {
    uint32_t nFirstRun;
    uint32_t nFirstByte;
  };
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<uint16_t> m_runs;  // kind in the top two bits, length below
  std::vector<Row> m_rows;
  std::vector<BYTE> m_bytes;
};
