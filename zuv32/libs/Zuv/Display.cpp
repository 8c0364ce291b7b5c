/*
 * Sets up a front page, a back page and an optional work page on DirectDraw surfaces, loads images
 * into them and brings them to the screen. Full screen, the back page is a buffer in the front's
 * flip chain and Flip exchanges them; in a window it is a separate surface that Flip copies to the
 * primary. CDisplay therefore creates the front first and deletes it last.
 */
#include "zuv32/libs/Zuv/Display.h"

#include <cstring>
#include <fstream>
#include <new>
#include <vector>

#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

int MapManagerCode(int nCode) {
  // A manager code in this range keeps its distance from 1000, so 1001 would become 33001; others
  // turn into the general code.
  if (nCode >= DDMGR_ERR_CREATE && nCode <= DDMGR_ERR_PIXELFORMAT) return 33000 + (nCode - 1000);
  return FRONT_ERR_DIRECTDRAW;
}

bool SurfaceLost(CDirSurf* s) { return s && s->GetSurface() && s->GetSurface()->IsLost() == DDERR_SURFACELOST; }

}  // namespace

int ImageTypeOfItem(CRezItem* pItem) {
  if (!pItem) return 0;
  static const struct {
    const char* sExt;
    int nType;
  } kTypes[] = {{"BMP", IMAGE_TYPE_BMP}, {"PCX", IMAGE_TYPE_PCX}, {"RID", IMAGE_TYPE_RID}, {"PID", IMAGE_TYPE_PID},
                {"JPG", IMAGE_TYPE_JPG}, {"PNG", IMAGE_TYPE_PNG}, {"JP2", IMAGE_TYPE_JP2}, {"TGA", IMAGE_TYPE_TGA}};
  uint32_t type = pItem->GetType(), tag = 0;
  for (const auto& k : kTypes)
    if (CRezMgr::ExtensionToType(k.sExt, 3, &tag) && tag == type) return k.nType;
  // Tried last, so a plugin cannot take over one of the built-in extensions.
  const char* plugin = GetSurfacePluginExtension();
  if (plugin && *plugin && CRezMgr::ExtensionToType(plugin, std::strlen(plugin), &tag) && tag == type)
    return IMAGE_TYPE_PLUGIN;
  return 0;
}

// ---- Pages -------------------------------------------------------------------------
CDisplaySurface::CDisplaySurface(CZuvEngine* pEngine, int nKind) : m_pOwner(pEngine), m_nKind(nKind) {
  SetEngine(pEngine);
  SetId(0);
}

bool CDisplaySurface::IsValid() const { return m_nWidth > 0 && m_pOwner && m_nId != -1; }

bool CDisplaySurface::SetSize(int nWidth, int nHeight, int nDepth) {
  if (nWidth <= 0 || nHeight <= 0) return false;
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  m_nDepth = nDepth;
  m_rcClip = {0, 0, nWidth, nHeight};
  return true;
}

bool CDisplaySurface::SetFormat(int nWidth, int nHeight, int nDepth) {
  if (nDepth != 8 && nDepth != 16 && nDepth != 24 && nDepth != 32) return false;
  return CDisplaySurface::SetSize(nWidth, nHeight, nDepth);
}

bool CFrontSurface::IsValid() const { return CDisplaySurface::IsValid() && m_pSurface; }

// The surface is deleted through the manager, so the page has to go before the manager does. The
// pointer is cleared either way, and a second call does nothing.
void CFrontSurface::Term() {
  CDirectDrawMgr* mgr = m_pOwner ? m_pOwner->GetDirectDrawMgr() : nullptr;
  if (m_pSurface && mgr) mgr->DeleteSurface(m_pSurface);
  m_pSurface = nullptr;
}

bool CFrontSurface::Create(int nWidth, int nHeight, int nDepth) {
  CDirectDrawMgr* mgr = m_pOwner ? m_pOwner->GetDirectDrawMgr() : nullptr;
  if (!mgr || !SetSize(nWidth, nHeight, nDepth)) return false;
  const DWORD flags = m_pOwner->GetFlags();
  GUID* driver = (flags & ENGINE_FLAG_EMULATION) ? static_cast<GUID*>(DDCREATE_EMULATIONONLY) : nullptr;
  const bool windowed = m_pOwner->IsWindowed();
  bool ok;
  if (windowed) {
    ok = mgr->Create(m_pOwner->GetWindow(), driver, 0, 0, 0, DDSCL_NORMAL);
  } else {
    DWORD coop = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | (nWidth <= 320 ? DDSCL_ALLOWMODEX : 0);
    ok = mgr->Create(m_pOwner->GetWindow(), driver, nWidth, nHeight, nDepth, coop);
  }
  if (!ok) {
    m_pOwner->SetErrorCode(MapManagerCode(mgr->GetErrorCode()));
    return false;
  }
  // The manager has to be set up before it makes surfaces. A window gets a lone primary; full
  // screen gets a flip chain, whose length agrees with the number of passes in ClearAll.
  m_pSurface = windowed ? mgr->CreatePrimarySurface(0, DDSD_CAPS, 0)
                        : mgr->CreateFlipChain((flags & ENGINE_FLAG_TRIPLE_BUFFER) ? 2 : 1);
  if (!m_pSurface) {
    m_pOwner->SetErrorCode(FRONT_ERR_PRIMARY);
    return false;
  }
  // The real depth may differ from the one asked for, as a window shares the desktop's.
  // CDisplay::Create gives it to a windowed back page.
  m_nDepth = m_pSurface->GetBitsPerPixel();
  return true;
}

// Takes full screen for granted: it changes the display mode and builds a flip chain. The old
// chain is released first, and the stored size changes only once a new chain exists.
bool CFrontSurface::Resize(int nWidth, int nHeight, int nDepth) {
  if (nWidth == m_nWidth && nHeight == m_nHeight && nDepth == m_nDepth) return true;
  CDirectDrawMgr* mgr = m_pOwner ? m_pOwner->GetDirectDrawMgr() : nullptr;
  if (!mgr) return false;
  Term();
  if (FAILED(mgr->SetDisplayMode(nWidth, nHeight, nDepth, 0, 0))) return false;
  m_pSurface = mgr->CreateFlipChain((m_pOwner->GetFlags() & ENGINE_FLAG_TRIPLE_BUFFER) ? 2 : 1);
  if (!m_pSurface) return false;
  return SetFormat(nWidth, nHeight, m_pSurface->GetBitsPerPixel());
}

bool CFrontSurface::Flip() {
  if (!m_pSurface) return false;
  // A window has no chain, so the back page is copied and keeps its picture.
  if (m_pOwner->IsWindowed()) {
    CDisplay* display = m_pOwner->GetDisplay();
    return display && ShowSurface(display->GetBack());
  }
  return SUCCEEDED(m_pSurface->Flip(nullptr));
}

// The stand-in's windowed primary is the window's client area, so client
// co-ordinates are primary co-ordinates.
bool CFrontSurface::ShowSurface(CDisplaySurface* pPage) {
  if (!m_pSurface || !pPage || !pPage->GetSurface()) return false;
  CDirSurf* src = pPage->GetSurface();
  if (m_pOwner->IsWindowed()) {
    // Both rectangles use the smaller of page and primary, so pixels are copied one to one: a 640
    // by 480 page in a 600 by 400 window shows its top left 600 by 400.
    RECT dst = {0, 0, std::min(src->GetWidth(), m_pSurface->GetWidth()),
                std::min(src->GetHeight(), m_pSurface->GetHeight())};
    RECT from = {0, 0, dst.right, dst.bottom};
    return SUCCEEDED(m_pSurface->Blt(&dst, src, &from, DDBLT_WAIT, nullptr));
  }
  // A pending flip has to finish before the visible surface is written.
  m_pSurface->WaitForFlip();
  return SUCCEEDED(m_pSurface->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT));
}

bool CFrontSurface::ShowSurfaceRect(CDisplaySurface* pPage, const RECT* pRect) {
  if (!m_pSurface || !pPage || !pPage->GetSurface() || !pRect) return false;
  if (m_pOwner->IsWindowed()) return SUCCEEDED(m_pSurface->Blt(pRect, pPage->GetSurface(), pRect, DDBLT_WAIT, nullptr));
  return SUCCEEDED(m_pSurface->BltFast(pRect->left, pRect->top, pPage->GetSurface(), pRect, DDBLTFAST_WAIT));
}

bool CEngineSurface::IsValid() const { return CDisplaySurface::IsValid() && m_pSurface; }

void CEngineSurface::Term() {
  CDirectDrawMgr* mgr = m_pOwner ? m_pOwner->GetDirectDrawMgr() : nullptr;
  // A surface taken through Attach belongs to the caller and is only forgotten here.
  if (m_pSurface && m_bOwnsSurface && mgr) mgr->DeleteSurface(m_pSurface);
  m_pSurface = nullptr;
  m_bOwnsSurface = false;
}

bool CEngineSurface::SetSize(int nWidth, int nHeight, int nDepth) {
  return CDisplaySurface::SetSize(nWidth, nHeight, nDepth);
}

bool CEngineSurface::MakeSurface() {
  CDirectDrawMgr* mgr = m_pOwner ? m_pOwner->GetDirectDrawMgr() : nullptr;
  if (!mgr) return false;
  const DWORD caps = m_bSystemMemory ? DDSCAPS_SYSTEMMEMORY : 0;
  // A full-screen back page is taken from the front's chain, so the front must already have its
  // surface. Other pages get a surface of their own in the stored size.
  if (m_nKind == PAGE_BACK && !m_pOwner->IsWindowed()) {
    CDisplay* display = m_pOwner->GetDisplay();
    CFrontSurface* front = display ? display->GetFront() : nullptr;
    m_pSurface = front ? mgr->AttachSurface(front->GetSurface(), DDSCAPS_BACKBUFFER) : nullptr;
  } else {
    m_pSurface = mgr->CreateSurface(m_nWidth, m_nHeight, 0, caps, -1);
  }
  if (!m_pSurface) return false;
  m_bOwnsSurface = true;
  m_nDepth = m_pSurface->GetBitsPerPixel();
  return true;
}

bool CEngineSurface::Create(int nWidth, int nHeight, int nDepth, DWORD nFlags) {
  if (nWidth <= 0 || nHeight <= 0) {
    if (m_pOwner) m_pOwner->SetErrorCode(m_nKind == PAGE_BACK ? PAGE_ERR_BACK_SIZE : PAGE_ERR_WORK_SIZE);
    return false;
  }
  Term();
  SetSize(nWidth, nHeight, nDepth);
  m_nCreateFlags = nFlags;
  // A full-screen back page comes from the chain, so the system-memory flag affects a back page
  // only in a window, but a work page in both modes.
  m_bSystemMemory =
      m_pOwner && (m_pOwner->GetFlags() & ENGINE_FLAG_SYSMEM_PAGES) && (m_nKind == PAGE_WORK || m_pOwner->IsWindowed());
  if (!MakeSurface()) {
    if (m_pOwner) m_pOwner->SetErrorCode(m_nKind == PAGE_BACK ? PAGE_ERR_BACK_SURFACE : PAGE_ERR_WORK_SURFACE);
    return false;
  }
  return true;
}

bool CEngineSurface::Attach(CDirSurf* pSurface) {
  if (!pSurface || pSurface->GetWidth() <= 0 || pSurface->GetHeight() <= 0) return false;
  Term();
  // The kind changes with the surface, so a later Resize makes a separate surface instead of
  // looking in the flip chain.
  m_nKind = PAGE_ATTACHED;
  m_pSurface = pSurface;
  m_bOwnsSurface = false;
  return SetSize(pSurface->GetWidth(), pSurface->GetHeight(), pSurface->GetBitsPerPixel());
}

bool CEngineSurface::Resize(int nWidth, int nHeight, int nDepth) {
  if (nWidth == m_nWidth && nHeight == m_nHeight && nDepth == m_nDepth && m_pSurface) return true;
  // A bad size is refused while the old surface still stands. SetSize runs before MakeSurface,
  // which reads the stored size.
  if (!SetSize(nWidth, nHeight, nDepth)) return false;
  Term();
  return MakeSurface();
}

bool CEngineSurface::LoadData(const void* pData, int nType, DWORD nSize) {
  CDirectDrawMgr* mgr = m_pOwner ? m_pOwner->GetDirectDrawMgr() : nullptr;
  if (!mgr || !m_pSurface) return false;
  if (auto* off = dynamic_cast<COffscreenSurf*>(m_pSurface)) return off->LoadIntoExisting(mgr, pData, nType, nSize, -1);
  // A flip-chain buffer: load into a system-memory copy, then copy it over.
  COffscreenSurf temp;
  // Same size and depth as the target, since BltFast neither scales nor converts.
  if (!temp.Create(mgr, m_pSurface->GetWidth(), m_pSurface->GetHeight(), m_pSurface->GetBitsPerPixel(),
                   DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN))
    return false;
  if (!temp.LoadIntoExisting(mgr, pData, nType, nSize, -1)) return false;
  m_pSurface->BltFastToShadow(0, 0, &temp, nullptr, DDBLTFAST_WAIT);
  return SUCCEEDED(m_pSurface->BltFast(0, 0, &temp, nullptr, DDBLTFAST_WAIT));
}

bool CEngineSurface::LoadFromItem(CRezItem* pItem) {
  int type = ImageTypeOfItem(pItem);
  // ImageTypeOfItem knows RID, but it is refused here along with unknown types and a null item.
  if (type == 0 || type == IMAGE_TYPE_RID) return false;
  const uint8_t* data = pItem->GetData();
  if (!data) return false;
  // The bytes are copied because the item's buffer is given up before the load.
  std::vector<BYTE> copy(data, data + pItem->GetSize());
  pItem->FreeData();
  return LoadData(copy.data(), type, static_cast<DWORD>(copy.size()));
}

bool CEngineSurface::LoadFromFile(const char* sPath) {
  int type = SurfaceTypeFromPath(sPath);
  if (type == 0) return false;  // an unknown extension loads nothing: not a success
  std::vector<BYTE> data;
  if (!ReadSurfaceFile(sPath, data)) return false;
  return LoadData(data.data(), type, static_cast<DWORD>(data.size()));
}

// ---- Display -------------------------------------------------------------------------
CDisplay::CDisplay(CZuvEngine* pEngine) : m_pOwner(pEngine) {
  SetEngine(pEngine);
  SetId(0);
}

CDisplay::~CDisplay() { Destroy(); }

// Pages made before a failure stay until the next Create or the destructor calls Destroy.
bool CDisplay::Create(int nWidth, int nHeight, int nDepth, DWORD nFlags) {
  Destroy();
  m_pFront = new (std::nothrow) CFrontSurface(m_pOwner);
  if (!m_pFront || !m_pFront->Create(nWidth, nHeight, nDepth)) {
    m_pOwner->SetErrorCode(DISPLAY_ERR_FRONT);
    return false;
  }
  m_pBack = new (std::nothrow) CEngineSurface(m_pOwner, PAGE_BACK);
  // In a window the back page takes the primary's real depth, so the copy in Flip needs no
  // conversion: asking for 16 on a 32-bit desktop gives 32.
  int backDepth = m_pOwner->IsWindowed() ? m_pFront->GetDepth() : nDepth;
  if (!m_pBack || !m_pBack->Create(nWidth, nHeight, backDepth, nFlags)) {
    m_pOwner->SetErrorCode(DISPLAY_ERR_BACK);
    return false;
  }
  if (!(nFlags & DISPLAY_NO_WORK_PAGE)) {
    m_pWork = new (std::nothrow) CEngineSurface(m_pOwner, PAGE_WORK);
    if (!m_pWork || !m_pWork->Create(nWidth, nHeight, backDepth, nFlags)) {
      m_pOwner->SetErrorCode(DISPLAY_ERR_WORK);
      return false;
    }
  }
  return true;
}

void CDisplay::Destroy() {
  // Pages first: the back page lives inside the front's flip chain.
  delete m_pWork;
  delete m_pBack;
  delete m_pFront;
  // Cleared so that a second Destroy, as from the destructor, finds nothing to delete.
  m_pWork = nullptr;
  m_pBack = nullptr;
  m_pFront = nullptr;
}

bool CDisplay::Recreate() {
  // Read before Destroy deletes the front; without a front the size is 0 and Create fails. The
  // pages go before the manager's Term because they delete their surfaces through it. Create gets
  // flags of 0, so the new display includes a work page.
  int w = m_pFront ? m_pFront->GetWidth() : 0, h = m_pFront ? m_pFront->GetHeight() : 0;
  int depth = m_pFront ? m_pFront->GetDepth() : 0;
  Destroy();
  if (CDirectDrawMgr* mgr = m_pOwner->GetDirectDrawMgr()) mgr->Term(true);
  return Create(w, h, depth, 0);
}

bool CDisplay::Flip() { return m_pFront && m_pFront->Flip(); }

bool CDisplay::ClearAndFlip(DWORD nColour) {
  if (!m_pBack || !m_pBack->GetSurface()) return false;
  m_pBack->GetSurface()->Fill(nColour);
  return Flip();
}

bool CDisplay::ClearAll(DWORD nColour) {
  int n = (m_pOwner->GetFlags() & ENGINE_FLAG_TRIPLE_BUFFER) ? 3 : 2;
  bool ok = true;
  // A flip brings up another buffer, so three passes are needed with triple buffering and two
  // otherwise. The call stands before ok, so a failed pass does not stop the next.
  for (int i = 0; i < n; ++i) ok = ClearAndFlip(nColour) && ok;
  return ok;
}

// Restoring brings back the memory, not the picture, so after a loss the caller still has to
// redraw. The front goes first because its chain's buffers come back with it.
bool CDisplay::CheckSurfaces() {
  if (!m_pFront || !m_pFront->GetSurface()) return false;
  CDirSurf* front = m_pFront->GetSurface();
  for (int i = 0; i < 2 && SurfaceLost(front); ++i) front->Restore();
  if (SurfaceLost(front)) return false;
  for (CEngineSurface* page : {m_pBack, m_pWork}) {
    if (!page) continue;
    CDirSurf* s = page->GetSurface();
    if (!s) return false;
    if (SurfaceLost(s)) {
      HRESULT hr = s->Restore();
      // A chain buffer cannot be restored by itself and answers DDERR_IMPLICITLYCREATED, which is
      // no failure here.
      if (hr != DD_OK && hr != DDERR_IMPLICITLYCREATED) return false;
    }
  }
  return true;
}

bool CDisplay::SaveScreenToPage(CDisplaySurface* pPage) {
  if (!m_pFront || !m_pFront->GetSurface() || !pPage || !pPage->GetSurface()) return false;
  CDirSurf* primary = m_pFront->GetSurface();
  CDirSurf* page = pPage->GetSurface();
  RECT from = primary->GetRect();
  if (m_pOwner->IsWindowed()) {
    from.right = std::min<LONG>(from.right, m_pFront->GetWidth());
    from.bottom = std::min<LONG>(from.bottom, m_pFront->GetHeight());
  }
  page->BltToShadow(nullptr, primary, &from, DDBLT_WAIT, nullptr);
  // A null target rectangle fills the whole page, stretching if the sizes differ.
  return SUCCEEDED(page->Blt(nullptr, primary, &from, DDBLT_WAIT, nullptr));
}

bool CDisplay::SaveScreenToWorkPage() { return HasWorkPage() && SaveScreenToPage(m_pWork); }

bool CDisplay::CopyPage(CEngineSurface* pTo, CEngineSurface* pFrom) {
  if (!pTo || !pFrom || !pTo->GetSurface() || !pFrom->GetSurface()) return false;
  // BltFast does not scale, so the target has to be at least as large as the source.
  pTo->GetSurface()->BltFastToShadow(0, 0, pFrom->GetSurface(), nullptr, DDBLTFAST_WAIT);
  return SUCCEEDED(pTo->GetSurface()->BltFast(0, 0, pFrom->GetSurface(), nullptr, DDBLTFAST_WAIT));
}

bool CDisplay::CopyBackToWork() { return CopyPage(m_pWork, m_pBack); }
bool CDisplay::CopyWorkToBack() { return CopyPage(m_pBack, m_pWork); }

bool CDisplay::PutOffWorkToBack() {
  if (!m_pBack || !m_pWork || !m_pBack->GetSurface() || !m_pWork->GetSurface()) return false;
  // Starts a copy that EndPutOffWorkToBack ends on the same back surface, so the two calls belong
  // together.
  return m_pBack->GetSurface()->PutOffCopyFrom(m_pWork->GetSurface());
}

void CDisplay::EndPutOffWorkToBack(const qwin::TileMask* pKeep) {
  if (m_pBack && m_pBack->GetSurface()) m_pBack->GetSurface()->EndPutOffCopy(pKeep);
}
bool CDisplay::HasWorkPage() const { return m_pWork && m_pWork->IsValid(); }

bool CDisplay::LoadPageFromRez(CRezItem* pItem, int nPage) {
  // Any number other than PAGE_WORK selects the back page.
  CEngineSurface* page = nPage == PAGE_WORK ? m_pWork : m_pBack;
  return page && page->LoadFromItem(pItem);
}

bool CDisplay::LoadPageFromFile(const char* sPath, int nPage) {
  CEngineSurface* page = nPage == PAGE_WORK ? m_pWork : m_pBack;
  return page && page->LoadFromFile(sPath);
}
