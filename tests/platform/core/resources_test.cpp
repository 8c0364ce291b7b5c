#include "platform/core/resources.h"

#include <gtest/gtest.h>

TEST(Resources, FoundByNameAndTypeIgnoringCase) {
  static const char blob[] = "abc";
  static const qwin::ResourceEntry table[] = {{"MAIN", "REZFILE", blob, 3}};
  qwin::SetResourceTable(table, 1);
  HRSRC r = FindResource(nullptr, "main", "RezFile");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, r), 3u);
  EXPECT_EQ(LockResource(LoadResource(nullptr, r)), blob);
  EXPECT_EQ(FindResource(nullptr, "MAIN", "QXFFILE"), nullptr);
  qwin::AddResource("MAIN", "REZFILE", "xy", 2);
  EXPECT_EQ(SizeofResource(nullptr, FindResource(nullptr, "MAIN", "REZFILE")), 2u);
  qwin::ClearResources();
  EXPECT_EQ(FindResource(nullptr, "MAIN", "REZFILE"), nullptr);
}
