// One run of the imaging kit's decoders as the kit fuzzer runs it: the first
// byte picks the format. What decodes is resampled (to at most 64 x 64) and,
// shrunk to at most 16 x 16, rotated: every method over every pixel, on
// pictures small enough to keep the runs about the decoders. Shared by the
// fuzzer and the parser bench.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/imagekit/QorImage.h"

namespace imagekitfuzz {

// True when the input decoded.
inline bool RunImageKitInput(const uint8_t* data, size_t size) {
  if (size < 1) return false;
  CQorImage img;
  const int format = 1 + data[0] % 6;
  if (!img.Decode(data + 1, size - 1, format)) return false;
  const long w = img.GetWidth(), h = img.GetHeight();
  if (w * h > 4096) return true;
  const int method = 1 + data[0] % 16, overflow = 1 + data[0] % 6;
  CQorImage resampled;
  img.Resample2(std::min(w * 2 + 1, 64L), std::min(h + 1, 64L), method, overflow, &resampled);
  CQorImage tiny;
  if (img.Resample2(std::min(w, 16L), std::min(h, 16L), 1, 1, &tiny))
    tiny.Rotate2(data[0], nullptr, method, overflow, nullptr, true, (data[0] & 0x80) != 0);
  return true;
}

}  // namespace imagekitfuzz
