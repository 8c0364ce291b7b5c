// A full-screen state that shows one picture: after a screen change or a
// restoration it simply draws itself again.
#pragma once

#include "shell/gamemgr/GameState.h"

class CPictureState : public CGameState {
 public:
  bool OnScreenChange() override {
    CGameState::OnScreenChange();
    return Redraw(false);
  }
  bool OnRestore() override {
    CGameState::OnRestore();
    return Redraw(false);
  }
};
