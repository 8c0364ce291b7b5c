#include <cstring>

#include "gameplay/GameplayInstall.h"
#include "screens/dialogs/GameMenu.h"
#include "screens/title/TitleLogics.h"
#include "screens/title/TitleState.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/users/UserList.h"
#include "tests/screens/game_fixture.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace {

class TitleScreen : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    InstallGameplayHooks();
    InstallScreens();
  }
  void ToTitle() {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0));
    ASSERT_EQ(Current(), int(STATE_TITLE));
  }
  static CSprite* Logo() {
    for (CSprite* s : GetZuvEngine().GetSpriteMgr()->GetList())
      if (s->m_pImageSet && s->m_nZ == 99999) return s;
    return nullptr;
  }
  static int CareerBlink() {
    CQorGuiControl* c = CTitleState::GetControls().Find(kCmdTitlePlayCareer);
    return c ? c->GetBlinkTime() : -1;
  }
};

}  // namespace

TEST_F(TitleScreen, TimelineDropsTheLogoThenBlinksTheCareerButtonThenPointsAtIt) {
  ToTitle();
  Run(400);
  EXPECT_EQ(Logo(), nullptr) << "the logo waits half a second";
  Run(400);
  ASSERT_NE(Logo(), nullptr);
  EXPECT_GT(Logo()->m_nY, -110);
  Run(1000);
  EXPECT_EQ(Logo()->m_nX, 512) << "it rests after its wobble";
  EXPECT_EQ(Logo()->m_nY, 117);
  Run(17600);
  EXPECT_EQ(CareerBlink(), 0);
  Run(1200);
  EXPECT_GT(CareerBlink(), 0) << "the career button blinks after 20 s";
  Run(24000);
  EXPECT_FALSE(SpriteExists(kTitleArrowSpriteId));
  Run(1200);
  EXPECT_TRUE(SpriteExists(kTitleArrowSpriteId)) << "the hint arrow comes after 45 s";
  Shot("title_45s.png");
}

TEST_F(TitleScreen, ABadClickAfterFiveSecondsShowsTheHintArrow) {
  ToTitle();
  Run(2000);
  SendMessage(Wnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(512, 500));
  SendMessage(Wnd(), WM_LBUTTONUP, 0, MAKELPARAM(512, 500));
  Run(100);
  EXPECT_FALSE(SpriteExists(kTitleArrowSpriteId));
  Run(3500);
  SendMessage(Wnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(512, 500));
  SendMessage(Wnd(), WM_LBUTTONUP, 0, MAKELPARAM(512, 500));
  Run(100);
  EXPECT_TRUE(SpriteExists(kTitleArrowSpriteId));
}

TEST_F(TitleScreen, CasualButtonFollowsTheHighestOpenLevel) {
  ToTitle();
  Run(200);
  EXPECT_NE(CTitleState::GetControls().Find(kCmdTitlePlayCasualLocked), nullptr);
  EXPECT_EQ(CTitleState::GetControls().Find(kCmdTitlePlayCasual), nullptr);
  CUser& user = GetUserList().GetCurrentUser();
  for (int l = 1; l <= 4; ++l) user.RaiseLevelStatus(l, 1);
  SendMessage(Wnd(), WM_COMMAND, kCmdUserNameClosed, 0);
  EXPECT_NE(CTitleState::GetControls().Find(kCmdTitlePlayCasual), nullptr);
  EXPECT_EQ(CTitleState::GetControls().Find(kCmdTitlePlayCasualLocked), nullptr);
}

TEST_F(TitleScreen, CareerGoesStraightToTheGlobeForANewPlayer) {
  ToTitle();
  Run(200);
  SendMessage(Wnd(), WM_COMMAND, kCmdTitlePlayCareer, 0);
  Run(100);
  EXPECT_EQ(Current(), int(STATE_GLOBE));
}

TEST_F(TitleScreen, MenuAndModeDialogsDrawTheirButtons) {
  ToTitle();
  Run(3000);
  ASSERT_TRUE(GetGameStateMgr().PushState(STATE_MENU, 0, 0, 0));
  Run(1000);
  EXPECT_EQ(Current(), int(STATE_MENU));
  Shot("menu.png");
  SendMessage(Wnd(), WM_KEYDOWN, VK_ESCAPE, 0);
  Run(1000);
  EXPECT_EQ(Current(), int(STATE_TITLE));
  SetGameMode(1);
  ASSERT_TRUE(ShowModeDialog(true));
  Run(1000);
  EXPECT_EQ(Current(), int(STATE_MODE));
  Shot("mode_casual.png");
}

// Nothing in the game makes the rising house; a sprite made with its logic
// by name rises, lands and tells the title once.
TEST_F(TitleScreen, AHouseMadeByNameRisesLandsAndPostsItsCommandOnce) {
  ToTitle();
  Run(1500);
  Commands();
  CSprite* house = GetZuvEngine().GetSpriteMgr()->CreateSpriteByLogicName(0, 0, 0, 50, "TitleHouseLogic", 0);
  ASSERT_NE(house, nullptr);
  auto frames = [](int nMs) {
    for (int t = 0; t < nMs; t += 16) {
      qwin::AdvanceVirtualClock(16);
      GetGameMgr().Frame();
    }
  };
  frames(1250);
  EXPECT_TRUE(GetTitleLogicFlags().bHouseRising);
  EXPECT_GT(house->m_nY, 363);
  EXPECT_LT(house->m_nY, 920);
  EXPECT_GE(house->m_nX, 532 - 6);
  EXPECT_LE(house->m_nX, 532);
  frames(1300);
  EXPECT_FALSE(GetTitleLogicFlags().bHouseRising);
  EXPECT_EQ(house->m_nX, 532);
  EXPECT_EQ(house->m_nY, 363);
  EXPECT_FALSE(GetTitleLogicFlags().bHouseLanded);
  frames(2000);
  EXPECT_TRUE(GetTitleLogicFlags().bHouseLanded);
  int landed = 0;
  for (const auto& [cmd, arg] : Commands()) landed += cmd == kCmdTitleHouseLandedCommand;
  EXPECT_EQ(landed, 1);
  Shot("title_house_landed.png");
}

TEST(TitleWelcome, SizeShrinksWithTheName) {
  const struct {
    size_t n;
    int size;
  } cases[] = {{0, 1200}, {14, 1200}, {15, 1100}, {20, 1100}, {21, 1000}, {24, 1000}, {25, 950}, {60, 950}};
  for (const auto& c : cases) EXPECT_EQ(GetTitleWelcomeSize(c.n), c.size) << c.n;
}

TEST(TitleTimeline, EachEventOnceAndBadClicksOnlyInTheMapAfterFiveSeconds) {
  CTitleTimeline t;
  EXPECT_FALSE(t.IsBadClick(300));
  int blinks = 0, arrows = 0;
  for (int ms = 0; ms < 60000; ms += 16) {
    const CTitleTimeline::Events e = t.Advance(16);
    blinks += e.bBlink;
    arrows += e.bArrow;
    if (e.bBlink) EXPECT_GT(t.GetElapsed(), DWORD(kTitleBlinkAtMs));
    if (e.bArrow) EXPECT_GT(t.GetElapsed(), DWORD(kTitleArrowAtMs));
  }
  EXPECT_EQ(blinks, 1);
  EXPECT_EQ(arrows, 1);
  EXPECT_TRUE(t.IsBadClick(1));
  EXPECT_TRUE(t.IsBadClick(659));
  EXPECT_FALSE(t.IsBadClick(0));
  EXPECT_FALSE(t.IsBadClick(660));
}
