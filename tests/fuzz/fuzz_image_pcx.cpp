// PCX files through our own loader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zuv32/libs/ImageMgr/ImageLoaders.h"
#include "zuv32/libs/ImageMgr/RleFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadedPixels px;
  if (DecodePcxPixels(data, size, &px)) {
    std::vector<uint8_t> out;
    // The converted pixels are not checked, so an all-black palette will do for each depth.
    static const PALETTEENTRY pal[256] = {};
    for (int depth : {8, 16, 24, 32}) ConvertPixels(px, depth, pal, &out);
  }
  return 0;
}
