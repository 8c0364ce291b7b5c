/*
 * Builds the engine's parts around one window, tears them down in a fixed order, and moves the
 * window and display between full screen and windowed. Init creates all the parts first and
 * initialises them afterwards, stopping at the first failure, while Term releases them. Parts from
 * other libraries come through a factory table filled by SetPartFactory, which must happen before
 * Init for a part to be made. A child engine borrows most pointers from its parent and owns only
 * its sprite manager, draw list manager and world. Changes to m_nFlags are followed by SyncLinks,
 * so that the copy in m_dwEngineFlags agrees.
 */
#include "zuv32/libs/Zuv/Engine.h"

#include <new>

#include "platform/core/winapi.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DSndMgr/DSndMgr.h"
#include "zuv32/libs/Sprites/DrawList.h"
#include "zuv32/libs/Sprites/Logic.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/PaletteMgr.h"

namespace {

// One table shared by all engines. An entry with a null pCreate means the part does not exist,
// which Init and IsValid accept.
CEnginePartFactory g_factories[ENGINE_PART_COUNT];

constexpr LONG kFullScreenStyle = 0x10080000;  // visible, system menu
constexpr LONG kTopmost = 0x8;

// Takes the pointer by reference so that the member itself becomes null. A second call then does
// nothing, which lets Term run repeatedly.
template <typename T>
void DeleteObject(T*& p) {
  if (p) {
    p->Term();
    delete p;
    p = nullptr;
  }
}

}  // namespace

// ---- Window state ---------------------------------------------------------------
void CWindowState::Capture(HWND hWnd, int nWidth, int nHeight) {
  m_hWnd = hWnd;
  m_nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  m_nScreenHeight = GetSystemMetrics(SM_CYSCREEN);
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  // Init calls Capture before it puts on the full-screen style, so these are the window's own
  // style, menu and position, which ToWindowed puts back.
  m_nStyle = GetWindowLong(hWnd, GWL_STYLE);
  m_nExStyle = GetWindowLong(hWnd, GWL_EXSTYLE);
  m_hMenu = GetMenu(hWnd);
  GetWindowRect(hWnd, &m_rcWindow);
  m_bCaptured = true;
  m_bFullScreenApplied = false;
}

void CWindowState::Reset() { *this = CWindowState(); }

void CWindowState::ToFullScreen() {
  if (!m_hWnd) return;
  ShowWindow(m_hWnd, SW_HIDE);
  m_nStyle = GetWindowLong(m_hWnd, GWL_STYLE);
  m_nExStyle = GetWindowLong(m_hWnd, GWL_EXSTYLE);
  // A null menu does not overwrite the saved one: if the menu is already off the window, the
  // handle that ToWindowed needs is kept.
  if (HMENU menu = GetMenu(m_hWnd)) m_hMenu = menu;
  SetWindowLong(m_hWnd, GWL_STYLE, kFullScreenStyle);
  SetWindowLong(m_hWnd, GWL_EXSTYLE, kTopmost);
  SetMenu(m_hWnd, nullptr);
  // SWP_FRAMECHANGED makes Windows apply the styles set above; without it the old frame could
  // stay. SWP_SHOWWINDOW undoes the SW_HIDE at the start.
  SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, m_nWidth, m_nHeight, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  m_bFullScreenApplied = true;
}

void CWindowState::ToWindowed() {
  if (!m_hWnd) return;
  SetWindowLong(m_hWnd, GWL_STYLE, m_nStyle);
  SetWindowLong(m_hWnd, GWL_EXSTYLE, m_nExStyle);
  SetMenu(m_hWnd, m_hMenu);
  // The rectangle holds edges, while SetWindowPos wants a size: left 100 and right 740 give a
  // width of 640.
  SetWindowPos(m_hWnd, HWND_NOTOPMOST, m_rcWindow.left, m_rcWindow.top, m_rcWindow.right - m_rcWindow.left,
               m_rcWindow.bottom - m_rcWindow.top, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  m_bFullScreenApplied = false;
}

void CWindowState::SaveWindowRect() {
  if (m_hWnd) GetWindowRect(m_hWnd, &m_rcWindow);
}

// ---- Engine ----------------------------------------------------------------------
void CZuvEngine::SetPartFactory(EnginePart part, const CEnginePartFactory& factory) {
  // An index out of range is ignored, and a later registration replaces an earlier one. Parts
  // already created stay, but their later calls go through the new entry.
  if (part >= 0 && part < ENGINE_PART_COUNT) g_factories[part] = factory;
}

// Gives null when there is no sound manager or its factory has no lookup, so a caller must expect
// null even for a valid name.
void* CZuvEngine::FindSoundObject(const std::string& sName) const {
  CEngineObject* part = m_pParts[ENGINE_PART_SOUNDMGR];
  const CEnginePartFactory& f = g_factories[ENGINE_PART_SOUNDMGR];
  return part && f.pFindObject ? f.pFindObject(part, sName) : nullptr;
}

CSpriteAniPlayer* CZuvEngine::CreateAniPlayer(CSprite* pSprite) const {
  CEngineObject* part = m_pParts[ENGINE_PART_ANIMS];
  const CEnginePartFactory& f = g_factories[ENGINE_PART_ANIMS];
  return part && f.pCreateAniPlayer ? f.pCreateAniPlayer(part, pSprite) : nullptr;
}

CZuvEngine::CZuvEngine() {
  CSpriteMgr::SetTimeStep(0);
  m_windowState.Reset();
}

CZuvEngine::~CZuvEngine() { Term(); }

// Call this after every change to m_nFlags; the copy does not follow by itself.
void CZuvEngine::SyncLinks() {
  m_dwEngineFlags = m_nFlags;
}

bool CZuvEngine::IsValid() const {
  // The images and the world count as missing only if a factory could have made them. The sound
  // device, sound manager and animations are not checked, so an engine without sound can still be
  // valid.
  return m_pDisplay && m_pSpriteMgr && m_pDrawListMgr && m_pLogicMgr && m_pDisplay->IsValid() &&
         (m_pParts[ENGINE_PART_IMAGES] || !g_factories[ENGINE_PART_IMAGES].pCreate) &&
         (m_pParts[ENGINE_PART_WORLD] || !g_factories[ENGINE_PART_WORLD].pCreate);
}

bool CZuvEngine::InitPart(EnginePart part, int nCode, int nWidth, int nHeight) {
  CEngineObject* p = m_pParts[part];
  if (!p) return true;  // provided by a library that is not linked
  const CEnginePartFactory& f = g_factories[part];
  // The factory's pInit takes the place of the part's own Init and is the only route by which the
  // part receives the width and height.
  bool ok = f.pInit ? f.pInit(p, this, nWidth, nHeight) : p->Init();
  if (!ok) SetErrorCode(nCode);
  return ok;
}

bool CZuvEngine::CreateSoundDevice() {
  if (!m_pSoundDevice) return false;
  // DirectSound's cooperative level belongs to a window, so m_hWnd must be set before this runs.
  DWORD level = (m_nFlags & ENGINE_FLAG_SOUND_PRIORITY) ? DSSCL_PRIORITY : DSSCL_NORMAL;
  return m_pSoundDevice->Init(m_hWnd, level, 0);
}

bool CZuvEngine::Init(HWND hWnd, int nWidth, int nHeight, int nDepth, DWORD nFlags) {
  if (!hWnd) return false;
  // Releases what an earlier Init built, since the pointers are overwritten below. A null window
  // returns before this and leaves a running engine untouched.
  Term();
  m_nDepth = nDepth;
  m_nFlags = nFlags;
  m_hWnd = hWnd;
  m_bBusy = true;
  SyncLinks();
  m_windowState.Capture(hWnd, nWidth, nHeight);
  if (!IsWindowed()) {
    SetWindowLong(hWnd, GWL_STYLE, kFullScreenStyle);
    SetWindowLong(hWnd, GWL_EXSTYLE, kTopmost);
    SetMenu(hWnd, nullptr);
  }

  m_pDisplay = new (std::nothrow) CDisplay(this);
  m_pSpriteMgr = new (std::nothrow) CSpriteMgr;
  m_pDrawListMgr = new (std::nothrow) CDrawListMgr;
  // The factories run before the logic, palette, DirectDraw and sound objects exist, so a pCreate
  // that asks this engine for those gets null. Work that needs them belongs in pInit or later.
  for (int i = 0; i < ENGINE_PART_COUNT; ++i)
    if (g_factories[i].pCreate) m_pParts[i] = g_factories[i].pCreate(this);
  m_pLogicMgr = new (std::nothrow) CLogicMgr;
  m_pPaletteMgr = new (std::nothrow) CPaletteMgr(this);
  m_pDDrawMgr = new (std::nothrow) CDirectDrawMgr;
  m_pSoundDevice = new (std::nothrow) CSoundDevice;
  for (CEngineObject* o : std::initializer_list<CEngineObject*>{m_pSpriteMgr, m_pDrawListMgr, m_pLogicMgr, m_pPaletteMgr})
    if (o) {
      o->SetEngine(this);
      o->SetId(0);
    }
  for (CEngineObject* o : m_pParts)
    if (o) o->SetEngine(this);
  if (m_pDDrawMgr) m_pDDrawMgr->SetShadowSwitch((nFlags & ENGINE_FLAG_SHADOWS) != 0);

  // Each step runs only while ok is true, so the error code names the step that failed. Nothing is
  // deleted on failure; the objects stay until Term runs.
  bool ok = true;
  if (!m_pSpriteMgr || !m_pSpriteMgr->Init()) ok = false, SetErrorCode(ENGINE_ERR_SPRITES);
  if (ok && (!m_pDrawListMgr || !m_pDrawListMgr->Init())) ok = false, SetErrorCode(ENGINE_ERR_DRAWLIST);
  if (ok) ok = InitPart(ENGINE_PART_IMAGES, ENGINE_ERR_IMAGES, nWidth, nHeight);
  if (ok && (!m_pLogicMgr || !m_pLogicMgr->Init())) ok = false, SetErrorCode(ENGINE_ERR_LOGIC);
  if (ok && (!m_pPaletteMgr || !m_pPaletteMgr->Init())) ok = false, SetErrorCode(ENGINE_ERR_PALETTES);
  if (ok) ok = InitPart(ENGINE_PART_ANIMS, ENGINE_ERR_ANIMS, nWidth, nHeight);
  if (ok) ok = InitPart(ENGINE_PART_WORLD, ENGINE_ERR_WORLD, nWidth, nHeight);
  // A window passes depth 0 instead of nDepth: a request for 16 bits reaches Create as 16 in full
  // screen and as 0 in a window.
  if (ok && (!m_pDisplay || !m_pDDrawMgr ||
             !m_pDisplay->Create(nWidth, nHeight, IsWindowed() ? 0 : nDepth, nFlags)))
    ok = false, SetErrorCode(ENGINE_ERR_DISPLAY);
  if (ok) {
    // A device that fails to start is dropped, and Init goes on silently unless
    // ENGINE_FLAG_SOUND_REQUIRED is set. With ENGINE_FLAG_NO_SOUND even a working device is
    // removed, and the sound manager below is then bound to null.
    if (!CreateSoundDevice()) {
      delete m_pSoundDevice;
      m_pSoundDevice = nullptr;
      if (nFlags & ENGINE_FLAG_SOUND_REQUIRED) ok = false, SetErrorCode(ENGINE_ERR_SOUND);
    } else if (nFlags & ENGINE_FLAG_NO_SOUND) {
      DeleteObject(m_pSoundDevice);
    }
  }
  if (ok && m_pParts[ENGINE_PART_SOUNDMGR]) {
    const CEnginePartFactory& f = g_factories[ENGINE_PART_SOUNDMGR];
    bool bound = f.pBindSound ? f.pBindSound(m_pParts[ENGINE_PART_SOUNDMGR], m_pSoundDevice) : true;
    if (!bound) ok = false, SetErrorCode(ENGINE_ERR_SOUNDMGR);
  }
  if (!ok) {
    SyncLinks();
    return false;
  }
  m_bBusy = false;
  m_bInitialised = true;
  SyncLinks();
  return true;
}

// The order matters. Palette items hand their palettes back to the DirectDraw manager when they
// are deleted, so that manager must go last.
void CZuvEngine::DeleteParts() {
  DeleteObject(m_pParts[ENGINE_PART_WORLD]);
  DeleteObject(m_pParts[ENGINE_PART_SOUNDMGR]);
  DeleteObject(m_pSoundDevice);
  if (m_pDisplay) {
    m_pDisplay->Destroy();
    delete m_pDisplay;
    m_pDisplay = nullptr;
  }
  DeleteObject(m_pSpriteMgr);
  DeleteObject(m_pDrawListMgr);
  DeleteObject(m_pParts[ENGINE_PART_IMAGES]);
  DeleteObject(m_pLogicMgr);
  DeleteObject(m_pPaletteMgr);
  DeleteObject(m_pParts[ENGINE_PART_ANIMS]);
  if (m_pDDrawMgr) {
    m_pDDrawMgr->Term(true);
    delete m_pDDrawMgr;
    m_pDDrawMgr = nullptr;
  }
}

void CZuvEngine::Term() {
  // A child must not reach DeleteParts, which would delete objects that its parent still uses.
  if (IsChild()) {
    TermChild();
    return;
  }
  SetRestoreHandler(nullptr);
  DeleteParts();
  if (m_windowState.m_bCaptured) m_windowState.Reset();
  m_nReserved = 0;
  m_pfnProgress = nullptr;
  m_bInitialised = false;
  m_bBusy = false;
  SyncLinks();
}

// The borrowed pointers are plain copies, so the child must be terminated before its parent is.
bool CZuvEngine::InitChild(CZuvEngine* pParent) {
  if (!pParent || !pParent->IsValid()) return false;
  m_pParent = pParent;
  m_pDisplay = pParent->m_pDisplay;
  m_pParts[ENGINE_PART_IMAGES] = pParent->m_pParts[ENGINE_PART_IMAGES];
  m_pLogicMgr = pParent->m_pLogicMgr;
  m_pPaletteMgr = pParent->m_pPaletteMgr;
  m_pDDrawMgr = pParent->m_pDDrawMgr;
  m_pSoundDevice = pParent->m_pSoundDevice;
  m_pParts[ENGINE_PART_SOUNDMGR] = pParent->m_pParts[ENGINE_PART_SOUNDMGR];
  m_pParts[ENGINE_PART_ANIMS] = pParent->m_pParts[ENGINE_PART_ANIMS];
  m_windowState = pParent->m_windowState;
  m_hWnd = pParent->m_hWnd;
  // The child flag is set before any step that can fail. After a failed InitChild, Term therefore
  // takes the child path and leaves the parent's objects alone.
  m_nFlags = pParent->m_nFlags | ENGINE_FLAG_CHILD;
  m_nDepth = pParent->m_nDepth;
  m_pfnFindFrameSet = pParent->m_pfnFindFrameSet;
  m_pFindFrameSetCtx = pParent->m_pFindFrameSetCtx;
  SyncLinks();

  m_pSpriteMgr = new (std::nothrow) CSpriteMgr;
  m_pDrawListMgr = new (std::nothrow) CDrawListMgr;
  if (g_factories[ENGINE_PART_WORLD].pCreate) m_pParts[ENGINE_PART_WORLD] = g_factories[ENGINE_PART_WORLD].pCreate(this);
  for (CEngineObject* o : std::initializer_list<CEngineObject*>{m_pSpriteMgr, m_pDrawListMgr, m_pParts[ENGINE_PART_WORLD]})
    if (o) {
      o->SetEngine(this);
      o->SetId(0);
    }
  if (!m_pSpriteMgr || !m_pSpriteMgr->Init()) {
    SetErrorCode(ENGINE_ERR_SPRITES);
    return false;
  }
  if (!m_pDrawListMgr || !m_pDrawListMgr->Init()) {
    SetErrorCode(ENGINE_ERR_DRAWLIST);
    return false;
  }
  CFrontSurface* front = m_pDisplay ? m_pDisplay->GetFront() : nullptr;
  // The world gets the front surface's present size, not the size once passed to the parent's
  // Init.
  if (!InitPart(ENGINE_PART_WORLD, ENGINE_ERR_WORLD, front ? front->GetWidth() : 0, front ? front->GetHeight() : 0))
    return false;
  m_bInitialised = true;
  SyncLinks();
  return true;
}

void CZuvEngine::TermChild() {
  DeleteObject(m_pParts[ENGINE_PART_WORLD]);
  DeleteObject(m_pSpriteMgr);
  DeleteObject(m_pDrawListMgr);
  // Borrowed pointers are only cleared. With them null and the flags at 0, a later Term has
  // nothing of the parent's to delete.
  m_pDisplay = nullptr;
  m_pParts[ENGINE_PART_IMAGES] = m_pParts[ENGINE_PART_SOUNDMGR] = m_pParts[ENGINE_PART_ANIMS] = nullptr;
  m_pLogicMgr = nullptr;
  m_pPaletteMgr = nullptr;
  m_pDDrawMgr = nullptr;
  m_pSoundDevice = nullptr;
  m_pParent = nullptr;
  m_nFlags = 0;
  m_nErrorCode = 0;
  m_nReserved = 0;
  m_pfnProgress = nullptr;
  m_bInitialised = false;
  m_windowState.Reset();
  SyncLinks();
}

// The handler is set on the class, not on one manager, so it is shared by all engines.
void CZuvEngine::SetRestoreHandler(EngineRestoreFn fn) { CDirectDrawMgr::SetSurfaceRestoreHandler(fn); }

void CZuvEngine::ClearWindowedFlag() {
  m_nFlags &= ~ENGINE_FLAG_WINDOWED;
  SyncLinks();
}

bool CZuvEngine::SwitchToWindowed() {
  // A child is refused because the display belongs to its parent. An engine that is already
  // windowed returns true with nothing rebuilt.
  if (IsChild() || !m_pDisplay) return false;
  if (IsWindowed()) return true;
  // The earlier busy state is put back at the end, so a caller that had already set it stays busy.
  bool wasBusy = m_bBusy;
  m_bBusy = true;
  m_nFlags |= ENGINE_FLAG_WINDOWED;
  SyncLinks();
  ShowWindow(m_hWnd, SW_HIDE);
  bool ok = m_pDisplay->Recreate();
  if (ok) {
    m_windowState.ToWindowed();
    m_pDisplay->ClearAndFlip(0);
  } else {
    // Back to full screen so that the window is not left hidden without a display.
    m_nFlags &= ~ENGINE_FLAG_WINDOWED;
    SyncLinks();
    // The result remains false even if full screen comes back, because the requested switch did
    // not happen.
    if (m_pDisplay->Recreate()) m_windowState.ToFullScreen();
    ShowWindow(m_hWnd, SW_SHOW);
  }
  m_bBusy = wasBusy;
  return ok;
}

bool CZuvEngine::SwitchToFullScreen() {
  if (IsChild() || !m_pDisplay) return false;
  if (!IsWindowed()) return true;
  bool wasBusy = m_bBusy;
  m_bBusy = true;
  // Keeps the place the user last moved the window to; ToWindowed returns it there.
  m_windowState.SaveWindowRect();
  // The size is read before Destroy, and both the full-screen attempt and the way back use it.
  CFrontSurface* front = m_pDisplay->GetFront();
  int w = front ? front->GetWidth() : m_windowState.m_nWidth;
  int h = front ? front->GetHeight() : m_windowState.m_nHeight;
  m_nFlags &= ~ENGINE_FLAG_WINDOWED;
  SyncLinks();
  ShowWindow(m_hWnd, SW_HIDE);
  m_pDisplay->Destroy();
  if (m_pDDrawMgr) m_pDDrawMgr->Term(true);
  bool ok = m_pDisplay->Create(w, h, m_nDepth, 0);
  if (ok) {
    m_windowState.ToFullScreen();
  } else {
    // Back to the window it was.
    m_nFlags |= ENGINE_FLAG_WINDOWED;
    SyncLinks();
    m_pDisplay->Destroy();
    if (m_pDDrawMgr) m_pDDrawMgr->Term(true);
    // Depth 0 again asks for a windowed display, as in Init.
    if (m_pDisplay->Create(w, h, 0, 0)) m_pDisplay->ClearAndFlip(0);
    m_windowState.ToWindowed();
    ShowWindow(m_hWnd, SW_SHOW);
  }
  m_bBusy = wasBusy;
  return ok;
}
