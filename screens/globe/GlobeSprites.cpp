/*
 * Makes the sprites for city names, gifts and the award, and scatters sparkles around gifts and
 * the award. The Show functions that make a sprite name the logic that will run it, store the
 * variables that logic needs, and return null when the city is unknown or the sprite cannot be
 * made. Sparkles are created together with staggered timers and stay hidden until
 * ShowStartedGlobeSparkles, which the screen calls each frame, finds that their logic has begun.
 */
#include "screens/globe/GlobeSprites.h"

#include "screens/globe/GlobeCities.h"
#include "screens/globe/GlobeLogics.h"
#include "shell/logics/GenericLogics.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {

constexpr int kAwardX = 512, kAwardY = 384;
// Marks the globe's waiting sparkles.
constexpr uintptr_t kSparkleTag = 0x5e1f;

// Sparkles around a point, the first after nDelayMs, each next one a random
// step later.
void AddSparkles(CSpriteMgr& mgr, int n, int x, int y, int z, int dx, int dy, int nDelayMs, int nStepMin,
                 int nStepMax) {
  int nDelay = nDelayMs;
  for (int i = 0; i < n; ++i) {
    const int sx = x + RandomInt(-dx, dx);
    const int sy = y + RandomInt(-dy, dy);
    CSprite* p = mgr.CreateSpriteByLogicName(kDecorationSpriteId, sx, sy, z, "AniCycleRemove", 0);
    if (p) {
      p->SetImageSet("GAME_PARTICLES_SPARKLE");
      p->SetAni("GAME_FORWARD125", false);
      p->SetHidden(true);
      p->m_Logic.m_aUser[1] = kSparkleTag;
      p->m_Logic.m_nTimer = static_cast<uint32_t>(nDelay > 0 ? nDelay : 0);
    }
    // The delay grows even when a sprite could not be made. For a gift's 35 sparkles with steps of
    // 50 to 100 ms, the last one starts 1700 to 3400 ms after the first.
    nDelay += RandomInt(nStepMin, nStepMax);
  }
}

}  // namespace

int ShowStartedGlobeSparkles(CSpriteMgr& mgr) {
  int n = 0;
  for (CSprite* p : mgr.GetList()) {
    if (p->m_Logic.m_aUser[1] != kSparkleTag || p->m_Logic.m_nState == LOGIC_STATE_NEW) continue;
    // Clearing the tag makes a sparkle count once and leaves its visibility to its own logic from
    // then on.
    p->m_Logic.m_aUser[1] = 0;
    p->SetHidden(false);
    ++n;
  }
  return n;
}

CSprite* ShowGlobeCityName(CSpriteMgr& mgr, int nCity) {
  const CGlobeCity* pCity = GetGlobeCities().GetCity(nCity);
  if (!pCity) return nullptr;
  CSprite* p = mgr.CreateSpriteByLogicName(kDecorationSpriteId, pCity->m_ptName.x, pCity->m_ptName.y, 1,
                                           "GlobeCityNameIntroLogic", 0);
  if (p) {
    // The variables must be in place before the logic's first run, which looks up the city and
    // deletes the sprite if there is none.
    p->m_Logic.m_anVars[kGlobeVarCity] = nCity;
    p->m_Logic.m_anVars[kGlobeVarDelayMs] = kGlobeNameDelayMs;
  }
  return p;
}

CSprite* ShowGlobeGiftPicture(CSpriteMgr& mgr, int nCity) {
  POINT pt;
  if (!GetGlobeGiftPoint(nCity, &pt)) return nullptr;
  CSprite* p = mgr.CreateSpriteByLogicName(kDecorationSpriteId, pt.x, pt.y, 3, "DoNothing", 0);
  if (p) p->SetImage("GLOBE_GIFTS", nCity);
  return p;
}

CSprite* ShowGlobeGiftWithSparkles(CSpriteMgr& mgr, int nCity, int nDelayMs) {
  POINT pt;
  if (!GetGlobeGiftPoint(nCity, &pt)) return nullptr;
  CSprite* p = mgr.CreateSpriteByLogicName(kDecorationSpriteId, pt.x, pt.y, 3, "GlobeGiftLogic", 0);
  if (!p) return nullptr;
  p->SetImage("GLOBE_GIFTS", nCity);
  // Hidden already here, so the gift does not flash up before the logic's first run starts its
  // delay.
  p->SetHidden(true);
  p->m_Logic.m_anVars[kGlobeVarCity] = nCity;
  p->m_Logic.m_anVars[kGlobeVarDelayMs] = nDelayMs;
  AddSparkles(mgr, kGlobeGiftSparkles, pt.x, pt.y, 1890, 75, 75, nDelayMs, 50, 100);
  return p;
}

CSprite* ShowGlobeAward(CSpriteMgr& mgr, bool bPerfect) {
  CSprite* p = mgr.CreateSpriteByLogicName(kGlobeAwardSpriteId, kAwardX, kAwardY, 9990, "GlobeAwardLogic", 0);
  if (!p) return nullptr;
  p->SetImage("GLOBE_AWARDS", bPerfect ? 2 : 1);
  p->SetHidden(true);
  AddSparkles(mgr, kGlobeAwardSparkles, kAwardX, kAwardY, 9999, 163, 232, 1000, 35, 80);
  return p;
}
