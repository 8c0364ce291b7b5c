// The logo screen's three sprite logics: the bouncing ball, the sparkling
// star and the studio's web address.
#pragma once

#include <cstdint>

class CSprite;

int LogoBallLogic(CSprite* pSprite);
int LogoStarLogic(CSprite* pSprite);
int LogoUrlLogic(CSprite* pSprite);

// The star's counters: the wait before its next frame and its place in the cycle.
void ResetLogoStarCounters();
uint32_t GetLogoStarInterval();
