// A display page over one surface, for drawing frames in tests.
#pragma once

#include <cstring>

#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"

namespace testpage {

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
