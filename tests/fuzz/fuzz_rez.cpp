// Archive reader: opening, overlaying, walking and reading arbitrary bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Rez/RezMgr.h"

namespace {

// Opens the input as an archive in memory, walks its tree, overlays the same bytes on it, walks
// again and then loads by wildcard patterns. The walk recurses through the subdirectories, reading
// each item both through its data pointer and in 16-byte pieces, and looks it up again by the path
// built on the way. One path string is shared by all levels of the walk.
void Walk(CRezDir* pDir, int nDepth, std::string& sPath) {
  if (nDepth > 80) __builtin_trap();  // the reader limits nesting
  for (CRezType* t = pDir->GetFirstType(); t; t = pDir->GetNextType(t)) {
    for (CRezItem* i = t->GetFirstItem(); i; i = t->GetNextItem(i)) {
      const uint8_t* p = i->GetData();
      if (p && i->GetSize()) {
        // Touches both ends of the data; the size test above keeps size - 1 from wrapping at zero.
        volatile uint8_t sink = p[0] ^ p[i->GetSize() - 1];
        (void)sink;
      }
      uint8_t buf[16];
      while (i->Read(buf, sizeof(buf)) == sizeof(buf)) {
      }
      i->FreeData();
      char sExt[5];
      CRezMgr::TypeToExtension(t->GetType(), sExt);
      std::string sItem = sPath + i->GetName() + "." + sExt;
      pDir->GetMgr()->GetItemByPath(sItem.c_str());
    }
  }
  for (CRezDir* d = pDir->GetFirstSubDir(); d; d = pDir->GetNextSubDir(d)) {
    size_t n = sPath.size();
    sPath += d->GetName();
    sPath += "/";
    Walk(d, nDepth + 1, sPath);
    // Cuts the path back to this directory, so the next sibling is not appended to the last one's
    // name.
    sPath.resize(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Odd first byte: the rest is a whole archive. Even: the rest is a root
  // block behind a valid header, so the walk gets past the header checks.
  std::vector<uint8_t> blob;
  if (data[0] & 1) {
    blob.assign(data + 1, data + size);
  } else {
    blob.assign(kRezHeaderSize, 0);
    blob[0] = 13;
    blob[63] = 10;
    blob[126] = 0x1A;
    blob[127] = 1;
    // The root block starts right after the header: 101 input bytes give a root size of 100.
    uint32_t nRoot = kRezHeaderSize, nSize = uint32_t(size - 1);
    std::memcpy(&blob[131], &nRoot, 4);
    std::memcpy(&blob[135], &nSize, 4);
    blob.insert(blob.end(), data + 1, data + size);
  }
  CRezMgr mgr;
  if (!mgr.OpenMemory(blob.data(), blob.size())) return 0;
  std::string sPath;
  Walk(mgr.GetRootDir(), 0, sPath);
  mgr.OverlayMemory(blob.data(), blob.size(), (data[0] & 2) != 0);
  Walk(mgr.GetRootDir(), 0, sPath);
  CRezFileSource files(&mgr);
  char* sFound = nullptr;
  void* pData = nullptr;
  int nSize = -1;
  for (const char* sPattern : {"A/*", "*/*.*", "A/B?C*"}) {
    if (files.Load(sPattern, &pData, &nSize, &sFound)) {
      CRezFileSource::FreeBuffer(pData);
      CRezFileSource::FreeBuffer(sFound);
    }
    pData = nullptr;
    sFound = nullptr;
    nSize = -1;
  }
  return 0;
}
