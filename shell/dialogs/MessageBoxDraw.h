// The dialog compositor: draws image frames, surfaces and texts into a
// target surface (the display's work page unless told otherwise) and
// presents the result. It also owns the three screen-sized copy surfaces
// that every dialog shares: the dialog copy (with an alpha mask), the
// snapshot kept for a cross-fade (made only when asked for) and the copy of
// the covered screen.
#pragma once

#include "platform/core/wintypes.h"

class CDirSurf;
class CDirectDrawMgr;
class CImageSet;
class CQorText;
class CZuvEngine;

// Makes one copy surface (w x h at the given depth, colour key or -1); tests
// replace it to make creations fail.
using CopySurfaceMaker = CDirSurf* (*)(CDirectDrawMgr* pMgr, int nWidth, int nHeight, int nDepth, LONG nColorKey);

class CMessageBoxDraw {
 public:
  enum { COPY_DIALOG = 0, COPY_SNAPSHOT = 1, COPY_COVERED = 2, COPY_COUNT = 3 };

  bool Begin(CZuvEngine* pEngine, bool bColorKey, bool bUseCopies, bool bCopyScreen);
  void End();
  bool IsBegun() const { return m_bBegun; }
  bool HasDrawn() const { return m_bDrawn; }

  // Null: the display's work page.
  void SetTarget(CDirSurf* pSurface) { m_pTarget = pSurface; }
  CDirSurf* GetTarget() const;
  void SetAlpha(bool bOn, BYTE nValue) {
    m_bAlpha = bOn;
    m_nAlpha = nValue;
  }
  void SetColorKeying(bool b) { m_bColorKey = b; }
  // Rectangle overrides of DrawSurface (null: none).
  void SetSourceRect(const RECT* pRect);
  void SetDestRect(const RECT* pRect);

  // The frame with its top-left corner at (x, y); false for a frame outside
  // the set or one without a surface.
  bool DrawFrame(int x, int y, CImageSet* pSet, int nFrame);
  bool DrawFrameCentered(int x, int y, CImageSet* pSet, int nFrame);
  // Opaque: pixels and alpha-mask bytes copied. Else translucent with the
  // alpha value when alpha is on, else a copy (colour-keyed when keying is on).
  bool DrawSurface(int x, int y, CDirSurf* pSurface, bool bOpaque);

  // One text through a temporary text drawer (face "Comic Sans MS" when none
  // is given) into pSurface, or the target when null.
  bool DrawText(CDirSurf* pSurface, const char* sText, int nLeft, int nTop, int nRight, int nBottom, int nSize,
                int nShadowX, int nShadowY, const char* sFace, CQorText* pText, BYTE nOpacity, BYTE nShadowOpacity);
  bool DrawTextColor(CDirSurf* pSurface, const char* sText, int nLeft, int nTop, int nRight, int nBottom, int nSize,
                     int nShadowX, int nShadowY, const char* sFace, CQorText* pText, BYTE nOpacity, BYTE nShadowOpacity,
                     COLORREF colour);
  bool DrawTextShadow(CDirSurf* pSurface, const char* sText, int nLeft, int nTop, int nRight, int nBottom, int nSize,
                      int nShadowX, int nShadowY, const char* sFace, CQorText* pText, BYTE nOpacity,
                      BYTE nShadowOpacity, COLORREF colour, COLORREF shadowColour);

  // Flip presentation, or a dirty rectangle used only when all four values
  // are at least 1 (else the whole page).
  void SetPresentRect(bool bFlip, int nLeft, int nTop, int nRight, int nBottom);
  bool HasDirtyRect() const { return m_bHasDirty; }
  const RECT& GetDirtyRect() const { return m_rcDirty; }
  bool IsFlipPresentation() const { return m_bFlip; }
  bool Present(bool bForce);

  // ---- The shared copy surfaces ----
  static bool InitStatics(CZuvEngine* pEngine);
  static void TermStatics();
  // The copies go back to the manager, to be made again when next asked
  // for (false when there were none).
  static bool ReleaseStatics();
  // The snapshot goes back once its cross-fade is over.
  static void ReleaseSnapshot();
  static void RestoreStatics();
  // After a display-mode change: the old surfaces went with the old display.
  static bool ResetStatics(CZuvEngine* pEngine);
  static CDirSurf* GetCopy(int nWhich);
  static bool HaveStatics() { return GetCopy(COPY_DIALOG) != nullptr; }
  static void SetCopySurfaceMaker(CopySurfaceMaker pfn);

 private:
  bool CanDraw() const;

  bool m_bBegun = false;
  bool m_bDrawn = false;
  bool m_bColorKey = false;
  bool m_bUseCopies = false;
  bool m_bCopyScreen = false;
  bool m_bAlpha = false;
  BYTE m_nAlpha = 0;
  bool m_bHasSrcRect = false;
  RECT m_rcSrc = {};
  bool m_bHasDstRect = false;
  RECT m_rcDst = {};
  CDirSurf* m_pTarget = nullptr;
  CZuvEngine* m_pEngine = nullptr;
  bool m_bFlip = true;
  bool m_bHasDirty = false;
  RECT m_rcDirty = {};
};
