/*
 * Drives the tip sign and its arrow as two state machines, each stepped by the engine calling its
 * logic with the sprite; their deadlines live in the sprite's own variables. The sign slides in,
 * puts two buttons into the shared control list, waits for input and fades out. Other code steers
 * it by writing a state code, which the next logic call acts on. Both the normal fade and an
 * immediate end finish in EndSign, which records the time and marks the sprite for deletion.
 */
#include "gameplay/signs/PopupTipSign.h"

#include <algorithm>

#include "platform/core/winapi.h"
#include "shell/cues/SoundCues.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/GenericLogics.h"
#include "shell/logics/LogicKit.h"
#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

namespace {

// Borrowed, not owned. Reset it to null before the list is destroyed, since the functions here use
// it whenever it is set.
CQorGuiMgr* g_pSignGui = nullptr;
DWORD g_nLastPopupTipTime = 0;

// Sign variables (v[0] is the tip).
constexpr int V_T0 = 66, V_T1 = 67, V_STOPPED = 68, V_SOUND = 69;
constexpr int32_t ST_FIRST = 0;
constexpr int kSignX = 200, kSignTopY = 87, kSignY = 287;
constexpr int32_t kWaitMs = 650;
constexpr int32_t kFadeOutMs = 500;
constexpr int32_t kButtonsFadeMs = 300;
constexpr int kSignButtonZ = 2220;
constexpr DWORD kSignButtonFlags = QORGUI_HOVERABLE | QORGUI_STICKY_HOVER;

using logickit::Now;
using logickit::SetOpaque;
using logickit::SetTranslucency;
using logickit::State;
using logickit::V;

CQorGuiSpriteButton* SignButton(int nId) {
  return g_pSignGui ? dynamic_cast<CQorGuiSpriteButton*>(g_pSignGui->Find(nId)) : nullptr;
}

// pfn is a plain function pointer, so lambdas passed here cannot capture; n carries the value
// instead. Missing buttons are skipped.
void ForEachButtonSprite(void (*pfn)(CSprite*, int), int n) {
  for (int id : {kPopupTipSignOkId, kPopupTipSignDisableId})
    if (CQorGuiSpriteButton* b = SignButton(id))
      if (CSprite* s = b->GetSprite()) pfn(s, n);
}

void ButtonsTranslucent(int n) {
  ForEachButtonSprite([](CSprite* s, int v) { SetTranslucency(s, v); }, n);
}
void ButtonsOpaque() {
  ForEachButtonSprite([](CSprite* s, int) { SetOpaque(s); }, 0);
}

void RemoveButtons() {
  if (!g_pSignGui) return;
  for (int cmd : {kCmdPopupTipSignOk, kCmdPopupTipSignDisable})
    for (CQorGuiControl* c = g_pSignGui->GetFirst(); c; c = g_pSignGui->GetNext())
      if (auto* b = dynamic_cast<CQorGuiButton*>(c); b && b->GetCommand() == cmd) {
        // Leaves the inner walk right after removing, so GetNext is not called on a list that has
        // just changed. One call therefore removes at most one button per command.
        g_pSignGui->Remove(c);
        break;
      }
}

// Old buttons go first, so asking for buttons twice does not leave two sets. bInvisible starts
// them at translucency 255, fully see-through, ready for the fade-in.
void MakeButtons(bool bInvisible) {
  CEngineLinks* engine = GetGameEngine();
  CLogicMgr* logics = engine ? engine->GetLogicMgr() : nullptr;
  if (!g_pSignGui || !logics) return;
  RemoveButtons();
  if (!logics->FindLogic(QORGUI_SPRITE_BUTTON_LOGIC))
    logics->RegisterLogic(QorGuiSpriteButtonLogic, QORGUI_SPRITE_BUTTON_LOGIC, 0);
  const struct {
    int nId, x, nCommand;
    const char* sSet;
  } rows[] = {{kPopupTipSignOkId, 130, kCmdPopupTipSignOk, "GAME_POPUPS_BUTTONS_OK"},
              {kPopupTipSignDisableId, 270, kCmdPopupTipSignDisable, "GAME_POPUPS_BUTTONS_DISABLE"}};
  for (const auto& r : rows) {
    auto* b = new CQorGuiSpriteButton();
    if (!b->InitSpriteWithLogic(r.nId, r.x, 335, kSignButtonZ, r.nCommand, engine, r.sSet, QORGUI_SPRITE_BUTTON_LOGIC,
                                kSignButtonFlags) ||
        !g_pSignGui->Add(b, true)) {
      // A button that failed to initialise or join the list still belongs to this function; the
      // other one is tried all the same.
      delete b;
      continue;
    }
    if (bInvisible)
      if (CSprite* s = b->GetSprite()) SetTranslucency(s, 255);
  }
}

// Input is ignored for 650 ms after the sign stops, so a click meant for the game does not dismiss
// it unread: stopped at 10000, it can close from 10650. After that, leaving play substate 2 closes
// it without any input.
bool WantsToClose(CSprite* p) {
  if (Now() - V(p, V_STOPPED) < kWaitMs) return false;
  const CLogicHost& host = GetLogicHost();
  if (host.GetPlaySubState() != 2) return true;
  if (host.GetInputFlags() & (LOGIC_INPUT_LBUTTON | LOGIC_INPUT_CONTROL_CLICK)) return true;
  return (GetAsyncKeyState(VK_SPACE) & 0x8000) != 0;
}

// The buttons go at once, not at the end of the fade, so they cannot be pressed during it.
void StartClosing(CSprite* p) {
  SetSpriteStateById(kPopupTipArrowId, POPUPSIGN_FADE_OUT_ARROW, POPUPSIGN_FADE_OUT_ARROW);
  PlaySoundPopupTipSignFadeOut();
  RemoveButtons();
  V(p, V_T0) = Now();
  V(p, V_T1) = Now() + kFadeOutMs;
  State(p) = POPUPSIGN_FADE_OUT;
}

// Repeats the button and arrow clean-up because POPUPSIGN_END_NOW arrives here without
// StartClosing. POPUPSIGN_ENDED has no case in the logic, so further calls do nothing.
void EndSign(CSprite* p) {
  g_nLastPopupTipTime = GetLogicHost().GetGameTime();
  p->AddObjectFlags(OBJ_FLAG_DELETE);
  RemoveButtons();
  SetSpriteStateById(kPopupTipArrowId, POPUPSIGN_FADE_OUT_ARROW, POPUPSIGN_FADE_OUT_ARROW);
  State(p) = POPUPSIGN_ENDED;
}

// Arrow variables.
constexpr int V_DIR = 0, V_STEPS = 1, V_NEXT_MOVE = 2, A_T0 = 66, A_T1 = 67;
constexpr int32_t ARROW_WAIT = 19101, ARROW_FADE_IN = 19102, ARROW_RUN = 19103, ARROW_FADE_OUT = 19104;

// Directions follow the numeric keypad, with y growing downwards: 7 gives (-1, -1), up and left; 2
// gives (0, 1), down; 5 gives no movement.
void DirectionStep(int nDir, int& dx, int& dy) {
  dx = nDir == 1 || nDir == 4 || nDir == 7 ? -1 : nDir == 3 || nDir == 6 || nDir == 9 ? 1 : 0;
  dy = nDir >= 7 && nDir <= 9 ? -1 : nDir >= 1 && nDir <= 3 ? 1 : 0;
}

void StepArrowAni(CSprite* p) {
  // A negative step is raised to 0 before the cast; -1 would otherwise become 4294967295 ms.
  if (auto* a = dynamic_cast<CAniPlayer*>(p->m_pAniPlayer.get()))
    a->Update(static_cast<DWORD>(std::max(0, CSpriteMgr::GetTimeStep())));
}

}  // namespace

void SetPopupTipSignGui(CQorGuiMgr* pGui) { g_pSignGui = pGui; }
CQorGuiMgr* GetPopupTipSignGui() { return g_pSignGui; }
DWORD GetLastPopupTipTime() { return g_nLastPopupTipTime; }
void SetLastPopupTipTime(DWORD nTime) { g_nLastPopupTipTime = nTime; }

int PopupTipSignLogic(CSprite* p) {
  const int32_t now = Now();
  switch (State(p)) {
    case ST_FIRST:
      p->SetPosition(kSignX, kSignTopY);
      // Clips away what lies above y 178, so the board emerges from under that edge while sliding
      // from 87 to 287.
      p->m_rcClip = RECT{0, 178, 1023, 767};
      p->SetImage("GAME_POPUPS_SIGN", 1);
      V(p, V_T0) = now + 250;
      V(p, V_T1) = now + 1000;
      V(p, V_SOUND) = 0;
      State(p) = POPUPSIGN_SLIDE;
      break;
    case POPUPSIGN_SLIDE:
      // V_SOUND makes the sound play once, although this condition stays true for the rest of the
      // slide.
      if (now >= V(p, V_T0) && !V(p, V_SOUND)) {
        V(p, V_SOUND) = 1;
        PlaySoundPopupTipSignSlideIn();
      }
      p->SetPosition(kSignX, LerpClamped(V(p, V_T0), V(p, V_T1), kSignTopY, kSignY, now));
      if (now >= V(p, V_T1)) {
        PlaySoundPopupTipSignSlideStop();
        p->SetPosition(kSignX, kSignY);
        MakeButtons(false);
        V(p, V_STOPPED) = now;
        State(p) = POPUPSIGN_WAIT;
      }
      break;
    case POPUPSIGN_WAIT:
      if (WantsToClose(p)) StartClosing(p);
      break;
    case POPUPSIGN_FADE_OUT_ARROW:
    case POPUPSIGN_CLOSE: StartClosing(p); break;
    case POPUPSIGN_FADE_OUT: {
      const int t = LerpClamped(V(p, V_T0), V(p, V_T1), 0, 255, now);
      SetTranslucency(p, t);
      ButtonsTranslucent(t);
      if (now >= V(p, V_T1)) EndSign(p);
      break;
    }
    case POPUPSIGN_SHOW_BUTTONS:
      // Created invisible so that they do not flash at full strength before the first fade step.
      MakeButtons(true);
      V(p, V_T0) = now;
      V(p, V_T1) = now + kButtonsFadeMs;
      State(p) = POPUPSIGN_BUTTONS_FADE_IN;
      break;
    case POPUPSIGN_BUTTONS_FADE_IN:
      ButtonsTranslucent(LerpClamped(V(p, V_T0), V(p, V_T1), 255, 0, now));
      if (now >= V(p, V_T1)) {
        ButtonsOpaque();
        // Restarts the 650 ms pause, counted from when the buttons are fully visible.
        V(p, V_STOPPED) = now;
        State(p) = POPUPSIGN_WAIT;
      }
      break;
    case POPUPSIGN_END_NOW: EndSign(p); break;
    default: break;
  }
  return 1;
}

int PopupTipArrowLogic(CSprite* p) {
  const int32_t now = Now();
  switch (State(p)) {
    case ST_FIRST:
      p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
      p->SetAni("GAME_CYCLE100", true);
      SetTranslucency(p, 255);
      V(p, A_T0) = now + 450;
      V(p, A_T1) = now + 800;
      V(p, V_STEPS) = 0;
      V(p, V_NEXT_MOVE) = now;
      State(p) = ARROW_WAIT;
      break;
    case ARROW_WAIT:
    case ARROW_FADE_IN:
      StepArrowAni(p);
      if (now < V(p, A_T0)) break;
      SetTranslucency(p, LerpClamped(V(p, A_T0), V(p, A_T1), 255, 0, now));
      if (now >= V(p, A_T1)) {
        SetOpaque(p);
        // Restarts the move clock. Left at its creation value, the 800 ms of waiting and fading
        // would come out as a burst of 16 moves.
        V(p, V_NEXT_MOVE) = now;
        State(p) = ARROW_RUN;
      } else {
        State(p) = ARROW_FADE_IN;
      }
      break;
    case ARROW_RUN:
      StepArrowAni(p);
      // Moves in fixed 50 ms steps and carries the remainder over: 130 ms behind gives two moves
      // and leaves 30 ms for the next call.
      while (now - V(p, V_NEXT_MOVE) >= 50) {
        V(p, V_NEXT_MOVE) += 50;
        int dx = 0, dy = 0;
        DirectionStep(V(p, V_DIR), dx, dy);
        // Six moves back against the direction, then six along it.
        const int sign = (V(p, V_STEPS) / 6) % 2 == 0 ? -1 : 1;
        p->SetPosition(p->m_nX + sign * dx, p->m_nY + sign * dy);
        // Twelve moves cancel out and bring the arrow back to its starting point; unequal halves
        // would make it drift.
        V(p, V_STEPS) = (V(p, V_STEPS) + 1) % 12;
      }
      break;
    case POPUPSIGN_FADE_OUT_ARROW:
      V(p, A_T0) = now;
      V(p, A_T1) = now + 275;
      State(p) = ARROW_FADE_OUT;
      [[fallthrough]];
    case ARROW_FADE_OUT:
      SetTranslucency(p, LerpClamped(V(p, A_T0), V(p, A_T1), 0, 255, now));
      if (now >= V(p, A_T1)) p->AddObjectFlags(OBJ_FLAG_DELETE);
      break;
    default: break;
  }
  return 1;
}

CLogic* ClosePopupTipSign() {
  CEngineLinks* e = GetGameEngine();
  CSpriteMgr* sprites = e ? e->GetSpriteMgr() : nullptr;
  CSprite* sign = sprites ? sprites->FindSprite(kPopupTipSignId) : nullptr;
  if (!sign) return nullptr;
  int32_t& state = sign->m_Logic.m_nState;
  // A fade under way is left alone, since a new close request would restart its 500 ms.
  if (state != POPUPSIGN_CLOSE && state != POPUPSIGN_FADE_OUT) state = POPUPSIGN_CLOSE;
  return &sign->m_Logic;
}

void AddPopupTipSignLogics() {
  CEngineLinks* engine = GetGameEngine();
  CLogicMgr* logics = engine ? engine->GetLogicMgr() : nullptr;
  if (!logics) return;
  logics->RegisterLogic(PopupTipSignLogic, "PopupTipSignLogic", 0);
  logics->RegisterLogic(PopupTipArrowLogic, "PopupTipArrowLogic", 0);
}
