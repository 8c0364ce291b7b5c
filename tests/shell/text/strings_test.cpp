// The string table the executable carries.
#include <gtest/gtest.h>

#include <string>

#include "assets/EmbeddedResources.h"
#include "shell/text/StringTable.h"

// The resources must be installed before LoadString can find a text. The result is the length, 0
// for an unknown number; text 101 must contain an empty line.
TEST(EmbeddedStringTable, HoldsTheNumberedTexts) {
  TessInstallEmbeddedResources();
  char buf[256];
  ASSERT_GT(LoadString(nullptr, 1, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "Tessarine");
  ASSERT_GT(LoadString(nullptr, 101, buf, sizeof buf), 0);
  EXPECT_NE(std::string(buf).find("\n\n"), std::string::npos);
  EXPECT_EQ(LoadString(nullptr, 9999, buf, sizeof buf), 0);
}
