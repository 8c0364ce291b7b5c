// QXF info files: "[type]" blocks of name=value entries, read with typed
// lookups that fall back to the caller's default.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/wintypes.h"

class CQorLogSink;
class CRezFileSource;
class CQorInfoType;

// Names as the lookups compare them: trimmed and in lower case.
std::string QorInfoNameKey(std::string_view sName);

// A logical line holds at most this many characters; the rest is dropped.
constexpr int kQorInfoMaxLine = 10239;

class CQorInfo;

// Names and values live in the info object's text store, each ended by a
// NUL; entries, blocks and types are small records that point into it.
class CQorInfoEntry {
 public:
  const char* GetName() const { return m_sName; }
  const char* GetValue() const { return m_sValue; }

 private:
  friend class CQorInfo;
  friend class CQorInfoBlock;
  const char* m_sName = "";  // untrimmed, as in the file
  char* m_sValue = nullptr;
};

class CQorInfoBlock {
 public:
  CQorInfoType* GetType() const { return m_pType; }
  size_t GetEntryCount() const { return m_nCount; }
  CQorInfoEntry* GetEntry(size_t i) const;
  // Names compare trimmed and case-insensitively.
  CQorInfoEntry* FindEntry(const char* sName) const;
  const char* GetString(const char* sName, const char* sDefault) const;
  int GetInt(const char* sName, int nDefault) const;
  bool GetBool(const char* sName, bool bDefault) const;

 private:
  friend class CQorInfo;
  friend class CQorInfoType;
  // Blocks this long get an index of their names (the first of a name only).
  static constexpr size_t kIndexFrom = 8;
  void IndexEntry(uint32_t n);
  CQorInfoType* m_pType = nullptr;
  // The block's entries are entries m_nFirst.. of the info object, in a row:
  // only the block opened last takes entries.
  uint32_t m_nFirst = 0, m_nCount = 0;
  // Open addressing over entry numbers + 1 (0 = free), a power of two long.
  std::unique_ptr<std::vector<uint32_t>> m_pIndex;
};

class CQorInfoType {
 public:
  const char* GetName() const { return m_sName; }
  size_t GetBlockCount() const { return m_pFirst ? 1 + (m_pMore ? m_pMore->size() : 0) : 0; }
  CQorInfoBlock* GetBlock(size_t i) const;

 private:
  friend class CQorInfo;
  friend class CQorInfoBlock;
  // The first block whose entry sKeyName has the value sKeyValue, through an
  // index made on the first such lookup and dropped when the type changes.
  CQorInfoBlock* FindKeyed(const char* sKeyName, const char* sKeyValue, bool bNoCase) const;
  void DropIndexes();

  CQorInfo* m_pOwner = nullptr;
  const char* m_sName = "";
  CQorInfoBlock* m_pFirst = nullptr;
  std::unique_ptr<std::vector<CQorInfoBlock*>> m_pMore;  // the blocks after the first
  // (case-free flag, name key of the entry) -> open addressing over the
  // first block of each value; made on demand under the owner's lock.
  mutable std::unique_ptr<std::unordered_map<std::string, std::vector<CQorInfoBlock*>>> m_pKeyed;
};

class CQorInfo {
 public:
  CQorInfo() = default;
  CQorInfo(const CQorInfo&) = delete;
  CQorInfo& operator=(const CQorInfo&) = delete;

  void SetLog(CQorLogSink* pLog) { m_pLog = pLog; }
  CQorLogSink* GetLog() const { return m_pLog; }

  // Reads a whole file through pRez, or from disk when pRez is null. With
  // sMetaFile, that meta file is read and only its part sFileName is taken.
  bool Load(const char* sFileName, CRezFileSource* pRez = nullptr, const char* sMetaFile = nullptr);
  // sWanted null: a plain file. Otherwise only the meta-file part of that
  // name ("" = the lines before the first part heading).
  bool LoadFromBuffer(const void* pData, int nLength, const char* sWanted = nullptr);
  bool LoadFromResource(const char* sName, const char* sType, HINSTANCE hInstance, const char* sMetaName = nullptr);
  void RemoveAll();

  // Block selection: the first block of sType, or with sKeyName and
  // sKeyValue the first whose entry sKeyName has that value (trimmed;
  // case-insensitive with bNoCase).
  CQorInfoBlock* FindBlock(const char* sType, const char* sKeyName = nullptr, const char* sKeyValue = nullptr,
                           bool bNoCase = true) const;
  CQorInfoType* FindType(const char* sType) const;
  const char* GetString(const char* sType, const char* sKeyName, const char* sKeyValue, const char* sName,
                        const char* sDefault, bool bNoCase = true) const;
  int GetInt(const char* sType, const char* sKeyName, const char* sKeyValue, const char* sName, int nDefault,
             bool bNoCase = true) const;
  bool GetBool(const char* sType, const char* sKeyName, const char* sKeyValue, const char* sName, bool bDefault,
               bool bNoCase = true) const;
  // The first block of sType.
  const char* GetString(const char* sType, const char* sName, const char* sDefault) const {
    return GetString(sType, nullptr, nullptr, sName, sDefault);
  }
  int GetInt(const char* sType, const char* sName, int nDefault) const {
    return GetInt(sType, nullptr, nullptr, sName, nDefault);
  }
  bool GetBool(const char* sType, const char* sName, bool bDefault) const {
    return GetBool(sType, nullptr, nullptr, sName, bDefault);
  }

  size_t GetTypeCount() const { return m_types.size(); }
  CQorInfoType* GetType(size_t i) const {
    return i < m_types.size() ? const_cast<CQorInfoType*>(&m_types[i]) : nullptr;
  }

  void DumpToLog() const;
  // Overwrites every character of the selected values that is not in sKeep
  // (all of them when sKeep is null) with chReplacement; null selects all.
  void ReplaceCharacters(const char* sType, const char* sName, char chReplacement, const char* sKeep);

  // Conversions used by the lookups.
  static bool ParseInt(const char* sValue, int* pValue);
  static bool ParseBool(const char* sValue, bool* pValue);
  // Compares trimmed texts; blank is every byte whose signed value is at most 32.
  static bool TrimmedEqual(const char* a, const char* b, bool bNoCase);

 private:
  friend class CQorInfoBlock;
  friend class CQorInfoType;
  CQorInfoBlock* OpenBlock(const char* sLine);
  void AddEntry(CQorInfoBlock* pBlock, const char* sLine);
  // A NUL-ended copy of the texts one after the other; answers the first.
  char* Store(std::string_view a, std::string_view b = {}, char** ppSecond = nullptr);

  // Text store: chunks that never move.
  std::vector<std::unique_ptr<char[]>> m_chunks;
  char* m_pFree = nullptr;
  size_t m_nFree = 0;
  std::deque<CQorInfoEntry> m_entries;
  std::deque<CQorInfoBlock> m_blocks;
  std::deque<CQorInfoType> m_types;
  // Every type by its name (trimmed, case-free): open addressing, a power
  // of two long; the first type of a name only.
  std::vector<uint32_t> m_typeSlots;
  mutable std::mutex m_indexLock;
  CQorLogSink* m_pLog = nullptr;
};
