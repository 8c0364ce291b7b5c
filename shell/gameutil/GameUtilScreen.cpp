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

// Puts the same picture on both pages, the back page first. While the back
// page's copy of the work page waits, only the work page is written and the
// copy put off again after it: the copy takes the write along, and the back
// page draws again only the tiles written instead of all of them.
template <class Write>
bool WriteBothPages(CDirSurf* pBack, CDirSurf* pWork, Write write) {
  if (pBack->HasPutOffCopy() && pBack->DropPutOffCopy()) {
    const bool ok = write(pWork);
    pBack->PutOffCopyFrom(pWork);
    return ok;
  }
  const bool a = write(pBack);
  const bool b = write(pWork);
  return a && b;
}
}  // namespace

bool BlitFrameToScreenBuffers(CImageFrame* pFrame, const RECT& rcDst, const RECT& rcSrc) {
  CDirSurf *back = nullptr, *work = nullptr;
  if (!pFrame || !pFrame->GetStoredSurface() || !GetPages(back, work)) return false;
  RECT dst = rcDst, src = rcSrc;
  CDirSurf* from = pFrame->GetSurface();
  // A same-size copy reads the frame as kept (its part, its mask as it is).
  if (dst.right - dst.left == src.right - src.left && dst.bottom - dst.top == src.bottom - src.top) {
    from = pFrame->GetSurfaceToBlitFrom(dst, src);
    if (!from) return true;
  }
  return WriteBothPages(back, work, [&](CDirSurf* page) { return BlitSurfaceRect(page, dst, from, &src, 0); });
}

bool DrawTextToScreenBuffers(const char* sText, const RECT& rect, const char* sFont, int nSizeX, int nSizeY,
                             COLORREF colour, int nOpacity, int nShadowX, int nShadowY, COLORREF shadowColour,
                             int nShadowOpacity, int nLineSpacing, DWORD dwFlags, int nExtra) {
  CDirSurf *back = nullptr, *work = nullptr;
  CQorText* text = GetGameText();
  if (!sText || !text || !GetPages(back, work)) return false;
  return WriteBothPages(back, work, [&](CDirSurf* page) {
    int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    return text->DrawText(nullptr, nullptr, page, sText, &l, &t, &r, &b, sFont, nSizeX, nSizeY, colour, nOpacity,
                          nShadowX, nShadowY, shadowColour, nShadowOpacity, nLineSpacing, dwFlags, nExtra);
  });
}
