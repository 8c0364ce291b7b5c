/*
 * Sorts world objects into square-bucketed grids and brings those near a given rectangle to the
 * sprite manager. Each cell heads a doubly linked list threaded through link records inside the
 * objects, so filing one allocates no node. Visiting a rectangle walks the cells it touches and
 * calls OnItem, which the sprite grid overrides to list the sprite. A set of three grids chooses
 * one by object flags and looks after the sprites' lifetime; it must be initialised before
 * anything is inserted.
 */
#include "zuv32/libs/World/ObjectGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "zuv32/libs/Sprites/SpriteMgr.h"

namespace {
// The shift whose power of two is the largest not above n: 100 gives 6. Zero and negative sizes
// give -1, which Init refuses.
int FloorLog2(int n) { return n > 0 ? static_cast<int>(std::floor(std::log2(static_cast<double>(n)))) : -1; }
}  // namespace

bool CObjectGrid::Init(int x0, int y0, int x1, int y1, int nCellW, int nCellH) {
  Free();
  const int sx = FloorLog2(nCellW), sy = FloorLog2(nCellH);
  if (sx < 0 || sy < 0 || sx > 30 || sy > 30) return false;
  const int64_t w = std::llabs(int64_t(x1) - x0), h = std::llabs(int64_t(y1) - y0);
  if (w > INT32_MAX || h > INT32_MAX) return false;
  // Columns from the real cell size, 2^shift.
  const int64_t cols = w / (int64_t(1) << sx) + 1, rows = h / (int64_t(1) << sy) + 1;
  if (uint64_t(cols) * uint64_t(rows) > kMaxCells) return false;
  m_nX0 = x0;
  m_nY0 = y0;
  m_nX1 = x1;
  m_nY1 = y1;
  m_nExtentW = static_cast<int>(w);
  m_nExtentH = static_cast<int>(h);
  m_nShiftX = sx;
  m_nShiftY = sy;
  m_nCols = static_cast<int>(cols);
  m_nRows = static_cast<int>(rows);
  m_Cells.assign(size_t(cols) * size_t(rows), nullptr);
  m_nCount = 0;
  m_bInit = true;
  return true;
}

bool CObjectGrid::Insert(SpriteGridLink* pItem) {
  if (!m_bInit || !pItem) return false;
  // Shifting rounds down, so an item just before the origin is refused: -1 >> 6 is -1, while -1 /
  // 64 would be 0.
  const int64_t cx = (int64_t(pItem->x) - m_nX0) >> m_nShiftX, cy = (int64_t(pItem->y) - m_nY0) >> m_nShiftY;
  if (cx < 0 || cy < 0 || cx >= m_nCols || cy >= m_nRows) return false;
  SpriteGridLink*& head = m_Cells[size_t(cx) + size_t(cy) * size_t(m_nCols)];
  // The item must not be linked already, because its former neighbours are not updated.
  pItem->pPrev = nullptr;
  pItem->pNext = head;
  if (head) head->pPrev = pItem;
  head = pItem;
  // Points into m_Cells, so the vector must not be resized while items are linked.
  pItem->pCell = &head;
  ++m_nCount;
  return true;
}

// Only cuts the links; the items are not deleted, and the cells stay ready for new inserts.
int CObjectGrid::Clear() {
  int n = 0;
  for (SpriteGridLink*& head : m_Cells) {
    for (SpriteGridLink* p = head; p;) {
      SpriteGridLink* pNext = p->pNext;
      p->pPrev = p->pNext = nullptr;
      p->pCell = nullptr;
      p = pNext;
      ++n;
    }
    head = nullptr;
  }
  m_nCount = 0;
  return n;
}

void CObjectGrid::Free() {
  // Items must be unlinked before the cells their pCell points at disappear.
  Clear();
  m_Cells.clear();
  m_Cells.shrink_to_fit();
  m_bInit = false;
}

void CObjectGrid::ForEach(const std::function<void(SpriteGridLink*)>& fn) const {
  for (SpriteGridLink* head : m_Cells)
    for (SpriteGridLink* p = head; p; p = p->pNext) fn(p);
}

void CObjectGrid::VisitRect(const RECT& rc) {
  if (!m_bInit) return;
  // Clamped to the grid; a rectangle wholly outside leaves the first index above the last, so
  // nothing is visited.
  const int64_t c0 = std::max<int64_t>(0, (int64_t(rc.left) - m_nX0) >> m_nShiftX);
  const int64_t c1 = std::min<int64_t>(m_nCols - 1, (int64_t(rc.right) - m_nX0) >> m_nShiftX);
  const int64_t r0 = std::max<int64_t>(0, (int64_t(rc.top) - m_nY0) >> m_nShiftY);
  const int64_t r1 = std::min<int64_t>(m_nRows - 1, (int64_t(rc.bottom) - m_nY0) >> m_nShiftY);
  for (int64_t r = r0; r <= r1; ++r)
    for (int64_t c = c0; c <= c1; ++c)
      for (SpriteGridLink* p = m_Cells[size_t(c) + size_t(r) * size_t(m_nCols)]; p;) {
        SpriteGridLink* pNext = p->pNext;  // the operation may move the item
        OnItem(p);
        p = pNext;
      }
}

void CSpriteObjectGrid::OnItem(SpriteGridLink* pItem) {
  CSprite* pSprite = pItem && pItem->pOwner ? pItem->pOwner->AsSprite() : nullptr;
  // Repeated visits meet the same sprites again, and this keeps one from being added twice.
  if (!pSprite || !m_pSpriteMgr || pSprite->m_bListed) return;
  m_pSpriteMgr->AddSprite(pSprite);
}

bool CObjectGridSet::Init(CSpriteMgr* pMgr, const RECT& rcBounds, const SIZE aCells[3], const SIZE aExtents[3]) {
  // Must run before the manager is replaced, because it purges the manager that the current
  // sprites were mapped with.
  Clear();
  m_pSpriteMgr = pMgr;
  m_rcBounds = rcBounds;
  for (int i = 0; i < 3; ++i) {
    m_aGrids[i].m_pSpriteMgr = pMgr;
    if (!m_aGrids[i].Init(rcBounds.left, rcBounds.top, rcBounds.right, rcBounds.bottom, aCells[i].cx, aCells[i].cy))
      return false;
    m_aWindows[i] = {aExtents[i].cx - 1, aExtents[i].cy - 1};
    m_aMargins[i] = {aExtents[i].cx / 2, aExtents[i].cy / 2};
  }
  return true;
}

bool CObjectGridSet::Insert(CSprite* pSprite) {
  if (!pSprite) return false;
  const DWORD f = pSprite->GetObjectFlags();
  // Flag B wins when both flags are set; with neither, the first grid is used.
  const int i = (f & OBJ_FLAG_GRID_B) ? 1 : (f & OBJ_FLAG_GRID_C) ? 2 : 0;
  // On failure nothing has been recorded, so the sprite remains the caller's.
  if (!m_aGrids[i].Insert(&pSprite->m_GridLink)) return false;
  if (m_pSpriteMgr)
    m_pSpriteMgr->MapSprite(pSprite);
  else
    m_Unmapped.push_back(pSprite);
  return true;
}

int CObjectGridSet::Clear() {
  // Links are members of the sprites, so the grids are emptied while the sprites still exist.
  for (CSpriteObjectGrid& g : m_aGrids) g.Clear();
  int n = m_pSpriteMgr ? m_pSpriteMgr->PurgeSerialMap() : 0;
  for (CSprite* p : m_Unmapped) delete p;
  // The result adds the sprites deleted here to the manager's own count; the links cut above are
  // not included.
  n += static_cast<int>(m_Unmapped.size());
  m_Unmapped.clear();
  return n;
}
