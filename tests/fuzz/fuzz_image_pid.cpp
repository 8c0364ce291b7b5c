// PID files through our own loader and as run-length frames.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zuv32/libs/ImageMgr/ImageLoaders.h"
#include "zuv32/libs/ImageMgr/RleFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadedPixels px;
  if (DecodePidPixels(data, size, &px)) {
    std::vector<uint8_t> out;
    static const PALETTEENTRY pal[256] = {};
    for (int depth : {8, 16, 24, 32}) ConvertPixels(px, depth, pal, &out);
  }
  // Runs whether or not the loader above accepted the bytes.
  for (int depth : {8, 16}) {
    CRleFrame rle;
    // Larger frames are skipped because the page below holds 64 x 64 pixels, sized for 16 bits; at
    // 8 bits only its first half is used.
    if (!rle.Create(data, size, depth) || rle.GetWidth() > 64 || rle.GetHeight() > 64) continue;
    std::vector<uint8_t> page(64 * 64 * 2, 0);
    const RECT all = {0, 0, rle.GetWidth() - 1, rle.GetHeight() - 1};
    // The low two bits of mode also set the last two draw flags, so modes 1 to 4 already cover
    // their four combinations.
    for (int mode = 1; mode <= 11; ++mode) {
      rle.SetMode(mode, nullptr);
      rle.DrawToMemory(page.data(), 64 * depth / 8, 64, 64, depth, false, all, all, mode & 1, mode & 2);
    }
  }
  return 0;
}
