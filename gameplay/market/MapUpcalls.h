// The map's questions answered from the goal manager and the market events
// (installed at start: SetMapUpcalls).
#pragma once

#include "gameplay/map/MapUpcalls.h"

CMapUpcalls& GetModelMapUpcalls();
