// The start's choice over a settings file and its last good copy: the first
// byte says which of the two are there (and which are unusable), the next two
// where the bytes split into the two texts. The choice must never restore a
// copy that is not sound, never touch a sound file, keep every unusable file
// aside, tell the player whenever profiles are lost, and a sound text must
// load its profiles and be written back sound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/profile.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/settings/Options.h"
#include "shell/users/DataFiles.h"
#include "shell/users/UserList.h"
#include "tests/support/TestHosts.h"

namespace {
const std::string kFolder = "/nonexistent/tess_fuzz_settings_repair/";
const std::string kPath = kFolder + "Tessarine.ini";
using K = SettingsFileKind;
using Keep = SettingsRepair::Keep;

bool Unusable(K k) { return k == K::kDamaged || k == K::kUnusable; }

// 0 missing, 1 the text, 2 something no text can be (a folder, a loop).
K KindOf(int nPresence, const std::string& sText) {
  if (nPresence == 0) return K::kMissing;
  if (nPresence == 2) return K::kUnusable;
  return ClassifySettingsText(sText);
}

// A start and an exit over a sound text, in memory: the same profiles, written sound.
void CheckSoundText(const std::string& sText) {
  qwin::ProfileWriteBatch batch(kPath, sText);
  TestUserNames names("fuzz");
  CUserList users;
  const int n = users.Load(kPath.c_str());
  const std::string count = qwin::ProfileText(sText).Get("Misc", "NumUsers");
  if (n != IniIntValue(count.c_str(), 0)) std::abort();
  users.EnsureCurrentUser();
  users.StoreCurrentUser();
  users.Save(kPath.c_str(), users.GetCurrentUser().m_sGuid.c_str());
  const std::string written = batch.PendingText();
  batch.Discard();
  if (written.size() <= qwin::kMaxProfileFileSize && ClassifySettingsText(written) != K::kSound) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static const bool s_bInit = [] {
    SetDataFolder(kFolder);
    return true;
  }();
  (void)s_bInit;
  if (nSize < 3) return 0;
  const int nFile = (pData[0] & 3) % 3, nLast = ((pData[0] >> 2) & 3) % 3;
  const size_t nSplit = std::min<size_t>(nSize - 3, (size_t(pData[1]) << 8) | pData[2]);
  const std::string file(reinterpret_cast<const char*>(pData) + 3, nSplit);
  const std::string last(reinterpret_cast<const char*>(pData) + 3 + nSplit, nSize - 3 - nSplit);
  const K fileKind = KindOf(nFile, file), lastKind = KindOf(nLast, last);
  const SettingsRepair r = DecideSettingsRepair(fileKind, lastKind);
  // A sound file is used as it is, and so is a first start.
  if (fileKind == K::kSound && !(r == SettingsRepair{})) std::abort();
  if (fileKind == K::kMissing && (lastKind == K::kMissing || lastKind == K::kNoProfiles) && !(r == SettingsRepair{}))
    std::abort();
  // Only a sound copy takes the file's place, and then nothing is lost.
  if (r.restoreLast && (lastKind != K::kSound || r.tellPlayer)) std::abort();
  if (fileKind != K::kSound && lastKind == K::kSound && !r.restoreLast) std::abort();
  // A copy is moved aside only when unusable; a sound one is never touched.
  if (r.keepLast != (fileKind != K::kSound && Unusable(lastKind))) std::abort();
  // Every unusable file is kept; one still read in place is copied, else moved.
  if (Unusable(fileKind) && r.keepFile == Keep::kNo) std::abort();
  if (r.restoreLast && fileKind != K::kMissing && r.keepFile != Keep::kMove) std::abort();
  if (fileKind == K::kUnusable && r.keepFile != Keep::kMove) std::abort();
  if (fileKind == K::kMissing && r.keepFile != Keep::kNo) std::abort();
  // Profiles lost for this run are told.
  if (fileKind != K::kSound && !r.restoreLast && (Unusable(fileKind) || Unusable(lastKind)) && !r.tellPlayer)
    std::abort();
  // The copy's text is checked as the file's when it comes first.
  if (fileKind == K::kSound) CheckSoundText(file);
  return 0;
}
