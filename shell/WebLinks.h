// Web links: the browser is started after the connection dialogs when the
// network is not known to be there. URLs always reach the opener as one
// argument; no shell ever sees them.
#pragma once

#include <functional>
#include <string>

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
};
WebLinkHooks& GetWebLinkHooks();

constexpr int kCmdNetCheckAnswer = 42097;
constexpr int kCmdNoNetAnswer = 42098;
constexpr size_t kMaxWebLinkLength = 254;

void OpenWebLink(const char* sUrl);
// Command 42097.
void LaunchWebLinkAfterNetCheck(int nAnswer);
void ShowNoNetForWebLink();
// Command 42098.
void LaunchWebLink(int nAnswer);
bool OpenUrl(const char* sUrl);
bool OpenUrlInDefaultBrowser(const char* sUrl);

const std::string& GetRememberedWebLink();
bool IsNetworkKnown();
void ResetWebLinks();
