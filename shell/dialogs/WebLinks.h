// Web links: the browser is started after the connection dialogs when the
// network is not known to be there. URLs always reach the opener as one
// argument; no shell ever sees them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/gamemgr/CommandIds.h"

// What the links need from the rest of the game; empty members fall back to
// the defaults noted.
struct WebLinkHooks {
  // Starts the desktop's opener with the URL as its one argument (qwin::OpenUrl).
  std::function<bool(const std::string& sUrl)> spawn;
  // The settings key AlwaysConnected (the game manager's options).
  std::function<bool()> alwaysConnected;
  // The NETCHECK and NONET dialogs (pushed as states 12 and 13).
  std::function<bool(bool bDim)> showNetCheck;
  std::function<bool(bool bDim)> showNoNet;
  // The default browser's command line (the BROWSER environment value).
  std::function<std::string()> browserCommand;
  // Starts a program with its arguments, no shell (qwin::SpawnProgram).
  std::function<bool(const std::vector<std::string>& argv)> spawnProgram;
};
WebLinkHooks& GetWebLinkHooks();

constexpr int kCmdNetCheckAnswer = kCmdWebLinkAfterNetCheck;
constexpr int kCmdNoNetAnswer = kCmdWebLink;
constexpr size_t kMaxWebLinkLength = 254;

void OpenWebLink(const char* sUrl);
// Command kCmdWebLinkAfterNetCheck.
void LaunchWebLinkAfterNetCheck(int nAnswer);
void ShowNoNetForWebLink();
// Command kCmdWebLink.
void LaunchWebLink(int nAnswer);
// The browser first, then the desktop's opener; true when either started.
bool OpenUrl(const char* sUrl);
// The default browser's command with the URL as one more argument.
bool OpenUrlInDefaultBrowser(const char* sUrl);

constexpr size_t kMaxBrowserCommandLength = 260;
// The browser's own part of its command line: the first option (a "-" at the
// start or after a blank) is cut off with the blank in front of it and all
// that follows. False for a command shorter than 3 or longer than 260
// characters, or whose option starts at its first or second character.
bool CutBrowserCommand(const std::string& sCommand, std::string& sOut);
// The words of a command line (blanks separate, double quotes group); a
// "%s" word, the URL's place in such values, is left out.
std::vector<std::string> SplitCommandWords(const std::string& sCommand);

const std::string& GetRememberedWebLink();
bool IsNetworkKnown();
void ResetWebLinks();
