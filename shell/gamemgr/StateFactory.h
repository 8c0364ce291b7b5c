// The state factory: makes the object of a state type. A screen's class
// registers itself here (RegisterState<CXxxState>(STATE_XXX)); a type without
// a registered maker (and every type without a class) gives null, so SetState
// and PushState fail.
#pragma once

#include <array>

#include "shell/gamemgr/GameState.h"
#include "zuv32/libs/App/State.h"

using GameStateMakerFn = CGameState* (*)();

// The highest type that may have a class.
constexpr int kMaxStateType = 48;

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

// Keeps every type's maker as it is when it is made and puts them back when
// it goes, so the screens a test registers or removes leave with it.
class CStateMakersScope {
 public:
  CStateMakersScope();
  ~CStateMakersScope();
  CStateMakersScope(const CStateMakersScope&) = delete;
  CStateMakersScope& operator=(const CStateMakersScope&) = delete;

 private:
  std::array<GameStateMakerFn, kMaxStateType + 1> m_Before{};
};

CGameState* CreateState(int nType);

// The game's state manager: the framework's, with this factory.
class CGameStateMgr : public CStateMgr {
 public:
  CGameStateMgr() = default;
  ~CGameStateMgr() override { CStateMgr::Term(); }
  CState* CreateState(int nType) override;
};
