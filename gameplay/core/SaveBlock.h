// Bounded little-endian reads and writes of the saved game's blocks. Every
// block writer returns the pointer behind what it wrote, or null when the
// buffer is missing or too small; readers do the same over the data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/wintypes.h"

class CSaveOut {
 public:
  CSaveOut(BYTE* p, BYTE* pEnd) : m_p(p), m_pEnd(pEnd), m_bOk(p != nullptr && pEnd >= p) {}
  void PutInt(int32_t n);
  void PutFlag(bool b) { PutInt(b ? 1 : 0); }
  // Exactly nSize bytes: the text, then zeros.
  void PutText(const char* s, size_t nSize);
  // Null when anything did not fit.
  BYTE* Finish() const { return m_bOk ? m_p : nullptr; }

 private:
  BYTE* m_p;
  BYTE* m_pEnd;
  bool m_bOk;
};

class CSaveIn {
 public:
  CSaveIn(const BYTE* p, const BYTE* pEnd) : m_p(p), m_pEnd(pEnd), m_bOk(p != nullptr && pEnd >= p) {}
  int32_t GetInt();
  bool GetFlag() { return GetInt() != 0; }
  // nSize bytes into sOut (nSize characters of room), always terminated.
  void GetText(char* sOut, size_t nSize);
  bool Ok() const { return m_bOk; }
  const BYTE* Finish() const { return m_bOk ? m_p : nullptr; }

 private:
  const BYTE* m_p;
  const BYTE* m_pEnd;
  bool m_bOk;
};
