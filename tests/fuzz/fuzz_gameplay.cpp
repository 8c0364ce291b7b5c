// The gameplay model's outside input: saved blocks, level files and talk
// files. Any bytes must load or be refused, with every read inside the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gameplay/core/PlayStats.h"
#include "gameplay/houses/House.h"
#include "gameplay/houses/HouseJob.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/people/Talks.h"
#include "gameplay/resources/PlayerResources.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/Rez/RezFileSource.h"

namespace {

// Serves the fuzz bytes as every file asked for.
class CBytesRez : public CRezFileSource {
 public:
  const uint8_t* p = nullptr;
  size_t n = 0;
  bool Load(const char*, void** ppData, int* pnSize, char**, int*) override {
    if (pnSize) *pnSize = static_cast<int>(n);
    if (ppData) {
      char* pBuf = new char[n + 1];
      for (size_t i = 0; i < n; ++i) pBuf[i] = static_cast<char>(p[i]);
      pBuf[n] = 0;
      *ppData = pBuf;
    }
    return true;
  }
};

template <class T>
void LoadAndSave(const uint8_t* pData, size_t nSize) {
  static T s;
  const BYTE* pEnd = s.Load(pData, pData + nSize);
  if (pEnd) {
    std::vector<BYTE> out(nSize + 64);
    s.Save(out.data(), out.data() + out.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  LoadAndSave<CPlayStats>(pData, nSize);
  LoadAndSave<CHouse>(pData, nSize);
  LoadAndSave<CHouseJob>(pData, nSize);
  LoadAndSave<CPlayerResources>(pData, nSize);
  LoadAndSave<CLevelMgr>(pData, nSize);

  // The bytes as a level file.
  static CBytesRez s_Rez;
  s_Rez.p = pData;
  s_Rez.n = nSize;
  static CLevelMgr s_Levels;
  s_Levels.SetFileSource(&s_Rez);
  s_Levels.Load(7, 0);

  // The bytes as a talk file, then as a saved talk block over it.
  CQorInfo info;
  if (info.LoadFromBuffer(pData, static_cast<int>(nSize))) {
    for (size_t t = 0; t < info.GetTypeCount(); ++t) {
      CQorInfoType* pType = info.GetType(t);
      for (size_t b = 0; b < pType->GetBlockCount(); ++b) {
        CTalk talk;
        if (!talk.LoadFromBlock(pType->GetName(), *pType->GetBlock(b), true)) continue;
        for (int i = 0; i < 2 * CTalk::kMaxLines && talk.NextLine(); ++i) {
        }
      }
    }
  }
  CTalkLibrary lib;
  lib.Load(pData, pData + nSize);
  return 0;
}
