#include "zuv32/libs/ImageMgr/ImageLoaders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/core/resources.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/Util/QorStrings.h"

bool PngAlphaEnabled = false;

namespace {

CImageDecoder* g_pDecoder = nullptr;
PALETTEENTRY g_displayPalette[256];
bool g_bHasDisplayPalette = false;

void PaletteFromRgb(const uint8_t* rgb, PALETTEENTRY* pal) {
  for (int i = 0; i < 256; ++i) pal[i] = PALETTEENTRY{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 0};
}

// Smallest squared distance, the first of equals; an exact match at once.
int NearestIndex(const PALETTEENTRY* pal, int r, int g, int b) {
  int best = 0;
  long bestDist = -1;
  for (int i = 0; i < 256; ++i) {
    const long dr = pal[i].peRed - r, dg = pal[i].peGreen - g, db = pal[i].peBlue - b;
    const long d = dr * dr + dg * dg + db * db;
    if (d == 0) return i;
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

void SetImageLoaderDecoder(CImageDecoder* pDecoder) {
  g_pDecoder = pDecoder;
  SetSurfacePluginExtension(pDecoder ? pDecoder->m_sExt : "");
}
CImageDecoder* GetImageLoaderDecoder() { return g_pDecoder; }

void SetImageLoaderPalette(const PALETTEENTRY* pEntries) {
  g_bHasDisplayPalette = pEntries != nullptr;
  if (pEntries) std::memcpy(g_displayPalette, pEntries, sizeof(g_displayPalette));
}
const PALETTEENTRY* GetImageLoaderPalette() { return g_bHasDisplayPalette ? g_displayPalette : nullptr; }

bool ParsePidHeader(const void* pData, size_t nSize, PidHeader* pHeader) {
  const auto* p = static_cast<const uint8_t*>(pData);
  if (!p || nSize < kPidHeaderSize) return false;
  PidHeader h;
  h.nFlags = QorReadLE32(p + 4);
  const int32_t w = (int32_t)QorReadLE32(p + 8), ht = (int32_t)QorReadLE32(p + 12);
  if (!CQorImage::SizeAllowed(w, ht)) return false;
  h.nWidth = w;
  h.nHeight = ht;
  h.nOffsetX = (int32_t)QorReadLE32(p + 16);
  h.nOffsetY = (int32_t)QorReadLE32(p + 20);
  h.nKeyByte = p[24];
  h.pRle = p + kPidHeaderSize;
  h.nRleSize = nSize - kPidHeaderSize;
  if (h.nFlags & PID_FLAG_PALETTE) {
    // A header and a palette need 800 bytes.
    if (nSize < kPidHeaderSize + kPidPaletteSize) return false;
    h.pPalette = p + nSize - kPidPaletteSize;
    h.nRleSize = nSize - kPidHeaderSize - kPidPaletteSize;
  }
  *pHeader = h;
  return true;
}

namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Minus a PNG signed integer (two's complement in 32 bits); false for the
// one bit pattern outside the format's range, whose negation does not fit.
bool PngOffsetNegated(uint32_t nRaw, int32_t* pOut) {
  if (nRaw == 0x80000000u) return false;
  const int64_t v = nRaw < 0x80000000u ? int64_t(nRaw) : int64_t(nRaw) - (int64_t(1) << 32);
  *pOut = static_cast<int32_t>(-v);
  return true;
}

bool ReadPngHeader(size_t nSize, ImageByteReader read, void* pCtx, ImageHeaderInfo* pOut) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  uint8_t head[8 + 8 + 13];
  if (nSize < sizeof(head) + 4 || !read(pCtx, 0, sizeof(head), head) || std::memcmp(head, kSig, 8) != 0) return false;
  if (Be32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  const uint32_t w = Be32(head + 16), h = Be32(head + 20);
  const int depth = head[24], colorType = head[25];
  const bool depthOk = colorType == 0 ? (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)
                       : colorType == 3
                           ? (depth == 1 || depth == 2 || depth == 4 || depth == 8)
                           : (colorType == 2 || colorType == 4 || colorType == 6) && (depth == 8 || depth == 16);
  if (w > 0x7FFFFFFFu || h > 0x7FFFFFFFu || !CQorImage::SizeAllowed((long)w, (long)h) || !depthOk || head[26] != 0 ||
      head[27] != 0 || head[28] > 1)
    return false;
  ImageHeaderInfo info;
  info.nWidth = (int)w;
  info.nHeight = (int)h;
  bool pictureData = false, hotSpotRead = false;
  for (size_t at = 8;;) {
    uint8_t chunk[8 + 9];
    if (nSize - at < 12 || !read(pCtx, at, 8, chunk)) return false;
    const uint32_t len = Be32(chunk);
    if (len > nSize - at - 12) return false;
    const uint8_t* type = chunk + 4;
    if (std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "IDAT", 4) == 0) {
      pictureData = true;
    } else if (!pictureData && !hotSpotRead && std::memcmp(type, "oFFs", 4) == 0) {
      // Only the first offset before the picture data counts, in pixels.
      hotSpotRead = true;
      // The offsets are PNG signed integers, -(2^31 - 1) to 2^31 - 1: one
      // outside that range (0x80000000) makes the chunk count as none.
      int32_t hotX = 0, hotY = 0;
      if (len == 9 && read(pCtx, at + 8, 9, chunk + 8) && chunk[16] == 0 && PngOffsetNegated(Be32(chunk + 8), &hotX) &&
          PngOffsetNegated(Be32(chunk + 12), &hotY)) {
        info.bHotSpot = true;
        info.nHotX = hotX;
        info.nHotY = hotY;
      }
    }
    at += 12 + size_t(len);
  }
  if (!pictureData) return false;
  *pOut = info;
  return true;
}

bool ReadJpegHeader(size_t nSize, ImageByteReader read, void* pCtx, ImageHeaderInfo* pOut) {
  uint8_t b[8];
  if (nSize < 4 || !read(pCtx, 0, 2, b) || b[0] != 0xFF || b[1] != 0xD8) return false;
  for (size_t at = 2; at + 4 <= nSize;) {
    if (!read(pCtx, at, 2, b) || b[0] != 0xFF) return false;
    const uint8_t m = b[1];
    if (m == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // markers without a length
      at += 2;
      continue;
    }
    if (m == 0xD8 || m == 0xD9 || m == 0xDA) return false;  // no frame header before the scan
    if (!read(pCtx, at + 2, 2, b)) return false;
    const size_t len = size_t(b[0]) << 8 | b[1];
    if (len < 2 || len > nSize - at - 2) return false;
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      if (len < 8 || !read(pCtx, at + 4, 5, b)) return false;
      const int h = b[1] << 8 | b[2], w = b[3] << 8 | b[4];
      if (!CQorImage::SizeAllowed(w, h)) return false;
      *pOut = ImageHeaderInfo{};
      pOut->nWidth = w;
      pOut->nHeight = h;
      return true;
    }
    at += 2 + len;
  }
  return false;
}

struct MemoryBytes {
  const uint8_t* p;
  size_t n;
};
bool ReadMemoryBytes(void* pCtx, size_t nPos, size_t nCount, uint8_t* pOut) {
  const auto* m = static_cast<const MemoryBytes*>(pCtx);
  if (nPos > m->n || nCount > m->n - nPos) return false;
  std::memcpy(pOut, m->p + nPos, nCount);
  return true;
}

}  // namespace

bool ReadImageHeader(int nType, size_t nSize, ImageByteReader read, void* pCtx, ImageHeaderInfo* pOut) {
  if (!read || !pOut) return false;
  if (nType == IMAGE_TYPE_PNG) return ReadPngHeader(nSize, read, pCtx, pOut);
  if (nType == IMAGE_TYPE_JPG) return ReadJpegHeader(nSize, read, pCtx, pOut);
  return false;
}

bool ReadImageHeader(int nType, const void* pData, size_t nSize, ImageHeaderInfo* pOut) {
  if (!pData) return false;
  MemoryBytes m{static_cast<const uint8_t*>(pData), nSize};
  return ReadImageHeader(nType, nSize, ReadMemoryBytes, &m, pOut);
}

bool DecodeRleRows(const uint8_t* pSrc, size_t nSrc, int nWidth, int nHeight, int nPlanes, uint8_t* pDst) {
  if (nWidth <= 0 || nHeight <= 0 || nPlanes <= 0 || (!pSrc && nSrc)) return false;
  const size_t rowBytes = ((size_t)nWidth + 1) & ~(size_t)1;
  const size_t lineBytes = rowBytes * nPlanes;
  const size_t total = lineBytes * nHeight;
  size_t out = 0, in = 0;
  while (out < total) {
    if (in >= nSrc) return false;
    uint8_t value = pSrc[in++];
    size_t count = 1;
    if (value >= 192) {
      count = value & 0x3F;
      if (in >= nSrc) return false;
      value = pSrc[in++];
    }
    for (size_t i = 0; i < count && out < total; ++i, ++out) {
      const size_t row = out / lineBytes, within = out % lineBytes;
      const size_t plane = within / rowBytes, x = within % rowBytes;
      if (x < (size_t)nWidth) pDst[(row * nWidth + x) * nPlanes + plane] = value;
    }
  }
  return true;
}

bool DecodeBmpPixels(const void* pData, size_t nSize, LoadedPixels* pOut) {
  const auto* p = static_cast<const uint8_t*>(pData);
  // The fields below are all that is read: no magic is asked for.
  if (!p || nSize < 54) return false;
  const uint32_t dataPos = QorReadLE32(p + 10), infoSize = QorReadLE32(p + 14);
  const int32_t w = (int32_t)QorReadLE32(p + 18), rawH = (int32_t)QorReadLE32(p + 22);
  const int bits = QorReadLE16(p + 28);
  const uint32_t compression = QorReadLE32(p + 30);
  if ((bits != 8 && bits != 24) || compression != 0 || infoSize < 40 || rawH == INT32_MIN) return false;
  const bool topDown = rawH < 0;
  const int32_t h = topDown ? -rawH : rawH;
  if (!CQorImage::SizeAllowed(w, h)) return false;
  const size_t stride = (((size_t)w * (bits / 8)) + 3) & ~(size_t)3;
  if (dataPos > nSize || (nSize - dataPos) / stride < (size_t)h) return false;
  LoadedPixels px;
  px.nWidth = w;
  px.nHeight = h;
  px.nDepth = bits;
  if (bits == 8) {
    // The colour table follows the information header: entries blue, green, red, reserved.
    uint32_t used = QorReadLE32(p + 46);
    if (used == 0 || used > 256) used = 256;
    const size_t palPos = 14 + (size_t)infoSize;
    if (palPos > dataPos || (dataPos - palPos) / 4 < used) return false;
    for (uint32_t i = 0; i < used; ++i) {
      const uint8_t* e = p + palPos + i * 4;
      px.palette[i] = PALETTEENTRY{e[2], e[1], e[0], 0};
    }
    px.bHasPalette = true;
  }
  const size_t rowOut = (size_t)w * (bits / 8);
  px.pixels.resize(rowOut * h);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = p + dataPos + (size_t)(topDown ? y : h - 1 - y) * stride;
    uint8_t* dst = &px.pixels[(size_t)y * rowOut];
    if (bits == 8) {
      std::memcpy(dst, src, rowOut);
    } else {
      for (int32_t x = 0; x < w; ++x) {
        dst[x * 3] = src[x * 3 + 2];
        dst[x * 3 + 1] = src[x * 3 + 1];
        dst[x * 3 + 2] = src[x * 3];
      }
    }
  }
  *pOut = std::move(px);
  return true;
}

bool DecodePcxPixels(const void* pData, size_t nSize, LoadedPixels* pOut) {
  const auto* p = static_cast<const uint8_t*>(pData);
  // Any maker byte: the header's sizes and layers are what is read, and the
  // bits of a sample, since samples of 1, 2 or 4 bits would decode as other
  // pixels than the file's.
  if (!p || nSize < 128 || p[3] != 8) return false;
  const int xmin = QorReadLE16(p + 4), ymin = QorReadLE16(p + 6), xmax = QorReadLE16(p + 8), ymax = QorReadLE16(p + 10);
  const int planes = p[65];
  if (xmax < xmin || ymax < ymin || (planes != 1 && planes != 3)) return false;
  const int w = xmax - xmin + 1, h = ymax - ymin + 1;
  if (!CQorImage::SizeAllowed(w, h)) return false;
  size_t end = nSize;
  LoadedPixels px;
  if (planes == 1) {
    if (nSize < 128 + kPidPaletteSize) return false;
    PaletteFromRgb(p + nSize - kPidPaletteSize, px.palette);
    px.bHasPalette = true;
    end = nSize - kPidPaletteSize;
  }
  px.nWidth = w;
  px.nHeight = h;
  px.nDepth = planes == 1 ? 8 : 24;
  px.pixels.resize((size_t)w * h * planes);
  if (!DecodeRleRows(p + 128, end - 128, w, h, planes, px.pixels.data())) return false;
  *pOut = std::move(px);
  return true;
}

bool DecodePidPixels(const void* pData, size_t nSize, LoadedPixels* pOut) {
  PidHeader hdr;
  if (!ParsePidHeader(pData, nSize, &hdr) || hdr.nWidth % 4 != 0) return false;
  LoadedPixels px;
  px.nWidth = hdr.nWidth;
  px.nHeight = hdr.nHeight;
  px.nDepth = 8;
  if (hdr.pPalette) {
    PaletteFromRgb(hdr.pPalette, px.palette);
    px.bHasPalette = true;
  }
  px.pixels.resize((size_t)hdr.nWidth * hdr.nHeight);
  if (!DecodeRleRows(hdr.pRle, hdr.nRleSize, hdr.nWidth, hdr.nHeight, 1, px.pixels.data())) return false;
  *pOut = std::move(px);
  return true;
}

bool KitImageToPixels(const CQorImage& image, bool bKeepAlpha, LoadedPixels* pOut) {
  if (!image.IsValid() || image.GetBpp() != 24) return false;
  LoadedPixels px;
  px.nWidth = (int)image.GetWidth();
  px.nHeight = (int)image.GetHeight();
  px.nDepth = 24;
  px.pixels.resize((size_t)px.nWidth * px.nHeight * 3);
  const bool alpha = bKeepAlpha && image.AlphaIsValid();
  if (alpha) px.alpha.resize((size_t)px.nWidth * px.nHeight);
  for (int y = 0; y < px.nHeight; ++y) {
    const long row = px.nHeight - 1 - y;  // the kit is bottom-up
    const uint8_t* src = image.GetBits(row);
    uint8_t* dst = &px.pixels[(size_t)y * px.nWidth * 3];
    for (int x = 0; x < px.nWidth; ++x) {
      dst[x * 3] = src[x * 3 + 2];
      dst[x * 3 + 1] = src[x * 3 + 1];
      dst[x * 3 + 2] = src[x * 3];
    }
    if (alpha) std::memcpy(&px.alpha[(size_t)y * px.nWidth], image.AlphaGetPointer(0, row), px.nWidth);
  }
  *pOut = std::move(px);
  return true;
}

bool ConvertPixels(const LoadedPixels& px, int nSurfaceDepth, const PALETTEENTRY* pDisplayPalette,
                   std::vector<uint8_t>* pOut) {
  if (px.nWidth <= 0 || px.nHeight <= 0 || (px.nDepth != 8 && px.nDepth != 24)) return false;
  const size_t n = (size_t)px.nWidth * px.nHeight;
  if (px.pixels.size() < n * (px.nDepth / 8)) return false;
  if (nSurfaceDepth == 8 && px.nDepth == 8) {
    pOut->assign(px.pixels.begin(), px.pixels.begin() + n);
    return true;
  }
  const PALETTEENTRY* pal = px.bHasPalette ? px.palette : pDisplayPalette;
  if (px.nDepth == 8 && !pal) return false;
  if (nSurfaceDepth == 8 && !pDisplayPalette) return false;
  const int bpp = nSurfaceDepth == 16   ? 2
                  : nSurfaceDepth == 24 ? 3
                  : nSurfaceDepth == 32 ? 4
                  : nSurfaceDepth == 8  ? 1
                                        : 0;
  if (!bpp) return false;
  const CPixelLayout& layout = DisplayLayout();
  pOut->assign(n * bpp, 0);
  uint8_t* out = pOut->data();
  for (size_t i = 0; i < n; ++i, out += bpp) {
    int r, g, b;
    if (px.nDepth == 8) {
      const PALETTEENTRY& e = pal[px.pixels[i]];
      r = e.peRed, g = e.peGreen, b = e.peBlue;
    } else {
      r = px.pixels[i * 3], g = px.pixels[i * 3 + 1], b = px.pixels[i * 3 + 2];
    }
    switch (bpp) {
      case 1: out[0] = (uint8_t)NearestIndex(pDisplayPalette, r, g, b); break;
      case 2: {
        const WORD v = layout.Pack(r, g, b);
        out[0] = (uint8_t)(v & 0xFF);
        out[1] = (uint8_t)(v >> 8);
        break;
      }
      default:
        out[0] = (uint8_t)b;
        out[1] = (uint8_t)g;
        out[2] = (uint8_t)r;
        break;
    }
  }
  return true;
}

bool LoadImageIntoSurface(COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const LoadedPixels& px, bool bCreate,
                          DWORD nCaps) {
  if (!pSurf || !pMgr) return false;
  if (!bCreate && (pSurf->GetWidth() != px.nWidth || pSurf->GetHeight() != px.nHeight)) return false;
  const int depth = bCreate ? pMgr->GetDisplayDepth() : pSurf->GetBitsPerPixel();
  std::vector<uint8_t> buf;
  // Everything is converted before the surface is touched.
  if (!ConvertPixels(px, depth, GetImageLoaderPalette(), &buf)) return false;
  if (bCreate) {
    if (!px.alpha.empty()) nCaps = (nCaps | DDSCAPS_SYSTEMMEMORY) & ~(DWORD)DDSCAPS_VIDEOMEMORY;
    if (!pSurf->Create(pMgr, px.nWidth, px.nHeight, 0, nCaps | DDSCAPS_OFFSCREENPLAIN)) return false;
    if (pSurf->GetWidth() != px.nWidth || pSurf->GetHeight() != px.nHeight || pSurf->GetBitsPerPixel() != depth)
      return false;
  }
  if (!pSurf->CopyFromBuffer(buf.data(), SURF_ROWS_TOPDOWN)) return false;
  if (!px.alpha.empty()) {
    // No mask when its memory cannot be had; the load still succeeds.
    if (pSurf->GetAlphaMask() || pSurf->CreateAlphaMask(255))
      std::memcpy(pSurf->GetAlphaMask(), px.alpha.data(), px.alpha.size());
  }
  return true;
}

namespace {

// One pixel in a surface format of bpp bytes.
inline void PackPixel(int r, int g, int b, int bpp, const CPixelLayout& layout, const PALETTEENTRY* pal, uint8_t* out) {
  switch (bpp) {
    case 1: out[0] = (uint8_t)NearestIndex(pal, r, g, b); break;
    case 2: {
      const WORD v = layout.Pack(r, g, b);
      out[0] = (uint8_t)(v & 0xFF);
      out[1] = (uint8_t)(v >> 8);
      break;
    }
    case 3:
      out[0] = (uint8_t)b;
      out[1] = (uint8_t)g;
      out[2] = (uint8_t)r;
      break;
    default:
      out[0] = (uint8_t)b;
      out[1] = (uint8_t)g;
      out[2] = (uint8_t)r;
      out[3] = 0;
      break;
  }
}

// w pixels of Step bytes (red, green, blue at R, G, B) packed into a surface
// row of bpp bytes a pixel, as ConvertPixels packs them.
template <int Step, int R, int G, int B>
void PackRow(const uint8_t* src, int w, int bpp, const CPixelLayout& layout, const PALETTEENTRY* pal, uint8_t* out) {
  switch (bpp) {
    case 1:
      for (int x = 0; x < w; ++x, src += Step) out[x] = (uint8_t)NearestIndex(pal, src[R], src[G], src[B]);
      break;
    case 2:
      for (int x = 0; x < w; ++x, src += Step) {
        const WORD v = layout.Pack(src[R], src[G], src[B]);
        out[x * 2] = (uint8_t)(v & 0xFF);
        out[x * 2 + 1] = (uint8_t)(v >> 8);
      }
      break;
    case 3:
      if constexpr (Step == 3 && B == 0 && G == 1 && R == 2) {
        std::memcpy(out, src, (size_t)w * 3);
      } else {
        for (int x = 0; x < w; ++x, src += Step, out += 3) {
          out[0] = src[B];
          out[1] = src[G];
          out[2] = src[R];
        }
      }
      break;
    default:
      for (int x = 0; x < w; ++x, src += Step, out += 4) {
        out[0] = src[B];
        out[1] = src[G];
        out[2] = src[R];
        out[3] = 0;
      }
      break;
  }
}

// A decoded picture's rows from the top: Step bytes a pixel, red, green and
// blue at R, G, B; a row's alpha bytes AStep apart.
struct KitPixels {  // the image kit's picture: bottom-up, blue first, an alpha plane
  static constexpr int Step = 3, R = 2, G = 1, B = 0, AStep = 1;
  const CQorImage& img;
  const uint8_t* Row(int y) const { return img.GetBits(img.GetHeight() - 1 - y); }
  const uint8_t* AlphaRow(int y) const { return img.AlphaGetPointer(0, img.GetHeight() - 1 - y); }
  // The alpha rows of the w x h part at (left, top).
  void PartAlpha(int left, int top, int, int h, const BYTE** pRows) const {
    for (int y = 0; y < h; ++y) pRows[y] = AlphaRow(top + y) + left;
  }
};
struct RgbaPixels {  // the PNG decoder's rows: top-down, red first, alpha last
  static constexpr int Step = 4, R = 0, G = 1, B = 2, AStep = 4;
  uint8_t* pRgba;
  int nWidth;
  const uint8_t* Row(int y) const { return pRgba + (size_t)y * nWidth * 4; }
  const uint8_t* AlphaRow(int y) const { return Row(y) + 3; }
  // The part's alpha gathered as rows of bytes over the front of the pixels,
  // which are spent then: each byte lands before any pixel still to be read.
  void PartAlpha(int left, int top, int w, int h, const BYTE** pRows) const {
    uint8_t* out = pRgba;
    for (int y = 0; y < h; ++y, out += w) {
      const uint8_t* a = AlphaRow(top + y) + (size_t)left * 4;
      for (int x = 0; x < w; ++x) out[x] = a[(size_t)x * 4];
      pRows[y] = out;
    }
  }
};

// What a trimmed surface keeps of a picture with alpha: the bounding box of
// its pixels with alpha above 0 (one pixel at the corner when there are none)
// when every pixel outside it has one colour, else the whole picture; and
// whether all the alpha is 255.
struct AlphaTrim {
  int nLeft = 0, nTop = 0, nWidth = 0, nHeight = 0;
  bool bOpaque = true;
  const uint8_t* pFill = nullptr;  // a pixel left out, null when none is
};

template <class Px>
AlphaTrim TrimOfAlpha(const Px& px, int w, int h) {
  constexpr int S = Px::AStep;
  int left = w, right = -1, top = h, bottom = -1;
  AlphaTrim t;
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = px.AlphaRow(y);
    int x0 = 0;
    while (x0 < w && a[x0 * S] == 0) ++x0;
    if (x0 == w) {
      t.bOpaque = false;
      continue;
    }
    int x1 = w - 1;
    while (a[x1 * S] == 0) --x1;
    if (t.bOpaque)
      for (int x = 0; x < w; ++x)
        if (a[x * S] != 255) {
          t.bOpaque = false;
          break;
        }
    left = std::min(left, x0);
    right = std::max(right, x1);
    top = std::min(top, y);
    bottom = y;
  }
  if (right < 0) left = right = top = bottom = 0;
  t.nLeft = left, t.nTop = top, t.nWidth = right - left + 1, t.nHeight = bottom - top + 1;
  // Every pixel outside the box must be the same, or the box is the whole.
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = px.Row(y);
    const bool inRows = y >= top && y <= bottom;
    for (int x = 0; x < w; ++x) {
      if (inRows && x == left) {
        x = right;
        continue;
      }
      const uint8_t* p = row + x * Px::Step;
      if (!t.pFill) {
        t.pFill = p;
      } else if (p[0] != t.pFill[0] || p[1] != t.pFill[1] || p[2] != t.pFill[2]) {
        t.nLeft = t.nTop = 0, t.nWidth = w, t.nHeight = h;
        t.pFill = nullptr;
        return t;
      }
    }
  }
  return t;
}

// Rows in a surface's format written in one pass: the surface made (system
// memory when it gets a mask) or checked, its shadow or itself locked, each
// row packed with the same packing as ConvertPixels, the alpha rows copied
// into its mask.
class SurfaceRowWriter {
 public:
  SurfaceRowWriter(COffscreenSurf* pSurf, CDirectDrawMgr* pMgr) : m_pSurf(pSurf), m_pMgr(pMgr) {}
  ~SurfaceRowWriter() { Finish(); }

  bool Begin(int w, int h, bool bAlpha, bool bCreate, DWORD nCaps) {
    if (!m_pSurf || !m_pMgr) return false;
    if (!bCreate && (m_pSurf->GetWidth() != w || m_pSurf->GetHeight() != h)) return false;
    const int depth = bCreate ? m_pMgr->GetDisplayDepth() : m_pSurf->GetBitsPerPixel();
    m_pPal = GetImageLoaderPalette();
    m_nBpp = depth == 16 ? 2 : depth == 24 ? 3 : depth == 32 ? 4 : depth == 8 ? 1 : 0;
    if (!m_nBpp || (m_nBpp == 1 && !m_pPal)) return false;
    if (bCreate) {
      if (bAlpha) nCaps = (nCaps | DDSCAPS_SYSTEMMEMORY) & ~(DWORD)DDSCAPS_VIDEOMEMORY;
      if (!m_pSurf->Create(m_pMgr, w, h, 0, nCaps | DDSCAPS_OFFSCREENPLAIN)) return false;
      if (m_pSurf->GetWidth() != w || m_pSurf->GetHeight() != h || m_pSurf->GetBitsPerPixel() != depth) return false;
    }
    m_bShadow = m_pSurf->HasShadow() && !m_pSurf->GetDirectMode();
    m_pBits = m_bShadow ? m_pSurf->LockShadow(&m_nPitch) : m_pSurf->Lock(&m_nPitch);
    if (!m_pBits) return false;
    m_nWidth = w;
    m_nHeight = h;
    // No mask when its memory cannot be had; the load still succeeds.
    if (bAlpha && (m_pSurf->GetAlphaMask() || m_pSurf->CreateAlphaMask(255))) m_pMask = m_pSurf->GetAlphaMask();
    return true;
  }

  // Row y from the top; R, G, B the byte positions in a source pixel of Step bytes.
  template <int Step, int R, int G, int B>
  void Row(int y, const uint8_t* src) {
    PackRow<Step, R, G, B>(src, m_nWidth, m_nBpp, m_layout, m_pPal, m_pBits + (ptrdiff_t)y * m_nPitch);
  }
  // The mask's row y from the top, or null without a mask.
  uint8_t* MaskRow(int y) { return m_pMask ? m_pMask + (size_t)y * m_nWidth : nullptr; }

  void Finish() {
    if (!m_pBits) return;
    m_pBits = nullptr;
    const RECT all = {0, 0, m_nWidth, m_nHeight};
    if (m_bShadow) {
      m_pSurf->UnlockShadow(&all);
      m_pSurf->UpdateFromShadow(&all);
    } else {
      m_pSurf->Unlock(&all);
    }
  }

 private:
  COffscreenSurf* m_pSurf;
  CDirectDrawMgr* m_pMgr;
  const CPixelLayout& m_layout = DisplayLayout();
  const PALETTEENTRY* m_pPal = nullptr;
  int m_nBpp = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  bool m_bShadow = false;
  BYTE* m_pBits = nullptr;
  LONG m_nPitch = 0;
  uint8_t* m_pMask = nullptr;
};

// A PNG's rows straight from the decoder into a new surface.
class PngSurfaceRows : public CQorPngRows {
 public:
  PngSurfaceRows(COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, DWORD nCaps) : m_writer(pSurf, pMgr), m_nCaps(nCaps) {}
  bool Begin(long width, long height, bool bHasAlpha) override {
    m_nWidth = width;
    m_bStarted = true;
    return m_writer.Begin((int)width, (int)height, bHasAlpha, true, m_nCaps);
  }
  void Row(long y, const uint8_t* pRgba) override {
    m_writer.Row<4, 0, 1, 2>((int)y, pRgba);
    if (uint8_t* mask = m_writer.MaskRow((int)y))
      for (long x = 0; x < m_nWidth; ++x) mask[x] = pRgba[x * 4 + 3];
  }
  void Finish() { m_writer.Finish(); }
  bool Started() const { return m_bStarted; }

 private:
  SurfaceRowWriter m_writer;
  DWORD m_nCaps;
  long m_nWidth = 0;
  bool m_bStarted = false;
};

}  // namespace

namespace {

// A PNG decoded whole, top-down RGBA, into memory kept from one picture to
// the next up to kKeptRgbaBytes: small enough to come from the heap, so no
// large block stays mapped between pictures.
class PngWholeRows : public CQorPngRows {
 public:
  static constexpr size_t kKeptRgbaBytes = size_t(1) << 16;
  ~PngWholeRows() override {
    if (s_nSize > kKeptRgbaBytes) {
      s_pBuf.reset();
      s_nSize = 0;
    }
  }
  bool Begin(long width, long height, bool bHasAlpha) override {
    const size_t n = (size_t)width * height * 4;
    if (n > s_nSize) {
      s_pBuf.reset();
      s_nSize = 0;
      s_pBuf.reset(new (std::nothrow) uint8_t[n]);  // every byte is decoded into
      if (!s_pBuf) return false;
      s_nSize = n;
    }
    m_nWidth = (int)width;
    m_nHeight = (int)height;
    m_bAlpha = bHasAlpha;
    return true;
  }
  void Row(long, const uint8_t*) override {}
  uint8_t* RowTarget(long y) override { return s_pBuf.get() + (size_t)y * m_nWidth * 4; }
  RgbaPixels Pixels() const { return RgbaPixels{s_pBuf.get(), m_nWidth}; }
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  bool HasAlpha() const { return m_bAlpha; }

 private:
  static thread_local std::unique_ptr<uint8_t[]> s_pBuf;
  static thread_local size_t s_nSize;
  int m_nWidth = 0, m_nHeight = 0;
  bool m_bAlpha = false;
};
thread_local std::unique_ptr<uint8_t[]> PngWholeRows::s_pBuf;
thread_local size_t PngWholeRows::s_nSize = 0;

// Decoded pixels straight into the surface's format, one pass over their
// rows with the same packing as ConvertPixels, without an intermediate copy;
// alpha: the picture's alpha becomes the surface's mask, spans or opaque
// mark. A surface asked to trim keeps only the part TrimOfAlpha gives.
template <class Px>
bool LoadPixelsIntoSurface(COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const Px& px, int fullW, int fullH, bool alpha,
                           bool bCreate, DWORD nCaps) {
  AlphaTrim trim;
  trim.nWidth = fullW, trim.nHeight = fullH, trim.bOpaque = false;
  const bool trimmed = alpha && pSurf->GetTrimToAlpha();
  if (trimmed) trim = TrimOfAlpha(px, fullW, fullH);
  const int w = trim.nWidth, h = trim.nHeight;
  if (!bCreate) {
    if (pSurf->GetWidth() != w || pSurf->GetHeight() != h) return false;
    if (trimmed && (pSurf->GetPart().nLeft != trim.nLeft || pSurf->GetPart().nTop != trim.nTop)) return false;
  }
  const int depth = bCreate ? pMgr->GetDisplayDepth() : pSurf->GetBitsPerPixel();
  const PALETTEENTRY* pal = GetImageLoaderPalette();
  const int bpp = depth == 16 ? 2 : depth == 24 ? 3 : depth == 32 ? 4 : depth == 8 ? 1 : 0;
  if (!bpp || (bpp == 1 && !pal)) return false;
  if (bCreate) {
    if (alpha) nCaps = (nCaps | DDSCAPS_SYSTEMMEMORY) & ~(DWORD)DDSCAPS_VIDEOMEMORY;
    if (!pSurf->Create(pMgr, w, h, 0, nCaps | DDSCAPS_OFFSCREENPLAIN)) return false;
    if (pSurf->GetWidth() != w || pSurf->GetHeight() != h || pSurf->GetBitsPerPixel() != depth) return false;
  }
  const CPixelLayout& layout = DisplayLayout();
  SurfacePart part;
  part.nWidth = fullW, part.nHeight = fullH, part.nLeft = trim.nLeft, part.nTop = trim.nTop;
  if (const uint8_t* f = trim.pFill)
    PackPixel(f[Px::R], f[Px::G], f[Px::B], bpp, layout, pal, reinterpret_cast<uint8_t*>(&part.nFill));
  pSurf->SetPart(part);
  const bool shadow = pSurf->HasShadow() && !pSurf->GetDirectMode();
  LONG pitch = 0;
  BYTE* bits = shadow ? pSurf->LockShadow(&pitch) : pSurf->Lock(&pitch);
  if (!bits) return false;
  for (int y = 0; y < h; ++y)
    PackRow<Px::Step, Px::R, Px::G, Px::B>(px.Row(trim.nTop + y) + (size_t)trim.nLeft * Px::Step, w, bpp, layout, pal,
                                           bits + (ptrdiff_t)y * pitch);
  const RECT all = {0, 0, w, h};
  if (shadow) {
    pSurf->UnlockShadow(&all);
    pSurf->UpdateFromShadow(&all);
  } else {
    pSurf->Unlock(&all);
  }
  if (!alpha) return true;
  if (trimmed) {
    pSurf->FreeAlphaMask();
    if (trim.bOpaque) {
      pSurf->SetOpaqueAlpha(true);
      return true;
    }
  }
  // The kept part's alpha rows; the pixels are in the surface by now.
  std::vector<const BYTE*> rows((size_t)h);
  px.PartAlpha(trim.nLeft, trim.nTop, w, h, rows.data());
  if (trimmed) {
    // Runs instead of bytes where they take less than half the memory.
    auto spans = std::make_unique<CAlphaSpans>();
    if (spans->Build(w, h, rows.data()) && spans->GetSize() < (size_t)w * h / 2) {
      pSurf->SetAlphaSpans(std::move(spans));
      return true;
    }
  }
  if (pSurf->GetAlphaMask() || pSurf->CreateAlphaMask(255)) {
    // No mask when its memory cannot be had; the load still succeeds.
    BYTE* mask = pSurf->GetAlphaMask();
    for (int y = 0; y < h; ++y) std::memcpy(mask + (size_t)y * w, rows[(size_t)y], (size_t)w);
  }
  return true;
}

}  // namespace

bool LoadKitImageIntoSurface(COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const CQorImage& img, bool bKeepAlpha,
                             bool bCreate, DWORD nCaps) {
  if (!img.IsValid() || img.GetBpp() != 24 || !pSurf || !pMgr) return false;
  return LoadPixelsIntoSurface(pSurf, pMgr, KitPixels{img}, (int)img.GetWidth(), (int)img.GetHeight(),
                               bKeepAlpha && img.AlphaIsValid(), bCreate, nCaps);
}

namespace {

int KitFormatFor(int nType) {
  switch (nType) {
    case IMAGE_TYPE_JPG: return QORIMG_FORMAT_JPG;
    case IMAGE_TYPE_PNG: return QORIMG_FORMAT_PNG;
    case IMAGE_TYPE_JP2: return QORIMG_FORMAT_JP2;
    case IMAGE_TYPE_TGA: return QORIMG_FORMAT_TGA;
    default: return QORIMG_FORMAT_UNKNOWN;
  }
}

// Any format to neutral pixels; PID flags and key come back for the caller.
bool DecodeAny(int nType, const void* pData, DWORD nSize, LoadedPixels* pPx, DWORD* pPidFlags) {
  *pPidFlags = 0;
  switch (nType) {
    case IMAGE_TYPE_BMP: return DecodeBmpPixels(pData, nSize, pPx);
    case IMAGE_TYPE_PCX: return DecodePcxPixels(pData, nSize, pPx);
    case IMAGE_TYPE_PID: {
      PidHeader hdr;
      if (!ParsePidHeader(pData, nSize, &hdr)) return false;
      *pPidFlags = hdr.nFlags;
      return DecodePidPixels(pData, nSize, pPx);
    }
    default: return false;
  }
}

bool IsKitType(int nType) {
  return nType == IMAGE_TYPE_JPG || nType == IMAGE_TYPE_PNG || nType == IMAGE_TYPE_JP2 || nType == IMAGE_TYPE_TGA ||
         nType == IMAGE_TYPE_PLUGIN || nType == IMAGE_TYPE_DECODED;
}

// The picture formats the image kit decodes: the decoded picture (pImage
// points at it) and whether its alpha plane is kept.
bool DecodeKit(int nType, const void* pData, DWORD nSize, CQorImage& img, const CQorImage** pImage, bool* pKeep) {
  *pImage = &img;
  *pKeep = true;
  switch (nType) {
    case IMAGE_TYPE_JPG:
    case IMAGE_TYPE_PNG:
    case IMAGE_TYPE_JP2:
    case IMAGE_TYPE_TGA:
      if (!img.Decode(static_cast<const uint8_t*>(pData), nSize, KitFormatFor(nType))) return false;
      *pKeep = nType == IMAGE_TYPE_JP2;
      if (nType == IMAGE_TYPE_PNG) {
        *pKeep = PngAlphaEnabled;
        if (!*pKeep) img.AlphaStrip();  // the file's background colour, when it gives one
      }
      return true;
    case IMAGE_TYPE_PLUGIN: return g_pDecoder && pData && g_pDecoder->Decode(img, pData, nSize) && img.IsValid();
    case IMAGE_TYPE_DECODED:
      if (!pData) return false;
      *pImage = static_cast<const CQorImage*>(pData);
      return true;
    default: return false;
  }
}

DWORD PidCaps(DWORD nCaps, DWORD nFlags) {
  if (nFlags & PID_FLAG_SYSMEM)
    nCaps = (nCaps | DDSCAPS_SYSTEMMEMORY) & ~(DWORD)DDSCAPS_VIDEOMEMORY;
  else if (nFlags & PID_FLAG_NOT_SYSMEM)
    nCaps &= ~(DWORD)DDSCAPS_SYSTEMMEMORY;
  return nCaps;
}

}  // namespace

namespace {

// A PNG for a surface kept at its alpha bounding box: decoded whole when it
// has alpha; without alpha its rows go straight into the new surface, which
// is then the whole picture.
class PngTrimRows : public CQorPngRows {
 public:
  PngTrimRows(COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, DWORD nCaps, bool bCanDirect)
      : m_pSurf(pSurf), m_direct(pSurf, pMgr, nCaps), m_bCanDirect(bCanDirect) {}
  bool Begin(long width, long height, bool bHasAlpha) override {
    if (bHasAlpha || !m_bCanDirect) return m_whole.Begin(width, height, bHasAlpha);
    if (!m_direct.Begin(width, height, false)) return false;
    SurfacePart part;
    part.nWidth = (int)width, part.nHeight = (int)height;
    m_pSurf->SetPart(part);
    return true;
  }
  void Row(long y, const uint8_t* pRgba) override {
    if (Direct()) m_direct.Row(y, pRgba);
  }
  uint8_t* RowTarget(long y) override { return Direct() ? nullptr : m_whole.RowTarget(y); }
  bool Direct() const { return m_direct.Started(); }
  void Finish() { m_direct.Finish(); }
  const PngWholeRows& Whole() const { return m_whole; }

 private:
  COffscreenSurf* m_pSurf;
  PngSurfaceRows m_direct;
  PngWholeRows m_whole;
  bool m_bCanDirect;
};

}  // namespace

bool CreateSurfaceFromImageData(int nType, COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const void* pData, DWORD nSize,
                                DWORD nCaps, LONG nColorKey) {
  if (nType == IMAGE_TYPE_PNG && PngAlphaEnabled && pMgr && pMgr->GetDisplayDepth() > 8 && !pSurf->GetTrimToAlpha()) {
    // One pass: the decoder's rows go straight into the new surface, which a
    // fault found on the way takes away again. A surface kept at its alpha
    // bounding box needs the whole picture first to find the box.
    PngSurfaceRows rows(pSurf, pMgr, nCaps);
    const bool ok = QorDecodePngRows(static_cast<const uint8_t*>(pData), nSize, rows, nullptr, nullptr, nullptr);
    rows.Finish();
    if (!ok && rows.Started()) pSurf->Release();
    return ok;
  }
  if (nType == IMAGE_TYPE_PNG && PngAlphaEnabled && pMgr && pSurf) {
    // Kept at its alpha bounding box: the box needs the whole picture first,
    // decoded once into reused memory; the surface is made after a good decode.
    // A picture without alpha has no box: its rows go straight in.
    PngTrimRows rows(pSurf, pMgr, nCaps, pMgr->GetDisplayDepth() > 8);
    const bool ok = QorDecodePngRows(static_cast<const uint8_t*>(pData), nSize, rows, nullptr, nullptr, nullptr);
    if (rows.Direct()) {
      rows.Finish();
      if (!ok) pSurf->Release();
      return ok;
    }
    return ok && LoadPixelsIntoSurface(pSurf, pMgr, rows.Whole().Pixels(), rows.Whole().Width(), rows.Whole().Height(),
                                       rows.Whole().HasAlpha(), true, nCaps);
  }
  if (IsKitType(nType)) {
    CQorImage img;
    const CQorImage* decoded = nullptr;
    bool keep = true;
    return DecodeKit(nType, pData, nSize, img, &decoded, &keep) &&
           LoadKitImageIntoSurface(pSurf, pMgr, *decoded, keep, true, nCaps);
  }
  LoadedPixels px;
  DWORD pidFlags = 0;
  if (!DecodeAny(nType, pData, nSize, &px, &pidFlags)) return false;
  if (nType == IMAGE_TYPE_PID) nCaps = PidCaps(nCaps, pidFlags);
  if (!LoadImageIntoSurface(pSurf, pMgr, px, true, nCaps)) return false;
  if (nType == IMAGE_TYPE_PID && (pidFlags & PID_FLAG_COLORKEY)) pSurf->SetColorKey(nColorKey);
  return true;
}

bool ReloadSurfaceFromImageData(int nType, COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const void* pData, DWORD nSize,
                                LONG nColorKey) {
  if (IsKitType(nType)) {
    CQorImage img;
    const CQorImage* decoded = nullptr;
    bool keep = true;
    return DecodeKit(nType, pData, nSize, img, &decoded, &keep) &&
           LoadKitImageIntoSurface(pSurf, pMgr, *decoded, keep, false, 0);
  }
  LoadedPixels px;
  DWORD pidFlags = 0;
  if (!DecodeAny(nType, pData, nSize, &px, &pidFlags)) return false;
  if (!LoadImageIntoSurface(pSurf, pMgr, px, false, 0)) return false;
  if (nType == IMAGE_TYPE_PID && (pidFlags & PID_FLAG_COLORKEY)) pSurf->SetColorKey(nColorKey);
  return true;
}

bool ReadImageFile(const char* sPath, std::vector<uint8_t>* pOut) {
  if (!sPath) return false;
  FILE* f = std::fopen(sPath, "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long len = ok ? std::ftell(f) : -1;
  ok = ok && len > 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    pOut->resize((size_t)len);
    ok = std::fread(pOut->data(), 1, (size_t)len, f) == (size_t)len;
  }
  std::fclose(f);
  return ok;
}

bool CreateSurfaceFromImageFile(int nType, COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const char* sPath, DWORD nCaps,
                                LONG nColorKey) {
  std::vector<uint8_t> data;
  return ReadImageFile(sPath, &data) &&
         CreateSurfaceFromImageData(nType, pSurf, pMgr, data.data(), (DWORD)data.size(), nCaps, nColorKey);
}

bool ReloadSurfaceFromImageFile(int nType, COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const char* sPath,
                                LONG nColorKey) {
  std::vector<uint8_t> data;
  return ReadImageFile(sPath, &data) &&
         ReloadSurfaceFromImageData(nType, pSurf, pMgr, data.data(), (DWORD)data.size(), nColorKey);
}

bool CreateSurfaceFromBitmapResource(COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const char* sName, DWORD nCaps) {
  HRSRC res = FindResource(nullptr, sName, "BITMAP");
  if (!res) return false;
  const DWORD size = SizeofResource(nullptr, res);
  const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, res)));
  if (!p || size < 40) return false;
  const uint32_t infoSize = QorReadLE32(p);
  const int32_t w = (int32_t)QorReadLE32(p + 4), h = (int32_t)QorReadLE32(p + 8);
  if (infoSize < 40 || QorReadLE16(p + 14) != 8 || !CQorImage::SizeAllowed(w, h)) return false;
  const size_t stride = ((size_t)w + 3) & ~(size_t)3;
  const size_t pixPos = (size_t)infoSize + 1024;
  if (pixPos > size || (size - pixPos) / stride < (size_t)h) return false;
  LoadedPixels px;
  px.nWidth = w;
  px.nHeight = h;
  px.nDepth = 8;
  px.bHasPalette = true;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = p + infoSize + i * 4;
    px.palette[i] = PALETTEENTRY{e[2], e[1], e[0], 0};
  }
  px.pixels.resize((size_t)w * h);
  for (int32_t y = 0; y < h; ++y) std::memcpy(&px.pixels[(size_t)y * w], p + pixPos + (size_t)(h - 1 - y) * stride, w);
  return LoadImageIntoSurface(pSurf, pMgr, px, true, nCaps);
}

namespace {

template <int T>
bool CreateLoader(COffscreenSurf* s, CDirectDrawMgr* m, const void* d, DWORD n, DWORD caps, LONG key) {
  return CreateSurfaceFromImageData(T, s, m, d, n, caps, key);
}
template <int T>
bool ReloadLoader(COffscreenSurf* s, CDirectDrawMgr* m, const void* d, DWORD n, LONG key) {
  return ReloadSurfaceFromImageData(T, s, m, d, n, key);
}
template <int T>
void Register() {
  SetSurfaceLoader(T, CreateLoader<T>, ReloadLoader<T>);
}

bool BitmapResourceLoader(COffscreenSurf* s, CDirectDrawMgr* m, const void* d, DWORD, DWORD caps, LONG) {
  return CreateSurfaceFromBitmapResource(s, m, static_cast<const char*>(d), caps);
}

}  // namespace

void RegisterImageLoaders() {
  SetSurfaceLoader(0, BitmapResourceLoader, nullptr);
  Register<IMAGE_TYPE_BMP>();
  Register<IMAGE_TYPE_PCX>();
  Register<IMAGE_TYPE_PID>();
  Register<IMAGE_TYPE_JPG>();
  Register<IMAGE_TYPE_PNG>();
  Register<IMAGE_TYPE_JP2>();
  Register<IMAGE_TYPE_TGA>();
  Register<IMAGE_TYPE_PLUGIN>();
  Register<IMAGE_TYPE_DECODED>();
}
