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

  // Draws one frame again as the build does: SVG, rasterised, finished; in dir.
  std::string DrawFrame(const fs::path& dir, const fs::path& spec, const std::string& item, bool hard,
                        const std::string& hot) {
    const fs::path svg = dir / "f.svg", png = dir / "f.png", out = dir / "f.PNG";
    if (!Run(Q(Tool("imagegen")) + " frame " + Q(palette) + " " + Q(spec) + " " + item + " " + Q(svg)) ||
        !Run(std::string(TESS_RSVG_CONVERT) + " -o " + Q(png) + " " + Q(svg)) ||
        !Run(Q(Tool("imagegen")) + " png " + Q(png) + " " + Q(out) + (hard ? " hard" : "") +
             (hot.empty() ? "" : " hotspot " + hot)))
      return "failed";
    return ReadAll(out);
  }

  // Each item is made apart from the others: a few at once, each worker in a
  // folder of its own.
  using Job = std::function<void(const fs::path& dir)>;
  void RunJobs(const std::vector<Job>& jobs) {
    const unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
      const fs::path dir = work / ("w" + std::to_string(w));
      fs::create_directories(dir);
      threads.emplace_back([&, dir] {
        for (size_t i = next++; i < jobs.size(); i = next++) jobs[i](dir);
      });
    }
    for (std::thread& t : threads) t.join();
  }

  TempDir tmp{false};
  fs::path work = tmp.Path();
  const fs::path stage = fs::path(TESS_BINARY_DIR) / "assets/stage/MAIN";
  const fs::path src = fs::path(TESS_SOURCE_DIR) / "assets/src/MAIN";
  const fs::path recipes = fs::path(TESS_SOURCE_DIR) / "assets/recipes/MAIN";
  const fs::path palette = fs::path(TESS_SOURCE_DIR) / "assets/PALETTE.md";
};

TEST_F(Reproducible, ImageSetsDrawTheSameBytes) {
  std::vector<Job> jobs;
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
      jobs.push_back([this, path = e.path(), hard, hot, captioned, set, sItem = f.sItem](const fs::path& dir) {
        // A captioned frame: its picture without the caption under BASES, and its script.
        const std::string item = Upper(sItem), base = "BASES/" + set + "/" + item + ".PNG";
        const fs::path staged = Staged(captioned ? base : set + "/" + item + ".PNG");
        EXPECT_TRUE(DrawFrame(dir, path, sItem, hard, hot) == ReadAll(staged)) << staged;
        if (!captioned) return;
        const fs::path script = dir / "f.QXM";
        const bool made = Run(Q(Tool("imagegen")) + " qxm " + Q(palette) + " " + Q(path) + " " + sItem + " " + base +
                              " " + Q(script));
        EXPECT_TRUE(made) << script;
        if (made) {
          EXPECT_EQ(ReadAll(script), ReadAll(Staged(set + "/" + item + ".QXM")));
        }
        EXPECT_FALSE(fs::exists(Staged(set + "/" + item + ".PNG"))) << "a captioned frame is a script only";
      });
    }
  }
  RunJobs(jobs);
  EXPECT_GT(jobs.size(), 80u);
}

TEST_F(Reproducible, PicturesSoundsAndAnimationsMakeTheSameBytes) {
  std::vector<Job> jobs;
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    if (e.path().extension() != ".svg") continue;
    jobs.push_back([this, path = e.path()](const fs::path& dir) {
      const fs::path rel = fs::relative(path, src);
      std::string stem = Upper(rel.stem().string());
      const bool jpg = stem.size() > 4 && stem.substr(stem.size() - 4) == ".JPG";
      if (jpg) stem.resize(stem.size() - 4);
      const fs::path svg = dir / "p.svg", png = dir / "p.png", out = dir / "p.out";
      const bool made = Run(Q(Tool("imagegen")) + " subst " + Q(palette) + " " + Q(path) + " " + Q(svg)) &&
                        Run(std::string(TESS_RSVG_CONVERT) + " -o " + Q(png) + " " + Q(svg)) &&
                        Run(Q(Tool("imagegen")) + (jpg ? " jpg " : " png ") + Q(png) + " " + Q(out));
      EXPECT_TRUE(made) << path;
      const fs::path staged = Staged(Upper(rel.parent_path().string()) + "/" + stem + (jpg ? ".JPG" : ".PNG"));
      if (made) {
        EXPECT_TRUE(ReadAll(out) == ReadAll(staged)) << staged;
      }
    });
  }
  for (const auto& e : fs::recursive_directory_iterator(recipes)) {
    const std::string name = e.path().filename().string();
    const bool tone = e.path().extension() == ".tone";
    const bool ani = name.size() > 8 && name.substr(name.size() - 8) == ".ani.txt";
    if (!tone && !ani) continue;
    jobs.push_back([this, path = e.path(), name, tone](const fs::path& dir) {
      const fs::path rel = fs::relative(path, recipes);
      const std::string stem = name.substr(0, name.size() - (tone ? 5 : 8));
      const fs::path out = dir / "s.out";
      const bool made = Run(Q(Tool(tone ? "oggtone" : "anic")) + " " + Q(path) + " " + Q(out));
      EXPECT_TRUE(made) << path;
      const fs::path staged = Staged(rel.parent_path() / (stem + (tone ? ".OGG" : ".ANI")));
      if (made) {
        EXPECT_TRUE(ReadAll(out) == ReadAll(staged)) << staged;
      }
    });
  }
  RunJobs(jobs);
  EXPECT_GT(jobs.size(), 55u);
}

TEST_F(Reproducible, ArchivePacksTheSameBytes) {
  const fs::path out = work / "MAIN.rez";
  ASSERT_TRUE(Run("SOURCE_DATE_EPOCH=0 " + Q(Tool("rezpack")) + " " + Q(out) + " " + Q(stage) + " MAIN"));
  const std::string again = ReadAll(out), built = ReadAll(fs::path(TESS_BINARY_DIR) / "assets/MAIN.rez");
  EXPECT_GT(built.size(), 100000u);
  EXPECT_TRUE(again == built) << "MAIN.rez differs when packed again";
}

}  // namespace
