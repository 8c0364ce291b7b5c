/*
 * Moves the game's options between the ini file and a GameOptions, with small helpers that parse,
 * clamp and quote single values. LoadOptions fills the struct at start, counts the run and asks
 * the installed COptionsHost for memory size, blitter and score tables, so a host must be set
 * before it. SaveOptions writes the struct back, but takes sound, effects volume and full screen
 * from the live state, and puts version and program folder in the registry. Its writes are
 * gathered in batches, and the result of the ini batch is what it returns.
 */
#include "shell/settings/Options.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/core/profile.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/log/LogSystem.h"
#include "zuv32/libs/Util/QorStrings.h"

namespace {
const char* TF(bool b) { return b ? "true" : "false"; }

// Decimal number with an optional sign, clamped to the int range.
int ParseIntClamped(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool bNeg = false;
  if (*s == '+' || *s == '-') bNeg = *s++ == '-';
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    // Once v reaches 2147483648, further digits are read but no longer added, so v stays far below
    // the int64 limit: "99999999999" stops at 9999999999 and is clamped to INT_MAX below.
    if (v < static_cast<int64_t>(INT_MAX) + 1) v = v * 10 + (*s - '0');
  }
  if (bNeg) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return static_cast<int>(v);
}

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
// A count from the file: never negative.
int ReadCount(const char* sSection, const char* sKey, const char* sPath) {
  int v = ReadIniInt(sSection, sKey, 0, sPath);
  return v < 0 ? 0 : v;
}
// A level outside 0 to 37 is replaced by 20 and not by the nearest bound, so a stored 38 reads as
// 20.
int ReadLevel(const char* sKey, const char* sPath) {
  int v = ReadIniInt("Levels", sKey, 20, sPath);
  return (v < 0 || v > 37) ? 20 : v;
}
// Stops at INT_MAX, since adding one there would overflow a signed int.
int Increment(int v) { return v < INT_MAX ? v + 1 : v; }

// The decimal text of v, as "%lld" gives it, in buf.
template <size_t N>
const char* DecimalText(char (&buf)[N], int64_t v) {
  *std::to_chars(buf, buf + N - 1, v).ptr = 0;
  return buf;
}
}  // namespace

void WriteIniInt(const char* sSection, const char* sKey, int nValue, const char* sPath) {
  // The longest int, -2147483648, takes 11 characters and the terminator.
  char buf[16];
  WritePrivateProfileString(sSection, sKey, DecimalText(buf, nValue), sPath);
}

void WriteIniInt64(const char* sSection, const char* sKey, int64_t nValue, const char* sPath) {
  char buf[32];
  WritePrivateProfileString(sSection, sKey, DecimalText(buf, nValue), sPath);
}

std::string IniStoredText(const std::string& sValue) {
  std::string v = sValue.c_str();
  for (char& c : v) {
    // The cast matters where char is signed: bytes of 128 and more, as in UTF-8 text, would be
    // negative there and turn into blanks.
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  }
  return v;
}

void WriteIniText(const char* sSection, const char* sKey, const std::string& sValue, const char* sPath) {
  std::string v = IniStoredText(sValue);
  const bool bQuoted = v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'');
  if (!v.empty() && (v.front() == ' ' || v.back() == ' ' || bQuoted)) v = "\"" + v + "\"";
  WritePrivateProfileString(sSection, sKey, v.c_str(), sPath);
}

int64_t ReadIniInt64(const char* sSection, const char* sKey, int64_t nDefault, const char* sPath) {
  char def[32];
  char buf[64] = {};
  // The default goes in as text, so a missing key is parsed like a stored value; a key that is
  // present but empty is caught below.
  GetPrivateProfileString(sSection, sKey, DecimalText(def, nDefault), buf, sizeof buf, sPath);
  buf[sizeof buf - 1] = 0;
  const char* s = buf;
  while (*s == ' ' || *s == '\t') ++s;
  if (!*s) return nDefault;
  bool bNeg = false;
  if (*s == '+' || *s == '-') bNeg = *s++ == '-';
  uint64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    if (v <= static_cast<uint64_t>(INT64_MAX)) v = v * 10 + static_cast<uint64_t>(*s - '0');
  }
  if (v > static_cast<uint64_t>(INT64_MAX)) v = static_cast<uint64_t>(INT64_MAX);
  return bNeg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

int ReadIniInt(const char* sSection, const char* sKey, int nDefault, const char* sPath) {
  char def[16];
  char buf[64] = {};
  GetPrivateProfileString(sSection, sKey, DecimalText(def, nDefault), buf, sizeof buf, sPath);
  buf[sizeof buf - 1] = 0;
  return IniIntValue(buf, nDefault);
}

int IniIntValue(const char* sValue, int nDefault) {
  const char* s = sValue ? sValue : "";
  while (*s == ' ' || *s == '\t') ++s;
  // A sign counts only with a digit right after it: "-5x" gives -5, while "-" and "- 5" are other
  // text and give 0.
  bool bDigits = (*s >= '0' && *s <= '9') || ((*s == '-' || *s == '+') && s[1] >= '0' && s[1] <= '9');
  return bDigits ? ParseIntClamped(s) : (*s ? 0 : nDefault);
}

bool ReadIniFlag(const char* sSection, const char* sKey, bool bDefault, const char* sPath) {
  // Text without a leading number reads as 0, so "yes" or "true" gives false even when bDefault is
  // true.
  return ReadIniInt(sSection, sKey, bDefault ? 1 : 0, sPath) != 0;
}

std::string ReadIniText(const char* sSection, const char* sKey, const char* sDefault, size_t nMax, const char* sPath) {
  // One byte more than kept tells whether the value was cut.
  std::string buf(nMax + 2, '\0');
  DWORD n = GetPrivateProfileString(sSection, sKey, sDefault, buf.data(), static_cast<DWORD>(nMax + 2), sPath);
  buf.resize(std::strlen(buf.c_str()) < n ? std::strlen(buf.c_str()) : n);
  return QorCutUtf8(buf, nMax);
}

bool RegWriteUserString(const char* sValueName, const char* sKeyPath, const char* sText) {
  if (!sValueName || !sText || !sKeyPath) return false;
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, sKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition) !=
      ERROR_SUCCESS)
    return false;
  // The length leaves out the terminator; RegReadUserString goes by the data size and accepts
  // values stored with or without one.
  LONG r = RegSetValueEx(key, sValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(sText),
                         static_cast<DWORD>(std::strlen(sText)));
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) LogPrintf("WARNING - Unable to write the registry value %s\n", sValueName);
  return r == ERROR_SUCCESS;
}

bool RegReadUserString(const char* sValueName, const char* sKeyPath, char* sOut, size_t nSize) {
  if (!sValueName || !sKeyPath || !sOut || nSize == 0) return false;
  // Emptied before the first registry call, so a failure from here on leaves an empty string and
  // not old contents.
  sOut[0] = 0;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, sKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = 0;
  // The first query fetches type and size, the second the data; a value of another type than
  // REG_SZ is not fetched and ends in false.
  LONG r = RegQueryValueEx(key, sValueName, nullptr, &type, nullptr, &size);
  std::string data;
  if (r == ERROR_SUCCESS && type == REG_SZ) {
    data.resize(size);
    r = RegQueryValueEx(key, sValueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    data.resize(r == ERROR_SUCCESS && size < data.size() ? size : data.size());
  }
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_SZ) return false;
  // At most nSize bytes with the terminator; a stored terminator ends the text.
  size_t n = strnlen(data.c_str(), data.size());
  if (n > nSize - 1) n = nSize - 1;
  std::memcpy(sOut, data.data(), n);
  sOut[n] = 0;
  return true;
}

// Stored as decimal text in a REG_SZ value, so it is read back with RegReadUserString.
bool RegWriteUserInt(const char* sValueName, const char* sKeyPath, int nValue) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%i", nValue);
  return RegWriteUserString(sValueName, sKeyPath, buf);
}

bool ParseMinSecText(const char* sText, int* pFirst, int* pSecond) {
  if (!sText || !pFirst || !pSecond) return false;
  size_t n = std::strlen(sText);
  // The shortest text is "1.3", or "v1.3" with a leading character; a refused text leaves both
  // outputs untouched.
  if (n <= 2) return false;
  const char* s = sText;
  if (!std::isdigit(static_cast<unsigned char>(*s))) {
    if (n < 4) return false;
    ++s;
  }
  *pFirst = ParseIntClamped(s);
  // Skips the first number and one separator, two characters for "1.3" and three for "12.34". The
  // width comes from the value, so a first number of one or two digits without a leading zero is
  // expected.
  size_t nSkip = *pFirst > 9 ? 3 : 2;
  size_t nLeft = std::strlen(s);
  *pSecond = nSkip <= nLeft ? ParseIntClamped(s + nSkip) : 0;
  return true;
}

uint64_t MeasurePhysicalMemory() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kb = 0;
  while (in >> key) {
    if (key == "MemTotal:") {
      in >> kb;
      // The system gives the amount in units of 1024 bytes: 256000 becomes 262144000, which is
      // just the limit in kLowMemoryForAudio.
      return kb * 1024;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

namespace {
COptionsHost g_NoOptionsHost;
// Points to the default object whenever no host is set, so GetOptionsHost can return a reference
// without a null test.
COptionsHost* g_pOptionsHost = &g_NoOptionsHost;
}  // namespace

COptionsHost& GetOptionsHost() { return *g_pOptionsHost; }
void SetOptionsHost(COptionsHost* pHost) { g_pOptionsHost = pHost ? pHost : &g_NoOptionsHost; }

void LoadOptions(const std::string& sPathStr, const OptionsBuildParams& build, GameOptions& o) {
  COptionsHost& host = GetOptionsHost();
  const char* p = sPathStr.c_str();
  qwin::ProfileWriteBatch cache(sPathStr);  // one read of the file for all the keys
  char key[32];
  for (int i = 0; i < 2; ++i) {
    std::snprintf(key, sizeof key, "LastLevel%i", i);
    o.nLastLevel[i] = ReadLevel(key, p);
    std::snprintf(key, sizeof key, "MaxLevel%i", i);
    o.nMaxLevel[i] = ReadLevel(key, p);
  }
  o.bAlwaysDownload = ReadIniFlag("Content", "AlwaysDownload", false, p);
  o.bNeverDownload = ReadIniFlag("Content", "NeverDownload", false, p);

  o.bMuteSound = ReadIniFlag("Audio", "MuteSound", false, p);
  o.nMusicVolume = ClampInt(ReadIniInt("Audio", "MusicVolume", 100, p), 0, 100);
  ReadIniInt("Audio", "MusicTrack", 1, p);
  o.nMusicTrack = 0;  // the title music plays first whatever was stored
  o.nEffectsVolume = ClampInt(ReadIniInt("Audio", "EffectsVolume", 100, p), 0, 100);
  o.bDisableAllAudio = ReadIniFlag("Audio", "DisableAllAudio", false, p);
  o.bDisableLowMemDS = ReadIniFlag("Audio", "DisableLowMemDS", false, p);
  o.bDisableFreqControl = ReadIniFlag("Audio", "DisableFreqControl", false, p);
  o.bForceAudioDS = ReadIniFlag("Audio", "ForceAudioDS", false, p);

  o.bConvertSounds44to22 = false;
  o.bConvertSoundsTo8Bit = false;
  // ForceAudioDS decides alone. Otherwise the memory is measured unless DisableLowMemDS is set,
  // which leaves the sounds as they are. A host that reports 0 for unknown memory falls below the
  // limit and so gets 8 bit sounds.
  if (o.bForceAudioDS) {
    o.bConvertSoundsTo8Bit = true;
  } else if (!o.bDisableLowMemDS) {
    uint64_t mem = host.MeasureMemory();
    LogPrintf("Checking memory for audio down-sample. Available memory is: %lu\n", static_cast<unsigned long>(mem));
    if (mem < kLowMemoryForAudio) o.bConvertSoundsTo8Bit = true;
  }
  LogPrintf("g_bConvertSounds44to22 = %s\n", TF(o.bConvertSounds44to22));
  LogPrintf("g_bConvertSoundsTo8Bit = %s\n", TF(o.bConvertSoundsTo8Bit));
  LogPrintf("g_bDisableFreqControl = %s\n", TF(o.bDisableFreqControl));

  o.bFullScreen = ReadIniFlag("Display", "FullScreen", true, p);
  o.bDisableSysMemToVid = ReadIniFlag("Display", "DisableSysMemToVid", false, p);
  o.bFullScreen32Bit = ReadIniFlag("Display", "FullScreen32Bit", true, p);
  o.bPreLoadAllImages = ReadIniFlag("Internal", "PreLoadAllImages", false, p);
  o.bDisableOptiBlits = ReadIniFlag("Display", "DisableOptiBlits", false, p);
  if (o.bDisableOptiBlits) {
    LogPrintf("Disabling optimized blits\n");
    host.ForcePlainBlitter();
  }
  o.bAlwaysConnected = ReadIniFlag("Net", "AlwaysConnected", false, p);

  // Counted here in memory only; SaveOptions stores it, so a run that ends without saving is not
  // counted. The first run finds 0 and makes it 1.
  o.nNumRuns = Increment(ReadCount("Misc", "NumRuns", p));
  for (int i = 0; i < 2; ++i) {
    std::snprintf(key, sizeof key, "NumModeRuns%i", i);
    o.nNumModeRuns[i] = ReadCount("Misc", key, p);
  }
  o.nNumScoreSubmits = ReadCount("Misc", "NumScoreSubmits", p);
  host.LoadScoreTables(sPathStr);

  // The build flag switches the records off without looking at the file. SaveOptions then stores
  // 1, so they stay off for a later build without the flag too.
  o.bDisableWorldRecords =
      build.bForceDisableInternetHighScores || ReadIniFlag("Misc", "DisableWorldRecords", false, p);
  // Without email capture the three fields keep what the caller put in them, and SaveOptions
  // leaves their keys alone.
  if (build.bDoEmailCapture) {
    o.bEmailPosted = ReadIniFlag("Misc", "EmailPosted", false, p);
    o.bDidEmailDlg = ReadIniFlag("Misc", "DidEmailDlg", false, p);
    o.sEmail = ReadIniText("Misc", "Email", "", 255, p);
  }
  o.sAppGuid = ReadIniText("Misc", "AppGuid", "", 63, p);
  // An identity is made when none is stored; it lasts over later runs once SaveOptions has written
  // it.
  if (o.sAppGuid.empty()) MakeGuidString(o.sAppGuid, false);
  o.nLastGetContentTime = ReadIniInt64("Misc", "LastGetContentTime", 0, p);
  o.sVersionSuffix = ReadIniText("Misc", "VersionSuffix", "", 30, p);
}

bool SaveOptions(const std::string& sPathStr, const OptionsBuildParams& build, const GameOptions& o,
                 const OptionsLiveState& live) {
  const char* p = sPathStr.c_str();
  const char* reg = build.sRegistryFolder.c_str();
  qwin::ProfileWriteBatch batch(sPathStr);
  qwin::RegistryWriteBatch registry;  // the four values in one write
  // The zeros stand when ParseMinSecText refuses the version; "v1.3" gives 1 and 3.
  int nMajor = 0, nMinor = 0;
  ParseMinSecText(build.sVersion.c_str(), &nMajor, &nMinor);
  RegWriteUserString("Version", reg, build.sVersion.c_str());
  RegWriteUserInt("VersionMajor", reg, nMajor);
  RegWriteUserInt("VersionMinor", reg, nMinor);
  RegWriteUserString("ExePath", reg, build.sProgramFolder.c_str());
  // A failed registry write is logged but does not change the result, which speaks for the
  // settings file alone.
  if (!registry.Commit()) LogPrintf("WARNING - Unable to write the registry file\n");

  char key[32];
  for (int i = 0; i < 2; ++i) {
    std::snprintf(key, sizeof key, "LastLevel%i", i);
    WriteIniInt("Levels", key, o.nLastLevel[i], p);
    std::snprintf(key, sizeof key, "MaxLevel%i", i);
    WriteIniInt("Levels", key, o.nMaxLevel[i], p);
  }
  WritePrivateProfileString("Info", "Game", "Tessarine", p);
  WriteIniText("Info", "Version", build.sVersion, p);
  WriteIniInt("Content", "AlwaysDownload", o.bAlwaysDownload ? 1 : 0, p);
  WriteIniInt("Content", "NeverDownload", o.bNeverDownload ? 1 : 0, p);
  // Live values count only with a valid engine; without one the keys for sound, effects volume and
  // full screen are not written and keep what the file holds.
  if (live.bEngineValid) WriteIniInt("Audio", "MuteSound", live.bSoundOn ? 0 : 1, p);
  WriteIniInt("Audio", "MusicVolume", o.nMusicVolume, p);
  WriteIniInt("Audio", "MusicTrack", o.nMusicTrack, p);
  if (live.bEngineValid) WriteIniInt("Audio", "EffectsVolume", live.nGlobalSoundVolume, p);
  if (live.bEngineValid) WriteIniInt("Display", "FullScreen", live.bFullScreenNow ? 1 : 0, p);
  WriteIniInt("Net", "AlwaysConnected", o.bAlwaysConnected ? 1 : 0, p);
  WriteIniInt("Misc", "NumRuns", o.nNumRuns, p);
  for (int i = 0; i < 2; ++i) {
    std::snprintf(key, sizeof key, "NumModeRuns%i", i);
    WriteIniInt("Misc", key, o.nNumModeRuns[i], p);
  }
  WriteIniInt("Misc", "NumScoreSubmits", o.nNumScoreSubmits, p);
  GetOptionsHost().SaveScoreTables(sPathStr, live.bAtExit);
  WriteIniInt("Misc", "DisableWorldRecords", (build.bForceDisableInternetHighScores || o.bDisableWorldRecords) ? 1 : 0,
              p);
  if (build.bDoEmailCapture) {
    WriteIniInt("Misc", "EmailPosted", o.bEmailPosted ? 1 : 0, p);
    WriteIniInt("Misc", "DidEmailDlg", o.bDidEmailDlg ? 1 : 0, p);
    WriteIniText("Misc", "Email", o.sEmail.substr(0, 255), p);
  }
  WriteIniText("Misc", "AppGuid", o.sAppGuid.substr(0, 63), p);
  WriteIniInt64("Misc", "LastGetContentTime", o.nLastGetContentTime, p);
  // Stores the suffix of the running build and not o.sVersionSuffix, so the next LoadOptions sees
  // which build ran last.
  WriteIniText("Misc", "VersionSuffix", build.sVersionSuffix.substr(0, 29), p);
  if (!batch.Commit()) {
    LogPrintf("WARNING - Unable to write the settings file %s\n", p);
    return false;
  }
  return true;
}
