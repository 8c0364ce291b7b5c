// Window icons: LoadIcon decodes the PNG resource of type ICON with the
// icon's name; anything else gets a handle without a picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/resources.h"
#include "platform/core/winapi.h"

namespace {

// 2 x 2 RGBA: red, half-transparent green / transparent blue, white.
const uint8_t kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
                        0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D,
                        0x24, 0x00, 0x00, 0x00, 0x14, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
                        0x1F, 0x08, 0x1B, 0x18, 0xC0, 0x34, 0x10, 0x00, 0x00, 0x3F, 0xD7, 0x08, 0x79, 0x5F, 0xC7, 0x6D,
                        0xB1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

TEST(WindowIcon, PngResourceBecomesThePicture) {
  qwin::ClearResources();
  qwin::AddResource("TESTICON", "ICON", kPng, sizeof kPng);
  // The same bytes under another type are no icon; a cut PNG decodes to nothing.
  qwin::AddResource("WRONGTYPE", "PNG", kPng, sizeof kPng);
  qwin::AddResource("CUTICON", "ICON", kPng, 40);
  static const char kJunk[] = "not a picture";
  qwin::AddResource("JUNKICON", "ICON", kJunk, sizeof kJunk);

  HICON icon = LoadIcon(nullptr, "testicon");
  const qwin::IconImage* img = qwin::GetIconImage(icon);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, 2);
  EXPECT_EQ(img->height, 2);
  EXPECT_EQ(img->rgba, (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255}));
  EXPECT_EQ(LoadIcon(nullptr, "TESTICON"), icon);  // loaded once

  for (const char* name : {"WRONGTYPE", "CUTICON", "JUNKICON", "NOSUCHICON"}) {
    HICON other = LoadIcon(nullptr, name);
    EXPECT_NE(other, nullptr) << name;
    EXPECT_EQ(qwin::GetIconImage(other), nullptr) << name;
  }
  EXPECT_EQ(LoadIcon(nullptr, nullptr), nullptr);
  EXPECT_EQ(qwin::GetIconImage(nullptr), nullptr);
  qwin::ClearResources();
}

}  // namespace
