// MENU: the in-game menu over the play screen, answering kCmdMenuAnswer with the
// chosen button. MODE: the choices after the title's career or casual pick
// (continue, select level or new casual game, high scores).
#pragma once

#include "screens/dialogs/ScreenDialog.h"
#include "shell/gamemgr/CommandIds.h"

constexpr int kMenuButtonCount = 5;
constexpr int kModeMaxButtons = 3;

struct DialogButtonPlace {
  int nCommand = 0;
  int nControlId = 0;
  int x = 0, y = 0;
  const char* sImageSet = "";
};

// The five menu buttons of a dialog whose top is nTop and centre x nCenterX.
void PlanMenuButtons(int nCenterX, int nTop, DialogButtonPlace* pOut);
// The mode buttons on the line nY; returns how many (0..3).
int PlanModeButtons(int nMode, bool bSaveExists, int nHighestOpenLevel, int nCenterX, int nY, DialogButtonPlace* pOut);

// What a mode choice posts: WM_COMMAND nCommand with lParam nArg; nCommand 0
// for a command MODE does not handle.
struct ModeFollowUp {
  int nCommand = 0;
  LPARAM nArg = 0;
};
ModeFollowUp DecideModeFollowUp(int nChoice, bool bSaveExists, bool bWarned);

// The career values MODE leaves for the globe.
struct ModeValues {
  bool bSelectLevel = false;
  int nSelectedLevel = 1;
  bool bDim = true;
};
ModeValues& GetModeValues();

// Nothing while a dialog is pushed; else pushes MODE. True when pushed.
bool ShowModeDialog(bool bDim);

class CMenuState : public CMessageBoxState {
 public:
  bool Init(int nType, int a, int b, int c) override;
  bool CreateButtons() override;
  bool DrawContents(bool bRedraw) override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
};

class CModeState : public CScreenDialog {
 public:
  bool Init(int nType, int a, int b, int c) override;
  bool CreateButtons() override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  // Esc or Backspace closes without a result.
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;

 private:
  void Close();
};

// Registers MENU, MODE and the casual map.
void InstallGameMenu();
