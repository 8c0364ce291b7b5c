// The message-box wrappers the screens use, the About box, the e-mail
// capture and its post, and the set-up that hands them to the game manager.
#pragma once

#include <cstddef>
#include <string>

#include "platform/core/wintypes.h"
#include "shell/gamemgr/CommandIds.h"

constexpr int kReplyNone = kCmdReplyNone;

// Each returns what ShowMessageBoxText returns (false while a dialog is open).
bool ShowOkMessage(const char* sTextKey, bool bDim, int nReplyId);
bool ShowOkMessageTitled(const char* sTitleKey, const char* sTextKey, bool bDim, int nReplyId);
bool ShowOkMessageText(const char* sText, bool bDim, int nReplyId);
bool ShowYesNoMessageText(const char* sTitle, const char* sText, bool bDim, int nReplyId);
bool ShowYesNoMessage(const char* sTitleKey, const char* sTextKey, bool bDim, int nReplyId);
// "MSG_ABOUT" with the version string in its "%s".
bool ShowAboutBox();

// A format that comes from data, with its one "%s" replaced by sArg ("%%"
// gives "%"). False, with sOut empty, for any other conversion, a second
// "%s" or a result that does not fit.
bool FormatSingleString(char* sOut, size_t nSize, const char* sFormat, const char* sArg);

// ---- E-mail capture ----

// The server post the e-mail address travels by (the online services make it).
class CEmailServerPost {
 public:
  virtual ~CEmailServerPost() = default;
  // Queues the post on the server post's worker; nothing waits for it.
  virtual bool PostString(const char* sHost, const char* sPath, const char* sBody, DWORD dwFlags, DWORD nTimeOutMs,
                          int nAttempts, DWORD nIntervalMs) = 0;
};
void SetEmailServerPost(CEmailServerPost* pPost);
// The one installed; null when none.
CEmailServerPost* GetEmailServerPost();

// A value made safe to stand between "=" and "&" of a form body.
std::string EscapeEmailFormValue(const char* sValue);

// Command kCmdOpenEmailCapture: the EMAILCAPTURE dialog (with DO_EMAIL_CAPTURE only).
void OpenEmailCapture();
// Command kCmdPostCapturedEmail: posts the stored address once after the dialog's send answer.
void PostCapturedEmail(LPARAM nAnswer);

// Registers the MESSAGEBOX state and hands the dialogs, message boxes and web
// links to the game manager (SetShellDialogs). Call once before CGameMgr::Init.
void InstallDialogs();
