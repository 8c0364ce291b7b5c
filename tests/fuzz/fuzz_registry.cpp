// The registry file: any bytes read in memory must answer or refuse, and what
// is written reads back the same and serialises the same again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/core/profile.h"

namespace {
constexpr const char* kKey = "Software\\Quorvane\\Tessarine";

std::string Query(const char* sName) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "(none)";
  char buf[130] = {};
  DWORD type = 0, size = sizeof buf - 1;
  LONG r = RegQueryValueEx(key, sName, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return r == ERROR_MORE_DATA ? "(long)" : "(none)";
  if (size > sizeof buf - 1) __builtin_trap();
  return std::string(buf);  // a text comes with its terminator
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  std::string again;
  {
    qwin::RegistryWriteBatch batch(std::string(reinterpret_cast<const char*>(pData), nSize));
    Query("ChannelID");
    HKEY lm = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Portal", 0, KEY_READ, &lm) == ERROR_SUCCESS) RegCloseKey(lm);
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      batch.Discard();
      return 0;  // refused as a whole (too large)
    }
    RegSetValueEx(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("v1.3"), 4);
    RegCloseKey(key);
    if (Query("Version") != "v1.3") __builtin_trap();
    again = batch.PendingText();
    batch.Discard();
  }
  qwin::RegistryWriteBatch batch(again);
  if (Query("Version") != "v1.3" || batch.PendingText() != again) __builtin_trap();
  batch.Discard();
  return 0;
}
