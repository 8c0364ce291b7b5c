// Short-lived sprites over a plot: the selection and hover highlights, the
// rent, sold and compound pop-up icons, the firework rockets and the glow of
// an upgraded house. The creator gives the pop-ups their plot with
// SetSpritePlot and the glow its house type in v[0].
#pragma once

class CSprite;
class CMapPlot;

// House number of a plot's highlight: its type, the type being built during
// a construction, 0 during a demolition.
int GetPlotHighlightNumber(const CMapPlot& plot);

int PlotSelectionLogic(CSprite* pSprite);
int PlotHoverLogic(CSprite* pSprite);
int PlotCollectRentAniLogic(CSprite* pSprite);
int PlotSoldAniLogic(CSprite* pSprite);
int PlotCompoundAniLogic(CSprite* pSprite);
int PlotFireworkLogic(CSprite* pSprite);
// The creator puts the first-truck flag in v[0].
int PlotHardhatDriveLogic(CSprite* pSprite);
int PlotGlowLogic(CSprite* pSprite);
// An upgrade star: a sparkle that plays once where it was placed, drifting
// up as it fades, then deletes itself.
int PlotStarLogic(CSprite* pSprite);
