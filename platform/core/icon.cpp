// Window icons: a PNG resource of type "ICON" named like the icon, decoded
// once into RGBA pixels that the back-end hands to the window system.
#include <strings.h>

#include <cstring>
#include <deque>
#include <string>

#include <png.h>

#include "platform/core/backend.h"
#include "platform/core/backend_impl.h"
#include "platform/core/resources.h"

namespace qwin {
namespace {

struct IconRec {
  std::string name;
  IconImage image;
};

// Handles point into this list, so it only grows.
std::deque<IconRec>& Icons() {
  static std::deque<IconRec> icons;
  return icons;
}

int g_noIcon;  // the handle of a named icon without a picture

// Icons larger than this are refused: a window icon is a few dozen pixels.
constexpr png_uint_32 kMaxIconSide = 1024;

bool DecodePng(const void* data, size_t size, IconImage* out) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, data, size)) return false;
  if (img.width == 0 || img.height == 0 || img.width > kMaxIconSide || img.height > kMaxIconSide) {
    png_image_free(&img);
    return false;
  }
  img.format = PNG_FORMAT_RGBA;
  out->rgba.assign(size_t(img.width) * img.height * 4, 0);
  if (!png_image_finish_read(&img, nullptr, out->rgba.data(), 0, nullptr)) {
    png_image_free(&img);
    out->rgba.clear();
    return false;
  }
  out->width = int(img.width);
  out->height = int(img.height);
  return true;
}

}  // namespace

const IconImage* GetIconImage(HICON icon) {
  for (const IconRec& r : Icons())
    if (reinterpret_cast<HICON>(const_cast<IconRec*>(&r)) == icon) return &r.image;
  return nullptr;
}

}  // namespace qwin

HICON LoadIcon(HINSTANCE instance, const char* name) {
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) return reinterpret_cast<HICON>(&qwin::g_noIcon);  // a system icon
  for (qwin::IconRec& r : qwin::Icons())
    if (strcasecmp(r.name.c_str(), name) == 0) return reinterpret_cast<HICON>(&r);
  HRSRC res = FindResource(instance, name, "ICON");
  const void* data = res ? LockResource(LoadResource(instance, res)) : nullptr;
  qwin::IconImage image;
  if (!data || !qwin::DecodePng(data, SizeofResource(instance, res), &image))
    return reinterpret_cast<HICON>(&qwin::g_noIcon);
  qwin::Icons().push_back(qwin::IconRec{name, std::move(image)});
  return reinterpret_cast<HICON>(&qwin::Icons().back());
}
