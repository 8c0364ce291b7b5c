// QXF info files: "[type]" blocks of name=value entries, read with typed
// lookups that fall back to the caller's default.
#pragma once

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

class CQorInfoEntry {
 public:
  CQorInfoEntry(std::string sName, std::string sValue) : m_sName(std::move(sName)), m_sValue(std::move(sValue)) {}
  const char* GetName() const { return m_sName.c_str(); }
  const char* GetValue() const { return m_sValue.c_str(); }

 private:
  friend class CQorInfo;
  std::string m_sName;  // untrimmed, as in the file
  std::string m_sValue;
};

class CQorInfoBlock {
 public:
  explicit CQorInfoBlock(CQorInfoType* pType) : m_pType(pType) {}
  CQorInfoType* GetType() const { return m_pType; }
  size_t GetEntryCount() const { return m_entries.size(); }
  CQorInfoEntry* GetEntry(size_t i) const { return i < m_entries.size() ? m_entries[i].get() : nullptr; }
  // Names compare trimmed and case-insensitively.
  CQorInfoEntry* FindEntry(const char* sName) const;
  const char* GetString(const char* sName, const char* sDefault) const;
  int GetInt(const char* sName, int nDefault) const;
  bool GetBool(const char* sName, bool bDefault) const;

 private:
  friend class CQorInfo;
  // Blocks this long get an index of their names (the first of a name only).
  static constexpr size_t kIndexFrom = 8;
  CQorInfoType* m_pType;
  std::vector<std::unique_ptr<CQorInfoEntry>> m_entries;
  std::unique_ptr<std::unordered_map<std::string, CQorInfoEntry*>> m_pIndex;
};

class CQorInfoType {
 public:
  explicit CQorInfoType(std::string sName) : m_sName(std::move(sName)) {}
  const char* GetName() const { return m_sName.c_str(); }
  size_t GetBlockCount() const { return m_blocks.size(); }
  CQorInfoBlock* GetBlock(size_t i) const { return i < m_blocks.size() ? m_blocks[i].get() : nullptr; }

 private:
  friend class CQorInfo;
  using BlockIndex = std::unordered_map<std::string, CQorInfoBlock*>;
  // The first block whose entry sKeyName has the value sKeyValue, through an
  // index made on the first such lookup and dropped when the type changes.
  CQorInfoBlock* FindKeyed(const char* sKeyName, const char* sKeyValue, bool bNoCase) const;
  void DropIndexes();

  std::string m_sName;
  std::vector<std::unique_ptr<CQorInfoBlock>> m_blocks;
  mutable std::mutex m_indexLock;
  // (case-free flag, name key of the entry) -> value key -> first block.
  mutable std::unordered_map<std::string, BlockIndex> m_keyed;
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
  CQorInfoType* GetType(size_t i) const { return i < m_types.size() ? m_types[i].get() : nullptr; }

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
  CQorInfoBlock* OpenBlock(const char* sLine);
  void AddEntry(CQorInfoBlock* pBlock, const char* sLine);

  std::vector<std::unique_ptr<CQorInfoType>> m_types;
  // Every type by its name key; the first type of a key only.
  std::unordered_map<std::string, CQorInfoType*> m_typeIndex;
  CQorLogSink* m_pLog = nullptr;
};
