// bench-deps: zuv_qxm
// QXM scripts as a loose or damaged file could hold them: every seed of the
// script fuzzer (among them a text whose font starts far too big for its
// rect) run over the fuzzer's own archive and text system. Each must take
// well under 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/imagekit/QorImage.h"
#include "tests/fuzz/QxmFixture.h"
#include "zuv32/libs/Qxm/Qxm.h"

namespace {

const std::filesystem::path kSeeds = std::filesystem::path(TESS_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "fuzz_qxm";

void BM_QxmSeed(benchmark::State& state, std::string path) {
  static qxmfuzz::QxmFixture* fix = new qxmfuzz::QxmFixture;
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    CQorImage target;
    benchmark::DoNotOptimize(RunQxmScript(&fix->files, script.data(), (int)script.size(), &target, 8, 24, &fix->text));
  }
  state.counters["script_bytes"] = static_cast<double>(script.size());
}

const bool kRegistered = [] {
  std::vector<std::filesystem::path> seeds;
  if (std::filesystem::is_directory(kSeeds))
    for (const auto& e : std::filesystem::directory_iterator(kSeeds)) seeds.push_back(e.path());
  std::sort(seeds.begin(), seeds.end());
  for (const auto& p : seeds)
    benchmark::RegisterBenchmark(("BM_QxmSeed/" + p.filename().string()).c_str(), BM_QxmSeed, p.string())
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
