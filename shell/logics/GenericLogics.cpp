/*
 * Moves, fades, animates and blinks sprites in small steps: each logic is called again and again,
 * reads its state code, the game clock and the sprite's working variables, does what is due and
 * returns 1. Many take a time window in LOGIC_VAR_START and LOGIC_VAR_END, which the creator sets
 * or the first call fills in. Input, cursor and play state come from the current CLogicHost, which
 * also posts the commands some logics send at their end. Delete only sets a flag, so a logic may
 * still use its sprite afterwards in the same call.
 */
#include "shell/logics/GenericLogics.h"

#include <algorithm>

#include "platform/core/winapi.h"
#include "shell/gameutil/AppGlobals.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/gameutil/Ports.h"
#include "shell/logics/LogicKit.h"
#include "shell/logics/PlaySubState.h"
#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/Sprites/DrawList.h"
#include "zuv32/libs/Sprites/MotionPath.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {

CLogicHost g_defaultLogicHost;
POINT g_ptLogicCursor = {0, 0};
CLogicHost* g_pLogicHost = &g_defaultLogicHost;
// The initialiser is there for its side effect: it registers the door at start-up. The test
// compares pointers when asked, so it sees a host installed later.
[[maybe_unused]] const bool kLogicHostPort =
    RegisterPort("CLogicHost", "gameplay_play", [] { return g_pLogicHost != &g_defaultLogicHost; });

// Logic state codes of this file.
constexpr int32_t ST_STEP = 5;
constexpr int32_t ST_FADE_IN_UI = 10;
// This and ST_DELETE_LATER share the value 11: the menu button uses one and the hints the other,
// and no logic here uses both.
constexpr int32_t ST_FADE_OUT_UI = 11;
constexpr int32_t ST_DELETE_LATER = 11;
constexpr int32_t ST_RUN = 15;
constexpr int32_t ST_DELETING = 29;
constexpr int32_t ST_FADE_A = 20001;
constexpr int32_t ST_FADE_B = 20002;
constexpr int32_t ST_SHOWN = 20003;
constexpr int32_t ST_HIDDEN = 20004;
constexpr int32_t ST_FLYING = 90007;

// Working variables of the generic logics.
constexpr int V_AUX = 68, V_AUX2 = 69;
// The hints keep their end and the end of their first second, and where they were shown.
constexpr int V_HINT_END = 66, V_GRACE_END = 67, V_HINT_X = 5, V_HINT_Y = 6;

using logickit::Now;
using logickit::SetOpaque;
using logickit::SetTranslucency;
using logickit::State;
using logickit::V;

void NoCollide(CSprite* p) { p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS); }
void Delete(CSprite* p) { p->AddObjectFlags(OBJ_FLAG_DELETE); }
void Show(CSprite* p) { p->SetHidden(false); }
void Hide(CSprite* p) { p->SetHidden(true); }

// Translucency from a to b over the sprite's fade window [t0, t1].
void FadeBetween(CSprite* p, int32_t t0, int32_t t1, int a, int b) {
  // Here 255 is invisible and 0 opaque, so a fade-in runs from 255 to 0 and a fade-out from 0 to
  // 255.
  SetTranslucency(p, LerpClamped(t0, t1, a, b, Now()));
}

void PostIfCommand(CSprite* p) {
  // A command of 0 or less means that nothing is posted.
  if (V(p, LOGIC_VAR_COMMAND) > 0) GetLogicHost().PostCommand(V(p, LOGIC_VAR_COMMAND), V(p, LOGIC_VAR_COMMAND_ARG));
}

// Null without a player or with one of another kind; the callers below test for it.
CAniPlayer* AniPlayerOf(CSprite* p) { return dynamic_cast<CAniPlayer*>(p->m_pAniPlayer.get()); }
bool HasAni(CSprite* p) {
  CAniPlayer* a = AniPlayerOf(p);
  return a && a->GetAni();
}
// Only a bound animation can end.
bool AniEnded(CSprite* p) {
  CAniPlayer* a = AniPlayerOf(p);
  return a && a->GetAni() && a->IsStopped();
}
void StepAni(CSprite* p) {
  // A negative step counts as 0, because cast to DWORD it would become a huge one: -1 turns into
  // 4294967295.
  if (CAniPlayer* a = AniPlayerOf(p)) a->Update(static_cast<DWORD>(std::max(0, CSpriteMgr::GetTimeStep())));
}

int FirstFrame(CSprite* p) { return p->m_pImageSet ? p->m_pImageSet->GetFirstIndex() : 0; }
int LastFrame(CSprite* p) { return p->m_pImageSet ? p->m_pImageSet->GetLastIndex() : 0; }

CSpriteMgr* SpriteMgrOf(CSprite* p) {
  CEngineLinks* e = p->GetEngine();
  return e ? e->GetSpriteMgr() : nullptr;
}

// ---- Motion paths: when a path has run its course ----

bool PathEnded(CMotionPath* pPath, int32_t nNow) {
  // The game clock runs in milliseconds and is turned into seconds for the comparison: 3500
  // becomes 3.5.
  if (auto* b = dynamic_cast<CBallisticPath*>(pPath)) return nNow / 1000.0 - b->m_tEffStart > b->m_T;
  if (auto* k = dynamic_cast<CKeyframePath*>(pPath)) return k->IsFinished();
  // A bounce has ended when the index reaches the number of segments: with 3 segments, 0 to 2 are
  // still running and 3 is past the end. A path without segments doesn't end.
  if (auto* c = dynamic_cast<CBouncePath*>(pPath))
    return !c->GetSegments().empty() && c->GetSegmentAt(nNow) >= static_cast<int>(c->GetSegments().size());
  // Other kinds of path never count as ended, so a sprite on one flies on until it drops below the
  // floor.
  return false;
}

// ---- Pop-up hints ----

enum class HintStay { Plain, Static, Cursor, Party };

struct HintKind {
  HintStay stay;
  int32_t nEndMs;
  int32_t nFadeInMs;
  int32_t nFadeOutMs;
  int nShownTranslucency;  // where the fade-in ends
  int32_t nLingerMs;       // timer before the final delete; 0 deletes at once
};

// The end time counts from the first call and so takes in the fade-in: of these 16000 ms, 750 go
// to fading in, and a further 350 for fading out follow.
constexpr HintKind kPlainHint = {HintStay::Plain, 16000, 750, 350, 0, 0};
constexpr HintKind kStaticHint = {HintStay::Static, 12000, 250, 250, 0, 6000};
constexpr HintKind kCursorHint = {HintStay::Cursor, 16000, 750, 250, 48, 0};
constexpr HintKind kPartyHint = {HintStay::Party, 12000, 225, 225, 0, 500};

constexpr DWORD kAllInput = LOGIC_INPUT_LBUTTON | LOGIC_INPUT_RBUTTON | LOGIC_INPUT_KEY | LOGIC_INPUT_CONTROL_CLICK;
constexpr DWORD kClickInput = LOGIC_INPUT_LBUTTON | LOGIC_INPUT_CONTROL_CLICK;

bool HintStays(CSprite* p, const HintKind& k) {
  const CLogicHost& host = GetLogicHost();
  const int32_t now = Now();
  const int sub = host.GetPlaySubState();
  const DWORD input = host.GetInputFlags();
  const bool running = now < V(p, V_HINT_END);
  switch (k.stay) {
    case HintStay::Plain:
      if (sub != PLAYSUB_RUN || !running) return false;
      // During the first second after the fade-in, input doesn't dismiss the hint, so the click
      // that brought it up can't close it at once.
      return now < V(p, V_GRACE_END) || !(input & kAllInput);
    case HintStay::Static: {
      const POINT c = host.GetCursorPos();
      // Stays only while the cursor is near the sprite: the point tested lies 32 below the cursor,
      // with a margin of 16. For a sprite from y 100 to 150 that holds with the cursor between 52
      // and 134.
      return !(input & kClickInput) && sub == PLAYSUB_RUN && running && SpriteHitTest(p, c.x, c.y + 32, 16, 16);
    }
    case HintStay::Cursor: return sub == PLAYSUB_RUN && running && !(input & kAllInput);
    case HintStay::Party:
      // Unlike the other kinds, this one also stays through the intro and start sub-states.
      return (sub == PLAYSUB_RUN || sub == PLAYSUB_INTRO || sub == PLAYSUB_TUTORIALSTART || sub == PLAYSUB_STARTRUN) &&
             running && !(input & kClickInput);
  }
  return false;
}

// The current fade's window in V_AUX and V_AUX2.
int RunHint(CSprite* p, const HintKind& k) {
  const int32_t now = Now();
  if (k.stay == HintStay::Cursor) {
    const POINT c = GetLogicHost().GetCursorPos();
    // Follows the cursor in each state, fades included. It runs before the switch, so the first
    // call stores the cursor's place as the shown position.
    p->SetPosition(c.x, c.y - 32);
  }
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      // Hidden until ST_FADE_A has set the translucency; otherwise the picture could show in full
      // before its fade-in.
      Hide(p);
      NoCollide(p);
      V(p, V_HINT_END) = now + k.nEndMs;
      V(p, V_AUX) = now;
      V(p, V_AUX2) = now + k.nFadeInMs;
      V(p, V_HINT_X) = p->m_nX;
      V(p, V_HINT_Y) = p->m_nY;
      State(p) = ST_FADE_A;
      break;
    case ST_FADE_A:
      FadeBetween(p, V(p, V_AUX), V(p, V_AUX2), 255, k.nShownTranslucency);
      Show(p);
      if (now >= V(p, V_AUX2)) {
        // The cursor hint ends its fade-in at 48 and has to stay translucent, so only a fade down
        // to 0 is made opaque.
        if (k.nShownTranslucency == 0) SetOpaque(p);
        // The grace second starts when the fade-in ends, not when the hint is created.
        V(p, V_GRACE_END) = now + 1000;
        State(p) = ST_RUN;
      }
      break;
    case ST_RUN:
      if (!HintStays(p, k)) {
        V(p, V_AUX) = now;
        V(p, V_AUX2) = now + k.nFadeOutMs;
        State(p) = ST_FADE_B;
      }
      break;
    case ST_FADE_B:
      FadeBetween(p, V(p, V_AUX), V(p, V_AUX2), k.nShownTranslucency, 255);
      if (now >= V(p, V_AUX2)) {
        if (k.nLingerMs > 0) {
          // The sprite is already at 255, thus invisible, while it lingers: 6000 ms for the static
          // hint, 500 for the party hint.
          p->m_Logic.m_nTimer = static_cast<uint32_t>(k.nLingerMs);
          State(p) = ST_DELETE_LATER;
        } else {
          Delete(p);
        }
      }
      break;
    case ST_DELETE_LATER: Delete(p); break;
    default: break;
  }
  return 1;
}

// ---- Blinking by accumulated frame deltas ----

int RunAttention(CSprite* p, int32_t nHiddenMs, int32_t nShownMs, bool bStartShown) {
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      NoCollide(p);
      V(p, V_AUX) = 0;
      p->SetHidden(!bStartShown);
      State(p) = bStartShown ? ST_SHOWN : ST_HIDDEN;
      break;
    case ST_HIDDEN:
    case ST_SHOWN: {
      const bool hidden = State(p) == ST_HIDDEN;
      // Adds up frame deltas instead of comparing clock times, so the blink advances only by the
      // frames in which this logic runs.
      V(p, V_AUX) += static_cast<int32_t>(GetFrameDelta());
      if (V(p, V_AUX) >= (hidden ? nHiddenMs : nShownMs)) {
        // The surplus is dropped: 260 ms gathered against a limit of 250 starts the next phase at
        // 0, not at 10.
        V(p, V_AUX) = 0;
        p->SetHidden(!hidden);
        State(p) = hidden ? ST_SHOWN : ST_HIDDEN;
      }
      break;
    }
    default: break;
  }
  return 1;
}

// State 5 waits for the start; state 15 shows the sprite and fades it from a
// to b until the end. True when the fade has ended.
bool RunDelayedFade(CSprite* p, int a, int b) {
  const int32_t now = Now();
  // The second test reads the state again, so the call that reaches the start time also draws the
  // first step of the fade.
  if (State(p) == ST_STEP && now >= V(p, LOGIC_VAR_START)) State(p) = ST_RUN;
  if (State(p) != ST_RUN) return false;
  Show(p);
  FadeBetween(p, V(p, LOGIC_VAR_START), V(p, LOGIC_VAR_END), a, b);
  return now >= V(p, LOGIC_VAR_END);
}

// ---- Animation with a fade to invisible ----

int RunAniAlphaForward(CSprite* p, bool bCustomWindow) {
  const int32_t now = Now();
  if (State(p) == LOGIC_STATE_NEW) {
    Hide(p);
    NoCollide(p);
    if (!bCustomWindow) {
      // Gives 75 ms per frame: a set numbered 0 to 7 has 8 frames and fades over 600 ms. Without
      // an image set 4 frames are assumed, which makes 300 ms.
      const int frames = p->m_pImageSet ? LastFrame(p) - FirstFrame(p) + 1 : 4;
      V(p, LOGIC_VAR_START) = now;
      V(p, LOGIC_VAR_END) = now + 75 * frames;
    }
    State(p) = ST_RUN;
    return 1;
  }
  if (State(p) != ST_RUN) return 1;
  StepAni(p);
  // Whichever comes first removes the sprite: the end of its animation here or the end of the fade
  // below.
  if (AniEnded(p)) {
    Delete(p);
    return 1;
  }
  // Shown from the start of its fade.
  if (now >= V(p, LOGIC_VAR_START)) Show(p);
  FadeBetween(p, V(p, LOGIC_VAR_START), V(p, LOGIC_VAR_END), 0, 255);
  if (now >= V(p, LOGIC_VAR_END)) Delete(p);
  return 1;
}

}  // namespace

// The leading :: picks the global function; without it the method would call itself.
DWORD CLogicHost::GetGameTime() const { return ::GetGameTime(); }
POINT CLogicHost::GetCursorPos() const { return g_ptLogicCursor; }
void CLogicHost::PostCommand(int32_t nId, int32_t nArg) {
  // Posting queues the message, so the command is handled after the logic has returned, not in the
  // middle of a sprite's step.
  PostMessage(g_AppGlobals.mainWindow, WM_COMMAND, static_cast<WPARAM>(nId), static_cast<LPARAM>(nArg));
}

void SetLogicCursorPos(POINT pt) { g_ptLogicCursor = pt; }
// Null puts the default host back, so g_pLogicHost is never null and GetLogicHost may dereference
// it.
void SetLogicHost(CLogicHost* pHost) { g_pLogicHost = pHost ? pHost : &g_defaultLogicHost; }
CLogicHost& GetLogicHost() { return *g_pLogicHost; }

int DoNothing(CSprite*) { return 1; }

int DoNothingRemove(CSprite* p) {
  if (State(p) == LOGIC_STATE_NEW) {
    NoCollide(p);
    State(p) = ST_STEP;
  } else if (State(p) == ST_STEP && Now() >= V(p, LOGIC_VAR_START)) {
    Delete(p);
  }
  return 1;
}

int AniCycle(CSprite* p) {
  if (State(p) == LOGIC_STATE_NEW) {
    NoCollide(p);
    // An animation bound by the creator is kept; the default cycle is only for sprites without
    // one.
    if (!HasAni(p)) p->SetAni("GAME_CYCLE100", false);
    State(p) = ST_STEP;
  } else if (State(p) == ST_STEP) {
    StepAni(p);
  }
  return 1;
}

int AniCycleRemove(CSprite* p) {
  if (State(p) == LOGIC_STATE_NEW) {
    if (!HasAni(p)) p->SetAni("GAME_CYCLE100", false);
    State(p) = ST_STEP;
  } else if (State(p) == ST_STEP) {
    // Cleared on each step, so even a flag set elsewhere in the meantime doesn't keep the sprite
    // out of collisions.
    p->ClearObjectFlags(OBJ_FLAG_NO_COLLISIONS);
    StepAni(p);
    // A LOGIC_VAR_START of 0 means no time limit; then only the end of the animation removes the
    // sprite.
    if ((V(p, LOGIC_VAR_START) != 0 && Now() >= V(p, LOGIC_VAR_START)) || AniEnded(p)) Delete(p);
  }
  return 1;
}

int AlphaCycle(CSprite* p) {
  const int32_t now = Now();
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      p->m_dwDrawFlags |= DRAW_FLAG_TRANSLUCENT;
      NoCollide(p);
      V(p, V_AUX) = 750;
      V(p, LOGIC_VAR_START) = now;
      V(p, LOGIC_VAR_END) = now + 750;
      State(p) = ST_FADE_B;
      // Falls through so that the first call already sets the translucency for the start of the
      // fade-out.
      [[fallthrough]];
    case ST_FADE_B:
    case ST_FADE_A: {
      // ST_FADE_B fades out, ST_FADE_A back in; each leg lasts V_AUX.
      const bool out = State(p) == ST_FADE_B;
      const int v = LerpClamped(V(p, LOGIC_VAR_START), V(p, LOGIC_VAR_END), 0, 255, now);
      // The way back mirrors the way out: 300 ms into a leg of 750, v is 102, which gives 102
      // fading out and 153 fading in.
      SetTranslucency(p, out ? v : 255 - v);
      if (now > V(p, LOGIC_VAR_END)) {
        V(p, LOGIC_VAR_START) = now;
        V(p, LOGIC_VAR_END) = now + V(p, V_AUX);
        State(p) = out ? ST_FADE_A : ST_FADE_B;
      }
      break;
    }
    default: break;
  }
  return 1;
}

int FlyingObjectLogic(CSprite* p) {
  // The sprite owns this path. Its address is kept in the first user slot, and without one the
  // logic does nothing.
  auto* path = reinterpret_cast<CMotionPath*>(p->m_Logic.m_aUser[0]);
  if (!path) return 1;
  // Has to come before the other states: this is the last call before the sprite goes, and the
  // only place where the path is freed.
  if (State(p) == ST_DELETING) {
    delete path;
    p->m_Logic.m_aUser[0] = 0;
    return 1;
  }
  const int32_t now = Now();
  if (State(p) == LOGIC_STATE_NEW) {
    V(p, V_AUX2) = 0;
    // Asks for the call in state ST_DELETING; without it the path would never be freed.
    p->AddObjectFlags(OBJ_FLAG_CALL_ON_DELETE);
    State(p) = ST_FLYING;
    return 1;
  }
  if (State(p) != ST_FLYING) return 1;
  if (p->m_pImageSet && (V(p, LOGIC_VAR_FRAMES_BACK) == 1 || V(p, LOGIC_VAR_FRAMES_FORWARD) == 1)) {
    // Backwards wins when both flags are 1. The index runs through the set once over the sprite's
    // time window.
    const bool back = V(p, LOGIC_VAR_FRAMES_BACK) == 1;
    const int idx = LerpClamped(V(p, LOGIC_VAR_START), V(p, LOGIC_VAR_END), back ? LastFrame(p) : FirstFrame(p),
                                back ? FirstFrame(p) : LastFrame(p), now);
    p->SetImageFromSet(p->m_pImageSet, idx);
  }
  int x = p->m_nX, y = p->m_nY;
  path->GetPos(now, x, y);
  // At the end of the path the sprite keeps its last position and its command is posted; a sprite
  // that drops below the floor further down goes without posting.
  if (PathEnded(path, now)) {
    Delete(p);
    PostIfCommand(p);
    return 1;
  }
  p->SetPosition(x, y);
  if (y > kFlyingObjectFloorY) {
    Delete(p);
    return 1;
  }
  // V_AUX2 holds the countdown between trail sprites and was set to 0 in the first call.
  if (V(p, LOGIC_VAR_TRAIL) == 1 && TickCountdown(V(p, V_AUX2), 25)) {
    CSpriteMgr* mgr = SpriteMgrOf(p);
    CSprite* trail =
        mgr ? mgr->CreateSpriteByLogicName(kDecorationSpriteId, x, y, p->m_nZ - 1, "AlphaTrailLogic", 0) : nullptr;
    if (trail) {
      trail->SetImageFromSet(p->m_pImageSet, p->m_nFrameIndex);
      // AlphaTrailLogic only fills in times that are 0, so this window of 300 ms takes the place
      // of its own 250.
      V(trail, LOGIC_VAR_START) = now;
      V(trail, LOGIC_VAR_END) = now + 300;
    }
  }
  return 1;
}

int DirectFlyingObjectLogic(CSprite* p) {
  const int32_t now = Now();
  // No return here: unlike FlyingObjectLogic, the first call already places the sprite.
  if (State(p) == LOGIC_STATE_NEW) State(p) = ST_FLYING;
  const int32_t t0 = V(p, LOGIC_VAR_START), t1 = V(p, LOGIC_VAR_END);
  // A straight line over the time window: from x 0 at 1000 to x 200 at 2000, the sprite is at 100
  // at time 1500.
  p->SetPosition(LerpClamped(t0, t1, V(p, LOGIC_VAR_X1), V(p, LOGIC_VAR_X2), now),
                 LerpClamped(t0, t1, V(p, LOGIC_VAR_Y1), V(p, LOGIC_VAR_Y2), now));
  // The values run from 0 to 255, so with this variable set the sprite goes from opaque to
  // invisible on its way.
  if (V(p, LOGIC_VAR_FADE_IN)) FadeBetween(p, t0, t1, 0, 255);
  if (V(p, LOGIC_VAR_FRAMES) && p->m_pImageSet)
    p->SetImageFromSet(p->m_pImageSet, LerpClamped(t0, t1, FirstFrame(p), LastFrame(p), now));
  if (now >= t1) {
    p->SetPosition(V(p, LOGIC_VAR_X2), V(p, LOGIC_VAR_Y2));
    Delete(p);
    PostIfCommand(p);
  }
  return 1;
}

int PopupHintLogic(CSprite* p) { return RunHint(p, kPlainHint); }
int PopupStaticHintLogic(CSprite* p) { return RunHint(p, kStaticHint); }
int PopupCursorHintLogic(CSprite* p) { return RunHint(p, kCursorHint); }
int PopupPartyHintLogic(CSprite* p) { return RunHint(p, kPartyHint); }

int AniAlphaForwardLogic(CSprite* p) { return RunAniAlphaForward(p, false); }
int AniAlphaForwardCustomLogic(CSprite* p) { return RunAniAlphaForward(p, true); }

int FadeInOutSignLogic(CSprite* p) {
  const int32_t now = Now();
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      Hide(p);
      NoCollide(p);
      // Keeps the length of the window, because the fade-out writes new times over it: a sign that
      // fades in from 1000 to 1500 also takes 500 ms to fade out.
      V(p, V_AUX) = V(p, LOGIC_VAR_END) - V(p, LOGIC_VAR_START);
      State(p) = ST_FADE_A;
      break;
    case ST_FADE_A:
      if (now < V(p, LOGIC_VAR_START)) break;
      Show(p);
      FadeBetween(p, V(p, LOGIC_VAR_START), V(p, LOGIC_VAR_END), 255, 0);
      if (now >= V(p, LOGIC_VAR_END)) {
        SetOpaque(p);
        State(p) = ST_RUN;
      }
      break;
    case ST_RUN:
      // The sign has no time limit; it stays until a mouse button or key arrives. A control click
      // alone doesn't dismiss it.
      if (GetLogicHost().GetInputFlags() & (LOGIC_INPUT_LBUTTON | LOGIC_INPUT_RBUTTON | LOGIC_INPUT_KEY)) {
        V(p, LOGIC_VAR_START) = now;
        V(p, LOGIC_VAR_END) = now + V(p, V_AUX);
        State(p) = ST_FADE_B;
      }
      break;
    case ST_FADE_B:
      FadeBetween(p, V(p, LOGIC_VAR_START), V(p, LOGIC_VAR_END), 0, 255);
      if (now >= V(p, LOGIC_VAR_END)) Delete(p);
      break;
    default: break;
  }
  return 1;
}

// Starts hidden and shows for 250 ms of each second; the next one starts shown and hides for 250
// ms after every 1250.
int AttentionFlashLogic(CSprite* p) { return RunAttention(p, 750, 250, false); }
int AttentionContinueFlashLogic(CSprite* p) { return RunAttention(p, 250, 1250, true); }

int FlashLogic(CSprite* p) {
  if (State(p) == LOGIC_STATE_NEW) {
    NoCollide(p);
    Show(p);
    // The blinking itself is left to the draw flags, so later calls have nothing to do.
    p->m_dwDrawFlags |= DRAW_FLAG_BLINK | DRAW_FLAG_BLINK_HALF_HIDDEN;
    State(p) = ST_STEP;
  }
  return 1;
}

int TileFadeInLogic(CSprite* p) {
  const int32_t now = Now();
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      Hide(p);
      NoCollide(p);
      // If either time is missing both are replaced, so a start given without an end is lost.
      // AlphaTrailLogic fills in each one separately.
      if (!V(p, LOGIC_VAR_START) || !V(p, LOGIC_VAR_END)) {
        V(p, LOGIC_VAR_START) = now;
        V(p, LOGIC_VAR_END) = now + 750;
      }
      State(p) = ST_STEP;
      break;
    default:
      if (RunDelayedFade(p, 255, 0)) {
        CEngineLinks* e = p->GetEngine();
        CDrawListMgr* list = e ? e->GetDrawListMgr() : nullptr;
        // Hands the finished picture to the draw list at the same place, so that it can stay there
        // when the sprite goes. This needs the sprite's frame and so comes before Delete.
        if (list && p->m_pFrame) list->AddImage(p->m_nX, p->m_nY, p->m_pFrame, 0);
        Delete(p);
      }
      break;
  }
  return 1;
}

int GenericQorFuncBaseTXYLogic(CSprite* p) {
  auto* fn = reinterpret_cast<CQorFuncBaseTXY*>(p->m_Logic.m_aUser[0]);
  if (State(p) == ST_DELETING) {
    // Bit 0 of the flags says that the sprite owns the function object; without it the creator has
    // to free it. The slot is cleared in both cases.
    if (fn && (V(p, LOGIC_VAR_FLAGS) & 1)) delete fn;
    p->m_Logic.m_aUser[0] = 0;
    return 1;
  }
  if (State(p) == LOGIC_STATE_NEW) {
    p->AddObjectFlags(OBJ_FLAG_CALL_ON_DELETE);
    State(p) = ST_FLYING;
    return 1;
  }
  if (State(p) != ST_FLYING) return 1;
  const int32_t now = Now();
  // LOGIC_VAR_START is the time at which the movement ends. Without a function the sprite is
  // deleted and its command posted on the second call.
  if (fn && now < V(p, LOGIC_VAR_START)) {
    int x = p->m_nX, y = p->m_nY;
    fn->GetXY(now, x, y);
    p->SetPosition(x, y);
    return 1;
  }
  Delete(p);
  PostIfCommand(p);
  return 1;
}

int AlphaTrailLogic(CSprite* p) {
  const int32_t now = Now();
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      NoCollide(p);
      if (!V(p, LOGIC_VAR_START)) V(p, LOGIC_VAR_START) = now;
      if (!V(p, LOGIC_VAR_END)) V(p, LOGIC_VAR_END) = now + 250;
      State(p) = ST_STEP;
      break;
    default:
      // True only once the end time is reached; before the start time this call changes nothing.
      if (RunDelayedFade(p, 0, 255)) Delete(p);
      break;
  }
  return 1;
}

int MenuButtonLogic(CSprite* p) {
  auto* control = reinterpret_cast<CQorGuiControl*>(p->m_Logic.m_aUser[0]);
  // The control is borrowed and never freed here, and it isn't touched once the sprite is on its
  // way out.
  if (State(p) == ST_DELETING || p->HasObjectFlags(OBJ_FLAG_DELETE) || !control) return 1;
  const CLogicHost& host = GetLogicHost();
  const int32_t now = Now();
  switch (State(p)) {
    case LOGIC_STATE_NEW: State(p) = ST_RUN; break;
    case ST_RUN:
      if (host.IsTalkingPersonActive(0) || host.IsTalkingPersonActive(1)) {
        control->ClearFlags(QORGUI_SPRITE_DISAPPEAR);
        // The fade starts 250 ms from now, in step with the timer set below, and lasts 900 - 250 =
        // 650 ms, as long as the fade-in.
        V(p, LOGIC_VAR_START) = now + 250;
        V(p, LOGIC_VAR_END) = now + 900;
        p->m_Logic.m_nTimer = 250;
        State(p) = ST_FADE_OUT_UI;
      }
      break;
    case ST_FADE_OUT_UI:
      if (now < V(p, LOGIC_VAR_END)) {
        FadeBetween(p, V(p, LOGIC_VAR_START), V(p, LOGIC_VAR_END), 0, 255);
        Show(p);
      } else {
        Hide(p);
        State(p) = ST_STEP;
      }
      break;
    case ST_STEP:
      if (!host.IsTalkingPersonActive(1)) {
        control->ClearFlags(QORGUI_SPRITE_APPEAR);
        // Stays hidden until the next call has set the translucency for the fade-in.
        Hide(p);
        V(p, LOGIC_VAR_START) = now;
        V(p, LOGIC_VAR_END) = now + 650;
        State(p) = ST_FADE_IN_UI;
      }
      break;
    case ST_FADE_IN_UI:
      if (now < V(p, LOGIC_VAR_END)) {
        FadeBetween(p, V(p, LOGIC_VAR_START), V(p, LOGIC_VAR_END), 255, 0);
        Show(p);
      } else {
        // The last fade step may have stopped short of 0, so the flag is cleared to draw the
        // button fully opaque again.
        p->m_dwDrawFlags &= ~DRAW_FLAG_TRANSLUCENT;
        State(p) = ST_RUN;
      }
      break;
    default: break;
  }
  return 1;
}
