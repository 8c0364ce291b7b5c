// The image manager's plug-in decoder: runs a ".QXM" item's script.
#include <cstdio>

#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Qxm/Qxm.h"
#include "zuv32/libs/Rez/RezMgr.h"

namespace {
constexpr int kQxmTargetType = 8;  // the kit's TGA tag
constexpr int kQxmTargetBpp = 24;
}  // namespace

CQxmDecoder::CQxmDecoder(CRezFileSource* pRez, CQorText* pText) : m_pRez(pRez), m_pText(pText) {
  // Fills in the type number and extension by which this decoder is known as the one for QXM
  // items.
  CRezMgr::ExtensionToType("QXM", 3, &m_nType);
  std::snprintf(m_sExt, sizeof(m_sExt), ".QXM");
}

bool CQxmDecoder::Decode(CQorImage& image, const void* pData, DWORD nSize) {
  // The size goes on as an int, and anything larger would turn negative.
  if (!pData || nSize > 0x7FFFFFFFu) return false;
  CQorText* pText = m_pText ? m_pText : &QorGetText();
  // Results below 0 are the error codes. A single command that fails after the start does not fail
  // the decode, since the runner carries on past it.
  return RunQxmScript(m_pRez, static_cast<const char*>(pData), (int)nSize, &image, kQxmTargetType, kQxmTargetBpp,
                      pText) >= 0;
}

bool CQxmDecoder::PeekSize(const void* pData, DWORD nSize, int* pWidth, int* pHeight) {
  if (!pData || nSize > 0x7FFFFFFFu) return false;
  CQorText* pText = m_pText ? m_pText : &QorGetText();
  return PeekQxmSize(m_pRez, static_cast<const char*>(pData), (int)nSize, pText, pWidth, pHeight);
}
