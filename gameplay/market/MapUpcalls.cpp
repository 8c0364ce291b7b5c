#include "gameplay/market/MapUpcalls.h"

#include "gameplay/goals/GoalMgr.h"
#include "gameplay/market/MarketEvents.h"

namespace {
class CModelMapUpcalls : public CMapUpcalls {
 public:
  bool GoalsCompleteExceptRent() const override { return GetGoalMgr().AllCompleteExceptRent(); }
  void DelayMarketEvents(int nMs) override { GetMarketEvents().Delay(nMs); }
};
}  // namespace

CMapUpcalls& GetModelMapUpcalls() {
  static CModelMapUpcalls s_upcalls;
  return s_upcalls;
}
