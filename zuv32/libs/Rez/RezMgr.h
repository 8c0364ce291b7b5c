// Resource archives: one tree of directories, type groups and items built
// from an archive and the overlays laid over it. Read-only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "zuv32/libs/Rez/RezHash.h"
#include "zuv32/libs/Rez/RezSource.h"

class CRezMgr;
class CRezDir;
class CRezType;

// Archive header size and bucket counts.
constexpr uint32_t kRezHeaderSize = 168;
constexpr uint32_t kRezDirBuckets = 5;
constexpr uint32_t kRezTypeBuckets = 9;
constexpr uint32_t kRezItemBuckets = 19;
constexpr uint32_t kRezPoolSize = 100;
// Longest path component and longest item path accepted by the lookups.
constexpr size_t kRezMaxName = 1023;

class CRezItem : public CRezNameLink {
 public:
  const char* GetName() const { return m_sName.c_str(); }
  uint32_t GetType() const;
  CRezType* GetTypeGroup() const { return m_pType; }
  CRezDir* GetDir() const { return m_pDir; }
  uint32_t GetSize() const { return m_nSize; }
  uint32_t GetTime() const { return m_nTime; }
  uint32_t GetDataPos() const { return m_nPos; }
  uint32_t GetReadPos() const { return m_nReadPos; }
  // All of the item's bytes, copied on the first call and kept until
  // FreeData. Null for an empty item or a short read.
  const uint8_t* GetData();
  void FreeData();
  // Copies at most the bytes left after the read position (nPosition -1 reads
  // from the current one) and advances it. 0 when nothing is left.
  uint32_t Read(void* pBuffer, uint32_t nCount, int64_t nPosition = -1);

 private:
  friend class CRezMgr;
  friend class CRezDir;
  friend class CRezItemPool;
  void Reset();

  std::string m_sName;
  CRezType* m_pType = nullptr;
  uint32_t m_nTime = 0;
  uint32_t m_nSize = 0;
  CRezDir* m_pDir = nullptr;
  uint32_t m_nPos = 0;
  uint32_t m_nReadPos = 0;
  CRezSource* m_pSource = nullptr;
  uint8_t* m_pData = nullptr;
};

class CRezType : public CRezIdLink {
 public:
  explicit CRezType(uint32_t nType, CRezDir* pDir) : m_nType(nType), m_pDir(pDir), m_items(kRezItemBuckets) {}
  uint32_t GetType() const { return m_nType; }
  CRezDir* GetDir() const { return m_pDir; }
  CRezItem* GetItem(const char* sName) const;
  CRezItem* GetFirstItem() const;
  CRezItem* GetNextItem(const CRezItem* pPrev) const;
  const CRezHashTable& GetItemTable() const { return m_items; }

 private:
  friend class CRezMgr;
  uint32_t m_nType;
  CRezDir* m_pDir;
  CRezHashTable m_items;
};

class CRezDir : public CRezDirLink {
 public:
  CRezDir(CRezMgr* pMgr, CRezDir* pParent, const std::string& sName, uint32_t nPos, uint32_t nSize, uint32_t nTime);
  ~CRezDir();
  CRezDir(const CRezDir&) = delete;
  CRezDir& operator=(const CRezDir&) = delete;

  const char* GetName() const { return m_sName.c_str(); }
  CRezDir* GetParent() const { return m_pParent; }
  CRezMgr* GetMgr() const { return m_pMgr; }
  uint32_t GetBlockPos() const { return m_nPos; }
  uint32_t GetBlockSize() const { return m_nSize; }
  uint32_t GetTime() const { return m_nTime; }

  CRezDir* GetSubDir(const char* sName) const;
  // A path relative to this directory, e.g. "GAME_IMAGES" or "/GAME\IMAGES".
  CRezDir* GetDir(const char* sPath);
  CRezType* GetTypeGroup(uint32_t nType) const;
  CRezItem* GetItem(const char* sName, uint32_t nType) const;
  // Path whose last component carries the extension, e.g. "GAME/LOGO.PNG".
  CRezItem* FindItemByName(const char* sFileName);
  CRezItem* GetItemByPath(const char* sPath, uint32_t nType);

  CRezDir* GetFirstSubDir() const;
  CRezDir* GetNextSubDir(const CRezDir* pPrev) const;
  CRezType* GetFirstType() const;
  CRezType* GetNextType(const CRezType* pPrev) const;

  // A byte that belongs to a name: blank to ".", digits and letters.
  static bool IsNameChar(char c);

 private:
  friend class CRezMgr;
  // Splits a path into its directory (resolved) and last component.
  bool ResolveItemPath(const char* sPath, CRezDir** ppDir, std::string* pName);

  std::string m_sName;
  uint32_t m_nPos;
  uint32_t m_nSize;
  uint32_t m_nTime;
  CRezMgr* m_pMgr;
  CRezDir* m_pParent;
  CRezHashTable m_dirs;
  CRezHashTable m_types;
};

// Item records come from blocks of 100 taken from and returned to a free list.
class CRezItemPool {
 public:
  CRezItemPool() = default;
  CRezItemPool(const CRezItemPool&) = delete;
  CRezItemPool& operator=(const CRezItemPool&) = delete;
  CRezItem* Acquire();
  void Release(CRezItem* pItem);
  size_t GetBlockCount() const { return m_blocks.size(); }

 private:
  std::vector<std::unique_ptr<CRezItem[]>> m_blocks;
  CRezItem* m_pFree = nullptr;
};

class CRezMgr {
 public:
  CRezMgr() = default;
  ~CRezMgr();
  CRezMgr(const CRezMgr&) = delete;
  CRezMgr& operator=(const CRezMgr&) = delete;

  // Opens the archive from an executable resource (type "REZFILE" when sType is null).
  bool Open(HINSTANCE hInstance, const char* sName, const char* sType = nullptr);
  // Lays a further archive from a resource over the open one.
  bool OpenOverlay(HINSTANCE hInstance, const char* sName, bool bReplace, const char* sType = nullptr);
  // The bytes are not copied and must outlive the manager's use of them.
  // A failed open or overlay leaves the tree as it was.
  bool OpenMemory(const void* pData, size_t nSize);
  bool OverlayMemory(const void* pData, size_t nSize, bool bReplace);
  void Close();
  bool IsOpen() const { return m_bOpen; }

  CRezDir* GetRootDir() const { return m_pRoot.get(); }
  CRezDir* GetDir(const char* sPath) const;
  CRezItem* GetItem(const char* sPath, uint32_t nType) const;
  CRezItem* GetItemByPath(const char* sPath) const;

  // "PNG" <-> 0x00504E47. The text needs 5 bytes; an all-zero type gives "".
  static void TypeToExtension(uint32_t nType, char* sExt);
  // False for an extension of more than four letters. Letters are upper-cased.
  static bool ExtensionToType(const char* sExt, size_t nLen, uint32_t* pType);

  const char* GetUserTitle() const { return m_sUserTitle.c_str(); }
  uint32_t GetVersion() const { return m_nVersion; }
  uint32_t GetTime() const { return m_nTime; }
  uint32_t GetMaxKeys() const { return m_nMaxKeys; }
  uint32_t GetMaxDirNameSize() const { return m_nMaxDirName; }
  uint32_t GetMaxItemNameSize() const { return m_nMaxItemName; }
  uint32_t GetMaxCommentSize() const { return m_nMaxComment; }
  bool IsSorted() const { return m_bSorted; }
  size_t GetSourceCount() const { return m_sources.size(); }
  CRezSource* GetMainSource() const { return m_pMainSource; }

 private:
  friend class CRezDir;
  friend class CRezType;
  struct ParsedDir;
  struct Parsed;
  void ApplyDir(CRezDir* pDir, const ParsedDir& parsed, CRezSource* pSource, bool bReplace);
  bool Apply(const void* pData, size_t nSize, bool bOverlay, bool bReplace);
  void FreeTree(CRezDir* pDir);
  void FreeItem(CRezItem* pItem);

  bool m_bOpen = false;
  CRezSource* m_pMainSource = nullptr;
  std::list<std::unique_ptr<CRezSource>> m_sources;  // newest first
  std::unique_ptr<CRezDir> m_pRoot;
  CRezItemPool m_pool;

  std::string m_sUserTitle;
  uint32_t m_nVersion = 0;
  uint32_t m_nRootPos = 0;
  uint32_t m_nRootSize = 0;
  uint32_t m_nRootTime = 0;
  uint32_t m_nDataEnd = 0;
  uint32_t m_nTime = 0;
  uint32_t m_nMaxKeys = 0;
  uint32_t m_nMaxDirName = 0;
  uint32_t m_nMaxItemName = 0;
  uint32_t m_nMaxComment = 0;
  bool m_bSorted = false;
};
