// Small helpers shared by the framework and the game: random numbers, busy
// waiting, UTC time, wildcard matching, trimmed comparison, version code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/wintypes.h"

// a + rand() % (b - a + 1) over the game's generator; for the empty range
// b = a - 1, a or b by rand() & 1. Any other b < a answers a.
int RandomInt(int a, int b);
// rand() % 100 < nPercent.
bool RandomChance(int nPercent);

// Spins on the millisecond clock (at 1 ms timer resolution) until nMs have
// passed; wrap-safe. On the headless virtual clock it advances the clock.
void BusyWaitMs(uint32_t nMs);

// UTC now as 100 ns units since 1601-01-01; 0 on failure.
uint64_t GetUtcFileTime();
uint64_t GetUtcSeconds();
uint64_t GetUtcMilliseconds();

// 1 when the whole text matches: "*" any run (also empty), "?" any one
// character, other characters themselves (case-sensitive).
int WildcardMatch(const char* sPattern, const char* sText);

// Blank bytes: signed value at most 32 (control characters, the blank and
// every byte from 0x80 up).
inline bool IsTrimBlank(char c) { return static_cast<signed char>(c) <= 32; }

// Copies at most nLen source bytes (stopping at a terminator) without leading
// and trailing blanks, cut to nDstSize - 1 characters and terminated. With
// nDstSize below 2 the target is only terminated. Returns the length copied.
int CopyTrimmed(const char* pSrc, int nLen, char* pDst, int nDstSize);
// 0 when either text is null; otherwise the comparison of the trimmed texts
// (case-insensitive with bNoCase): negative, zero or positive.
int CompareTrimmed(const char* sA, const char* sB, bool bNoCase);

// The Windows version code the translation-table settings compare with: 1000
// for major 3 or less and the 16-bit subsystem; on major 4, 1200 (95 family,
// minor 9 or less), 1300 (that family, higher minor) or 1500 (NT); on NT 5,
// 1600 (minor 0) or 1700 (minor 1); INT_MAX for anything else.
int WindowsVersionCode(DWORD nMajor, DWORD nMinor, DWORD nPlatformId);
// The code of the version the platform reports; 0 when it cannot be read.
int GetWindowsVersionCode();
