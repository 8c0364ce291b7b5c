// INI files with the private-profile functions' behaviour, the registry
// stand-in (a small file in the data folder) and the data folders.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

// Sections and keys compare case-insensitively; the caller's default is
// returned (and copied) when the key or the file is missing. Returns the
// number of characters copied, without the terminator.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* out, DWORD outSize,
                              const char* file);
// Leading blanks, an optional sign and decimal digits; anything else after them is ignored.
UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);
// Updates the key in place, keeping the rest of the file; a null value deletes
// the key, a null key deletes the section. The file is replaced atomically.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002)
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_MORE_DATA 234L
#define REG_SZ 1
#define REG_DWORD 4
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

LONG RegOpenKeyEx(HKEY root, const char* subKey, DWORD options, DWORD access, HKEY* result);
LONG RegCreateKeyEx(HKEY root, const char* subKey, DWORD reserved, char* cls, DWORD options, DWORD access,
                    void* security, HKEY* result, DWORD* disposition);
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegCloseKey(HKEY key);

namespace qwin {
// $TESSARINE_DATA_HOME, else $XDG_DATA_HOME, else ~/.local/share; no trailing slash.
std::string CommonAppDataFolder();
// Full path of the running executable.
std::string ExecutablePath();
bool FileExists(const std::string& path);
bool CreateFolder(const std::string& path);  // with its parents
// Writes to a temporary file in the same folder, flushes, syncs, checks every
// write and the close, then renames it over the target. On failure the old
// file stays as it was and false is returned.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
bool ReadWholeFile(const std::string& path, std::string& out);

// While one is alive, WritePrivateProfileString calls for its file change a
// copy in memory (reads see it too) and the file is replaced once, when the
// batch is committed or ends. Nested batches for the same file join the outer one.
class ProfileWriteBatch {
 public:
  explicit ProfileWriteBatch(const std::string& file);
  ~ProfileWriteBatch();
  ProfileWriteBatch(const ProfileWriteBatch&) = delete;
  ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;
  // Writes pending changes now; false when the file could not be replaced.
  bool Commit();

 private:
  bool m_bActive = false;
  bool m_bFailed = false;
};
}  // namespace qwin
