/*
 * Turns an archive in memory into a tree of directories, type groups and items that is searched by
 * path, ignoring case. Apply parses the whole archive into a Parsed, opens a source over the same
 * bytes, and lets ApplyDir merge the result into the live tree; an overlay takes the same way but
 * needs an open archive. Items hold a position and a size and fetch their bytes through the source
 * they came from, so sources must outlive items. The manager owns the nodes: items come from its
 * pool, directories and type groups are deleted by FreeTree.
 */
#include "zuv32/libs/Rez/RezMgr.h"

#include <cstring>
#include <new>

#include "platform/core/resources.h"
#include "zuv32/libs/Rez/RezNames.h"

// Folds ASCII letters only, so lookups do not depend on the locale.
char RezUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool RezNameEqual(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (RezUpper(*a) != RezUpper(*b)) return false;
    // Both characters are equal here, so one zero means both names ended together.
    if (!*a) return true;
  }
}

namespace {

// The length is the same in upper and lower case, so names that RezNameEqual treats as equal share
// a bucket. A hash over the characters would have to fold case first.
uint32_t NameHash(const char* sName) { return static_cast<uint32_t>(std::strlen(sName)); }

// Builds a little-endian value byte by byte, because the header fields lie at odd offsets such as
// 127 and records follow names of any length.
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The first node of the name's bucket whose name matches.
template <class T>
T* FindByName(const CRezHashTable& table, const char* sName) {
  if (!sName) return nullptr;
  for (CRezLink* p = table.GetBucketHead(NameHash(sName)); p; p = p->m_pNext)
    if (RezNameEqual(static_cast<T*>(p)->GetName(), sName)) return static_cast<T*>(p);
  return nullptr;
}

// Nesting deeper than this is refused rather than followed.
constexpr int kMaxDepth = 64;

}  // namespace

// ---- items, types -------------------------------------------------------

uint32_t CRezItem::GetType() const { return m_pType ? m_pType->GetType() : 0; }

// Clears the link fields without unlinking, so the item must already be out of its table, as
// FreeItem ensures. Otherwise its neighbours would keep pointing at a recycled item.
void CRezItem::Reset() {
  FreeData();
  m_sName.clear();
  m_pType = nullptr;
  m_nTime = m_nSize = m_nPos = m_nReadPos = 0;
  m_pDir = nullptr;
  m_pSource = nullptr;
  m_pNext = m_pPrev = nullptr;
  m_pTable = nullptr;
  m_nBucket = 0;
}

// Loads the whole item on first use and keeps it. The buffer belongs to the item and lasts until
// FreeData or Reset. Null stands for an empty item as well as for a failed read.
const uint8_t* CRezItem::GetData() {
  if (m_pData) return m_pData;
  if (m_nSize == 0 || !m_pSource) return nullptr;
  auto* p = new (std::nothrow) uint8_t[m_nSize];
  if (!p) return nullptr;
  if (m_pSource->Read(m_nPos, 0, m_nSize, p) != m_nSize) {
    delete[] p;
    return nullptr;
  }
  m_pData = p;
  return m_pData;
}

void CRezItem::FreeData() {
  delete[] m_pData;
  m_pData = nullptr;
}

// A position of 0 or more moves the read position first; a negative one continues where the last
// read ended. That position is kept in the item, so readers sharing an item should pass explicit
// positions.
uint32_t CRezItem::Read(void* pBuffer, uint32_t nCount, int64_t nPosition) {
  if (!pBuffer || !m_pSource) return 0;
  if (nPosition >= 0) {
    if (nPosition > int64_t(m_nSize)) return 0;
    m_nReadPos = static_cast<uint32_t>(nPosition);
  }
  // Cuts the request at the item's end: with size 10, position 8 and count 5, two bytes are read.
  // At position 10 nothing is left and the result is 0.
  uint32_t nLeft = m_nReadPos < m_nSize ? m_nSize - m_nReadPos : 0;
  uint32_t n = nCount < nLeft ? nCount : nLeft;
  if (n == 0) return 0;
  // After a failed read the position stays at the start of the request, so the same read can be
  // repeated.
  if (m_pSource->Read(m_nPos, m_nReadPos, n, pBuffer) != n) return 0;
  m_nReadPos += n;
  return n;
}

CRezItem* CRezType::GetItem(const char* sName) const { return FindByName<CRezItem>(m_items, sName); }

CRezItem* CRezType::GetFirstItem() const { return static_cast<CRezItem*>(m_items.GetFirst()); }

CRezItem* CRezType::GetNextItem(const CRezItem* pPrev) const { return static_cast<CRezItem*>(m_items.GetNext(pPrev)); }

// ---- pool ---------------------------------------------------------------

CRezItem* CRezItemPool::Acquire() {
  if (!m_pFree) {
    // Items are allocated in blocks and strung together through m_pNext, the field that links them
    // in a hash bucket once they are in use. An item is therefore in the free list or in a table,
    // not in both.
    std::unique_ptr<CRezItem[]> block(new (std::nothrow) CRezItem[kRezPoolSize]);
    if (!block) return nullptr;
    for (uint32_t i = 0; i < kRezPoolSize; ++i) {
      block[i].m_pNext = m_pFree;
      m_pFree = &block[i];
    }
    // Moving the unique_ptr does not move the array, so the free-list pointers into it stay valid.
    m_blocks.push_back(std::move(block));
  }
  CRezItem* pItem = m_pFree;
  m_pFree = static_cast<CRezItem*>(pItem->m_pNext);
  pItem->m_pNext = nullptr;
  return pItem;
}

void CRezItemPool::Release(CRezItem* pItem) {
  if (!pItem) return;
  pItem->Reset();
  pItem->m_pNext = m_pFree;
  m_pFree = pItem;
}

// ---- directories --------------------------------------------------------

CRezDir::CRezDir(CRezMgr* pMgr, CRezDir* pParent, const std::string& sName, uint32_t nPos, uint32_t nSize,
                 uint32_t nTime)
    : m_sName(sName),
      m_nPos(nPos),
      m_nSize(nSize),
      m_nTime(nTime),
      m_pMgr(pMgr),
      m_pParent(pParent),
      m_dirs(kRezDirBuckets),
      m_types(kRezTypeBuckets) {}

CRezDir::~CRezDir() = default;

// Any other character separates path components. That covers '/', ':' and '\\', but also '_' and
// bytes above 127. The terminating zero is no name character either, which stops the scanning
// loops at the end of a string.
bool CRezDir::IsNameChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 32 && u <= 46) || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

CRezDir* CRezDir::GetSubDir(const char* sName) const { return FindByName<CRezDir>(m_dirs, sName); }

// Walks down one component at a time. Runs of separators between components count as one and
// trailing ones are ignored, so "GAME//IMAGES/" finds the same directory as "GAME/IMAGES". A path
// without a component gives null, not this directory.
CRezDir* CRezDir::GetDir(const char* sPath) {
  if (!sPath) return nullptr;
  const char* p = sPath;
  // Skips a single leading separator; with two of them the first component is empty and the lookup
  // fails.
  if (p[0] && p[1] && !IsNameChar(p[0])) ++p;
  CRezDir* pDir = this;
  char sComp[kRezMaxName + 1];
  for (;;) {
    size_t n = 0;
    while (IsNameChar(p[n])) {
      // sComp holds kRezMaxName characters plus the terminator; a longer component is refused
      // rather than cut.
      if (n >= kRezMaxName) return nullptr;
      sComp[n] = p[n];
      ++n;
    }
    if (n == 0) return nullptr;
    sComp[n] = 0;
    p += n;
    pDir = pDir->GetSubDir(sComp);
    if (!pDir) return nullptr;
    while (*p && !IsNameChar(*p)) ++p;
    if (!*p) return pDir;
  }
}

CRezType* CRezDir::GetTypeGroup(uint32_t nType) const {
  // The type value is its own hash, so different types can share a bucket and the value has to be
  // compared.
  for (CRezLink* p = m_types.GetBucketHead(nType); p; p = p->m_pNext) {
    auto* pType = static_cast<CRezType*>(p);
    if (pType->GetType() == nType) return pType;
  }
  return nullptr;
}

CRezItem* CRezDir::GetItem(const char* sName, uint32_t nType) const {
  CRezType* pType = GetTypeGroup(nType);
  return pType ? pType->GetItem(sName) : nullptr;
}

// Splits the path at its last separator: "GAME/IMAGES/A.PNG" gives the directory "GAME/IMAGES" and
// the name "A.PNG". A bare name belongs to this directory. The extension stays in the name for the
// caller to handle.
bool CRezDir::ResolveItemPath(const char* sPath, CRezDir** ppDir, std::string* pName) {
  if (!sPath) return false;
  size_t nLen = std::strlen(sPath);
  if (nLen == 0 || nLen >= kRezMaxName) return false;
  const char* p = sPath;
  if (nLen > 1 && !IsNameChar(p[0])) {
    ++p;
    --nLen;
  }
  size_t nSep = nLen;
  // Counts down with an unsigned index: the test comes before the decrement, so index 0 is still
  // examined and the loop then ends.
  for (size_t i = nLen; i-- > 0;)
    if (!IsNameChar(p[i])) {
      nSep = i;
      break;
    }
  if (nSep == nLen) {
    *ppDir = this;
    pName->assign(p, nLen);
    return true;
  }
  // A path ending in a separator names no item.
  if (nSep + 1 >= nLen) return false;
  pName->assign(p + nSep + 1, nLen - nSep - 1);
  std::string sDir(p, nSep);
  *ppDir = GetDir(sDir.c_str());
  return *ppDir != nullptr;
}

CRezItem* CRezDir::GetItemByPath(const char* sPath, uint32_t nType) {
  CRezDir* pDir = nullptr;
  std::string sName;
  if (!ResolveItemPath(sPath, &pDir, &sName)) return nullptr;
  return pDir->GetItem(sName.c_str(), nType);
}

// The part after the last dot becomes the type, so "A.B.PNG" looks for "A.B" of type PNG. Without
// a dot the type is 0, and an extension of more than four characters finds nothing.
CRezItem* CRezDir::FindItemByName(const char* sFileName) {
  CRezDir* pDir = nullptr;
  std::string sName;
  if (!ResolveItemPath(sFileName, &pDir, &sName)) return nullptr;
  uint32_t nType = 0;
  size_t nDot = sName.rfind('.');
  if (nDot != std::string::npos) {
    if (!CRezMgr::ExtensionToType(sName.c_str() + nDot + 1, sName.size() - nDot - 1, &nType)) return nullptr;
    sName.resize(nDot);
  }
  return pDir->GetItem(sName.c_str(), nType);
}

CRezDir* CRezDir::GetFirstSubDir() const { return static_cast<CRezDir*>(m_dirs.GetFirst()); }
CRezDir* CRezDir::GetNextSubDir(const CRezDir* pPrev) const { return static_cast<CRezDir*>(m_dirs.GetNext(pPrev)); }
CRezType* CRezDir::GetFirstType() const { return static_cast<CRezType*>(m_types.GetFirst()); }
CRezType* CRezDir::GetNextType(const CRezType* pPrev) const { return static_cast<CRezType*>(m_types.GetNext(pPrev)); }

// ---- reading an archive -------------------------------------------------

// The whole archive is read and checked before the tree is touched, so a
// corrupt archive or overlay changes nothing.
struct CRezMgr::ParsedDir {
  struct Item {
    std::string name;
    uint32_t pos, size, time, type;
  };
  std::string name;
  uint32_t pos = 0, size = 0, time = 0;
  std::vector<Item> items;
  std::vector<ParsedDir> dirs;
};

struct CRezMgr::Parsed {
  using Dir = ParsedDir;
  using Item = ParsedDir::Item;
  uint32_t version = 0, rootPos = 0, rootSize = 0, rootTime = 0, dataEnd = 0, time = 0;
  uint32_t maxKeys = 0, maxDirName = 0, maxItemName = 0, maxComment = 0;
  bool sorted = false;
  std::string title;
  Dir root;

  // Checks the header, then reads the tree from the root block. A root of size 0 is accepted as an
  // empty archive.
  bool Read(const uint8_t* pData, size_t nSize) {
    m_pData = pData;
    m_nSize = nSize;
    if (!pData || nSize < kRezHeaderSize) return false;
    const uint8_t* h = pData;
    if (h[0] != 13 || h[63] != 10 || h[126] != 0x1A) return false;
    version = U32(h + 127);
    if (version != 1) return false;
    rootPos = U32(h + 131);
    rootSize = U32(h + 135);
    rootTime = U32(h + 139);
    dataEnd = U32(h + 143);
    time = U32(h + 147);
    maxKeys = U32(h + 151);
    maxDirName = U32(h + 155);
    maxItemName = U32(h + 159);
    maxComment = U32(h + 163);
    sorted = h[167] != 0;
    // The title is a field of 60 bytes that may lack a terminator, so the length is bounded before
    // it is cut at the first zero and stripped of trailing spaces.
    title.assign(reinterpret_cast<const char*>(h + 64), 60);
    title.resize(strnlen(title.c_str(), 60));
    while (!title.empty() && title.back() == ' ') title.pop_back();
    root.pos = rootPos;
    root.size = rootSize;
    root.time = rootTime;
    std::vector<uint32_t> ancestors;
    return ReadBlock(root, ancestors);
  }

 private:
  // Compares the length with the room left after nPos instead of adding the two, so nothing can
  // overflow.
  bool InBlob(uint64_t nPos, uint64_t nLen) const { return nPos <= m_nSize && nLen <= m_nSize - nPos; }

  // Reads the records of one block first and descends into its subdirectories afterwards. By then
  // dir.dirs has stopped growing, so references to its elements stay valid during the recursion.
  bool ReadBlock(Dir& dir, std::vector<uint32_t>& ancestors) {
    if (dir.size == 0) return true;
    if (!InBlob(dir.pos, dir.size)) return false;
    if (ancestors.size() >= kMaxDepth) return false;
    // A block that lies inside itself would recurse without making progress.
    for (uint32_t a : ancestors)
      if (a == dir.pos) return false;
    // The blocks of a well-formed archive do not overlap, so together they fit in the blob.
    m_nWalked += dir.size;
    // Sibling entries naming the same block pass the ancestor test, but each visit adds to this
    // sum, which bounds the total work by the archive's size.
    if (m_nWalked > m_nSize) return false;
    const uint8_t* p = m_pData + dir.pos;
    const uint8_t* pEnd = p + dir.size;
    // Takes a zero-terminated string and moves p past it. The search stops at the block's end, so
    // an unterminated name fails instead of running into other data.
    auto text = [&](std::string& out) {
      const void* z = std::memchr(p, 0, size_t(pEnd - p));
      if (!z) return false;
      out.assign(reinterpret_cast<const char*>(p), size_t(static_cast<const uint8_t*>(z) - p));
      p = static_cast<const uint8_t*>(z) + 1;
      return true;
    };
    while (p < pEnd) {
      if (pEnd - p < 4) return false;
      uint32_t nKind = U32(p);
      // Kind 1 is a subdirectory with 16 fixed bytes before its name; every other kind is read as
      // an item with 28.
      if (nKind == 1) {
        if (pEnd - p < 16) return false;
        Dir sub;
        sub.pos = U32(p + 4);
        sub.size = U32(p + 8);
        sub.time = U32(p + 12);
        p += 16;
        if (!text(sub.name)) return false;
        dir.dirs.push_back(std::move(sub));
      } else {
        if (pEnd - p < 28) return false;
        Item item;
        item.pos = U32(p + 4);
        item.size = U32(p + 8);
        item.time = U32(p + 12);
        item.type = U32(p + 20);
        uint32_t nKeys = U32(p + 24);
        p += 28;
        std::string sComment;
        if (!text(item.name) || !text(sComment)) return false;
        // The product is taken in 64 bits, since a large key count times 4 would wrap in 32. Keys
        // and comment are not stored, only stepped over to reach the next record.
        if (uint64_t(nKeys) * 4 > uint64_t(pEnd - p)) return false;
        p += size_t(nKeys) * 4;
        if (!InBlob(item.pos, item.size)) return false;
        dir.items.push_back(std::move(item));
      }
    }
    // Only the path from the root stays on this list, so its length is the current depth.
    ancestors.push_back(dir.pos);
    for (Dir& sub : dir.dirs)
      if (!ReadBlock(sub, ancestors)) return false;
    ancestors.pop_back();
    return true;
  }

  const uint8_t* m_pData = nullptr;
  size_t m_nSize = 0;
  uint64_t m_nWalked = 0;
};

// Merges a parsed directory into a live one, creating what does not exist yet. A directory already
// present keeps its contents and takes the new position, size and time, whatever bReplace says.
void CRezMgr::ApplyDir(CRezDir* pDir, const ParsedDir& parsed, CRezSource* pSource, bool bReplace) {
  for (const ParsedDir& sub : parsed.dirs) {
    CRezDir* pSub = pDir->GetSubDir(sub.name.c_str());
    if (pSub) {
      pSub->m_nPos = sub.pos;
      pSub->m_nSize = sub.size;
      pSub->m_nTime = sub.time;
    } else {
      pSub = new CRezDir(this, pDir, sub.name, sub.pos, sub.size, sub.time);
      pDir->m_dirs.Insert(pSub, NameHash(pSub->GetName()));
    }
    ApplyDir(pSub, sub, pSource, bReplace);
  }
  for (const ParsedDir::Item& rec : parsed.items) {
    CRezType* pType = pDir->GetTypeGroup(rec.type);
    if (!pType) {
      pType = new CRezType(rec.type, pDir);
      pDir->m_types.Insert(pType, rec.type);
    }
    // A name that occurs twice within one archive meets the same rule: the first wins without
    // bReplace, the last with it.
    if (CRezItem* pOld = pType->GetItem(rec.name.c_str())) {
      if (!bReplace) continue;  // the first archive's item wins
      // The pool hands out the item released last, so the Acquire below returns this very object.
      // A pointer kept from before the overlay then shows the new item, and data obtained from
      // GetData is gone.
      FreeItem(pOld);
    }
    CRezItem* pItem = m_pool.Acquire();
    if (!pItem) continue;
    pItem->m_sName = rec.name;
    pItem->m_pType = pType;
    pItem->m_nTime = rec.time;
    pItem->m_nSize = rec.size;
    pItem->m_pDir = pDir;
    pItem->m_nPos = rec.pos;
    pItem->m_nReadPos = 0;
    pItem->m_pSource = pSource;
    // The bucket depends on the name, so the name must be set before this and not change while the
    // item is linked.
    pType->m_items.Insert(pItem, NameHash(pItem->GetName()));
  }
}

// Unlinks first, because Release wipes the type and link fields that Remove needs.
void CRezMgr::FreeItem(CRezItem* pItem) {
  if (pItem->m_pType) pItem->m_pType->m_items.Remove(pItem);
  m_pool.Release(pItem);
}

// Empties the directory but leaves the object itself to the caller. Each round asks for the first
// node again, since the previous one has just been removed.
void CRezMgr::FreeTree(CRezDir* pDir) {
  while (CRezType* pType = pDir->GetFirstType()) {
    while (CRezItem* pItem = pType->GetFirstItem()) FreeItem(pItem);
    pDir->m_types.Remove(pType);
    // Its items must be gone by now, as each is unlinked through this group's table.
    delete pType;
  }
  while (CRezDir* pSub = pDir->GetFirstSubDir()) {
    FreeTree(pSub);
    pDir->m_dirs.Remove(pSub);
    delete pSub;
  }
}

// ---- manager ------------------------------------------------------------

CRezMgr::~CRezMgr() { Close(); }

// The returned memory belongs to the loaded module and is not freed here; it stays valid while the
// module is loaded.
static const void* LockNamedResource(HINSTANCE hInstance, const char* sName, const char* sType, size_t* pSize) {
  if (!hInstance || !sName) return nullptr;
  HRSRC hRes = FindResource(hInstance, sName, sType ? sType : "REZFILE");
  if (!hRes) return nullptr;
  DWORD nSize = SizeofResource(hInstance, hRes);
  if (nSize == 0) return nullptr;
  HGLOBAL hLoaded = LoadResource(hInstance, hRes);
  if (!hLoaded) return nullptr;
  *pSize = nSize;
  return LockResource(hLoaded);
}

bool CRezMgr::Open(HINSTANCE hInstance, const char* sName, const char* sType) {
  size_t nSize = 0;
  const void* pData = LockNamedResource(hInstance, sName, sType, &nSize);
  return pData && OpenMemory(pData, nSize);
}

bool CRezMgr::OpenOverlay(HINSTANCE hInstance, const char* sName, bool bReplace, const char* sType) {
  if (!m_bOpen) return false;
  size_t nSize = 0;
  const void* pData = LockNamedResource(hInstance, sName, sType, &nSize);
  return pData && OverlayMemory(pData, nSize, bReplace);
}

bool CRezMgr::OpenMemory(const void* pData, size_t nSize) { return Apply(pData, nSize, false, false); }

bool CRezMgr::OverlayMemory(const void* pData, size_t nSize, bool bReplace) {
  return m_bOpen && Apply(pData, nSize, true, bReplace);
}

// Positions and sizes in an archive are 32 bits wide, hence the size limit.
bool CRezMgr::Apply(const void* pData, size_t nSize, bool bOverlay, bool bReplace) {
  if (!pData || nSize > 0xFFFFFFFFu) return false;
  Parsed parsed;
  if (!parsed.Read(static_cast<const uint8_t*>(pData), nSize)) return false;
  auto pSource = std::make_unique<CRezMemSource>();
  if (!pSource->Open(pData, nSize)) return false;
  // Parsing and opening the source come before this point, so a refused archive leaves the current
  // one open.
  if (!bOverlay) {
    Close();
    m_nVersion = parsed.version;
    m_nRootPos = parsed.rootPos;
    m_nRootSize = parsed.rootSize;
    m_nRootTime = parsed.rootTime;
    m_nDataEnd = parsed.dataEnd;
    m_nTime = parsed.time;
    m_nMaxKeys = parsed.maxKeys;
    m_nMaxDirName = parsed.maxDirName;
    m_nMaxItemName = parsed.maxItemName;
    m_nMaxComment = parsed.maxComment;
    m_bSorted = parsed.sorted;
    m_sUserTitle = parsed.title;
    m_pRoot = std::make_unique<CRezDir>(this, nullptr, std::string(), parsed.rootPos, parsed.rootSize, parsed.rootTime);
    m_pMainSource = pSource.get();
    m_bOpen = true;
  } else {
    // An overlay only raises the maxima; version, times and title remain those of the main
    // archive.
    if (parsed.maxKeys > m_nMaxKeys) m_nMaxKeys = parsed.maxKeys;
    if (parsed.maxDirName > m_nMaxDirName) m_nMaxDirName = parsed.maxDirName;
    if (parsed.maxItemName > m_nMaxItemName) m_nMaxItemName = parsed.maxItemName;
    if (parsed.maxComment > m_nMaxComment) m_nMaxComment = parsed.maxComment;
  }
  // Taken before the move, which leaves pSource null. The source object itself stays where it is,
  // so m_pMainSource also remains valid.
  CRezSource* pRaw = pSource.get();
  m_sources.push_front(std::move(pSource));
  ApplyDir(m_pRoot.get(), parsed.root, pRaw, bReplace);
  return true;
}

void CRezMgr::Close() {
  // The tree goes before the sources because its items hold plain pointers to them. The pool keeps
  // its blocks for the next archive.
  if (m_pRoot) {
    FreeTree(m_pRoot.get());
    m_pRoot.reset();
  }
  // The main source first, then the overlays.
  if (m_pMainSource) m_pMainSource->Close();
  for (auto& pSource : m_sources) pSource->Close();
  m_sources.clear();
  m_pMainSource = nullptr;
  m_bOpen = false;
  m_sUserTitle.clear();
  m_nVersion = m_nRootPos = m_nRootSize = m_nRootTime = m_nDataEnd = m_nTime = 0;
  m_nMaxKeys = m_nMaxDirName = m_nMaxItemName = m_nMaxComment = 0;
  m_bSorted = false;
}

CRezDir* CRezMgr::GetDir(const char* sPath) const { return m_pRoot ? m_pRoot->GetDir(sPath) : nullptr; }

CRezItem* CRezMgr::GetItem(const char* sPath, uint32_t nType) const {
  return m_pRoot ? m_pRoot->GetItemByPath(sPath, nType) : nullptr;
}

CRezItem* CRezMgr::GetItemByPath(const char* sPath) const { return m_pRoot ? m_pRoot->FindItemByName(sPath) : nullptr; }

// Writes the bytes from the highest down and skips zeros: 0x00504E47 gives "PNG". The buffer needs
// room for five characters.
void CRezMgr::TypeToExtension(uint32_t nType, char* sExt) {
  if (!sExt) return;
  char* p = sExt;
  for (int nShift = 24; nShift >= 0; nShift -= 8) {
    char c = static_cast<char>((nType >> nShift) & 0xFF);
    if (c) *p++ = c;
  }
  *p = 0;
}

// The reverse of TypeToExtension for upper-case text: "png" is folded and packed to 0x00504E47,
// with the last character in the lowest byte. An empty extension gives type 0.
bool CRezMgr::ExtensionToType(const char* sExt, size_t nLen, uint32_t* pType) {
  if (!sExt || !pType || nLen > 4) return false;
  uint32_t nType = 0;
  for (size_t i = 0; i < nLen; ++i) nType = (nType << 8) | static_cast<unsigned char>(RezUpper(sExt[i]));
  *pType = nType;
  return true;
}
