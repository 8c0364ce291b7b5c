/*
 * Opens a DirectDraw device for a window, sets the display mode, and makes and owns the surfaces
 * and palettes used with it. Create has to succeed before the factories are of use, since they
 * hand its IDirectDraw2 to the wrapper objects. A factory builds a wrapper, deletes it again if it
 * fails, and otherwise puts it in one of the manager's lists, from which Term or a Delete method
 * takes it. The current manager, the restore handler and the report switches belong to the
 * process, not to one manager.
 */
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "zuv32/libs/DDrawMgr/Blitter.h"
#include "zuv32/libs/DDrawMgr/DIRPAL.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/Util/QorLog.h"

namespace {

CDirectDrawMgr* g_current = nullptr;
SurfaceRestoreHandler g_restoreHandler = nullptr;
DirectDrawReportSwitches g_report;
// Set only while EnumDisplayModes runs; it is how the callback reaches the vector to fill.
std::vector<DDSURFACEDESC>* g_enumTarget = nullptr;

const char kFile[] = "Ddrawmgr.cpp";
const char kHeader[] = "Ddrawmgr.h";

// Copies each description, because the pointer is good only during the call, and returns
// DDENUMRET_OK so that DirectDraw goes on to the next mode.
HRESULT EnumModesCallback(DDSURFACEDESC* pDesc, void*) {
  if (g_enumTarget && pDesc) g_enumTarget->push_back(*pDesc);
  return DDENUMRET_OK;
}

// A null sMessage marks a code that has a name but no text of its own.
struct CodeName {
  HRESULT hr;
  const char* sName;
  const char* sMessage;
};

const CodeName kCodes[] = {
    {DD_OK, "DD_OK", "No error"},
    {DDERR_UNSUPPORTED, "DDERR_UNSUPPORTED", "Action not supported"},
    {DDERR_GENERIC, "DDERR_GENERIC", "Generic failure"},
    {DDERR_INVALIDCAPS, "DDERR_INVALIDCAPS", "One or more of the caps bits passed to the callback are incorrect"},
    {DDERR_INVALIDPIXELFORMAT, "DDERR_INVALIDPIXELFORMAT", "Pixel format was invalid as specified."},
    {DDERR_NOCOOPERATIVELEVELSET, "DDERR_NOCOOPERATIVELEVELSET",
     "Create function called without DirectDraw object method SetCooperativeLevel being called"},
    {DDERR_NOGDI, "DDERR_NOGDI", "There is no GDI present"},
    {DDERR_NOMIRRORHW, "DDERR_NOMIRRORHW",
     "Operation could not be carried out because there is no hardware present or available."},
    {DDERR_NOTFOUND, "DDERR_NOTFOUND", "Request item was not found"},
    {DDERR_SURFACENOTATTACHED, "DDERR_SURFACENOTATTACHED", "The requested surface is not attached"},
    {DDERR_WASSTILLDRAWING, "DDERR_WASTILLDRAWING",
     "The previous Blt which is transfering information to or from this Surface is incomplete"},
    {DDERR_XALIGN, "DDERR_XALIGN", "Rectangle provided was not horizontally aligned on a DWORD boundary"},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "DDERR_PRIMARYSURFACEALREADYEXISTS",
     "This process already has created a primary surface"},
    {DDERR_NOPALETTEHW, "DDERR_NOPALETTEHW", "No hardware support for 16 or 256 color palettes"},
    {DDERR_NOTFLIPPABLE, "DDERR_NOTFLIPPABLE", "An attempt has been made to flip a surface that is not flippable."},
    {DDERR_WRONGMODE, "DDERR_WRONGMODE",
     "This surface can not be restored because it was created in a different mode."},
    {DDERR_OUTOFMEMORY, "DDERR_OUTOFMEMORY", nullptr},
    {DDERR_INVALIDPARAMS, "DDERR_INVALIDPARAMS", nullptr},
    {DDERR_INVALIDMODE, "DDERR_INVALIDMODE", nullptr},
    {DDERR_INVALIDOBJECT, "DDERR_INVALIDOBJECT", nullptr},
    {DDERR_INVALIDRECT, "DDERR_INVALIDRECT", nullptr},
    {DDERR_LOCKEDSURFACES, "DDERR_LOCKEDSURFACES", nullptr},
    {DDERR_NOTLOCKED, "DDERR_NOTLOCKED", nullptr},
    {DDERR_NO3D, "DDERR_NO3D", nullptr},
    {DDERR_NOALPHAHW, "DDERR_NOALPHAHW", nullptr},
    {DDERR_NOCOLORCONVHW, "DDERR_NOCOLORCONVHW", nullptr},
    {DDERR_NOEXCLUSIVEMODE, "DDERR_NOEXCLUSIVEMODE", nullptr},
    {DDERR_NOOVERLAYHW, "DDERR_NOOVERLAYHW", nullptr},
    {DDERR_NORASTEROPHW, "DDERR_NORASTEROPHW", nullptr},
    {DDERR_NOROTATIONHW, "DDERR_NOROTATEHW", nullptr},
    {DDERR_NOSTRETCHHW, "DDERR_NOSTRETCHHW", nullptr},
    {DDERR_NOT8BITCOLOR, "DDERR_NOT8BITCOLOR", nullptr},
    {DDERR_NOTEXTUREHW, "DDERR_NOTEXTUREHW", nullptr},
    {DDERR_NOVSYNCHW, "DDERR_NOVSYNCHW", nullptr},
    {DDERR_NOZBUFFERHW, "DDERR_NOZBUFFERHW", nullptr},
    {DDERR_OUTOFCAPS, "DDERR_OUTOFCAPS", nullptr},
    {DDERR_OUTOFVIDEOMEMORY, "DDERR_OUTOFVIDEOMEMORY", nullptr},
    {DDERR_PALETTEBUSY, "DDERR_PALETTEBUSY", nullptr},
    {DDERR_SURFACEBUSY, "DDERR_SURFACEBUSY", nullptr},
    {DDERR_SURFACEISOBSCURED, "DDERR_SURFACEISOBSCURED", nullptr},
    {DDERR_SURFACELOST, "DDERR_SURFACELOST", nullptr},
    {DDERR_TOOBIGSIZE, "DDERR_TOOBIGSIZE", nullptr},
    {DDERR_TOOBIGWIDTH, "DDERR_TOOBIGWIDTH", nullptr},
    {DDERR_VERTICALBLANKINPROGRESS, "DDERR_VERTICALBLANKINPROGRESS", nullptr},
    {DDERR_DIRECTDRAWALREADYCREATED, "DDERR_DIRECTDRAWALREADYCREATED", nullptr},
    {DDERR_NODIRECTDRAWHW, "DDERR_NODIRECTDRAWHW", nullptr},
    {DDERR_HWNDSUBCLASSED, "DDERR_HWNDSUBCLASSED", nullptr},
    {DDERR_HWNDALREADYSET, "DDERR_HWNDALREADYSET", nullptr},
    {DDERR_EXCLUSIVEMODEALREADYSET, "DDERR_EXCLUSIVEMODEALREADYSET", nullptr},
};

// Linear search; null for a code that is not in the table, which the two lookups below turn into
// default texts.
const CodeName* FindCode(HRESULT hr) {
  for (const CodeName& c : kCodes)
    if (c.hr == hr) return &c;
  return nullptr;
}

}  // namespace

const char* GetDirectDrawErrorName(HRESULT hr) {
  const CodeName* c = FindCode(hr);
  return c ? c->sName : "Unknown Error Code";
}

// Two defaults, never null: a code outside the table gives "Unknown Error Message", while a listed
// one with a null text, such as DDERR_OUTOFMEMORY, gives "No message".
const char* GetDirectDrawErrorMessage(HRESULT hr) {
  const CodeName* c = FindCode(hr);
  if (!c) return "Unknown Error Message";
  return c->sMessage ? c->sMessage : "No message";
}

DirectDrawReportSwitches& GetDirectDrawReportSwitches() { return g_report; }

// The beep and the callback come first and do not depend on the two text switches, so a callback
// gets the raw result code even when nothing is printed.
void ReportDirectDrawError(const char* sFile, int nLine, HRESULT hr) {
  if (g_report.bBeep && g_report.pBeep) g_report.pBeep();
  if (g_report.pCallback) g_report.pCallback(g_report.pContext, sFile, nLine, hr);
  if (!g_report.bDebugLine && !g_report.bMessageBox) return;
  const char* sName = GetDirectDrawErrorName(hr);
  const char* sMessage = GetDirectDrawErrorMessage(hr);
  // The low 16 bits are the code part of an HRESULT: DDERR_SURFACELOST, 0x887601C2, is printed as
  // 0x01C2 = 450.
  int nNumber = static_cast<int>(static_cast<DWORD>(hr) & 0xFFFF);
  // The place is left out unless both a file and a positive line are given; Create, for instance,
  // reports a failed QueryInterface with null and 0.
  bool bWhere = sFile && nLine > 0;
  if (g_report.bDebugLine) {
    if (bWhere)
      QorDebugPrintf("%s, line %i: %s (%i) - %s\n", sFile, nLine, sName, nNumber, sMessage);
    else
      QorDebugPrintf("%s (%i) - %s\n", sName, nNumber, sMessage);
  }
  if (g_report.bMessageBox && g_report.pMessageBox) {
    // snprintf cuts a longer text at 1023 characters and still ends it with a zero.
    char sText[1024];
    if (bWhere)
      std::snprintf(sText, sizeof sText, "%s, line %i\n\n%s (%i)\n\n%s", sFile, nLine, sName, nNumber, sMessage);
    else
      std::snprintf(sText, sizeof sText, "%s (%i)\n\n%s", sName, nNumber, sMessage);
    g_report.pMessageBox(sText, "DirectDrawMgr");
  }
}

CDirectDrawMgr::CDirectDrawMgr() = default;
// After an explicit Term this finds null interfaces and empty lists, so nothing is released twice.
CDirectDrawMgr::~CDirectDrawMgr() { Term(true); }

CDirectDrawMgr* CDirectDrawMgr::GetCurrent() { return g_current; }
void CDirectDrawMgr::MakeCurrent(CDirectDrawMgr* pMgr) { g_current = pMgr; }

// A failure leaves the interfaces obtained so far in place; Term or the destructor releases them.
// The error code keeps the first failure until ClearErrorCode.
bool CDirectDrawMgr::Create(HWND hWnd, GUID* pDriver, int nWidth, int nHeight, int nDepth, DWORD nCoopFlags) {
  m_hWnd = hWnd;
  // In a window the primary surface is the whole desktop, so CreatePrimarySurface must later
  // attach a clipper that confines blits to the window.
  m_bNeedsClipper = (nCoopFlags & DDSCL_FULLSCREEN) == 0;
  HRESULT hr = DirectDrawCreate(pDriver, &m_pDD, nullptr);
  if (FAILED(hr)) {
    DDREPORT(kFile, 160, hr);
    SetError(DDMGR_ERR_CREATE);
    return false;
  }
  void* pOut = nullptr;
  // The second interface has a reference of its own, so both pointers are kept and Term releases
  // both.
  hr = m_pDD->QueryInterface(IID_IDirectDraw2, &pOut);
  if (FAILED(hr)) {
    DDREPORT(nullptr, 0, hr);
    SetError(DDMGR_ERR_INTERFACE);
    return false;
  }
  m_pDD2 = static_cast<IDirectDraw2*>(pOut);
  // DirectDraw wants the co-operative level before an exclusive mode change or the creation of a
  // surface.
  hr = m_pDD2->SetCooperativeLevel(hWnd, nCoopFlags);
  if (FAILED(hr)) {
    DDREPORT(kHeader, 291, hr);
    SetError(DDMGR_ERR_COOPLEVEL);
    return false;
  }
  std::memset(&m_hwCaps, 0, sizeof m_hwCaps);
  std::memset(&m_emCaps, 0, sizeof m_emCaps);
  // DirectDraw checks dwSize to know the structure's version, so it is filled in after the
  // clearing and before the call.
  m_hwCaps.dwSize = m_emCaps.dwSize = sizeof(DDCAPS);
  hr = m_pDD2->GetCaps(&m_hwCaps, &m_emCaps);
  // Missing capabilities do not stop the creation; they are only reported.
  if (FAILED(hr)) DDREPORT(kFile, 197, hr);
  m_bBankSwitched = (m_hwCaps.dwCaps & DDCAPS_BANKSWITCHED) != 0;
  EnumDisplayModes();
  // A width or height of zero or less keeps the mode the display is in.
  if (nWidth > 0 && nHeight > 0) {
    hr = SetDisplayMode(nWidth, nHeight, nDepth, 0, 0);
    if (FAILED(hr)) {
      DDREPORT(kFile, 218, hr);
      // Takes effect only if no code is stored yet. When the mode was set but its format could not
      // be read, SetDisplayMode has already stored DDMGR_ERR_PIXELFORMAT, and that code stays.
      SetError(DDMGR_ERR_DISPLAYMODE);
      return false;
    }
    m_nDisplayDepth = nDepth;
  }
  // Depth 0 leaves the choice to the display, so the real depth is asked for, whether or not a
  // mode was set above.
  if (nDepth == 0) {
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    if (SUCCEEDED(m_pDD2->GetDisplayMode(&desc)))
      m_nDisplayDepth = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
  }
  // Reached only on success, so a failed Create does not displace the manager that was current
  // before.
  g_current = this;
  return true;
}

// Sets the mode and then reads its colour masks anew, since pixels packed with the old layout
// would show wrong colours. E_FAIL means that the new mode is active but its format could not be
// read. The stored display depth is left to the caller.
HRESULT CDirectDrawMgr::SetDisplayMode(int nWidth, int nHeight, int nDepth, DWORD nRefresh, DWORD nFlags) {
  if (!m_pDD2) return DDERR_INVALIDOBJECT;
  HRESULT hr = m_pDD2->SetDisplayMode(static_cast<DWORD>(nWidth), static_cast<DWORD>(nHeight),
                                      static_cast<DWORD>(nDepth), nRefresh, nFlags);
  if (FAILED(hr)) {
    DDREPORT(kFile, 2288, hr);
    SetError(DDMGR_ERR_DISPLAYMODE);
    return hr;
  }
  if (!ReadDisplayFormat()) {
    SetError(DDMGR_ERR_PIXELFORMAT);
    return E_FAIL;
  }
  return hr;
}

// Passes the current mode's colour masks to the shared pixel layout. A 5-6-5 mode, for example,
// has the masks 0xF800, 0x07E0 and 0x001F.
bool CDirectDrawMgr::ReadDisplayFormat() {
  if (!m_pDD2) return false;
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof desc;
  HRESULT hr = m_pDD2->GetDisplayMode(&desc);
  if (FAILED(hr)) {
    DDREPORT(kFile, 2170, hr);
    return false;
  }
  const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
  SetDisplayLayoutFromMasks(pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask);
  return true;
}

void CDirectDrawMgr::SortDisplayModes(std::vector<DDSURFACEDESC>& modes) {
  auto less = [](const DDSURFACEDESC& a, const DDSURFACEDESC& b) {
    if (a.dwWidth != b.dwWidth) return a.dwWidth < b.dwWidth;
    if (a.dwHeight != b.dwHeight) return a.dwHeight < b.dwHeight;
    return a.ddpfPixelFormat.dwRGBBitCount < b.ddpfPixelFormat.dwRGBBitCount;
  };
  // After round i, slot i holds the smallest of the remaining modes. From 800x600x16, 640x480x16,
  // 640x480x8, round 0 swaps twice and puts 640x480x8 first; round 1 swaps the other two. Modes
  // equal in all three values have no fixed order.
  for (size_t i = 0; i < modes.size(); ++i)
    for (size_t j = i + 1; j < modes.size(); ++j)
      if (less(modes[j], modes[i])) std::swap(modes[i], modes[j]);
}

// Replaces the old list; without a device it stays empty.
void CDirectDrawMgr::EnumDisplayModes() {
  m_modes.clear();
  if (!m_pDD2) return;
  std::vector<DDSURFACEDESC> found;
  g_enumTarget = &found;
  HRESULT hr = m_pDD2->EnumDisplayModes(0, nullptr, nullptr, EnumModesCallback);
  // The vector is local, so the global pointer must not outlive this call.
  g_enumTarget = nullptr;
  // Modes found before a failure are still kept and sorted.
  if (FAILED(hr)) DDREPORT(kFile, 1365, hr);
  m_modes = std::move(found);
  SortDisplayModes(m_modes);
}

// The order matters: the display mode is restored while the interface still exists, and surfaces,
// palettes and clipper are released before the device that made them. With bRestoreMode false the
// display stays in its mode.
void CDirectDrawMgr::Term(bool bRestoreMode) {
  if (bRestoreMode && m_pDD2) m_pDD2->RestoreDisplayMode();
  m_modes.clear();
  DeleteAllSurfaces();
  DeleteAllPalettes();
  if (m_pClipper) {
    m_pClipper->Release();
    m_pClipper = nullptr;
  }
  // Another manager may have become current meanwhile; it is left in place.
  if (g_current == this) g_current = nullptr;
  if (m_pDD2) {
    m_pDD2->Release();
    m_pDD2 = nullptr;
  }
  if (m_pDD) {
    m_pDD->Release();
    m_pDD = nullptr;
  }
  ResetBlitter();
  m_bBankSwitched = false;
}

// Takes ownership. The wrapper remembers its own list position, so DeleteSurface can erase it
// without a search; std::list keeps that iterator valid while other entries come and go.
CDirSurf* CDirectDrawMgr::AddSurface(CDirSurf* pSurface) {
  if (!pSurface) return nullptr;
  m_surfaces.push_back(pSurface);
  pSurface->m_listPos = std::prev(m_surfaces.end());
  pSurface->m_bListed = true;
  return pSurface;
}

CDirSurf* CDirectDrawMgr::CreateSurface(int nWidth, int nHeight, int nDepth, DWORD nCaps, LONG nColorKey) {
  auto* s = new (std::nothrow) COffscreenSurf;
  if (!s) return nullptr;
  // Depth 0 stands for the display's own format, so a request for 16 bits on a 16-bit display
  // needs no explicit pixel format.
  if (nDepth == m_nDisplayDepth) nDepth = 0;
  if (!s->CreateOfSize(this, nWidth, nHeight, nDepth, nCaps | DDSCAPS_OFFSCREENPLAIN, nColorKey)) {
    delete s;
    return nullptr;
  }
  return AddSurface(s);
}

CDirSurf* CDirectDrawMgr::CreateSysMemSurface(int nWidth, int nHeight, int nDepth, DWORD nCaps, LONG nColorKey) {
  return CreateSurface(nWidth, nHeight, nDepth, nCaps | DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN, nColorKey);
}

CDirSurf* CDirectDrawMgr::CreateSurfaceFromData(const void* pData, int nType, DWORD nSize, DWORD nCaps, LONG nColorKey,
                                                bool bTrimToAlpha) {
  auto* s = new (std::nothrow) COffscreenSurf;
  if (!s) return nullptr;
  // Set before loading, so that the choice is in place when the image loader runs.
  s->SetTrimToAlpha(bTrimToAlpha);
  if (!s->LoadFromData(this, pData, nType, nSize, nCaps, nColorKey)) {
    delete s;
    return nullptr;
  }
  return AddSurface(s);
}

CDirSurf* CDirectDrawMgr::CreateSurfaceFromFile(const char* sPath, DWORD nCaps, LONG nColorKey) {
  auto* s = new (std::nothrow) COffscreenSurf;
  if (!s) return nullptr;
  if (!s->LoadFromFile(this, sPath, nCaps, nColorKey)) {
    delete s;
    return nullptr;
  }
  return AddSurface(s);
}

// The new surface's real depth becomes the display depth. Trouble with the clipper is reported but
// does not fail the call: the surface is returned all the same.
CDirSurf* CDirectDrawMgr::CreatePrimarySurface(DWORD nCaps, DWORD nDescFlags, int nBackBufferCount) {
  auto* s = new (std::nothrow) CPrimarySurf;
  if (!s) return nullptr;
  if (!s->CreatePrimary(this, nCaps | DDSCAPS_PRIMARYSURFACE, nDescFlags, nBackBufferCount)) {
    delete s;
    return nullptr;
  }
  m_nDisplayDepth = s->GetBitsPerPixel();
  // The manager holds one clipper at a time; a surface it was attached to keeps a reference of its
  // own.
  if (m_pClipper) {
    m_pClipper->Release();
    m_pClipper = nullptr;
  }
  if (m_bNeedsClipper && m_pDD2) {
    HRESULT hr = m_pDD2->CreateClipper(0, &m_pClipper, nullptr);
    if (FAILED(hr)) {
      DDREPORT(kFile, 1720, hr);
    } else {
      // Tied to the window, the clipper follows its visible region as it is moved or covered.
      hr = m_pClipper->SetHWnd(0, m_hWnd);
      if (FAILED(hr)) DDREPORT(kFile, 1726, hr);
      hr = s->GetSurface()->SetClipper(m_pClipper);
      if (FAILED(hr)) DDREPORT(kFile, 1731, hr);
    }
  }
  return AddSurface(s);
}

// DDSCAPS_FLIP also makes CreatePrimary store the buffer count, which AttachSurface tests. A count
// of 1 gives a front and one back buffer.
CDirSurf* CDirectDrawMgr::CreateFlipChain(int nBackBufferCount) {
  return CreatePrimarySurface(DDSCAPS_FLIP | DDSCAPS_COMPLEX, DDSD_CAPS | DDSD_BACKBUFFERCOUNT, nBackBufferCount);
}

// Wraps a buffer that already exists in the chain of pSurface, chosen by nCaps; no new surface
// memory is asked for.
CDirSurf* CDirectDrawMgr::AttachSurface(CDirSurf* pSurface, DWORD nCaps) {
  if (!pSurface || !pSurface->GetSurface()) return nullptr;
  DDSCAPS caps = {nCaps};
  IDirectDrawSurface* pAttached = nullptr;
  HRESULT hr = pSurface->GetSurface()->GetAttachedSurface(&caps, &pAttached);
  if (FAILED(hr)) {
    DDREPORT(kFile, 1788, hr);
    return nullptr;
  }
  auto* s = new (std::nothrow) CDirSurf;
  // The one back buffer of a chain is told of its front's flips.
  const bool link = s && pSurface->m_nBackBuffers == 1 && !pSurface->m_pChainBack && (nCaps & DDSCAPS_BACKBUFFER);
  // Must come before Attach, which ends in FinishSurface: there the front link decides whether the
  // shadow is made at once or put off.
  if (link) s->m_pChainFront = pSurface;
  if (!s || !s->Attach(pAttached)) {
    delete s;
    pAttached->Release();
    return nullptr;
  }
  // Set only after Attach succeeded, so the front never points to a wrapper that was deleted
  // above.
  if (link) pSurface->m_pChainBack = s;
  // The wrapper does not release what it was given; the chain owns it.
  pAttached->Release();
  return AddSurface(s);
}

// Also takes a surface that is in no list. The pointer is dead afterwards.
void CDirectDrawMgr::DeleteSurface(CDirSurf* pSurface) {
  if (!pSurface) return;
  if (pSurface->m_bListed) {
    m_surfaces.erase(pSurface->m_listPos);
    pSurface->m_bListed = false;
  }
  delete pSurface;
}

void CDirectDrawMgr::DeleteAllSurfaces() {
  // Advanced even when the list is empty, so holders of old pointers can compare generations.
  ++m_nSurfaceGeneration;
  // Attached surfaces go first: they live inside their primary's chain.
  for (auto it = m_surfaces.begin(); it != m_surfaces.end();) {
    CDirSurf* s = *it;
    if (s->IsAttached()) {
      // Erased before the delete, and erase returns the next position, so the loop never steps
      // from a removed entry.
      it = m_surfaces.erase(it);
      s->m_bListed = false;
      delete s;
    } else {
      ++it;
    }
  }
  while (!m_surfaces.empty()) {
    CDirSurf* s = m_surfaces.front();
    m_surfaces.pop_front();
    s->m_bListed = false;
    delete s;
  }
}

// Takes the palette over in either case: listed when bOk is true, deleted when it is false. A null
// palette, from a failed allocation, gives null.
CDirPal* CDirectDrawMgr::AddPalette(CDirPal* pPalette, bool bOk) {
  if (!pPalette) return nullptr;
  if (!bOk) {
    delete pPalette;
    return nullptr;
  }
  m_palettes.push_back(pPalette);
  pPalette->m_listPos = std::prev(m_palettes.end());
  pPalette->m_bListed = true;
  return pPalette;
}

CDirPal* CDirectDrawMgr::CreatePaletteFromFile(const char* sPath, DWORD nCaps) {
  auto* p = new (std::nothrow) CDirPal;
  return AddPalette(p, p && p->CreateFromFile(m_pDD2, sPath, nCaps));
}
CDirPal* CDirectDrawMgr::CreatePaletteFromRGB(const BYTE* pRGB, DWORD nCaps) {
  auto* p = new (std::nothrow) CDirPal;
  return AddPalette(p, p && p->CreateFromRGB(m_pDD2, pRGB, nCaps));
}
CDirPal* CDirectDrawMgr::CreatePaletteFromEntries(const PALETTEENTRY* pEntries, DWORD nCaps) {
  auto* p = new (std::nothrow) CDirPal;
  return AddPalette(p, p && p->CreateFromEntries(m_pDD2, pEntries, nCaps));
}
CDirPal* CDirectDrawMgr::CreatePaletteFromMemory(const void* pData, DWORD nLength, DWORD nCaps) {
  auto* p = new (std::nothrow) CDirPal;
  return AddPalette(p, p && p->CreateFromMemory(m_pDD2, pData, nLength, nCaps));
}

// Works like DeleteSurface: out of the list first, if it is there, and then deleted.
void CDirectDrawMgr::DeletePalette(CDirPal* pPalette) {
  if (!pPalette) return;
  if (pPalette->m_bListed) {
    m_palettes.erase(pPalette->m_listPos);
    pPalette->m_bListed = false;
  }
  delete pPalette;
}

void CDirectDrawMgr::DeleteAllPalettes() {
  while (!m_palettes.empty()) {
    CDirPal* p = m_palettes.front();
    m_palettes.pop_front();
    p->m_bListed = false;
    delete p;
  }
}

// Returns the handler just set, not the one before it. Null removes the handler.
SurfaceRestoreHandler CDirectDrawMgr::SetSurfaceRestoreHandler(SurfaceRestoreHandler fn) {
  g_restoreHandler = fn;
  return fn;
}

// Gives the handler's own result, or 0 after a warning when none is set.
int CDirectDrawMgr::CallSurfaceRestoreHandler() {
  if (!g_restoreHandler) {
    QorDebugPrintf("WARNING - Surface(s) lost but no restore handler is available\n");
    return 0;
  }
  return g_restoreHandler();
}
