// JPEG-2000 through OpenJPEG: JP2 files and raw code streams; grey, sRGB,
// sYCC and CMYK components to blue-green-red, an alpha component kept.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include <openjpeg.h>

#include "platform/imagekit/QorImage.h"

namespace {

struct Jp2Source {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

OPJ_SIZE_T Jp2Read(void* out, OPJ_SIZE_T count, void* user) {
  auto* src = static_cast<Jp2Source*>(user);
  const size_t left = src->size - src->pos;
  if (left == 0) return (OPJ_SIZE_T)-1;
  const size_t n = std::min((size_t)count, left);
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
  return n;
}

OPJ_OFF_T Jp2Skip(OPJ_OFF_T count, void* user) {
  auto* src = static_cast<Jp2Source*>(user);
  if (count < 0) {
    const size_t back = std::min((size_t)(-count), src->pos);
    src->pos -= back;
    return -(OPJ_OFF_T)back;
  }
  const size_t n = std::min((size_t)count, src->size - src->pos);
  src->pos += n;
  return (OPJ_OFF_T)n;
}

OPJ_BOOL Jp2Seek(OPJ_OFF_T to, void* user) {
  auto* src = static_cast<Jp2Source*>(user);
  if (to < 0 || (uint64_t)to > src->size) return OPJ_FALSE;
  src->pos = (size_t)to;
  return OPJ_TRUE;
}

void Jp2Quiet(const char*, void*) {}

struct Jp2State {
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;
  ~Jp2State() {
    if (image) opj_image_destroy(image);
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
  }
};

const uint8_t kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const uint8_t kJ2kSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

// A component's sample at image pixel (x, y) (top-down), scaled to 0..255.
int Sample(const opj_image_t* img, const opj_image_comp_t& c, OPJ_UINT32 x, OPJ_UINT32 y) {
  const OPJ_UINT32 dx = c.dx ? c.dx : 1, dy = c.dy ? c.dy : 1;
  OPJ_UINT32 cx = (img->x0 + x) / dx, cy = (img->y0 + y) / dy;
  cx = cx > c.x0 ? cx - c.x0 : 0;
  cy = cy > c.y0 ? cy - c.y0 : 0;
  if (cx >= c.w) cx = c.w - 1;
  if (cy >= c.h) cy = c.h - 1;
  long long v = c.data[(size_t)cy * c.w + cx];
  const int prec = (int)std::clamp<OPJ_UINT32>(c.prec, 1, 31);
  if (c.sgnd) v += 1LL << (prec - 1);
  const long long maxv = (1LL << prec) - 1;
  v = std::clamp(v, 0LL, maxv);
  return (int)((v * 255 + maxv / 2) / maxv);
}

uint8_t Clamp255(double v) { return (uint8_t)std::clamp(v + 0.5, 0.0, 255.0); }

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Where the code stream starts: at 0 in a raw stream, in a JP2 file inside
// its first contiguous code stream box ("jp2c"); size when there is none.
size_t CodeStreamStart(const uint8_t* p, size_t size, bool jp2File) {
  if (!jp2File) return 0;
  for (size_t at = 0; size - at >= 8;) {
    uint64_t len = Be32(p + at);
    size_t head = 8;
    if (len == 1) {
      if (size - at < 16) return size;
      len = uint64_t(Be32(p + at + 8)) << 32 | Be32(p + at + 12);
      head = 16;
    } else if (len == 0) {
      len = size - at;
    }
    if (len < head || len > size - at) return size;
    if (std::memcmp(p + at + 4, "jp2c", 4) == 0) return at + head;
    at += (size_t)len;
  }
  return size;
}

// Pixels a code stream may ask for per byte of its input. A picture of one
// colour can come smaller (a real encoder puts 1024 x 1024 grey pixels in
// 164 bytes), but decoding costs time per pixel whatever the stream holds,
// so a canvas beyond this is refused before anything of it is made.
constexpr uint64_t kPixelsPerInputByte = 8192;
// A tile of its own needs at least a tile-part header (SOT, 12 bytes) and
// the start of its data (SOD, 2 bytes).
constexpr uint64_t kBytesPerTile = 14;

// Whether the canvas and the tile grid that the code stream's size segment
// (SIZ, which follows the stream's first marker) names are no larger than
// the input can describe. Streams this cannot read are left to the decoder.
bool CanvasFitsInput(const uint8_t* p, size_t size, bool jp2File) {
  const size_t at = CodeStreamStart(p, size, jp2File);
  // SOC, SIZ, Lsiz, Rsiz, eight 32-bit fields from Xsiz on, and Csiz.
  if (size - at < 4 + 4 + 32 + 2 || p[at] != 0xFF || p[at + 1] != 0x4F || p[at + 2] != 0xFF || p[at + 3] != 0x51)
    return true;
  const uint8_t* siz = p + at + 8;  // Xsiz
  const uint64_t x1 = Be32(siz), y1 = Be32(siz + 4), x0 = Be32(siz + 8), y0 = Be32(siz + 12);
  const uint64_t tw = Be32(siz + 16), th = Be32(siz + 20), tx0 = Be32(siz + 24), ty0 = Be32(siz + 28);
  if (x1 <= x0 || y1 <= y0 || tw == 0 || th == 0 || x1 <= tx0 || y1 <= ty0) return false;
  if (!CQorImage::SizeAllowed((long)std::min<uint64_t>(x1 - x0, 1u << 30), (long)std::min<uint64_t>(y1 - y0, 1u << 30)))
    return false;
  const uint64_t pixels = (x1 - x0) * (y1 - y0);
  if (pixels > kPixelsPerInputByte * size) return false;
  // Tiles across and down; either above the input's size already says no.
  const uint64_t across = (x1 - tx0 + tw - 1) / tw, down = (y1 - ty0 + th - 1) / th;
  if (across > size || down > size) return false;
  const uint64_t tiles = across * down;
  const size_t afterSiz = at + 4 + (size_t(p[at + 4]) << 8 | p[at + 5]);
  return afterSiz <= size && tiles <= (size - afterSiz) / kBytesPerTile;
}

}  // namespace

bool CQorImage::DecodeJp2(const uint8_t* pData, size_t size) {
  Destroy();
  OPJ_CODEC_FORMAT fmt;
  if (pData && size >= 12 && std::memcmp(pData, kJp2Signature, 12) == 0)
    fmt = OPJ_CODEC_JP2;
  else if (pData && size >= 4 && std::memcmp(pData, kJ2kSignature, 4) == 0)
    fmt = OPJ_CODEC_J2K;
  else
    return Fail("not a JPEG-2000 file");

  if (!CanvasFitsInput(pData, size, fmt == OPJ_CODEC_JP2)) return Fail("JPEG-2000 canvas larger than its data");

  Jp2Source src{pData, size, 0};
  Jp2State st;
  st.codec = opj_create_decompress(fmt);
  if (!st.codec) return Fail("out of memory");
  opj_set_info_handler(st.codec, Jp2Quiet, nullptr);
  opj_set_warning_handler(st.codec, Jp2Quiet, nullptr);
  opj_set_error_handler(st.codec, Jp2Quiet, nullptr);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  if (!opj_setup_decoder(st.codec, &params)) return Fail("bad JPEG-2000 set-up");
  opj_codec_set_threads(st.codec, 1);
  opj_decoder_set_strict_mode(st.codec, OPJ_TRUE);  // a stream cut short is refused
  st.stream = opj_stream_create(64 * 1024, OPJ_TRUE);
  if (!st.stream) return Fail("out of memory");
  opj_stream_set_user_data(st.stream, &src, nullptr);
  opj_stream_set_user_data_length(st.stream, size);
  opj_stream_set_read_function(st.stream, Jp2Read);
  opj_stream_set_skip_function(st.stream, Jp2Skip);
  opj_stream_set_seek_function(st.stream, Jp2Seek);
  if (!opj_read_header(st.stream, st.codec, &st.image) || !st.image) return Fail("bad JPEG-2000 header");
  opj_image_t* img = st.image;
  if (img->x1 <= img->x0 || img->y1 <= img->y0) return Fail("image size out of range");
  const long w = (long)(img->x1 - img->x0), h = (long)(img->y1 - img->y0);
  if (!SizeAllowed(w, h) || img->numcomps == 0 || img->numcomps > 4) return Fail("image size out of range");
  for (OPJ_UINT32 i = 0; i < img->numcomps; ++i) {
    const opj_image_comp_t& c = img->comps[i];
    if (c.dx == 0 || c.dy == 0 || c.dx > 4 || c.dy > 4 || c.prec == 0 || c.prec > 16)
      return Fail("unsupported JPEG-2000 components");
  }
  if (!opj_decode(st.codec, st.stream, img) || !opj_end_decompress(st.codec, st.stream))
    return Fail("bad JPEG-2000 data");
  for (OPJ_UINT32 i = 0; i < img->numcomps; ++i) {
    const opj_image_comp_t& c = img->comps[i];
    if (!c.data || c.w == 0 || c.h == 0) return Fail("bad JPEG-2000 data");
  }

  // Which components carry colour and which one alpha.
  const OPJ_UINT32 n = img->numcomps;
  int alphaComp = -1;
  for (OPJ_UINT32 i = 0; i < n; ++i)
    if (img->comps[i].alpha) alphaComp = (int)i;
  const bool cmyk = img->color_space == OPJ_CLRSPC_CMYK && n >= 4;
  const bool ycc = (img->color_space == OPJ_CLRSPC_SYCC || img->color_space == OPJ_CLRSPC_EYCC) && n >= 3;
  if (alphaComp < 0 && !cmyk && (n == 2 || n == 4)) alphaComp = (int)n - 1;
  const bool grey = n < 3 || img->color_space == OPJ_CLRSPC_GRAY;

  if (!Create(w, h)) return false;
  if (alphaComp >= 0) AlphaCreate();
  for (long y = 0; y < h; ++y) {
    const long row = h - 1 - y;  // the code stream is top-down
    for (long x = 0; x < w; ++x) {
      const OPJ_UINT32 ux = (OPJ_UINT32)x, uy = (OPJ_UINT32)y;
      QorRGBA px{0, 0, 0, 255};
      if (cmyk) {
        const int c = Sample(img, img->comps[0], ux, uy), m = Sample(img, img->comps[1], ux, uy);
        const int ye = Sample(img, img->comps[2], ux, uy), k = Sample(img, img->comps[3], ux, uy);
        px = QorMakeRGBA((uint8_t)((255 - c) * (255 - k) / 255), (uint8_t)((255 - m) * (255 - k) / 255),
                         (uint8_t)((255 - ye) * (255 - k) / 255));
      } else if (grey) {
        const uint8_t g = (uint8_t)Sample(img, img->comps[0], ux, uy);
        px = QorMakeRGBA(g, g, g);
      } else if (ycc) {
        const double yv = Sample(img, img->comps[0], ux, uy);
        const double cb = Sample(img, img->comps[1], ux, uy) - 128.0;
        const double cr = Sample(img, img->comps[2], ux, uy) - 128.0;
        px = QorMakeRGBA(Clamp255(yv + 1.402 * cr), Clamp255(yv - 0.344136 * cb - 0.714136 * cr),
                         Clamp255(yv + 1.772 * cb));
      } else {
        px = QorMakeRGBA((uint8_t)Sample(img, img->comps[0], ux, uy), (uint8_t)Sample(img, img->comps[1], ux, uy),
                         (uint8_t)Sample(img, img->comps[2], ux, uy));
      }
      if (alphaComp >= 0) px.alpha = (uint8_t)Sample(img, img->comps[alphaComp], ux, uy);
      SetPixelColor(x, row, px, true);
    }
  }
  return true;
}
