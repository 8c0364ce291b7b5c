/*
 * Closes a dialog in a fixed order and turns Enter and Esc into answers. CloseWith draws a last
 * frame, pops the state and only then posts the answer, so whoever receives it finds the dialog
 * already off the state stack.
 */
#include "screens/dialogs/ScreenDialog.h"

#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gamemgr/StateFactory.h"

void CScreenDialog::CloseWith(int nAnswer, int nResult, bool bKeepPicture, int nClicked) {
  MessageBoxParams.nClickedCommand = nClicked;
  // Nothing of the dialog may be touched once it is popped.
  const HWND hwnd = GetGameMainWindow();
  Frame();
  if (CDirSurf* copy = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_DIALOG)) {
    m_Draw.SetTarget(copy);
    m_Gui.Draw(true);
    m_Draw.SetTarget(nullptr);
  }
  if (bKeepPicture) CaptureScreen();
  if (CGameState* covered = GetCovered()) covered->Redraw(true);
  GetGameStateMgr().PopState();
  // Only locals and parameters are read here, because PopState has deleted this object.
  if (hwnd) PostMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(nAnswer), static_cast<LPARAM>(nResult));
}

void CScreenDialog::PostCommand(int nCommand) {
  if (HWND hwnd = GetGameMainWindow()) PostMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(nCommand), 0);
}

bool CScreenDialog::OnKeyDown(WPARAM nKey, LPARAM) {
  if (nKey == VK_RETURN)
    PostResult(kCmdOk);
  else if (nKey == VK_ESCAPE)
    PostResult(kCmdCancel);
  else
    return false;
  return true;
}
