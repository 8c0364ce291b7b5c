/*
 * Copies image frames onto each other and works on their alpha masks. The frame blits build a
 * target and a source rectangle, in some cases cut by ClipBlitRects, and meet in BlitToFrame,
 * which chooses the surfaces and ends in BlitSurfaceRect. Where a blit takes x and y, they say
 * where the source's hot spot lands. Right and bottom edges lie just outside the blit rectangles,
 * so width is right minus left.
 */
#include "shell/gameutil/GameUtilImages.h"

#include <cstring>

#include "platform/ddraw/ddraw.h"
#include "platform/imagekit/QorImage.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"

bool BlitSurfaceRect(CDirSurf* pDst, const RECT& rcDst, CDirSurf* pSrc, const RECT* pSrcRect, DWORD nFlags) {
  if (!pDst || !pSrc) return false;
  RECT dst = rcDst;
  // The shadow copy gets the same blit, but its result is not looked at; the return value comes
  // from Blt alone. DDBLT_WAIT makes a busy blitter wait instead of fail.
  pDst->BltToShadow(&dst, pSrc, pSrcRect, nFlags | DDBLT_WAIT, nullptr);
  return SUCCEEDED(pDst->Blt(&dst, pSrc, pSrcRect, nFlags | DDBLT_WAIT, nullptr));
}

namespace {
// A same-size blit reads the source as kept (only its part, and its mask in
// the form it has) and keeps the target's mask as it is.
bool BlitToFrame(CImageFrame* pDst, const RECT& rcDst, CImageFrame* pSrc, const RECT* pSrcRect, DWORD nFlags) {
  if (!pDst || !pSrc) return false;
  RECT dst = rcDst, src = pSrcRect ? *pSrcRect : RECT{0, 0, pSrc->GetWidth(), pSrc->GetHeight()};
  // Different sizes mean stretching, which works on the full surfaces from GetSurface. The steps
  // below handle equal sizes only.
  if (dst.right - dst.left != src.right - src.left || dst.bottom - dst.top != src.bottom - src.top)
    return BlitSurfaceRect(pDst->GetSurface(), rcDst, pSrc->GetSurface(), pSrcRect, nFlags);
  CDirSurf* target = pDst->GetSurfaceToBlitOn();
  if (!target) return false;
  CDirSurf* from = pSrc->GetSurfaceToBlitFrom(dst, src);
  // A null surface here counts as success when the source does have a stored surface, and as
  // failure when it has none.
  return from ? BlitSurfaceRect(target, dst, from, &src, nFlags) : pSrc->GetStoredSurface() != nullptr;
}

bool BlitWhole(CImageFrame* pDst, CImageFrame* pSrc, int x, int y, DWORD nFlags) {
  if (!pDst || !pSrc) return false;
  // With x = 100 and a hot spot at 20, the left edge lands on 80.
  const int left = x - pSrc->GetHotX(), top = y - pSrc->GetHotY();
  RECT rc = {left, top, left + pSrc->GetWidth(), top + pSrc->GetHeight()};
  return BlitToFrame(pDst, rc, pSrc, nullptr, nFlags);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

// Each cut moves the source edge by the same number of pixels, so both rectangles must have the
// same scale. A target left of -5 with a source left of 0 becomes 0 and 5. False means that
// nothing is left to draw, and the rectangles should then not be used.
bool ClipBlitRects(RECT& rcDst, RECT& rcSrc, int nWidth, int nHeight) {
  if (rcDst.left < 0) {
    rcSrc.left -= rcDst.left;
    rcDst.left = 0;
  }
  if (rcDst.top < 0) {
    rcSrc.top -= rcDst.top;
    rcDst.top = 0;
  }
  if (rcDst.right > nWidth) {
    rcSrc.right -= rcDst.right - nWidth;
    rcDst.right = nWidth;
  }
  if (rcDst.bottom > nHeight) {
    rcSrc.bottom -= rcDst.bottom - nHeight;
    rcDst.bottom = nHeight;
  }
  return rcDst.left < rcDst.right && rcDst.top < rcDst.bottom;
}

bool BlitFrameRectClipped(CImageFrame* pDst, const RECT& rcDst, CImageFrame* pSrc, const RECT& rcSrc) {
  if (!pDst || !pSrc) return false;
  RECT dst = rcDst, src = rcSrc;
  // A source wholly outside the target is not an error: nothing is drawn and the result is true.
  if (!ClipBlitRects(dst, src, pDst->GetWidth(), pDst->GetHeight())) return true;
  return BlitToFrame(pDst, dst, pSrc, &src, 0);
}

bool BlitFrameKeyedClipped(CImageFrame* pDst, CImageFrame* pSrc, int x, int y) {
  if (!pDst || !pSrc) return false;
  const int left = x - pSrc->GetHotX(), top = y - pSrc->GetHotY();
  RECT dst = {left, top, left + pSrc->GetWidth(), top + pSrc->GetHeight()};
  RECT src = {0, 0, pSrc->GetWidth(), pSrc->GetHeight()};
  if (!ClipBlitRects(dst, src, pDst->GetWidth(), pDst->GetHeight())) return true;
  // Both rectangles were cut by equal amounts, so their sizes still match and BlitToFrame takes
  // the path without stretching.
  return BlitToFrame(pDst, dst, pSrc, &src, DDBLT_KEYSRC);
}

bool BlitFrame(CImageFrame* pDst, CImageFrame* pSrc, int x, int y) { return BlitWhole(pDst, pSrc, x, y, 0); }

bool BlitFrameKeyed(CImageFrame* pDst, CImageFrame* pSrc, int x, int y) {
  return BlitWhole(pDst, pSrc, x, y, DDBLT_KEYSRC);
}

bool BlitFrameRect(CImageFrame* pDst, const RECT& rcDst, CImageFrame* pSrc, const RECT& rcSrc) {
  return BlitToFrame(pDst, rcDst, pSrc, &rcSrc, 0);
}

bool BlitFrameRectKeyed(CImageFrame* pDst, const RECT& rcDst, CImageFrame* pSrc, const RECT& rcSrc) {
  return BlitToFrame(pDst, rcDst, pSrc, &rcSrc, DDBLT_KEYSRC);
}

bool SetAlphaFromColourRange(CQorImage* pImage, int nMulR, int nMulG, int nMulB, int nAddR, int nAddG, int nAddB,
                             int nDivR, int nDivG, int nDivB, int nMinR, int nMinG, int nMinB, int nMaxR, int nMaxG,
                             int nMaxB, int nFirstColumn, int nBottomRows, int nLastColumn, int nTopRows) {
  // The image must have 24-bit colour and an alpha channel already; none is created here.
  if (!pImage || !pImage->IsValid() || pImage->GetBpp() != 24 || !pImage->AlphaIsValid()) return false;
  if (nDivR == 0 || nDivG == 0 || nDivB == 0) return false;
  const int w = static_cast<int>(pImage->GetWidth()), h = static_cast<int>(pImage->GetHeight());
  // Columns beyond the image are pulled to its nearest edge column, not skipped. If the first ends
  // up right of the last, no pixel changes and the result is still true.
  const int x0 = Clamp(nFirstColumn, 0, w - 1), x1 = Clamp(nLastColumn, 0, w - 1);
  // Rows count from the bottom in the image.
  const int y0 = nBottomRows < 0 ? 0 : nBottomRows;
  // Both row counts are margins left untouched: with height 100, nBottomRows 10 and nTopRows 20,
  // rows 10 to 79 are worked on. Margins that meet or overlap leave the loop empty.
  const int y1 = h - 1 - (nTopRows < 0 ? 0 : nTopRows);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      QorRGBA c = pImage->GetPixelColor(x, y, false);
      // The limits themselves are inside the range. Pixels outside it keep the alpha they had.
      if (c.red < nMinR || c.red > nMaxR || c.green < nMinG || c.green > nMaxG || c.blue < nMinB || c.blue > nMaxB)
        continue;
      // Each channel is scaled and truncated on its own, then the three are averaged. With factors
      // and divisors of 1 and nothing added, the colour 90, 120, 150 gives 360 / 3 = 120. The sums
      // use 64 bits, and the result is limited to 0 to 255 before it is stored.
      int64_t a =
          ((int64_t(nAddR) + int64_t(nMulR) * c.red) / nDivR + (int64_t(nAddG) + int64_t(nMulG) * c.green) / nDivG +
           (int64_t(nAddB) + int64_t(nMulB) * c.blue) / nDivB) /
          3;
      pImage->AlphaSet(x, y, static_cast<uint8_t>(a < 0 ? 0 : (a > 255 ? 255 : a)));
    }
  }
  return true;
}

bool CopyFrameAlpha(CImageFrame* pDst, CImageFrame* pSrc, bool bCopy, bool bReset) {
  if (!pDst || !pSrc || pDst->GetWidth() != pSrc->GetWidth() || pDst->GetHeight() != pSrc->GetHeight()) return false;
  if (!bCopy && !bReset) return true;
  CDirSurf* d = pDst->GetSurface();
  CDirSurf* s = pSrc->GetSurface();
  if (!d || !s) return false;
  // The reset comes before the copy, so with both asked for, the copied mask wins. If the source
  // then has no mask, the result is false but the target has already been set to 255.
  if (bReset && !(d->GetAlphaMask() ? d->FillAlphaMask(255) : d->CreateAlphaMask(255))) return false;
  if (!bCopy) return true;
  const BYTE* from = s->GetAlphaMask();
  // The surfaces are compared as well as the frames, because the byte count of the copy comes from
  // the source surface and must fit the target's mask.
  if (!from || d->GetWidth() != s->GetWidth() || d->GetHeight() != s->GetHeight()) return false;
  if (!d->GetAlphaMask() && !d->CreateAlphaMask(255)) return false;
  // The mask is one byte per pixel with no padding between rows, so a single copy of width times
  // height moves it whole.
  std::memcpy(d->GetAlphaMask(), from, static_cast<size_t>(s->GetWidth()) * static_cast<size_t>(s->GetHeight()));
  return true;
}
