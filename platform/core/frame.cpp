// The last presented frame: converted to 0x00RRGGBB by its masks or palette,
// and written as a 24-bit PNG on request.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "platform/core/backend_impl.h"

namespace qwin::detail {
namespace {

// The last frame as it was presented. Memory that names its source (a
// surface of the display layer) is only pointed at: it changes only by
// presenting again, and its owner hands over a copy before freeing it.
// Anything else is copied.
struct KeptFrame {
  // Its pixels point either at the presenter's memory or into owned, and for 8-bit frames its
  // palette points at the array below.
  FrameImage view;
  std::vector<uint8_t> owned;
  uint32_t palette[256] = {};
};

KeptFrame g_kept;
StoredFrame g_last;  // its picture, made on demand
bool g_has = false;
// g_last matches g_kept only while this is true.
bool g_converted = false;
HWND g_window = nullptr;  // where the last frame went
bool g_written = false;   // the picture was drawn on through a device context

// Shift and width of a channel mask.
void MaskInfo(uint32_t mask, int& shift, int& bits) {
  // For 0x07E0 this gives shift 5 and bits 6. Only the lowest unbroken run of ones is counted.
  shift = 0;
  bits = 0;
  // A zero mask would keep the first loop below running forever.
  if (!mask) return;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  while (mask & 1u) {
    mask >>= 1;
    ++bits;
  }
}

// Brings a channel value to 8 bits. Wide channels lose their low bits; narrow ones are stretched
// with rounding, so full stays 255: the 5-bit value 16 gives (4080 + 15) / 31 = 132.
uint32_t Scale(uint32_t v, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return (v >> (bits - 8)) & 0xFF;
  uint32_t max = (1u << bits) - 1u;
  return (v * 255u + max / 2) / max;
}

}  // namespace

// Checks the frame and prepares masks and tables; Row and Rgb rely on a true result. The picture's
// memory and palette are not copied, so they must outlive the use of this object.
bool FramePixels::Reset(const FrameImage& f) {
  f_ = f;
  if (!f.pixels || f.width <= 0 || f.height <= 0 || f.width > 16384 || f.height > 16384) return false;
  const int bpp = f.bitsPerPixel;
  if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (f.pitch < f.width * (bpp / 8)) return false;
  if (bpp == 8 && !f.palette) return false;
  rm_ = f.rMask;
  gm_ = f.gMask;
  bm_ = f.bMask;
  // A 16-bit frame without masks is read as 5-6-5, and a 24- or 32-bit one as 0x00RRGGBB.
  if (bpp == 16 && !(rm_ | gm_ | bm_)) {
    rm_ = 0xF800;
    gm_ = 0x07E0;
    bm_ = 0x001F;
  }
  if ((bpp == 24 || bpp == 32) && !(rm_ | gm_ | bm_)) {
    rm_ = 0xFF0000;
    gm_ = 0x00FF00;
    bm_ = 0x0000FF;
  }
  MaskInfo(rm_, rs_, rb_);
  MaskInfo(gm_, gs_, gb_);
  MaskInfo(bm_, bs_, bb_);
  // Such pixels only need their top byte cleared, so Row skips the channel work for them.
  plain_ = bpp == 32 && rm_ == 0xFF0000 && gm_ == 0xFF00 && bm_ == 0xFF;
  // Channels of fewer than 8 bits through a table each.
  for (uint32_t i = 0; i < 256; ++i) {
    // A 5-bit channel uses entries 0 to 31 only; the rest are filled but not looked up.
    r_[i] = Scale(i, rb_) << 16;
    g_[i] = Scale(i, gb_) << 8;
    b_[i] = Scale(i, bb_);
  }
  return true;
}

// Channels of 8 bits or more go through Scale, since a 10-bit value, for one, would run past the
// 256 table entries.
uint32_t FramePixels::Rgb(uint32_t v) const {
  const uint32_t r = (v & rm_) >> rs_, g = (v & gm_) >> gs_, b = (v & bm_) >> bs_;
  return (rb_ < 8 ? r_[r] : Scale(r, rb_) << 16) | (gb_ < 8 ? g_[g] : Scale(g, gb_) << 8) |
         (bb_ < 8 ? b_[b] : Scale(b, bb_));
}

// Writes x1 - x0 pixels from dst[0] on. Nothing is checked here: y, x0 and x1 must lie within the
// frame, and dst must have room.
void FramePixels::Row(int y, int x0, int x1, uint32_t* dst) const {
  const uint8_t* row = static_cast<const uint8_t*>(f_.pixels) + static_cast<size_t>(y) * f_.pitch;
  if (plain_) {
    const auto* src = reinterpret_cast<const uint32_t*>(row);
    for (int x = x0; x < x1; ++x) *dst++ = src[x] & 0xFFFFFF;
    return;
  }
  switch (f_.bitsPerPixel) {
    case 8:
      for (int x = x0; x < x1; ++x) *dst++ = f_.palette[row[x]] & 0xFFFFFF;
      return;
    case 16:
      // Pixels are put together byte by byte, low byte first, so rows need no particular
      // alignment.
      for (int x = x0; x < x1; ++x) *dst++ = Rgb(static_cast<uint32_t>(row[2 * x] | (row[2 * x + 1] << 8)));
      return;
    case 24:
      for (int x = x0; x < x1; ++x)
        *dst++ = Rgb(static_cast<uint32_t>(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16)));
      return;
    default:
      for (int x = x0; x < x1; ++x) {
        uint32_t v;
        // Copied rather than read through a pointer, as the row may not be aligned to 4 bytes.
        std::memcpy(&v, row + 4 * x, 4);
        *dst++ = Rgb(v);
      }
      return;
  }
}

// A refused frame leaves out as it was.
bool ConvertFrame(const FrameImage& f, StoredFrame& out) {
  FramePixels pixels;
  if (!pixels.Reset(f)) return false;
  out.width = f.width;
  out.height = f.height;
  out.pixels.resize(static_cast<size_t>(f.width) * f.height);
  for (int y = 0; y < f.height; ++y) pixels.Row(y, 0, f.width, &out.pixels[static_cast<size_t>(y) * f.width]);
  return true;
}

// The largest centred size that keeps the picture's proportions. 640x480 in 1920x1080: the scale
// is min(3, 2.25) = 2.25, giving 1440x1080 at x = 240, y = 0, with whole false.
FitRect FitPicture(int outW, int outH, int picW, int picH) {
  FitRect r;
  if (outW <= 0 || outH <= 0 || picW <= 0 || picH <= 0) return r;
  double scale = std::min(static_cast<double>(outW) / picW, static_cast<double>(outH) / picH);
  r.w = static_cast<int>(std::lround(picW * scale));
  r.h = static_cast<int>(std::lround(picH * scale));
  r.x = (outW - r.w) / 2;
  r.y = (outH - r.h) / 2;
  r.whole = std::floor(scale) == scale;
  return r;
}

// The way back from FitPicture: with 640x480 shown as 1440 wide at x = 240, output x 960 gives 720
// * 640 / 1440 = 320. Floor makes a point just left of the picture -1 instead of 0. Results are
// not clamped, so callers can get positions outside the picture.
void OutputToPicture(const FitRect& fit, int picW, int picH, double ox, double oy, int& x, int& y) {
  x = fit.w > 0 ? static_cast<int>(std::floor((ox - fit.x) * picW / fit.w)) : static_cast<int>(ox);
  y = fit.h > 0 ? static_cast<int>(std::floor((oy - fit.y) * picH / fit.h)) : static_cast<int>(oy);
}

// Copies the rows without their padding. The new buffer is filled completely before anything in
// g_kept changes, because f may be g_kept.view itself or point into the old copy.
static void KeepCopy(const FrameImage& f) {
  const size_t rowBytes = static_cast<size_t>(f.width) * (f.bitsPerPixel / 8);
  std::vector<uint8_t> bits(rowBytes * static_cast<size_t>(f.height));
  const auto* src = static_cast<const uint8_t*>(f.pixels);
  for (int y = 0; y < f.height; ++y)
    std::memcpy(&bits[rowBytes * static_cast<size_t>(y)], src + static_cast<size_t>(y) * f.pitch, rowBytes);
  g_kept.owned.swap(bits);
  g_kept.view.pixels = g_kept.owned.data();
  g_kept.view.pitch = static_cast<int>(rowBytes);
  // The copy no longer depends on the source, so a later FrameSourceGone for it finds no match.
  g_kept.view.source = 0;
}

// Kept as it came and converted only when someone asks for its picture.
void StoreFrame(HWND hwnd, const FrameImage& f) {
  // A frame that fails these checks is ignored and the one before stays. They match those in
  // FramePixels::Reset, so what is kept can be converted later.
  if (!f.pixels || f.width <= 0 || f.height <= 0 || f.width > 16384 || f.height > 16384) return;
  const int bpp = f.bitsPerPixel;
  if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return;
  if (f.pitch < f.width * (bpp / 8) || (bpp == 8 && !f.palette)) return;
  g_kept.view = f;
  // The list of changes belongs to the caller, so no pointer to it is kept.
  g_kept.view.changed = nullptr;
  g_kept.view.changedCount = 0;
  if (bpp == 8) {
    // The caller may alter its palette after this call, while the conversion may come much later.
    std::memcpy(g_kept.palette, f.palette, sizeof g_kept.palette);
    g_kept.view.palette = g_kept.palette;
  }
  if (f.source != 0) {
    // Swapping with an empty vector gives the memory back; clear() would keep it reserved.
    std::vector<uint8_t>().swap(g_kept.owned);
  } else {
    KeepCopy(f);
  }
  g_has = true;
  g_converted = false;
  g_window = hwnd;
  // Drawing on the earlier picture that was not shown yet is dropped with it.
  g_written = false;
}

// Converts at most once per stored frame. The result is the shared g_last, which a later call
// overwrites once a new frame has been stored.
const StoredFrame* LastFrame() {
  if (!g_has) return nullptr;
  if (!g_converted) {
    if (!ConvertFrame(g_kept.view, g_last)) return nullptr;
    g_converted = true;
  }
  return &g_last;
}

const FrameImage* LastFrameImage() { return g_has ? &g_kept.view : nullptr; }

// Gives out the picture for writing, and only to the window that got the last frame. A writer
// calls NoteWindowPictureWritten, or ShowWindowPicture does nothing.
StoredFrame* WindowPicture(HWND hwnd) {
  if (!hwnd || hwnd != g_window || !LastFrame()) return nullptr;
  return &g_last;
}

void NoteWindowPictureWritten() { g_written = true; }

void ShowWindowPicture() {
  if (!g_written || !g_has || !g_converted) return;
  // Cleared before presenting, so the same drawing is presented once.
  g_written = false;
  const FrameImage f{
      g_last.pixels.data(), g_last.width, g_last.height, g_last.width * 4, 32, 0xFF0000, 0x00FF00, 0x0000FF};
  PresentFrame(g_window, f);
}

}  // namespace qwin::detail

namespace qwin {

bool HasPresentedFrame() { return detail::LastFrame() != nullptr; }

// Has to run while the source's memory can still be read, since the copy is taken from it here.
void FrameSourceGone(uint64_t source) {
  if (source != 0 && detail::g_has && detail::g_kept.view.source == source) detail::KeepCopy(detail::g_kept.view);
}

// Writes to a ".part" file and renames it when complete, so a failure leaves no half-written
// picture at path.
bool SaveLastFrameAsPng(const char* path) {
  const detail::StoredFrame* last = detail::LastFrame();
  if (!last || !path || !*path) return false;
  // What the window shows: the frame, and over it the input method's composition window.
  detail::StoredFrame shown = *last;
  // Drawn on a copy, so the composition window does not end up in g_last.
  detail::OverlayCompositionWindow(shown.pixels.data(), shown.width, shown.height);
  const detail::StoredFrame* f = &shown;
  std::string tmp = std::string(path) + ".part";
  FILE* fp = std::fopen(tmp.c_str(), "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Allocated before setjmp, so that a libpng error jumping back there does not skip its
  // destructor.
  std::vector<uint8_t> row(static_cast<size_t>(f->width) * 3);
  volatile bool ok = png && info;
  if (ok && setjmp(png_jmpbuf(png)))
    ok = false;
  else if (ok) {
    png_init_io(png, fp);
    png_set_IHDR(png, info, static_cast<png_uint_32>(f->width), static_cast<png_uint_32>(f->height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < f->height; ++y) {
      const uint32_t* src = &f->pixels[static_cast<size_t>(y) * f->width];
      for (int x = 0; x < f->width; ++x) {
        row[3 * x] = static_cast<uint8_t>(src[x] >> 16);
        row[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(src[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // Closing flushes the last buffered bytes, so a full disk may show up only here.
  if (std::fclose(fp) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), path) != 0) ok = false;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

}  // namespace qwin
