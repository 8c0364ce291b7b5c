// bench-deps: shell
// What a loose startup.qxf in the working folder adds to the start: the file
// read and parsed and the start-up keys looked up, as WinMain does it. The
// files are about 2.7 MB: 200,000 one-key blocks of as many types, 200,000
// blocks of one type, and one block of 200,000 keys; and 100,000 texts
// (blocks of one type told apart by their id) read, then 1,000 of them looked up.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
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

// Runs this program again to load one file (none for "") and answers its
// peak resident memory in KB (VmHWM, which a new program starts afresh), 0
// when it could not run.
double PeakLoadKb(const std::string& file) {
  char exe[4096] = {};
  if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return 0;
  const std::string cmd = "'" + std::string(exe) + "' --load-once '" + file + "'";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  double kb = 0;
  if (std::fscanf(p, "%lf", &kb) != 1) kb = 0;
  return pclose(p) == 0 ? kb : 0;
}

// The peak resident memory of this process so far, in KB.
double OwnPeakKb() {
  double kb = 0;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmHWM: %lf", &kb) == 1) break;
    std::fclose(f);
  }
  return kb;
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
  const double fileBytes = static_cast<double>(std::filesystem::file_size("startup.qxf"));
  state.counters["file_bytes"] = fileBytes;
  // What the loaded file holds on the heap, and the most in use while it is
  // read and parsed, each as a multiple of the file's size.
  {
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    CQorInfo info;
    LoadStartupInfo(info, nullptr);
    state.counters["held_per_file_byte"] = double(mallinfo2().uordblks - before) / fileBytes;
  }
  // The peak: the most resident memory of a fresh process that loads the
  // file, above that of one that loads an empty file.
  const double peak = PeakLoadKb("startup.qxf"), base = PeakLoadKb("");
  if (peak > 0 && base > 0) state.counters["peak_per_file_byte"] = std::max(0.0, peak - base) * 1024.0 / fileBytes;
  std::filesystem::current_path(old);
}

BENCHMARK_CAPTURE(BM_LooseStartupInfo, blocks_of_200000_types_2_7MB, kManyTypes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LooseStartupInfo, blocks_200000_of_one_type, kOneType)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LooseStartupInfo, one_block_of_200000_keys, kOneBlock)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LooseStartupInfo, texts_100000_then_1000_looked_up, kTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--load-once") {
    CQorInfo info;
    if (*argv[2]) info.Load(argv[2]);
    std::printf("%.0f\n", OwnPeakKb());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
