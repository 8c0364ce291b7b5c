/*
 * Drives a leader board client against a local HTTP server, from building the request text to
 * reading ranks and entries out of the reply. A test adds fields, starts a submit or a fetch, and
 * lets WaitPoll run until the client leaves LBC_RUNNING; out values, reply fields and the captured
 * body are read after that. DecipherBoard turns a captured body back into text, so the exact order
 * of the parameters can be compared. The storing test takes the same field text through a profile
 * file instead of the network.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "online/LeaderBoardClient.h"
#include "online_fixture.h"
#include "platform/core/profile.h"
#include "zuv32/libs/Cipher/QorEnc1.h"

namespace {

// A body that does not decipher comes back behind a marker, so a comparison with plain text fails
// and its message shows what was really sent.
std::string DecipherBoard(const std::string& body) {
  std::vector<char> out(body.size() + 16);
  if (!QorEnc1DecryptReply(body.c_str(), out.data(), int(out.size()), 0)) return "(not enciphered) " + body;
  return out.data();
}

class LeaderBoardTest : public OnlineServerTest {
 protected:
  // The post object is set up first because the client is given its address. The process id in the
  // file name keeps parallel runs apart, and the remove clears a file left by an earlier process
  // with the same id.
  void SetUp() override {
    ASSERT_TRUE(m_Post.Init());
    ASSERT_TRUE(m_Client.Init(&m_Post, "lb.test", "/QorLeaderBoard1Servlet/QorLeaderBoard1Servlet", "tsn", "v1.3",
                              "english", nullptr, 0, "pid", "chan"));
    m_Ini = (std::filesystem::path(testing::TempDir()) / ("lb_test_" + std::to_string(getpid()) + ".ini")).string();
    std::remove(m_Ini.c_str());
  }
  void TearDown() override {
    std::remove(m_Ini.c_str());
    // The client ends before the post object it points to, and the base class stops the server
    // last.
    m_Client.Term();
    m_Post.Term();
    OnlineServerTest::TearDown();
  }
  // Answers the state that ended the wait, or LBC_RUNNING after 15 seconds, so a stuck request
  // fails the caller's check instead of hanging. The state has to be caught here: after a failed
  // request the next Poll already answers LBC_NOTHING_PENDING.
  int WaitPoll() {
    int st = 1;
    WaitUntil([&] { return (st = m_Client.Poll()) != LBC_RUNNING; }, 15000);
    return st;
  }

  CQorServerPost m_Post;
  CLeaderBoardClient m_Client;
  std::string m_Ini;
};

TEST_F(LeaderBoardTest, FieldsAreEscapedAndBounded) {
  CLeaderBoardClient idle;
  EXPECT_FALSE(idle.AddField(1, "name", "x"));
  EXPECT_EQ(idle.SubmitScores("b", 0, nullptr, 0, nullptr), LBC_NOT_INITIALIZED);
  EXPECT_EQ(idle.Poll(), LBC_NOT_INITIALIZED);
  // The ampersand separates fields, so inside a value it is written as its octal code: character
  // 38 becomes \046.
  EXPECT_TRUE(m_Client.AddField(1, "name", "A&B"));
  EXPECT_TRUE(m_Client.AddFieldInt(-2, "completiontime", 61000));
  EXPECT_TRUE(m_Client.AddFieldInt64(3, "gameend", 133000000000000000ll));
  EXPECT_TRUE(m_Client.AddFieldBool(3, "demo", false));
  EXPECT_EQ(m_Client.GetRequest(),
            "name[1]=A\\046B&completiontime[-2]=61000&gameend[3]=133000000000000000&demo[3]=false&");
  m_Client.ClearRequest();
  // Index 0 is refused although -2 was taken above. An empty name or a null value is refused too,
  // while an empty value is accepted.
  EXPECT_FALSE(m_Client.AddField(0, "name", "x"));
  EXPECT_FALSE(m_Client.AddField(1, "", "x"));
  EXPECT_FALSE(m_Client.AddField(1, "name", nullptr));
  EXPECT_FALSE(m_Client.AddField(1, std::string(257, 'n').c_str(), "x"));
  EXPECT_TRUE(m_Client.AddField(1, std::string(256, 'n').c_str(), ""));
  m_Client.ClearRequest();
  EXPECT_TRUE(m_Client.AddField(1, "v", std::string(98304, 'v').c_str()));
  EXPECT_FALSE(m_Client.AddField(1, "v", std::string(98305, 'v').c_str()));
  // The six characters of "v[1]=&" and 98,304 of value make 98,310, so the refused field left
  // nothing behind.
  EXPECT_EQ(m_Client.GetRequest().size(), std::string("v[1]=&").size() + 98304);
  // The request text is cut at 262,143 characters.
  for (int i = 0; i < 3; ++i) m_Client.AddField(1, "v", std::string(98304, 'v').c_str());
  // Two fields take 196,620 characters and the third would reach 294,930, so the cut falls inside
  // the third.
  EXPECT_EQ(m_Client.GetRequest().size(), size_t(CLeaderBoardClient::kMaxRequest));
}

TEST_F(LeaderBoardTest, SubmitPostsEncipheredAndReadsTheRanks) {
  Serve("lb.test", [](const qwin::LocalHttpRequest&) {
    return qwin::LocalHttpReply{200, "retval=ok&rank[2]=17&dailyrank=4"};
  });
  EXPECT_EQ(m_Client.SubmitScores("casual_1_daily", 0, nullptr, 0, nullptr), LBC_EMPTY);
  EXPECT_EQ(m_Client.Poll(), LBC_NOTHING_PENDING);
  m_Client.AddField(1, "name", "Al");
  m_Client.AddField(2, "name", "Bo");
  // This refusal keeps the collected fields: both names are still in the body checked below.
  EXPECT_EQ(m_Client.SubmitScores("", 0, nullptr, 0, nullptr), LBC_BAD_BOARD);
  int rank = -1, daily = -1;
  // Index 2 selects rank[2]=17 from the reply, and -1 goes with the unindexed dailyrank=4.
  ASSERT_EQ(m_Client.SubmitScores("casual_1_daily", 2, &rank, -1, &daily), LBC_RUNNING);
  EXPECT_EQ(m_Client.SubmitScores("casual_1_daily", 2, &rank, -1, &daily), LBC_PENDING);
  EXPECT_EQ(WaitPoll(), LBC_DONE);
  EXPECT_EQ(rank, 17);
  EXPECT_EQ(daily, 4);
  EXPECT_EQ(m_Client.GetRequest(), "");
  ASSERT_EQ(m_Server->RequestCount(), 1);
  EXPECT_EQ(DecipherBoard(m_Server->Requests()[0].body),
            "name[1]=Al&name[2]=Bo&action=addscores&game=tsn&board=casual_1_daily&version=v1.3&region=northamerica"
            "&language=english&partnerid=pid&channelid=chan");
  // A reply without the rank leaves it as it was.
  m_Client.AddField(1, "name", "Cy");
  // The reply names only rank[2], so asking for entry 5 finds nothing and 17 stays. A null pointer
  // is accepted for the daily rank.
  ASSERT_EQ(m_Client.SubmitScores("casual_1_daily", 5, &rank, 0, nullptr), LBC_RUNNING);
  EXPECT_EQ(WaitPoll(), LBC_DONE);
  EXPECT_EQ(rank, 17);
}

TEST_F(LeaderBoardTest, FailedRequestsAreReleasedAndCancelled) {
  Serve("lb.test", [](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{200, "retval=error"}; });
  m_Client.AddField(1, "name", "Al");
  ASSERT_EQ(m_Client.SubmitScores("b", 0, nullptr, 0, nullptr), LBC_RUNNING);
  EXPECT_EQ(WaitPoll(), LBC_CHECK_FAILED);
  EXPECT_EQ(m_Client.Poll(), LBC_NOTHING_PENDING);
  // No field is added again before this call. It would answer LBC_EMPTY if the failed request had
  // dropped its text.
  EXPECT_EQ(m_Client.SubmitScores("b", 0, nullptr, 0, nullptr), LBC_RUNNING);  // not blocked by the failure
  EXPECT_EQ(m_Client.Cancel(), LBC_CANCELLED);
  EXPECT_EQ(m_Client.Cancel(), LBC_NOTHING_PENDING);
  EXPECT_EQ(m_Client.GetScores("b", 0, 5), LBC_BAD_BOARD);
  EXPECT_EQ(m_Client.GetScores("b", 5, 4), LBC_BAD_BOARD);
  EXPECT_EQ(m_Client.GetScores(nullptr, 1, 4), LBC_BAD_BOARD);
}

TEST_F(LeaderBoardTest, GetScoresReadsTheEntries) {
  Serve("lb.test", [](const qwin::LocalHttpRequest& r) {
    return qwin::LocalHttpReply{200,
                                "retval=ok&name[1]=Al\\046Co&completiontime[1]=61000&demo[1]=TRUE&demo[2]=yes"
                                "&gameend[1]=133000000000000000&req=" +
                                    std::to_string(r.body.size())};
  });
  ASSERT_EQ(m_Client.GetScores("casual_2_alltime", 1, 20), LBC_RUNNING);
  EXPECT_EQ(WaitPoll(), LBC_DONE);
  char name[32];
  EXPECT_TRUE(m_Client.GetReplyString(1, "name", name, sizeof name));
  EXPECT_STREQ(name, "Al&Co");
  EXPECT_FALSE(m_Client.GetReplyString(0, "name", name, sizeof name));
  EXPECT_EQ(m_Client.GetReplyInt(1, "completiontime", -1), 61000);
  // Entry 2 has no completiontime in the reply, so the caller's default comes back.
  EXPECT_EQ(m_Client.GetReplyInt(2, "completiontime", -1), -1);
  EXPECT_EQ(m_Client.GetReplyInt64(1, "gameend", 0), 133000000000000000ll);
  // TRUE is read without regard to case. A present value such as "yes" gives false even with a
  // default of true; the default counts only when the field is absent, as for entry 3.
  EXPECT_TRUE(m_Client.GetReplyBool(1, "demo", false));
  EXPECT_FALSE(m_Client.GetReplyBool(2, "demo", true));
  EXPECT_TRUE(m_Client.GetReplyBool(3, "demo", true));
  EXPECT_EQ(DecipherBoard(m_Server->Requests()[0].body),
            "action=getscores&board=casual_2_alltime&game=tsn&version=v1.3&region=northamerica&language=english"
            "&start=1&end=20&partnerid=pid&channelid=chan");
}

TEST_F(LeaderBoardTest, StoresAndReloadsEnciphered) {
  m_Client.AddField(1, "name", "Al=1");
  m_Client.AddFieldInt(1, "completiontime", 5000);
  ASSERT_TRUE(m_Client.SaveToProfile("casual_3", m_Ini.c_str(), "Scores"));
  char stored[256];
  GetPrivateProfileString("Scores", "casual_3", "", stored, sizeof stored, m_Ini.c_str());
  EXPECT_EQ(std::string(stored).rfind("action=decrypt&type=qorenc1&key=0&data=", 0), 0u);
  EXPECT_EQ(std::string(stored).find("Al"), std::string::npos);
  // A second client with the same game and version reads the value, so nothing can come from the
  // memory of the first.
  CLeaderBoardClient other;
  ASSERT_TRUE(other.Init(&m_Post, "lb.test", "/p", "tsn", "v1.3", nullptr, nullptr, 0, nullptr, nullptr));
  ASSERT_TRUE(other.LoadFromProfile("casual_3", m_Ini.c_str(), "Scores"));
  char name[32];
  EXPECT_TRUE(other.GetReplyString(1, "name", name, sizeof name));
  EXPECT_STREQ(name, "Al=1");
  EXPECT_EQ(other.GetReplyInt(1, "completiontime", 0), 5000);
  EXPECT_NE(std::string(other.GetReplyText()).find("game=tsn&board=casual_3&version=v1.3"), std::string::npos);
  // Plain or damaged values load nothing.
  WritePrivateProfileString("Scores", "plain", "name[1]=Al&completiontime[1]=5", m_Ini.c_str());
  EXPECT_FALSE(other.LoadFromProfile("plain", m_Ini.c_str(), "Scores"));
  // The entries loaded from casual_3 are gone as well: a failed load empties the reply text.
  EXPECT_STREQ(other.GetReplyText(), "");
  WritePrivateProfileString("Scores", "bad", "action=decrypt&type=qorenc1&key=0&data=abcdef", m_Ini.c_str());
  EXPECT_FALSE(other.LoadFromProfile("bad", m_Ini.c_str(), "Scores"));
  EXPECT_FALSE(other.LoadFromProfile("missing", m_Ini.c_str(), "Scores"));
}

}  // namespace
