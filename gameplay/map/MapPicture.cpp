/*
 * Builds the town picture in a two-frame image set: frame 0 keeps the bare lawn, frame 1 is the
 * lawn with the title plate and the houses drawn over it. LoadMapPicture fills both frames and has
 * to come first; ComposeMapPicture then rebuilds frame 1 from frame 0 and records what it drew in
 * g_composed. RecomposeMapPicture uses that record to redraw only the area around one plot, and
 * turns to a full compose when the record does not match the frames, the title or the other plots.
 * CleanAroundPlot and DrawPlotHouse write to frame 1 without updating the record.
 */
#include "gameplay/map/MapPicture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gameplay/map/MapMgr.h"
#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/regions.h"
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

// Sets p0 and p1 on every path, to null when the manager, the set or a frame is missing, so
// callers may pass them uninitialised. True means that both can be used without further checks.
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
// Holds a single entry: another title or plate size replaces it.
TitleAlpha g_titleAlpha;

bool SetTitleAlpha(CImageFrame* pPlate, const char* sTitle) {
  CDirSurf* surf = pPlate->GetSurface();
  if (!surf) return false;
  const int w = surf->GetWidth(), h = surf->GetHeight();
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  TitleAlpha& c = g_titleAlpha;
  // The copy needs a mask already present on the surface; without one the text is drawn even when
  // the entry matches. The size test keeps the copy of n bytes within the stored mask.
  if (surf->GetAlphaMask() && c.sTitle == sTitle && c.nWidth == w && c.nHeight == h && c.mask.size() == n) {
    std::memcpy(surf->GetAlphaMask(), c.mask.data(), n);
    return true;
  }
  const TextStyle style = MakeCutTextStyle(700, 0x808);
  // Emptied before the drawing, so a failure leaves no old mask behind. Its 0 x 0 size also keeps
  // the empty title from matching a real plate.
  c = TitleAlpha();
  if (!SetFrameAlphaFromText(sTitle, pPlate, &style) || !surf->GetAlphaMask()) return false;
  c.sTitle = sTitle;
  c.nWidth = w;
  c.nHeight = h;
  c.mask.assign(surf->GetAlphaMask(), surf->GetAlphaMask() + n);
  return true;
}

// The hot spot is the point of the frame that lands on (x, y): a 60 x 40 frame with hot spot (30,
// 35) placed at (100, 200) covers (70, 165)-(130, 205).
RECT PlacedAt(const CImageFrame* p, int x, int y) {
  const int left = x - p->GetHotX(), top = y - p->GetHotY();
  return {left, top, left + p->GetWidth(), top + p->GetHeight()};
}
// Right and bottom are exclusive. Crossed edges count as empty too, which is what Intersect gives
// for boxes apart: 0..10 and 20..30 become left 20, right 10.
bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
bool EqualRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
bool Inside(const RECT& r, const RECT& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom;
}
RECT Intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
// The smallest box around both. An all-zero box would stretch it to the screen's corner, so leave
// out houses without a picture.
RECT Union(const RECT& a, const RECT& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// A plot's house as a compose draws it: its picture (none while it is built
// or pulled down, or when missing) and where.
struct DrawnHouse {
  CImageFrame* pFrame = nullptr;
  RECT rc = {0, 0, 0, 0};
};

CImageFrame* HouseFrame(CImageMgr* pImages, CRezMgr* pRez, const CMapMgr& map, const CMapPlot& plot);
DrawnHouse HouseOf(CImageMgr* pImages, CRezMgr* pRez, const CMapMgr& map, const CMapPlot& plot);

// What the last compose drew into frame 1, and the write stamps of both
// frames' memories after it: a later write by anything else shows.
struct ComposeRecord {
  bool bValid = false;
  std::string sTitle;
  RECT plate = {0, 0, 0, 0};
  std::vector<DrawnHouse> houses;
  // The old addresses are only compared, never followed; SameFrames reads the stamps from the
  // current surfaces.
  const CDirSurf* apSurf[2] = {};
  // Frame 0's surface and shadow at 0 and 1, frame 1's at 2 and 3.
  uint64_t anStamp[4] = {};

  static void Stamps(const CDirSurf* s, uint64_t* out) {
    out[0] = s->GetSurface() ? s->GetSurface()->LastWriteStamp() : 0;
    out[1] = s->GetMadeShadow() ? s->GetMadeShadow()->LastWriteStamp() : 0;
  }
  // Both frames count: a partial redraw copies lawn from frame 0 and keeps the rest of frame 1 as
  // it stands.
  bool SameFrames(const CImageFrame* p0, const CImageFrame* p1) const {
    const CDirSurf* now[2] = {p0->GetStoredSurface(), p1->GetStoredSurface()};
    for (int k = 0; k < 2; ++k) {
      if (!now[k] || now[k] != apSurf[k]) return false;
      uint64_t st[2];
      Stamps(now[k], st);
      if (st[0] != anStamp[2 * k] || st[1] != anStamp[2 * k + 1]) return false;
    }
    return true;
  }
};
ComposeRecord g_composed;

// Kept only with region tracking on: it tells the writes apart.
void Remember(const CImageFrame* p0, const CImageFrame* p1, const char* sTitle, const RECT& plate,
              std::vector<DrawnHouse> houses) {
  ComposeRecord& c = g_composed;
  // Reset first, so the early return below leaves an invalid record and the next recompose is a
  // full one.
  c = ComposeRecord();
  c.apSurf[0] = p0->GetStoredSurface();
  c.apSurf[1] = p1->GetStoredSurface();
  if (!qwin::RegionTrackingOn() || !c.apSurf[0] || !c.apSurf[1]) return;
  // Taken after the last blit of a compose; a blit after this point would make the record look
  // outdated.
  ComposeRecord::Stamps(c.apSurf[0], &c.anStamp[0]);
  ComposeRecord::Stamps(c.apSurf[1], &c.anStamp[2]);
  c.sTitle = sTitle ? sTitle : "";
  c.plate = plate;
  c.houses = std::move(houses);
  c.bValid = true;
}

}  // namespace

// Draws the label at nSizeY and goes down in steps of 25 (500, 475, 450...) until the text fits.
// False means the drawing failed; a text still too long at the last size is reported and kept.
bool CutGoalsLabel(CImageFrame* pFrame, const char* sUtf8, int nSizeY) {
  for (int n = nSizeY;; n -= 25) {
    const TextStyle style = MakeCutTextStyle(n, 0x818);
    if (!SetFrameAlphaFromText(sUtf8, pFrame, &style)) return false;
    CQorText* text = GetGameText();
    if (!text || !text->HasOverflow()) return true;
    // Tested before stepping down, so no retry goes below the minimum; the first size is tried
    // whatever it is.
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
  // The first type found wins: PNG, then JPG, then JP2.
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
  // Nothing to draw counts as success; false is left for a house that should show but cannot be
  // drawn.
  if (!plot.IsValid() || plot.m_Job.m_nKind == JOB_CONSTRUCT || plot.m_Job.m_nKind == JOB_DEMOLISH) return true;
  CImageFrame *p0, *p1;
  if (!pImages || !GetFrames(pImages, kMapSet, p0, p1)) return false;
  CImageFrame* pHouse = HouseFrame(pImages, pRez, map, plot);
  return pHouse && BlitFrameKeyed(p1, pHouse, plot.m_nX, plot.m_nY);
}

namespace {

// The house type picks the set and the owner picks the frame: type 3 of owner 1 is frame 1 of
// "..._HOUSE3", or the archive item "..._HOUSE3_1". pImages must not be null here.
CImageFrame* HouseFrame(CImageMgr* pImages, CRezMgr* pRez, const CMapMgr& map, const CMapPlot& plot) {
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
  return pHouse;
}

DrawnHouse HouseOf(CImageMgr* pImages, CRezMgr* pRez, const CMapMgr& map, const CMapPlot& plot) {
  DrawnHouse h;
  if (!plot.IsValid() || plot.m_Job.m_nKind == JOB_CONSTRUCT || plot.m_Job.m_nKind == JOB_DEMOLISH) return h;
  h.pFrame = HouseFrame(pImages, pRez, map, plot);
  if (h.pFrame) h.rc = PlacedAt(h.pFrame, plot.m_nX, plot.m_nY);
  return h;
}

}  // namespace

bool ComposeMapPicture(CImageMgr* pImages, CRezMgr* pRez, CMapMgr& map, const char* sTitle) {
  // Dropped before anything is drawn, so a compose that fails halfway leaves no record to build
  // on.
  g_composed = ComposeRecord();
  CImageFrame *p0, *p1;
  if (!GetFrames(pImages, kMapSet, p0, p1)) return false;
  const RECT rc = Whole(p0);
  if (!BlitFrameRect(p1, rc, p0, rc)) return false;
  CImageFrame *pPlate0, *pPlate1;
  RECT plate = {0, 0, 0, 0};
  // The title is optional: without its set the map is still composed. The text's alpha goes on the
  // copy in plate frame 1, and plate frame 0 stays as loaded.
  if (GetFrames(pImages, kTitleSet, pPlate0, pPlate1) &&
      BlitFrameRect(pPlate1, Whole(pPlate0), pPlate0, Whole(pPlate0))) {
    SetTitleAlpha(pPlate1, sTitle ? sTitle : "");
    BlitFrame(p1, pPlate1, 890, 631);
    plate = PlacedAt(pPlate1, 890, 631);
  }
  // A missing house picture skips that house.
  // The loop runs on the map's cursor, which the tutorial reads.
  std::vector<DrawnHouse> houses;
  for (map.m_nCursor = 0; map.m_nCursor < map.GetPlotCount(); ++map.m_nCursor) {
    const CMapPlot& plot = *map.GetPlot(map.m_nCursor);
    const DrawnHouse house = HouseOf(pImages, pRez, map, plot);
    // Index order is painting order: a later plot's house covers an earlier one, and covers the
    // plate drawn before the loop.
    if (house.pFrame) BlitFrameKeyed(p1, house.pFrame, plot.m_nX, plot.m_nY);
    // Plots without a picture are added too, so that houses[i] belongs to plot i.
    houses.push_back(house);
  }
  Remember(p0, p1, sTitle, plate, std::move(houses));
  return true;
}

bool RecomposeMapPicture(CImageMgr* pImages, CRezMgr* pRez, CMapMgr& map, const char* sTitle, const CMapPlot& plot) {
  ComposeRecord& c = g_composed;
  CImageFrame *p0, *p1;
  const int n = map.GetPlotCount(), i = plot.m_nIndex;
  // The plot must be the map's own element, not a copy, since its index is used for both the map
  // and the record.
  if (!c.bValid || !GetFrames(pImages, kMapSet, p0, p1) || !c.SameFrames(p0, p1) ||
      c.sTitle != (sTitle ? sTitle : "") || static_cast<int>(c.houses.size()) != n || i < 0 || i >= n ||
      map.GetPlot(i) != &plot)
    return ComposeMapPicture(pImages, pRez, map, sTitle);
  const RECT whole = Whole(p1);
  std::vector<DrawnHouse> houses;
  for (map.m_nCursor = 0; map.m_nCursor < n; ++map.m_nCursor) {
    const DrawnHouse house = HouseOf(pImages, pRez, map, *map.GetPlot(map.m_nCursor));
    const bool same = house.pFrame == c.houses[map.m_nCursor].pFrame && EqualRect(house.rc, c.houses[map.m_nCursor].rc);
    // Only the given plot may have changed. Any other difference, or a house reaching over the
    // frame's edge, needs the full compose; nothing has been drawn yet at this point.
    if ((map.m_nCursor != i && !same) || (house.pFrame && !Inside(house.rc, whole)))
      return ComposeMapPicture(pImages, pRez, map, sTitle);
    houses.push_back(house);
  }
  // What changes: the restore box and the old and the new house.
  RECT rc = CMapView::GetRestoreBox(plot.m_nX, plot.m_nY);
  // The old house may reach beyond the restore box, and what is left outside would stay on the
  // picture.
  for (const DrawnHouse* h : {&c.houses[i], &houses[i]})
    if (h->pFrame) rc = Union(rc, h->rc);
  rc = Intersect(rc, whole);
  if (!IsEmpty(Intersect(rc, c.plate))) return ComposeMapPicture(pImages, pRez, map, sTitle);
  if (!IsEmpty(rc)) {
    if (!BlitFrameRect(p1, rc, p0, rc)) return ComposeMapPicture(pImages, pRez, map, sTitle);
    // Copying the lawn also wipes the parts of neighbouring houses inside the area, so every house
    // that meets it is drawn again, in index order to keep the overlaps.
    for (const DrawnHouse& h : houses) {
      const RECT part = Intersect(h.rc, rc);
      if (!h.pFrame || IsEmpty(part)) continue;
      // The same part in the house's own coordinates: a house at (100, 200)-(160, 260) with the
      // area starting at (130, 180) and reaching past it gives part (130, 200)-(160, 260), taken
      // from (30, 0)-(60, 60).
      const RECT from = {part.left - h.rc.left, part.top - h.rc.top, part.right - h.rc.left, part.bottom - h.rc.top};
      BlitFrameRectKeyed(p1, part, h.pFrame, from);
    }
  }
  // Takes new stamps, or the next recompose would see this one's own writes as foreign.
  Remember(p0, p1, sTitle, c.plate, std::move(houses));
  return true;
}

// Wipes everything inside the clean box, neighbours' houses included, so call it before
// DrawPlotHouse, not after.
bool CleanAroundPlot(CImageMgr* pImages, const CMapPlot& plot) {
  CImageFrame *p0, *p1;
  if (!GetFrames(pImages, kMapSet, p0, p1)) return false;
  const RECT rc = CMapView::GetCleanBox(plot.m_nX, plot.m_nY);
  return BlitFrameRect(p1, rc, p0, rc);
}
