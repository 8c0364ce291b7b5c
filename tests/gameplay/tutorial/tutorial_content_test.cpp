// The tutorial levels' towns, read from the source tree: each starts the
// player with what its script points at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gameplay/levels/LevelMgr.h"
#include "tests/support/MemoryRez.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

namespace {

int Houses(const CQorInfo& layout, const char* sSection, int nType) {
  const std::string key = "HouseModel" + std::to_string(nType);
  return layout.GetInt(sSection, key.c_str(), 0);
}

// Levels 1 and 3 build on an empty lot of the player's twice (the lesson's
// house, then the last step picks a lot again); level 2 teaches buying.
TEST(TutorialContent, EachTownHoldsTheLotsItsScriptBuildsOn) {
  CMemoryRez rez;
  rez.AddTree(std::filesystem::path(TESS_SOURCE_DIR) / "assets" / "MAIN", "MAPS");
  const struct { int level, playerLots; } cases[] = {{1, 2}, {2, 0}, {3, 2}};
  for (const auto& c : cases) {
    CLevelMgr lm;
    lm.SetFileSource(&rez);
    lm.Load(c.level, 0);
    CQorInfo layout, plots;
    ASSERT_TRUE(layout.Load(("MAPS_LAYOUTS_" + std::string(lm.GetInfo().layoutFile) + ".QXF").c_str(), &rez));
    ASSERT_TRUE(plots.Load(("MAPS_PLOTS_" + std::string(lm.GetInfo().plotsFile) + ".QXF").c_str(), &rez));
    EXPECT_GE(Houses(layout, "Player Plots", 0), c.playerLots) << "level " << c.level;
    // Every house listed finds a plot.
    int total = 0;
    for (int t = 0; t <= 18; ++t) total += Houses(layout, "Player Plots", t) + Houses(layout, "Game Plots", t);
    EXPECT_LE(total, plots.GetInt("Plots", "NumPlots", 0)) << "level " << c.level;
  }
}

}  // namespace
