/*
 * Wraps one DirectDraw surface together with an optional system-memory twin, the shadow, and an
 * optional alpha mask, and does the locking, filling, blitting and pixel conversion on them. While
 * the manager's shadow switch is on, a video-memory surface is usually just marked as due a
 * shadow; until that is made, the surface's own memory, or after a flip its front's, stands in for
 * it. Callers draw to the shadow first and then repeat the same blit on the surface, and
 * TrackShadowBlit compares the two to see whether one blit can serve both memories. Image files
 * reach a surface through a table of loaders, which must be registered before the first load.
 */
#include "zuv32/libs/DDrawMgr/Dirsurf.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "zuv32/libs/DDrawMgr/Blitter.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"

namespace {

const char kFile[] = "Dirsurf.cpp";

// pCreate makes a surface for the image, pReload puts an image into one that exists. A null member
// means that the operation fails for that type.
struct LoaderPair {
  SurfaceCreateLoader pCreate = nullptr;
  SurfaceReloadLoader pReload = nullptr;
};
// Indexed directly by image type, hence one more slot than the highest type.
LoaderPair g_loaders[IMAGE_TYPE_DECODED + 1];  // slot 0: bitmap resource by name
// In capitals and without the dot; an empty text means that no plug-in type is known.
char g_pluginExt[8] = "";

// Kept between calls and never shrunk, so row work does not allocate each time.
std::vector<BYTE> g_rowBuffers[2];

}  // namespace

// Reads the whole file. A missing, empty or unreadable one gives false, and out is then not to be
// used.
bool ReadSurfaceFile(const char* sPath, std::vector<BYTE>& out) {
  std::ifstream f(sPath, std::ios::binary);
  if (!f) return false;
  f.seekg(0, std::ios::end);
  // tellg gives -1 on failure, so the test for n <= 0 catches that as well as an empty file.
  std::streamoff n = f.tellg();
  if (n <= 0) return false;
  f.seekg(0, std::ios::beg);
  out.resize(static_cast<size_t>(n));
  return static_cast<bool>(f.read(reinterpret_cast<char*>(out.data()), n));
}

// Only the lowest bit of nWhich counts, so 2 means buffer 0 again. The contents are left over from
// earlier use, and a later, larger request for the same buffer may move it, which makes the old
// pointer invalid. Null when memory runs out.
BYTE* GetRowBuffer(int nWhich, size_t nBytes) {
  std::vector<BYTE>& b = g_rowBuffers[nWhich & 1];
  if (b.size() < nBytes) {
    try {
      b.resize(nBytes);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return b.data();
}

// Replaces both functions of a type, so a null argument removes one. Types outside the table are
// ignored.
void SetSurfaceLoader(int nType, SurfaceCreateLoader pCreate, SurfaceReloadLoader pReload) {
  if (nType < 0 || nType > IMAGE_TYPE_DECODED) return;
  g_loaders[nType] = {pCreate, pReload};
}

// Takes the extension with or without its dot: ".abc" and "abc" both store "ABC". At most four
// characters are kept, and null clears the entry.
void SetSurfacePluginExtension(const char* sExt) {
  g_pluginExt[0] = 0;
  if (!sExt) return;
  if (*sExt == '.') ++sExt;
  size_t n = 0;
  // The cast to unsigned char matters, because toupper is undefined for negative char values.
  for (; n < 4 && sExt[n]; ++n) g_pluginExt[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(sExt[n])));
  g_pluginExt[n] = 0;
}

const char* GetSurfacePluginExtension() { return g_pluginExt; }

// Decides by the text after the last dot, in either case of letters: "art/hero.pcx" gives
// IMAGE_TYPE_PCX. With no dot, or one inside a folder name as in "a.b/hero" (extension "B/HERO"),
// the result is 0, which LoadFromFile takes as a resource name.
int SurfaceTypeFromPath(const char* sPath) {
  if (!sPath) return 0;
  const char* dot = std::strrchr(sPath, '.');
  if (!dot) return 0;
  std::string ext = dot + 1;
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const struct {
    const char* s;
    int t;
  } kTypes[] = {{"BMP", IMAGE_TYPE_BMP}, {"PCX", IMAGE_TYPE_PCX}, {"PID", IMAGE_TYPE_PID}, {"PNG", IMAGE_TYPE_PNG},
                {"JPG", IMAGE_TYPE_JPG}, {"JP2", IMAGE_TYPE_JP2}, {"TGA", IMAGE_TYPE_TGA}};
  for (const auto& k : kTypes)
    if (ext == k.s) return k.t;
  // Checked last, so a plug-in cannot take over one of the extensions in the table.
  if (g_pluginExt[0] && ext == g_pluginExt) return IMAGE_TYPE_PLUGIN;
  return 0;
}

// ---- Creation ----------------------------------------------------------------------
CDirSurf::CDirSurf() { GetBlitter(); }

CDirSurf::~CDirSurf() { Release(); }

bool CDirSurf::IsValid() const { return m_pSurface && m_rect.right > 0 && m_rect.bottom > 0; }

// Fills m_desc as a request for CreateSurface, which later replaces it with the description of
// what was really made.
bool CDirSurf::Create(CDirectDrawMgr* pMgr, int nWidth, int nHeight, int nDepth, DWORD nCaps) {
  if (!pMgr || nWidth <= 0 || nHeight <= 0) return false;
  std::memset(&m_desc, 0, sizeof m_desc);
  m_desc.dwSize = sizeof m_desc;
  m_desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  m_desc.ddsCaps.dwCaps = nCaps;
  m_desc.dwWidth = static_cast<DWORD>(nWidth);
  m_desc.dwHeight = static_cast<DWORD>(nHeight);
  // A pixel format is named only when it differs from the display's, for example 8 bits on a
  // 16-bit display. Otherwise DirectDraw gives the surface the display's format.
  if (nDepth != 0 && nDepth != pMgr->GetDisplayDepth()) {
    m_desc.dwFlags |= DDSD_PIXELFORMAT;
    m_desc.ddpfPixelFormat.dwSize = 32;
    m_desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    m_desc.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(nDepth);
  }
  return CreateSurface(pMgr);
}

bool CDirSurf::CreateFromDesc(CDirectDrawMgr* pMgr, const DDSURFACEDESC& desc) {
  m_desc = desc;
  return CreateSurface(pMgr);
}

// Expects the request in m_desc. Any earlier surface of this object is released first, so the
// object can be used again; on failure it holds no interfaces.
bool CDirSurf::CreateSurface(CDirectDrawMgr* pMgr) {
  if (!pMgr || !pMgr->GetDirectDraw()) return false;
  // Recreate later uses the current manager, as it is not given one.
  CDirectDrawMgr::MakeCurrent(pMgr);
  ReleaseInterfaces();
  HRESULT hr = pMgr->GetDirectDraw()->CreateSurface(&m_desc, &m_pSurface1, nullptr);
  if (FAILED(hr)) {
    DDREPORT(kFile, 214, hr);
    m_pSurface1 = nullptr;
    return false;
  }
  void* p = nullptr;
  // Both interfaces refer to the same surface, each with its own reference, and ReleaseInterfaces
  // gives both back.
  hr = m_pSurface1->QueryInterface(IID_IDirectDrawSurface3, &p);
  if (FAILED(hr)) {
    DDREPORT(kFile, 223, hr);
    ReleaseInterfaces();
    return false;
  }
  m_pSurface = static_cast<IDirectDrawSurface3*>(p);
  if (!FinishSurface(pMgr)) {
    ReleaseInterfaces();
    return false;
  }
  return true;
}

// Reads back what DirectDraw really made, since pitch, depth and memory type may not be known from
// the request, and derives the sizes used by the pixel code.
bool CDirSurf::FinishSurface(CDirectDrawMgr* pMgr) {
  std::memset(&m_desc, 0, sizeof m_desc);
  m_desc.dwSize = sizeof m_desc;
  HRESULT hr = m_pSurface->GetSurfaceDesc(&m_desc);
  if (FAILED(hr)) {
    DDREPORT(kFile, 251, hr);
    return false;
  }
  m_nBits = static_cast<int>(m_desc.ddpfPixelFormat.dwRGBBitCount);
  // A depth such as 4 would give 0 bytes per pixel and a division by zero for the pitch below, so
  // depths other than these four count as one byte.
  m_nBytesPerPixel = (m_nBits == 8 || m_nBits == 16 || m_nBits == 24 || m_nBits == 32) ? m_nBits / 8 : 1;
  // Without the padding at the end of a row: 100 pixels of 16 bits are 200 bytes, while the pitch
  // may well be 208. Rows are therefore stepped by pitch but copied by this length.
  m_nBytesPerRow = static_cast<int>(m_desc.dwWidth) * m_nBytesPerPixel;
  m_nPitchPixels = m_desc.lPitch / m_nBytesPerPixel;
  m_rect = {0, 0, static_cast<LONG>(m_desc.dwWidth), static_cast<LONG>(m_desc.dwHeight)};
  m_nSize = m_desc.dwHeight * static_cast<DWORD>(m_nBytesPerRow);
  // A new surface starts without a key, so callers set theirs after creation.
  m_bHasColorKey = false;
  m_nColorKey = -1;
  const DWORD caps = m_desc.ddsCaps.dwCaps;
  if (pMgr && pMgr->GetShadowSwitch() && (caps & DDSCAPS_VIDEOMEMORY) && !(caps & DDSCAPS_PRIMARYSURFACE)) {
    // A flip hands a chain buffer other memory under its shadow: only the
    // one back buffer linked to its front knows where its pixels went, and
    // any other buffer has its shadow made at once.
    const bool chain = (m_nAttached & 1) || (caps & (DDSCAPS_BACKBUFFER | DDSCAPS_FLIP));
    if (chain && !m_pChainFront) {
      // m_pShadowMgr stays null here, which keeps this surface out of TrackShadowBlit and
      // DropShadow: its shadow is not put off or dropped again.
      MakeShadow(pMgr);
    } else {
      m_bShadowDue = true;
      m_pShadowMgr = pMgr;
    }
  }
  return true;
}

// True when a shadow exists afterwards. If it cannot be created, the due mark stays cleared and
// the surface goes on without one; if only the first copy fails, the mark is set again for another
// try.
bool CDirSurf::MakeDueShadow() {
  if (!m_bShadowDue) return m_pShadow != nullptr;
  m_bShadowDue = false;
  m_bShadowTold = false;
  // After an odd number of flips the pixels lie in the front's memory, so they are copied from
  // there. This is read before the flag is cleared.
  IDirectDrawSurface3* standIn = m_bShadowInFront && m_pChainFront ? m_pChainFront->m_pSurface : m_pSurface;
  m_bShadowInFront = false;
  if (!m_pSurface || !standIn || !m_pShadowMgr || !MakeShadow(m_pShadowMgr)) return false;
  // SetColorKey reaches only a shadow that exists at the time, so a late one has to be given the
  // key here.
  if (m_bHasColorKey) {
    DDCOLORKEY ck = {static_cast<DWORD>(m_nColorKey), static_cast<DWORD>(m_nColorKey)};
    m_pShadow->SetColorKey(DDCKEY_SRCBLT, &ck);
  }
  // The shadow starts as the memory that stood in for it.
  if (FAILED(m_pShadow->BltFast(0, 0, standIn, nullptr, DDBLTFAST_WAIT))) {
    FreeShadowInterfaces();
    m_bShadowDue = true;
    return false;
  }
  return true;
}

// True if the blit replaces every pixel of this surface with the source's pixel, so that nothing
// of the old contents remains. With both surfaces 640x480, missing rectangles or 0,0,640,480
// qualify, while a BltFast to x = 1 does not. A source key rules it out only if the source has
// one.
bool CDirSurf::IsWholeCopy(const ShadowBlit& b) const {
  const CDirSurf* src = b.pSource;
  if (src->m_rect.right != m_rect.right || src->m_rect.bottom != m_rect.bottom) return false;
  auto whole = [this](bool has, const RECT& r) {
    return !has || (r.left == 0 && r.top == 0 && r.right == m_rect.right && r.bottom == m_rect.bottom);
  };
  if (!whole(b.bHasSrc, b.src)) return false;
  if (b.bFast) return b.x == 0 && b.y == 0 && (!(b.nFlags & DDBLTFAST_SRCCOLORKEY) || !src->m_bHasColorKey);
  return whole(b.bHasDst, b.dst) && !(b.nFlags & DDBLT_DDFX) && (!(b.nFlags & DDBLT_KEYSRC) || !src->m_bHasColorKey);
}

// Returning true tells the caller to skip the blit and report success. With drop set, the caller
// blits as usual and frees the shadow afterwards, if the blit succeeded.
bool CDirSurf::TrackShadowBlit(bool bShadow, const ShadowBlit& blit, bool& drop) {
  drop = false;
  // Leaves alone a surface whose shadow is not put off, and direct mode, where the shadow is not
  // kept in step.
  if (!m_pShadowMgr || m_bDirect) return false;
  if (m_bShadowDue) {
    if (bShadow) {
      m_shadowTold = blit;
      m_bShadowTold = true;
      return true;  // the surface's blit that follows reaches both
    }
    BeforeSurfaceBlit(blit);
    return false;
  }
  if (bShadow) {
    // The shadow exists and takes this blit; it is noted only for comparison with the surface's
    // blit to come.
    m_shadowTold = blit;
    m_bShadowTold = true;
    return false;
  }
  // The surface's blit repeats the shadow's whole plain copy of a source of
  // one memory: both memories then hold the same pixels, and the shadow goes.
  drop = m_pShadow && m_bShadowTold && m_shadowTold == blit && SingleMemory(blit.pSource) && IsWholeCopy(blit);
  // A noted blit matches at most the next blit to the surface.
  m_bShadowTold = false;
  return false;
}

// Whether blits read the same pixels from this source for either target. DoBlt and DoBltFast turn
// to a source's shadow only if the source lies in video memory, so a shadow beside any other
// surface does not count.
bool CDirSurf::SingleMemory(const CDirSurf* p) {
  return !p->m_pShadow || !(p->m_desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
}

void CDirSurf::DropShadow() {
  // A locked shadow stays, because someone still holds a pointer into its memory.
  if (!m_pShadowMgr || !m_pShadow || m_bDirect || m_bLockedShadow) return;
  FreeShadowInterfaces();
  m_bShadowDue = true;
  m_bShadowInFront = m_bShadowTold = false;
}

// Cuts the link from whichever end this surface is, so that neither keeps a pointer to a deleted
// partner.
void CDirSurf::UnlinkChain() {
  if (m_pChainFront) m_pChainFront->m_pChainBack = nullptr;
  m_pChainFront = nullptr;
  if (m_pChainBack) {
    m_pChainBack->SettleStandIn();
    m_pChainBack->m_pChainFront = nullptr;
  }
  m_pChainBack = nullptr;
}

// Rectangles are compared only where both blits have them. pFx is compared by address, so equal
// effects in two different structures count as different blits.
bool CDirSurf::ShadowBlit::operator==(const ShadowBlit& o) const {
  auto same = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  return bFast == o.bFast && bHasDst == o.bHasDst && bHasSrc == o.bHasSrc && (!bHasDst || same(dst, o.dst)) &&
         (!bHasSrc || same(src, o.src)) && x == o.x && y == o.y && pSource == o.pSource && nFlags == o.nFlags &&
         pFx == o.pFx;
}

void CDirSurf::BeforeSurfaceBlit(const ShadowBlit& blit) {
  if (!m_bShadowDue) return;
  const bool paired = m_bShadowTold && m_shadowTold == blit;
  m_bShadowTold = false;
  // The shadow's blit reads a video source's own shadow, the surface's blit
  // the source's surface: with two memories behind the source the two
  // blits may differ, so the shadow is made and takes its blit after all.
  CDirSurf* src = blit.pSource;
  const bool sameSource = SingleMemory(src);
  if (paired && sameSource) {
    // The surface itself stands in, so the blit that follows updates both memories at once.
    if (!m_bShadowInFront) return;
    // The front's memory stands in: a whole plain copy gives both memories
    // the same pixels, anything else needs the shadow.
    if (IsWholeCopy(blit)) {
      // Every pixel is about to be replaced, so the surface's own memory can stand in again.
      m_bShadowInFront = false;
      return;
    }
  }
  // For a blit that was not announced, the new shadow just keeps the old pixels. An announced one
  // was held back by TrackShadowBlit and is carried out on the shadow below; as nothing is due any
  // more, it is not held back again.
  if (!MakeDueShadow() || !paired) return;
  RECT d = blit.dst, r = blit.src;
  if (blit.bFast)
    DoBltFast(true, blit.x, blit.y, src, blit.bHasSrc ? &r : nullptr, blit.nFlags);
  else
    DoBlt(true, blit.bHasDst ? &d : nullptr, src, blit.bHasSrc ? &r : nullptr, blit.nFlags, blit.pFx);
}

// Makes a system-memory surface of the same size and depth. Its contents are undefined until
// something is copied in. On failure both shadow pointers are null.
bool CDirSurf::MakeShadow(CDirectDrawMgr* pMgr) {
  if (m_desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) return false;
  DDSURFACEDESC d = {};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  d.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN;
  d.dwWidth = m_desc.dwWidth;
  d.dwHeight = m_desc.dwHeight;
  // As in Create, a format is named only where it differs from the display's.
  if (m_nBits != pMgr->GetDisplayDepth()) {
    d.dwFlags |= DDSD_PIXELFORMAT;
    d.ddpfPixelFormat.dwSize = 32;
    d.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(m_nBits);
  }
  if (FAILED(pMgr->GetDirectDraw()->CreateSurface(&d, &m_pShadow1, nullptr))) {
    m_pShadow1 = nullptr;
    return false;
  }
  void* p = nullptr;
  if (FAILED(m_pShadow1->QueryInterface(IID_IDirectDrawSurface3, &p))) {
    m_pShadow1->Release();
    m_pShadow1 = nullptr;
    return false;
  }
  m_pShadow = static_cast<IDirectDrawSurface3*>(p);
  m_shadowDesc.dwSize = sizeof m_shadowDesc;
  m_pShadow->GetSurfaceDesc(&m_shadowDesc);
  return true;
}

// Wraps a surface that belongs to someone else. Both interface members take the same pointer and
// no reference is added.
bool CDirSurf::Attach(IDirectDrawSurface3* pSurface) {
  if (!pSurface) return false;
  ReleaseInterfaces();
  m_pSurface = pSurface;
  m_pSurface1 = pSurface;
  // Set before FinishSurface, which reads the bit to recognise a chain buffer, and before any
  // release, which the bit prevents.
  m_nAttached |= 1;
  return FinishSurface(CDirectDrawMgr::GetCurrent());
}

void CDirSurf::FreeShadowInterfaces() {
  if (m_pShadow) m_pShadow->Release();
  if (m_pShadow1) m_pShadow1->Release();
  m_pShadow = nullptr;
  m_pShadow1 = nullptr;
}

void CDirSurf::ReleaseInterfaces() {
  if (!(m_nAttached & 1)) {
    if (m_pSurface) m_pSurface->Release();
    if (m_pSurface1) m_pSurface1->Release();
  }
  FreeShadowInterfaces();
  m_pSurface = nullptr;
  m_pSurface1 = nullptr;
  m_nAttached &= ~1u;
  m_bLockedShadow = m_bLockedSurface = false;
  m_bShadowDue = m_bShadowTold = m_bShadowInFront = false;
  m_pShadowMgr = nullptr;
}

// The chain is cut first, as the back buffer may still need this surface's pixels.
void CDirSurf::Release() {
  UnlinkChain();
  ReleaseInterfaces();
  FreeAlphaMask();
  delete m_pEffectSurface;
  m_pEffectSurface = nullptr;
}

// The handler's result is ignored; false lets callers return the failure directly.
bool CDirSurf::OnLost() {
  CDirectDrawMgr::CallSurfaceRestoreHandler();
  return false;
}

// Restores the shadow and the effect surface as well, but returns the result of the surface
// itself. DirectDraw gives back memory, not pixels, so the contents must be drawn again.
HRESULT CDirSurf::Restore() {
  if (!m_pSurface) return DDERR_NOTFOUND;
  HRESULT hr = m_pSurface->Restore();
  if (m_pShadow) m_pShadow->Restore();
  if (m_pEffectSurface) m_pEffectSurface->Restore();
  if (hr == DDERR_WRONGMODE) {
    // A surface of another mode is made again; a failure is passed on.
    return Recreate(true) ? DD_OK : hr;
  }
  return hr;
}

// Makes a plain off-screen surface of the same size in the current manager's display format. Only
// size and colour key carry over: earlier caps, depth and pixels do not, and chain links are cut.
bool CDirSurf::Recreate(bool bSkipEffectSurface) {
  CDirectDrawMgr* pMgr = CDirectDrawMgr::GetCurrent();
  if (!pMgr) return false;
  int w = m_rect.right, h = m_rect.bottom;
  UnlinkChain();
  ReleaseInterfaces();
  std::memset(&m_desc, 0, sizeof m_desc);
  m_desc.dwSize = sizeof m_desc;
  m_desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  m_desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  m_desc.dwWidth = static_cast<DWORD>(w);
  m_desc.dwHeight = static_cast<DWORD>(h);
  // Saved here because FinishSurface resets the key to -1.
  LONG key = m_nColorKey;
  bool ok = CreateSurface(pMgr);
  if (ok && key != -1) SetColorKey(key);
  // Passing true keeps the remaking to this one level.
  if (ok && !bSkipEffectSurface && m_pEffectSurface) ok = m_pEffectSurface->Recreate(true);
  return ok;
}

// ---- Pixel access ---------------------------------------------------------------------
static BYTE* LockInterface(IDirectDrawSurface3* s, CDirSurf* owner, LONG* pPitch, bool* pLocked) {
  if (!s) return nullptr;
  DDSURFACEDESC d = {};
  d.dwSize = sizeof d;
  // DDLOCK_WAIT waits until a running blit is finished instead of failing. DDLOCK_NOSYSLOCK avoids
  // holding the system-wide lock meanwhile.
  HRESULT hr = s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, nullptr);
  // One more try after the restore handler has run. If the surface is still lost, null is returned
  // without a report, as the handler has already been told.
  if (hr == DDERR_SURFACELOST) {
    owner->OnLost();
    hr = s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, nullptr);
  }
  if (FAILED(hr)) {
    if (hr != DDERR_SURFACELOST) DDREPORT(kFile, 540, hr);
    return nullptr;
  }
  if (pPitch) *pPitch = d.lPitch;
  *pLocked = true;
  return static_cast<BYTE*>(d.lpSurface);
}

BYTE* CDirSurf::Lock(LONG* pPitch) {
  SettleStandIn();
  BeforeFrontWrite();
  return LockInterface(m_pSurface, this, pPitch, &m_bLockedSurface);
}
BYTE* CDirSurf::LockShadow(LONG* pPitch) {
  SettleStandIn();
  return LockInterface(m_pShadow, this, pPitch, &m_bLockedShadow);
}

void CDirSurf::Unlock() { Unlock(&m_rect); }
void CDirSurf::UnlockShadow() { UnlockShadow(&m_rect); }

// The changed rectangle lets the display copy only that part onward.
void CDirSurf::Unlock(const RECT* pChanged) {
  // Does nothing without a lock, which is why UnlockTarget and UnlockSource can call both unlock
  // methods without asking which memory was locked.
  if (m_bLockedSurface && m_pSurface) m_pSurface->UnlockChanged(pChanged);
  m_bLockedSurface = false;
}
void CDirSurf::UnlockShadow(const RECT* pChanged) {
  if (m_bLockedShadow && m_pShadow) m_pShadow->UnlockChanged(pChanged);
  m_bLockedShadow = false;
}

// Gives writers the shadow where it is in use, else the surface. Pair it with UnlockTarget, which
// carries the changes over.
BYTE* CDirSurf::LockTarget(LONG* pPitch) {
  SettleStandIn();
  return UsesShadow() ? LockShadow(pPitch) : Lock(pPitch);
}

// After writing to the shadow, the changed part is copied to the surface, except in direct mode. A
// null rectangle copies everything.
void CDirSurf::UnlockTarget(const RECT* pChanged) {
  if (m_bLockedShadow) {
    // The shadow must be unlocked before DirectDraw can blit from it.
    UnlockShadow(pChanged);
    if (!m_bDirect) UpdateFromShadow(pChanged);
  }
  Unlock(pChanged);
}

// Prefers the shadow, since reading from video memory is slow. UnlockSource ends the lock and
// copies nothing.
const BYTE* CDirSurf::LockSource(LONG* pPitch) {
  SettleStandIn();
  return m_pShadow ? LockShadow(pPitch) : Lock(pPitch);
}

void CDirSurf::UnlockSource() {
  UnlockShadow(nullptr);
  Unlock(nullptr);
}

// Without a shadow there is nothing to copy, and that counts as success.
HRESULT CDirSurf::UpdateFromShadow(const RECT* pRect) {
  if (!m_pShadow || !m_pSurface) return DD_OK;
  RECT r = pRect ? *pRect : m_rect;
  HRESULT hr =
      m_pSurface->BltFast(static_cast<DWORD>(r.left), static_cast<DWORD>(r.top), m_pShadow, &r, DDBLTFAST_WAIT);
  if (hr == DDERR_SURFACELOST)
    OnLost();
  else if (FAILED(hr))
    DDREPORT(kFile, 611, hr);
  return hr;
}

bool CDirSurf::Fill(DWORD nColour) { return FillRect(&m_rect, nColour); }

// Fills the shadow, if it is in use, and then the surface with a raw pixel value. Only the
// surface's result decides the return value.
bool CDirSurf::FillRect(const RECT* pRect, DWORD nColour) {
  if (!pRect || !m_pSurface) return false;
  BeforeFrontWrite();
  const RECT& a = *pRect;
  // A whole fill gives both memories the same pixels.
  const bool whole = a.left == 0 && a.top == 0 && a.right == m_rect.right && a.bottom == m_rect.bottom && !m_bDirect;
  // A partial fill leaves old pixels around it in both memories, so these must be sorted out
  // first.
  if (!whole) SettleStandIn();
  DDBLTFX fx = {};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = nColour;
  RECT r = *pRect;
  HRESULT hr = DD_OK;
  if (UsesShadow()) {
    hr = m_pShadow->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    if (FAILED(hr)) DDREPORT(kFile, 640, hr);
  }
  hr = m_pSurface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  if (hr == DDERR_SURFACELOST) {
    OnLost();
    return false;
  }
  if (FAILED(hr)) {
    DDREPORT(kFile, 648, hr);
    return false;
  }
  // Now the shadow holds nothing that the surface does not, so it can go until it is needed again.
  if (whole) {
    BothMemoriesAlike();
    DropShadow();
  }
  return true;
}

// The key is stored even without a surface. Low and high end are equal, so exactly one colour is
// transparent.
HRESULT CDirSurf::SetColorKey(LONG nKey) {
  m_bHasColorKey = nKey != -1;
  m_nColorKey = nKey;
  if (!m_pSurface) return DDERR_NOTFOUND;
  DDCOLORKEY ck = {static_cast<DWORD>(nKey), static_cast<DWORD>(nKey)};
  // No key at all for -1, so that no colour turns transparent by accident.
  DDCOLORKEY* pKey = m_bHasColorKey ? &ck : nullptr;
  HRESULT hr = m_pSurface->SetColorKey(DDCKEY_SRCBLT, pKey);
  if (FAILED(hr)) DDREPORT(kFile, 672, hr);
  if (m_pShadow) m_pShadow->SetColorKey(DDCKEY_SRCBLT, pKey);
  return hr;
}

HRESULT CDirSurf::SetPalette(IDirectDrawPalette* pPalette) {
  if (!m_pSurface) return DDERR_NOTFOUND;
  HRESULT hr = m_pSurface->SetPalette(pPalette);
  if (FAILED(hr)) DDREPORT(kFile, 690, hr);
  return hr;
}

HRESULT CDirSurf::Flip(CDirSurf* pTarget) {
  if (!m_pSurface) return DDERR_NOTFOUND;
  HRESULT hr = m_pSurface->Flip(pTarget ? pTarget->m_pSurface : nullptr, DDFLIP_WAIT);
  if (hr == DDERR_SURFACELOST) OnLost();
  // With one back buffer, the memories trade places: the pixels that stood
  // in for its shadow are now the other one's.
  if (SUCCEEDED(hr) && m_pChainBack && m_pChainBack->m_bShadowDue)
    m_pChainBack->m_bShadowInFront = !m_pChainBack->m_bShadowInFront;
  return hr;
}

void CDirSurf::WaitForFlip() {
  if (!m_pSurface) return;
  // Polls without a pause; any other result, errors included, ends the wait.
  while (m_pSurface->GetFlipStatus(DDGFS_ISFLIPDONE) == DDERR_WASSTILLDRAWING) {
  }
}

bool CDirSurf::IsInSystemMemory() {
  DDSCAPS caps = {};
  return m_pSurface && SUCCEEDED(m_pSurface->GetCaps(&caps)) && (caps.dwCaps & DDSCAPS_SYSTEMMEMORY);
}

bool CDirSurf::IsInVideoMemory() {
  DDSCAPS caps = {};
  return m_pSurface && SUCCEEDED(m_pSurface->GetCaps(&caps)) && (caps.dwCaps & DDSCAPS_VIDEOMEMORY);
}

// Swaps rows from both ends towards the middle. With 5 rows, 0 and 4 then 1 and 3 change places,
// and row 2 stays.
bool CDirSurf::FlipPixelsVertical() {
  if (m_rect.bottom < 2) return false;
  LONG pitch = 0;
  BYTE* bits = LockTarget(&pitch);
  if (!bits) return false;
  BYTE* row = GetRowBuffer(0, static_cast<size_t>(m_nBytesPerRow));
  if (!row) {
    UnlockTarget(nullptr);
    return false;
  }
  for (int top = 0, bottom = m_rect.bottom - 1; top < bottom; ++top, --bottom) {
    BYTE* a = bits + static_cast<ptrdiff_t>(top) * pitch;
    BYTE* b = bits + static_cast<ptrdiff_t>(bottom) * pitch;
    std::memcpy(row, a, m_nBytesPerRow);
    std::memcpy(a, b, m_nBytesPerRow);
    std::memcpy(b, row, m_nBytesPerRow);
  }
  UnlockTarget(&m_rect);
  return true;
}

// Copies rows that already have this surface's pixel format. For bottom-up data of 3 rows, source
// row 0 goes to y = 2.
bool CDirSurf::CopyFromBuffer(const void* pData, int nLayout, int nSourcePitch) {
  if (!pData) return false;
  // No pitch means tightly packed rows. One shorter than a row is refused, as rows would then run
  // into each other.
  if (nSourcePitch <= 0) nSourcePitch = m_nBytesPerRow;
  if (nSourcePitch < m_nBytesPerRow) return false;
  LONG pitch = 0;
  BYTE* bits = LockTarget(&pitch);
  if (!bits) return false;
  const BYTE* src = static_cast<const BYTE*>(pData);
  const int h = m_rect.bottom;
  for (int i = 0; i < h; ++i) {
    int y = nLayout == SURF_ROWS_BOTTOMUP ? h - 1 - i : i;
    std::memcpy(bits + static_cast<ptrdiff_t>(y) * pitch, src + static_cast<size_t>(i) * nSourcePitch, m_nBytesPerRow);
  }
  UnlockTarget(&m_rect);
  return true;
}

// Takes the smallest squared distance in red, green and blue; the lower index wins a tie. For
// 10,0,0 the entry 12,1,0 (4 + 1 = 5) beats 0,0,0 (100). A null palette gives 0.
int CDirSurf::FindNearestPaletteIndex(const PALETTEENTRY* pPalette, int nRed, int nGreen, int nBlue) {
  if (!pPalette) return 0;
  int best = 0;
  long bestDist = -1;
  for (int i = 0; i < 256; ++i) {
    long dr = pPalette[i].peRed - nRed, dg = pPalette[i].peGreen - nGreen, db = pPalette[i].peBlue - nBlue;
    long dist = dr * dr + dg * dg + db * db;
    if (dist == 0) return i;
    if (bestDist < 0 || dist < bestDist) {
      bestDist = dist;
      best = i;
    }
  }
  return best;
}

// Source depth 0 means that no conversion is needed. Otherwise the pairs listed in known are
// handled, and any other, equal depths included, is refused before the surface is touched.
bool CDirSurf::CopyConverted(const void* pData, int nSourceDepth, const PALETTEENTRY* pPalette, int nLayout,
                             int nSourcePitch) {
  if (nSourceDepth == 0) return CopyFromBuffer(pData, nLayout, nSourcePitch);
  if (!pData) return false;
  const int dst = m_nBits, srcBits = nSourceDepth;
  const bool known = (dst == 8 && (srcBits == 16 || srcBits == 24)) || (dst == 16 && (srcBits == 8 || srcBits == 24)) ||
                     (dst == 24 && (srcBits == 8 || srcBits == 16)) || (dst == 32 && (srcBits == 8 || srcBits == 24));
  if (!known) return false;
  // The one palette serves either side: it gives the colours of an 8-bit source, or the entries to
  // match for an 8-bit surface.
  if ((srcBits == 8 || dst == 8) && !pPalette) return false;
  const int w = m_rect.right, h = m_rect.bottom;
  const int srcBpp = srcBits / 8;
  if (nSourcePitch <= 0) nSourcePitch = w * srcBpp;
  if (nSourcePitch < w * srcBpp) return false;
  const CPixelLayout& L = DisplayLayout();

  // Each palette colour is packed once here rather than again for each pixel; filled only for 8 to
  // 16 bits.
  WORD table16[256];
  if (dst == 16 && srcBits == 8)
    for (int i = 0; i < 256; ++i) table16[i] = L.Pack(pPalette[i].peRed, pPalette[i].peGreen, pPalette[i].peBlue);

  LONG pitch = 0;
  BYTE* bits = LockTarget(&pitch);
  if (!bits) return false;
  const BYTE* base = static_cast<const BYTE*>(pData);
  // The loss is the number of low bits a channel drops: with 5-bit red it is 3, and 0xFF >> 3
  // gives the mask 31.
  const int rMask = (0xFF >> L.nRedLoss), gMask = (0xFF >> L.nGreenLoss), bMask = (0xFF >> L.nBlueLoss);
  for (int i = 0; i < h; ++i) {
    int y = nLayout == SURF_ROWS_BOTTOMUP ? h - 1 - i : i;
    const BYTE* s = base + static_cast<size_t>(i) * nSourcePitch;
    BYTE* d = bits + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < w; ++x) {
      // 24-bit sources: an 8-bit surface reads blue, green, red; a 16-bit one
      // red, green, blue in top-down rows and blue, green, red in bottom-up
      // ones; a 32-bit one red, green, blue in either order of rows.
      int r = 0, g = 0, b = 0;
      if (srcBits == 24) {
        b = s[x * 3];
        g = s[x * 3 + 1];
        r = s[x * 3 + 2];
        if (dst == 32 || (dst == 16 && nLayout != SURF_ROWS_BOTTOMUP)) std::swap(r, b);
      } else if (srcBits == 16) {
        // Put together from single bytes, low byte first, so the buffer needs no alignment.
        WORD p = static_cast<WORD>(s[x * 2] | (s[x * 2 + 1] << 8));
        // In a 5-6-5 layout 0xF800 gives 31, then 31 << 3 = 248: the lost bits come back as zeros,
        // so full red is 248, not 255.
        r = ((p >> L.nRedShift) & rMask) << L.nRedLoss;
        g = ((p >> L.nGreenShift) & gMask) << L.nGreenLoss;
        b = ((p >> L.nBlueShift) & bMask) << L.nBlueLoss;
      } else {
        const PALETTEENTRY& e = pPalette[s[x]];
        r = e.peRed;
        g = e.peGreen;
        b = e.peBlue;
      }
      switch (dst) {
        // Searches the palette for each pixel, which makes this the slowest of the conversions.
        case 8: d[x] = static_cast<BYTE>(FindNearestPaletteIndex(pPalette, r, g, b)); break;
        case 16: {
          WORD v = srcBits == 8 ? table16[s[x]] : L.Pack(r, g, b);
          d[x * 2] = static_cast<BYTE>(v);
          d[x * 2 + 1] = static_cast<BYTE>(v >> 8);
          break;
        }
        case 24:
          d[x * 3] = static_cast<BYTE>(b);
          d[x * 3 + 1] = static_cast<BYTE>(g);
          d[x * 3 + 2] = static_cast<BYTE>(r);
          break;
        default:
          d[x * 4] = static_cast<BYTE>(b);
          d[x * 4 + 1] = static_cast<BYTE>(g);
          d[x * 4 + 2] = static_cast<BYTE>(r);
          d[x * 4 + 3] = 0;
          break;
      }
    }
  }
  UnlockTarget(&m_rect);
  return true;
}

// Decodes runs into positions 0 .. total-1 of a sequence; put(pos, value) stores one.
template <typename Put>
static bool DecodeRuns(const BYTE* p, DWORD n, size_t total, Put put) {
  size_t pos = 0;
  DWORD i = 0;
  while (pos < total) {
    if (i >= n) return false;
    BYTE b = p[i++];
    size_t count = 1;
    // The two top bits mark a run and the low six its length: 0xC5 0x07 stores 7 five times.
    // Smaller bytes stand for themselves, so a value of 192 or more needs a run even when single,
    // as in 0xC1 0xC8.
    if (b >= 192) {
      count = b & 0x3F;
      if (i >= n) return false;
      b = p[i++];
    }
    // A run that goes on past the last row stops at the end of the surface.
    for (size_t k = 0; k < count && pos < total; ++k) put(pos++, b);
  }
  return true;
}

// Runs may cross row ends, so positions are counted through the whole image and split into row and
// column here. False means that the data ended early; the pixels decoded until then stay.
bool CDirSurf::DecodePcxRle8(const BYTE* pData, DWORD nSize, int nCodedWidth) {
  if (!pData || m_nBits != 8) return false;
  const int w = m_rect.right, h = m_rect.bottom;
  // Coded rows may be wider than the picture. With width 5 and coded width 6, position 5 is
  // padding and is dropped, and position 6 starts row 1.
  const int coded = std::max(nCodedWidth, w);
  LONG pitch = 0;
  BYTE* bits = LockTarget(&pitch);
  if (!bits) return false;
  bool ok = DecodeRuns(pData, nSize, static_cast<size_t>(coded) * h, [&](size_t pos, BYTE v) {
    size_t y = pos / coded, x = pos % coded;
    if (static_cast<int>(x) < w) bits[y * pitch + x] = v;
  });
  UnlockTarget(&m_rect);
  return ok;
}

// Each coded row holds all its red bytes, then green, then blue, while the surface wants blue,
// green, red per pixel. With coded width 4, position 5 is plane 1, column 1, and goes to byte 1 *
// 3 + (2 - 1) = 4, the green of pixel 1.
bool CDirSurf::DecodePcxRle24(const BYTE* pData, DWORD nSize, int nCodedWidth) {
  if (!pData || m_nBits != 24) return false;
  const int w = m_rect.right, h = m_rect.bottom;
  const int coded = std::max(nCodedWidth, w);
  LONG pitch = 0;
  BYTE* bits = LockTarget(&pitch);
  if (!bits) return false;
  const size_t rowLen = static_cast<size_t>(coded) * 3;
  bool ok = DecodeRuns(pData, nSize, rowLen * h, [&](size_t pos, BYTE v) {
    size_t y = pos / rowLen, r = pos % rowLen;
    size_t plane = r / coded, x = r % coded;
    if (static_cast<int>(x) < w) bits[y * pitch + x * 3 + (2 - plane)] = v;
  });
  UnlockTarget(&m_rect);
  return ok;
}

// ---- Alpha mask ---------------------------------------------------------------------------
bool CDirSurf::CreateAlphaMask(BYTE nValue) {
  size_t n = static_cast<size_t>(m_rect.right) * m_rect.bottom;
  // An existing mask is not replaced or refilled; FillAlphaMask does that.
  if (m_pAlphaMask || n == 0) return false;
  m_pAlphaMask = new (std::nothrow) BYTE[n];
  if (!m_pAlphaMask) return false;
  std::memset(m_pAlphaMask, nValue, n);
  return true;
}

bool CDirSurf::FillAlphaMask(BYTE nValue) {
  if (!m_pAlphaMask) return false;
  std::memset(m_pAlphaMask, nValue, static_cast<size_t>(m_rect.right) * m_rect.bottom);
  return true;
}

// Removes the alpha in both its forms, bytes and spans.
void CDirSurf::FreeAlphaMask() {
  delete[] m_pAlphaMask;
  m_pAlphaMask = nullptr;
  m_bOpaqueAlpha = false;
  m_pAlphaSpans.reset();
}

// The mask is packed, one byte per pixel and m_rect.right per row, with no pitch. Without any
// alpha the row reads as 255. The caller keeps y, x0 and n inside the surface.
void CDirSurf::ReadAlphaRow(int y, int x0, int n, BYTE* pOut) const {
  if (m_pAlphaMask)
    std::memcpy(pOut, m_pAlphaMask + static_cast<size_t>(y) * m_rect.right + x0, static_cast<size_t>(n));
  else if (m_pAlphaSpans)
    m_pAlphaSpans->ExpandRow(y, x0, n, pOut);
  else
    std::memset(pOut, 255, static_cast<size_t>(n));
}

// Turns spans into plain bytes. True also when there is nothing to turn; on false the spans are
// unchanged.
bool CDirSurf::MakeAlphaBytes() {
  if (m_pAlphaMask || !HasAlpha()) return true;
  const size_t n = static_cast<size_t>(m_rect.right) * m_rect.bottom;
  BYTE* mask = n ? new (std::nothrow) BYTE[n] : nullptr;
  if (!mask) return false;
  for (int y = 0; y < m_rect.bottom; ++y)
    ReadAlphaRow(y, 0, m_rect.right, mask + static_cast<size_t>(y) * m_rect.right);
  // Stored only after the loop: ReadAlphaRow prefers the byte mask, and would otherwise copy from
  // this unfilled memory instead of expanding the spans.
  m_pAlphaMask = mask;
  m_pAlphaSpans.reset();
  m_bOpaqueAlpha = false;
  return true;
}

// ---- Blit wrappers -------------------------------------------------------------------------
HRESULT CDirSurf::DoBlt(bool bShadow, const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect, DWORD nFlags,
                        DDBLTFX* pFx) {
  if (!pSource) return DDERR_INVALIDPARAMS;
  pSource->SettleStandIn();
  BeforeFrontWrite();
  if (bShadow && m_bDirect) return DD_OK;  // direct mode leaves the shadow alone
  if (pSource->HasAlpha()) {
    // The masked blend writes the shadow and the surface together.
    if (bShadow) return DD_OK;
    return BltAlphaMasked(pDstRect, pSource, pSrcRect, 0) ? DD_OK : E_FAIL;
  }
  ShadowBlit blit;
  blit.bHasDst = pDstRect != nullptr;
  blit.bHasSrc = pSrcRect != nullptr;
  if (pDstRect) blit.dst = *pDstRect;
  if (pSrcRect) blit.src = *pSrcRect;
  blit.pSource = pSource;
  blit.nFlags = nFlags;
  blit.pFx = pFx;
  bool drop = false;
  // The shadow's blit may be put off here; it still counts as done.
  if (TrackShadowBlit(bShadow, blit, drop)) return DD_OK;
  IDirectDrawSurface3* target = bShadow ? m_pShadow : m_pSurface;
  // Having no shadow is normal and not an error, whereas a missing surface is.
  if (!target) return bShadow ? DD_OK : DDERR_NOTFOUND;
  bool targetSys = bShadow || (m_desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
  // A target in system memory reads the source's shadow, if there is one, so that the blit need
  // not read video memory.
  IDirectDrawSurface3* src = pSource->m_pSurface;
  if (targetSys && pSource->m_pShadow && (pSource->m_desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY))
    src = pSource->m_pShadow;
  RECT d, s;
  RECT* pd = nullptr;
  RECT* ps = nullptr;
  if (pDstRect) pd = &(d = *pDstRect);
  if (pSrcRect) ps = &(s = *pSrcRect);
  // The rectangles were copied because DirectDraw takes them as non-const pointers.
  HRESULT hr = target->Blt(pd, src, ps, nFlags, pFx);
  if (hr == DDERR_SURFACELOST)
    OnLost();
  else if (FAILED(hr))
    DDREPORT(kFile, 880, hr);
  else if (drop)
    DropShadow();
  return hr;
}

// Works like DoBlt, but places the source at a point, without scaling or a clipper.
HRESULT CDirSurf::DoBltFast(bool bShadow, int x, int y, CDirSurf* pSource, const RECT* pSrcRect, DWORD nTrans) {
  if (!pSource) return DDERR_INVALIDPARAMS;
  pSource->SettleStandIn();
  BeforeFrontWrite();
  if (bShadow && m_bDirect) return DD_OK;  // direct mode leaves the shadow alone
  if (pSource->HasAlpha()) {
    if (bShadow) return DD_OK;
    const RECT& sr = pSrcRect ? *pSrcRect : pSource->m_rect;
    // The blend needs a target rectangle of the source's size: x = 10 with source columns 5 to 25
    // gives 10 to 30.
    RECT dr = {x, y, x + (sr.right - sr.left), y + (sr.bottom - sr.top)};
    return BltAlphaMasked(&dr, pSource, &sr, 0) ? DD_OK : E_FAIL;
  }
  ShadowBlit blit;
  blit.bFast = true;
  blit.bHasSrc = pSrcRect != nullptr;
  if (pSrcRect) blit.src = *pSrcRect;
  blit.x = x;
  blit.y = y;
  blit.pSource = pSource;
  blit.nFlags = nTrans;
  bool drop = false;
  if (TrackShadowBlit(bShadow, blit, drop)) return DD_OK;
  IDirectDrawSurface3* target = bShadow ? m_pShadow : m_pSurface;
  if (!target) return bShadow ? DD_OK : DDERR_NOTFOUND;
  // Cast to DWORD, -1 would become 4294967295, so negative positions are refused first.
  if (x < 0 || y < 0) return DDERR_INVALIDRECT;
  bool targetSys = bShadow || (m_desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
  IDirectDrawSurface3* src = pSource->m_pSurface;
  if (targetSys && pSource->m_pShadow && (pSource->m_desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY))
    src = pSource->m_pShadow;
  RECT s;
  RECT* ps = nullptr;
  if (pSrcRect) ps = &(s = *pSrcRect);
  HRESULT hr = target->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), src, ps, nTrans);
  if (hr == DDERR_SURFACELOST)
    OnLost();
  else if (FAILED(hr))
    DDREPORT(kFile, 925, hr);
  else if (drop)
    DropShadow();
  return hr;
}

HRESULT CDirSurf::BltSurface(CDirSurf* pSource) { return DoBlt(false, nullptr, pSource, nullptr, DDBLT_WAIT, nullptr); }
HRESULT CDirSurf::Blt(const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect, DWORD nFlags, DDBLTFX* pFx) {
  return DoBlt(false, pDstRect, pSource, pSrcRect, nFlags, pFx);
}
HRESULT CDirSurf::BltFast(int x, int y, CDirSurf* pSource, const RECT* pSrcRect, DWORD nTrans) {
  return DoBltFast(false, x, y, pSource, pSrcRect, nTrans);
}
// Call this before BltSurface with the same source: the second blit is then recognised as the
// repeat of the first.
HRESULT CDirSurf::BltSurfaceToShadow(CDirSurf* pSource) {
  return DoBlt(true, nullptr, pSource, nullptr, DDBLT_WAIT, nullptr);
}
HRESULT CDirSurf::BltToShadow(const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect, DWORD nFlags,
                              DDBLTFX* pFx) {
  return DoBlt(true, pDstRect, pSource, pSrcRect, nFlags, pFx);
}
HRESULT CDirSurf::BltFastToShadow(int x, int y, CDirSurf* pSource, const RECT* pSrcRect, DWORD nTrans) {
  return DoBltFast(true, x, y, pSource, pSrcRect, nTrans);
}

// Asks both memories to put off the copy. Unless both accept, any put-off copy is ended and the
// pixels are moved at once by ordinary blits. A source with an alpha byte mask is refused, as is
// the surface itself.
bool CDirSurf::PutOffCopyFrom(CDirSurf* pSource) {
  if (!pSource || pSource == this || pSource->m_pAlphaMask || !m_pSurface) return false;
  pSource->SettleStandIn();
  BeforeFrontWrite();
  if (m_pShadowMgr && !m_bDirect) {
    // A source of one memory gives both of this surface's memories its
    // pixels; one of two needs this surface's shadow to take the other.
    if (SingleMemory(pSource)) {
      DropShadow();
      BothMemoriesAlike();
    } else {
      MakeDueShadow();
    }
  }
  // Same choice of source as in DoBlt: system memory takes the source's shadow, video memory its
  // surface.
  const bool sourceShadow = pSource->m_pShadow && (pSource->m_desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
  const bool targetSys = (m_desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0;
  bool ok = true;
  if (m_pShadow) ok = SUCCEEDED(m_pShadow->PutOffCopyFrom(sourceShadow ? pSource->m_pShadow : pSource->m_pSurface));
  // The call stands in front of "&& ok", so the surface is asked even if the shadow has refused.
  ok =
      SUCCEEDED(m_pSurface->PutOffCopyFrom(targetSys && sourceShadow ? pSource->m_pShadow : pSource->m_pSurface)) && ok;
  if (!ok) {
    EndPutOffCopy(nullptr);
    // Shadow first, then surface, the order in which TrackShadowBlit recognises a pair.
    BltFastToShadow(0, 0, pSource, nullptr, DDBLTFAST_WAIT);
    BltFast(0, 0, pSource, nullptr, DDBLTFAST_WAIT);
  }
  return ok;
}

// With a shadow, both memories must still have their put-off copy for this to be true.
bool CDirSurf::HasPutOffCopy() {
  SettleStandIn();
  return m_pSurface && m_pSurface->HasPutOffCopy() && (!m_pShadow || m_pShadow->HasPutOffCopy());
}

bool CDirSurf::DropPutOffCopy() {
  bool dropped = m_pShadow && m_pShadow->DropPutOffCopy();
  // Asked separately, so that a drop on the shadow does not keep the surface from being asked.
  if (m_pSurface && m_pSurface->DropPutOffCopy()) dropped = true;
  return dropped;
}

void CDirSurf::EndPutOffCopy(const qwin::TileMask* pKeep) {
  SettleStandIn();
  if (m_pShadow) m_pShadow->EndPutOffCopy(pKeep);
  if (m_pSurface) m_pSurface->EndPutOffCopy(pKeep);
}

// Leaves the shadow's put-off copy as it is. False, with nothing done, unless both memories had
// one.
bool CDirSurf::EndPutOffCopyOnSurface(const qwin::TileMask* pKeep) {
  if (!HasPutOffCopy()) return false;
  m_pSurface->EndPutOffCopy(pKeep);
  return true;
}

// Collects the changes of both memories in one mask, so a tile changed in either is included.
void CDirSurf::AddChangesSince(uint64_t nStamp, qwin::TileMask& mask) const {
  if (m_pShadow) m_pShadow->AddChangesSince(nStamp, mask);
  if (m_pSurface) m_pSurface->AddChangesSince(nStamp, mask);
}

// ---- Off-screen and primary surfaces --------------------------------------------------------
bool COffscreenSurf::CreateOfSize(CDirectDrawMgr* pMgr, int nWidth, int nHeight, int nDepth, DWORD nCaps,
                                  LONG nColorKey) {
  if (!Create(pMgr, nWidth, nHeight, nDepth, nCaps | DDSCAPS_OFFSCREENPLAIN)) return false;
  // After Create, because creation resets the key. Here -1 means no key.
  if (nColorKey != -1) SetColorKey(nColorKey);
  return true;
}

// Hands the data to the loader registered for its type, which creates the surface. For
// IMAGE_TYPE_PID the key is only passed on to the loader and not set again afterwards.
bool COffscreenSurf::LoadFromData(CDirectDrawMgr* pMgr, const void* pData, int nType, DWORD nSize, DWORD nCaps,
                                  LONG nColorKey) {
  // These bounds also protect the table index below.
  if (!pMgr || !pData || nType < IMAGE_TYPE_BMP || nType > IMAGE_TYPE_DECODED || nType == IMAGE_TYPE_RID) return false;
  SurfaceCreateLoader fn = g_loaders[nType].pCreate;
  if (!fn || !fn(this, pMgr, pData, nSize, nCaps | DDSCAPS_OFFSCREENPLAIN, nColorKey)) return false;
  if (nColorKey != -1 && nType != IMAGE_TYPE_PID) SetColorKey(nColorKey);
  return true;
}

bool COffscreenSurf::LoadFromFile(CDirectDrawMgr* pMgr, const char* sPath, DWORD nCaps, LONG nColorKey) {
  if (!pMgr || !sPath) return false;
  int type = SurfaceTypeFromPath(sPath);
  if (type == 0) {
    // Not a known image file: a bitmap resource of that name.
    SurfaceCreateLoader fn = g_loaders[0].pCreate;
    // For a resource the loader gets the name in place of the data, with size 0.
    if (!fn || !fn(this, pMgr, sPath, 0, nCaps | DDSCAPS_OFFSCREENPLAIN, nColorKey)) return false;
    if (nColorKey != -1) SetColorKey(nColorKey);
    return true;
  }
  std::vector<BYTE> data;
  if (!ReadSurfaceFile(sPath, data)) return false;
  // The buffer is freed on return, so a loader must not keep pointers into it.
  return LoadFromData(pMgr, data.data(), type, static_cast<DWORD>(data.size()), nCaps, nColorKey);
}

// Unlike LoadFromData, this lets IMAGE_TYPE_RID through to its reload function. Without a
// registered function the surface is untouched and the result is false.
bool COffscreenSurf::LoadIntoExisting(CDirectDrawMgr* pMgr, const void* pData, int nType, DWORD nSize, LONG nFlags) {
  if (!pMgr || !pData || nType < IMAGE_TYPE_BMP || nType > IMAGE_TYPE_DECODED) return false;
  SurfaceReloadLoader fn = g_loaders[nType].pReload;
  return fn && fn(this, pMgr, pData, nSize, nFlags);
}

bool COffscreenSurf::LoadFileIntoExisting(CDirectDrawMgr* pMgr, const char* sPath, LONG nFlags) {
  int type = SurfaceTypeFromPath(sPath);
  if (type == 0) return false;  // nothing loadable: never report a load that did not happen
  std::vector<BYTE> data;
  if (!ReadSurfaceFile(sPath, data)) return false;
  return LoadIntoExisting(pMgr, data.data(), type, static_cast<DWORD>(data.size()), nFlags);
}

// The primary shows what the display's format really is, so its masks replace the shared pixel
// layout.
bool CPrimarySurf::CreateFromDesc(CDirectDrawMgr* pMgr, const DDSURFACEDESC& desc) {
  if (!CDirSurf::CreateFromDesc(pMgr, desc)) return false;
  return ReadPixelFormat();
}

// No size is given, since a primary surface takes the display's. DirectDraw reads the back buffer
// count only if nDescFlags contains DDSD_BACKBUFFERCOUNT.
bool CPrimarySurf::CreatePrimary(CDirectDrawMgr* pMgr, DWORD nCaps, DWORD nDescFlags, int nBackBufferCount) {
  DDSURFACEDESC d = {};
  d.dwSize = sizeof d;
  d.dwFlags = nDescFlags | DDSD_CAPS;
  d.ddsCaps.dwCaps = nCaps | DDSCAPS_PRIMARYSURFACE;
  d.dwBackBufferCount = static_cast<DWORD>(nBackBufferCount);
  if (!CreateFromDesc(pMgr, d)) return false;
  // Stays 0 without DDSCAPS_FLIP. AttachSurface links front and back only when this is exactly 1.
  m_nBackBuffers = (nCaps & DDSCAPS_FLIP) ? nBackBufferCount : 0;
  return true;
}

// Relies on m_desc as FinishSurface read it back, so it must follow a successful creation.
bool CPrimarySurf::ReadPixelFormat() {
  const DDPIXELFORMAT& pf = m_desc.ddpfPixelFormat;
  SetDisplayLayoutFromMasks(pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask);
  return true;
}
