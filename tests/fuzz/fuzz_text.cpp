// Text layout and drawing: arbitrary bytes as the text, with flags, sizes,
// rectangle, shadow and spacing taken from the first bytes.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/TextHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  textfuzz::RunTextInput(data, size);
  return 0;
}
