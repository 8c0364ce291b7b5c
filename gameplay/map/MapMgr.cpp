/*
 * Keeps the plots of the current map: builds them from a plots file and a layout file, draws them,
 * finds the one under the mouse, answers counts and random picks for the game rules, and saves and
 * loads the lot. Build and Load both start from Reset and create sprites last, once the plots are
 * in place. Plots are addressed by index, with -1 for none in the selection, the hover and the
 * order list. Tick advances the plots and does a requested redraw, while rent and purchases run
 * separately through TickResources.
 */
#include "gameplay/map/MapMgr.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "gameplay/core/Amounts.h"
#include "gameplay/core/PlayPorts.h"
#include "gameplay/core/SaveBlock.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/MapEngine.h"
#include "gameplay/map/MapPicture.h"
#include "gameplay/map/MapUpcalls.h"
#include "gameplay/map/PlotEffects.h"
#include "gameplay/people/Person.h"
#include "gameplay/resources/PlayerResources.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilScreen.h"
#include "shell/logics/GenericLogics.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/Util/QorRand.h"
#include "zuv32/libs/Util/QorShuffleBag.h"
#include "zuv32/libs/Util/QorStrings.h"

namespace {

// A negative category makes CountPlots skip the category test.
constexpr int kNoCategory = -1;

bool LoadGamePicture(const char* sPicture) { return LoadMapPicture(GetGameImageMgr(), &GetRezMgr(), sPicture); }
MapPictureLoader g_pfnLoadPicture = LoadGamePicture;

// The picture loaded, or only said to be under a quiet scope.
bool LoadPicture(const char* sPicture) { return IsModelQuiet() || g_pfnLoadPicture(sPicture); }

CImageFrame* ComposedFrame() {
  CImageMgr* pImages = GetGameImageMgr();
  CImageSet* pSet = pImages ? pImages->FindSet("GAME_DUMMY_MAPS") : nullptr;
  return pSet ? pSet->GetFrame(1) : nullptr;
}

// Repaints an area of the screen from the composed picture.
void RepaintFromComposed(const RECT& rc) {
  if (CImageFrame* p = ComposedFrame()) BlitFrameToScreenBuffers(p, rc, rc);
}

}  // namespace

void SetMapPictureLoader(MapPictureLoader pfn) { g_pfnLoadPicture = pfn ? pfn : LoadGamePicture; }

CMapMgr& GetMapMgr() {
  // Built on first call, so other static objects can ask for the map whatever their order of
  // construction.
  static CMapMgr s_map;
  return s_map;
}

void CMapView::Clear() {
  m_sPicture[0] = m_sModelSet[0] = m_sModelSetName[0] = m_sModelSetPath[0] = 0;
  m_bHaveSet = false;
}

// The have-set flag goes up only at the very end. After a failure the picture name may already be
// filled in, but drawing code tests the flag and stays idle.
bool CMapView::Init(const char* sPicture, const char* sModelSet) {
  Clear();
  if (!sPicture || !*sPicture || !sModelSet || !*sModelSet) return false;
  QorCopyCut(m_sPicture, sPicture);
  QorCopyCut(m_sModelSet, sModelSet);
  if (!LoadPicture(m_sPicture)) return false;
  // The precisions keep both names to 63 characters, 19 + 44 here and 26 + 37 below, which with
  // the terminator fits the 64 bytes the save gives each text.
  std::snprintf(m_sModelSetName, sizeof(m_sModelSetName), "GAME_HOUSES_MODELS_%.44s", m_sModelSet);
  std::snprintf(m_sModelSetPath, sizeof(m_sModelSetPath), "GAME_IMAGES_HOUSES_MODELS_%.37s", m_sModelSet);
  QorUpperAsciiInPlace(m_sModelSetName);
  QorUpperAsciiInPlace(m_sModelSetPath);
  m_bHaveSet = true;
  return true;
}

// A box of 146 by 149 pixels around the plot point, cut at the given edges. A point at 1000,600
// gives 927,526 to 1024,632 with the restore limits.
static RECT ClampedBox(int x, int y, int nRight, int nBottom) {
  RECT r = {x - 73, y - 74, x + 73, y + 75};
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > nRight) r.right = nRight;
  if (r.bottom > nBottom) r.bottom = nBottom;
  // A point far outside would leave right below left, as x = 1200 gives left 1127 and right 1024.
  // Raising right to left makes the box empty instead of negative.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

RECT CMapView::GetCleanBox(int x, int y) { return ClampedBox(x, y, 1024, 768); }
// Differs from the clean box in its lower limit alone: the composed picture is cleaned down to
// 768, but the screen is repainted no lower than 632.
RECT CMapView::GetRestoreBox(int x, int y) { return ClampedBox(x, y, 1024, 632); }

void CMapView::Compose() { ComposeMapPicture(GetGameImageMgr(), &GetRezMgr(), GetMapMgr(), GetLevelMgr().GetTitle()); }

void CMapView::Show() {
  if (CImageFrame* p = ComposedFrame()) {
    const RECT rc = {0, 0, p->GetWidth(), p->GetHeight()};
    BlitFrameToScreenBuffers(p, rc, rc);
  }
}

// Goes through all slots, not just the first m_nPlots, so nothing of a larger earlier map remains.
// The plots' sprites are removed before Clear wipes the plots they belong to.
void CMapMgr::Reset() {
  RemoveLogicSprites(kSelectionSpriteId);
  RemoveLogicSprites(kHoverSpriteId);
  StopJobSounds();
  for (CMapPlot& p : m_aPlots) {
    p.m_Sprites.RemoveAll();
    p.Clear();
  }
  m_View.Clear();
  m_nPlots = 0;
  m_nCursor = 0;
  m_nSelected = m_nHovered = -1;
  m_bRecompose = m_bInputLock = false;
  for (int32_t& n : m_anOrder) n = -1;
}

bool CMapMgr::LoadInfo(CQorInfo& info, const char* sFolder, const char* sName) {
  char sPath[160];
  std::snprintf(sPath, sizeof(sPath), "%s_%s.QXF", sFolder, sName);
  // An archive source set on the manager comes first; without one the game's own is used.
  return info.Load(sPath, m_pRez ? m_pRez : &GetRezFileSource());
}

// Names are checked before Reset, so a call with an empty one leaves the present map alone. Any
// later failure resets again, and the caller finds an empty map, not half of one. The plots must
// be read before the layout, which deals houses out to them.
bool CMapMgr::Build(const char* sModelSet, const char* sPicture, const char* sPlotsFile, const char* sLayoutFile) {
  if (!sModelSet || !*sModelSet || !sPicture || !*sPicture || !sPlotsFile || !*sPlotsFile || !sLayoutFile ||
      !*sLayoutFile)
    return false;
  Reset();
  if (!ReadPlots(sPlotsFile) || !ReadLayout(sLayoutFile)) {
    Reset();
    return false;
  }
  if (!m_View.Init(sPicture, sModelSet)) {
    Reset();
    return false;
  }
  CreateCursorSprites();
  CreatePlotSprites();
  return true;
}

void CMapMgr::CreatePlotSprites() {
  for (int i = 0; i < m_nPlots; ++i) m_aPlots[i].m_Sprites.CreateAll(i);
}

void CMapMgr::CreateCursorSprites() {
  // Each cursor sprite is removed before it is made, so calling this twice does not leave two of
  // them.
  RemoveLogicSprites(kSelectionSpriteId);
  MakeLogicSprite(kSelectionSpriteId, 0, 0, 50, "PlotSelectionLogic");
  RemoveLogicSprites(kHoverSpriteId);
  MakeLogicSprite(kHoverSpriteId, 0, 0, 45, "PlotHoverLogic");
}

constexpr int kMaxPlotCoord = 1 << 20;

// File sections count from 1 and plots from 0, and a skipped section leaves no gap: if Plot 2 has
// no position, Plot 3 becomes index 1. A file without usable plots still returns true here;
// ReadLayout is what refuses an empty map.
bool CMapMgr::ReadPlots(const char* sName) {
  CQorInfo info;
  if (!LoadInfo(info, "MAPS_PLOTS", sName)) return false;
  int nCount = info.GetInt("Plots", "NumPlots", 0);
  if (nCount > kMaxPlots) nCount = kMaxPlots;
  for (int i = 1; i <= nCount; ++i) {
    char sSection[32], sKey[32];
    std::snprintf(sSection, sizeof(sSection), "Plot %i", i);
    int x = info.GetInt(sSection, "xMap", 0);
    int y = info.GetInt(sSection, "yMap", 0);
    // A plot off any screen is not read (its road point below it would overflow).
    if (x <= 0 || y <= 0 || x > kMaxPlotCoord || y > kMaxPlotCoord || m_nPlots >= kMaxPlots) continue;
    CMapPlot& p = m_aPlots[m_nPlots];
    p.Clear();
    p.m_nIndex = m_nPlots;
    p.m_nX = x;
    p.m_nY = y;
    p.SetPrime(info.GetInt(sSection, "Prime", 0));
    // Each plot starts as an empty lot of owner 0, the city. Plots the layout does not reach keep
    // this.
    p.m_House.Set(p.m_nIndex, HOUSE_LOT, 0);
    for (int k = 1; k <= kMaxPathPoints; ++k) {
      std::snprintf(sKey, sizeof(sKey), "xPath%i", k);
      int px = info.GetInt(sSection, sKey, 0);
      std::snprintf(sKey, sizeof(sKey), "yPath%i", k);
      int py = info.GetInt(sSection, sKey, 0);
      // A point with either coordinate 0 counts as absent and is passed over, so the stored path
      // has no holes even if the file's numbering does.
      if (px != 0 && py != 0 && p.m_nPathPoints < kMaxPathPoints) p.m_aPath[p.m_nPathPoints++] = {px, py};
    }
    // The path ends 40 pixels below the plot point. When the file already filled all the path
    // points, this one is left out.
    if (p.m_nPathPoints < kMaxPathPoints) p.m_aPath[p.m_nPathPoints++] = {x, y + 40};
    ++m_nPlots;
  }
  return true;
}

bool CMapMgr::ReadLayout(const char* sName) {
  if (m_nPlots < 1) return false;
  CQorInfo info;
  if (!LoadInfo(info, "MAPS_LAYOUTS", sName)) return false;
  int anPlayer[kHouseTypeCount], anCity[kHouseTypeCount];
  for (int t = 0; t < kHouseTypeCount; ++t) {
    char sKey[32];
    std::snprintf(sKey, sizeof(sKey), "HouseModel%i", t);
    anPlayer[t] = info.GetInt("Player Plots", sKey, 0);
    anCity[t] = info.GetInt("Game Plots", sKey, 0);
  }
  CLevelMgr& lm = GetLevelMgr();
  // The switch is dropped before the file is tried, so one request means one attempt. The values
  // read so far serve as defaults, and keys absent from the development file keep them.
  if (GetDebugSwitch() && lm.GetDevReload()) {
    lm.SetDevReload(false);
    CQorInfo dev;
    std::string sPath = GetDataFolder() + "DevLevels/MAPS_LAYOUTS_" + sName + ".QXF";
    if (dev.Load(sPath.c_str(), nullptr)) {
      for (int t = 0; t < kHouseTypeCount; ++t) {
        char sKey[32];
        std::snprintf(sKey, sizeof(sKey), "HouseModel%i", t);
        anPlayer[t] = dev.GetInt("Player Plots", sKey, anPlayer[t]);
        anCity[t] = dev.GetInt("Game Plots", sKey, anCity[t]);
      }
    }
  }

  for (int i = 0; i < m_nPlots; ++i) {
    CMapPlot& p = m_aPlots[i];
    // On a prime plot the prime number itself is the house type, with 99 standing for a bare lot.
    // These plots belong to the city at the start and take no part in the random deal.
    if (p.m_nPrime > 0) p.m_House.Set(i, p.m_nPrime == 99 ? HOUSE_LOT : p.m_nPrime, 0);
  }
  for (int32_t& n : m_anOrder) n = -1;
  int nOrder = 0;
  // The bag deals the plot numbers in random order. The ones without a prime number fill the front
  // of m_anOrder, the list from which houses are handed out next.
  CShuffleBag bag;
  bag.Init(0, m_nPlots - 1);
  for (int k = 0; k < m_nPlots; ++k) {
    int i = bag.GetNext(-1, false);
    if (i >= 0 && i < m_nPlots && m_aPlots[i].m_nPrime < 1) m_anOrder[nOrder++] = i;
  }
  int nPos = 0;
  // The player's houses are dealt before the city's, and low types before high ones. With 10 free
  // plots, 3 player houses and 9 city houses, the city gets 7 and its highest types are the ones
  // cut.
  for (int nOwner = 1; nOwner >= 0; --nOwner) {
    const int* pCounts = nOwner == 1 ? anPlayer : anCity;
    for (int t = 0; t < kHouseTypeCount; ++t)
      for (int n = 0; n < pCounts[t] && nPos < nOrder; ++n) {
        int i = m_anOrder[nPos++];
        m_aPlots[i].m_House.Set(i, t, nOwner);
      }
  }
  // Prime plots join the list behind the dealt ones, so walking m_anOrder still meets them.
  for (int i = 0; i < m_nPlots && nOrder < kMaxPlots; ++i)
    if (m_aPlots[i].m_nPrime > 0) m_anOrder[nOrder++] = i;
  return true;
}

void CMapMgr::Tick() {
  for (int i = 0; i < m_nPlots; ++i) m_aPlots[i].Tick();
  // Redraw requests are gathered in one flag and answered after all plots have ticked, so several
  // in the same tick cost one composition. The flag drops even when Show has no picture to draw.
  if (m_bRecompose) {
    Show(true);
    m_bRecompose = false;
  }
}

// Without bCompose the picture composed earlier is shown again, which is cheaper but misses house
// changes since then.
bool CMapMgr::Show(bool bCompose) {
  if (m_nPlots < 1 || !m_View.m_bHaveSet) return false;
  if (bCompose) m_View.Compose();
  m_View.Show();
  GetPlayView().RefreshBar(BAR_REDRAW);
  return true;
}

void CMapMgr::RestorePicture() {
  if (m_View.m_bHaveSet) LoadPicture(m_View.m_sPicture);
}

void CMapMgr::RepaintStrip() {
  if (m_View.m_bHaveSet) RepaintFromComposed(CMapView::GetBandBox());
}

void CMapMgr::RedrawPlot(CMapPlot* pPlot) {
  // The houses of the neighbouring plots reach into this plot's box, so
  // cleaning the box alone would cut them: the picture is composed again
  // (every house in plot order), then the box is shown.
  if (!pPlot || !RecomposeMapPicture(GetGameImageMgr(), &GetRezMgr(), *this, GetLevelMgr().GetTitle(), *pPlot)) return;
  RepaintFromComposed(CMapView::GetRestoreBox(pPlot->m_nX, pPlot->m_nY));
}

CMapPlot* CMapMgr::GetOrderedPlot(int nPos) {
  if (nPos < 0 || nPos >= kMaxPlots) return nullptr;
  return GetPlot(m_anOrder[nPos]);
}

// The box is centred off pixels from the plot point, negative being up. The 140 by 140 set first
// stands unless the house type supplies its own size.
void GetPlotHitBox(const CMapPlot& p, int& w, int& h, int& off) {
  w = h = 140;
  off = 0;
  GetHouseSpriteBox(p.GetShownType(), w, h, off);
  const int s = p.m_nState;
  const bool bIcon = s == PLOT_DAMAGED || s == PLOT_FORSALE || s == PLOT_OFFER || s == PLOT_TAXES || p.HasLetter();
  if (bIcon && h < 100) {
    // Makes room for the icon by growing upwards: half the growth moves the centre, so the lower
    // edge stays. Height 60 at offset -10 spans -40 to 20; it becomes height 100 at -30, spanning
    // -80 to 20.
    off -= (100 - h) / 2;
    h = 100;
  }
}

// Boxes of neighbouring plots can overlap, so among those hit, with 2 pixels of margin, the
// nearest centre wins. At equal distance the lower index stays, because the comparison is strict.
CMapPlot* CMapMgr::HitTest(int x, int y) {
  CMapPlot* pBest = nullptr;
  long long nBest = 0;
  for (int i = 0; i < m_nPlots; ++i) {
    CMapPlot& p = m_aPlots[i];
    int w, h, off;
    GetPlotHitBox(p, w, h, off);
    int dx = x - p.m_nX, dy = p.m_nY + off - y;
    if ((dx < 0 ? -dx : dx) > w / 2 + 2 || (dy < 0 ? -dy : dy) > h / 2 + 2) continue;
    // Squared in 64 bits, since plot coordinates may reach about a million and the square would
    // not fit an int.
    long long d = static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy;
    if (!pBest || d < nBest) {
      pBest = &p;
      nBest = d;
    }
  }
  return pBest;
}

// True means a plot took the click, even a locked one that does nothing with it. A click beside
// the plots returns false but still drops the selection and opens page 1, except in a tutorial
// level.
bool CMapMgr::OnClick(int x, int y) {
  if (m_bInputLock || y > 599) return false;
  CMapPlot* p = HitTest(x, y);
  if (p) {
    if (!p->m_bClickLock) {
      SelectPlot(p);
      OpenPlotMenu(p, false);
    }
    return true;
  }
  if (!GetLevelMgr().IsTutorialLevel()) {
    DeselectPlot();
    GetPlayView().OpenBarPage(1, false);
  }
  return false;
}

bool CMapMgr::OnMouseMove(int x, int y) {
  CMapPlot* p = m_bInputLock ? nullptr : HitTest(x, y);
  if (!p) {
    m_nHovered = -1;
    return false;
  }
  // A locked plot leaves the previous hover standing, yet the move still counts as over a plot.
  if (!p->m_bClickLock) HoverPlot(p);
  return true;
}

void CMapMgr::HoverPlot(CMapPlot* pPlot) { m_nHovered = pPlot ? pPlot->m_nIndex : -1; }

void CMapMgr::SelectPlot(CMapPlot* pPlot) {
  if (!pPlot) return;
  // Must be fetched before m_nSelected changes. Loop sounds go by job kind, so between two plots
  // with the same kind nothing is faded; otherwise the old loop sinks to 40 percent and the new
  // one rises to 100.
  CMapPlot* pOld = GetSelectedPlot();
  if (!pOld || pOld->m_Job.m_nKind != pPlot->m_Job.m_nKind) {
    if (pOld) pOld->FadeJobSound(40, 500);
    pPlot->FadeJobSound(100, 500);
  }
  m_nSelected = pPlot->m_nIndex;
  PlayNamedSound("GAME_HOUSE_PLOTSELECTED");
  // Selecting the plot is what takes its letter. The mail screen opens by posted command, after
  // this call has finished.
  if (pPlot->HasLetter()) {
    pPlot->TakeLetter();
    GetLogicHost().PostCommand(kCmdOpenPlotMail, 0);
  }
}

void CMapMgr::DeselectPlot() {
  if (CMapPlot* p = GetSelectedPlot()) p->FadeJobSound(40, 500);
  m_nSelected = -1;
}

// A job outranks the plot's state: a house with both a repair and an offer opens page 16, not 18.
// In the last case an interest job counts as no job, so such a building keeps its normal page.
void CMapMgr::OpenPlotMenu(CMapPlot* pPlot, bool bPosted) {
  if (!pPlot) return;
  int nPage;
  const int nKind = pPlot->m_Job.m_nKind;
  switch (pPlot->GetCategory()) {
    case HOUSECAT_LOT: nPage = nKind != JOB_NONE ? 16 : (pPlot->m_nState == PLOT_OFFER ? 18 : 9); break;
    case HOUSECAT_HOUSE:
      if (nKind != JOB_NONE)
        nPage = 16;
      else if (pPlot->m_nState == PLOT_OFFER)
        nPage = 18;
      else
        nPage = pPlot->m_nState == PLOT_TAXES ? 19 : 13;
      break;
    default: nPage = (nKind != JOB_NONE && nKind != JOB_INTEREST) ? 16 : 15; break;
  }
  GetPlayView().OpenBarPage(nPage, bPosted);
}

void CMapMgr::StopJobSounds() {
  // Relies on the job kinds from repair to inspect being consecutive numbers. A kind without a
  // loop name is harmless, as a null name finds no sound.
  for (int k = JOB_REPAIR; k <= JOB_INSPECT; ++k) FadeOutLoopSound(GetJobLoopSound(k), 500);
}

void CMapMgr::LockAllPlots() {
  // Covers unused slots as well. The lock blocks selecting and hovering through the mouse, not
  // SelectPlot called directly.
  for (CMapPlot& p : m_aPlots) p.m_bClickLock = true;
}

void CMapMgr::UnlockAllPlots() {
  for (CMapPlot& p : m_aPlots) p.m_bClickLock = false;
}

// Plots start one after another, 500 ms apart, and their ends lie 325 ms apart. At level 5, time
// 10000, with three player plots, the spans are 13000 to 15500, 13500 to 15825 and 14000 to 16150.
// A plot that does not start uses up no place in the row.
void CMapMgr::StartEarningsAnimation() {
  const CLevelMgr& lm = GetLevelMgr();
  if (lm.GetMode() != 0 || lm.GetLevel() < 4) return;
  int nLevel = lm.GetLevel();
  uint32_t nStart = GetGameTime() + (nLevel > 10 ? 1500 : (nLevel < 7 ? 3000 : 2000));
  uint32_t nEnd = nStart + 500 * CountPlots(-1, 1, kNoCategory) + 1000;
  for (int i = 0; i < m_nPlots; ++i) {
    if (!m_aPlots[i].IsPlayers()) continue;
    if (StartPlotEarnings(m_aPlots[i], nStart, nEnd)) {
      nStart += 500;
      nEnd += 325;
    }
  }
  GetMayor().Say("EarningsAdd", 0, false);
}

// --- queries ---

template <class F>
int CMapMgr::CountIf(F f) const {
  int n = 0;
  for (int i = 0; i < m_nPlots; ++i)
    if (f(m_aPlots[i])) ++n;
  return n;
}

// Two passes: count the matches, then walk to the k-th one, so each match has its turn. The test
// must answer alike in both passes. With three matches and k = 1 the first lowers k to 0 and the
// second is returned. No match returns before the modulo could divide by zero.
template <class F>
CMapPlot* CMapMgr::PickIf(F f) {
  int n = CountIf(f);
  if (n == 0) return nullptr;
  int k = QorRand() % n;
  for (int i = 0; i < m_nPlots; ++i)
    if (f(m_aPlots[i]) && k-- == 0) return &m_aPlots[i];
  return nullptr;
}

// State or owner -1 match any.
static bool Matches(const CMapPlot& p, int nState, int nOwner) {
  return (nState < 0 || p.m_nState == nState) && (nOwner < 0 || p.m_House.m_nOwner == nOwner);
}

int CMapMgr::CountEmptyLots() const {
  return CountIf([](const CMapPlot& p) { return p.GetCategory() == HOUSECAT_LOT; });
}
int CMapMgr::CountPlots(int nState, int nOwner, int nCategory) const {
  return CountIf(
      [=](const CMapPlot& p) { return Matches(p, nState, nOwner) && (nCategory < 0 || p.GetCategory() == nCategory); });
}
int CMapMgr::CountPlotsOfType(int nState, int nOwner, int nType) const {
  return CountIf([=](const CMapPlot& p) { return Matches(p, nState, nOwner) && p.m_House.m_nType == nType; });
}
int CMapMgr::CountPrimePlots() const {
  return CountIf([](const CMapPlot& p) { return p.IsPrime(); });
}
int CMapMgr::CountPlayerPrimePlots() const {
  return CountIf([](const CMapPlot& p) { return p.IsPrime() && p.IsPlayers(); });
}
int CMapMgr::CountCityPrimePlots() const {
  return CountIf([](const CMapPlot& p) { return p.IsPrime() && p.m_House.m_nOwner == 0; });
}
int CMapMgr::CountPlayerUpgradeLevel(int n) const {
  return CountIf([=](const CMapPlot& p) { return p.IsPlayers() && p.m_House.GetUpgradesDone() == n; });
}
// Counts houses with n upgrades or more, while CountPlayerUpgradeLevel wants exactly n.
int CMapMgr::CountPlayerTypeUpgraded(int nType, int n) const {
  return CountIf([=](const CMapPlot& p) {
    return p.IsPlayers() && p.m_House.m_nType == nType && p.m_House.GetUpgradesDone() >= n;
  });
}
CMapPlot* CMapMgr::PickRandomPlot(int nState, int nOwner) {
  return PickIf([=](const CMapPlot& p) { return Matches(p, nState, nOwner); });
}
CMapPlot* CMapMgr::PickRandomPlotOfCategory(int nState, int nOwner, int nCategory) {
  return PickIf([=](const CMapPlot& p) { return Matches(p, nState, nOwner) && p.GetCategory() == nCategory; });
}
CMapPlot* CMapMgr::PickRandomPlotOfType(int nState, int nOwner, int nType) {
  return PickIf([=](const CMapPlot& p) { return Matches(p, nState, nOwner) && p.m_House.m_nType == nType; });
}
int CMapMgr::GetBusyWorkers(int nOwner) const {
  int n = 0;
  for (int i = 0; i < m_nPlots; ++i)
    if (m_aPlots[i].m_House.m_nOwner == nOwner && m_aPlots[i].HasJob()) n += m_aPlots[i].m_Job.m_nWorkers;
  return n;
}
int CMapMgr::CountJobs(int nKind) const {
  return CountIf([=](const CMapPlot& p) { return p.m_Job.m_nKind == nKind; });
}
int CMapMgr::CountRunningJobs() const {
  return CountIf([](const CMapPlot& p) { return p.HasJob(); });
}
int CMapMgr::CountJobsExceptInterest() const {
  return CountIf([](const CMapPlot& p) { return p.HasJob() && p.m_Job.m_nKind != JOB_INTEREST; });
}
// A type outside 0..kMaxHouseType is simply not owned, so callers may pass an unset type.
bool CMapMgr::PlayerOwnsType(int nType) const {
  return nType >= 0 && nType <= kMaxHouseType && CountPlayerHousesOfType(nType) > 0;
}
// A house being built or torn down does not work. Other jobs, such as a repair, do not count
// against it.
bool CMapMgr::PlayerHasWorkingType(int nType) const {
  return CountIf([=](const CMapPlot& p) {
           return p.IsPlayers() && p.m_House.m_nType == nType && p.m_Job.m_nKind != JOB_CONSTRUCT &&
                  p.m_Job.m_nKind != JOB_DEMOLISH;
         }) > 0;
}
int CMapMgr::CountPlayerCategory(int nCategory) const { return CountPlots(-1, 1, nCategory); }
int CMapMgr::CountPlayerHousesOfType(int nType) const { return CountPlotsOfType(-1, 1, nType); }
int CMapMgr::CountPlayerPrimeOfType(int nType) const {
  return CountIf([=](const CMapPlot& p) { return p.IsPrime() && p.IsPlayers() && p.m_House.m_nType == nType; });
}
int CMapMgr::CountCityOfType(int nType) const { return CountPlotsOfType(-1, 0, nType); }
int CMapMgr::CountListingsOfType(int nType) const { return CountPlotsOfType(PLOT_FORSALE, -1, nType); }
int CMapMgr::CountPlotsInState(int nState) const { return CountPlots(nState, -1, kNoCategory); }
int CMapMgr::CountCategory(int nCategory) const { return CountPlots(-1, -1, nCategory); }
int CMapMgr::CountCityListingsOfType(int nType) const { return CountPlotsOfType(PLOT_FORSALE, 0, nType); }

// Adds up all the player's plots whatever their state, so it can differ from GetTotalRent, the sum
// that is really paid.
int CMapMgr::GetProjectedRent() const {
  int n = 0;
  for (int i = 0; i < m_nPlots; ++i)
    if (m_aPlots[i].IsPlayers()) n += m_aPlots[i].GetRentIncome();
  return n;
}

int CMapMgr::GetTotalRent() const {
  int n = 0;
  for (int i = 0; i < m_nPlots; ++i) {
    const CMapPlot& p = m_aPlots[i];
    // Besides state 0, the mail state 9 still earns: a waiting letter does not hold back the rent.
    if (p.IsPlayers() && p.GetCategory() == HOUSECAT_HOUSE && (p.m_nState == 0 || p.m_nState == 9))
      n += p.m_House.GetRent();
  }
  return n;
}

// Takes in the same houses as GetTotalRent, so one that is damaged or listed adds nothing. The
// 64-bit sum is capped: 2147000000 of money and 500000 of houses give 2147483647, not a negative
// number.
int CMapMgr::GetNetWorth() const {
  long long n = GetPlayerResources().GetMoney();
  for (int i = 0; i < m_nPlots; ++i) {
    const CMapPlot& p = m_aPlots[i];
    if (p.IsPlayers() && p.GetCategory() == HOUSECAT_HOUSE && (p.m_nState == 0 || p.m_nState == 9))
      n += p.m_House.GetValue();
  }
  return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

int CMapMgr::CountDonatedBanks() const {
  return CountIf([](const CMapPlot& p) { return p.m_House.m_nType == HOUSE_BANK && p.m_House.m_bDonated; });
}

CMapPlot* CMapMgr::FindPlotWithJob(int nKind) {
  for (int i = 0; i < m_nPlots; ++i)
    if (m_aPlots[i].m_Job.m_nKind == nKind) return &m_aPlots[i];
  return nullptr;
}

CMapPlot* CMapMgr::FindOldestPlayerListing() {
  CMapPlot* pBest = nullptr;
  for (int i = 0; i < m_nPlots; ++i) {
    CMapPlot& p = m_aPlots[i];
    // With >= a tie in waiting time goes to the higher index.
    if (p.IsPlayers() && p.m_nState == PLOT_FORSALE && (!pBest || p.m_nMsInState >= pBest->m_nMsInState)) pBest = &p;
  }
  return pBest;
}

int CMapMgr::ShowRentCollected() {
  int n = 0;
  for (int i = 0; i < m_nPlots; ++i) {
    CMapPlot& p = m_aPlots[i];
    // Narrower than the test in GetTotalRent: a house in the mail state pays but shows no effect,
    // and is missing from the returned count.
    if (p.IsPlayers() && p.GetCategory() == HOUSECAT_HOUSE && p.m_nState == PLOT_NORMAL) {
      ShowPlotEffect(p, EPlotEffect::CollectRent);
      ++n;
    }
  }
  return n;
}

// --- save ---

BYTE* CMapMgr::Save(BYTE* p, BYTE* pEnd) const {
  // All kMaxPlots records are written, used or not, so the part behind them sits at a place that
  // does not depend on m_nPlots. The order of fields must match Load exactly, because nothing in
  // the data names them.
  CSaveOut head(p, pEnd);
  head.PutInt(m_nPlots);
  p = head.Finish();
  for (const CMapPlot& plot : m_aPlots) {
    if (!p) return nullptr;
    p = plot.Save(p, pEnd);
  }
  CSaveOut out(p, pEnd);
  out.PutInt(m_nCursor);
  out.PutInt(m_nSelected);
  out.PutInt(m_nHovered);
  for (int32_t n : m_anOrder) out.PutInt(n);
  out.PutFlag(m_bRecompose);
  out.PutFlag(m_bInputLock);
  out.PutText(m_View.m_sPicture, 64);
  out.PutText(m_View.m_sModelSet, 64);
  out.PutText(m_View.m_sModelSetName, 64);
  out.PutText(m_View.m_sModelSetPath, 64);
  return out.Finish();
}

// Everything is read into spare storage first, and the live map is touched only once the whole
// record has proved readable. A cut or damaged save returns null with the current map unchanged.
const BYTE* CMapMgr::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn head(p, pEnd);
  int nPlots = head.GetInt();
  p = head.Finish();
  if (!p || nPlots < 0 || nPlots > kMaxPlots) return nullptr;
  // Static because of its size, which would weigh on the stack. It is shared between calls, so
  // Load must not run twice at once.
  static CMapPlot s_aPlots[kMaxPlots];
  for (CMapPlot& plot : s_aPlots) {
    p = plot.Load(p, pEnd);
    if (!p) return nullptr;
  }
  CSaveIn in(p, pEnd);
  int nCursor = in.GetInt(), nSelected = in.GetInt(), nHovered = in.GetInt();
  int32_t anOrder[kMaxPlots];
  for (int32_t& n : anOrder) {
    n = in.GetInt();
    // An order entry pointing outside the saved plots becomes -1, no plot, and does not make the
    // load fail.
    if (n < -1 || n >= nPlots) n = -1;
  }
  bool bRecompose = in.GetFlag(), bLock = in.GetFlag();
  CMapView view;
  in.GetText(view.m_sPicture, 64);
  in.GetText(view.m_sModelSet, 64);
  in.GetText(view.m_sModelSetName, 64);
  in.GetText(view.m_sModelSetPath, 64);
  if (!in.Ok()) return nullptr;

  // Clears the old map's sprites and job sounds before its plots are overwritten. Afterwards the
  // new sprites wait until the plots are copied, as a later copy would replace each plot's
  // m_Sprites.
  Reset();
  m_nPlots = nPlots;
  for (int i = 0; i < kMaxPlots; ++i) m_aPlots[i] = s_aPlots[i];
  m_nCursor = nCursor;
  m_nSelected = (nSelected >= 0 && nSelected < nPlots) ? nSelected : -1;
  m_nHovered = (nHovered >= 0 && nHovered < nPlots) ? nHovered : -1;
  std::memcpy(m_anOrder, anOrder, sizeof(m_anOrder));
  m_bRecompose = bRecompose;
  m_bInputLock = bLock;
  m_View = view;
  // A missing picture does not fail the load: the flag stays down and Show returns false.
  m_View.m_bHaveSet = LoadPicture(m_View.m_sPicture);
  CreateCursorSprites();
  CreatePlotSprites();
  // Reset faded the loops out, so they are set anew at the levels SelectPlot uses, 100 for the
  // selected plot and 40 for the rest.
  for (int i = 0; i < m_nPlots; ++i) m_aPlots[i].SetJobSoundVolume(i == m_nSelected ? 100 : 40);
  return in.Finish();
}

// --- resources ---

namespace {
// Lets the resources ask about workers and houses without knowing the map. It holds no state and
// asks the live map at each call; owner 1 is the player.
class CMapResourcePlots : public CResourcePlots {
 public:
  int GetBusyWorkers() const override { return GetMapMgr().GetBusyWorkers(1); }
  bool PlayerHasWorkingType(int nType) const override { return GetMapMgr().PlayerHasWorkingType(nType); }
};
}  // namespace

const CResourcePlots& GetMapResourcePlots() {
  static const CMapResourcePlots s_plots;
  return s_plots;
}

// When rent falls due, the money is added before FinishPurchases runs, and the market events are
// held off for 3000 ms. FinishPurchases runs on each call and is told whether this one paid rent.
void CMapMgr::TickResources() {
  CPlayerResources& r = GetPlayerResources();
  const bool bRent = r.AdvanceTimers();
  if (bRent) {
    const int nAmount = GetTotalRent();
    r.AddMoney(nAmount);
    AddCareerEarnings(nAmount);
    ShowRentCollected();
    GetMapUpcalls().DelayMarketEvents(3000);
    r.RentPaid();
  }
  r.FinishPurchases(bRent);
}
