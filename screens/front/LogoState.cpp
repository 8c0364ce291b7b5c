/*
 * Plays the two opening logo screens and moves on towards the title. The first is a step machine
 * driven by frame time that creates sprites and plays sounds; the second wipes in a picture and
 * waits for an end time. When time runs out a change-state command is posted, to be handled by the
 * message loop, while a click or skip key calls SetState directly. Each Term resets the timing for
 * the next showing.
 */
#include "screens/front/LogoState.h"

#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "screens/ScreenUtil.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

CDisplay* ValidDisplay() {
  CZuvEngine& engine = GetZuvEngine();
  return engine.IsValid() ? engine.GetDisplay() : nullptr;
}

void PostChangeState(int nType) {
  // The state type travels in lParam. Posting lets the current frame finish before the state is
  // replaced.
  if (HWND w = GetGameMainWindow()) PostMessage(w, WM_COMMAND, MAKEWPARAM(kCmdChangeState, 0), nType);
}

void CreateLogoSprite(int nId, const char* sLogic) {
  if (CSpriteMgr* sprites = GetZuvEngine().GetSpriteMgr()) sprites->CreateSpriteByLogicName(nId, 0, 0, 0, sLogic, 0);
}

void ClearAllSprites() {
  CZuvEngine& engine = GetZuvEngine();
  if (!engine.IsValid()) return;
  if (CSpriteMgr* sprites = engine.GetSpriteMgr()) sprites->Clear();
}

bool IsSkipKey(WPARAM nKey) { return nKey == VK_SPACE || nKey == VK_ESCAPE; }

}  // namespace

// ---- LOGO ----

bool CLogoState::Init(int nType, int a, int b, int c) {
  CGameState::Init(nType, a, b, c);
  if (CDisplay* display = ValidDisplay(); display && LoadScreen("Logo", PAGE_WORK, false)) display->CopyWorkToBack();
  m_nStep = 1;
  m_nStepTime = 0;
  HideCursorInFullScreen();
  m_nNextState = GetGameMgr().GetBuildParams().bDoLogo2 ? STATE_LOGO2 : STATE_TITLE;
  return true;
}

void CLogoState::Advance(int nElapsedMs) {
  // At most one step runs per call, and an overrun is not carried on: with 1500 left, a frame of
  // 1600 ms runs the step, which then sets its own full wait. The time starts at 0, so the first
  // frame runs step 1 at once.
  m_nStepTime -= nElapsedMs;
  if (m_nStepTime <= 0) RunStep();
}

void CLogoState::RunStep() {
  switch (m_nStep) {
    // m_nStep names the action to run when the wait ends, so this step only sets the pause before
    // the drums.
    case 1: m_nStep = 2, m_nStepTime = 1500; break;
    case 2:
      PlayNamedSound("LOGO_DRUMS");
      CreateLogoSprite(kBallSprite, "LogoBallLogic");
      m_nStep = 3, m_nStepTime = 1300;
      break;
    case 3:
      RemoveSpritesById(kBallSprite, false);
      m_nStep = 4, m_nStepTime = 50;
      break;
    case 4:
      CreateLogoSprite(kStarSprite, "LogoStarLogic");
      PlayNamedSound("LOGO_SYMBAL");
      m_nStep = 5, m_nStepTime = 700;
      break;
    case 5:
      // Without the sprite the step still takes its 1500 ms, so the timeline is the same length
      // either way.
      if (GetGameMgr().GetBuildParams().bDoQuorvaneLogoUrl) CreateLogoSprite(kUrlSprite, "LogoUrlLogic");
      m_nStep = 6, m_nStepTime = 1500;
      break;
    case 6:
      RemoveSpritesById(kStarSprite, false);
      // Step 9 has no case of its own and lands in the default branch. The waits add up to 9050 ms
      // before the next state is asked for.
      m_nStep = 9, m_nStepTime = 4000;
      break;
    default:
      // Asked again every frame until the state changes.
      PostChangeState(m_nNextState);
      break;
  }
}

bool CLogoState::Frame() {
  Advance(static_cast<int>(GetFrameDelta()));
  return CGameState::Frame();
}

bool CLogoState::GoOn() {
  // The state is gone once SetState returns.
  const int next = m_nNextState;
  GetGameStateMgr().SetState(next, 0, 0, 0);
  return true;
}

// GoOn runs only for a skip key; other keys are reported as unhandled.
bool CLogoState::OnKeyDown(WPARAM nKey, LPARAM) { return IsSkipKey(nKey) && GoOn(); }
bool CLogoState::OnLButtonDown(WPARAM, int, int) { return GoOn(); }

bool CLogoState::Redraw(bool bAsBackground) {
  CDisplay* display = ValidDisplay();
  if (!display || !LoadScreen("Logo", PAGE_WORK, false)) return false;
  display->CopyWorkToBack();
  if (!bAsBackground) display->Flip();
  return true;
}

void CLogoState::Term() {
  CGameState::Term();
  // A click can end the logo in the middle of the animation, so sprites still alive are cleared
  // here rather than left for the next state.
  ClearAllSprites();
  Reset();
}

void CLogoState::Reset() {
  m_nStep = 1;
  m_nStepTime = 0;
  CGameState::Reset();
}

// ---- LOGO2 ----

bool CLogo2State::DrawPicture(bool bBothPages) {
  CDisplay* display = ValidDisplay();
  if (!display) return false;
  if (!m_sExternalPath.empty()) {
    const bool ok = display->LoadPageFromFile(m_sExternalPath.c_str(), PAGE_WORK) &&
                    (!bBothPages || display->LoadPageFromFile(m_sExternalPath.c_str(), PAGE_BACK));
    if (ok) return bBothPages || display->CopyWorkToBack();
    // Forgetting the path after a failure sends this call and later redraws straight to the
    // archive's picture.
    m_sExternalPath.clear();
  }
  if (!LoadScreen("Logo2", PAGE_WORK, false)) return false;
  return bBothPages ? LoadScreen("Logo2", PAGE_BACK, false) : display->CopyWorkToBack();
}

bool CLogo2State::Init(int nType, int a, int b, int c) {
  CGameState::Init(nType, a, b, c);
  m_sExternalPath =
      ExternalPicturePath(GetGameMgr().GetProgramFolder(), GetGameMgr().GetBuildParams().sExternalLogo2Screen);
  DrawPicture(true);
  RunBoxOutWipe(kWipeMs);
  // The end time is taken after the wipe call returns, so time spent in it does not shorten the
  // 2200 ms.
  m_nEndTime = GetTickCount() + kShowMs;
  return true;
}

bool CLogo2State::Frame() {
  // The signed difference stays right when the tick counter wraps. With an end time of 0x100 and
  // the clock at 0xFFFFFF00 it is -512, so the picture stays, where a plain comparison would end
  // it at once.
  if (static_cast<int32_t>(GetTickCount() - m_nEndTime) >= 0) PostChangeState(STATE_TITLE);
  return CGameState::Frame();
}

bool CLogo2State::OnKeyDown(WPARAM nKey, LPARAM) {
  if (!IsSkipKey(nKey)) return false;
  GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0);
  return true;
}

bool CLogo2State::OnLButtonDown(WPARAM, int, int) {
  GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0);
  return true;
}

bool CLogo2State::Redraw(bool bAsBackground) {
  CDisplay* display = ValidDisplay();
  if (!display || !DrawPicture(false)) return false;
  if (!bAsBackground) display->Flip();
  return true;
}

void CLogo2State::Term() {
  CGameState::Term();
  Reset();
}

void CLogo2State::Reset() {
  m_nEndTime = 0;
  CGameState::Reset();
}
