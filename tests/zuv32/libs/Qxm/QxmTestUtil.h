// Shared set-up of the QXM tests: a small archive of pictures, a text system
// with a sans font and an info object of texts, and a script runner.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/imagekit/QorImage.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/RezBuilder.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Qxm/Qxm.h"
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Rez/RezMgr.h"

#define QXM_TEST_FONT "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"

namespace qxmtest {

inline uint32_t TypeOf(const char* ext) {
  uint32_t t = 0;
  CRezMgr::ExtensionToType(ext, 3, &t);
  return t;
}

inline std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// w x h, every pixel different: red 20x+5, green 20y+3, blue 7.
inline imgfix::Picture Grid(int w, int h, uint8_t alpha = 255) {
  imgfix::Picture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.px.push_back({uint8_t(20 * x + 5), uint8_t(20 * y + 3), 7, alpha});
  return p;
}

inline imgfix::Picture Solid(int w, int h, imgfix::Rgba c) {
  return imgfix::Picture{w, h, std::vector<imgfix::Rgba>((size_t)w * h, c)};
}

// A pixel of a kit image, y counted from the top.
inline QorRGBA At(const CQorImage& img, long x, long y) { return img.GetPixelColor(x, img.GetHeight() - 1 - y, true); }
inline std::string Rgb(QorRGBA c) {
  return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}
inline std::string Rgb(const imgfix::Rgba& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The archive: IMG/GRID10.PNG and IMG/GRID4.PNG (grids), IMG/ALPHA.PNG (2 x 1
// of 200,100,50 at alpha 0 and 102), IMG/MASK.PNG (4 x 4, alpha 51), IMG/KEY.PNG
// (3 x 1 grid with magenta in the middle), IMG/BIG.TGA (160 x 160 grid, larger
// than the shared read buffer), IMG/BAD.PNG (not a picture), IMG/ODD.BMP.
class QxmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saveAlpha = QxmAlphaEnabled;
    QxmAlphaEnabled = true;
    const uint32_t png = TypeOf("PNG");
    imgfix::Picture alpha{2, 1, {{200, 100, 50, 0}, {200, 100, 50, 102}}};
    imgfix::Picture mask{4, 4, std::vector<imgfix::Rgba>(16, {0, 0, 0, 51})};
    imgfix::Picture key = Grid(3, 1);
    key.px[1] = {255, 0, 255, 255};
    RezBuilder::Dir img{"IMG", {}, {}};
    img.items = {{"GRID10", png, Bytes(imgfix::EncodePng(Grid(10, 10), imgfix::PngKind::Rgb))},
                 {"GRID4", png, Bytes(imgfix::EncodePng(Grid(4, 4), imgfix::PngKind::Rgb))},
                 {"ALPHA", png, Bytes(imgfix::EncodePng(alpha, imgfix::PngKind::Rgba))},
                 {"MASK", png, Bytes(imgfix::EncodePng(mask, imgfix::PngKind::Rgba))},
                 {"KEY", png, Bytes(imgfix::EncodePng(key, imgfix::PngKind::Rgb))},
                 {"BIG", TypeOf("TGA"), Bytes(imgfix::EncodeTga(Grid(160, 160), 24, false, false))},
                 {"BAD", png, "not a png at all"},
                 {"ODD", TypeOf("BMP"), "BM whatever"}};
    m_archiveBytes = RezBuilder().Build(RezBuilder::Dir{"", {}, {img}});
    ASSERT_TRUE(m_rez.OpenMemory(m_archiveBytes.data(), m_archiveBytes.size()));
    m_files.SetMgr(&m_rez);
  }
  void TearDown() override { QxmAlphaEnabled = m_saveAlpha; }

  // The text system with the test font as "Sans" (also the default) and the
  // given info text ([text] blocks and [text_defaults]).
  void InitText(const std::string& info) {
    m_info = std::make_unique<CQorInfo>();
    ASSERT_TRUE(m_info->LoadFromBuffer(info.data(), (int)info.size()));
    m_text = std::make_unique<CQorText>();
    ASSERT_TRUE(m_text->Init(m_info.get(), &m_files, nullptr, false));
    CQorTextFont* f = m_text->LoadFont(QXM_TEST_FONT, "Sans", false, 0, true, 0, 1700);
    ASSERT_NE(f, nullptr);
    m_text->SetDefaultFont(f);
  }

  int Run(const std::string& script) {
    return RunQxmScript(&m_files, script.data(), (int)script.size(), &m_img, 8, 24, m_text.get());
  }
  // Runs "QXM 1.0" and the lines, expecting every line to run.
  void RunOk(const std::string& lines, int count) { ASSERT_EQ(Run("QXM 1.0\n" + lines), count) << lines; }

  std::string m_archiveBytes;
  CRezMgr m_rez;
  CRezFileSource m_files;
  std::unique_ptr<CQorInfo> m_info;
  std::unique_ptr<CQorText> m_text;
  CQorImage m_img;
  bool m_saveAlpha = false;
};

}  // namespace qxmtest
