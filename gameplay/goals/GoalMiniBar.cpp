/*
 * Shows the goals bar at the top of the screen and fades it in and out. One sprite runs the state
 * machine, from new to hidden, fading in, shown, fading out and back to hidden; it creates a child
 * for the bar picture and copies its own visibility to it on each run. The label text is cut into
 * an image frame which the first sprite displays.
 */
#include "gameplay/goals/GoalMiniBar.h"

#include "gameplay/core/PlayPorts.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/MapPicture.h"
#include "gameplay/people/Person.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/logics/GenericLogics.h"
#include "shell/logics/LogicKit.h"
#include "zuv32/libs/EngineBase/EngineObject.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Sprites/Logic.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

namespace {

constexpr char kSetName[] = "GAME_GOALS_MINI";
// These share m_nState with the LOGIC_ values and must differ from them, or the cases in
// GoalMiniLogic collide.
constexpr int kStateHidden = 5;
constexpr int kStateShown = 15;
constexpr int kFadeMs = 250;
constexpr int kTop = 8;
constexpr int kCentreX = 664;
// Logic variables: the child's serial and the fade's start and end.
constexpr int kVarChild = 0;
constexpr int kVarStart = 66;
constexpr int kVarEnd = 67;

CSpriteMgr* SpriteMgrOf(CSprite* p) {
  CEngineLinks* e = p->GetEngine();
  return e ? e->GetSpriteMgr() : nullptr;
}

using logickit::Now;

void SetTranslucency(CSprite* p, int n) {
  // Clamps before narrowing to a byte: 300 becomes 255 instead of wrapping to 44.
  p->m_nTranslucency = static_cast<uint8_t>(n < 0 ? 0 : (n > 255 ? 255 : n));
  if (n > 0)
    p->m_dwDrawFlags |= DRAW_FLAG_TRANSLUCENT;
  else
    p->m_dwDrawFlags &= ~DRAW_FLAG_TRANSLUCENT;
}

// True when the fade has reached its end.
bool Fade(CSprite* p, int nFrom, int nTo) {
  // The value follows the clock, not a frame count: in a 250 ms fade from 255 to 0, 125 ms gives
  // about 127.
  const int32_t t0 = p->m_Logic.m_anVars[kVarStart], t1 = p->m_Logic.m_anVars[kVarEnd];
  SetTranslucency(p, LerpClamped(t0, t1, nFrom, nTo, Now()));
  return Now() >= t1;
}

void StartFade(CSprite* p, int nState) {
  p->m_Logic.m_anVars[kVarStart] = Now();
  p->m_Logic.m_anVars[kVarEnd] = Now() + kFadeMs;
  p->m_Logic.m_nState = nState;
}

}  // namespace

int GoalMiniLogic(CSprite* p) {
  if (!p) return 1;
  const bool bMayorShown = GetMayor().m_bVisible;
  const int nSub = GetPlayClock().GetPlaySubState();
  CLogic& l = p->m_Logic;
  // One place in a window and in full screen: further left the ticker would
  // cover the career earnings ribbon.
  constexpr int x = kCentreX;
  switch (l.m_nState) {
    case LOGIC_STATE_NEW: {
      p->SetHidden(true);
      p->SetPosition(x, kTop);
      p->SetImage(kSetName, 1);
      CSpriteMgr* pMgr = SpriteMgrOf(p);
      CSprite* pChild = pMgr ? pMgr->CreateSpriteByLogicName(CGoalMgr::kMiniLabelSpriteId, kCentreX, kTop, 1945,
                                                             "GoalMiniBarLogic", 0)
                             : nullptr;
      if (pChild) {
        pChild->SetImage(kSetName, GetLevelMgr().GetMode() == 0 ? 2 : 3);
        // Keeps the serial, not the pointer, so a later lookup simply finds nothing if the child
        // is gone.
        l.m_anVars[kVarChild] = pChild->m_nSerial;
      }
      l.m_nState = kStateHidden;
      l.m_nTimer = 2000;
      break;
    }
    case kStateHidden:
      // Waits for sub-state 2, a level time of at least 2000 and the mayor out of view.
      if (!bMayorShown && nSub == 2 && GetPlayClock().GetLevelTime() >= 2000) {
        l.m_nState = LOGIC_FADE_IN_BEGIN;
        l.m_nTimer = 500;
      }
      break;
    case LOGIC_FADE_IN_BEGIN:
      // Cuts the label again while the bar is still hidden, so it appears with current text.
      GetGoalMgr().RefreshMiniLabel();
      StartFade(p, LOGIC_FADE_IN);
      break;
    case LOGIC_FADE_IN:
      p->SetHidden(false);
      if (Fade(p, 255, 0)) {
        SetTranslucency(p, 0);
        l.m_nState = kStateShown;
      }
      break;
    case kStateShown:
      if (nSub != 2 || bMayorShown) l.m_nState = LOGIC_FADE_OUT_BEGIN;
      break;
    case LOGIC_FADE_OUT_BEGIN: StartFade(p, LOGIC_FADE_OUT); break;
    case LOGIC_FADE_OUT:
      if (Fade(p, 0, 255)) {
        p->SetHidden(true);
        SetTranslucency(p, 0);
        l.m_nState = kStateHidden;
      }
      break;
    default: break;
  }
  p->m_nX = x;
  CSpriteMgr* pMgr = SpriteMgrOf(p);
  if (CSprite* pChild = pMgr ? pMgr->FindSpriteBySerial(l.m_anVars[kVarChild]) : nullptr) {
    // Both pictures are drawn about their centres: the bar's top edge stays
    // at the screen row the ticker is placed on, the label in its middle.
    if (pChild->m_pFrame) p->m_nY = pChild->m_nY = kTop + pChild->m_pFrame->GetHeight() / 2;
    // The child has no fade of its own and follows this sprite. Only the translucent bit is taken
    // over; its other draw flags stay.
    pChild->SetHidden(p->IsHidden());
    pChild->m_dwDrawFlags =
        (pChild->m_dwDrawFlags & ~DRAW_FLAG_TRANSLUCENT) | (p->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT);
    pChild->m_nTranslucency = p->m_nTranslucency;
  }
  return 1;
}

// The child marks itself for deletion when sprite 5901 can no longer be found.
int GoalMiniBarLogic(CSprite* p) {
  CSpriteMgr* pMgr = p ? SpriteMgrOf(p) : nullptr;
  if (p && (!pMgr || !pMgr->FindSprite(CGoalMgr::kMiniBarSpriteId))) p->AddObjectFlags(OBJ_FLAG_DELETE);
  return 1;
}

bool AddGoalMiniBarLogics(CLogicMgr& logics) {
  return logics.RegisterLogic(GoalMiniLogic, "GoalMiniLogic", 0) &&
         logics.RegisterLogic(GoalMiniBarLogic, "GoalMiniBarLogic", 0);
}

bool SetGoalsMiniLabel(const char* sUtf8, int nSize) {
  CImageMgr* pImages = GetGameImageMgr();
  CImageSet* pSet = pImages ? pImages->FindSet("GAME_GOALS_MINI") : nullptr;
  CImageFrame* p0 = pSet ? pSet->GetFrame(0) : nullptr;
  CImageFrame* p1 = pSet ? pSet->GetFrame(1) : nullptr;
  if (!p0 || !p1 || !sUtf8) return false;
  // Frame 0 serves as the uncut master: its alpha goes to frame 1 before each cut, so letters of
  // the last label do not remain.
  CopyFrameAlpha(p1, p0, true, true);
  return CutGoalsLabel(p1, sUtf8, nSize);
}
