// Picture headers as every archive picture meets them at load: any bytes as
// a PNG or a JPEG (the first byte picks the type), read from memory and
// through a byte reader, must give the same answer, and a size only when it
// is positive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageLoaders.h"

namespace {
struct Bytes {
  const uint8_t* p;
  size_t n;
  size_t reads = 0;
};
bool Read(void* pCtx, size_t nPos, size_t nCount, uint8_t* pOut) {
  Bytes& b = *static_cast<Bytes*>(pCtx);
  ++b.reads;
  if (nPos > b.n || nCount > b.n - nPos) return false;
  if (nCount) std::memcpy(pOut, b.p + nPos, nCount);
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int kTypes[] = {IMAGE_TYPE_PNG, IMAGE_TYPE_JPG, IMAGE_TYPE_BMP, IMAGE_TYPE_PID};
  const int type = kTypes[data[0] % 4];
  ImageHeaderInfo mem, rd;
  const bool a = ReadImageHeader(type, data + 1, size - 1, &mem);
  Bytes b{data + 1, size - 1};
  const bool c = ReadImageHeader(type, size - 1, Read, &b, &rd);
  if (a != c) std::abort();
  if (a && (mem.nWidth <= 0 || mem.nHeight <= 0 || mem.nWidth != rd.nWidth || mem.nHeight != rd.nHeight ||
            mem.bHotSpot != rd.bHotSpot || mem.nHotX != rd.nHotX || mem.nHotY != rd.nHotY))
    std::abort();
  // Only headers are read: never more reads than the data has bytes, plus a few.
  if (b.reads > size + 8) std::abort();
  return 0;
}
