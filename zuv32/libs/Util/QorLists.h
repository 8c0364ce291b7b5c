// Intrusive doubly linked lists: a node starts with its next and previous
// pointers and the owner's data follows. The lists never allocate or free the
// nodes they link, except the named nodes of CNodeList::AddName.
#pragma once

#include <vector>

struct CListNode {
  CListNode* pNext = nullptr;
  CListNode* pPrev = nullptr;
};

// A node of CNodeList::AddName: the links, then a heap copy of the name.
struct CNamedNode : CListNode {
  char* sName = nullptr;
};

class CQorListBase {
 public:
  void Init() { m_pHead = m_pTail = nullptr; }
  void AddHead(CListNode* pNode);
  void AddTail(CListNode* pNode);
  // After pNode, or at the head when pNode is null.
  void InsertAfter(CListNode* pNode, CListNode* pNewNode);
  void Remove(CListNode* pNode);
  CListNode* GetHead() const { return m_pHead; }
  CListNode* GetTail() const { return m_pTail; }

 protected:
  CListNode* m_pHead = nullptr;
  CListNode* m_pTail = nullptr;
};

class CNodeList : public CQorListBase {
 public:
  CNodeList() = default;
  CNodeList(const CNodeList&) = delete;
  CNodeList& operator=(const CNodeList&) = delete;
  // Frees the nodes made by AddName.
  ~CNodeList();
  // The first node whose name equals sName, case-insensitive; every node of
  // a list searched by name must be a CNamedNode.
  CNamedNode* FindByName(const char* sName) const;
  // A new named node with a heap copy of the name at the head; false for a
  // null name or when memory runs out.
  bool AddName(const char* sName);

 private:
  std::vector<CNamedNode*> m_apOwned;
};

class CLinkList : public CQorListBase {};
