/*
 * Implements WinINet-style calls on top of libcurl's multi interface. Callers get numeric handles
 * that form a tree of session, connection and request, kept in one shared engine; a single worker
 * thread runs the transfers and calls the session's status callback from a queue of events. A
 * request is opened, sent, optionally written to and then ended, and only the end call builds the
 * curl transfer and queues it for the worker. Once the completion event has come, the buffered
 * reply can be read. Closing a handle also closes what was opened under it, and closing the last
 * session stops the worker.
 */
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/inet/curl_api.h"
#include "platform/inet/wininet.h"

using qwin::detail::Curl;

namespace {

// Per thread: an error set on the worker or by another caller is not seen here, so the code has to
// be read on the thread whose call failed.
thread_local DWORD t_lastError = 0;
void SetError(DWORD e) { t_lastError = e; }

// 16 << 20 is 16,777,216 bytes, the most InternetWriteFile collects for one request.
constexpr size_t kMaxBodyBytes = 16u << 20;
// The longest name DNS allows in its text form.
constexpr size_t kMaxHostLength = 253;
constexpr size_t kMaxPathLength = 4096;

enum class Kind { Session, Connect, Request };
// HttpSendRequestExA moves Opened to Sent and HttpEndRequestA moves Sent to Ending; Done or Failed
// follows. Nothing leads back to Opened, so a request handle serves one exchange.
enum class ReqState { Opened, Sent, Ending, Done, Failed };

// One struct serves all three kinds, and a handle uses only the fields of its own kind. A child
// owns its parent through the shared pointer, so a request can still reach its connection and
// session after they have left the table.
struct Handle {
  Kind kind = Kind::Session;
  uintptr_t id = 0;
  std::shared_ptr<Handle> parent;
  // Set under mu when the handle is closed. The worker may still hold a pointer then, and tests
  // this before it starts a transfer or reports a result.
  bool closed = false;
  // Session.
  INTERNET_STATUS_CALLBACK callback = nullptr;
  std::string agent;
  // Makes HttpEndRequestA set an empty proxy, which for libcurl means none at all, not even one
  // from the environment.
  bool direct = false;
  // Connection.
  std::string host;
  int port = INTERNET_DEFAULT_HTTP_PORT;
  DWORD_PTR context = 0;  // given when the handle was opened
  // Request.
  std::string verb;
  std::string path;
  // Whole lines such as "Accept: text/plain", without line ends.
  std::vector<std::string> headers;
  ReqState state = ReqState::Opened;
  std::string body;
  // Filled on the worker, and given to callers only in state Done, when no more bytes are added.
  std::string reply;
  // Never passes reply.size(), so the subtractions that compute the remaining bytes cannot wrap.
  size_t readPos = 0;
  // Copied from the limits when the request is ended: a later InetSetLimits does not change a
  // request under way.
  size_t maxReply = 0;
  // Tells a write error caused by the cut at maxReply from a real one.
  bool truncated = false;
  long statusCode = 0;  // of the reply's status line, once it is all in
  // Null until HttpEndRequestA has queued the transfer, and null again once the worker has freed
  // it.
  CURL* easy = nullptr;
  // libcurl keeps only a pointer to this list and to connectTo, so both must live as long as the
  // easy handle.
  curl_slist* headerList = nullptr;
  curl_slist* connectTo = nullptr;
};
using HandlePtr = std::shared_ptr<Handle>;

// A notification waiting for the worker. It names its handle by id and not by pointer, so an event
// for a handle closed in the meantime finds no table entry and is dropped.
struct Event {
  uintptr_t id = 0;
  DWORD_PTR context = 0;
  DWORD status = 0;
  INTERNET_ASYNC_RESULT result = {0, 0};
  // The reply's size in bytes, passed with INTERNET_STATUS_RESPONSE_RECEIVED.
  DWORD number = 0;
};

// Where a mapped host is really connected to; the URL keeps the host's own name.
struct ConnectTarget {
  std::string address;
  int port = 0;
};

// Where both locks are needed, lifeMu is taken before mu, as in InternetOpenA and
// StopWorkerIfIdle. The reverse order could deadlock.
struct Engine {
  std::mutex mu;  // guards everything below but the worker's own lists
  // Signalled after each callback, for an InternetCloseHandle that waits for it to return.
  std::condition_variable cv;
  std::map<uintptr_t, HandlePtr> handles;
  // Ids only grow and are not handed out again, so a stale handle is not mistaken for a newer one.
  // Starting above zero keeps null from being a handle.
  uintptr_t nextId = 0x100;
  std::deque<Event> events;
  std::vector<HandlePtr> toStart;
  // Closed requests with a transfer. The worker takes them out of the multi handle, which libcurl
  // does not let several threads use at once.
  std::vector<HandlePtr> toCancel;
  std::set<uintptr_t> closing;  // closed while their callback may still run
  // Id of the handle whose callback is running, 0 for none; no handle has the id 0.
  uintptr_t delivering = 0;
  int sessions = 0;
  bool stop = false;
  // When on, opening a connection or request, InternetWriteFile and InternetReadFileExA report
  // ERROR_IO_PENDING and complete through the callback, though their work is already done.
  bool alwaysPending = false;
  // Keyed by the host name in lower case.
  std::map<std::string, ConnectTarget> connectTo;
  std::set<std::string> allowed;  // hosts reached by their own names
  qwin::InetLimits limits;

  std::mutex lifeMu;  // starting and stopping the worker
  std::thread worker;
  std::thread::id workerId;  // under mu
  // Atomic because Wake reads it without holding lifeMu.
  std::atomic<CURLM*> multi{nullptr};
  std::vector<HandlePtr> running;  // worker thread only
};

Engine& E() {
  static Engine* e = new Engine;  // outlives every static user
  return *e;
}

// Opens the library on the first request.
void GlobalInit() { Curl(); }

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Only letters, digits, dots and hyphens pass. The host is later pasted into a URL and a
// colon-separated connect rule, where a ':' or '/' would shift the parts; IPv6 literals are
// refused for the same reason.
bool ValidHost(const char* s) {
  if (!s) return false;
  // Looks one byte past the limit: a result of 254 already means too long, without scanning the
  // rest.
  size_t n = strnlen(s, kMaxHostLength + 1);
  if (n == 0 || n > kMaxHostLength || s[0] == '.' || s[0] == '-') return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Accepts 0x20 to 0x7e. Refusing CR and LF keeps a value from starting another header line.
bool Printable(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(s[i]) < 0x20 || static_cast<unsigned char>(s[i]) > 0x7e) return false;
  return true;
}

// Stricter than Printable: a space is refused too, because it would end the path within the
// request line.
bool ValidPath(const char* s) {
  if (!s || s[0] != '/') return false;
  size_t n = strnlen(s, kMaxPathLength + 1);
  if (n > kMaxPathLength) return false;
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(s[i]) <= 0x20 || static_cast<unsigned char>(s[i]) > 0x7e) return false;
  return true;
}

// The top-level name "invalid" is reserved and never resolves. "a.invalid." loses its dot, has 9
// characters and ends in the 8 of ".invalid", so it matches; "notinvalid" does not.
bool IsReservedInvalid(const std::string& host) {
  std::string h = Lower(host);
  while (!h.empty() && h.back() == '.') h.pop_back();
  return h == "invalid" || (h.size() > 8 && h.compare(h.size() - 8, 8, ".invalid") == 0);
}

// The handle is the id itself in pointer form and must not be dereferenced.
HINTERNET ToHandle(uintptr_t id) { return reinterpret_cast<HINTERNET>(id); }

// mu held.
HandlePtr Find(HINTERNET h, Kind kind) {
  auto it = E().handles.find(reinterpret_cast<uintptr_t>(h));
  if (it == E().handles.end() || it->second->closed) {
    SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (it->second->kind != kind) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return it->second;
}

// mu held.
uintptr_t Register(const HandlePtr& h) {
  Engine& e = E();
  h->id = e.nextId++;
  e.handles[h->id] = h;
  return h->id;
}

// From a request this takes two steps: connection, then session.
const Handle* SessionOf(const Handle* h) {
  while (h && h->kind != Kind::Session) h = h->parent.get();
  return h;
}

// Ends the worker's multi_poll early, so new work does not wait out the 50 ms. libcurl allows
// multi_wakeup from any thread, unlike the other multi calls. Without a multi handle there is
// nothing to wake.
void Wake() {
  Engine& e = E();
  if (CURLM* m = e.multi.load()) Curl().multi_wakeup(m);
}

// mu held.
void PushEvent(uintptr_t id, DWORD_PTR context, DWORD status, DWORD_PTR result = 0, DWORD error = 0, DWORD number = 0) {
  Event ev;
  ev.id = id;
  ev.context = context;
  ev.status = status;
  // DeliverEvents passes this result on for completed requests and created handles only; number
  // goes with a received response.
  ev.result.dwResult = result;
  ev.result.dwError = error;
  ev.number = number;
  E().events.push_back(ev);
}

// Worker only.
void FreeTransfer(Handle& h) {
  // The easy handle goes first because it still points to the two lists. Null lists are accepted
  // by slist_free_all.
  if (h.easy) Curl().easy_cleanup(h.easy);
  Curl().slist_free_all(h.headerList);
  Curl().slist_free_all(h.connectTo);
  // Cleared so that a second call frees nothing and a later close does not queue a cancel.
  h.easy = nullptr;
  h.headerList = nullptr;
  h.connectTo = nullptr;
}

// Codes not listed become ERROR_INTERNET_INTERNAL_ERROR. A connection that ends before the
// announced length arrives is CURLE_PARTIAL_FILE and is reported as aborted.
DWORD MapCurlError(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

// libcurl's write callback, called from multi_perform on the worker, often several times for one
// reply. It locks mu itself, so the worker must not hold mu while it calls multi_perform.
size_t OnReplyBytes(char* data, size_t size, size_t count, void* user) {
  auto* h = static_cast<Handle*>(user);
  size_t n = size * count;
  std::lock_guard<std::mutex> lk(E().mu);
  size_t room = h->maxReply > h->reply.size() ? h->maxReply - h->reply.size() : 0;
  // With maxReply 100 and 90 bytes held, 30 new bytes find room for 10: those are kept and the
  // rest is cut. If exactly 10 arrive, the reply is full but not truncated.
  if (n > room) {
    h->reply.append(data, room);
    h->truncated = true;
    return 0;  // ends the transfer; the reply is kept as cut
  }
  h->reply.append(data, n);
  return n;
}

void StartTransfers(std::vector<HandlePtr>& list) {
  Engine& e = E();
  for (auto& h : list) {
    bool closed;
    {
      std::lock_guard<std::mutex> lk(e.mu);
      // Read again under the lock, because the handle may have been closed after the worker took
      // the list.
      closed = h->closed;
    }
    if (closed || !h->easy) {
      FreeTransfer(*h);
      continue;
    }
    if (Curl().multi_add_handle(e.multi, h->easy) != CURLM_OK) {
      FreeTransfer(*h);
      continue;
    }
    e.running.push_back(h);
  }
}

// Does nothing for a transfer that is not running, so a cancel that arrives after the transfer
// finished is harmless.
void RemoveTransfer(const HandlePtr& h) {
  Engine& e = E();
  auto it = std::find(e.running.begin(), e.running.end(), h);
  if (it == e.running.end()) return;
  // libcurl wants an easy handle out of its multi handle before it is cleaned up.
  Curl().multi_remove_handle(e.multi, h->easy);
  FreeTransfer(*h);
  // Has to come last: h may refer to this very element, as it does when WorkerLoop empties the
  // list.
  e.running.erase(it);
}

// Runs callbacks one at a time in queue order and without mu, so a callback can itself use these
// calls. Events it causes are delivered in the same loop.
void DeliverEvents() {
  Engine& e = E();
  for (;;) {
    std::unique_lock<std::mutex> lk(e.mu);
    if (e.events.empty()) return;
    Event ev = e.events.front();
    e.events.pop_front();
    auto it = e.handles.find(ev.id);
    if (it == e.handles.end() || it->second->closed) continue;
    const Handle* session = SessionOf(it->second.get());
    // Looked up at delivery: a callback set after the event was queued still receives it.
    INTERNET_STATUS_CALLBACK cb = session ? session->callback : nullptr;
    if (!cb) continue;
    // Set before the lock is released. A close on another thread has then either removed the
    // handle before the lookup above, or sees this id and waits.
    e.delivering = ev.id;
    lk.unlock();
    // Points into the local event, so the data is valid only until the callback returns.
    void* info = nullptr;
    DWORD infoLen = 0;
    if (ev.status == INTERNET_STATUS_REQUEST_COMPLETE || ev.status == INTERNET_STATUS_HANDLE_CREATED) {
      info = &ev.result;
      infoLen = sizeof ev.result;
    } else if (ev.status == INTERNET_STATUS_RESPONSE_RECEIVED) {
      info = &ev.number;
      infoLen = sizeof ev.number;
    }
    cb(ToHandle(ev.id), ev.context, ev.status, info, infoLen);
    lk.lock();
    e.delivering = 0;
    e.cv.notify_all();
  }
}

// Each round takes over queued work, drives the transfers, records those that finished, delivers
// events, and sleeps only when nothing is left to do.
void WorkerLoop() {
  Engine& e = E();
  for (;;) {
    std::vector<HandlePtr> start, cancel;
    {
      std::lock_guard<std::mutex> lk(e.mu);
      if (e.stop) break;
      start.swap(e.toStart);
      cancel.swap(e.toCancel);
    }
    // A request closed before it started is in both lists: the cancel does not find it running,
    // and StartTransfers then frees it because it is closed.
    for (auto& h : cancel) RemoveTransfer(h);
    StartTransfers(start);
    int still = 0;
    Curl().multi_perform(e.multi, &still);
    int queued = 0;
    while (CURLMsg* m = Curl().multi_info_read(e.multi, &queued)) {
      if (m->msg != CURLMSG_DONE) continue;
      auto it = std::find_if(e.running.begin(), e.running.end(),
                             [&](const HandlePtr& h) { return h->easy == m->easy_handle; });
      if (it == e.running.end()) continue;
      // The copies keep the request alive after it leaves the running list, and keep the result
      // code after removal from the multi handle invalidates the message.
      HandlePtr h = *it;
      CURLcode code = m->data.result;
      {
        std::lock_guard<std::mutex> lk(e.mu);
        if (!h->closed) {
          // A reply cut at maxReply counts as success; the caller reads the part that was kept.
          bool ok = code == CURLE_OK || (code == CURLE_WRITE_ERROR && h->truncated);
          void* priv = nullptr;
          // The context given to HttpEndRequestA, which may differ from the one the request was
          // opened with.
          Curl().easy_getinfo(h->easy, CURLINFO_PRIVATE, &priv);
          DWORD_PTR ctx = reinterpret_cast<DWORD_PTR>(priv);
          if (ok) {
            // An HTTP error status is still a finished transfer: a 404 completes with TRUE and
            // shows up only through HttpQueryInfoA. The state is set before the events are queued,
            // so the callback can read the reply at once.
            h->state = ReqState::Done;
            Curl().easy_getinfo(h->easy, CURLINFO_RESPONSE_CODE, &h->statusCode);
            PushEvent(h->id, ctx, INTERNET_STATUS_RECEIVING_RESPONSE);
            PushEvent(h->id, ctx, INTERNET_STATUS_RESPONSE_RECEIVED, 0, 0, DWORD(h->reply.size()));
            PushEvent(h->id, ctx, INTERNET_STATUS_REQUEST_COMPLETE, TRUE, 0);
          } else {
            h->state = ReqState::Failed;
            PushEvent(h->id, ctx, INTERNET_STATUS_REQUEST_COMPLETE, FALSE, MapCurlError(code));
          }
        }
      }
      // Frees the curl side only; the reply stays in the handle for the read calls.
      RemoveTransfer(h);
    }
    DeliverEvents();
    bool more;
    {
      std::lock_guard<std::mutex> lk(e.mu);
      // Checked after the callbacks, since they may have queued work or asked for the stop.
      more = !e.events.empty() || !e.toStart.empty() || !e.toCancel.empty() || e.stop;
    }
    // Returns on socket activity, on Wake or after 50 ms.
    if (!more) Curl().multi_poll(e.multi, nullptr, 0, 50, nullptr);
  }
  // The stop is asked for only when no session is left, so unfinished transfers are released
  // without a completion event and queued events are dropped.
  std::vector<HandlePtr> start, cancel;
  {
    std::lock_guard<std::mutex> lk(e.mu);
    start.swap(e.toStart);
    cancel.swap(e.toCancel);
    e.events.clear();
  }
  for (auto& h : start) FreeTransfer(*h);
  while (!e.running.empty()) RemoveTransfer(e.running.back());
}

// lifeMu held.
void EnsureWorker() {
  Engine& e = E();
  // A worker that is joinable but stopping was stopped from its own callback and could not join
  // itself. It is joined here, without mu, which it still needs to finish.
  if (e.worker.joinable()) {
    bool stopping;
    {
      std::lock_guard<std::mutex> lk(e.mu);
      stopping = e.stop;
    }
    if (!stopping) return;
    e.worker.join();
    Curl().multi_cleanup(e.multi);
    e.multi = nullptr;
  }
  GlobalInit();
  // Stored before the thread starts, because the loop uses it in its first round.
  e.multi = Curl().multi_init();
  {
    std::lock_guard<std::mutex> lk(e.mu);
    e.stop = false;
    // Started under mu, which the worker takes first: workerId is therefore set before a callback
    // can run.
    e.worker = std::thread(WorkerLoop);
    e.workerId = e.worker.get_id();
  }
}

// Holding lifeMu throughout keeps InternetOpenA from starting a session while the worker is being
// stopped.
void StopWorkerIfIdle() {
  Engine& e = E();
  std::lock_guard<std::mutex> life(e.lifeMu);
  {
    std::lock_guard<std::mutex> lk(e.mu);
    if (e.sessions > 0 || !e.worker.joinable() || e.stop) return;
    e.stop = true;
  }
  Wake();
  // A thread cannot join itself. After the callback returns, the worker leaves its loop, and
  // EnsureWorker joins it and frees the multi handle.
  if (std::this_thread::get_id() == e.worker.get_id()) return;  // the next open joins it
  e.worker.join();
  // Only after the join, because the worker uses the multi handle until it ends.
  Curl().multi_cleanup(e.multi);
  e.multi = nullptr;
}

// mu held. The connection target of a host: its own name and port, or the mapped one.
bool LookUpTarget(const std::string& host, ConnectTarget* out) {
  auto it = E().connectTo.find(Lower(host));
  if (it == E().connectTo.end()) return false;
  *out = it->second;
  return true;
}

// The caller owns the list and frees it after the easy handle.
void ApplyTarget(CURL* easy, const std::string& host, int port, curl_slist** list) {
  ConnectTarget t;
  bool mapped;
  {
    std::lock_guard<std::mutex> lk(E().mu);
    mapped = LookUpTarget(host, &t);
  }
  Curl().easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  if (!mapped) return;
  std::string rule = host + ":" + std::to_string(port) + ":" + t.address + ":" + std::to_string(t.port);
  *list = Curl().slist_append(*list, rule.c_str());
  Curl().easy_setopt(easy, CURLOPT_CONNECT_TO, *list);
  // The empty string turns proxies off, so the connection goes straight to the mapped address.
  Curl().easy_setopt(easy, CURLOPT_PROXY, "");
}

std::string WithoutTrailingDots(std::string h) {
  while (!h.empty() && h.back() == '.') h.pop_back();
  return h;
}

// mu held. A named host, or a name under one.
bool IsAllowed(const std::string& host) {
  std::string h = WithoutTrailingDots(Lower(host));
  for (const std::string& a : E().allowed)
    if (h == a ||
        (h.size() > a.size() && h[h.size() - a.size() - 1] == '.' && h.compare(h.size() - a.size(), a.size(), a) == 0))
      return true;
  return false;
}

// Only mapped hosts and named ones are reached: anything else is refused
// before a name is looked up or a connection is tried.
bool Unreachable(const std::string& host) {
  ConnectTarget t;
  std::lock_guard<std::mutex> lk(E().mu);
  // A mapping wins over the other rules: even a name under .invalid is reachable once mapped.
  if (LookUpTarget(host, &t)) return false;
  return IsReservedInvalid(host) || !IsAllowed(host);
}

// mu held. Registers a new handle and announces it; in the always-pending
// mode the caller learns the handle from the announcement only.
HINTERNET Announce(const HandlePtr& h, DWORD_PTR dwContext) {
  // Registered before the event is queued, since delivery looks the handle up by id.
  uintptr_t id = Register(h);
  PushEvent(id, dwContext, INTERNET_STATUS_HANDLE_CREATED, id, 0);
  Wake();
  if (E().alwaysPending) {
    SetError(ERROR_IO_PENDING);
    return nullptr;
  }
  SetError(0);
  return ToHandle(id);
}

// FALSE with ERROR_IO_PENDING means accepted, with completion through the callback. Callers have
// to check the error code to tell this from a failure.
BOOL Pending() {
  SetError(ERROR_IO_PENDING);
  return FALSE;
}

}  // namespace

DWORD InternetGetLastError() { return t_lastError; }

HINTERNET InternetOpenA(const char* sAgent, DWORD dwAccessType, const char*, const char*, DWORD) {
  Engine& e = E();
  std::lock_guard<std::mutex> life(e.lifeMu);
  auto h = std::make_shared<Handle>();
  h->kind = Kind::Session;
  // Cut to 256 bytes. A null or unprintable name becomes empty, and then no user agent is set.
  h->agent = sAgent && Printable(sAgent, strnlen(sAgent, 256)) ? std::string(sAgent, strnlen(sAgent, 256)) : "";
  h->direct = dwAccessType == INTERNET_OPEN_TYPE_DIRECT;
  // Called before mu is taken, because it locks mu itself. lifeMu stays held until the session is
  // counted, so the worker just ensured is not stopped as idle in between.
  EnsureWorker();
  std::lock_guard<std::mutex> lk(e.mu);
  ++e.sessions;
  SetError(0);
  return ToHandle(Register(h));
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET hInternet, INTERNET_STATUS_CALLBACK pCallback) {
  std::lock_guard<std::mutex> lk(E().mu);
  HandlePtr h = Find(hInternet, Kind::Session);
  // Null would be ambiguous, as it also means that no callback was set before.
  if (!h) return INTERNET_INVALID_STATUS_CALLBACK;
  INTERNET_STATUS_CALLBACK old = h->callback;
  h->callback = pCallback;
  return old;
}

HINTERNET InternetConnectA(HINTERNET hInternet, const char* sServerName, INTERNET_PORT nServerPort, const char*,
                           const char*, DWORD dwService, DWORD, DWORD_PTR dwContext) {
  Engine& e = E();
  std::lock_guard<std::mutex> lk(e.mu);
  HandlePtr s = Find(hInternet, Kind::Session);
  if (!s) return nullptr;
  if (dwService != INTERNET_SERVICE_HTTP || !ValidHost(sServerName)) {
    SetError(dwService != INTERNET_SERVICE_HTTP ? ERROR_INVALID_PARAMETER : ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  auto h = std::make_shared<Handle>();
  h->kind = Kind::Connect;
  h->parent = s;
  h->host = sServerName;
  // Port 0 selects the default HTTP port. Nothing is connected or looked up here; HttpEndRequestA
  // tests whether the host may be reached.
  h->port = nServerPort ? nServerPort : INTERNET_DEFAULT_HTTP_PORT;
  return Announce(h, dwContext);
}

HINTERNET HttpOpenRequestA(HINTERNET hConnect, const char* sVerb, const char* sObjectName, const char*, const char*,
                           const char** pAcceptTypes, DWORD, DWORD_PTR dwContext) {
  Engine& e = E();
  std::lock_guard<std::mutex> lk(e.mu);
  HandlePtr c = Find(hConnect, Kind::Connect);
  if (!c) return nullptr;
  std::string verb = sVerb && *sVerb ? sVerb : "GET";
  // Upper-case letters only, at most 16: "POST" passes, "post" is refused.
  bool verbOk = verb.size() <= 16;
  for (char ch : verb) verbOk = verbOk && ch >= 'A' && ch <= 'Z';
  if (!verbOk || !ValidPath(sObjectName ? sObjectName : "/")) {
    SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto h = std::make_shared<Handle>();
  h->kind = Kind::Request;
  h->parent = c;
  h->verb = verb;
  h->path = sObjectName ? sObjectName : "/";
  h->context = dwContext;
  if (pAcceptTypes) {
    std::string accept;
    // The array ends at a null entry, and at most 32 are read. "text/html" and "text/plain" give
    // "Accept: text/html, text/plain"; empty or unprintable entries are left out.
    for (int i = 0; pAcceptTypes[i] && i < 32; ++i) {
      size_t n = strnlen(pAcceptTypes[i], 256);
      if (n == 0 || !Printable(pAcceptTypes[i], n)) continue;
      if (!accept.empty()) accept += ", ";
      accept.append(pAcceptTypes[i], n);
    }
    if (!accept.empty()) h->headers.push_back("Accept: " + accept);
  }
  return Announce(h, dwContext);
}

BOOL HttpSendRequestExA(HINTERNET hRequest, INTERNET_BUFFERSA* pBuffersIn, INTERNET_BUFFERSA*, DWORD,
                        DWORD_PTR dwContext) {
  Engine& e = E();
  std::lock_guard<std::mutex> lk(e.mu);
  HandlePtr h = Find(hRequest, Kind::Request);
  if (!h) return FALSE;
  if (h->state != ReqState::Opened) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  // Collected apart from the request, so that one bad line leaves the handle's headers and state
  // as they were.
  std::vector<std::string> lines;
  if (pBuffersIn) {
    if (pBuffersIn->dwStructSize != sizeof(INTERNET_BUFFERSA)) {
      SetError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (pBuffersIn->lpcszHeader) {
      // A length of 0 or -1 means the text ends at its null byte. At most 8192 bytes are read
      // either way.
      size_t n = pBuffersIn->dwHeadersLength == DWORD(-1) || pBuffersIn->dwHeadersLength == 0
                     ? strnlen(pBuffersIn->lpcszHeader, 8192)
                     : strnlen(pBuffersIn->lpcszHeader, std::min<size_t>(pBuffersIn->dwHeadersLength, 8192));
      std::string all(pBuffersIn->lpcszHeader, n);
      size_t pos = 0;
      // "A: 1\r\nB: 2" gives "A: 1" with the next start at 6, then "B: 2" up to the end. A lone CR
      // or LF stays in its line and fails the Printable test.
      while (pos < all.size()) {
        size_t end = all.find("\r\n", pos);
        std::string line = all.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? all.size() : end + 2;
        if (line.empty()) continue;
        if (line.find(':') == std::string::npos || !Printable(line.data(), line.size())) {
          SetError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        lines.push_back(line);
      }
    }
  }
  for (auto& l : lines) h->headers.push_back(l);
  // Nothing goes over the network yet: the completion below only tells the caller to go on with
  // writing.
  h->state = ReqState::Sent;
  h->body.clear();
  PushEvent(h->id, dwContext, INTERNET_STATUS_REQUEST_COMPLETE, TRUE, 0);
  Wake();
  return Pending();
}

BOOL InternetWriteFile(HINTERNET hFile, const void* pBuffer, DWORD dwNumberOfBytesToWrite,
                       DWORD* pdwNumberOfBytesWritten) {
  Engine& e = E();
  std::lock_guard<std::mutex> lk(e.mu);
  HandlePtr h = Find(hFile, Kind::Request);
  if (!h) return FALSE;
  if (!pdwNumberOfBytesWritten || (!pBuffer && dwNumberOfBytesToWrite)) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pdwNumberOfBytesWritten = 0;
  // A write that would pass the limit is refused whole, not shortened.
  if (h->state != ReqState::Sent || h->body.size() + dwNumberOfBytesToWrite > kMaxBodyBytes) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  // Copied, so the caller may reuse the buffer on return even when the write is reported as
  // pending.
  h->body.append(static_cast<const char*>(pBuffer), dwNumberOfBytesToWrite);
  *pdwNumberOfBytesWritten = dwNumberOfBytesToWrite;
  if (e.alwaysPending) {
    // A write completes with the context the request was opened with.
    PushEvent(h->id, h->context, INTERNET_STATUS_REQUEST_COMPLETE, TRUE, 0);
    Wake();
    return Pending();
  }
  SetError(0);
  return TRUE;
}

BOOL HttpEndRequestA(HINTERNET hRequest, INTERNET_BUFFERSA*, DWORD, DWORD_PTR dwContext) {
  Engine& e = E();
  std::unique_lock<std::mutex> lk(e.mu);
  HandlePtr h = Find(hRequest, Kind::Request);
  if (!h) return FALSE;
  if (h->state != ReqState::Sent) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  const Handle* c = h->parent.get();
  const Handle* s = SessionOf(h.get());
  // Set before the lock is released, so that a second end or another write on this handle fails
  // while the transfer is being built.
  h->state = ReqState::Ending;
  h->maxReply = e.limits.nMaxReplyBytes;
  qwin::InetLimits limits = e.limits;
  std::string host = c->host;
  int port = c->port;
  bool direct = s && s->direct;
  std::string agent = s ? s->agent : "";
  // Released because Unreachable and ApplyTarget lock mu themselves. What they and the setup need
  // from the connection, session and limits was copied above.
  lk.unlock();

  if (Unreachable(host)) {
    lk.lock();
    h->state = ReqState::Failed;
    // A refused host looks to the caller like a failed name lookup: pending now, the error through
    // the callback.
    PushEvent(h->id, dwContext, INTERNET_STATUS_REQUEST_COMPLETE, FALSE, ERROR_INTERNET_NAME_NOT_RESOLVED);
    Wake();
    return Pending();
  }
  GlobalInit();
  CURL* easy = Curl().easy_init();
  if (!easy) {
    lk.lock();
    h->state = ReqState::Failed;
    SetError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::string url = "http://" + host + ":" + std::to_string(port) + h->path;
  Curl().easy_setopt(easy, CURLOPT_URL, url.c_str());
  Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
  Curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  // Redirects are not followed: a 3xx comes back as the reply, so its target cannot get round the
  // host check.
  Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for timeouts, which does not suit a program with several
  // threads.
  Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.nTransferTimeoutMs);
  Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.nConnectTimeoutMs);
  if (!agent.empty()) Curl().easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
  if (direct) Curl().easy_setopt(easy, CURLOPT_PROXY, "");
  curl_slist* headerList = nullptr;
  for (const auto& l : h->headers) headerList = Curl().slist_append(headerList, l.c_str());
  // An empty value removes the header, so curl does not wait for a "100 Continue" before it sends
  // the body.
  headerList = Curl().slist_append(headerList, "Expect:");
  Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
  if (h->verb == "GET") {
    Curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    // The size has to be set before COPYPOSTFIELDS; otherwise curl measures the body as text and
    // stops at its first null byte.
    Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(h->body.size()));
    Curl().easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, h->body.data());
    // Replaces only the method word: a PUT sends its body the way a POST does.
    if (h->verb != "POST") Curl().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, h->verb.c_str());
  }
  Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnReplyBytes);
  // A plain pointer; the shared pointers in toStart and running keep the handle alive during the
  // transfer.
  Curl().easy_setopt(easy, CURLOPT_WRITEDATA, h.get());
  Curl().easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(dwContext));
  curl_slist* connectTo = nullptr;
  ApplyTarget(easy, host, port, &connectTo);

  lk.lock();
  // From here on the worker drives and frees the transfer, so this thread does not touch the curl
  // handle again.
  h->easy = easy;
  h->headerList = headerList;
  h->connectTo = connectTo;
  h->reply.clear();
  h->readPos = 0;
  e.toStart.push_back(h);
  Wake();
  return Pending();
}

BOOL InternetReadFileExA(HINTERNET hFile, INTERNET_BUFFERSA* pBuffersOut, DWORD, DWORD_PTR dwContext) {
  Engine& e = E();
  std::lock_guard<std::mutex> lk(e.mu);
  HandlePtr h = Find(hFile, Kind::Request);
  if (!h) return FALSE;
  if (!pBuffersOut || pBuffersOut->dwStructSize != sizeof(INTERNET_BUFFERSA) ||
      (!pBuffersOut->lpvBuffer && pBuffersOut->dwBufferLength)) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (h->state != ReqState::Done) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  // dwBufferLength is the room on entry and the bytes copied on return. With 30 bytes left, a
  // buffer of 100 gets 30 and the next call gets 0, which marks the end.
  size_t n = std::min<size_t>(pBuffersOut->dwBufferLength, h->reply.size() - h->readPos);
  if (n) std::memcpy(pBuffersOut->lpvBuffer, h->reply.data() + h->readPos, n);
  h->readPos += n;
  pBuffersOut->dwBufferLength = DWORD(n);
  if (e.alwaysPending) {
    PushEvent(h->id, dwContext, INTERNET_STATUS_REQUEST_COMPLETE, TRUE, 0);
    Wake();
    return Pending();
  }
  SetError(0);
  return TRUE;
}

BOOL HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, void* pBuffer, DWORD* pdwBufferLength, DWORD*) {
  Engine& e = E();
  std::lock_guard<std::mutex> lk(e.mu);
  HandlePtr h = Find(hRequest, Kind::Request);
  if (!h) return FALSE;
  // Only the status code as a number can be asked for.
  if (dwInfoLevel != (HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER) || !pBuffer || !pdwBufferLength ||
      *pdwBufferLength < sizeof(DWORD)) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (h->state != ReqState::Done) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  const DWORD code = DWORD(h->statusCode);
  std::memcpy(pBuffer, &code, sizeof code);
  *pdwBufferLength = sizeof code;
  SetError(0);
  return TRUE;
}

// Completes at once even in the always-pending mode. TRUE with 0 bytes read means the end of the
// reply.
BOOL InternetReadFile(HINTERNET hFile, void* pBuffer, DWORD dwNumberOfBytesToRead, DWORD* pdwNumberOfBytesRead) {
  std::lock_guard<std::mutex> lk(E().mu);
  HandlePtr h = Find(hFile, Kind::Request);
  if (!h) return FALSE;
  if (!pdwNumberOfBytesRead || (!pBuffer && dwNumberOfBytesToRead)) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (h->state != ReqState::Done) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  size_t n = std::min<size_t>(dwNumberOfBytesToRead, h->reply.size() - h->readPos);
  if (n) std::memcpy(pBuffer, h->reply.data() + h->readPos, n);
  h->readPos += n;
  *pdwNumberOfBytesRead = DWORD(n);
  SetError(0);
  return TRUE;
}

BOOL InternetQueryDataAvailable(HINTERNET hFile, DWORD* pdwNumberOfBytesAvailable, DWORD, DWORD_PTR) {
  std::lock_guard<std::mutex> lk(E().mu);
  HandlePtr h = Find(hFile, Kind::Request);
  if (!h) return FALSE;
  if (!pdwNumberOfBytesAvailable) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (h->state != ReqState::Done) {
    SetError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  *pdwNumberOfBytesAvailable = DWORD(h->reply.size() - h->readPos);
  SetError(0);
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET hInternet) {
  Engine& e = E();
  std::unique_lock<std::mutex> lk(e.mu);
  auto it = e.handles.find(reinterpret_cast<uintptr_t>(hInternet));
  if (it == e.handles.end()) {
    SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  HandlePtr root = it->second;
  std::vector<HandlePtr> gone;
  for (auto& [id, h] : e.handles) {
    // Follows the parents up, so closing a session also collects its connections and their
    // requests.
    for (const Handle* p = h.get(); p; p = p->parent.get())
      if (p == root.get()) {
        gone.push_back(h);
        break;
      }
  }
  bool sessionClosed = false;
  std::set<uintptr_t> ids;
  // A separate pass, because erasing from the table during the walk above would invalidate its
  // iterator.
  for (auto& h : gone) {
    h->closed = true;
    ids.insert(h->id);
    e.handles.erase(h->id);
    if (h->kind == Kind::Request && h->easy) e.toCancel.push_back(h);
    if (h->kind == Kind::Session) {
      --e.sessions;
      sessionClosed = true;
    }
  }
  Wake();
  // Waits until no callback for a closed handle is running, so the caller can then release what
  // its context points to. On the worker thread the wait would be for itself and never end.
  if (std::this_thread::get_id() != e.workerId) e.cv.wait(lk, [&] { return ids.count(e.delivering) == 0; });
  lk.unlock();
  // After the unlock, because it takes lifeMu and mu and may join the worker, which needs mu to
  // finish.
  if (sessionClosed) StopWorkerIfIdle();
  SetError(0);
  return TRUE;
}

// Runs on the calling thread with its own easy handle, so it needs neither a session nor the
// worker and blocks until the connection succeeds or fails.
BOOL InternetCheckConnectionA(const char* sUrl, DWORD, DWORD) {
  if (!sUrl) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string url(sUrl, strnlen(sUrl, 2048));
  int port = 80;
  std::string rest = url;
  std::string lower = Lower(url);
  if (lower.rfind("http://", 0) == 0) {
    rest = url.substr(7);
  } else if (lower.rfind("https://", 0) == 0) {
    rest = url.substr(8);
    port = 443;
  } else if (lower.find("://") != std::string::npos) {
    SetError(ERROR_INTERNET_INVALID_URL);
    return FALSE;
  }
  size_t end = rest.find_first_of(":/?#");
  std::string host = rest.substr(0, end);
  // For "example.com:8080/x" the colon is at 11, the digits start at 12 and p becomes 8080.
  // Reading stops once p passes 65535, so a long number is refused without overflowing.
  if (end != std::string::npos && rest[end] == ':') {
    size_t digits = end + 1;
    long p = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && p <= 65535)
      p = p * 10 + (rest[digits++] - '0');
    if (digits == end + 1 || p < 1 || p > 65535 || (digits < rest.size() && rest[digits] != '/')) {
      SetError(ERROR_INTERNET_INVALID_URL);
      return FALSE;
    }
    port = int(p);
  }
  if (!ValidHost(host.c_str())) {
    SetError(ERROR_INTERNET_INVALID_URL);
    return FALSE;
  }
  if (Unreachable(host)) {
    SetError(ERROR_INTERNET_NAME_NOT_RESOLVED);
    return FALSE;
  }
  qwin::InetLimits limits = qwin::InetGetLimits();
  GlobalInit();
  CURL* easy = Curl().easy_init();
  if (!easy) {
    SetError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // http even for port 443: with CONNECT_ONLY just the TCP connection is tried, with no TLS and no
  // request.
  std::string target = "http://" + host + ":" + std::to_string(port) + "/";
  Curl().easy_setopt(easy, CURLOPT_URL, target.c_str());
  Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
  Curl().easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
  Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  Curl().easy_setopt(easy, CURLOPT_PROXY, "");
  Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.nCheckTimeoutMs);
  Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.nCheckTimeoutMs);
  curl_slist* connectTo = nullptr;
  ApplyTarget(easy, host, port, &connectTo);
  CURLcode code = Curl().easy_perform(easy);
  Curl().easy_cleanup(easy);
  Curl().slist_free_all(connectTo);
  if (code != CURLE_OK) {
    SetError(MapCurlError(code));
    return FALSE;
  }
  SetError(0);
  return TRUE;
}

namespace qwin {

void PrepareInternet(const std::string& sHostOrUrl) {
  if (!sHostOrUrl.empty()) {
    std::string host = sHostOrUrl;
    const size_t scheme = host.find("://");
    if (scheme != std::string::npos) host.erase(0, scheme + 3);
    host = host.substr(0, host.find_first_of(":/"));
    if (Unreachable(host)) return;
  }
  GlobalInit();
}

void InetSetConnectTo(const std::string& sHost, const std::string& sAddress, int nPort) {
  std::lock_guard<std::mutex> lk(E().mu);
  // An empty address or a port outside 1 to 65535 removes the mapping.
  if (sAddress.empty() || nPort < 1 || nPort > 65535)
    E().connectTo.erase(Lower(sHost));
  else
    E().connectTo[Lower(sHost)] = ConnectTarget{sAddress, nPort};
}

void InetClearConnectTo() {
  std::lock_guard<std::mutex> lk(E().mu);
  E().connectTo.clear();
}

void InetAllowHost(const std::string& sHost) {
  // Brought to the form IsAllowed compares with. A name that is invalid or only dots is ignored
  // without an error.
  std::string h = WithoutTrailingDots(Lower(sHost));
  if (!ValidHost(h.c_str())) return;
  std::lock_guard<std::mutex> lk(E().mu);
  E().allowed.insert(h);
}

void InetClearAllowedHosts() {
  std::lock_guard<std::mutex> lk(E().mu);
  E().allowed.clear();
}

bool InetIsReachable(const std::string& sHost) { return !Unreachable(sHost); }

void InetSetLimits(const InetLimits& limits) {
  std::lock_guard<std::mutex> lk(E().mu);
  E().limits = limits;
}

InetLimits InetGetLimits() {
  std::lock_guard<std::mutex> lk(E().mu);
  return E().limits;
}

void InetSetAlwaysPending(bool bOn) {
  std::lock_guard<std::mutex> lk(E().mu);
  E().alwaysPending = bOn;
}

int InetOpenHandleCount() {
  std::lock_guard<std::mutex> lk(E().mu);
  return int(E().handles.size());
}

}  // namespace qwin
