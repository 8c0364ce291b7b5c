#include <cstdio>
#include <string>

#include "app/GameParts.h"
#include "gameplay/GameplayInstall.h"
#include "gameplay/play/PlayQueries.h"
#include "platform/core/openurl.h"
#include "platform/core/script.h"
#include "platform/core/winapi.h"
#include "screens/Screens.h"
#include "shell/dialogs/MessageBoxes.h"
#include "shell/entry/WinMain.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/GameMgrHosts.h"
#include "shell/gamemgr/ScriptQueries.h"
#include "shell/gameutil/Ports.h"

// Provided by the assets library when it is linked in.
extern "C" __attribute__((weak)) void TessInstallEmbeddedResources();

namespace {

// Every part of the game, lowest layer first. Each installer registers its own
// screens, dialogs and logic sets once, so the order among them does not
// matter; the parts object the game manager calls upwards goes in last.
void InstallGame() {
  RegisterGameMenuAndAccelerators();  // shell: the window menu and its accelerators
  InstallGameMgrHosts();              // shell: the game manager's answers to the floors below it
  InstallDialogs();                   // shell: message boxes and links
  InstallGameplay();                  // gameplay: the play and mail screens, their logics
  InstallScreens();                   // screens: every other screen and dialog
  InstallOnline();                    // online: the e-mail capture post
  static CTessarineParts parts;
  SetGameParts(&parts);
  // What a headless script's `query` answers.
  AddShellScriptQueries();
  AddPlayScriptQueries();
  AddScreenScriptQueries();
  qwin::SetScriptQueryHandler(AnswerScriptQueryLine);
#ifndef NDEBUG
  // Every door a lower part asks through has its answer by now.
  for (const std::string& s : GetMissingPorts()) std::fprintf(stderr, "tessarine: host not installed: %s\n", s.c_str());
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (TessInstallEmbeddedResources) TessInstallEmbeddedResources();
  std::string error;
  int status = 1;
  if (!qwin::StartBackend(&error, &status)) {
    std::fprintf(stderr, "tessarine: %s\n", error.c_str());
    return status;
  }
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  qwin::SetProgramLauncher(qwin::DesktopLauncher);
  InstallGame();
  SetWinMainApp(&GetGameApp());
  int result = WinMain(GetModuleHandle(nullptr), nullptr, commandLine.c_str(), SW_SHOWNORMAL);
  SetWinMainApp(nullptr);
  qwin::StopBackend();
  // The loop ends with 1 after WM_QUIT: a normal quit.
  return result == 1 ? qwin::GetScriptExitStatus() : result;
}
