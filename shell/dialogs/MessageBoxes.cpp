/*
 * Text keys are turned into localised strings here and passed to ShowMessageBoxText with a fixed
 * choice of buttons. Formats that come from data go through FormatSingleString instead of printf,
 * both for the About text and for the body of the e-mail post. The game manager reaches these
 * functions through one CDialogsOfShell object, whose methods forward to the free functions, so
 * InstallDialogs has to run before any of those calls can arrive.
 */
#include "shell/dialogs/MessageBoxes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/winapi.h"
#include "shell/dialogs/MessageBoxDraw.h"
#include "shell/dialogs/MessageBoxState.h"
#include "shell/dialogs/WebLinks.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/ShellDialogs.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/Util/QorLog.h"

namespace {

// Names an image set, so it goes with bHeaderIsImage set to true.
constexpr const char* kDefaultHeader = "GAME_MESSAGEBOXHEADERS_DEFAULT";
constexpr int kOk = kCmdOk, kYes = kCmdYes, kNo = kCmdNo;
constexpr int kEmailSendAnswer = kCmdSubmit;

// Borrowed: nothing here deletes it, so whoever installs it keeps it alive until another pointer
// or null replaces it.
CEmailServerPost* g_pEmailPost = nullptr;

// The title is drawn as text, not looked up as an image set. A button command of 0 leaves that
// place empty, which is how the OK variants get a single button.
bool ShowTitled(const char* sTitle, const char* sText, bool bDim, int nReplyId, int nButton1, int nButton2) {
  return ShowMessageBoxText(nReplyId, sTitle, sText, nButton1, nButton2, 0, 0, false, 16, bDim);
}

}  // namespace

bool ShowOkMessage(const char* sTextKey, bool bDim, int nReplyId) {
  // Static storage keeps 4 KB off the stack; the next call overwrites it.
  static char text[4096];
  GetLocalString(sTextKey, text, sizeof text);
  return ShowMessageBoxText(nReplyId, kDefaultHeader, text, kOk, 0, 0, 0, true, 16, bDim);
}

bool ShowOkMessageTitled(const char* sTitleKey, const char* sTextKey, bool bDim, int nReplyId) {
  // Both buffers start zeroed, so they are valid empty strings before the lookups run.
  char title[256] = {};
  char text[2048] = {};
  GetLocalString(sTitleKey, title, sizeof title);
  GetLocalString(sTextKey, text, sizeof text);
  return ShowTitled(title, text, bDim, nReplyId, kOk, 0);
}

bool ShowOkMessageText(const char* sText, bool bDim, int nReplyId) {
  if (!sText) return false;
  return ShowMessageBoxText(nReplyId, kDefaultHeader, sText, kOk, 0, 0, 0, true, 16, bDim);
}

bool ShowYesNoMessageText(const char* sTitle, const char* sText, bool bDim, int nReplyId) {
  return ShowTitled(sTitle, sText, bDim, nReplyId, kYes, kNo);
}

bool ShowYesNoMessage(const char* sTitleKey, const char* sTextKey, bool bDim, int nReplyId) {
  char title[256] = {};
  char text[2048] = {};
  GetLocalString(sTitleKey, title, sizeof title);
  GetLocalString(sTextKey, text, sizeof text);
  return ShowTitled(title, text, bDim, nReplyId, kYes, kNo);
}

// Walks the format by hand, so a stray conversion in the data can't read arguments that don't
// exist. "100%% v%s" with "2.1" gives "100% v2.1"; a format without "%s" is accepted as it is, and
// a null argument counts as empty text.
bool FormatSingleString(char* sOut, size_t nSize, const char* sFormat, const char* sArg) {
  if (!sOut || nSize < 1) return false;
  sOut[0] = 0;
  if (!sFormat) return false;
  std::string out;
  bool bUsed = false;
  for (const char* p = sFormat; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    // Looking one character ahead is fine at the end of the format: p[1] is then the terminator,
    // and a lone trailing "%" falls through to the failure.
    if (p[1] == '%') {
      out += '%';
      ++p;
    } else if (p[1] == 's' && !bUsed) {
      out += sArg ? sArg : "";
      bUsed = true;
      ++p;
    } else {
      return false;
    }
  }
  // The terminator needs room too: ten characters require nSize of at least 11. The result is
  // refused whole, never cut short.
  if (out.size() + 1 > nSize) return false;
  std::memcpy(sOut, out.c_str(), out.size() + 1);
  return true;
}

bool ShowAboutBox() {
  char format[250] = {};
  GetLocalString("MSG_ABOUT", format, sizeof format);
  char text[1024] = {};
  if (!FormatSingleString(text, sizeof text, format, GetGameMgr().GetVersionString())) {
    // A text with other conversions is shown as written.
    QorDebugPrintf("MSG_ABOUT holds conversions other than one %%s; shown as written\n");
    // The text is passed as an argument, not as the format, so its percent signs are copied and
    // not interpreted.
    std::snprintf(text, sizeof text, "%s", format);
  }
  return ShowMessageBoxText(kReplyNone, kDefaultHeader, text, kOk, 0, 0, 0, true, 16, true);
}

// ---- E-mail capture ----

void SetEmailServerPost(CEmailServerPost* pPost) { g_pEmailPost = pPost; }
CEmailServerPost* GetEmailServerPost() { return g_pEmailPost; }

std::string EscapeEmailFormValue(const char* sValue) {
  std::string out;
  for (const char* p = sValue ? sValue : ""; *p; ++p) {
    // Without the unsigned cast, bytes from 128 up could be negative where char is signed and
    // would miss the test for 127 and above.
    const unsigned char c = static_cast<unsigned char>(*p);
    char esc[8];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '&' || c == '=' || c == '[' || c == ']' || c >= 127) {
      // A backslash and three octal digits: "&" (38) becomes \046 and byte 233 becomes \351.
      // Backslashes themselves are doubled above, so the two forms stay distinct.
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void OpenEmailCapture() {
  CGameMgr& mgr = GetGameMgr();
  if (!mgr.GetBuildParams().bDoEmailCapture) return;
  if (!IsDialogPushed()) {
    MessageBoxParams.bDim = true;
    GetGameStateMgr().PushState(STATE_EMAILCAPTURE, 0, 0, 0);
  }
  mgr.GetOptions().bDidEmailDlg = true;
}

void PostCapturedEmail(LPARAM nAnswer) {
  CGameMgr& mgr = GetGameMgr();
  const GameOptions& opt = mgr.GetOptions();
  // Nothing is sent if the options say the address was already posted, if the dialog closed with
  // any answer but submit, or if no address is stored.
  if (opt.bEmailPosted || nAnswer != kEmailSendAnswer || opt.sEmail.empty()) return;
  const BuildParams& build = mgr.GetBuildParams();
  const std::string address = EscapeEmailFormValue(opt.sEmail.c_str());
  static char body[2048];
  // The address is escaped before it goes in, so it can't add or split form fields.
  // FormatSingleString doesn't rescan the argument, so a "%" in the address does no harm.
  if (!FormatSingleString(body, sizeof body, build.sEmailPostString.c_str(), address.c_str())) {
    QorDebugPrintf("EMAIL_POST_STRING holds conversions other than one %%s; nothing posted\n");
    return;
  }
  if (!g_pEmailPost) return;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The redundant setting asks for three attempts with a 180-second time-out; otherwise there is
  // one attempt with 60 seconds. The interval is 60 seconds in both cases.
  if (build.bRedundantEmailPost)
    g_pEmailPost->PostString(build.sEmailServer.c_str(), build.sEmailFile.c_str(), body, 0, 180000, 3, 60000);
  else
    g_pEmailPost->PostString(build.sEmailServer.c_str(), build.sEmailFile.c_str(), body, 15, 60000, 1, 60000);
  SetCursor(old);
}

// ---- Set-up ----

namespace {

// The leading "::" matters in these methods: without it the name would find the member itself, and
// ShowOkMessage, for one, would call itself without end. The results of the Show functions are
// dropped, so callers here don't learn whether a box was opened.
class CDialogsOfShell : public CShellDialogs {
 public:
  void ShowMessageBox(int nReply, const char* sHeader, const char* sBody, int nButton1, int nButton2) override {
    ::ShowMessageBox(nReply, sHeader, sBody, nButton1, nButton2, 0, 0, true, 16, true);
  }
  void ShowMessageBoxStringId(int nReply, const char* sHeader, int nStringId, int nButton) override {
    ::ShowMessageBoxStringId(nReply, sHeader, nStringId, nButton, 0, 0, 0, true, 16, true);
  }
  void ShowOkMessage(const char* sKey, bool bDim, int nReply) override { ::ShowOkMessage(sKey, bDim, nReply); }
  void ShowAboutBox() override { ::ShowAboutBox(); }
  void PostCapturedEmail(LPARAM nAnswer) override { ::PostCapturedEmail(nAnswer); }
  void OpenEmailCapture() override { ::OpenEmailCapture(); }
  void OpenWebLink(const char* sUrl) override { ::OpenWebLink(sUrl); }
  void LaunchWebLink(LPARAM nLink) override { ::LaunchWebLink(static_cast<int>(nLink)); }
  void LaunchWebLinkAfterNetCheck(LPARAM nLink) override { ::LaunchWebLinkAfterNetCheck(static_cast<int>(nLink)); }
  void OpenUrl(const char* sUrl) override { ::OpenUrl(sUrl); }
  int GetClickedCommand() const override { return MessageBoxParams.nClickedCommand; }
  void ResetScreenCopies(CZuvEngine* pEngine) override { CMessageBoxDraw::ResetStatics(pEngine); }
  void RestoreScreenCopies() override { CMessageBoxDraw::RestoreStatics(); }
};

// Handed over by address, so it has static storage and outlasts the InstallDialogs call.
CDialogsOfShell g_Dialogs;

}  // namespace

void InstallDialogs() {
  RegisterStateMaker(STATE_MESSAGEBOX, CreateMessageBoxState);
  SetShellDialogs(&g_Dialogs);
}
