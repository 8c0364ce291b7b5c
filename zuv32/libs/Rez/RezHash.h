// Hash tables of the archive tree: buckets of intrusive doubly linked nodes.
#pragma once

#include <cstdint>
#include <vector>

class CRezHashTable;

// A node of one bucket. Every node knows its table and bucket index.
struct CRezLink {
  CRezLink* m_pNext = nullptr;
  CRezLink* m_pPrev = nullptr;
  CRezHashTable* m_pTable = nullptr;
  uint32_t m_nBucket = 0;
};

class CRezHashTable {
 public:
  explicit CRezHashTable(uint32_t nBuckets);
  CRezHashTable(const CRezHashTable&) = delete;
  CRezHashTable& operator=(const CRezHashTable&) = delete;

  uint32_t GetBucketCount() const { return static_cast<uint32_t>(m_buckets.size()); }
  // Links the node at the head of the bucket hash % bucket count.
  void Insert(CRezLink* pLink, uint32_t nHash);
  void Remove(CRezLink* pLink);
  CRezLink* GetBucketHead(uint32_t nHash) const { return m_buckets[nHash % m_buckets.size()]; }
  // Buckets in index order, each from its head; null after the last node.
  CRezLink* GetFirst() const;
  CRezLink* GetNext(const CRezLink* pLink) const;
  bool IsEmpty() const { return GetFirst() == nullptr; }

 private:
  CRezLink* FirstFrom(uint32_t nBucket) const;
  std::vector<CRezLink*> m_buckets;
};

// Keys: names hash to their length, types to their value.
struct CRezNameLink : CRezLink {};
struct CRezDirLink : CRezNameLink {};
struct CRezIdLink : CRezLink {};
