// PNG through libpng: palette, grey and 16-bit samples expanded to 8-bit
// blue-green-red, transparency to the alpha plane, bKGD kept as the
// background colour.
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "platform/imagekit/QorImage.h"

namespace {

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void PngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > src->size - src->pos) png_error(png, "truncated data");
  std::memcpy(out, src->data + src->pos, count);
  src->pos += count;
}

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Heap state that survives a longjmp out of libpng.
struct PngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* rgba = nullptr;
  ~PngState() {
    std::free(rgba);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

bool Why(std::string* pWhy, const char* sReason) {
  if (pWhy) *pWhy = sReason;
  return false;
}

// The kit picture filled row by row: blue, green, red and the alpha plane.
class ImageRows : public CQorPngRows {
 public:
  explicit ImageRows(CQorImage& img) : m_img(img) {}
  bool Begin(long width, long height, bool bHasAlpha) override {
    if (!m_img.Create(width, height)) return false;
    if (bHasAlpha) m_img.AlphaCreate();
    return true;
  }
  void Row(long y, const uint8_t* s) override {
    const long row = m_img.GetHeight() - 1 - y;  // the file is top-down
    uint8_t* p = m_img.GetBits(row);
    uint8_t* a = m_img.AlphaIsValid() ? const_cast<uint8_t*>(m_img.AlphaGetPointer(0, row)) : nullptr;
    for (long x = 0, w = m_img.GetWidth(); x < w; ++x, s += 4, p += 3) {
      p[0] = s[2];
      p[1] = s[1];
      p[2] = s[0];
      if (a) a[x] = s[3];
    }
  }

 private:
  CQorImage& m_img;
};

}  // namespace

bool QorDecodePngRows(const uint8_t* pData, size_t size, CQorPngRows& rows, QorRGBA* pBkgnd, bool* pHasBkgnd,
                      std::string* pWhy) {
  if (pHasBkgnd) *pHasBkgnd = false;
  if (!pData || size < 8 || png_sig_cmp(pData, 0, 8) != 0) return Why(pWhy, "not a PNG file");
  PngSource src{pData, size, 0};
  PngState st;
  st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!st.png) return Why(pWhy, "out of memory");
  st.info = png_create_info_struct(st.png);
  if (!st.info) return Why(pWhy, "out of memory");
  if (setjmp(png_jmpbuf(st.png))) return Why(pWhy, "bad PNG data");
  png_set_read_fn(st.png, &src, PngRead);
  png_set_user_limits(st.png, CQorImage::kMaxSide, CQorImage::kMaxSide);
#ifdef PNG_IGNORE_ADLER32
  // Each chunk's CRC already covers the compressed bytes; the stream's own sum is not worked out again.
  png_set_option(st.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(st.png, st.info);

  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(st.png, st.info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
  if (!CQorImage::SizeAllowed((long)w, (long)h)) return Why(pWhy, "image size out of range");

  // Background colour in 8-bit terms, before the transformations change the layout.
  png_color_16p bk = nullptr;
  if (png_get_bKGD(st.png, st.info, &bk) && bk) {
    bool has = false;
    QorRGBA bkgnd{0, 0, 0, 255};
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      png_colorp pal = nullptr;
      int nPal = 0;
      if (png_get_PLTE(st.png, st.info, &pal, &nPal) && bk->index < nPal) {
        bkgnd = QorMakeRGBA(pal[bk->index].red, pal[bk->index].green, pal[bk->index].blue);
        has = true;
      }
    } else {
      const unsigned maxv = (1u << depth) - 1;
      auto scale = [maxv](unsigned v) { return (uint8_t)((v > maxv ? maxv : v) * 255u / maxv); };
      if (colorType & PNG_COLOR_MASK_COLOR)
        bkgnd = QorMakeRGBA(scale(bk->red), scale(bk->green), scale(bk->blue));
      else
        bkgnd = QorMakeRGBA(scale(bk->gray), scale(bk->gray), scale(bk->gray));
      has = true;
    }
    if (has && pBkgnd) *pBkgnd = bkgnd;
    if (pHasBkgnd) *pHasBkgnd = has;
  }

  png_set_expand(st.png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_strip_16(st.png);
  png_set_gray_to_rgb(st.png);
  png_set_add_alpha(st.png, 0xFF, PNG_FILLER_AFTER);
  const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(st.png, st.info, PNG_INFO_tRNS);
  const int passes = png_set_interlace_handling(st.png);
  png_read_update_info(st.png, st.info);
  if (png_get_rowbytes(st.png, st.info) != (size_t)w * 4) return Why(pWhy, "unexpected PNG layout");

  // Rows into the receiver's memory when it offers it; else one row at a
  // time, or the whole picture for an interlaced file, whose rows are final
  // only after the last pass.
  if (!rows.Begin((long)w, (long)h, hasAlpha)) return Why(pWhy, "out of memory");
  const bool own = rows.RowTarget(0) != nullptr;
  if (!own) {
    st.rgba = static_cast<uint8_t*>(std::malloc((size_t)w * 4 * (passes > 1 ? h : 1)));
    if (!st.rgba) return Why(pWhy, "out of memory");
  }
  auto target = [&](png_uint_32 y) {
    return own ? rows.RowTarget((long)y) : st.rgba + (passes > 1 ? (size_t)y * w * 4 : 0);
  };
  if (passes > 1) {
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < h; ++y) png_read_row(st.png, target(y), nullptr);
    png_read_end(st.png, nullptr);  // a file cut short is refused
    for (png_uint_32 y = 0; y < h; ++y) rows.Row((long)y, target(y));
    return true;
  }
  for (png_uint_32 y = 0; y < h; ++y) {
    uint8_t* row = target(y);
    png_read_row(st.png, row, nullptr);
    rows.Row((long)y, row);
  }
  png_read_end(st.png, nullptr);  // a file cut short is refused
  return true;
}

bool CQorImage::DecodePng(const uint8_t* pData, size_t size) {
  Destroy();
  ImageRows rows(*this);
  QorRGBA bkgnd{};
  bool hasBkgnd = false;
  std::string why;
  if (!QorDecodePngRows(pData, size, rows, &bkgnd, &hasBkgnd, &why)) {
    Destroy();
    return Fail(why.empty() ? "bad PNG data" : why.c_str());
  }
  if (hasBkgnd) SetBkgndColor(bkgnd);
  return true;
}
