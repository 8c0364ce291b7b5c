// Fonts from the [font] blocks and texts from the [text] blocks of the info object.
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Util/Audit.h"
#include "zuv32/libs/Util/QorLog.h"

// Makes one pass over the [font] blocks, loading only those whose "default" entry equals bDefault;
// Init runs it with true and then false. A font that fails to load is logged and skipped without
// changing the result: false means there is no [font] type at all, and having no info object
// counts as success.
bool CQorText::LoadFontsFromInfoFile(bool bDefault) {
  if (m_pLog) m_pLog->Printf("CQorText::LoadFontsFromInfoFile bLoadDefaultFonts = %i\n", bDefault ? 1 : 0);
  if (!m_pInfo) return true;
  CQorInfoType* pType = m_pInfo->FindType("font");
  if (!pType) return false;
  for (size_t i = 0; i < pType->GetBlockCount(); ++i) {
    const CQorInfoBlock* pBlock = pType->GetBlock(i);
    const char* sName = pBlock->GetString("name", nullptr);
    const char* sFile = pBlock->GetString("file", nullptr);
    if (m_pLog)
      m_pLog->Printf("CQorText::LoadFontsFromInfoFile attempting to load font file %s\n",
                     sName ? sName : (sFile ? sFile : ""));
    if (!sFile || !*sFile) continue;
    const bool bIsDefault = pBlock->GetBool("default", false);
    if (bIsDefault != bDefault) continue;
    const int nIndex = pBlock->GetInt("index", 0);
    const DWORD nFlags = pBlock->GetBool("wrap_on_chars", false) ? (DWORD)QORTEXTFONT_WRAP_ON_CHARS : 0u;
    // Gamma is in per mille, so a block without one gets 3.0; a gamma of 0 makes the face refuse
    // to open and the font counts as failed.
    CQorTextFont* pFont =
        LoadFont(sFile, sName, pBlock->GetBool("system", false), nIndex, false, nFlags, pBlock->GetInt("gamma", 3000));
    if (pFont) {
      // Among default blocks the last one that loads wins; among the others a font takes the place
      // only while it is empty.
      if (bIsDefault || !m_pDefaultFont) m_pDefaultFont = pFont;
      continue;
    }
    if (m_pLog) m_pLog->Printf("failed to load font %s\n", sFile);
    const char* sAltFile = pBlock->GetString("altfile", nullptr);
    // A default font that fails gets no fallback here; the later pass fills the gap with the first
    // font that loads.
    if (bDefault || !sAltFile || !*sAltFile) continue;
    // Without an altname the fallback takes the failed font's name, so lookups by that name still
    // find it. It shares the block's index and flags, but not its gamma.
    CQorTextFont* pAlt = LoadFont(sAltFile, pBlock->GetString("altname", sName), pBlock->GetBool("altsystem", false),
                                  nIndex, false, nFlags, 3000);
    // A fallback becomes the default only when there is none; otherwise it
    // just stays in the list, and that (like a fallback that failed) is logged.
    if (pAlt && !m_pDefaultFont)
      m_pDefaultFont = pAlt;
    else if (m_pLog)
      m_pLog->Printf("failed to alternate font %s\n", sFile);
  }
  return true;
}

const char* CQorText::FindTextById(const char* sId) const {
  if (!m_pInfo || !sId) return nullptr;
  // The id is matched without regard to case. A block that has the id but no "val" gives null and
  // is reported as missing too.
  const char* sText = m_pInfo->GetString("text", "id", sId, "val", nullptr, true);
  if (!sText) QorAuditMissing("text", sId);
  return sText;
}

bool CQorText::DrawTextById(CDirSurf* pSurface, const char* sId, int* pLeft, int* pTop, int* pRight, int* pBottom,
                            const char* sFont, int nSizeX, int nSizeY, COLORREF colour, int nOpacity, int nShadowX,
                            int nShadowY, COLORREF shadowColour, int nShadowOpacity, int nLineSpacing, DWORD dwFlags,
                            int nExtra) {
  const char* sText = FindTextById(sId);
  // An unknown id leaves the rectangle and the line count untouched.
  if (!sText) return false;
  return DrawText(nullptr, nullptr, pSurface, sText, pLeft, pTop, pRight, pBottom, sFont, nSizeX, nSizeY, colour,
                  nOpacity, nShadowX, nShadowY, shadowColour, nShadowOpacity, nLineSpacing, dwFlags, nExtra);
}

bool CQorText::DrawTextByIdToImage(CQorImage* pImage, const char* sId, int* pLeft, int* pTop, int* pRight, int* pBottom,
                                   const char* sFont, int nSizeX, int nSizeY, COLORREF colour, int nOpacity,
                                   int nShadowX, int nShadowY, COLORREF shadowColour, int nShadowOpacity,
                                   int nLineSpacing, DWORD dwFlags, int nExtra) {
  const char* sText = FindTextById(sId);
  if (!sText) return false;
  return DrawText(pImage, nullptr, nullptr, sText, pLeft, pTop, pRight, pBottom, sFont, nSizeX, nSizeY, colour,
                  nOpacity, nShadowX, nShadowY, shadowColour, nShadowOpacity, nLineSpacing, dwFlags, nExtra);
}
