/*
 * Stores a picture and edits it in memory. Create sizes a zeroed pixel buffer; pixels and the
 * optional alpha plane then share the same (x, y), but only pixel rows carry padding, so the two
 * are indexed with different strides. Quarter turns build a second picture and move it over this
 * one, flips and mirrors swap in place, and tone changes run each colour byte through a 256-entry
 * table. Create and Decode refuse through Fail, which empties the picture before it notes the
 * reason.
 */
#include "platform/imagekit/QorImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The sides are checked first and the product is taken in 64 bits, so it cannot overflow. 16384 x
// 1024 is exactly kMaxPixels and passes; 16384 x 16384 passes the side limits but fails on the
// count.
bool CQorImage::SizeAllowed(long width, long height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && (long long)width * height <= kMaxPixels;
}

bool CQorImage::Fail(const char* sReason) {
  Destroy();
  m_lastError = sReason;
  return false;
}

bool CQorImage::Create(long width, long height, int bpp, int type) {
  // Runs before the checks, so a refused depth or size loses the old picture too.
  Destroy();
  if (bpp != 24) return Fail("only 24 bits per pixel are held");
  if (!SizeAllowed(width, height)) return Fail("image size out of range");
  m_width = width;
  m_height = height;
  // A width of 5 gives 15 bytes; 15 + 3 = 18, and clearing the low two bits leaves 16.
  m_pitch = ((size_t)width * 3 + 3) & ~(size_t)3;
  m_type = type;
  m_pixels.assign(m_pitch * (size_t)height, 0);
  m_lastError.clear();
  return true;
}

// The type tag and the last error outlive this; Fail and Decode callers rely on the error staying
// readable on an empty picture.
void CQorImage::Destroy() {
  m_width = m_height = 0;
  m_pitch = 0;
  m_pixels.clear();
  m_pixels.shrink_to_fit();
  AlphaDelete();
  m_hasBkgnd = false;
}

uint8_t* CQorImage::GetBits(long y) {
  if (!IsValid() || y < 0 || y >= m_height) return nullptr;
  return &m_pixels[(size_t)y * m_pitch];
}

const uint8_t* CQorImage::GetBits(long y) const {
  if (!IsValid() || y < 0 || y >= m_height) return nullptr;
  return &m_pixels[(size_t)y * m_pitch];
}

bool CQorImage::Copy(const CQorImage& src, bool bCopyPixels, bool bCopyAlpha) {
  // Must come before Create, which would destroy the source when both are the same object.
  if (&src == this) return true;
  if (!src.IsValid()) {
    Destroy();
    return false;
  }
  if (!Create(src.m_width, src.m_height, 24, src.m_type)) return false;
  // Create used the same width and height, so the pitch matches and the whole buffer can be taken,
  // padding included. Without this copy the picture stays black.
  if (bCopyPixels) m_pixels = src.m_pixels;
  if (bCopyAlpha) m_alpha = src.m_alpha;
  m_bkgnd = src.m_bkgnd;
  m_hasBkgnd = src.m_hasBkgnd;
  return true;
}

QorRGBA CQorImage::GetPixelColor(long x, long y, bool bGetAlpha) const {
  if (!IsInside(x, y)) return QorRGBA{0, 0, 0, 0};
  const uint8_t* p = PixelPtr(x, y);
  uint8_t a = 0;
  // Without a plane a pixel reads as opaque; when alpha is not asked for it reads as 0.
  if (bGetAlpha) a = AlphaIsValid() ? m_alpha[(size_t)y * m_width + x] : 255;
  return QorRGBA{p[0], p[1], p[2], a};
}

void CQorImage::SetPixelColor(long x, long y, QorRGBA color, bool bSetAlpha) {
  if (!IsInside(x, y)) return;
  uint8_t* p = PixelPtr(x, y);
  p[0] = color.blue;
  p[1] = color.green;
  p[2] = color.red;
  if (bSetAlpha && AlphaIsValid()) m_alpha[(size_t)y * m_width + x] = color.alpha;
}

void CQorImage::Fill(QorRGBA color) {
  for (long y = 0; y < m_height; ++y)
    for (long x = 0; x < m_width; ++x) SetPixelColor(x, y, color);
}

bool CQorImage::AlphaCreate() {
  if (!IsValid()) return false;
  if (m_alpha.empty()) m_alpha.assign((size_t)m_width * m_height, 255);
  return true;
}

uint8_t CQorImage::AlphaGet(long x, long y) const {
  if (!AlphaIsValid() || !IsInside(x, y)) return 0;
  return m_alpha[(size_t)y * m_width + x];
}

void CQorImage::AlphaSet(long x, long y, uint8_t alpha) {
  if (!AlphaIsValid() || !IsInside(x, y)) return;
  m_alpha[(size_t)y * m_width + x] = alpha;
}

void CQorImage::AlphaSet(uint8_t alpha) { std::fill(m_alpha.begin(), m_alpha.end(), alpha); }

const uint8_t* CQorImage::AlphaGetPointer(long x, long y) const {
  if (!AlphaIsValid() || !IsInside(x, y)) return nullptr;
  return &m_alpha[(size_t)y * m_width + x];
}

void CQorImage::AlphaStrip() {
  if (!AlphaIsValid()) return;
  // Without a background colour the colour bytes stay as they are and only the plane goes.
  if (m_hasBkgnd) {
    const uint8_t bg[3] = {m_bkgnd.blue, m_bkgnd.green, m_bkgnd.red};
    for (long y = 0; y < m_height; ++y) {
      for (long x = 0; x < m_width; ++x) {
        unsigned a = m_alpha[(size_t)y * m_width + x];
        uint8_t* p = PixelPtr(x, y);
        // Adding 127 rounds to the nearest value: colour 200 over 100 at alpha 127 gives 38200,
        // and 38327 / 255 = 150, where plain division would give 149.
        for (int c = 0; c < 3; ++c) p[c] = (uint8_t)((p[c] * a + bg[c] * (255 - a) + 127) / 255);
      }
    }
  }
  AlphaDelete();
}

bool CQorImage::Flip() {
  if (!IsValid()) return false;
  std::vector<uint8_t> row(m_pitch);
  // Half the height is enough, since each step swaps two rows; with 3 rows only 0 and 2 change
  // places.
  for (long y = 0; y < m_height / 2; ++y) {
    uint8_t* a = GetBits(y);
    uint8_t* b = GetBits(m_height - 1 - y);
    std::memcpy(row.data(), a, m_pitch);
    std::memcpy(a, b, m_pitch);
    std::memcpy(b, row.data(), m_pitch);
    // Alpha rows must move with their pixels; they have no padding, hence m_width here and not
    // m_pitch.
    if (AlphaIsValid())
      std::swap_ranges(&m_alpha[(size_t)y * m_width], &m_alpha[(size_t)y * m_width] + m_width,
                       &m_alpha[(size_t)(m_height - 1 - y) * m_width]);
  }
  return true;
}

bool CQorImage::Mirror() {
  if (!IsValid()) return false;
  for (long y = 0; y < m_height; ++y) {
    // Whole 3-byte pixels are swapped, so the channel order holds and the padding stays at the
    // row's end. The middle column of an odd width stays put.
    for (long x = 0; x < m_width / 2; ++x) {
      uint8_t* a = PixelPtr(x, y);
      uint8_t* b = PixelPtr(m_width - 1 - x, y);
      std::swap_ranges(a, a + 3, b);
    }
    if (AlphaIsValid()) {
      uint8_t* row = &m_alpha[(size_t)y * m_width];
      std::reverse(row, row + m_width);
    }
  }
  return true;
}

namespace {

// Rebuilds src into a picture of size newW x newH where destination pixel
// (x, y) takes source pixel map(x, y); both y from the bottom.
template <typename Map>
void Remap(CQorImage& img, long newW, long newH, Map map) {
  // Built apart because the source must stay whole while it is read. The callers only swap width
  // and height, which SizeAllowed treats alike, so a size that passed once passes again.
  CQorImage out;
  out.Create(newW, newH, 24, img.GetType());
  if (img.HasBkgndColor()) out.SetBkgndColor(img.GetBkgndColor());
  const bool alpha = img.AlphaIsValid();
  if (alpha) out.AlphaCreate();
  for (long y = 0; y < newH; ++y) {
    for (long x = 0; x < newW; ++x) {
      long sx, sy;
      map(x, y, sx, sy);
      out.SetPixelColor(x, y, img.GetPixelColor(sx, sy, alpha), alpha);
    }
  }
  img = std::move(out);
}

}  // namespace

bool CQorImage::RotateLeft() {
  if (!IsValid()) return false;
  const long w = m_width, h = m_height;
  // Counter-clockwise: the old right column becomes the top row.
  Remap(*this, h, w, [h](long x, long y, long& sx, long& sy) {
    // In a 4 x 2 picture the new bottom-left pixel (0, 0) comes from (0, 1), the old top-left.
    sx = y;
    sy = h - 1 - x;
  });
  return true;
}

bool CQorImage::RotateRight() {
  if (!IsValid()) return false;
  const long w = m_width;
  Remap(*this, m_height, w, [w](long x, long y, long& sx, long& sy) {
    // The opposite turn: in a 4 x 2 picture the new (0, 0) comes from (3, 0), the old
    // bottom-right.
    sx = w - 1 - y;
    sy = x;
  });
  return true;
}

bool CQorImage::Rotate180() {
  if (!IsValid()) return false;
  // Swapping rows and then columns makes a half turn, alpha included, without a second picture.
  Flip();
  Mirror();
  return true;
}

namespace {

void ApplyTable(CQorImage& img, const uint8_t table[256]) {
  for (long y = 0; y < img.GetHeight(); ++y) {
    uint8_t* row = img.GetBits(y);
    // Stops at width x 3, so padding bytes are not mapped.
    for (long i = 0; i < img.GetWidth() * 3; ++i) row[i] = table[row[i]];
  }
}

}  // namespace

bool CQorImage::Light(long brightness, long contrast) {
  if (!IsValid()) return false;
  if (brightness < -255 || brightness > 255 || contrast < -100 || contrast > 100) return false;
  // Contrast scales the distance from 128 and brightness shifts the result. With brightness 10 and
  // contrast 50, value 100 becomes -28 x 1.5 + 138 = 96; contrast -100 turns every value into 128
  // + brightness, clamped.
  const double c = (100.0 + contrast) / 100.0;
  const double b = brightness + 128.0;
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) {
    long v = (long)std::floor((i - 128) * c + b + 0.5);
    table[i] = (uint8_t)std::clamp(v, 0L, 255L);
  }
  ApplyTable(*this, table);
  return true;
}

bool CQorImage::Gamma(double gamma) {
  // Written as !(gamma > 0.0) so that NaN is refused along with zero and negatives.
  if (!IsValid() || !(gamma > 0.0) || !std::isfinite(gamma)) return false;
  const double inv = 1.0 / gamma;
  // Chosen so that 255 maps to itself: at gamma 2, 64 becomes 8 / 0.0626, which rounds to 128.
  const double scale = std::pow(255.0, inv) / 255.0;
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) {
    long v = (long)std::floor(std::pow((double)i, inv) / scale + 0.5);
    table[i] = (uint8_t)std::clamp(v, 0L, 255L);
  }
  ApplyTable(*this, table);
  return true;
}

int CQorImage::FormatFromExtension(const char* sExt) {
  if (!sExt) return QORIMG_FORMAT_UNKNOWN;
  if (*sExt == '.') ++sExt;
  std::string e;
  // Stopping at 8 characters cannot cause a false match, as the longest known extension has 4.
  for (const char* p = sExt; *p && e.size() < 8; ++p) e += (char)std::tolower((unsigned char)*p);
  if (e == "jpg" || e == "jpeg" || e == "jpe") return QORIMG_FORMAT_JPG;
  if (e == "png") return QORIMG_FORMAT_PNG;
  if (e == "jp2" || e == "jpx") return QORIMG_FORMAT_JP2;
  if (e == "j2k" || e == "j2c" || e == "jpc") return QORIMG_FORMAT_J2K;
  if (e == "tga") return QORIMG_FORMAT_TGA;
  if (e == "pcx") return QORIMG_FORMAT_PCX;
  return QORIMG_FORMAT_UNKNOWN;
}

bool CQorImage::Decode(const uint8_t* pData, size_t size, int format) {
  switch (format) {
    case QORIMG_FORMAT_JPG: return DecodeJpeg(pData, size);
    case QORIMG_FORMAT_PNG: return DecodePng(pData, size);
    case QORIMG_FORMAT_JP2:
    case QORIMG_FORMAT_J2K: return DecodeJp2(pData, size);
    case QORIMG_FORMAT_TGA: return DecodeTga(pData, size);
    case QORIMG_FORMAT_PCX: return DecodePcx(pData, size);
    default: return Fail("unknown format");
  }
}
