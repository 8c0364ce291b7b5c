// The globe's decorations: city names, gifts with sparkles and the award.
#pragma once

class CSprite;
class CSpriteMgr;

constexpr int kGlobeGiftSparkles = 35;
constexpr int kGlobeAwardSparkles = 64;
constexpr int kGlobeAwardSpriteId = 5801;
constexpr int kGlobeNameDelayMs = 750;

// The city's name fading in while it reveals; null for an unknown city.
CSprite* ShowGlobeCityName(CSpriteMgr& mgr, int nCity);
// The city's gift, shown at once.
CSprite* ShowGlobeGiftPicture(CSpriteMgr& mgr, int nCity);
// The gift fading in after the delay, with its sparkles.
CSprite* ShowGlobeGiftWithSparkles(CSpriteMgr& mgr, int nCity, int nDelayMs);
// Sparkles wait hidden for their start; shows those whose logic has begun.
// Returns how many came into sight.
int ShowStartedGlobeSparkles(CSpriteMgr& mgr);
// The career award at the screen's centre, with its sparkles a second later.
CSprite* ShowGlobeAward(CSpriteMgr& mgr, bool bPerfect);
