// The maps of the game's content, read from the source tree.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/gameplay/map/TownTestSupport.h"

namespace {

// Both the map and the level manager read from one in-memory resource store shared by the suite.
// SetUp runs the base class first, then points the two at the store.
class MapContentTest : public TownTest {
 protected:
  // Runs once before the suite's first test, so the tree is read from disk a single time and not
  // again for each test.
  static void SetUpTestSuite() { s_rez.AddTree(std::filesystem::path(TESS_SOURCE_DIR) / "assets" / "MAIN", "MAPS"); }
  void SetUp() override {
    TownTest::SetUp();
    map.SetFileSource(&s_rez);
    GetLevelMgr().SetFileSource(&s_rez);
  }
  static CMemoryRez s_rez;
};
CMemoryRez MapContentTest::s_rez;

TEST_F(MapContentTest, EveryLevelBuildsItsMap) {
  for (int nMode = 0; nMode <= 1; ++nMode) {
    // Mode 0 walks the career levels and mode 1 the casual towns, both numbered from 1.
    for (int n = 1; n <= (nMode ? kCasualTowns : kCareerLevels); ++n) {
      LoadLevel(n, nMode);
      const LevelInfo& info = GetLevelMgr().GetInfo();
      // A failed build ends the test here, because the checks below would read plots that were not
      // built.
      ASSERT_TRUE(map.Build(info.houseModelSet, info.mapPicture, info.plotsFile, info.layoutFile)) << nMode << " " << n;
      EXPECT_GE(map.GetPlotCount(), 6);
      std::string sPicture = info.mapPicture;
      // toupper is undefined for negative values, so each char goes through unsigned char first.
      for (char& c : sPicture) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TESS_SOURCE_DIR) / "assets/src/MAIN/MAPS/IMAGES" /
                                          (sPicture + ".jpg.svg")))
          << sPicture;
      int nPlayer = 0;
      for (int i = 0; i < map.GetPlotCount(); ++i) {
        const CMapPlot* p = map.GetPlot(i);
        // The bounds are exclusive: x runs from 71 to 953 and y from 61 to 559.
        EXPECT_TRUE(p->m_nX > 70 && p->m_nX < 954 && p->m_nY > 60 && p->m_nY < 560) << n << " plot " << i;
        EXPECT_GE(p->m_nPathPoints, 2);
        nPlayer += p->IsPlayers();
        // Every plot holds a house or an empty plot of a known owner.
        EXPECT_NE(p->m_House.m_nPlot, -1);
      }
      EXPECT_GE(nPlayer, 1) << n;
      // Premier goals can be met on the map.
      for (int g = 0; g < kLevelGoals; ++g) {
        // Which value holds the number of prime plots depends on the goal type: nData2 for
        // GOAL_PREMIER, nData1 for GOAL_PRIME.
        int nType, nData1, nData2;
        GetLevelMgr().GetGoal(g, nType, nData1, nData2);
        if (nType == GOAL_PREMIER) {
          EXPECT_GE(map.CountPrimePlots(), nData2) << n;
        }
        if (nType == GOAL_PRIME) {
          EXPECT_GE(map.CountPrimePlots(), nData1) << n;
        }
      }
    }
  }
}

TEST_F(MapContentTest, EveryHouseTypeHasItsTwoModelPictures) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(TESS_SOURCE_DIR) / "assets/src/MAIN/GAME/IMAGES/HOUSES/MODELS/NORMAL";
  // Type 3, for example, needs HOUSE3/0.svg and HOUSE3/1.svg, one picture for each owner value.
  for (int t = 0; t < kHouseTypeCount; ++t)
    for (int nOwner = 0; nOwner <= 1; ++nOwner)
      EXPECT_TRUE(fs::exists(root / ("HOUSE" + std::to_string(t)) / (std::to_string(nOwner) + ".svg"))) << t;
  // The map set, the title plate and the goals mini-bar.
  const fs::path images = fs::path(TESS_SOURCE_DIR) / "assets/src/MAIN/GAME/IMAGES";
  for (const char* s : {"DUMMY/MAPS/0.svg", "DUMMY/MAPS/1.svg", "MAP/TITLE/0.svg", "MAP/TITLE/1.svg",
                        "GOALS/MINI/0.svg", "GOALS/MINI/1.svg", "GOALS/MINI/2.svg", "GOALS/MINI/3.svg"})
    EXPECT_TRUE(fs::exists(images / s)) << s;
}

}  // namespace
