// Bounded little-endian reads from world file data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CWorldBytes {
  const uint8_t* p = nullptr;
  size_t n = 0;

  bool Has(uint64_t nOffset, uint64_t nLen) const { return nOffset <= n && nLen <= n - nOffset; }
  // 0 when outside; callers check Has first where it matters.
  int32_t S32(uint64_t nOffset) const {
    if (!Has(nOffset, 4)) return 0;
    const uint8_t* q = p + nOffset;
    return static_cast<int32_t>(uint32_t(q[0]) | (uint32_t(q[1]) << 8) | (uint32_t(q[2]) << 16) |
                                (uint32_t(q[3]) << 24));
  }
  uint32_t U32(uint64_t nOffset) const { return static_cast<uint32_t>(S32(nOffset)); }
  // A zero-terminated name of at most nMax characters inside [nOffset, nOffset + nField).
  std::string Name(uint64_t nOffset, size_t nField, size_t nMax) const {
    std::string s;
    for (size_t i = 0; i < nField && i < nMax && Has(nOffset + i, 1); ++i) {
      char c = static_cast<char>(p[nOffset + i]);
      if (!c) break;
      s.push_back(c);
    }
    return s;
  }
};
