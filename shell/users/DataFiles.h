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
// where a damaged settings file is kept.
std::string DamagedCopyPath(const std::string& sSettingsPath);
// At start: a settings file that is damaged (unreadable, cut, or a profile
// without its GUID) while its last good copy is sound is kept under
// DamagedCopyPath and the last good copy takes its place. True when that
// happened; *pNote (when given) gets a line for the log either way.
bool RecoverDamagedSettings(const std::string& sSettingsPath, std::string* pNote = nullptr);
// The guard of the settings file's writes: a damaged file never becomes the
// last good copy while that copy is sound; it is kept under DamagedCopyPath.
void InstallSettingsLastCopyGuard(const std::string& sSettingsPath);
