/*
 * Draws styled text into frames, measures it, and turns its shape into a frame's alpha mask. All
 * of it goes through the one CQorText given to SetGameText; until then the drawing functions
 * answer false and the width is 0. The mask is made by drawing white text on a black scratch
 * image, turning brightness into alpha there and copying that alpha to the frame.
 */
#include "shell/gameutil/GameUtilText.h"

#include "platform/imagekit/QorImage.h"
#include "shell/gameutil/GameUtilImages.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorText/QorText.h"

namespace {
CQorText* g_pText = nullptr;

bool DrawIntoImage(CQorImage& image, const char* sText, const TextStyle& s, COLORREF colour, int nOpacity,
                   COLORREF shadow, int nShadowOpacity) {
  int l = 0, t = 0, r = static_cast<int>(image.GetWidth()), b = static_cast<int>(image.GetHeight());
  return g_pText->DrawText(&image, nullptr, nullptr, sText, &l, &t, &r, &b, s.sFont, s.nSizeX, s.nSizeY, colour,
                           nOpacity, s.nShadowX, s.nShadowY, shadow, nShadowOpacity, 0, s.dwFlags, 0);
}
}  // namespace

void SetGameText(CQorText* pText) { g_pText = pText; }
CQorText* GetGameText() { return g_pText; }

bool DrawTextIntoFrame(CImageFrame* pFrame, const char* sText, const RECT& rect, const TextStyle* pStyle, int nExtra) {
  if (!pFrame || !pStyle || !sText || !g_pText) return false;
  CDirSurf* surf = pFrame->GetSurface();
  if (!surf) return false;
  int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  const TextStyle& s = *pStyle;
  return g_pText->DrawText(nullptr, nullptr, surf, sText, &l, &t, &r, &b, s.sFont, s.nSizeX, s.nSizeY, s.colour,
                           s.nOpacity, s.nShadowX, s.nShadowY, s.shadowColour, s.nShadowOpacity, 0, s.dwFlags, nExtra);
}

int MeasureTextWidth(const char* sText, const TextStyle* pStyle) {
  if (!sText || !*sText || !pStyle || !g_pText) return 0;
  const TextStyle& s = *pStyle;
  // DrawText takes the edges by pointer and the width is read from them afterwards. The box is
  // very wide so that its right edge doesn't limit the line.
  int l = 0, t = 0, r = 100000, b = 1000;
  const DWORD flags = (s.dwFlags | QORTEXT_MEASURE | QORTEXT_NO_WRAP) & ~static_cast<DWORD>(QORTEXT_CLIP);
  if (!g_pText->DrawText(nullptr, nullptr, nullptr, sText, &l, &t, &r, &b, s.sFont, s.nSizeX, s.nSizeY, s.colour,
                         s.nOpacity, s.nShadowX, s.nShadowY, s.shadowColour, s.nShadowOpacity, 0, flags, 0))
    return 0;
  return r > l ? r - l : 0;
}

bool SetFrameAlphaFromText(const char* sText, CImageFrame* pFrame, const TextStyle* pStyle) {
  if (!pFrame || !pStyle || !sText || !g_pText) return false;
  CDirSurf* surf = pFrame->GetSurface();
  if (!surf) return false;
  // An existing mask is refilled and a missing one created, both at 255, so a failure further down
  // leaves the frame with a fully opaque mask.
  if (!(surf->GetAlphaMask() ? surf->FillAlphaMask(255) : surf->CreateAlphaMask(255))) return false;
  const int w = surf->GetWidth(), h = surf->GetHeight();
  CQorImage image;
  if (!image.Create(w, h) || !image.AlphaCreate()) return false;
  image.Fill(QorMakeRGBA(0, 0, 0));
  const COLORREF white = RGB(255, 255, 255);
  // Text and shadow are both white at full opacity, so the shadow becomes part of the shape.
  DrawIntoImage(image, sText, *pStyle, white, 255, white, 255);
  // Brightness becomes alpha.
  if (!SetAlphaFromColourRange(&image, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 255, 255, 255, 0, 0, w - 1, 0)) return false;
  // Only the alpha reaches the frame, so the colours of the style are not drawn again.
  BYTE* mask = surf->GetAlphaMask();
  if (!mask) return false;
  for (int y = 0; y < h; ++y) {
    // The image's rows are read in reverse order: at height 10, mask row 0 takes image row 9. Mask
    // rows are w bytes apart, without padding.
    for (int x = 0; x < w; ++x) mask[static_cast<size_t>(y) * w + x] = image.AlphaGet(x, h - 1 - y);
  }
  return true;
}
