#include "shell/users/DataFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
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
  auto same = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; };
  for (std::string_view s : {"numusers", "defaultuserguid", "[user"})
    if (std::search(sText.begin(), sText.end(), s.begin(), s.end(), same) != sText.end()) return true;
  return false;
}

// A section header, a key with its value, a comment or blank, and no NUL:
// what an INI writer leaves.
bool IsReadableLine(std::string_view line) {
  if (line.find('\0') != std::string_view::npos) return false;
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line.empty() || line.front() == ';' || (line.front() == '[' && line.back() == ']') ||
         line.find('=') != std::string_view::npos;
}

// Every line readable: no junk in place of a file.
bool LooksWritten(const std::string& sText) {
  size_t pos = 0;
  while (pos < sText.size()) {
    size_t end = sText.find('\n', pos);
    if (end == std::string::npos) end = sText.size();
    if (!IsReadableLine(std::string_view(sText.data() + pos, end - pos))) return false;
    pos = end + 1;
  }
  return true;
}

// The readable lines alone, each ended.
std::string ReadableLines(const std::string& sText) {
  std::string out;
  size_t pos = 0;
  while (pos < sText.size()) {
    size_t end = sText.find('\n', pos);
    if (end == std::string::npos) end = sText.size();
    const std::string_view line(sText.data() + pos, end - pos);
    if (IsReadableLine(line)) out.append(line).append("\n");
    pos = end + 1;
  }
  return out;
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

namespace {
// The text's kind; its parse (when one was needed) in *pParsed.
SettingsFileKind Classify(const std::string& sText, std::unique_ptr<qwin::ProfileText>* pParsed) {
  if (sText.size() > qwin::kMaxProfileFileSize) return SettingsFileKind::kUnusable;
  // Every write ends each of its lines (an empty file was cut), and leaves
  // no line the reader cannot take.
  if (sText.empty() || sText.back() != '\n' || !LooksWritten(sText)) return SettingsFileKind::kDamaged;
  if (!HasProfileTrace(sText)) return SettingsFileKind::kNoProfiles;
  auto parsed = std::make_unique<qwin::ProfileText>(sText);
  const bool sound = CUserList::IsSoundSettingsText(sText, *parsed);
  if (pParsed) *pParsed = std::move(parsed);
  return sound ? SettingsFileKind::kSound : SettingsFileKind::kDamaged;
}

// The kind last found of a file as it then stood: the last copy's guard
// asks again about an unchanged file without reading it.
struct KnownKind {
  std::string path;
  qwin::FileStamp stamp;
  SettingsFileKind kind = SettingsFileKind::kMissing;
};
KnownKind g_KnownKind;

SettingsFileKind LookAt(const std::string& sPath, std::string& sText, bool bKeepParsed) {
  sText.clear();
  switch (qwin::LookAtPath(sPath)) {
    case qwin::PathKind::kNothing: return SettingsFileKind::kMissing;
    case qwin::PathKind::kOther: return SettingsFileKind::kUnusable;
    case qwin::PathKind::kFile: break;
  }
  qwin::FileStamp stamp;
  const bool stamped = qwin::StampOf(sPath, stamp);
  if (!qwin::ReadWholeFileBounded(sPath, qwin::kMaxProfileFileSize, sText)) return SettingsFileKind::kUnusable;
  std::unique_ptr<qwin::ProfileText> parsed;
  const SettingsFileKind kind = Classify(sText, &parsed);
  if (stamped) g_KnownKind = {sPath, stamp, kind};
  // The start's reads take the lines parsed here.
  if (stamped && bKeepParsed && parsed) qwin::KeepParsedFile(sPath, stamp, std::move(*parsed));
  return kind;
}
}  // namespace

SettingsFileKind ClassifySettingsText(const std::string& sText) { return Classify(sText, nullptr); }

SettingsFileKind LookAtSettingsFile(const std::string& sPath, std::string& sText) {
  return LookAt(sPath, sText, false);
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
  r.readAsItIs = file == K::kDamaged;
  if (file == K::kUnusable) r.keepFile = SettingsRepair::Keep::kMove;
  r.tellPlayer = IsUnusable(file) || IsUnusable(last);
  return r;
}

namespace {
// The last good copy lies beside the file a write replaces: through a link,
// beside the link's target.
std::string LastCopyOf(const std::string& sSettingsPath) {
  const std::string real = qwin::WriteTargetOf(sSettingsPath);
  return qwin::LastGoodCopyPath(real.empty() ? sSettingsPath : real);
}

// A link to nothing in a folder that is not there: no write can make its
// target, so the link is moved aside and the file counts as missing.
bool MoveDeadLinkAside(const std::string& sSettingsPath, std::string& note) {
  const std::string real = qwin::WriteTargetOf(sSettingsPath);
  if (real.empty() || real == sSettingsPath || qwin::LookAtPath(sSettingsPath) != qwin::PathKind::kNothing)
    return false;
  const size_t slash = real.find_last_of('/');
  if (qwin::IsFolder(slash == std::string::npos || slash == 0 ? std::string("/") : real.substr(0, slash))) return false;
  const std::string kept = DamagedCopyPath(sSettingsPath);
  const bool ok = qwin::RenamePath(sSettingsPath, kept);
  note += "WARNING - " + sSettingsPath + " is a link to " + real + ", which cannot be made" +
          (ok ? ": the link was kept as " + kept + " and the file starts afresh\n" : ": the link could not be moved\n");
  return ok;
}
}  // namespace

SettingsRepair RecoverDamagedSettings(const std::string& sSettingsPath, std::string* pNote) {
  std::string text, last;
  std::string note;
  auto add = [&](const std::string& s) { note += "WARNING - " + s + "\n"; };
  MoveDeadLinkAside(sSettingsPath, note);
  const std::string lastPath = LastCopyOf(sSettingsPath);
  // A folder in the last copy's place would stop every later copy.
  const bool bFolderAsLast = qwin::IsFolder(lastPath);
  if (bFolderAsLast) {
    const std::string kept = DamagedCopyPath(sSettingsPath);
    add(lastPath + " is a folder" +
        (qwin::RenamePath(lastPath, kept) ? ": moved aside as " + kept : ": it could not be moved"));
  }
  const SettingsFileKind fileKind = LookAt(sSettingsPath, text, true);
  const SettingsFileKind lastKind =
      fileKind == SettingsFileKind::kSound ? SettingsFileKind::kMissing : LookAtSettingsFile(lastPath, last);
  SettingsRepair r = DecideSettingsRepair(fileKind, lastKind);
  // The last copy made again at once from the sound file.
  if (bFolderAsLast && fileKind == SettingsFileKind::kSound && qwin::LookAtPath(lastPath) == qwin::PathKind::kNothing &&
      qwin::WriteFileAtomic(lastPath, text.data(), text.size(), false))
    add(lastPath + " was made again");
  static const char* const kWhat[] = {"missing", "sound", "without profiles", "damaged", "unusable"};
  // Through a link the damaged file is copied, not moved: the link stays
  // and the last copy is written through it.
  if (r.keepFile == SettingsRepair::Keep::kMove && fileKind == SettingsFileKind::kDamaged &&
      qwin::WriteTargetOf(sSettingsPath) != sSettingsPath)
    r.keepFile = SettingsRepair::Keep::kCopy;
  if (r.keepFile != SettingsRepair::Keep::kNo) {
    const std::string kept = DamagedCopyPath(sSettingsPath);
    const bool ok = r.keepFile == SettingsRepair::Keep::kCopy ? KeepDamaged(sSettingsPath, text)
                                                              : qwin::RenamePath(sSettingsPath, kept);
    add(sSettingsPath + " is " + kWhat[static_cast<int>(fileKind)] +
        (ok ? ": kept as " + kept : ": could not be kept"));
    // Read for what it holds; a cut last line is ended and the lines no
    // reader takes go (they are in the kept copy), so the next write is sound.
    if (ok && r.keepFile == SettingsRepair::Keep::kCopy && !r.restoreLast) {
      const std::string readable = ReadableLines(text);
      if (readable != text) qwin::WriteFileAtomic(sSettingsPath, readable.data(), readable.size(), false);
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
    if (sTarget != sSettingsPath && sTarget != qwin::WriteTargetOf(sSettingsPath)) return true;
    // Sound when last looked at, and unchanged since.
    qwin::FileStamp now;
    if (g_KnownKind.kind == SettingsFileKind::kSound && g_KnownKind.path == sTarget && qwin::StampOf(sTarget, now) &&
        now == g_KnownKind.stamp)
      return true;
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

namespace {
bool g_bWriteFailureTold = false;
}

bool WriteFailureTold() { return g_bWriteFailureTold; }
void NoteWriteFailureTold() { g_bWriteFailureTold = true; }
void ResetWriteFailureNotice() { g_bWriteFailureTold = false; }
