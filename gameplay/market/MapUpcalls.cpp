#include "gameplay/market/MapUpcalls.h"

#include "gameplay/goals/GoalMgr.h"
#include "gameplay/market/MarketEvents.h"
#include "shell/gameutil/Ports.h"

namespace {
class CModelMapUpcalls : public CMapUpcalls {
 public:
  bool GoalsCompleteExceptRent() const override { return GetGoalMgr().AllCompleteExceptRent(); }
  void DelayMarketEvents(int nMs) override { GetMarketEvents().Delay(nMs); }
};
}  // namespace

// The map's door is the map's; its answer is here, installed by the gameplay.
[[maybe_unused]] const bool kMapUpcallsPort =
    RegisterPort("CMapUpcalls", "gameplay", [] { return &GetMapUpcalls() == &GetModelMapUpcalls(); });

CMapUpcalls& GetModelMapUpcalls() {
  static CModelMapUpcalls s_upcalls;
  return s_upcalls;
}
