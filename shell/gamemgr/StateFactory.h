// The state factory: makes the object of a state type. A screen's class
// registers itself here (RegisterState<CXxxState>(STATE_XXX)); a type without
// a registered maker (and every type without a class) gives null, so SetState
// and PushState fail.
#pragma once

#include "shell/gamemgr/GameState.h"
#include "zuv32/libs/App/State.h"

using GameStateMakerFn = CGameState* (*)();

// True when the type has a class (1 to 48, not SELECT, DOWNLOAD or JOIN).
bool StateTypeHasClass(int nType);
// Installs (or with null removes) the maker of a type; false for a type without a class.
bool RegisterStateMaker(int nType, GameStateMakerFn pfnMaker);
// Registers T, made by new T(), as the class of the type.
template <class T>
bool RegisterState(int nType) {
  return RegisterStateMaker(nType, []() -> CGameState* { return new T(); });
}
GameStateMakerFn GetStateMaker(int nType);
// Removes every maker.
void ResetStateMakers();

CGameState* CreateState(int nType);

// The game's state manager: the framework's, with this factory.
class CGameStateMgr : public CStateMgr {
 public:
  CGameStateMgr() = default;
  ~CGameStateMgr() override { CStateMgr::Term(); }
  CState* CreateState(int nType) override;
};
