// The started game with a first screen current, and frames run without
// handing the posted messages on, so that tests read a dialog's answers.
#pragma once

#include "tests/screens/game_fixture.h"

class DialogFixture : public GameFixture {
 protected:
  void StartOn(int nState) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GetGameStateMgr().SetState(nState, 0, 0, 0));
    Run(50);
    Commands();
  }
  void Frames(int nMs) {
    for (int t = 0; t < nMs; t += 16) {
      qwin::AdvanceVirtualClock(16);
      GetGameMgr().Frame();
    }
  }
};
