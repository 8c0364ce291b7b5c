// One text drawn with the text system: face, size, rectangle, colours,
// shadow, alignment and switches set one by one, then a single draw call.
#pragma once

#include "platform/core/wintypes.h"

class CDirSurf;
class CQorText;

// Alignment bits of SetAlign.
enum : int {
  TEXTDRAWER_LEFT = 0,
  TEXTDRAWER_HCENTER = 1,
  TEXTDRAWER_RIGHT = 2,
  TEXTDRAWER_TOP = 0,
  TEXTDRAWER_VCENTER = 4,
  TEXTDRAWER_BOTTOM = 8,
  TEXTDRAWER_NO_WRAP = 0x20,
};

class CTextDrawer {
 public:
  CTextDrawer() = default;
  ~CTextDrawer() { m_bValid = false; }

  // Takes the target and the text system and puts every value to its
  // default; false (and nothing drawn later) without either.
  bool Init(CDirSurf* pTarget, CQorText* pText);
  bool IsValid() const { return m_bValid; }

  void SetFace(const char* sFace);
  void SetSize(int nPoints) { m_nSize = nPoints; }
  void SetRect(int nLeft, int nTop, int nRight, int nBottom);
  void SetColor(BYTE r, BYTE g, BYTE b) { m_colour = RGB(r, g, b); }
  void SetShadowOffset(int x, int y) { m_nShadowX = x, m_nShadowY = y; }
  void SetShadowColor(BYTE r, BYTE g, BYTE b) { m_shadowColour = RGB(r, g, b); }
  void SetOpacity(BYTE n) { m_nOpacity = n; }
  void SetShadowOpacity(BYTE n) { m_nShadowOpacity = n; }
  void SetAlign(int nBits) { m_nAlign = nBits; }
  void SetCenterVertically(bool b) { m_bCenterVertically = b; }
  void SetGlyphBounds(bool b) { m_bGlyphBounds = b; }
  void SetClipToRect(bool b) { m_bClip = b; }
  void SetWrapOnChars(bool b) { m_bWrapOnChars = b; }

  bool Draw(const char* sText);
  // The layout rectangle moved by (dx, dy), in the given colour.
  bool DrawAt(const char* sText, int dx, int dy, COLORREF colour);

  // The text system's flags for the current alignment and switches.
  DWORD GetTextFlags() const;
  // The rectangle DrawAt(dx, dy) uses: moved, then cut to the target.
  RECT GetDrawRect(int dx, int dy) const;

  const char* GetFace() const { return m_sFace; }
  int GetSize() const { return m_nSize; }
  COLORREF GetColor() const { return m_colour; }
  int GetAlign() const { return m_nAlign; }

 private:
  bool m_bValid = false;
  CDirSurf* m_pTarget = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  CQorText* m_pText = nullptr;
  char m_sFace[256] = "Arial";
  int m_nSize = 10;
  RECT m_rect = {0, 0, 0, 0};
  COLORREF m_colour = RGB(255, 255, 255);
  int m_nShadowX = 0;
  int m_nShadowY = 0;
  COLORREF m_shadowColour = RGB(0, 0, 0);
  BYTE m_nOpacity = 255;
  BYTE m_nShadowOpacity = 63;
  int m_nAlign = 17;  // centred; bit 0x10 has no meaning of its own
  bool m_bCenterVertically = true;
  bool m_bGlyphBounds = true;
  bool m_bClip = false;
  bool m_bWrapOnChars = false;
};
