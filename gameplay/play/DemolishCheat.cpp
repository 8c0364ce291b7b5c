// The demolition debug command's sprite: every few hundred milliseconds one
// of the player's houses starts its demolition, with the workers it lacks
// hired at once, until no house is left to pick.
#include <algorithm>

#include "gameplay/core/Amounts.h"
#include "gameplay/houses/HouseTypes.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/map/MapPlot.h"
#include "gameplay/play/PlayState.h"
#include "gameplay/resources/PlayerResources.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {
constexpr int kPlayerOwner = 1;
constexpr uint32_t kFirstPickMs = 200;
constexpr int kNextPickMinMs = 300, kNextPickMaxMs = 1100;

// A standing house of the player's, a damaged one, then a standing building.
CMapPlot* PickPlotToDemolish() {
  CMapMgr& map = GetMapMgr();
  CMapPlot* p = map.PickRandomPlotOfCategory(PLOT_NORMAL, kPlayerOwner, HOUSECAT_HOUSE);
  if (!p) p = map.PickRandomPlotOfCategory(PLOT_DAMAGED, kPlayerOwner, HOUSECAT_HOUSE);
  if (!p) p = map.PickRandomPlotOfCategory(PLOT_NORMAL, kPlayerOwner, HOUSECAT_BUILDING);
  return p;
}
}  // namespace

int DemolishCheatLogic(CSprite* p) {
  CLogic& logic = p->m_Logic;
  if (logic.m_nState == LOGIC_STATE_NEW) {
    p->SetHidden(true);
    logic.m_nTimer = kFirstPickMs;
    logic.m_nState = LOGIC_STATE_RUNNING;
    return 1;
  }
  if (logic.m_nState != LOGIC_STATE_RUNNING) return 1;
  CMapPlot* plot = PickPlotToDemolish();
  if (!plot) {
    p->AddObjectFlags(OBJ_FLAG_DELETE);
    return 1;
  }
  CPlayerResources& r = GetPlayerResources();
  const int nNeeded = plot->GetDemolishCosts().workers;
  const int nFree = r.GetFreeWorkers();
  const int nEmployed = r.GetWorkers();
  if (nNeeded > nFree && nEmployed < kWorkersCap) r.AddWorkers(std::min(nNeeded - nFree, kWorkersCap - nEmployed));
  plot->StartDemolish();
  logic.m_nTimer = static_cast<uint32_t>(RandomInt(kNextPickMinMs, kNextPickMaxMs));
  return 1;
}
