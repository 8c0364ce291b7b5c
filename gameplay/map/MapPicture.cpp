#include "gameplay/map/MapPicture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gameplay/map/MapMgr.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilText.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Util/Audit.h"

namespace {

constexpr char kMapSet[] = "GAME_DUMMY_MAPS";
constexpr char kTitleSet[] = "GAME_MAP_TITLE";

uint32_t RezType(const char* sExt) {
  uint32_t t = 0;
  CRezMgr::ExtensionToType(sExt, 3, &t);
  return t;
}

bool GetFrames(CImageMgr* pImages, const char* sSet, CImageFrame*& p0, CImageFrame*& p1) {
  CImageSet* pSet = pImages ? pImages->FindSet(sSet) : nullptr;
  p0 = pSet ? pSet->GetFrame(0) : nullptr;
  p1 = pSet ? pSet->GetFrame(1) : nullptr;
  return p0 && p1 && p0->IsValid() && p1->IsValid();
}

RECT Whole(const CImageFrame* p) { return {0, 0, p->GetWidth(), p->GetHeight()}; }

// The title plate's alpha drawn from the title's text: the same title on a
// plate of the same size gives the same bytes, so a plot's redraw takes them
// from the last compose instead of drawing the text again.
struct TitleAlpha {
  std::string sTitle;
  int nWidth = 0, nHeight = 0;
  std::vector<BYTE> mask;
};
TitleAlpha g_titleAlpha;

bool SetTitleAlpha(CImageFrame* pPlate, const char* sTitle) {
  CDirSurf* surf = pPlate->GetSurface();
  if (!surf) return false;
  const int w = surf->GetWidth(), h = surf->GetHeight();
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  TitleAlpha& c = g_titleAlpha;
  if (surf->GetAlphaMask() && c.sTitle == sTitle && c.nWidth == w && c.nHeight == h && c.mask.size() == n) {
    std::memcpy(surf->GetAlphaMask(), c.mask.data(), n);
    return true;
  }
  const TextStyle style = MakeCutTextStyle(700, 0x808);
  c = TitleAlpha();
  if (!SetFrameAlphaFromText(sTitle, pPlate, &style) || !surf->GetAlphaMask()) return false;
  c.sTitle = sTitle;
  c.nWidth = w;
  c.nHeight = h;
  c.mask.assign(surf->GetAlphaMask(), surf->GetAlphaMask() + n);
  return true;
}

}  // namespace

bool CutGoalsLabel(CImageFrame* pFrame, const char* sUtf8, int nSizeY) {
  for (int n = nSizeY;; n -= 25) {
    const TextStyle style = MakeCutTextStyle(n, 0x818);
    if (!SetFrameAlphaFromText(sUtf8, pFrame, &style)) return false;
    CQorText* text = GetGameText();
    if (!text || !text->HasOverflow()) return true;
    if (n - 25 < kGoalsLabelMinSize) {
      QorAuditReport("OVERFLOW", "text", "QXS_GOALS_MINI_LABEL");
      return true;
    }
  }
}

TextStyle MakeCutTextStyle(int nSizeY, DWORD dwFlags) {
  TextStyle style;
  std::snprintf(style.sFont, sizeof(style.sFont), "Primary");
  style.nSizeY = nSizeY;
  style.colour = 0xFFFFFF;
  style.nOpacity = 255;
  style.nShadowX = style.nShadowY = 1;
  style.shadowColour = 0;
  style.nShadowOpacity = 128;
  style.dwFlags = dwFlags;
  return style;
}

bool LoadMapPicture(CImageMgr* pImages, CRezMgr* pRez, const char* sPicture) {
  CImageFrame *p0, *p1;
  if (!pRez || !sPicture || !GetFrames(pImages, kMapSet, p0, p1)) return false;
  const std::string sPath = std::string("MAPS_IMAGES_") + sPicture;
  CRezItem* pItem = nullptr;
  for (const char* sExt : {"PNG", "JPG", "JP2"})
    if (!pItem) pItem = pRez->GetItem(sPath.c_str(), RezType(sExt));
  CImageFrame picture;
  if (!pItem || !picture.LoadFromItem(pItem, false)) return false;
  const RECT rc = Whole(&picture);
  // Frames 0 and 1 start as the same lawn: frame 1 is copied from frame 0
  // once the picture's pixels are gone.
  const bool bOk = BlitFrameRect(p0, rc, &picture, rc);
  picture.Term();
  return bOk && BlitFrameRect(p1, rc, p0, rc);
}

bool DrawPlotHouse(CImageMgr* pImages, CRezMgr* pRez, const CMapMgr& map, const CMapPlot& plot) {
  if (!plot.IsValid() || plot.m_Job.m_nKind == JOB_CONSTRUCT || plot.m_Job.m_nKind == JOB_DEMOLISH) return true;
  CImageFrame *p0, *p1;
  if (!pImages || !GetFrames(pImages, kMapSet, p0, p1)) return false;
  char sSet[96], sDir[96];
  std::snprintf(sSet, sizeof(sSet), "%s_HOUSE%i", map.m_View.m_sModelSetName, plot.m_House.m_nType);
  std::snprintf(sDir, sizeof(sDir), "%s_HOUSE%i", map.m_View.m_sModelSetPath, plot.m_House.m_nType);
  CImageFrame* pHouse = pImages->LoadFrame(sSet, plot.m_House.m_nOwner, pRez, sDir);
  if (!pHouse && pRez) {
    // The set is not listed yet: its frame from the archive.
    const std::string sItem = std::string(sDir) + "_" + std::to_string(plot.m_House.m_nOwner);
    if (CRezItem* pItem = pRez->GetItem(sItem.c_str(), RezType("PNG")))
      pHouse = pImages->AddFrameFromItem(pItem, sSet, plot.m_House.m_nOwner, true);
  }
  return pHouse && BlitFrameKeyed(p1, pHouse, plot.m_nX, plot.m_nY);
}

bool ComposeMapPicture(CImageMgr* pImages, CRezMgr* pRez, CMapMgr& map, const char* sTitle) {
  CImageFrame *p0, *p1;
  if (!GetFrames(pImages, kMapSet, p0, p1)) return false;
  const RECT rc = Whole(p0);
  if (!BlitFrameRect(p1, rc, p0, rc)) return false;
  CImageFrame *pPlate0, *pPlate1;
  if (GetFrames(pImages, kTitleSet, pPlate0, pPlate1) &&
      BlitFrameRect(pPlate1, Whole(pPlate0), pPlate0, Whole(pPlate0))) {
    SetTitleAlpha(pPlate1, sTitle ? sTitle : "");
    BlitFrame(p1, pPlate1, 890, 631);
  }
  // A missing house picture skips that house.
  // The loop runs on the map's cursor, which the tutorial reads.
  for (map.m_nCursor = 0; map.m_nCursor < map.GetPlotCount(); ++map.m_nCursor)
    DrawPlotHouse(pImages, pRez, map, *map.GetPlot(map.m_nCursor));
  return true;
}

bool CleanAroundPlot(CImageMgr* pImages, const CMapPlot& plot) {
  CImageFrame *p0, *p1;
  if (!GetFrames(pImages, kMapSet, p0, p1)) return false;
  const RECT rc = CMapView::GetCleanBox(plot.m_nX, plot.m_nY);
  return BlitFrameRect(p1, rc, p0, rc);
}
