// The program's entry: start-up info, advanced options, screen metrics, the
// application object and the message loop.
#pragma once

#include <cstdint>

#include "platform/core/winapi.h"

class CApp;
class CQorInfo;

// The application object WinMain starts (the game's, set by the executable).
// The executable's window menu and accelerator table, both named "TESSARINE"
// (registered once; a table that already exists is kept).
void RegisterGameMenuAndAccelerators();

void SetWinMainApp(CApp* pApp);
CApp* GetWinMainApp();

// 0 on every early exit, otherwise CApp::Run's result (1 after WM_QUIT).
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevious, const char* sCommandLine, int nShowCommand);

// The loose "startup.qxf" in the working folder, else the STARTUP resource
// of type QXFFILE (the built-in copy is registered when none is linked in).
bool LoadStartupInfo(CQorInfo& info, HINSTANCE hInstance);
// nowindowmenu and DataPathSubName of the [startup] block, defaulting to the
// current values; the name is cut to 254 characters.
void ApplyStartupInfo(const CQorInfo& info, bool& bNoWindowMenu, char* sSubName, size_t nSubNameSize);
// "-ADV" or "-adv" anywhere in the command line (exact case).
bool CommandLineWantsAdvancedOptions(const char* sCommandLine);

struct MainWindowSetup {
  uint32_t flags;
  int width;
  int height;
};
// Flags 0x115, or 0x135 without the menu; the outer size of a 1024 x 768
// client area.
MainWindowSetup ComputeMainWindowSetup(bool bNoWindowMenu, int nDialogFrameWidth, int nDialogFrameHeight,
                                       int nCaptionHeight, int nMenuHeight);
