// What the game manager's global commands open: the shell's message boxes,
// About box, e-mail capture and web links, and the boxes' screen copies. The
// dialogs install theirs at start (InstallDialogs); until then every call
// does nothing. A test installs its own to see what a command asks for.
#pragma once

#include "platform/core/wintypes.h"

class CZuvEngine;

class CShellDialogs {
 public:
  virtual ~CShellDialogs() = default;
  virtual void ShowMessageBox(int /*nReply*/, const char* /*sHeader*/, const char* /*sBody*/, int /*nButton1*/,
                              int /*nButton2*/) {}
  virtual void ShowMessageBoxStringId(int /*nReply*/, const char* /*sHeader*/, int /*nStringId*/, int /*nButton*/) {}
  virtual void ShowOkMessage(const char* /*sKey*/, bool /*bDim*/, int /*nReply*/) {}
  virtual void ShowAboutBox() {}
  virtual void PostCapturedEmail(LPARAM /*nAnswer*/) {}
  virtual void OpenEmailCapture() {}
  virtual void OpenWebLink(const char* /*sUrl*/) {}
  // The answer of the connection dialog a web link opened: kCmdWebLinkAfterNetCheck
  // (the net check's) or kCmdWebLink (the no-network dialog's).
  virtual void AnswerWebLinkDialog(int /*nCommand*/, LPARAM /*nAnswer*/) {}
  // Straight to the browser, no dialog (at shut-down, when none can open).
  virtual void OpenUrl(const char* /*sUrl*/) {}
  // The button that closed the last message box; 0 before any.
  virtual int GetClickedCommand() const { return 0; }
  // The message boxes' screen copies: forgotten for a new display, restored
  // after a lost one.
  virtual void ResetScreenCopies(CZuvEngine* /*pEngine*/) {}
  virtual void RestoreScreenCopies() {}
};

// The installed dialogs; an object that does nothing while none is installed.
CShellDialogs& GetShellDialogs();
// Installs the dialogs (null: none again). The object outlives the game.
void SetShellDialogs(CShellDialogs* pDialogs);
