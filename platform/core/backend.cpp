// Back-end selection and the presentation entry points.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/core/backend_impl.h"

namespace qwin {
namespace {

std::unique_ptr<detail::Backend> g_impl;
bool g_started = false;
bool g_scriptStarted = false;

}  // namespace

BackendKind ActiveBackend() {
  const char* b = std::getenv("TESSARINE_BACKEND");
  return (b && std::strcmp(b, "headless") == 0) ? BackendKind::Headless : BackendKind::Sdl;
}

bool IsHeadless() { return ActiveBackend() == BackendKind::Headless; }

namespace detail {

Backend& ActiveImpl() {
  if (!g_impl) g_impl.reset(IsHeadless() ? MakeHeadlessBackend() : MakeSdlBackend());
  if (!g_started) {
    std::string error;
    int status = 1;
    if (!g_impl->Start(false, &error, &status)) {
      std::fprintf(stderr, "tessarine: %s\n", error.c_str());
      std::exit(status);
    }
    g_started = true;
  }
  return *g_impl;
}

int DefaultMessageBoxAnswer(UINT type) {
  std::vector<int> buttons = MessageBoxButtons(type);
  size_t def = (type & MB_DEFBUTTON3) == MB_DEFBUTTON3 ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
  return buttons[def < buttons.size() ? def : 0];
}

std::vector<int> MessageBoxButtons(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

}  // namespace detail

bool StartBackend(std::string* error, int* exitStatus) {
  if (g_scriptStarted) return true;
  if (!g_impl) g_impl.reset(IsHeadless() ? detail::MakeHeadlessBackend() : detail::MakeSdlBackend());
  std::string err;
  int status = 1;
  if (!g_impl->Start(true, &err, &status)) {
    if (error) *error = err;
    if (exitStatus) *exitStatus = status;
    return false;
  }
  g_started = g_scriptStarted = true;
  return true;
}

void StopBackend() {
  if (g_impl) g_impl->Stop();
  g_impl.reset();
  g_started = g_scriptStarted = false;
}

void PresentFrame(HWND hwnd, const FrameImage& frame) {
  detail::StoreFrame(frame);
  detail::ActiveImpl().Present(hwnd, frame);
}

bool SetWindowFullscreen(HWND hwnd, bool fullscreen) { return detail::ActiveImpl().SetFullscreen(hwnd, fullscreen); }
bool IsWindowFullscreen(HWND) { return detail::ActiveImpl().IsFullscreen(); }
DesktopMode GetDesktopMode() { return detail::ActiveImpl().Desktop(); }

}  // namespace qwin
