// DrawText onto the real targets: a kit image, a window DC, an engine surface.
#include <memory>
#include <optional>

#include "platform/core/winapi.h"
#include "platform/imagekit/QorImage.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/QorText/QorText.h"

namespace {

// Kit images keep their rows bottom-up.
class CImageTarget : public CQorTextTarget {
 public:
  explicit CImageTarget(CQorImage* p) : m_p(p) {}
  int GetWidth() const override { return (int)m_p->GetWidth(); }
  int GetHeight() const override { return (int)m_p->GetHeight(); }
  void BlendPixel(int x, int y, COLORREF colour, int t) override {
    // Text rows count from the top and kit rows from the bottom, so in an image 10 rows high text
    // row 0 lands on kit row 9.
    const long ky = m_p->GetHeight() - 1 - y;
    // Glyph pixels past the image's edges are dropped before the old colour is read.
    if (!m_p->IsInside(x, ky)) return;
    QorRGBA old = m_p->GetPixelColor(x, ky, false);
    QorRGBA c = QorMakeRGBA(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    // At 255 the text colour is stored as it is; below that each channel is mixed with the pixel
    // already there.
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

// A window's device context, read and written pixel by pixel; what was
// drawn shows when the target ends.
class CDcTarget : public CQorTextTarget {
 public:
  explicit CDcTarget(HDC dc) : m_dc(dc) {
    RECT rc{};
    // Only a plain rectangular clip gives a size. Any other answer leaves both at 0, IsUsable then
    // says no and DrawText leaves the context out. The right and bottom edges serve as width and
    // height because pixels are addressed from the context's origin, not from the clip's left top
    // corner.
    if (GetClipBox(dc, &rc) == SIMPLEREGION) m_nWidth = rc.right, m_nHeight = rc.bottom;
  }
  // GDI may batch its calls, so the flush pushes out the pixels still waiting.
  ~CDcTarget() override { GdiFlush(); }
  CDcTarget(const CDcTarget&) = delete;
  CDcTarget& operator=(const CDcTarget&) = delete;
  bool IsUsable() const { return m_nWidth > 0 && m_nHeight > 0; }
  int GetWidth() const override { return m_nWidth; }
  int GetHeight() const override { return m_nHeight; }
  void BlendPixel(int x, int y, COLORREF colour, int t) override {
    if (t < 255) {
      const COLORREF old = GetPixel(m_dc, x, y);
      // GetPixel gives CLR_INVALID for a point outside the clip; there is no old colour to mix
      // with, so the pixel is skipped.
      if (old == CLR_INVALID) return;
      colour = RGB(QorTextBlendChannel(GetRValue(old), GetRValue(colour), t),
                   QorTextBlendChannel(GetGValue(old), GetGValue(colour), t),
                   QorTextBlendChannel(GetBValue(old), GetBValue(colour), t));
    }
    SetPixel(m_dc, x, y, colour);
  }

 private:
  HDC m_dc;
  int m_nWidth = 0, m_nHeight = 0;
};

// A locked engine surface, and its system-memory copy when it keeps one.
class CSurfaceLock {
 public:
  explicit CSurfaceLock(CDirSurf* p) : m_p(p) {
    std::optional<EQorTextPixelFormat> format;
    // The pixel format follows from the depth, and at 16 bits also from the display's channel
    // layout. With no match the format stays empty, nothing is locked and Target answers null.
    switch (p->GetBitsPerPixel()) {
      case 32: format = EQorTextPixelFormat::Bgrx32; break;
      case 24: format = EQorTextPixelFormat::Bgr24; break;
      case 16:
        if (DisplayLayout().Is565())
          format = EQorTextPixelFormat::Rgb565;
        else if (DisplayLayout().Is555())
          format = EQorTextPixelFormat::Rgb555;
        break;
      default: break;
    }
    if (!format || p->GetWidth() <= 0 || p->GetHeight() <= 0) return;
    LONG pitch = 0;
    BYTE* bits = p->Lock(&pitch);
    if (!bits) return;
    // Set only once the lock has succeeded, so the destructor unlocks exactly what was locked.
    m_bLocked = true;
    m_surface.emplace(bits, p->GetWidth(), p->GetHeight(), (int)pitch, *format);
    // If the copy cannot be locked, the surface alone is still drawn on.
    if (p->HasShadow() && !p->GetDirectMode()) {
      LONG shadowPitch = 0;
      if (BYTE* shadow = p->LockShadow(&shadowPitch)) {
        m_bShadowLocked = true;
        m_shadow.emplace(shadow, p->GetWidth(), p->GetHeight(), (int)shadowPitch, *format);
        // The tee holds pointers to two members of this same object, so a copied or moved lock
        // would point into the old one; copying is deleted for that reason.
        m_tee.emplace(&*m_surface, &*m_shadow);
      }
    }
  }
  ~CSurfaceLock() {
    // Released in the reverse order of locking.
    if (m_bShadowLocked) m_p->UnlockShadow();
    if (m_bLocked) m_p->Unlock();
  }
  CSurfaceLock(const CSurfaceLock&) = delete;
  CSurfaceLock& operator=(const CSurfaceLock&) = delete;
  CQorTextTarget* Target() {
    if (m_tee) return &*m_tee;
    return m_surface ? &*m_surface : nullptr;
  }

 private:
  CDirSurf* m_p;
  bool m_bLocked = false, m_bShadowLocked = false;
  std::optional<CQorTextBitsTarget> m_surface, m_shadow;
  std::optional<CQorTextTeeTarget> m_tee;
};

}  // namespace

bool CQorText::DrawText(CQorImage* pImage, HDC hDC, CDirSurf* pSurface, const char* sUtf8Text, int* pLeft, int* pTop,
                        int* pRight, int* pBottom, const char* sFont, int nSizeX, int nSizeY, COLORREF colour,
                        int nOpacity, int nShadowX, int nShadowY, COLORREF shadowColour, int nShadowOpacity,
                        int nLineSpacing, DWORD dwFlags, int nExtra) {
  // Every target given takes the same pixels.
  CImageTarget image(pImage);
  std::optional<CDcTarget> dc;
  // Held until DrawText returns, so the surface stays locked during all of the drawing and is
  // unlocked on leaving.
  std::unique_ptr<CSurfaceLock> surface;
  // A tee joins two targets, so three targets need at most two tees. The fixed array also keeps
  // their addresses stable while they point at each other.
  std::optional<CQorTextTeeTarget> tees[2];
  CQorTextTarget* pTarget = nullptr;
  int nTees = 0;
  auto add = [&](CQorTextTarget* p) {
    if (!p) return;
    // The first target is used bare. With all three, tees[0] joins image and context, and tees[1]
    // joins tees[0] and the surface.
    pTarget = pTarget ? &tees[nTees++].emplace(pTarget, p) : p;
  };
  // The wrapper above may hold a null pointer; it is only used after this check.
  if (pImage && pImage->IsValid()) add(&image);
  if (hDC && dc.emplace(hDC).IsUsable()) add(&*dc);
  if (pSurface) {
    surface = std::make_unique<CSurfaceLock>(pSurface);
    add(surface->Target());
  }
  return DrawTextToTarget(pTarget, sUtf8Text, pLeft, pTop, pRight, pBottom, sFont, nSizeX, nSizeY, colour, nOpacity,
                          nShadowX, nShadowY, shadowColour, nShadowOpacity, nLineSpacing, dwFlags, nExtra);
}
