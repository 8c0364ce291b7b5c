// The files the game replaces through a temporary file beside them, and the
// removal at start of what interrupted writes left behind.
#pragma once

#include <string>

// "Tessarine.ini", its last good copy and the save files of any profile.
bool IsOwnDataFileName(const std::string& sName);
// Removes the temporary files of unfinished writes of the game's own files in
// the data folder and beside the registry file; returns how many.
int RemoveStaleWriteFiles(const std::string& sDataFolder);
