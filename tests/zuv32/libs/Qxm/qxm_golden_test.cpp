// Whole pictures built by a few scripts, compared with the PNGs in golden/.
// TESS_REWRITE_GOLDEN=1 writes the PNGs again from the current results.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/zuv32/libs/Qxm/QxmTestUtil.h"

using qxmtest::QxmTest;

namespace {

// Runs each script of a table through the fixture's archive and text system, turns the image into
// a top-down RGBA picture and compares it with a stored PNG of the same name. In rewrite mode the
// picture is stored instead and nothing is compared. Stored and fresh images pass through the same
// conversion, so row order and a missing alpha channel are treated alike on both sides.
const std::filesystem::path kGoldenDir = std::filesystem::path(TESS_SOURCE_DIR) / "tests/zuv32/libs/Qxm/golden";

struct GoldenCase {
  const char* name;
  const char* script;
};

// Order matters inside the scripts. In "button" the recolour maps 0..255 to 30..90, 80..200 and
// 30..90 in rows 14 to 27, so 40,96,40 becomes about 39,125,39 there, and the edge command for
// 40,96,40 then finds just the upper border. In "panel" 10 x 10 at 4000 and 3000 thousandths gives
// 40 x 30, the size the flip region counts on.
const GoldenCase kCases[] = {
    {"button",
     "QXM 1.0\n"
     "startsize 72 28\n"
     "fill 40 96 40\n"
     "fill 60 140 60 2 2 69 12\n"
     "recolorrange 30 80 30 90 200 90 0 0 0 255 255 255 0 14 71 27\n"
     "setifcolorandonedge 40 96 40 255 0 255\n"
     "setifcolorandonedge 60 140 60 255 0 255\n"
     "createmask\n"
     "setmaskifcolor 0 255 0 255\n"
     "textraw \"Build\" 0 0 71 27 Sans 1024 1024 255 250 220 255 1 1 0 0 0 160\n"},
    {"panel",
     "QXM 1.0\n"
     "startimage IMG/GRID10.PNG\n"
     "resamplepercent 4000 3000 BICUBIC REPEAT\n"
     "rotate 20000 BILINEAR COLOR 30 30 60 true true\n"
     "light 20 10\n"
     "gamma 1400\n"
     "drawtrans IMG/KEY.PNG 2 2 255 0 255\n"
     "flipinregion 20 0 39 14\n"},
    {"masked",
     "QXM 1.0\n"
     "startsize 16 12\n"
     "fill 200 200 255\n"
     "draw IMG/GRID4.PNG 1 1\n"
     "draw IMG/GRID10.PNG 6 1 false 0 0 7 5\n"
     "translate 3 2 0 0 15 11 20 20 20\n"
     "mirrorinregion 0 6 7 11\n"
     "createmask\n"
     "computemaskfromcolor 1 1 1 0 0 0 1 1 1 0 0 0 255 255 255 0 0 7 11\n"
     "setifnotcolor 200 200 255 250 240 0\n"},
};

// An image without alpha reads as alpha 255, so it compares equal to one whose alpha channel is
// fully opaque.
imgfix::Picture ToPicture(const CQorImage& img) {
  imgfix::Picture p{(int)img.GetWidth(), (int)img.GetHeight(), {}};
  for (long y = 0; y < img.GetHeight(); ++y)
    for (long x = 0; x < img.GetWidth(); ++x) {
      const QorRGBA c = qxmtest::At(img, x, y);
      p.px.push_back({c.red, c.green, c.blue, img.AlphaIsValid() ? c.alpha : (uint8_t)255});
    }
  return p;
}

class QxmGoldenTest : public QxmTest {
 protected:
  void SetUp() override {
    // The base comes first: InitText hands m_files to the text system, and the base connects it to
    // the archive.
    QxmTest::SetUp();
    InitText("[text_defaults]\n");
  }
};

TEST_F(QxmGoldenTest, ScriptsMatchTheirPictures) {
  const bool rewrite = std::getenv("TESS_REWRITE_GOLDEN") && std::string(std::getenv("TESS_REWRITE_GOLDEN")) == "1";
  for (const GoldenCase& c : kCases) {
    SCOPED_TRACE(c.name);
    m_img.Destroy();
    // A command that fails still counts as run, so a positive result does not prove the picture;
    // the pixel comparison has to.
    ASSERT_GT(Run(c.script), 0);
    const imgfix::Picture got = ToPicture(m_img);
    const std::filesystem::path file = kGoldenDir / (std::string(c.name) + ".png");
    if (rewrite) {
      std::filesystem::create_directories(kGoldenDir);
      const auto png = imgfix::EncodePng(got, m_img.AlphaIsValid() ? imgfix::PngKind::Rgba : imgfix::PngKind::Rgb);
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), (std::streamsize)png.size());
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file << " is missing; run with TESS_REWRITE_GOLDEN=1 to write it";
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CQorImage want;
    ASSERT_TRUE(want.DecodePng(bytes.data(), bytes.size()));
    const imgfix::Picture expected = ToPicture(want);
    // Sizes are asserted first because the loop below indexes both pixel lists with one counter.
    ASSERT_EQ(got.w, expected.w);
    ASSERT_EQ(got.h, expected.h);
    int differ = 0;
    for (size_t i = 0; i < got.px.size(); ++i) differ += !(got.px[i] == expected.px[i]);
    EXPECT_EQ(differ, 0) << "pixels differ from " << file;
  }
}

}  // namespace
