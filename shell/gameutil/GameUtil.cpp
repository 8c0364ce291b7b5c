/*
 * Provides helpers for interpolation, countdowns, scaling, rectangles, GUIDs and folders, beside a
 * few program-wide values kept in plain globals without locks. The countdowns without an explicit
 * delta read the stored frame delta, so SetFrameDelta has to run before them in a frame.
 * ComputeDataFolder only works out and creates a folder; GetDataFolder and GetSettingsPath follow
 * what SetDataFolder last stored.
 */
#include "shell/gameutil/GameUtil.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/core/clipboard.h"
#include "platform/core/openurl.h"
#include "platform/core/profile.h"
#include "platform/core/timeapi.h"
#include "zuv32/libs/Util/QorRand.h"

namespace {
DWORD g_nFrameDelta = 0;
DWORD g_nMapClickDeadline = 0;
int g_nGameMode = 0;
DWORD g_nGameTime = 0;
std::string g_sDataFolder;

// W is wider than T, and the differences and the product are formed in it before the division.
// From 0 to 5 over times 0 to 10, t = 3 gives 3 * 5 / 10 = 1.
template <typename T, typename W>
T LerpImpl(T t0, T t1, T a, T b, T t) {
  // When t0 is equal to or above t1, one of these two tests holds for every t, so d is never zero
  // at the division.
  if (t <= t0) return a;
  if (t >= t1) return b;
  W d = t1 > t0 ? W(t1) - W(t0) : W(t0) - W(t1);
  W u = W(t) - W(t0 < t1 ? t0 : t1);
  if (a < b) return T(W(a) + u * (W(b) - W(a)) / d);
  // A falling range has its own branch because W may be unsigned and b - a would wrap. Truncation
  // favours a here too: from 5 to 0 over 0 to 10, t = 3 gives 5 - 15 / 10 = 4.
  return T(W(a) - (W(a) - W(b)) * u / d);
}
}  // namespace

int LerpClamped(int t0, int t1, int a, int b, int t) { return LerpImpl<int, int64_t>(t0, t1, a, b, t); }

uint32_t LerpClampedUInt(uint32_t t0, uint32_t t1, uint32_t a, uint32_t b, uint32_t t) {
  return LerpImpl<uint32_t, uint64_t>(t0, t1, a, b, t);
}

int64_t LerpClampedInt64(int64_t t0, int64_t t1, int64_t a, int64_t b, int64_t t) {
  return LerpImpl<int64_t, __int128>(t0, t1, a, b, t);
}

float LerpClampedFloat(float t0, float t1, float a, float b, float t) {
  if (t <= t0) return a;
  if (t >= t1) return b;
  float d = std::fabs(t1 - t0);
  float u = t - (t0 < t1 ? t0 : t1);
  if (a < b) return a + u * (b - a) / d;
  return a - (a - b) * u / d;
}

void SetFrameDelta(DWORD nMs) { g_nFrameDelta = nMs; }
DWORD GetFrameDelta() { return g_nFrameDelta; }

// The overshoot is dropped: with 30 left, a reload of 100 and a delta of 40, the count becomes
// 100, not 90. A count of 0 fires at once, even with a delta of 0.
bool TickCountdownBy(DWORD& nRemaining, DWORD nReload, DWORD nDelta) {
  if (nDelta < nRemaining) {
    nRemaining -= nDelta;
    return false;
  }
  nRemaining = nReload;
  return true;
}

bool TickCountdown(DWORD& nRemaining, DWORD nReload) { return TickCountdownBy(nRemaining, nReload, g_nFrameDelta); }

// The test for a positive count comes before the cast, since a negative count would turn into a
// huge unsigned one and not fire.
bool TickCountdown(int& nRemaining, int nReload) {
  // Negative counts have run out already.
  if (nRemaining > 0 && g_nFrameDelta < static_cast<DWORD>(nRemaining)) {
    nRemaining -= static_cast<int>(g_nFrameDelta);
    return false;
  }
  nRemaining = nReload;
  return true;
}

void IgnoreMapClicksFor(DWORD nMs) { g_nMapClickDeadline = GetTickCount() + nMs; }
DWORD GetMapClickBlockDeadline() { return g_nMapClickDeadline; }
void ClearMapClickBlock() { g_nMapClickDeadline = 0; }
bool AreMapClicksBlocked() {
  // Zero means no deadline. The signed difference keeps working when the tick count wraps: a
  // deadline of 5 against a count of 0xFFFFFFFB still gives 10 ms left. This holds for blocks
  // shorter than 2^31 ms.
  return g_nMapClickDeadline != 0 && static_cast<int32_t>(g_nMapClickDeadline - GetTickCount()) > 0;
}

int ScalePercent(int nValue, int nPercent, int nStep) {
  if (nPercent == 100) return nValue;
  // The product is formed as a double and limited to the int range before the cast, because
  // casting an out-of-range double is undefined.
  double v = static_cast<double>(nValue) * nPercent / 100.0;
  v = std::trunc(v);
  if (v > std::numeric_limits<int>::max()) v = std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) v = std::numeric_limits<int>::min();
  int n = static_cast<int>(v);
  // Integer division drops the remainder toward zero: 55 at 150 percent is 82, and a step of 5
  // makes it 80; -82 would become -80.
  if (nStep > 0) n = n / nStep * nStep;
  return n;
}

void MakeRectFromCenter(RECT& rect, int x, int y, int nHalfWidth, int nHalfHeight) {
  rect.left = x - nHalfWidth;
  rect.top = y - nHalfHeight;
  rect.right = x + nHalfWidth;
  rect.bottom = y + nHalfHeight;
}

// A rectangle from MakeRectFromCenter with x = 10 and half width 2 spans 8 to 12, so five columns
// count as inside.
bool PointInRect(int x, int y, const RECT& rect) {
  return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

void SetGameMode(int nMode) { g_nGameMode = nMode; }
int GetGameMode() { return g_nGameMode; }
DWORD GetGameTime() { return g_nGameTime; }
void SetGameTime(DWORD nMs) { g_nGameTime = nMs; }

bool CreateGuid(GUID& guid) {
  uint8_t b[16];
  bool bRead = false;
  {
    std::ifstream in("/dev/urandom", std::ios::binary);
    if (in && in.read(reinterpret_cast<char*>(b), sizeof b)) bRead = true;
  }
  if (!bRead) {
    // No system source: mix the clocks into the game's generator.
    uint64_t t = GetSystemTimeAsFileTime64() ^ (static_cast<uint64_t>(GetTickCount()) << 20);
    // The seed is narrower than t, so the upper half is folded into the lower one to let both
    // count.
    QorSrand(static_cast<unsigned>(t ^ (t >> 32)));
    for (uint8_t& x : b) x = static_cast<uint8_t>(QorRand() >> 3);
  }
  // The top four bits become 0100 and the rest stay random, so 0xAB turns into 0x4B. The next line
  // sets the top two bits of byte 8 to 10.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // variant
  // The fields are put together high byte first, so the result does not depend on the machine's
  // byte order.
  guid.Data1 = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  guid.Data2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
  guid.Data3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
  std::memcpy(guid.Data4, b + 8, 8);
  return true;
}

// Numbers are not padded with zeros, so a byte of 5 prints as "5" and the length varies. The
// longest text is 44 characters.
std::string FormatGuid(const GUID& g, bool bNoBraces) {
  char buf[80];
  std::snprintf(buf, sizeof buf, bNoBraces ? "%X-%X-%X-%X-%X-%X-%X-%X-%X-%X-%X" : "{%X-%X-%X-%X-%X-%X-%X-%X-%X-%X-%X}",
                g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                g.Data4[6], g.Data4[7]);
  return buf;
}

bool MakeGuidString(std::string& sOut, bool bNoBraces) {
  GUID g;
  if (!CreateGuid(g)) return false;
  sOut = FormatGuid(g, bNoBraces);
  return true;
}

// A buffer too small for the text gets a cut, terminated string, and the result is still true; 45
// bytes hold any GUID.
bool MakeGuidString(char* sOut, size_t nSize, bool bNoBraces) {
  if (!sOut || nSize == 0) return false;
  std::string s;
  if (!MakeGuidString(s, bNoBraces)) return false;
  std::snprintf(sOut, nSize, "%s", s.c_str());
  return true;
}

bool IsValidEmailAddress(const char* sText) {
  if (!sText || std::strlen(sText) <= 5) return false;
  return std::strchr(sText, '@') && std::strchr(sText, '.') && !std::strchr(sText, ',') && !std::strchr(sText, ' ');
}

bool GetClipboardText(char* sOut, int nSize) {
  if (!sOut || nSize <= 0) return false;
  // Emptied first, so a failed read leaves an empty string and not old text.
  sOut[0] = 0;
  std::string text;
  if (!qwin::GetClipboardText(text)) return false;
  std::snprintf(sOut, static_cast<size_t>(nSize), "%s", text.c_str());
  return true;
}

bool FileExists(const char* sPath) { return sPath && *sPath && qwin::FileExists(sPath); }

// All three accepted ids lead to the same folder. sOut is left as it was on failure.
bool GetSpecialFolderPath(std::string& sOut, int nFolderId, bool bCreate) {
  if (nFolderId != CSIDL_COMMON_APPDATA && nFolderId != CSIDL_APPDATA && nFolderId != CSIDL_LOCAL_APPDATA) return false;
  std::string s = qwin::CommonAppDataFolder();
  if (s.empty()) return false;
  if (bCreate && !qwin::FileExists(s) && !qwin::CreateFolder(s)) return false;
  sOut = s;
  return true;
}

std::string SanitizeDataSubName(const std::string& sSubName) {
  bool bBad = sSubName.empty() || sSubName == "." || sSubName == "..";
  // Reading the characters as unsigned keeps bytes above 127, as in UTF-8 names, from looking
  // negative and failing the test below 32. One bad character replaces the whole name.
  for (unsigned char c : sSubName) {
    if (c < 32 || c == '/' || c == '\\') bBad = true;
  }
  return bBad ? std::string("Quorvane") : sSubName.substr(0, 254);
}

std::string ComputeDataFolder(const std::string& sSubName, const std::string& sProgramFolder) {
  std::string base;
  if (GetSpecialFolderPath(base, CSIDL_COMMON_APPDATA, true)) {
    std::string sub = base + "/" + SanitizeDataSubName(sSubName);
    if (qwin::CreateFolder(sub)) {
      std::string full = sub + "/Tessarine";
      if (qwin::CreateFolder(full)) return full + "/";
    }
  }
  std::string prog = sProgramFolder;
  // back() needs a non-empty string, and an empty folder must not turn into "/", the root.
  if (!prog.empty() && prog.back() != '/') prog += '/';
  return prog;
}

void SetDataFolder(const std::string& sFolder) {
  g_sDataFolder = sFolder;
  if (!g_sDataFolder.empty() && g_sDataFolder.back() != '/') g_sDataFolder += '/';
}
const std::string& GetDataFolder() { return g_sDataFolder; }
std::string GetSettingsPath() { return g_sDataFolder + "Tessarine.ini"; }

bool LaunchUrl(const char* sUrl) { return sUrl && qwin::OpenUrl(sUrl); }
