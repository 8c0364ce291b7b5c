// Back-end selection and the presentation entry points.
#include <malloc.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/core/backend_impl.h"
#include "platform/core/timeapi.h"

namespace qwin {
namespace {

std::unique_ptr<detail::Backend> g_impl;
// Set by either way of starting; g_scriptStarted is set by StartBackend alone, which therefore
// still calls Start(true) after a start on first use.
bool g_started = false;
bool g_scriptStarted = false;

// TESSARINE_TIMING=<CLOCK_MONOTONIC nanoseconds at exec>: the run reports on
// standard error when its first frame was shown, when its start-up was
// complete and when the first frame after that was shown, and what its frames
// cost from that frame to the last one.
struct Timing {
  bool on = false;
  double execMs = 0;
  bool startupDone = false;
  bool measuring = false;
  // firstMs first holds the time of the very first frame and is overwritten when measuring begins.
  // A lastMs other than 0 also marks that the first frame after start-up was reported.
  double firstMs = 0, firstCpuMs = 0, lastMs = 0, lastCpuMs = 0;
  DWORD firstGameMs = 0, lastGameMs = 0;
  DWORD startupGameMs = 0;
  DWORD fromGameMs = 0;  // TESSARINE_TIMING_FROM: game time after start-up before the frames count
  long frames = 0;
};
Timing g_timing;
bool g_timingRead = false;

// Milliseconds as a double, so 2 s and 500000000 ns give 2500.0. CLOCK_MONOTONIC readings share
// their time base with execMs and can be subtracted from it directly.
double ClockMs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void ReadTiming() {
  if (g_timingRead) return;
  g_timingRead = true;
  const char* v = std::getenv("TESSARINE_TIMING");
  if (!v || !*v) return;
  g_timing.on = true;
  g_timing.execMs = std::strtod(v, nullptr) / 1e6;
  if (const char* from = std::getenv("TESSARINE_TIMING_FROM"))
    g_timing.fromGameMs = static_cast<DWORD>(std::strtoul(from, nullptr, 10));
}

void ReportTiming() {
  // The first counted frame only opens the span: 101 frames over 2000 ms are 100 intervals of 20
  // ms. A single frame gives n = 0, and the averages print as 0.
  const long n = g_timing.frames - 1;
  const double ms = g_timing.lastMs - g_timing.firstMs, cpu = g_timing.lastCpuMs - g_timing.firstCpuMs;
  std::fprintf(stderr,
               "timing: %ld frames after the first: %.1f ms (%.4f ms a frame), %.1f ms of processor time "
               "(%.4f ms a frame), %lu ms of game time\n",
               n, ms, n > 0 ? ms / static_cast<double>(n) : 0.0, cpu, n > 0 ? cpu / static_cast<double>(n) : 0.0,
               static_cast<unsigned long>(g_timing.lastGameMs - g_timing.firstGameMs));
}

long g_nTimedDecodes = 0, g_nTimedDecodesAgain = 0;

void ReportDecodes() {
  std::fprintf(stderr, "timing: %ld picture decodes (%ld of pictures decoded before) in the frames counted\n",
               g_nTimedDecodes, g_nTimedDecodesAgain);
}

// Works in stages: the first frame of the run, the first after start-up, then the counted frames
// once fromGameMs has passed. The last stage moves the end marks on with each frame, so the report
// at exit covers the span up to the last one.
void NoteFrameShown() {
  ReadTiming();
  if (!g_timing.on) return;
  const double now = ClockMs(CLOCK_MONOTONIC);
  if (g_timing.frames == 0 && !g_timing.measuring && !g_timing.startupDone && g_timing.firstMs == 0) {
    g_timing.firstMs = now;
    std::fprintf(stderr, "timing: first frame %.1f ms after exec\n", now - g_timing.execMs);
  }
  if (!g_timing.startupDone) return;
  if (!g_timing.measuring && g_timing.frames == 0 && g_timing.lastMs == 0) {
    g_timing.lastMs = now;
    std::fprintf(stderr, "timing: first frame after start-up %.1f ms after exec, %.1f ms of processor time\n",
                 now - g_timing.execMs, ClockMs(CLOCK_PROCESS_CPUTIME_ID));
  }
  // The unsigned difference stays right when the game clock wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms. With fromGameMs 0 nothing is held back.
  if (!g_timing.measuring && timeGetTime() - g_timing.startupGameMs < g_timing.fromGameMs) return;
  g_timing.lastMs = now;
  g_timing.lastCpuMs = ClockMs(CLOCK_PROCESS_CPUTIME_ID);
  g_timing.lastGameMs = timeGetTime();
  if (!g_timing.measuring) {
    g_timing.measuring = true;
    g_timing.firstMs = g_timing.lastMs;
    g_timing.firstCpuMs = g_timing.lastCpuMs;
    g_timing.firstGameMs = g_timing.lastGameMs;
    // Registered once, on the first counted frame, so a run that never gets that far prints no
    // totals. Exit handlers run in reverse order, so the decode line comes out before the frame
    // line.
    std::atexit(ReportTiming);
    std::atexit(ReportDecodes);
  }
  ++g_timing.frames;
}

}  // namespace

// The variable is read on each call and compared with case, but g_impl keeps the back-end it was
// made with until StopBackend.
BackendKind ActiveBackend() {
  const char* b = std::getenv("TESSARINE_BACKEND");
  return (b && std::strcmp(b, "headless") == 0) ? BackendKind::Headless : BackendKind::Sdl;
}

bool IsHeadless() { return ActiveBackend() == BackendKind::Headless; }

namespace detail {

// Creates and starts the back-end on first use, so callers need no earlier StartBackend. They have
// no way to receive an error, so a failed start ends the process with the back-end's status.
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
  // MB_DEFBUTTON3 is tested first, as a value holding its bit may hold that of MB_DEFBUTTON2 too.
  // An index past the set falls back to the first button: MB_YESNO with MB_DEFBUTTON2 gives IDNO,
  // with MB_DEFBUTTON3 IDYES.
  size_t def = (type & MB_DEFBUTTON3) == MB_DEFBUTTON3 ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
  return buttons[def < buttons.size() ? def : 0];
}

// The low four bits select the set. DefaultMessageBoxAnswer indexes the result, so the order
// matters and the list must never be empty.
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
  // Every large block (a surface, a decoded picture) is mapped on its own and
  // leaves memory when freed: the allocator would otherwise raise this bound
  // after the first such free and keep later ones in a heap that never shrinks.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  if (!g_impl) g_impl.reset(IsHeadless() ? detail::MakeHeadlessBackend() : detail::MakeSdlBackend());
  std::string err;
  int status = 1;
  // On failure g_impl stays but no flag is set, so a later call tries Start again on the same
  // object.
  if (!g_impl->Start(true, &err, &status)) {
    if (error) *error = err;
    if (exitStatus) *exitStatus = status;
    return false;
  }
  g_started = g_scriptStarted = true;
  return true;
}

// Clearing the flags along with the object lets the next use create and start a new back-end, with
// the environment read afresh.
void StopBackend() {
  if (g_impl) g_impl->Stop();
  g_impl.reset();
  g_started = g_scriptStarted = false;
}

void PresentFrame(HWND hwnd, const FrameImage& frame) {
  // The time is taken on entry, so what it costs to store and present this frame falls into the
  // interval before the next one.
  NoteFrameShown();
  detail::StoreFrame(hwnd, frame);
  detail::ActiveImpl().Present(hwnd, frame);
}

void NoteStartupComplete() {
  ReadTiming();
  if (!g_timing.on || g_timing.startupDone) return;
  // Only the first call counts; its game time is the base from which fromGameMs is measured.
  g_timing.startupDone = true;
  g_timing.startupGameMs = timeGetTime();
  std::fprintf(stderr, "timing: start-up complete %.1f ms after exec\n", ClockMs(CLOCK_MONOTONIC) - g_timing.execMs);
}

void NotePictureDecoded(bool bAgain) {
  // Counting begins once the first counted frame has been noted, so the decodes that prepared that
  // frame are left out.
  if (!g_timing.measuring) return;
  ++g_nTimedDecodes;
  if (bAgain) ++g_nTimedDecodesAgain;
}

bool SetWindowFullscreen(HWND hwnd, bool fullscreen) { return detail::ActiveImpl().SetFullscreen(hwnd, fullscreen); }
// The handle is ignored, as the back-end is asked for one state. Like its neighbours, this query
// starts the back-end if none is running.
bool IsWindowFullscreen(HWND) { return detail::ActiveImpl().IsFullscreen(); }
DesktopMode GetDesktopMode() { return detail::ActiveImpl().Desktop(); }

}  // namespace qwin
