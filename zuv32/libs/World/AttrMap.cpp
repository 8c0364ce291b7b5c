/*
 * Builds attribute maps from world data records and searches them along rows and columns. The
 * factory reads the record's type, creates the matching class and lets it load itself. The base
 * class directional scans all run through one walk, which reads cells through the virtual GetValue
 * and asks the virtual NextCandidate how far it may move. A map kind can thus speed up its scans
 * by overriding the jump alone.
 */
#include "zuv32/libs/World/AttrMap.h"

#include <algorithm>
#include <cmath>

// Exactly one of dx and dy is expected to be nonzero, and it picks the axis. The start cell itself
// is never a result. When the walk returns false, nAt and nValue are left as they were.
bool CAttrMap::Walk(int x, int y, int dx, int dy, bool bFor, int nWanted, int& nAt, int& nValue) const {
  if (!Contains(x, y)) return false;
  const int nStart = GetValue(x, y);
  const bool bHorizontal = dx != 0;
  const int nStep = bHorizontal ? dx : dy;
  const int nLimit = bHorizontal ? m_nWidth : m_nHeight;
  int nPos = bHorizontal ? x : y;
  const int nOther = bHorizontal ? y : x;
  for (bool bFirst = true;; bFirst = false) {
    // NextCandidate skips cells equal to the one it starts from, so a scan
    // for a value looks at the start's neighbour first.
    nPos = bFor && bFirst ? nPos + nStep : NextCandidate(nPos, nStep, bHorizontal, nOther);
    // Both ends are tested because candidates run down to -1 on the way back and up to the limit
    // on the way forward.
    if (nPos < 0 || nPos >= nLimit) return false;
    const int v = bHorizontal ? GetValue(nPos, nOther) : GetValue(nOther, nPos);
    if (bFor ? v == nWanted : v != nStart) {
      nAt = nPos;
      nValue = v;
      return true;
    }
  }
}

int CAttrMap::NextCandidate(int nPos, int nStep, bool, int) const { return nPos + nStep; }

bool CAttrMap::ScanLeft(int x, int y, int& nAt, int& nValue) const { return Walk(x, y, -1, 0, false, 0, nAt, nValue); }
bool CAttrMap::ScanRight(int x, int y, int& nAt, int& nValue) const { return Walk(x, y, 1, 0, false, 0, nAt, nValue); }
bool CAttrMap::ScanUp(int x, int y, int& nAt, int& nValue) const { return Walk(x, y, 0, -1, false, 0, nAt, nValue); }
bool CAttrMap::ScanDown(int x, int y, int& nAt, int& nValue) const { return Walk(x, y, 0, 1, false, 0, nAt, nValue); }
bool CAttrMap::ScanLeftFor(int x, int y, int n, int& nAt) const {
  int v;
  return Walk(x, y, -1, 0, true, n, nAt, v);
}
bool CAttrMap::ScanRightFor(int x, int y, int n, int& nAt) const {
  int v;
  return Walk(x, y, 1, 0, true, n, nAt, v);
}
bool CAttrMap::ScanUpFor(int x, int y, int n, int& nAt) const {
  int v;
  return Walk(x, y, 0, -1, true, n, nAt, v);
}
bool CAttrMap::ScanDownFor(int x, int y, int n, int& nAt) const {
  int v;
  return Walk(x, y, 0, 1, true, n, nAt, v);
}

std::unique_ptr<CAttrMap> CAttrMap::FromRecord(const CWorldBytes& data, uint64_t nOffset) {
  // Covers the common head: the type at offset 0, the width at 8 and the height at 12. Each class
  // then checks its own full length.
  if (!data.Has(nOffset, 16)) return nullptr;
  std::unique_ptr<CAttrMap> p;
  switch (data.S32(nOffset)) {
    case 1: p = std::make_unique<CAttrMapUniform>(); break;
    case 2: p = std::make_unique<CAttrMapRect>(); break;
    case 3: p = std::make_unique<CAttrMapGrid>(); break;
    default: return nullptr;
  }
  // A map that fails to load is destroyed here, so callers never see a half-filled one.
  if (!p->InitFromRecord(data, nOffset)) return nullptr;
  return p;
}

namespace {
// nRecord is the full fixed size of the record, so after success the caller can read its remaining
// fields without further checks. Zero sizes pass; negative ones do not.
bool ReadSize(const CWorldBytes& d, uint64_t nOffset, uint64_t nRecord, int& w, int& h) {
  if (!d.Has(nOffset, nRecord)) return false;
  w = d.S32(nOffset + 8);
  h = d.S32(nOffset + 12);
  return w >= 0 && h >= 0;
}
}  // namespace

bool CAttrMapUniform::InitFromRecord(const CWorldBytes& d, uint64_t o) {
  if (!ReadSize(d, o, 20, m_nWidth, m_nHeight)) return false;
  m_nValue = d.S32(o + 16);
  return true;
}

bool CAttrMapRect::InitFromRecord(const CWorldBytes& d, uint64_t o) {
  if (!ReadSize(d, o, 40, m_nWidth, m_nHeight)) return false;
  m_nOutside = d.S32(o + 16);
  m_nInside = d.S32(o + 20);
  m_nLeft = d.S32(o + 24);
  m_nTop = d.S32(o + 28);
  m_nRight = d.S32(o + 32);
  m_nBottom = d.S32(o + 36);
  return true;
}

int CAttrMapRect::GetValue(int x, int y) const {
  // Right and bottom are inclusive. The map's size is not looked at, so a position off the map
  // gets the outside value unless the rectangle reaches there.
  return x >= m_nLeft && x <= m_nRight && y >= m_nTop && y <= m_nBottom ? m_nInside : m_nOutside;
}

int CAttrMapRect::NextCandidate(int nPos, int nStep, bool bHorizontal, int) const {
  // Values only change at the rectangle's edges: jump to the next one, or off the map.
  const int64_t lo = bHorizontal ? m_nLeft : m_nTop;
  // The first position past the rectangle, in 64 bits so that an edge at the largest int does not
  // overflow.
  const int64_t hi = (bHorizontal ? m_nRight : m_nBottom) + int64_t(1);
  const int64_t nLimit = bHorizontal ? m_nWidth : m_nHeight;
  int64_t next;
  if (nStep > 0) {
    // With edges 10 and 19 on a width of 100, a walk from 5 visits 10, then 20, then 100 and ends.
    // Backwards from 50 it visits 19, then 9, then -1.
    next = nPos < lo ? lo : nPos < hi ? hi : nLimit;
  } else {
    // Moving back the changes sit at hi - 1 (entering) and lo - 1 (leaving).
    next = nPos > hi - 1 ? hi - 1 : nPos > lo - 1 ? lo - 1 : -1;
  }
  if (next <= nPos && nStep > 0) next = nPos + 1;
  if (next >= nPos && nStep < 0) next = nPos - 1;
  // Edges may lie outside the map; clamping turns them into positions that Walk takes as the end.
  return static_cast<int>(std::clamp<int64_t>(next, -1, nLimit));
}

int CAttrMapGrid::GetValue(int x, int y) const {
  if (!Contains(x, y)) return 0;
  // The width is a power of two, so the shift replaces a multiplication: at width 8, cell (3, 2)
  // is (2 << 3) + 3 = 19.
  return m_Cells[(size_t(y) << m_nShift) + size_t(x)];
}

bool CAttrMapGrid::InitFromRecord(const CWorldBytes& d, uint64_t o) {
  // Read into locals so that a rejected record leaves the map unchanged.
  int w, h;
  if (!ReadSize(d, o, 16, w, h) || w <= 0) return false;
  const int nShift = static_cast<int>(std::floor(std::log2(static_cast<double>(w))));
  // Accepts powers of two alone: 8 gives shift 3 and passes, while 12 also gives 3 but 1 << 3 is
  // not 12.
  if (nShift < 0 || nShift > 30 || (1 << nShift) != w) return false;
  // Multiplied in 64 bits, so large sizes cannot wrap into a small count that passes the length
  // check.
  const uint64_t nCells = uint64_t(w) * uint64_t(h);
  if (!d.Has(o + 16, nCells)) return false;
  m_nWidth = w;
  m_nHeight = h;
  m_nShift = nShift;
  m_Cells.assign(d.p + o + 16, d.p + o + 16 + nCells);
  return true;
}
