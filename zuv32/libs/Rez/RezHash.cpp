/*
 * Chains nodes owned by others into buckets; removing a node does not free it. Each linked node
 * carries its table and bucket, so Remove and GetNext need no hash and no search.
 */
#include "zuv32/libs/Rez/RezHash.h"

// At least one bucket, or the modulo would divide by zero.
CRezHashTable::CRezHashTable(uint32_t nBuckets) : m_buckets(nBuckets ? nBuckets : 1, nullptr) {}

void CRezHashTable::Insert(CRezLink* pLink, uint32_t nHash) {
  uint32_t nBucket = nHash % GetBucketCount();
  pLink->m_pTable = this;
  pLink->m_nBucket = nBucket;
  pLink->m_pPrev = nullptr;
  pLink->m_pNext = m_buckets[nBucket];
  if (pLink->m_pNext) pLink->m_pNext->m_pPrev = pLink;
  m_buckets[nBucket] = pLink;
}

void CRezHashTable::Remove(CRezLink* pLink) {
  // A second Remove of the same node does nothing.
  if (!pLink || pLink->m_pTable != this) return;
  if (pLink->m_pPrev)
    pLink->m_pPrev->m_pNext = pLink->m_pNext;
  else
    m_buckets[pLink->m_nBucket] = pLink->m_pNext;
  if (pLink->m_pNext) pLink->m_pNext->m_pPrev = pLink->m_pPrev;
  pLink->m_pNext = pLink->m_pPrev = nullptr;
  pLink->m_pTable = nullptr;
}

CRezLink* CRezHashTable::FirstFrom(uint32_t nBucket) const {
  for (; nBucket < GetBucketCount(); ++nBucket)
    if (m_buckets[nBucket]) return m_buckets[nBucket];
  return nullptr;
}

CRezLink* CRezHashTable::GetFirst() const { return FirstFrom(0); }

CRezLink* CRezHashTable::GetNext(const CRezLink* pLink) const {
  // A removed node has no successor, so a loop that removes must fetch the next node first.
  if (!pLink || pLink->m_pTable != this) return nullptr;
  if (pLink->m_pNext) return pLink->m_pNext;
  return FirstFrom(pLink->m_nBucket + 1);
}
