// The game started in process over the embedded archives, on the virtual
// clock, with its data folder in a fresh temporary folder; frames run with
// the window's messages dispatched between them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/EmbeddedResources.h"
#include "gameplay/houses/HouseTypes.h"
#include "platform/core/backend.h"
#include "platform/core/resources.h"
#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "screens/Screens.h"
#include "screens/dialogs/OptionsDialog.h"
#include "shell/dialogs/MessageBoxes.h"
#include "shell/entry/WinMain.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/GameMgrHosts.h"
#include "shell/gamemgr/GameParts.h"
#include "shell/gamemgr/ScriptQueries.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/logics/Logics.h"
#include "tests/support/Guards.h"
#include "tests/support/Shot.h"
#include "tests/support/SurfacePage.h"
#include "tests/support/TempDir.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

// The parts above the shell the screens need: the house texts and the
// options dialog (no online services).
struct ScreenTestParts : CGameParts {
  void InitHouseData() override { InitHouseTypeTexts(); }
  void ShowOptionsDialog(bool bDim) override { ::ShowOptionsDialog(bDim); }
};

class GameFixture : public ::testing::Test {
 protected:
  // What the install calls add to the registries leaves with the test.
  CStateMakersScope stateMakers;
  CLogicSetsScope logicSets;
  CScriptQueriesScope scriptQueries;

  void SetUp() override {
    oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(tmp.Folder());
    qwin::UseVirtualClock(true);
    qwin::SetVirtualClock(100000);
    qwin::SetDesktopModeForTests({1280, 1024, 32});
    qwin::ClearResources();
    TessInstallEmbeddedResources();
    std::filesystem::create_directories(tmp.Folder() + "Quorvane/Tessarine");
    qwin::ResetWindowSystem();
    RegisterGameMenuAndAccelerators();
    InstallDialogs();
    InstallScreens();
    InstallGameMgrHosts();
    partsGuard.emplace(GetGameParts, SetGameParts, &parts);
  }
  void TearDown() override {
    if (started) GetGameApp().Term();
    partsGuard.reset();
    ResetStateMakers();
    qwin::ClearResources();
    qwin::UseVirtualClock(false);
    std::filesystem::current_path(oldCwd);
  }
  // A loose build file in the working folder overrides the archive's.
  void WriteBuild(const std::string& sLines) { TempDir::Write(tmp.File("build.qxf"), "[BUILD]\n" + sLines); }
  bool Start() {
    started = GetGameApp().Init(GetModuleHandle(nullptr), "Tessarine", "TESSARINE", "", 0x115, 1030, 817);
    GetGameMgr().ResetFrameTiming();
    return started;
  }
  // Started, on the title, its first commands taken off the queue.
  void StartOnTitle() {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0));
    Run(50);
    Commands();
  }
  HWND Wnd() const { return GetGameMainWindow(); }
  int Current() { return GetGameStateMgr().GetCurrentType(); }
  template <class T>
  T* CurrentAs() {
    return dynamic_cast<T*>(GetGameStateMgr().GetCurrentState());
  }
  // Frames of 16 ms for about nMs of virtual time, messages in between.
  void Run(int nMs) {
    for (int t = 0; t < nMs; t += 16) {
      Dispatch();
      qwin::AdvanceVirtualClock(16);
      GetGameMgr().Frame();
    }
    Dispatch();
  }
  void Dispatch() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  // The first waiting message only.
  void DispatchOne() {
    MSG m;
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  // The WM_COMMAND messages waiting for the main window, as (command, lParam), taken off the queue.
  std::vector<std::pair<int, LPARAM>> Commands() {
    std::vector<std::pair<int, LPARAM>> out;
    MSG m;
    while (PeekMessage(&m, Wnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) out.emplace_back(int(LOWORD(m.wParam)), m.lParam);
    return out;
  }
  static CDirSurf* Front() { return GetZuvEngine().GetDisplay()->GetFront()->GetSurface(); }
  static DWORD Pixel(CDirSurf* s, int x, int y) { return testpage::ReadPixel(s, x, y); }
  static bool SpriteExists(int nId) { return GetZuvEngine().GetSpriteMgr()->FindSprite(nId) != nullptr; }
  // Writes the last presented frame to shots/screens/<name> in the build
  // folder, for a person to look at; no test compares these pictures.
  static void Shot(const char* sName) { WriteFrameShot(std::string("screens/") + sName); }

  TempDir tmp;
  std::filesystem::path oldCwd;
  bool started = false;
  ScreenTestParts parts;
  std::optional<HostGuard<CGameParts>> partsGuard;
};
