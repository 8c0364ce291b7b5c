// One 256-entry DirectDraw palette, made and owned by the DirectDraw manager.
#pragma once

#include <list>

#include "platform/ddraw/ddraw.h"

class CDirPal {
 public:
  CDirPal() = default;
  ~CDirPal();
  CDirPal(const CDirPal&) = delete;
  CDirPal& operator=(const CDirPal&) = delete;

  bool CreateFromEntries(IDirectDraw2* pDD, const PALETTEENTRY* pEntries, DWORD nCaps);
  bool CreateFromRGB(IDirectDraw2* pDD, const BYTE* pRGB, DWORD nCaps);
  // By extension: .BMP (the colour table after both headers), .PCX (the last
  // 768 bytes), .PAL (the first 768 bytes), else a "PALETTE" resource.
  bool CreateFromFile(IDirectDraw2* pDD, const char* sPath, DWORD nCaps);
  // The last 768 bytes as red, green, blue triples.
  bool CreateFromMemory(IDirectDraw2* pDD, const void* pData, DWORD nLength, DWORD nCaps);
  bool MergeSystemColours();
  bool SetEntries(int nStart, int nCount, const PALETTEENTRY* pEntries);
  void Release();

  IDirectDrawPalette* GetPalette() const { return m_pPalette; }
  const PALETTEENTRY* GetEntries() const { return m_pEntries; }
  DWORD GetFlags() const { return m_nFlags; }

 private:
  friend class CDirectDrawMgr;
  std::list<CDirPal*>::iterator m_listPos;
  bool m_bListed = false;
  IDirectDrawPalette* m_pPalette = nullptr;
  DWORD m_nFlags = 0;
  PALETTEENTRY* m_pEntries = nullptr;
  PALETTEENTRY* m_pSecond = nullptr;
};
