// A display page over one surface, for drawing frames in tests.
#pragma once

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

}  // namespace testpage
