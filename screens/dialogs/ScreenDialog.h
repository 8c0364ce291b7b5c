// What the screens' own dialogs add to the message-box base: Enter and Esc
// only, and closing with an answer posted to the main window.
#pragma once

#include "shell/dialogs/MessageBoxState.h"
#include "shell/gamemgr/CommandIds.h"

class CScreenDialog : public CMessageBoxState {
 public:
  // Enter answers kCmdOk and Esc kCmdCancel (with the dialog's result id); other
  // keys do nothing.
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;

 protected:
  // One frame, the controls drawn into the dialog copy and the covered state
  // drawn as background; with bKeepPicture the dialog's picture stays for the
  // next dialog's cross-fade. Then the dialog is popped (and deleted) and
  // WM_COMMAND nAnswer with lParam nResult goes to the main window. nClicked
  // is kept as the button that closed the dialog.
  void CloseWith(int nAnswer, int nResult, bool bKeepPicture, int nClicked);
  // Posts WM_COMMAND nCommand with lParam 0 to the main window.
  static void PostCommand(int nCommand);
};
