/*
 * Reaches into the game engine for map models: sprites are created, tied to a plot and removed by
 * id or serial, and looping sounds are found by name and then played or faded. The shared g_nQuiet
 * count gates it all: above zero, the two lookup helpers return null and the removals do nothing,
 * so callers need no check of their own.
 */
#include "gameplay/map/MapEngine.h"

#include "gameplay/map/HouseLogics.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/GenericLogics.h"
#include "zuv32/libs/DSndMgr/DSndMgr.h"
#include "zuv32/libs/EngineBase/EngineObject.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

namespace {
// A depth, not a flag: with two nested scopes the inner one's end leaves 1, and the engine stays
// untouched until the outer one ends too.
int g_nQuiet = 0;

CSpriteMgr* EngineSprites() {
  CEngineLinks* e = GetGameEngine();
  return (e && !g_nQuiet) ? e->GetSpriteMgr() : nullptr;
}

// bDecode false: only a sound decoded already (one never decoded is not playing).
CDSndSound* LoadedSound(const char* sName, bool bDecode = true) {
  CSoundMgr* pMgr = g_nQuiet ? nullptr : GetCueSoundMgr();
  CSoundItem* pItem = (pMgr && sName) ? pMgr->FindSound(sName) : nullptr;
  if (!pItem) return nullptr;
  return bDecode ? pItem->GetSound() : pItem->GetLoadedSound();
}
}  // namespace

CQuietModelScope::CQuietModelScope() { ++g_nQuiet; }
CQuietModelScope::~CQuietModelScope() { --g_nQuiet; }
bool IsModelQuiet() { return g_nQuiet > 0; }

// Can be called repeatedly: a playing loop just gets the new volume and is not restarted. With
// sound off nothing is started.
void SetLoopSoundVolume(const char* sSound, int nPercent) {
  CDSndSound* s = LoadedSound(sSound);
  if (!s) return;
  const int nVolume = ScaleByEffectsVolume(nPercent);
  if (s->IsPlaying())
    s->SetVolume(nVolume);
  else if (g_bSoundOn)
    s->Play(nVolume, 0, 0, true);
}

void FadeLoopSound(const char* sSound, int nPercent, int nMs) {
  CDSndSound* s = LoadedSound(sSound);
  if (s && s->IsPlaying()) s->FadeTo(ScaleByEffectsVolume(nPercent), static_cast<DWORD>(nMs < 0 ? 0 : nMs), false);
}

void FadeOutLoopSound(const char* sSound, int nMs) {
  CDSndSound* s = LoadedSound(sSound, false);
  if (s && s->IsPlaying()) s->FadeTo(0, static_cast<DWORD>(nMs < 0 ? 0 : nMs), true);
}

bool MakeLogicSprite(int32_t nId, int x, int y, int z, const char* sLogic) {
  CSpriteMgr* pMgr = EngineSprites();
  return pMgr && sLogic && pMgr->CreateSpriteByLogicName(nId, x, y, z, sLogic, 0) != nullptr;
}

// The sprite keeps the address of the plot, so the plot must stay in place while the sprite lives.
int32_t MakePlotSprite(CMapPlot& plot, int32_t nId, int x, int y, int z, const char* sLogic) {
  CSpriteMgr* pMgr = EngineSprites();
  CSprite* p = (pMgr && sLogic) ? pMgr->CreateSpriteByLogicName(nId, x, y, z, sLogic, 0) : nullptr;
  if (!p) return 0;
  SetSpritePlot(p, &plot);
  return p->m_nSerial;
}

void RemovePlotSprite(int32_t nSerial) {
  if (nSerial && !g_nQuiet && IsGameEngineValid()) ::RemoveSpriteBySerial(nSerial, false);
}

void RemoveLogicSprites(int32_t nId) {
  if (!g_nQuiet && IsGameEngineValid()) RemoveSpritesById(nId, false);
}

void RunSpriteLogicNow(int32_t nId, uint32_t nWaitMs) {
  CSpriteMgr* pMgr = EngineSprites();
  CSprite* p = pMgr ? pMgr->FindSprite(nId) : nullptr;
  if (!p) return;
  RunSpriteLogic(p);
  // Set after the run, so it replaces any wait the logic chose itself.
  p->m_Logic.m_nTimer = nWaitMs;
}
