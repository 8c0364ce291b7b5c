/*
 * Keeps a pointer that is never null, so callers use it without a check.
 */
#include "gameplay/map/MapUpcalls.h"

namespace {
CMapUpcalls g_noUpcalls;
CMapUpcalls* g_pUpcalls = &g_noUpcalls;
}  // namespace

CMapUpcalls& GetMapUpcalls() { return *g_pUpcalls; }
void SetMapUpcalls(CMapUpcalls* pUpcalls) { g_pUpcalls = pUpcalls ? pUpcalls : &g_noUpcalls; }
