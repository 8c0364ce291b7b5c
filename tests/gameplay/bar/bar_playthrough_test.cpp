// Career level 4 played by clicks only, through the bar's real controls,
// with a picture of every page on the way (shots/bar in the build folder).
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/gameplay/bar/BarStandIn.h"

namespace {

class BarPlaythrough : public BarFixture {
 protected:
  // Frames until the page is open (at most nMs).
  bool WaitForPage(int nType, int nMs) {
    for (int t = 0; t < nMs && PageType() != nType; t += 100) Run(100);
    return PageType() == nType;
  }
};

TEST_F(BarPlaythrough, CareerLevelFourThroughEveryPage) {
  Play(4);
  CPlayerResources& r = GetPlayerResources();
  // Enough money for every purchase on the way, and two thirds of the time left.
  r.AddMoney(400000);
  hooks.nRemaining = GetDeadlineScaleMs(GetLevelMgr().GetInfo().LevelTimeSecs) * 2 / 3;
  Run(100);
  EXPECT_EQ(PageType(), BARPAGE_MONEY);
  ShotTo("01-money.png");

  // Hire: the WORKERS tab header, a package, the training page, back.
  Click(245, 610);
  ASSERT_EQ(PageType(), BARPAGE_WORKERS);
  ShotTo("02-workers.png");
  Move(ControlAt(BARCMD_HIRE_FIRST).x, ControlAt(BARCMD_HIRE_FIRST).y);
  ShotTo("03-workers-hover.png");
  const int nWorkers = r.GetWorkers();
  ClickControl(BARCMD_HIRE_FIRST);
  ASSERT_EQ(PageType(), BARPAGE_WORKERS_HIRE);
  Run(1000);
  ShotTo("04-workers-hire.png");
  ASSERT_TRUE(WaitForPage(BARPAGE_WORKERS, 20000));
  EXPECT_EQ(r.GetWorkers(), nWorkers + 1);

  // Materials: the tab, the first package, the delivery page.
  Click(409, 610);
  ASSERT_EQ(PageType(), BARPAGE_MATERIALS);
  ShotTo("05-materials.png");
  const int nMaterials = r.GetMaterials();
  ClickControl(BARCMD_MATERIALS_FIRST);
  ASSERT_EQ(PageType(), BARPAGE_MATERIALS_DELIVER);
  Run(1000);
  ShotTo("06-materials-deliver.png");
  ASSERT_TRUE(WaitForPage(BARPAGE_MATERIALS, 20000));
  EXPECT_EQ(r.GetMaterials(), nMaterials + 100);

  // A blueprint: the tab, the buildings and back, the Colonial (type 2).
  Click(573, 610);
  ASSERT_EQ(PageType(), BARPAGE_BLUEPRINTS);
  Move(ControlAt(BARCMD_BLUEPRINT_BASE + 2).x, ControlAt(BARCMD_BLUEPRINT_BASE + 2).y);
  ShotTo("07-blueprints-hover.png");
  ClickControl(BARCMD_BLUEPRINT_BUILDINGS);
  ASSERT_EQ(PageType(), BARPAGE_BLUEPRINTS_ADVANCED);
  ShotTo("08-blueprints-buildings.png");
  ClickControl(BARCMD_BACK);
  ASSERT_EQ(PageType(), BARPAGE_BLUEPRINTS);
  ClickControl(BARCMD_BLUEPRINT_BASE + 2);
  ASSERT_EQ(PageType(), BARPAGE_BLUEPRINT_DRAFT);
  Run(1000);
  ShotTo("09-blueprint-draft.png");
  ASSERT_TRUE(WaitForPage(BARPAGE_BLUEPRINTS, 30000));
  EXPECT_TRUE(r.HasBlueprint(2));

  // A plot: a town lot for sale, bought from its page.
  CMapPlot* pLot = nullptr;
  for (int i = 0; i < GetMapMgr().GetPlotCount() && !pLot; ++i) {
    CMapPlot* p = GetMapMgr().GetPlot(i);
    if (p->m_House.m_nType == 0 && !p->IsPlayers() && p->CanBuy()) pLot = p;
  }
  if (!pLot) {
    // None for sale yet: the player's own empty lot.
    pLot = FindPlot(1, 0);
  }
  ASSERT_NE(pLot, nullptr);
  ClickPlot(*pLot);
  ASSERT_EQ(PageType(), BARPAGE_PLOT);
  ShotTo("10-plot.png");
  if (!pLot->IsPlayers()) {
    Move(ControlAt(BARCMD_PLOT_BUY).x, ControlAt(BARCMD_PLOT_BUY).y);
    ShotTo("11-plot-buy-hover.png");
    ClickControl(BARCMD_PLOT_BUY);
    ASSERT_TRUE(pLot->IsPlayers());
    ASSERT_EQ(PageType(), BARPAGE_PLOT);
    ShotTo("12-plot-bought.png");
  }

  // Construct: the house page of the lot, a Colonial, the job page.
  ClickControl(BARCMD_PLOT_CONSTRUCT_HOUSE);
  ASSERT_EQ(PageType(), BARPAGE_CONSTRUCT_HOUSE);
  ShotTo("13-construct-house.png");
  Move(ControlAt(BARCMD_CONSTRUCT_HOUSE_FIRST + 1).x, ControlAt(BARCMD_CONSTRUCT_HOUSE_FIRST + 1).y);
  ShotTo("14-construct-colonial-hover.png");
  ClickControl(BARCMD_CONSTRUCT_HOUSE_FIRST + 1);
  ASSERT_EQ(PageType(), BARPAGE_JOB_IN_PROGRESS);
  Run(3000);
  ShotTo("15-job-in-progress.png");
  ASSERT_TRUE(WaitForPage(BARPAGE_HOUSE, 120000));
  EXPECT_EQ(pLot->m_House.m_nType, 2);
  ShotTo("16-house.png");
  Move(ControlAt(BARCMD_HOUSE_UPGRADE).x, ControlAt(BARCMD_HOUSE_UPGRADE).y);
  ShotTo("17-house-upgrade-hover.png");

  // Rent: the MONEY tab shows the house's income while the rent comes in.
  const int nMoney = r.GetMoney();
  Click(84, 610);
  ASSERT_EQ(PageType(), BARPAGE_MONEY);
  Run(16000);
  ShotTo("18-money-rent.png");
  EXPECT_GT(r.GetMoney(), nMoney);
}

}  // namespace
