// Shell dialogs whose calls go to the functions a test sets (an unset one
// does nothing); the browser and the screen copies stay with the dialogs
// installed before. Installed while the spy lives, the earlier ones after.
#pragma once

#include <functional>

#include "shell/gamemgr/ShellDialogs.h"

// Forwards the show, post and open calls, arguments unchanged, to std::function members, so a test
// can record them by capturing its own variables in a lambda. Making the spy swaps it in as the
// global dialogs, and its destructor swaps the earlier ones back. Nested spies must therefore end
// in reverse order of creation, and the earlier dialogs must outlive the spy, since calls are
// still passed to them.
class DialogSpy : public CShellDialogs {
 public:
  // The initializer reads the current dialogs before the body replaces them; in the other order
  // m_pBefore would be the spy itself and OpenUrl would recurse forever.
  DialogSpy() : m_pBefore(&GetShellDialogs()) { SetShellDialogs(this); }
  ~DialogSpy() override { SetShellDialogs(m_pBefore); }
  DialogSpy(const DialogSpy&) = delete;
  DialogSpy& operator=(const DialogSpy&) = delete;

  std::function<void(int nReply, const char* sHeader, const char* sBody, int nButton1, int nButton2)> showMessageBox;
  std::function<void(int nReply, const char* sHeader, int nStringId, int nButton)> showMessageBoxStringId;
  std::function<void(const char* sKey, bool bDim, int nReply)> showOkMessage;
  std::function<void()> showAboutBox;
  std::function<void(LPARAM)> postCapturedEmail;
  std::function<void()> openEmailCapture;
  std::function<void(const char* sUrl)> openWebLink;
  std::function<void(int nCommand, LPARAM nAnswer)> answerWebLinkDialog;
  std::function<int()> getClickedCommand;

  void ShowMessageBox(int nReply, const char* sHeader, const char* sBody, int nButton1, int nButton2) override {
    // Calling an empty std::function throws std::bad_function_call, hence the test here and in the
    // overrides below.
    if (showMessageBox) showMessageBox(nReply, sHeader, sBody, nButton1, nButton2);
  }
  void ShowMessageBoxStringId(int nReply, const char* sHeader, int nStringId, int nButton) override {
    if (showMessageBoxStringId) showMessageBoxStringId(nReply, sHeader, nStringId, nButton);
  }
  void ShowOkMessage(const char* sKey, bool bDim, int nReply) override {
    if (showOkMessage) showOkMessage(sKey, bDim, nReply);
  }
  void ShowAboutBox() override {
    if (showAboutBox) showAboutBox();
  }
  void PostCapturedEmail(LPARAM n) override {
    if (postCapturedEmail) postCapturedEmail(n);
  }
  void OpenEmailCapture() override {
    if (openEmailCapture) openEmailCapture();
  }
  void OpenWebLink(const char* sUrl) override {
    if (openWebLink) openWebLink(sUrl);
  }
  void AnswerWebLinkDialog(int nCommand, LPARAM n) override {
    if (answerWebLinkDialog) answerWebLinkDialog(nCommand, n);
  }
  // The one hook with a result: 0 stands in when unset.
  int GetClickedCommand() const override { return getClickedCommand ? getClickedCommand() : 0; }
  void OpenUrl(const char* sUrl) override { m_pBefore->OpenUrl(sUrl); }
  void ResetScreenCopies(CZuvEngine* pEngine) override { m_pBefore->ResetScreenCopies(pEngine); }
  void RestoreScreenCopies() override { m_pBefore->RestoreScreenCopies(); }

 private:
  // Borrowed, not deleted here.
  CShellDialogs* m_pBefore;
};
