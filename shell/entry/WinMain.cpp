/*
 * Brings the program up in a fixed order: start-up info, optional advanced options, screen
 * metrics, menu and accelerators, then the application object's Init, Run and Term. Results
 * gathered on the way go into g_AppGlobals, where later steps pick them up. SetWinMainApp must be
 * called before WinMain, which otherwise ends with 0 once the metrics are read.
 */
#include "shell/entry/WinMain.h"

#include <cstdio>
#include <cstring>

#include "platform/core/resources.h"
#include "platform/core/timeapi.h"
#include "shell/entry/StartupOptions.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gameutil/AppGlobals.h"
#include "zuv32/libs/App/App.h"
#include "zuv32/libs/App/AppWnd.h"

namespace {

CApp* g_pApp = nullptr;

const char kBuiltInStartup[] = "[startup]\r\nnowindowmenu=false\r\n";

}  // namespace

void RegisterGameMenuAndAccelerators() {
  static const ACCEL kAccels[] = {
      {FVIRTKEY | FCONTROL, 'A', kCmdAbout},
      {FVIRTKEY | FCONTROL, 'O', kCmdShowOptions},
      {FVIRTKEY | FCONTROL, 'X', kCmdExit},
      {FVIRTKEY, VK_F1, kCmdHelp},
      {FVIRTKEY, VK_F5, kCmdRedraw},
      {FVIRTKEY | FALT, VK_RETURN, kCmdToggleScreen},
      {FVIRTKEY | FCONTROL, 'B', kCmdAmbientPause},
      {FVIRTKEY | FCONTROL, 'E', kCmdCtrlE},
      {FVIRTKEY | FCONTROL, 'V', kCmdPaste},
      {FVIRTKEY | FCONTROL | FSHIFT, 'U', kCmdUnlockKey},
  };
  // The last number is 0 for a heading and 1 for the entries beneath it. Text after the tab only
  // displays a shortcut; the key itself works through kAccels, so the two tables have to agree.
  static const MenuItem kMenu[] = {
      {"&Game", 0, 0}, {"&Options\tCtrl+O", kCmdShowOptions, 1},
      {"", 0, 1},      {"E&xit\tCtrl+X", kCmdExit, 1},
      {"&Help", 0, 0}, {"&Help\tF1", kCmdHelp, 1},
      {"", 0, 1},      {"&About\tCtrl+A", kCmdAbout, 1},
  };
  // The table is loaded only to learn whether it exists, and the probe is released at once.
  if (HACCEL probe = LoadAccelerators(nullptr, "TESSARINE")) {
    DestroyAcceleratorTable(probe);
  } else {
    qwin::RegisterAcceleratorTable("TESSARINE", kAccels, static_cast<int>(sizeof kAccels / sizeof kAccels[0]));
  }
  if (HMENU probe = LoadMenu(nullptr, "TESSARINE")) {
    DestroyMenu(probe);
  } else {
    qwin::RegisterMenu("TESSARINE", kMenu, static_cast<int>(sizeof kMenu / sizeof kMenu[0]));
  }
}

void SetWinMainApp(CApp* pApp) { g_pApp = pApp; }
CApp* GetWinMainApp() { return g_pApp; }

bool LoadStartupInfo(CQorInfo& info, HINSTANCE hInstance) {
  if (info.Load("startup.qxf")) return true;
  // Checked first so that a linked-in resource wins and a second call does not add the built-in
  // text again. The size leaves out the string's terminator.
  if (!FindResource(hInstance, "STARTUP", "QXFFILE"))
    qwin::AddResource("STARTUP", "QXFFILE", kBuiltInStartup, sizeof kBuiltInStartup - 1);
  return info.LoadFromResource("STARTUP", "QXFFILE", hInstance ? hInstance : GetModuleHandle(nullptr));
}

void ApplyStartupInfo(const CQorInfo& info, bool& bNoWindowMenu, char* sSubName, size_t nSubNameSize) {
  bNoWindowMenu = info.GetBool("STARTUP", "nowindowmenu", bNoWindowMenu);
  if (!sSubName || nSubNameSize == 0) return;
  // A copy, because GetString may hand back the default it was given, and snprintf must not read
  // from the buffer it is writing.
  std::string current = sSubName;
  const char* v = info.GetString("STARTUP", "DataPathSubName", current.c_str());
  std::snprintf(sSubName, nSubNameSize, "%.254s", v ? v : current.c_str());
}

bool CommandLineWantsAdvancedOptions(const char* sCommandLine) {
  return sCommandLine && (std::strstr(sCommandLine, "-ADV") || std::strstr(sCommandLine, "-adv"));
}

MainWindowSetup ComputeMainWindowSetup(bool bNoWindowMenu, int nDialogFrameWidth, int nDialogFrameHeight,
                                       int nCaptionHeight, int nMenuHeight) {
  MainWindowSetup s;
  s.flags = bNoWindowMenu ? 0x135u : 0x115u;
  // With frames of 3, a caption of 19 and a menu of 19, the window is 1030 wide and 768 + 19 + 6 +
  // 19 = 812 high, or 793 without the menu.
  s.width = 1024 + 2 * nDialogFrameWidth;
  s.height = 768 + nCaptionHeight + 2 * nDialogFrameHeight + (bNoWindowMenu ? 0 : nMenuHeight);
  return s;
}

int WinMain(HINSTANCE hInstance, HINSTANCE, const char* sCommandLine, int) {
  AppGlobals& g = g_AppGlobals;
  g.instance = hInstance;
  LoadStartupInfo(g.startupInfo, hInstance);
  // Has to precede the advanced options, whose data folder is computed from g_sDataPathSubName.
  ApplyStartupInfo(g.startupInfo, g.noWindowMenu, g_sDataPathSubName, sizeof g_sDataPathSubName);
  Sleep(100);
  // The high bit tells that Shift is down at this moment.
  if ((GetAsyncKeyState(VK_SHIFT) & 0x8000) || CommandLineWantsAdvancedOptions(sCommandLine)) {
    if (ShowAdvancedOptions() == 2) return 0;
  }
  HWND desktop = GetDesktopWindow();
  HDC dc = desktop ? GetDC(desktop) : nullptr;
  if (!desktop || !dc) return 0;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  ReleaseDC(desktop, dc);
  // tmHeight already contains the descent, so adding it again leaves a gap between lines: height
  // 16 with descent 3 gives 19.
  g.textLineHeight = tm.tmHeight + tm.tmDescent;
  g_nAvgCharWidth = tm.tmAveCharWidth;
  g.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  g.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  g.menuHeight = GetSystemMetrics(SM_CYMENU);
  g.captionHeight = GetSystemMetrics(SM_CYCAPTION);
  g.dialogFrameHeight = GetSystemMetrics(SM_CYDLGFRAME);
  g.dialogFrameWidth = GetSystemMetrics(SM_CXDLGFRAME);

  CApp* app = g_pApp;
  if (!app) return 0;
  // Registered before Init, which is given the name "TESSARINE".
  RegisterGameMenuAndAccelerators();
  MainWindowSetup w =
      ComputeMainWindowSetup(g.noWindowMenu, g.dialogFrameWidth, g.dialogFrameHeight, g.captionHeight, g.menuHeight);
  if (!app->Init(hInstance, "Tessarine", "TESSARINE", sCommandLine, w.flags, w.width, w.height)) {
    // Release what the failed start left (the accelerator table) while the window system still exists.
    app->Term();
    return 0;
  }
  // Stored only after Init has succeeded, and null when the application has no window object.
  g.mainWindow = app->GetWnd() ? app->GetWnd()->GetHwnd() : nullptr;
  int result = app->Run();
  app->Term();
  return result;
}
