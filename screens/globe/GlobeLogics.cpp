/*
 * Animates the globe's sprites: the glow on the selected level, city names and gifts that fade in,
 * the award and the drifting clouds. A logic is called again and again for its sprite and keeps
 * its progress in that sprite's state and variables, so one function can serve several sprites.
 * Names and gifts start hidden, wait for the delay their maker stored, then fade in. The glow and
 * the names follow the shared city list; the award reads the shared frame input and writes back
 * whether it is shown.
 */
#include "screens/globe/GlobeLogics.h"

#include <algorithm>

#include "screens/globe/GlobeCities.h"
#include "shell/cues/SoundCues.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/GenericLogics.h"
#include "shell/logics/LogicKit.h"
#include "shell/logics/Logics.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

constexpr int kFadeInMs = 750;
constexpr int kAwardFadeOutMs = 500;
constexpr int kAwardShowMs = 10000;
constexpr int kCloudRightEdge = 1524;
constexpr int kCloudRestartX = -500;
constexpr int kCloudMsPerFrame = 25;

// Logic states.
constexpr int32_t ST_WAIT = 1;
constexpr int32_t ST_FADE_IN = 2;
constexpr int32_t ST_SHOWN = 3;
constexpr int32_t ST_FADE_OUT = 4;

// Variables past the globe's own.
constexpr int V_T0 = 10;

using logickit::Now;
using logickit::SetTranslucency;
using logickit::State;
using logickit::V;

// Fades from a to b over [t0, t0 + ms]; true once the fade has run its course.
bool Fade(CSprite* p, int ms, int a, int b) {
  // 255 is invisible and 0 opaque, so a fade-in runs from 255 to 0; 375 ms into a 750 ms fade it
  // is near 127.
  const int32_t t0 = V(p, V_T0);
  SetTranslucency(p, LerpClamped(t0, t0 + ms, a, b, Now()));
  return Now() >= t0 + ms;
}

void StartFade(CSprite* p, int32_t nState) {
  State(p) = nState;
  V(p, V_T0) = Now();
  SetTranslucency(p, 255);
  p->SetHidden(false);
}

const CUser& User() { return GetUserList().GetCurrentUser(); }

// Hidden, fully translucent, waiting for its start delay.
void BeginDelayed(CSprite* p) {
  p->SetHidden(true);
  SetTranslucency(p, 255);
  // The slot first holds the end of the delay; StartFade later overwrites it with the start of the
  // fade. A negative delay counts as 0.
  V(p, V_T0) = Now() + std::max(0, V(p, kGlobeVarDelayMs));
  State(p) = ST_WAIT;
}

bool DelayPassed(CSprite* p) { return Now() >= V(p, V_T0); }

}  // namespace

int GlobeButtonGlowLogic(CSprite* p) {
  if (!p) return 1;
  if (State(p) == LOGIC_STATE_NEW) {
    p->SetHidden(true);
    p->SetAni("GAME_CYCLE100", false);
    State(p) = ST_SHOWN;
    return 1;
  }
  const CGlobeCityList& cities = GetGlobeCities();
  const int nLevel = cities.m_nSelectedLevel;
  POINT pt;
  if (!cities.GetLevelPoint(nLevel, &pt)) {
    p->SetHidden(true);
    return 1;
  }
  p->SetPosition(pt.x, pt.y);
  const bool bPerfect = User().IsLevelPerfect(nLevel);
  const char* sSet = bPerfect ? "GLOBE_GLOW_PERFECT" : "GLOBE_GLOW_NORMAL";
  // Slot 11 remembers the set in use, 1 for normal and 2 for perfect, so the set changes when the
  // selection moves between the two kinds and is otherwise left alone.
  if (!p->m_pImageSet || V(p, V_T0 + 1) != (bPerfect ? 2 : 1)) {
    p->SetImageSet(sSet);
    V(p, V_T0 + 1) = bPerfect ? 2 : 1;
  }
  // A negative time step is cut to 0, since cast to a DWORD it would become a huge one.
  if (auto* a = dynamic_cast<CAniPlayer*>(p->m_pAniPlayer.get()))
    a->Update(static_cast<DWORD>(std::max(0, CSpriteMgr::GetTimeStep())));
  p->SetHidden(false);
  return 1;
}

int GlobeCityNameIntroLogic(CSprite* p) {
  if (!p) return 1;
  const CGlobeCity* pCity = GetGlobeCities().GetCity(V(p, kGlobeVarCity));
  if (!pCity) {
    p->AddObjectFlags(OBJ_FLAG_DELETE);
    return 1;
  }
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      p->SetImage("GLOBE_CITIES_NAMES", pCity->m_nCity);
      BeginDelayed(p);
      break;
    case ST_WAIT:
      if (DelayPassed(p)) {
        StartFade(p, ST_FADE_IN);
        PlaySoundGlobeCityNameAppear();
      }
      break;
    case ST_FADE_IN:
      if (Fade(p, kFadeInMs, 255, 0)) State(p) = ST_SHOWN;
      break;
    default:
      // The sprite stands in for the name during the reveal; afterwards DrawGlobe puts the name
      // into the background. With a 750 ms delay and a 750 ms fade it is complete well before the
      // first button at 3500 ms.
      if (!pCity->m_bRevealing) p->AddObjectFlags(OBJ_FLAG_DELETE);
      break;
  }
  return 1;
}

int GlobeGiftLogic(CSprite* p) {
  if (!p) return 1;
  switch (State(p)) {
    case LOGIC_STATE_NEW: BeginDelayed(p); break;
    case ST_WAIT:
      if (DelayPassed(p)) {
        StartFade(p, ST_FADE_IN);
        PlaySoundGlobeGiftAppear();
      }
      break;
    case ST_FADE_IN:
      if (Fade(p, kFadeInMs, 255, 0)) State(p) = ST_SHOWN;
      break;
    default: break;
  }
  return 1;
}

// bAwardShown goes up on the first run and down when the fade-out ends. In between the guide's
// last line waits and CGlobeState::OnLButtonDown passes no click to the buttons, so a new way to
// end the award must clear the flag too.
int GlobeAwardLogic(CSprite* p) {
  if (!p) return 1;
  GlobeFrameInput& in = GetGlobeFrameInput();
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      p->SetHidden(true);
      StartFade(p, ST_FADE_IN);
      PlaySoundGlobeAwardAppear();
      in.bAwardShown = true;
      break;
    case ST_FADE_IN:
      if (Fade(p, kFadeInMs, 255, 0)) {
        State(p) = ST_SHOWN;
        V(p, V_T0) = Now();
      }
      break;
    case ST_SHOWN: {
      const bool bHit = in.bPressed && SpriteHitTest(p, in.ptPress.x, in.ptPress.y, 0, 0);
      if (bHit || !in.bGuideTalking || Now() - V(p, V_T0) >= kAwardShowMs) {
        State(p) = ST_FADE_OUT;
        V(p, V_T0) = Now();
      }
      break;
    }
    case ST_FADE_OUT:
      if (Fade(p, kAwardFadeOutMs, 0, 255)) {
        in.bAwardShown = false;
        p->AddObjectFlags(OBJ_FLAG_DELETE);
      }
      break;
    default: break;
  }
  return 1;
}

int GlobeCloudLogic(CSprite* p) {
  if (!p) return 1;
  int x = p->m_nX + 1;
  // From 1524 the next step would be 1525, so the cloud starts over at -500.
  if (x > kCloudRightEdge) x = kCloudRestartX;
  p->SetPosition(x, p->m_nY);
  // Frame index 1 sets 25 ms and index 3 sets 75 ms, so clouds with higher frames drift more
  // slowly.
  p->m_Logic.m_nTimer = static_cast<uint32_t>(std::max(0, p->m_nFrameIndex) * kCloudMsPerFrame);
  return 1;
}

bool AddGlobeLogics(CLogicMgr& logics) {
  static constexpr struct {
    const char* sName;
    SpriteLogicFn pfn;
  } kNames[] = {
      {"GlobeButtonGlowLogic", GlobeButtonGlowLogic},
      {"GlobeCityNameIntroLogic", GlobeCityNameIntroLogic},
      {"GlobeGiftLogic", GlobeGiftLogic},
      {"GlobeAwardLogic", GlobeAwardLogic},
      {"GlobeCloudLogic", GlobeCloudLogic},
      {"TitleCloudLogic", GlobeCloudLogic},
  };
  bool ok = true;
  // The call stands before "&& ok", so one failure does not keep the later names from being
  // registered.
  for (const auto& n : kNames) ok = logics.RegisterLogic(n.pfn, n.sName, 0) != nullptr && ok;
  return ok;
}

void InstallGlobe() { AddLogicSet(AddGlobeLogics); }
