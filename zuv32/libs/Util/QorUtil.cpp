/*
 * Gathers independent helpers for random numbers, waiting, time, text and the Windows version.
 * They keep no state of their own here: randomness comes from QorRand, and time and version from
 * the platform layer. The two text trimmers share one definition of a blank, and the version
 * lookup passes what the platform reports to a pure mapping function.
 */
#include "zuv32/libs/Util/QorUtil.h"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/timeapi.h"
#include "platform/core/version.h"
#include "zuv32/libs/Util/QorRand.h"

int RandomInt(int a, int b) {
  // Taken in 64 bits so that a wide span cannot overflow. For 3 to 7 the range is 5, and a draw of
  // 12 gives 3 + 12 % 5 = 5.
  int64_t range = static_cast<int64_t>(b) - a + 1;
  if (range == 0) return (QorRand() & 1) ? b : a;
  if (range < 0) return a;
  return static_cast<int>(a + QorRand() % range);
}

// The remainder stays below 100, so 100 or more always succeeds.
bool RandomChance(int nPercent) { return QorRand() % 100 < nPercent; }

void BusyWaitMs(uint32_t nMs) {
  if (qwin::IsVirtualClock()) {
    qwin::AdvanceVirtualClock(nMs);
    return;
  }
  timeBeginPeriod(1);
  DWORD start = timeGetTime();
  // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. Waiting
  // while the difference equals nMs makes up for a start partway through a tick.
  while (timeGetTime() - start <= nMs) {
  }
  timeEndPeriod(1);
}

uint64_t GetUtcFileTime() { return GetSystemTimeAsFileTime64(); }
// Still counted from 1601, not from the Unix epoch.
uint64_t GetUtcSeconds() { return GetUtcFileTime() / 10000000ull; }
uint64_t GetUtcMilliseconds() { return GetUtcFileTime() / 10000ull; }

int WildcardMatch(const char* sPattern, const char* sText) {
  if (!sPattern || !sText) return 0;
  const char* p = sPattern;
  const char* t = sText;
  const char* star = nullptr;   // the last "*" seen
  const char* retry = nullptr;  // where its absorbed run ends
  while (*t) {
    // Tested before the literal comparison, so a "*" in the pattern is a wildcard even when the
    // text holds one too.
    if (*p == '*') {
      star = p++;
      retry = t;
    } else if (*p == '?' || *p == *t) {
      ++p;
      ++t;
    } else if (star) {
      // The "*" absorbs one more character.
      p = star + 1;
      // Going back to the latest "*" is enough. For "a*bc" on "abbc", "c" fails on the second "b",
      // the star absorbs the first, and "bc" then matches.
      t = ++retry;
    } else {
      return 0;
    }
  }
  while (*p == '*') ++p;
  return *p == 0 ? 1 : 0;
}

int CopyTrimmed(const char* pSrc, int nLen, char* pDst, int nDstSize) {
  if (!pDst || nDstSize <= 0) return 0;
  pDst[0] = 0;
  if (nDstSize < 2 || !pSrc || nLen <= 0) return 0;
  int end = 0;
  while (end < nLen && pSrc[end]) ++end;
  int start = 0;
  while (start < end && IsTrimBlank(pSrc[start])) ++start;
  while (end > start && IsTrimBlank(pSrc[end - 1])) --end;
  int n = end - start;
  // The cut comes after the trimming, so the result may end in a blank: "ab cd" into 4 bytes gives
  // "ab ".
  if (n > nDstSize - 1) n = nDstSize - 1;
  std::memcpy(pDst, pSrc + start, static_cast<size_t>(n));
  pDst[n] = 0;
  return n;
}

namespace {

// The text without its leading and trailing blanks, no copy made.
std::string_view TrimmedView(const char* s) {
  std::string_view v(s);
  size_t b = 0, e = v.size();
  while (b < e && IsTrimBlank(v[b])) ++b;
  while (e > b && IsTrimBlank(v[e - 1])) --e;
  return v.substr(b, e - b);
}

// Folds ASCII letters alone, whatever the locale.
int Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

}  // namespace

int CompareTrimmed(const char* sA, const char* sB, bool bNoCase) {
  if (!sA || !sB) return 0;
  const std::string_view a = TrimmedView(sA), b = TrimmedView(sB);
  for (size_t i = 0;; ++i) {
    // An ended text reads as 0, so a prefix sorts first, and two ended texts stop the loop.
    int ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    int cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    if (bNoCase) {
      ca = Lower(static_cast<unsigned char>(ca));
      cb = Lower(static_cast<unsigned char>(cb));
    }
    if (ca != cb || ca == 0) return ca - cb;
  }
}

int WindowsVersionCode(DWORD nMajor, DWORD nMinor, DWORD nPlatformId) {
  if (nMajor <= 3 || nPlatformId == VER_PLATFORM_WIN32s) return 1000;
  if (nMajor == 4) {
    if (nPlatformId == VER_PLATFORM_WIN32_WINDOWS) return nMinor <= 9 ? 1200 : 1300;
    if (nPlatformId == VER_PLATFORM_WIN32_NT) return 1500;
  }
  if (nMajor == 5 && nPlatformId == VER_PLATFORM_WIN32_NT) {
    if (nMinor == 0) return 1600;
    if (nMinor == 1) return 1700;
  }
  // Unlisted versions, such as NT 5.2, compare above every known code.
  return INT_MAX;
}

int GetWindowsVersionCode() {
  OSVERSIONINFOA info{};
  // GetVersionExA requires the structure size to be set before the call.
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return 0;
  return WindowsVersionCode(info.dwMajorVersion, info.dwMinorVersion, info.dwPlatformId);
}
