// The connection check, the offer to connect, the failed exchange, the
// e-mail question and the quit question over the started game.
#include <gtest/gtest.h>

#include "screens/connection/ConnectionDialogs.h"
#include "shell/dialogs/DialogControls.h"
#include "shell/dialogs/WebLinks.h"
#include "tests/screens/connection/dialog_fixture.h"

namespace {

using Answers = std::vector<std::pair<int, LPARAM>>;

// The dialog gets its probe from the maker, so the tests steer it through globals. Status 1 means
// still running, 2 connected and 3 not connected.
int g_nProbeStatus = 1;
int g_nProbeStarts = 0;

class FakeProbe : public CNetCheckProbe {
 public:
  bool Start(const char*, int nTimeOut) override {
    ++g_nProbeStarts;
    // Start succeeds just for a time-out of 15, so a dialog that passes another value is told that
    // its check could not start.
    return nTimeOut == 15;
  }
  int GetStatus() override { return g_nProbeStatus; }
  void Stop() override {}
};

class Connection : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    // Globals outlive a test, so status and count are set back before each one.
    g_nProbeStatus = 1;
    g_nProbeStarts = 0;
    SetNetCheckProbeMaker([]() -> std::unique_ptr<CNetCheckProbe> { return std::make_unique<FakeProbe>(); });
  }
  void TearDown() override {
    // The maker is taken out first, so that nothing made while the game goes down is a fake.
    SetNetCheckProbeMaker(nullptr);
    DialogFixture::TearDown();
  }
  void StartOnTitle() { StartOn(STATE_TITLE); }
  template <class T>
  T* Dialog() {
    return CurrentAs<T>();
  }
  // Hands the dialog the commands it posted to itself (keys), keeps the rest.
  Answers Deliver() {
    Answers out;
    for (const auto& c : Commands()) {
      CGameState* s = dynamic_cast<CGameState*>(GetGameStateMgr().GetCurrentState());
      // The current state is looked up again for each command, because handling one may close the
      // dialog and bring back the title. The title is never handed anything: commands that arrive
      // there, or that the dialog does not handle, are returned to the test.
      if (!(Current() != STATE_TITLE && s && s->OnCommand(0, c.first, c.second))) out.push_back(c);
    }
    // And what the dialog answered on closing.
    for (const auto& c : Commands()) out.push_back(c);
    return out;
  }
};

TEST_F(Connection, NetCheckAnswersOnlyAfterTheQuietTime) {
  StartOnTitle();
  // Even an immediate result is held back: after 600 ms the dialog is still open, and after 900 ms
  // in all it has passed the 750 ms mark and answered.
  g_nProbeStatus = 2;  // connected at once
  ASSERT_TRUE(ShowNetCheckDialog(true));
  EXPECT_FALSE(ShowNetCheckDialog(true)) << "one dialog at a time";
  EXPECT_EQ(g_nProbeStarts, 1);
  Frames(600);
  EXPECT_EQ(Current(), STATE_NETCHECK) << "reported only after 750 ms";
  EXPECT_TRUE(Commands().empty());
  Frames(300);
  EXPECT_EQ(Current(), STATE_TITLE);
  EXPECT_EQ(Commands(), (Answers{{kCmdNetCheckDone, kCmdConnected}}));
}

TEST_F(Connection, NetCheckReportsMissingConnectionAndEsc) {
  StartOnTitle();
  // Esc skips the quiet time but not the result so far: with status 2 it still answers connected,
  // while a running check counts as no connection. Without Esc, 1000 ms is enough to pass the
  // quiet time.
  const struct {
    const char* what;
    int status;
    bool esc;
    int answer;
  } cases[] = {
      {"not connected", 3, false, kCmdNotConnected},
      {"Esc while running", 1, true, kCmdNotConnected},
      {"Esc after connecting", 2, true, kCmdConnected},
  };
  for (const auto& c : cases) {
    g_nProbeStatus = c.status;
    ASSERT_TRUE(ShowNetCheckDialog(false)) << c.what;
    auto* check = Dialog<CNetCheckState>();
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->OnKeyDown('A', 0)) << c.what;
    if (c.esc) {
      EXPECT_TRUE(check->OnKeyDown(VK_ESCAPE, 0));
    } else
      Frames(1000);
    EXPECT_EQ(Current(), STATE_TITLE) << c.what;
    EXPECT_EQ(Commands(), (Answers{{kCmdNetCheckDone, c.answer}})) << c.what;
  }
  g_nProbeStatus = 1;
  ASSERT_TRUE(ShowNetCheckDialog(false));
  // Well past 750 ms, so it is the running status that keeps the dialog open and not the quiet
  // time.
  Frames(3000);
  EXPECT_EQ(Current(), STATE_NETCHECK) << "a running check keeps the dialog open";
  Shot("netcheck.png");
}

TEST_F(Connection, NetCheckThatCannotStartReportsNoConnection) {
  StartOnTitle();
  // Having no probe at all is not reported at once either. The dialog stays at 500 ms and answers
  // at 900 ms, as after a finished check.
  SetNetCheckProbeMaker([]() -> std::unique_ptr<CNetCheckProbe> { return nullptr; });
  ASSERT_TRUE(ShowNetCheckDialog(false));
  Frames(500);
  EXPECT_EQ(Current(), STATE_NETCHECK) << "still the quiet time";
  Frames(400);
  EXPECT_EQ(Current(), STATE_TITLE);
  EXPECT_EQ(Commands(), (Answers{{kCmdNetCheckDone, kCmdNotConnected}}));
}

// A link opened while the network is unknown goes through the game's links:
// the connection check first, and after no connection the offer to connect.
TEST_F(Connection, AWebLinkWithTheNetworkUnknownOpensTheConnectionDialogs) {
  StartOnTitle();
  // The network must not count as known, or the link would not go through the check. The reset
  // drops any link state left by an earlier test.
  GetGameMgr().GetOptions().bAlwaysConnected = false;
  ResetWebLinks();
  g_nProbeStatus = 3;
  OpenWebLink("https://example.com/");
  ASSERT_NE(Dialog<CNetCheckState>(), nullptr);
  // The address is kept while the check runs, since the dialog's answer carries only a command and
  // no link.
  EXPECT_EQ(GetRememberedWebLink(), "https://example.com/");
  Frames(1000);
  EXPECT_EQ(Current(), STATE_TITLE);
  EXPECT_EQ(Commands(), (Answers{{kCmdNetCheckDone, kCmdNotConnected}}));
  // The title's answers are collected here and not acted on, so the test opens the offer itself.
  ShowNoNetForWebLink();
  auto* offer = Dialog<CNoNetState>();
  ASSERT_NE(offer, nullptr);
  EXPECT_TRUE(offer->OnKeyDown(VK_ESCAPE, 0));
  EXPECT_EQ(Deliver(), (Answers{{kCmdNoNetDone, kCmdNoNetNo}}));
  ResetWebLinks();
}

TEST_F(Connection, NoNetStoresTheCheckBoxAndAnswersTheButton) {
  StartOnTitle();
  GameOptions& opt = GetGameMgr().GetOptions();
  opt.bAlwaysConnected = false;
  ASSERT_TRUE(ShowNoNetDialog(true));
  auto* dialog = Dialog<CNoNetState>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->GetCheckBox(), nullptr);
  EXPECT_EQ(dialog->GetCheckBox()->GetCenterY(), dialog->GetDialogTop() + 262);
  ASSERT_NE(dialog->GetGui().Find(1), nullptr);
  // The buttons sit as on a board 41 px shorter.
  EXPECT_EQ(dialog->GetGui().Find(1)->GetCenterY(), dialog->GetDialogTop() + dialog->GetDialogHeight() - 41 - 38);
  Run(100);
  Shot("nonet.png");
  // The box changes the option at once, before a button closes the dialog.
  EXPECT_TRUE(dialog->OnCommand(0, kCmdBoxOn, 0));
  EXPECT_TRUE(opt.bAlwaysConnected);
  EXPECT_TRUE(dialog->OnKeyDown(VK_ESCAPE, 0));
  EXPECT_EQ(Deliver(), (Answers{{kCmdNoNetDone, kCmdNoNetNo}}));
  EXPECT_EQ(Current(), STATE_TITLE);
  ASSERT_TRUE(ShowNoNetDialog(false));
  // Enter accepts the offer, where Esc above declined it.
  Dialog<CNoNetState>()->OnKeyDown(VK_RETURN, 0);
  EXPECT_EQ(Deliver(), (Answers{{kCmdNoNetDone, kCmdNoNetYes}}));
}

TEST_F(Connection, NoCommSwitchesWorldRecordsUnlessForcedOff) {
  for (bool forced : {false, true}) {
    if (forced) {
      // The second pass needs a newly set up fixture, with the build setting written before the
      // game starts.
      TearDown();
      SetUp();
      WriteBuild("FORCE_DISABLE_INTERNET_HIGH_SCORES=true\n");
    }
    StartOnTitle();
    GameOptions& opt = GetGameMgr().GetOptions();
    opt.bDisableWorldRecords = false;
    ASSERT_TRUE(ShowNoCommDialog(true));
    auto* dialog = Dialog<CNoCommState>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->GetCheckBox(), nullptr);
    EXPECT_TRUE(dialog->OnCommand(0, kCmdBoxOn, 0));
    // With the setting forced, the box is still there and its command is still handled, but the
    // option keeps its value of false.
    EXPECT_EQ(opt.bDisableWorldRecords, !forced);
    if (!forced) {
      Run(100);
      Shot("nocomm.png");
    }
    // Space closes this dialog too, and the answer is the same whether or not the box had an
    // effect.
    EXPECT_TRUE(dialog->OnKeyDown(VK_SPACE, 0));
    EXPECT_EQ(Deliver(), (Answers{{kCmdNoCommDone, kCmdConnected}})) << forced;
  }
}

TEST_F(Connection, EmailCaptureEditsAndChecksTheAddress) {
  StartOnTitle();
  GameOptions& opt = GetGameMgr().GetOptions();
  opt.sEmail.clear();
  ASSERT_TRUE(ShowEmailCaptureDialog(true));
  auto* email = Dialog<CEmailCaptureState>();
  ASSERT_NE(email, nullptr);
  // The caret is part of the returned text, so an empty field reads as "_" and backspace must not
  // remove it.
  EXPECT_EQ(email->GetText(), "_");
  email->OnChar(VK_BACK, 0);
  EXPECT_EQ(email->GetText(), "_") << "nothing to remove";
  for (char ch : std::string("a@b.c")) email->OnChar(static_cast<unsigned char>(ch), 0);
  // Delete and Tab arrive as characters too and must not end up in the address.
  email->OnChar(0x7F, 0);
  email->OnChar(9, 0);
  EXPECT_EQ(email->GetText(), "a@b.c_");
  // Five characters are refused even with "@" and ".".
  EXPECT_TRUE(email->OnCommand(0, kCmdEmailSubmit, 0));
  EXPECT_EQ(Current(), STATE_EMAILCAPTURE);
  // A refusal empties the field, caret included, and leaves both the dialog open and the stored
  // address untouched.
  EXPECT_EQ(email->GetText(), "");
  EXPECT_TRUE(opt.sEmail.empty());
  for (char ch : std::string("ab@c.de")) email->OnChar(static_cast<unsigned char>(ch), 0);
  email->OnChar(VK_BACK, 0);
  EXPECT_EQ(email->GetText(), "ab@c.d");
  Run(100);
  Shot("email.png");
  EXPECT_TRUE(email->OnCommand(0, kCmdEmailSubmit, 0));
  EXPECT_EQ(Current(), STATE_TITLE);
  EXPECT_EQ(opt.sEmail, "ab@c.d");
  EXPECT_EQ(Commands(), (Answers{{kCmdEmailDone, kCmdEmailSubmit}}));
}

TEST_F(Connection, EmailCaptureBlinksAndBoundsTheText) {
  StartOnTitle();
  ASSERT_TRUE(ShowEmailCaptureDialog(false));
  auto* email = Dialog<CEmailCaptureState>();
  for (int i = 0; i < 200; ++i) email->OnChar('x', 0);
  // The limit counts the caret, so the address itself holds at most kMaxAddress - 1 characters.
  EXPECT_EQ(email->GetText().size(), CEmailCaptureState::kMaxAddress);
  EXPECT_EQ(email->GetText().back(), '_');
  bool sawHidden = false;
  // Small steps, so that the hidden phase of the blink is not jumped over. The loop gives up after
  // 40 steps, 640 ms in all.
  for (int i = 0; i < 40 && !sawHidden; ++i) {
    Frames(16);
    sawHidden = !CEmailCaptureState::IsCaretShown();
  }
  EXPECT_TRUE(sawHidden);
  EXPECT_NE(email->GetText().back(), '_');
  // Hiding the caret makes the text one shorter, but that place stays reserved. Otherwise the
  // caret would push the text over the limit when it returns.
  email->OnChar('y', 0);
  EXPECT_EQ(email->GetText().find('y'), std::string::npos) << "no room while the caret is hidden";
  email->OnKeyDown(VK_ESCAPE, 0);
  EXPECT_EQ(Deliver(), (Answers{{kCmdEmailDone, kCmdEmailNoThanks}}));
}

// The dialog posts no answer to the state below. Its result is read through GetQuitToDesktop and
// GetQuitCancelled after it has closed.
TEST_F(Connection, QuitLeavesItsChoiceForThePlayScreen) {
  StartOnTitle();
  const struct {
    const char* what;
    int key;  // 0: the command itself
    int command;
    bool desktop, cancelled;
  } cases[] = {
      {"Enter cancels", VK_RETURN, 0, false, true},
      {"Esc cancels", VK_ESCAPE, 0, false, true},
      {"title", 0, kCmdQuitToTitle, false, false},
      {"desktop", 0, kCmdQuitToDesktop, true, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ShowQuitDialog(true)) << c.what;
    auto* quit = Dialog<CQuitState>();
    ASSERT_NE(quit, nullptr);
    ASSERT_NE(quit->GetGui().Find(kCmdQuitToTitle), nullptr);
    ASSERT_NE(quit->GetGui().Find(kCmdQuitToDesktop), nullptr);
    EXPECT_EQ(quit->GetGui().Find(kCmdQuitToDesktop)->GetCenterY() - quit->GetGui().Find(kCmdQuitToTitle)->GetCenterY(),
              47);
    // Opening the dialog clears the flag: the Esc case leaves it true, and the title case after it
    // must start from false.
    EXPECT_FALSE(GetQuitCancelled());
    if (c.key) {
      EXPECT_TRUE(quit->OnKeyDown(c.key, 0));
      // A key posts a command to the dialog, which Deliver has to hand over before it closes. The
      // two buttons are sent as commands directly and close it at once.
      EXPECT_TRUE(Deliver().empty()) << c.what;
    } else {
      EXPECT_TRUE(quit->OnCommand(0, c.command, 0));
      EXPECT_TRUE(Commands().empty()) << c.what;
    }
    EXPECT_EQ(Current(), STATE_TITLE) << c.what;
    EXPECT_EQ(GetQuitToDesktop(), c.desktop) << c.what;
    EXPECT_EQ(GetQuitCancelled(), c.cancelled) << c.what;
  }
  ASSERT_TRUE(ShowQuitDialog(true));
  Run(100);
  Shot("quit.png");
}

}  // namespace
