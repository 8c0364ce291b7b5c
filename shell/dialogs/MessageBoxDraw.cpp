/*
 * Blends pictures and texts onto a page and puts that page on the screen for the dialog that is
 * open. A caller runs Begin, picks a target, draws, calls Present and finishes with End; drawing
 * is refused outside that span. The screen-sized copies live in g_AppGlobals and not in the
 * object, so they can outlast one dialog, while file-level pointers record who made them. They are
 * created late: a pending engine is remembered, and GetCopy turns it into surfaces at the first
 * request.
 */
#include "shell/dialogs/MessageBoxDraw.h"

#include <algorithm>
#include <cstring>

#include "platform/core/timeapi.h"
#include "shell/dialogs/TextDrawer.h"
#include "shell/gameutil/AppGlobals.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

// The manager that created the copies and must also delete them; null while no copies are held.
CDirectDrawMgr* g_pCopyOwner = nullptr;
// The engine whose copies are made when they are first asked for.
CZuvEngine* g_pPendingEngine = nullptr;
// The engine the copies held now were made for.
CZuvEngine* g_pCopyEngine = nullptr;

// In system memory: the copies are drawn on and read by software, so they
// need no shadow of their own.
CDirSurf* DefaultMaker(CDirectDrawMgr* pMgr, int nWidth, int nHeight, int nDepth, LONG nColorKey) {
  return pMgr ? pMgr->CreateSurface(nWidth, nHeight, nDepth, DDSCAPS_SYSTEMMEMORY, nColorKey) : nullptr;
}
CopySurfaceMaker g_pfnMaker = DefaultMaker;

CDirSurf*& Copy(int n) { return g_AppGlobals.copySurfaces[n]; }

CDirSurf* WorkSurface(CZuvEngine* pEngine) {
  CDisplay* display = pEngine ? pEngine->GetDisplay() : nullptr;
  CEngineSurface* work = display ? display->GetWork() : nullptr;
  return work ? work->GetSurface() : nullptr;
}

bool EngineReady(CZuvEngine* pEngine) { return pEngine && pEngine->IsValid() && pEngine->GetDisplay(); }

// The owner is cleared last because each deletion needs it. The pending engine is left alone: the
// callers decide whether the copies may come back.
void ReleaseCopies() {
  for (int i = 0; i < CMessageBoxDraw::COPY_COUNT; ++i) {
    if (Copy(i) && g_pCopyOwner) g_pCopyOwner->DeleteSurface(Copy(i));
    Copy(i) = nullptr;
  }
  g_pCopyOwner = nullptr;
  g_pCopyEngine = nullptr;
}

// A copy of the source's pixels whose mask marks every pixel opaque but the
// colour-keyed ones, for sources that carry no alpha mask of their own.
bool CopyWithoutSourceMask(CDirSurf* pDst, const RECT& dst, CDirSurf* pSrc, const RECT& src) {
  if (!pDst->GetAlphaMask() || pSrc->GetBitsPerPixel() != pDst->GetBitsPerPixel()) return false;
  pDst->BltFastToShadow(dst.left, dst.top, pSrc, &src, DDBLTFAST_WAIT);
  if (FAILED(pDst->BltFast(dst.left, dst.top, pSrc, &src, DDBLTFAST_WAIT))) return false;
  const int w = std::min(dst.right - dst.left, src.right - src.left);
  const int h = std::min(dst.bottom - dst.top, src.bottom - src.top);
  const int bpp = std::min(pSrc->GetBytesPerPixel(), 4);
  // Limits the comparison to the colour bits. At 2 bytes a pixel the mask is (1 << 16) - 1 =
  // 0xFFFF; at 3 or 4 bytes it is 0xFFFFFF, so the top byte of a 32-bit pixel cannot spoil a match
  // with the key.
  const DWORD pixelMask = bpp >= 3 ? 0xFFFFFFu : (1u << (bpp * 8)) - 1;
  const DWORD key = static_cast<DWORD>(pSrc->GetColorKey()) & pixelMask;
  BYTE* mask = pDst->GetAlphaMask();
  LONG pitch = 0;
  // Without a colour key, or when the lock fails, bits is null and the pixels copied are all
  // marked opaque.
  const BYTE* bits = pSrc->HasColorKey() ? pSrc->Lock(&pitch) : nullptr;
  for (int j = 0; j < h; ++j) {
    const int dy = dst.top + j, sy = src.top + j;
    // Mask and pixels are indexed directly, so whatever falls outside either surface is skipped. A
    // dst.left of -5 drops the first five columns and leaves the rest lined up.
    if (dy < 0 || dy >= pDst->GetHeight() || sy < 0 || sy >= pSrc->GetHeight()) continue;
    for (int i = 0; i < w; ++i) {
      const int dx = dst.left + i, sx = src.left + i;
      if (dx < 0 || dx >= pDst->GetWidth() || sx < 0 || sx >= pSrc->GetWidth()) continue;
      BYTE a = 255;
      if (bits) {
        DWORD v = 0;
        // Just bpp bytes go into a zeroed v, so the last pixel of the surface is not read past its
        // end.
        std::memcpy(&v, bits + size_t(sy) * size_t(pitch) + size_t(sx) * size_t(bpp), size_t(bpp));
        if ((v & pixelMask) == key) a = 0;
      }
      // The mask has one byte per pixel and rows exactly as wide as the surface, while pixel rows
      // are pitch bytes apart.
      mask[size_t(dy) * size_t(pDst->GetWidth()) + size_t(dx)] = a;
    }
  }
  if (bits) pSrc->Unlock();
  return true;
}

}  // namespace

// ---- Drawing ----

bool CMessageBoxDraw::Begin(CZuvEngine* pEngine, bool bColorKey, bool bUseCopies, bool bCopyScreen) {
  // Stays false until the checks below pass, so after a failed Begin CanDraw refuses. Target,
  // rectangles and alpha are reset as well, which is why a caller sets its own after Begin and not
  // before.
  m_bBegun = false;
  m_pEngine = pEngine;
  m_bColorKey = bColorKey;
  m_bUseCopies = bUseCopies;
  m_bCopyScreen = bCopyScreen;
  m_bAlpha = false;
  m_nAlpha = 0;
  m_pTarget = nullptr;
  m_bHasSrcRect = m_bHasDstRect = false;
  m_bFlip = true;
  m_bHasDirty = false;
  if (!EngineReady(pEngine)) return false;
  if (bUseCopies) {
    CDirSurf* work = WorkSurface(pEngine);
    if (!HaveStatics()) InitStatics(pEngine);
    // Copies and work page exchange pixels, so copies of another depth, say 16 bits against a
    // 32-bit work page, are thrown away and made again.
    if (HaveStatics() && work && Copy(COPY_DIALOG)->GetBitsPerPixel() != work->GetBitsPerPixel()) {
      TermStatics();
      InitStatics(pEngine);
    }
    if (!HaveStatics()) return false;
    if (bCopyScreen) {
      CEngineSurface* back = pEngine->GetDisplay()->GetBack();
      CDirSurf* from = back ? back->GetSurface() : nullptr;
      CDirSurf* covered = Copy(COPY_COVERED);
      if (from) {
        covered->BltFastToShadow(0, 0, from, nullptr, DDBLTFAST_WAIT);
        covered->BltFast(0, 0, from, nullptr, DDBLTFAST_WAIT);
      }
    }
  }
  m_bBegun = true;
  m_bDrawn = true;
  return true;
}

void CMessageBoxDraw::End() {
  m_bBegun = false;
  m_bDrawn = false;
  m_pTarget = nullptr;
  m_pEngine = nullptr;
}

// The work page is looked up at each call instead of being stored, so a null target follows the
// display's current page.
CDirSurf* CMessageBoxDraw::GetTarget() const { return m_pTarget ? m_pTarget : WorkSurface(m_pEngine); }

bool CMessageBoxDraw::CanDraw() const { return m_bBegun && EngineReady(m_pEngine) && GetTarget(); }

void CMessageBoxDraw::SetSourceRect(const RECT* pRect) {
  m_bHasSrcRect = pRect != nullptr;
  if (pRect) m_rcSrc = *pRect;
}

void CMessageBoxDraw::SetDestRect(const RECT* pRect) {
  m_bHasDstRect = pRect != nullptr;
  if (pRect) m_rcDst = *pRect;
}

bool CMessageBoxDraw::DrawFrame(int x, int y, CImageSet* pSet, int nFrame) {
  if (!pSet || nFrame < pSet->GetFirst() || nFrame > pSet->GetLast()) return false;
  CImageFrame* frame = pSet->GetFrame(nFrame);
  if (!frame || !frame->GetSurface()) return false;
  return DrawSurface(x, y, frame->GetSurface(), false);
}

bool CMessageBoxDraw::DrawFrameCentered(int x, int y, CImageSet* pSet, int nFrame) {
  // Halves round down: a frame 101 wide centred on x = 320 starts at 320 - 50 = 270.
  CImageFrame* frame = pSet ? pSet->GetFrame(nFrame) : nullptr;
  if (!frame) return false;
  return DrawFrame(x - frame->GetWidth() / 2, y - frame->GetHeight() / 2, pSet, nFrame);
}

bool CMessageBoxDraw::DrawSurface(int x, int y, CDirSurf* pSurface, bool bOpaque) {
  if (!CanDraw() || !pSurface) return false;
  CDirSurf* target = GetTarget();
  const RECT src = m_bHasSrcRect ? m_rcSrc : pSurface->GetRect();
  // Without an override the destination takes the source's size: a source from 10 to 110 drawn at
  // x = 40 covers 40 to 140. With one, x and y are ignored.
  const RECT dst = m_bHasDstRect ? m_rcDst : RECT{x, y, x + (src.right - src.left), y + (src.bottom - src.top)};
  bool ok;
  // Opaque wins over alpha, and alpha over keying. A source with a mask hands it on; for the
  // others the mask is worked out from the colour key.
  if (bOpaque) {
    ok = pSurface->GetAlphaMask() ? target->CopyRectWithMask(&dst, pSurface, &src)
                                  : CopyWithoutSourceMask(target, dst, pSurface, src);
  } else if (m_bAlpha) {
    ok = SUCCEEDED(target->BltTranslucent(&dst, pSurface, &src, m_nAlpha, nullptr));
  } else {
    const DWORD flags = DDBLTFAST_WAIT | (m_bColorKey ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY);
    // The shadow gets the same rectangle and flags as the surface, so that the two match; only the
    // surface's result is reported.
    target->BltFastToShadow(dst.left, dst.top, pSurface, &src, flags);
    ok = SUCCEEDED(target->BltFast(dst.left, dst.top, pSurface, &src, flags));
  }
  m_bDrawn = true;
  return ok;
}

bool CMessageBoxDraw::DrawTextShadow(CDirSurf* pSurface, const char* sText, int nLeft, int nTop, int nRight,
                                     int nBottom, int nSize, int nShadowX, int nShadowY, const char* sFace,
                                     CQorText* pText, BYTE nOpacity, BYTE nShadowOpacity, COLORREF colour,
                                     COLORREF shadowColour) {
  if (!m_bBegun || !sText) return false;
  Sleep(10);
  CTextDrawer drawer;
  if (!drawer.Init(pSurface ? pSurface : GetTarget(), pText)) return false;
  drawer.SetFace(sFace && *sFace ? sFace : "Comic Sans MS");
  drawer.SetSize(nSize);
  drawer.SetRect(nLeft, nTop, nRight, nBottom);
  drawer.SetColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  drawer.SetShadowOffset(nShadowX, nShadowY);
  drawer.SetShadowColor(GetRValue(shadowColour), GetGValue(shadowColour), GetBValue(shadowColour));
  drawer.SetOpacity(nOpacity);
  drawer.SetShadowOpacity(nShadowOpacity);
  const bool ok = drawer.Draw(sText);
  m_bDrawn = true;
  return ok;
}

bool CMessageBoxDraw::DrawTextColor(CDirSurf* pSurface, const char* sText, int nLeft, int nTop, int nRight, int nBottom,
                                    int nSize, int nShadowX, int nShadowY, const char* sFace, CQorText* pText,
                                    BYTE nOpacity, BYTE nShadowOpacity, COLORREF colour) {
  return DrawTextShadow(pSurface, sText, nLeft, nTop, nRight, nBottom, nSize, nShadowX, nShadowY, sFace, pText,
                        nOpacity, nShadowOpacity, colour, RGB(0, 0, 0));
}

bool CMessageBoxDraw::DrawText(CDirSurf* pSurface, const char* sText, int nLeft, int nTop, int nRight, int nBottom,
                               int nSize, int nShadowX, int nShadowY, const char* sFace, CQorText* pText, BYTE nOpacity,
                               BYTE nShadowOpacity) {
  return DrawTextColor(pSurface, sText, nLeft, nTop, nRight, nBottom, nSize, nShadowX, nShadowY, sFace, pText, nOpacity,
                       nShadowOpacity, RGB(255, 255, 255));
}

void CMessageBoxDraw::SetPresentRect(bool bFlip, int nLeft, int nTop, int nRight, int nBottom) {
  m_bFlip = bFlip;
  // A rectangle at the top or left edge does not count: (0, 0, 640, 480) fails on nLeft, and the
  // whole page is shown.
  m_bHasDirty = !bFlip && nLeft >= 1 && nTop >= 1 && nRight >= 1 && nBottom >= 1;
  m_rcDirty = m_bHasDirty ? RECT{nLeft, nTop, nRight, nBottom} : RECT{0, 0, 0, 0};
}

bool CMessageBoxDraw::Present(bool bForce) {
  if (!m_bBegun) return false;
  if (!m_bDrawn && !bForce) return true;
  if (!EngineReady(m_pEngine)) return false;
  CDisplay* display = m_pEngine->GetDisplay();
  bool ok;
  // A windowed display takes this path whatever m_bFlip says, so the dirty rectangle matters only
  // in full screen.
  if (m_pEngine->IsWindowed() || m_bFlip) {
    ok = display->CopyWorkToBack() && display->Flip();
    // As after a game frame, the back page is the work page's copy again, put
    // off until it is next used: a screen drawn under a closing box then
    // writes the work page alone instead of making the back page's shadow.
    if (ok && !display->PutOffWorkToBack()) display->CopyWorkToBack();
  } else {
    // Full screen without flipping: the work page straight onto the front surface.
    CFrontSurface* front = display->GetFront();
    ok = front && (m_bHasDirty ? front->ShowSurfaceRect(display->GetWork(), &m_rcDirty)
                               : front->ShowSurface(display->GetWork()));
  }
  m_bDrawn = false;
  return ok;
}

// ---- The shared copy surfaces ----

void CMessageBoxDraw::SetCopySurfaceMaker(CopySurfaceMaker pfn) { g_pfnMaker = pfn ? pfn : DefaultMaker; }

CDirSurf* CMessageBoxDraw::GetCopy(int nWhich) {
  if (nWhich < 0 || nWhich >= COPY_COUNT) return nullptr;
  // A request for one copy may create two here. InitStatics clears the pending engine first, so a
  // failed creation is not tried again at each later request.
  if (!Copy(COPY_DIALOG) && g_pPendingEngine) InitStatics(g_pPendingEngine);
  // The snapshot serves only a cross-fade: it is made when first asked for.
  if (nWhich == COPY_SNAPSHOT && !Copy(nWhich) && Copy(COPY_DIALOG) && g_pCopyOwner) {
    CDirSurf* dialog = Copy(COPY_DIALOG);
    Copy(nWhich) = g_pfnMaker(g_pCopyOwner, dialog->GetWidth(), dialog->GetHeight(), dialog->GetBitsPerPixel(),
                              static_cast<LONG>(GetImageTransparentColor()));
  }
  return Copy(nWhich);
}

void CMessageBoxDraw::ReleaseSnapshot() {
  if (Copy(COPY_SNAPSHOT) && g_pCopyOwner) g_pCopyOwner->DeleteSurface(Copy(COPY_SNAPSHOT));
  Copy(COPY_SNAPSHOT) = nullptr;
}

bool CMessageBoxDraw::InitStatics(CZuvEngine* pEngine) {
  g_pPendingEngine = nullptr;
  if (Copy(COPY_DIALOG)) return true;
  CDirSurf* work = WorkSurface(pEngine);
  CDirectDrawMgr* mgr = pEngine ? pEngine->GetDirectDrawMgr() : nullptr;
  if (!work || !mgr || work->GetWidth() < 1 || work->GetHeight() < 1) return false;
  const LONG key = static_cast<LONG>(GetImageTransparentColor());
  // The dialog copy and the snapshot share the images' transparent colour; the covered screen gets
  // -1, no key, because all its pixels are picture.
  const LONG keys[COPY_COUNT] = {key, key, -1};
  // Set before the loop because ReleaseCopies needs the owner to delete what was already made. If
  // the covered copy fails, the dialog copy goes too, so callers find both or neither.
  g_pCopyOwner = mgr;
  g_pCopyEngine = pEngine;
  for (int i = 0; i < COPY_COUNT; ++i) {
    if (i == COPY_SNAPSHOT) continue;
    Copy(i) = g_pfnMaker(mgr, work->GetWidth(), work->GetHeight(), work->GetBitsPerPixel(), keys[i]);
    if (!Copy(i)) {
      ReleaseCopies();
      return false;
    }
  }
  return true;
}

void CMessageBoxDraw::TermStatics() {
  // With no pending engine a later GetCopy cannot bring the copies back; that is the difference
  // from ReleaseStatics.
  g_pPendingEngine = nullptr;
  if (Copy(COPY_DIALOG) || g_pCopyOwner) ReleaseCopies();
}

bool CMessageBoxDraw::ReleaseStatics() {
  if (!Copy(COPY_DIALOG) || !g_pCopyOwner) return false;
  // Saved first, since ReleaseCopies clears g_pCopyEngine, and made pending afterwards.
  CZuvEngine* engine = g_pCopyEngine;
  ReleaseCopies();
  g_pPendingEngine = engine;
  return true;
}

void CMessageBoxDraw::RestoreStatics() {
  // Reads the slots directly, because GetCopy would create pending copies here.
  for (int i = 0; i < COPY_COUNT; ++i)
    if (Copy(i)) Copy(i)->Restore();
}

// The three screen-sized copies are made when first asked for, so a run that
// shows no box never pays for them.
bool CMessageBoxDraw::ResetStatics(CZuvEngine* pEngine) {
  for (int i = 0; i < COPY_COUNT; ++i) Copy(i) = nullptr;
  g_pCopyOwner = nullptr;
  g_pCopyEngine = nullptr;
  CDirSurf* work = WorkSurface(pEngine);
  // A work surface implies a non-null pEngine, so the second test may use it. The true returned
  // below means that copies can be made later, not that they exist.
  if (!work || !pEngine->GetDirectDrawMgr() || work->GetWidth() < 1 || work->GetHeight() < 1) {
    g_pPendingEngine = nullptr;
    return false;
  }
  g_pPendingEngine = pEngine;
  return true;
}
