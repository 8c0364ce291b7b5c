#include <gtest/gtest.h>

#include "online/QorCheckINetConn.h"
#include "online_fixture.h"
#include "shell/gamemgr/GameMgr.h"

namespace {

class CheckConnTest : public OnlineServerTest {
 protected:
  // The mappings stay until every check thread has ended: a thread that
  // outlived them would look its name up.
  void TearDown() override {
    EXPECT_TRUE(WaitUntil([] { return CQorCheckINetConn::GetRunningChecks() == 0; }));
    OnlineServerTest::TearDown();
    qwin::InetSetLimits(qwin::InetLimits{});
  }
};

TEST_F(CheckConnTest, AnswersRunningThenConnectedOrNot) {
  Serve("www.test", [](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{}; });
  MapAll("down.test", qwin::FindClosedLocalPort());
  struct Case {
    const char* url;
    int status;
  } cases[] = {{"http://www.test/", CQorCheckINetConn::kConnected},
               {"http://down.test/", CQorCheckINetConn::kNotConnected},
               {"http://www.tessarine.invalid/", CQorCheckINetConn::kNotConnected}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    CQorCheckINetConn check;
    check.SetLog(&m_Log);
    EXPECT_EQ(check.GetStatus(), CQorCheckINetConn::kNotStarted);
    ASSERT_TRUE(check.Init(c.url, 15));
    EXPECT_FALSE(check.Init(c.url, 15));
    int st = 0;
    EXPECT_TRUE(WaitUntil([&] { return (st = check.GetStatus()) != CQorCheckINetConn::kRunning; }));
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(check.GetStatus(), c.status);  // fixed once read
    check.Term();
    EXPECT_EQ(check.GetStatus(), CQorCheckINetConn::kNotStarted);
  }
  EXPECT_TRUE(m_Log.Contains("CQorCheckINetConn::Init sUrl=http://www.test/ nTimeOut=15"));
  CQorCheckINetConn bad;
  EXPECT_FALSE(bad.Init("", 15));
  EXPECT_FALSE(bad.Init(nullptr, 15));
  EXPECT_FALSE(bad.Init("http://www.test/", 0));
}

TEST_F(CheckConnTest, TermWhileTheCheckRunsReturnsAtOnce) {
  // A local peer that never completes a connection keeps the check waiting.
  qwin::LocalSilentListener silent;
  ASSERT_TRUE(silent.Start());
  qwin::InetLimits limits = qwin::InetGetLimits();
  limits.nCheckTimeoutMs = 1500;
  qwin::InetSetLimits(limits);
  qwin::InetSetConnectTo("slow.test", "127.0.0.1", silent.Port());
  CQorCheckINetConn check;
  ASSERT_TRUE(check.Init("http://slow.test/", 15));
  EXPECT_EQ(check.GetStatus(), CQorCheckINetConn::kRunning);
  check.Term();
  EXPECT_EQ(check.GetStatus(), CQorCheckINetConn::kNotStarted);
  ASSERT_TRUE(check.Init("http://slow.test/", 15));  // a new check after Term
  EXPECT_EQ(CQorCheckINetConn::GetRunningChecks(), 2);
  check.Term();
  // The checks end on their own, refused by the layer's time limit.
  EXPECT_TRUE(WaitUntil([] { return CQorCheckINetConn::GetRunningChecks() == 0; }));
}

}  // namespace
