// Short-lived sprites over a plot: the selection and hover highlights, the
// rent, sold and compound pop-up icons, the firework rockets and the glow of
// an upgraded house. The creator gives the pop-ups their plot with
// SetSpritePlot and the glow its house type in kGlowVarHouseType.
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"

class CSprite;
class CMapPlot;
class CKeyframePath;

// The one door for what the map shows on a plot. Nothing is made under a
// CQuietModelScope (MapEngine.h) or without a game engine.
enum class EPlotEffect {
  Sold,         // the sold icon, after 700 ms
  CollectRent,  // the rent icon (gold on a prime plot)
  Compound,     // the compound icon of damage or taxes
  JobDone,      // the splash of a finished job
  Fireworks,    // nCount rockets over the house, the first after 500 ms
  UpgradeStars  // nCount stars and the house's glow
};
void ShowPlotEffect(const CMapPlot& plot, EPlotEffect effect, int nCount = 0);
// A worker truck for the plot's job leaves after nDelayMs; the leader's
// arrival starts the job's timer.
void SendWorkerTruck(const CMapPlot& plot, bool bLeader, int nDelayMs);
// The earnings sprite of a player plot at the level's end (start and fly
// times); false when none was made.
bool StartPlotEarnings(const CMapPlot& plot, uint32_t nStart, uint32_t nEnd);
// A finished job's cue: 0 doorbell, 1 elevator, 2 reverse.
void PlayHouseCue(int nCue);

// House number of a plot's highlight: its type, the type being built during
// a construction, 0 during a demolition.
int GetPlotHighlightNumber(const CMapPlot& plot);

int PlotSelectionLogic(CSprite* pSprite);
int PlotHoverLogic(CSprite* pSprite);
int PlotCollectRentAniLogic(CSprite* pSprite);
int PlotSoldAniLogic(CSprite* pSprite);
int PlotCompoundAniLogic(CSprite* pSprite);
int PlotFireworkLogic(CSprite* pSprite);
// The creator puts the first-truck flag in kTruckVarFirst.
constexpr int kTruckVarFirst = 0;
int PlotHardhatDriveLogic(CSprite* pSprite);
constexpr int kGlowVarHouseType = 0;
int PlotGlowLogic(CSprite* pSprite);

// A worker truck's way along the points from now at the trucks' speed; null
// without points. The drive logics keep it in the sprite's unsaved word 1.
CKeyframePath* BuildTruckPathFromPoints(const POINT* pPoints, int nPoints);
CKeyframePath* TruckPath(CSprite* pSprite);
void FreeTruckPath(CSprite* pSprite);
// One step of a truck along its way, leaving a fading trail every 20 ms
// (the next trail time in the sprite's variable nTrailVar).
void DriveTruck(CSprite* pSprite, CKeyframePath& path, const RECT& rcClip, int nTrailVar);
// An upgrade star: a sparkle that plays once where it was placed, drifting
// up as it fades, then deletes itself.
int PlotStarLogic(CSprite* pSprite);
