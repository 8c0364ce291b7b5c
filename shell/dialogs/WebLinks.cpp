#include "shell/dialogs/WebLinks.h"

#include <cstdlib>

#include "platform/core/openurl.h"
#include "platform/core/timeapi.h"
#include "shell/dialogs/MessageBoxState.h"
#include "shell/dialogs/MessageBoxes.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/StateFactory.h"

namespace {

std::string g_sUrl;
bool g_bNetworkKnown = false;

bool PushLinkDialog(int nType, bool bDim) {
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
  if (g_sUrl.size() > kMaxWebLinkLength) g_sUrl.resize(kMaxWebLinkLength);
  if (AlwaysConnected() || g_bNetworkKnown) {
    LaunchWebLinkAfterNetCheck(kCmdOk);
    return;
  }
  WebLinkHooks& h = GetWebLinkHooks();
  if (h.showNetCheck)
    h.showNetCheck(true);
  else
    PushLinkDialog(STATE_NETCHECK, true);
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
  if (g_sUrl.empty() || AlwaysConnected()) return;
  WebLinkHooks& h = GetWebLinkHooks();
  if (h.showNoNet)
    h.showNoNet(false);
  else
    PushLinkDialog(STATE_NONET, false);
}

void LaunchWebLink(int nAnswer) {
  if (g_sUrl.empty() || (nAnswer != kCmdOk && nAnswer != kCmdYes)) return;
  g_bNetworkKnown = true;
  LaunchRemembered();
}

bool CutBrowserCommand(const std::string& sCommand, std::string& sOut) {
  sOut.clear();
  if (sCommand.size() < 3 || sCommand.size() > kMaxBrowserCommandLength) return false;
  // Options start with "-"; a "/" begins a path here, never an option.
  size_t option = std::string::npos;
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

std::vector<std::string> SplitCommandWords(const std::string& sCommand) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : sCommand) {
    if (c == '"') {
      quoted = !quoted;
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
  WebLinkHooks& h = GetWebLinkHooks();
  std::string command;
  if (h.browserCommand) {
    command = h.browserCommand();
  } else if (const char* env = std::getenv("BROWSER")) {
    command = env;
  }
  std::string cut;
  if (!CutBrowserCommand(command, cut)) return false;
  std::vector<std::string> argv = SplitCommandWords(cut);
  if (argv.empty()) return false;
  argv.emplace_back(sUrl);
  return h.spawnProgram ? h.spawnProgram(argv) : qwin::SpawnProgram(argv);
}

// The browser, then the desktop's opener in the place of the system's
// "start" command.
bool OpenUrl(const char* sUrl) { return OpenUrlInDefaultBrowser(sUrl) || Spawn(sUrl); }
