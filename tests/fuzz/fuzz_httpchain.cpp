// The HTTP reply chain as a whole: a local server on 127.0.0.1 answers a
// server post with the fuzz bytes as its reply body; the post's check, the
// cipher and the form fields the leaderboard reads take it from there. The
// first byte picks the post's reply kind and the HTTP status.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/FormValues.h"
#include "online/QorServerPost.h"
#include "platform/inet/localserver.h"
#include "platform/inet/wininet.h"

namespace {
constexpr const char* kHost = "lb.fuzz.test";

std::mutex g_Mutex;
std::string g_Body;
int g_nStatus = 200;

int64_t g_nClock = 1000;  // the post's clock (seconds): it moves only when a run moves it

struct Chain {
  qwin::LocalHttpServer server{[](const qwin::LocalHttpRequest&) {
    std::lock_guard<std::mutex> lk(g_Mutex);
    return qwin::LocalHttpReply{g_nStatus, g_Body};
  }};
  CQorServerPost post;
  HINTERNET session = nullptr;
  bool ok = false;
  Chain() {
    if (!server.Start()) return;
    // The host and the rotating names made from it all reach the local server.
    qwin::InetSetConnectTo(kHost, "127.0.0.1", server.Port());
    for (int t = 1; t <= 3; ++t)
      for (int s = 1; s <= 12; ++s)
        qwin::InetSetConnectTo("try" + std::to_string(t) + ".srv" + std::to_string(s) + "." + kHost, "127.0.0.1",
                               server.Port());
    // A session of its own keeps the internet layer's worker and its
    // connections alive from run to run.
    session = InternetOpenA("fuzz", 0, nullptr, nullptr, 0);
    // The run takes the worker's steps itself, on its own clock: no step waits.
    post.SetClock([] { return g_nClock; });
    ok = post.InitDriven();
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static Chain* s_pChain = new Chain;
  if (!s_pChain->ok || nSize < 1 || nSize > 64 * 1024) return 0;
  const uint32_t kFlags[] = {0, QSP_PLAIN_REPLY, QSP_PLAIN_REPLY | QSP_NO_CHECK, QSP_SIMPBIN};
  const int kStatus[] = {200, 200, 200, 404, 500, 302};
  {
    std::lock_guard<std::mutex> lk(g_Mutex);
    g_Body.assign(reinterpret_cast<const char*>(pData) + 1, nSize - 1);
    g_nStatus = kStatus[(pData[0] >> 2) % 6];
  }
  // The top bit lets the deadline pass while the reply is on its way.
  const bool bLate = (pData[0] & 0x80) != 0;
  std::vector<char> reply(4096, 0x55);
  HSERVERPOST h = nullptr;
  CQorServerPost& post = s_pChain->post;
  if (!post.PostString(kHost, "/QorLeaderBoard1Servlet/QorLeaderBoard1Servlet", "game=tsn&board=casual_1",
                       kFlags[pData[0] & 3], reply.data(), int(reply.size()), &h, 5, 1, 1))
    return 0;
  int st = QSP_STATE_RUNNING;
  // The local reply takes a few hundred microseconds; a run that gets none
  // in two seconds of real time gives up.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int i = 0; (st = post.GetPostState(h)) == QSP_STATE_RUNNING; ++i) {
    if (bLate && i == 1) g_nClock += 10;
    post.DoUpdateThread();
    if ((i & 63) == 63 && std::chrono::steady_clock::now() > giveUp) break;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  g_nClock += 10;  // the next run starts on a later second
  if (st == QSP_STATE_RUNNING) post.CancelPost(h);
  post.ReleasePost(h);
  post.DoUpdateThread();  // frees what the run released
  if (post.GetActiveCount() != 0) __builtin_trap();
  if (st != QSP_STATE_DONE) return 0;
  // The reply is always terminated inside its buffer.
  bool terminated = false;
  for (char c : reply) terminated = terminated || c == 0;
  if (!terminated) __builtin_trap();
  char value[256];
  GetFormValue(reply.data(), "rank", value, sizeof value);
  GetFormValue(reply.data(), "dailyrank", value, sizeof value);
  for (int i = 1; i <= 25; ++i)
    for (const char* sField : {"name", "completiontime", "gameguid", "demo"}) {
      std::string key = std::string(sField) + "[" + std::to_string(i) + "]";
      GetFormValue(reply.data(), key.c_str(), value, sizeof value);
    }
  return 0;
}
