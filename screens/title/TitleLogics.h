// The title screen's sprite logics: the falling logo, the rising house, a
// walking person, and the demo town's plot and house logics.
#pragma once

#include "shell/gamemgr/CommandIds.h"

class CLogicMgr;
class CSprite;

// Title flags the logics share with the screen.
struct TitleLogicFlags {
  bool bLogoWobbleRequested = false;
  bool bHouseRising = false;
  bool bHouseLanded = false;
};
TitleLogicFlags& GetTitleLogicFlags();
// The demo town asks for the logo to wobble (a demolition has begun).
void RequestTitleLogoWobble();

// Icon of a title plot state; "GAME_HOUSES_ICONS_NOTHING" for the others.
const char* GetTitleStateIconSet(int nState, int nOwner);

int TitleLogoLogic(CSprite* pSprite);
// The logo at its rest place at once (a dialog opens over the title before
// it has landed: the screen under the dialog shows it in place).
void RestTitleLogo(CSprite* pLogo);
int TitleHouseLogic(CSprite* pSprite);
int TitlePersonLogic(CSprite* pSprite);
int TitleHouseStateLogic(CSprite* pSprite);
int TitleHouseConstructLogic(CSprite* pSprite);
int TitleHouseDemolishLogic(CSprite* pSprite);
int TitleHouseDemolishExploLogic(CSprite* pSprite);
int TitleHousePriceLogic(CSprite* pSprite);
int TitlePlotCollectRentAniLogic(CSprite* pSprite);
int TitlePlotSoldAniLogic(CSprite* pSprite);
int TitlePlotHardhatDriveLogic(CSprite* pSprite);
int TitlePlotGlowLogic(CSprite* pSprite);

// Registers the title's logics.
bool AddTitleLogics(CLogicMgr& logics);
