/*
 * Runs the post object against local servers and checks the final state, the caller's buffer, the
 * bytes sent and the log. Most tests go through PostAndWait, which starts a request, polls its
 * handle to an end state and releases it; the others hold the handle themselves to cancel, abandon
 * or outlive a request. The flags used here combine bits: 0x02 sends the body raw, 0x04 takes the
 * reply as plain text, 0x08 skips the reply check, 0x10 selects Simpbin, and requests without 0x01
 * go to rotating host names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "online/QorServerPost.h"
#include "online/Simpbin.h"
#include "online_fixture.h"
#include "zuv32/libs/Cipher/QorEnc1.h"

namespace {

// The request builder also makes the enciphered replies, so the test server can send what the post
// object has to decipher.
std::string Qorenc1Reply(const char* text) {
  std::vector<char> buf(std::strlen(text) * 2 + 64);
  EXPECT_TRUE(QorEnc1BuildRequest(text, buf.data(), int(buf.size()), 0));
  return buf.data();
}

// The string is built with an explicit length, so a zero byte in the data would not cut the reply
// short.
std::string SimpbinReply(const char* text) {
  int n = int(std::strlen(text));
  std::vector<char> buf(size_t(n) + 64);
  int len = SimpbinBuildRequest(text, buf.data(), n, 0, int(buf.size()));
  return std::string(buf.data(), size_t(len) + 1);
}

class ServerPostTest : public OnlineServerTest {
 protected:
  void SetUp() override {
    m_Post.SetLog(&m_Log);
    ASSERT_TRUE(m_Post.Init());
  }
  void TearDown() override {
    m_Post.Term();
    OnlineServerTest::TearDown();
    // Counted after the post object and the server have both ended, so a request that leaves an
    // internet handle open fails its own test.
    EXPECT_EQ(qwin::InetOpenHandleCount(), 0);
  }
  // Posts and waits for the request to end; answers its final state.
  int PostAndWait(const char* host, const char* data, uint32_t flags, int attempts = 1, int timeOut = 10,
                  int interval = 10) {
    HSERVERPOST h = nullptr;
    // Cleared for each post, so an empty buffer afterwards means that nothing was copied, not that
    // an earlier reply was overwritten.
    std::memset(m_Reply, 0, sizeof m_Reply);
    if (!m_Post.PostString(host, "/servlet", data, flags, m_Reply, sizeof m_Reply, &h, timeOut, attempts, interval))
      return -1;
    int st = 1;
    WaitUntil([&] { return (st = m_Post.GetPostState(h)) != QSP_STATE_RUNNING; }, 15000);
    // The state is read before the release, because a released request soon reads as
    // QSP_STATE_FREE.
    m_Post.ReleasePost(h);
    return st;
  }

  CQorServerPost m_Post;
  char m_Reply[256];
};

// A post whose owner takes the worker's steps on a clock of its own: the
// deadline follows that clock, so no real time passes to reach it.
TEST_F(ServerPostTest, ADrivenPostFollowsItsOwnersClock) {
  Serve("svc.test", [](const qwin::LocalHttpRequest&) {
    qwin::LocalHttpReply r{200, "retval=ok"};
    r.delayMs = 60000;  // cut short when the server stops
    return r;
  });
  CQorServerPost post;
  int64_t now = 5000;
  // The clock reads the local variable by reference, so assigning to now moves the time of the
  // post.
  post.SetClock([&] { return now; });
  ASSERT_TRUE(post.InitDriven());
  HSERVERPOST h = nullptr;
  char reply[64] = {};
  ASSERT_TRUE(post.PostString("svc.test", "/servlet", "a=b", QSP_PLAIN_REPLY, reply, sizeof reply, &h, 30, 1, 10));
  struct Step {
    int64_t at;
    // With a start at 5000 and a time-out of 30, the request still runs at 5030 and is cancelled
    // at 5031: the deadline has to be passed, not just reached.
    int state;
  } const steps[] = {{5000, QSP_STATE_RUNNING}, {5030, QSP_STATE_RUNNING}, {5031, QSP_STATE_CANCELLED}};
  for (const Step& s : steps) {
    now = s.at;
    post.DoUpdateThread();
    EXPECT_EQ(post.GetPostState(h), s.state) << s.at;
  }
  post.ReleasePost(h);
  post.DoUpdateThread();
  EXPECT_EQ(post.GetActiveCount(), 0);
  post.Term();
}

TEST_F(ServerPostTest, RepliesAreCheckedCopiedOrDeciphered) {
  std::string reply;
  // The handler reads the reply by reference, so one server serves every case.
  Serve("svc.test", [&](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{200, reply}; });
  // The check accepts "ok" or "retval=ok" at the start in either case and lets longer words such
  // as "okay" pass. An enciphered reply taken as plain text with 0x05 fails it. The upper-case row
  // replaces the 15 characters of "action=decrypt&", so that prefix is matched without regard to
  // case.
  struct Case {
    std::string reply;
    uint32_t flags;
    int state;
    std::string copied;
  } cases[] = {
      {"ok", 0x07, QSP_STATE_DONE, "ok"},
      {"OK", 0x01, QSP_STATE_DONE, "OK"},
      {"retval=okay&rank=3", 0x03, QSP_STATE_DONE, "retval=okay&rank=3"},
      {"retval=error", 0x03, QSP_STATE_CHECK_FAILED, ""},
      {"whatever", 0x0F, QSP_STATE_DONE, "whatever"},
      {Qorenc1Reply("rank[1]=4"), 0x01, QSP_STATE_DONE, "rank[1]=4"},
      {"ACTION=DECRYPT&" + Qorenc1Reply("rank[1]=4").substr(15), 0x03, QSP_STATE_DONE, "rank[1]=4"},
      {Qorenc1Reply("rank[1]=4"), 0x05, QSP_STATE_CHECK_FAILED, ""},
      {"action=decrypt&type=qorenc1&key=0&data=", 0x01, QSP_STATE_CHECK_FAILED, ""},
      {SimpbinReply("dailyrank=2"), 0x11, QSP_STATE_DONE, "dailyrank=2"},
      {"ok" + std::string(400, 'o'), 0x07, QSP_STATE_DONE, "ok" + std::string(253, 'o')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 40) + " flags " + std::to_string(c.flags));
    reply = c.reply;
    EXPECT_EQ(PostAndWait("svc.test", "a=1", c.flags), c.state);
    if (c.state == QSP_STATE_DONE) {
      // The longest reply is cut to 255 characters, "ok" and 253 more, which leaves the last of
      // the 256 bytes for the terminator.
      EXPECT_EQ(std::string(m_Reply), c.copied);
    }
  }
  EXPECT_TRUE(m_Log.Contains("Failed response check. sUrl=svc.test response=retval=error flags=3"));
  EXPECT_TRUE(m_Log.Contains("Decryption failed. sUrl=svc.test flags=1"));
}

// An attempt answered with an error status is an attempt without a reply,
// however its body begins: the caller's buffer is left as it was.
TEST_F(ServerPostTest, AnErrorStatusIsNoReply) {
  int status = 0;
  Serve("svc.test", [&](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{status, "retval=ok&rank=1"}; });
  struct Case {
    int status;
    uint32_t flags;
    int state;
  } const cases[] = {
      {500, 0x07, QSP_STATE_NO_REPLY_FAST}, {500, 0x0F, QSP_STATE_NO_REPLY_FAST}, {500, 0x01, QSP_STATE_NO_REPLY_FAST},
      {404, 0x07, QSP_STATE_NO_REPLY_FAST}, {301, 0x07, QSP_STATE_NO_REPLY_FAST}, {200, 0x07, QSP_STATE_DONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " flags " + std::to_string(c.flags));
    status = c.status;
    // Each of the five error cases uses up its three attempts, while the 200 case ends with its
    // first, which gives the 16 requests counted at the end.
    EXPECT_EQ(PostAndWait("svc.test", "a=1", c.flags, 3), c.state);
    EXPECT_STREQ(m_Reply, c.state == QSP_STATE_DONE ? "retval=ok&rank=1" : "");
  }
  // Every attempt of a failing request went out.
  EXPECT_EQ(m_Server->RequestCount(), 5 * 3 + 1);
}

TEST_F(ServerPostTest, BodiesGoRawOrEnciphered) {
  Serve("svc.test", [](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{200, "ok"}; });
  ASSERT_EQ(PostAndWait("svc.test", "name[1]=Al&x=1", 0x07), QSP_STATE_DONE);
  ASSERT_EQ(PostAndWait("svc.test", "name[1]=Al&x=1", 0x05), QSP_STATE_DONE);
  ASSERT_EQ(PostAndWait("svc.test", "name[1]=Al&x=1", 0x15), QSP_STATE_DONE);
  auto req = m_Server->Requests();
  ASSERT_EQ(req.size(), 3u);
  // The text has 14 characters, so the raw body is 15 bytes long. The explicit length keeps the
  // zero byte in the expected string.
  EXPECT_EQ(req[0].body, std::string("name[1]=Al&x=1\0", 15));  // the terminator is counted
  char plain[64];
  ASSERT_TRUE(QorEnc1DecryptReply(req[1].body.c_str(), plain, sizeof plain, 0));
  EXPECT_STREQ(plain, "name[1]=Al&x=1");
  std::vector<char> out(64, 0);
  // The limit of 63 leaves the last byte of the zeroed buffer untouched, so the text is always
  // terminated.
  ASSERT_TRUE(SimpbinDecryptReply(req[2].body.data(), out.data(), int(req[2].body.size()), 0, 63));
  EXPECT_STREQ(out.data(), "name[1]=Al&x=1");
  // Values never reach the log in the clear.
  EXPECT_TRUE(m_Log.Contains("sData=name[1]=*&x=* flags=7"));
  EXPECT_FALSE(m_Log.Contains("Al&"));
}

TEST_F(ServerPostTest, NoReplyStatesCancelAndDeadline) {
  MapAll("refused.test", qwin::FindClosedLocalPort());
  EXPECT_EQ(PostAndWait("refused.test", "a=1", 0x07, 3), QSP_STATE_NO_REPLY_FAST);
  // Names under .invalid never resolve, and that counts as a fast failure just like a refused
  // connection.
  EXPECT_EQ(PostAndWait("nowhere.tessarine.invalid", "a=1", 0x06, 2), QSP_STATE_NO_REPLY_FAST);
  Serve("drop.test", [](const qwin::LocalHttpRequest& r) {
    return qwin::LocalHttpReply{200, "ok", r.path == "/servlet" ? 2100 : 0, true};
  });
  // Here the attempt ends without a reply only after 2100 ms, which is reported as slow.
  EXPECT_EQ(PostAndWait("drop.test", "a=1", 0x07), QSP_STATE_NO_REPLY_SLOW);
  m_Server->Stop();
  Serve("stall.test", [](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{200, "ok", 5000}; });
  // The time-out is shorter than the interval: one attempt, then the deadline.
  EXPECT_EQ(PostAndWait("stall.test", "a=1", 0x07, 3, 1, 5), QSP_STATE_CANCELLED);
  EXPECT_EQ(m_Server->RequestCount(), 1);
  HSERVERPOST h = nullptr;
  ASSERT_TRUE(m_Post.PostString("stall.test", "/servlet", "a=1", 0x07, m_Reply, sizeof m_Reply, &h, 30, 1, 10));
  // Cancelling waits until the server has seen the request, so it meets an attempt that is under
  // way.
  WaitUntil([&] { return m_Server->RequestCount() == 2; });
  EXPECT_TRUE(m_Post.CancelPost(h));
  // The limit of 2 seconds is below the server's delay of 5, so it is the cancel and not the reply
  // that ends the request.
  EXPECT_TRUE(WaitUntil([&] { return m_Post.GetPostState(h) == QSP_STATE_CANCELLED; }, 2000));
  EXPECT_TRUE(m_Post.CancelPost(h));  // an ended request stays as it is
  EXPECT_EQ(m_Post.GetPostState(h), QSP_STATE_CANCELLED);
  EXPECT_TRUE(m_Post.ReleasePost(h));
  EXPECT_TRUE(WaitUntil([&] { return m_Post.GetActiveCount() == 0; }));
  EXPECT_EQ(m_Post.GetPostState(h), QSP_STATE_FREE);
}

TEST_F(ServerPostTest, RequestsToOneBaseHostShareTheGoodName) {
  Serve("lb.test", [](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{200, "ok"}; });
  ASSERT_EQ(PostAndWait("lb.test", "a=1", 0x06), QSP_STATE_DONE);
  ASSERT_EQ(PostAndWait("lb.test", "a=2", 0x06), QSP_STATE_DONE);
  auto req = m_Server->Requests();
  ASSERT_EQ(req.size(), 2u);
  auto host = [](const std::string& headers) {
    size_t p = headers.find("Host: ");
    // Skips the six characters of "Host: " and takes the rest of that header line.
    return p == std::string::npos ? std::string() : headers.substr(p + 6, headers.find("\r\n", p) - p - 6);
  };
  // The starting server varies, so only the first try is fixed here. The second request must then
  // repeat the whole name that worked.
  EXPECT_EQ(host(req[0].headers).rfind("try1.srv", 0), 0u) << req[0].headers;
  EXPECT_EQ(host(req[1].headers), host(req[0].headers));
}

TEST_F(ServerPostTest, UnheldRequestsAreRecycledAndStillDeliver) {
  Serve("svc.test", [](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{200, "ok&fine"}; });
  char reply[32] = {};
  ASSERT_TRUE(m_Post.PostString("svc.test", "/servlet", "a=1", 0x07, reply, sizeof reply, nullptr, 10, 1, 10));
  // Nobody holds a handle, so the request returns to the free list by itself. The reply buffer has
  // to stay alive until then, because the copy still goes into it.
  EXPECT_TRUE(WaitUntil([&] { return m_Post.GetFreeCount() == 1 && m_Post.GetActiveCount() == 0; }));
  EXPECT_STREQ(reply, "ok&fine");
  // The free request is taken again by the next post.
  EXPECT_EQ(PostAndWait("svc.test", "b=2", 0x07), QSP_STATE_DONE);
  // A count of 1 rather than 2 shows that the same request was used again.
  EXPECT_TRUE(WaitUntil([&] { return m_Post.GetFreeCount() == 1; }));
}

TEST_F(ServerPostTest, RefusalsAndTermWhileRunning) {
  // The address of the test object is a valid pointer that was never handed out as a handle.
  HSERVERPOST h = reinterpret_cast<HSERVERPOST>(this);
  EXPECT_EQ(m_Post.GetPostState(h), QSP_STATE_FREE);  // unknown handles are never read
  EXPECT_FALSE(m_Post.ReleasePost(h));
  EXPECT_FALSE(m_Post.PostString("", "/x", "a", 0, m_Reply, 8, &h, 1, 1, 1));
  EXPECT_EQ(h, nullptr);
  // Each row spoils one argument and leaves the others valid, so no refusal can hide behind
  // another.
  struct Refused {
    const char* host;
    const char* file;
    const char* data;
    int timeOut, attempts, interval;
  } refused[] = {
      {"h.test", "/x", "", 1, 1, 1},     {"h.test", "/x", nullptr, 1, 1, 1}, {"h.test", "", "a", 1, 1, 1},
      {"h.test", nullptr, "a", 1, 1, 1}, {"h.test", "/x", "a", 0, 1, 1},     {"h.test", "/x", "a", 1, 0, 1},
      {"h.test", "/x", "a", 1, 1, 0},    {nullptr, "/x", "a", 1, 1, 1},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(std::string(r.data ? r.data : "(null)") + " " + std::to_string(r.timeOut) +
                 std::to_string(r.attempts) + std::to_string(r.interval));
    EXPECT_FALSE(m_Post.PostString(r.host, r.file, r.data, 0, m_Reply, 8, &h, r.timeOut, r.attempts, r.interval));
    EXPECT_EQ(h, nullptr);
  }
  // Empty data is refused whatever length it is given with.
  EXPECT_FALSE(m_Post.Post("h.test", "/x", "", 1, 0, m_Reply, 8, &h, 1, 1, 1));
  EXPECT_FALSE(m_Post.Post("h.test", "/x", "a", 0, 0, m_Reply, 8, &h, 1, 1, 1));
  EXPECT_EQ(m_Post.GetActiveCount(), 0);
  EXPECT_FALSE(m_Post.Init());
  Serve("stall.test", [](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{200, "ok", 5000}; });
  ASSERT_TRUE(m_Post.PostString("stall.test", "/x", "a=1", 0x07, m_Reply, sizeof m_Reply, &h, 30, 2, 1));
  // Term has to meet a request that is already at the server, not one still waiting to start.
  WaitUntil([&] { return m_Server->RequestCount() >= 1; });
  m_Post.Term();
  EXPECT_EQ(m_Post.GetPostState(h), QSP_STATE_FREE);
  EXPECT_FALSE(m_Post.PostString("stall.test", "/x", "a=1", 0x07, m_Reply, sizeof m_Reply, &h, 30, 2, 1));
  EXPECT_TRUE(m_Log.Contains("CQorServerPost::Term end"));
  m_Post.Term();  // twice is safe
}

}  // namespace
