// What the game reads before and at its start: the start-up info file (the
// window menu switch and the data folder's name), the build parameters of the
// info files with their overrides and the version text made from them, the
// named hosts, and the advanced start-up options of the settings file (in
// memory), which must read back as they were written.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/core/profile.h"
#include "shell/entry/StartupOptions.h"
#include "shell/entry/WinMain.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/NamedHosts.h"
#include "shell/gameutil/GameUtil.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

namespace {
const std::string kPath = "/nonexistent/tess_fuzz_startup/Tessarine.ini";

bool Same(const AdvancedOptions& a, const AdvancedOptions& b) {
  return a.bFullScreen == b.bFullScreen && a.bDisableOptiBlits == b.bDisableOptiBlits &&
         a.bFullScreen32Bit == b.bFullScreen32Bit && a.bDisableAllAudio == b.bDisableAllAudio &&
         a.bDisableLowMemDS == b.bDisableLowMemDS && a.bDisableFreqControl == b.bDisableFreqControl &&
         a.bForceAudioDS == b.bForceAudioDS && a.bEnableSleep == b.bEnableSleep && a.bEnableLogging == b.bEnableLogging;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize > 256 * 1024) return 0;
  CQorInfo info;
  info.LoadFromBuffer(pData, static_cast<int>(nSize));
  bool bNoMenu = false;
  char sub[256] = "Quorvane";
  ApplyStartupInfo(info, bNoMenu, sub, sizeof sub);
  if (std::strlen(sub) > 254) __builtin_trap();
  // The folder name never leaves the data home.
  const std::string safe = SanitizeDataSubName(sub);
  if (safe.empty() || safe == "." || safe == ".." || safe.find('/') != std::string::npos || safe.size() > 254)
    __builtin_trap();
  BuildParams build;
  ReadBuildParams(info, nSize && (pData[0] & 1), build);
  for (const std::string* s : {&build.sMoreGamesUrl, &build.sEmailServer, &build.sEmailFile, &build.sEmailPostString,
                               &build.sRegistryFolder, &build.sVersionSuffix, &build.sChannelId, &build.sSurveyLink,
                               &build.sPartnerVersionSuffix, &build.sLocalizeVersionSuffix})
    if (s->size() > kMaxBuildText) __builtin_trap();
  if (MakeVersionString(build).compare(0, 4, "v1.3") != 0) __builtin_trap();
  GetNamedHosts(info, build, {});
  // The same bytes as the settings file: the advanced options read back as written.
  qwin::ProfileWriteBatch batch(kPath, std::string(reinterpret_cast<const char*>(pData), nSize));
  AdvancedOptions opts;
  LoadAdvancedOptions(opts, kPath);
  SaveAdvancedOptions(opts, kPath);
  AdvancedOptions back;
  LoadAdvancedOptions(back, kPath);
  if (nSize <= qwin::kMaxProfileFileSize && batch.PendingText().size() <= qwin::kMaxProfileFileSize &&
      !Same(opts, back))
    __builtin_trap();
  batch.Discard();
  return 0;
}
