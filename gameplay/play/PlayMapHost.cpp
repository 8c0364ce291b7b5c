/*
 * Turns what happens on the map into things seen and heard: sprites spawned with a named logic,
 * bar updates and house sounds. Most effects go through Spawn or SpawnOnPlot, which place the
 * sprite; the caller then writes start times or waits into its logic values, and the logic plays
 * from there. A sprite that can't be made is skipped. The remaining methods pass on the play
 * state, the options and the mail list without keeping a copy.
 */
#include "gameplay/play/PlayMapHost.h"

#include "gameplay/bar/Bar.h"
#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/houses/HouseTypes.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/mail/MailMgr.h"
#include "gameplay/map/HouseLogics.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/map/PlotEffects.h"
#include "gameplay/play/PlayState.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/settings/Options.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Util/QorRand.h"

using fx::Now;
using fx::Spawn;
using fx::V;

namespace {

constexpr int32_t kEffectId = 1701;
constexpr int kEffectZ = 1890;
constexpr int V_START = 66, V_END = 67;

// Both ends are included, so RandIn(100, 500) can give 401 different values. An empty or reversed
// range returns a, which also avoids dividing by zero.
int RandIn(int a, int b) { return b <= a ? a : a + QorRand() % (b - a + 1); }

CSprite* SpawnOnPlot(const CMapPlot& plot, int32_t nId, int x, int y, int z, const char* sLogic, int nWaitMs) {
  CSprite* p = Spawn(nId, x, y, z, sLogic);
  if (!p) return nullptr;
  // The plot is tied to the sprite as a plain pointer, so it must outlive the sprite. The cast is
  // needed because callers hold it as const.
  SetSpritePlot(p, const_cast<CMapPlot*>(&plot));
  // A wait of 0 or less leaves the timer as Spawn set it.
  if (nWaitMs > 0) p->m_Logic.m_nTimer = static_cast<uint32_t>(nWaitMs);
  return p;
}

void Box(const CMapPlot& plot, int& w, int& h, int& off) {
  // Starting values, so the outputs are defined before the house type is looked up.
  w = 60;
  h = 60;
  off = 20;
  GetHouseSpriteBox(plot.GetShownType(), w, h, off);
}

}  // namespace

void CPlayMapHost::OpenBarMenu(int nPage, bool bPosted) { GetBar().OpenMenu(nPage, bPosted); }
void CPlayMapHost::RequestBarRebuild() { GetBar().GetMenuHost().RequestRebuild(); }
void CPlayMapHost::RedrawBar() { GetBar().Redraw(); }

void CPlayMapHost::SendTruck(const CMapPlot& plot, int, bool bLeader, int nDelayMs) {
  // Each truck starts at the same fixed point, not at its plot; the plot is only attached to it.
  if (CSprite* p = SpawnOnPlot(plot, 5306, 191, 616, 1, "PlotHardhatDriveLogic", nDelayMs)) {
    V(p, kTruckVarFirst) = bLeader ? 1 : 0;
    PlayTrace("truck 5306 for plot %i leaves after %i ms at %i ms", plot.m_nIndex, nDelayMs, Now());
  }
}

void CPlayMapHost::ShowJobDone(const CMapPlot& plot) {
  PlayTrace("job done on plot %i at %i ms", plot.m_nIndex, Now());
  int w, h, off;
  Box(plot, w, h, off);
  CSprite* p = Spawn(kEffectId, plot.m_nX, plot.m_nY + off, kEffectZ, "AniAlphaForwardCustomLogic");
  if (!p) return;
  p->SetImageSet("GAME_HOUSES_SPLASH");
  p->SetAni("GAME_FORWARD100", false);
  // The splash runs for 500 ms from now; both ends are stored as game time, not as a length.
  V(p, V_START) = Now();
  V(p, V_END) = Now() + 500;
}

void CPlayMapHost::ShowFireworks(const CMapPlot& plot, int nCount) {
  int w, h, off;
  Box(plot, w, h, off);
  int nWait = 500;
  for (int i = 0; i < nCount; ++i) {
    const int x = RandIn(plot.m_nX - w / 2, plot.m_nX + w / 2);
    // For a 60 by 60 box with offset 20, x falls within 30 of the plot and y between 20 above and
    // 10 below it.
    const int y = RandIn(plot.m_nY + off / 2 - h / 2, plot.m_nY + off / 2);
    if (CSprite* p = Spawn(kEffectId, x, y, kEffectZ, "PlotFireworkLogic")) p->m_Logic.m_nTimer = nWait;
    // Waits add up so the rockets go off one after another: the first after 500 ms, the second
    // after 600 to 1000. The launch sound plays just once, at the call.
    nWait += RandIn(100, 500);
  }
  PlaySoundHouseFireworkLaunch();
}

void CPlayMapHost::ShowUpgradeStars(const CMapPlot& plot, int nCount) {
  int w, h, off;
  Box(plot, w, h, off);
  int nWait = 0;
  for (int i = 0; i < nCount; ++i) {
    // Added before the spawn, so even the first star waits 50 to 250 ms.
    nWait += RandIn(50, 250);
    const int x = RandIn(plot.m_nX - w / 2, plot.m_nX + w / 2);
    const int y = RandIn(plot.m_nY + off / 2 - h / 4, plot.m_nY + off / 2);
    if (CSprite* p = Spawn(kEffectId, x, y, kEffectZ, "PlotStarLogic")) p->m_Logic.m_nTimer = nWait;
  }
  if (CSprite* g = Spawn(kEffectId, plot.m_nX, plot.m_nY, 0, "PlotGlowLogic"))
    V(g, kGlowVarHouseType) = plot.m_House.m_nType;
  PlaySoundHouseUpgradeStarLaunch();
}

void CPlayMapHost::ShowSold(const CMapPlot& plot) {
  SpawnOnPlot(plot, kEffectId, plot.m_nX, plot.m_nY, kEffectZ, "PlotSoldAniLogic", 700);
}

void CPlayMapHost::ShowCollectRent(const CMapPlot& plot) {
  SpawnOnPlot(plot, kEffectId, plot.m_nX, plot.m_nY, kEffectZ, "PlotCollectRentAniLogic", 0);
}

void CPlayMapHost::PlayHouseCue(const CMapPlot&, int nCue) {
  // Any cue other than 1 or 2 rings the doorbell.
  if (nCue == 1)
    PlaySoundHouseElevator();
  else if (nCue == 2)
    PlaySoundHouseReverse();
  else
    PlaySoundHouseDoorbell();
}

bool CPlayMapHost::ShowEarnings(const CMapPlot& plot, uint32_t nStart, uint32_t nEnd) {
  CSprite* p = SpawnOnPlot(plot, 6002, plot.m_nX, plot.m_nY, 1900, "HouseAddValueToEarningsLogic", 0);
  // False tells the caller that no sprite will carry the earnings.
  if (!p) return false;
  V(p, kEarnVarStart) = static_cast<int32_t>(nStart);
  V(p, kEarnVarFlyAt) = static_cast<int32_t>(nEnd);
  return true;
}

bool CPlayMapHost::IsWindowed() const { return !GetGameOptions().bFullScreen; }
int CPlayMapHost::GetLevelTime() const { return GetPlayGame().nLevelTime; }
bool CPlayMapHost::IsLevelFinished() const { return GetPlayGame().bLevelEnded; }
// Mail may arrive while the mode's list has a letter for this level.
bool CPlayMapHost::HasMailForLevel() const { return GetMailMgr().PickForLevel(GetLevelMgr().GetLevel()) != nullptr; }
bool CPlayMapHost::HasTriggeredMail() const { return GetMailMgr().FindTriggered(GetLevelMgr().GetLevel()) != nullptr; }

void ShowPlotCompound(int nPlot) {
  // An index with no plot shows nothing.
  if (const CMapPlot* plot = GetMapMgr().GetPlot(nPlot))
    SpawnOnPlot(*plot, kEffectId, plot->m_nX, plot->m_nY, kEffectZ, "PlotCompoundAniLogic", 0);
}
