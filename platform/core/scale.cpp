/*
 * Setup works out ahead of time which frame pixels each output column and row reads and with what
 * weight. Scale and OutputOf only look these taps up, so Setup must run first. OutputOf turns a
 * changed frame rectangle into the output rectangle it touches, which is the form Scale takes.
 * Scale blends along each row first, then between two rows.
 */
#include "platform/core/scale.h"

#include <algorithm>

#include "platform/core/backend_impl.h"

namespace qwin::detail {
namespace {

// a * (256 - w) + b * w for the three channels at once, w of 0 .. 255.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  // The weights add up to 256, so a channel of at most 255 grows to at most 0xFF00. Red and blue
  // can therefore share one multiply without running into each other.
  const uint32_t v = 256 - w;
  const uint32_t rb = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
  const uint32_t g = (((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
  return rb | g;
}

}  // namespace

void FrameScaler::MakeTaps(std::vector<Tap>& taps, int src, int out, bool nearest) {
  taps.assign(static_cast<size_t>(std::max(out, 0)), Tap{});
  for (int o = 0; o < out; ++o) {
    Tap& t = taps[static_cast<size_t>(o)];
    if (nearest) {
      t.i0 = t.i1 = std::min(src - 1, static_cast<int>((2 * static_cast<int64_t>(o) + 1) * src / (2 * out)));
      continue;
    }
    // The output pixel's centre in frame pixels, less half a pixel, in 1/65536ths.
    const int64_t at = (2 * static_cast<int64_t>(o) + 1) * src * 65536 / (2 * out) - 32768;
    // Up to the centre of pixel 0 the zeroed tap stands: pixel 0 alone. Scaling 2 pixels to 4
    // gives at = -16384, 16384, 49152, 81920: pixel 0, weights 64 and 192 towards pixel 1, then
    // pixel 1 alone.
    if (at <= 0) continue;
    t.i0 = static_cast<int>(at >> 16);
    if (t.i0 >= src - 1) {
      t.i0 = t.i1 = src - 1;
      continue;
    }
    t.i1 = t.i0 + 1;
    t.w = static_cast<uint32_t>((at & 0xFFFF) >> 8);
  }
}

void FrameScaler::Setup(int srcW, int srcH, int outW, int outH, bool nearest) {
  srcW_ = srcW;
  srcH_ = srcH;
  outW_ = outW;
  outH_ = outH;
  nearest_ = nearest;
  MakeTaps(cols_, srcW, outW, nearest);
  MakeTaps(rows_, srcH, outH, nearest);
}

// The outputs whose taps reach into lo .. hi - 1: both ends of a tap grow
// with the output, so they are one run.
void FrameScaler::Span(const std::vector<Tap>& taps, int lo, int hi, int& first, int& end) {
  // In that 2 to 4 case, frame pixel 0 (lo 0, hi 1) yields outputs 0 to 2, including the two that
  // only blend it in.
  auto a = std::partition_point(taps.begin(), taps.end(), [&](const Tap& t) { return t.i1 < lo; });
  auto b = std::partition_point(a, taps.end(), [&](const Tap& t) { return t.i0 < hi; });
  first = static_cast<int>(a - taps.begin());
  end = static_cast<int>(b - taps.begin());
}

RECT FrameScaler::OutputOf(const RECT& src) const {
  const int l = std::max<int>(src.left, 0), t = std::max<int>(src.top, 0);
  const int r = std::min<int>(src.right, srcW_), b = std::min<int>(src.bottom, srcH_);
  if (l >= r || t >= b) return RECT{0, 0, 0, 0};
  int x0, x1, y0, y1;
  Span(cols_, l, r, x0, x1);
  Span(rows_, t, b, y0, y1);
  // Shrinking can skip pixels: nearest from 4 to 2 reads only 1 and 3, so a change to pixel 0
  // touches no output.
  if (x0 >= x1 || y0 >= y1) return RECT{0, 0, 0, 0};
  return RECT{x0, y0, x1, y1};
}

bool FrameScaler::Scale(const FrameImage& frame, const RECT& out, uint32_t* dst, int dstPitch) const {
  if (frame.width != srcW_ || frame.height != srcH_) return false;
  FramePixels pixels;
  if (!pixels.Reset(frame)) return false;
  const int l = std::max<int>(out.left, 0), t = std::max<int>(out.top, 0);
  const int r = std::min<int>(out.right, outW_), b = std::min<int>(out.bottom, outH_);
  if (l >= r || t >= b) return true;
  // The frame columns these outputs read, converted a row at a time; the
  // two rows last read are kept for the next output row.
  const int c0 = cols_[static_cast<size_t>(l)].i0, c1 = cols_[static_cast<size_t>(r - 1)].i1 + 1;
  const size_t n = static_cast<size_t>(c1 - c0);
  std::vector<uint32_t> above(n), below(n);
  int aboveRow = -1, belowRow = -1;
  auto load = [&](std::vector<uint32_t>& buf, int& held, int row) {
    if (held == row) return;
    pixels.Row(row, c0, c1, buf.data());
    held = row;
  };
  for (int y = t; y < b; ++y) {
    const Tap& ty = rows_[static_cast<size_t>(y)];
    // Going down, the old lower row often becomes the upper one; swapping saves converting it
    // again.
    if (belowRow == ty.i0) {
      std::swap(above, below);
      std::swap(aboveRow, belowRow);
    }
    load(above, aboveRow, ty.i0);
    const uint32_t* top = above.data();
    const uint32_t* bottom = top;
    // With weight 0 the lower row is neither loaded nor read.
    if (ty.w) {
      load(below, belowRow, ty.i1);
      bottom = below.data();
    }
    auto* out32 = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + static_cast<size_t>(y) * dstPitch);
    for (int x = l; x < r; ++x) {
      const Tap& tx = cols_[static_cast<size_t>(x)];
      const size_t i0 = static_cast<size_t>(tx.i0 - c0), i1 = static_cast<size_t>(tx.i1 - c0);
      const uint32_t up = tx.w ? Mix(top[i0], top[i1], tx.w) : top[i0];
      out32[x] = ty.w ? Mix(up, tx.w ? Mix(bottom[i0], bottom[i1], tx.w) : bottom[i0], ty.w) : up;
    }
  }
  return true;
}

}  // namespace qwin::detail
