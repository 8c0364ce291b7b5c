#include <string>

#include "gameplay/GameplayInstall.h"
#include "gameplay/people/Person.h"
#include "gameplay/play/PlayState.h"
#include "screens/dialogs/GameMenu.h"
#include "screens/globe/GlobeCities.h"
#include "screens/globe/GlobeState.h"
#include "shell/users/UserList.h"
#include "tests/screens/game_fixture.h"
#include "zuv32/libs/QorGui/QorGui.h"

namespace {

class GlobeScreen : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    InstallGameplayHooks();
    InstallScreens();
  }
  void ToGlobe(bool bSelectLevel) {
    ASSERT_TRUE(Start());
    GetModeValues().bSelectLevel = bSelectLevel;
    GetModeValues().nSelectedLevel = 1;
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_GLOBE, 0, 0, 0));
    ASSERT_EQ(Current(), int(STATE_GLOBE));
  }
  // A profile that has passed levels 1 to nPassed, on the globe at nSelected.
  void ToGlobeAfter(int nPassed, bool bSelectLevel, int nSelected) {
    ASSERT_TRUE(Start());
    for (int l = 1; l <= nPassed; ++l) User().RaiseLevelStatus(l, 2);
    GetModeValues().bSelectLevel = bSelectLevel;
    GetModeValues().nSelectedLevel = nSelected;
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_GLOBE, 0, 0, 0));
  }
  static CUser& User() { return GetUserList().GetCurrentUser(); }
  static bool HasButton(int nLevel) {
    return CGlobeState::GetControls().Find(kGlobeLevelCommandBase + nLevel) != nullptr;
  }
  static int PlayBlink() {
    CQorGuiControl* c = CGlobeState::GetControls().Find(kCmdGlobePlayButton);
    return c ? c->GetBlinkTime() : -1;
  }
  // Runs nMs, counting the reminder lines the guide starts.
  int CountReminders(int nMs) {
    int n = 0;
    int32_t last = GetMayor().m_nLineStart;
    for (int t = 0; t < nMs; t += 16) {
      Run(16);
      const CPerson& g = GetMayor();
      if (g.m_nLineStart != last && std::string(g.m_sTalkName) == "Glober_ClickPlayReminder") ++n;
      last = g.m_nLineStart;
    }
    return n;
  }
};

}  // namespace

TEST_F(GlobeScreen, FirstRevealOpensLevelOneAndShowsCityOnesButtonsInTurn) {
  ToGlobe(false);
  EXPECT_EQ(CGlobeState::GetGuide().m_nKind, GLOBE_TALK_NEW_GAME);
  Run(3800);
  EXPECT_EQ(User().GetLevelStatus(1), 0);
  Run(400);
  EXPECT_EQ(User().GetLevelStatus(1), 1) << "level 1 opens after four seconds";
  Run(3200);
  EXPECT_FALSE(HasButton(1));
  Run(500);
  EXPECT_TRUE(HasButton(1)) << "the first button 3.5 s into the reveal";
  EXPECT_FALSE(HasButton(2));
  Run(500);
  EXPECT_TRUE(HasButton(2));
  EXPECT_FALSE(HasButton(3));
  Run(500);
  EXPECT_TRUE(HasButton(3));
  EXPECT_FALSE(HasButton(4));
  Run(600);
  EXPECT_GT(PlayBlink(), 0) << "Play blinks once the city is shown";
  EXPECT_EQ(GetGlobeCities().m_nSelectedLevel, 1);
  Shot("globe_first_reveal.png");
  // The hint and, five seconds later, the reminder every 15 s.
  for (int i = 0; i < 2000 && !CGlobeState::GetGuide().m_bReminder; ++i) Run(16);
  ASSERT_TRUE(CGlobeState::GetGuide().m_bReminder);
  EXPECT_EQ(CountReminders(31000), 2);
}

// The reveal's wipe shows the whole new screen: the title ribbon and the
// Menu and Play buttons are on the screen when it ends, not only the
// background page under them.
TEST_F(GlobeScreen, TheRevealShowsTheSpritesAndButtonsWithTheBackground) {
  ToGlobe(false);
  CDirSurf* work = GetZuvEngine().GetDisplay()->GetWork()->GetSurface();
  const POINT points[] = {{169, 66}, {412, 746}, {612, 746}};
  DWORD revealed[3];
  for (int i = 0; i < 3; ++i) {
    revealed[i] = Pixel(Front(), points[i].x, points[i].y);
    EXPECT_NE(revealed[i], Pixel(work, points[i].x, points[i].y)) << i << ": only the background was revealed";
  }
  Run(16);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(revealed[i], Pixel(Front(), points[i].x, points[i].y)) << i;
}

TEST_F(GlobeScreen, UnlockKeyOpensTheCareerAtItsCountInSelectLevelModeOnly) {
  for (bool bSelect : {false, true}) {
    if (!bSelect) {
      ToGlobe(false);
    } else {
      ASSERT_TRUE(GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0));
      GetModeValues().bSelectLevel = true;
      ASSERT_TRUE(GetGameStateMgr().SetState(STATE_GLOBE, 0, 0, 0));
    }
    Run(200);
    Commands();
    for (int i = 1; i < kGlobeUnlockCount; ++i) SendMessage(Wnd(), WM_COMMAND, kCmdUnlockKey, 0);
    EXPECT_EQ(User().GetLevelStatus(2), 0) << bSelect;
    SendMessage(Wnd(), WM_COMMAND, kCmdUnlockKey, 0);
    EXPECT_EQ(User().GetLevelStatus(2), bSelect ? 1 : 0);
    EXPECT_EQ(User().GetLevelStatus(35), bSelect ? 1 : 0);
    bool restarted = false;
    for (const auto& [cmd, arg] : Commands()) restarted = restarted || (cmd == 42023 && arg == STATE_GLOBE);
    EXPECT_EQ(restarted, bSelect);
  }
}

TEST_F(GlobeScreen, SelectedLevelThirtySixGivesTheFinishedTalkInSelectLevelMode) {
  ToGlobeAfter(35, false, 36);
  EXPECT_EQ(CGlobeState::GetGuide().m_nKind, GLOBE_TALK_FINISHED);
  EXPECT_TRUE(GetGlobeCities().m_bSelectLevel);
  EXPECT_TRUE(HasButton(35));
}

// Play starts a new game at the level chosen on the globe, not at level 1.
TEST_F(GlobeScreen, PlayStartsANewGameAtTheSelectedLevel) {
  ToGlobeAfter(6, true, 5);
  GetGlobeCities().m_nSelectedLevel = 5;
  SendMessage(Wnd(), WM_COMMAND, kCmdGlobePlayButton, 0);
  for (int i = 0; i < 200 && Current() != int(STATE_PLAY); ++i) Run(16);
  ASSERT_EQ(Current(), int(STATE_PLAY));
  EXPECT_EQ(GetPlayGame().nLevel, 5);
}
