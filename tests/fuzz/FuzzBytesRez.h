// A file source that serves the fuzz bytes as every file asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zuv32/libs/Rez/RezFileSource.h"

class CFuzzBytesRez : public CRezFileSource {
 public:
  const uint8_t* p = nullptr;
  size_t n = 0;
  int nLoads = 0;
  bool Load(const char*, void** ppData, int* pnSize, char**, int*) override {
    ++nLoads;
    if (pnSize) *pnSize = static_cast<int>(n);
    if (ppData) {
      char* pBuf = new char[n + 1];
      if (n) std::memcpy(pBuf, p, n);
      pBuf[n] = 0;
      *ppData = pBuf;
    }
    return true;
  }
};
