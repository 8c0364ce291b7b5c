// Same sources, same bytes: every generated item made a second time, and the
// staging folder packed a second time, must equal what the build made.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"
#include "tools/imagegen/SetSpec.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

class Reproducible : public ::testing::Test {
 protected:
  bool Run(const std::string& cmd) { return std::system((cmd + " > /dev/null 2>&1").c_str()) == 0; }
  fs::path Tool(const char* name) const { return fs::path(TESS_BINARY_DIR) / "tools" / name; }
  // The staged copy of an archive path.
  fs::path Staged(const fs::path& rel) const { return stage / rel; }
  static unsigned Workers() { return std::max(1u, std::min(8u, std::thread::hardware_concurrency())); }

  // Each item is made apart from the others, a few at once, in a folder of its own.
  using Job = std::function<void()>;
  static void RunJobs(const std::vector<Job>& jobs) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < Workers(); ++w)
      threads.emplace_back([&] {
        for (size_t i = next++; i < jobs.size(); i = next++) jobs[i]();
      });
    for (std::thread& t : threads) t.join();
  }

  // One line of an imagegen batch: the step's words.
  static std::string Step(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : "\t") + w;
    return line;
  }
  // imagegen's steps as the build runs them, one a line, split among a few
  // runs side by side (one run takes many steps: a new process for each
  // costs more than most steps).
  void RunSteps(const std::vector<std::string>& steps) {
    const unsigned workers = Workers();
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
      const fs::path list = work / ("steps-" + std::to_string(m_nLists++) + ".txt");
      {
        std::ofstream out(list);
        for (size_t i = w; i < steps.size(); i += workers) out << steps[i] << '\n';
      }
      threads.emplace_back([this, list] { Run(Q(Tool("imagegen")) + " batch " + Q(list)); });
    }
    for (std::thread& t : threads) t.join();
  }
  // The SVG rasterised as the build does it (a missing picture tells a failure).
  Job Rasterise(const fs::path& svg, const fs::path& png) {
    return [this, svg, png] { Run(std::string(TESS_RSVG_CONVERT) + " -o " + Q(png) + " " + Q(svg)); };
  }
  // An item's folder of its own.
  fs::path ItemFolder(size_t n) {
    const fs::path dir = work / ("i" + std::to_string(n));
    fs::create_directories(dir);
    return dir;
  }

  TempDir tmp{false};
  fs::path work = tmp.Path();
  int m_nLists = 0;
  const fs::path stage = fs::path(TESS_BINARY_DIR) / "assets/stage/MAIN";
  const fs::path src = fs::path(TESS_SOURCE_DIR) / "assets/src/MAIN";
  const fs::path recipes = fs::path(TESS_SOURCE_DIR) / "assets/recipes/MAIN";
  const fs::path palette = fs::path(TESS_SOURCE_DIR) / "assets/PALETTE.md";
};

TEST_F(Reproducible, ImageSetsDrawTheSameBytes) {
  // Each frame as the build draws it: its SVG (and a captioned frame's script),
  // rasterised, finished.
  struct Frame {
    fs::path dir, staged;
    std::string script;  // a captioned frame's staged script, else empty
  };
  std::vector<Frame> frames;
  std::vector<std::string> svgSteps, pngSteps;
  std::vector<Job> rasterise;
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    if (e.path().extension() != ".set") continue;
    imagegen::SetSpec spec;
    std::string error;
    ASSERT_TRUE(imagegen::ParseSetSpec(ReadAll(e.path()), &spec, &error)) << e.path() << ": " << error;
    const fs::path rel = fs::relative(e.path(), src);
    const bool hard = spec.params.count("edges") && spec.params.at("edges") == "hard";
    const bool captioned = spec.params.count("caption") > 0;
    const std::string hot = spec.params.count("hotspot") ? spec.params.at("hotspot") : "";
    const std::string set = Upper((rel.parent_path() / rel.stem()).string());
    for (const imagegen::FrameSpec& f : spec.frames) {
      // A captioned frame: its picture without the caption under BASES, and its script.
      const std::string item = Upper(f.sItem), base = "BASES/" + set + "/" + item + ".PNG";
      const fs::path dir = ItemFolder(frames.size());
      frames.push_back(
          {dir, Staged(captioned ? base : set + "/" + item + ".PNG"), captioned ? (set + "/" + item + ".QXM") : ""});
      svgSteps.push_back(Step({"frame", palette, e.path(), f.sItem, dir / "f.svg"}));
      if (captioned) svgSteps.push_back(Step({"qxm", palette, e.path(), f.sItem, base, dir / "f.QXM"}));
      rasterise.push_back(Rasterise(dir / "f.svg", dir / "f.png"));
      std::vector<std::string> png = {"png", dir / "f.png", dir / "f.PNG"};
      if (hard) png.push_back("hard");
      if (!hot.empty()) {
        png.push_back("hotspot");
        std::istringstream words(hot);
        for (std::string w; words >> w;) png.push_back(w);
      }
      pngSteps.push_back(Step(png));
    }
  }
  RunSteps(svgSteps);
  RunJobs(rasterise);
  RunSteps(pngSteps);
  for (const Frame& f : frames) {
    EXPECT_TRUE(fs::exists(f.dir / "f.PNG")) << f.staged << " was not drawn again";
    EXPECT_TRUE(ReadAll(f.dir / "f.PNG") == ReadAll(f.staged)) << f.staged;
    if (f.script.empty()) continue;
    EXPECT_TRUE(fs::exists(f.dir / "f.QXM")) << f.script;
    EXPECT_EQ(ReadAll(f.dir / "f.QXM"), ReadAll(Staged(f.script)));
    EXPECT_FALSE(fs::exists(Staged(fs::path(f.script).replace_extension(".PNG"))))
        << "a captioned frame is a script only";
  }
  EXPECT_GT(frames.size(), 80u);
}

TEST_F(Reproducible, PicturesSoundsAndAnimationsMakeTheSameBytes) {
  // Pictures: palette colours put in, rasterised, finished.
  struct Made {
    fs::path out, staged;
  };
  std::vector<Made> made;
  std::vector<std::string> substSteps, finishSteps;
  std::vector<Job> jobs;
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    if (e.path().extension() != ".svg") continue;
    const fs::path rel = fs::relative(e.path(), src);
    std::string stem = Upper(rel.stem().string());
    const bool jpg = stem.size() > 4 && stem.substr(stem.size() - 4) == ".JPG";
    if (jpg) stem.resize(stem.size() - 4);
    const fs::path dir = ItemFolder(made.size());
    made.push_back({dir / "p.out", Staged(Upper(rel.parent_path().string()) + "/" + stem + (jpg ? ".JPG" : ".PNG"))});
    substSteps.push_back(Step({"subst", palette, e.path(), dir / "p.svg"}));
    jobs.push_back(Rasterise(dir / "p.svg", dir / "p.png"));
    finishSteps.push_back(Step({jpg ? "jpg" : "png", dir / "p.png", dir / "p.out"}));
  }
  const size_t pictures = made.size();
  // Sounds and animations, each by its own tool.
  for (const auto& e : fs::recursive_directory_iterator(recipes)) {
    const std::string name = e.path().filename().string();
    const bool tone = e.path().extension() == ".tone";
    const bool ani = name.size() > 8 && name.substr(name.size() - 8) == ".ani.txt";
    if (!tone && !ani) continue;
    const fs::path rel = fs::relative(e.path(), recipes);
    const std::string stem = name.substr(0, name.size() - (tone ? 5 : 8));
    const fs::path out = ItemFolder(made.size()) / "s.out";
    made.push_back({out, Staged(rel.parent_path() / (stem + (tone ? ".OGG" : ".ANI")))});
    jobs.push_back([this, path = e.path(), out, tone] {
      EXPECT_TRUE(Run(Q(Tool(tone ? "oggtone" : "anic")) + " " + Q(path) + " " + Q(out))) << path;
    });
  }
  RunSteps(substSteps);
  RunJobs(jobs);
  RunSteps(finishSteps);
  for (const Made& m : made) {
    EXPECT_TRUE(fs::exists(m.out)) << m.staged << " was not made again";
    EXPECT_TRUE(ReadAll(m.out) == ReadAll(m.staged)) << m.staged;
  }
  EXPECT_GT(pictures, 40u);
  EXPECT_GT(made.size(), 55u);
}

TEST_F(Reproducible, ArchivePacksTheSameBytes) {
  const fs::path out = work / "MAIN.rez";
  ASSERT_TRUE(Run("SOURCE_DATE_EPOCH=0 " + Q(Tool("rezpack")) + " " + Q(out) + " " + Q(stage) + " MAIN"));
  const std::string again = ReadAll(out), built = ReadAll(fs::path(TESS_BINARY_DIR) / "assets/MAIN.rez");
  EXPECT_GT(built.size(), 100000u);
  EXPECT_TRUE(again == built) << "MAIN.rez differs when packed again";
}

}  // namespace
