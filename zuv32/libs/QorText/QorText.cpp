/*
 * Owns the loaded fonts and decides where their bytes come from: the system folder, the disk, the
 * archive or the file source. LoadFont picks the route, LoadFontFromMemory or LoadFontFromArchive
 * opens the face, and AddFont names the font and stores it in load order. Init must run before
 * fonts can come from the archive or the file source, since it supplies both; Term drops the fonts
 * and lets Init run again.
 */
#include "zuv32/libs/QorText/QorText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Util/Audit.h"
#include "zuv32/libs/Util/QorLog.h"
#include "zuv32/libs/Util/QorStrings.h"

namespace {

// A system font file must stay inside the font folder: no absolute path, no "..".
bool IsSafeRelativePath(const char* s) {
  if (!*s || *s == '/' || *s == '\\' || (s[0] && s[1] == ':')) return false;
  const char* part = s;
  for (const char* p = s;; ++p) {
    if (*p == '/' || *p == '\\' || !*p) {
      // Only a part of exactly two dots is refused: "a/../b" fails at its second separator, while
      // "..a" is three characters long and passes. The terminator ends a part too, so a trailing
      // ".." is caught.
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (!*p) return true;
      part = p + 1;
    }
  }
}

bool ReadWholeFile(const std::string& sPath, std::vector<BYTE>& out) {
  FILE* f = std::fopen(sPath.c_str(), "rb");
  if (!f) return false;
  std::vector<BYTE> data;
  BYTE buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + got);
  // fread answers 0 at the end and on an error alike; ferror tells them apart and must be asked
  // before fclose. The bytes are swapped into out only on success, so a failed or empty read
  // leaves it alone.
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok || data.empty()) return false;
  out.swap(data);
  return true;
}

}  // namespace

CQorText& QorGetText() {
  static CQorText s_text;
  return s_text;
}

bool CQorText::Init(CQorInfo* pInfo, CRezFileSource* pRez, const char* sSystemFontFolder, bool bLoadFonts) {
  if (m_bInitialized) return false;
  m_pInfo = pInfo;
  m_pRez = pRez;
  m_sSystemFontFolder = sSystemFontFolder ? sSystemFontFolder : "";
  // The platform's separator; a folder that already ends in one keeps it.
  if (!m_sSystemFontFolder.empty() && m_sSystemFontFolder.back() != '\\' && m_sSystemFontFolder.back() != '/')
    m_sSystemFontFolder += '/';
  m_bInitialized = true;
  if (bLoadFonts) {
    // Blocks marked default go first, so the second pass picks a default font only if none of them
    // loaded. Both results are ignored: Init succeeds even with no fonts.
    LoadFontsFromInfoFile(true);
    LoadFontsFromInfoFile(false);
  }
  return true;
}

void CQorText::Term() {
  // Cached runs are keyed by the font's address, which a font loaded later could get again, so
  // they must go with the fonts.
  m_runCache.Clear();
  m_fonts.clear();
  m_pDefaultFont = nullptr;
  m_sSystemFontFolder.clear();
  m_pInfo = nullptr;
  m_pRez = nullptr;
  m_nLines = 0;
  m_bOverflow = false;
  m_bInitialized = false;
}

bool CQorText::HasGlyph(const char* sFont, unsigned int nCodePoint) const {
  CQorTextFont* pFont = sFont ? FindFont(sFont) : nullptr;
  if (!pFont) pFont = m_pDefaultFont;
  if (!pFont || !pFont->m_pFace || !pFont->m_pFace->IsOpen()) return false;
  return FT_Get_Char_Index(pFont->m_pFace->GetFace(), nCodePoint) != 0;
}

CQorTextFont* CQorText::FindFont(const char* sName) const {
  if (!sName) return nullptr;
  // AddFont does not check for duplicate names; the font loaded first wins.
  for (const auto& f : m_fonts)
    if (QorEqualNoCase(f->m_sName.c_str(), sName)) return f.get();
  QorAuditMissing("font", sName);
  return nullptr;
}

CQorTextFont* CQorText::LoadFontFromMemory(std::vector<BYTE> data, const char* sName, int nIndex, DWORD nFlags,
                                           int nGamma) {
  if (data.empty()) return nullptr;
  auto font = std::make_unique<CQorTextFont>();
  // The bytes move to their final home before the face opens, because FreeType keeps reading from
  // this buffer.
  font->m_data = std::move(data);
  font->m_pFace = std::make_unique<CQorFontFace>(m_pLog);
  if (!font->m_pFace->OpenMemory(font->m_data.data(), (long)font->m_data.size(), nIndex, nGamma)) return nullptr;
  return AddFont(std::move(font), sName, nFlags);
}

CQorTextFont* CQorText::AddFont(std::unique_ptr<CQorTextFont> font, const char* sName, DWORD nFlags) {
  font->m_dwFlags = nFlags;
  FT_Face face = font->m_pFace->GetFace();
  if (sName && *sName) {
    font->m_sName = sName;
  } else {
    font->m_sName = face->family_name ? face->family_name : "";
    font->m_sName += " ";
    font->m_sName += face->style_name ? face->style_name : "";
  }
  m_fonts.push_back(std::move(font));
  return m_fonts.back().get();
}

CQorTextFont* CQorText::LoadFont(const char* sFile, const char* sName, bool bSystem, int nIndex, bool bFromDisk,
                                 DWORD nFlags, int nGamma) {
  if (!sFile || !*sFile) return nullptr;
  std::vector<BYTE> data;
  // System wins over bFromDisk, but without a system folder the flag is ignored and the other
  // routes apply.
  if (bSystem && !m_sSystemFontFolder.empty()) {
    if (!IsSafeRelativePath(sFile) || !ReadWholeFile(m_sSystemFontFolder + sFile, data)) return nullptr;
  } else if (!bFromDisk) {
    if (CQorTextFont* font = LoadFontFromArchive(sFile, sName, nIndex, nFlags, nGamma)) return font;
    if (!ReadThroughFileSource(sFile, data)) return nullptr;
  } else if (!ReadWholeFile(sFile, data)) {
    return nullptr;
  }
  return LoadFontFromMemory(std::move(data), sName, nIndex, nFlags, nGamma);
}

namespace {
unsigned long ReadArchiveFont(void* pItem, unsigned long nOffset, BYTE* pBuffer, unsigned long nCount) {
  auto* item = static_cast<CRezItem*>(pItem);
  // Past the end nothing is read, which also keeps the subtraction below from wrapping. With 1000
  // bytes, 200 asked for at offset 900 give 100.
  if (nOffset >= item->GetSize()) return 0;
  return item->Read(pBuffer, static_cast<uint32_t>(std::min<unsigned long>(nCount, item->GetSize() - nOffset)),
                    static_cast<int64_t>(nOffset));
}
}  // namespace

// An archive's font is read from the archive as the face needs it, so only
// the parts in use are held.
CQorTextFont* CQorText::LoadFontFromArchive(const char* sFile, const char* sName, int nIndex, DWORD nFlags,
                                            int nGamma) {
  CRezMgr* rez = m_pRez ? m_pRez->GetMgr() : nullptr;
  CRezItem* item = rez && !std::strpbrk(sFile, "*?") ? rez->GetItemByPath(sFile) : nullptr;
  if (!item || item->GetSize() == 0) return nullptr;
  auto font = std::make_unique<CQorTextFont>();
  font->m_pFace = std::make_unique<CQorFontFace>(m_pLog);
  // The item itself is the read context, so it must outlive the face.
  if (!font->m_pFace->OpenReader(item->GetSize(), ReadArchiveFont, item, nIndex, nGamma)) return nullptr;
  return AddFont(std::move(font), sName, nFlags);
}

bool CQorText::ReadThroughFileSource(const char* sFile, std::vector<BYTE>& out) const {
  if (!m_pRez) return false;
  void* pData = nullptr;
  int nSize = -1;
  bool ok = m_pRez->Load(sFile, &pData, &nSize) && pData && nSize > 0;
  if (ok) out.assign(static_cast<BYTE*>(pData), static_cast<BYTE*>(pData) + nSize);
  CRezFileSource::FreeBuffer(pData);
  return ok;
}
