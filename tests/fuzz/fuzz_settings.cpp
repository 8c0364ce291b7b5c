// The settings file, parsed in memory: any bytes must give defaults or values
// in range, profiles must never name a save file outside the data folder, and
// what the exit writes must read back with the same profiles. Links shell.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/profile.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/settings/Options.h"
#include "shell/users/UserList.h"
#include "tests/support/TestHosts.h"

namespace {
const std::string kFolder = "/nonexistent/tess_fuzz_settings/";
const std::string kPath = kFolder + "Tessarine.ini";

// The profiles' identities, in slot order.
std::string Guids(CUserList& users) {
  std::string s;
  for (int i = 0; i < users.GetCount(); ++i) s += users.GetUser(i)->m_sGuid + "|";
  return s;
}
struct Exit {
  std::string written;  // the settings file the exit writes
  std::string guids;    // the profiles it holds
};

// A start and an exit over the text, in memory.
Exit StartAndExit(const std::string& text, bool bEmail) {
  Exit out;
  qwin::RegistryWriteBatch registry(std::string{});
  qwin::ProfileWriteBatch batch(kPath, text);
  OptionsBuildParams build;
  build.bDoEmailCapture = bEmail;
  CFixedMemoryOptions options;
  HostGuard<COptionsHost> optionsGuard(GetOptionsHost, SetOptionsHost, &options);
  GameOptions opt;
  LoadOptions(kPath, build, opt);
  if (opt.nMusicVolume < 0 || opt.nMusicVolume > 100 || opt.nEffectsVolume < 0 || opt.nEffectsVolume > 100 ||
      opt.nNumRuns < 0 || opt.sAppGuid.size() > 63 || opt.sEmail.size() > 255)
    std::abort();
  TestUserNames names("fuzz");
  CUserList users;
  int n = users.Load(kPath.c_str());
  if (n < 0 || n > CUserList::kMaxUsers) std::abort();
  users.EnsureCurrentUser();
  std::string save;
  for (int mode = 0; mode < 2; ++mode) {
    if (users.GetCurrentUser().GetSaveFileName(save, mode) &&
        (save.compare(0, kFolder.size(), kFolder) != 0 || save.find('/', kFolder.size()) != std::string::npos))
      std::abort();
  }
  // A status is kept as stored, a negative one too, but never above perfect.
  for (int i = 0; i < users.GetCount(); ++i) {
    const CUser* u = users.GetUser(i);
    for (int l = 0; l <= 38; ++l)
      if (u->GetLevelStatus(l) > 3) std::abort();
  }
  OptionsLiveState live;
  SaveOptions(kPath, build, opt, live);
  users.StoreCurrentUser();
  users.Save(kPath.c_str(), users.GetCurrentUser().m_sGuid.c_str());
  out.guids = Guids(users);
  out.written = batch.PendingText();
  batch.Discard();
  registry.Discard();
  return out;
}
}  // namespace

// The address checker's default quarantine of 256 MB hands every run fresh
// pages; a smaller one keeps the parsed files' memory in use.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static const bool s_bInit = [] {
    SetDataFolder(kFolder);
    return true;
  }();
  (void)s_bInit;
  const bool bEmail = nSize && (pData[0] & 1);
  const Exit first = StartAndExit(std::string(reinterpret_cast<const char*>(pData), nSize), bEmail);
  // A file refused as a whole is never rewritten; one grown past the bound is refused at the next start.
  if (nSize > qwin::kMaxProfileFileSize || first.written.size() > qwin::kMaxProfileFileSize) return 0;
  // The next run finds the same profiles. That second start costs as much
  // as the first, so it runs for one written text in four, chosen by the
  // text itself: an input always checks, or never, and the first start,
  // where the reading and writing are, runs for all.
  if (std::hash<std::string_view>{}(first.written) % 4 != 0) return 0;
  qwin::RegistryWriteBatch registry(std::string{});
  qwin::ProfileWriteBatch batch(kPath, first.written);
  TestUserNames names("fuzz");
  CUserList users;
  users.Load(kPath.c_str());
  if (Guids(users) != first.guids) std::abort();
  batch.Discard();
  registry.Discard();
  return 0;
}
