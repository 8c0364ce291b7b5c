#include "shell/users/DataFiles.h"

#include <cctype>
#include <cstdio>
#include <string_view>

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

// The damaged file under its own name, written through a temporary file.
bool KeepDamaged(const std::string& sSettingsPath, const std::string& sText) {
  return qwin::WriteFileAtomic(DamagedCopyPath(sSettingsPath), sText.data(), sText.size(), false);
}

bool IsUnusable(SettingsFileKind k) { return k == SettingsFileKind::kDamaged || k == SettingsFileKind::kUnusable; }

// Any trace of the profiles' keys or sections, in any case (the options'
// sections may stand alone: the start-up options write only theirs).
bool HasProfileTrace(const std::string& sText) {
  std::string lower(sText);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* s : {"numusers", "defaultuserguid", "[user"})
    if (lower.find(s) != std::string::npos) return true;
  return false;
}

// Every line a section header, a key with its value, a comment or blank, and
// no NUL: what an INI writer leaves, and no junk in place of a file.
bool LooksWritten(const std::string& sText) {
  if (sText.find('\0') != std::string::npos) return false;
  size_t pos = 0;
  while (pos < sText.size()) {
    size_t end = sText.find('\n', pos);
    if (end == std::string::npos) end = sText.size();
    std::string_view line(sText.data() + pos, end - pos);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    const bool ok = line.empty() || line.front() == ';' || (line.front() == '[' && line.back() == ']') ||
                    line.find('=') != std::string_view::npos;
    if (!ok) return false;
    pos = end + 1;
  }
  return true;
}
}  // namespace

std::string DamagedCopyPath(const std::string& sSettingsPath) {
  const std::string base = sSettingsPath + ".damaged";
  if (qwin::LookAtPath(base) == qwin::PathKind::kNothing) return base;
  for (int i = 2; i < 100; ++i) {
    const std::string p = base + std::to_string(i);
    if (qwin::LookAtPath(p) == qwin::PathKind::kNothing) return p;
  }
  return base + "99";
}

SettingsFileKind ClassifySettingsText(const std::string& sText) {
  if (sText.size() > qwin::kMaxProfileFileSize) return SettingsFileKind::kUnusable;
  if (CUserList::IsSoundSettingsText(sText)) return SettingsFileKind::kSound;
  // Every write ends each of its lines; an empty file was cut.
  if (sText.empty() || sText.back() != '\n' || HasProfileTrace(sText) || !LooksWritten(sText))
    return SettingsFileKind::kDamaged;
  return SettingsFileKind::kNoProfiles;
}

SettingsFileKind LookAtSettingsFile(const std::string& sPath, std::string& sText) {
  sText.clear();
  switch (qwin::LookAtPath(sPath)) {
    case qwin::PathKind::kNothing: return SettingsFileKind::kMissing;
    case qwin::PathKind::kOther: return SettingsFileKind::kUnusable;
    case qwin::PathKind::kFile: break;
  }
  if (!qwin::ReadWholeFileBounded(sPath, qwin::kMaxProfileFileSize, sText)) return SettingsFileKind::kUnusable;
  return ClassifySettingsText(sText);
}

SettingsRepair DecideSettingsRepair(SettingsFileKind file, SettingsFileKind last) {
  using K = SettingsFileKind;
  SettingsRepair r;
  if (file == K::kSound) return r;
  r.restoreLast = last == K::kSound;
  r.keepLast = IsUnusable(last);
  if (r.restoreLast) {
    // Moved first: a kill before the copy is back leaves no file and a sound last copy.
    if (file != K::kMissing) r.keepFile = SettingsRepair::Keep::kMove;
    return r;
  }
  // A damaged file is still read for what it holds.
  if (file == K::kDamaged) r.keepFile = SettingsRepair::Keep::kCopy;
  if (file == K::kUnusable) r.keepFile = SettingsRepair::Keep::kMove;
  r.tellPlayer = IsUnusable(file) || IsUnusable(last);
  return r;
}

SettingsRepair RecoverDamagedSettings(const std::string& sSettingsPath, std::string* pNote) {
  std::string text, last;
  const std::string lastPath = qwin::LastGoodCopyPath(sSettingsPath);
  const SettingsFileKind fileKind = LookAtSettingsFile(sSettingsPath, text);
  const SettingsFileKind lastKind =
      fileKind == SettingsFileKind::kSound ? SettingsFileKind::kMissing : LookAtSettingsFile(lastPath, last);
  SettingsRepair r = DecideSettingsRepair(fileKind, lastKind);
  std::string note;
  auto add = [&](const std::string& s) { note += "WARNING - " + s + "\n"; };
  static const char* const kWhat[] = {"missing", "sound", "without profiles", "damaged", "unusable"};
  if (r.keepFile != SettingsRepair::Keep::kNo) {
    const std::string kept = DamagedCopyPath(sSettingsPath);
    const bool ok = r.keepFile == SettingsRepair::Keep::kCopy ? KeepDamaged(sSettingsPath, text)
                                                              : qwin::RenamePath(sSettingsPath, kept);
    add(sSettingsPath + " is " + kWhat[static_cast<int>(fileKind)] +
        (ok ? ": kept as " + kept : ": could not be kept"));
    // Read for what it holds; a cut last line is ended, so the next write is sound.
    if (ok && r.keepFile == SettingsRepair::Keep::kCopy && !text.empty() && text.back() != '\n') {
      text += '\n';
      qwin::WriteFileAtomic(sSettingsPath, text.data(), text.size(), false);
    }
    if (!ok && r.keepFile == SettingsRepair::Keep::kMove) {
      // It stays in the way: nothing replaces it, and the run starts afresh.
      r.restoreLast = false;
      r.tellPlayer = true;
    }
  }
  if (r.keepLast) {
    const std::string kept = DamagedCopyPath(sSettingsPath);
    const bool ok = qwin::RenamePath(lastPath, kept);
    add(lastPath + " is " + kWhat[static_cast<int>(lastKind)] + (ok ? ": kept as " + kept : ": could not be kept"));
  }
  if (r.restoreLast) {
    if (qwin::WriteFileAtomic(sSettingsPath, last.data(), last.size(), false)) {
      add(sSettingsPath + " was " + kWhat[static_cast<int>(fileKind)] + ": its last copy took its place");
    } else {
      add(sSettingsPath + " could not be replaced by its last copy");
      r.restoreLast = false;
      r.tellPlayer = true;
    }
  } else if (r.tellPlayer) {
    add(sSettingsPath + (fileKind == SettingsFileKind::kDamaged
                             ? " is damaged and has no sound last copy; it is read as it is"
                             : " has no sound last copy; the profiles start afresh"));
  }
  if (pNote) *pNote = note;
  return r;
}

void InstallSettingsLastCopyGuard(const std::string& sSettingsPath) {
  qwin::SetLastCopyGuard([sSettingsPath](const std::string& sTarget) {
    if (sTarget != sSettingsPath) return true;
    std::string text, last;
    const SettingsFileKind kind = LookAtSettingsFile(sTarget, text);
    if (kind == SettingsFileKind::kSound) return true;
    if (LookAtSettingsFile(qwin::LastGoodCopyPath(sTarget), last) != SettingsFileKind::kSound) return true;
    if (kind == SettingsFileKind::kDamaged) KeepDamaged(sSettingsPath, text);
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
