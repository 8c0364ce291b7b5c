/*
 * Finds an archive item by exact path or by pattern and hands out its name and bytes. Load settles
 * the name before it reads the data, so a failure in the second half has to undo a name it has
 * already allocated; the fail lambda does that. Buffers made here come from new char[] and go back
 * through FreeBuffer.
 */
#include "zuv32/libs/Rez/RezFileSource.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Rez/RezNames.h"
#include "zuv32/libs/Util/QorStrings.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {

// Only the last path component works as a pattern: the directory part is looked up as it stands,
// and a pattern without a directory finds nothing. With several matches the first one in the hash
// tables' bucket order wins, which is not alphabetical.
CRezItem* FindPattern(CRezMgr* pMgr, const std::string& sPath, std::string* pFound) {
  size_t nSep = sPath.find_last_of("/:\\");
  if (nSep == std::string::npos || nSep + 1 >= sPath.size()) return nullptr;
  std::string sDir = sPath.substr(0, nSep);
  std::string sPattern = QorUpperAscii(sPath.substr(nSep + 1));
  CRezDir* pDir = pMgr->GetDir(sDir.c_str());
  if (!pDir) return nullptr;
  std::string sCandidate;
  for (CRezType* pType = pDir->GetFirstType(); pType; pType = pDir->GetNextType(pType)) {
    // Up to four type characters plus the terminator.
    char sExt[5];
    CRezMgr::TypeToExtension(pType->GetType(), sExt);
    for (CRezItem* pItem = pType->GetFirstItem(); pItem; pItem = pType->GetNextItem(pItem)) {
      // Both sides are in upper case, so case does not count. An item of type 0 is compared as its
      // name with a trailing dot.
      sCandidate = QorUpperAscii(std::string(pItem->GetName()) + "." + sExt);
      if (WildcardMatch(sPattern.c_str(), sCandidate.c_str())) {
        *pFound = sDir + "/" + sCandidate;
        return pItem;
      }
    }
  }
  return nullptr;
}

char* NewBuffer(size_t n) { return new (std::nothrow) char[n]; }

}  // namespace

void CRezFileSource::FreeBuffer(void* pData) { delete[] static_cast<char*>(pData); }

bool CRezFileSource::Load(const char* sPath, void** ppData, int* pnSize, char** psFoundName, int* pnFoundNameSize) {
  char* pAllocatedName = nullptr;
  auto fail = [&]() {
    if (pAllocatedName) {
      FreeBuffer(pAllocatedName);
      *psFoundName = nullptr;
      if (pnFoundNameSize) *pnFoundNameSize = 0;
    }
    return false;
  };
  if (!m_pMgr || !sPath || !*sPath) return false;
  std::string sFound;
  CRezItem* pItem = nullptr;
  if (std::strpbrk(sPath, "*?")) {
    pItem = FindPattern(m_pMgr, sPath, &sFound);
  } else {
    pItem = m_pMgr->GetItemByPath(sPath);
    sFound = sPath;
  }
  if (!pItem) return false;

  if (psFoundName) {
    if (!*psFoundName) {
      pAllocatedName = NewBuffer(sFound.size() + 1);
      if (!pAllocatedName) return false;
      std::memcpy(pAllocatedName, sFound.c_str(), sFound.size() + 1);
      *psFoundName = pAllocatedName;
      if (pnFoundNameSize) *pnFoundNameSize = static_cast<int>(sFound.size() + 1);
    } else if (pnFoundNameSize && *pnFoundNameSize > 0) {
      // One byte is kept for the terminator: a buffer of 5 gets "INFO" out of "INFO/GAME.QXF".
      size_t n = std::min(sFound.size(), size_t(*pnFoundNameSize - 1));
      std::memcpy(*psFoundName, sFound.data(), n);
      (*psFoundName)[n] = 0;
    }
  }

  uint32_t nItemSize = pItem->GetSize();
  if (!ppData || nItemSize == 0) {
    if (pnSize) *pnSize = static_cast<int>(nItemSize);
    return true;
  }
  // Keeps the count, and the count plus its terminator, within a positive int.
  if (nItemSize > 0x7FFFFFFEu) return fail();
  uint32_t nCount = nItemSize;
  if (pnSize && *pnSize >= 0 && uint32_t(*pnSize) < nCount) nCount = uint32_t(*pnSize);
  if (!*ppData && !pnSize) nCount = nItemSize;
  // A caller buffer is only filled up to the size it names.
  if (*ppData && (!pnSize || *pnSize < 0)) return fail();
  // Only a *pnSize of 0 leads here, because empty items have returned above; pnSize is therefore
  // not null.
  if (nCount == 0) {
    *pnSize = 0;
    return true;
  }
  char* pTarget = static_cast<char*>(*ppData);
  char* pAllocated = nullptr;
  if (!pTarget) {
    pAllocated = NewBuffer(size_t(nCount) + 1);
    if (!pAllocated) return fail();
    pTarget = pAllocated;
  }
  // A short read counts as a failure. For a caller's buffer pAllocated is null, and deleting null
  // does nothing.
  if (pItem->Read(pTarget, nCount, 0) != nCount) {
    FreeBuffer(pAllocated);
    return fail();
  }
  if (pAllocated) {
    pAllocated[nCount] = 0;
    *ppData = pAllocated;
  }
  if (pnSize) *pnSize = static_cast<int>(nCount);
  return true;
}
