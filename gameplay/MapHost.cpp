/*
 * Forwards map commands and level time to the game through a replaceable host; SetMapHost with
 * null brings the default host back.
 */
#include "gameplay/MapHost.h"

#include "shell/GameMgr.h"
#include "shell/GenericLogics.h"

void CMapHost::PostCommand(int32_t nId, int32_t nArg) { GetLogicHost().PostCommand(nId, nArg); }

int CMapHost::GetLevelTime() const { return static_cast<int>(GetGameTime()); }

namespace {
CMapHost g_defaultHost;
CMapHost* g_pHost = &g_defaultHost;
}  // namespace

CMapHost& GetMapHost() { return *g_pHost; }

void SetMapHost(CMapHost* pHost) { g_pHost = pHost ? pHost : &g_defaultHost; }
