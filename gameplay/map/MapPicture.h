// The composed picture of the town: the clean map picture in frame 0 of
// "GAME_DUMMY_MAPS", and frame 1 with the level's title plate and every
// plot's house drawn into it.
#pragma once

#include "platform/core/wintypes.h"
#include "shell/gameutil/GameUtilText.h"

class CImageFrame;
class CImageMgr;
class CMapMgr;
class CMapPlot;
class CRezMgr;

// White "Primary" text with a half-opaque black shadow one pixel down and
// right: the style of texts cut into the alpha of map and bar pictures.
TextStyle MakeCutTextStyle(int nSizeY, DWORD dwFlags);

// Cuts the goals label into the mini-bar's frame (right-aligned, one line,
// clipped) at nSizeY; a label too long for the frame is cut smaller, down to
// a legible size, so that its start stays in the bar.
bool CutGoalsLabel(CImageFrame* pFrame, const char* sUtf8, int nSizeY);
// The smallest size CutGoalsLabel goes down to.
constexpr int kGoalsLabelMinSize = 600;

// Loads the picture ("MAPS_IMAGES_<name>", PNG, else JPG, else JP2) into both
// frames; false without the set, its two frames or the picture.
bool LoadMapPicture(CImageMgr* pImages, CRezMgr* pRez, const char* sPicture);
// Frame 0 over frame 1, the title plate, then the houses.
bool ComposeMapPicture(CImageMgr* pImages, CRezMgr* pRez, CMapMgr& map, const char* sTitle);
// The same after a change of one plot: when frame 1 still holds the last
// compose and no other house changed since, only the part the plot's old and
// new house and its restore box cover is composed again.
bool RecomposeMapPicture(CImageMgr* pImages, CRezMgr* pRez, CMapMgr& map, const char* sTitle, const CMapPlot& plot);
// One plot's house into frame 1 (nothing during a construction or a
// demolition); false when its picture is missing.
bool DrawPlotHouse(CImageMgr* pImages, CRezMgr* pRez, const CMapMgr& map, const CMapPlot& plot);
// Frame 0 over frame 1 in the plot's clean box.
bool CleanAroundPlot(CImageMgr* pImages, const CMapPlot& plot);
