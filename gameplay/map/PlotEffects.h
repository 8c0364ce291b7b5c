// Short-lived sprites over a plot: the selection and hover highlights, the
// rent, sold and compound pop-up icons, the firework rockets and the glow of
// an upgraded house. The creator gives the pop-ups their plot with
// SetSpritePlot and the glow its house type in kGlowVarHouseType.
#pragma once

#include "platform/core/wintypes.h"

class CSprite;
class CMapPlot;
class CKeyframePath;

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
