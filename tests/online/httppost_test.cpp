/*
 * Tests the HTTP post object against a local server in its three modes: mode 1 returns the final
 * state from the post call, mode 2 moves on with repeated Update calls, and mode 3 finishes by
 * itself while the caller watches GetState. An object goes from Init through one or more posts to
 * Term, and holds a pool context and a network session in between. Many tests therefore end by
 * checking that no live post or open handle is left.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "online/QorHTTPPost.h"
#include "online_fixture.h"

namespace {

class HTTPPostTest : public OnlineServerTest {
 protected:
  // Drives a mode-2 post to its end.
  int Run(CQorHTTPPost& p) {
    int st = 0;
    WaitUntil([&] {
      st = p.Update();
      return !QorHTTPPostIsWaiting(st) && st != QHP_POST_STARTED;
    });
    return st;
  }
};

TEST_F(HTTPPostTest, PostsAndReadsTheReplyInEveryMode) {
  Serve("post.test", [](const qwin::LocalHttpRequest& r) { return qwin::LocalHttpReply{200, "got:" + r.body}; });
  for (bool pending : {false, true}) {
    // The layer's setting is global; both values are tried, since replies can come at once or
    // later, and it is put back after the loops.
    qwin::InetSetAlwaysPending(pending);
    for (int mode : {1, 2, 3}) {
      SCOPED_TRACE(std::to_string(mode) + (pending ? " pending" : ""));
      CQorHTTPPost p;
      p.SetLog(&m_Log);
      ASSERT_EQ(p.Init("post.test", "/servlet", mode, 10), QHP_INITIALIZED);
      char reply[64];
      int st = p.PostString("a=1", reply, sizeof reply);
      if (mode == 2) st = Run(p);
      if (mode == 3) {
        WaitUntil([&] { return p.GetState() == QHP_COMPLETED; });
        st = p.GetState();
      }
      EXPECT_EQ(st, QHP_COMPLETED);
      EXPECT_STREQ(reply, "got:a=1");
      // Counts the reply got:a=1 without its terminator.
      EXPECT_EQ(p.GetBytesRead(), 7);
      p.Term();
      EXPECT_EQ(p.GetState(), QHP_NOT_INITIALIZED);
    }
  }
  qwin::InetSetAlwaysPending(false);
  EXPECT_TRUE(m_Log.Contains("CQorHTTPPost::CommStateReadFile::Update m_pQorHTTPPost="));
  EXPECT_TRUE(m_Log.Contains("QorHTTPPostInternetCallback type=2 countRequestCompleted=1"));
  EXPECT_TRUE(m_Log.Contains("CQorHTTPPost::Term this="));
  EXPECT_EQ(GetLiveHTTPPostCount(), 0);
  EXPECT_EQ(qwin::InetOpenHandleCount(), 0);
}

// Only a status from 200 to 299 gives a reply: any other fails the post in
// every mode, whatever its body says.
TEST_F(HTTPPostTest, AnErrorStatusFailsWhateverTheBody) {
  int status = 0;
  Serve("status.test", [&](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{status, "retval=ok"}; });
  struct Case {
    int status;
    int state;
  } const cases[] = {{200, QHP_COMPLETED},          {201, QHP_COMPLETED},          {500, QHP_HTTP_STATUS_FAILED},
                     {503, QHP_HTTP_STATUS_FAILED}, {404, QHP_HTTP_STATUS_FAILED}, {302, QHP_HTTP_STATUS_FAILED}};
  for (bool pending : {false, true}) {
    qwin::InetSetAlwaysPending(pending);
    for (int mode : {1, 2, 3})
      for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " mode " + std::to_string(mode) + (pending ? " pending" : ""));
        // The handler reads this variable when the request arrives, so it has to be set before the
        // post.
        status = c.status;
        CQorHTTPPost p;
        p.SetLog(&m_Log);
        ASSERT_EQ(p.Init("status.test", "/servlet", mode, 10), QHP_INITIALIZED);
        char reply[64] = {};
        int st = p.PostString("a=1", reply, sizeof reply);
        if (mode == 2) st = Run(p);
        if (mode == 3) {
          // Waits for any final state, because most of these cases end in a failure and would
          // never reach the completed state.
          WaitUntil([&] { return !QorHTTPPostIsWaiting(p.GetState()) && p.GetState() != QHP_POST_STARTED; });
          st = p.GetState();
        }
        EXPECT_EQ(st, c.state);
        // A failed post hands over none of the body, even though the server sent the same text
        // with each status.
        EXPECT_STREQ(reply, c.state == QHP_COMPLETED ? "retval=ok" : "");
        p.Term();
      }
  }
  qwin::InetSetAlwaysPending(false);
  EXPECT_TRUE(m_Log.Contains("CommStateReadFile::Start : HTTP status 500 m_sUrl=status.test m_sFile=/servlet"));
  EXPECT_EQ(GetLiveHTTPPostCount(), 0);
  EXPECT_EQ(qwin::InetOpenHandleCount(), 0);
}

TEST_F(HTTPPostTest, EmptyBodyAndRepliesAtTheBufferEdge) {
  Serve("edge.test", [](const qwin::LocalHttpRequest& r) {
    return qwin::LocalHttpReply{200, r.body.empty() ? std::string(9, 'e') : std::string(40, 'L')};
  });
  CQorHTTPPost p;
  ASSERT_EQ(p.Init("edge.test", "/e", 2, 10), QHP_INITIALIZED);
  char reply[10];
  // The filling shows that the post writes the terminator itself.
  std::memset(reply, 'x', sizeof reply);
  // A null body is accepted with length 0 and reaches the server as an empty one.
  p.Post(nullptr, 0, reply, sizeof reply);
  EXPECT_EQ(Run(p), QHP_COMPLETED);
  EXPECT_STREQ(reply, "eeeeeeeee");  // one byte shorter than the buffer: all of it
  ASSERT_EQ(m_Server->RequestCount(), 1);
  EXPECT_EQ(m_Server->Requests()[0].body, "");
  // The same object posts again; a longer reply is cut and still completes.
  p.PostString("x", reply, sizeof reply);
  EXPECT_EQ(Run(p), QHP_COMPLETED);
  // Of the 40 letters nine fit beside the terminator in the ten bytes.
  EXPECT_STREQ(reply, "LLLLLLLLL");
  EXPECT_EQ(qwin::InetOpenHandleCount(), 1);  // the session lives until Term
}

TEST_F(HTTPPostTest, RefusalsAndBusy) {
  // The delayed reply keeps the post running long enough for the busy check.
  Serve("slow.test", [](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{200, "ok", 2000}; });
  CQorHTTPPost p;
  char reply[16];
  EXPECT_EQ(p.Post("a", 1, reply, sizeof reply), QHP_NOT_INITIALIZED);
  EXPECT_EQ(p.Update(), QHP_NOT_INITIALIZED);
  EXPECT_EQ(p.Init("", "/x", 2, 10), QHP_BAD_ARGUMENTS);
  EXPECT_EQ(p.Init("slow.test", "/x", 4, 10), QHP_BAD_ARGUMENTS);
  EXPECT_EQ(p.Init("slow.test", "/x", 2, 0), QHP_BAD_ARGUMENTS);
  ASSERT_EQ(p.Init("slow.test", "/x", 2, 10), QHP_INITIALIZED);
  // A second Init is refused, even with the same arguments, while the object is initialized.
  EXPECT_EQ(p.Init("slow.test", "/x", 2, 10), QHP_ALREADY_INITIALIZED);
  EXPECT_EQ(p.Post("a", 1, nullptr, 0), QHP_BAD_ARGUMENTS);
  EXPECT_EQ(p.PostString("a=1", reply, sizeof reply), QHP_POST_STARTED);
  WaitUntil([&] { return p.Update() == QHP_READING; });
  char other[16] = "unchanged";
  // The refused post leaves both the running one and the new caller's buffer untouched.
  EXPECT_EQ(p.PostString("b=2", other, sizeof other), QHP_BUSY);
  EXPECT_STREQ(other, "unchanged");
  p.Term();  // cancels the running post
  EXPECT_EQ(qwin::InetOpenHandleCount(), 0);
}

TEST_F(HTTPPostTest, FailuresAndTimeOut) {
  Serve("stall.test", [](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{200, "late", 4000}; });
  MapAll("refused.test", qwin::FindClosedLocalPort());
  struct Case {
    const char* host;
    int timeOut;
    int state;
  } cases[] = {
      {"nowhere.tessarine.invalid", 10, QHP_END_FAILED},
      {"refused.test", 10, QHP_END_FAILED},
      {"stall.test", 1, QHP_TIMED_OUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    CQorHTTPPost p;
    ASSERT_EQ(p.Init(c.host, "/x", 2, c.timeOut), QHP_INITIALIZED);
    char reply[16];
    p.PostString("a=1", reply, sizeof reply);
    EXPECT_EQ(Run(p), c.state);
  }
  // These objects went out of scope without a Term call, and still no handle may be left open.
  EXPECT_EQ(qwin::InetOpenHandleCount(), 0);
}

TEST_F(HTTPPostTest, TheContextPoolServesThirtyTwoPosts) {
  std::vector<std::unique_ptr<CQorHTTPPost>> posts;
  for (int i = 0; i < 32; ++i) {
    posts.push_back(std::make_unique<CQorHTTPPost>());
    // Init alone takes a context from the pool; no post has to be started for that.
    ASSERT_EQ(posts.back()->Init("pool.test", "/x", 2, 10), QHP_INITIALIZED);
  }
  EXPECT_EQ(GetLiveHTTPPostCount(), 32);
  CQorHTTPPost extra;
  // A refused Init leaves the object uninitialized, so it can be tried again once a context is
  // free.
  EXPECT_EQ(extra.Init("pool.test", "/x", 2, 10), QHP_NO_CONTEXT);
  EXPECT_FALSE(extra.IsInitialized());
  // Destroying a post gives its context back, as Term does.
  posts.pop_back();
  EXPECT_EQ(extra.Init("pool.test", "/x", 2, 10), QHP_INITIALIZED);
  extra.Term();
  posts.clear();
  EXPECT_EQ(GetLiveHTTPPostCount(), 0);
}

}  // namespace
