// A bare engine for sprite and logic tests: a sprite manager, a logic manager
// and, when asked for, a draw-list manager, all reaching one another through
// one set of links. Fixtures derive from it and use the members by name.
#pragma once

#include "zuv32/libs/EngineBase/EngineObject.h"
#include "zuv32/libs/Sprites/DrawList.h"
#include "zuv32/libs/Sprites/Logic.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

template <class Links = CEngineLinks>
struct TestSpriteEngine {
  explicit TestSpriteEngine(bool bDrawList = false) {
    links.m_bInitialised = true;
    links.m_pSpriteMgr = &mgr;
    links.m_pLogicMgr = &logics;
    if (bDrawList) links.m_pDrawListMgr = &drawList;
    mgr.m_pEngine = &links;
    logics.m_pEngine = &links;
    drawList.m_pEngine = &links;
  }

  Links links;
  CSpriteMgr mgr;
  CLogicMgr logics;
  CDrawListMgr drawList;
};
