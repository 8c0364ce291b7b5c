// bench-deps: shell
// A start and an exit of the settings file as the game does them (options,
// profiles and their one write): with a normal file of three profiles, with
// one grown to 900 kB (read through the index), and with one of 13.8 MB, which
// no game writes (refused as a whole and left as it is).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/profile.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/settings/Options.h"
#include "shell/users/UserList.h"
#include "tests/support/TestHosts.h"

namespace {

std::string Folder() {
  static const std::string f = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tess_bench_settings_XXXXXX").string();
    std::string dir = mkdtemp(tmpl.data()) ? tmpl : "/tmp";
    setenv("TESSARINE_DATA_HOME", dir.c_str(), 1);
    SetDataFolder(dir + "/");
    return dir + "/";
  }();
  return f;
}

void StartAndExit(const std::string& path) {
  OptionsBuildParams build;
  CFixedMemoryOptions options;
  HostGuard<COptionsHost> optionsGuard(GetOptionsHost, SetOptionsHost, &options);
  GameOptions opt;
  {
    qwin::ProfileWriteBatch start(path);
    LoadOptions(path, build, opt);
  }
  TestUserNames names("bench");
  CUserList users;
  users.Load(path.c_str());
  users.EnsureCurrentUser();
  qwin::ProfileWriteBatch exit(path);
  SaveOptions(path, build, opt, OptionsLiveState{});
  users.StoreCurrentUser();
  users.Save(path.c_str(), users.GetCurrentUser().m_sGuid.c_str());
}

// A normal file (three profiles after one exit), then filler lines up to nBytes.
std::string MakeFile(const char* sName, size_t nBytes) {
  const std::string path = Folder() + sName;
  std::remove(path.c_str());
  {
    CUserList users;
    for (const char* n : {"Ann", "Bob", "Cy"}) users.AddUser(n, false);
    users.Save(path.c_str(), users.GetUser(0)->m_sGuid.c_str());
  }
  StartAndExit(path);
  std::string text;
  qwin::ReadWholeFile(path, text);
  for (int i = 0; text.size() < nBytes; ++i)
    text += "[Extra" + std::to_string(i % 997) + "]\r\nKey" + std::to_string(i) + "=some value\r\n";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

void BM_StartAndExit(benchmark::State& state, const char* sName, size_t nBytes) {
  const std::string path = MakeFile(sName, nBytes);
  for (auto _ : state) StartAndExit(path);
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

BENCHMARK_CAPTURE(BM_StartAndExit, normal, "normal.ini", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartAndExit, grown_900kB, "grown.ini", 900000u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartAndExit, huge_13_8MB, "huge.ini", 13800000u)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
