/*
 * Plays the title's demo town without a screen. The fixture loads the real plot and layout assets
 * into the shared town and puts a recording host in the place of the screen, so sprites asked for
 * become names to count. Time passes by hand in steps of 16 ms: the town ticks first, then the
 * demo, when there is one, takes its step and may start jobs on the plots. The tests read plot
 * states, the demo's rule counters and the recorded names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gameplay/houses/HouseTypes.h"
#include "screens/title/TitleDemo.h"
#include "screens/title/TitleTown.h"
#include "shell/gameutil/GameUtil.h"
#include "tests/support/Guards.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/Util/QorRand.h"

namespace {

// Counts what the town asks for; makes no sprites, so jobs start at once.
class RecordingHost : public ITitleTownHost {
 public:
  // The name is copied into a string, so it does not depend on the caller's buffer. Zero reports
  // that no sprite was made.
  int32_t MakeSprite(int, int, int, int, const char* sLogic, int, int) override {
    logics.emplace_back(sLogic);
    return 0;
  }
  void RemoveSprite(int32_t) override {}
  void PlayLoop(const char*, int) override {}
  void FadeOutLoop(const char*, int) override {}
  void RedrawPlot(const CTitlePlot&) override {}
  void RequestLogoWobble() override { ++wobbles; }
  int Count(const char* sLogic) const {
    int n = 0;
    for (const std::string& s : logics) n += s == sLogic;
    return n;
  }
  std::vector<std::string> logics;
  int wobbles = 0;
};

// Opened as binary so that no line ending is translated and the buffer has the file's exact size.
// A file that does not open gives an empty string.
std::string ReadAsset(const char* sPath) {
  std::ifstream f(std::string(TESS_SOURCE_DIR) + "/assets/MAIN/MAPS/" + sPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class TitleTown : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is in place before the town is loaded and is taken out after the town is reset, so
    // whatever the town asks for in between reaches the recorder.
    hostGuard.emplace(GetTitleTownHost, SetTitleTownHost, &host);
    SetFrameDelta(16);
    // A fixed seed makes the demo's choices the same in each run.
    QorSrand(1234);
    CQorInfo plots, layout;
    const std::string p = ReadAsset("PLOTS/TITLE.QXF"), l = ReadAsset("LAYOUTS/TITLE.QXF");
    ASSERT_TRUE(plots.LoadFromBuffer(p.data(), static_cast<int>(p.size())));
    ASSERT_TRUE(layout.LoadFromBuffer(l.data(), static_cast<int>(l.size())));
    town.Reset();
    // Plots come first, since the layout puts its houses on them.
    ASSERT_TRUE(town.ReadPlots(plots));
    ASSERT_TRUE(town.ReadLayout(layout));
  }
  void TearDown() override {
    town.Reset();
    hostGuard.reset();
  }
  // Rounds up to whole steps: 100 ms become 7 steps, or 112 ms. Without a demo the jobs run
  // undisturbed by its rules.
  void Run(int nMs, CTitleDemo* pDemo) {
    for (int t = 0; t < nMs; t += 16) {
      town.Tick(16);
      if (pDemo) pDemo->Step(town, 16);
    }
  }
  // The first player's plot of the category.
  CTitlePlot* PlayerPlot(int nCategory) {
    for (int i = 0; i < town.GetPlotCount(); ++i)
      if (town.GetPlot(i)->m_House.m_nOwner == 1 && town.GetPlot(i)->GetCategory() == nCategory) return town.GetPlot(i);
    return nullptr;
  }
  RecordingHost host;
  std::optional<HostGuard<ITitleTownHost>> hostGuard;
  // The town is shared and outlives the test, hence the resets at both ends.
  CTitleTown& town = GetTitleTown();
};

}  // namespace

TEST_F(TitleTown, LoadsItsTwentyFourPlotsAndPlacesTheLayout) {
  EXPECT_EQ(town.GetPlotCount(), kTitleMaxPlots);
  int player = 0, city = 0;
  // Whatever is not owned by 1 counts as the city's.
  for (int i = 0; i < town.GetPlotCount(); ++i) (town.GetPlot(i)->m_House.m_nOwner == 1 ? player : city)++;
  EXPECT_EQ(player, 12);
  EXPECT_EQ(city, 12);
  EXPECT_GT(town.CountEmptyLots(), 0);
}

TEST_F(TitleTown, AHundredAndTwentySecondDemoFiresEveryRule) {
  CTitleDemo demo;
  Run(120000, &demo);
  // The names follow the order of the rule numbers and serve the failure messages.
  const char* const names[TITLE_RULE_COUNT] = {"build", "demolish", "for sale", "sold", "rent", "stars"};
  for (int r = 0; r < TITLE_RULE_COUNT; ++r) EXPECT_GE(demo.m_anFired[r], 1) << names[r];
  // Sales, rents and wobbles may be asked for more often than their rule fires, so these are lower
  // bounds. Glows and stars must match exactly, with a fixed number of stars for each glow.
  EXPECT_GE(host.Count("TitlePlotSoldAniLogic"), demo.m_anFired[TITLE_RULE_SOLD]);
  EXPECT_GE(host.Count("TitlePlotCollectRentAniLogic"), demo.m_anFired[TITLE_RULE_RENT]);
  EXPECT_EQ(host.Count("TitlePlotGlowLogic"), demo.m_anFired[TITLE_RULE_STARS]);
  EXPECT_EQ(host.Count("TitlePlotStarLogic"), demo.m_anFired[TITLE_RULE_STARS] * kTitleSparkleStars);
  EXPECT_GE(host.wobbles, demo.m_anFired[TITLE_RULE_DEMOLISH]);
}

TEST_F(TitleTown, JobsRefuseTheWrongPlot) {
  CTitlePlot* lot = PlayerPlot(HOUSECAT_LOT);
  CTitlePlot* house = PlayerPlot(HOUSECAT_HOUSE);
  ASSERT_NE(lot, nullptr);
  ASSERT_NE(house, nullptr);
  // An empty plot is never demolished, a built one never built on.
  EXPECT_FALSE(lot->StartDemolish());
  EXPECT_FALSE(house->StartConstruct(3));
  // The number of types is the first value past the last valid type.
  EXPECT_FALSE(lot->StartConstruct(kHouseTypeCount));
  ASSERT_TRUE(lot->StartConstruct(3));
  EXPECT_EQ(lot->m_nState, TITLE_PLOT_CONSTRUCTING);
  EXPECT_FALSE(lot->StartConstruct(3));
  // The extra 100 ms carry the job safely past its last step.
  Run(kTitleConstructMs + 100, nullptr);
  EXPECT_EQ(lot->m_House.m_nType, 3);
  EXPECT_EQ(lot->m_nState, TITLE_PLOT_IDLE);
  ASSERT_TRUE(lot->StartDemolish());
  Run(kTitleDemolishMs + 100, nullptr);
  EXPECT_EQ(lot->GetCategory(), HOUSECAT_LOT);
}

TEST_F(TitleTown, AnUnsoldListingReturnsToIdleAfterTenSeconds) {
  CTitlePlot* house = PlayerPlot(HOUSECAT_HOUSE);
  ASSERT_NE(house, nullptr);
  ASSERT_TRUE(house->SetState(TITLE_PLOT_FORSALE));
  // For ten seconds this makes 619 steps, or 9904 ms, just short of the end. The next run adds 208
  // ms and passes it.
  Run(kTitleForSaleMs - 100, nullptr);
  EXPECT_EQ(house->m_nState, TITLE_PLOT_FORSALE);
  Run(200, nullptr);
  EXPECT_EQ(house->m_nState, TITLE_PLOT_IDLE);
  // An idle plot is not on offer, so it cannot be sold.
  EXPECT_FALSE(house->Sell());
}

TEST_F(TitleTown, BuildingsFromThePostOfficeUpSetOffFireworks) {
  const struct {
    int nType, nFireworks;
  } cases[] = {{HOUSE_BANK, 0}, {HOUSE_POSTOFFICE, kTitleFireworks}, {HOUSE_CINEMA, kTitleFireworks}};
  for (const auto& c : cases) {
    CTitlePlot* lot = PlayerPlot(HOUSECAT_LOT);
    ASSERT_NE(lot, nullptr);
    // Starts the count again for each building; the demolition below gives the lot back for the
    // next one.
    host.logics.clear();
    ASSERT_TRUE(lot->StartConstruct(c.nType));
    Run(kTitleConstructMs + 100, nullptr);
    EXPECT_EQ(host.Count("TitlePlotFireworkLogic"), c.nFireworks) << c.nType;
    ASSERT_TRUE(lot->StartDemolish());
    Run(kTitleDemolishMs + 100, nullptr);
  }
}

TEST(TitleHouse, SetRefusesBadValues) {
  CTitleHouse h;
  // The accepted types end at 18 and the owners are 0 and 1. The last row takes the highest type
  // with the lowest owner, and a negative plot is refused.
  const struct {
    int nPlot, nType, nOwner;
    bool bOk;
  } cases[] = {{-1, 1, 1, false}, {0, -1, 1, false}, {0, 19, 1, false}, {0, 1, 2, false}, {0, 18, 0, true}};
  for (const auto& c : cases) EXPECT_EQ(h.Set(c.nPlot, c.nType, c.nOwner), c.bOk) << c.nPlot << c.nType << c.nOwner;
}
