// A bare engine (sprite and logic managers) with the game's logic names, a
// settable game clock, input and a command sink, for the effect and person
// logics.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gameplay/GameplayInstall.h"
#include "gameplay/effects/ScreenEffects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/GenericLogics.h"
#include "shell/logics/Logics.h"
#include "tests/support/Guards.h"
#include "tests/support/LogicHost.h"
#include "tests/support/SpriteEngine.h"

// The effect logics run with the level under way (play sub-state 5).
struct FxHost : TestLogicHost {
  FxHost() { sub = 5; }
};

struct FxFixture : ::testing::Test, TestSpriteEngine<> {
  FxFixture() : TestSpriteEngine(true) {
    EXPECT_TRUE(AddLogics(&links));
    EXPECT_TRUE(AddGameplayEffectLogics(&logics));
  }
  ~FxFixture() override {
    mgr.Clear();
    SetFrameDelta(0);
  }
  // One frame at game time t with a frame delta of d: the sprites' logics.
  void FrameAt(DWORD t, DWORD d = 16) {
    host.now = t;
    SetFrameDelta(d);
    CSpriteMgr::SetTimeStep(static_cast<int>(d));
    mgr.Update(false);
  }
  CSprite* Find(int32_t id) const { return mgr.FindSprite(id); }
  int Count(int32_t id) const {
    int n = 0;
    for (const CSprite* p : mgr.GetList())
      if (p->GetId() == id && !p->HasObjectFlags(OBJ_FLAG_DELETE)) ++n;
    return n;
  }

  FxHost host;
  HostGuard<CEngineLinks> engineGuard{GetGameEngine, SetGameEngine, &links};
  HostGuard<CLogicHost> hostGuard{GetLogicHost, SetLogicHost, &host};
};
