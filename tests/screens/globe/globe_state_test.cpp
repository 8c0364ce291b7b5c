#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gameplay/GameplayInstall.h"
#include "gameplay/people/Person.h"
#include "gameplay/play/PlayState.h"
#include "screens/dialogs/GameMenu.h"
#include "screens/globe/GlobeCities.h"
#include "screens/globe/GlobeLogics.h"
#include "screens/globe/GlobeState.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/users/UserList.h"
#include "tests/screens/game_fixture.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/Sprites/DrawObject.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

namespace {

class GlobeScreen : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    InstallGameplay();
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
  // The lines the guide starts while the globe runs nMs; each() after every frame.
  std::vector<std::string> LinesSaidIn(int nMs, const std::function<void()>& each) {
    std::vector<std::string> said;
    int32_t last = GetMayor().m_nLinesSaid;
    for (int ms = 0; ms < nMs; ms += 16) {
      Run(16);
      each();
      if (GetMayor().m_nLinesSaid != last) said.push_back(GetMayor().m_sTalkName);
      last = GetMayor().m_nLinesSaid;
    }
    return said;
  }
  // A sprite run by the logic is on the screen.
  static bool HasSpriteOf(SpriteLogicFn fn) {
    for (CSprite* s : GetZuvEngine().GetSpriteMgr()->GetList())
      if (s->m_Logic.m_pfnLogic == fn) return true;
    return false;
  }
  static bool Said(const std::vector<std::string>& said, const char* sKey) {
    return std::find(said.begin(), said.end(), sKey) != said.end();
  }
  // A kept game after level 35 on the globe, the career passed (perfect or not).
  void FinishCareer(bool perfect) {
    ASSERT_TRUE(Start());
    SetGameMode(0);
    for (int l = 1; l <= 35; ++l) User().RaiseLevelStatus(l, perfect ? 3 : 2);
    GetModeValues() = ModeValues{};
    GetPlayGame().bKeepGame = true;
    GetPlayGame().nLevel = 36;
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_GLOBE, 0, 0, 0));
    EXPECT_EQ(CGlobeState::GetGuide().m_nKind, perfect ? GLOBE_TALK_PERFECT : GLOBE_TALK_FINISHED);
    EXPECT_TRUE(GetGlobeCities().m_bSelectLevel);
    bool award = false;
    const auto said = LinesSaidIn(30000, [&] { award = award || HasSpriteOf(&GlobeAwardLogic); });
    EXPECT_TRUE(award);
    EXPECT_TRUE(Said(said, perfect ? "Glober_FinishedGamePerfect_2" : "Glober_FinishedGame_2"));
    EXPECT_TRUE(perfect ? User().m_bDidFinishedGamePerfect : User().m_bDidFinishedGame);
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0));
    EXPECT_FALSE(GetPlayGame().bKeepGame);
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

// The guide's bubble stands above the drifting clouds. Shown, it hides them:
// the inside of the bubble stays the same while a cloud moves on behind it.
// Only its fade (250 ms in, 400 ms out) blends it with the layers below, so
// the clouds show through then.
TEST_F(GlobeScreen, TheGuidesBubbleHidesTheCloudsExceptWhileItFades) {
  ToGlobe(false);
  CSprite* bubble = nullptr;
  for (int t = 0; t < 3000 && !(bubble && !bubble->IsHidden()); t += 16) {
    Run(16);
    bubble = GetZuvEngine().GetSpriteMgr()->FindSprite(GetMayor().GetSpriteIds().nBubble);
  }
  ASSERT_TRUE(bubble && !bubble->IsHidden()) << "the first line's bubble";
  for (CSprite* s : GetZuvEngine().GetSpriteMgr()->GetList())
    if (s->m_Logic.m_pfnLogic == &GlobeCloudLogic) EXPECT_LT(s->m_nZ, bubble->m_nZ);
  // The bubble's inside: its text rectangle, less the text.
  auto inside = [&] {
    const RECT& rc = bubble->m_DrawState.rc;
    std::vector<DWORD> px;
    for (int y = rc.top + 8; y < rc.top + 84; y += 3)
      for (int x = rc.left + 14; x < rc.left + 400; x += 3) px.push_back(Pixel(Front(), x, y));
    return px;
  };
  auto translucent = [&] { return (bubble->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT) != 0; };
  // Halfway through the fade-in (it starts with the line, 400 ms after the guide's call).
  for (int t = 0; t < 1000 && !(translucent() && bubble->m_nTranslucency < 160); t += 16) Run(16);
  ASSERT_TRUE(translucent()) << "fading in";
  const std::vector<DWORD> fading = inside();
  for (int t = 0; t < 1000 && translucent(); t += 16) Run(16);
  ASSERT_FALSE(translucent()) << "faded in";
  Run(16);
  const std::vector<DWORD> shown = inside();
  EXPECT_NE(fading, shown);
  Run(500);  // a cloud moves 20 px
  ASSERT_TRUE(GetMayor().m_bShowing);
  EXPECT_EQ(inside(), shown) << "a cloud shows through the bubble";
  Shot("globe_bubble_over_clouds.png");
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

// A city's last level passed: the play screen keeps the game and hands the
// next level to the globe, which shows the old city's gift, talks of the new
// city, opens its first level and reveals it; that level alone takes clicks.
TEST_F(GlobeScreen, TheKeptGameAfterACitysLastLevelOpensTheNextCity) {
  ASSERT_TRUE(Start());
  SetGameMode(0);
  for (int l = 1; l <= 3; ++l) User().RaiseLevelStatus(l, 2);
  User().m_bCityGift[1] = true;
  GetModeValues() = ModeValues{};
  GetPlayGame().bKeepGame = true;
  GetPlayGame().nLevel = 4;
  ASSERT_TRUE(GetGameStateMgr().SetState(STATE_GLOBE, 0, 0, 0));
  EXPECT_EQ(CGlobeState::GetGuide().m_nKind, GLOBE_TALK_NEW_CITY);
  EXPECT_EQ(GetGlobeCities().m_nSelectedLevel, 4);
  EXPECT_FALSE(HasButton(4)) << "city 2 waits for its reveal";
  bool gift = false;
  const auto said = LinesSaidIn(30000, [&] { gift = gift || HasSpriteOf(&GlobeGiftLogic); });
  EXPECT_TRUE(gift) << "city 1's gift with its sparkles";
  EXPECT_TRUE(Said(said, "Glober_NewCity_1"));
  EXPECT_TRUE(Said(said, "Glober_NewCity_3"));
  EXPECT_EQ(User().GetLevelStatus(4), 1);
  ASSERT_TRUE(HasButton(4));
  EXPECT_FALSE(
      CGlobeState::GetControls().Find(kGlobeLevelCommandBase + 4)->HasFlags(QORGUI_DISABLED | QORGUI_IGNORE_MOUSE));
  EXPECT_TRUE(CGlobeState::GetControls().Find(kGlobeLevelCommandBase + 3)->HasFlags(QORGUI_IGNORE_MOUSE));
  Shot("globe_after_city1.png");
  // Play goes on with level 4 in the same game.
  SendMessage(Wnd(), WM_COMMAND, kCmdGlobePlayButton, 0);
  for (int i = 0; i < 200 && Current() != int(STATE_PLAY); ++i) Run(16);
  ASSERT_EQ(Current(), int(STATE_PLAY));
  EXPECT_EQ(GetPlayGame().nLevel, 4);
}

// After level 35 the globe is in the select-level mode: the finished-career
// talk with its award, once; a perfect career gets its own. A game started
// from the title afterwards is a new one.
TEST_F(GlobeScreen, TheKeptGameAfterTheCareerGivesTheFinishedTalkAndAward) { FinishCareer(false); }
TEST_F(GlobeScreen, TheKeptGameAfterAPerfectCareerGivesThePerfectTalkAndAward) { FinishCareer(true); }

// Every city's gift picture and its name ribbon, at their points on the globe,
// do not cover each other.
TEST_F(GlobeScreen, GiftsAndNameRibbonsDoNotCoverEachOther) {
  ToGlobe(false);
  CImageSet* gifts = GetGameImageMgr()->FindSet("GLOBE_GIFTS");
  CImageSet* names = GetGameImageMgr()->FindSet("GLOBE_CITIES_NAMES");
  ASSERT_TRUE(gifts && names);
  auto box = [](CImageFrame* f, POINT at) {
    return RECT{at.x - f->GetHotX(), at.y - f->GetHotY(), at.x - f->GetHotX() + f->GetWidth(),
                at.y - f->GetHotY() + f->GetHeight()};
  };
  for (int c = 1; c <= kGlobeCityCount; ++c) {
    CImageFrame *g = gifts->GetFrame(c), *n = names->GetFrame(c);
    ASSERT_TRUE(g && n) << c;
    POINT giftAt;
    ASSERT_TRUE(GetGlobeGiftPoint(c, &giftAt));
    const RECT a = box(g, giftAt), b = box(n, GetGlobeCities().GetCity(c)->m_ptName);
    EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) << "city " << c;
    EXPECT_GE(a.top, 0) << c;
  }
}
