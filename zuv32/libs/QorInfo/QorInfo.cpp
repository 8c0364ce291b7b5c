/*
 * Reads text made of [type] headers and name=value lines, and answers lookups by type, key and
 * name. The Load methods bring the bytes to LoadFromBuffer, which takes one line at a time from
 * ReadLine and passes it to OpenBlock or AddEntry. Texts are copied into chunks owned by the
 * object, and blocks refer to runs of entries in one shared list. Hash tables speed up lookups of
 * types, long blocks and keyed blocks. Loading adds to what is already there, and RemoveAll
 * empties it.
 */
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

// Any other character stands for itself, so an escaped # or backslash yields that plain character.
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
  // sLine needs room for kQorInfoMaxLine characters plus the terminator. Leading blanks are
  // skipped and trailing ones kept.
  for (;;) {
    while (p < pEnd && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    if (p >= pEnd) return false;
    int n = 0;
    bool bComment = false;
    while (p < pEnd && *p != '\r' && *p != '\n') {
      char c = static_cast<char>(*p++);
      // The rest of a comment is still consumed, up to the line break, so that it is not taken for
      // the next line.
      if (bComment) continue;
      if (c == '#') {
        bComment = true;
        continue;
      }
      if (c == '\\') {
        if (p >= pEnd || *p == '\r' || *p == '\n') continue;  // a trailing backslash is dropped
        // The escaped character is taken here and never reaches the # test, so a\#b gives a#b. An
        // escaped n puts a real line feed in the text without ending the line.
        c = Unescape(static_cast<char>(*p++));
      }
      // A zero would cut the text short for the string functions that read it later.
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

// A null on either side is unequal, even to another null.
bool CQorInfo::TrimmedEqual(const char* a, const char* b, bool bNoCase) {
  return a && b && CompareTrimmed(a, b, bNoCase) == 0;
}

// Text after the digits is ignored, so "12abc" gives 12. Without a leading digit the result is
// false and *pValue is untouched.
bool CQorInfo::ParseInt(const char* sValue, int* pValue) {
  if (!sValue) return false;
  const char* p = sValue;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool bNegative = false;
  if (*p == '+' || *p == '-') bNegative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  long long v = 0;
  // Adding digits stops once the value passes INT_MAX, so v cannot overflow, while the remaining
  // digits are still stepped over. "9999999999" ends up as 2147483647.
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v <= INT_MAX) v = v * 10 + (*p - '0');
  if (bNegative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  *pValue = static_cast<int>(v);
  return true;
}

// Only the words true and false count, in either case. Anything else, such as "1", returns false
// and leaves *pValue alone.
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

// ---- hashing ------------------------------------------------------------

namespace {

std::string_view Trimmed(std::string_view v) {
  size_t b = 0, e = v.size();
  while (b < e && IsTrimBlank(v[b])) ++b;
  while (e > b && IsTrimBlank(v[e - 1])) --e;
  return v.substr(b, e - b);
}

// The hash of a text as the trimmed comparisons see it.
uint32_t TrimmedHash(const char* s, bool bNoCase) {
  uint32_t h = 2166136261u;
  for (unsigned char c : Trimmed(s)) {
    // Case is folded here exactly when the comparison ignores it. Otherwise texts that compare
    // equal could start at different slots and not be found.
    if (bNoCase && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    h = (h ^ c) * 16777619u;
  }
  return h;
}

// The slot for hash h in an open-addressing table a power of two long: the
// first that is free or holds what same() accepts.
template <typename T, typename Same>
size_t Probe(const std::vector<T>& slots, uint32_t h, Same same) {
  // The mask works only for a power of two: with 16 slots, hash 35 starts at slot 3, and slot 15
  // is followed by 0. The search ends at a match or a free slot, so the callers keep at least half
  // of each table free.
  const size_t mask = slots.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask)
    if (!slots[i] || same(slots[i])) return i;
}
template <typename T>
bool NoMatch(const T&) {
  // For inserting items known to be distinct: each occupied slot is passed over until a free one
  // turns up.
  return false;
}

constexpr size_t kChunk = 64 * 1024;

}  // namespace

// Copies one or two texts with their terminators. The returned pointers stay valid until
// RemoveAll, since growing m_chunks moves only the chunk pointers and not the characters. "hp"
// with "100" takes 2 + 1 + 3 + 1 = 7 bytes.
char* CQorInfo::Store(std::string_view a, std::string_view b, char** ppSecond) {
  const size_t need = a.size() + 1 + (ppSecond ? b.size() + 1 : 0);
  char* p;
  if (need > kChunk / 4) {
    // A long text gets a chunk of its own; the open chunk stays open.
    m_chunks.push_back(std::unique_ptr<char[]>(new char[need]));
    p = m_chunks.back().get();
  } else {
    // What is left of the old chunk is given up. That is less than a quarter of a chunk, because
    // longer texts took the branch above.
    if (need > m_nFree) {
      m_chunks.push_back(std::unique_ptr<char[]>(new char[kChunk]));
      m_pFree = m_chunks.back().get();
      m_nFree = kChunk;
    }
    p = m_pFree;
    m_pFree += need;
    m_nFree -= need;
  }
  std::memcpy(p, a.data(), a.size());
  p[a.size()] = 0;
  if (ppSecond) {
    *ppSecond = p + a.size() + 1;
    std::memcpy(*ppSecond, b.data(), b.size());
    (*ppSecond)[b.size()] = 0;
  }
  return p;
}

// ---- blocks -------------------------------------------------------------

CQorInfoEntry* CQorInfoBlock::GetEntry(size_t i) const {
  // The index counts within the block, and m_nFirst shifts it into the shared list. Past the end
  // the result is null.
  return i < m_nCount ? &m_pType->m_pOwner->m_entries[m_nFirst + i] : nullptr;
}

// Names are unique within a block, so the hashed path and the plain scan find the same entry. The
// comparison ignores case and surrounding blanks.
CQorInfoEntry* CQorInfoBlock::FindEntry(const char* sName) const {
  if (!sName) return nullptr;
  auto& entries = m_pType->m_pOwner->m_entries;
  if (m_pIndex) {
    auto same = [&](uint32_t n) { return CQorInfo::TrimmedEqual(entries[m_nFirst + n - 1].m_sName, sName, true); };
    // Slots hold the entry number plus one, leaving 0 to mean free.
    const uint32_t n = (*m_pIndex)[Probe(*m_pIndex, TrimmedHash(sName, true), same)];
    return n ? &entries[m_nFirst + n - 1] : nullptr;
  }
  for (uint32_t i = 0; i < m_nCount; ++i)
    if (CQorInfo::TrimmedEqual(entries[m_nFirst + i].m_sName, sName, true)) return &entries[m_nFirst + i];
  return nullptr;
}

// Entry n must already be in the shared list, as its name is read from there.
void CQorInfoBlock::IndexEntry(uint32_t n) {
  auto& entries = m_pType->m_pOwner->m_entries;
  std::vector<uint32_t>& slots = *m_pIndex;
  // The table doubles before it would be more than half full. With 32 slots, n = 15 still fits
  // since 2 * 16 is 32, and n = 16 makes it grow to 64.
  if (2 * (size_t(n) + 1) > slots.size()) {
    std::vector<uint32_t> grown(slots.size() * 2, 0);
    for (uint32_t v : slots)
      if (v) grown[Probe(grown, TrimmedHash(entries[m_nFirst + v - 1].m_sName, true), NoMatch<uint32_t>)] = v;
    slots.swap(grown);
  }
  slots[Probe(slots, TrimmedHash(entries[m_nFirst + n].m_sName, true), NoMatch<uint32_t>)] = n + 1;
}

// The default is used only when the entry is missing, while a present but empty value is returned
// as it is.
const char* CQorInfoBlock::GetString(const char* sName, const char* sDefault) const {
  CQorInfoEntry* e = FindEntry(sName);
  return e ? e->GetValue() : sDefault;
}

// An entry that does not parse as a number counts as missing and gives the default.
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

// The first block has its own pointer and the later ones are in m_pMore, so block 1 is element 0
// there.
CQorInfoBlock* CQorInfoType::GetBlock(size_t i) const {
  if (i == 0) return m_pFirst;
  return m_pMore && i - 1 < m_pMore->size() ? (*m_pMore)[i - 1] : nullptr;
}

// ---- parsing ------------------------------------------------------------

CQorInfoBlock* CQorInfo::OpenBlock(const char* sLine) {
  const char* pClose = std::strchr(sLine, ']');
  // A header without a closing bracket yields null, and LoadFromBuffer then drops the entries
  // after it until the next good header.
  if (!pClose) return nullptr;
  const std::string_view sName(sLine + 1, size_t(pClose - sLine - 1));
  // The view has no terminator at its end, and the comparison below needs a C string.
  const std::string key(sName);
  // Slots hold type numbers + 1 (0 = free).
  auto typeAt = [&](uint32_t n) { return const_cast<CQorInfoType*>(&m_types[n - 1]); };
  // Growth has to come before the slot reference is taken, as swapping the tables would leave it
  // pointing into the old one. The table starts at 16 slots and becomes 32 when a header arrives
  // with 8 types already stored.
  if (2 * (m_types.size() + 1) > m_typeSlots.size()) {
    std::vector<uint32_t> grown(std::max<size_t>(16, m_typeSlots.size() * 2), 0);
    for (uint32_t n : m_typeSlots)
      if (n) grown[Probe(grown, TrimmedHash(typeAt(n)->m_sName, true), NoMatch<uint32_t>)] = n;
    m_typeSlots.swap(grown);
  }
  // [ Foo ] and [foo] share one type, which keeps the spelling seen first.
  uint32_t& slot = m_typeSlots[Probe(m_typeSlots, TrimmedHash(key.c_str(), true),
                                     [&](uint32_t n) { return TrimmedEqual(typeAt(n)->m_sName, key.c_str(), true); })];
  if (!slot) {
    CQorInfoType& t = m_types.emplace_back();
    t.m_pOwner = this;
    t.m_sName = Store(sName);
    // The size after adding is the new type's number plus one, the form the slots use.
    slot = uint32_t(m_types.size());
  }
  CQorInfoType* pType = typeAt(slot);
  // A new block can change the answer of a keyed lookup, so the cached ones go.
  pType->DropIndexes();
  CQorInfoBlock& block = m_blocks.emplace_back();
  // Types and blocks are linked by address, so m_types and m_blocks must be containers that keep
  // elements in place as they grow.
  block.m_pType = pType;
  block.m_nFirst = uint32_t(m_entries.size());
  if (!pType->m_pFirst) {
    pType->m_pFirst = &block;
  } else {
    if (!pType->m_pMore) pType->m_pMore = std::make_unique<std::vector<CQorInfoBlock*>>();
    pType->m_pMore->push_back(&block);
  }
  return &block;
}

void CQorInfo::AddEntry(CQorInfoBlock* pBlock, const char* sLine) {
  // Only the block opened last takes entries, so a block's entries stay in a row.
  if (!pBlock || pBlock != &m_blocks.back()) return;
  // The first = splits the line, so a=b=c is name a with value b=c. Lines without one, or with
  // nothing before it, are ignored.
  const char* pEq = std::strchr(sLine, '=');
  if (!pEq || pEq == sLine) return;
  const std::string sName(sLine, pEq);
  if (pBlock->FindEntry(sName.c_str())) return;  // the first occurrence wins
  // A keyed index built earlier may lack this block under the new name.
  pBlock->m_pType->DropIndexes();
  CQorInfoEntry& e = m_entries.emplace_back();
  e.m_sName = Store(sName, pEq + 1, &e.m_sValue);
  const uint32_t n = pBlock->m_nCount++;
  // Short blocks are scanned directly. On reaching kIndexFrom entries the index is built from all
  // of them, the new one included, and from then on grows by one entry at a time.
  if (!pBlock->m_pIndex && pBlock->m_nCount >= CQorInfoBlock::kIndexFrom) {
    pBlock->m_pIndex = std::make_unique<std::vector<uint32_t>>(32, 0);
    for (uint32_t i = 0; i <= n; ++i) pBlock->IndexEntry(i);
  } else if (pBlock->m_pIndex) {
    pBlock->IndexEntry(n);
  }
}

// With sWanted set, only lines in the matching [[section]] are taken. True means the data was read
// through, not that the section or any block was found.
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
        // Blocks read before this point stay in the object although the load reports failure.
        if (!pClose) return false;
        std::string_view sName(sLine + 2, size_t(pClose - sLine - 2));
        // A section name shorter than two characters is included only when sWanted is empty.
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

// With sMetaFile given, that is the file opened, and sFileName becomes the name of the section to
// take from it. An empty sMetaFile counts as none.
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
    // The result is kept so that the buffer is freed whether or not parsing worked.
    bool bOk = pData && nSize > 0 && LoadFromBuffer(pData, nSize, sWanted);
    CRezFileSource::FreeBuffer(pData);
    return bOk;
  }
  std::FILE* f = std::fopen(sRead, "rb");
  if (!f) {
    if (m_pLog) m_pLog->Printf("CQorInfo::Load failed error = %s\n", std::strerror(errno));
    return false;
  }
  // Room for the file as it stands, so the buffer holds it and no more.
  std::string bytes;
  // The measured size only guides the reservation. The read loop enforces the limit itself,
  // because seeking can fail or the file can change.
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long nSize = std::ftell(f);
    if (nSize > 0 && nSize <= kMaxFileSize) bytes.reserve(size_t(nSize));
    std::rewind(f);
  }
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
  // fread returns 0 both at the end and on an error, and only this check tells them apart.
  if (std::ferror(f)) bOk = false;
  std::fclose(f);
  return bOk && !bytes.empty() && LoadFromBuffer(bytes.data(), int(bytes.size()), sWanted);
}

bool CQorInfo::LoadFromResource(const char* sName, const char* sType, HINSTANCE hInstance, const char* sMetaName) {
  if (!sName || !sType || !hInstance) return false;
  HRSRC hRes = FindResource(hInstance, sMetaName ? sMetaName : sName, sType);
  if (!hRes) return false;
  DWORD nSize = SizeofResource(hInstance, hRes);
  // LoadFromBuffer takes its length as an int, so a larger size is refused before the cast.
  if (nSize == 0 || nSize > DWORD(INT_MAX)) return false;
  HGLOBAL hLoaded = LoadResource(hInstance, hRes);
  const void* pData = hLoaded ? LockResource(hLoaded) : nullptr;
  return pData && LoadFromBuffer(pData, int(nSize), sMetaName ? sName : nullptr);
}

// All type, block, entry and text pointers handed out earlier become invalid here.
void CQorInfo::RemoveAll() {
  m_typeSlots.clear();
  m_types.clear();
  m_blocks.clear();
  m_entries.clear();
  m_chunks.clear();
  // The open chunk has just been freed, so Store must be made to start a new one.
  m_pFree = nullptr;
  m_nFree = 0;
}

// ---- lookups ------------------------------------------------------------

CQorInfoType* CQorInfo::FindType(const char* sType) const {
  // Probe needs at least one slot, and before the first header the table has none.
  if (!sType || m_typeSlots.empty()) return nullptr;
  const uint32_t n = m_typeSlots[Probe(m_typeSlots, TrimmedHash(sType, true),
                                       [&](uint32_t k) { return TrimmedEqual(m_types[k - 1].m_sName, sType, true); })];
  return n ? const_cast<CQorInfoType*>(&m_types[n - 1]) : nullptr;
}

// Without a key name the type's first block is the answer. A key name without a value finds
// nothing.
CQorInfoBlock* CQorInfo::FindBlock(const char* sType, const char* sKeyName, const char* sKeyValue, bool bNoCase) const {
  CQorInfoType* pType = FindType(sType);
  if (!pType || !pType->m_pFirst) return nullptr;
  if (!sKeyName) return pType->m_pFirst;
  if (!sKeyValue) return nullptr;
  return pType->FindKeyed(sKeyName, sKeyValue, bNoCase);
}

CQorInfoBlock* CQorInfoType::FindKeyed(const char* sKeyName, const char* sKeyValue, bool bNoCase) const {
  // A const lookup may build the index, so the lock lets several threads look up together. It does
  // not cover blocks and entries, so loading must not run alongside lookups.
  std::lock_guard<std::mutex> hold(m_pOwner->m_indexLock);
  const std::string name = QorInfoNameKey(sKeyName);
  if (!m_pKeyed) m_pKeyed = std::make_unique<std::unordered_map<std::string, std::vector<CQorInfoBlock*>>>();
  // The prefix keeps the case-blind and the exact index of one name apart: id is cached as "iid"
  // or "cid".
  auto [it, made] = m_pKeyed->try_emplace((bNoCase ? "i" : "c") + name);
  std::vector<CQorInfoBlock*>& slots = it->second;
  // The entry is used without a null check because only blocks that have the name are put in the
  // table.
  auto valueOf = [&](const CQorInfoBlock* b) { return b->FindEntry(name.c_str())->GetValue(); };
  if (made) {
    // Counting first allows one allocation with at least half the slots free. For 20 blocks the
    // size goes 16, 32, 64.
    size_t n = 0;
    for (size_t i = 0; i < GetBlockCount(); ++i) n += GetBlock(i)->FindEntry(name.c_str()) ? 1 : 0;
    size_t size = 16;
    while (size < 2 * n) size *= 2;
    slots.assign(size, nullptr);
    for (size_t i = 0; i < GetBlockCount(); ++i) {
      CQorInfoBlock* b = GetBlock(i);
      CQorInfoEntry* e = b->FindEntry(name.c_str());
      if (!e) continue;
      CQorInfoBlock*& slot = slots[Probe(slots, TrimmedHash(e->GetValue(), bNoCase), [&](CQorInfoBlock* other) {
        return CQorInfo::TrimmedEqual(valueOf(other), e->GetValue(), bNoCase);
      })];
      if (!slot) slot = b;  // the first block of a value wins
    }
  }
  // A value that no block has ends at a free slot, which holds null, and that becomes the result.
  return slots[Probe(slots, TrimmedHash(sKeyValue, bNoCase),
                     [&](CQorInfoBlock* b) { return CQorInfo::TrimmedEqual(valueOf(b), sKeyValue, bNoCase); })];
}

void CQorInfoType::DropIndexes() {
  // FindKeyed holds this same mutex, which is not recursive, so it must not call this method.
  std::lock_guard<std::mutex> hold(m_pOwner->m_indexLock);
  m_pKeyed.reset();
}

const char* CQorInfo::GetString(const char* sType, const char* sKeyName, const char* sKeyValue, const char* sName,
                                const char* sDefault, bool bNoCase) const {
  // A null name skips the search and gives the default.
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
  for (const CQorInfoType& t : m_types) {
    m_pLog->Printf("  type = %s\n", t.GetName());
    for (size_t b = 0; b < t.GetBlockCount(); ++b) {
      const CQorInfoBlock* pBlock = t.GetBlock(b);
      m_pLog->Printf("    ---\n");
      for (size_t e = 0; e < pBlock->GetEntryCount(); ++e)
        m_pLog->Printf("      name = %s val = %s\n", pBlock->GetEntry(e)->GetName(), pBlock->GetEntry(e)->GetValue());
    }
  }
  m_pLog->Printf("CQorInfo::DumpToLog end\n");
}

// A null sType or sName matches everything, and a null sKeep spares no character. With replacement
// * and sKeep "-", the value a-b becomes *-*.
void CQorInfo::ReplaceCharacters(const char* sType, const char* sName, char chReplacement, const char* sKeep) {
  for (CQorInfoType& t : m_types) {
    if (sType && !TrimmedEqual(t.GetName(), sType, true)) continue;
    // Keyed indexes are placed by the hash of the values about to change. The per-block name
    // indexes stay good, as names are not altered.
    t.DropIndexes();
    for (size_t b = 0; b < t.GetBlockCount(); ++b) {
      const CQorInfoBlock* pBlock = t.GetBlock(b);
      for (size_t i = 0; i < pBlock->GetEntryCount(); ++i) {
        CQorInfoEntry* e = pBlock->GetEntry(i);
        if (sName && !TrimmedEqual(e->GetName(), sName, true)) continue;
        // The length does not change, so the text can be rewritten in its place in the chunk.
        for (char* c = e->m_sValue; *c; ++c)
          if (!sKeep || !std::strchr(sKeep, *c)) *c = chReplacement;
      }
    }
  }
}
