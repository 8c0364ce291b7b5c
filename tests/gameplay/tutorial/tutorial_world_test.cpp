// The tutorial's view of the real bar: the hover its waiting steps count.
#include <gtest/gtest.h>

#include <optional>

#include "gameplay/bar/BarTutorialLocks.h"
#include "gameplay/tutorial/TutorialWorld.h"
#include "tests/gameplay/bar/BarStandIn.h"
#include "tests/support/Guards.h"

namespace {

class TutorialWorldBar : public BarFixture {
 protected:
  void SetUp() override {
    BarFixture::SetUp();
    worldGuard.emplace(GetTutorialWorld, SetTutorialWorld, nullptr);
  }
  void TearDown() override {
    worldGuard.reset();
    BarFixture::TearDown();
  }
  std::optional<HostGuard<CTutorialWorld>> worldGuard;
};

// Level 2 waits for the mouse over the upgrade button and level 3 over the
// Rambler's, each held by the tutorial first: a held control ignores the
// mouse, so the GUI list never hovers it, yet the page has it under the mouse.
TEST_F(TutorialWorldBar, TheHeldButtonUnderTheMouseCountsAsHovered) {
  Play(2);
  const struct {
    void (*hold)();
    int type, page, button;
  } cases[] = {{BarLimitToUpgrade, 1, BARPAGE_HOUSE, 3027}, {BarLockRambler, 0, BARPAGE_CONSTRUCT_HOUSE, 3051}};
  for (const auto& c : cases) {
    // A plot of the player's: a Rambler's page, or a lot's construct page.
    CMapPlot* p = GetMapMgr().GetPlot(c.type);
    ASSERT_NE(p, nullptr);
    p->m_House.Set(p->m_nIndex, c.type, 1);
    p->SetState(PLOT_NORMAL);
    GetMapMgr().SelectPlot(p);
    GetMapMgr().OpenPlotMenu(p, false);
    Run(50);
    if (c.page == BARPAGE_CONSTRUCT_HOUSE) ClickControl(3045);
    ASSERT_EQ(PageType(), c.page);
    const POINT at = ControlAt(c.button);
    ASSERT_GE(at.x, 0) << c.button;
    Move(700, 300);
    c.hold();
    Move(at.x, at.y);
    EXPECT_EQ(GetTutorialWorld().GetHoveredButton(), c.button);
    const CQorGuiControl* hovered = StandInGui().GetHovered();
    EXPECT_TRUE(!hovered || hovered->GetId() != c.button) << "a held control is never the list's hovered one";
    // Off the bar nothing is hovered.
    Move(700, 300);
    EXPECT_EQ(GetTutorialWorld().GetHoveredButton(), 0);
  }
}

}  // namespace
