/*
 * Remembers one URL and launches it once the network is taken to be there. OpenWebLink stores the
 * URL and either launches at once or shows the connection check, whose answer comes back through
 * LaunchWebLinkAfterNetCheck. The URL and the network flag are shared by all these steps and last
 * until ResetWebLinks. Dialogs, options and program starts go through the installed CWebLinkHost,
 * so another host can stand in for the game.
 */
#include "shell/dialogs/WebLinks.h"

#include <cstdlib>

#include "platform/core/openurl.h"
#include "platform/core/timeapi.h"
#include "shell/dialogs/MessageBoxState.h"
#include "shell/dialogs/MessageBoxes.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/Ports.h"
#include "shell/settings/Options.h"

namespace {

std::string g_sUrl;
bool g_bNetworkKnown = false;

bool PushLinkDialog(int nType, bool bDim) {
  // With a dialog already up nothing is pushed and the shared MessageBoxParams stay as that
  // dialog's caller set them.
  if (IsDialogPushed()) return false;
  MessageBoxParams.bDim = bDim;
  return GetGameStateMgr().PushState(nType, 0, 0, 0);
}

CWebLinkHost g_GameLinks;
CWebLinkHost* g_pLinks = &g_GameLinks;
// The test runs whenever the port list asks, and is true while a host other than the game's own is
// installed.
[[maybe_unused]] const bool kWebLinkHostPort =
    RegisterPort("CWebLinkHost", "screens", [] { return g_pLinks != &g_GameLinks; });

bool Spawn(const char* sUrl) {
  if (!sUrl || !*sUrl) return false;
  return GetWebLinkHost().Spawn(sUrl);
}

bool AlwaysConnected() { return GetWebLinkHost().AlwaysConnected(); }

// The desktop's default action first, then the browser, then the message.
void LaunchRemembered() {
  if (Spawn(g_sUrl.c_str()) || OpenUrl(g_sUrl.c_str())) return;
  ShowOkMessage("QXS_ERROR_CANTLAUNCHWEBLINK", false, kReplyNone);
}

}  // namespace

bool CWebLinkHost::Spawn(const std::string& sUrl) { return qwin::OpenUrl(sUrl.c_str()); }
bool CWebLinkHost::AlwaysConnected() { return GetGameOptions().bAlwaysConnected; }
bool CWebLinkHost::ShowNetCheck(bool bDim) { return PushLinkDialog(STATE_NETCHECK, bDim); }
bool CWebLinkHost::ShowNoNet(bool bDim) { return PushLinkDialog(STATE_NONET, bDim); }

std::string CWebLinkHost::BrowserCommand() {
  const char* env = std::getenv("BROWSER");
  return env ? env : "";
}

bool CWebLinkHost::SpawnProgram(const std::vector<std::string>& argv) { return qwin::SpawnProgram(argv); }

CWebLinkHost& GetWebLinkHost() { return *g_pLinks; }
// Only the pointer is kept; ownership stays with the caller.
void SetWebLinkHost(CWebLinkHost* pHost) { g_pLinks = pHost ? pHost : &g_GameLinks; }

const std::string& GetRememberedWebLink() { return g_sUrl; }
bool IsNetworkKnown() { return g_bNetworkKnown; }

void ResetWebLinks() {
  g_sUrl.clear();
  g_bNetworkKnown = false;
}

void OpenWebLink(const char* sUrl) {
  if (!sUrl || !*sUrl) return;
  g_sUrl.assign(sUrl);
  if (g_sUrl.size() > kMaxWebLinkLength) g_sUrl.resize(kMaxWebLinkLength);
  if (AlwaysConnected() || g_bNetworkKnown) {
    // Goes the same way as an OK answer, which also marks the network as known for later links.
    LaunchWebLinkAfterNetCheck(kCmdOk);
    return;
  }
  GetWebLinkHost().ShowNetCheck(true);
}

void LaunchWebLinkAfterNetCheck(int nAnswer) {
  if (nAnswer == kCmdOk) {
    g_bNetworkKnown = true;
    LaunchRemembered();
    return;
  }
  Sleep(100);
  ShowNoNetForWebLink();
}

void ShowNoNetForWebLink() {
  // With AlwaysConnected set, a refused check ends quietly without the second dialog.
  if (g_sUrl.empty() || AlwaysConnected()) return;
  GetWebLinkHost().ShowNoNet(false);
}

void LaunchWebLink(int nAnswer) {
  // Both OK and Yes count as consent; any other answer leaves the network flag as it was.
  if (g_sUrl.empty() || (nAnswer != kCmdOk && nAnswer != kCmdYes)) return;
  g_bNetworkKnown = true;
  LaunchRemembered();
}

bool CutBrowserCommand(const std::string& sCommand, std::string& sOut) {
  sOut.clear();
  if (sCommand.size() < 3 || sCommand.size() > kMaxBrowserCommandLength) return false;
  // Options start with "-"; a "/" begins a path here, never an option.
  size_t option = std::string::npos;
  // A "-" inside a word is no option: "/usr/bin/my-browser %s" passes whole, while "firefox -url
  // %s" has its option at index 8 and is cut to the first 7 characters, "firefox".
  for (size_t i = 0; i < sCommand.size() && option == std::string::npos; ++i)
    if (sCommand[i] == '-' && (i == 0 || sCommand[i - 1] == ' ' || sCommand[i - 1] == '\t')) option = i;
  if (option == std::string::npos) {
    sOut = sCommand;
    return true;
  }
  if (option < 2) return false;
  sOut = sCommand.substr(0, option - 1);
  return true;
}

// Quotes are dropped and may hold blanks, so "my browser" in quotes followed by %s gives the
// single word my browser. A quote that is never closed runs to the end of the text.
std::vector<std::string> SplitCommandWords(const std::string& sCommand) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : sCommand) {
    if (c == '"') {
      quoted = !quoted;
      // A quote alone starts a word, so an empty pair of quotes still yields an empty word.
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord && word != "%s") words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord && word != "%s") words.push_back(word);
  return words;
}

bool OpenUrlInDefaultBrowser(const char* sUrl) {
  // Only a link reaches the browser: nothing it could read as an option.
  if (!sUrl || !*sUrl || !qwin::IsOpenableUrl(sUrl)) return false;
  CWebLinkHost& host = GetWebLinkHost();
  const std::string command = host.BrowserCommand();
  std::string cut;
  // An unset BROWSER arrives as an empty string and fails here, which lets OpenUrl fall through to
  // the desktop's opener.
  if (!CutBrowserCommand(command, cut)) return false;
  std::vector<std::string> argv = SplitCommandWords(cut);
  if (argv.empty()) return false;
  argv.emplace_back(sUrl);
  return host.SpawnProgram(argv);
}

// The browser, then the desktop's opener in the place of the system's
// "start" command.
bool OpenUrl(const char* sUrl) { return OpenUrlInDefaultBrowser(sUrl) || Spawn(sUrl); }
