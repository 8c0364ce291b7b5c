// A tiny HTTP/1.1 server on 127.0.0.1 for tests: each connection gets one
// reply from the handler, then the connection is closed. Bounded in size and
// in the number of connections it serves at once.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qwin {

struct LocalHttpRequest {
  std::string method;
  std::string path;
  std::string headers;  // the header lines as received
  std::string body;
};

struct LocalHttpReply {
  int status = 200;
  std::string body;
  int delayMs = 0;              // waits before answering (cut short by Stop)
  bool dropConnection = false;  // closes after the delay without answering
};

class LocalHttpServer {
 public:
  using Handler = std::function<LocalHttpReply(const LocalHttpRequest&)>;
  explicit LocalHttpServer(Handler handler);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Listens on an ephemeral port of 127.0.0.1; false when that fails.
  bool Start();
  void Stop();
  int Port() const { return m_nPort; }
  int RequestCount() const;
  std::vector<LocalHttpRequest> Requests() const;

 private:
  void AcceptLoop();
  void Serve(int fd);

  Handler m_Handler;
  int m_nListen = -1;
  int m_nPort = 0;
  std::atomic<bool> m_bStop{false};
  std::atomic<int> m_nActive{0};
  std::thread m_Thread;
  mutable std::mutex m_Mutex;
  std::vector<LocalHttpRequest> m_Requests;
  std::vector<std::thread> m_Workers;
  std::vector<std::thread::id> m_Finished;  // workers done, joined at the next accept
};

// A peer on 127.0.0.1 that never answers: it listens, but its one queue
// place is taken by a connection of its own and it never accepts, so a
// connection to it waits until the caller gives up. Bound to the life of the
// object.
class LocalSilentListener {
 public:
  LocalSilentListener() = default;
  ~LocalSilentListener();
  LocalSilentListener(const LocalSilentListener&) = delete;
  LocalSilentListener& operator=(const LocalSilentListener&) = delete;
  bool Start();
  int Port() const { return m_nPort; }

 private:
  int m_nListen = -1;
  std::vector<int> m_Held;
  int m_nPort = 0;
};

// A port on 127.0.0.1 where nothing listens (connections are refused), held
// for the life of the process.
int FindClosedLocalPort();

}  // namespace qwin
