// Every dialog of the game open while the display switches to a window and
// back (each switch deletes every surface of the old display), and a
// desktop that no longer fits the window, answered by the real message box.
#include <gtest/gtest.h>

#include <functional>

#include "screens/connection/ConnectionDialogs.h"
#include "screens/dialogs/GameMenu.h"
#include "screens/dialogs/OptionsDialog.h"
#include "screens/dialogs/UserDialogs.h"
#include "screens/tellfriend/TellFriend.h"
#include "screens/tips/HowToPlay.h"
#include "shell/dialogs/DialogControls.h"
#include "shell/dialogs/MessageBoxes.h"
#include "tests/screens/game_fixture.h"

namespace {

struct DialogCase {
  const char* name;
  int type;
  std::function<bool()> show;
  int after = STATE_TITLE;  // the screen its Esc leads to
};

class SwitchFixture : public GameFixture {
 protected:
  // Esc until the dialog is gone (a dialog that closes into another is
  // answered the same way); the pop itself when Esc does not close it.
  void CloseDialogs() {
    for (int i = 0; i < 4 && IsDialogPushed(); ++i) {
      GetGameMgr().OnKeyDown(VK_ESCAPE, 0);
      Run(600);
    }
    while (IsDialogPushed()) {
      GetGameStateMgr().PopState();
      Run(100);
    }
  }
};

class ScreenSwitch : public SwitchFixture, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(ScreenSwitch, DialogSurvivesBothSwitchesAndCloses) {
  const DialogCase& c = GetParam();
  StartOnTitle();
  CZuvEngine& engine = GetZuvEngine();
  const bool bStartedWindowed = engine.IsWindowed();
  ASSERT_TRUE(c.show()) << c.name;
  // Some dialogs move on by themselves (a check that fails at once): the
  // switches come while it is open, without a frame in between.
  ASSERT_EQ(Current(), c.type) << c.name;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(GetGameMgr().ToggleScreen()) << c.name << " switch " << i;
    EXPECT_EQ(engine.IsWindowed(), i == 0 ? !bStartedWindowed : bStartedWindowed) << c.name;
    EXPECT_EQ(Current(), c.type) << c.name << " switch " << i;
    // Hovering, pressing nothing: the controls draw again over the new display.
    GetGameMgr().OnMouseMove(0, 512, 400);
    GetGameMgr().OnMouseMove(0, 512, 600);
  }
  Run(200);
  CloseDialogs();
  EXPECT_EQ(Current(), c.after) << c.name;
  EXPECT_FALSE(engine.IsBusy());
}

INSTANTIATE_TEST_SUITE_P(
    EveryDialog, ScreenSwitch,
    ::testing::Values(DialogCase{"MessageBox", STATE_MESSAGEBOX,
                                 [] { return ShowYesNoMessage("", "QXS_USER_GUEST", true, 0); }},
                      DialogCase{"About", STATE_MESSAGEBOX, [] { return ShowAboutBox(); }},
                      DialogCase{"Options", STATE_OPTIONS, [] { return ShowOptionsDialog(true); }},
                      DialogCase{"Menu", STATE_MENU, [] { return GetGameStateMgr().PushState(STATE_MENU, 0, 0, 0); }},
                      DialogCase{"Mode", STATE_MODE, [] { return ShowModeDialog(true); }},
                      DialogCase{"UserList", STATE_USERLIST, [] { return ShowUserListDialog(true); }},
                      DialogCase{"UserName", STATE_USERNAME, [] { return ShowUserNameDialog(true); }},
                      DialogCase{"ScoreName", STATE_SCORENAME,
                                 [] { return GetGameStateMgr().PushState(STATE_SCORENAME, 0, 0, 0); }, STATE_SCORES},
                      DialogCase{"TellFriend", STATE_TELLFRIEND, [] { return ShowTellFriendDialog(true); }},
                      DialogCase{"WorkingTellAFriend", STATE_WORKINGTELLAFRIEND,
                                 [] { return GetGameStateMgr().PushState(STATE_WORKINGTELLAFRIEND, 0, 0, 0); }},
                      DialogCase{"NetCheck", STATE_NETCHECK, [] { return ShowNetCheckDialog(true); }},
                      DialogCase{"NoNet", STATE_NONET, [] { return ShowNoNetDialog(true); }},
                      DialogCase{"NoComm", STATE_NOCOMM, [] { return ShowNoCommDialog(true); }},
                      DialogCase{"EmailCapture", STATE_EMAILCAPTURE, [] { return ShowEmailCaptureDialog(true); }},
                      DialogCase{"Quit", STATE_QUIT, [] { return ShowQuitDialog(true); }},
                      DialogCase{"Gameplay", STATE_GAMEPLAY, [] { return ShowGameplayDialog(true); }},
                      DialogCase{"PopupTip", STATE_POPUPTIP,
                                 [] {
                                   return ShowPopupTip("QXS_PT_TITLE_HOW_TO_PLAY", "QXS_PT_BODY_HOW_TO_PLAY", 400, 300,
                                                       99, 0, 0, true);
                                 }}),
    [](const ::testing::TestParamInfo<DialogCase>& i) { return std::string(i.param.name); });

// What the player set in an open dialog stays through both switches.
struct EditCase {
  const char* name;
  std::function<bool()> show;
  std::function<void()> edit;   // typed or moved by the player
  std::function<void()> check;  // seen on the dialog after the switches
};

class EditedDialog : public SwitchFixture, public ::testing::WithParamInterface<EditCase> {};

void TypeText(const char* s) {
  for (; *s; ++s) GetGameMgr().OnChar(static_cast<unsigned char>(*s), 0);
}

TEST_P(EditedDialog, KeepsWhatThePlayerSetOverBothSwitches) {
  const EditCase& c = GetParam();
  StartOnTitle();
  ASSERT_TRUE(c.show()) << c.name;
  Run(400);
  c.edit();
  Run(200);
  for (int i = 0; i < 2; ++i) {
    // Alt+Enter, as the player presses it.
    GetGameMgr().OnCommand(0, kCmdToggleScreen, 0);
    Run(100);
  }
  c.check();
  CloseDialogs();
}

COptionsState* Options() { return dynamic_cast<COptionsState*>(GetGameStateMgr().GetCurrentState()); }

// Where the sliders' knobs stood when the player left them.
int g_nEffectsKnobX = -1, g_nMusicKnobX = -1;

INSTANTIATE_TEST_SUITE_P(
    EveryEdit, EditedDialog,
    ::testing::Values(EditCase{"OptionsSliders", [] { return ShowOptionsDialog(true); },
                               [] {
                                 Options()->GetEffectsSlider()->SetValue(35);
                                 Options()->OnCommand(0, kCmdEffectsChange, 0);
                                 Options()->GetMusicSlider()->SetValue(20);
                                 Options()->OnCommand(0, kCmdMusicChange, 0);
                                 g_nEffectsKnobX = Options()->GetEffectsSlider()->GetKnobX();
                                 g_nMusicKnobX = Options()->GetMusicSlider()->GetKnobX();
                               },
                               [] {
                                 ASSERT_NE(Options(), nullptr);
                                 EXPECT_EQ(Options()->GetEffectsSlider()->GetValue(), 35);
                                 EXPECT_EQ(Options()->GetMusicSlider()->GetValue(), 20);
                                 // The knobs stand where they were left, not at the saved volumes.
                                 EXPECT_NE(g_nEffectsKnobX, g_nMusicKnobX);
                                 EXPECT_EQ(Options()->GetEffectsSlider()->GetKnobX(), g_nEffectsKnobX);
                                 EXPECT_EQ(Options()->GetMusicSlider()->GetKnobX(), g_nMusicKnobX);
                                 Options()->OnCommand(0, kCmdOptionsOk, 0);
                                 EXPECT_EQ(GetGameMgr().GetOptions().nEffectsVolume, 35);
                                 EXPECT_EQ(GetGameMgr().GetOptions().nMusicVolume, 20);
                               }},
                      EditCase{"OptionsWorldRecordsBox",
                               [] {
                                 GetGameMgr().GetOptions().bDisableWorldRecords = false;
                                 return ShowOptionsDialog(true);
                               },
                               [] {
                                 // A click on the box, as the player ticks it.
                                 CDialogCheckBox* box = Options()->GetWorldRecordsBox();
                                 GetGameMgr().OnMouseMove(0, box->GetCenterX(), box->GetCenterY());
                                 GetGameMgr().OnLButtonDown(MK_LBUTTON, box->GetCenterX(), box->GetCenterY());
                                 GetGameMgr().OnLButtonUp(0, box->GetCenterX(), box->GetCenterY());
                               },
                               [] {
                                 ASSERT_NE(Options(), nullptr);
                                 EXPECT_EQ(Options()->GetWorldRecordsBox()->GetState(), 1);
                                 Options()->OnCommand(0, kCmdOptionsOk, 0);
                                 EXPECT_TRUE(GetGameMgr().GetOptions().bDisableWorldRecords);
                               }},
                      EditCase{"UserName", [] { return ShowUserNameDialog(true); }, [] { TypeText("Zoe"); },
                               [] {
                                 auto* d = dynamic_cast<CUserNameState*>(GetGameStateMgr().GetCurrentState());
                                 ASSERT_NE(d, nullptr);
                                 EXPECT_STREQ(d->GetField().GetText(), "Zoe");
                               }},
                      EditCase{"TellFriend", [] { return ShowTellFriendDialog(true); },
                               [] {
                                 auto* d = dynamic_cast<CTellFriendState*>(GetGameStateMgr().GetCurrentState());
                                 while (d->GetField(d->GetFocus()).GetText()[0]) GetGameMgr().OnChar(VK_BACK, 0);
                                 TypeText("Ann");
                               },
                               [] {
                                 auto* d = dynamic_cast<CTellFriendState*>(GetGameStateMgr().GetCurrentState());
                                 ASSERT_NE(d, nullptr);
                                 EXPECT_STREQ(d->GetField(d->GetFocus()).GetText(), "Ann");
                               }}),
    [](const ::testing::TestParamInfo<EditCase>& i) { return std::string(i.param.name); });

// The desktop shrinks under the window: the real message box comes first,
// then the switch to full screen happens with it open.
using DesktopChange = SwitchFixture;

TEST_F(DesktopChange, DesktopThatNoLongerFitsShowsTheRealMessageAndGoesFullScreen) {
  StartOnTitle();
  CZuvEngine& engine = GetZuvEngine();
  if (!engine.IsWindowed()) {
    ASSERT_TRUE(GetGameMgr().ToggleScreen());
  }
  ASSERT_TRUE(engine.IsWindowed());
  qwin::SetDesktopModeForTests({1280, 960, 32});
  EXPECT_FALSE(GetGameMgr().OnDisplayChange());
  EXPECT_FALSE(engine.IsWindowed());
  EXPECT_TRUE(engine.IsValid());
  ASSERT_EQ(Current(), int(STATE_MESSAGEBOX));
  GetGameMgr().OnMouseMove(0, 512, 400);
  Run(200);
  Shot("desktop_change_message.png");
  GetGameMgr().OnKeyDown(VK_RETURN, 0);
  Run(600);
  EXPECT_EQ(Current(), int(STATE_TITLE));
  EXPECT_FALSE(IsDialogPushed());
}

}  // namespace
