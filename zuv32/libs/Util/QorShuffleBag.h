// A random order of the values low..high without repeats.
#pragma once

#include <cstdint>

class CShuffleBag {
 public:
  static const int kMaxValues = 4096;

  // False when high lies below low or the range holds more than 4,096 values.
  bool Init(int nLow, int nHigh);
  // A value of the range as RandomInt gives it.
  int GetRandom() const;
  // The next unused value; when all are used: nFallback, or with bRefill
  // every value again.
  int GetNext(int nFallback, bool bRefill);
  int GetCount() const { return m_nCount; }

 private:
  int32_t m_anValues[kMaxValues] = {};
  uint8_t m_abUsed[kMaxValues] = {};
  int m_nLow = 0;
  int m_nHigh = -1;
  int m_nCount = 0;
};
