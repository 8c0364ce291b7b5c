/*
 * Sends one HTTP form post through asynchronous WinINet calls and collects the reply in the
 * caller's buffer. Seven step objects run in order: a step's Start issues its call and moves on at
 * once if the call completes, otherwise the callback records the outcome in a pooled context and
 * the step's Update polls it there. Init fixes the mode: 1 loops inside Post, 2 moves with the
 * caller's Update, 3 runs on its own thread. m_Lock guards the post, and each context's own lock
 * guards what the callback shares. Init comes before Post, and Term undoes Init.
 */
#include "online/QorHTTPPost.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "zuv32/libs/Util/QorLog.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {

// Static storage keeps every context address valid for the whole run, so a callback arriving after
// its post has ended still finds readable memory and is turned away by inUse or owner.
InternetCallbackContext g_Contexts[kCallbackContextPoolSize];
std::mutex g_PoolLock;
int g_nPoolIndex = 0;
bool g_bPoolInitialized = false;
// Posts between Init and Term; the callback ignores everything while this is 0.
std::atomic<int> g_nLivePosts{0};

constexpr const char* kFormHeader = "Content-Type: application/x-www-form-urlencoded";

// Returns null when memory runs out instead of throwing; FreeSession frees the copies with
// delete[].
char* CopyText(const char* s) {
  size_t n = std::strlen(s);
  char* p = new (std::nothrow) char[n + 1];
  if (p) std::memcpy(p, s, n + 1);
  return p;
}

long long NowMs() { return static_cast<long long>(GetUtcMilliseconds()); }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// ---- Callback contexts ----

void InternetCallbackContext::ClearStatus() {
  // Takes no lock itself: Attach and ClearContext call it with the context's lock already held.
  lastStatus = 0;
  error = 0;
  result = 0;
  countHandleCreated = 0;
  countRequestCompleted = 0;
  countReceivingResponse = 0;
  countResponseReceived = 0;
  bytesReceived = 0;
}

// The kind, 1 for the connection and 2 for the request, tells the two contexts of a post apart in
// the log.
void InternetCallbackContext::Attach(CQorHTTPPost* pOwner, int nKind) {
  std::lock_guard<std::mutex> lk(lock);
  owner = pOwner;
  kind = nKind;
  ClearStatus();
}

// The callback holds this lock for as long as it uses the owner, so once Detach returns no
// callback touches the post any more. The slot stays in use until it is released.
void InternetCallbackContext::Detach() {
  std::lock_guard<std::mutex> lk(lock);
  owner = nullptr;
}

void InitCallbackContextPool() {
  std::lock_guard<std::mutex> lk(g_PoolLock);
  // Each post's Init calls this, so a repeated call must not mark slots free that other posts
  // hold.
  if (g_bPoolInitialized) return;
  for (int i = 0; i < kCallbackContextPoolSize; ++i) {
    g_Contexts[i].inUse = false;
    g_Contexts[i].index = i;
  }
  g_nPoolIndex = 0;
  g_bPoolInitialized = true;
}

// Searches from the slot after the one handed out last, so a slot just given back is not the first
// to be reused. Null means the pool is not initialised or every slot is taken. The pool lock is
// taken before a context's lock, as in ReleaseCallbackContext; the opposite order in either could
// deadlock.
InternetCallbackContext* AcquireCallbackContext() {
  std::lock_guard<std::mutex> lk(g_PoolLock);
  if (!g_bPoolInitialized) return nullptr;
  for (int k = 1; k <= kCallbackContextPoolSize + 1; ++k) {
    int i = (g_nPoolIndex + k) % kCallbackContextPoolSize;
    InternetCallbackContext& c = g_Contexts[i];
    std::lock_guard<std::mutex> ck(c.lock);
    if (!c.inUse) {
      c.inUse = true;
      g_nPoolIndex = i;
      return &c;
    }
  }
  return nullptr;
}

void ReleaseCallbackContext(InternetCallbackContext* pContext) {
  if (!pContext) return;
  std::lock_guard<std::mutex> lk(g_PoolLock);
  std::lock_guard<std::mutex> ck(pContext->lock);
  pContext->owner = nullptr;
  pContext->inUse = false;
}

// Leaves the slots as they are. Acquiring fails until InitCallbackContextPool runs again, and that
// marks every slot free, so posts have to give theirs back before.
void TermCallbackContextPool() {
  std::lock_guard<std::mutex> lk(g_PoolLock);
  g_bPoolInitialized = false;
}

int GetLiveHTTPPostCount() { return g_nLivePosts.load(); }

// Can run on a WinINet thread, so it only records the event under the context's lock and leaves
// all progress to the steps. dwContext is the context address that was passed with the call.
void QorHTTPPostInternetCallback(HINTERNET, DWORD_PTR dwContext, DWORD dwInternetStatus, void* lpvStatusInformation,
                                 DWORD dwStatusInformationLength) {
  auto* c = reinterpret_cast<InternetCallbackContext*>(dwContext);
  if (g_nLivePosts.load() <= 0 || !c) return;
  std::lock_guard<std::mutex> lk(c->lock);
  if (!c->inUse || !c->owner) return;
  CQorLogSink* log = c->owner->m_pLog;
  // Information too short for the structure counts as absent, which leaves result 0; the polling
  // step takes that as a failure.
  const auto* async = dwStatusInformationLength >= sizeof(INTERNET_ASYNC_RESULT)
                          ? static_cast<const INTERNET_ASYNC_RESULT*>(lpvStatusInformation)
                          : nullptr;
  const char* counter = nullptr;
  int count = 0;
  switch (dwInternetStatus) {
    case INTERNET_STATUS_REQUEST_COMPLETE:
      c->lastStatus = dwInternetStatus;
      c->error = async ? async->dwError : 0;
      c->result = async ? async->dwResult : 0;
      count = ++c->countRequestCompleted;
      c->bytesReceived = 0;
      counter = "countRequestCompleted";
      break;
    case INTERNET_STATUS_HANDLE_CREATED:
      c->lastStatus = dwInternetStatus;
      // The result of this event is the new handle; the connect and open-request steps pick it up
      // from here.
      c->result = async ? async->dwResult : 0;
      c->error = (async && async->dwResult) ? async->dwError : 0;
      count = ++c->countHandleCreated;
      c->bytesReceived = 0;
      counter = "countHandleCreated";
      break;
    case INTERNET_STATUS_RECEIVING_RESPONSE:
      c->lastStatus = dwInternetStatus;
      c->error = 0;
      c->result = 0;
      count = ++c->countReceivingResponse;
      c->bytesReceived = 0;
      counter = "countReceivingResponse";
      break;
    case INTERNET_STATUS_RESPONSE_RECEIVED: {
      c->lastStatus = dwInternetStatus;
      c->error = 0;
      c->result = 0;
      count = ++c->countResponseReceived;
      DWORD n = 0;
      // The byte count is copied rather than read through a cast pointer, so its alignment does
      // not matter.
      if (lpvStatusInformation && dwStatusInformationLength >= sizeof(DWORD))
        std::memcpy(&n, lpvStatusInformation, sizeof n);
      c->bytesReceived = n;
      counter = "countResponseReceived";
      break;
    }
    default:
      // Other events are logged but change neither the counters nor the recorded result, so no
      // step reacts to them.
      if (log)
        log->Printf("QorHTTPPostInternetCallback type=%i pQorHTTPPost=%p status=%u time=%lld\n", c->kind,
                    static_cast<void*>(c->owner), dwInternetStatus, NowMs());
      return;
  }
  if (log)
    log->Printf("QorHTTPPostInternetCallback type=%i %s=%i pQorHTTPPost=%p status=%u error=%u result=%u\n", c->kind,
                counter, count, static_cast<void*>(c->owner), dwInternetStatus, c->error,
                static_cast<unsigned>(c->result));
}

// ---- The seven steps ----

namespace {

// Reads a context's completion count and result under its lock.
bool ReadCompletion(InternetCallbackContext* c, bool bHandleCreated, DWORD_PTR* pResult) {
  std::lock_guard<std::mutex> lk(c->lock);
  // Steps that create a handle wait for HANDLE_CREATED and get the handle as result; the others
  // wait for REQUEST_COMPLETE and get a success flag. Until the event has come the function
  // returns false and leaves *pResult alone.
  int n = bHandleCreated ? c->countHandleCreated : c->countRequestCompleted;
  if (n <= 0) return false;
  *pResult = c->result;
  return true;
}

// Has to run before the asynchronous call is issued: the callback may arrive before that call
// returns, and clearing later would wipe out its completion.
void ClearContext(InternetCallbackContext* c) {
  std::lock_guard<std::mutex> lk(c->lock);
  c->ClearStatus();
}

}  // namespace

// Does all its work in Start, since opening a session gives its handle at once. A failure leaves
// the step without advancing, and the failure state ends the post.
class CQorHTTPPost::CommStateInternetOpen : public CommState {
 public:
  using CommState::CommState;
  void Start() override {
    CQorHTTPPost& p = *m_pPost;
    p.LogStep("CommStateInternetOpen::Start");
    CloseHandleAndClear(p.m_hInternet);  // a post made again opens a fresh handle
    p.m_hInternet = InternetOpenA("QOR", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    if (!p.m_hInternet) {
      p.m_nState = QHP_OPEN_FAILED;
      return;
    }
    // Handles opened under this session inherit the callback, so it is set before the connect step
    // runs.
    p.m_pPreviousCallback = InternetSetStatusCallback(p.m_hInternet, QorHTTPPostInternetCallback);
    // Null is a normal answer here, meaning no earlier callback, so failure is told by this
    // special value.
    if (p.m_pPreviousCallback == INTERNET_INVALID_STATUS_CALLBACK) {
      CloseHandleAndClear(p.m_hInternet);
      p.m_nState = QHP_CALLBACK_FAILED;
      return;
    }
    // Runs the next step's Start inside this one, so several steps can pass in a single Update
    // while their calls complete at once.
    m_pMachine->Advance();
  }
};

// Gets the connection handle either straight from the call or, when the call is pending, from the
// context in Update. The state is set to QHP_CONNECTING beforehand, so a pending call needs
// nothing more.
class CQorHTTPPost::CommStateInternetConnect : public CommState {
 public:
  using CommState::CommState;
  void Start() override {
    CQorHTTPPost& p = *m_pPost;
    p.LogStep("CommStateInternetConnect::Start");
    p.m_nState = QHP_CONNECTING;
    ClearContext(p.m_pConnectContext);
    HINTERNET h = InternetConnectA(p.m_hInternet, p.m_sUrl, INTERNET_DEFAULT_HTTP_PORT, nullptr, nullptr,
                                   INTERNET_SERVICE_HTTP, 0, reinterpret_cast<DWORD_PTR>(p.m_pConnectContext));
    if (h) {
      p.m_hConnect = h;
      m_pMachine->Advance();
    } else if (InternetGetLastError() != DWORD(ERROR_IO_PENDING)) {
      p.m_nState = QHP_OPEN_FAILED;
    }
  }
  void Update() override {
    CQorHTTPPost& p = *m_pPost;
    p.LogStep("CommStateInternetConnect::Update");
    DWORD_PTR result = 0;
    if (!ReadCompletion(p.m_pConnectContext, true, &result)) return;
    if (result) {
      p.m_hConnect = reinterpret_cast<HINTERNET>(result);
      m_pMachine->Advance();
    } else {
      p.m_nState = QHP_NO_CONNECTION;
    }
  }
};

// Opens the request under the connection, again with the handle coming either directly or through
// the callback.
class CQorHTTPPost::CommStateOpenRequest : public CommState {
 public:
  using CommState::CommState;
  void Start() override {
    CQorHTTPPost& p = *m_pPost;
    p.LogStep("CommStateOpenRequest::Start");
    ClearContext(p.m_pRequestContext);
    // The flags make the reply come from the server rather than the cache and keep it from being
    // stored there.
    HINTERNET h = HttpOpenRequestA(p.m_hConnect, p.m_sVerb, p.m_sFile, nullptr, nullptr, p.m_AcceptTypes,
                                   INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE,
                                   reinterpret_cast<DWORD_PTR>(p.m_pRequestContext));
    if (h) {
      p.m_hHttpRequest = h;
      // Set before Advance, because the next step's Start may set a later state that this line
      // would otherwise overwrite.
      p.m_nState = QHP_OPENING;
      m_pMachine->Advance();
    } else if (InternetGetLastError() == DWORD(ERROR_IO_PENDING)) {
      p.m_nState = QHP_OPENING;
    } else {
      Fail();
    }
  }
  void Update() override {
    CQorHTTPPost& p = *m_pPost;
    p.LogStep("CommStateOpenRequest::Update");
    DWORD_PTR result = 0;
    if (!ReadCompletion(p.m_pRequestContext, true, &result)) return;
    if (result) {
      p.m_hHttpRequest = reinterpret_cast<HINTERNET>(result);
      m_pMachine->Advance();
    } else {
      Fail();
    }
  }

 private:
  // Only the connection needs closing, as no request handle was obtained.
  void Fail() {
    m_pPost->m_nState = QHP_OPEN_REQUEST_FAILED;
    CloseHandleAndClear(m_pPost->m_hConnect);
  }
};

// Sends the header and announces the body's length; the body itself follows in the next step.
class CQorHTTPPost::CommStateSendRequest : public CommState {
 public:
  using CommState::CommState;
  void Start() override;
  void Update() override;
};
// Writes the whole body with one call, or passes straight on when there is none.
class CQorHTTPPost::CommStateWriteFile : public CommState {
 public:
  using CommState::CommState;
  void Start() override;
  void Update() override;
};
// Closes the sending half, after which the reply can be read.
class CQorHTTPPost::CommStateEndRequest : public CommState {
 public:
  using CommState::CommState;
  void Start() override;
  void Update() override;
};
// Checks the HTTP status, then reads the reply piece by piece over repeated Updates until it ends
// or the buffer is full.
class CQorHTTPPost::CommStateReadFile : public CommState {
 public:
  using CommState::CommState;
  void Start() override;
  void Update() override;

 private:
  // True while an issued read awaits its completion; false means the next Update issues a new
  // read.
  bool m_bReadPending = false;
};

namespace {

// Polls the request context for the step's REQUEST_COMPLETE: advances on
// success, else sets nFailState and closes the connection.
void PollRequestStep(CQorHTTPPost::CommStateMachine* pMachine, InternetCallbackContext* c, int* pState, int nFailState,
                     void (*cleanup)(void*), void* pPost) {
  // Until the completion has been recorded the state stays as it is, so the owner keeps calling
  // Update.
  DWORD_PTR result = 0;
  if (!ReadCompletion(c, false, &result)) return;
  if (result) {
    pMachine->Advance();
  } else {
    *pState = nFailState;
    cleanup(pPost);
  }
}

}  // namespace

void CQorHTTPPost::CommStateSendRequest::Start() {
  CQorHTTPPost& p = *m_pPost;
  p.LogStep("CommStateSendRequest::Start");
  // The structure is a member, not a local, because a pending call can outlast this method.
  std::memset(&p.m_SendBuffers, 0, sizeof p.m_SendBuffers);
  p.m_SendBuffers.dwStructSize = sizeof p.m_SendBuffers;
  p.m_SendBuffers.lpcszHeader = p.m_sHeader;
  p.m_SendBuffers.dwHeadersLength = DWORD(std::strlen(p.m_sHeader));
  // The total is given here because no body data goes along with this call; InternetWriteFile
  // supplies it afterwards.
  p.m_SendBuffers.dwBufferTotal = DWORD(p.m_nBodyLength);
  ClearContext(p.m_pRequestContext);
  p.m_bSendResult = HttpSendRequestExA(p.m_hHttpRequest, &p.m_SendBuffers, nullptr, 0,
                                       reinterpret_cast<DWORD_PTR>(p.m_pRequestContext)) != FALSE;
  if (p.m_bSendResult) {
    m_pMachine->Advance();
  } else if (InternetGetLastError() == DWORD(ERROR_IO_PENDING)) {
    p.m_nState = QHP_SENDING;
  } else {
    p.m_nState = QHP_SEND_FAILED;
    p.SessionCleanup();
  }
}

void CQorHTTPPost::CommStateSendRequest::Update() {
  m_pPost->LogStep("CommStateSendRequest::Update");
  PollRequestStep(
      m_pMachine, m_pPost->m_pRequestContext, &m_pPost->m_nState, QHP_SEND_FAILED,
      [](void* p) { static_cast<CQorHTTPPost*>(p)->SessionCleanup(); }, m_pPost);
}

void CQorHTTPPost::CommStateWriteFile::Start() {
  CQorHTTPPost& p = *m_pPost;
  p.LogStep("CommStateWriteFile::Start");
  p.m_dwBytesWritten = 0;
  // The body is the caller's own memory and is not copied, so it must stay valid until the post
  // has ended.
  if (p.m_pBody && p.m_nBodyLength > 0) {
    ClearContext(p.m_pRequestContext);
    if (!InternetWriteFile(p.m_hHttpRequest, p.m_pBody, DWORD(p.m_nBodyLength), &p.m_dwBytesWritten)) {
      if (InternetGetLastError() == DWORD(ERROR_IO_PENDING)) {
        p.m_nState = QHP_SENDING;
      } else {
        p.m_nState = QHP_WRITE_FAILED;
        p.SessionCleanup();
      }
      // Both a pending write and a failed one stop here; only a write completed at once goes on to
      // Advance.
      return;
    }
  }
  m_pMachine->Advance();
}

void CQorHTTPPost::CommStateWriteFile::Update() {
  m_pPost->LogStep("CommStateWriteFile::Update");
  PollRequestStep(
      m_pMachine, m_pPost->m_pRequestContext, &m_pPost->m_nState, QHP_WRITE_FAILED,
      [](void* p) { static_cast<CQorHTTPPost*>(p)->SessionCleanup(); }, m_pPost);
}

// HttpEndRequest completes what HttpSendRequestEx began, so it runs once the body is written. A
// pending call leaves QHP_ENDING for Update to resolve.
void CQorHTTPPost::CommStateEndRequest::Start() {
  CQorHTTPPost& p = *m_pPost;
  p.LogStep("CommStateEndRequest::Start");
  ClearContext(p.m_pRequestContext);
  p.m_bEndResult = HttpEndRequestA(p.m_hHttpRequest, nullptr, HSR_INITIATE,
                                   reinterpret_cast<DWORD_PTR>(p.m_pRequestContext)) != FALSE;
  if (p.m_bEndResult) {
    m_pMachine->Advance();
  } else if (InternetGetLastError() == DWORD(ERROR_IO_PENDING)) {
    p.m_nState = QHP_ENDING;
  } else {
    p.m_nState = QHP_END_FAILED;
    p.SessionCleanup();
  }
}

void CQorHTTPPost::CommStateEndRequest::Update() {
  m_pPost->LogStep("CommStateEndRequest::Update");
  PollRequestStep(
      m_pMachine, m_pPost->m_pRequestContext, &m_pPost->m_nState, QHP_END_FAILED,
      [](void* p) { static_cast<CQorHTTPPost*>(p)->SessionCleanup(); }, m_pPost);
}

void CQorHTTPPost::CommStateReadFile::Start() {
  CQorHTTPPost& p = *m_pPost;
  p.LogStep("CommStateReadFile::Start");
  p.m_nBytesRead = 0;
  m_bReadPending = false;
  // A reply with an error status is no reply, whatever its body says.
  DWORD status = 0, size = sizeof status;
  // Codes 200 to 299 pass, so a 404 ends the post here. If the query itself fails, reading goes
  // ahead.
  if (HttpQueryInfoA(p.m_hHttpRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
      (status < 200 || status > 299)) {
    p.Log("CQorHTTPPost::CommStateReadFile::Start : HTTP status %u m_sUrl=%s m_sFile=%s\n", (unsigned)status, p.m_sUrl,
          p.m_sFile);
    p.m_nState = QHP_HTTP_STATUS_FAILED;
    p.SessionCleanup();
    return;
  }
  // No read is issued yet; the first one comes with the next Update.
  p.m_nState = QHP_READING;
}

void CQorHTTPPost::CommStateReadFile::Update() {
  CQorHTTPPost& p = *m_pPost;
  p.LogStep("CommStateReadFile::Update");
  // One byte is reserved for the terminator: with a buffer of 1000 and 300 bytes read, 699 remain.
  // A buffer of 1 leaves no room and ends with an empty reply.
  DWORD room = p.m_dwResponseSize - 1 - DWORD(p.m_nBytesRead);
  if (m_bReadPending) {
    DWORD_PTR result = 0;
    if (!ReadCompletion(p.m_pRequestContext, false, &result)) return;
    // A successful completion falls through to the same counting as a read that finished at once.
    m_bReadPending = false;
    if (!result) {
      p.m_nState = QHP_END_FAILED;
      p.SessionCleanup();
      return;
    }
  } else {
    ClearContext(p.m_pRequestContext);
    // Kept in the post because a pending read delivers its length here after this method has
    // returned.
    std::memset(&p.m_ReadBuffers, 0, sizeof p.m_ReadBuffers);
    p.m_ReadBuffers.dwStructSize = sizeof p.m_ReadBuffers;
    p.m_ReadBuffers.lpvBuffer = p.m_pResponse + p.m_nBytesRead;
    p.m_ReadBuffers.dwBufferLength = room;
    if (!InternetReadFileExA(p.m_hHttpRequest, &p.m_ReadBuffers, 0, reinterpret_cast<DWORD_PTR>(p.m_pRequestContext))) {
      if (InternetGetLastError() == DWORD(ERROR_IO_PENDING)) {
        m_bReadPending = true;
      } else {
        p.m_nState = QHP_READ_FAILED;
        p.SessionCleanup();
      }
      return;
    }
  }
  // Never trust a count beyond what was offered.
  DWORD got = p.m_ReadBuffers.dwBufferLength < room ? p.m_ReadBuffers.dwBufferLength : room;
  p.m_nBytesRead += int(got);
  // Reading ends with an empty read or a full buffer. With a buffer of 1000, pieces of 300 and 699
  // reach 999 and stop; a longer reply is cut there and still counts as completed.
  if (got != 0 && DWORD(p.m_nBytesRead) < p.m_dwResponseSize - 1) return;
  p.SessionCleanup();
  p.m_nState = QHP_COMPLETED;
  // Callers run the steps under m_Lock, which GetState also takes, so QHP_COMPLETED is seen only
  // once the terminator is in place.
  p.m_pResponse[p.m_nBytesRead] = 0;
}

// ---- Step list ----

void CQorHTTPPost::CommStateMachine::Init(CQorHTTPPost* pPost) {
  Term();
  m_pPost = pPost;
  // The array order is the order of the post; Advance simply walks through it.
  m_pStates[0] = new CommStateInternetOpen(this, pPost);
  m_pStates[1] = new CommStateInternetConnect(this, pPost);
  m_pStates[2] = new CommStateOpenRequest(this, pPost);
  m_pStates[3] = new CommStateSendRequest(this, pPost);
  m_pStates[4] = new CommStateWriteFile(this, pPost);
  m_pStates[5] = new CommStateEndRequest(this, pPost);
  m_pStates[6] = new CommStateReadFile(this, pPost);
  // Minus 1 means no step has started, so the first Update starts step 0.
  m_nIndex = -1;
}

// Also works on an empty list, which lets Init call it first.
void CQorHTTPPost::CommStateMachine::Term() {
  for (auto*& s : m_pStates) {
    delete s;
    s = nullptr;
  }
  m_pPost = nullptr;
  m_nIndex = -1;
}

void CQorHTTPPost::CommStateMachine::Advance() {
  if (m_nIndex >= 0 && m_nIndex < kCount) m_pStates[m_nIndex]->End();
  // Raised before Start, because Start may call Advance again and must then move on from the new
  // step.
  ++m_nIndex;
  if (m_nIndex < kCount) m_pStates[m_nIndex]->Start();
}

void CQorHTTPPost::CommStateMachine::Update() {
  // Nothing happens before Init or after Term.
  if (!m_pPost || !m_pStates[0]) return;
  if (m_nIndex < 0) {
    Advance();
    return;
  }
  if (m_nIndex < kCount) m_pStates[m_nIndex]->Update();
}

// ---- The post ----

CQorHTTPPost::~CQorHTTPPost() {
  if (m_bInitialized) Term();
}

void CQorHTTPPost::Log(const char* sFormat, ...) {
  if (!m_pLog) return;
  va_list args;
  va_start(args, sFormat);
  m_pLog->VPrintf(sFormat, args);
  va_end(args);
}

void CQorHTTPPost::LogStep(const char* sStep) {
  Log("CQorHTTPPost::%s m_pQorHTTPPost=%p time=%lld\n", sStep, static_cast<void*>(this), NowMs());
}

// Takes the handle by reference and nulls it, so a second cleanup of the same handle does nothing.
void CQorHTTPPost::CloseHandleAndClear(HINTERNET& h) {
  if (h) InternetCloseHandle(h);
  h = nullptr;
}

// Counts whole seconds and needs more than the limit: a start at 100 with a limit of 30 times out
// from 131 on.
bool CQorHTTPPost::IsTimedOut() const { return static_cast<int64_t>(GetUtcSeconds()) > m_nStartTime + m_nTimeOut; }

// Copies its texts, so the caller's may go away afterwards. A failure frees what was made and
// leaves the object uninitialised, so Init can be tried again.
int CQorHTTPPost::Init(const char* sUrl, const char* sFile, int nMode, int nTimeOut, const char* sVerb) {
  if (m_bInitialized) return QHP_ALREADY_INITIALIZED;
  if (!sUrl || !*sUrl || !sFile || !*sFile || nMode < 1 || nMode > 3 || nTimeOut <= 0) return QHP_BAD_ARGUMENTS;
  Log("CQorHTTPPost::Init sUrl=%s sFile=%s nMode=%i nTimeOut=%i\n", sUrl, sFile, nMode, nTimeOut);
  m_sUrl = CopyText(sUrl);
  m_sFile = CopyText(sFile);
  m_sVerb = CopyText(sVerb ? sVerb : "POST");
  m_sHeader = CopyText(kFormHeader);
  m_sAcceptAll = CopyText("*/*");
  // All copies are checked together; FreeSession deletes those that were made, and null entries do
  // no harm.
  if (!m_sUrl || !m_sFile || !m_sVerb || !m_sHeader || !m_sAcceptAll) {
    FreeSession();
    return QHP_NO_MEMORY;
  }
  m_AcceptTypes[0] = m_sAcceptAll;
  m_AcceptTypes[1] = nullptr;
  InitCallbackContextPool();
  m_pConnectContext = AcquireCallbackContext();
  // The second context is asked for only if the first was granted, so one null check covers both
  // failures.
  m_pRequestContext = m_pConnectContext ? AcquireCallbackContext() : nullptr;
  if (!m_pRequestContext) {
    ReleaseCallbackContext(m_pConnectContext);
    m_pConnectContext = nullptr;
    FreeSession();
    return QHP_NO_CONTEXT;
  }
  m_pConnectContext->Attach(this, 1);
  m_pRequestContext->Attach(this, 2);
  m_nMode = nMode;
  m_bStopRequested = false;
  m_bThreadFinished = false;
  m_bLockActive = false;
  m_nTimeOut = nTimeOut;
  m_nStartTime = static_cast<int64_t>(GetUtcSeconds());
  ++g_nLivePosts;
  m_nState = QHP_INITIALIZED;
  m_Steps.Init(this);
  m_bInitialized = true;
  return QHP_INITIALIZED;
}

// Keeps pointers to the data and the reply buffer, so both must stay valid until the post ends or
// is terminated. Mode 1 returns the final state; modes 2 and 3 return while the post is still
// under way.
int CQorHTTPPost::Post(const void* pData, int nLen, char* sResponse, DWORD dwResponseSize) {
  std::unique_lock<std::recursive_mutex> lk(m_Lock);
  if (!m_bInitialized) return QHP_NOT_INITIALIZED;
  if ((m_nMode == 3 && m_Thread.joinable() && !m_bThreadFinished) || QorHTTPPostIsWaiting(m_nState) ||
      m_nState == QHP_POST_STARTED)
    return QHP_BUSY;
  // The reply is always terminated, so it needs room for at least the terminator.
  if (!sResponse || dwResponseSize < 1 || nLen < 0 || (nLen > 0 && !pData)) return QHP_BAD_ARGUMENTS;
  Log("CQorHTTPPost::Post m_sUrl=%s m_sFile=%s m_nMode=%i m_nTimeOut=%lld sData=%p sResponse=%p dwResponseSize=%u\n",
      m_sUrl, m_sFile, m_nMode, static_cast<long long>(m_nTimeOut), pData, static_cast<void*>(sResponse),
      dwResponseSize);
  // The lock is given up because StopThread waits for a thread that needs it to finish; joining
  // while holding it would deadlock.
  lk.unlock();
  StopThread();  // a finished mode-3 thread is joined before the next
  lk.lock();
  m_Steps.Restart();
  m_pBody = static_cast<const char*>(pData);
  m_nBodyLength = nLen;
  m_pResponse = sResponse;
  m_dwResponseSize = dwResponseSize;
  m_pResponse[0] = 0;
  m_nBytesRead = 0;
  // Handles left from an earlier post are closed here, and the first step closes the old session.
  CloseHandleAndClear(m_hHttpRequest);
  CloseHandleAndClear(m_hConnect);
  m_nState = QHP_POST_STARTED;
  m_nStartTime = static_cast<int64_t>(GetUtcSeconds());
  switch (m_nMode) {
    case 1:
      while (QorHTTPPostIsWaiting(m_nState) || m_nState == QHP_POST_STARTED) {
        m_Steps.Update();
        // Released during the pause so that other threads can ask for the state between steps.
        lk.unlock();
        SleepMs(20);
        lk.lock();
      }
      break;
    case 2: break;
    case 3:
      m_bStopRequested = false;
      m_bThreadFinished = false;
      m_bLockActive = true;
      qwin::PrepareInternet(m_sUrl ? m_sUrl : "");
      try {
        // The thread first waits for m_Lock, held here until Post returns, so a successful start
        // reports QHP_POST_STARTED.
        m_Thread = std::thread([this] { ThreadProc(); });
      } catch (...) {
        m_bLockActive = false;
        m_nState = QHP_NO_THREAD;
      }
      break;
    default: m_nState = QHP_UNKNOWN_MODE; break;
  }
  return m_nState;
}

int CQorHTTPPost::PostString(const char* sData, char* sResponse, DWORD dwResponseSize) {
  // Null text sends an empty body.
  return Post(sData, sData ? int(std::strlen(sData)) : 0, sResponse, dwResponseSize);
}

// Moves the post only in mode 2; in the other modes it just reports the state. The time limit is
// checked before each step.
int CQorHTTPPost::Update() {
  std::lock_guard<std::recursive_mutex> lk(m_Lock);
  if (!m_bInitialized) return QHP_NOT_INITIALIZED;
  if (m_nMode == 2) {
    if (QorHTTPPostIsWaiting(m_nState) || m_nState == QHP_POST_STARTED) {
      if (IsTimedOut()) {
        SessionCleanup();
        m_nState = QHP_TIMED_OUT;
      } else {
        m_Steps.Update();
      }
    }
  }
  return m_nState;
}

int CQorHTTPPost::GetState() {
  std::lock_guard<std::recursive_mutex> lk(m_Lock);
  if (!m_bInitialized) return QHP_NOT_INITIALIZED;
  return m_nState;
}

// Drives the steps in mode 3 with m_Lock held, giving it up for the 50 ms pauses so that GetState
// and StopThread get their turn. It ends on a stop request, on the time limit or when the state is
// no longer a waiting one.
void CQorHTTPPost::ThreadProc() {
  std::unique_lock<std::recursive_mutex> lk(m_Lock);
  for (;;) {
    if (m_bStopRequested) break;
    if (IsTimedOut()) {
      SessionCleanup();
      m_nState = QHP_TIMED_OUT;
      break;
    }
    if (!QorHTTPPostIsWaiting(m_nState) && m_nState != QHP_POST_STARTED) break;
    m_Steps.Update();
    lk.unlock();
    SleepMs(50);
    lk.lock();
  }
  // Set under the lock as the last act; Post uses it to tell a finished thread, which it may join,
  // from a busy one.
  m_bThreadFinished = true;
  m_bLockActive = false;
}

// Returns at once if no thread was started or it was already joined. The caller must not hold
// m_Lock, which the thread needs to finish.
void CQorHTTPPost::StopThread() {
  {
    std::lock_guard<std::recursive_mutex> lk(m_Lock);
    if (!m_Thread.joinable()) return;
    m_bStopRequested = true;
  }
  // The thread sees the request within one of its 50 ms rounds; no call it
  // makes blocks on the network, so waiting for it is bounded.
  m_Thread.join();
  m_bLockActive = false;
}

// Closes the request before the connection it belongs to and leaves the session handle open.
void CQorHTTPPost::SessionCleanup() {
  Log("CQorHTTPPost::SessionCleanup  this=%p time=%lld\n", static_cast<void*>(this), NowMs());
  CloseHandleAndClear(m_hHttpRequest);
  CloseHandleAndClear(m_hConnect);
}

// The order matters: the thread stops first so that no step is running, then the contexts are
// detached so that events raised by closing handles find no owner, and only then are the handles
// closed. m_nState is left unchanged.
void CQorHTTPPost::DoCancel() {
  Log("CQorHTTPPost::DoCancel this=%p m_nState=%i start\n", static_cast<void*>(this), m_nState);
  StopThread();
  std::lock_guard<std::recursive_mutex> lk(m_Lock);
  if (m_pConnectContext) m_pConnectContext->Detach();
  if (m_pRequestContext) m_pRequestContext->Detach();
  Log("CQorHTTPPost::DoCancel this=%p m_nState=%i middle\n", static_cast<void*>(this), m_nState);
  if (QorHTTPPostIsWaiting(m_nState)) {
    // The range tests rely on the numeric order of the state codes: a request handle is closed
    // from QHP_SENDING on, a connection already from QHP_OPENING.
    if (m_nState >= QHP_SENDING && m_nState <= QHP_READING) {
      Log("CQorHTTPPost::DoCancel this=%p m_nState=%i m_hHttpRequest=%p\n", static_cast<void*>(this), m_nState,
          static_cast<void*>(m_hHttpRequest));
      CloseHandleAndClear(m_hHttpRequest);
    }
    if (m_nState >= QHP_OPENING && m_nState <= QHP_READING) {
      Log("CQorHTTPPost::DoCancel this=%p m_nState=%i m_hConnect=%p\n", static_cast<void*>(this), m_nState,
          static_cast<void*>(m_hConnect));
      CloseHandleAndClear(m_hConnect);
    }
  }
  Log("CQorHTTPPost::DoCancel this=%p m_nState=%i end\n", static_cast<void*>(this), m_nState);
}

void CQorHTTPPost::FreeSession() {
  // Closing the session closes whatever is still open under it.
  CloseHandleAndClear(m_hHttpRequest);
  CloseHandleAndClear(m_hConnect);
  CloseHandleAndClear(m_hInternet);
  for (char** p : {&m_sUrl, &m_sFile, &m_sVerb, &m_sHeader, &m_sAcceptAll}) {
    delete[] * p;
    *p = nullptr;
  }
  m_AcceptTypes[0] = nullptr;
}

void CQorHTTPPost::Term() {
  if (!m_bInitialized) return;
  Log("CQorHTTPPost::Term this=%p start\n", static_cast<void*>(this));
  // Called before m_Lock is taken, because it joins the thread.
  DoCancel();
  Log("CQorHTTPPost::Term this=%p middle 1\n", static_cast<void*>(this));
  std::lock_guard<std::recursive_mutex> lk(m_Lock);
  FreeSession();
  Log("CQorHTTPPost::Term this=%p middle 2\n", static_cast<void*>(this));
  // The steps can go only now that the thread, which might have been running one, has ended.
  m_Steps.Term();
  --g_nLivePosts;
  Log("CQorHTTPPost::Term this=%p middle 3\n", static_cast<void*>(this));
  // Given back after the handles are closed, so the slots are not handed to another post while
  // this one's handles are open.
  ReleaseCallbackContext(m_pConnectContext);
  ReleaseCallbackContext(m_pRequestContext);
  m_pConnectContext = m_pRequestContext = nullptr;
  m_bInitialized = false;
  m_nState = 0;
  // The body and the reply buffer belong to the caller, so they are forgotten, not freed.
  m_pBody = nullptr;
  m_pResponse = nullptr;
  Log("CQorHTTPPost::Term this=%p end\n", static_cast<void*>(this));
}
