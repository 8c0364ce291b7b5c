// A frame scaled to the size the window shows it at, as 0x00RRGGBB: linear
// between the four nearest pixels, or the nearest pixel when the scale is a
// whole number. Each output pixel depends only on the pixels it reads, so a
// changed rectangle of the frame needs only the output pixels over it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/backend.h"

namespace qwin::detail {

class FrameScaler {
 public:
  void Setup(int srcW, int srcH, int outW, int outH, bool nearest);
  bool Matches(int srcW, int srcH, int outW, int outH, bool nearest) const {
    return srcW == srcW_ && srcH == srcH_ && outW == outW_ && outH == outH_ && nearest == nearest_;
  }
  int OutWidth() const { return outW_; }
  int OutHeight() const { return outH_; }
  // The output pixels that read any pixel of src (frame pixels); empty when none.
  RECT OutputOf(const RECT& src) const;
  // Writes the output pixels of out from the frame; dst is output pixel (0, 0).
  // False for a frame of another size or one that cannot be read.
  bool Scale(const FrameImage& frame, const RECT& out, uint32_t* dst, int dstPitch) const;

 private:
  // An output column or row reads frame pixels i0 and i1, i1 weighing w / 256.
  struct Tap {
    int i0 = 0, i1 = 0;
    uint32_t w = 0;
  };
  static void MakeTaps(std::vector<Tap>& taps, int src, int out, bool nearest);
  static void Span(const std::vector<Tap>& taps, int lo, int hi, int& first, int& end);

  int srcW_ = 0, srcH_ = 0, outW_ = 0, outH_ = 0;
  bool nearest_ = false;
  std::vector<Tap> cols_, rows_;
};

}  // namespace qwin::detail
