// Blits between image frames and alpha helpers.
#pragma once

#include "platform/core/wintypes.h"

class CDirSurf;
class CImageFrame;
class CQorImage;

// A rectangle (exclusive edges; null source = whole surface) onto the
// destination's system-memory copy first, unless it draws directly, then
// onto the surface; waits for the blitter.
bool BlitSurfaceRect(CDirSurf* pDst, const RECT& rcDst, CDirSurf* pSrc, const RECT* pSrcRect, DWORD nFlags);

// The whole source with its hot spot at (x, y); false when a frame or a
// surface is missing.
bool BlitFrame(CImageFrame* pDst, CImageFrame* pSrc, int x, int y);
// The same honouring the source's colour key.
bool BlitFrameKeyed(CImageFrame* pDst, CImageFrame* pSrc, int x, int y);
// Rectangles with exclusive right and bottom edges.
bool BlitFrameRect(CImageFrame* pDst, const RECT& rcDst, CImageFrame* pSrc, const RECT& rcSrc);
// The same honouring the source's colour key.
bool BlitFrameRectKeyed(CImageFrame* pDst, const RECT& rcDst, CImageFrame* pSrc, const RECT& rcSrc);

// Cuts a same-size destination and source rectangle pair to the part inside
// 0..nWidth x 0..nHeight of the destination; false when nothing is left.
bool ClipBlitRects(RECT& rcDst, RECT& rcSrc, int nWidth, int nHeight);
// BlitFrameKeyed and BlitFrameRect drawing only what lies inside the
// destination; a source wholly outside it draws nothing and answers true.
bool BlitFrameKeyedClipped(CImageFrame* pDst, CImageFrame* pSrc, int x, int y);
bool BlitFrameRectClipped(CImageFrame* pDst, const RECT& rcDst, CImageFrame* pSrc, const RECT& rcSrc);

// Sets the alpha of every pixel of the column range and of the rows between
// nTopRows from the top and nBottomRows from the bottom whose colour lies in
// the ranges: ((addR + mulR x r) / divR + (addG + mulG x g) / divG +
// (addB + mulB x b) / divB) / 3, clamped to 0..255. False for an image
// without alpha or a zero divisor.
bool SetAlphaFromColourRange(CQorImage* pImage, int nMulR, int nMulG, int nMulB, int nAddR, int nAddG, int nAddB,
                             int nDivR, int nDivG, int nDivB, int nMinR, int nMinG, int nMinB, int nMaxR, int nMaxG,
                             int nMaxB, int nFirstColumn, int nBottomRows, int nLastColumn, int nTopRows);

// Frames of the same size only. With bReset the destination's alpha becomes
// opaque; with bCopy the source's alpha is copied into it (true when copied).
bool CopyFrameAlpha(CImageFrame* pDst, CImageFrame* pSrc, bool bCopy, bool bReset);
