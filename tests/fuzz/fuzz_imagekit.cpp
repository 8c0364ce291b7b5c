// The imaging kit's decoders; the first byte picks the format.
#include <cstddef>
#include <cstdint>

#include "platform/imagekit/QorImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CQorImage img;
  const int format = 1 + data[0] % 6;
  if (img.Decode(data + 1, size - 1, format) && img.GetWidth() * img.GetHeight() <= 4096) {
    // A few operations on what decoded.
    img.Resample2(img.GetWidth() * 2 + 1, img.GetHeight() + 1, 1 + data[0] % 16, 1 + data[0] % 6);
    img.Rotate2(data[0], nullptr, 1 + data[0] % 16, 1 + data[0] % 6);
  }
  return 0;
}
