/*
 * Links caller-supplied nodes into doubly linked lists and adds a list of names that owns the
 * nodes it makes. A node must be in no list when it is added, because its links are overwritten.
 */
#include "zuv32/libs/Util/QorLists.h"

#include <cstring>
#include <new>

#include "zuv32/libs/Util/QorStrings.h"

void CQorListBase::AddHead(CListNode* pNode) {
  if (!pNode) return;
  pNode->pPrev = nullptr;
  pNode->pNext = m_pHead;
  if (m_pHead) m_pHead->pPrev = pNode;
  m_pHead = pNode;
  if (!m_pTail) m_pTail = pNode;
}

void CQorListBase::AddTail(CListNode* pNode) {
  if (!pNode) return;
  pNode->pNext = nullptr;
  pNode->pPrev = m_pTail;
  if (m_pTail) m_pTail->pNext = pNode;
  m_pTail = pNode;
  if (!m_pHead) m_pHead = pNode;
}

void CQorListBase::InsertAfter(CListNode* pNode, CListNode* pNewNode) {
  if (!pNewNode) return;
  if (!pNode) {
    AddHead(pNewNode);
    return;
  }
  pNewNode->pPrev = pNode;
  pNewNode->pNext = pNode->pNext;
  if (pNode->pNext) pNode->pNext->pPrev = pNewNode;
  pNode->pNext = pNewNode;
  if (m_pTail == pNode) m_pTail = pNewNode;
}

void CQorListBase::Remove(CListNode* pNode) {
  if (!pNode) return;
  // The head moves only if this node is the head. Removing a node that is already unlinked
  // therefore changes nothing.
  if (pNode->pPrev)
    pNode->pPrev->pNext = pNode->pNext;
  else if (m_pHead == pNode)
    m_pHead = pNode->pNext;
  if (pNode->pNext)
    pNode->pNext->pPrev = pNode->pPrev;
  else if (m_pTail == pNode)
    m_pTail = pNode->pPrev;
  pNode->pNext = pNode->pPrev = nullptr;
}

CNodeList::~CNodeList() {
  // Goes through the owned nodes rather than the links, so names taken out by Remove or Init are
  // freed too.
  for (CNamedNode* p : m_apOwned) {
    delete[] p->sName;
    delete p;
  }
}

namespace {}  // namespace

CNamedNode* CNodeList::FindByName(const char* sName) const {
  if (!sName) return nullptr;
  for (CListNode* p = m_pHead; p; p = p->pNext) {
    CNamedNode* n = static_cast<CNamedNode*>(p);
    if (n->sName && QorEqualNoCase(n->sName, sName)) return n;
  }
  return nullptr;
}

bool CNodeList::AddName(const char* sName) {
  if (!sName) return false;
  CNamedNode* n = new (std::nothrow) CNamedNode;
  if (!n) return false;
  size_t len = std::strlen(sName);
  n->sName = new (std::nothrow) char[len + 1];
  if (!n->sName) {
    delete n;
    return false;
  }
  std::memcpy(n->sName, sName, len + 1);
  m_apOwned.push_back(n);
  // The newest name goes to the head, so FindByName returns the latest of equal names.
  AddHead(n);
  return true;
}
