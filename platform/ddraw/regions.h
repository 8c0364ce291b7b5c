// Changed regions of surface memory: every write to a surface stamps the tiles
// it covers from one process-wide counter, so a copy between two surfaces
// that were equal after an earlier copy moves only what either side changed
// since, and a present hands on only what changed on the primary.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/wintypes.h"

namespace qwin {

// Off when TESSARINE_REGIONS=0 (every copy and present then takes the whole
// surface); the picture is the same either way.
bool RegionTrackingOn();
void SetRegionTracking(bool on);

// The next stamp; stamps only grow.
uint64_t NextChangeStamp();
uint64_t CurrentChangeStamp();

// Which 32 x 32 tiles of a surface changed, as a mask; turned into
// rectangles (tile-aligned runs, clipped to the surface) for the copies.
class TileMask {
 public:
  static constexpr int kTileShift = 5;
  void Reset(int width, int height);
  void Set(int col, int row) { bits_[static_cast<size_t>(row) * cols_ + col] = 1; }
  void Clear(int col, int row) { bits_[static_cast<size_t>(row) * cols_ + col] = 0; }
  bool Get(int col, int row) const { return bits_[static_cast<size_t>(row) * cols_ + col] != 0; }
  // The tiles by index, row after row: Cols() * Rows() of them.
  void ClearAt(size_t i) { bits_[i] = 0; }
  void SetAll();
  // Clears the tiles set in other (made for the same size).
  void Remove(const TileMask& other);
  // Sets the tiles set in other (made for the same size).
  void Add(const TileMask& other);
  bool Any() const;
  // The share of tiles set, 0 .. 1.
  double Share() const;
  int Cols() const { return cols_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Rows() const { return rows_; }
  // Appends the set tiles as rectangles, in the order of their tops.
  void ToRects(std::vector<RECT>& out) const;

 private:
  friend class ChangeLog;
  int width_ = 0, height_ = 0, cols_ = 0, rows_ = 0;
  std::vector<uint8_t> bits_;
};

// Every write to a surface, as the stamp of the last change of each tile.
class ChangeLog {
 public:
  // A write to r (clipped to the surface of that size).
  void Note(const RECT& r, int width, int height);
  void NoteAll(int width, int height) { Note(RECT{0, 0, width, height}, width, height); }
  // Adds the tiles changed after stamp to mask (made for the same size).
  void AddSince(uint64_t stamp, TileMask& mask) const;
  // The stamp of the last write (0: never written).
  uint64_t Last() const { return last_; }

 private:
  int width_ = 0, height_ = 0, cols_ = 0;
  uint64_t last_ = 0;
  std::vector<uint64_t> tiles_;
};

// What a surface's memory is a copy of: after a whole copy from source memory
// id, the two are equal except where the source changed after srcStamp and
// this memory changed after dstStamp, and where differs says so.
struct CopyRecord {
  uint64_t source = 0;
  uint64_t srcStamp = 0;
  uint64_t dstStamp = 0;
  // Tiles a copy left as they were: they differ whatever the stamps say.
  TileMask differs;
};

}  // namespace qwin
