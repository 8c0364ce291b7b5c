#include "platform/core/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

namespace {
// Read-only data of the test's own executable, several pages long.
struct alignas(4096) Pages {
  unsigned char bytes[4 * 4096];
};
constexpr Pages MakePages() {
  Pages p{};
  for (int i = 0; i < 4 * 4096; ++i) p.bytes[i] = (unsigned char)(i * 7 + 3);
  return p;
}
const Pages kFilePages = MakePages();
}  // namespace

// Dropping an executable's pages loses nothing: they are read again from the
// file. A table of other memory is never touched.
TEST(Resources, ReleasedPagesReadTheSameAndOtherTablesAreLeftAlone) {
  unsigned sum = 0;
  for (unsigned char b : kFilePages.bytes) sum += b;
  const qwin::ResourceEntry table[] = {{"MAIN", "REZFILE", kFilePages.bytes + 100, sizeof(kFilePages.bytes) - 200}};
  qwin::SetResourceTable(table, 1, true);
  qwin::ReleaseResourcePages();
  unsigned again = 0;
  for (unsigned char b : kFilePages.bytes) again += b;
  EXPECT_EQ(again, sum);
  EXPECT_EQ(kFilePages.bytes[4096 + 5], (unsigned char)((4096 + 5) * 7 + 3));

  std::vector<unsigned char> heap(4 * 4096, 0x5A);
  const qwin::ResourceEntry own[] = {{"MAIN", "REZFILE", heap.data(), heap.size()}};
  qwin::SetResourceTable(own, 1);
  qwin::ReleaseResourcePages();
  EXPECT_EQ(std::count(heap.begin(), heap.end(), 0x5A), (long)heap.size());
  qwin::ClearResources();
}

// A read copied out of an entry gives its pages back and they read the same;
// bytes outside every entry (a copy on the heap) are never dropped, nor an
// entry's neighbours beyond it.
TEST(Resources, ReleasedBytesReadTheSameAndOnlyInsideAnEntry) {
  unsigned sum = 0;
  for (unsigned char b : kFilePages.bytes) sum += b;
  const qwin::ResourceEntry table[] = {{"MAIN", "REZFILE", kFilePages.bytes, sizeof(kFilePages.bytes)}};
  qwin::SetResourceTable(table, 1, true);
  qwin::ReleaseResourceBytes(kFilePages.bytes + 4096, 2 * 4096);
  qwin::ReleaseResourceBytes(kFilePages.bytes + 10, 20);  // a header's worth
  unsigned again = 0;
  for (unsigned char b : kFilePages.bytes) again += b;
  EXPECT_EQ(again, sum);

  std::vector<unsigned char> heap(4 * 4096, 0x5A);
  qwin::ReleaseResourceBytes(heap.data(), heap.size());
  // Starting inside the entry but running past its end: not the entry's.
  qwin::ReleaseResourceBytes(kFilePages.bytes + 4096, sizeof(kFilePages.bytes));
  EXPECT_EQ(std::count(heap.begin(), heap.end(), 0x5A), (long)heap.size());
  qwin::ClearResources();
}
