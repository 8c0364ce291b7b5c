/*
 * Opens a web link once the network is thought to be there. OpenWebLink remembers the URL, then
 * launches it at once or raises the network dialog, whose answer comes back through
 * LaunchWebLinkAfterNetCheck or LaunchWebLink. The URL and the network flag are shared by these
 * steps, and the flag lasts until ResetWebLinks. Hooks, where set, replace the dialogs, the opener
 * and the connection option.
 */
#include "shell/WebLinks.h"

#include "platform/core/openurl.h"
#include "platform/core/timeapi.h"
#include "shell/GameMgr.h"
#include "shell/MessageBoxState.h"
#include "shell/MessageBoxes.h"
#include "shell/StateFactory.h"

namespace {

std::string g_sUrl;
bool g_bNetworkKnown = false;

bool PushLinkDialog(int nType, bool bDim) {
  // Refused before bDim is touched, so a dialog already up keeps its parameters.
  if (IsDialogPushed()) return false;
  MessageBoxParams.bDim = bDim;
  return GetGameStateMgr().PushState(nType, 0, 0, 0);
}

bool Spawn(const char* sUrl) {
  if (!sUrl || !*sUrl) return false;
  WebLinkHooks& h = GetWebLinkHooks();
  return h.spawn ? h.spawn(sUrl) : qwin::OpenUrl(sUrl);
}

bool AlwaysConnected() {
  WebLinkHooks& h = GetWebLinkHooks();
  return h.alwaysConnected ? h.alwaysConnected() : GetGameMgr().GetOptions().bAlwaysConnected;
}

// The desktop's default action first, then the browser, then the message.
void LaunchRemembered() {
  if (Spawn(g_sUrl.c_str()) || OpenUrl(g_sUrl.c_str())) return;
  ShowOkMessage("QXS_ERROR_CANTLAUNCHWEBLINK", false, kReplyNone);
}

}  // namespace

WebLinkHooks& GetWebLinkHooks() {
  static WebLinkHooks hooks;
  return hooks;
}

const std::string& GetRememberedWebLink() { return g_sUrl; }
bool IsNetworkKnown() { return g_bNetworkKnown; }

void ResetWebLinks() {
  g_sUrl.clear();
  g_bNetworkKnown = false;
}

void OpenWebLink(const char* sUrl) {
  if (!sUrl || !*sUrl) return;
  g_sUrl.assign(sUrl);
  // A longer link is cut to the limit, not refused.
  if (g_sUrl.size() > kMaxWebLinkLength) g_sUrl.resize(kMaxWebLinkLength);
  if (AlwaysConnected() || g_bNetworkKnown) {
    // Takes the same path as the accepting answer, so no dialog appears.
    LaunchWebLinkAfterNetCheck(42032);
    return;
  }
  WebLinkHooks& h = GetWebLinkHooks();
  if (h.showNetCheck)
    h.showNetCheck(true);
  else
    PushLinkDialog(STATE_NETCHECK, true);
}

void LaunchWebLinkAfterNetCheck(int nAnswer) {
  if (nAnswer == 42032) {
    // Set before the launch, so it holds even when the link cannot be opened.
    g_bNetworkKnown = true;
    LaunchRemembered();
    return;
  }
  Sleep(100);
  ShowNoNetForWebLink();
}

void ShowNoNetForWebLink() {
  if (g_sUrl.empty() || AlwaysConnected()) return;
  WebLinkHooks& h = GetWebLinkHooks();
  if (h.showNoNet)
    h.showNoNet(false);
  else
    PushLinkDialog(STATE_NONET, false);
}

void LaunchWebLink(int nAnswer) {
  // Other answers are dropped silently, without the no-network dialog.
  if (g_sUrl.empty() || (nAnswer != 42032 && nAnswer != 42036)) return;
  g_bNetworkKnown = true;
  LaunchRemembered();
}

// The browser is the desktop's opener here; it gets the URL as one argument.
bool OpenUrlInDefaultBrowser(const char* sUrl) { return Spawn(sUrl); }

bool OpenUrl(const char* sUrl) { return OpenUrlInDefaultBrowser(sUrl); }
