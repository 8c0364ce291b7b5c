// A bare engine (sprite and logic managers) with the game's logic names, a
// settable game clock, input and a command sink, for the effect and person
// logics.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gameplay/effects/ScreenEffects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/GenericLogics.h"
#include "shell/logics/Logics.h"
#include "zuv32/libs/Sprites/DrawList.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

class FxHost : public CLogicHost {
 public:
  DWORD GetGameTime() const override { return now; }
  int GetPlaySubState() const override { return sub; }
  DWORD GetInputFlags() const override { return input; }
  POINT GetCursorPos() const override { return cursor; }
  bool IsTalkingPersonActive(int) const override { return false; }
  void PostCommand(int32_t id, int32_t arg) override { posts.emplace_back(id, arg); }

  DWORD now = 1000;
  int sub = 5;
  DWORD input = 0;
  POINT cursor = {0, 0};
  std::vector<std::pair<int32_t, int32_t>> posts;
};

struct FxFixture : ::testing::Test {
  FxFixture() {
    links.m_bInitialised = true;
    links.m_pSpriteMgr = &mgr;
    links.m_pLogicMgr = &logics;
    links.m_pDrawListMgr = &drawList;
    mgr.m_pEngine = &links;
    logics.m_pEngine = &links;
    drawList.m_pEngine = &links;
    EXPECT_TRUE(AddLogics(&links));
    EXPECT_TRUE(AddGameplayEffectLogics(&logics));
    SetGameEngine(&links);
    SetLogicHost(&host);
  }
  ~FxFixture() override {
    mgr.Clear();
    SetGameEngine(nullptr);
    SetLogicHost(nullptr);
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

  CEngineLinks links;
  CSpriteMgr mgr;
  CLogicMgr logics;
  CDrawListMgr drawList;
  FxHost host;
};
