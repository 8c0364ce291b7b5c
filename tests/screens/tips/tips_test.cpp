// The how-to-play book, the popup tip dialog and hints, and the popup tip
// sign over a stand-in play screen.
#include <gtest/gtest.h>

#include <optional>

#include "gameplay/signs/PopupTipSign.h"
#include "screens/tips/HowToPlay.h"
#include "screens/tips/PopupTips.h"
#include "shell/dialogs/DialogControls.h"
#include "shell/logics/GenericLogics.h"
#include "shell/users/UserList.h"
#include "tests/screens/connection/dialog_fixture.h"
#include "tests/support/Guards.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace {

using Answers = std::vector<std::pair<int, LPARAM>>;

// A play screen that only draws its frame; its level runs while the logic
// values say sub-state 2.
class StandInPlay : public CGameState {};

class Tips : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    RegisterStateMaker(STATE_PLAY, [] { return static_cast<CGameState*>(new StandInPlay()); });
    GetLogicValues().nPlaySubState = 2;
    GetLogicValues().dwInputFlags = 0;
    // The play screen installs its own; the one found goes back after.
    signGuiGuard.emplace(GetPopupTipSignGui, SetPopupTipSignGui, nullptr);
  }
  void TearDown() override {
    // The former button list goes back before the base fixture takes the game down. The logic
    // values are shared and return to zero for the next test.
    signGuiGuard.reset();
    GetLogicValues().nPlaySubState = 0;
    GetLogicValues().dwInputFlags = 0;
    DialogFixture::TearDown();
  }
  // Null when the current screen is no message box or has no such control, so tests check the
  // result before they use it.
  CQorGuiControl* Control(int nId) {
    auto* dialog = dynamic_cast<CMessageBoxState*>(GetGameStateMgr().GetCurrentState());
    return dialog ? dialog->GetGui().Find(nId) : nullptr;
  }
  // Looked up anew at each call, since the sprite is deleted after its fade and a kept pointer
  // would dangle.
  static CSprite* Sign() { return GetZuvEngine().GetSpriteMgr()->FindSprite(kPopupTipSignId); }
  static int* TipCounters() { return GetUserList().GetCurrentUser().m_nTip; }
  // Optional because it has to begin in SetUp and end in TearDown, not with the fixture object.
  std::optional<HostGuard<CQorGuiMgr>> signGuiGuard;
};

TEST(TipTables, PageFramesDirectionsAndAnchorMoves) {
  // Page 9 shows frame 14, which moves pages 10 to 14 down to frames 9 to 13. Pages 0 and 15 lie
  // outside the book and give frame 0.
  const int frames[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 9, 10, 11, 12, 13, 0};
  for (int p = 0; p <= 15; ++p) EXPECT_EQ(GetGameplayPageFrame(p), frames[p]) << p;

  // Directions are laid out like a number pad, with 7 at the top left and 3 at the bottom right.
  // Heights from 201 to 399 give 4 or 6, split between x 400 and 401; from 400 down the corners
  // start at x 299 and 500. No anchor here gives 5, the centre.
  const struct {
    int x, y, dir;
  } dirs[] = {{400, 300, 4}, {401, 300, 6}, {100, 399, 4}, {700, 201, 6}, {400, 400, 2}, {299, 400, 1},
              {499, 400, 2}, {500, 400, 3}, {501, 400, 3}, {400, 200, 8}, {100, 100, 7}, {900, 100, 9}};
  for (const auto& d : dirs) EXPECT_EQ(ChoosePopupTipDirection(d.x, d.y), d.dir) << d.x << "," << d.y;

  // With distances of 10, a straight direction moves the anchor by the full 10 and a diagonal one
  // by 6 on each axis. Direction 5 leaves it in place.
  const struct {
    int dir, x, y;
  } moves[] = {{1, 106, 94}, {2, 100, 90},  {3, 94, 94},   {4, 110, 100}, {5, 100, 100},
               {6, 90, 100}, {7, 106, 106}, {8, 100, 110}, {9, 94, 106}};
  for (const auto& m : moves) {
    // Set again for each row, because the function changes both in place.
    int x = 100, y = 100;
    MovePopupTipAnchor(m.dir, 10, 10, x, y);
    EXPECT_EQ(x, m.x) << m.dir;
    EXPECT_EQ(y, m.y) << m.dir;
  }
  // Unlike the anchor, the frame takes the full distances on a diagonal: 20 and 10 stay 20 and 10,
  // with only the signs chosen by the direction.
  int ox = 0, oy = 0;
  PopupTipFrameOffset(1, 20, 10, ox, oy);
  EXPECT_EQ(ox, 20);
  EXPECT_EQ(oy, -10);
  PopupTipFrameOffset(9, 20, 10, ox, oy);
  EXPECT_EQ(ox, -20);
  EXPECT_EQ(oy, 10);
}

TEST_F(Tips, HowToPlayTurnsPagesWithinTheBook) {
  StartOn(STATE_TITLE);
  ASSERT_TRUE(ShowGameplayDialog(true));
  auto* book = CurrentAs<CGameplayState>();
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(GetGameplayPage(), 1);
  ASSERT_NE(Control(kGameplayPreviousId), nullptr);
  ASSERT_NE(Control(kGameplayNextId), nullptr);
  ASSERT_NE(Control(kGameplayResumeId), nullptr);
  EXPECT_TRUE(Control(kGameplayPreviousId)->HasFlags(QORGUI_DISABLED));
  EXPECT_FALSE(Control(kGameplayNextId)->HasFlags(QORGUI_DISABLED));
  EXPECT_EQ(Control(kGameplayNextId)->GetCenterX() - Control(kGameplayResumeId)->GetCenterX(), 155);
  Run(100);
  Shot("howtoplay-1.png");
  // A click on the disabled button sends nothing.
  CQorGuiControl* prev = Control(kGameplayPreviousId);
  // Button down and up at the same point make a whole click, so the silence comes from the
  // disabled state and not from half a click.
  book->OnLButtonDown(MK_LBUTTON, prev->GetCenterX(), prev->GetCenterY());
  book->OnLButtonUp(0, prev->GetCenterX(), prev->GetCenterY());
  EXPECT_TRUE(Commands().empty());
  // Sent past the disabled button. The handler takes the command but keeps the page at 1 by
  // itself.
  EXPECT_TRUE(book->OnCommand(0, kCmdGameplayPrevious, 0)) << "bad click";
  EXPECT_EQ(GetGameplayPage(), 1);
  // Thirteen of the twenty steps turn a page, from 1 to 14; the rest must be held at the last one.
  for (int i = 0; i < 20; ++i) book->OnCommand(0, kCmdGameplayNext, 0);
  EXPECT_EQ(GetGameplayPage(), kGameplayPageCount);
  EXPECT_TRUE(Control(kGameplayNextId)->HasFlags(QORGUI_DISABLED));
  EXPECT_FALSE(Control(kGameplayPreviousId)->HasFlags(QORGUI_DISABLED));
  Shot("howtoplay-14.png");
  book->OnCommand(0, kCmdGameplayPrevious, 0);
  EXPECT_EQ(GetGameplayPage(), 13);
  // The key closes the book by a posted message, so the title returns only after Dispatch. That
  // also lets the game manager take the closing command, and none is left to find below.
  EXPECT_TRUE(book->OnKeyDown(VK_SPACE, 0));
  Dispatch();
  EXPECT_EQ(Current(), STATE_TITLE);
  Answers answers;
  for (const auto& c : Commands())
    if (c.first == kCmdGameplayClosed) answers.push_back(c);
  EXPECT_TRUE(answers.empty()) << "the game manager took it";
}

TEST_F(Tips, HowToPlayAnswersWithTheClosingCommand) {
  StartOn(STATE_TITLE);
  ASSERT_TRUE(ShowGameplayDialog(false));
  // The handler is called directly and nothing is dispatched afterwards, so the closing command is
  // still in the queue. Its second value tells which button closed the book.
  CurrentAs<CGameplayState>()->OnCommand(0, kCmdGameplayCancel, 0);
  EXPECT_EQ(Current(), STATE_TITLE);
  EXPECT_EQ(Commands(), (Answers{{kCmdGameplayClosed, kCmdGameplayCancel}}));
}

TEST_F(Tips, PopupTipOpensBesideItsAnchorAndClosesByClickLater) {
  StartOn(STATE_TITLE);
  ASSERT_TRUE(ShowPopupTip("QXS_PT_TITLE_HOW_TO_PLAY", "QXS_PT_BODY_HOW_TO_PLAY", 400, 300, 99, 0, 0, true));
  EXPECT_EQ(GetPopupTipParams().nDirection, 4) << "never centred unless asked";
  auto* tip = CurrentAs<CPopupTipState>();
  ASSERT_NE(tip, nullptr);
  // The anchor at the tip's left edge, centred in height.
  EXPECT_EQ(tip->GetDialogLeft(), 512);
  // The anchor 400, 300 appears at 512, 384 on the screen, moved by 112 and 84.
  EXPECT_EQ(tip->GetDialogTop() + tip->GetDialogHeight() / 2, 384);
  ASSERT_NE(Control(kCmdPopupTipResume), nullptr);
  ASSERT_NE(Control(kCmdPopupTipDisableTips), nullptr);
  Run(100);
  Shot("popuptip.png");
  // A point outside the buttons will do, since a release anywhere closes the tip once it has been
  // open long enough.
  tip->OnLButtonUp(0, 5, 5);
  Dispatch();
  EXPECT_EQ(Current(), STATE_POPUPTIP) << "too early";
  // Moves the clock past the waiting time without any real waiting.
  qwin::AdvanceVirtualClock(1500);
  tip->OnLButtonUp(0, 5, 5);
  Dispatch();
  EXPECT_EQ(Current(), STATE_TITLE);
  EXPECT_TRUE(Commands().empty()) << "no answer";

  // Cleared first, so that the flag found set at the end comes from the button.
  GetUserList().GetCurrentUser().m_bDisableTips = false;
  ASSERT_TRUE(ShowPopupTip("QXS_PT_TITLE_HOW_TO_PLAY", "QXS_PT_BODY_HOW_TO_PLAY", 100, 100, 99, 0, 0, false));
  CurrentAs<CPopupTipState>()->OnCommand(0, kCmdPopupTipDisableTips, 0);
  EXPECT_EQ(Current(), STATE_TITLE);
  EXPECT_TRUE(GetUserList().GetCurrentUser().m_bDisableTips);
}

TEST_F(Tips, PopupTipDialogOnlyForTheHowToPlayTip) {
  StartOn(STATE_TITLE);
  int* tips = TipCounters();
  for (int i = 0; i < CUser::kNumTips; ++i) tips[i] = 0;
  EXPECT_FALSE(ShowPopupTipDialog(0, 300, 300));
  EXPECT_FALSE(ShowPopupTipDialog(2, 300, 300)) << "no texts";
  // A refused tip does not count as seen.
  EXPECT_EQ(tips[2], 0);
  ASSERT_TRUE(ShowPopupTipDialog(1, 300, 300));
  // This way of opening asks for the centre, whatever the anchor; ShowPopupTip above chose a side
  // for itself.
  EXPECT_EQ(GetPopupTipParams().nDirection, 5);
  EXPECT_EQ(tips[1], 1);
  EXPECT_FALSE(ShowPopupTipDialog(1, 300, 300)) << "a dialog is open";
  CurrentAs<CPopupTipState>()->OnCommand(0, kCmdPopupTipResume, 0);
  EXPECT_EQ(Current(), STATE_TITLE);
  // Not while the left button is held.
  qwin::InjectMouseButton(0, true, 10, 10);
  EXPECT_FALSE(ShowPopupTipDialog(1, 300, 300));
  qwin::InjectMouseButton(0, false, 10, 10);
  // Lets the injected release be taken in, so the button no longer counts as held.
  Dispatch();
  Commands();
  // The tip opens a second time although its counter is already 1, so the counter alone does not
  // hold it back.
  EXPECT_TRUE(ShowPopupTipDialog(1, 300, 300));
}

TEST_F(Tips, OnlyTipsZeroToTwentyOneAreRecorded) {
  StartOn(STATE_TITLE);
  int* tips = TipCounters();
  for (int i = 0; i < CUser::kNumTips; ++i) tips[i] = 0;
  tips[4] = 7;
  for (int t : {-1, 0, 4, 21, 22, 1000}) RecordPopupTip(t);
  EXPECT_EQ(tips[0], 1);
  EXPECT_EQ(tips[4], 7) << "a counter already raised stays";
  EXPECT_EQ(tips[21], 1);
  // The sum over all counters shows that no other one moved: 1 for tip 0, the 7 left in tip 4 and
  // 1 for tip 21 make 9. The numbers -1, 22 and 1000 add nothing.
  int sum = 0;
  for (int i = 0; i < CUser::kNumTips; ++i) sum += tips[i];
  EXPECT_EQ(sum, 9);
}

TEST_F(Tips, HintsAndSignsNeedTheRunningLevel) {
  StartOn(STATE_TITLE);
  EXPECT_FALSE(ShowPopupTipSign(3));
  EXPECT_FALSE(ShowPopupHint(3, 100, 100, 2));
  ASSERT_TRUE(GetGameStateMgr().SetState(STATE_PLAY, 0, 0, 0));
  Run(50);
  // The play screen is up but its level is not running, which is refused just as the title was.
  GetLogicValues().nPlaySubState = 1;
  EXPECT_FALSE(ShowPopupTipSign(3));
  EXPECT_FALSE(ShowPopupTipDialog(1, 300, 300)) << "the play screen is not running";
  GetLogicValues().nPlaySubState = 2;
  int* tips = TipCounters();
  tips[3] = 0;
  ASSERT_TRUE(ShowPopupTipSign(3));
  EXPECT_EQ(tips[3], 1);
  // The sign for tip 3 is still standing.
  EXPECT_FALSE(ShowPopupTipSign(4)) << "one sign at a time";
  EXPECT_FALSE(ShowPopupTipSign(99)) << "";
}

TEST_F(Tips, HintsSitBesideTheirAnchor) {
  StartOn(STATE_PLAY);
  int* tips = TipCounters();
  tips[5] = 0;
  ASSERT_TRUE(ShowPopupHint(5, 300, 300, 2));
  CSprite* hint = GetZuvEngine().GetSpriteMgr()->FindSprite(kPopupHintId);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->m_nX, 300);
  // Direction 2 keeps the anchor's x and moves the hint 32 down.
  EXPECT_EQ(hint->m_nY, 300 + 32) << "below the anchor by the hot spot";
  EXPECT_EQ(tips[5], 1);
  EXPECT_FALSE(ShowPopupHint(40, 300, 300, 2)) << "no picture";
  ASSERT_TRUE(ShowPopupHint(6, 300, 300, 7));
  Run(300);
  Shot("popuphint.png");
}

TEST_F(Tips, SignSlidesInWaitsAndFadesOutWithTheArrows) {
  StartOn(STATE_TITLE);
  ASSERT_TRUE(GetGameStateMgr().SetState(STATE_PLAY, 0, 0, 0));
  Run(50);
  // Takes the part of the play screen's button list. It is declared before its guard, so the guard
  // puts the old list back while this one still exists.
  CQorGuiMgr gui;
  gui.Init(Wnd(), nullptr);
  const HostGuard<CQorGuiMgr> signGui(GetPopupTipSignGui, SetPopupTipSignGui, &gui);
  ASSERT_TRUE(ShowPopupTipSign(5));
  // Made by hand to see that an arrow goes away together with the sign.
  CSprite* arrow =
      GetZuvEngine().GetSpriteMgr()->CreateSpriteByLogicName(kPopupTipArrowId, 500, 500, 2300, "PopupTipArrowLogic", 0);
  ASSERT_NE(arrow, nullptr);
  Frames(200);
  ASSERT_NE(Sign(), nullptr);
  // At 87 after 200 ms and at 287 by 1100 ms, so the sign comes down by 200. It gets its buttons
  // only when it has stopped, so none can be clicked while moving.
  EXPECT_EQ(Sign()->m_nY, 87);
  EXPECT_EQ(gui.GetCount(), 0);
  Frames(900);
  EXPECT_EQ(Sign()->m_nY, 287);
  EXPECT_EQ(gui.GetCount(), 2) << "buttons after the slide";
  ASSERT_NE(gui.Find(kPopupTipSignOkId), nullptr);
  Run(100);
  Shot("popupsign.png");
  // A click within 650 ms of stopping is ignored.
  GetLogicValues().dwInputFlags = LOGIC_INPUT_LBUTTON;
  // The button flag stays set through both waits. The first is still inside the 650 ms and changes
  // nothing; the second passes them, and the same held button closes the sign.
  Frames(100);
  EXPECT_EQ(Sign()->m_Logic.m_nState, POPUPSIGN_WAIT);
  Frames(600);
  GetLogicValues().dwInputFlags = 0;
  EXPECT_EQ(gui.GetCount(), 0) << "closing removes the buttons";
  EXPECT_NE(arrow->m_Logic.m_nState, 0);
  // The arrow's sprite is deleted in this time, so from here on it is asked for by id and no
  // longer through the pointer.
  Frames(700);
  EXPECT_EQ(Sign(), nullptr);
  EXPECT_FALSE(SpriteExists(kPopupTipArrowId)) << "the arrows faded out too";
  EXPECT_NE(GetLastPopupTipTime(), 0u);
}

TEST_F(Tips, LeavingTheRunningLevelClosesTheSign) {
  StartOn(STATE_TITLE);
  ASSERT_TRUE(GetGameStateMgr().SetState(STATE_PLAY, 0, 0, 0));
  Run(50);
  ASSERT_TRUE(ShowPopupTipSign(6));
  // Long enough for the slide to end. The fixture has installed no button list in this test.
  Frames(1800);
  ASSERT_NE(Sign(), nullptr);
  EXPECT_EQ(Sign()->m_Logic.m_nState, POPUPSIGN_WAIT) << "no buttons without a play list, still waiting";
  GetLogicValues().nPlaySubState = 3;
  // Two frames of 16 ms are enough for the sign to notice the new sub-state.
  Frames(32);
  EXPECT_EQ(Sign()->m_Logic.m_nState, POPUPSIGN_FADE_OUT);
  Frames(700);
  EXPECT_EQ(Sign(), nullptr);
  // Space held closes a waiting sign.
  GetLogicValues().nPlaySubState = 2;
  ASSERT_TRUE(ShowPopupTipSign(8));
  Frames(1800);
  ASSERT_EQ(Sign()->m_Logic.m_nState, POPUPSIGN_WAIT);
  // The key is held down, not just pressed, and is released again below so that it does not close
  // the next sign.
  qwin::InjectKey(VK_SPACE, true);
  Frames(32);
  EXPECT_EQ(Sign()->m_Logic.m_nState, POPUPSIGN_FADE_OUT);
  qwin::InjectKey(VK_SPACE, false);
  Dispatch();
  // Lets the sign go completely, because a new one is refused while it stands.
  Frames(700);
  // ClosePopupTipSign on a new sign starts its fade.
  GetLogicValues().nPlaySubState = 2;
  ASSERT_TRUE(ShowPopupTipSign(7));
  // The sign is still sliding in, so this shows that closing need not wait for it to stop.
  Frames(50);
  CLogic* logic = ClosePopupTipSign();
  ASSERT_NE(logic, nullptr);
  EXPECT_EQ(logic->m_nState, POPUPSIGN_CLOSE);
  Frames(700);
  // With no sign left there is no logic to hand back.
  EXPECT_EQ(ClosePopupTipSign(), nullptr);
}

}  // namespace
