/*
 * Runs a small HTTP server on the loopback address that records each request and answers with what
 * its handler returns; it also offers a listener that leaves connections unanswered and a search
 * for a port that refuses them. The accept thread gives each connection to a worker thread, which
 * reads one request, replies and closes. The threads wait in short steps so that they notice the
 * stop flag. Stopping joins the accept thread, then the workers, and the destructor does the same.
 */
#include "platform/inet/localserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace qwin {

namespace {

constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 4u << 20;
constexpr int kMaxConnections = 32;
// Counted from the start of the connection and not renewed by arriving bytes: a request has to be
// complete within 10 seconds.
constexpr int kIdleLimitMs = 10000;

// Waits up to 50 ms for the socket to be readable.
bool WaitReadable(int fd) {
  pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, 50) > 0;
}

size_t ContentLength(const std::string& headers) {
  std::string lower = headers;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  // The leading line feed ties the match to the start of a header line. The pattern is 16
  // characters long, hence the step below. Without the header the body counts as empty.
  size_t pos = lower.find("\ncontent-length:");
  if (pos == std::string::npos) return 0;
  pos += 16;
  while (pos < lower.size() && lower[pos] == ' ') ++pos;
  size_t n = 0;
  // Stops once the value passes kMaxBodyBytes, so a long number cannot overflow; Serve then drops
  // the connection.
  while (pos < lower.size() && lower[pos] >= '0' && lower[pos] <= '9' && n <= kMaxBodyBytes)
    n = n * 10 + size_t(lower[pos++] - '0');
  return n;
}

void SendAll(int fd, const std::string& s) {
  size_t sent = 0;
  while (sent < s.size()) {
    // send may take only a part. MSG_NOSIGNAL turns a closed peer into an error return instead of
    // a SIGPIPE that would end the process.
    ssize_t n = send(fd, s.data() + sent, s.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += size_t(n);
  }
}

// A socket listening on an ephemeral port of 127.0.0.1; -1 when that fails.
int ListenOnLoopback(int nBacklog, sockaddr_in* pAddress) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in& a = *pAddress;
  a = sockaddr_in{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port is 0 at bind, so the system picks a free one, and getsockname reads it back into the
  // address.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, nBacklog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

LocalHttpServer::LocalHttpServer(Handler handler) : m_Handler(std::move(handler)) {}

LocalHttpServer::~LocalHttpServer() { Stop(); }

bool LocalHttpServer::Start() {
  if (m_nListen >= 0) return true;
  sockaddr_in a;
  int fd = ListenOnLoopback(64, &a);
  if (fd < 0) return false;
  m_nListen = fd;
  m_nPort = ntohs(a.sin_port);
  m_bStop = false;
  m_Thread = std::thread([this] { AcceptLoop(); });
  return true;
}

void LocalHttpServer::Stop() {
  if (m_nListen < 0) return;
  m_bStop = true;
  // The accept thread goes first, so that no worker is added after the list is taken.
  if (m_Thread.joinable()) m_Thread.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lk(m_Mutex);
    // Taken out under the lock but joined without it, because a finishing worker locks m_Mutex to
    // record its id.
    workers.swap(m_Workers);
  }
  for (auto& t : workers) t.join();
  close(m_nListen);
  m_nListen = -1;
}

int LocalHttpServer::RequestCount() const {
  std::lock_guard<std::mutex> lk(m_Mutex);
  return int(m_Requests.size());
}

std::vector<LocalHttpRequest> LocalHttpServer::Requests() const {
  std::lock_guard<std::mutex> lk(m_Mutex);
  return m_Requests;
}

void LocalHttpServer::AcceptLoop() {
  while (!m_bStop) {
    if (!WaitReadable(m_nListen)) continue;
    int fd = accept(m_nListen, nullptr, nullptr);
    if (fd < 0) continue;
    if (m_nActive >= kMaxConnections) {
      close(fd);
      continue;
    }
    ++m_nActive;
    // Held until the new thread is in m_Workers: its id cannot reach m_Finished before the thread
    // can be found there.
    std::lock_guard<std::mutex> lk(m_Mutex);
    // A long run makes many connections: the threads of those served go.
    for (std::thread::id id : m_Finished)
      for (size_t i = 0; i < m_Workers.size(); ++i)
        if (m_Workers[i].get_id() == id) {
          // The id was recorded as the worker's last step, so this join only waits for the thread
          // to exit.
          m_Workers[i].join();
          m_Workers.erase(m_Workers.begin() + long(i));
          break;
        }
    m_Finished.clear();
    m_Workers.emplace_back([this, fd] {
      Serve(fd);
      close(fd);
      --m_nActive;
      std::lock_guard<std::mutex> done(m_Mutex);
      m_Finished.push_back(std::this_thread::get_id());
    });
  }
}

void LocalHttpServer::Serve(int fd) {
  std::string data;
  size_t headerEnd = std::string::npos;
  size_t need = 0;
  auto start = std::chrono::steady_clock::now();
  char buf[8192];
  while (!m_bStop) {
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kIdleLimitMs)) return;
    // The 4 is the blank line's "\r\n\r\n". With the headers ending at 40 and a body of 5, reading
    // goes on until 49 bytes are there.
    if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + need) break;
    if (!WaitReadable(fd)) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    data.append(buf, size_t(n));
    if (headerEnd == std::string::npos) {
      headerEnd = data.find("\r\n\r\n");
      if (headerEnd == std::string::npos && data.size() > kMaxHeaderBytes) return;
      if (headerEnd != std::string::npos) need = ContentLength(data.substr(0, headerEnd + 2));
      if (need > kMaxBodyBytes) return;
    }
  }
  if (m_bStop) return;
  LocalHttpRequest req;
  std::string head = data.substr(0, headerEnd);
  size_t lineEnd = head.find("\r\n");
  std::string first = head.substr(0, lineEnd);
  size_t sp1 = first.find(' ');
  size_t sp2 = sp1 == std::string::npos ? std::string::npos : first.find(' ', sp1 + 1);
  req.method = first.substr(0, sp1);
  // "GET /a HTTP/1.1" has spaces at 3 and 6, so the path is the 2 characters from 4, "/a".
  if (sp1 != std::string::npos) req.path = first.substr(sp1 + 1, sp2 == std::string::npos ? sp2 : sp2 - sp1 - 1);
  req.headers = lineEnd == std::string::npos ? "" : head.substr(lineEnd + 2);
  req.body = data.substr(headerEnd + 4, need);
  {
    std::lock_guard<std::mutex> lk(m_Mutex);
    // Recorded before the handler runs, so requests whose reply is delayed or dropped are counted
    // too.
    m_Requests.push_back(req);
  }
  LocalHttpReply reply = m_Handler ? m_Handler(req) : LocalHttpReply{};
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delayMs);
  // Sleeps in steps of 10 ms, so a long delay does not hold up Stop.
  while (!m_bStop && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (m_bStop || reply.dropConnection) return;
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Reply\r\nContent-Type: text/plain\r\n" +
                    "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                    reply.body;
  SendAll(fd, out);
}

LocalSilentListener::~LocalSilentListener() {
  for (int fd : m_Held) close(fd);
  if (m_nListen >= 0) close(m_nListen);
}

bool LocalSilentListener::Start() {
  if (m_nListen >= 0) return true;
  sockaddr_in a;
  // A backlog of 0 asks for the smallest accept queue, so a few connections fill it.
  int fd = ListenOnLoopback(0, &a);
  if (fd < 0) return false;
  m_nListen = fd;
  m_nPort = ntohs(a.sin_port);
  // Fill the accept queue: once it is full, the next handshakes are left
  // unanswered. A connection that does not complete within 100 ms shows
  // the queue is full.
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, so that connect returns at once and poll sets the wait. The sockets are kept
    // open in m_Held to go on occupying the queue.
    int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (c < 0) return false;
    m_Held.push_back(c);
    int r = connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (r != 0 && errno != EINPROGRESS) return false;
    pollfd p = {c, POLLOUT, 0};
    if (r != 0 && poll(&p, 1, 100) == 0) return true;
  }
  return true;
}

int FindClosedLocalPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  // Bound but never listened: connections are refused. The socket stays open for the
  // life of the process so that no other process running at the same time takes the port.
  if (port == 0) close(fd);
  return port;
}

}  // namespace qwin
