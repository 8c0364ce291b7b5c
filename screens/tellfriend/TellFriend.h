// TELLFRIEND: the player's name and address and up to four friends'
// addresses; WORKINGTELLAFRIEND sends them (a check request naming the
// server, then the form post) behind a working animation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "online/QorHTTPPost.h"
#include "online/QorServerPost.h"
#include "screens/dialogs/ScreenDialog.h"
#include "shell/dialogs/TextField.h"
#include "shell/gamemgr/CommandIds.h"

enum TellFriendCommand : int {
  kCmdTellFriendSend = kCmdSend,
};

// Kept for the whole run: the name and address are offered again at the
// next opening; the friends are cleared at each opening.
struct TellFriendValues {
  static constexpr int kEscapedSize = 256;
  char sName[64] = {};
  char sAddress[64] = {};
  char sFriends[4][64] = {};
  char sEscName[kEscapedSize] = {};
  char sEscAddress[kEscapedSize] = {};
  char sEscFriends[4][kEscapedSize] = {};
  bool bBad = false;
  bool bSend = false;
  int nNumber = 0;  // what the server answered; 0 before
  bool bCancelled = false;
};
TellFriendValues& GetTellFriendValues();

// The tell-a-friend service's host: "tellfriend" of the main info's
// [servers] block, else the value set here.
void SetTellFriendHost(const std::string& sHost);
std::string GetTellFriendHost();
constexpr const char* kTellFriendPath = "/QorTellAFriendServer/QorTellAFriendServer";

// Nothing while a dialog is pushed; true when pushed.
bool ShowTellFriendDialog(bool bDim);

class CTellFriendState : public CScreenDialog {
 public:
  static constexpr int kFields = 6;
  static constexpr int kMaxChars = 62;

  bool Init(int nType, int a, int b, int c) override;
  bool CreateButtons() override;
  bool DrawContents(bool bRedraw) override;
  bool Frame() override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnChar(WPARAM wParam, LPARAM lParam) override;
  bool OnLButtonDown(WPARAM nKeys, int x, int y) override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;

  CTextField& GetField(int n) { return m_Fields[n]; }
  // The focused field, or -1.
  int GetFocus() const;
  void SetFocus(int n);

 private:
  void DrawField(int n);
  void Send();
  void Close(int nClicked);

  CTextField m_Fields[kFields];
};

// A dialog that runs one request behind a working animation.
class CWorkingState : public CScreenDialog {
 public:
  enum Status { kIdle = 0, kWorking = 1, kDone = 2, kError = 3 };
  static constexpr DWORD kAnimationMs = 150;

  bool Init(int nType, int a, int b, int c) override;
  bool CreateButtons() override;
  bool DrawContents(bool bRedraw) override;
  bool Frame() override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;

  virtual void StartRequest() {}
  virtual void CancelRequest() {}
  virtual void PollRequest() = 0;
  virtual void ShowError();
  virtual void DrawWorking();
  virtual void OnCancel();
  virtual void SetDialogImage(const char* sName, int nFrame);
  virtual void SetStatus(int nStatus);

  int GetStatus() const { return m_nStatus; }
  int GetAnimationFrame() const { return m_nAnimFrame; }

 protected:
  int m_nStatus = kIdle;
  uint64_t m_nStatusTime = 0;
  uint64_t m_nStartTime = 0;
  int m_nAnimFrame = 5;
  uint64_t m_nAnimTime = 0;
  char m_sError[1024] = {};
};

class CWorkingTellAFriendState : public CWorkingState {
 public:
  enum Stage { kCheck = 0, kFormPost = 1 };
  static constexpr int kReplySize = 4096;

  ~CWorkingTellAFriendState() override;
  void Term() override;
  void StartRequest() override;
  void CancelRequest() override;
  void PollRequest() override;

  int GetStage() const { return m_nStage; }
  const char* GetServerAddress() const { return m_sServer; }

  // The form post's body for the values and the program's settings.
  static std::string MakeFormBody(const TellFriendValues& v);
  // The host named by a check reply; empty when the reply is not a good one.
  static std::string ServerFromCheckReply(const char* sReply);
  // The server's number from a form reply; -1 when it is not a good one.
  static int NumberFromFormReply(const char* sReply);

 private:
  void EndPosts();
  void StartFormPost();

  std::unique_ptr<CQorServerPost> m_pServerPost;
  HSERVERPOST m_hPost = nullptr;
  std::unique_ptr<CQorHTTPPost> m_pHttpPost;
  int m_nStage = kCheck;
  char m_sServer[256] = {};
  char m_sReply[kReplySize] = {};
  std::string m_sForm;
};
