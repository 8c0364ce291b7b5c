/*
 * Turns events on a plot into sprites, sounds and worker trucks. The functions at the end spawn a
 * sprite with a logic name and an optional delay; the logic functions then move it on call by call
 * from LOGIC_STATE_NEW, and the passing ones delete it when done. Their data sits in the sprite's
 * numbered V slots, whose meaning differs from logic to logic. One path leads back into the game:
 * the leading truck's arrival starts the plot's job. While the model is quiet nothing is spawned
 * or played.
 */
#include "gameplay/map/PlotEffects.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "gameplay/core/PlayTrace.h"
#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/houses/HouseTypes.h"
#include "gameplay/map/HouseLogics.h"
#include "gameplay/map/MapEngine.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/map/MapPlot.h"
#include "shell/cues/SoundCues.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/logics/GenericLogics.h"
#include "shell/logics/Logics.h"
#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/Sprites/DrawObject.h"
#include "zuv32/libs/Sprites/MotionPath.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Util/QorRand.h"

using namespace fx;
using namespace hl;

// Kind 3 is a construction and kind 4 a demolition. The number changes only once the job runs, so
// until the leading truck arrives the old house stays highlighted. GetShownType, in contrast,
// changes as soon as a construction is booked.
int GetPlotHighlightNumber(const CMapPlot& plot) {
  if (plot.m_Job.m_bRunning && plot.m_Job.m_nKind == 3) return plot.m_Job.m_nParameter;
  if (plot.m_Job.m_bRunning && plot.m_Job.m_nKind == 4) return 0;
  return plot.m_House.m_nType;
}

namespace {

constexpr int32_t kShowing = 15;
constexpr int32_t kPopping = 38001, kPopWait = 38002, kPopRise = 38003;

constexpr int kSelectVarNumber = 0;  // the house number shown (-1 none)
// The pop-up icons.
constexpr int kPopVarPhaseStart = 1, kPopVarStartY = 2;
constexpr int kPopVarRentCue = 3;  // 1 once the first rent cue played
// The upgrade star.
constexpr int kStarVarStart = 0, kStarVarStartY = 1;
constexpr int kGlowVarShown = 1;  // when the glow was shown fully

std::string Numbered(const char* sFormat, int n) {
  char name[96];
  std::snprintf(name, sizeof(name), sFormat, n);
  return name;
}

}  // namespace

// One lasting sprite follows the selection from plot to plot and hides when there is none.
int PlotSelectionLogic(CSprite* p) {
  if (State(p) == LOGIC_STATE_NEW) {
    p->SetAni("GAME_CYCLE100", false);
    p->SetHidden(true);
    // No house has this number, so the first selected plot is sure to load its image set.
    V(p, kSelectVarNumber) = -1;
    State(p) = kShowing;
  }
  StepAni(p);
  CMapMgr& map = GetMapMgr();
  const CMapPlot* plot = map.GetPlot(map.GetSelectedIndex());
  if (!plot) {
    p->SetHidden(true);
    return 0;
  }
  p->SetHidden(false);
  p->SetPosition(plot->m_nX, plot->m_nY);
  // In the first 5 percent of a demolition no outline is shown. The -1 makes the code below load
  // the set again afterwards, even if the number is unchanged.
  if (plot->m_Job.m_bRunning && plot->m_Job.m_nKind == 4 && plot->m_Job.GetPercentDone() < 5) {
    p->SetImageFromSet(nullptr, -1);
    V(p, kSelectVarNumber) = -1;
    return 0;
  }
  const int n = GetPlotHighlightNumber(*plot);
  if (n != V(p, kSelectVarNumber)) {
    V(p, kSelectVarNumber) = n;
    p->SetImageSet(Numbered("GAME_HOUSES_MOUSE_SELECTED_HOUSE%i", n));
  }
  return 0;
}

int PlotHoverLogic(CSprite* p) {
  if (State(p) == LOGIC_STATE_NEW) {
    p->SetAni("GAME_CYCLE100", false);
    State(p) = kShowing;
  }
  // Hidden on each call and shown again only if a plot is under the pointer and is not the
  // selected one, which has its own outline.
  p->SetHidden(true);
  StepAni(p);
  CMapMgr& map = GetMapMgr();
  const CMapPlot* plot = map.GetPlot(map.GetHoveredIndex());
  if (!plot || map.GetHoveredIndex() == map.GetSelectedIndex()) return 0;
  p->SetHidden(false);
  p->SetPosition(plot->m_nX, plot->m_nY);
  p->SetImageSet(Numbered("GAME_HOUSES_MOUSE_HOVER_HOUSE%i", GetPlotHighlightNumber(*plot)));
  return 0;
}

namespace {

enum EPopKind { POP_RENT, POP_SOLD, POP_COMPOUND };

// Runs the rent, sold and compound icons, which differ in image and sound. The icon pops up, waits
// half a second, then rises 30 pixels while it fades, and deletes itself.
int RunPopIcon(CSprite* p, EPopKind kind) {
  CMapPlot* plot = GetSpritePlot(p);
  if (!plot) return 0;
  const char* set = kind == POP_SOLD       ? "GAME_HOUSES_ICONS_SOLD"
                    : kind == POP_COMPOUND ? "GAME_HOUSES_ICONS_COMPOUND"
                    : plot->m_nPrime > 0   ? "GAME_HOUSES_ICONS_COLLECTRENT_GOLD"
                                           : "GAME_HOUSES_ICONS_COLLECTRENT";
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      p->SetPosition(plot->m_nX, plot->m_nY);
      V(p, kPopVarPhaseStart) = Now();
      V(p, kPopVarRentCue) = 0;
      if (kind == POP_SOLD) PlaySoundHouseSold();
      State(p) = kPopping;
      // Goes on at once, so the first image is set in the same call.
      [[fallthrough]];
    case kPopping: {
      const int t = Now() - V(p, kPopVarPhaseStart);
      p->SetHidden(false);
      p->SetImage(set, PopFrame(t, 10));
      // Calls do not fall exactly on 300 ms, so a flag and not the time makes the cue play once.
      if (kind == POP_RENT && t >= 300 && V(p, kPopVarRentCue) == 0) {
        V(p, kPopVarRentCue) = 1;
        PlaySoundHouseCollectRent1();
      }
      if (t >= kPopMs) {
        if (kind == POP_RENT) PlaySoundHouseCollectRent2();
        V(p, kPopVarPhaseStart) = Now();
        State(p) = kPopWait;
      }
      break;
    }
    case kPopWait:
      if (Now() - V(p, kPopVarPhaseStart) >= 500) {
        // Kept because the rise overwrites m_nY on each call and must count from a fixed start:
        // after 225 of 450 ms the icon is 15 pixels up.
        V(p, kPopVarStartY) = p->m_nY;
        StartFade(p, false);
        State(p) = kPopRise;
      }
      break;
    case kPopRise: {
      const int t = Now() - V(p, kVarFadeStart);
      p->m_nY = LerpClamped(0, 450, V(p, kPopVarStartY), V(p, kPopVarStartY) - 30, t);
      if (StepFade(p, false, 450)) Delete(p);
      break;
    }
    default: Delete(p); break;
  }
  return 0;
}

}  // namespace

int PlotCollectRentAniLogic(CSprite* p) { return RunPopIcon(p, POP_RENT); }
int PlotSoldAniLogic(CSprite* p) { return RunPopIcon(p, POP_SOLD); }
int PlotCompoundAniLogic(CSprite* p) { return RunPopIcon(p, POP_COMPOUND); }

int PlotFireworkLogic(CSprite* p) {
  if (State(p) == LOGIC_STATE_NEW) {
    static const char* const kColours[] = {"RED", "PURPLE", "YELLOW"};
    p->SetAni("GAME_FORWARD100", false);
    p->SetImageSet(std::string("GAME_PARTICLES_FIREWORKS_") + kColours[QorRand() % 3]);
    // Played on the first call, not at the launch, so each burst is heard when it opens.
    PlaySoundHouseFireworkExplode();
    State(p) = kShowing;
    return 0;
  }
  StepAni(p);
  auto* a = dynamic_cast<CAniPlayer*>(p->m_pAniPlayer.get());
  // A missing animation player counts as finished; otherwise the sprite would stay for good.
  if (!a || a->IsStopped()) Delete(p);
  return 0;
}

int PlotStarLogic(CSprite* p) {
  constexpr int kStarMs = 700;
  if (State(p) == LOGIC_STATE_NEW) {
    p->SetAni("GAME_FORWARD100", false);
    p->SetImageSet("GAME_PARTICLES_SPARKLE");
    V(p, kStarVarStart) = Now();
    V(p, kStarVarStartY) = p->m_nY;
    State(p) = kShowing;
    return 0;
  }
  StepAni(p);
  const int t = Now() - V(p, kStarVarStart);
  // Counted from the stored height, so the star is 12 pixels up after 350 ms. It goes at 700 ms or
  // when its animation stops, whichever comes first.
  p->SetPosition(p->m_nX, V(p, kStarVarStartY) - LerpClamped(0, kStarMs, 0, 24, t));
  auto* a = dynamic_cast<CAniPlayer*>(p->m_pAniPlayer.get());
  if (t >= kStarMs || !a || a->IsStopped()) Delete(p);
  return 0;
}

constexpr int32_t kGlowIn = LOGIC_FADE_IN, kGlowStay = 38004, kGlowOut = LOGIC_FADE_OUT;

// Lays the upgraded look of the house over the plot: half a second fading in, 1.5 seconds full,
// half a second out.
int PlotGlowLogic(CSprite* p) {
  switch (State(p)) {
    case LOGIC_STATE_NEW: {
      char name[128];
      // The house type is put into the slot by ShowUpgradeStars right after the spawn, so it is
      // there before this first call.
      std::snprintf(name, sizeof(name), "%s_HOUSE%i_UPGRADE", GetMapMgr().m_View.m_sModelSetName,
                    static_cast<int>(V(p, kGlowVarHouseType)));
      p->SetImageSet(name);
      StartFade(p, true);
      State(p) = kGlowIn;
      [[fallthrough]];
    }
    case kGlowIn:
      if (StepFade(p, true, 500)) {
        V(p, kGlowVarShown) = Now();
        State(p) = kGlowStay;
      }
      break;
    case kGlowStay:
      if (Now() - V(p, kGlowVarShown) >= 1500) {
        StartFade(p, false);
        State(p) = kGlowOut;
      }
      break;
    case kGlowOut:
      if (StepFade(p, false, 500)) Delete(p);
      break;
    default: Delete(p); break;
  }
  return 0;
}

// ---- Worker trucks ----

CKeyframePath* TruckPath(CSprite* p) { return reinterpret_cast<CKeyframePath*>(p->m_Logic.m_aUser[1]); }

void FreeTruckPath(CSprite* p) {
  delete TruckPath(p);
  // Zeroed so that a second call deletes null, which does nothing, and TruckPath shows that there
  // is no path.
  p->m_Logic.m_aUser[1] = 0;
}

void DriveTruck(CSprite* p, CKeyframePath& path, const RECT& rcClip, int nTrailVar) {
  int x = p->m_nX, y = p->m_nY;
  if (path.GetPos(Now(), x, y)) p->SetPosition(x, y);
  // At most one trail image per 20 ms. The next time is counted from now, so a slow frame is not
  // followed by a burst. Each lasts 125 ms, which keeps about six behind the truck.
  if (Now() < V(p, nTrailVar)) return;
  V(p, nTrailVar) = Now() + 20;
  if (CSprite* trail = Spawn(1701, p->m_nX, p->m_nY, p->m_nZ, "AlphaTrailLogic")) {
    trail->SetHidden(true);
    trail->SetImageFromSet(p->m_pImageSet, p->m_nFrameIndex);
    trail->m_rcClip = rcClip;
    V(trail, LOGIC_VAR_START) = Now();
    V(trail, LOGIC_VAR_END) = Now() + 125;
  }
}

// The caller owns the path. Null without points or when the path cannot be started.
CKeyframePath* BuildTruckPathFromPoints(const POINT* pPoints, int nPoints) {
  if (!pPoints || nPoints < 1) return nullptr;
  auto* path = new CKeyframePath();
  if (!path->Init(Now(), Now(), false, 100) || !path->AddKey(Now(), pPoints[0].x, pPoints[0].y)) {
    delete path;
    return nullptr;
  }
  // The legs share one speed, so a longer way takes longer.
  for (int i = 1; i < nPoints; ++i) path->AddKeyBySpeed(0.35, pPoints[i].x, pPoints[i].y);
  return path;
}

// The path is a CKeyframePath* in the unsaved word 1, owned here.

namespace {

constexpr int32_t kDriving = 38005;
constexpr int kTruckVarNextTrail = 1;
constexpr RECT kTruckClip = {0, 0, 1023, 635};

CKeyframePath* BuildTruckPath(const CMapPlot& plot) {
  return BuildTruckPathFromPoints(plot.m_aPath, std::min<int>(plot.m_nPathPoints, kMaxPathPoints));
}

}  // namespace

int PlotHardhatDriveLogic(CSprite* p) {
  // Tested before the plot is looked up, so the path is freed even when the plot is gone. The flag
  // set below asks for this last call.
  if (State(p) == LOGIC_STATE_DELETING) {
    FreeTruckPath(p);
    return 0;
  }
  CMapPlot* plot = GetSpritePlot(p);
  if (!plot) {
    Delete(p);
    return 0;
  }
  if (State(p) == LOGIC_STATE_NEW) {
    p->AddObjectFlags(OBJ_FLAG_CALL_ON_DELETE);
    p->SetPosition(191, 616);
    p->m_rcClip = kTruckClip;
    p->SetImage("GAME_HOUSES_ICONS_DRIVE", 1);
    V(p, kTruckVarNextTrail) = Now() + 100;
    State(p) = kDriving;
  }
  // Outside the setup above because the path is not saved: a truck restored in the driving state
  // has none and gets a new one, starting at the first point. Without a usable path it tries again
  // on the next call.
  if (!TruckPath(p)) {
    p->m_Logic.m_aUser[1] = reinterpret_cast<uintptr_t>(BuildTruckPath(*plot));
    if (!TruckPath(p)) return 0;
  }
  CKeyframePath* path = TruckPath(p);
  DriveTruck(p, *path, kTruckClip, kTruckVarNextTrail);
  if (path->IsFinished()) {
    // Capped because the job may have changed while the truck was on its way.
    if (plot->m_Job.m_nArrived < plot->m_Job.m_nWorkers) ++plot->m_Job.m_nArrived;
    PlaySoundJobWorkerArrive();
    // The leader alone starts the job; the trucks behind it only raise the arrived count.
    if (V(p, kTruckVarFirst)) plot->StartJobTimer();
    Delete(p);
  }
  return 0;
}

// ---- The effects the map shows on its plots ----

namespace {

constexpr int32_t kEffectId = 1701;
constexpr int kEffectZ = 1890;
constexpr int32_t kTruckId = 5306, kEarningsId = 6002;

// Both ends are included, and an empty or reversed range gives a.
int RandIn(int a, int b) { return b <= a ? a : a + QorRand() % (b - a + 1); }

CSprite* SpawnOnPlot(const CMapPlot& plot, int32_t nId, int x, int y, int z, const char* sLogic, int nWaitMs) {
  CSprite* p = Spawn(nId, x, y, z, sLogic);
  if (!p) return nullptr;
  // The cast is needed because logics change the plot through this link, as the truck does with
  // its arrival count.
  SetSpritePlot(p, const_cast<CMapPlot*>(&plot));
  if (nWaitMs > 0) p->m_Logic.m_nTimer = static_cast<uint32_t>(nWaitMs);
  return p;
}

void Box(const CMapPlot& plot, int& w, int& h, int& off) {
  // Set beforehand so that the three outputs hold usable values whatever the lookup does with
  // them.
  w = 60;
  h = 60;
  off = 20;
  GetHouseSpriteBox(plot.GetShownType(), w, h, off);
}

void ShowJobDone(const CMapPlot& plot) {
  PlayTrace("job done on plot %i at %i ms", plot.m_nIndex, Now());
  int w, h, off;
  Box(plot, w, h, off);
  CSprite* p = Spawn(kEffectId, plot.m_nX, plot.m_nY + off, kEffectZ, "AniAlphaForwardCustomLogic");
  if (!p) return;
  p->SetImageSet("GAME_HOUSES_SPLASH");
  p->SetAni("GAME_FORWARD100", false);
  V(p, LOGIC_VAR_START) = Now();
  V(p, LOGIC_VAR_END) = Now() + 500;
}

void ShowFireworks(const CMapPlot& plot, int nCount) {
  int w, h, off;
  Box(plot, w, h, off);
  // The first burst waits 500 ms and each later one 100 to 500 ms more, so the last of 20 opens
  // between 2.4 and 10 seconds after the call.
  int nWait = 500;
  for (int i = 0; i < nCount; ++i) {
    const int x = RandIn(plot.m_nX - w / 2, plot.m_nX + w / 2);
    // With a height of 60 and an offset of 20, bursts lie from 20 above the plot's point to 10
    // below it.
    const int y = RandIn(plot.m_nY + off / 2 - h / 2, plot.m_nY + off / 2);
    if (CSprite* p = Spawn(kEffectId, x, y, kEffectZ, "PlotFireworkLogic")) p->m_Logic.m_nTimer = nWait;
    nWait += RandIn(100, 500);
  }
  PlaySoundHouseFireworkLaunch();
}

void ShowUpgradeStars(const CMapPlot& plot, int nCount) {
  int w, h, off;
  Box(plot, w, h, off);
  int nWait = 0;
  for (int i = 0; i < nCount; ++i) {
    // Added before the spawn, unlike the fireworks, so the first star already waits 50 to 250 ms.
    nWait += RandIn(50, 250);
    const int x = RandIn(plot.m_nX - w / 2, plot.m_nX + w / 2);
    const int y = RandIn(plot.m_nY + off / 2 - h / 4, plot.m_nY + off / 2);
    if (CSprite* p = Spawn(kEffectId, x, y, kEffectZ, "PlotStarLogic")) p->m_Logic.m_nTimer = nWait;
  }
  if (CSprite* g = Spawn(kEffectId, plot.m_nX, plot.m_nY, 0, "PlotGlowLogic"))
    V(g, kGlowVarHouseType) = plot.m_House.m_nType;
  PlaySoundHouseUpgradeStarLaunch();
}

}  // namespace

// The count matters to fireworks and upgrade stars alone; the other effects ignore it.
void ShowPlotEffect(const CMapPlot& plot, EPlotEffect effect, int nCount) {
  if (IsModelQuiet()) return;
  switch (effect) {
    case EPlotEffect::Sold:
      SpawnOnPlot(plot, kEffectId, plot.m_nX, plot.m_nY, kEffectZ, "PlotSoldAniLogic", 700);
      break;
    case EPlotEffect::CollectRent:
      SpawnOnPlot(plot, kEffectId, plot.m_nX, plot.m_nY, kEffectZ, "PlotCollectRentAniLogic", 0);
      break;
    case EPlotEffect::Compound:
      SpawnOnPlot(plot, kEffectId, plot.m_nX, plot.m_nY, kEffectZ, "PlotCompoundAniLogic", 0);
      break;
    case EPlotEffect::JobDone: ShowJobDone(plot); break;
    case EPlotEffect::Fireworks: ShowFireworks(plot, nCount); break;
    case EPlotEffect::UpgradeStars: ShowUpgradeStars(plot, nCount); break;
  }
}

void SendWorkerTruck(const CMapPlot& plot, bool bLeader, int nDelayMs) {
  // No truck means no arrival, so in a quiet model nothing here starts the job's clock.
  if (IsModelQuiet()) return;
  if (CSprite* p = SpawnOnPlot(plot, kTruckId, 191, 616, 1, "PlotHardhatDriveLogic", nDelayMs)) {
    // Set before the truck's first call; the mark is read when it arrives.
    V(p, kTruckVarFirst) = bLeader ? 1 : 0;
    PlayTrace("truck 5306 for plot %i leaves after %i ms at %i ms", plot.m_nIndex, nDelayMs, Now());
  }
}

// False tells the caller that no sprite will carry the earnings.
bool StartPlotEarnings(const CMapPlot& plot, uint32_t nStart, uint32_t nEnd) {
  if (IsModelQuiet()) return false;
  CSprite* p = SpawnOnPlot(plot, kEarningsId, plot.m_nX, plot.m_nY, 1900, "HouseAddValueToEarningsLogic", 0);
  if (!p) return false;
  V(p, kEarnVarStart) = static_cast<int32_t>(nStart);
  V(p, kEarnVarFlyAt) = static_cast<int32_t>(nEnd);
  return true;
}

// The numbers are those FinishJob picks: 1 for a construction of type 7 or above, 2 for a
// demolition, 0 for the remaining jobs.
void PlayHouseCue(int nCue) {
  if (IsModelQuiet()) return;
  if (nCue == 1)
    PlaySoundHouseElevator();
  else if (nCue == 2)
    PlaySoundHouseReverse();
  else
    PlaySoundHouseDoorbell();
}
