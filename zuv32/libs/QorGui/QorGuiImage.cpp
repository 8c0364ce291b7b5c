/*
 * Gives the button, toggle and slider controls their pictures, either queued on the engine's draw
 * list at each Draw or shown by a sprite that lives in the sprite manager. Init takes the
 * control's rectangle from a frame's size, and Draw picks the frame from the control's state.
 * Sprites are held by serial number and looked up again at each use, so one that has gone is
 * simply not found. A sprite button's sprite also points back to its control, and its logic
 * function uses that link to follow the control and run the fades. Sounds go by name through one
 * shared player.
 */
#include "zuv32/libs/QorGui/QorGuiImage.h"

#include <algorithm>

#include "platform/core/timeapi.h"
#include "zuv32/libs/Sprites/DrawList.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

namespace {

// Shared by all controls here and not owned. While no player is set, named sounds are silently
// skipped.
CQorGuiSoundPlayer* g_pSoundPlayer = nullptr;
DWORD (*g_pfnFrameClock)() = nullptr;

void PlayNamed(const char* sName) {
  if (g_pSoundPlayer) g_pSoundPlayer->PlayByName(sName);
}

// The size of a set's first frame; false without one.
bool FirstFrameSize(CSpriteFrameSet* pSet, int& w, int& h) {
  // Tells a missing set or an empty one from a usable one; w and h are left unset on failure, so
  // callers must check the result first.
  if (!pSet) return false;
  CSpriteFrame* pFrame = pSet->GetFrameAt(pSet->GetFirstIndex());
  if (!pFrame) return false;
  w = pFrame->GetWidth();
  h = pFrame->GetHeight();
  return true;
}

// The rectangle of a w x h picture centred on (x, y), both edges inside.
RECT CentredRect(int x, int y, int w, int h) {
  // With both edges inside, the right edge is left + w - 1: x = 100 and w = 10 give 95 to 104, ten
  // pixels.
  const int l = x - w / 2, t = y - h / 2;
  return RECT{l, t, l + w - 1, t + h - 1};
}

// A missing engine or name gives null, which the Init methods then refuse, so the by-name variants
// need no checks of their own.
CSpriteFrameSet* FindSet(CEngineLinks* pEngine, const char* sSetName) {
  return pEngine && sSetName ? pEngine->FindFrameSet(sSetName) : nullptr;
}

bool QueueFrame(CEngineLinks* pEngine, CSpriteFrameSet* pSet, int x, int y, int nFrame) {
  CDrawListMgr* pList = pEngine ? pEngine->GetDrawListMgr() : nullptr;
  return pList && pList->AddImageFromSet(x, y, pSet, nFrame, 0) != nullptr;
}

// Serial 0 stands for "no sprite" and is never looked up.
CSprite* FindSprite(CEngineLinks* pEngine, int32_t nSerial) {
  CSpriteMgr* pMgr = pEngine && nSerial ? pEngine->GetSpriteMgr() : nullptr;
  return pMgr ? pMgr->FindSpriteBySerial(nSerial) : nullptr;
}

}  // namespace

void QorGuiSetSoundPlayer(CQorGuiSoundPlayer* pPlayer) { g_pSoundPlayer = pPlayer; }
CQorGuiSoundPlayer* QorGuiGetSoundPlayer() { return g_pSoundPlayer; }
void QorGuiSetFrameClock(DWORD (*pfnNow)()) { g_pfnFrameClock = pfnNow; }
// Sprite fades read this clock, so a clock installed here also sets their pace; without one the
// system's millisecond timer is used.
DWORD QorGuiFrameClock() { return g_pfnFrameClock ? g_pfnFrameClock() : timeGetTime(); }

// ---- Image button ------------------------------------------------------------

bool CQorGuiImageButton::InitImageByName(int nId, int x, int y, int nCommand, CEngineLinks* pEngine,
                                         const char* sSetName, int nSound, DWORD dwFlags) {
  return InitImage(nId, x, y, nCommand, pEngine, FindSet(pEngine, sSetName), nSound, dwFlags);
}

bool CQorGuiImageButton::InitImage(int nId, int x, int y, int nCommand, CEngineLinks* pEngine, CSpriteFrameSet* pSet,
                                   int nSound, DWORD dwFlags) {
  int w, h;
  if (!pEngine || !FirstFrameSize(pSet, w, h)) return false;
  const RECT r = CentredRect(x, y, w, h);
  if (!CQorGuiButton::Init(nId, r.left, r.top, r.right, r.bottom, nCommand, nSound, dwFlags)) return false;
  // The exact position replaces the centre worked out by the base Init, which is one pixel short
  // for even sizes: edges 95 to 104 would give 99 instead of 100, and the picture would be drawn
  // off its place.
  m_nCenterX = x;
  m_nCenterY = y;
  m_pEngine = pEngine;
  m_pImageSet = pSet;
  return true;
}

bool CQorGuiImageButton::Draw() { return QueueFrame(m_pEngine, m_pImageSet, m_nCenterX, m_nCenterY, GetLookFrame()); }

// Replaces the sound bank lookup of the base class, so the nSound given to Init does not choose
// the sound. Hovering is heard only on controls with QORGUI_STICKY_HOVER.
void CQorGuiImageButton::PlaySound(int nKind) {
  if (nKind == QORGUI_SOUND_CLICK)
    PlayNamed(QORGUI_SOUND_BUTTONCLICK);
  else if (nKind == QORGUI_SOUND_HOVER && (m_dwFlags & QORGUI_STICKY_HOVER))
    PlayNamed(QORGUI_SOUND_BUTTONGROW);
}

// ---- Image toggle ----------------------------------------------------------------

bool CQorGuiImageToggleButton::InitImageByName(int nId, int x, int y, int nCommandOff, int nCommandOn,
                                               CEngineLinks* pEngine, const char* sSetName, int nSound, DWORD dwFlags) {
  return InitImage(nId, x, y, nCommandOff, nCommandOn, pEngine, FindSet(pEngine, sSetName), nSound, dwFlags);
}

bool CQorGuiImageToggleButton::InitImage(int nId, int x, int y, int nCommandOff, int nCommandOn, CEngineLinks* pEngine,
                                         CSpriteFrameSet* pSet, int nSound, DWORD dwFlags) {
  int w, h;
  if (!pEngine || !FirstFrameSize(pSet, w, h)) return false;
  const RECT r = CentredRect(x, y, w, h);
  if (!CQorGuiToggleButton::Init(nId, r.left, r.top, r.right, r.bottom, nCommandOff, nCommandOn, nSound, dwFlags))
    return false;
  // As in the image button, undoes the rounding of the centre for even sizes.
  m_nCenterX = x;
  m_nCenterY = y;
  m_pEngine = pEngine;
  m_pImageSet = pSet;
  return true;
}

bool CQorGuiImageToggleButton::Draw() {
  return QueueFrame(m_pEngine, m_pImageSet, m_nCenterX, m_nCenterY, GetLookFrame());
}

void CQorGuiImageToggleButton::PlaySound(int nKind) {
  if (nKind == QORGUI_SOUND_CLICK) PlayNamed(QORGUI_SOUND_BUTTONCLICK);
}

// ---- Image slider ------------------------------------------------------------------

CQorGuiImageSlider::~CQorGuiImageSlider() { CQorGuiImageSlider::Term(); }

bool CQorGuiImageSlider::InitImageByName(int nId, int nCmdBegin, int nCmdChange, int nCmdEnd, CEngineLinks* pEngine,
                                         const char* sSetName, int x0, int y0, int x1, int y1, int nMin, int nMax,
                                         int nValue, int nTrackX, int nTrackY, bool bDrawDirect, HWND hwndClip,
                                         int nSound, DWORD dwFlags) {
  return InitImage(nId, nCmdBegin, nCmdChange, nCmdEnd, pEngine, FindSet(pEngine, sSetName), x0, y0, x1, y1, nMin, nMax,
                   nValue, nTrackX, nTrackY, bDrawDirect, hwndClip, nSound, dwFlags);
}

bool CQorGuiImageSlider::InitImage(int nId, int nCmdBegin, int nCmdChange, int nCmdEnd, CEngineLinks* pEngine,
                                   CSpriteFrameSet* pSet, int x0, int y0, int x1, int y1, int nMin, int nMax,
                                   int nValue, int nTrackX, int nTrackY, bool bDrawDirect, HWND hwndClip, int nSound,
                                   DWORD dwFlags) {
  if (!pEngine || !pSet) return false;
  // Frame 1 is the knob; a set without it lends its first frame for measuring only, since Draw
  // still asks for frame 1.
  CSpriteFrame* pKnob = pSet->GetFrameAt(1);
  if (!pKnob) pKnob = pSet->GetFrameAt(pSet->GetFirstIndex());
  if (!pKnob) return false;
  const int w = pKnob->GetWidth(), h = pKnob->GetHeight();
  // The rectangle covers the track plus half a knob at each end, whichever way the track runs.
  // Ends at x 150 and 50 with a knob 20 wide give 40 to 160.
  const RECT r{std::min(x0, x1) - w / 2, std::min(y0, y1) - h / 2, std::max(x0, x1) + w / 2, std::max(y0, y1) + h / 2};
  if (!CQorGuiSlider::Init(nId, r.left, r.top, r.right, r.bottom, nCmdBegin, nCmdChange, nCmdEnd, x0, y0, x1, y1, nMin,
                           nMax, nValue, w, h, hwndClip, nSound, dwFlags))
    return false;
  m_pEngine = pEngine;
  m_pImageSet = pSet;
  m_nTrackX = nTrackX;
  m_nTrackY = nTrackY;
  m_bDrawDirect = bDrawDirect;
  m_nKnobSerial = 0;
  return true;
}

CSprite* CQorGuiImageSlider::GetKnobSprite() const { return FindSprite(m_pEngine, m_nKnobSerial); }

// The sprite is only flagged for deletion, and the serial is dropped so that a later Draw makes a
// new one. Calling this again finds no sprite and does no harm.
void CQorGuiImageSlider::Term() {
  if (CSprite* p = GetKnobSprite()) p->AddObjectFlags(OBJ_FLAG_DELETE);
  m_nKnobSerial = 0;
  CQorGuiSlider::Reset();
}

bool CQorGuiImageSlider::Draw() {
  // Direct drawing queues the track first and the knob second. The knob is queued even when the
  // track fails, but the result is true only if both worked.
  if (m_bDrawDirect) {
    bool ok = QueueFrame(m_pEngine, m_pImageSet, m_nTrackX, m_nTrackY, 2);
    return QueueFrame(m_pEngine, m_pImageSet, m_nKnobX, m_nKnobY, 1) && ok;
  }
  CSprite* p = GetKnobSprite();
  // The knob sprite is made on the first Draw, and again if its serial no longer finds one. In
  // this mode only the knob is shown; the track picture is not drawn here.
  if (!p) {
    CSpriteMgr* pMgr = m_pEngine ? m_pEngine->GetSpriteMgr() : nullptr;
    p = pMgr ? pMgr->CreateSpriteByLogicName(m_nId, m_nKnobX, m_nKnobY, 0, "DoNothing", 0) : nullptr;
    if (!p) return false;
    p->SetImageFromSet(m_pImageSet, 1);
    m_nKnobSerial = p->m_nSerial;
  }
  p->SetPosition(m_nKnobX, m_nKnobY);
  return true;
}

// ---- Sprite button ---------------------------------------------------------------

CQorGuiSpriteButton::~CQorGuiSpriteButton() { CQorGuiSpriteButton::Term(); }

bool CQorGuiSpriteButton::InitSpriteWithLogic(int nId, int x, int y, int z, int nCommand, CEngineLinks* pEngine,
                                              const char* sSetName, const char* sLogicName, DWORD dwFlags) {
  if (!sLogicName) return false;
  return MakeSprite(nId, x, y, z, nCommand, pEngine, FindSet(pEngine, sSetName), sLogicName, dwFlags);
}

bool CQorGuiSpriteButton::InitSpriteByName(int nId, int x, int y, int z, int nCommand, CEngineLinks* pEngine,
                                           const char* sSetName, DWORD dwFlags) {
  return InitSprite(nId, x, y, z, nCommand, pEngine, FindSet(pEngine, sSetName), dwFlags);
}

bool CQorGuiSpriteButton::InitSprite(int nId, int x, int y, int z, int nCommand, CEngineLinks* pEngine,
                                     CSpriteFrameSet* pSet, DWORD dwFlags) {
  CLogicMgr* pLogics = pEngine ? pEngine->GetLogicMgr() : nullptr;
  if (!pLogics) return false;
  // The logic is registered on first use with each logic manager, and later buttons find it there.
  if (!pLogics->FindLogic(QORGUI_SPRITE_BUTTON_LOGIC))
    pLogics->RegisterLogic(QorGuiSpriteButtonLogic, QORGUI_SPRITE_BUTTON_LOGIC, 0);
  return MakeSprite(nId, x, y, z, nCommand, pEngine, pSet, QORGUI_SPRITE_BUTTON_LOGIC, dwFlags);
}

// Arguments are checked before the old sprite is given up, so a bad set leaves an existing button
// as it was. Past that point a failure leaves the control without a sprite, and Draw returns
// false.
bool CQorGuiSpriteButton::MakeSprite(int nId, int x, int y, int z, int nCommand, CEngineLinks* pEngine,
                                     CSpriteFrameSet* pSet, const char* sLogicName, DWORD dwFlags) {
  int w, h;
  CSpriteMgr* pMgr = pEngine ? pEngine->GetSpriteMgr() : nullptr;
  if (!pMgr || !FirstFrameSize(pSet, w, h)) return false;
  // Has to run before m_pEngine and the serial are overwritten, because it finds the old sprite
  // through them.
  CQorGuiSpriteButton::Term();
  const RECT r = CentredRect(x, y, w, h);
  if (!CQorGuiButton::Init(nId, r.left, r.top, r.right, r.bottom, nCommand, 0, dwFlags)) return false;
  m_nCenterX = x;
  m_nCenterY = y;
  CSprite* p = pMgr->CreateSpriteByLogicName(nId, x, y, z, sLogicName, 0);
  if (!p) return false;
  p->SetImageFromSet(pSet, pSet->GetFirstIndex());
  // The link the logic function reads to reach this control. It is a plain pointer, so the control
  // must stay at the same address until Term clears it.
  p->m_Logic.m_aUser[0] = reinterpret_cast<uintptr_t>(this);
  m_pEngine = pEngine;
  m_pImageSet = pSet;
  m_nSpriteSerial = p->m_nSerial;
  return true;
}

CSprite* CQorGuiSpriteButton::GetSprite() const { return FindSprite(m_pEngine, m_nSpriteSerial); }

void CQorGuiSpriteButton::Term() {
  if (CSprite* p = GetSprite()) {
    p->AddObjectFlags(OBJ_FLAG_DELETE);
    // The sprite may outlive this call, as it is only flagged for deletion. Clearing the link
    // keeps its logic from reaching a destroyed control.
    p->m_Logic.m_aUser[0] = 0;
  }
  m_nSpriteSerial = 0;
  CQorGuiButton::Reset();
}

// Only changes the sprite's frame. Its position is set by the logic function, and the sprite
// itself is drawn elsewhere.
bool CQorGuiSpriteButton::Draw() {
  CSprite* p = GetSprite();
  if (!p) return false;
  p->SetImageFromSet(m_pImageSet, GetLookFrame());
  return true;
}

void CQorGuiSpriteButton::PlaySound(int nKind) {
  if (nKind == QORGUI_SOUND_CLICK)
    PlayNamed(QORGUI_SOUND_BUTTONCLICK);
  else if (nKind == QORGUI_SOUND_HOVER && (m_dwFlags & QORGUI_STICKY_HOVER))
    PlayNamed(QORGUI_SOUND_BUTTONGROW);
}

// ---- The sprite button's logic -------------------------------------------------------

namespace {
// The first three are extra logic states; kGone has no case in the switch, so a faded-out sprite
// stays idle. The last two are the slots in m_anVars that hold a fade's start and end times.
enum { kFadeIn = 10, kFadeOut = 11, kGone = 5, kStartVar = 66, kEndVar = 67 };
}

int QorGuiSpriteButtonLogic(CSprite* pSprite) {
  if (!pSprite || pSprite->HasObjectFlags(OBJ_FLAG_DELETE)) return 0;
  auto* pControl = reinterpret_cast<CQorGuiSpriteButton*>(pSprite->m_Logic.m_aUser[0]);
  if (!pControl) return 0;
  CLogic& logic = pSprite->m_Logic;
  const DWORD now = QorGuiFrameClock();
  // References into the sprite's own variables, so the times set when a fade begins are still
  // there on later calls.
  DWORD& start = reinterpret_cast<DWORD&>(logic.m_anVars[kStartVar]);
  DWORD& end = reinterpret_cast<DWORD&>(logic.m_anVars[kEndVar]);
  // A new sprite goes straight on to the running case in the same call, so an appear request is
  // handled without losing a frame.
  if (logic.m_nState == LOGIC_STATE_NEW) logic.m_nState = LOGIC_STATE_RUNNING;
  switch (logic.m_nState) {
    case LOGIC_STATE_RUNNING:
      // The sprite follows the control's centre in this state only; a MoveTo during a fade shows
      // once the sprite is running again.
      pSprite->SetPosition(pControl->GetCenterX(), pControl->GetCenterY());
      // Each request flag is cleared as it is taken, so it starts one fade. If both are set,
      // appearing comes first and the disappear flag waits until that fade is over.
      if (pControl->HasFlags(QORGUI_SPRITE_APPEAR)) {
        pControl->ClearFlags(QORGUI_SPRITE_APPEAR);
        // Hidden until the next call sets a translucency, so the sprite does not flash up at full
        // strength before fading in.
        pSprite->m_dwDrawFlags |= DRAW_FLAG_HIDDEN;
        logic.m_nState = kFadeIn;
        start = now;
        end = now + 650;
      } else if (pControl->HasFlags(QORGUI_SPRITE_DISAPPEAR)) {
        pControl->ClearFlags(QORGUI_SPRITE_DISAPPEAR);
        logic.m_nState = kFadeOut;
        // The start lies 250 ms ahead, and interpolation returns 0 until then, so the button stays
        // fully visible before a 650 ms fade. At now + 575 the value is 255 * 325 / 650 = 127.
        start = now + 250;
        end = now + 900;
        logic.m_nTimer = 250;
      }
      break;
    case kFadeIn:
      if (now < end) {
        pSprite->m_dwDrawFlags = (pSprite->m_dwDrawFlags & ~DRAW_FLAG_HIDDEN) | DRAW_FLAG_TRANSLUCENT;
        pSprite->m_nTranslucency = (uint8_t)InterpolateByTime(start, end, 255, 0, now);
      } else {
        // Shown even when the fade's frames were skipped.
        pSprite->m_dwDrawFlags &= ~(DRAW_FLAG_TRANSLUCENT | DRAW_FLAG_HIDDEN);
        logic.m_nState = LOGIC_STATE_RUNNING;
      }
      break;
    case kFadeOut:
      if (now < end) {
        pSprite->m_dwDrawFlags = (pSprite->m_dwDrawFlags & ~DRAW_FLAG_HIDDEN) | DRAW_FLAG_TRANSLUCENT;
        pSprite->m_nTranslucency = (uint8_t)InterpolateByTime(start, end, 0, 255, now);
      } else {
        // The logic does not delete anything itself: it marks the control with QORGUI_REMOVE and
        // hides the sprite, which remains until the control's Term.
        pControl->AddFlags(QORGUI_REMOVE);
        pSprite->m_dwDrawFlags |= DRAW_FLAG_HIDDEN;
        logic.m_nState = kGone;
      }
      break;
    default: break;
  }
  return 0;
}
