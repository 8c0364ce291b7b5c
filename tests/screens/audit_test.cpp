// Every screen and dialog of this folder gone through with the missing-item
// audit on: any picture, frame, sound, font or text they look up and do
// not find fails the test.
#include "zuv32/libs/Util/Audit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "screens/dialogs/OptionsDialog.h"
#include "screens/dialogs/UserDialogs.h"
#include "shell/users/UserList.h"
#include "tests/screens/game_fixture.h"
#include "zuv32/libs/Util/QorLog.h"

namespace {

// Keeps just the audit's own lines: rfind with start 0 can match only at the beginning, so other
// log text is dropped. The mutex lets Write be called from more than one thread.
struct MissingSink : CQorLogSink {
  std::mutex lock;
  std::string missing;
  void Write(const char* sText) override {
    std::lock_guard<std::mutex> hold(lock);
    if (std::string(sText).rfind("MISSING ", 0) == 0) missing += sText;
  }
};

class ScreensAudit : public GameFixture {
 protected:
  void SetUp() override {
    // The variable, the reset and the sink come before the game starts, so that lookups made
    // during start-up are collected too.
    setenv("TESSARINE_AUDIT", "1", 1);
    QorAuditReset();
    QorSetDebugSink(&sink);
    GameFixture::SetUp();
  }
  void TearDown() override {
    // The game goes down while the sink is still installed. The pointer is then cleared before the
    // sink member dies with the fixture.
    GameFixture::TearDown();
    QorSetDebugSink(nullptr);
    unsetenv("TESSARINE_AUDIT");
  }
  MissingSink sink;
};

TEST_F(ScreensAudit, NothingTheFirstScreensLookUpIsMissing) {
  WriteBuild("DO_LOGO_2=true\nDO_QUORVANE_LOGO_URL=true\n");
  ASSERT_TRUE(Start());
  ASSERT_EQ(Current(), STATE_LOGO);
  Run(9200);
  ASSERT_EQ(Current(), STATE_LOGO2);
  Run(2400);
  ASSERT_EQ(Current(), STATE_TITLE);

  ASSERT_TRUE(ShowOptionsDialog(true));
  auto* options = CurrentAs<COptionsState>();
  for (int cmd : {kCmdEffectsChange, kCmdEffectsEnd, kCmdMusicChange}) options->OnCommand(0, cmd, 0);
  options->OnCommand(0, kCmdOptionsCancel, 0);

  CUserList& users = GetUserList();
  users.Init();
  for (const char* n : {"Ann", "Bob", "Cy", "Dee", "Eve"}) users.AddUser(n, false);
  users.GetCurrentUser().CopyFrom(*users.GetUser(4));
  ASSERT_TRUE(ShowUserListDialog(true));
  Run(100);
  CurrentAs<CUserListState>()->OnCommand(0, kCmdUserRowFirst, 0);
  CurrentAs<CUserListState>()->OnCommand(0, kCmdUserNew, 0);
  Dispatch();
  // Five players: the title answers with its full-list message.
  ASSERT_EQ(Current(), STATE_MESSAGEBOX);
  Run(600);
  GetGameMgr().OnKeyDown(VK_RETURN, 0);
  Run(600);
  Dispatch();
  Run(600);
  // The message may lead back to the user list or straight to the title. The list is cancelled
  // only in the first case, and both paths must end on the title.
  if (Current() == STATE_USERLIST) {
    CurrentAs<CUserListState>()->OnCommand(0, kCmdCancel, 0);
    Dispatch();
    Run(600);
  }
  ASSERT_EQ(Current(), STATE_TITLE);
  ASSERT_TRUE(ShowUserNameDialog(true));
  for (char ch : std::string("Zed")) GetGameMgr().OnChar(WPARAM(ch), 0);
  Run(600);
  CurrentAs<CUserNameState>()->OnCommand(0, kCmdCancel, 0);
  Dispatch();
  // One check for the whole walk: a failure prints every line collected since SetUp.
  EXPECT_EQ(sink.missing, "");
}

}  // namespace
