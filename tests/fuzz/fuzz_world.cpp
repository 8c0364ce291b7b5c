// World files: any bytes must load or be refused without touching memory
// outside the data. Links zuv_world.
#include <cstddef>
#include <cstdint>

#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/World/TileWorld.h"

namespace {
// Loads the input as a world and, when it is accepted, sets a start position, converts a point and
// queries each attribute map. The world reaches the logic and sprite managers through links, so
// these are joined before the load.
int Idle(CSprite*) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  CEngineLinks links;
  CLogicMgr logics;
  CSpriteMgr sprites;
  links.m_bInitialised = true;
  links.m_pLogicMgr = &logics;
  links.m_pSpriteMgr = &sprites;
  logics.m_pEngine = sprites.m_pEngine = &links;
  logics.RegisterLogic(Idle, "Idle", 0);
  {
    CTileWorld world;
    world.m_pEngine = &links;
    links.m_pWorldLink = &world;
    world.SetSize(640, 480);
    if (world.LoadFromData(pData, nSize)) {
      // Here x lies just below zero and y far beyond the 480 set above, though 1e9 still fits a
      // 32-bit int.
      world.SetStartPosition(-1, 1e9f);
      int x = 5, y = 5;
      world.WorldToScreen(x, y);
      for (int i = 0; i < world.GetAttrMapCount(); ++i) {
        CAttrMap* m = world.GetAttrMap(i);
        int at, v;
        m->GetValue(0, 0);
        m->ScanRight(0, 0, at, v);
        m->ScanDownFor(0, 0, 1, at);
      }
    }
  }
  sprites.Clear();
  return 0;
}
