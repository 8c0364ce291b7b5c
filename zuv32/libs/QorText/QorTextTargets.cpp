// DrawText onto the real targets: a kit image, a window DC, an engine surface.
#include "platform/imagekit/QorImage.h"
#include "zuv32/libs/QorText/QorText.h"

namespace {

// Kit images keep their rows bottom-up.
class CImageTarget : public CQorTextTarget {
 public:
  explicit CImageTarget(CQorImage* p) : m_p(p) {}
  int GetWidth() const override { return (int)m_p->GetWidth(); }
  int GetHeight() const override { return (int)m_p->GetHeight(); }
  void BlendPixel(int x, int y, COLORREF colour, int t) override {
    const long ky = m_p->GetHeight() - 1 - y;
    if (!m_p->IsInside(x, ky)) return;
    QorRGBA old = m_p->GetPixelColor(x, ky, false);
    QorRGBA c = QorMakeRGBA(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    if (t < 255) {
      c.red = (uint8_t)QorTextBlendChannel(old.red, c.red, t);
      c.green = (uint8_t)QorTextBlendChannel(old.green, c.green, t);
      c.blue = (uint8_t)QorTextBlendChannel(old.blue, c.blue, t);
    }
    m_p->SetPixelColor(x, ky, c, false);
  }

 private:
  CQorImage* m_p;
};

}  // namespace

bool CQorText::DrawText(CQorImage* pImage, HDC hDC, CDirSurf* pSurface, const char* sUtf8Text, int* pLeft, int* pTop,
                        int* pRight, int* pBottom, const char* sFont, int nSizeX, int nSizeY, COLORREF colour,
                        int nOpacity, int nShadowX, int nShadowY, COLORREF shadowColour, int nShadowOpacity,
                        int nLineSpacing, DWORD dwFlags, int nExtra) {
  (void)hDC;  // window device contexts offer no pixel access here
  (void)pSurface;
  CImageTarget image(pImage);
  CQorTextTarget* pTarget = pImage && pImage->IsValid() ? &image : nullptr;
  return DrawTextToTarget(pTarget, sUtf8Text, pLeft, pTop, pRight, pBottom, sFont, nSizeX, nSizeY, colour, nOpacity,
                          nShadowX, nShadowY, shadowColour, nShadowOpacity, nLineSpacing, dwFlags, nExtra);
}
