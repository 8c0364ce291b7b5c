// The imaging kit: a decoded picture of 24-bit blue-green-red pixels in
// bottom-up rows (each row padded to 4 bytes) with an optional 8-bit alpha
// plane, the decoders for the picture formats the game reads and the
// operations scripts apply to pictures. Every operation is deterministic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Formats the kit decodes.
enum QorImageFormat : int {
  QORIMG_FORMAT_UNKNOWN = 0,
  QORIMG_FORMAT_JPG = 1,
  QORIMG_FORMAT_PNG = 2,
  QORIMG_FORMAT_JP2 = 3,  // JP2 file or raw code stream, told apart by the data
  QORIMG_FORMAT_J2K = 4,  // same decoder as QORIMG_FORMAT_JP2
  QORIMG_FORMAT_TGA = 5,
  QORIMG_FORMAT_PCX = 6,
};

// Interpolation methods; the numbers are the ones scripts use.
enum QorInterpolation : int {
  QORIMG_IM_NEAREST_NEIGHBOUR = 1,
  QORIMG_IM_BILINEAR = 2,
  QORIMG_IM_BSPLINE = 3,
  QORIMG_IM_BICUBIC = 4,
  QORIMG_IM_BICUBIC2 = 5,
  QORIMG_IM_LANCZOS = 6,
  QORIMG_IM_BOX = 7,
  QORIMG_IM_HERMITE = 8,
  QORIMG_IM_HAMMING = 9,
  QORIMG_IM_SINC = 10,
  QORIMG_IM_BLACKMAN = 11,
  QORIMG_IM_BESSEL = 12,
  QORIMG_IM_GAUSSIAN = 13,
  QORIMG_IM_QUADRATIC = 14,
  QORIMG_IM_MITCHELL = 15,
  QORIMG_IM_CATROM = 16,
};

// What a sample outside the picture reads as.
enum QorOverflow : int {
  QORIMG_OM_COLOR = 1,        // the replacement colour, opaque
  QORIMG_OM_BACKGROUND = 2,   // the picture's background colour (else the replacement colour)
  QORIMG_OM_TRANSPARENT = 3,  // the replacement colour with alpha 0
  QORIMG_OM_WRAP = 4,         // co-ordinates wrap around
  QORIMG_OM_REPEAT = 5,       // the nearest edge pixel
  QORIMG_OM_MIRROR = 6,       // co-ordinates reflect at the edges
};

struct QorRGBA {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t alpha;
};

inline QorRGBA QorMakeRGBA(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255) {
  return QorRGBA{blue, green, red, alpha};
}

class CQorImage {
 public:
  // Largest side and pixel count a picture may have.
  static constexpr long kMaxSide = 16384;
  static constexpr long long kMaxPixels = 16LL * 1024 * 1024;

  CQorImage() = default;

  // A new picture, every pixel black, no alpha. Only 24 bits per pixel are
  // held; another depth is refused. The type is a tag kept for the caller.
  bool Create(long width, long height, int bpp = 24, int type = 0);
  void Destroy();
  bool IsValid() const { return m_width > 0 && m_height > 0; }

  long GetWidth() const { return m_width; }
  long GetHeight() const { return m_height; }
  int GetBpp() const { return IsValid() ? 24 : 0; }
  int GetType() const { return m_type; }
  void SetType(int type) { m_type = type; }
  // Bytes per row: width x 3 rounded up to a multiple of 4.
  size_t GetEffWidth() const { return m_pitch; }
  // Row y counted from the bottom (0 is the lowest row); null outside.
  uint8_t* GetBits(long y = 0);
  const uint8_t* GetBits(long y = 0) const;
  size_t GetSize() const { return m_pixels.size(); }

  // Copies another picture (pixels, alpha, background colour and type).
  bool Copy(const CQorImage& src, bool bCopyPixels = true, bool bCopyAlpha = true);

  // Pixels, y counted from the bottom. Reads outside give 0 (alpha 0);
  // writes outside are ignored.
  bool IsInside(long x, long y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
  QorRGBA GetPixelColor(long x, long y, bool bGetAlpha = true) const;
  void SetPixelColor(long x, long y, QorRGBA color, bool bSetAlpha = false);
  // Every pixel set to the colour (alpha untouched).
  void Fill(QorRGBA color);

  // Alpha plane, bottom-up like the pixels, one byte per pixel.
  bool AlphaCreate();  // fully opaque; true when it already exists
  void AlphaDelete() {
    m_alpha.clear();
    m_alpha.shrink_to_fit();
  }
  bool AlphaIsValid() const { return !m_alpha.empty(); }
  uint8_t AlphaGet(long x, long y) const;  // 0 outside or without a plane
  void AlphaSet(long x, long y, uint8_t alpha);
  void AlphaSet(uint8_t alpha);  // whole plane
  const uint8_t* AlphaGetPointer(long x = 0, long y = 0) const;
  // Drops the alpha plane; with a background colour every pixel is first
  // blended over it.
  void AlphaStrip();

  // Background colour (a PNG file may give one).
  bool HasBkgndColor() const { return m_hasBkgnd; }
  QorRGBA GetBkgndColor() const { return m_bkgnd; }
  void SetBkgndColor(QorRGBA color) {
    m_bkgnd = color;
    m_hasBkgnd = true;
  }
  void ClearBkgndColor() { m_hasBkgnd = false; }

  // Geometry. Flip swaps rows top for bottom, Mirror columns left for right,
  // RotateLeft turns 90 degrees counter-clockwise as seen on screen.
  bool Flip();
  bool Mirror();
  bool RotateLeft();
  bool RotateRight();
  bool Rotate180();

  // The sample at a real position (pixel centres at whole numbers, y from the
  // bottom) by the interpolation method, outside samples by the overflow method.
  QorRGBA GetPixelColorInterpolated(double x, double y, int inMethod = QORIMG_IM_BILINEAR,
                                    int ofMethod = QORIMG_OM_REPEAT, const QorRGBA* pReplColor = nullptr) const;

  // Resamples to newx x newy (both above 0). Reductions average the covered
  // area unless bDisableAveraging. The result replaces this picture unless
  // pDst is given.
  bool Resample2(long newx, long newy, int inMethod = QORIMG_IM_BILINEAR, int ofMethod = QORIMG_OM_REPEAT,
                 CQorImage* pDst = nullptr, bool bDisableAveraging = false);
  // Rotates by angle degrees, counter-clockwise as seen on screen. Outside
  // pixels come from the overflow method and the replacement colour (black
  // when null). Right angles go through the exact rotations when asked; the
  // result keeps the size or grows to hold the whole rotated picture.
  bool Rotate2(double angle, CQorImage* pDst = nullptr, int inMethod = QORIMG_IM_BILINEAR,
               int ofMethod = QORIMG_OM_TRANSPARENT, const QorRGBA* pReplColor = nullptr,
               bool bOptimizeRightAngles = true, bool bKeepOriginalSize = false);

  // Brightness -255..255 and contrast -100..100 (percent) on every channel.
  bool Light(long brightness, long contrast = 0);
  // Gamma correction: value^(1/gamma) on every channel; gamma above 0.
  bool Gamma(double gamma);

  // Decoding. A failure leaves the picture empty and a reason in GetLastError.
  bool Decode(const uint8_t* pData, size_t size, int format);
  bool DecodePng(const uint8_t* pData, size_t size);
  bool DecodeJpeg(const uint8_t* pData, size_t size);
  bool DecodeJp2(const uint8_t* pData, size_t size);
  bool DecodeTga(const uint8_t* pData, size_t size);
  bool DecodePcx(const uint8_t* pData, size_t size);
  // "png", ".PNG", "jpeg", "j2c"... to a format; unknown gives QORIMG_FORMAT_UNKNOWN.
  static int FormatFromExtension(const char* sExt);
  const std::string& GetLastError() const { return m_lastError; }

  // Whether a picture of that size may be made.
  static bool SizeAllowed(long width, long height);

 private:
  bool Fail(const char* sReason);
  uint8_t* PixelPtr(long x, long y) { return &m_pixels[(size_t)y * m_pitch + (size_t)x * 3]; }
  const uint8_t* PixelPtr(long x, long y) const { return &m_pixels[(size_t)y * m_pitch + (size_t)x * 3]; }

  long m_width = 0;
  long m_height = 0;
  size_t m_pitch = 0;
  int m_type = 0;
  std::vector<uint8_t> m_pixels;
  std::vector<uint8_t> m_alpha;
  QorRGBA m_bkgnd{0, 0, 0, 0};
  bool m_hasBkgnd = false;
  std::string m_lastError;
};

// A PNG decoded row by row (palette, grey and 16-bit samples expanded to 8
// bits, an opaque alpha added where the file has none): Begin gets the size
// and whether the file has transparency, then Row each row top-down as red,
// green, blue and alpha bytes.
class CQorPngRows {
 public:
  virtual ~CQorPngRows() = default;
  virtual bool Begin(long width, long height, bool bHasAlpha) = 0;  // false ends the decode
  virtual void Row(long y, const uint8_t* pRgba) = 0;
  // Where row y (width x 4 bytes) is decoded, or null for the decoder's own
  // buffer; memory of the receiver's kept whole until the decode ends.
  virtual uint8_t* RowTarget(long) { return nullptr; }
};
// False on bad data (the reason in pWhy) or when Begin refuses; rows given
// before the fault was found stay given. The file's background colour, when
// it has one, comes back in pBkgnd.
bool QorDecodePngRows(const uint8_t* pData, size_t size, CQorPngRows& rows, QorRGBA* pBkgnd, bool* pHasBkgnd,
                      std::string* pWhy);
