/*
 * Reads /proc/self/smaps line by line, gathering one mapping's counters in a until the next header
 * line or the end of the file completes them. finish then drops that mapping's resident pages with
 * madvise if it qualifies and adds its Rss to the total. Without smaps the result is 0.
 */
#include "platform/core/loader_pages.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstring>

namespace qwin {

size_t ReleaseCleanLibraryPages() {
  FILE* f = std::fopen("/proc/self/smaps", "r");
  if (!f) return 0;
  struct Area {
    unsigned long from = 0, to = 0;
    bool candidate = false;  // a read-only mapping of a shared library
    long rss = 0, dirty = 0, anon = 0, swap = 0;
  } a;
  size_t released = 0;
  auto finish = [&] {
    // Never written (no private dirty, anonymous or swapped page): the file
    // holds every byte of it.
    if (a.candidate && a.rss > 0 && a.dirty == 0 && a.anon == 0 && a.swap == 0 &&
        madvise(reinterpret_cast<void*>(a.from), a.to - a.from, MADV_DONTNEED) == 0)
      released += static_cast<size_t>(a.rss);
    a = Area{};
  };
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    unsigned long from = 0, to = 0;
    char perms[8] = {};
    int pathAt = 0;
    // %n adds nothing to sscanf's count, so pathAt above 0 is what proves that the skipped fields
    // matched too. A counter line such as "Rss: 8 kB" gives fewer than 3.
    if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &from, &to, perms, &pathAt) == 3 && pathAt > 0) {
      finish();
      a.from = from;
      a.to = to;
      const char* path = line + pathAt;
      a.candidate = perms[0] == 'r' && perms[1] != 'w' && perms[3] == 'p' && path[0] == '/' &&
                    std::strstr(path, ".so") != nullptr;
      continue;
    }
    long kb = 0;
    if (std::sscanf(line, "Rss: %ld kB", &kb) == 1) a.rss = kb;
    if (std::sscanf(line, "Private_Dirty: %ld kB", &kb) == 1) a.dirty = kb;
    if (std::sscanf(line, "Anonymous: %ld kB", &kb) == 1) a.anon = kb;
    if (std::sscanf(line, "Swap: %ld kB", &kb) == 1) a.swap = kb;
  }
  // The last mapping has no header after it to complete it.
  finish();
  std::fclose(f);
  return released;
}

}  // namespace qwin
