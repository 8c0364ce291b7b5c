/*
 * Keeps track of which tiles of a surface changed and when. A write goes through ChangeLog::Note,
 * which stamps the tiles it touches from the shared counter; AddSince later turns the stamps newer
 * than a given one into set tiles of a TileMask, and ToRects turns the mask into rectangles to
 * copy. The counter and the tracking switch are plain globals without a lock.
 */
#include "platform/ddraw/regions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qwin {
namespace {

// The first stamp handed out is 1, which leaves 0 free to mean never written.
uint64_t g_stamp = 0;
int g_tracking = -1;  // -1 = not read yet
}  // namespace

bool RegionTrackingOn() {
  // The environment is read at the first question, unless SetRegionTracking has already decided.
  // The exact value 0 turns tracking off; an unset variable or any other text leaves it on.
  if (g_tracking < 0) {
    const char* v = std::getenv("TESSARINE_REGIONS");
    g_tracking = (v && std::strcmp(v, "0") == 0) ? 0 : 1;
  }
  return g_tracking == 1;
}

void SetRegionTracking(bool on) { g_tracking = on ? 1 : 0; }

uint64_t NextChangeStamp() { return ++g_stamp; }
uint64_t CurrentChangeStamp() { return g_stamp; }

void TileMask::Reset(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // Rounds up so that a partial tile at the edge counts: a width of 100 gives 131 >> 5 = 4
  // columns.
  cols_ = (width_ + (1 << kTileShift) - 1) >> kTileShift;
  rows_ = (height_ + (1 << kTileShift) - 1) >> kTileShift;
  bits_.assign(static_cast<size_t>(cols_) * rows_, 0);
}

void TileMask::SetAll() { std::fill(bits_.begin(), bits_.end(), 1); }

void TileMask::Remove(const TileMask& other) {
  const size_t n = std::min(bits_.size(), other.bits_.size());
  uint8_t* a = bits_.data();
  const uint8_t* b = other.bits_.data();
  // Relies on the tiles holding 0 or 1: a set tile in other becomes 0 and clears a[i], a clear one
  // becomes 1 and keeps it.
  for (size_t i = 0; i < n; ++i) a[i] &= static_cast<uint8_t>(b[i] ^ 1);
}

void TileMask::Add(const TileMask& other) {
  const size_t n = std::min(bits_.size(), other.bits_.size());
  uint8_t* a = bits_.data();
  const uint8_t* b = other.bits_.data();
  for (size_t i = 0; i < n; ++i) a[i] |= b[i];
}

bool TileMask::Any() const { return std::find(bits_.begin(), bits_.end(), 1) != bits_.end(); }

double TileMask::Share() const {
  // An empty mask would otherwise divide zero by zero.
  if (bits_.empty()) return 0;
  return static_cast<double>(std::count(bits_.begin(), bits_.end(), 1)) / static_cast<double>(bits_.size());
}

void TileMask::ToRects(std::vector<RECT>& out) const {
  const LONG tile = 1 << kTileShift;
  // Indexes stay valid when out grows and moves its elements; pointers would not.
  std::vector<size_t> open, next;  // rectangles that end at the row above, by index into out
  for (int row = 0; row < rows_; ++row) {
    next.clear();
    const uint8_t* line = bits_.data() + static_cast<size_t>(row) * cols_;
    // An empty row ends every open rectangle, so a run further down starts a new one.
    if (!std::memchr(line, 1, cols_)) {
      open.clear();
      continue;
    }
    for (int col = 0; col < cols_;) {
      const void* set = std::memchr(line + col, 1, static_cast<size_t>(cols_ - col));
      if (!set) break;
      col = static_cast<int>(static_cast<const uint8_t*>(set) - line);
      int end = col;
      while (end < cols_ && line[end]) ++end;
      // On a surface 100 wide, a run to the fourth column ends at 100 instead of 128. Runs over
      // columns 0..1 in two rows merge into one 64 x 64 rectangle, while a run over 0..2 below
      // them starts its own.
      const RECT r = {col * tile, row * tile, std::min<LONG>(end * tile, width_),
                      std::min<LONG>((row + 1) * tile, height_)};
      // The same run on the row above grows down instead of starting anew.
      auto same = std::find_if(open.begin(), open.end(), [&](size_t i) {
        return out[i].left == r.left && out[i].right == r.right && out[i].bottom == r.top;
      });
      if (same != open.end()) {
        out[*same].bottom = r.bottom;
        next.push_back(*same);
      } else {
        out.push_back(r);
        next.push_back(out.size() - 1);
      }
      col = end;
    }
    open.swap(next);
  }
}

void ChangeLog::Note(const RECT& r, int width, int height) {
  const RECT c = {std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, width),
                  std::min<LONG>(r.bottom, height)};
  // A write wholly outside the surface uses up no stamp.
  if (c.left >= c.right || c.top >= c.bottom) return;
  if (width != width_ || height != height_ || tiles_.empty()) {
    width_ = width;
    height_ = height;
    cols_ = (width + (1 << TileMask::kTileShift) - 1) >> TileMask::kTileShift;
    const int rows = (height + (1 << TileMask::kTileShift) - 1) >> TileMask::kTileShift;
    // Nothing is known of the time before: every tile counts as changed now.
    tiles_.assign(static_cast<size_t>(cols_) * rows, NextChangeStamp());
  }
  const uint64_t stamp = NextChangeStamp();
  last_ = stamp;
  // The right and bottom edges are exclusive: right = 64 ends in column 1, right = 65 in column 2.
  const int col0 = c.left >> TileMask::kTileShift, col1 = (c.right - 1) >> TileMask::kTileShift;
  const int row0 = c.top >> TileMask::kTileShift, row1 = (c.bottom - 1) >> TileMask::kTileShift;
  for (int row = row0; row <= row1; ++row)
    std::fill_n(tiles_.begin() + static_cast<std::ptrdiff_t>(row) * cols_ + col0, col1 - col0 + 1, stamp);
}

void ChangeLog::AddSince(uint64_t stamp, TileMask& mask) const {
  if (tiles_.empty() || last_ <= stamp) return;  // nothing written since
  // With the same grid the tiles pair up by index. Otherwise the loop below matches them by column
  // and row and skips those missing on either side.
  if (mask.Cols() == cols_ && mask.bits_.size() == tiles_.size()) {
    uint8_t* bits = mask.bits_.data();
    const uint64_t* tiles = tiles_.data();
    for (size_t i = 0, n = tiles_.size(); i < n; ++i) bits[i] |= static_cast<uint8_t>(tiles[i] > stamp);
    return;
  }
  for (int row = 0; row < mask.Rows(); ++row)
    for (int col = 0; col < mask.Cols() && col < cols_; ++col) {
      const size_t i = static_cast<size_t>(row) * cols_ + col;
      if (i < tiles_.size() && tiles_[i] > stamp) mask.Set(col, row);
    }
}

}  // namespace qwin
