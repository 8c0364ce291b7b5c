// The connection check before a web link (NETCHECK), the offer to connect
// (NONET), the failed exchange with the online service (NOCOMM), the e-mail
// question (EMAILCAPTURE) and the quit question during play (QUIT).
#pragma once

#include <memory>
#include <string>

#include "screens/dialogs/ScreenDialog.h"
#include "shell/gamemgr/CommandIds.h"

class CDialogCheckBox;

enum ConnectionDialogCommand : int {
  kCmdNetCheckDone = kCmdWebLinkAfterNetCheck,
  kCmdNoNetDone = kCmdWebLink,
  kCmdEmailDone = kCmdPostCapturedEmail,
  kCmdConnected = kCmdOk,
  kCmdNotConnected = kCmdCancel,
  kCmdNoNetYes = kCmdYes,
  kCmdNoNetNo = kCmdNo,
  kCmdBoxOff = kCmdCheckOff,
  kCmdBoxOn = kCmdCheckOn,
  kCmdEmailSubmit = kCmdSubmit,
  kCmdEmailNoThanks = kCmdNoThanks,
};

// The connection check NETCHECK runs; tests put in their own.
class CNetCheckProbe {
 public:
  virtual ~CNetCheckProbe() = default;
  virtual bool Start(const char* sUrl, int nTimeOutSeconds) = 0;
  // 1 running, 2 connected, 3 not connected.
  virtual int GetStatus() = 0;
  virtual void Stop() = 0;
};
using NetCheckProbeMaker = std::unique_ptr<CNetCheckProbe> (*)();
// Null: the internet layer's own check.
void SetNetCheckProbeMaker(NetCheckProbeMaker pfn);

// Each does nothing while a dialog is pushed; true when it was pushed.
bool ShowNetCheckDialog(bool bDim);
bool ShowNoNetDialog(bool bDim);
bool ShowNoCommDialog(bool bDim);
bool ShowEmailCaptureDialog(bool bDim);
bool ShowQuitDialog(bool bDim);

// What QUIT leaves for the play state when it resumes.
bool GetQuitToDesktop();
bool GetQuitCancelled();

// The dialog boards' frames of "GAME_MESSAGEBOXES".
constexpr int kFrameEmailCapture = 7;
constexpr int kFrameNetCheck = 9;
constexpr int kFrameNoNet = 10;
constexpr int kFrameNoComm = 12;
constexpr int kFrameQuit = 36;

// Pops the dialog: with bFrame one frame first and the controls drawn into
// the dialog copy, the covered state redrawn; then WM_COMMAND (nAnswer,
// nResult) unless nAnswer is 0.
class CConnDialog : public CScreenDialog {
 protected:
  void Finish(int nAnswer, int nResult, int nClicked, bool bFrame);
  CDialogCheckBox* AddCheckBox(int x, int y, bool bOn, int nWiden);
};

class CNetCheckState : public CConnDialog {
 public:
  bool Init(int nType, int a, int b, int c) override;
  void Term() override;
  bool Frame() override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override {
    return CMessageBoxState::OnCommand(nNotifyCode, nId, lParam);
  }
  DWORD GetStartTime() const { return m_nStartTime; }

 private:
  void End(int nStatus);
  std::unique_ptr<CNetCheckProbe> m_pProbe;
  DWORD m_nStartTime = 0;
  bool m_bEnded = false;
};

// A board with the dialog base's buttons and one check box.
class CCheckBoxDialog : public CConnDialog {
 public:
  bool DrawContents(bool bRedraw) override;
  CDialogCheckBox* GetCheckBox() const { return m_pBox; }

 protected:
  CDialogCheckBox* m_pBox = nullptr;
};

class CNoNetState : public CCheckBoxDialog {
 public:
  bool Init(int nType, int a, int b, int c) override;
  bool CreateButtons() override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
};

class CNoCommState : public CCheckBoxDialog {
 public:
  bool Init(int nType, int a, int b, int c) override;
  bool CreateButtons() override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
};

class CEmailCaptureState : public CConnDialog {
 public:
  static constexpr size_t kMaxAddress = 79;  // the caret character included

  bool Init(int nType, int a, int b, int c) override;
  bool Frame() override;
  bool DrawContents(bool bRedraw) override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnChar(WPARAM nChar, LPARAM lParam) override;
  // The address as shown, with the caret character while it is visible.
  const std::string& GetText() const { return m_sText; }
  static bool IsCaretShown();

 private:
  void DrawField(bool bIntoCopy);
  void Changed();
  std::string m_sText;
};

class CQuitState : public CConnDialog {
 public:
  bool Init(int nType, int a, int b, int c) override;
  bool CreateButtons() override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override {
    return CMessageBoxState::OnKeyDown(nVirtualKey, lParam);
  }
};

// Registers the five dialogs and hands NETCHECK and NONET to the web links.
void InstallConnectionDialogs();
