/*
 * Puts words and fixed-width names on top of a stream's raw Write and Read, and backs both with a
 * memory buffer that appends at its end and reads from a separate cursor.
 */
#include "zuv32/libs/Sprites/LogicStream.h"

#include <cstring>

namespace {
constexpr size_t kNameBytes = 128;
}

bool CQorStream::WriteU32(uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
  return Write(b, 4);
}

bool CQorStream::ReadU32(uint32_t& v) {
  uint8_t b[4];
  if (!Read(b, 4)) return false;
  v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
      (static_cast<uint32_t>(b[3]) << 24);
  return true;
}

bool CQorStream::ReadS32(int32_t& v) {
  uint32_t u;
  if (!ReadU32(u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}

bool CQorStream::WriteName128(const std::string& s) {
  char buf[kNameBytes] = {};
  std::memcpy(buf, s.data(), s.size() < kNameBytes - 1 ? s.size() : kNameBytes - 1);
  return Write(buf, kNameBytes);
}

bool CQorStream::ReadName128(std::string& s) {
  char buf[kNameBytes];
  if (!Read(buf, kNameBytes)) return false;
  // A stored name may fill all 128 bytes; forcing the last one to zero caps it at 127 characters.
  buf[kNameBytes - 1] = 0;
  s.assign(buf, strnlen(buf, kNameBytes));
  return true;
}

bool CQorMemStream::Write(const void* pData, size_t nBytes) {
  if (nBytes == 0) return true;
  const uint8_t* p = static_cast<const uint8_t*>(pData);
  m_Data.insert(m_Data.end(), p, p + nBytes);
  return true;
}

bool CQorMemStream::Read(void* pData, size_t nBytes) {
  // m_nPos never passes the end, so the subtraction can't wrap; a refused read leaves the cursor
  // where it was.
  if (nBytes > m_Data.size() - m_nPos) return false;
  if (nBytes) std::memcpy(pData, m_Data.data() + m_nPos, nBytes);
  m_nPos += nBytes;
  return true;
}
