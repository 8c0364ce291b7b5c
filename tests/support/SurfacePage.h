// Drawing into surfaces in tests: the surface and image managers started
// headless, a display page over one surface, the pixel at a point.
#pragma once

#include <cstring>

#include "platform/core/backend.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageLoaders.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"

namespace testpage {

// The image loaders registered, the surface manager started on a headless
// 1024 x 768 x 32 desktop and the image manager over it for pEngine.
inline bool StartImages(CDirectDrawMgr& ddm, CImageMgr& images, CEngineLinks* pEngine) {
  RegisterImageLoaders();
  qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, 32});
  if (!ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL)) return false;
  images.SetEngine(pEngine);
  images.Init();
  return true;
}

class SurfacePage : public CImagePage {
 public:
  explicit SurfacePage(CDirSurf* s) : m_s(s) {}
  CDirSurf* GetPageSurface() const override { return m_s; }
  bool HasSurface() const override { return true; }
  void PutColourByte(int, int, BYTE) override {}
  bool CopyRect(CSpritePage*, const RECT&) override { return false; }

 private:
  CDirSurf* m_s;
};

// The pixel at (x, y): 24 bits of a 32-bit surface, else the raw value.
inline DWORD ReadPixel(CDirSurf* s, int x, int y) {
  LONG pitch = 0;
  BYTE* b = s->Lock(&pitch);
  DWORD v = 0;
  if (b) std::memcpy(&v, b + (size_t)y * pitch + (size_t)x * s->GetBytesPerPixel(), s->GetBytesPerPixel());
  s->Unlock();
  return s->GetBytesPerPixel() == 4 ? (v & 0xFFFFFF) : v;
}

}  // namespace testpage
