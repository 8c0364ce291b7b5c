// The clean pages of the shared libraries are let go, and what the libraries
// do afterwards is what they did before (their pages read back from the file).
#include "platform/core/loader_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Resident kilobytes of the mappings of files whose path holds name.
long ResidentOf(const char* name) {
  FILE* f = std::fopen("/proc/self/smaps", "r");
  if (!f) return -1;
  char line[512];
  bool in = false;
  long total = 0, kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    unsigned long from = 0, to = 0;
    if (std::sscanf(line, "%lx-%lx ", &from, &to) == 2) {
      in = std::strchr(line, '/') && std::strstr(line, name);
      continue;
    }
    if (in && std::sscanf(line, "Rss: %ld kB", &kb) == 1) total += kb;
  }
  std::fclose(f);
  return total;
}

// Work through libstdc++ and libm: sorting, formatting, maths.
std::string Work() {
  std::vector<std::string> words;
  for (int i = 0; i < 200; ++i) words.push_back(std::to_string((i * 7919) % 1000) + "-" + std::to_string(std::sqrt(i)));
  std::sort(words.begin(), words.end());
  std::string all;
  for (const std::string& w : words) all += w;
  return all + std::to_string(std::pow(2.0, 0.5)) + std::to_string(std::log(10.0));
}

}  // namespace

TEST(LoaderPages, CleanLibraryPagesGoAndTheLibrariesStillWork) {
  const std::string before = Work();
  const long residentBefore = ResidentOf("libstdc++");
  ASSERT_GT(residentBefore, 0);
  EXPECT_GT(qwin::ReleaseCleanLibraryPages(), 0u);
  EXPECT_LT(ResidentOf("libstdc++"), residentBefore);
  EXPECT_EQ(Work(), before);
  // Written pages (relocated data, the heap) stay: a second round finds
  // only what was read back since, and the program runs on.
  qwin::ReleaseCleanLibraryPages();
  EXPECT_EQ(Work(), before);
}
