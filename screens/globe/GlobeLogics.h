// The career map's sprite logics and their registration.
#pragma once

class CLogicMgr;
class CSprite;

// Logic variables the globe sets when it makes a sprite.
constexpr int kGlobeVarCity = 0;     // the city a name or gift belongs to
constexpr int kGlobeVarDelayMs = 1;  // start delay of a name or gift

int GlobeButtonGlowLogic(CSprite* pSprite);
int GlobeCityNameIntroLogic(CSprite* pSprite);
int GlobeGiftLogic(CSprite* pSprite);
int GlobeAwardLogic(CSprite* pSprite);
int GlobeCloudLogic(CSprite* pSprite);

// Registers the globe's logics.
bool AddGlobeLogics(CLogicMgr& logics);
// Adds the globe's logics as a logic set (once).
void InstallGlobe();
