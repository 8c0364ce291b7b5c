// Operations on every sprite of an id, and the sprite hit test.
#pragma once

#include <cstdint>
#include <vector>

#include "zuv32/libs/Sprites/SpriteMgr.h"

// The engine the game draws with; the game manager sets it at start-up.
void SetGameEngine(CEngineLinks* pEngine);
CEngineLinks* GetGameEngine();
// An initialised engine with a sprite manager.
bool IsGameEngineValid();

// Flags every sprite of the id for deletion (deleted at once with
// bPurgeNow); returns how many. 0 while the engine is not valid.
int RemoveSpritesById(int32_t nId, bool bPurgeNow);
bool RemoveSpriteBySerial(int32_t nSerial, bool bPurgeNow);
bool SpriteIdExists(int32_t nId);
// The listed sprites of the id, in drawing order; empty while the engine is not valid.
std::vector<const CSprite*> ListSpritesById(int32_t nId);
CSprite* FindSpriteByIdAndState(int32_t nId, int32_t nState);
// Every sprite of the id with a logic whose state is not nSkipState gets nNewState.
int SetSpriteStateById(int32_t nId, int32_t nNewState, int32_t nSkipState);
void RunSpriteLogic(CSprite* pSprite);
int RunSpriteLogicById(int32_t nId);

// Where a frame's hot spot comes from: image frames give their own, other
// frames (0, 0), unless a resolver is set.
using FrameHotSpotFn = bool (*)(const CSpriteFrame* pFrame, int& x, int& y);
void SetFrameHotSpotResolver(FrameHotSpotFn pfn);

// The current frame's rectangle at the sprite's position (less the hot
// spot), widened by the margins, edges included.
bool SpriteHitTest(const CSprite* pSprite, int x, int y, int nMarginX, int nMarginY);
// That rectangle without margins; false without a frame.
bool GetSpriteRect(const CSprite* pSprite, RECT& rc);
// The first point where the sprite's picture shows (its frame's alpha at
// least half, or without alpha a colour other than its key), walking from
// screen point (x, y) by (dx, dy) one pixel a step within its rectangle;
// false when nothing shows on the way or the frame has neither to read.
bool FindSpriteDrawnPoint(const CSprite* pSprite, int x, int y, int dx, int dy, POINT& found);
