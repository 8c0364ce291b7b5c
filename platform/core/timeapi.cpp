/*
 * Provides the millisecond clock and Sleep from either the monotonic system clock or a counter
 * moved by hand, chosen by g_virtual.
 */
#include "platform/core/timeapi.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<bool> g_virtual{false};
std::atomic<DWORD> g_virtualNow{0};

// Monotonic, so setting the system's date does not make it jump.
DWORD RealMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}
}  // namespace

DWORD timeGetTime() { return g_virtual ? g_virtualNow.load() : RealMs(); }
DWORD GetTickCount() { return timeGetTime(); }
UINT timeBeginPeriod(UINT) { return 0; }
UINT timeEndPeriod(UINT) { return 0; }

void Sleep(DWORD ms) {
  if (g_virtual) {
    // Returns at once; the requested time simply counts as passed.
    g_virtualNow += ms;
    return;
  }
  if (ms == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Reads the real clock even while the virtual one is on.
uint64_t GetSystemTimeAsFileTime64() {
  timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return 0;
  // 1601-01-01 to 1970-01-01 is 11644473600 seconds.
  return (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(ts.tv_nsec) / 100u;
}

namespace qwin {
// The counter is not set from the real clock, so timeGetTime can jump when this switches.
void UseVirtualClock(bool on) { g_virtual = on; }
bool IsVirtualClock() { return g_virtual; }
void AdvanceVirtualClock(DWORD ms) { g_virtualNow += ms; }
void SetVirtualClock(DWORD ms) { g_virtualNow = ms; }
}  // namespace qwin
