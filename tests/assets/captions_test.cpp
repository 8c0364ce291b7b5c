// Captioned pictures: every QXM script of the packed archive builds its
// picture with the English caption drawn over the picture it starts from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/gallery/QxmRender.h"
#include "tools/imagegen/PngIo.h"

namespace fs = std::filesystem;

namespace {

// The picture a script starts from: its startimage line's archive path.
std::string StartImage(const fs::path& script) {
  // A script that can't be opened yields no lines, so it ends in the same empty string as one
  // without a startimage line; the caller asserts on that.
  std::ifstream in(script, std::ios::binary);
  std::string line;
  // The first match wins, and 11 is the length of "startimage " with its space: "startimage
  // BASES/A.PNG" gives "BASES/A.PNG".
  while (std::getline(in, line))
    if (line.rfind("startimage ", 0) == 0) return line.substr(11);
  return "";
}

TEST(Captions, EveryScriptDrawsItsCaptionOverItsPicture) {
  const fs::path stage = fs::path(TESS_BINARY_DIR) / "assets/stage/MAIN";
  int scripts = 0;
  std::string error;
  // Rendered pictures come from the packed archive and starting pictures from the staging folder,
  // matched by archive path. An ASSERT inside the callback returns from the callback only, not
  // from the test.
  ASSERT_TRUE(gallery::RenderQxmItems((fs::path(TESS_BINARY_DIR) / "assets/MAIN.rez").string(),
                                      [&](const gallery::RenderedPicture& pic) {
                                        ++scripts;
                                        ASSERT_GE(pic.nResult, 2) << pic.sPath;
                                        const std::string base = StartImage(stage / pic.sPath);
                                        ASSERT_FALSE(base.empty()) << pic.sPath;
                                        imagegen::Image start;
                                        std::string why;
                                        ASSERT_TRUE(imagegen::ReadPng((stage / base).string(), &start, &why))
                                            << base << ": " << why;
                                        // Both sizes have to match before the loop, which reads
                                        // the starting picture within the rendered one's bounds.
                                        ASSERT_EQ(start.nWidth, pic.nWidth) << pic.sPath;
                                        ASSERT_EQ(start.nHeight, pic.nHeight) << pic.sPath;
                                        // The caption changes a good number of pixels and leaves the keyed outside
                                        // alone.
                                        int changed = 0, keyLost = 0;
                                        for (int y = 0; y < pic.nHeight; ++y)
                                          for (int x = 0; x < pic.nWidth; ++x) {
                                            const uint8_t* a = start.At(x, y);
                                            // Rows follow each other without padding, four bytes a
                                            // pixel: at width 10, the pixel x=3, y=2 starts at
                                            // byte 92.
                                            const uint8_t* b = &pic.rgba[(size_t(y) * pic.nWidth + x) * 4];
                                            changed += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
                                            // Where the starting picture is fully transparent, the
                                            // result must be exactly 255, 0, 255 with alpha 0.
                                            keyLost +=
                                                a[3] == 0 && (b[0] != 255 || b[1] != 0 || b[2] != 255 || b[3] != 0);
                                          }
                                        EXPECT_GT(changed, 40) << pic.sPath << " shows no caption";
                                        EXPECT_EQ(keyLost, 0) << pic.sPath;
                                      },
                                      &error))
      << error;
  // Without a lower bound, an archive that yields no scripts would pass, as the callback would
  // never run.
  EXPECT_GE(scripts, 60);
}

}  // namespace
