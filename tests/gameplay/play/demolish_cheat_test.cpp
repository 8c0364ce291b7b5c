// The demolition debug command's logic over the small test town: it hires
// only the workers a demolition lacks (never beyond 99), counts them as
// received, demolishes the player's houses one pick at a time and ends when
// none is left.
#include <gtest/gtest.h>

#include "gameplay/core/Amounts.h"
#include "gameplay/core/PlayStats.h"
#include "gameplay/play/PlayState.h"
#include "tests/gameplay/map/TownTestSupport.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace {

class DemolishCheatTest : public TownTest {
 protected:
  // The picks of one run: the first call only waits, each later one picks.
  void Pick(CSprite& s) {
    s.m_Logic.m_nTimer = 0;
    DemolishCheatLogic(&s);
  }
};

TEST_F(DemolishCheatTest, HiresOnlyTheMissingWorkersUpTo99) {
  struct Case {
    int employed, busy;  // workers employed, and of those busy on the lot's job
    bool starts;
  };
  // nNeeded is the Rambler's demolition crew; each case is relative to it.
  const Case cases[] = {
      {0, 0, true}, {-1, 0, true}, {kWorkersCap, kWorkersCap, false}, {kWorkersCap - 1, kWorkersCap - 1, false}};
  for (const Case& c : cases) {
    // The player's lot and one Rambler; a city Rambler.
    ASSERT_TRUE(Build(3, {{0, 1}, {1, 1}}, {{1, 1}}));
    CMapPlot* house = Find(1, 1);
    CMapPlot* lot = Find(0, 1);
    ASSERT_TRUE(house && lot);
    const int nNeeded = house->GetDemolishCosts().workers;
    ASSERT_GT(nNeeded, 1);
    const int employed = c.employed < 0 ? nNeeded : c.employed;
    Res().Reset();
    Res().AddWorkers(employed);
    if (c.busy) lot->m_Job.Set(lot->m_nIndex, JOB_REPAIR, 1, 10000, c.busy);
    GetGameStats().Reset();
    const int nFree = Res().GetFreeWorkers();
    const int nHired = nNeeded > nFree ? std::min(nNeeded - nFree, kWorkersCap - employed) : 0;

    CSprite s;
    DemolishCheatLogic(&s);
    EXPECT_TRUE(s.IsHidden());
    EXPECT_EQ(s.m_Logic.m_nTimer, 200u);
    Pick(s);
    EXPECT_EQ(Res().GetWorkers(), employed + nHired) << employed;
    EXPECT_LE(Res().GetWorkers(), kWorkersCap);
    EXPECT_EQ(GetGameStats().Get(PLAYSTAT_WORKERS_RECEIVED), nHired);
    EXPECT_EQ(house->m_nState, c.starts ? PLOT_DEMOLISHING : PLOT_NORMAL) << employed;
    EXPECT_GE(s.m_Logic.m_nTimer, 300u);
    EXPECT_LE(s.m_Logic.m_nTimer, 1100u);
    EXPECT_FALSE(s.HasObjectFlags(OBJ_FLAG_DELETE));
    lot->m_Job.Clear();
  }
}

TEST_F(DemolishCheatTest, DemolishesEveryHouseOfThePlayersThenEnds) {
  // Two Ramblers and a damaged Colonial of the player's, a city Rambler.
  ASSERT_TRUE(Build(5, {{1, 2}, {2, 1}, {0, 1}}, {{1, 1}}));
  Find(2, 1)->SetState(PLOT_DAMAGED);
  Res().AddWorkers(kWorkersCap);
  CSprite s;
  DemolishCheatLogic(&s);
  for (int i = 0; i < 3; ++i) {
    Pick(s);
    EXPECT_FALSE(s.HasObjectFlags(OBJ_FLAG_DELETE)) << i;
  }
  for (int i = 0; i < map.GetPlotCount(); ++i) {
    const CMapPlot* p = map.GetPlot(i);
    const bool bPlayersHouse = p->m_House.m_nOwner == 1 && p->m_House.m_nType != 0;
    EXPECT_EQ(p->m_nState == PLOT_DEMOLISHING, bPlayersHouse) << i;
  }
  Pick(s);
  EXPECT_TRUE(s.HasObjectFlags(OBJ_FLAG_DELETE));
}

}  // namespace
