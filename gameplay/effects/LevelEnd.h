// The level-end presentation made of sprites: the sliding sign with its star
// rating row, gold stars, the zooming bonus sign and the server-data sign.
#pragma once

#include <cstdint>

class CSprite;

// The star rating the row shows (0 none, 1-5).
int GetLevelEndRating();
void SetLevelEndRating(int nRating);
// The stars the cursor at x points at on a row from left to right.
int LevelEndRatingAt(int nLeft, int nRight, int cx);
// Set when the sign is dismissed; the stars end with it.
bool GetLevelStarsStop();
void SetLevelStarsStop(bool bStop);

// States another component sets on the level-end sign: a fade-out, and a
// wait that slides in again once the game time in kLevelEndWaitUntilVar has
// passed or no sprite with id 909 exists.
constexpr int32_t kLevelEndFadeOut = 8001;
constexpr int32_t kLevelEndWait = 8002;
constexpr int kLevelEndWaitUntilVar = 70;
// States another component sets on the server-data sign.
constexpr int32_t kServerSignClose = 8101;
constexpr int32_t kServerSignFadeOut = 8102;

int LevelEndSignLogic(CSprite* pSprite);
int LevelEndRatingLogic(CSprite* pSprite);
int LevelEndBonusSignLogic(CSprite* pSprite);
int LevelStarLogic(CSprite* pSprite);
int LevelRequestServerDataSign(CSprite* pSprite);
