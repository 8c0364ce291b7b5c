#include "shell/gameutil/GameUtilScreen.h"

#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/gameutil/GameUtilText.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {
// The back and work pages' surfaces of a valid engine.
bool GetPages(CDirSurf*& pBack, CDirSurf*& pWork) {
  auto* engine = dynamic_cast<CZuvEngine*>(GetGameEngine());
  if (!engine || !engine->IsValid() || !engine->GetDisplay()) return false;
  CDisplay* d = engine->GetDisplay();
  pBack = d->GetBack() ? d->GetBack()->GetSurface() : nullptr;
  pWork = d->GetWork() ? d->GetWork()->GetSurface() : nullptr;
  return pBack && pWork;
}
}  // namespace

bool BlitFrameToScreenBuffers(CImageFrame* pFrame, const RECT& rcDst, const RECT& rcSrc) {
  CDirSurf *back = nullptr, *work = nullptr;
  if (!pFrame || !pFrame->GetStoredSurface() || !GetPages(back, work)) return false;
  RECT dst = rcDst, src = rcSrc;
  if (dst.right - dst.left != src.right - src.left || dst.bottom - dst.top != src.bottom - src.top) {
    bool a = BlitSurfaceRect(back, rcDst, pFrame->GetSurface(), &rcSrc, 0);
    bool b = BlitSurfaceRect(work, rcDst, pFrame->GetSurface(), &rcSrc, 0);
    return a && b;
  }
  // A same-size copy reads the frame as kept (its part, its mask as it is).
  CDirSurf* from = pFrame->GetSurfaceToBlitFrom(dst, src);
  if (!from) return true;
  bool a = BlitSurfaceRect(back, dst, from, &src, 0);
  bool b = BlitSurfaceRect(work, dst, from, &src, 0);
  return a && b;
}

bool DrawTextToScreenBuffers(const char* sText, const RECT& rect, const char* sFont, int nSizeX, int nSizeY,
                             COLORREF colour, int nOpacity, int nShadowX, int nShadowY, COLORREF shadowColour,
                             int nShadowOpacity, int nLineSpacing, DWORD dwFlags, int nExtra) {
  CDirSurf *back = nullptr, *work = nullptr;
  CQorText* text = GetGameText();
  if (!sText || !text || !GetPages(back, work)) return false;
  bool ok = true;
  for (CDirSurf* page : {back, work}) {
    int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    ok = text->DrawText(nullptr, nullptr, page, sText, &l, &t, &r, &b, sFont, nSizeX, nSizeY, colour, nOpacity,
                        nShadowX, nShadowY, shadowColour, nShadowOpacity, nLineSpacing, dwFlags, nExtra) &&
         ok;
  }
  return ok;
}
