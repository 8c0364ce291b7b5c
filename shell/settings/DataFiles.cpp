/*
 * Decides which file names are the game's own and removes leftover temporary files from the data
 * folder and from the registry file's folder. The name test is handed to the removal call as its
 * filter.
 */
#include "shell/settings/DataFiles.h"

#include "platform/core/profile.h"
#include "shell/users/UserList.h"

namespace {
constexpr const char* kSettingsName = "Tessarine.ini";

bool IsSaveName(const std::string& s) {
  for (const char* prefix : {"Tessarine_Career_", "Tessarine_Casual_"}) {
    const std::string p = prefix;
    // The size test leaves at least one character between the prefix and ".sav", so the two cannot
    // overlap and the substr length cannot wrap.
    if (s.size() > p.size() + 4 && s.compare(0, p.size(), p) == 0 && s.compare(s.size() - 4, 4, ".sav") == 0 &&
        CUser::IsSafeGuid(s.substr(p.size(), s.size() - p.size() - 4)))
      return true;
  }
  return false;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

bool IsOwnDataFileName(const std::string& sName) {
  return sName == kSettingsName || sName == BaseName(qwin::LastGoodCopyPath(kSettingsName)) || IsSaveName(sName);
}

int RemoveStaleWriteFiles(const std::string& sDataFolder) {
  // A lone "/" is kept as the root folder.
  std::string folder = sDataFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  int n = folder.empty() ? 0 : qwin::RemoveStaleTempFiles(folder, IsOwnDataFileName);
  const std::string reg = qwin::RegistryFilePath();
  const std::string regName = BaseName(reg);
  const std::string regFolder = reg.substr(0, reg.size() - regName.size() - 1);
  n += qwin::RemoveStaleTempFiles(regFolder, [&](const std::string& s) { return s == regName; });
  return n;
}
