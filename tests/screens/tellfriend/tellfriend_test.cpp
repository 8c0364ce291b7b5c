// The tell-a-friend form and its working dialog, against a local service.
#include "screens/tellfriend/TellFriend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/inet/localserver.h"
#include "platform/inet/wininet.h"
#include "tests/screens/game_fixture.h"

namespace {

using Answers = std::vector<std::pair<int, LPARAM>>;

// The values behind the form are shared state that outlives the dialog, so they are cleared before
// a test starts. The helpers put the title underneath, feed the form keys through the game manager
// as a player would, and let a local service answer the working dialog.
class TellFriend : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    GetTellFriendValues() = TellFriendValues{};
  }
  void TearDown() override {
    // There is a server only in tests that called Serve. The name redirections are shared too and
    // must go, or a later test would be sent to a port that no longer answers.
    if (server) server->Stop();
    qwin::InetClearConnectTo();
    GameFixture::TearDown();
  }
  void StartOnTitle() {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0));
    Run(50);
    // Drops the commands posted on the way to the title, so that later looks at the queue find
    // only what the test caused.
    Commands();
  }
  CTellFriendState* Open() {
    EXPECT_TRUE(ShowTellFriendDialog(true));
    return CurrentAs<CTellFriendState>();
  }
  void Type(const std::string& s) {
    // The cast through unsigned char keeps a character above 127 from becoming a huge WPARAM by
    // sign extension.
    for (char ch : s) GetGameMgr().OnChar(WPARAM(static_cast<unsigned char>(ch)), 0);
  }
  void Key(int vk) { GetGameMgr().OnKeyDown(WPARAM(vk), 0); }
  // Fills the fields in order, Tab between them.
  void Fill(const std::vector<std::string>& values) {
    // An empty string types nothing and just moves on, which leaves that field blank. A Tab
    // follows the last value too, so six values bring the focus back to the first field.
    for (size_t i = 0; i < values.size(); ++i) {
      Type(values[i]);
      Key(VK_TAB);
    }
  }
  // The service under every name the requests use; the check names
  // "friends.test" as the server of the form post.
  void Serve(std::function<qwin::LocalHttpReply(const qwin::LocalHttpRequest&)> h) {
    // The server must have started before the redirections below, because they need the port it
    // listens on.
    server = std::make_unique<qwin::LocalHttpServer>(std::move(h));
    ASSERT_TRUE(server->Start());
    const std::string host = "tellfriend.test";
    SetTellFriendHost(host);
    qwin::InetSetConnectTo(host, "127.0.0.1", server->Port());
    qwin::InetSetConnectTo("friends.test", "127.0.0.1", server->Port());
    // These are 36 names, from try1.srv1 to try3.srv12, all led to the same port, so the check
    // reaches the local server whichever of them it picks.
    for (int t = 1; t <= 3; ++t)
      for (int s = 1; s <= 12; ++s)
        qwin::InetSetConnectTo("try" + std::to_string(t) + ".srv" + std::to_string(s) + "." + host, "127.0.0.1",
                               server->Port());
  }
  // Frames until the working dialog has gone, at most about nMs of real time.
  bool RunWorking(int nMs) {
    // The limit is in real time because the replies come over a real connection. The short sleep
    // in each round gives the server time to answer between frames.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    while (Current() == STATE_WORKINGTELLAFRIEND && std::chrono::steady_clock::now() < end) {
      Run(16);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Judged by the screen and not by the clock, so a dialog that closes in the very last round
    // still counts as gone.
    return Current() != STATE_WORKINGTELLAFRIEND;
  }

  // Null until Serve is called, which TearDown relies on.
  std::unique_ptr<qwin::LocalHttpServer> server;
};

TEST_F(TellFriend, SendChecksTheValues) {
  StartOnTitle();
  // The good case leaves the first friend blank and has "plain" without an @, so one friend
  // address with an @ is enough. The longest texts have 80 characters; cut to 62 and escaped to
  // three each, the name alone takes 186.
  const struct {
    const char* what;
    std::vector<std::string> fields;
    bool bad;
  } cases[] = {{"good", {"Ann", "ann@x.org", "", "bob@y.org", "plain"}, false},
               {"no friend with @", {"Ann", "ann@x.org", "bob", "", "carl"}, true},
               {"player address without @", {"Ann", "ann.x.org", "bob@y.org"}, true},
               {"empty name", {"", "ann@x.org", "bob@y.org"}, true},
               // Longer than a field takes, of characters that escape to three each.
               {"longest texts",
                {std::string(80, '%'), "a@" + std::string(78, '%'), std::string(80, '~'), "b@" + std::string(78, '+'),
                 std::string(80, '&'), std::string(80, '=')},
                false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the form would offer the name and address of the case before, and Fill would
    // type behind them.
    GetTellFriendValues() = TellFriendValues{};
    auto* form = Open();
    ASSERT_NE(form, nullptr);
    Fill(c.fields);
    Key(VK_RETURN);
    // Handles a single message, the one that closes the form. The answers posted while closing
    // stay in the queue for the PeekMessage loop below.
    DispatchOne();
    EXPECT_EQ(Current(), STATE_TITLE);
    const TellFriendValues& v = GetTellFriendValues();
    // Each copy holds what its field shows, at most the field's length, ended.
    const char* const copies[] = {v.sName, v.sAddress, v.sFriends[0], v.sFriends[1], v.sFriends[2], v.sFriends[3]};
    // Cases with fewer than six values expect the remaining copies to be empty.
    for (size_t i = 0; i < std::size(copies); ++i) {
      const std::string shown = i < c.fields.size() ? c.fields[i].substr(0, CTellFriendState::kMaxChars) : "";
      EXPECT_EQ(std::string(copies[i]), shown) << "field " << i;
    }
    EXPECT_EQ(v.bBad, c.bad);
    EXPECT_EQ(v.bSend, !c.bad);
    // The order counts: after good values the working command is posted first and the closed
    // command second. Bad values give the closed command alone.
    Answers expected = {{kCmdTellFriendClosed, 0}};
    if (!c.bad) expected.insert(expected.begin(), {kCmdTellFriendWorking, 0});
    Answers got;
    MSG m;
    while (PeekMessage(&m, Wnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
      if (LOWORD(m.wParam) == kCmdTellFriendClosed || LOWORD(m.wParam) == kCmdTellFriendWorking)
        got.emplace_back(int(LOWORD(m.wParam)), m.lParam);
    EXPECT_EQ(got, expected);
  }
  // The body is made from the escaped copies alone; the plain ones stay empty here. A friend's
  // number in the body is its index plus one, so index 1 becomes toemail2, and empty friends are
  // left out.
  const std::string body = CWorkingTellAFriendState::MakeFormBody([] {
    TellFriendValues v;
    std::strcpy(v.sEscName, "Ann");
    std::strcpy(v.sEscAddress, "ann@x.org");
    std::strcpy(v.sEscFriends[1], "bob@y.org");
    std::strcpy(v.sEscFriends[2], "plain");
    return v;
  }());
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix. What follows "version=" is left open.
  EXPECT_EQ(body.rfind("action=tellfriend&game=tsn&name=Ann&fromemail=ann@x.org&toemail2=bob@y.org&toemail3=plain"
                       "&version=",
                       0),
            0u)
      << body;
}

TEST_F(TellFriend, NameAndAddressAreOfferedAgainFriendsStartEmpty) {
  StartOnTitle();
  auto* form = Open();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetFocus(), 0);
  // These are values that Send would accept, so it is Cancel alone that keeps them from being
  // stored.
  Fill({"Ann", "ann@x.org", "bob@y.org"});
  Key(VK_ESCAPE);
  DispatchOne();
  ASSERT_EQ(Current(), STATE_TITLE);
  EXPECT_STREQ(GetTellFriendValues().sName, "") << "Cancel keeps nothing";
  form = Open();
  Fill({"Ann", "ann@x.org", "bob@y.org"});
  Key(VK_RETURN);
  DispatchOne();
  // Throws away the working and closed commands, so nothing acts on them while the form is opened
  // again.
  Commands();
  form = Open();
  ASSERT_NE(form, nullptr);
  EXPECT_STREQ(form->GetField(0).GetText(), "Ann");
  EXPECT_STREQ(form->GetField(1).GetText(), "ann@x.org");
  for (int n = 2; n < 6; ++n) EXPECT_STREQ(form->GetField(n).GetText(), "") << n;
  // Tab wraps; a click in a field's box focuses it; 62 characters at most.
  for (int i = 0; i < 6; ++i) Key(VK_TAB);
  // Six Tabs over six fields end where they began.
  EXPECT_EQ(form->GetFocus(), 0);
  // The point is counted from the dialog's corner, so the click hits the last field wherever the
  // dialog lies.
  GetGameMgr().OnLButtonDown(0, form->GetDialogLeft() + 556 + 160, form->GetDialogTop() + 358 - 15);
  EXPECT_EQ(form->GetFocus(), 5);
  // The field was empty, so of the 70 characters the first 62 are taken and 8 are dropped.
  Type(std::string(70, 'x'));
  EXPECT_EQ(form->GetField(5).GetLength(), 62);
  Run(100);
  Shot("tellfriend.png");
}

TEST(TellFriendReplies, CheckAndFormReplies) {
  // The name is read from offset 27, the length of "retval=ok&check=ok&address=". The next reply
  // has 24 characters and so holds no name.
  EXPECT_EQ(CWorkingTellAFriendState::ServerFromCheckReply("retval=ok&check=ok&address=friends.test"), "friends.test");
  EXPECT_EQ(CWorkingTellAFriendState::ServerFromCheckReply("retval=ok&check=ok&12345"), "") << "nothing past 27";
  EXPECT_EQ(CWorkingTellAFriendState::ServerFromCheckReply("retval=ok&check=no&server=friends.test"), "");
  EXPECT_EQ(CWorkingTellAFriendState::ServerFromCheckReply("retval=ok&check=ok&server=evil/x?y"), "")
      << "a host name only";
  // Read as decimal in spite of the leading zeros. A missing number gives 0 and a refusal -1, so
  // the two can be told apart; a number too large for an int stops at the largest one.
  EXPECT_EQ(CWorkingTellAFriendState::NumberFromFormReply("retval=ok&number=0042"), 42);
  EXPECT_EQ(CWorkingTellAFriendState::NumberFromFormReply("retval=ok"), 0);
  EXPECT_EQ(CWorkingTellAFriendState::NumberFromFormReply("retval=no&number=0042"), -1);
  EXPECT_EQ(CWorkingTellAFriendState::NumberFromFormReply("retval=ok&number=99999999999999"), 0x7FFFFFFF);
}

TEST_F(TellFriend, WorkingDialogChecksThenPostsTheForm) {
  Serve([](const qwin::LocalHttpRequest& r) {
    qwin::LocalHttpReply reply;
    // One handler serves both requests and tells the form post from the check by its action. The
    // address in the check's reply is a name Serve has redirected, so the post arrives here as
    // well.
    if (r.body.find("action=tellfriend") != std::string::npos)
      reply.body = "retval=ok&number=0007";
    else
      reply.body = "retval=ok&check=ok&address=friends.test";
    return reply;
  });
  StartOnTitle();
  TellFriendValues& v = GetTellFriendValues();
  // The form is skipped, so the escaped copies, from which the body is made, are filled by hand.
  std::strcpy(v.sEscName, "Ann");
  std::strcpy(v.sEscAddress, "ann@x.org");
  std::strcpy(v.sEscFriends[0], "bob@y.org");
  ASSERT_TRUE(GetGameStateMgr().PushState(STATE_WORKINGTELLAFRIEND, 0, 0, 0));
  auto* working = CurrentAs<CWorkingTellAFriendState>();
  ASSERT_NE(working, nullptr);
  EXPECT_EQ(working->GetStatus(), CWorkingState::kWorking);
  ASSERT_TRUE(RunWorking(15000));
  EXPECT_EQ(v.nNumber, 7);
  EXPECT_FALSE(v.bCancelled);
  const auto requests = server->Requests();
  // The check comes first and the form post second, so index 1 below is the form.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].body.find("toemail1=bob@y.org"), std::string::npos) << requests[1].body;
  EXPECT_EQ(requests[1].body.find("toemail2"), std::string::npos);
}

// The reply has exactly 27 characters, 18 up to "check=ok" and 9 digits, so nothing stands at the
// offset where the server's name would begin.
TEST_F(TellFriend, ShortCheckReplyEndsWithoutAFormPost) {
  Serve([](const qwin::LocalHttpRequest&) {
    qwin::LocalHttpReply reply;
    reply.body = "retval=ok&check=ok123456789";
    return reply;
  });
  StartOnTitle();
  ASSERT_TRUE(GetGameStateMgr().PushState(STATE_WORKINGTELLAFRIEND, 0, 0, 0));
  ASSERT_TRUE(RunWorking(15000));
  EXPECT_EQ(GetTellFriendValues().nNumber, 0);
  EXPECT_EQ(server->RequestCount(), 1);
}

TEST_F(TellFriend, CancelDuringTheCheckClosesInTheNextFrame) {
  Serve([](const qwin::LocalHttpRequest&) {
    qwin::LocalHttpReply reply;
    // Far longer than the test runs, so the dialog cannot have closed because of a reply.
    reply.delayMs = 20000;
    reply.body = "retval=ok&check=ok&address=friends.test";
    return reply;
  });
  StartOnTitle();
  // The Cancel button and Esc alike.
  for (bool bEsc : {false, true}) {
    SCOPED_TRACE(bEsc ? "Esc" : "Cancel");
    // Clears the cancelled flag, which the first round has set and the second must set again by
    // itself.
    GetTellFriendValues() = TellFriendValues{};
    ASSERT_TRUE(GetGameStateMgr().PushState(STATE_WORKINGTELLAFRIEND, 0, 0, 0));
    // Gives the check time to start, so that the cancel meets a request under way.
    Run(50);
    ASSERT_EQ(Current(), STATE_WORKINGTELLAFRIEND);
    if (bEsc)
      Key(VK_ESCAPE);
    else
      GetGameMgr().OnCommand(0, 42033, 0);
    Run(20);
    EXPECT_TRUE(GetTellFriendValues().bCancelled);
    EXPECT_EQ(Current(), STATE_TITLE);
    EXPECT_EQ(GetTellFriendValues().nNumber, 0);
    Commands();
  }
}

}  // namespace
