// Drawing into both screen pages (the back page and the work page).
#pragma once

#include "platform/core/wintypes.h"

class CImageFrame;

// A rectangle of the frame into the back and the work page; false while the
// engine is not valid or a page is missing.
bool BlitFrameToScreenBuffers(CImageFrame* pFrame, const RECT& rcDst, const RECT& rcSrc);
// The text into the back page, then the work page, each with its own copy of the rectangle.
bool DrawTextToScreenBuffers(const char* sText, const RECT& rect, const char* sFont, int nSizeX, int nSizeY,
                             COLORREF colour, int nOpacity, int nShadowX, int nShadowY, COLORREF shadowColour,
                             int nShadowOpacity, int nLineSpacing, DWORD dwFlags, int nExtra);
