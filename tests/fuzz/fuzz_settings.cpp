// The settings file: any bytes must give defaults or values in range, and
// profiles must never name a save file outside the data folder. Links shell.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "shell/gameutil/GameUtil.h"
#include "shell/settings/Options.h"
#include "shell/users/UserList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static const std::string s_Folder = [] {
    std::string f = (std::filesystem::temp_directory_path() / ("tess_fuzz_settings_" + std::to_string(getpid())))
                        .string();
    std::filesystem::create_directories(f);
    SetDataFolder(f);
    return f + "/";
  }();
  const std::string path = s_Folder + "Tessarine.ini";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(pData, 1, nSize, f);
    std::fclose(f);
  }
  OptionsBuildParams build;
  build.bDoEmailCapture = nSize && (pData[0] & 1);
  OptionsHooks hooks;
  hooks.measureMemory = [] { return uint64_t(1) << 30; };
  GameOptions opt;
  LoadOptions(path, build, opt, hooks);
  if (opt.nMusicVolume < 0 || opt.nMusicVolume > 100 || opt.nEffectsVolume < 0 || opt.nEffectsVolume > 100 ||
      opt.nNumRuns < 0 || opt.sAppGuid.size() > 63 || opt.sEmail.size() > 255)
    std::abort();
  CUserList users;
  users.SetPlatformUserNameSource([] { return std::string("fuzz"); });
  int n = users.Load(path.c_str());
  if (n < 0 || n > CUserList::kMaxUsers) std::abort();
  users.EnsureCurrentUser();
  std::string save;
  for (int mode = 0; mode < 2; ++mode) {
    if (users.GetCurrentUser().GetSaveFileName(save, mode) &&
        (save.compare(0, s_Folder.size(), s_Folder) != 0 || save.find('/', s_Folder.size()) != std::string::npos))
      std::abort();
  }
  for (int i = 0; i < n; ++i) {
    const CUser* u = users.GetUser(i);
    for (int l = 0; l <= 38; ++l) {
      int s = u->GetLevelStatus(l);
      if (s < 0 || s > 3) std::abort();
    }
  }
  return 0;
}
