/*
 * Runs a small town of up to 24 plots and paints it into two map frames: frame 0 keeps the empty
 * picture, frame 1 is that picture with the houses drawn in. Load reads the plots, deals houses
 * onto them, makes their sprites and prepares the frames, in that order, since each step uses the
 * one before. Tick then ages the plots and finishes their jobs. A job is set first, its leader
 * truck or a missing leader starts it, and FinishJob changes the house and redraws the plot.
 * Sprites, sounds and redraws go through the installed host, so the plot logic can run without an
 * engine.
 */
#include "screens/title/TitleTown.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gameplay/houses/HouseTypes.h"
#include "gameplay/map/MapEngine.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/map/MapPlot.h"
#include "screens/title/TitleLogics.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilScreen.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Util/QorRand.h"
#include "zuv32/libs/Util/QorShuffleBag.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {

constexpr char kMapSet[] = "GAME_DUMMY_MAPS";
constexpr char kTitlePicture[] = "TITLE_SCREENS";
constexpr char kModelSet[] = "NORMAL";

// The logic variable that carries a title sprite's plot index.
constexpr int kVarPlot = 0;

class CEngineTitleHost : public ITitleTownHost {
 public:
  // Returns 0 when there is no engine or no sprite was made. The logic finds its plot through the
  // variable set here. A delay of 0 leaves the timer as creation left it.
  int32_t MakeSprite(int nId, int x, int y, int z, const char* sLogic, int nPlot, int nDelayMs) override {
    CEngineLinks* e = GetGameEngine();
    CSpriteMgr* sprites = e ? e->GetSpriteMgr() : nullptr;
    CSprite* s = sprites ? sprites->CreateSpriteByLogicName(nId, x, y, z, sLogic, 0) : nullptr;
    if (!s) return 0;
    s->m_Logic.m_anVars[kVarPlot] = nPlot;
    if (nDelayMs > 0) s->m_Logic.m_nTimer = static_cast<uint32_t>(nDelayMs);
    return s->m_nSerial;
  }
  // Serial 0 means no sprite, so a cleared record can be removed again without effect.
  void RemoveSprite(int32_t nSerial) override {
    if (nSerial != 0 && IsGameEngineValid()) RemoveSpriteBySerial(nSerial, false);
  }
  void PlayLoop(const char* sSound, int nPercent) override { SetLoopSoundVolume(sSound, nPercent); }
  void FadeOutLoop(const char* sSound, int nMs) override { FadeOutLoopSound(sSound, nMs); }
  void RedrawPlot(const CTitlePlot& plot) override { RedrawTitlePlot(GetTitleTown(), plot); }
  void RequestLogoWobble() override;
};

void CEngineTitleHost::RequestLogoWobble() { RequestTitleLogoWobble(); }

CEngineTitleHost g_EngineHost;
// Not owned: an installed host must outlive its use here. SetTitleTownHost turns null into the
// engine host, so the pointer can be followed without a check.
ITitleTownHost* g_pHost = &g_EngineHost;

// Null when the image manager, the set or the frame is missing or the frame is invalid, so callers
// need just one test.
CImageFrame* MapFrame(int n) {
  CImageMgr* images = GetGameImageMgr();
  CImageSet* set = images ? images->FindSet(kMapSet) : nullptr;
  CImageFrame* f = set ? set->GetFrame(n) : nullptr;
  return f && f->IsValid() ? f : nullptr;
}

RECT Whole(const CImageFrame* p) { return {0, 0, p->GetWidth(), p->GetHeight()}; }

}  // namespace

ITitleTownHost& GetTitleTownHost() { return *g_pHost; }
void SetTitleTownHost(ITitleTownHost* pHost) { g_pHost = pHost ? pHost : &g_EngineHost; }

// ---- CTitleHouse ----

bool CTitleHouse::Set(int nPlot, int nType, int nOwner) {
  // A refused call leaves the old house as it was; an accepted one also restarts the house timer
  // through Reset.
  if (nPlot < 0 || nType < 0 || nType >= kHouseTypeCount || nOwner < 0 || nOwner > 1) return false;
  Reset();
  m_nPlot = nPlot;
  m_nType = nType;
  m_nOwner = nOwner;
  return true;
}

void CTitleHouse::Reset() {
  m_nPlot = -1;
  m_nType = m_nOwner = m_nHouseTimer = 0;
}

int CTitleHouse::GetCategory() const { return GetHouseTypeCategory(m_nType); }

// ---- CTitleHouseSprites ----

void CTitleHouseSprites::Clear() {
  // Only forgets the serials. The sprites themselves stay, which is why RemoveAll passes them to
  // the host before it calls this.
  m_nPlot = -1;
  for (int32_t& n : m_anSerials) n = 0;
}

bool CTitleHouseSprites::CreateAll(int nPlot) {
  if (nPlot < 0) return false;
  RemoveAll();
  m_nPlot = nPlot;
  // The position is looked up in the shared town, so the plot must already be stored there; an
  // unknown index puts the sprites at 0, 0.
  const CTitlePlot* plot = GetPlot();
  const int x = plot ? plot->m_nX : 0, y = plot ? plot->m_nY : 0;
  static constexpr struct {
    int nId, z;
    const char* sLogic;
  } kSprites[kCount] = {{kTitleConstructSpriteId, 40, "TitleHouseConstructLogic"},
                        {kTitleDemolishSpriteId, 35, "TitleHouseDemolishLogic"},
                        {kTitleStateSpriteId, 110, "TitleHouseStateLogic"},
                        {kTitlePriceSpriteId, 112, "TitleHousePriceLogic"}};
  // A sprite that could not be made is stored as serial 0 and does not make CreateAll fail.
  for (int i = 0; i < kCount; ++i)
    m_anSerials[i] = GetTitleTownHost().MakeSprite(kSprites[i].nId, x, y, kSprites[i].z, kSprites[i].sLogic, nPlot, 0);
  return true;
}

void CTitleHouseSprites::RemoveAll() {
  for (int32_t n : m_anSerials) GetTitleTownHost().RemoveSprite(n);
  Clear();
}

CTitlePlot* CTitleHouseSprites::GetPlot() const { return GetTitleTown().GetPlot(m_nPlot); }

// ---- CTitlePlot ----

const char* GetTitleJobLoopSound(int nKind) {
  if (nKind == JOB_CONSTRUCT) return "TITLE_CONSTRUCT";
  return GetJobLoopSound(nKind);
}

// Does not remove sprites: call m_Sprites.RemoveAll first, as CTitleTown::Reset does, or their
// serials are lost.
void CTitlePlot::Clear() {
  m_nIndex = -1;
  m_nX = m_nY = m_nState = m_nMsInState = 0;
  m_House.Clear();
  m_Job.Clear();
  m_Sprites.Clear();
  for (POINT& pt : m_aPath) pt = {0, 0};
  m_nPathPoints = 0;
}

bool CTitlePlot::SetState(int nState) {
  if (nState < 0 || nState > TITLE_PLOT_MAX_STATE) return false;
  m_nState = nState;
  // Setting the same state again also restarts its time, which PickPlot and the for-sale limit
  // measure.
  m_nMsInState = 0;
  return true;
}

void CTitlePlot::Tick(int nDeltaMs) {
  if (m_nIndex < 0) return;
  m_House.Tick(nDeltaMs);
  m_nMsInState += nDeltaMs;
  // The limit is exclusive: at exactly 10000 ms the plot is still for sale, at 10001 it goes idle.
  if (m_nState == TITLE_PLOT_FORSALE && m_nMsInState > kTitleForSaleMs) SetState(TITLE_PLOT_IDLE);
  if (m_Job.Advance()) FinishJob();
}

bool CTitlePlot::StartJob(int nKind, int nParameter, int nDurationMs, int nState) {
  // The job has to be set before the trucks leave, because SendTrucks reads its worker count and
  // StartJobTimer ignores a plot without a job. A refused job leaves the state alone.
  if (!m_Job.Set(m_nIndex, nKind, nParameter, nDurationMs, 1)) return false;
  SetState(nState);
  SendTrucks();
  return true;
}

bool CTitlePlot::StartConstruct(int nType) {
  // Only an idle-handed plot of owner 1 that holds a lot can be built on; the type must lie in
  // 1..kHouseTypeCount - 1.
  if (m_nIndex < 0 || HasJob() || m_House.m_nOwner != 1 || GetCategory() != HOUSECAT_LOT) return false;
  if (nType < 1 || nType >= kHouseTypeCount) return false;
  return StartJob(JOB_CONSTRUCT, nType, kTitleConstructMs, TITLE_PLOT_CONSTRUCTING);
}

bool CTitlePlot::StartDemolish() {
  if (m_nIndex < 0 || HasJob() || m_House.m_nOwner != 1 || GetCategory() == HOUSECAT_LOT) return false;
  return StartJob(JOB_DEMOLISH, 0, kTitleDemolishMs, TITLE_PLOT_DEMOLISHING);
}

void CTitlePlot::SendTrucks() {
  const int n = m_Job.m_nWorkers;
  // More trucks follow each other more closely, from 400 ms apart down to 200. Ten trucks are 200
  // apart, so they leave at 250, 450 and so on up to 250 + 9 * 200 = 2050 ms.
  const int nSpacing = LerpClamped(1, 10, 400, 200, n);
  int32_t nLeader = 0;
  for (int i = 0; i < n; ++i) {
    const int32_t s = GetTitleTownHost().MakeSprite(kTitleTruckSpriteId, m_nX, m_nY, 1, "TitlePlotHardhatDriveLogic",
                                                    m_nIndex, 250 + i * nSpacing);
    if (i == 0) nLeader = s;
  }
  // Without a leader truck nobody would start the job: it starts at once.
  if (nLeader == 0) StartJobTimer();
}

void CTitlePlot::StartJobTimer() {
  // A second call for a running job does nothing, so the loop sound and the redraw or wobble
  // happen once per job.
  if (!HasJob() || m_Job.m_bRunning) return;
  m_Job.m_bRunning = true;
  if (const char* s = GetTitleJobLoopSound(m_Job.m_nKind)) GetTitleTownHost().PlayLoop(s, 100);
  // DrawTitlePlot skips a plot under construction, so this redraw wipes the lot from the picture
  // and leaves the place to the job's sprites.
  if (m_Job.m_nKind == JOB_CONSTRUCT) GetTitleTownHost().RedrawPlot(*this);
  if (m_Job.m_nKind == JOB_DEMOLISH) GetTitleTownHost().RequestLogoWobble();
}

void CTitlePlot::FinishJob() {
  // Kept in a local because m_Job.Clear below wipes it and the sound still has to be chosen by it.
  const int nKind = m_Job.m_nKind;
  if (nKind == JOB_NONE) return;
  if (nKind == JOB_CONSTRUCT) {
    const int nType = m_Job.m_nParameter;
    m_House.Set(m_nIndex, nType, m_House.m_nOwner);
    if (nType >= 10) {
      // Each rocket starts 100 to 500 ms after the one before. With ten of them the last starts
      // between 500 + 9 * 100 = 1400 and 500 + 9 * 500 = 5000 ms.
      int nDelay = 500;
      for (int i = 0; i < kTitleFireworks; ++i) {
        const int x = m_nX + RandomInt(-60, 60), y = m_nY - RandomInt(20, 90);
        GetTitleTownHost().MakeSprite(kTitleEffectSpriteId, x, y, 120, "TitlePlotFireworkLogic", m_nIndex, nDelay);
        nDelay += RandomInt(100, 500);
      }
    }
  } else if (nKind == JOB_DEMOLISH) {
    // The owner is kept, so a demolished plot of owner 1 can be built on again.
    if (m_House.m_nType >= 0 && m_House.m_nType < kHouseTypeCount) m_House.Set(m_nIndex, HOUSE_LOT, m_House.m_nOwner);
  }
  // Cleared before the steps below: CountJobs would otherwise count this plot and keep the loop
  // playing, and DrawTitlePlot would skip the new house.
  m_Job.Clear();
  SetState(TITLE_PLOT_IDLE);
  // The loop is shared by all jobs of a kind, so it fades only when the last of them is done.
  if (const char* s = GetTitleJobLoopSound(nKind))
    if (GetTitleTown().CountJobs(nKind) == 0) GetTitleTownHost().FadeOutLoop(s, 500);
  GetTitleTownHost().RedrawPlot(*this);
}

bool CTitlePlot::Sell() {
  // Only the state changes on a sale; the house and its owner stay.
  if (m_nState != TITLE_PLOT_FORSALE) return false;
  GetTitleTownHost().MakeSprite(kTitleEffectSpriteId, m_nX, m_nY, 115, "TitlePlotSoldAniLogic", m_nIndex, 700);
  return SetState(TITLE_PLOT_IDLE);
}

bool CTitlePlot::CollectRent() {
  if (GetCategory() != HOUSECAT_HOUSE) return false;
  GetTitleTownHost().MakeSprite(kTitleEffectSpriteId, m_nX, m_nY, 115, "TitlePlotCollectRentAniLogic", m_nIndex, 0);
  // The state stays but its time restarts, so a PickPlot with a minimum time passes over this plot
  // for a while.
  m_nMsInState = 0;
  return true;
}

bool CTitlePlot::Sparkle() {
  if (m_nIndex < 0) return false;
  int w = 60, h = 60, offset = 20;
  GetHouseSpriteBox(m_House.m_nType, w, h, offset);
  int nDelay = 0;
  for (int i = 0; i < kTitleSparkleStars; ++i) {
    const int x = RandomInt(m_nX - w / 2, m_nX + w / 2);
    // The stars keep to a flat band around the plot's point. For a box 60 high with offset 20 that
    // is from 10 - 15 = -5 to +10 of m_nY.
    const int y = RandomInt(m_nY + offset / 2 - h / 4, m_nY + offset / 2);
    GetTitleTownHost().MakeSprite(kTitleEffectSpriteId, x, y, 120, "TitlePlotStarLogic", m_nIndex, nDelay);
    nDelay += RandomInt(50, 250);
  }
  GetTitleTownHost().MakeSprite(kTitleEffectSpriteId, m_nX, m_nY, 0, "TitlePlotGlowLogic", m_nIndex, 0);
  m_nMsInState = 0;
  return true;
}

// ---- CTitleTown ----

CTitleTown& GetTitleTown() {
  // The constructor runs Reset, so nothing Reset calls may come back to GetTitleTown: entering a
  // static's initialisation again is undefined.
  static CTitleTown s_town;
  return s_town;
}

void CTitleTown::Reset() {
  if (IsGameEngineValid())
    for (int k = JOB_REPAIR; k <= JOB_INSPECT; ++k)
      if (const char* s = GetTitleJobLoopSound(k)) GetTitleTownHost().FadeOutLoop(s, 500);
  // The sprites go before the records, since Clear forgets the serials needed to remove them. All
  // slots are visited, not just the first m_nPlots.
  for (CTitlePlot& p : m_aPlots) {
    p.m_Sprites.RemoveAll();
    p.Clear();
  }
  m_nPlots = 0;
  m_nSelected = m_nHovered = -1;
  for (int32_t& n : m_anOrder) n = -1;
  // DrawTitlePlot appends the house type to both names, giving for example
  // GAME_HOUSES_MODELS_NORMAL_HOUSE3.
  std::snprintf(m_sModelSetName, sizeof m_sModelSetName, "GAME_HOUSES_MODELS_%s", kModelSet);
  std::snprintf(m_sModelSetPath, sizeof m_sModelSetPath, "GAME_IMAGES_HOUSES_MODELS_%s", kModelSet);
  m_bHavePicture = false;
  m_bRecompose = false;
}

bool CTitleTown::ReadPlots(const CQorInfo& info) {
  int nCount = info.GetInt("Plots", "NumPlots", 0);
  if (nCount > kTitleMaxPlots) nCount = kTitleMaxPlots;
  for (int i = 1; i <= nCount; ++i) {
    char sSection[32], sKey[32];
    std::snprintf(sSection, sizeof sSection, "Plot %i", i);
    const int x = info.GetInt(sSection, "xMap", 0), y = info.GetInt(sSection, "yMap", 0);
    // Skipped sections leave no gap: if Plot 2 has no position, Plot 3 becomes index 1. Indices
    // therefore match array slots, not section numbers. New plots are appended, so Load resets
    // first.
    if (x <= 0 || y <= 0 || m_nPlots >= kTitleMaxPlots) continue;
    CTitlePlot& p = m_aPlots[m_nPlots];
    p.Clear();
    p.m_nIndex = m_nPlots;
    p.m_nX = x;
    p.m_nY = y;
    p.m_House.Set(p.m_nIndex, HOUSE_LOT, 0);
    for (int k = 1; k <= kTitlePathPoints; ++k) {
      std::snprintf(sKey, sizeof sKey, "xPath%i", k);
      const int px = info.GetInt(sSection, sKey, 0);
      std::snprintf(sKey, sizeof sKey, "yPath%i", k);
      const int py = info.GetInt(sSection, sKey, 0);
      // A point with either coordinate 0 counts as absent, and the points after it move up.
      if (px != 0 && py != 0 && p.m_nPathPoints < kTitlePathPoints) p.m_aPath[p.m_nPathPoints++] = {px, py};
    }
    // The path ends just below the plot, unless the file already filled all 32 points.
    if (p.m_nPathPoints < kTitlePathPoints) p.m_aPath[p.m_nPathPoints++] = {x, y + 40};
    ++m_nPlots;
  }
  return m_nPlots > 0;
}

bool CTitleTown::ReadLayout(const CQorInfo& info) {
  if (m_nPlots < 1) return false;
  for (int32_t& n : m_anOrder) n = -1;
  CShuffleBag bag;
  bag.Init(0, m_nPlots - 1);
  // The bag deals the plot indices in random order, so the same layout counts give a different
  // town on another load.
  for (int k = 0; k < m_nPlots; ++k) m_anOrder[k] = bag.GetNext(-1, false);
  int nPos = 0;
  // Owner 1 is served first and nPos runs on into owner 0. With 20 plots and counts of 15 and 10,
  // only 5 of the game's houses find a place. Plots left over stay lots of owner 0 from ReadPlots.
  for (int nOwner = 1; nOwner >= 0; --nOwner) {
    const char* sSection = nOwner == 1 ? "Player Plots" : "Game Plots";
    for (int t = 0; t < kHouseTypeCount; ++t) {
      char sKey[32];
      std::snprintf(sKey, sizeof sKey, "HouseModel%i", t);
      const int n = info.GetInt(sSection, sKey, 0);
      for (int k = 0; k < n && nPos < m_nPlots; ++k) {
        const int i = m_anOrder[nPos++];
        if (CTitlePlot* p = GetPlot(i)) p->m_House.Set(i, t, nOwner);
      }
    }
  }
  return true;
}

bool CTitleTown::Load() {
  Reset();
  CQorInfo plots, layout;
  if (!plots.Load("MAPS_PLOTS_TITLE.QXF", &GetRezFileSource()) || !ReadPlots(plots) ||
      !layout.Load("MAPS_LAYOUTS_TITLE.QXF", &GetRezFileSource()) || !ReadLayout(layout)) {
    Reset();
    return false;
  }
  for (int i = 0; i < m_nPlots; ++i) m_aPlots[i].m_Sprites.CreateAll(i);
  m_bHavePicture = LoadTitleMapPicture();
  // Without an engine a missing picture is no failure: plots and layout are usable, and Show just
  // refuses to draw.
  return m_bHavePicture || !IsGameEngineValid();
}

void CTitleTown::Tick(int nDeltaMs) {
  for (int i = 0; i < m_nPlots; ++i) m_aPlots[i].Tick(nDeltaMs);
  // Done after all plots have ticked, so one recompose takes in every change of this frame.
  if (m_bRecompose) {
    Show(true);
    m_bRecompose = false;
  }
}

bool CTitleTown::Show(bool bCompose) {
  if (m_nPlots < 1 || !m_bHavePicture) return false;
  if (bCompose && !ComposeTitleMap(*this)) return false;
  CImageFrame* p1 = MapFrame(1);
  if (!p1) return false;
  const RECT rc = Whole(p1);
  // Centres the picture on 512, 384; one of 1024 by 768 lands at 0, 0.
  const int left = 512 - p1->GetWidth() / 2, top = 384 - p1->GetHeight() / 2;
  const RECT dst = {left, top, left + p1->GetWidth(), top + p1->GetHeight()};
  return BlitFrameToScreenBuffers(p1, dst, rc);
}

bool CTitleTown::Recreate() {
  if (!m_bHavePicture) return false;
  // Both frames are bare again after this, so the houses return only with a Show that composes.
  m_bHavePicture = LoadTitleMapPicture();
  return m_bHavePicture;
}

template <class F>
CTitlePlot* CTitleTown::PickIf(F f) {
  // Gathers the matches first, so each has the same chance; null when nothing matches. The array
  // cannot overflow, as ReadPlots stops at kTitleMaxPlots.
  int anHits[kTitleMaxPlots], n = 0;
  for (int i = 0; i < m_nPlots; ++i)
    if (f(m_aPlots[i])) anHits[n++] = i;
  return n ? &m_aPlots[anHits[RandomInt(0, n - 1)]] : nullptr;
}

CTitlePlot* CTitleTown::PickPlot(int nState, int nOwner, int nCategory, int nMinMs) {
  return PickIf([&](const CTitlePlot& p) {
    // The time test is strict, and the default of -1 lets a plot through that entered its state
    // this very frame.
    return p.m_nState == nState && p.m_House.m_nOwner == nOwner && p.GetCategory() == nCategory &&
           p.m_nMsInState > nMinMs;
  });
}

CTitlePlot* CTitleTown::PickBuilt(int nState, int nOwner) {
  return PickIf([&](const CTitlePlot& p) {
    const int c = p.GetCategory();
    return p.m_nState == nState && p.m_House.m_nOwner == nOwner && (c == HOUSECAT_HOUSE || c == HOUSECAT_BUILDING);
  });
}

int CTitleTown::CountEmptyLots() const {
  int n = 0;
  // A lot under construction still counts, because the house changes only in FinishJob.
  for (int i = 0; i < m_nPlots; ++i) n += m_aPlots[i].GetCategory() == HOUSECAT_LOT;
  return n;
}

int CTitleTown::CountJobs(int nKind) const {
  int n = 0;
  // Counts jobs from the moment they are set, including those whose trucks are still on the way.
  for (int i = 0; i < m_nPlots; ++i) n += m_aPlots[i].m_Job.m_nKind == nKind;
  return n;
}

// ---- The title map picture ----

bool DrawTitlePlot(const CTitleTown& town, const CTitlePlot& plot) {
  // Nothing to draw counts as success. The job counts here as soon as it is set, even before it
  // runs.
  if (!plot.IsValid() || plot.m_Job.m_nKind == JOB_CONSTRUCT || plot.m_Job.m_nKind == JOB_DEMOLISH) return true;
  CImageFrame* p1 = MapFrame(1);
  CImageMgr* images = GetGameImageMgr();
  if (!p1 || !images) return false;
  char sSet[96], sDir[96];
  std::snprintf(sSet, sizeof sSet, "%s_HOUSE%i", town.GetModelSetName(), plot.m_House.m_nType);
  std::snprintf(sDir, sizeof sDir, "%s_HOUSE%i", town.GetModelSetPath(), plot.m_House.m_nType);
  // The owner picks the frame: 0 for the game's look of the house, 1 for the player's.
  CImageFrame* house = images->LoadFrame(sSet, plot.m_House.m_nOwner, &GetRezMgr(), sDir);
  // The plots at the rows' ends reach past the screen: only what is on it is drawn.
  return house && BlitFrameKeyedClipped(p1, house, plot.m_nX, plot.m_nY);
}

bool LoadTitleMapPicture() {
  CImageMgr* images = GetGameImageMgr();
  CImageSet* title = images ? images->FindSet(kTitlePicture) : nullptr;
  CImageFrame* picture = title ? title->GetFrame(1) : nullptr;
  CImageFrame *p0 = MapFrame(0), *p1 = MapFrame(1);
  if (!picture || !p0 || !p1) return false;
  const RECT rc = Whole(picture);
  // Frame 0 keeps the picture from now on (frames 0 and 1 start as the same
  // lawn); frame 1 is decoded only once the picture's pixels are given back.
  const bool ok = BlitFrameRect(p0, rc, picture, rc);
  picture->GiveBackPixels();
  return ok && BlitFrameRect(p1, rc, p0, rc);
}

bool ComposeTitleMap(const CTitleTown& town) {
  CImageFrame *p0 = MapFrame(0), *p1 = MapFrame(1);
  if (!p0 || !p1) return false;
  const RECT rc = Whole(p0);
  if (!BlitFrameRect(p1, rc, p0, rc)) return false;
  // Later plots paint over earlier ones where they overlap. A house that cannot be drawn is left
  // out without failing the whole picture.
  for (int i = 0; i < town.GetPlotCount(); ++i) DrawTitlePlot(town, *town.GetPlot(i));
  return true;
}

bool RedrawTitlePlot(const CTitleTown& town, const CTitlePlot& plot) {
  CImageFrame *p0 = MapFrame(0), *p1 = MapFrame(1);
  if (!p0 || !p1) return false;
  const RECT clean = CMapView::GetCleanBox(plot.m_nX, plot.m_nY);
  if (!BlitFrameRectClipped(p1, clean, p0, clean)) return false;
  // Neighbours overlapping the box are drawn again over the cleaned picture.
  for (int i = 0; i < town.GetPlotCount(); ++i) {
    // The plot itself is at distance 0 and so is drawn here too. A neighbour 159 across and 179
    // down is redrawn, one 160 across is not.
    const CTitlePlot& other = *town.GetPlot(i);
    if (std::abs(other.m_nX - plot.m_nX) < 160 && std::abs(other.m_nY - plot.m_nY) < 180) DrawTitlePlot(town, other);
  }
  RECT restore = CMapView::GetRestoreBox(plot.m_nX, plot.m_nY), from = restore;
  // A box wholly off the map leaves nothing to copy to the screen, which is no failure.
  if (!ClipBlitRects(restore, from, p1->GetWidth(), p1->GetHeight())) return true;
  // Map coordinates serve as screen coordinates here, which agrees with Show as long as frame 1 is
  // 1024 by 768.
  return BlitFrameToScreenBuffers(p1, restore, from);
}
