/*
 * Moves Image pictures between RGBA memory and PNG or JPEG files. Reading uses libpng's simplified
 * API, writing its row API, and JPEG goes through libjpeg after the pixels are laid over a
 * background. Both writers encode the whole file into a byte vector first and then hand it to
 * CommitFile, so a failed encoding leaves the target alone. Errors inside the encoders come back
 * by longjmp, which is why those calls sit in small functions apart from the code that owns
 * vectors.
 */
#include "tools/imagegen/PngIo.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace imagegen {
namespace {

struct FileCloser {
  std::FILE* f = nullptr;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

// Writes bytes to sPath through sPath + ".part".
bool CommitFile(const std::string& sPath, const std::vector<uint8_t>& bytes, std::string* pError) {
  const std::string part = sPath + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the expression so that the file is closed even after a short write, and
  // its result counts because buffered bytes may only reach the disk there.
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(part.c_str(), sPath.c_str()) != 0) {
    std::remove(part.c_str());
    *pError = "cannot write " + sPath;
    return false;
  }
  return true;
}

void PngToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}

}  // namespace

bool ReadPng(const std::string& sPath, Image* pOut, std::string* pError) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, sPath.c_str())) {
    *pError = sPath + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  // Checked before the allocation: at the limit the RGBA data is 16384 * 16384 * 4 bytes, 1 GiB,
  // which still fits libpng's 32-bit image size.
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    png_image_free(&image);
    *pError = sPath + ": unsupported size";
    return false;
  }
  pOut->nWidth = int(image.width);
  pOut->nHeight = int(image.height);
  pOut->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, pOut->rgba.data(), 0, nullptr)) {
    *pError = sPath + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

namespace {
// The libpng calls alone, so that nothing with a destructor lives across setjmp.
bool EncodePng(const Image& img, std::vector<uint8_t>* pBytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng jumps back here on an error; png and info are set before this line and not changed
  // after it, so both still hold usable values for the clean-up.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, pBytes, PngToVector, PngFlush);
  png_set_compression_level(png, 9);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_IHDR(png, info, img.nWidth, img.nHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  // Has to come before png_write_info, which writes the oFFs chunk. A hot spot of (16, 8) is
  // stored as (-16, -8).
  if (img.bHotSpot) png_set_oFFs(png, info, -img.nHotX, -img.nHotY, PNG_OFFSET_PIXEL);
  png_write_info(png, info);
  for (int y = 0; y < img.nHeight; ++y) png_write_row(png, const_cast<png_bytep>(img.At(0, y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
}  // namespace

bool WritePng(const std::string& sPath, const Image& img, std::string* pError) {
  // The size check keeps At from running past the pixels in EncodePng; size_t comes first so that
  // the product is not computed in int.
  if (img.nWidth <= 0 || img.nHeight <= 0 || img.rgba.size() != size_t(img.nWidth) * img.nHeight * 4) {
    *pError = "empty picture for " + sPath;
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!EncodePng(img, &bytes)) {
    *pError = "PNG encoding failed for " + sPath;
    return false;
  }
  return CommitFile(sPath, bytes, pError);
}

namespace {
struct JpegError {
  // Must stay the first member: JpegFail turns libjpeg's pointer to it back into the JpegError
  // around it.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
void JpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
}  // namespace

namespace {
// The libjpeg calls alone; the caller frees *pBuffer either way.
bool EncodeJpeg(const std::vector<uint8_t>& rgb, int nWidth, int nHeight, int nQuality, unsigned char** pBuffer,
                unsigned long* pSize) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, pBuffer, pSize);
  cinfo.image_width = JDIMENSION(nWidth);
  cinfo.image_height = JDIMENSION(nHeight);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Reads in_color_space, so the input format goes before it; the quality and coding choices,
  // which it would reset, go after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, nQuality, TRUE);
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(cinfo.next_scanline) * nWidth * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}
}  // namespace

bool WriteJpeg(const std::string& sPath, const Image& img, int nQuality, uint32_t nBackgroundRgb, std::string* pError) {
  if (img.nWidth <= 0 || img.nHeight <= 0) {
    *pError = "empty picture for " + sPath;
    return false;
  }
  std::vector<uint8_t> rgb(size_t(img.nWidth) * img.nHeight * 3);
  const int bg[3] = {int(nBackgroundRgb >> 16) & 255, int(nBackgroundRgb >> 8) & 255, int(nBackgroundRgb) & 255};
  for (size_t i = 0; i < size_t(img.nWidth) * img.nHeight; ++i) {
    const uint8_t* p = &img.rgba[i * 4];
    // The 127 rounds to the nearest value: 200 at alpha 200 over 0 gives (40000 + 127) / 255 =
    // 157, where plain division would give 156.
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = uint8_t((p[c] * p[3] + bg[c] * (255 - p[3]) + 127) / 255);
  }
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = EncodeJpeg(rgb, img.nWidth, img.nHeight, nQuality, &buffer, &size);
  std::vector<uint8_t> bytes;
  if (ok) bytes.assign(buffer, buffer + size);
  std::free(buffer);
  if (!ok) {
    *pError = "JPEG encoding failed for " + sPath;
    return false;
  }
  return CommitFile(sPath, bytes, pError);
}

void ApplyColourKey(Image* pImg, int nThreshold, bool bHard) {
  for (size_t i = 0; i + 3 < pImg->rgba.size(); i += 4) {
    uint8_t* p = &pImg->rgba[i];
    // With a threshold of 128, alpha 127 becomes the key and 128 is kept, as 128 without bHard and
    // as 255 with it.
    if (p[3] < nThreshold) {
      p[0] = 255, p[1] = 0, p[2] = 255, p[3] = 0;
    } else if (bHard) {
      p[3] = 255;
    }
    // A kept pixel that happens to be magenta would vanish under the key.
    if (p[3] != 0 && p[0] == 255 && p[1] == 0 && p[2] == 255) p[2] = 254;
  }
}

}  // namespace imagegen
