/*
 * Drives the title screen through the running game: its timed events, the ways to other screens
 * and dialogs, and the drawing of the welcome line and the demo town. The screen tests start the
 * game, switch to the title and let frames pass, then look at sprites, controls and posted
 * commands. Because the title's events hang on the time since it opened, the waits within a test
 * add up and their order matters. The welcome size and the timeline are also checked by
 * themselves, without a screen.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "gameplay/GameplayInstall.h"
#include "screens/dialogs/GameMenu.h"
#include "screens/title/TitleDemo.h"
#include "screens/title/TitleLogics.h"
#include "screens/title/TitleState.h"
#include "screens/title/TitleTown.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/users/UserList.h"
#include "tests/screens/game_fixture.h"
#include "tests/support/Guards.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace {

// Adds the gameplay hooks and the screens to the plain game, then starts the demo afresh. The
// helpers find the logo and the career button anew at each call, so they also tell whether these
// exist at that moment.
class TitleScreen : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    InstallGameplayHooks();
    InstallScreens();
    // The demo's timers run on from one title to the next; each test starts
    // where the program does.
    GetTitleDemo().Reset();
  }
  // The times in the tests count from the end of this call.
  void ToTitle() {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0));
    ASSERT_EQ(Current(), int(STATE_TITLE));
  }
  // The logo is known by its depth of 99999 and by having a picture. Null means that it has not
  // come in yet.
  static CSprite* Logo() {
    for (CSprite* s : GetZuvEngine().GetSpriteMgr()->GetList())
      if (s->m_pImageSet && s->m_nZ == 99999) return s;
    return nullptr;
  }
  // Gives -1 without a button, so a result of 0 means that the button is there and does not blink.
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
  // Larger values are further down, so the logo has begun to fall.
  EXPECT_GT(Logo()->m_nY, -110);
  Run(1000);
  EXPECT_EQ(Logo()->m_nX, 512) << "it rests after its wobble";
  EXPECT_EQ(Logo()->m_nY, 117);
  // The waits so far make 400 + 400 + 1000 + 17600 = 19400 ms, just short of 20 s; the next 1200
  // lead past it.
  Run(17600);
  EXPECT_EQ(CareerBlink(), 0);
  Run(1200);
  EXPECT_GT(CareerBlink(), 0) << "the career button blinks after 20 s";
  // Now at 44600 ms, still short of 45 s. The last wait ends at 45800.
  Run(24000);
  EXPECT_FALSE(SpriteExists(kTitleArrowSpriteId));
  Run(1200);
  EXPECT_TRUE(SpriteExists(kTitleArrowSpriteId)) << "the hint arrow comes after 45 s";
  Shot("title_45s.png");
}

// The player's name dialog opened by a click in the first second: the screen
// under it shows the logo in its place; once it closes the Change Player
// button keeps no hover ring the mouse has left.
TEST_F(TitleScreen, AnEarlyDialogFindsTheLogoInPlaceAndLeavesNoHoverBehind) {
  ToTitle();
  Run(200);
  // The move comes before the click so that the button under the mouse is already known as
  // hovered. The frames afterwards let the title take in both.
  auto mouse = [&](int x, int y, bool bClick) {
    qwin::InjectMouseMove(x, y);
    if (bClick) {
      qwin::InjectMouseButton(0, true, x, y);
      qwin::InjectMouseButton(0, false, x, y);
    }
    Run(100);
  };
  mouse(512, 710, false);
  CQorGuiControl* change = CTitleState::GetControls().HitTest(512, 710);
  ASSERT_NE(change, nullptr);
  EXPECT_TRUE(change->HasFlags(QORGUI_HOVERED));
  mouse(512, 710, true);
  ASSERT_EQ(Current(), int(STATE_USERLIST));
  // About 400 ms have passed, when the logo would not have appeared by itself. The dialog has
  // brought it straight to its resting place.
  ASSERT_NE(Logo(), nullptr);
  EXPECT_EQ(Logo()->m_nX, 512);
  EXPECT_EQ(Logo()->m_nY, 117);
  // The mouse leaves the button while the dialog is on top, so the title does not see it go.
  mouse(300, 300, false);
  GetGameMgr().OnKeyDown(VK_ESCAPE, 0);
  Run(800);
  ASSERT_EQ(Current(), int(STATE_TITLE));
  // HitTest finds the button by its place, whether or not the mouse is there.
  EXPECT_FALSE(CTitleState::GetControls().HitTest(512, 710)->HasFlags(QORGUI_HOVERED));
  Run(2000);
  // The logo does not fall a second time once its usual moment has passed.
  EXPECT_EQ(Logo()->m_nY, 117) << "it stays at rest";
}

TEST_F(TitleScreen, ABadClickAfterFiveSecondsShowsTheHintArrow) {
  ToTitle();
  Run(2000);
  // SendMessage returns after the message has been handled, so the whole click falls at 2 s, too
  // early for a hint.
  SendMessage(Wnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(512, 500));
  SendMessage(Wnd(), WM_LBUTTONUP, 0, MAKELPARAM(512, 500));
  Run(100);
  EXPECT_FALSE(SpriteExists(kTitleArrowSpriteId));
  // The second click comes at 2000 + 100 + 3500 = 5600 ms, past the five seconds.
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
  // Raising the levels changes the user alone. The title chooses between the two casual buttons
  // again when it gets this command.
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
  // Pushed on top of the title and not in its place, so Escape leads back to it.
  ASSERT_TRUE(GetGameStateMgr().PushState(STATE_MENU, 0, 0, 0));
  Run(1000);
  EXPECT_EQ(Current(), int(STATE_MENU));
  Shot("menu.png");
  SendMessage(Wnd(), WM_KEYDOWN, VK_ESCAPE, 0);
  Run(1000);
  EXPECT_EQ(Current(), int(STATE_TITLE));
  // Sets the mode that the dialog will show and puts the former one back when the test ends.
  const ValueGuard<int> casual(GetGameMode, SetGameMode, 1);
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
  // Empties the queue, so the landing command counted at the end can only come from the house.
  Commands();
  // The place given here does not matter: the logic moves the house to its own path, as the checks
  // below show.
  CSprite* house = GetZuvEngine().GetSpriteMgr()->CreateSpriteByLogicName(0, 0, 0, 50, "TitleHouseLogic", 0);
  ASSERT_NE(house, nullptr);
  // Moves the clock and draws frames but dispatches no messages itself, which leaves the landing
  // command in the queue to be counted.
  auto frames = [](int nMs) {
    for (int t = 0; t < nMs; t += 16) {
      qwin::AdvanceVirtualClock(16);
      GetGameMgr().Frame();
    }
  };
  frames(1250);
  EXPECT_TRUE(GetTitleLogicFlags().bHouseRising);
  // Halfway up the house is between its start and its resting height of 363, and it may stand up
  // to 6 to the left of 532.
  EXPECT_GT(house->m_nY, 363);
  EXPECT_LT(house->m_nY, 920);
  EXPECT_GE(house->m_nX, 532 - 6);
  EXPECT_LE(house->m_nX, 532);
  frames(1300);
  EXPECT_FALSE(GetTitleLogicFlags().bHouseRising);
  EXPECT_EQ(house->m_nX, 532);
  EXPECT_EQ(house->m_nY, 363);
  // Being at rest is not yet landing: the flag and the command follow after a pause.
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
    // The steps lie after 14, 20 and 24 characters, and each is tried on both sides. Longer names
    // stay at 950.
    size_t n;
    int size;
  } cases[] = {{0, 1200}, {14, 1200}, {15, 1100}, {20, 1100}, {21, 1000}, {24, 1000}, {25, 950}, {60, 950}};
  for (const auto& c : cases) EXPECT_EQ(GetTitleWelcomeSize(c.n), c.size) << c.n;
}

TEST(TitleTimeline, EachEventOnceAndBadClicksOnlyInTheMapAfterFiveSeconds) {
  CTitleTimeline t;
  // 300 is a height inside the map, so it is the missing five seconds that refuse it.
  EXPECT_FALSE(t.IsBadClick(300));
  int blinks = 0, arrows = 0;
  // Going on to 60 s, well past both events, shows that neither comes a second time.
  for (int ms = 0; ms < 60000; ms += 16) {
    const CTitleTimeline::Events e = t.Advance(16);
    blinks += e.bBlink;
    arrows += e.bArrow;
    if (e.bBlink) {
      EXPECT_GT(t.GetElapsed(), DWORD(kTitleBlinkAtMs));
    }
    if (e.bArrow) {
      EXPECT_GT(t.GetElapsed(), DWORD(kTitleArrowAtMs));
    }
  }
  EXPECT_EQ(blinks, 1);
  EXPECT_EQ(arrows, 1);
  // With the time passed, only the height decides: 1 to 659 are in the map, 0 and 660 are not.
  EXPECT_TRUE(t.IsBadClick(1));
  EXPECT_TRUE(t.IsBadClick(659));
  EXPECT_FALSE(t.IsBadClick(0));
  EXPECT_FALSE(t.IsBadClick(660));
}

// A 25-character name: the welcome line, measured at the size the title draws
// it with, is one line inside its 200 x 22 box, and no button covers the box.
TEST_F(TitleScreen, AWelcomeForALongNameFitsItsBoxOnOneLine) {
  ToTitle();
  GetUserList().GetCurrentUser().m_sName = "Maximiliana Wolkenstein-B";
  ASSERT_EQ(GetUserList().GetCurrentUser().m_sName.size(), 25u);
  const std::string line = GetTitleWelcomeLine();
  // Begins from the size for the name's length and may go lower if the line is still too wide,
  // never higher.
  const int size = FitTitleWelcomeSize(line.c_str(), 25);
  EXPECT_LE(size, GetTitleWelcomeSize(25));
  const RECT& box = kTitleWelcomeBox;
  // DrawText takes the box through pointers and writes the measured extent back, so it gets copies
  // and the constant box stays as it is.
  int l = box.left, t = box.top, r = box.right, b = box.bottom;
  ASSERT_TRUE(GetGameText()->DrawText(nullptr, nullptr, nullptr, line.c_str(), &l, &t, &r, &b, "PRIMARY", size, size, 0,
                                      255, 1, 1, 0, 128, 0, kTitleWelcomeFlags | QORTEXT_MEASURE, 0));
  EXPECT_GE(l, box.left);
  EXPECT_LE(r, box.right);
  EXPECT_GT(r - l, 150) << "not shrunk further than it needs";
  EXPECT_EQ(GetGameText()->GetLineCount(), 1);
  // Even with wrapping allowed it is one line.
  int l2 = box.left, t2 = box.top, r2 = box.right, b2 = box.bottom;
  // Measured again without the welcome flags, so a line that fits only because wrapping is off
  // would be found here.
  ASSERT_TRUE(GetGameText()->DrawText(nullptr, nullptr, nullptr, line.c_str(), &l2, &t2, &r2, &b2, "PRIMARY", size,
                                      size, 0, 255, 1, 1, 0, 128, 0, QORTEXT_FONT_BOX_VERTICAL | QORTEXT_MEASURE, 0));
  EXPECT_EQ(GetGameText()->GetLineCount(), 1);
  // The line as drawn (measured above) lies under no control.
  const CQorGuiMgr& controls = CTitleState::GetControls();
  for (int i = 0; i < controls.GetCount(); ++i) {
    const RECT& c = controls.GetAt(i)->GetRect();
    // Edges that touch already count as overlapping.
    const bool overlaps = c.left <= r && c.right >= l && c.top <= b && c.bottom >= t;
    EXPECT_FALSE(overlaps) << "control " << controls.GetAt(i)->GetId() << " at " << c.left << "," << c.top;
  }
  // The name was changed behind the title's back, so it must be drawn again before the picture is
  // taken.
  static_cast<CGameState*>(GetGameStateMgr().GetCurrentState())->Redraw(false);
  Run(100);
  Shot("title_long_name.png");
}

// Every plot of the demo town, those at the rows' ends past the screen's edge
// included, draws its house or lot into the map.
TEST_F(TitleScreen, EveryDemoTownPlotDrawsItsHouseOrLot) {
  ToTitle();
  CImageSet* maps = GetGameImageMgr()->FindSet("GAME_DUMMY_MAPS");
  ASSERT_NE(maps, nullptr);
  CImageFrame *p0 = maps->GetFrame(0), *p1 = maps->GetFrame(1);
  ASSERT_TRUE(p0 && p1);
  const RECT whole = {0, 0, p0->GetWidth(), p0->GetHeight()};
  const CTitleTown& town = GetTitleTown();
  ASSERT_EQ(town.GetPlotCount(), kTitleMaxPlots);
  int edge = 0;
  for (int i = 0; i < town.GetPlotCount(); ++i) {
    const CTitlePlot& plot = *town.GetPlot(i);
    // Makes the two frames equal before each plot, so that any difference afterwards comes from
    // this plot alone.
    ASSERT_TRUE(BlitFrameRect(p1, whole, p0, whole));
    ASSERT_TRUE(DrawTitlePlot(town, plot)) << i;
    // Counts plots whose 80 pixels to either side reach past the left or right edge of the map.
    edge += plot.m_nX - 80 < 0 || plot.m_nX + 80 > p0->GetWidth();
    // Some pixel near the plot's point changed.
    int changed = 0;
    // Looks at every second pixel in both directions, at most 81 by 81. The columns are kept
    // within the map, so a plot at the edge is judged by the part that can be seen.
    for (int y = plot.m_nY - 80; y <= plot.m_nY + 80; y += 2)
      for (int x = std::max(0, plot.m_nX - 80); x <= std::min(p0->GetWidth() - 1, plot.m_nX + 80); x += 2)
        changed += testpage::ReadPixel(p0->GetSurface(), x, y) != testpage::ReadPixel(p1->GetSurface(), x, y);
    EXPECT_GT(changed, 20) << "plot " << i << " at " << plot.m_nX << "," << plot.m_nY;
  }
  EXPECT_EQ(edge, 5) << "the five plots at the rows' ends";
  ASSERT_TRUE(ComposeTitleMap(town));
}
