// Truevision TGA: colour-mapped, true-colour and grey images, plain or
// run-length coded, 8/15/16/24/32 bits; 32-bit images with attribute bits
// keep their alpha.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imagekit/QorImage.h"

namespace {

// Built from single bytes, so neither alignment nor the byte order of the machine matters. Two
// bytes must be readable at p.
uint16_t Le16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

// One pixel of `bits` bits from p as a colour.
QorRGBA TgaColor(const uint8_t* p, int bits) {
  switch (bits) {
    case 8: return QorMakeRGBA(p[0], p[0], p[0]);
    case 15:
    case 16: {
      const unsigned v = Le16(p);
      // Repeating the top three bits at the bottom fills the whole range: 31 becomes 255, 16
      // becomes 132 and 0 stays 0.
      auto five = [](unsigned c) { return (uint8_t)((c << 3) | (c >> 2)); };
      return QorMakeRGBA(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
    }
    case 24: return QorRGBA{p[0], p[1], p[2], 255};
    // The fourth byte is passed on as alpha, and the caller decides whether it counts.
    default: return QorRGBA{p[0], p[1], p[2], p[3]};
  }
}

}  // namespace

// Checks the header, reads any colour map, unpacks the pixels into one buffer in file order and
// only then creates the picture and places them.
bool CQorImage::DecodeTga(const uint8_t* pData, size_t size) {
  Destroy();
  if (!pData || size < 18) return Fail("not a TGA file");
  const uint8_t* hdr = pData;
  const unsigned idLen = hdr[0], cmapType = hdr[1], type = hdr[2];
  const unsigned cmapFirst = Le16(hdr + 3), cmapLen = Le16(hdr + 5), cmapBits = hdr[7];
  const long w = Le16(hdr + 12), h = Le16(hdr + 14);
  const int bits = hdr[16];
  const unsigned desc = hdr[17];
  const bool rle = type >= 9;
  // Run-length types 9 to 11 map to the plain types 1 to 3, so 10 becomes 2 and the later checks
  // need just one set of numbers.
  const unsigned base = rle ? type - 8 : type;
  if (cmapType > 1 || (base != 1 && base != 2 && base != 3) || (type > 3 && !rle) || type > 11)
    return Fail("unsupported TGA type");
  if (!SizeAllowed(w, h)) return Fail("image size out of range");

  size_t pos = 18 + idLen;
  std::vector<QorRGBA> cmap;
  // A true-colour or grey file may carry a map too; it is read all the same so that pos ends up at
  // the pixels.
  if (cmapType == 1) {
    if (cmapBits != 15 && cmapBits != 16 && cmapBits != 24 && cmapBits != 32) return Fail("bad TGA colour map");
    const size_t entryBytes = (cmapBits + 7) / 8;
    // Dividing what is left avoids a product, and testing pos first keeps the unsigned subtraction
    // from wrapping.
    if (pos > size || (size - pos) / entryBytes < cmapLen) return Fail("truncated TGA colour map");
    cmap.resize(cmapLen);
    for (unsigned i = 0; i < cmapLen; ++i) cmap[i] = TgaColor(pData + pos + i * entryBytes, cmapBits);
    pos += cmapLen * entryBytes;
  }
  if (base == 1 && (cmapType != 1 || (bits != 8 && bits != 16))) return Fail("bad TGA colour-mapped image");
  if (base == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return Fail("bad TGA depth");
  if (base == 3 && bits != 8) return Fail("bad TGA grey depth");
  if (pos > size) return Fail("truncated TGA data");

  const size_t bpp = (size_t)(bits + 7) / 8;
  const size_t count = (size_t)w * h;
  // Each input byte yields at most 128 pixels; a smaller file cannot hold the image.
  if (rle ? (size - pos) * 128 < count : (size - pos) / bpp < count) return Fail("truncated TGA data");

  // Pixels in file order.
  std::vector<uint8_t> raw(count * bpp);
  if (!rle) {
    std::memcpy(raw.data(), pData + pos, raw.size());
  } else {
    size_t out = 0;
    while (out < count) {
      if (pos >= size) return Fail("truncated TGA data");
      const unsigned packet = pData[pos++];
      // The low seven bits hold the length less one: 0x83 is a run of 4 pixels. The last packet is
      // cut to what the picture still needs, so raw is not overrun.
      const size_t n = std::min<size_t>((packet & 0x7F) + 1, count - out);
      // A run stores one pixel to repeat, while a literal packet stores all n.
      const size_t need = (packet & 0x80) ? bpp : n * bpp;
      if (size - pos < need) return Fail("truncated TGA data");
      if (packet & 0x80) {
        for (size_t i = 0; i < n; ++i) std::memcpy(&raw[(out + i) * bpp], pData + pos, bpp);
      } else {
        std::memcpy(&raw[out * bpp], pData + pos, n * bpp);
      }
      pos += need;
      out += n;
    }
  }

  // The low four descriptor bits count the attribute bits; at 0 the fourth byte is not treated as
  // alpha.
  const bool keepAlpha = base == 2 && bits == 32 && (desc & 0x0F) != 0;
  if (!Create(w, h)) return false;
  if (keepAlpha) AlphaCreate();
  const bool topDown = (desc & 0x20) != 0, rightToLeft = (desc & 0x10) != 0;
  for (long i = 0; i < (long)count; ++i) {
    const uint8_t* p = &raw[(size_t)i * bpp];
    QorRGBA c;
    if (base == 1) {
      const unsigned idx = bpp == 1 ? p[0] : Le16(p);
      // Indices count from cmapFirst: with 16 there, index 16 is entry 0 and index 15 is refused.
      if (idx < cmapFirst || idx - cmapFirst >= cmap.size()) return Fail("TGA colour index out of range");
      c = cmap[idx - cmapFirst];
      c.alpha = 255;
    } else {
      c = TgaColor(p, bits);
    }
    // Row 0 of the picture is the bottom one, as in a file without the top-down bit. With that bit
    // and h = 10, the first file row goes to y = 9.
    long x = i % w, y = i / w;
    if (rightToLeft) x = w - 1 - x;
    if (topDown) y = h - 1 - y;
    SetPixelColor(x, y, c, keepAlpha);
  }
  return true;
}
