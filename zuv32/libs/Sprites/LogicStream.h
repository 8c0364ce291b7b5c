// Byte streams for the save and load messages of logics and sprites.
// Values are written field by field, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CQorStream {
 public:
  virtual ~CQorStream() = default;
  virtual bool Write(const void* pData, size_t nBytes) = 0;
  virtual bool Read(void* pData, size_t nBytes) = 0;
  // Bytes left to read; unknown streams answer SIZE_MAX.
  virtual size_t GetRemaining() const { return SIZE_MAX; }

  bool WriteU32(uint32_t v);
  bool WriteS32(int32_t v) { return WriteU32(static_cast<uint32_t>(v)); }
  bool ReadU32(uint32_t& v);
  bool ReadS32(int32_t& v);
  // A fixed 128-byte zero-padded name (at most 127 characters kept).
  bool WriteName128(const std::string& s);
  bool ReadName128(std::string& s);
};

// A stream over a growing memory buffer with a read cursor.
class CQorMemStream : public CQorStream {
 public:
  CQorMemStream() = default;
  explicit CQorMemStream(std::vector<uint8_t> data) : m_Data(std::move(data)) {}
  bool Write(const void* pData, size_t nBytes) override;
  bool Read(void* pData, size_t nBytes) override;
  size_t GetRemaining() const override { return m_Data.size() - m_nPos; }

  const std::vector<uint8_t>& GetData() const { return m_Data; }
  size_t GetPos() const { return m_nPos; }
  void Rewind() { m_nPos = 0; }

 private:
  std::vector<uint8_t> m_Data;
  size_t m_nPos = 0;
};
