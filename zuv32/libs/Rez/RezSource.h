// Where an archive's bytes come from.
#pragma once

#include <cstddef>
#include <cstdint>

class CRezSource {
 public:
  virtual ~CRezSource() = default;
  virtual bool Open(const void* pBase, size_t nSize) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Copies nCount bytes from nPosition + nOffset. Returns nCount, or 0 when
  // nCount is 0 or the range does not lie wholly inside the data.
  virtual uint32_t Read(uint32_t nPosition, uint32_t nOffset, uint32_t nCount, void* pBuffer) = 0;
  virtual size_t GetSize() const = 0;
};

// An archive in memory (a linked-in resource); the bytes are not copied.
class CRezMemSource : public CRezSource {
 public:
  bool Open(const void* pBase, size_t nSize) override;
  void Close() override;
  bool IsOpen() const override { return m_pBase != nullptr; }
  uint32_t Read(uint32_t nPosition, uint32_t nOffset, uint32_t nCount, void* pBuffer) override;
  size_t GetSize() const override { return m_nSize; }
  const uint8_t* GetBase() const { return m_pBase; }

 private:
  const uint8_t* m_pBase = nullptr;
  size_t m_nSize = 0;
};
