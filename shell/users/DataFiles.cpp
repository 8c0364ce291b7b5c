#include "shell/users/DataFiles.h"

#include <cstdio>

#include "platform/core/profile.h"
#include "shell/users/UserList.h"

namespace {
constexpr const char* kSettingsName = "Tessarine.ini";

bool IsSaveName(const std::string& s) {
  for (const char* prefix : {"Tessarine_Career_", "Tessarine_Casual_"}) {
    const std::string p = prefix;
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

// kOther: missing, or one the game leaves as it is (too large, not readable).
enum class FileSound { kOther, kSound, kDamaged };

FileSound ReadSound(const std::string& sPath, std::string& sText) {
  if (!qwin::FileExists(sPath) || !qwin::ReadWholeFileBounded(sPath, qwin::kMaxProfileFileSize, sText))
    return FileSound::kOther;
  return CUserList::IsSoundSettingsText(sText) ? FileSound::kSound : FileSound::kDamaged;
}

// The damaged file under its own name, written through a temporary file.
bool KeepDamaged(const std::string& sSettingsPath, const std::string& sText) {
  return qwin::WriteFileAtomic(DamagedCopyPath(sSettingsPath), sText.data(), sText.size(), false);
}
}  // namespace

std::string DamagedCopyPath(const std::string& sSettingsPath) {
  const std::string base = sSettingsPath + ".damaged";
  if (!qwin::FileExists(base)) return base;
  for (int i = 2; i < 100; ++i) {
    const std::string p = base + std::to_string(i);
    if (!qwin::FileExists(p)) return p;
  }
  return base + "99";
}

bool RecoverDamagedSettings(const std::string& sSettingsPath, std::string* pNote) {
  std::string text, last;
  if (ReadSound(sSettingsPath, text) != FileSound::kDamaged) return false;
  const std::string lastPath = qwin::LastGoodCopyPath(sSettingsPath);
  if (ReadSound(lastPath, last) != FileSound::kSound) {
    if (pNote) *pNote = "WARNING - " + sSettingsPath + " is damaged and has no sound last copy; it is read as it is\n";
    return false;
  }
  const std::string kept = DamagedCopyPath(sSettingsPath);
  if (!KeepDamaged(sSettingsPath, text) || !qwin::WriteFileAtomic(sSettingsPath, last.data(), last.size(), false)) {
    if (pNote) *pNote = "WARNING - " + sSettingsPath + " is damaged and could not be replaced by its last copy\n";
    return false;
  }
  if (pNote)
    *pNote = "WARNING - " + sSettingsPath + " was damaged: kept as " + kept + ", its last copy took its place\n";
  return true;
}

void InstallSettingsLastCopyGuard(const std::string& sSettingsPath) {
  qwin::SetLastCopyGuard([sSettingsPath](const std::string& sTarget) {
    if (sTarget != sSettingsPath) return true;
    std::string text, last;
    if (ReadSound(sTarget, text) != FileSound::kDamaged) return true;
    if (ReadSound(qwin::LastGoodCopyPath(sTarget), last) != FileSound::kSound) return true;
    KeepDamaged(sSettingsPath, text);
    return false;
  });
}

bool IsOwnDataFileName(const std::string& sName) {
  return sName == kSettingsName || sName.rfind(std::string(kSettingsName) + ".damaged", 0) == 0 ||
         sName == BaseName(qwin::LastGoodCopyPath(kSettingsName)) || IsSaveName(sName);
}

int RemoveStaleWriteFiles(const std::string& sDataFolder) {
  std::string folder = sDataFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  int n = folder.empty() ? 0 : qwin::RemoveStaleTempFiles(folder, IsOwnDataFileName);
  const std::string reg = qwin::RegistryFilePath();
  const std::string regName = BaseName(reg);
  const std::string regFolder = reg.substr(0, reg.size() - regName.size() - 1);
  n += qwin::RemoveStaleTempFiles(regFolder, [&](const std::string& s) { return s == regName; });
  return n;
}
