/*
 * Decides whether a tip may appear and shows it as a dialog, a hint sprite or a sign sprite. Each
 * path checks the game state first, puts the tip up, and records it for the current user only once
 * that has worked, so a refused tip can still come later. The sign's picture is composed in a
 * frame of a shared image set, and the sprite remembers its tip so that the picture can be made
 * again.
 */
#include "screens/tips/PopupTips.h"

#include <cstdio>

#include "gameplay/signs/PopupTipSign.h"
#include "platform/core/winapi.h"
#include "screens/connection/ConnectionDialogs.h"
#include "screens/tips/HowToPlay.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/logics/GenericLogics.h"
#include "shell/logics/Logics.h"
#include "shell/logics/PlaySubState.h"
#include "shell/text/LocalText.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

namespace {

// The sign logic's variable holding the tip it shows.
constexpr int kSignVarTip = 0;

CImageSet* FindSet(const char* sName) {
  CImageMgr* images = GetGameImageMgr();
  return images ? images->FindSet(sName) : nullptr;
}

CImageFrame* FirstFrame(const char* sName) {
  CImageSet* set = FindSet(sName);
  return set ? set->GetFrame(set->GetFirst()) : nullptr;
}

CSpriteMgr* Sprites() {
  CEngineLinks* e = GetGameEngine();
  return e ? e->GetSpriteMgr() : nullptr;
}

bool PrimaryButtonHeld() {
  // GetAsyncKeyState reports the physical buttons, so swapped buttons must be allowed for here.
  // The high bit means the button is down now.
  const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  return (GetAsyncKeyState(button) & 0x8000) != 0;
}

}  // namespace

bool IsPlayRunning() {
  return GetGameStateMgr().GetCurrentType() == STATE_PLAY && GetLogicHost().GetPlaySubState() == PLAYSUB_RUN;
}

void RecordPopupTip(int nTip) {
  // The range check guards the m_nTip array. A counter already at 1 or more is left alone.
  if (nTip < 0 || nTip >= kPopupTipCount) return;
  int& counter = GetUserList().GetCurrentUser().m_nTip[nTip];
  if (counter < 1) counter = 1;
}

bool ShowPopupTipDialog(int nTip, int x, int y) {
  if (nTip == 0 || PrimaryButtonHeld() || IsDialogPushed()) return false;
  // The running level is required only on the play screen; under other states the dialog may open.
  if (GetGameStateMgr().GetCurrentType() == STATE_PLAY && GetLogicHost().GetPlaySubState() != PLAYSUB_RUN) return false;
  // Only the how-to-play tip has texts.
  if (nTip != 1) return false;
  const char* name = "HOW_TO_PLAY";
  char title[128], body[128];
  std::snprintf(title, sizeof title, "QXS_PT_TITLE_%s", name);
  std::snprintf(body, sizeof body, "QXS_PT_BODY_%s", name);
  if (!ShowPopupTip(title, body, x, y, nTip == 1 ? 5 : 99, 0, 0, false)) return false;
  RecordPopupTip(nTip);
  return true;
}

bool ShowPopupHint(int nTip, int x, int y, int nDirection) {
  if (!IsPlayRunning() || IsDialogPushed()) return false;
  CImageSet* set = FindSet("GAME_POPUPS");
  CImageFrame* frame = set ? set->GetFrame(nTip) : nullptr;
  CSpriteMgr* sprites = Sprites();
  if (!frame || !sprites) return false;
  // The hot spot serves as the distance from the point: direction 1 at (300, 200) with hot spot
  // (40, 30) gives (260, 230). Direction 100 keeps the point and picks the cursor logic instead.
  const int hx = frame->GetHotX(), hy = frame->GetHotY();
  int px = x, py = y;
  switch (nDirection) {
    case 1: px = x - hx, py = y + hy; break;
    case 2: py = y + hy; break;
    case 3: px = x + hx, py = y + hy; break;
    case 4: px = x - hx; break;
    case 6: px = x + hx; break;
    case 7: px = x - hx, py = y - hy; break;
    case 8: py = y - hy; break;
    case 9: px = x + hx, py = y - hy; break;
    default: break;
  }
  const char* logic = nDirection == 100 ? "PopupCursorHintLogic" : "PopupHintLogic";
  CSprite* hint = sprites->CreateSpriteByLogicName(kPopupHintId, px, py, 2120, logic, 0);
  if (!hint) return false;
  hint->SetImageFromSet(set, nTip);
  hint->SetHidden(true);
  PlayNamedSound("GAME_POPUPTIP");
  RecordPopupTip(nTip);
  return true;
}

bool DrawPopupTipSignPicture(int nTip) {
  CImageSet* set = FindSet("GAME_POPUPS_SIGN");
  CImageFrame* clean = set ? set->GetFrame(0) : nullptr;
  CImageFrame* work = set ? set->GetFrame(1) : nullptr;
  // One rectangle serves as both source and target of the copy below, so the two frames must be
  // equal in size.
  if (!clean || !work || clean->GetWidth() != work->GetWidth() || clean->GetHeight() != work->GetHeight()) return false;
  char key[64], text[1024] = {};
  std::snprintf(key, sizeof key, "QXS_POPUP_TIP_%i", nTip);
  // The text is fetched before the working frame is touched, so a tip without text leaves the last
  // picture whole.
  if (GetLocalString(key, text, sizeof text) <= 0 || !text[0]) return false;
  const RECT all = {0, 0, clean->GetWidth(), clean->GetHeight()};
  // Copying the clean board first wipes the previous tip's text and buttons.
  if (!BlitFrameRect(work, all, clean, all)) return false;
  const int hx = work->GetHotX(), hy = work->GetHotY();
  BlitFrameKeyed(work, FirstFrame("GAME_POPUPS_BUTTONS_OK"), hx - 70, hy + 48);
  BlitFrameKeyed(work, FirstFrame("GAME_POPUPS_BUTTONS_DISABLE"), hx + 70, hy + 48);
  TextStyle style;
  std::snprintf(style.sFont, sizeof style.sFont, "%s", "Primary");
  style.nSizeX = style.nSizeY = 1200;
  style.colour = RGB(255, 255, 255);
  style.nOpacity = 255;
  style.nShadowX = style.nShadowY = 1;
  style.shadowColour = RGB(0, 0, 0);
  style.nShadowOpacity = 128;
  style.dwFlags = 0;
  return DrawTextIntoFrame(work, text, RECT{26, 36, 358, 115}, &style, 0);
}

bool ShowPopupTipSign(int nTip) {
  // Only one sign may exist, because a second would draw its tip over the working frame the first
  // one shows.
  if (!IsPlayRunning() || IsDialogPushed() || SpriteIdExists(kPopupTipSignId)) return false;
  CSpriteMgr* sprites = Sprites();
  // The picture comes before the sprite, so a failed drawing leaves no blank sign behind.
  if (!sprites || !DrawPopupTipSignPicture(nTip)) return false;
  CSprite* sign = sprites->CreateSpriteByLogicName(kPopupTipSignId, -999, -999, 2200, "PopupTipSignLogic", 0);
  if (!sign) return false;
  // RestorePopupTipSign reads the tip back from this variable.
  sign->m_Logic.m_anVars[kSignVarTip] = nTip;
  RecordPopupTip(nTip);
  return true;
}

bool RestorePopupTipSign() {
  CSpriteMgr* sprites = Sprites();
  CSprite* sign = sprites ? sprites->FindSprite(kPopupTipSignId) : nullptr;
  return sign && DrawPopupTipSignPicture(sign->m_Logic.m_anVars[kSignVarTip]);
}

bool RecreatePopupTipSign() { return RestorePopupTipSign(); }

void InstallTipAndConnectionScreens() {
  // Ties the state numbers to their classes, which must happen before ShowGameplayDialog or
  // ShowPopupTip pushes them.
  RegisterState<CGameplayState>(STATE_GAMEPLAY);
  RegisterState<CPopupTipState>(STATE_POPUPTIP);
  InstallConnectionDialogs();
  // The sign's logics go to the game engine's registry, the one being filled.
  AddLogicSet([](CLogicMgr&) {
    AddPopupTipSignLogics();
    return true;
  });
}
