// The sprites that show a plot's state (job meter, state icon, upgrades,
// workers, construction, flag icons, prime badge) and the house sound cues.
#pragma once

#include <cstdint>

class CSprite;
class CLogicMgr;
class CMapPlot;
class CSoundItem;
class CSpriteNum;

// The plot a house or plot logic reads; kept in the logic's unsaved word 0.
void SetSpritePlot(CSprite* pSprite, CMapPlot* pPlot);
CMapPlot* GetSpritePlot(CSprite* pSprite);

// Frame of a pop at t ms after its start: 1..20 over 300 ms, then 19 down
// to nRest over 125 ms; nRest once done.
int PopFrame(int tMs, int nRest);
constexpr int kPopMs = 425;
// A state icon fades out over this long once its plot leaves the state.
constexpr int kStateIconFadeMs = 250;

// Image set of the state icon for a plot state; "GAME_HOUSES_ICONS_NOTHING"
// for states without an icon.
const char* GetHouseStateIconSet(const CMapPlot& plot, int nState);
// Reminder animation of a state; null for none.
const char* GetHouseStateReminder(int nState);
// Meter offset above the plot point for a house type.
int GetHouseMeterOffset(int nType);
// Meter y for a plot point's y and a house type, kept clear of the top.
int GetHouseMeterY(int nBaseY, int nType, bool bCareer);

int HouseJobLogic(CSprite* pSprite);
int HouseJobBarLogic(CSprite* pSprite);
int HouseStateLogic(CSprite* pSprite);
int HouseUpgradeLogic(CSprite* pSprite);
int HouseWorkersLogic(CSprite* pSprite);
int HouseConstructLogic(CSprite* pSprite);
int HouseDemolishLogic(CSprite* pSprite);
int HouseDemolishExploLogic(CSprite* pSprite);
// 1 in the explosion's variable once it cleared the house (the plot drawn again).
constexpr int kExploVarCleared = 5;
// The number sprite (money or earnings digits) with that serial, or null.
CSpriteNum* FindNumberBySerial(int32_t nSerial);
// Digit set of the price label for a plot state (3 or 7).
const char* GetHousePriceDigits(const CMapPlot& plot, int nState);
int HousePriceLogic(CSprite* pSprite);
// The creator puts the start and fly times (game clock) in these variables.
constexpr int kEarnVarStart = 0, kEarnVarFlyAt = 1;
int HouseAddValueToEarningsLogic(CSprite* pSprite);
int HousePrimeLogic(CSprite* pSprite);
int HouseInspectedLogic(CSprite* pSprite);
int HousePermitLogic(CSprite* pSprite);
int HouseDonateLogic(CSprite* pSprite);

// Registers the house and plot-effect logics; false without a registry.
bool AddHouseLogics(CLogicMgr* pLogics);

// ---- House sound cues ----
CSoundItem* PlaySoundHouseCollectRent1();
CSoundItem* PlaySoundHouseCollectRent2();
CSoundItem* PlaySoundHouseSold();
CSoundItem* PlaySoundHouseBuyOfferAppear();
CSoundItem* PlaySoundHouseDamageAppear();
CSoundItem* PlaySoundHouseForSaleAppear();
CSoundItem* PlaySoundHouseForSaleUnlist();
CSoundItem* PlaySoundHouseDemolishExplo();
CSoundItem* PlaySoundHouseJobStart();
CSoundItem* PlaySoundHouseDoorbell();
CSoundItem* PlaySoundHouseReverse();
CSoundItem* PlaySoundHouseElevator();
CSoundItem* PlaySoundHousePlotSelected();
CSoundItem* PlaySoundHouseTaxesPaid();
CSoundItem* PlaySoundHouseTaxesAppear();
CSoundItem* PlaySoundHouseTaxesCompound();
CSoundItem* PlaySoundHouseMailAppear();
CSoundItem* PlaySoundHouseMailZoomIn();
CSoundItem* PlaySoundHouseMailCoverAppear();
CSoundItem* PlaySoundHouseMailButtonAppear();
CSoundItem* PlaySoundHouseMailFadeOut();
CSoundItem* PlaySoundHouseFireworkLaunch();
CSoundItem* PlaySoundHouseFireworkExplode();
CSoundItem* PlaySoundHouseUpgradeStarLaunch();
CSoundItem* PlaySoundHouseDamageCompound();
CSoundItem* PlaySoundHouseAddEarningsStart();
CSoundItem* PlaySoundHouseAddEarningsFly();
CSoundItem* PlaySoundHouseAddEarningsLand();
CSoundItem* PlaySoundHouseBuyPermit();
CSoundItem* PlaySoundHouseDonate();
CSoundItem* PlaySoundHouseUndonate();
CSoundItem* PlaySoundTitleDemolishExplo();

// ---- Fades shared by the house and plot logics (game clock) ----
namespace hl {
// The variable holding the fade's start time.
constexpr int kVarFadeStart = 78;
// Starts a fade now: blending on at the fade's first level.
void StartFade(CSprite* p, bool bIn);
// One step of a fade over nMs begun by StartFade; true once done (faded in:
// opaque, blending off; faded out: hidden, blending off).
bool StepFade(CSprite* p, bool bIn, int nMs);
// Steps the attached animation by the frame's time step.
void StepAni(CSprite* p);
}  // namespace hl
