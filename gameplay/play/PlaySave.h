// The saved game body's writer, shared by the play state and its tests.
#pragma once

#include "platform/core/wintypes.h"

class CCheatCodes;
class CPlayState;

// Blocks of the body: clock, play time, level, debug codes, the two
// statistics, map, resources, mayor, worker, bar, market events, goals,
// talks, tutorial, signs, ambient player, mail and the trailer.
constexpr int kPlayBodyBlocks = 19;

// Writes the body; with apBlockEnds (kPlayBodyBlocks entries) the end of
// each block is recorded. Null when it does not fit.
BYTE* WritePlayBody(const CPlayState& play, BYTE* p, BYTE* pEnd, BYTE** apBlockEnds);

// The debug-code recogniser of the running game.
CCheatCodes& GetPlayDebugCodes();
