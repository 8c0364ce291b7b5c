// bench-deps: zuv_qxm
// QXM scripts as a loose or damaged file could hold them: every seed of the
// script fuzzer (among them a text whose font starts far too big for its
// rect) run once each, over the fuzzer's small archive and a text system
// that fits fonts to their rects. Each must take well under 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/imagekit/QorImage.h"
#include "tests/support/RezBuilder.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Qxm/Qxm.h"
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Rez/RezMgr.h"

namespace {

const std::filesystem::path kSeeds = std::filesystem::path(TESS_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "fuzz_qxm";

uint32_t TypeOf(const char* ext) {
  uint32_t t = 0;
  CRezMgr::ExtensionToType(ext, 3, &t);
  return t;
}

std::string Tga(int w, int h) {
  std::string s(18, '\0');
  s[2] = 2;
  s[12] = char(w);
  s[14] = char(h);
  s[16] = 24;
  for (int i = 0; i < w * h * 3; ++i) s.push_back(char(i * 7));
  return s;
}

struct Fixture {
  std::string bytes;
  CRezMgr rez;
  CRezFileSource files;
  CQorInfo info;
  CQorText text;
  Fixture() {
    RezBuilder::Dir img{"IMG", {{"A", TypeOf("TGA"), Tga(4, 3)}, {"B", TypeOf("TGA"), Tga(4, 3)}}, {}};
    bytes = RezBuilder().Build(RezBuilder::Dir{"", {}, {img}});
    rez.OpenMemory(bytes.data(), bytes.size());
    files.SetMgr(&rez);
    const std::string infoText =
        "[text_defaults]\nscale_font_to_fit_rect_enabled=true\nscale_font_to_fit_rect_min_font_size=200\n"
        "[text]\nid=T1\nval=Hello there\n[text]\nid=T2\nval=Fit me\n";
    info.LoadFromBuffer(infoText.data(), (int)infoText.size());
    text.Init(&info, &files, nullptr, false);
    text.SetDefaultFont(text.LoadFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "Sans", false,
                                      0, true, 0, 1700));
  }
};

void BM_QxmSeed(benchmark::State& state, std::string path) {
  static Fixture* fix = new Fixture;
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
