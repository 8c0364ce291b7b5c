// The options, player list and player name dialogs over the started game.
#include <gtest/gtest.h>

#include "screens/dialogs/OptionsDialog.h"
#include "screens/dialogs/UserDialogs.h"
#include "shell/dialogs/DialogControls.h"
#include "shell/users/UserList.h"
#include "tests/screens/game_fixture.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"

namespace {

using Answers = std::vector<std::pair<int, LPARAM>>;

// Drives the options, player list and player name dialogs as states of the started game and checks
// what they change and what they post. A test brings the game to the title, opens a dialog through
// its Show function, and feeds it commands, keys or characters. It then reads the current state,
// the options or the user list, and the posted answers as pairs of command and LPARAM. Reading the
// posted commands also empties them, so each check sees just what came since the last read.
class Dialogs : public GameFixture {
 protected:
  CQorGuiControl* Control(int nId) {
    // The cast yields null when the current state is not built on the message box state, so a
    // closed dialog and an unknown id both come back as null.
    auto* dialog = dynamic_cast<CMessageBoxState*>(GetGameStateMgr().GetCurrentState());
    return dialog ? dialog->GetGui().Find(nId) : nullptr;
  }
  // The answers a dialog posted, without the commands it sent itself.
  Answers AnswersOf(int nAnswer) {
    Answers out;
    // 40009 is kept whichever answer is asked for, because accepting a full-screen change posts it
    // ahead of the closing answer and the tests check that order. Anything else read here is
    // dropped for good.
    for (const auto& c : Commands())
      if (c.first == nAnswer || c.first == 40009) out.push_back(c);
    return out;
  }
};

// ---- Options ----

TEST_F(Dialogs, OptionsOpensOnceWithItsControls) {
  StartOnTitle();
  // The first dialog has to stay open for the next call to be refused; a Show function reports
  // this by returning false.
  ASSERT_TRUE(ShowOptionsDialog(true));
  EXPECT_FALSE(ShowOptionsDialog(true)) << "a dialog is already open";
  auto* options = CurrentAs<COptionsState>();
  ASSERT_NE(options, nullptr);
  ASSERT_NE(options->GetFullScreenBox(), nullptr);
  ASSERT_NE(options->GetWorldRecordsBox(), nullptr);
  ASSERT_NE(Control(99), nullptr) << "clear-records button";
  ASSERT_NE(options->GetEffectsSlider(), nullptr);
  ASSERT_NE(options->GetMusicSlider(), nullptr);
  // The full-screen box answers over its caption as well.
  const RECT box = options->GetFullScreenBox()->GetRect();
  // The box's rectangle reaches 100 px to the right for the caption, while its centre stays on the
  // picture. With left 0 and right 180 the picture spans 0 to 80, so the centre is 40 and the
  // distance to the right edge is 100 + 40 = 140.
  EXPECT_EQ(box.right - options->GetFullScreenBox()->GetCenterX(), 100 + (box.right - 100 - box.left) / 2);
  EXPECT_EQ(options->GetFullScreenBox()->GetCenterY(), options->GetDialogTop() + 113);
  EXPECT_EQ(options->GetMusicSlider()->GetKnobY(), options->GetDialogTop() + 363);
  Run(100);
  Shot("options.png");
}

TEST_F(Dialogs, OptionsVolumesAreHeardAtOnceAndCancelPutsThemBack) {
  StartOnTitle();
  GameOptions& opt = GetGameMgr().GetOptions();
  ASSERT_TRUE(ShowOptionsDialog(true));
  auto* options = CurrentAs<COptionsState>();
  // Each knob move ticks and the release plays the test sound.
  auto playing = [](const char* sName) {
    // Counts the voices of one sound that are playing now. A name that is not found, or has no
    // sound loaded, also counts as 0, so it takes a later count of 1 to show that the name is
    // right.
    CSoundItem* item = GetGameSoundMgr()->FindSound(sName);
    int n = 0;
    if (item && item->GetSound())
      for (CDSndVoice* v : item->GetSound()->GetVoices()) n += v->IsPlaying();
    return n;
  };
  // Both sounds must be silent first, or the counts of 1 below could come from something played
  // earlier.
  ASSERT_EQ(playing("GAME_TICK"), 0);
  ASSERT_EQ(playing("GAME_CHEAT"), 0);
  // SetValue moves the slider only; the dialog takes the value up when the change command arrives,
  // so the two go together here.
  options->GetEffectsSlider()->SetValue(40);
  EXPECT_TRUE(options->OnCommand(0, kCmdEffectsChange, 0));
  // The live volume follows the knob before the dialog is accepted, which is why cancelling has
  // something to restore.
  EXPECT_EQ(g_nSoundVolume, 40);
  EXPECT_EQ(playing("GAME_TICK"), 1);
  EXPECT_EQ(playing("GAME_CHEAT"), 0);
  EXPECT_TRUE(options->OnCommand(0, kCmdEffectsEnd, 0));
  EXPECT_EQ(playing("GAME_CHEAT"), 1);
  options->GetMusicSlider()->SetValue(30);
  EXPECT_TRUE(options->OnCommand(0, kCmdMusicChange, 0));
  EXPECT_EQ(options->GetMusicVolume(), 30);
  EXPECT_FALSE(options->OnCommand(0, 12345, 0)) << "not the dialog's";
  // Cancelling has to bring the live volume back from 40 to 100 as well as leave the stored
  // options at 100.
  EXPECT_TRUE(options->OnCommand(0, kCmdOptionsCancel, 0));
  EXPECT_EQ(Current(), STATE_TITLE);
  EXPECT_EQ(g_nSoundVolume, 100);
  EXPECT_EQ(opt.nEffectsVolume, 100);
  EXPECT_EQ(opt.nMusicVolume, 100);
  EXPECT_EQ(AnswersOf(kCmdOptionsClosed), (Answers{{kCmdOptionsClosed, kCmdOptionsCancel}}));
}

TEST_F(Dialogs, OptionsOkAppliesOnlyWhatChanged) {
  StartOnTitle();
  GameOptions& opt = GetGameMgr().GetOptions();
  // The cases run in order on the same options, so each starts from what the one before it left.
  // The volume accepted in the second case is why 55 is expected in all the later ones, even the
  // cancelled one.
  const struct {
    const char* what;
    std::vector<int> commands;
    int closeWith;
    int effects;
    bool worldRecordsOff;
    Answers answers;
  } cases[] = {
      {"nothing", {}, kCmdOptionsOk, 100, false, {{kCmdOptionsClosed, kCmdOptionsOk}}},
      {"volume", {kCmdEffectsChange}, kCmdOptionsOk, 55, false, {{kCmdOptionsClosed, kCmdOptionsOk}}},
      {"full screen", {kCmdFullScreenOff}, kCmdOptionsOk, 55, false, {{40009, 0}, {kCmdOptionsClosed, kCmdOptionsOk}}},
      {"full screen, cancelled",
       {kCmdFullScreenOff},
       kCmdOptionsCancel,
       55,
       false,
       {{kCmdOptionsClosed, kCmdOptionsCancel}}},
      {"records", {kCmdWorldRecordsOn}, kCmdOptionsOk, 55, true, {{kCmdOptionsClosed, kCmdOptionsOk}}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ShowOptionsDialog(false)) << c.what;
    auto* options = CurrentAs<COptionsState>();
    // The slider is set to 55 in every case, but without a change command it does not count: the
    // first case closes with OK and the stored volume stays 100.
    options->GetEffectsSlider()->SetValue(55);
    for (int cmd : c.commands) options->OnCommand(0, cmd, 0);
    options->OnCommand(0, c.closeWith, 0);
    EXPECT_EQ(opt.nEffectsVolume, c.effects) << c.what;
    EXPECT_EQ(opt.bDisableWorldRecords, c.worldRecordsOff) << c.what;
    // The order of the answers matters too: a full-screen change is posted before the closing
    // answer, and a cancelled one is not posted at all.
    EXPECT_EQ(AnswersOf(kCmdOptionsClosed), c.answers) << c.what;
  }
}

TEST_F(Dialogs, OptionsWithoutWorldRecordsKeepsTheSetting) {
  // Written before the game starts, because the dialog opened later is expected to leave out its
  // world-records box on account of it.
  WriteBuild("FORCE_DISABLE_INTERNET_HIGH_SCORES=true\n");
  StartOnTitle();
  GetGameMgr().GetOptions().bDisableWorldRecords = false;
  ASSERT_TRUE(ShowOptionsDialog(true));
  auto* options = CurrentAs<COptionsState>();
  EXPECT_EQ(options->GetWorldRecordsBox(), nullptr);
  // The command is sent although there is no box for it. With the box present, this command and OK
  // turn the option on, so a false value afterwards shows that OK left the setting alone.
  options->OnCommand(0, kCmdWorldRecordsOn, 0);
  options->OnCommand(0, kCmdOptionsOk, 0);
  EXPECT_FALSE(GetGameMgr().GetOptions().bDisableWorldRecords);
}

TEST_F(Dialogs, OptionsKeysAndClearRecords) {
  StartOnTitle();
  ASSERT_TRUE(ShowOptionsDialog(true));
  GetGameMgr().OnKeyDown(VK_ESCAPE, 0);
  // Keys may post their answer instead of acting at once, so frames run before the state is read.
  Run(50);
  EXPECT_EQ(Current(), STATE_TITLE) << "Esc cancels";
  ASSERT_TRUE(ShowOptionsDialog(true));
  CurrentAs<COptionsState>()->OnCommand(0, kCmdClearRecords, 0);
  EXPECT_EQ(MessageBoxParams.nClickedCommand, kCmdClearRecords);
  Run(50);
  // The game manager asks before clearing.
  EXPECT_EQ(Current(), STATE_MESSAGEBOX);
}

// ---- Player list ----

class UserDialogs : public Dialogs {
 protected:
  // Fills the list afresh and makes the first name the current player. The current user is an
  // object of its own, filled by copying from the list, so the list needs at least one name. A
  // failed ASSERT leaves only this helper, not the calling test.
  void MakeUsers(std::initializer_list<const char*> names) {
    CUserList& users = GetUserList();
    users.Init();
    for (const char* n : names) ASSERT_TRUE(users.AddUser(n, false));
    users.GetCurrentUser().CopyFrom(*users.GetUser(0));
  }
  std::string CurrentName() { return GetUserList().GetCurrentUser().m_sName; }
};

TEST_F(UserDialogs, ListShowsOneRowPerProfile) {
  StartOnTitle();
  MakeUsers({"Ann", "Bob", "Cy", "Dee", "Eve"});
  ASSERT_TRUE(ShowUserListDialog(true));
  ASSERT_FALSE(ShowUserNameDialog(true));
  auto* list = CurrentAs<CUserListState>();
  ASSERT_NE(list, nullptr);
  for (int id : {kCmdUserNew, kCmdUserDelete, kCmdUserAccept}) EXPECT_NE(Control(id), nullptr) << id;
  for (int r = 0; r < 5; ++r) ASSERT_NE(Control(kCmdUserRowFirst + r), nullptr) << r;
  EXPECT_EQ(Control(kCmdUserRowLast), nullptr);
  const int top = list->GetDialogTop();
  // The rectangle's bottom edge is part of the row, hence the + 1: a row from 10 to 41 is 32 px
  // high.
  const int h = Control(kCmdUserRowFirst + 1)->GetRect().bottom - Control(kCmdUserRowFirst + 1)->GetRect().top + 1;
  EXPECT_EQ(Control(kCmdUserRowFirst)->GetCenterY(), top + 190);
  // Middle rows sit at r * h + 191 below the dialog's top, the first at 190, and the last at 191 -
  // 7 = 184 plus its four row heights.
  EXPECT_EQ(Control(kCmdUserRowFirst + 2)->GetCenterY(), top + 2 * h + 191);
  EXPECT_EQ(Control(kCmdUserRowFirst + 4)->GetCenterY(), top + 4 * h + 184) << "the last row sits 7 px higher";
  EXPECT_EQ(CUserListState::BarSetName(0, true), "USERLIST_BARS_WHITE_TOP");
  EXPECT_EQ(CUserListState::BarSetName(2, false), "USERLIST_BARS_ORANGE_MID");
  EXPECT_EQ(CUserListState::BarSetName(4, false), "USERLIST_BARS_ORANGE_BOT");
  Run(100);
  Shot("userlist.png");
}

TEST_F(UserDialogs, SlowClicksSelectQuickOnesAccept) {
  StartOnTitle();
  MakeUsers({"Ann", "Bob", "Cy"});
  ASSERT_TRUE(ShowUserListDialog(true));
  auto* list = CurrentAs<CUserListState>();
  list->OnCommand(0, kCmdUserRowFirst + 1, 0);
  EXPECT_EQ(CurrentName(), "Bob");
  EXPECT_GT(Control(kCmdUserAccept)->GetBlinkTime(), 0) << "the first choice makes Accept blink";
  EXPECT_TRUE(Commands().empty());
  // The virtual clock is moved by hand, so no real time passes. A gap of 400 ms makes the next
  // click a new selection, while the 200 ms further down makes it a double click, even though it
  // lands on another row.
  qwin::AdvanceVirtualClock(400);
  list->OnCommand(0, kCmdUserRowFirst + 2, 0);
  EXPECT_EQ(CurrentName(), "Cy");
  EXPECT_TRUE(Commands().empty());
  qwin::AdvanceVirtualClock(200);
  list->OnCommand(0, kCmdUserRowFirst, 0);
  EXPECT_EQ(CurrentName(), "Cy") << "the second click of a double click only accepts";
  EXPECT_EQ(Commands(), (Answers{{kCmdOk, 0}}));
  list->OnCommand(0, kCmdUserRowFirst + 4, 0);  // no such profile
  // Bob and Cy are the two selections. Neither the accepting click nor the click on an empty row
  // adds to the count.
  EXPECT_EQ(list->GetSelectionCount(), 2);
}

TEST_F(UserDialogs, ListClosesWithItsAnswer) {
  StartOnTitle();
  MakeUsers({"Ann", "Bob"});
  // Each command closes the list, so it is opened anew every time, and the answer carries the
  // closing command as its LPARAM.
  for (int cmd : std::initializer_list<int>{kCmdUserAccept, kCmdUserDelete, kCmdUserNew, kCmdOk, kCmdCancel}) {
    ASSERT_TRUE(ShowUserListDialog(true)) << cmd;
    EXPECT_TRUE(CurrentAs<CUserListState>()->OnCommand(0, cmd, 0));
    EXPECT_EQ(Current(), STATE_TITLE);
    EXPECT_EQ(AnswersOf(kCmdUserListClosed), (Answers{{kCmdUserListClosed, cmd}})) << cmd;
  }
  // Keys: Enter and Esc only, with the dialog's own answer.
  ASSERT_TRUE(ShowUserListDialog(true));
  EXPECT_FALSE(GetGameMgr().OnKeyDown(VK_SPACE, 0));
  EXPECT_TRUE(GetGameMgr().OnKeyDown(VK_RETURN, 0));
  // Enter only posts the answer; the dialog closes when that message is handed on.
  DispatchOne();
  EXPECT_EQ(Current(), STATE_TITLE);
  EXPECT_EQ(AnswersOf(kCmdUserListClosed), (Answers{{kCmdUserListClosed, kCmdOk}}));
}

// ---- Player name ----

TEST_F(UserDialogs, NameFieldTakesPrintableCharactersUpTo25) {
  StartOnTitle();
  ASSERT_TRUE(ShowUserNameDialog(true));
  auto* dialog = CurrentAs<CUserNameState>();
  ASSERT_NE(dialog, nullptr);
  // The tab is dropped without ending the input, so the b after it still joins the text.
  for (char ch : std::string("Bo\tb")) GetGameMgr().OnChar(WPARAM(ch), 0);
  EXPECT_STREQ(dialog->GetField().GetText(), "Bob");
  GetGameMgr().OnChar(8, 0);
  EXPECT_STREQ(dialog->GetField().GetText(), "Bo");
  GetGameMgr().OnChar(WPARAM(0xE9), 0);
  EXPECT_STREQ(dialog->GetField().GetText(), "Bo") << "only blank to ~";
  // Two characters are already in the field, so 23 of the 30 are taken and the last 7 are ignored.
  for (int i = 0; i < 30; ++i) GetGameMgr().OnChar('x', 0);
  EXPECT_EQ(dialog->GetField().GetLength(), 25);
  Run(300);
  Shot("username.png");
}

TEST_F(UserDialogs, NameChoosesOrCreatesAProfile) {
  StartOnTitle();
  MakeUsers({"Ann", "Bob"});
  // The cases share one user list and build on each other. "bOB" finds Bob whatever the case of
  // the letters and makes him current, and an empty name accepted next keeps him. Zed is cancelled
  // first, leaving two profiles, and only then accepted, which makes three.
  const struct {
    const char* typed;
    int closeWith;
    int count;
    const char* current;
    LPARAM answer;
  } cases[] = {{"bOB", kCmdOk, 2, "Bob", kCmdUserNameChosen},
               {"", kCmdOk, 2, "Bob", kCmdUserNameChosen},
               {"Zed", kCmdCancel, 2, "Bob", kCmdCancel},
               {"Zed", kCmdOk, 3, "Zed", kCmdUserNameChosen}};
  for (const auto& c : cases) {
    ASSERT_TRUE(ShowUserNameDialog(true)) << c.typed;
    for (const char* p = c.typed; *p; ++p) GetGameMgr().OnChar(WPARAM(*p), 0);
    CurrentAs<CUserNameState>()->OnCommand(0, c.closeWith, 0);
    EXPECT_EQ(Current(), STATE_TITLE) << c.typed;
    EXPECT_EQ(GetUserList().GetCount(), c.count) << c.typed;
    EXPECT_EQ(CurrentName(), c.current) << c.typed;
    EXPECT_EQ(AnswersOf(kCmdUserNameClosed), (Answers{{kCmdUserNameClosed, c.answer}})) << c.typed;
  }
}

}  // namespace
