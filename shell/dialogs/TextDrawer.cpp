/*
 * Gathers a target surface, a text system and drawing settings, and turns them into a single
 * CQorText::DrawText call. Init comes first, then the setters, then Draw or DrawAt, which can be
 * repeated with the same settings.
 */
#include "shell/dialogs/TextDrawer.h"

#include <algorithm>
#include <cstdio>

#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/QorText/QorText.h"

// Starts by assigning a fresh object, which throws away earlier settings, so setters called before
// Init are lost. Neither pointer is deleted here; both must stay valid while drawing goes on.
bool CTextDrawer::Init(CDirSurf* pTarget, CQorText* pText) {
  *this = CTextDrawer();
  if (!pTarget || !pText || pTarget->GetWidth() < 1 || pTarget->GetHeight() < 1) return false;
  m_pTarget = pTarget;
  m_pText = pText;
  m_nWidth = pTarget->GetWidth();
  m_nHeight = pTarget->GetHeight();
  // Edges are inclusive: a 640 by 480 target gives 0, 0, 639, 479.
  m_rect = RECT{0, 0, m_nWidth - 1, m_nHeight - 1};
  m_bValid = true;
  return true;
}

void CTextDrawer::SetFace(const char* sFace) { std::snprintf(m_sFace, sizeof m_sFace, "%s", sFace ? sFace : ""); }

void CTextDrawer::SetRect(int nLeft, int nTop, int nRight, int nBottom) { m_rect = RECT{nLeft, nTop, nRight, nBottom}; }

DWORD CTextDrawer::GetTextFlags() const {
  DWORD flags = 0;
  // The low two bits choose the horizontal side and the next two (0xC) the vertical one; centring
  // is the absence of a flag.
  switch (m_nAlign & 3) {
    case TEXTDRAWER_LEFT: flags |= QORTEXT_ALIGN_LEFT; break;
    case TEXTDRAWER_RIGHT: flags |= QORTEXT_ALIGN_RIGHT; break;
    default: break;  // centred
  }
  // Vertical centring overrides any top or bottom bit in m_nAlign.
  if (!m_bCenterVertically) {
    switch (m_nAlign & 0xC) {
      case TEXTDRAWER_TOP: flags |= QORTEXT_ALIGN_TOP; break;
      case TEXTDRAWER_BOTTOM: flags |= QORTEXT_ALIGN_BOTTOM; break;
      default: break;
    }
  }
  if (m_nAlign & TEXTDRAWER_NO_WRAP) flags |= QORTEXT_NO_WRAP;
  if (m_bWrapOnChars) flags |= QORTEXT_WRAP_ANYWHERE;
  if (!m_bGlyphBounds) flags |= QORTEXT_FONT_BOX_VERTICAL;
  if (m_bClip) flags |= QORTEXT_CLIP;
  return flags;
}

// Shifts first and clips after, leaving m_rect untouched. On a 640-wide target, edges 10 to 200
// moved by -20 become -10 to 180, then 0 to 180.
RECT CTextDrawer::GetDrawRect(int dx, int dy) const {
  RECT r = {m_rect.left + dx, m_rect.top + dy, m_rect.right + dx, m_rect.bottom + dy};
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, m_nWidth - 1);
  r.bottom = std::min<LONG>(r.bottom, m_nHeight - 1);
  return r;
}

bool CTextDrawer::Draw(const char* sText) { return DrawAt(sText, 0, 0, m_colour); }

bool CTextDrawer::DrawAt(const char* sText, int dx, int dy, COLORREF colour) {
  if (!m_bValid || !sText) return false;
  // A reversed rectangle goes as it is: the text system sets it upright.
  RECT r = GetDrawRect(dx, dy);
  // DrawText takes the edges by pointer, so it gets local copies and the stored rectangle can't
  // change.
  int l = r.left, t = r.top, rt = r.right, b = r.bottom;
  // Sizes are passed in 64ths: 16 becomes 1024, used for both size arguments.
  const int size = m_nSize * 64;
  return m_pText->DrawText(nullptr, nullptr, m_pTarget, sText, &l, &t, &rt, &b, m_sFace, size, size, colour, m_nOpacity,
                           m_nShadowX, m_nShadowY, m_shadowColour, m_nShadowOpacity, 0, GetTextFlags(), 0);
}
