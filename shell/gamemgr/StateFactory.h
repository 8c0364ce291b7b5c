// The state factory: makes the object of a state type. A screen's class
// registers its maker here; a type without a registered maker (and every
// type without a class) gives null, so SetState and PushState fail.
#pragma once

#include "shell/gamemgr/GameState.h"
#include "zuv32/libs/App/State.h"

using GameStateMakerFn = CGameState* (*)();

// True when the type has a class (1 to 48, not SELECT, DOWNLOAD or JOIN).
bool StateTypeHasClass(int nType);
// Installs (or with null removes) the maker of a type; false for a type without a class.
bool RegisterStateMaker(int nType, GameStateMakerFn pfnMaker);
GameStateMakerFn GetStateMaker(int nType);
// Puts back the start-up makers (the placeholder screens below).
void ResetStateMakers();

CGameState* CreateState(int nType);

// The game's state manager: the framework's, with this factory.
class CGameStateMgr : public CStateMgr {
 public:
  CGameStateMgr() = default;
  ~CGameStateMgr() override { CStateMgr::Term(); }
  CState* CreateState(int nType) override;
};

// Placeholder screens for LOGO, TITLE and LOADING until their own screens
// exist: a plain background with the title and the version string. A click
// or key on the LOGO placeholder goes on to the title.
class CPlaceholderState : public CGameState {
 public:
  bool Init(int nType, int a, int b, int c) override;
  bool Redraw(bool bAsBackground) override;
  bool OnScreenChange() override;
  bool OnRestore() override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnLButtonUp(WPARAM nKeys, int x, int y) override;

 private:
  bool MoveOn();
};
