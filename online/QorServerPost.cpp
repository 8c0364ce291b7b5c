/*
 * Delivers form bodies to a server by trying several host names in overlapping HTTP attempts until
 * one reply passes the check. Post encodes the body and queues a request on m_Active.
 * DoUpdateThread then drives the attempts, judges their replies, starts the next attempt when due
 * and moves ended requests to m_Free for reuse. Init runs that step on a worker thread, while
 * InitDriven starts none, so the step must be called from elsewhere. Both lists and the requests
 * on them are guarded by m_Lock, and Term ends whatever still runs.
 */
#include "online/QorServerPost.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "online/OnlineText.h"
#include "online/Simpbin.h"
#include "zuv32/libs/Cipher/QorEnc1.h"
#include "zuv32/libs/Util/QorLog.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {

// Bounds the receive buffer: StartAttempt asks for up to 2 * 16777216 + 50 = 33554482 bytes, which
// still fits a DWORD.
constexpr int kMaxReplySize = 16 << 20;
// Keeps the encoded size within int: 8388608 * 2 + 64 = 16777280 bytes in CreatePost.
constexpr int kMaxBodyLength = 8 << 20;
constexpr int kLoggedDataChars = 160;
constexpr int kLoggedReplyChars = 64;

// Tests the class bits of a QHP code: QHP_COMPLETED (1) passes, while QHP_SENDING (0x10003) has
// 0x10000 set and does not. Zero, a post without a state yet, is not completed either.
bool IsCompleted(int nState) { return nState > 0 && (nState & 0xFF0000) == 0; }
bool IsFailed(int nState) { return (nState & 0xFF0000) == 0x20000; }

}  // namespace

// Term joins the worker; destroying a std::thread that is still joinable would end the process.
CQorServerPost::~CQorServerPost() {
  if (m_bInitialized) Term();
}

void CQorServerPost::Log(const char* sFormat, ...) {
  if (!m_pLog) return;
  va_list args;
  va_start(args, sFormat);
  m_pLog->VPrintf(sFormat, args);
  va_end(args);
}

// Start times, intervals and deadlines all use the unit of this clock, which is seconds unless
// m_Clock is set.
int64_t CQorServerPost::Now() const { return m_Clock ? m_Clock() : static_cast<int64_t>(GetUtcSeconds()); }

bool CQorServerPost::InitDriven() {
  std::lock_guard<std::recursive_mutex> lk(m_Lock);
  if (m_bInitialized) return false;
  Log("CQorServerPost::Init\n");
  m_bStopRequested = false;
  m_bWorkerFinished = false;
  m_bInitialized = true;
  return true;
}

// Calls InitDriven with m_Lock already held, which works only because the mutex is recursive. The
// new thread waits for that lock, so it takes no step before Init has returned.
bool CQorServerPost::Init() {
  std::lock_guard<std::recursive_mutex> lk(m_Lock);
  if (!InitDriven()) return false;
  try {
    m_Thread = std::thread([this] { ThreadProc(); });
  } catch (...) {
    // Undoes InitDriven, so that a later Init is not refused as a second one.
    m_bInitialized = false;
    return false;
  }
  return true;
}

void CQorServerPost::ThreadProc() {
  std::unique_lock<std::recursive_mutex> lk(m_Lock);
  for (;;) {
    if (m_bStopRequested) break;
    DoUpdateThread();
    // Gives up the lock for up to 50 ms, which is when Post, CancelPost and the other calls get
    // in. Term's notify cuts the wait short.
    m_Wake.wait_for(lk, std::chrono::milliseconds(50), [this] { return m_bStopRequested; });
  }
  DoUpdateThread();  // ends what still runs
  m_bWorkerFinished = true;
}

// The lock is dropped before the join because the worker needs it to finish its last step. Calling
// Term with m_Lock held would therefore deadlock.
void CQorServerPost::Term() {
  {
    std::lock_guard<std::recursive_mutex> lk(m_Lock);
    if (!m_bInitialized) return;
    Log("CQorServerPost::Term start\n");
    m_bStopRequested = true;
  }
  m_Wake.notify_all();
  // The worker leaves its loop within one step; nothing it calls blocks on the network.
  if (m_Thread.joinable())
    m_Thread.join();
  else
    DoUpdateThread();  // ends what still runs
  std::lock_guard<std::recursive_mutex> lk(m_Lock);
  for (auto& e : m_ProviderEntries) e->GetProvider()->Term();
  m_ProviderEntries.clear();
  // Requests still held by a caller are deleted as well, so no handle from Post outlives Term.
  for (auto* r : m_Active) FreeRequest(r);
  for (auto* r : m_Free) FreeRequest(r);
  m_Active.clear();
  m_Free.clear();
  m_bInitialized = false;
  Log("CQorServerPost::Term end\n");
}

// Attempts are ended before the delete because they read from the request's body and write into
// its attemptReplies.
void CQorServerPost::FreeRequest(ServerPostRequest* r) {
  if (!r) return;
  for (auto& a : r->attemptPosts)
    if (a && a->IsInitialized()) a->Term();
  delete r;
}

// Queues one request and returns at once; the result comes later through the reply buffer, which
// must live until the request has ended. Data that starts with a zero byte is refused, as is an
// empty text. With outPost set, the request stays on m_Active after its end until ReleasePost is
// called.
bool CQorServerPost::Post(const char* sURLSuffix, const char* sFileName, const void* sData, int nLen, uint32_t flags,
                          char* reply, int replySize, HSERVERPOST* outPost, int nTimeOut, int nAttempts,
                          int nInterval) {
  if (outPost) *outPost = nullptr;
  if (!m_bInitialized || !sURLSuffix || !*sURLSuffix || !sFileName || !*sFileName || !sData || nLen <= 0 ||
      !*static_cast<const char*>(sData) || nTimeOut <= 0 || nAttempts <= 0 || nInterval <= 0 || nLen > kMaxBodyLength ||
      replySize > kMaxReplySize)
    return false;
  char shown[kLoggedDataChars + 1];
  // Form values may hold names, addresses and ids: the log shows the keys only.
  MakeLogSafe(static_cast<const char*>(sData), size_t(nLen), true, shown, sizeof shown, kLoggedDataChars);
  Log("CQorServerPost::Post sURLSuffix=%s sFileName=%s, sData=%s flags=%i\n", sURLSuffix, sFileName, shown, int(flags));
  std::lock_guard<std::recursive_mutex> lk(m_Lock);
  ServerPostRequest* r =
      CreatePost(sURLSuffix, sFileName, sData, nLen, flags, reply, replySize, nTimeOut, nAttempts, nInterval);
  if (!r) return false;
  if (outPost) {
    // Set under the same lock as CreatePost, so no step can recycle the request before the caller
    // has its handle.
    r->heldByCaller = true;
    *outPost = r;
  }
  return true;
}

bool CQorServerPost::PostString(const char* sURLSuffix, const char* sFileName, const char* sData, uint32_t flags,
                                char* reply, int replySize, HSERVERPOST* outPost, int nTimeOut, int nAttempts,
                                int nInterval) {
  // Counts the terminator: "a=1" gives 4. The scan stops just past the limit, so an overlong text
  // yields a length that Post refuses, as does the 0 for null.
  int nLen = sData ? int(strnlen(sData, size_t(kMaxBodyLength) + 1)) + 1 : 0;
  return Post(sURLSuffix, sFileName, sData, nLen, flags, reply, replySize, outPost, nTimeOut, nAttempts, nInterval);
}

// Requests for the same host and kind share one provider, so successes and failures reported by
// one affect the names given to others. Entries are removed only in Term, which keeps the raw
// pointer stored in each request valid.
CServerNameProvider* CQorServerPost::FindProvider(const char* sHost, bool bFixed) {
  for (auto& e : m_ProviderEntries)
    if (e->IsFixed() == bFixed && QorEqualNoCase(e->sHost.c_str(), sHost)) return e->GetProvider();
  std::unique_ptr<CServerNameEntry> e;
  if (bFixed)
    e.reset(new (std::nothrow) CFixedServerNameEntry);
  else
    e.reset(new (std::nothrow) CRotatingServerNameEntry);
  if (!e || !e->GetProvider()->Init(sHost)) return nullptr;
  e->sHost = sHost;
  m_ProviderEntries.push_back(std::move(e));
  return m_ProviderEntries.back()->GetProvider();
}

// Must be called with m_Lock held. A recycled request stays on m_Free while it is being filled, so
// a failure leaves it there for the next post, whereas a new one is deleted.
ServerPostRequest* CQorServerPost::CreatePost(const char* sURLSuffix, const char* sFileName, const void* sData,
                                              int nLen, uint32_t flags, char* reply, int replySize, int nTimeOut,
                                              int nAttempts, int nInterval) {
  if (!sURLSuffix || !*sURLSuffix || !sFileName || !*sFileName || !sData || nTimeOut <= 0 || nAttempts <= 0 ||
      nInterval <= 0)
    return nullptr;
  ServerPostRequest* r = nullptr;
  bool bReused = false;
  if (!m_Free.empty()) {
    r = m_Free.front();
    bReused = true;
  } else {
    r = new (std::nothrow) ServerPostRequest;
    if (!r) return nullptr;
  }
  auto fail = [&]() -> ServerPostRequest* {
    r->path.clear();
    r->body.clear();
    if (!bReused) delete r;
    return nullptr;
  };
  r->provider = FindProvider(sURLSuffix, (flags & QSP_FIXED_HOST) != 0);
  if (!r->provider) return fail();
  try {
    r->path = sFileName;
    if (flags & QSP_RAW_BODY) {
      r->body.assign(static_cast<const char*>(sData), static_cast<const char*>(sData) + nLen);
      r->bodyLength = nLen;
    } else {
      // The ciphers read a terminated text: work on a terminated copy.
      std::string text(static_cast<const char*>(sData), strnlen(static_cast<const char*>(sData), size_t(nLen)));
      if (flags & QSP_SIMPBIN) {
        r->body.assign(size_t(nLen) + 64, 0);
        r->bodyLength = SimpbinBuildRequest(text.c_str(), r->body.data(), int(text.size()), 0, int(r->body.size()));
        if (r->bodyLength <= 0) return fail();
      } else {
        // Room for a body that grows: 100 bytes of input get 264. The result is a terminated text,
        // so its length is measured afterwards.
        r->body.assign(size_t(nLen) * 2 + 64, 0);
        if (!QorEnc1BuildRequest(text.c_str(), r->body.data(), int(r->body.size()), 0)) return fail();
        r->bodyLength = int(std::strlen(r->body.data()));
      }
    }
    // Posts and reply buffers are kept when the number of attempts matches, and rebuilt otherwise.
    // Attempt i uses slot i of both vectors.
    if (int(r->attemptPosts.size()) != nAttempts) {
      for (auto& a : r->attemptPosts)
        if (a->IsInitialized()) a->Term();
      r->attemptPosts.clear();
      r->attemptReplies.clear();
      for (int i = 0; i < nAttempts; ++i) r->attemptPosts.push_back(std::make_unique<CQorHTTPPost>());
      r->attemptReplies.resize(size_t(nAttempts));
    }
  } catch (const std::bad_alloc&) {
    return fail();
  }
  if (bReused) m_Free.erase(m_Free.begin());
  r->reply = reply;
  r->replySize = replySize;
  r->timeOut = nTimeOut;
  r->attempts = nAttempts;
  r->interval = nInterval;
  r->flags = flags;
  r->heldByCaller = false;
  r->cancelRequested = false;
  r->checkFailed = false;
  r->attemptsStarted = 0;
  r->currentHost.clear();
  r->previousHost.clear();
  r->hasCurrentHost = r->hasPreviousHost = false;
  r->replyLength = 0;
  r->state = QSP_STATE_RUNNING;
  // Makes the first attempt due in the next step. The time limit covers the whole request, not
  // each attempt.
  r->startTime = r->nextAttemptTime = Now();
  r->deadline = r->startTime + nTimeOut;
  m_Active.push_back(r);
  return r;
}

// Compares addresses without reading through the handle. A recycled request can return at the same
// address for another post, so a handle must be dropped after ReleasePost.
bool CQorServerPost::IsActive(HSERVERPOST post) const {
  return post && std::find(m_Active.begin(), m_Active.end(), post) != m_Active.end();
}

int CQorServerPost::GetPostState(HSERVERPOST post) {
  std::lock_guard<std::recursive_mutex> lk(m_Lock);
  if (!m_bInitialized || !IsActive(post)) return QSP_STATE_FREE;
  return post->state;
}

// Only sets a mark; the next DoUpdateThread ends the attempts and changes the state. Until then
// the reply buffer may still be written.
bool CQorServerPost::CancelPost(HSERVERPOST post) {
  std::lock_guard<std::recursive_mutex> lk(m_Lock);
  if (!m_bInitialized || !IsActive(post)) return false;
  post->cancelRequested = true;
  return true;
}

// Does not stop a running request: it goes on, may still fill the reply buffer, and is recycled
// once it has ended.
bool CQorServerPost::ReleasePost(HSERVERPOST post) {
  std::lock_guard<std::recursive_mutex> lk(m_Lock);
  if (!m_bInitialized || !IsActive(post)) return false;
  post->heldByCaller = false;
  return true;
}

// Includes ended requests that a caller still holds.
int CQorServerPost::GetActiveCount() {
  std::lock_guard<std::recursive_mutex> lk(m_Lock);
  return int(m_Active.size());
}

int CQorServerPost::GetFreeCount() {
  std::lock_guard<std::recursive_mutex> lk(m_Lock);
  return int(m_Free.size());
}

void CQorServerPost::EndAttempts(ServerPostRequest& r) {
  for (auto& a : r.attemptPosts)
    if (a->IsInitialized()) a->Term();
}

// Decides whether a completed attempt counts as a success and fills the caller's buffer. A reply
// starting with "ok" or "retval=ok" is copied as plain text even when an encoded one was expected.
// One starting with "action=de" is decoded, unless QSP_PLAIN_REPLY is set. Only QSP_PLAIN_REPLY
// together with QSP_NO_CHECK skips the test.
bool CQorServerPost::AcceptReply(ServerPostRequest& r, CQorHTTPPost& a) {
  const char* text = a.GetResponse();
  int n = a.GetBytesRead();
  bool bPlain = false;
  if ((r.flags & QSP_PLAIN_REPLY) && (r.flags & QSP_NO_CHECK)) {
    bPlain = true;
  } else if (text && (StartsNoCase(text, "retval=ok", 9) || StartsNoCase(text, "ok", 2))) {
    bPlain = true;
  } else if (text && !(r.flags & QSP_PLAIN_REPLY) && StartsNoCase(text, "action=de", 9)) {
    bPlain = false;
  } else {
    if (text) {
      char shown[kLoggedReplyChars + 1];
      MakeLogSafe(text, size_t(n), false, shown, sizeof shown, kLoggedReplyChars);
      Log("CQorServerPost::DoUpdateThread : Failed response check. sUrl=%s response=%s flags=%i post=%p\n", a.GetUrl(),
          shown, int(r.flags), static_cast<void*>(&a));
    } else {
      Log("CQorServerPost::DoUpdateThread : Failed response check. sUrl=%s checkRet=%s flags=%i post=%p\n", a.GetUrl(),
          "retval=ok", int(r.flags), static_cast<void*>(&a));
    }
    return false;
  }
  // Without a buffer the prefix alone decides, and nothing is decoded.
  if (!r.reply || r.replySize <= 0) return true;
  if (bPlain) {
    // Always terminated: a reply as long as the buffer is cut one byte short.
    int m = std::min(n, r.replySize - 1);
    if (m > 0 && text) std::memcpy(r.reply, text, size_t(m));
    r.reply[std::max(m, 0)] = 0;
    return true;
  }
  bool ok;
  if (r.flags & QSP_SIMPBIN) {
    std::memset(r.reply, 0, size_t(r.replySize));
    ok = SimpbinDecryptReply(text, r.reply, n, 0, r.replySize - 1);
  } else {
    ok = QorEnc1DecryptReply(text, r.reply, r.replySize, 0);
  }
  if (!ok) {
    Log("CQorServerPost::DoUpdateThread : Decryption failed. sUrl=%s flags=%i post=%p\n", a.GetUrl(), int(r.flags),
        static_cast<void*>(&a));
    // Leaves no half-decoded text behind; the false result makes CheckAttempts treat this attempt
    // as failed.
    r.reply[0] = 0;
  }
  return ok;
}

// The first accepted reply wins and ends the other attempts. A refused one ends only its own
// attempt, so the rest may still succeed. When stopping or cancelled, replies that have already
// arrived are ignored.
void CQorServerPost::CheckAttempts(ServerPostRequest& r, bool bStopping) {
  if (r.state != QSP_STATE_RUNNING || r.cancelRequested || bStopping) return;
  for (int i = 0; i < r.attemptsStarted; ++i) {
    CQorHTTPPost& a = *r.attemptPosts[size_t(i)];
    if (!a.IsInitialized()) continue;
    int st = a.GetState();
    std::string host = a.GetUrl() ? a.GetUrl() : "";
    if (IsCompleted(st)) {
      if (AcceptReply(r, a)) {
        r.state = QSP_STATE_DONE;
        // This is the number of bytes received, before any decoding or cutting, so it can differ
        // from the length of the text in reply.
        r.replyLength = a.GetBytesRead();
        r.provider->OnSuccess(host.c_str());
        EndAttempts(r);
        return;
      }
      r.checkFailed = true;
      r.provider->OnFailure(host.c_str());
      a.Term();
    } else if (IsFailed(st)) {
      r.provider->OnFailure(host.c_str());
      a.Term();
    }
  }
}

// The count and the next start time move first, so each early return below still uses up an
// attempt and the request cannot retry forever.
void CQorServerPost::StartAttempt(ServerPostRequest& r, int64_t) {
  int idx = r.attemptsStarted;
  ++r.attemptsStarted;
  r.nextAttemptTime += r.interval;
  const char* name = r.provider->GetName(r.hasCurrentHost ? r.currentHost.c_str() : nullptr,
                                         r.hasPreviousHost ? r.previousHost.c_str() : nullptr);
  if (!name) return;
  std::string host = name;
  // Encoded replies are longer than their text, so 1000 bytes of reply get a 2050 byte buffer. A
  // plain request without a reply buffer still gets 64 bytes to hold the text that is checked.
  int64_t size = (r.flags & QSP_PLAIN_REPLY) ? int64_t(r.replySize) : 2 * int64_t(r.replySize) + 50;
  if (size < 16) size = 64;
  std::vector<char>& buf = r.attemptReplies[size_t(idx)];
  try {
    buf.assign(size_t(size), 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  CQorHTTPPost& a = *r.attemptPosts[size_t(idx)];
  a.SetLog(m_pLog);
  if (a.Init(host.c_str(), r.path.c_str(), 2, r.timeOut + 1, nullptr) != QHP_INITIALIZED) return;
  r.previousHost = r.currentHost;
  r.hasPreviousHost = r.hasCurrentHost;
  r.currentHost = host;
  r.hasCurrentHost = true;
  a.Post(r.body.data(), r.bodyLength, buf.data(), DWORD(buf.size()));
}

// One step over all requests, using a single time for the whole pass. Every attempt is updated
// first, so a completion is judged in the same step.
void CQorServerPost::DoUpdateThread() {
  std::lock_guard<std::recursive_mutex> lk(m_Lock);
  const int64_t now = Now();
  const bool bStopping = m_bStopRequested;
  for (auto* r : m_Active)
    for (int i = 0; i < r->attemptsStarted; ++i)
      if (r->attemptPosts[size_t(i)]->IsInitialized()) r->attemptPosts[size_t(i)]->Update();
  for (auto* p : m_Active) {
    ServerPostRequest& r = *p;
    CheckAttempts(r, bStopping);
    auto anyAlive = [&r] {
      for (int i = 0; i < r.attemptsStarted; ++i)
        if (r.attemptPosts[size_t(i)]->IsInitialized()) return true;
      return false;
    };
    if (r.state == QSP_STATE_RUNNING && r.attemptsStarted >= r.attempts && !anyAlive()) {
      // A refused reply outranks silence. Otherwise time decides: with a start at 100, giving up
      // at 101 is FAST and at 102 is SLOW.
      r.state = r.checkFailed           ? QSP_STATE_CHECK_FAILED
                : now > r.startTime + 1 ? QSP_STATE_NO_REPLY_SLOW
                                        : QSP_STATE_NO_REPLY_FAST;
      EndAttempts(r);
    }
    // Running past the deadline also ends as CANCELLED. With a deadline of 120 the request still
    // runs at 120 and ends at 121.
    if (r.state == QSP_STATE_RUNNING && (bStopping || r.cancelRequested || now > r.deadline)) {
      EndAttempts(r);
      r.state = QSP_STATE_CANCELLED;
    }
    // Attempts normally overlap: with interval 5 and a start at 100 they begin at 100, 105 and
    // 110. If all have failed by 102, the next one starts at 102 without waiting.
    if (!anyAlive()) r.nextAttemptTime = now;
    // An attempt that gets no host name still counts against the limit.
    if (r.state == QSP_STATE_RUNNING && now >= r.nextAttemptTime && r.attemptsStarted < r.attempts)
      StartAttempt(r, now);
  }
  // A separate pass, because erasing from m_Active would break the loop above. The index stays put
  // after an erase, since the next request has moved into that place.
  for (size_t i = 0; i < m_Active.size();) {
    ServerPostRequest* r = m_Active[i];
    if (r->state != QSP_STATE_RUNNING && r->state != QSP_STATE_FREE && !r->heldByCaller) {
      m_Active.erase(m_Active.begin() + long(i));
      r->path.clear();
      r->body.clear();
      r->currentHost.clear();
      r->previousHost.clear();
      r->hasCurrentHost = r->hasPreviousHost = false;
      r->state = QSP_STATE_FREE;
      m_Free.push_back(r);
    } else {
      ++i;
    }
  }
}
