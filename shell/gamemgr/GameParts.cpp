/*
 * Keeps the one pointer to the installed parts; it is never null, so callers use GetGameParts
 * without a check.
 */
#include "shell/gamemgr/GameParts.h"

#include "shell/gameutil/Ports.h"

namespace {

CGameParts g_NoParts;
CGameParts* g_pParts = &g_NoParts;
[[maybe_unused]] const bool kGamePartsPort = RegisterPort("CGameParts", "app", [] { return g_pParts != &g_NoParts; });

}  // namespace

CGameParts& GetGameParts() { return *g_pParts; }

void SetGameParts(CGameParts* pParts) { g_pParts = pParts ? pParts : &g_NoParts; }
