/*
 * Runs the in-game menu and the choice of how to start or continue a game mode. The Plan functions
 * work out which buttons appear and where, and AddButtons turns those places into controls.
 * DecideModeFollowUp maps a mode choice to the message that follows, without touching any dialog.
 * Both dialogs close in a fixed order: last frame, picture of what lies below, pop, then a posted
 * WM_COMMAND. ModeValues outlives the mode dialog and carries the level choice to whatever comes
 * next.
 */
#include "screens/dialogs/GameMenu.h"

#include "screens/casual/CasualMap.h"
#include "shell/cues/SoundCues.h"
#include "shell/dialogs/DialogControls.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/saves/SaveGame.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

constexpr DWORD kButtonFlags = QORGUI_HOVERABLE | QORGUI_STICKY_HOVER;

bool CurrentSaveExists(int nMode) { return GetSaveFile().SaveGameExists(GetUserList(), nMode); }

void AddButtons(CQorGuiMgr& gui, const DialogButtonPlace* pPlaces, int nCount) {
  // Emptied first, so that building the buttons again does not double them.
  gui.RemoveAll();
  gui.Init(GetGameMainWindow(), nullptr);
  for (int i = 0; i < nCount; ++i) {
    const DialogButtonPlace& b = pPlaces[i];
    auto* button = new CDialogButton();
    // A button that fails to load or to be added is deleted and skipped; the others still appear.
    if (!button->InitImageByName(b.nControlId, b.x, b.y, b.nCommand, &GetZuvEngine(), b.sImageSet, -1, kButtonFlags) ||
        !gui.Add(button, true))
      delete button;
  }
}

}  // namespace

// Needs room for kMenuButtonCount entries in pOut. The table's y values are offsets from the
// board's top, 43 px apart: with nTop 100, Resume lies at 220 and Help at 392.
void PlanMenuButtons(int nCenterX, int nTop, DialogButtonPlace* pOut) {
  static const DialogButtonPlace kRows[kMenuButtonCount] = {
      {kCmdMenuResume, 1, 0, 120, "GAME_BUTTONS_INGAMEMENU_RESUME"},
      {kCmdMenuQuitSave, 1, 0, 163, "GAME_BUTTONS_INGAMEMENU_QUITSAVE"},
      {kCmdMenuRestart, 1, 0, 206, "GAME_BUTTONS_INGAMEMENU_RESTART"},
      {kCmdMenuOptions, 2, 0, 249, "GAME_BUTTONS_INGAMEMENU_OPTIONS"},
      {kCmdMenuHelp, 2, 0, 292, "GAME_BUTTONS_INGAMEMENU_HELP"},
  };
  for (int i = 0; i < kMenuButtonCount; ++i) {
    pOut[i] = kRows[i];
    pOut[i].x = nCenterX;
    pOut[i].y = nTop + kRows[i].y;
  }
}

// The buttons are collected first and given their x afterwards, since the row's start depends on
// how many there are. pOut needs room for kModeMaxButtons. With no save and no open level, a mode
// other than 1 yields 0 buttons.
int PlanModeButtons(int nMode, bool bSaveExists, int nHighestOpenLevel, int nCenterX, int nY, DialogButtonPlace* pOut) {
  int n = 0;
  auto add = [&](int nCommand, const char* sSet) { pOut[n++] = {nCommand, nCommand, 0, nY, sSet}; };
  int x = 0, step = 150;
  if (nMode == 1) {
    step = bSaveExists ? 125 : 150;
    // For a centre of 320, three buttons stand at 191, 316 and 441; without a save, two stand at
    // 241 and 391.
    x = nCenterX - 4 - (bSaveExists ? 125 : 75);
    if (bSaveExists) add(kCmdModeContinue, "MODE_BUTTONS_CONTINUE");
    add(kCmdModeNewEndless, "MODE_BUTTONS_NEWENDLESS");
    add(kCmdModeHighScores, "MODE_BUTTONS_HIGHSCORES");
  } else {
    if (bSaveExists) add(kCmdModeContinue, "MODE_BUTTONS_CONTINUE");
    if (nHighestOpenLevel >= 1) add(kCmdModeSelectLevel, "MODE_BUTTONS_SELECTLEVEL");
    // Two buttons straddle the centre, at 245 and 395 for a centre of 320; a single one sits on
    // it.
    x = n == 2 ? nCenterX - 75 : nCenterX;
  }
  for (int i = 0; i < n; ++i) pOut[i].x = x + i * step;
  return n;
}

ModeFollowUp DecideModeFollowUp(int nChoice, bool bSaveExists, bool bWarned) {
  switch (nChoice) {
    case kCmdModeContinue: return {kCmdModeContinueSaved, 0};
    case kCmdModeSelectLevel:
      // Starting afresh while a save exists leads to the warning first, unless this player has
      // already had it. Continue and the high scores skip this test because they start no new
      // game.
      if (bSaveExists && !bWarned) return {kCmdModeSaveWarning, 0};
      return {kCmdChangeState, STATE_GLOBE};
    case kCmdModeNewEndless:
      if (bSaveExists && !bWarned) return {kCmdModeSaveWarning, 0};
      return {kCmdChangeState, STATE_ENDLESS};
    case kCmdModeHighScores: return {kCmdModeScores, 0};
    default: return {};
  }
}

ModeValues& GetModeValues() {
  static ModeValues values;
  return values;
}

bool ShowModeDialog(bool bDim) {
  if (IsDialogPushed()) return false;
  GetModeValues().bDim = bDim;
  MessageBoxParams.bDim = bDim;
  return GetGameStateMgr().PushState(STATE_MODE, 0, 0, 0);
}

// ---- MENU ----

bool CMenuState::Init(int nType, int a, int b, int c) {
  SetDialogImage("GAME_MESSAGEBOXES", 3);
  const bool ok = InitDialog(nType, a, b, c);
  // Both results are Resume, so leaving the menu without a choice goes back to play.
  SetResults(kCmdMenuResume, kCmdMenuResume);
  return ok;
}

bool CMenuState::DrawContents(bool bRedraw) {
  if (!DrawBackground(bRedraw)) return false;
  return FinishDraw(bRedraw);
}

bool CMenuState::CreateButtons() {
  DialogButtonPlace places[kMenuButtonCount];
  PlanMenuButtons(GetDialogLeft() + GetDialogWidth() / 2, GetDialogTop(), places);
  AddButtons(m_Gui, places, kMenuButtonCount);
  m_bButtonsCreated = true;
  return true;
}

bool CMenuState::OnCommand(int, int nId, LPARAM) {
  switch (nId) {
    case kCmdMenuResume:
    case kCmdMenuQuitSave:
    case kCmdMenuRestart:
    case kCmdMenuOptions:
    case kCmdMenuHelp: break;
    default: return false;
  }
  MessageBoxParams.nClickedCommand = nId;
  // Popping deletes this dialog: nothing of it is touched afterwards.
  const HWND hwnd = GetGameMainWindow();
  // One more frame lets the picture include the pressed button before it is kept or replaced.
  Frame();
  if (nId == kCmdMenuResume) {
    if (CGameState* covered = GetCovered()) covered->Redraw(true);
  } else {
    // The next dialog cross-fades from this picture.
    CaptureScreen();
  }
  GetGameStateMgr().PopState();
  // All five buttons share one message, with the chosen button in lParam.
  if (hwnd) PostMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(kCmdMenuAnswer), static_cast<LPARAM>(nId));
  return true;
}

// ---- MODE ----

bool CModeState::Init(int nType, int a, int b, int c) {
  // Mode 0 takes frame 1 of the image and mode 1 takes frame 2.
  SetDialogImage("MODE_MESSAGEBOXES", GetGameMode() + 1);
  // Header and body are blanked because the shared parameters may still hold another dialog's
  // text.
  MessageBoxParams.bHeaderIsImage = false;
  MessageBoxParams.sHeader[0] = 0;
  MessageBoxParams.sBody[0] = 0;
  GetModeValues().bSelectLevel = false;
  const bool ok = InitDialog(nType, a, b, c);
  PlaySoundDialogPopup();
  return ok;
}

bool CModeState::CreateButtons() {
  // Modes other than 1 are treated as 0, for the save lookup and the layout alike.
  const int mode = GetGameMode() == 1 ? 1 : 0;
  DialogButtonPlace places[kModeMaxButtons];
  const int n =
      PlanModeButtons(mode, CurrentSaveExists(mode), GetUserList().GetCurrentUser().GetHighestOpenLevel(),
                      GetDialogLeft() + GetDialogWidth() / 2, GetDialogTop() + GetDialogHeight() / 2 + 30, places);
  AddButtons(m_Gui, places, n);
  m_bButtonsCreated = true;
  return true;
}

void CModeState::Close() {
  // Callers may use nothing but locals after this returns, since the pop ends the dialog.
  Frame();
  if (CGameState* covered = GetCovered()) covered->Redraw(true);
  GetGameStateMgr().PopState();
}

bool CModeState::OnCommand(int, int nId, LPARAM) {
  if (nId != kCmdModeContinue && nId != kCmdModeSelectLevel && nId != kCmdModeNewEndless && nId != kCmdModeHighScores)
    return false;
  // The two choices that start a game name their own mode, whatever the current one is: select
  // level looks for a save of mode 0, the new endless game for one of mode 1.
  const int mode = nId == kCmdModeSelectLevel ? 0 : nId == kCmdModeNewEndless ? 1 : GetGameMode();
  CUser& user = GetUserList().GetCurrentUser();
  const bool saveExists = (nId == kCmdModeSelectLevel || nId == kCmdModeNewEndless) && CurrentSaveExists(mode);
  const ModeFollowUp next = DecideModeFollowUp(nId, saveExists, user.m_bDidSaveGameWarning);
  if (nId == kCmdModeSelectLevel) {
    GetModeValues().bSelectLevel = true;
    // The level is set just when the globe comes next. If the warning comes first, nSelectedLevel
    // keeps its old value while bSelectLevel is already true.
    if (next.nCommand == kCmdChangeState) GetModeValues().nSelectedLevel = user.GetHighestOpenLevel();
  }
  const HWND hwnd = GetGameMainWindow();
  Close();
  if (hwnd) PostMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(next.nCommand), next.nArg);
  return true;
}

bool CModeState::OnKeyDown(WPARAM nKey, LPARAM) {
  // Closing by key posts no message, so the covered screen simply carries on.
  if (nKey != VK_ESCAPE && nKey != VK_BACK) return false;
  Close();
  return true;
}

void InstallGameMenu() {
  RegisterState<CMenuState>(STATE_MENU);
  RegisterState<CModeState>(STATE_MODE);
  InstallCasualMap();
}
