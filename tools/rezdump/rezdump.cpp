// rezdump FILE.rez        lists every item as PATH<tab>SIZE in reading order.
// rezdump FILE.rez PATH   writes that item's bytes to standard output.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "zuv32/libs/Rez/RezMgr.h"

namespace {

// Prints the items of a directory, type by type, before going down into its sub-folders. The
// prefix carries the path so far and ends in a slash, except at the root, where it is empty.
void List(CRezDir* pDir, const std::string& sPrefix) {
  for (CRezType* pType = pDir->GetFirstType(); pType; pType = pDir->GetNextType(pType)) {
    // Room for an extension of four letters and the closing zero.
    char sExt[5];
    CRezMgr::TypeToExtension(pType->GetType(), sExt);
    for (CRezItem* pItem = pType->GetFirstItem(); pItem; pItem = pType->GetNextItem(pItem))
      std::printf("%s%s%s%s\t%u\n", sPrefix.c_str(), pItem->GetName(), *sExt ? "." : "", sExt, pItem->GetSize());
  }
  for (CRezDir* pSub = pDir->GetFirstSubDir(); pSub; pSub = pDir->GetNextSubDir(pSub))
    List(pSub, sPrefix + pSub->GetName() + "/");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: rezdump FILE.rez [PATH]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "rezdump: %s: cannot open\n", argv[1]);
    return 1;
  }
  // Declared before mgr and so destroyed after it: the archive bytes stay in place as long as the
  // manager does.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CRezMgr mgr;
  if (!mgr.OpenMemory(bytes.data(), bytes.size())) {
    std::fprintf(stderr, "rezdump: %s: not a valid archive\n", argv[1]);
    return 1;
  }
  if (argc == 2) {
    List(mgr.GetRootDir(), "");
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  CRezItem* pItem = mgr.GetItemByPath(argv[2]);
  if (!pItem) {
    std::fprintf(stderr, "rezdump: %s: no such item\n", argv[2]);
    return 1;
  }
  const uint8_t* pData = pItem->GetData();
  // An empty item passes with no output, whatever its data pointer is.
  if (pItem->GetSize() && (!pData || std::fwrite(pData, 1, pItem->GetSize(), stdout) != pItem->GetSize())) {
    std::fprintf(stderr, "rezdump: %s: cannot read\n", argv[2]);
    return 1;
  }
  // Output is buffered, so a full disk may show only at this flush; the exit code has to depend on
  // it.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
