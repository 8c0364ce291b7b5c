// The imaging kit's decoders; the first byte picks the format (see
// ImageKitHarness.h for what is done with a picture that decodes).
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/ImageKitHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imagekitfuzz::RunImageKitInput(data, size);
  return 0;
}
