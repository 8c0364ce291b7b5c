#include <cstdio>
#include <string>

#include "gameplay/GameplayInstall.h"
#include "gameplay/play/PlayQueries.h"
#include "online/OnlineHooks.h"
#include "platform/core/openurl.h"
#include "platform/core/script.h"
#include "platform/core/winapi.h"
#include "screens/Screens.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/ScriptQueries.h"
#include "shell/entry/WinMain.h"

// Provided by the assets library when it is linked in.
extern "C" __attribute__((weak)) void TessInstallEmbeddedResources();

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
  RegisterGameMenuAndAccelerators();
  InstallShellHooks();
  InstallGameplayHooks();
  InstallScreens();
  InstallOnlineHooks();
  // What a headless script's `query` answers.
  AddShellScriptQueries();
  AddPlayScriptQueries();
  qwin::SetScriptQueryHandler(AnswerScriptQueryLine);
  SetWinMainApp(&GetGameApp());
  int result = WinMain(GetModuleHandle(nullptr), nullptr, commandLine.c_str(), SW_SHOWNORMAL);
  SetWinMainApp(nullptr);
  qwin::StopBackend();
  // The loop ends with 1 after WM_QUIT: a normal quit.
  return result == 1 ? qwin::GetScriptExitStatus() : result;
}
