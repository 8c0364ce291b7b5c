// Web links: the browser is started after the connection dialogs when the
// network is not known to be there. URLs always reach the opener as one
// argument; no shell ever sees them.
#pragma once

#include <string>
#include <vector>

#include "shell/gamemgr/CommandIds.h"

// What the links need of the rest of the game. The default is the game's
// own: the desktop's programs, the BROWSER value, the options' AlwaysConnected
// and the NETCHECK and NONET dialogs pushed as states 12 and 13.
class CWebLinkHost {
 public:
  virtual ~CWebLinkHost() = default;
  // Starts the desktop's opener with the URL as its one argument (qwin::OpenUrl).
  virtual bool Spawn(const std::string& sUrl);
  // The settings key AlwaysConnected.
  virtual bool AlwaysConnected();
  virtual bool ShowNetCheck(bool bDim);
  virtual bool ShowNoNet(bool bDim);
  // The default browser's command line.
  virtual std::string BrowserCommand();
  // Starts a program with its arguments, no shell (qwin::SpawnProgram).
  virtual bool SpawnProgram(const std::vector<std::string>& argv);
};

// The installed host; the default while none is installed.
CWebLinkHost& GetWebLinkHost();
// Null restores the default. The object outlives its use.
void SetWebLinkHost(CWebLinkHost* pHost);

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
