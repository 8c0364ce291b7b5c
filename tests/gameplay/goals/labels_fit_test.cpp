// Every shipped level's goals fit the mini-bar at the top of the play
// screen: the label is cut into the bar's picture right-aligned on one line,
// so a label too long for it loses its start.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "gameplay/houses/HouseTypes.h"
#include "gameplay/map/MapPicture.h"
#include "platform/core/backend.h"
#include "platform/ddraw/ddraw.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/text/LocalText.h"
#include "tests/gameplay/map/TownTestSupport.h"
#include "tests/support/Guards.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/QorText/QorText.h"

namespace {

namespace fs = std::filesystem;

// Width and height from a PNG's header.
bool PngSize(const fs::path& path, int& w, int& h) {
  std::ifstream f(path, std::ios::binary);
  unsigned char b[24] = {};
  if (!f.read(reinterpret_cast<char*>(b), sizeof b)) return false;
  auto be = [&](int i) { return (b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]; };
  w = be(16);
  h = be(20);
  return w > 0 && h > 0;
}

class GoalLabels : public TownTest {
 protected:
  void SetUp() override {
    TownTest::SetUp();
    rez.AddTree(fs::path(TESS_SOURCE_DIR) / "assets" / "MAIN", "MAPS");
    std::ifstream f(fs::path(TESS_SOURCE_DIR) / "assets/MAIN/INFO/lang-english.qxf", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string s = ss.str();
    ASSERT_TRUE(strings.LoadFromBuffer(s.data(), static_cast<int>(s.size())));
    SetLocalTextSources(&strings, &rez);
    InitHouseTypeTexts();
    qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, 32});
    ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
    ASSERT_TRUE(text.Init(nullptr, nullptr, nullptr, false));
    // The face the game maps "Primary" onto.
    ASSERT_NE(text.LoadFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "Primary", false, 0,
                            true, 0, 1700),
              nullptr);
    textGuard.emplace(GetGameText, SetGameText, &text);
    int w = 0, h = 0;
    ASSERT_TRUE(PngSize(fs::path(TESS_BINARY_DIR) / "assets/stage/MAIN/GAME/IMAGES/GOALS/MINI/1.PNG", w, h));
    ASSERT_TRUE(frame.Create(w, h, false, true));
  }
  void TearDown() override {
    textGuard.reset();
    frame.Term();
    text.Term();
    ddm.Term(true);
    SetLocalTextSources(nullptr, nullptr);
    TownTest::TearDown();
  }
  CQorInfo strings;
  CDirectDrawMgr ddm;
  CQorText text;
  std::optional<HostGuard<CQorText>> textGuard;
  CImageFrame frame;
};

TEST_F(GoalLabels, EveryShippedLevelsGoalsFitTheMiniBar) {
  int nChecked = 0;
  for (int nMode = 0; nMode <= 1; ++nMode) {
    for (int n = 1; n <= (nMode ? kCasualTowns : kCareerLevels); ++n) {
      LoadLevel(n, nMode);
      CGoalMgr& goals = GetGoalMgr();
      goals.Clear();
      for (int i = 0; i < kLevelGoals; ++i) {
        int nKind = 0, d1 = 0, d2 = 0;
        if (GetLevelMgr().GetGoal(i, nKind, d1, d2)) goals.Add(nKind, d1, d2);
      }
      // Hidden goals come into the label as they show up: all of them at once is the longest.
      goals.RefreshMiniLabel();
      const std::string& sLabel = goals.GetMiniLabel();
      ASSERT_FALSE(sLabel.empty());
      ASSERT_TRUE(CutGoalsLabel(&frame, sLabel.c_str(), CGoalMgr::MiniLabelSize(sLabel)));
      EXPECT_FALSE(text.HasOverflow()) << (nMode ? "town " : "level ") << n << ": " << sLabel;
      ++nChecked;
    }
  }
  EXPECT_EQ(nChecked, kCareerLevels + kCasualTowns);
}

// The check itself: a label far too long for the bar is caught, and a
// short one keeps its size.
TEST_F(GoalLabels, ALabelTooLongIsCaught) {
  const std::string sLong(300, 'W');
  ASSERT_TRUE(CutGoalsLabel(&frame, sLong.c_str(), 775));
  EXPECT_TRUE(text.HasOverflow());
  const TextStyle style = MakeCutTextStyle(850, 0x818);
  ASSERT_TRUE(SetFrameAlphaFromText("Goals:    Build 2", &frame, &style));
  EXPECT_FALSE(text.HasOverflow());
}

}  // namespace
