// ZSoft PCX: 8-bit palette images (marked palette at the end), 24-bit and 32-bit
// images of 8-bit planes, and 1-bit images of one or four planes (header
// palette).
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imagekit/QorImage.h"

namespace {

uint16_t Le16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

}  // namespace

bool CQorImage::DecodePcx(const uint8_t* pData, size_t size) {
  Destroy();
  if (!pData || size < 128 || pData[0] != 0x0A) return Fail("not a PCX file");
  const unsigned encoding = pData[2], bits = pData[3], planes = pData[65];
  const int xmin = Le16(pData + 4), ymin = Le16(pData + 6), xmax = Le16(pData + 8), ymax = Le16(pData + 10);
  const size_t bpl = Le16(pData + 66);
  if (xmax < xmin || ymax < ymin) return Fail("bad PCX size");
  const long w = xmax - xmin + 1, h = ymax - ymin + 1;
  if (!SizeAllowed(w, h)) return Fail("image size out of range");
  const bool pal8 = bits == 8 && planes == 1;
  const bool rgb8 = bits == 8 && (planes == 3 || planes == 4);
  const bool mono = bits == 1 && (planes == 1 || planes == 4);
  if (!pal8 && !rgb8 && !mono) return Fail("unsupported PCX depth");
  if (encoding > 1) return Fail("unsupported PCX encoding");
  if (bpl * 8 < (size_t)w * bits) return Fail("bad PCX line length");

  size_t dataEnd = size;
  const uint8_t* palette = nullptr;
  if (pal8) {
    // The palette follows a 0x0C marker at the very end.
    if (size < 128 + 769 || pData[size - 769] != 0x0C) return Fail("PCX palette missing");
    palette = pData + size - 768;
    dataEnd = size - 769;
  }

  // The coded lines, every plane of a line in turn; a run may go on into the next line.
  const size_t lineBytes = bpl * planes;
  const size_t total = lineBytes * (size_t)h;
  const size_t avail = dataEnd - 128;
  if (encoding == 1 ? avail * 63 < total : avail < total) return Fail("truncated PCX data");
  std::vector<uint8_t> raw(total);
  size_t pos = 128, out = 0;
  if (encoding == 0) {
    std::memcpy(raw.data(), pData + pos, total);
  } else {
    while (out < total) {
      if (pos >= dataEnd) return Fail("truncated PCX data");
      uint8_t b = pData[pos++];
      size_t n = 1;
      if (b >= 0xC0) {
        n = b & 0x3F;
        if (pos >= dataEnd) return Fail("truncated PCX data");
        b = pData[pos++];
      }
      n = std::min(n, total - out);
      std::memset(&raw[out], b, n);
      out += n;
    }
  }

  if (!Create(w, h)) return false;
  if (rgb8 && planes == 4) AlphaCreate();
  for (long y = 0; y < h; ++y) {
    const uint8_t* line = &raw[(size_t)y * lineBytes];
    const long row = h - 1 - y;  // the file is top-down
    for (long x = 0; x < w; ++x) {
      QorRGBA c{0, 0, 0, 255};
      if (pal8) {
        const uint8_t* e = palette + line[x] * 3;
        c = QorMakeRGBA(e[0], e[1], e[2]);
      } else if (rgb8) {
        c = QorMakeRGBA(line[x], line[bpl + x], line[2 * bpl + x], planes == 4 ? line[3 * bpl + x] : 255);
      } else {
        unsigned idx = 0;
        for (unsigned p = 0; p < planes; ++p) idx |= ((line[p * bpl + x / 8] >> (7 - x % 8)) & 1u) << p;
        if (planes == 1) {
          const uint8_t v = idx ? 255 : 0;
          c = QorMakeRGBA(v, v, v);
        } else {
          const uint8_t* e = pData + 16 + idx * 3;
          c = QorMakeRGBA(e[0], e[1], e[2]);
        }
      }
      SetPixelColor(x, row, c, planes == 4 && rgb8);
    }
  }
  return true;
}
