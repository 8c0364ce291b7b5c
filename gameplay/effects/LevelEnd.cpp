/*
 * Runs the level-end sprites as state machines: each logic switches on the state stored in its
 * sprite and often falls through, so that a new state acts within the same call. The sign spawns
 * the stars and the rating row. The row writes the rating under the cursor to a shared global that
 * the sign reads when it is dismissed, and a second global tells the stars to stop. Sprite ids
 * such as 602, 603 and 901 let one logic find or remove the sprites of another.
 */
#include "gameplay/effects/LevelEnd.h"

#include <algorithm>

#include "gameplay/effects/ScreenEffects.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/GenericLogics.h"
#include "shell/logics/PlaySubState.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Sprites/DrawObject.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Util/QorUtil.h"

using namespace fx;

namespace {

int g_nRating = 0;
bool g_bStarsStop = false;

// Slots among the sprite's variables. Slot 70 belongs to kLevelEndWaitUntilVar in the header, so
// it must stay free here.
constexpr int V_T0 = 66, V_T1 = 67, V_Y0 = 68, V_FLAG = 69, V_AUX = 71;
// A star flies from (x0, y0) to (x1, y1).
constexpr int V_STAR_X0 = 0, V_STAR_Y0 = 1, V_STAR_X1 = 2, V_STAR_Y1 = 3;
constexpr int kSignX = 650, kSignStartY = 1368, kSignY = 447;

// Sign states.
constexpr int32_t ST_SIGN_BEGIN = 8010, ST_SIGN_SLIDE_IN = 8011, ST_SIGN_WAIT = 8012, ST_SIGN_DISMISS = 8013,
                  ST_SIGN_SLIDE_OUT = 8014, ST_SIGN_FADING = 8015;
constexpr int32_t ST_RATING = 8020;
constexpr int32_t ST_BONUS_WAIT = 8030, ST_BONUS_ZOOM = 8031, ST_BONUS_DONE = 8032;
constexpr int32_t ST_STAR_PENDING = 8040, ST_STAR_FLY = 8041, ST_STAR_RESTART = 8042;
constexpr int32_t ST_SERVER_FADE_IN = 8110, ST_SERVER_WAIT = 8111, ST_SERVER_FADING = 8112;

// Both ways out, the slide and the fade, end here, so whoever waits for the command hears of
// either.
void EndSign(CSprite* p) {
  GetLogicHost().PostCommand(kCmdLevelEndSignDone, 0);
  Delete(p);
}

// Stores the two times that Fade reads, so it must run before the first Fade.
void StartFade(CSprite* p, int nMs) {
  V(p, V_T0) = Now();
  V(p, V_T1) = Now() + nMs;
}

// Translucency from a to b over the fade; true when it has run out.
bool Fade(CSprite* p, int a, int b) {
  SetTranslucency(p, LerpClamped(V(p, V_T0), V(p, V_T1), a, b, Now()));
  // The final value has been set by now, so the caller may delete the sprite at once.
  return Now() >= V(p, V_T1);
}

// A negative nFrame gives the sprite the whole image set instead of one frame of it.
CSprite* SpawnShowing(int32_t nId, int x, int y, int z, const char* sLogic, const char* sSet, int nFrame) {
  CSprite* s = Spawn(nId, x, y, z, sLogic);
  if (s) {
    if (nFrame < 0)
      s->SetImageSet(sSet);
    else
      s->SetImage(sSet, nFrame);
  }
  return s;
}

// The rating frame's horizontal extent less 6 pixels each side.
void RatingRow(CSprite* p, int& nLeft, int& nRight) {
  int hx = 0;
  if (auto* f = dynamic_cast<const CImageFrame*>(p->m_pFrame)) hx = f->GetHotX();
  const int w = p->m_pFrame ? p->m_pFrame->GetWidth() : 0;
  // With the sprite at x 652, a hot spot of 100 and a width of 200, the row runs from 558 to 745.
  nLeft = p->m_nX - hx + 6;
  nRight = p->m_nX - hx + w - 1 - 6;
}

// Asked when a star starts or restarts but not while it flies, so a star in flight finishes its
// path first.
bool StarMustEnd() {
  static constexpr int kEndSubStates[] = {PLAYSUB_RESET, PLAYSUB_RUN, PLAYSUB_INTRO, PLAYSUB_TUTORIALSTART,
                                          PLAYSUB_SCOREENTRY};
  const int sub = GetLogicHost().GetPlaySubState();
  return g_bStarsStop || std::find(std::begin(kEndSubStates), std::end(kEndSubStates), sub) != std::end(kEndSubStates);
}

}  // namespace

int LevelEndRatingAt(int nLeft, int nRight, int cx) {
  // The bias favours the higher stars towards the right.
  const int d = LerpClamped(nLeft, nRight, 4, 60, cx);
  // On a row from 0 to 100 the cursor at 50 gets a bias of 32; position 82 then gives 4 stars,
  // where the middle alone would give 3. Both steps clamp, so the result stays within 1 to 5.
  return LerpClamped(nLeft, nRight, 1, 5, cx + d);
}

int GetLevelEndRating() { return g_nRating; }
void SetLevelEndRating(int nRating) { g_nRating = std::clamp(nRating, 0, 5); }
bool GetLevelStarsStop() { return g_bStarsStop; }
void SetLevelStarsStop(bool bStop) { g_bStarsStop = bStop; }

int LevelEndSignLogic(CSprite* p) {
  const int32_t now = Now();
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      g_nRating = 0;
      p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
      p->SetPosition(kSignX, kSignStartY);
      p->SetImage("GAME_ENDLEVEL", 1);
      p->m_rcClip = RECT{0, 0, 1023, 726};
      // The next state is stored before the wait, so the following call begins the slide and
      // doesn't repeat this set-up.
      State(p) = ST_SIGN_BEGIN;
      // The bonus sign's glow shows first.
      if (SpriteIdExists(602)) {
        p->m_Logic.m_nTimer = 2000;
        break;
      }
      [[fallthrough]];
    case ST_SIGN_BEGIN:
      V(p, V_T0) = now + 250;
      V(p, V_T1) = now + 1000;
      // The slide starts from the current y, so a sign that comes back from kLevelEndWait moves on
      // from where it stands.
      V(p, V_Y0) = p->m_nY;
      V(p, V_FLAG) = 0;
      // Must be cleared before the stars run, because a star that finds it set deletes itself.
      g_bStarsStop = false;
      for (int i = 0; i < 60; ++i)
        if (CSprite* star = Spawn(604, 0, 0, 2800, "LevelStarLogic")) star->m_Logic.m_nTimer = 850;
      State(p) = ST_SIGN_SLIDE_IN;
      [[fallthrough]];
    case ST_SIGN_SLIDE_IN:
      // The flag makes the sound play once, at 250 ms, just as the sign begins to move. The move
      // ends at 1000 ms; at 625 ms the sign is half-way, near y 907.
      if (now >= V(p, V_T0) && !V(p, V_FLAG)) {
        PlaySoundBonusSignUp();
        V(p, V_FLAG) = 1;
      }
      p->SetPosition(p->m_nX, LerpClamped(V(p, V_T0), V(p, V_T1), V(p, V_Y0), kSignY, now));
      if (now < V(p, V_T1)) break;
      PlaySoundLevelEndSlideInStop();
      p->SetPosition(p->m_nX, kSignY);
      RemoveSpritesById(602, false);
      Spawn(603, 0, 0, 3010, "LevelEndRatingLogic");
      // The slots change their meaning here: V_T0 is now the earliest time a click counts, and
      // V_FLAG tells that the prompt has been spawned. The prompt follows 250 ms after clicks are
      // accepted.
      V(p, V_T0) = now + 500;
      V(p, V_FLAG) = 0;
      State(p) = ST_SIGN_WAIT;
      break;
    case ST_SIGN_WAIT:
      if (now < V(p, V_T0)) break;
      if (!V(p, V_FLAG) && now >= V(p, V_T0) + 250) {
        if (CSprite* prompt = Spawn(901, p->m_nX, p->m_nY + 224, p->m_nZ + 1, "AlphaCycle"))
          prompt->SetImage("GAME_ENDLEVEL", 2);
        V(p, V_FLAG) = 1;
      }
      if (ClickOrSpace()) {
        // A rating above 0 means that the row last saw the cursor on a star, which selects the
        // sound.
        PlaySoundLevelEndSignDismiss(g_nRating > 0);
        RemoveSpritesById(901, false);
        RemoveSpritesById(908, false);
        V(p, V_T0) = now + 200;
        State(p) = ST_SIGN_DISMISS;
      }
      break;
    case ST_SIGN_DISMISS:
      if (now < V(p, V_T0)) break;
      // Waiting and restarting stars see this on their next call and end.
      g_bStarsStop = true;
      // With the row gone nothing here rewrites the rating, so GetLevelEndRating keeps the last
      // one.
      RemoveSpritesById(603, false);
      PlaySoundBonusSignDown();
      StartFade(p, 750);
      V(p, V_Y0) = p->m_nY;
      State(p) = ST_SIGN_SLIDE_OUT;
      [[fallthrough]];
    case ST_SIGN_SLIDE_OUT:
      p->SetPosition(p->m_nX, LerpClamped(V(p, V_T0), V(p, V_T1), V(p, V_Y0), kSignStartY, now));
      if (now >= V(p, V_T1)) EndSign(p);
      break;
    // Set from outside in place of the slide-out, so it has to remove the rating row itself.
    case kLevelEndFadeOut:
      RemoveSpritesById(603, false);
      PlaySoundLevelEndSignFadeOut();
      StartFade(p, 300);
      State(p) = ST_SIGN_FADING;
      [[fallthrough]];
    case ST_SIGN_FADING:
      if (Fade(p, 0, 255)) EndSign(p);
      break;
    case kLevelEndWait:
      // Going back through ST_SIGN_BEGIN also clears the stop flag and spawns another 60 stars.
      if (now >= V(p, kLevelEndWaitUntilVar) || !SpriteIdExists(909)) State(p) = ST_SIGN_BEGIN;
      break;
    default: break;
  }
  return 1;
}

int LevelEndRatingLogic(CSprite* p) {
  if (State(p) == LOGIC_STATE_NEW) {
    p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
    p->SetPosition(652, 611);
    p->SetImage("GAME_RATINGS", 0);
    State(p) = ST_RATING;
  }
  int left = 0, right = 0;
  RatingRow(p, left, right);
  const POINT c = GetLogicHost().GetCursorPos();
  int rating = 0;
  // Off the row the rating falls back to 0, so it lasts just as long as the cursor points at the
  // stars.
  if (p->m_pFrame && SpriteHitTest(p, c.x, c.y, 0, 0)) {
    rating = LevelEndRatingAt(left, right, c.x);
  }
  g_nRating = rating;
  // The frame number is the rating itself, and the image is set again only when it changes.
  if (p->m_nFrameIndex != rating) p->SetImage("GAME_RATINGS", rating);
  return 1;
}

int LevelEndBonusSignLogic(CSprite* p) {
  const int32_t now = Now();
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
      p->SetHidden(true);
      p->SetPosition(kSignX, kSignY);
      // The sign stays hidden for 1250 ms and then zooms by playing its image set once over 350
      // ms.
      V(p, V_T0) = now + 1250;
      State(p) = ST_BONUS_WAIT;
      [[fallthrough]];
    case ST_BONUS_WAIT:
      if (now < V(p, V_T0)) break;
      PlaySoundLevelEndBonusSignZoomIn();
      StartFade(p, 350);
      p->SetHidden(false);
      State(p) = ST_BONUS_ZOOM;
      [[fallthrough]];
    case ST_BONUS_ZOOM: {
      CSpriteFrameSet* set = p->m_pImageSet;
      if (set) {
        // The frame follows the clock and not the number of calls, so slow calls skip images: with
        // frames 1 to 11, 175 ms into the zoom shows frame 6.
        const int f = LerpClamped(V(p, V_T0), V(p, V_T1), set->GetFirstIndex(), set->GetLastIndex(), now);
        if (f != p->m_nFrameIndex) p->SetImageFromSet(set, f);
      }
      if (now < V(p, V_T1)) break;
      PlaySoundLevelEndBonusSignAward();
      if (set) p->SetImageFromSet(set, set->GetLastIndex());
      // The glow's id matters: while a sprite 602 exists, a new LevelEndSignLogic puts off its
      // slide, and it removes the glow once it has slid in.
      if (CSprite* glow = Spawn(602, p->m_nX - 3, p->m_nY - 59, p->m_nZ + 1, "AniCycle")) {
        if (set) glow->SetImageSet(set->GetSetName());
        glow->SetAni("GAME_CYCLE100", false);
      }
      State(p) = ST_BONUS_DONE;
      break;
    }
    default: break;
  }
  return 1;
}

int LevelStarLogic(CSprite* p) {
  const int32_t now = Now();
  switch (State(p)) {
    case LOGIC_STATE_NEW:
    case ST_STAR_RESTART: {
      if (StarMustEnd()) {
        Delete(p);
        break;
      }
      if (State(p) == LOGIC_STATE_NEW) {
        p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
        p->SetImage("GAME_ENDLEVEL_STARS_GOLD", 1);
      }
      // Hidden until the random delay is over, so the jump to the new starting point isn't seen.
      p->SetHidden(true);
      p->SetPosition(RandomInt(500, 624), RandomInt(300, 468));
      int tx = 0, ty = 0;
      // Picks one of the four screen edges and a target 64 pixels beyond it: -64 or 1088 across,
      // -64 or 832 down. The star has left the 1024 by 768 screen when its flight ends.
      switch (RandomInt(0, 3)) {
        case 0:
          tx = RandomInt(-64, 1088);
          ty = -64;
          break;
        case 1:
          tx = 1088;
          ty = RandomInt(-64, 832);
          break;
        case 2:
          tx = RandomInt(-64, 1088);
          ty = 832;
          break;
        default:
          tx = -64;
          ty = RandomInt(-64, 832);
          break;
      }
      V(p, V_STAR_X0) = p->m_nX;
      V(p, V_STAR_Y0) = p->m_nY;
      V(p, V_STAR_X1) = tx;
      V(p, V_STAR_Y1) = ty;
      // The delay is 0 to 1000 ms and the flight 350 to 1200 ms, both in steps of 10, which keeps
      // the stars from moving as one group.
      V(p, V_T0) = now + RandomInt(0, 100) * 10;
      V(p, V_T1) = V(p, V_T0) + RandomInt(35, 120) * 10;
      V(p, V_AUX) = RandomInt(128, 228);
      State(p) = ST_STAR_PENDING;
      [[fallthrough]];
    }
    case ST_STAR_PENDING:
      if (g_bStarsStop) {
        Delete(p);
        break;
      }
      if (now < V(p, V_T0)) break;
      p->SetHidden(false);
      State(p) = ST_STAR_FLY;
      [[fallthrough]];
    case ST_STAR_FLY: {
      const int t0 = V(p, V_T0), t1 = V(p, V_T1);
      p->SetPosition(LerpClamped(t0, t1, V(p, V_STAR_X0), V(p, V_STAR_X1), now),
                     LerpClamped(t0, t1, V(p, V_STAR_Y0), V(p, V_STAR_Y1), now));
      // The star starts opaque and grows more see-through as it flies, up to its own random limit
      // in V_AUX.
      SetTranslucency(p, LerpClamped(t0, t1, 0, V(p, V_AUX), now));
      const int frame = LerpClamped(t0, t1, 1, 20, now);
      if (frame != p->m_nFrameIndex) p->SetImage("GAME_ENDLEVEL_STARS_GOLD", frame);
      if (now < t1) break;
      p->SetHidden(true);
      p->m_Logic.m_nTimer = static_cast<uint32_t>(RandomInt(0, 1000));
      // The restart state draws new random values but skips the one-time set-up of flags and
      // image.
      State(p) = ST_STAR_RESTART;
      break;
    }
    default: break;
  }
  return 1;
}

int LevelRequestServerDataSign(CSprite* p) {
  const int32_t now = Now();
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
      p->SetImage("GAME_LAYOUTS_PARTY_SIGNS", 1);
      p->SetPosition(760, 412);
      p->SetHidden(true);
      RemoveSpritesById(603, false);
      PlaySoundLevelEndSignFadeOut();
      StartFade(p, 200);
      // Remembers when the sign appeared; closing measures its minimum time from here.
      V(p, V_AUX) = now;
      SetTranslucency(p, 255);
      p->SetHidden(false);
      State(p) = ST_SERVER_FADE_IN;
      [[fallthrough]];
    case ST_SERVER_FADE_IN:
      // 255 is invisible and 0 opaque, so this fades in and the closing fade runs the other way.
      if (!Fade(p, 255, 0)) break;
      ClearTranslucency(p);
      SpawnShowing(910, p->m_nX - 1, p->m_nY + 37, p->m_nZ + 1, "AniCycle", "GAME_LAYOUTS_PARTY_SIGNS_LIGHTS", -1);
      State(p) = ST_SERVER_WAIT;
      break;
    case kServerSignClose:
      // The close may come before the fade-in has made the lights. The test also keeps later calls
      // from adding more of them while the minimum time runs.
      if (!SpriteIdExists(910))
        SpawnShowing(910, p->m_nX - 1, p->m_nY + 37, p->m_nZ + 1, "AniCycle", "GAME_LAYOUTS_PARTY_SIGNS_LIGHTS", -1);
      // The sign stays for at least 1250 ms, so a quick answer doesn't make it flicker;
      // kServerSignFadeOut skips this wait.
      if (now < V(p, V_AUX) + 1250) break;
      [[fallthrough]];
    case kServerSignFadeOut:
      RemoveSpritesById(910, false);
      StartFade(p, 300);
      State(p) = ST_SERVER_FADING;
      [[fallthrough]];
    case ST_SERVER_FADING:
      if (Fade(p, 0, 255)) Delete(p);
      break;
    default: break;
  }
  return 1;
}
