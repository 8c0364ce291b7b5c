/*
 * Shows a letter over the frozen play screen. Init picks the letter and creates an envelope sprite
 * in a child engine; Frame updates that engine, whose envelope logic moves through zoom, cover,
 * button and close. Stages are passed on as requests in the shared dialog data, which the logic
 * takes up on its next run. OK requests the close stage, and when the fade ends a posted command
 * pays any cheque and pops the state. The logic and the state class must be registered before a
 * dialog is shown.
 */
#include "gameplay/mail/MailState.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "gameplay/bar/Bar.h"
#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/mail/MailMgr.h"
#include "gameplay/map/HouseLogics.h"
#include "platform/core/winapi.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/logics/GenericLogics.h"
#include "shell/logics/Logics.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Parts/EngineParts.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"
#include "zuv32/libs/Sprites/DrawList.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

using namespace fx;

namespace {

// Shared by the state and the envelope logic, which is a free function that receives just its
// sprite. There is one instance, so one dialog at a time.
struct MailDialog {
  CQorGuiMgr gui;
  std::unique_ptr<CZuvEngine> engine;
  CMail shown;
  int nStage = MAILSTAGE_NONE;
  bool bBrowse = false;
  bool bClosing = false;
  bool bUp = false;
  POINT start = {512, 300};
};
MailDialog g;

constexpr int kCentreX = 512, kCentreY = 300;
constexpr int kEnvelopeZ = 2000, kCoverZ = 2005, kButtonZ = 2010;
constexpr const char* kCoverSet = "GAME_HOUSES_ICONS_MAIL_COVER";
constexpr const char* kZoomSet = "GAME_HOUSES_ICONS_MAIL_ZOOM";
constexpr DWORD kOkButtonFlags = QORGUI_SPRITE_APPEAR | QORGUI_HOVERABLE;

CSpriteMgr* ChildSprites() { return g.engine ? g.engine->GetSpriteMgr() : nullptr; }

// A sprite already marked for deletion counts as missing, so callers do not touch one that is on
// its way out.
CSprite* ChildSprite(int32_t nId) {
  CSpriteMgr* m = ChildSprites();
  CSprite* p = m ? m->FindSprite(nId) : nullptr;
  return p && !p->HasObjectFlags(OBJ_FLAG_DELETE) ? p : nullptr;
}

// Holds a single request, so a new one replaces one still waiting. Nothing changes on screen until
// MailDialogLogic next runs.
void RequestStage(int n) { g.nStage = n; }

}  // namespace

const CQorGuiMgr* CMailState::GetControlList() const { return &g.gui; }

CMail& GetShownMail() { return g.shown; }
int GetMailStageRequest() { return g.nStage; }
bool IsMailScreenUp() { return g.bUp; }

// Frame 0 of the cover set stays blank and frame 1 receives the text; the cover sprite shows frame
// 1. False means that a frame is missing or that copying or drawing failed.
bool DrawMailLetter() {
  CImageMgr* images = GetGameImageMgr();
  CImageSet* set = images ? images->FindSet(kCoverSet) : nullptr;
  CImageFrame* clean = set ? set->GetFrame(0) : nullptr;
  CImageFrame* drawn = set ? set->GetFrame(1) : nullptr;
  if (!clean || !drawn) return false;
  const RECT rcAll = {0, 0, std::min(clean->GetWidth(), drawn->GetWidth()),
                      std::min(clean->GetHeight(), drawn->GetHeight())};
  // Copying the blank frame first removes the previous letter's text. The rectangle is the smaller
  // of both sizes, so it lies inside each frame.
  if (!BlitFrameRect(drawn, rcAll, clean, rcAll)) return false;
  TextStyle style;
  std::snprintf(style.sFont, sizeof style.sFont, "%s", "MAIL");
  style.nSizeX = 0;
  // The letter's own adjustment shifts the size: -100 gives 800.
  style.nSizeY = 900 + g.shown.m_nFontAdjust;
  style.colour = g.shown.m_nMoney > 0 ? 0 : 0x0A05C8;
  style.nOpacity = 255;
  style.shadowColour = 0;
  style.nShadowOpacity = 128;
  style.dwFlags = 0x804;
  return DrawTextIntoFrame(drawn, g.shown.m_sText, RECT{31, 33, 532, 190}, &style, 0);
}

bool ShowMailDialog(int x, int y) {
  CGameStateMgr& states = GetGameStateMgr();
  if (states.GetCoveredState()) return false;
  // Stored before the push, because the envelope logic reads it on its first run to know where the
  // zoom begins.
  g.start = POINT{x, y};
  return states.PushState(STATE_MAIL, 0, 0, GAMESTATE_NO_LOAD | GAMESTATE_NO_REMOVE);
}

// Notes the game time before anything else so that Term can put it back. The letter must be in
// g.shown before the zoom stage begins, since that is when DrawMailLetter draws it.
bool CMailState::Init(int nType, int a, int b, int c) {
  m_nSavedGameTime = GetGameTime();
  if (!CGameState::Init(nType, a, b, c)) return false;
  m_bInit = true;
  g.engine = std::make_unique<CZuvEngine>();
  if (!g.engine->InitChild(&GetZuvEngine())) g.engine.reset();
  g.nStage = MAILSTAGE_NONE;
  g.bClosing = false;
  g.gui.Init(GetGameMainWindow(), nullptr);
  if (CSpriteMgr* sprites = ChildSprites())
    sprites->CreateSpriteByLogicName(kMailEnvelopeId, kCentreX, kCentreY, kEnvelopeZ, "MailDialogLogic", 0);
  GetBar().LockTabs();
  g.shown.Clear();
  if (CMail* mail = GetMailMgr().PickForLevel(GetLevelMgr().GetLevel())) {
    // The dialog works on a copy without the trigger. The count is raised on the letter in the
    // list, which is what stops PickForLevel from choosing it again.
    g.shown.Copy(*mail);
    ++mail->m_nTimesShown;
  } else {
    g.shown.Set("You are doing a great job!", 100, 0, 9999, 0);
  }
  g.bUp = true;
  return true;
}

// The flag makes a second call do nothing. Controls go before the engine because the OK button was
// created in that engine.
void CMailState::Term() {
  if (!m_bInit) return;
  m_bInit = false;
  g.gui.RemoveAll();
  if (g.engine) {
    g.engine->TermChild();
    g.engine.reset();
  }
  g.shown.Clear();
  CGameState::Term();
  Reset();
  g.bUp = false;
  // Time spent reading the letter does not count.
  SetGameTime(m_nSavedGameTime);
}

void CMailState::Reset() {
  g.nStage = MAILSTAGE_NONE;
  g.bBrowse = false;
  g.bClosing = false;
  g.shown.Clear();
  g.gui.RemoveAll();
  CGameState::Reset();
}

// The main sprites are drawn without an update, while the child sprites are updated first, which
// runs the envelope logic, and then drawn on top of them.
bool CMailState::Frame() {
  g.gui.Update();
  g.gui.Draw(false);
  CZuvEngine& main = GetZuvEngine();
  if (!main.IsValid() || main.IsBusy()) return true;
  CDisplay* display = main.GetDisplay();
  CEnginePage back(display->GetBack());
  // The play screen stays frozen: its sprites are drawn where they stand.
  if (CSpriteMgr* sprites = main.GetSpriteMgr(); sprites && back.HasSurface()) sprites->Draw(&back);
  if (CSpriteMgr* child = ChildSprites()) {
    child->Update(true);
    if (back.HasSurface()) child->Draw(&back);
  }
  display->Flip();
  display->CopyWorkToBack();
  return true;
}

bool CMailState::OnCommand(int nNotifyCode, int nId, LPARAM lParam) {
  switch (nId) {
    case kCmdOk: {
      // A second OK during the fade would request the close stage again and restart it.
      if (g.bClosing) return true;
      g.bClosing = true;
      if (CQorGuiControl* ok = g.gui.Find(kMailOkButtonId)) ok->AddFlags(QORGUI_SPRITE_DISAPPEAR);
      RequestStage(MAILSTAGE_CLOSE);
      if (CSprite* envelope = ChildSprite(kMailEnvelopeId)) envelope->m_Logic.m_nTimer = 400;
      return true;
    }
    case kCmdMailClosed: {
      Frame();
      GetBar().UnlockTabs();
      // Read before the state is popped, because both Term and Reset clear g.shown.
      const int nMoney = g.shown.m_nMoney;
      if (nMoney > 0) GetLogicHost().PostCommand(kCmdMailPay, nMoney);
      GetGameStateMgr().PopState();
      return true;
    }
    // Steps through the list in file order, whatever the level, without raising the shown count.
    // Closing afterwards pays the cheque of the letter now shown.
    case kCmdMailBrowse: {
      CMail* next = GetMailMgr().Next();
      if (next) {
        g.shown.Copy(*next);
        PlaySoundCheat();
      } else {
        PlaySoundBadClick();
      }
      DrawMailLetter();
      return true;
    }
    default: return CGameState::OnCommand(nNotifyCode, nId, lParam);
  }
}

// Escape and Enter act as OK at once, even before the button has appeared, so the close stage must
// cope with a missing cover. Space is swallowed when the debug switch is off.
bool CMailState::OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) {
  switch (nVirtualKey) {
    case VK_ESCAPE:
    case VK_RETURN: return OnCommand(0, kCmdOk, 0);
    case VK_SPACE:
      if (GetDebugSwitch()) GetLogicHost().PostCommand(kCmdMailBrowse, 0);
      return true;
    default: return CGameState::OnKeyDown(nVirtualKey, lParam);
  }
}

bool CMailState::OnMouseMove(WPARAM nKeys, int x, int y) { return g.gui.OnMouseMove(static_cast<DWORD>(nKeys), x, y); }
bool CMailState::OnLButtonDown(WPARAM nKeys, int x, int y) {
  return g.gui.OnLButtonDown(static_cast<DWORD>(nKeys), x, y);
}
bool CMailState::OnLButtonUp(WPARAM nKeys, int x, int y) { return g.gui.OnLButtonUp(static_cast<DWORD>(nKeys), x, y); }

// The letter's text exists as pixels in the cover image, so it is drawn again once the base class
// has handled the change.
bool CMailState::OnScreenChange() {
  const bool b = CGameState::OnScreenChange();
  DrawMailLetter();
  return b;
}

// Draws the text again for the same reason, after the base class has restored its part.
bool CMailState::OnRestore() {
  const bool b = CGameState::OnRestore();
  DrawMailLetter();
  return b;
}

// This dialog has no background of its own and passes the request to the state beneath it; without
// one the result is false.
bool CMailState::Redraw(bool bAsBackground) {
  auto* covered = dynamic_cast<CGameState*>(GetGameStateMgr().GetCoveredState());
  return covered ? covered->Redraw(bAsBackground) : false;
}

// ---- The envelope ----

namespace {

constexpr int32_t ST_ZOOM = 5611, ST_COVER = 5612, ST_BUTTON = 5613, ST_CLOSE = 5614, ST_DONE = 5615;
// Slots of the envelope sprite holding the start and end time of the running stage, which
// EnterStage sets and MailDialogLogic interpolates between.
constexpr int V_T0 = 66, V_T1 = 67;

// Does the one-time work of a stage: sound, sprites, time span and the new state. The gradual part
// happens in MailDialogLogic.
void EnterStage(CSprite* p, int nStage) {
  const int32_t now = Now();
  if (nStage > MAILSTAGE_ZOOM) ClearTranslucency(p);
  switch (nStage) {
    case MAILSTAGE_ZOOM:
      DrawMailLetter();
      V(p, V_T0) = now;
      V(p, V_T1) = now + 350;
      PlaySoundHouseMailZoomIn();
      State(p) = ST_ZOOM;
      break;
    case MAILSTAGE_COVER: {
      CSpriteMgr* sprites = ChildSprites();
      CSprite* cover =
          sprites ? sprites->CreateSpriteByLogicName(kMailCoverId, p->m_nX, p->m_nY, kCoverZ, "DoNothing", 0) : nullptr;
      // Without a cover there is nothing to fade, so the button is requested directly. ST_COVER
      // does nothing while the cover is missing and just waits for that request.
      if (!cover) {
        RequestStage(MAILSTAGE_BUTTON);
        State(p) = ST_COVER;
        break;
      }
      cover->SetImage(kCoverSet, 1);
      // Only this part of the cover shows during the fade-in; ST_COVER lifts the clip when the
      // fade is complete.
      cover->m_rcClip = RECT{229, 179, 782, 417};
      SetTranslucency(cover, 255);
      PlaySoundHouseMailCoverAppear();
      V(p, V_T0) = now;
      V(p, V_T1) = now + 500;
      State(p) = ST_COVER;
      break;
    }
    case MAILSTAGE_BUTTON: {
      // The control list owns the button once Add succeeds. If either call fails it is still ours
      // and must be deleted.
      auto* ok = new CQorGuiSpriteButton();
      if (ok->InitSpriteByName(kMailOkButtonId, p->m_nX, p->m_nY + 86, kButtonZ, kCmdOk, g.engine.get(),
                               "GAME_BUTTONS_OK", kOkButtonFlags) &&
          g.gui.Add(ok, true))
        PlaySoundHouseMailButtonAppear();
      else
        delete ok;
      State(p) = ST_BUTTON;
      break;
    }
    case MAILSTAGE_CLOSE:
      PlaySoundHouseMailFadeOut();
      V(p, V_T0) = now;
      V(p, V_T1) = now + 500;
      State(p) = ST_CLOSE;
      break;
    default: break;
  }
}

}  // namespace

// Runs the envelope through its stages. The first run places it at the start point and requests
// the zoom, which the same call then enters.
int MailDialogLogic(CSprite* p) {
  const int32_t now = Now();
  if (State(p) == LOGIC_STATE_NEW) {
    p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
    p->SetPosition(g.start.x, g.start.y);
    p->SetImage(kZoomSet, 1);
    RequestStage(MAILSTAGE_ZOOM);
  }
  const int nRequest = g.nStage;
  // Cleared before EnterStage, which may file a request of its own; clearing afterwards would lose
  // it.
  g.nStage = MAILSTAGE_NONE;
  if (nRequest != MAILSTAGE_NONE) EnterStage(p, nRequest);
  // Looked up after EnterStage so that a cover created in this same run is found.
  CSprite* cover = ChildSprite(kMailCoverId);
  switch (State(p)) {
    case ST_ZOOM:
      // Position and image follow the same 350 ms: from x 112, halfway at 175 ms, the envelope is
      // at 312 on its way to 512.
      p->SetPosition(LerpClamped(V(p, V_T0), V(p, V_T1), g.start.x, kCentreX, now),
                     LerpClamped(V(p, V_T0), V(p, V_T1), g.start.y, kCentreY, now));
      p->SetImage(kZoomSet, LerpClamped(V(p, V_T0), V(p, V_T1), 1, 30, now));
      if (now >= V(p, V_T1)) {
        p->SetImage(kZoomSet, 30);
        RequestStage(MAILSTAGE_COVER);
        p->m_Logic.m_nTimer = 500;
      }
      break;
    case ST_COVER:
      if (!cover) break;
      // 255 is fully transparent and 0 opaque, so the cover fades in here, and the close stage
      // runs the other way.
      SetTranslucency(cover, LerpClamped(V(p, V_T0), V(p, V_T1), 255, 0, now));
      if (now >= V(p, V_T1)) {
        // The opaque cover now stands in for the envelope, so the envelope is hidden and the clip
        // removed.
        p->SetHidden(true);
        cover->m_rcClip = RECT{kUnsetCoord, 0, 0, 0};
        ClearTranslucency(cover);
        RequestStage(MAILSTAGE_BUTTON);
        p->m_Logic.m_nTimer = 500;
      }
      break;
    case ST_CLOSE: {
      const int t = LerpClamped(V(p, V_T0), V(p, V_T1), 0, 255, now);
      // After a full opening the hidden envelope is skipped and the cover fades; if closed early,
      // the envelope fades itself.
      if (!p->IsHidden()) SetTranslucency(p, t);
      if (cover) SetTranslucency(cover, t);
      if (now >= V(p, V_T1)) {
        p->SetHidden(true);
        g.gui.RemoveById(kMailOkButtonId);
        if (cover) Delete(cover);
        // Posted and not called directly, since its handler pops the state and so ends the engine
        // this sprite lives in. ST_DONE keeps it from being posted twice.
        GetLogicHost().PostCommand(kCmdMailClosed, 0);
        State(p) = ST_DONE;
      }
      break;
    }
    default: break;
  }
  return 1;
}

// The name must match the one Init passes when it creates the envelope sprite.
bool AddMailLogics(CLogicMgr* pLogics) {
  if (!pLogics) return false;
  return pLogics->RegisterLogic(MailDialogLogic, "MailDialogLogic", 0) != nullptr;
}

void InstallMailScreen() { RegisterState<CMailState>(STATE_MAIL); }
