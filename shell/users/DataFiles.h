// The files the game replaces through a temporary file beside them, and the
// removal at start of what interrupted writes left behind.
#pragma once

#include <string>

// "Tessarine.ini", its last good copy and the save files of any profile.
bool IsOwnDataFileName(const std::string& sName);
// Removes the temporary files of unfinished writes of the game's own files in
// the data folder and beside the registry file; returns how many.
int RemoveStaleWriteFiles(const std::string& sDataFolder);

// "<settings>.damaged", or with a number after it when that name is taken:
// where an unusable settings file (or last copy) is kept.
std::string DamagedCopyPath(const std::string& sSettingsPath);

// What one of the two files (the settings file, its last good copy) holds.
enum class SettingsFileKind {
  kMissing,     // nothing there
  kSound,       // the profiles read whole (see CUserList::IsSoundSettingsText)
  kNoProfiles,  // ended lines and no trace of a profile (start-up options only)
  kDamaged,     // cut short, a line no reader takes, or a count or GUID the file contradicts
  kUnusable,    // a folder, a link loop, too large or not readable
};
SettingsFileKind ClassifySettingsText(const std::string& sText);
// The file's kind; a readable file's bytes in sText.
SettingsFileKind LookAtSettingsFile(const std::string& sPath, std::string& sText);

// What the start does with the two files.
struct SettingsRepair {
  enum class Keep { kNo, kCopy, kMove };
  Keep keepFile = Keep::kNo;  // the settings file kept under DamagedCopyPath
  bool restoreLast = false;   // the last good copy takes its place
  bool keepLast = false;      // the last good copy, unusable too, is moved aside
  bool tellPlayer = false;    // the player is told what was kept aside
  bool readAsItIs = false;    // the kept file is still read for what it holds
  bool operator==(const SettingsRepair&) const = default;
};
SettingsRepair DecideSettingsRepair(SettingsFileKind file, SettingsFileKind last);

// At start: an unusable settings file (missing, a folder, a link loop, too
// large, damaged) gives way to its sound last good copy and is kept under
// DamagedCopyPath; without a sound copy it is kept aside (a damaged one is
// still read for what it holds) and tellPlayer is set. *pNote (when given)
// gets a line for the log when anything was wrong.
SettingsRepair RecoverDamagedSettings(const std::string& sSettingsPath, std::string* pNote = nullptr);
// The guard of the settings file's writes: a file that is not sound never
// becomes the last good copy while that copy is sound; it is kept under
// DamagedCopyPath.
void InstallSettingsLastCopyGuard(const std::string& sSettingsPath);

// A failed write of the game's files is told to the player once a run: the
// first message about one notes it, and the others then stay quiet.
bool WriteFailureTold();
void NoteWriteFailureTold();
void ResetWriteFailureNotice();
