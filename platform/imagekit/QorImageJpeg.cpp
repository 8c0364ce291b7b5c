// JPEG through libjpeg-turbo: grey, YCbCr and RGB straight to blue-green-red;
// CMYK and YCCK converted.
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/imagekit/QorImage.h"

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  bool damaged;
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  longjmp(err->jump, 1);
}

// Warnings that mean the picture is cut short or its coded data is damaged;
// libjpeg would fill the rest with grey.
void JpegWarning(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  switch (err->mgr.msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION: err->damaged = true; break;
    default: break;
  }
}
void JpegNoOutput(j_common_ptr) {}

// Owns the decompressor so that every way out destroys it.
struct JpegState {
  jpeg_decompress_struct cinfo;
  JpegError err;
  bool created = false;
  ~JpegState() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

}  // namespace

bool CQorImage::DecodeJpeg(const uint8_t* pData, size_t size) {
  Destroy();
  if (!pData || size < 4 || pData[0] != 0xFF || pData[1] != 0xD8) return Fail("not a JPEG file");
  JpegState st;
  st.cinfo.err = jpeg_std_error(&st.err.mgr);
  st.err.mgr.error_exit = JpegErrorExit;
  st.err.mgr.emit_message = JpegWarning;
  st.err.damaged = false;
  st.err.mgr.output_message = JpegNoOutput;
  if (setjmp(st.err.jump)) return Fail("bad JPEG data");
  jpeg_create_decompress(&st.cinfo);
  st.created = true;
  jpeg_mem_src(&st.cinfo, pData, (unsigned long)size);
  if (jpeg_read_header(&st.cinfo, TRUE) != JPEG_HEADER_OK) return Fail("bad JPEG header");
  if (!SizeAllowed((long)st.cinfo.image_width, (long)st.cinfo.image_height)) return Fail("image size out of range");
  const bool cmyk = st.cinfo.jpeg_color_space == JCS_CMYK || st.cinfo.jpeg_color_space == JCS_YCCK;
  st.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  st.cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&st.cinfo);
  // A damaged picture is refused: no row more is decoded once that is known.
  if (st.err.damaged) return Fail("damaged JPEG data");
  const long w = (long)st.cinfo.output_width, h = (long)st.cinfo.output_height;
  if (!Create(w, h)) return false;
  JSAMPARRAY rowBuf = nullptr;
  if (cmyk)
    rowBuf =
        (*st.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&st.cinfo), JPOOL_IMAGE, (JDIMENSION)w * 4, 1);
  while (st.cinfo.output_scanline < st.cinfo.output_height) {
    if (st.err.damaged) return Fail("damaged JPEG data");
    const long row = h - 1 - (long)st.cinfo.output_scanline;  // the file is top-down
    if (!cmyk) {
      JSAMPROW dst = GetBits(row);
      if (jpeg_read_scanlines(&st.cinfo, &dst, 1) != 1) return Fail("bad JPEG data");
      continue;
    }
    if (jpeg_read_scanlines(&st.cinfo, rowBuf, 1) != 1) return Fail("bad JPEG data");
    // Adobe files store the inks inverted.
    const bool inverted = st.cinfo.saw_Adobe_marker;
    const uint8_t* s = rowBuf[0];
    for (long x = 0; x < w; ++x, s += 4) {
      unsigned c = s[0], m = s[1], y = s[2], k = s[3];
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      SetPixelColor(x, row, QorMakeRGBA((uint8_t)(c * k / 255), (uint8_t)(m * k / 255), (uint8_t)(y * k / 255)));
    }
  }
  if (st.err.damaged) return Fail("damaged JPEG data");
  jpeg_finish_decompress(&st.cinfo);
  if (st.err.damaged) return Fail("damaged JPEG data");
  return true;
}
