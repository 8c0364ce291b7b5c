// Every authored text file under assets/ must be valid UTF-8: the text layer
// draws nothing for a text with one bad byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "zuv32/libs/QorText/QorTextUtf.h"

TEST(AssetsText, EveryTextFileIsValidUtf8) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(TESS_SOURCE_DIR) / "assets";
  ASSERT_TRUE(fs::is_directory(root));
  int checked = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream f(e.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.find('\0') != std::string::npos) continue;  // binary content
    size_t n = 0;
    std::unique_ptr<UTF32[]> text(Utf8ToUtf32Alloc(bytes.c_str(), &n));
    EXPECT_NE(text, nullptr) << fs::relative(e.path(), root).string() << " is not valid UTF-8";
    ++checked;
  }
  EXPECT_GT(checked, 0);
}
