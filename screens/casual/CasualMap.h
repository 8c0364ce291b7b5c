// ENDLESS: the casual-mode map. Six towns in three rows of two, each a
// button that starts that town's open-ended game, and a Menu button. Town 1
// is always open; a locked town explains itself with a message.
#pragma once

#include "gameplay/levels/LevelMgr.h"
#include "platform/core/wintypes.h"
#include "screens/globe/GlobeCities.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameState.h"

class CQorGuiMgr;
class CUser;

enum CasualMapCommand : int {
  kCmdCasualMenu = 100,
  kCmdCasualPlayBase = 200,
  kCmdCasualLockedBase = 300,
  kCmdCasualUnlockKey = kCmdUnlockKey,
  kCmdCasualStartGame = kCmdStartGame,
  kCmdCasualToTitle = kCmdToTitle,
  kCmdCasualScores = kCmdShowScores,
};

// Presses of the hidden unlock key that open every town: the globe's number.
constexpr int kCasualUnlockPresses = kGlobeUnlockCount;
// The screen wipe that shows the map at its start.
constexpr int kCasualWipeMs = 750;

struct CasualTownButton {
  int nId = 0;  // control id and command
  int x = 0, y = 0;
  char sImageSet[64] = {};
};

// Town 1 always; towns 2..6 when the user's casual status is not 0.
bool IsCasualTownOpen(const CUser& user, int nTown);
// The button of town 1..6 for the user; false for another number.
bool GetCasualTownButton(const CUser& user, int nTown, CasualTownButton* pOut);

// The casual town the next casual game plays (1..6).
int GetCasualLevelToPlay();
void SetCasualLevelToPlay(int nTown);

class CEndlessState : public CGameState {
 public:
  bool Init(int nType, int a, int b, int c) override;
  void Term() override;
  bool Frame() override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnMouseMove(WPARAM nKeys, int x, int y) override;
  bool OnLButtonDown(WPARAM nKeys, int x, int y) override;
  bool OnLButtonUp(WPARAM nKeys, int x, int y) override;
  bool OnResume(int nClosedType) override;
  bool OnLeave(int nNextType) override;
  bool Redraw(bool bAsBackground) override;

  static CQorGuiMgr& GetControls();
  const CQorGuiMgr* GetControlList() const override;
  static DWORD GetElapsed();
  static int GetUnlockPresses();

 private:
  void MakeButtons();
  // With a wipe at the start, else with a flip.
  void DrawMap(bool bWipe);
  bool m_bDrawing = false;
};

// Registers ENDLESS.
void InstallCasualMap();
