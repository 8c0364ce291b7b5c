// bench-deps: zuv_qxm zuv_qortext zuv_images qwin_imagekit
// The parsers over the inputs that once made them slow or wrong, kept beside
// the project in ../shared/repro: text layout wrapping on characters (600
// characters) and on words (2,400 bytes), a tiny JPEG-2000 code stream that
// names a huge canvas, a QXM script whose text is fitted to its rect, and a
// PNG header with an extreme offset. Every row must stay well under 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/imagekit/QorImage.h"
#include "tests/fuzz/ImageKitHarness.h"
#include "tests/fuzz/QxmFixture.h"
#include "tests/fuzz/TextHarness.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageLoaders.h"
#include "zuv32/libs/Qxm/Qxm.h"

namespace {

const std::filesystem::path kRepro = std::filesystem::path(TESS_SOURCE_DIR) / ".." / "shared" / "repro";

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fuzzers' own runs: their inputs are read as each harness reads them.
void RunText(const std::vector<uint8_t>& d) { benchmark::DoNotOptimize(textfuzz::RunTextInput(d.data(), d.size())); }

void RunImageKit(const std::vector<uint8_t>& d) {
  benchmark::DoNotOptimize(imagekitfuzz::RunImageKitInput(d.data(), d.size()));
}

void RunQxm(const std::vector<uint8_t>& d) {
  static qxmfuzz::QxmFixture* fix = new qxmfuzz::QxmFixture;
  const std::vector<char> script(d.begin(), d.end());
  CQorImage target;
  benchmark::DoNotOptimize(RunQxmScript(&fix->files, script.data(), (int)script.size(), &target, 8, 24, &fix->text));
}

// The header fuzzer's input: a type byte (0 PNG, 1 JPEG), then the file.
void RunImageHeader(const std::vector<uint8_t>& d) {
  if (d.empty()) return;
  static const int kTypes[] = {IMAGE_TYPE_PNG, IMAGE_TYPE_JPG, IMAGE_TYPE_BMP, IMAGE_TYPE_PID};
  ImageHeaderInfo info;
  benchmark::DoNotOptimize(ReadImageHeader(kTypes[d[0] % 4], d.data() + 1, d.size() - 1, &info));
}

struct Row {
  const char* file;
  const char* what;
  void (*run)(const std::vector<uint8_t>&);
};

const Row kRows[] = {
    {"text_600.bin", "text_char_wrap_600", RunText},
    {"slow_fuzz_text.bin", "text_char_wrap_152", RunText},
    {"textwords_2400.bin", "text_word_wrap_2400", RunText},
    {"slow_fuzz_imagekit.bin", "j2k_154_bytes", RunImageKit},
    {"qxm_slow.qxm", "qxm_fit_text", RunQxm},
    {"png_offs_intmin.png", "png_header_offset", RunImageHeader},
};

void BM_Repro(benchmark::State& state, const Row* row, std::vector<uint8_t> data) {
  for (auto _ : state) row->run(data);
  state.counters["input_bytes"] = static_cast<double>(data.size());
}

const bool kRegistered = [] {
  if (!std::filesystem::is_directory(kRepro)) {
    std::printf("No repro folder at %s: the parser rows are skipped\n", kRepro.lexically_normal().c_str());
    return false;
  }
  for (const Row& row : kRows) {
    const std::filesystem::path p = kRepro / row.file;
    if (!std::filesystem::is_regular_file(p)) {
      std::printf("No %s in %s: its row is skipped\n", row.file, kRepro.lexically_normal().c_str());
      continue;
    }
    benchmark::RegisterBenchmark((std::string("BM_Repro/") + row.what + "/" + row.file).c_str(), BM_Repro, &row,
                                 ReadAll(p))
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
