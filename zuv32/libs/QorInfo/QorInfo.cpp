#include "zuv32/libs/QorInfo/QorInfo.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/core/resources.h"
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Util/QorLog.h"
#include "zuv32/libs/Util/QorStrings.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {

// Loose files larger than this are refused rather than read.
constexpr long kMaxFileSize = 64L << 20;

char Unescape(char c) {
  switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    default: return c;
  }
}

// One logical line into sLine (at most kQorInfoMaxLine characters, the rest
// of a longer line dropped). Lines that are empty after the comment goes
// are skipped. False at the end of the data.
bool ReadLine(const unsigned char*& p, const unsigned char* pEnd, char* sLine) {
  for (;;) {
    while (p < pEnd && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    if (p >= pEnd) return false;
    int n = 0;
    bool bComment = false;
    while (p < pEnd && *p != '\r' && *p != '\n') {
      char c = static_cast<char>(*p++);
      if (bComment) continue;
      if (c == '#') {
        bComment = true;
        continue;
      }
      if (c == '\\') {
        if (p >= pEnd || *p == '\r' || *p == '\n') continue;  // a trailing backslash is dropped
        c = Unescape(static_cast<char>(*p++));
      }
      if (c == 0) continue;
      if (n < kQorInfoMaxLine) sLine[n++] = c;
    }
    sLine[n] = 0;
    if (n > 0) return true;
  }
}

}  // namespace

std::string QorInfoNameKey(std::string_view sName) {
  size_t b = 0, e = sName.size();
  while (b < e && IsTrimBlank(sName[b])) ++b;
  while (e > b && IsTrimBlank(sName[e - 1])) --e;
  std::string key(sName.substr(b, e - b));
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

bool CQorInfo::TrimmedEqual(const char* a, const char* b, bool bNoCase) {
  return a && b && CompareTrimmed(a, b, bNoCase) == 0;
}

bool CQorInfo::ParseInt(const char* sValue, int* pValue) {
  if (!sValue) return false;
  const char* p = sValue;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool bNegative = false;
  if (*p == '+' || *p == '-') bNegative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v <= INT_MAX) v = v * 10 + (*p - '0');
  if (bNegative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  *pValue = static_cast<int>(v);
  return true;
}

bool CQorInfo::ParseBool(const char* sValue, bool* pValue) {
  if (TrimmedEqual(sValue, "true", true)) {
    *pValue = true;
    return true;
  }
  if (TrimmedEqual(sValue, "false", true)) {
    *pValue = false;
    return true;
  }
  return false;
}

// ---- blocks -------------------------------------------------------------

CQorInfoEntry* CQorInfoBlock::FindEntry(const char* sName) const {
  if (!sName) return nullptr;
  if (m_pIndex) {
    auto it = m_pIndex->find(QorInfoNameKey(sName));
    return it == m_pIndex->end() ? nullptr : it->second;
  }
  for (const auto& e : m_entries)
    if (CQorInfo::TrimmedEqual(e->GetName(), sName, true)) return e.get();
  return nullptr;
}

const char* CQorInfoBlock::GetString(const char* sName, const char* sDefault) const {
  CQorInfoEntry* e = FindEntry(sName);
  return e ? e->GetValue() : sDefault;
}

int CQorInfoBlock::GetInt(const char* sName, int nDefault) const {
  CQorInfoEntry* e = FindEntry(sName);
  int v = nDefault;
  return e && CQorInfo::ParseInt(e->GetValue(), &v) ? v : nDefault;
}

bool CQorInfoBlock::GetBool(const char* sName, bool bDefault) const {
  CQorInfoEntry* e = FindEntry(sName);
  bool v = bDefault;
  return e && CQorInfo::ParseBool(e->GetValue(), &v) ? v : bDefault;
}

// ---- parsing ------------------------------------------------------------

CQorInfoBlock* CQorInfo::OpenBlock(const char* sLine) {
  const char* pClose = std::strchr(sLine, ']');
  if (!pClose) return nullptr;
  std::string sName(sLine + 1, pClose);
  CQorInfoType*& pType = m_typeIndex[QorInfoNameKey(sName)];
  if (!pType) {
    m_types.push_back(std::make_unique<CQorInfoType>(sName));
    pType = m_types.back().get();
  }
  pType->DropIndexes();
  pType->m_blocks.push_back(std::make_unique<CQorInfoBlock>(pType));
  return pType->m_blocks.back().get();
}

void CQorInfo::AddEntry(CQorInfoBlock* pBlock, const char* sLine) {
  if (!pBlock) return;
  const char* pEq = std::strchr(sLine, '=');
  if (!pEq || pEq == sLine) return;
  std::string sName(sLine, pEq);
  if (pBlock->FindEntry(sName.c_str())) return;  // the first occurrence wins
  pBlock->m_pType->DropIndexes();
  pBlock->m_entries.push_back(std::make_unique<CQorInfoEntry>(std::move(sName), std::string(pEq + 1)));
  auto& entries = pBlock->m_entries;
  if (!pBlock->m_pIndex && entries.size() >= CQorInfoBlock::kIndexFrom) {
    pBlock->m_pIndex = std::make_unique<std::unordered_map<std::string, CQorInfoEntry*>>();
    for (const auto& e : entries) pBlock->m_pIndex->emplace(QorInfoNameKey(e->m_sName), e.get());
  } else if (pBlock->m_pIndex) {
    pBlock->m_pIndex->emplace(QorInfoNameKey(entries.back()->m_sName), entries.back().get());
  }
}

bool CQorInfo::LoadFromBuffer(const void* pData, int nLength, const char* sWanted) {
  if (!pData || nLength <= 0) return false;
  const auto* p = static_cast<const unsigned char*>(pData);
  const unsigned char* pEnd = p + nLength;
  std::unique_ptr<char[]> line(new char[kQorInfoMaxLine + 1]);
  char* sLine = line.get();
  CQorInfoBlock* pBlock = nullptr;
  bool bIncluding = !sWanted || !*sWanted;
  while (ReadLine(p, pEnd, sLine)) {
    if (!sWanted) {
      if (m_pLog) m_pLog->Printf("CQorInfo::Load line = %s\n", sLine);
    } else {
      if (m_pLog)
        m_pLog->Printf(bIncluding ? "CQorInfo::Load including line = %s\n" : "CQorInfo::Load skipping line = %s\n",
                       sLine);
      if (sLine[0] == '[' && sLine[1] == '[') {
        const char* pClose = std::strchr(sLine + 2, ']');
        if (!pClose) return false;
        std::string_view sName(sLine + 2, size_t(pClose - sLine - 2));
        bIncluding = sName.size() >= 2 ? QorEqualNoCase(sName, std::string_view(sWanted)) : !*sWanted;
        continue;
      }
      if (!bIncluding) continue;
    }
    if (sLine[0] == '[')
      pBlock = OpenBlock(sLine);
    else
      AddEntry(pBlock, sLine);
  }
  return true;
}

bool CQorInfo::Load(const char* sFileName, CRezFileSource* pRez, const char* sMetaFile) {
  if (!sFileName || !*sFileName) return false;
  if (sMetaFile && !*sMetaFile) sMetaFile = nullptr;
  if (m_pLog)
    m_pLog->Printf("CQorInfo::Load file name = %s pRez = %p sMetaFile = %sn", sFileName, static_cast<void*>(pRez),
                   sMetaFile ? sMetaFile : "(null)");
  const char* sRead = sMetaFile ? sMetaFile : sFileName;
  const char* sWanted = sMetaFile ? sFileName : nullptr;
  if (pRez) {
    void* pData = nullptr;
    int nSize = -1;
    if (!pRez->Load(sRead, &pData, &nSize)) return false;
    bool bOk = pData && nSize > 0 && LoadFromBuffer(pData, nSize, sWanted);
    CRezFileSource::FreeBuffer(pData);
    return bOk;
  }
  std::FILE* f = std::fopen(sRead, "rb");
  if (!f) {
    if (m_pLog) m_pLog->Printf("CQorInfo::Load failed error = %s\n", std::strerror(errno));
    return false;
  }
  std::string bytes;
  char buf[8192];
  size_t n;
  bool bOk = true;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) {
    if (bytes.size() + n > size_t(kMaxFileSize)) {
      bOk = false;
      break;
    }
    bytes.append(buf, n);
  }
  if (std::ferror(f)) bOk = false;
  std::fclose(f);
  return bOk && !bytes.empty() && LoadFromBuffer(bytes.data(), int(bytes.size()), sWanted);
}

bool CQorInfo::LoadFromResource(const char* sName, const char* sType, HINSTANCE hInstance, const char* sMetaName) {
  if (!sName || !sType || !hInstance) return false;
  HRSRC hRes = FindResource(hInstance, sMetaName ? sMetaName : sName, sType);
  if (!hRes) return false;
  DWORD nSize = SizeofResource(hInstance, hRes);
  if (nSize == 0 || nSize > DWORD(INT_MAX)) return false;
  HGLOBAL hLoaded = LoadResource(hInstance, hRes);
  const void* pData = hLoaded ? LockResource(hLoaded) : nullptr;
  return pData && LoadFromBuffer(pData, int(nSize), sMetaName ? sName : nullptr);
}

void CQorInfo::RemoveAll() {
  m_typeIndex.clear();
  m_types.clear();
}

// ---- lookups ------------------------------------------------------------

CQorInfoType* CQorInfo::FindType(const char* sType) const {
  if (!sType) return nullptr;
  auto it = m_typeIndex.find(QorInfoNameKey(sType));
  return it == m_typeIndex.end() ? nullptr : it->second;
}

CQorInfoBlock* CQorInfo::FindBlock(const char* sType, const char* sKeyName, const char* sKeyValue, bool bNoCase) const {
  CQorInfoType* pType = FindType(sType);
  if (!pType || pType->m_blocks.empty()) return nullptr;
  if (!sKeyName) return pType->m_blocks.front().get();
  if (!sKeyValue) return nullptr;
  return pType->FindKeyed(sKeyName, sKeyValue, bNoCase);
}

namespace {
// A value as a keyed lookup compares it: trimmed, and in lower case when case-free.
std::string ValueKey(const char* sValue, bool bNoCase) {
  if (bNoCase) return QorInfoNameKey(sValue);
  std::string_view v(sValue);
  size_t b = 0, e = v.size();
  while (b < e && IsTrimBlank(v[b])) ++b;
  while (e > b && IsTrimBlank(v[e - 1])) --e;
  return std::string(v.substr(b, e - b));
}
}  // namespace

CQorInfoBlock* CQorInfoType::FindKeyed(const char* sKeyName, const char* sKeyValue, bool bNoCase) const {
  std::lock_guard<std::mutex> hold(m_indexLock);
  const std::string name = QorInfoNameKey(sKeyName);
  auto [it, made] = m_keyed.try_emplace((bNoCase ? "i" : "c") + name);
  BlockIndex& index = it->second;
  if (made)
    for (const auto& b : m_blocks)
      if (CQorInfoEntry* e = b->FindEntry(name.c_str())) index.emplace(ValueKey(e->GetValue(), bNoCase), b.get());
  auto found = index.find(ValueKey(sKeyValue, bNoCase));
  return found == index.end() ? nullptr : found->second;
}

void CQorInfoType::DropIndexes() {
  std::lock_guard<std::mutex> hold(m_indexLock);
  m_keyed.clear();
}

const char* CQorInfo::GetString(const char* sType, const char* sKeyName, const char* sKeyValue, const char* sName,
                                const char* sDefault, bool bNoCase) const {
  CQorInfoBlock* b = sName ? FindBlock(sType, sKeyName, sKeyValue, bNoCase) : nullptr;
  return b ? b->GetString(sName, sDefault) : sDefault;
}

int CQorInfo::GetInt(const char* sType, const char* sKeyName, const char* sKeyValue, const char* sName, int nDefault,
                     bool bNoCase) const {
  CQorInfoBlock* b = sName ? FindBlock(sType, sKeyName, sKeyValue, bNoCase) : nullptr;
  return b ? b->GetInt(sName, nDefault) : nDefault;
}

bool CQorInfo::GetBool(const char* sType, const char* sKeyName, const char* sKeyValue, const char* sName, bool bDefault,
                       bool bNoCase) const {
  CQorInfoBlock* b = sName ? FindBlock(sType, sKeyName, sKeyValue, bNoCase) : nullptr;
  return b ? b->GetBool(sName, bDefault) : bDefault;
}

void CQorInfo::DumpToLog() const {
  if (!m_pLog) return;
  m_pLog->Printf("CQorInfo::DumpToLog start\n");
  for (const auto& t : m_types) {
    m_pLog->Printf("  type = %s\n", t->GetName());
    for (const auto& b : t->m_blocks) {
      m_pLog->Printf("    ---\n");
      for (const auto& e : b->m_entries) m_pLog->Printf("      name = %s val = %s\n", e->GetName(), e->GetValue());
    }
  }
  m_pLog->Printf("CQorInfo::DumpToLog end\n");
}

void CQorInfo::ReplaceCharacters(const char* sType, const char* sName, char chReplacement, const char* sKeep) {
  for (const auto& t : m_types) {
    if (sType && !TrimmedEqual(t->GetName(), sType, true)) continue;
    t->DropIndexes();
    for (const auto& b : t->m_blocks)
      for (const auto& e : b->m_entries) {
        if (sName && !TrimmedEqual(e->GetName(), sName, true)) continue;
        for (char& c : e->m_sValue)
          if (!sKeep || !std::strchr(sKeep, c)) c = chReplacement;
      }
  }
}
