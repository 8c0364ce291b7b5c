// Millisecond clocks, sleeping and UTC time.
#pragma once

#include "platform/core/wintypes.h"

// Milliseconds of the multimedia clock; wraps after 49.7 days, so compare
// differences, never absolute values.
DWORD timeGetTime();
DWORD GetTickCount();
UINT timeBeginPeriod(UINT ms);
UINT timeEndPeriod(UINT ms);
// Sleep(0) yields the rest of the time slice.
void Sleep(DWORD ms);
// UTC now as 100 ns units since 1601-01-01.
uint64_t GetSystemTimeAsFileTime64();

namespace qwin {
// The headless back-end runs on a virtual clock: it only moves when advanced
// (by the frame loop or by Sleep), so runs are deterministic and never wait.
void UseVirtualClock(bool on);
bool IsVirtualClock();
void AdvanceVirtualClock(DWORD ms);
void SetVirtualClock(DWORD ms);
}  // namespace qwin
