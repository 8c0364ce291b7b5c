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

}  // namespace

bool CQorImage::DecodePng(const uint8_t* pData, size_t size) {
  Destroy();
  if (!pData || size < 8 || png_sig_cmp(pData, 0, 8) != 0) return Fail("not a PNG file");
  PngSource src{pData, size, 0};
  PngState st;
  st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!st.png) return Fail("out of memory");
  st.info = png_create_info_struct(st.png);
  if (!st.info) return Fail("out of memory");
  if (setjmp(png_jmpbuf(st.png))) return Fail("bad PNG data");
  png_set_read_fn(st.png, &src, PngRead);
  png_set_user_limits(st.png, kMaxSide, kMaxSide);
  png_read_info(st.png, st.info);

  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(st.png, st.info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
  if (!SizeAllowed((long)w, (long)h)) return Fail("image size out of range");

  // Background colour in 8-bit terms, before the transformations change the layout.
  bool hasBkgnd = false;
  QorRGBA bkgnd{0, 0, 0, 255};
  png_color_16p bk = nullptr;
  if (png_get_bKGD(st.png, st.info, &bk) && bk) {
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      png_colorp pal = nullptr;
      int nPal = 0;
      if (png_get_PLTE(st.png, st.info, &pal, &nPal) && bk->index < nPal) {
        bkgnd = QorMakeRGBA(pal[bk->index].red, pal[bk->index].green, pal[bk->index].blue);
        hasBkgnd = true;
      }
    } else {
      const unsigned maxv = (1u << depth) - 1;
      auto scale = [maxv](unsigned v) { return (uint8_t)((v > maxv ? maxv : v) * 255u / maxv); };
      if (colorType & PNG_COLOR_MASK_COLOR)
        bkgnd = QorMakeRGBA(scale(bk->red), scale(bk->green), scale(bk->blue));
      else
        bkgnd = QorMakeRGBA(scale(bk->gray), scale(bk->gray), scale(bk->gray));
      hasBkgnd = true;
    }
  }

  png_set_expand(st.png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_strip_16(st.png);
  png_set_gray_to_rgb(st.png);
  png_set_add_alpha(st.png, 0xFF, PNG_FILLER_AFTER);
  const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(st.png, st.info, PNG_INFO_tRNS);
  const int passes = png_set_interlace_handling(st.png);
  png_read_update_info(st.png, st.info);
  if (png_get_rowbytes(st.png, st.info) != (size_t)w * 4) return Fail("unexpected PNG layout");

  st.rgba = static_cast<uint8_t*>(std::malloc((size_t)w * h * 4));
  if (!st.rgba) return Fail("out of memory");
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(st.png, st.rgba + (size_t)y * w * 4, nullptr);
  png_read_end(st.png, nullptr);  // a file cut short is refused

  if (!Create((long)w, (long)h)) return false;
  if (hasAlpha) AlphaCreate();
  for (png_uint_32 y = 0; y < h; ++y) {
    const uint8_t* s = st.rgba + (size_t)y * w * 4;
    const long row = (long)(h - 1 - y);  // the file is top-down
    uint8_t* p = GetBits(row);
    uint8_t* a = hasAlpha ? const_cast<uint8_t*>(AlphaGetPointer(0, row)) : nullptr;
    for (png_uint_32 x = 0; x < w; ++x, s += 4, p += 3) {
      p[0] = s[2];
      p[1] = s[1];
      p[2] = s[0];
      if (a) a[x] = s[3];
    }
  }
  if (hasBkgnd) SetBkgndColor(bkgnd);
  return true;
}
