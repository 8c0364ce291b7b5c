/*
 * Checks the casual map, the in-game menu, the mode dialog and the texts shown for locked content.
 * The plain TEST cases call the layout and decision functions directly with tables of expected
 * values. The fixture cases put a state on screen, send it keys or commands, and read back what it
 * posted through Commands(). A posted command is not carried out by itself there, so a test that
 * wants the next step delivers it by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "gameplay/levels/LevelMgr.h"
#include "gameplay/play/PlayState.h"
#include "screens/casual/CasualMap.h"
#include "screens/dialogs/GameMenu.h"
#include "screens/globe/GlobeCities.h"
#include "screens/title/TitleState.h"
#include "shell/text/LocalText.h"
#include "shell/users/UserList.h"
#include "tests/screens/connection/dialog_fixture.h"
#include "tests/support/MemoryRez.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

namespace {

// The expected command number tells open from locked: town 3 is 303 while locked and 203 once
// open. Position and colour stay the same in both passes, and only the image name gains LOCKED.
TEST(CasualMapButtons, NewProfileHasOnlyTownOneOpenAndUnlockOpensAll) {
  CUser user;
  const struct {
    int town, x, y;
    const char* colour;
  } rows[] = {{1, 380, 306, "GREEN"}, {2, 896, 306, "GREEN"}, {3, 380, 470, "GOLD"},
              {4, 896, 470, "GOLD"},  {5, 380, 634, "RED"},   {6, 896, 634, "RED"}};
  // The order matters, because both passes share one user and the unlock is not taken back.
  for (bool unlocked : {false, true}) {
    if (unlocked) user.UnlockAllCasualLevels();
    for (const auto& r : rows) {
      CasualTownButton b;
      ASSERT_TRUE(GetCasualTownButton(user, r.town, &b));
      const bool open = unlocked || r.town == 1;
      EXPECT_EQ(IsCasualTownOpen(user, r.town), open) << r.town;
      EXPECT_EQ(b.nId, (open ? 200 : 300) + r.town);
      EXPECT_EQ(b.x, r.x);
      EXPECT_EQ(b.y, r.y);
      EXPECT_EQ(std::string(b.sImageSet), std::string("ENDLESS_BUTTONS_PLAY") + r.colour + (open ? "" : "LOCKED"));
    }
  }
  CasualTownButton b;
  // The user has every town unlocked by now, so 0 and 7 are refused for being outside 1 to 6 and
  // not for being locked.
  EXPECT_FALSE(GetCasualTownButton(user, 0, &b));
  EXPECT_FALSE(GetCasualTownButton(user, 7, &b));
  EXPECT_FALSE(IsCasualTownOpen(user, 7));
}

// The first button sits 120 below the dialog top and the others follow every 43, so with a top of
// 100 the rows run from 220 to 392. Two control ids are shared among the five rows, which leaves
// the command as the value that tells them apart.
TEST(GameMenuButtons, FiveRowsUnderTheDialogTop) {
  DialogButtonPlace p[kMenuButtonCount];
  PlanMenuButtons(512, 100, p);
  const int commands[] = {42052, 44092, 45241, 42051, 42050}, ids[] = {1, 1, 1, 2, 2};
  for (int i = 0; i < kMenuButtonCount; ++i) {
    EXPECT_EQ(p[i].nCommand, commands[i]);
    EXPECT_EQ(p[i].nControlId, ids[i]);
    EXPECT_EQ(p[i].x, 512);
    EXPECT_EQ(p[i].y, 100 + 120 + 43 * i);
  }
  EXPECT_STREQ(p[3].sImageSet, "GAME_BUTTONS_INGAMEMENU_OPTIONS");
}

// In mode 0 a save adds 24100 and a highest level of 3 adds 24102, so without both the row is
// empty. Mode 1 has 24103 and 24104 in each case and puts 24100 in front when there is a save. Two
// buttons stand 150 apart and three stand 125 apart. Mode 0 is centred on 500, while mode 1 is
// centred on 496: (421 + 571) / 2 = 496.
TEST(ModeButtons, LayoutByModeSaveAndOpenLevel) {
  const struct {
    int mode;
    bool save;
    int highest;
    int count;
    int commands[3];
    int xs[3];
  } cases[] = {
      {0, false, 0, 0, {}, {}},
      {0, true, 0, 1, {24100}, {500}},
      {0, false, 3, 1, {24102}, {500}},
      {0, true, 3, 2, {24100, 24102}, {425, 575}},
      {1, false, 0, 2, {24103, 24104}, {421, 571}},
      {1, true, 0, 3, {24100, 24103, 24104}, {371, 496, 621}},
  };
  for (const auto& c : cases) {
    DialogButtonPlace p[kModeMaxButtons];
    ASSERT_EQ(PlanModeButtons(c.mode, c.save, c.highest, 500, 430, p), c.count) << c.mode << c.save << c.highest;
    // Just the first count entries are compared, since the rest of each row is zero filler.
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(p[i].nCommand, c.commands[i]);
      EXPECT_EQ(p[i].nControlId, c.commands[i]);
      EXPECT_EQ(p[i].x, c.xs[i]) << c.mode << " " << i;
      EXPECT_EQ(p[i].y, 430);
    }
  }
}

// With a save and no warning yet, 24102 and 24103 lead to 45163. Once warned, or with no save to
// lose, they lead to 42023 with 46 or 47 as argument. A choice without a follow-up, such as 24101,
// gives command 0.
TEST(ModeButtons, FollowUpWarnsOnceBeforeOverwritingASave) {
  const struct {
    int choice;
    bool save, warned;
    int command;
    LPARAM arg;
  } cases[] = {
      {24100, true, false, 43078, 0},   {24102, true, false, 45163, 0},  {24102, true, true, 42023, 46},
      {24102, false, false, 42023, 46}, {24103, true, false, 45163, 0},  {24103, true, true, 42023, 47},
      {24103, false, false, 42023, 47}, {24104, false, false, 45243, 0}, {24101, true, true, 0, 0},
  };
  for (const auto& c : cases) {
    const ModeFollowUp f = DecideModeFollowUp(c.choice, c.save, c.warned);
    EXPECT_EQ(f.nCommand, c.command) << c.choice << c.save << c.warned;
    EXPECT_EQ(f.nArg, c.arg) << c.choice;
  }
}

class CasualScreens : public DialogFixture {
 protected:
  CEndlessState* Map() { return CurrentAs<CEndlessState>(); }
};

TEST_F(CasualScreens, MapCommandsPostTheirFollowUps) {
  StartOn(STATE_ENDLESS);
  ASSERT_NE(Map(), nullptr);
  // Seven controls fit six towns and the menu button. On a new profile town 1 is open and has id
  // 201, while town 2 is locked and has id 302.
  EXPECT_EQ(CEndlessState::GetControls().GetCount(), 7);
  EXPECT_NE(CEndlessState::GetControls().Find(kCmdCasualMenu), nullptr);
  EXPECT_NE(CEndlessState::GetControls().Find(201), nullptr);
  EXPECT_NE(CEndlessState::GetControls().Find(302), nullptr);

  EXPECT_TRUE(Map()->OnCommand(0, 201, 0));
  EXPECT_EQ(GetCasualLevelToPlay(), 1);
  // Each reading has to leave the list empty, because the later checks again expect exactly one
  // command.
  auto cmds = Commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].first, 40005);
  // The town picked is the level the next new game starts with.
  EXPECT_TRUE(Map()->OnCommand(0, 203, 0));
  EXPECT_EQ(GetPlayGame().nStartLevel, 3);
  EXPECT_EQ(Commands().size(), 1u);

  // Esc does not leave the map directly. It posts 100, the menu button's path, and handling 100
  // then posts 40012.
  EXPECT_TRUE(Map()->OnKeyDown(VK_ESCAPE, 0));
  cmds = Commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].first, 100);
  EXPECT_TRUE(Map()->OnCommand(0, 100, 0));
  cmds = Commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].first, 40012);

  // Coming back from the score name dialog posts a command of its own, without any key or button.
  EXPECT_TRUE(Map()->OnResume(STATE_SCORENAME));
  cmds = Commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].first, 42070);
  EXPECT_FALSE(Map()->OnCommand(0, 555, 0));
}

// The map's hidden key opens the towns on the same press count as the globe's.
TEST_F(CasualScreens, UnlockKeyOpensTownsOnTheCountingPress) {
  StartOn(STATE_ENDLESS);
  ASSERT_NE(Map(), nullptr);
  CUser& user = GetUserList().GetCurrentUser();
  // Starts at 1, so this makes one press fewer than needed. Those presses are accepted but post
  // nothing and leave town 2 locked; the next press is the one that counts.
  for (int i = 1; i < kGlobeUnlockCount; ++i) EXPECT_TRUE(Map()->OnCommand(0, 45239, 0));
  EXPECT_TRUE(Commands().empty());
  EXPECT_FALSE(IsCasualTownOpen(user, 2));
  EXPECT_TRUE(Map()->OnCommand(0, 45239, 0));
  for (int t = 2; t <= 6; ++t) EXPECT_TRUE(IsCasualTownOpen(user, t)) << t;
  auto cmds = Commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].first, 42023);
  // The argument asks for the map again. The test makes that change itself below, and the map
  // entered anew has button 206, the open form of town 6.
  EXPECT_EQ(cmds[0].second, STATE_ENDLESS);
  // The count starts again at each visit.
  ASSERT_TRUE(GetGameStateMgr().SetState(STATE_ENDLESS, 0, 0, 0));
  EXPECT_EQ(CEndlessState::GetUnlockPresses(), 0);
  EXPECT_NE(CEndlessState::GetControls().Find(206), nullptr);
}

TEST_F(CasualScreens, LockedTownShowsItsMessage) {
  StartOn(STATE_ENDLESS);
  ASSERT_NE(Map(), nullptr);
  // 303 is the locked button of town 3, which a new profile has not opened.
  EXPECT_TRUE(Map()->OnCommand(0, 303, 0));
  EXPECT_TRUE(IsDialogPushed());
}

TEST_F(CasualScreens, MenuEscAndEnterResume) {
  StartOn(STATE_ENDLESS);
  // Both keys must act as the resume button: the key posts 42052, and the menu closes when that
  // command is handled. The pointer is fetched anew for each key because each round pushes a new
  // menu. On closing, 42053 carries the chosen command as its argument.
  for (int key : {VK_ESCAPE, VK_RETURN}) {
    ASSERT_TRUE(GetGameStateMgr().PushState(STATE_MENU, 0, 0, 0));
    auto* menu = CurrentAs<CMenuState>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->OnKeyDown(key, 0));
    auto cmds = Commands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].first, 42052);
    EXPECT_TRUE(menu->OnCommand(0, 42052, 0));
    EXPECT_EQ(Current(), STATE_ENDLESS);
    cmds = Commands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].first, 42053);
    EXPECT_EQ(cmds[0].second, 42052);
  }
}

TEST_F(CasualScreens, ModeLeavesWithEscWithoutResult) {
  StartOn(STATE_ENDLESS);
  ASSERT_TRUE(ShowModeDialog(true));
  // A second request is refused while the dialog is open.
  EXPECT_FALSE(ShowModeDialog(true));
  auto* mode = CurrentAs<CModeState>();
  ASSERT_NE(mode, nullptr);
  // A career player without a save: only Select Level (every profile has
  // level 1 as its highest open level).
  EXPECT_EQ(mode->GetGui().GetCount(), 1);
  EXPECT_NE(mode->GetGui().Find(kCmdModeSelectLevel), nullptr);
  EXPECT_FALSE(mode->OnKeyDown('A', 0));
  // Unlike the menu, this dialog closes within the key call and posts nothing, so the map sees no
  // choice.
  EXPECT_TRUE(mode->OnKeyDown(VK_ESCAPE, 0));
  EXPECT_EQ(Current(), STATE_ENDLESS);
  EXPECT_TRUE(Commands().empty());
}

}  // namespace

namespace {

std::string Text(const char* sKey) {
  char s[512];
  GetLocalString(sKey, s, sizeof s, "");
  return s;
}

// A locked town or mode tells the player what opens it, as the game decides.
TEST(LockedTexts, StateTheRuleTheGameApplies) {
  CMemoryRez rez;
  rez.AddTree(std::filesystem::path(TESS_SOURCE_DIR) / "assets" / "MAIN", "INFO");
  CQorInfo strings;
  void* pData = nullptr;
  int nSize = 0;
  ASSERT_TRUE(rez.Load("INFO/lang-english.qxf", &pData, &nSize));
  ASSERT_TRUE(strings.LoadFromBuffer(pData, nSize));
  CRezFileSource::FreeBuffer(pData);
  // The text functions now use these two local objects until the reset at the end. Everything
  // after this line is an EXPECT, which does not leave the test early, so the reset is reached.
  SetLocalTextSources(&strings, &rez);
  // An empty source: the city names compared below cannot come from a file in it.
  CMemoryRez none;
  for (int n = 2; n <= 6; ++n) {
    // Passing the town before opens a town (what the play screen records on a pass).
    CUser user;
    EXPECT_FALSE(IsCasualTownOpen(user, n));
    // For n = 2, town 1 is recorded as passed with 2 and town 2 gets 1. A new user in each round
    // keeps earlier openings from hiding a town that stays locked.
    user.SetCasualLevelStatus(n - 1, 2);
    user.SetCasualLevelStatus(n, 1);
    EXPECT_TRUE(IsCasualTownOpen(user, n));
    CLevelMgr before, town;
    before.SetFileSource(&none);
    town.SetFileSource(&none);
    before.Load(n - 1, 1);
    town.Load(n, 1);
    // The message has to name both the town to pass and the town it opens, with the names the
    // level manager gives.
    const std::string text = Text(("EndlessLocked" + std::to_string(n)).c_str());
    EXPECT_NE(text.find(before.GetCityName(false)), std::string::npos) << text;
    EXPECT_NE(text.find(town.GetCityName(false)), std::string::npos) << text;
  }
  // The casual mode opens with career level 4, that is once level 3 is passed.
  int nFirstOpen = 1;
  while (nFirstOpen < 40 && GetTitleCasualCommand(nFirstOpen) != kCmdTitlePlayCasual) ++nFirstOpen;
  EXPECT_NE(Text("QXS_ENDLESS_LOCKED_BODY").find("level " + std::to_string(nFirstOpen - 1)), std::string::npos);
  SetLocalTextSources(nullptr, nullptr);
}

}  // namespace
