/*
 * Plugs the image, world, sound and animation managers into the engine and ties them to the
 * sprite, palette and GUI code. InstallEngineParts hands over a factory for each part and sets the
 * hooks; image set lookups and GUI sounds then find their manager through the engine at each call
 * instead of keeping it. The engine installed last is the main one and alone serves the GUI
 * sounds, so RemoveEngineParts must run before that engine goes away. The page methods at the end
 * write to a surface and its shadow alike.
 */
#include "zuv32/libs/Parts/EngineParts.h"

#include <new>

#include "platform/core/timeapi.h"
#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageLoaders.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"
#include "zuv32/libs/QorGui/QorGuiSoundMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Sprites/SpriteNum.h"
#include "zuv32/libs/World/TileWorld.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"
#include "zuv32/libs/Zuv/PaletteMgr.h"

namespace {

// Not owned. Set by the latest InstallEngineParts and cleared only when that same engine is
// removed.
CZuvEngine* g_pMainEngine = nullptr;

// Null for a null part, a part without an engine or an engine of another class; callers treat all
// three alike.
CZuvEngine* OwnerOf(const CEngineObject* pPart) {
  return pPart ? dynamic_cast<CZuvEngine*>(pPart->GetEngine()) : nullptr;
}

void ReportProgress(CZuvEngine* pEngine) {
  if (pEngine && pEngine->GetProgressCallback()) pEngine->GetProgressCallback()(pEngine);
}

// The frame clock: the time of the sprite manager's last stepped Update.
DWORD FrameClock() {
  DWORD ms = 0;
  return CSpriteMgr::GetLastStepTime(&ms) ? ms : timeGetTime();
}

// The sound manager of an engine is its own host: the engine's device, the
// frame clock, the display's width and the world view's centre.
class CEngineSoundMgr : public CSoundMgr, public CSoundHost {
 public:
  // The host is this same object. Its answers look the engine up at each call and fall back to
  // null, false or the default width while there is none.
  CEngineSoundMgr() { SetHost(this); }
  CSoundDevice* GetSoundDevice() override {
    CZuvEngine* e = OwnerOf(this);
    return e ? e->GetSoundDevice() : nullptr;
  }
  DWORD GetFrameTime() override { return FrameClock(); }
  int GetDisplayWidth() override {
    CZuvEngine* e = OwnerOf(this);
    CFrontSurface* front = e && e->GetDisplay() ? e->GetDisplay()->GetFront() : nullptr;
    return front && front->GetWidth() > 0 ? front->GetWidth() : CSoundHost::GetDisplayWidth();
  }
  bool GetViewCentreX(int* pX) override {
    CZuvEngine* e = OwnerOf(this);
    CTileWorld* world = e ? GetEngineTileWorld(*e) : nullptr;
    CTilePlane* plane = world ? world->GetMainPlane() : nullptr;
    // *pX is left untouched on failure. On success the plane's position loses its fraction: 320.9
    // gives 320.
    if (!plane || !pX) return false;
    *pX = static_cast<int>(plane->m_fX);
    return true;
  }
  void OnSoundLoaded() override { ReportProgress(OwnerOf(this)); }
};

// GUI click and hover sounds: the main engine's sound manager at the time they play.
class CMainEngineGuiSounds : public CQorGuiSoundMgrPlayer {
 public:
  bool PlayByName(const char* sName) override {
    CSoundMgr* mgr = g_pMainEngine ? GetEngineSoundMgr(*g_pMainEngine) : nullptr;
    // Set before the test, so that a null replaces the manager kept from the last sound once the
    // main engine is gone or has none.
    SetMgr(mgr);
    return mgr && CQorGuiSoundMgrPlayer::PlayByName(sName);
  }
};
CMainEngineGuiSounds g_GuiSounds;

// pCtx must be the CZuvEngine pointer that InstallEngineParts stored, since the cast from void*
// cannot check it.
CSpriteFrameSet* FindEngineImageSet(const std::string& sName, void* pCtx) {
  CImageMgr* images = pCtx ? GetEngineImageMgr(*static_cast<CZuvEngine*>(pCtx)) : nullptr;
  return images ? images->FindSet(sName.c_str()) : nullptr;
}

void ImageProgress(void* pCtx) { ReportProgress(static_cast<CZuvEngine*>(pCtx)); }

CEnginePartFactory ImageFactory() {
  CEnginePartFactory f;
  f.pCreate = [](CZuvEngine*) -> CEngineObject* { return new (std::nothrow) CImageMgr; };
  f.pInit = [](CEngineObject* pPart, CZuvEngine* pEngine, int, int) {
    auto* mgr = dynamic_cast<CImageMgr*>(pPart);
    if (!mgr) return false;
    mgr->SetProgressCallback(ImageProgress, pEngine);
    return mgr->Init();
  };
  return f;
}

CEnginePartFactory WorldFactory() {
  CEnginePartFactory f;
  f.pCreate = [](CZuvEngine* pEngine) -> CEngineObject* { return CreateTileWorldFor(pEngine); };
  f.pInit = [](CEngineObject* pPart, CZuvEngine* pEngine, int w, int h) {
    return InitTileWorldFor(pPart, pEngine, w, h);
  };
  return f;
}

CEnginePartFactory SoundFactory() {
  CEnginePartFactory f;
  f.pCreate = [](CZuvEngine*) -> CEngineObject* { return new (std::nothrow) CEngineSoundMgr; };
  // The engine passes the device it kept (null without sound); the manager
  // takes it through its host, silent when there is none.
  f.pBindSound = [](CEngineObject* pPart, CSoundDevice*) {
    auto* mgr = dynamic_cast<CSoundMgr*>(pPart);
    return mgr && mgr->SetDevice(true);
  };
  // The result loses its type, so a caller must cast it back to the exact pointer type FindSound
  // returns.
  f.pFindObject = [](CEngineObject* pPart, const std::string& sName) -> void* {
    auto* mgr = dynamic_cast<CSoundMgr*>(pPart);
    return mgr ? mgr->FindSound(sName.c_str()) : nullptr;
  };
  return f;
}

CEnginePartFactory AniFactory() {
  CEnginePartFactory f;
  f.pCreate = [](CZuvEngine*) -> CEngineObject* { return new (std::nothrow) CAniMgr; };
  // Animations resolve their sounds in the engine's sound manager, made before.
  f.pInit = [](CEngineObject* pPart, CZuvEngine* pEngine, int, int) {
    auto* mgr = dynamic_cast<CAniMgr*>(pPart);
    if (!mgr) return false;
    // Looked up once, here: a sound manager made later is not passed on, and without one the
    // animations get null.
    mgr->SetSoundMgr(pEngine ? GetEngineSoundMgr(*pEngine) : nullptr);
    return mgr->Init();
  };
  // The new player is handed over to the caller. It takes the sprite's engine, or the manager's
  // when there is no sprite, before the sprite is bound.
  f.pCreateAniPlayer = [](CEngineObject* pPart, CSprite* pSprite) -> CSpriteAniPlayer* {
    auto* mgr = dynamic_cast<CAniMgr*>(pPart);
    if (!mgr) return nullptr;
    auto* player = new (std::nothrow) CAniPlayer(mgr);
    if (!player) return nullptr;
    player->SetEngine(pSprite ? pSprite->GetEngine() : mgr->GetEngine());
    player->BindSprite(pSprite);
    return player;
  };
  return f;
}

void PaletteApplied(const PALETTEENTRY* pEntries) { SetImageLoaderPalette(pEntries); }

}  // namespace

// The factories and hooks are shared by all engines, while the frame set finder belongs to this
// one. Installing a second engine moves the GUI sounds and CSpriteNum over to it and leaves the
// first one's finder working.
void InstallEngineParts(CZuvEngine& engine) {
  CZuvEngine::SetPartFactory(ENGINE_PART_IMAGES, ImageFactory());
  CZuvEngine::SetPartFactory(ENGINE_PART_WORLD, WorldFactory());
  CZuvEngine::SetPartFactory(ENGINE_PART_SOUNDMGR, SoundFactory());
  CZuvEngine::SetPartFactory(ENGINE_PART_ANIMS, AniFactory());
  engine.m_pfnFindFrameSet = FindEngineImageSet;
  engine.m_pFindFrameSetCtx = &engine;

  RegisterImageLoaders();
  CPaletteItem::SetAppliedHook(PaletteApplied);
  g_pMainEngine = &engine;
  CSpriteNum::SetMainEngine(&engine);
  QorGuiSetSoundPlayer(&g_GuiSounds);
  QorGuiSetFrameClock(FrameClock);
}

// With A installed and then B, removing A clears only A's finder; removing B also clears the
// shared hooks and the loader palette. Part factories and image loaders stay registered.
void RemoveEngineParts(CZuvEngine& engine) {
  if (engine.m_pfnFindFrameSet == FindEngineImageSet) {
    engine.m_pfnFindFrameSet = nullptr;
    engine.m_pFindFrameSetCtx = nullptr;
  }
  if (g_pMainEngine != &engine) return;
  g_pMainEngine = nullptr;
  CSpriteNum::SetMainEngine(nullptr);
  if (QorGuiGetSoundPlayer() == &g_GuiSounds) QorGuiSetSoundPlayer(nullptr);
  QorGuiSetFrameClock(nullptr);
  CPaletteItem::SetAppliedHook(nullptr);
  SetImageLoaderPalette(nullptr);
}

CZuvEngine* GetMainPartsEngine() { return g_pMainEngine; }

// Null when the part is absent or of another class, as with the getters that follow.
CImageMgr* GetEngineImageMgr(const CZuvEngine& engine) {
  return dynamic_cast<CImageMgr*>(engine.GetPart(ENGINE_PART_IMAGES));
}
CSoundMgr* GetEngineSoundMgr(const CZuvEngine& engine) {
  return dynamic_cast<CSoundMgr*>(engine.GetPart(ENGINE_PART_SOUNDMGR));
}
CAniMgr* GetEngineAniMgr(const CZuvEngine& engine) { return dynamic_cast<CAniMgr*>(engine.GetPart(ENGINE_PART_ANIMS)); }
CTileWorld* GetEngineTileWorld(const CZuvEngine& engine) {
  return dynamic_cast<CTileWorld*>(engine.GetPart(ENGINE_PART_WORLD));
}

// ---- Display pages -----------------------------------------------------------------
CDirSurf* CEnginePage::GetPageSurface() const { return m_pPage ? m_pPage->GetSurface() : nullptr; }

DWORD CEnginePage::GetPageObjectFlags() const { return m_pPage ? m_pPage->GetObjectFlags() : 0; }

// One byte is written at the pixel's start, whatever the pixel size: at 2 bytes per pixel, x = 10
// changes byte 20 and leaves 21. The shadow gets the same byte, or a later update from it would
// bring the old one back. Each lock reports its own pitch.
void CEnginePage::PutColourByte(int x, int y, BYTE nColour) {
  CDirSurf* surf = GetPageSurface();
  if (!surf || x < 0 || y < 0 || x >= surf->GetWidth() || y >= surf->GetHeight()) return;
  const size_t at = static_cast<size_t>(x) * static_cast<size_t>(surf->GetBytesPerPixel());
  LONG pitch = 0;
  if (BYTE* bits = surf->Lock(&pitch)) {
    bits[static_cast<size_t>(y) * static_cast<size_t>(pitch) + at] = nColour;
    surf->Unlock();
  }
  if (!surf->HasShadow()) return;
  if (BYTE* bits = surf->LockShadow(&pitch)) {
    bits[static_cast<size_t>(y) * static_cast<size_t>(pitch) + at] = nColour;
    surf->UnlockShadow();
  }
}

bool CEnginePage::CopyRect(CSpritePage* pSrc, const RECT& rcInclusive) {
  CDirSurf* surf = GetPageSurface();
  auto* src = dynamic_cast<CImagePage*>(pSrc);
  CDirSurf* from = src ? src->GetPageSurface() : nullptr;
  if (!surf || !from) return false;
  // Blits take exclusive rectangles: columns 0..639 become 0..640. The same rectangle serves both
  // pages, so nothing moves.
  RECT rc = {rcInclusive.left, rcInclusive.top, rcInclusive.right + 1, rcInclusive.bottom + 1};
  // The shadow first: a shadow not made yet then knows the surface's blit reaches it too.
  const bool shadowOk = SUCCEEDED(surf->BltToShadow(&rc, from, &rc, DDBLT_WAIT, nullptr));
  // The surface blit stands first in the test so that it runs even when the shadow blit failed;
  // success needs both.
  return SUCCEEDED(surf->Blt(&rc, from, &rc, DDBLT_WAIT, nullptr)) && shadowOk;
}
