/*
 * Supplies the default map host, which draws the composed map picture, makes sprites in the game
 * engine, plays the job loops and passes lines to the mayor. Callers go through GetMapHost, which
 * returns the installed host or, failing one, the static default kept here. The upcalls to the
 * layers above use the same scheme, so neither getter can meet a null pointer. Most methods look
 * their engine object up anew on each call and quietly do nothing, or report failure, when it is
 * absent.
 */
#include "gameplay/map/MapHost.h"

#include <algorithm>
#include <cstdio>

#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/HouseLogics.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/map/MapPicture.h"
#include "gameplay/map/MapUpcalls.h"
#include "gameplay/people/Person.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilScreen.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/logics/GenericLogics.h"
#include "zuv32/libs/DSndMgr/DSndMgr.h"
#include "zuv32/libs/EngineBase/EngineObject.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

void CMapHost::PostCommand(int32_t nId, int32_t nArg) { GetLogicHost().PostCommand(nId, nArg); }

namespace {
// Unlike the helper of the same name in MapEngine.cpp, this one takes no account of a quiet scope.
CSpriteMgr* EngineSprites() {
  CEngineLinks* e = GetGameEngine();
  return e ? e->GetSpriteMgr() : nullptr;
}

// bDecode false: only a sound decoded already (one never decoded is not playing).
CDSndSound* LoadedSound(const char* sName, bool bDecode = true) {
  CSoundMgr* pMgr = GetCueSoundMgr();
  CSoundItem* pItem = (pMgr && sName) ? pMgr->FindSound(sName) : nullptr;
  if (!pItem) return nullptr;
  return bDecode ? pItem->GetSound() : pItem->GetLoadedSound();
}

// Frame 1 of the set holds the picture with the houses drawn in. Null when the image manager or
// the set is missing, and the callers then leave the screen as it is.
CImageFrame* ComposedFrame() {
  CImageMgr* pImages = GetGameImageMgr();
  CImageSet* pSet = pImages ? pImages->FindSet("GAME_DUMMY_MAPS") : nullptr;
  return pSet ? pSet->GetFrame(1) : nullptr;
}
}  // namespace

bool CMapHost::LoadMapPicture(const char* sPicture) {
  // The leading :: is needed: inside the class the member's name hides the free function, which
  // takes three arguments.
  return ::LoadMapPicture(GetGameImageMgr(), &GetRezMgr(), sPicture);
}

void CMapHost::ComposeMap() {
  ComposeMapPicture(GetGameImageMgr(), &GetRezMgr(), GetMapMgr(), GetLevelMgr().GetTitle());
}

void CMapHost::ShowMap() {
  if (CImageFrame* p = ComposedFrame()) {
    // Source and target are the same rectangle, so the frame lands on the screen unscaled with its
    // corner at 0,0.
    const RECT rc = {0, 0, p->GetWidth(), p->GetHeight()};
    BlitFrameToScreenBuffers(p, rc, rc);
  }
}

void CMapHost::RedrawPlot(const CMapPlot& plot) {
  // The houses of the neighbouring plots reach into this plot's box, so
  // cleaning the box alone would cut them: the picture is composed again
  // (every house in plot order), then the box is shown.
  if (!RecomposeMapPicture(GetGameImageMgr(), &GetRezMgr(), GetMapMgr(), GetLevelMgr().GetTitle(), plot)) return;
  RepaintMapStrip(CMapView::GetRestoreBox(plot.m_nX, plot.m_nY));
}

void CMapHost::RepaintMapStrip(const RECT& rc) {
  if (CImageFrame* p = ComposedFrame()) BlitFrameToScreenBuffers(p, rc, rc);
}

bool CMapHost::SetGoalsLabel(const char* sUtf8, int nSize) {
  CImageMgr* pImages = GetGameImageMgr();
  CImageSet* pSet = pImages ? pImages->FindSet("GAME_GOALS_MINI") : nullptr;
  CImageFrame* p0 = pSet ? pSet->GetFrame(0) : nullptr;
  CImageFrame* p1 = pSet ? pSet->GetFrame(1) : nullptr;
  if (!p0 || !p1 || !sUtf8) return false;
  // Frame 0 serves as the uncut pattern. Its alpha goes into frame 1 before each cut, otherwise
  // the previous label would still show under the new one.
  CopyFrameAlpha(p1, p0, true, true);
  return CutGoalsLabel(p1, sUtf8, nSize);
}

// The plot number plays no part: loops are found by name, so two plots with the same job sound
// share one loop and the last volume set applies to both.
void CMapHost::SetLoopVolume(int /*nPlot*/, const char* sSound, int nPercent) {
  CDSndSound* s = LoadedSound(sSound);
  if (!s) return;
  const int nVolume = ScaleByEffectsVolume(nPercent);
  if (s->IsPlaying())
    s->SetVolume(nVolume);
  else if (g_bSoundOn)
    s->Play(nVolume, 0, 0, true);
}

void CMapHost::FadeLoop(int /*nPlot*/, const char* sSound, int nPercent, int nMs) {
  CDSndSound* s = LoadedSound(sSound);
  if (s && s->IsPlaying()) s->FadeTo(ScaleByEffectsVolume(nPercent), static_cast<DWORD>(nMs < 0 ? 0 : nMs), false);
}

void CMapHost::FadeOutLoop(const char* sSound, int nMs) {
  // Asks for a decoded sound only, since decoding one just to stop it would be wasted work.
  CDSndSound* s = LoadedSound(sSound, false);
  if (s && s->IsPlaying()) s->FadeTo(0, static_cast<DWORD>(nMs < 0 ? 0 : nMs), true);
}

bool CMapHost::CreateSprite(int32_t nId, int x, int y, int z, const char* sLogic) {
  CSpriteMgr* pMgr = EngineSprites();
  return pMgr && sLogic && pMgr->CreateSpriteByLogicName(nId, x, y, z, sLogic, 0) != nullptr;
}

int32_t CMapHost::CreatePlotSprite(CMapPlot& plot, int32_t nId, int x, int y, int z, const char* sLogic) {
  CSpriteMgr* pMgr = EngineSprites();
  CSprite* p = (pMgr && sLogic) ? pMgr->CreateSpriteByLogicName(nId, x, y, z, sLogic, 0) : nullptr;
  if (!p) return 0;
  SetSpritePlot(p, &plot);
  return p->m_nSerial;
}

void CMapHost::RemoveSpriteBySerial(int32_t nSerial) {
  if (nSerial && IsGameEngineValid()) ::RemoveSpriteBySerial(nSerial, false);
}

void CMapHost::RemoveSprites(int32_t nId) {
  if (IsGameEngineValid()) RemoveSpritesById(nId, false);
}

bool CMapHost::SpriteExists(int32_t nId) const { return IsGameEngineValid() && SpriteIdExists(nId); }

void CMapHost::RunSpriteLogicOnce(int32_t nId, uint32_t nWaitMs) {
  CSpriteMgr* pMgr = EngineSprites();
  CSprite* p = pMgr ? pMgr->FindSprite(nId) : nullptr;
  if (!p) return;
  RunSpriteLogic(p);
  // Written after the run so that it overrides whatever wait the logic set.
  p->m_Logic.m_nTimer = nWaitMs;
}

bool CMapHost::MayorSay(const char* sLine, int nDelayMs) { return sLine && GetMayor().Say(sLine, nDelayMs, false); }

bool CMapHost::IsMayorOnScreen() const { return GetMayor().m_bVisible; }

int CMapHost::GetLevelTime() const { return static_cast<int>(GetGameTime()); }

// Worked out in 64 bits, because seconds times 1000 passes the int range from about 2.1 million
// seconds. The result is held to 0..0x7fffffff: 120 s with 45000 ms run gives 75000, and with
// 130000 ms run gives 0 instead of -10000.
int GetLevelTimeLeftMs() {
  const long long nLeft =
      static_cast<long long>(GetLevelMgr().GetInfo().LevelTimeSecs) * 1000 - GetMapHost().GetLevelTime();
  return nLeft > 0 ? static_cast<int>(std::min<long long>(nLeft, 0x7fffffff)) : 0;
}

namespace {
CMapHost g_defaultHost;
CMapHost* g_pHost = &g_defaultHost;
}  // namespace

CMapHost& GetMapHost() { return *g_pHost; }

// The host is not owned or deleted here. Whoever installs one must keep it alive until another is
// set or null brings the default back.
void SetMapHost(CMapHost* pHost) { g_pHost = pHost ? pHost : &g_defaultHost; }

namespace {
CMapUpcalls g_noUpcalls;
CMapUpcalls* g_pUpcalls = &g_noUpcalls;
}  // namespace

CMapUpcalls& GetMapUpcalls() { return *g_pUpcalls; }
// Same contract as SetMapHost: the pointer is borrowed, and null puts the empty upcalls back.
void SetMapUpcalls(CMapUpcalls* pUpcalls) { g_pUpcalls = pUpcalls ? pUpcalls : &g_noUpcalls; }
