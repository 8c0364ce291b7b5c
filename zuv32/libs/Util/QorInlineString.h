// Short texts with an inline buffer; a heap buffer takes over when reserved
// beyond it.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>

template <int N>
class CInlineStringT {
 public:
  CInlineStringT() { m_sInline[0] = 0; }
  CInlineStringT(const CInlineStringT&) = delete;
  CInlineStringT& operator=(const CInlineStringT&) = delete;
  ~CInlineStringT() { delete[] m_pHeap; }

  char* GetBuffer() { return m_pHeap ? m_pHeap : m_sInline; }
  const char* GetBuffer() const { return m_pHeap ? m_pHeap : m_sInline; }
  int GetCapacity() const { return m_nCapacity; }

  // When n exceeds the capacity, a heap buffer of n + 1 characters takes the
  // current text and the capacity becomes n; returns the capacity.
  int Reserve(int n) {
    if (n <= m_nCapacity) return m_nCapacity;
    char* p = new (std::nothrow) char[static_cast<size_t>(n) + 1];
    if (!p) return m_nCapacity;
    const char* old = GetBuffer();
    size_t len = strnlen(old, static_cast<size_t>(m_nCapacity));
    std::memcpy(p, old, len);
    p[len] = 0;
    delete[] m_pHeap;
    m_pHeap = p;
    m_nCapacity = n;
    return m_nCapacity;
  }

 private:
  char m_sInline[N];
  char* m_pHeap = nullptr;
  int m_nCapacity = N - 1;
};

class CInlineString128 : public CInlineStringT<128> {};
class CInlineString256 : public CInlineStringT<256> {};
