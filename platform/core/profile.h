// INI files with the private-profile functions' behaviour, the registry
// stand-in (a small file in the data folder) and the data folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
// $TESSARINE_DATA_HOME, else $XDG_DATA_HOME, else $HOME/.local/share; no
// trailing slash. Without any of them: the user database's home (when it is
// the user's own folder) plus /.local/share, else the private folder
// "tessarine-<uid>" in $TMPDIR (default /tmp), made 0700 and used only while
// it is a real folder of the user's that no one else may enter; "" when it
// is not (the reason goes to the file notices).
std::string CommonAppDataFolder();
// Full path of the running executable.
std::string ExecutablePath();
bool FileExists(const std::string& path);
// What a path holds for a reader: nothing (also a link to nothing: a write
// makes its target), a regular file, or something else (a folder, a link
// loop, a device, a path that cannot be looked up).
enum class PathKind { kNothing, kFile, kOther };
PathKind LookAtPath(const std::string& path);
// Renames the path itself (a link stays a link) and syncs its folder.
bool RenamePath(const std::string& from, const std::string& to);
bool CreateFolder(const std::string& path);  // with its parents
// A folder itself (not a link to one).
bool IsFolder(const std::string& path);
// The file a write to path replaces: its links followed, only those of the
// user's own or the administrator's; "" for a link another user planted
// (such a write is refused).
std::string WriteTargetOf(const std::string& path);

// No settings or registry file the game writes comes near this size; a larger
// one is read as empty and never rewritten.
constexpr size_t kMaxProfileFileSize = 1u << 20;
// Lines are cut here: the longest value read (a stored score table of at most
// 786,431 characters) after a key.
constexpr size_t kMaxProfileLine = 786431 + 256;
// The registry file's lines: a value of 4,095 characters, each written as at
// most four, after its name.
constexpr size_t kMaxRegistryLine = 4 * 4095 + 1024;

// Writes to a temporary file ("<name>.tmpXXXXXX") beside the target, flushes,
// syncs, checks every write and the close, renames it over the target and
// syncs the folder. A symbolic link is written through to its target; an
// existing file keeps its permissions (a new one gets 0644). With keepLast the
// file being replaced stays as LastGoodCopyPath(path). On failure the old file
// stays as it was and false is returned.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, bool keepLast = false);
// "<path>.bak": the file as it was before the last successful write.
std::string LastGoodCopyPath(const std::string& path);
// Asked (with the target path) before a write with keepLast makes the file it
// replaces the last good copy; false keeps the last good copy as it is.
void SetLastCopyGuard(std::function<bool(const std::string& target)> guard);

// What tells one version of a file from another: a write by rename or in
// place changes it.
struct FileStamp {
  uint64_t dev = 0, ino = 0, size = 0;
  int64_t mtimeNs = 0, ctimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};
// False for anything but a regular file (links followed).
bool StampOf(const std::string& path, FileStamp& out);

// A settings text parsed as the profile functions read it, without a file.
class ProfileText {
 public:
  explicit ProfileText(const std::string& text);
  ~ProfileText();
  ProfileText(const ProfileText&) = delete;
  ProfileText& operator=(const ProfileText&) = delete;
  bool Has(const char* section, const char* key) const;
  // The value as GetPrivateProfileString reads it; "" when missing.
  std::string Get(const char* section, const char* key) const;

 private:
  friend void KeepParsedFile(const std::string& path, const FileStamp& stamp, ProfileText&& text);
  struct Impl;
  std::unique_ptr<Impl> m;
};
// The text was read from path while it had that stamp: the next write batch
// over the file takes its lines instead of reading and parsing it again
// (while the file still has that stamp). Batches keep what they read or
// wrote the same way, so a start and an exit parse the file once.
void KeepParsedFile(const std::string& path, const FileStamp& stamp, ProfileText&& text);
// How many times a settings text was parsed (for tests).
size_t ProfileParseCount();
bool ReadWholeFile(const std::string& path, std::string& out);
// False (and out empty) for a file larger than maxSize; *pTooLarge tells why.
bool ReadWholeFileBounded(const std::string& path, size_t maxSize, std::string& out, bool* pTooLarge = nullptr);

// Temporary files of writes that did not finish: a regular file named
// "<target>.tmpXXXXXX" in folder, for which isOwn(target) holds and that no
// running write holds open, is removed. Returns how many were removed.
int RemoveStaleTempFiles(const std::string& folder, const std::function<bool(const std::string& target)>& isOwn);
// Where the registry stand-in keeps its values.
std::string RegistryFilePath();

// Lines about refused files go here (the game's log); none by default.
void SetFileNoticeSink(std::function<void(const std::string& line)> sink);
// Called with the target path after every file replaced by WriteFileAtomic.
void SetFileWriteObserver(std::function<void(const std::string& path)> observer);

// While one is alive, WritePrivateProfileString calls for its file change a
// copy in memory (reads see it too) and the file is replaced once, when the
// batch is committed or ends. Nested batches for the same file join the outer one.
class ProfileWriteBatch {
 public:
  explicit ProfileWriteBatch(const std::string& file);
  // The same over the given bytes in place of the file's (for tests and
  // fuzzing: nothing is read from disk, and Discard keeps it off disk).
  ProfileWriteBatch(const std::string& file, const std::string& contents);
  ~ProfileWriteBatch();
  ProfileWriteBatch(const ProfileWriteBatch&) = delete;
  ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;
  // Writes pending changes now; false when the file could not be replaced.
  bool Commit();
  // The text the file would get, and dropping the pending changes.
  std::string PendingText() const;
  void Discard();

 private:
  bool m_bActive = false;
  bool m_bFailed = false;
  bool m_bWrote = false;
};

// The same for the registry: while one is alive the registry file is read
// once, changes stay in memory and the file is written once at the end.
class RegistryWriteBatch {
 public:
  RegistryWriteBatch();
  explicit RegistryWriteBatch(const std::string& contents);  // as ProfileWriteBatch's
  ~RegistryWriteBatch();
  RegistryWriteBatch(const RegistryWriteBatch&) = delete;
  RegistryWriteBatch& operator=(const RegistryWriteBatch&) = delete;
  bool Commit();
  std::string PendingText() const;
  void Discard();

 private:
  bool m_bOuter = false;
  bool m_bFailed = false;
};
}  // namespace qwin
