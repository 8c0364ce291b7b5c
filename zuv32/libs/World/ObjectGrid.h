// Spatial grids of world objects, so that only those near the view need attention.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "zuv32/libs/Sprites/Sprite.h"

class CSpriteMgr;

class CObjectGrid {
 public:
  // Grids larger than this many cells are refused.
  static constexpr uint64_t kMaxCells = 1u << 20;

  virtual ~CObjectGrid() { Free(); }
  bool Init(int x0, int y0, int x1, int y1, int nCellW, int nCellH);
  // Links the item at the head of its cell; false when it lies outside the grid.
  bool Insert(SpriteGridLink* pItem);
  // Unlinks every item; returns how many.
  int Clear();
  void Free();
  // Runs the per-item operation for every item in cells that meet the rectangle.
  void VisitRect(const RECT& rc);
  virtual void OnItem(SpriteGridLink* /*pItem*/) {}

  int GetCount() const { return m_nCount; }
  int GetColumns() const { return m_nCols; }
  int GetRows() const { return m_nRows; }
  int GetCellWidth() const { return 1 << m_nShiftX; }
  bool IsInitialised() const { return m_bInit; }
  // Calls fn for every linked item.
  void ForEach(const std::function<void(SpriteGridLink*)>& fn) const;

 private:
  int m_nX0 = 0, m_nY0 = 0, m_nX1 = 0, m_nY1 = 0;
  int m_nExtentW = 0, m_nExtentH = 0;
  int m_nShiftX = 0, m_nShiftY = 0;
  int m_nCols = 0, m_nRows = 0;
  std::vector<SpriteGridLink*> m_Cells;
  int m_nCount = 0;
  bool m_bInit = false;
};

// Its per-item operation puts the item's sprite into the sprite manager, sorted by z.
class CSpriteObjectGrid : public CObjectGrid {
 public:
  void OnItem(SpriteGridLink* pItem) override;
  CSpriteMgr* m_pSpriteMgr = nullptr;
};

class CObjectGridSet {
 public:
  ~CObjectGridSet() { Clear(); }
  bool Init(CSpriteMgr* pMgr, const RECT& rcBounds, const SIZE aCells[3], const SIZE aExtents[3]);
  // Files the sprite in the grid its object flags choose and maps its serial.
  bool Insert(CSprite* pSprite);
  // Empties the grids and deletes the objects the sprite manager no longer lists.
  int Clear();
  CSpriteObjectGrid& Grid(int i) { return m_aGrids[i]; }

 private:
  CSpriteMgr* m_pSpriteMgr = nullptr;
  CSpriteObjectGrid m_aGrids[3];
  SIZE m_aWindows[3] = {};
  SIZE m_aMargins[3] = {};
  RECT m_rcBounds = {};
  [[maybe_unused]] int m_anSentinel[2] = {-22222, -22222};  // kept with the set, never read
  // Owned until the sprite manager maps them.
  std::vector<CSprite*> m_Unmapped;
};
