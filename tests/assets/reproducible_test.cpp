// Same sources, same bytes: every generated item made a second time, and the
// staging folder packed a second time, must equal what the build made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

  // Draws one frame again as the build does: SVG, rasterised, finished.
  std::string DrawFrame(const fs::path& spec, const std::string& item, bool hard, const std::string& hot) {
    const fs::path svg = work / "f.svg", png = work / "f.png", out = work / "f.PNG";
    if (!Run(Q(Tool("imagegen")) + " frame " + Q(palette) + " " + Q(spec) + " " + item + " " + Q(svg)) ||
        !Run(std::string(TESS_RSVG_CONVERT) + " -o " + Q(png) + " " + Q(svg)) ||
        !Run(Q(Tool("imagegen")) + " png " + Q(png) + " " + Q(out) + (hard ? " hard" : "") +
             (hot.empty() ? "" : " hotspot " + hot)))
      return "failed";
    return ReadAll(out);
  }

  TempDir tmp{false};
  fs::path work = tmp.Path();
  const fs::path stage = fs::path(TESS_BINARY_DIR) / "assets/stage/MAIN";
  const fs::path src = fs::path(TESS_SOURCE_DIR) / "assets/src/MAIN";
  const fs::path recipes = fs::path(TESS_SOURCE_DIR) / "assets/recipes/MAIN";
  const fs::path palette = fs::path(TESS_SOURCE_DIR) / "assets/PALETTE.md";
};

TEST_F(Reproducible, ImageSetsDrawTheSameBytes) {
  int frames = 0;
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
      const fs::path staged = Staged(captioned ? base : set + "/" + item + ".PNG");
      EXPECT_TRUE(DrawFrame(e.path(), f.sItem, hard, hot) == ReadAll(staged)) << staged;
      if (captioned) {
        const fs::path script = work / "f.QXM";
        ASSERT_TRUE(Run(Q(Tool("imagegen")) + " qxm " + Q(palette) + " " + Q(e.path()) + " " + f.sItem + " " + base +
                        " " + Q(script)));
        EXPECT_EQ(ReadAll(script), ReadAll(Staged(set + "/" + item + ".QXM")));
        EXPECT_FALSE(fs::exists(Staged(set + "/" + item + ".PNG"))) << "a captioned frame is a script only";
      }
      ++frames;
    }
  }
  EXPECT_GT(frames, 80);
}

TEST_F(Reproducible, PicturesSoundsAndAnimationsMakeTheSameBytes) {
  int made = 0;
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    if (e.path().extension() != ".svg") continue;
    const fs::path rel = fs::relative(e.path(), src);
    std::string stem = Upper(rel.stem().string());
    const bool jpg = stem.size() > 4 && stem.substr(stem.size() - 4) == ".JPG";
    if (jpg) stem.resize(stem.size() - 4);
    const fs::path svg = work / "p.svg", png = work / "p.png", out = work / "p.out";
    ASSERT_TRUE(Run(Q(Tool("imagegen")) + " subst " + Q(palette) + " " + Q(e.path()) + " " + Q(svg)));
    ASSERT_TRUE(Run(std::string(TESS_RSVG_CONVERT) + " -o " + Q(png) + " " + Q(svg)));
    ASSERT_TRUE(Run(Q(Tool("imagegen")) + (jpg ? " jpg " : " png ") + Q(png) + " " + Q(out)));
    const fs::path staged = Staged(Upper(rel.parent_path().string()) + "/" + stem + (jpg ? ".JPG" : ".PNG"));
    EXPECT_TRUE(ReadAll(out) == ReadAll(staged)) << staged;
    ++made;
  }
  for (const auto& e : fs::recursive_directory_iterator(recipes)) {
    const std::string name = e.path().filename().string();
    const bool tone = e.path().extension() == ".tone";
    const bool ani = name.size() > 8 && name.substr(name.size() - 8) == ".ani.txt";
    if (!tone && !ani) continue;
    const fs::path rel = fs::relative(e.path(), recipes);
    const std::string stem = name.substr(0, name.size() - (tone ? 5 : 8));
    const fs::path out = work / "s.out";
    ASSERT_TRUE(Run(Q(Tool(tone ? "oggtone" : "anic")) + " " + Q(e.path()) + " " + Q(out)));
    const fs::path staged = Staged(rel.parent_path() / (stem + (tone ? ".OGG" : ".ANI")));
    EXPECT_TRUE(ReadAll(out) == ReadAll(staged)) << staged;
    ++made;
  }
  EXPECT_GT(made, 55);
}

TEST_F(Reproducible, ArchivePacksTheSameBytes) {
  const fs::path out = work / "MAIN.rez";
  ASSERT_TRUE(Run("SOURCE_DATE_EPOCH=0 " + Q(Tool("rezpack")) + " " + Q(out) + " " + Q(stage) + " MAIN"));
  const std::string again = ReadAll(out), built = ReadAll(fs::path(TESS_BINARY_DIR) / "assets/MAIN.rez");
  EXPECT_GT(built.size(), 100000u);
  EXPECT_TRUE(again == built) << "MAIN.rez differs when packed again";
}

}  // namespace
