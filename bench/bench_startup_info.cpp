// bench-deps: shell
// What a loose startup.qxf in the working folder adds to the start: the file
// read and parsed and the start-up keys looked up, as WinMain does it. The
// files are about 2.7 MB: 200,000 one-key blocks of as many types, 200,000
// blocks of one type, and one block of 200,000 keys; and 100,000 texts
// (blocks of one type told apart by their id) read, then 1,000 of them looked up.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/entry/WinMain.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

namespace {

std::string Folder() {
  static const std::string f = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tess_bench_startup_XXXXXX").string();
    return std::string(mkdtemp(tmpl.data()) ? tmpl : "/tmp") + "/";
  }();
  return f;
}

enum Shape { kManyTypes, kOneType, kOneBlock, kTexts };

std::string MakeFile(Shape shape) {
  std::string text = "[STARTUP]\nnowindowmenu=false\n";
  for (int i = 0; i < 200000; ++i) {
    char line[64];
    if (shape == kManyTypes)
      std::snprintf(line, sizeof line, "[T%06i]\nk=1\n", i);
    else if (shape == kOneType)
      std::snprintf(line, sizeof line, "[B]\nk%06i=1\n", i);
    else if (shape == kOneBlock)
      std::snprintf(line, sizeof line, "key%06i=12\n", i);
    else if (i < 100000)
      std::snprintf(line, sizeof line, "[string]\nid=S%06i\nval=x\n", i);
    else
      line[0] = 0;
    text += line;
  }
  if (shape == kOneBlock) text = "[Keys]\n" + text;
  const std::string path = Folder() + "startup" + std::to_string(shape) + ".qxf";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

void BM_LooseStartupInfo(benchmark::State& state, Shape shape) {
  const std::string path = MakeFile(shape);
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(Folder());
  std::filesystem::copy_file(path, "startup.qxf", std::filesystem::copy_options::overwrite_existing);
  for (auto _ : state) {
    CQorInfo info;
    benchmark::DoNotOptimize(LoadStartupInfo(info, nullptr));
    bool bNoMenu = false;
    char sub[256] = "Tessarine";
    ApplyStartupInfo(info, bNoMenu, sub, sizeof sub);
    benchmark::DoNotOptimize(info.GetString("T199999", "k", ""));
    if (shape == kTexts)
      for (int i = 0; i < 1000; ++i)
        benchmark::DoNotOptimize(info.GetString("string", "id", ("S" + std::to_string(i * 97)).c_str(), "val", ""));
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size("startup.qxf"));
  std::filesystem::current_path(old);
}

BENCHMARK_CAPTURE(BM_LooseStartupInfo, blocks_of_200000_types_2_7MB, kManyTypes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LooseStartupInfo, blocks_200000_of_one_type, kOneType)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LooseStartupInfo, one_block_of_200000_keys, kOneBlock)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LooseStartupInfo, texts_100000_then_1000_looked_up, kTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
