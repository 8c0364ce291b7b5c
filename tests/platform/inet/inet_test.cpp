/*
 * Drives the WinINet calls against a small HTTP server on the local machine and checks return
 * values, error codes and status callbacks. Callback records events under a mutex, and WaitFor
 * blocks until the wanted one has arrived; the fixture's Send runs an upload from session to
 * HttpEndRequestA on top of these two. Calls may finish at once or report ERROR_IO_PENDING and
 * complete through a callback, and the helpers accept both where both can occur. Host names reach
 * the server through InetSetConnectTo, a process-wide table that the fixture clears after each
 * test. Context 1 marks the connection and context 2 the request.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/inet/curl_api.h"
#include "platform/inet/localserver.h"
#include "platform/inet/wininet.h"

namespace {

// One status callback, copied by value so that a test can look at it after the callback has
// returned. Depending on the size of the data, result or number is filled; the other stays zero.
struct Seen {
  DWORD_PTR context;
  DWORD status;
  INTERNET_ASYNC_RESULT result;
  DWORD number;
  std::thread::id thread;
};

// g_mu guards g_seen, which is written on the library's threads and read by the tests; g_cv
// announces each new entry.
std::mutex g_mu;
std::condition_variable g_cv;
std::vector<Seen> g_seen;

void Callback(HINTERNET, DWORD_PTR ctx, DWORD status, void* info, DWORD len) {
  Seen s{ctx, status, {0, 0}, 0, std::this_thread::get_id()};
  // The two payloads are told apart by length alone. The result structure holds a DWORD and more,
  // so the two sizes cannot be equal.
  if (info && len == sizeof(INTERNET_ASYNC_RESULT)) std::memcpy(&s.result, info, len);
  if (info && len == sizeof(DWORD)) std::memcpy(&s.number, info, len);
  std::lock_guard<std::mutex> lk(g_mu);
  g_seen.push_back(s);
  g_cv.notify_all();
}

// Waits (at most 10 s) for the n-th callback with the status and context; returns it.
bool WaitFor(DWORD status, DWORD_PTR ctx, int n, Seen* out) {
  // The condition is checked before the first wait, so a callback that came earlier also counts.
  std::unique_lock<std::mutex> lk(g_mu);
  return g_cv.wait_for(lk, std::chrono::seconds(10), [&] {
    int k = 0;
    // Counting starts at the beginning of g_seen, so n is the position among matching callbacks
    // since the list was last cleared, not since the last wait. Asking for n = 1 twice returns the
    // same entry.
    for (auto& s : g_seen)
      if (s.status == status && s.context == ctx && ++k == n) {
        if (out) *out = s;
        return true;
      }
    return false;
  });
}

// Resets the process-wide state around each test: recorded callbacks, completion mode, limits,
// host mappings and allowed hosts.
class InetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> lk(g_mu);
    g_seen.clear();
    qwin::InetSetAlwaysPending(false);
    qwin::InetSetLimits(qwin::InetLimits{});
  }
  void TearDown() override {
    qwin::InetClearConnectTo();
    qwin::InetClearAllowedHosts();
    qwin::InetSetAlwaysPending(false);
    // A test must close its session before it ends. Closing the session also closes the connection
    // and request under it, so the count has to reach zero.
    EXPECT_EQ(qwin::InetOpenHandleCount(), 0);
  }

  // Opens a session, a connection and a request and sends the body; returns
  // the completion of HttpEndRequestA.
  Seen Send(const char* host, const std::string& body, HINTERNET* session, HINTERNET* request) {
    *session = InternetOpenA("QOR", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    EXPECT_NE(*session, nullptr);
    // Setting a callback returns the previous one, which is null for a new session.
    EXPECT_EQ(InternetSetStatusCallback(*session, Callback), nullptr);
    Seen created{};
    HINTERNET connect =
        InternetConnectA(*session, host, INTERNET_DEFAULT_HTTP_PORT, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 1);
    // The handle comes back at once, or the call returns null with ERROR_IO_PENDING and the handle
    // arrives in dwResult of the HANDLE_CREATED callback. The request below follows the same
    // pattern with context 2.
    if (!connect) {
      EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_IO_PENDING));
      EXPECT_TRUE(WaitFor(INTERNET_STATUS_HANDLE_CREATED, 1, 1, &created));
      connect = reinterpret_cast<HINTERNET>(created.result.dwResult);
    }
    // The list of accepted types ends with a null pointer.
    const char* accept[] = {"*/*", nullptr};
    *request = HttpOpenRequestA(connect, "POST", "/QorLeaderBoard1Servlet/QorLeaderBoard1Servlet", nullptr, nullptr,
                                accept, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 2);
    if (!*request) {
      EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_IO_PENDING));
      EXPECT_TRUE(WaitFor(INTERNET_STATUS_HANDLE_CREATED, 2, 1, &created));
      *request = reinterpret_cast<HINTERNET>(created.result.dwResult);
    }
    INTERNET_BUFFERSA in{};
    in.dwStructSize = sizeof in;
    const char* header = "Content-Type: application/x-www-form-urlencoded";
    in.lpcszHeader = header;
    in.dwHeadersLength = DWORD(std::strlen(header));
    in.dwBufferTotal = DWORD(body.size());
    // This call is expected to pend in both completion modes, so it accounts for the request's
    // first REQUEST_COMPLETE.
    EXPECT_FALSE(HttpSendRequestExA(*request, &in, nullptr, 0, 2));
    EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_IO_PENDING));
    EXPECT_TRUE(WaitFor(INTERNET_STATUS_REQUEST_COMPLETE, 2, 1, nullptr));
    // Counts the completions of context 2, so that each wait asks for a new one. If the write
    // pends, send, write and end are numbers 1, 2 and 3; if it finishes at once, or there is no
    // body, end is number 2. A wrong count would match an older completion or run into the time
    // limit.
    int completions = 1;
    if (!body.empty()) {
      DWORD written = 0;
      if (!InternetWriteFile(*request, body.data(), DWORD(body.size()), &written)) {
        EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_IO_PENDING));
        EXPECT_TRUE(WaitFor(INTERNET_STATUS_REQUEST_COMPLETE, 2, ++completions, nullptr));
      }
      // Checked after the wait, when the byte count must be there in either mode.
      EXPECT_EQ(written, body.size());
    }
    EXPECT_FALSE(HttpEndRequestA(*request, nullptr, HSR_INITIATE, 2));
    EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_IO_PENDING));
    Seen done{};
    // The outcome of the transfer comes with this completion: dwResult tells success and dwError
    // the reason for a failure.
    EXPECT_TRUE(WaitFor(INTERNET_STATUS_REQUEST_COMPLETE, 2, ++completions, &done));
    return done;
  }

  std::string ReadAll(HINTERNET request, DWORD chunk) {
    std::string out;
    std::vector<char> buf(chunk);
    // The bound ends the test if the reply never reports its end.
    for (int i = 0; i < 100000; ++i) {
      // Set up anew for each read, because dwBufferLength is the capacity going in and the number
      // of bytes read coming out.
      INTERNET_BUFFERSA b{};
      b.dwStructSize = sizeof b;
      b.lpvBuffer = buf.data();
      b.dwBufferLength = chunk;
      if (!InternetReadFileExA(request, &b, 0, 2)) {
        EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_IO_PENDING));
      }
      // A read of zero bytes marks the end of the reply.
      if (b.dwBufferLength == 0) break;
      out.append(buf.data(), b.dwBufferLength);
    }
    return out;
  }
};

TEST_F(InetTest, PostsTheBodyAndReadsTheReplyInPiecesInBothCompletionModes) {
  for (bool pending : {false, true}) {
    SCOPED_TRACE(pending);
    {
      std::lock_guard<std::mutex> lk(g_mu);
      // Both passes use the same contexts, so entries left from the first would satisfy the waits
      // of the second.
      g_seen.clear();
    }
    qwin::InetSetAlwaysPending(pending);
    qwin::LocalHttpServer server([](const qwin::LocalHttpRequest& r) {
      return qwin::LocalHttpReply{200, "retval=ok&echo=" + r.body, 0, false};
    });
    ASSERT_TRUE(server.Start());
    // Names under .invalid never resolve, so the request can arrive only through this mapping. The
    // second pass sets the same name again with its new port.
    qwin::InetSetConnectTo("scores.tessarine.invalid", "127.0.0.1", server.Port());
    HINTERNET session, request;
    Seen done = Send("scores.tessarine.invalid", "a=1&b=2", &session, &request);
    EXPECT_EQ(done.result.dwResult, DWORD_PTR(TRUE));
    // Completion must be reported from another thread than the one making the calls.
    EXPECT_NE(done.thread, std::this_thread::get_id());
    Seen received{};
    EXPECT_TRUE(WaitFor(INTERNET_STATUS_RESPONSE_RECEIVED, 2, 1, &received));
    // The fixed part "retval=ok&echo=" has 15 characters and the echoed body 7, together 22.
    EXPECT_EQ(received.number, 22u);
    DWORD avail = 0;
    EXPECT_TRUE(InternetQueryDataAvailable(request, &avail, 0, 0));
    EXPECT_EQ(avail, 22u);
    // Pieces of 5 split the 22 bytes into four full reads, one of 2 and a final empty one.
    EXPECT_EQ(ReadAll(request, 5), "retval=ok&echo=a=1&b=2");
    ASSERT_EQ(server.RequestCount(), 1);
    auto r = server.Requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/QorLeaderBoard1Servlet/QorLeaderBoard1Servlet");
    EXPECT_NE(r.headers.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
    // The agent name given to InternetOpenA goes out as the User-Agent header.
    EXPECT_NE(r.headers.find("User-Agent: QOR"), std::string::npos);
    EXPECT_TRUE(InternetCloseHandle(session));
  }
}

TEST_F(InetTest, FailedTransfersCompleteWithAnError) {
  // The last field makes the server drop the connection instead of answering.
  qwin::LocalHttpServer dropper([](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{200, "", 0, true}; });
  ASSERT_TRUE(dropper.Start());
  qwin::InetSetConnectTo("drop.test", "127.0.0.1", dropper.Port());
  qwin::InetSetConnectTo("refused.test", "127.0.0.1", qwin::FindClosedLocalPort());
  struct Case {
    const char* host;
    DWORD error;
  } cases[] = {
      {"nothing.tessarine.invalid", ERROR_INTERNET_NAME_NOT_RESOLVED},
      {"127.0.0.1", ERROR_INTERNET_NAME_NOT_RESOLVED},  // neither mapped nor named
      {"refused.test", ERROR_INTERNET_CANNOT_CONNECT},
      {"drop.test", ERROR_INTERNET_CONNECTION_ABORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    {
      std::lock_guard<std::mutex> lk(g_mu);
      g_seen.clear();
    }
    HINTERNET session, request;
    // Send also checks that sending and writing succeed, so for these hosts the failure must
    // appear in the completion of HttpEndRequestA and not earlier.
    Seen done = Send(c.host, "x=1", &session, &request);
    EXPECT_EQ(done.result.dwResult, DWORD_PTR(FALSE));
    EXPECT_EQ(done.result.dwError, c.error);
    INTERNET_BUFFERSA b{};
    b.dwStructSize = sizeof b;
    EXPECT_FALSE(InternetReadFileExA(request, &b, 0, 2));
    // After a failed transfer there is no reply to read, and the call reports the wrong state of
    // the handle.
    EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    EXPECT_TRUE(InternetCloseHandle(session));
  }
}

TEST_F(InetTest, LongRepliesAreCutAtTheLimitAndStillComplete) {
  qwin::InetLimits limits;
  // The server below answers with 50000 bytes, of which the first 1000 are kept.
  limits.nMaxReplyBytes = 1000;
  qwin::InetSetLimits(limits);
  qwin::LocalHttpServer server([](const qwin::LocalHttpRequest&) {
    return qwin::LocalHttpReply{200, std::string(50000, 'z'), 0, false};
  });
  ASSERT_TRUE(server.Start());
  qwin::InetSetConnectTo("big.test", "127.0.0.1", server.Port());
  HINTERNET session, request;
  // With an empty body Send skips InternetWriteFile, which also covers a POST without data.
  Seen done = Send("big.test", "", &session, &request);
  // Reaching the limit counts as success, so the caller sees a shortened reply and no error.
  EXPECT_EQ(done.result.dwResult, DWORD_PTR(TRUE));
  EXPECT_EQ(ReadAll(request, 4096), std::string(1000, 'z'));
  ASSERT_EQ(server.RequestCount(), 1);
  EXPECT_EQ(server.Requests()[0].body, "");
  EXPECT_TRUE(InternetCloseHandle(session));
}

TEST_F(InetTest, ClosingARunningRequestEndsItsCallbacks) {
  qwin::LocalHttpServer server([](const qwin::LocalHttpRequest&) {
    // The reply is held back for 3000 ms, which leaves time to close the request while it is
    // running.
    return qwin::LocalHttpReply{200, "ok", 3000, false};
  });
  ASSERT_TRUE(server.Start());
  qwin::InetSetConnectTo("slow.test", "127.0.0.1", server.Port());
  HINTERNET session = InternetOpenA("QOR", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
  InternetSetStatusCallback(session, Callback);
  HINTERNET connect = InternetConnectA(session, "slow.test", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 1);
  HINTERNET request = HttpOpenRequestA(connect, "POST", "/x", nullptr, nullptr, nullptr, 0, 2);
  ASSERT_NE(request, nullptr);
  HttpSendRequestExA(request, nullptr, nullptr, 0, 2);
  ASSERT_TRUE(WaitFor(INTERNET_STATUS_REQUEST_COMPLETE, 2, 1, nullptr));
  HttpEndRequestA(request, nullptr, 0, 2);
  // Waits up to 2 s for the request to reach the server; closing earlier could miss the running
  // transfer this test is about.
  for (int i = 0; i < 200 && server.RequestCount() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(InternetCloseHandle(request));
  // Counted after the close has returned, so callbacks made during the close are accepted; later
  // ones would raise the number.
  size_t seen;
  {
    std::lock_guard<std::mutex> lk(g_mu);
    seen = g_seen.size();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  {
    std::lock_guard<std::mutex> lk(g_mu);
    EXPECT_EQ(g_seen.size(), seen);
  }
  // A closed handle is no longer known, and closing it again fails with an error.
  EXPECT_FALSE(InternetCloseHandle(request));
  EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(InternetCloseHandle(session));  // closes the connection under it too
  server.Stop();
}

TEST_F(InetTest, RefusesHostsPathsAndHeadersThatCouldChangeTheRequest) {
  HINTERNET session = InternetOpenA("QOR", 0, nullptr, nullptr, INTERNET_FLAG_ASYNC);
  // Each of these would put something other than a host into the request: a path, a user name, a
  // port, a space or an extra header line. A label starting with a hyphen is no valid host name.
  for (const char* host : {"", "a/b", "user@host", "host:80", "-x.test", "a b", "x\r\nHost: y"}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(InternetConnectA(session, host, 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 1), nullptr);
    EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_INTERNET_INVALID_URL));
  }
  HINTERNET connect = InternetConnectA(session, "ok.test", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 1);
  ASSERT_NE(connect, nullptr);
  // A path must start with a slash and hold no space, line break or byte outside ASCII.
  for (const char* path : {"x", "/a b", "/a\r\nX: y", "/\x80"}) {
    EXPECT_EQ(HttpOpenRequestA(connect, "POST", path, nullptr, nullptr, nullptr, 0, 2), nullptr);
    EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(HttpOpenRequestA(connect, "PO ST", "/", nullptr, nullptr, nullptr, 0, 2), nullptr);
  HINTERNET request = HttpOpenRequestA(connect, "POST", "/", nullptr, nullptr, nullptr, 0, 2);
  INTERNET_BUFFERSA in{};
  in.dwStructSize = sizeof in;
  // The second header line has no colon. The whole send is refused at once with a parameter error
  // instead of pending.
  in.lpcszHeader = "X-A: 1\r\nbroken line";
  EXPECT_FALSE(HttpSendRequestExA(request, &in, nullptr, 0, 2));
  EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // The callback belongs to the session; setting it on a connection handle is refused.
  EXPECT_EQ(InternetSetStatusCallback(connect, Callback), INTERNET_INVALID_STATUS_CALLBACK);
  // The refused send left the request unsent, so there is nothing to end yet.
  EXPECT_FALSE(HttpEndRequestA(request, nullptr, 0, 2));
  EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
  EXPECT_TRUE(InternetCloseHandle(session));
}

TEST_F(InetTest, ConnectionCheckConnectsOrRefuses) {
  qwin::LocalHttpServer server([](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{}; });
  ASSERT_TRUE(server.Start());
  qwin::InetSetConnectTo("up.test", "127.0.0.1", server.Port());
  qwin::InetSetConnectTo("down.test", "127.0.0.1", qwin::FindClosedLocalPort());
  std::string local = "http://127.0.0.1:" + std::to_string(server.Port()) + "/index.html";
  // The server is up, yet an address that is neither mapped nor allowed is refused as a name that
  // does not resolve. After InetAllowHost the same URL works.
  EXPECT_FALSE(InternetCheckConnectionA(local.c_str(), FLAG_ICC_FORCE_CONNECTION, 0));  // not named
  EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_INTERNET_NAME_NOT_RESOLVED));
  qwin::InetAllowHost("127.0.0.1");
  EXPECT_TRUE(InternetCheckConnectionA(local.c_str(), FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_TRUE(InternetCheckConnectionA("http://up.test/", FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_TRUE(InternetCheckConnectionA("up.test", FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_FALSE(InternetCheckConnectionA("http://down.test/", FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_INTERNET_CANNOT_CONNECT));
  EXPECT_FALSE(InternetCheckConnectionA("http://www.tessarine.invalid/", FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_INTERNET_NAME_NOT_RESOLVED));
  // Another scheme, a port above 65535, a user name, trailing characters after the port and an
  // empty string are all reported as a malformed URL, although up.test itself is mapped.
  for (const char* bad : {"ftp://up.test/", "http://up.test:99999/", "http://a@b/", "http://up.test:80x/", ""}) {
    EXPECT_FALSE(InternetCheckConnectionA(bad, 0, 0)) << bad;
    EXPECT_EQ(InternetGetLastError(), DWORD(ERROR_INTERNET_INVALID_URL)) << bad;
  }
  EXPECT_EQ(server.RequestCount(), 0);  // a check connects and sends nothing
}

// libcurl is opened by the first connection that goes out, not at start and
// not for a request refused before it is made.
TEST_F(InetTest, LibcurlIsOpenedOnlyWhenAConnectionGoesOut) {
  // Whether libcurl is open is a property of the process. The first half of the test needs a
  // process that has made no connection, so it is skipped after tests that did; run by itself it
  // takes part.
  if (qwin::detail::CurlOpened()) GTEST_SKIP() << "an earlier test of this process went online";
  qwin::LocalHttpServer server([](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{}; });
  ASSERT_TRUE(server.Start());
  EXPECT_FALSE(InternetCheckConnectionA("http://www.tessarine.invalid/", FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_FALSE(qwin::detail::CurlOpened());
  qwin::InetSetConnectTo("up.test", "127.0.0.1", server.Port());
  EXPECT_TRUE(InternetCheckConnectionA("http://up.test/", FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_TRUE(qwin::detail::CurlOpened());
}

// Only mapped hosts and the hosts the game names (with the names under them)
// are reached; every other name is refused before it is looked up.
TEST_F(InetTest, OnlyMappedOrNamedHostsAreReachable) {
  qwin::InetSetConnectTo("mapped.test", "127.0.0.1", 8080);
  qwin::InetSetConnectTo("mapped.invalid", "127.0.0.1", 8080);
  // Stored without regard to case or the trailing dot, as the lookups below show.
  qwin::InetAllowHost("Scores.Example.test.");
  qwin::InetAllowHost("bad host");  // not a host name: ignored
  // A name matches itself and names below it, compared at a dot: "xscores.example.test" merely
  // ends in the same letters, "example.test" is the parent, and a name that continues after the
  // allowed one belongs to another domain.
  struct Case {
    const char* host;
    bool reachable;
  } cases[] = {
      {"mapped.test", true},
      {"MAPPED.test", true},
      {"mapped.invalid", true},
      {"scores.example.test", true},
      {"scores.example.test.", true},
      {"try2.srv11.scores.example.test", true},
      {"example.test", false},
      {"xscores.example.test", false},
      {"scores.example.test.evil.test", false},
      {"other.test", false},
      {"localhost", false},
      {"127.0.0.1", false},
      {"bad host", false},
      {"", false},
  };
  // This asks the rules alone and opens no connection, so nothing needs to listen on port 8080.
  for (const Case& c : cases) EXPECT_EQ(qwin::InetIsReachable(c.host), c.reachable) << c.host;
  qwin::InetClearAllowedHosts();
  // Clearing the allowed names leaves the mappings in place.
  EXPECT_FALSE(qwin::InetIsReachable("scores.example.test"));
  EXPECT_TRUE(qwin::InetIsReachable("mapped.test"));
}

}  // namespace
