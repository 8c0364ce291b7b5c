// The loading, logo and partner-logo screens in the started game.
#include <gtest/gtest.h>

#include "screens/ScreenUtil.h"
#include "screens/front/LoadingState.h"
#include "screens/front/LogoState.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/LogoLogics.h"
#include "tests/screens/game_fixture.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace {

// Checks the screens the game shows before its title: how the loading bar is measured and drawn,
// where an external picture may come from, and when the logos move on or can be skipped. Two tests
// call static or free functions directly, and the rest start the game. Some of those step a
// screen's timeline or a sprite's logic by hand for exact times and frames, while others run whole
// frames and read the current state or the pixels.
constexpr DWORD kBarGreen = 0x00DC0F;  // (0, 220, 15)

TEST(LoadingBar, WidthFollowsThePercentAndStopsAtTheEnd) {
  // The right edge fits 331 + 364 * percent / 100, rounded down: 50 adds 182 and gives 513, 99
  // adds 360 and gives 691. 100 would give 695 but is held at 694, as is everything above it, and
  // a negative percent counts as 0.
  const struct {
    int percent, right;
  } cases[] = {{-5, 331}, {0, 331}, {1, 334}, {50, 513}, {99, 691}, {100, 694}, {104, 694}, {400, 694}};
  for (const auto& c : cases) {
    const RECT rc = CLoadingState::GetBarRect(c.percent);
    EXPECT_EQ(rc.left, 330) << c.percent;
    EXPECT_EQ(rc.top, 708) << c.percent;
    EXPECT_EQ(rc.right, c.right) << c.percent;
    EXPECT_EQ(rc.bottom, 721) << c.percent;
  }
}

TEST(ExternalPicture, OnlyPlainNamesOfExistingFiles) {
  TempDir dir;
  // The content is no picture, which does not matter here, since the lookup is judged by the name
  // and the file's presence.
  TempDir::Write(dir.File("loading.jpg"), "x");
  EXPECT_EQ(ExternalPicturePath(dir.Folder(), "loading.jpg"), dir.File("loading.jpg"));
  // A missing file and a name with a folder, drive or parent part give the same empty path, so a
  // caller cannot tell the two apart.
  for (const char* bad :
       {"", "missing.jpg", "../loading.jpg", "sub/loading.jpg", "..", "c:loading.jpg", "..\\loading.jpg"})
    EXPECT_EQ(ExternalPicturePath(dir.Folder(), bad), "") << bad;
}

using FirstScreens = GameFixture;

TEST_F(FirstScreens, LoadingCountsItemsAndDrawsItsBar) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(Current(), STATE_LOGO);
  EXPECT_EQ(GetZuvEngine().GetProgressCallback(), nullptr) << "removed when the loading screen ended";

  // Entering the loading screen again by hand puts the callback back, and from there the test
  // plays the part of the loader.
  ASSERT_TRUE(GetGameStateMgr().SetState(STATE_LOADING, 0, 0, 0));
  EXPECT_EQ(GetZuvEngine().GetProgressCallback(), &CLoadingState::OnItemLoaded);
  // No external picture beside the program: the archive's picture is shown.
  EXPECT_NE(Pixel(Front(), 100, 100), 0u);
  // Each call counts as one item, even with a null argument. 600 items come to 104 percent: the
  // percentage itself is not capped, only the bar drawn from it is.
  for (int i = 0; i < 600; ++i) CLoadingState::OnItemLoaded(nullptr);
  EXPECT_EQ(CLoadingState::GetItemCount(), 600);
  EXPECT_EQ(CLoadingState::GetPercent(), 104);
  Run(100);
  // Row 715 lies inside the bar's 708 to 721. The right edge 694 is not drawn itself, so 693 is
  // the last green column.
  EXPECT_EQ(Pixel(Front(), 331, 715), kBarGreen);
  EXPECT_EQ(Pixel(Front(), 693, 715), kBarGreen) << "past 100 % the bar is drawn full";
  EXPECT_NE(Pixel(Front(), 695, 715), kBarGreen);
  Shot("loading.png");
  // Commands stop at the loading screen.
  EXPECT_TRUE(GetGameMgr().OnCommand(0, 40014, 0));
  EXPECT_EQ(Current(), STATE_LOADING);

  // Leaving the screen has to remove the callback and reset the count, or a later visit would
  // start from 600 items.
  ASSERT_TRUE(GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0));
  EXPECT_EQ(GetZuvEngine().GetProgressCallback(), nullptr);
  EXPECT_EQ(CLoadingState::GetItemCount(), 0);
}

TEST_F(FirstScreens, LogoTimelineRunsItsStepsAndEndsAfter9050Ms) {
  WriteBuild("DO_QUORVANE_LOGO_URL=true\n");
  ASSERT_TRUE(Start());
  auto* logo = CurrentAs<CLogoState>();
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->GetNextState(), STATE_TITLE);
  // Elapsed time so far, then what must be on the screen.
  const struct {
    // The times are absolute and chosen around the changes: 1499 and 1500 are the last moment
    // before the ball and the first with it.
    int at, step;
    bool ball, star, url;
  } checks[] = {{0, 2, false, false, false},   {1499, 2, false, false, false}, {1500, 3, true, false, false},
                {2799, 3, true, false, false}, {2800, 4, false, false, false}, {2850, 5, false, true, false},
                {3550, 6, false, true, true},  {5050, 9, false, false, true},  {9049, 9, false, false, true}};
  int elapsed = -1;
  for (const auto& c : checks) {
    // Advance takes a step, not a time, so the difference to the last check is passed: from 1499
    // to 1500 that is 1. The starting value of -1 marks the first check, which must advance by 0
    // and not by 0 - (-1) = 1.
    logo->Advance(elapsed < 0 ? 0 : c.at - elapsed);
    elapsed = c.at;
    // No frames run here, so sprites marked for deletion are cleared by hand before their presence
    // is checked.
    GetZuvEngine().GetSpriteMgr()->DeleteFlaggedSprites();
    EXPECT_EQ(logo->GetStep(), c.step) << c.at;
    EXPECT_EQ(SpriteExists(CLogoState::kBallSprite), c.ball) << c.at;
    EXPECT_EQ(SpriteExists(CLogoState::kStarSprite), c.star) << c.at;
    EXPECT_EQ(SpriteExists(CLogoState::kUrlSprite), c.url) << c.at;
  }
  EXPECT_TRUE(Commands().empty());
  // 9049 + 1 reaches 9050, the first moment the next screen is asked for.
  logo->Advance(1);
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, LPARAM>>{{42023, STATE_TITLE}}));
  // Nothing hands the posted command on in this test, so the logo is still there and posts its
  // request again.
  logo->Advance(16);
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, LPARAM>>{{42023, STATE_TITLE}})) << "asked again each frame";
}

TEST_F(FirstScreens, LogoPlaysThroughFramesToTheTitle) {
  ASSERT_TRUE(Start());
  ASSERT_EQ(Current(), STATE_LOGO);
  // The runs add up to 1700 ms, inside the ball's time, then 3100 with the star, 8900 just before
  // the end at 9050, and 9300 after it.
  Run(1700);
  Shot("logo_ball.png");
  Run(1400);
  EXPECT_FALSE(SpriteExists(CLogoState::kUrlSprite)) << "no web address unless the build asks for it";
  Shot("logo_star.png");
  Run(5800);
  EXPECT_EQ(Current(), STATE_LOGO);
  Run(400);
  EXPECT_EQ(Current(), STATE_TITLE);
  for (int id : {CLogoState::kBallSprite, CLogoState::kStarSprite, CLogoState::kUrlSprite})
    EXPECT_FALSE(SpriteExists(id)) << "the logo's sprites went with it";
}

TEST_F(FirstScreens, ClickSpaceAndEscSkipTheLogo) {
  ASSERT_TRUE(Start());
  const struct {
    const char* what;
    bool key;
    WPARAM code;
    bool skips;
  } cases[] = {{"A", true, 'A', false},
               {"Space", true, VK_SPACE, true},
               {"Esc", true, VK_ESCAPE, true},
               {"Return", true, VK_RETURN, false},
               {"click", false, 0, true}};
  for (const auto& c : cases) {
    // The logo is set anew for each case, because a case that skips leaves the game on the title.
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_LOGO, 0, 0, 0));
    Run(200);
    if (c.key)
      GetGameMgr().OnKeyDown(c.code, 0);
    else
      GetGameMgr().OnLButtonDown(MK_LBUTTON, 500, 400);
    // No frame runs between the input and this check, so a skip has to change the state within the
    // input call itself.
    EXPECT_EQ(Current(), c.skips ? STATE_TITLE : STATE_LOGO) << c.what;
  }
}

TEST_F(FirstScreens, PartnerLogoFollowsWhenAskedAndEndsAtTheTitle) {
  WriteBuild("DO_LOGO_2=true\n");
  ASSERT_TRUE(Start());
  ASSERT_EQ(CurrentAs<CLogoState>()->GetNextState(), STATE_LOGO2);
  // Esc ends the first logo early but still leads to its next state, so the partner logo is not
  // skipped along with it.
  GetGameMgr().OnKeyDown(VK_ESCAPE, 0);
  ASSERT_EQ(Current(), STATE_LOGO2);
  auto* logo2 = CurrentAs<CLogo2State>();
  const DWORD end = logo2->GetEndTime();
  // The clock has not moved since the screen was entered, so the time left is exactly the full
  // showing time. The runs below place its end between 2100 and 2400 ms.
  EXPECT_EQ(end - GetTickCount(), CLogo2State::kShowMs) << "counted from the end of the reveal";
  Shot("logo2.png");
  Run(2100);
  EXPECT_EQ(Current(), STATE_LOGO2);
  Run(300);
  EXPECT_EQ(Current(), STATE_TITLE);

  // A click skips it too.
  ASSERT_TRUE(GetGameStateMgr().SetState(STATE_LOGO2, 0, 0, 0));
  GetGameMgr().OnLButtonDown(MK_LBUTTON, 10, 10);
  EXPECT_EQ(Current(), STATE_TITLE);
}

TEST_F(FirstScreens, LogoLogicsAnimateTheirSets) {
  ASSERT_TRUE(Start());
  CSpriteMgr* sprites = GetZuvEngine().GetSpriteMgr();

  CSprite* star = sprites->CreateSpriteByLogicName(102, 0, 0, 0, "LogoStarLogic", 0);
  ASSERT_NE(star, nullptr);
  std::vector<int> frames, waits;
  // Six runs cover the cycle of four frames, 0, 2, 1, 3, and two more to show that it starts over.
  // The wait does not start over with it but grows by one each run.
  for (int i = 0; i < 6; ++i) {
    RunSpriteLogic(star);
    frames.push_back(star->m_nFrameIndex);
    waits.push_back(int(star->m_Logic.m_nTimer));
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 2, 1, 3, 0, 2}));
  EXPECT_EQ(waits, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // The sprite was created at 0, 0, so its logic is what moves it into place.
  EXPECT_EQ(star->m_nX, 392);
  EXPECT_EQ(star->m_nY, 285);

  CSprite* ball = sprites->CreateSpriteByLogicName(101, 0, 0, 0, "LogoBallLogic", 0);
  RunSpriteLogic(ball);
  // Frame 5 is shown by the first run only; the later runs pick among 1 to 4.
  EXPECT_EQ(ball->m_nFrameIndex, 5);
  EXPECT_EQ(ball->m_nX, 609);
  // An even pick among four frames would repeat about one time in four, leaving only around 30
  // changes in 40 runs. Drawing again after a repeat lifts the number well above that.
  int changes = 0;
  for (int i = 0; i < 40; ++i) {
    const int before = ball->m_nFrameIndex;
    RunSpriteLogic(ball);
    EXPECT_GE(ball->m_nFrameIndex, 1);
    EXPECT_LE(ball->m_nFrameIndex, 4);
    EXPECT_EQ(ball->m_Logic.m_nTimer, 20u);
    changes += ball->m_nFrameIndex != before;
  }
  EXPECT_GE(changes, 30) << "a repeated pick is drawn again";

  CSprite* url = sprites->CreateSpriteByLogicName(103, 0, 0, 0, "LogoUrlLogic", 0);
  RunSpriteLogic(url);
  ASSERT_NE(url->m_pImageSet, nullptr);
  // The last index is read from the image set, so the test holds for a set of any length. The loop
  // makes more runs than the set has frames, so a return to the first frame would show.
  const int last = url->m_pImageSet->GetLastIndex();
  for (int i = 0; i < last + 3; ++i) RunSpriteLogic(url);
  EXPECT_EQ(url->m_nFrameIndex, last) << "stays on the last frame";
  EXPECT_EQ(url->m_Logic.m_nTimer, 80u);
  EXPECT_EQ(url->m_nY, 516);
}

}  // namespace
