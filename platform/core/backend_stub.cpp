// Minimal headless presentation until the real back-ends are in place.
#include "platform/core/backend.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace qwin {
namespace {
std::vector<uint8_t> g_last;
bool g_hasFrame = false;
bool g_full = false;
DesktopMode g_desktop;
}  // namespace

// Only the exact value "headless" selects Headless; an unset variable or another spelling, such as
// "Headless", gives Sdl. The environment is read again on each call.
BackendKind ActiveBackend() {
  const char* b = std::getenv("TESSARINE_BACKEND");
  return (b && std::strcmp(b, "headless") == 0) ? BackendKind::Headless : BackendKind::Sdl;
}
bool IsHeadless() { return ActiveBackend() == BackendKind::Headless; }

void PresentFrame(HWND, const FrameImage& frame) {
  // Copies whole rows, padding included: a pitch of 16 and a height of 3 give 48 bytes.
  g_last.assign(static_cast<const uint8_t*>(frame.pixels),
                static_cast<const uint8_t*>(frame.pixels) + static_cast<size_t>(frame.pitch) * frame.height);
  g_hasFrame = true;
}
bool SaveLastFrameAsPng(const char*) { return false; }
bool HasPresentedFrame() { return g_hasFrame; }
// The window handle is ignored, so one flag answers IsWindowFullscreen for every window.
bool SetWindowFullscreen(HWND, bool fullscreen) {
  g_full = fullscreen;
  return true;
}
bool IsWindowFullscreen(HWND) { return g_full; }
DesktopMode GetDesktopMode() { return g_desktop; }
void SetDesktopModeForTests(const DesktopMode& mode) { g_desktop = mode; }

}  // namespace qwin
