// One HTTP POST of a form body to one host and path, cut into seven steps
// that each issue one asynchronous internet call and then poll for its
// completion. Completions arrive on the internet layer's thread through
// QorHTTPPostInternetCallback, which only records them in a callback context.
// Modes: 1 runs to the end inside Post, 2 is driven by the caller's Update,
// 3 runs on a thread of its own.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/inet/wininet.h"

class CQorLogSink;
class CQorHTTPPost;

// State codes: the high 16 bits give the class (1 waiting, 2 error, 3 ready).
enum : int {
  QHP_COMPLETED = 1,
  QHP_CONNECTING = 0x10001,
  QHP_OPENING = 0x10002,
  QHP_SENDING = 0x10003,
  QHP_ENDING = 0x10004,
  QHP_READING = 0x10005,
  QHP_UNKNOWN_MODE = 0x20001,
  QHP_BAD_ARGUMENTS = 0x20002,
  QHP_NO_MEMORY = 0x20003,
  QHP_OPEN_FAILED = 0x20005,
  QHP_CALLBACK_FAILED = 0x20006,
  QHP_SEND_FAILED = 0x20007,
  QHP_END_FAILED = 0x20008,
  QHP_NOT_INITIALIZED = 0x20009,
  QHP_OPEN_REQUEST_FAILED = 0x2000a,
  QHP_NO_CONNECTION = 0x2000b,
  QHP_BUSY = 0x2000c,
  QHP_NO_THREAD = 0x2000d,
  QHP_ALREADY_INITIALIZED = 0x2000e,
  QHP_READ_FAILED = 0x2000f,
  QHP_TIMED_OUT = 0x20011,
  QHP_NO_CONTEXT = 0x20012,
  QHP_WRITE_FAILED = 0x20013,
  QHP_HTTP_STATUS_FAILED = 0x20014,  // the server answered with a status outside 200-299
  QHP_INITIALIZED = 0x30001,
  QHP_POST_STARTED = 0x30002,
};

inline bool QorHTTPPostIsWaiting(int nState) { return (nState & 0xFFFF0000) == 0x10000; }
inline bool QorHTTPPostIsError(int nState) { return (nState & 0xFFFF0000) == 0x20000; }

// Where the internet layer reports one pending handle's progress.
struct InternetCallbackContext {
  CQorHTTPPost* owner = nullptr;  // cleared when the post is cancelled
  int kind = 0;                   // 1 connect, 2 request
  DWORD lastStatus = 0;
  DWORD error = 0;
  DWORD_PTR result = 0;
  int countHandleCreated = 0;
  int countRequestCompleted = 0;
  int countReceivingResponse = 0;
  int countResponseReceived = 0;
  DWORD bytesReceived = 0;
  std::mutex lock;
  bool inUse = false;
  int index = 0;

  void Attach(CQorHTTPPost* pOwner, int nKind);
  void Detach();
  void ClearStatus();
};

constexpr int kCallbackContextPoolSize = 64;
void InitCallbackContextPool();
InternetCallbackContext* AcquireCallbackContext();
void ReleaseCallbackContext(InternetCallbackContext* pContext);
void TermCallbackContextPool();
// Posts initialised right now.
int GetLiveHTTPPostCount();

void QorHTTPPostInternetCallback(HINTERNET hInternet, DWORD_PTR dwContext, DWORD dwInternetStatus,
                                 void* lpvStatusInformation, DWORD dwStatusInformationLength);

class CQorHTTPPost {
 public:
  class CommStateMachine;

  // One step: Start issues its call, Update polls for the completion.
  class CommState {
   public:
    CommState(CommStateMachine* pMachine, CQorHTTPPost* pPost) : m_pMachine(pMachine), m_pPost(pPost) {}
    virtual ~CommState() = default;
    virtual void Start() = 0;
    virtual void Update() {}
    virtual void End() {}

   protected:
    CommStateMachine* m_pMachine;
    CQorHTTPPost* m_pPost;
  };
  class CommStateInternetOpen;
  class CommStateInternetConnect;
  class CommStateOpenRequest;
  class CommStateSendRequest;
  class CommStateWriteFile;
  class CommStateEndRequest;
  class CommStateReadFile;

  class CommStateMachine {
   public:
    static constexpr int kCount = 7;
    ~CommStateMachine() { Term(); }
    void Init(CQorHTTPPost* pPost);
    void Term();
    void Restart() { m_nIndex = -1; }
    void Advance();
    void Update();
    int GetIndex() const { return m_nIndex; }

   private:
    int m_nIndex = -1;
    CommState* m_pStates[kCount] = {};
    CQorHTTPPost* m_pPost = nullptr;
  };

  CQorHTTPPost() = default;
  ~CQorHTTPPost();
  CQorHTTPPost(const CQorHTTPPost&) = delete;
  CQorHTTPPost& operator=(const CQorHTTPPost&) = delete;

  void SetLog(CQorLogSink* pLog) { m_pLog = pLog; }
  CQorLogSink* GetLog() const { return m_pLog; }

  int Init(const char* sUrl, const char* sFile, int nMode, int nTimeOut, const char* sVerb = nullptr);
  // The body and the reply buffer stay the caller's and must live until the post has ended.
  int Post(const void* pData, int nLen, char* sResponse, DWORD dwResponseSize);
  int PostString(const char* sData, char* sResponse, DWORD dwResponseSize);
  int Update();
  int GetState();
  void Term();

  bool IsInitialized() const { return m_bInitialized; }
  const char* GetUrl() const { return m_sUrl; }
  int GetBytesRead() const { return m_nBytesRead; }
  char* GetResponse() const { return m_pResponse; }

 private:
  friend void QorHTTPPostInternetCallback(HINTERNET, DWORD_PTR, DWORD, void*, DWORD);

  void DoCancel();
  void SessionCleanup();
  void FreeSession();
  bool IsTimedOut() const;
  void StopThread();
  void ThreadProc();
  void Log(const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
  void LogStep(const char* sStep);
  static void CloseHandleAndClear(HINTERNET& h);

  bool m_bInitialized = false;
  int m_nMode = 0;
  CommStateMachine m_Steps;
  char* m_sUrl = nullptr;
  char* m_sFile = nullptr;
  char* m_sVerb = nullptr;
  char* m_sHeader = nullptr;
  const char* m_AcceptTypes[2] = {nullptr, nullptr};
  char* m_sAcceptAll = nullptr;
  int64_t m_nTimeOut = 0;
  HINTERNET m_hInternet = nullptr;
  INTERNET_STATUS_CALLBACK m_pPreviousCallback = nullptr;
  HINTERNET m_hConnect = nullptr;
  HINTERNET m_hHttpRequest = nullptr;
  bool m_bSendResult = false;
  bool m_bEndResult = false;
  int64_t m_nStartTime = 0;
  const char* m_pBody = nullptr;
  int m_nBodyLength = 0;
  char* m_pResponse = nullptr;
  DWORD m_dwResponseSize = 0;
  std::thread m_Thread;
  InternetCallbackContext* m_pConnectContext = nullptr;
  InternetCallbackContext* m_pRequestContext = nullptr;
  int m_nState = 0;
  bool m_bStopRequested = false;
  bool m_bThreadFinished = false;
  bool m_bLockActive = false;
  std::recursive_mutex m_Lock;
  CQorLogSink* m_pLog = nullptr;
  INTERNET_BUFFERSA m_SendBuffers = {};
  INTERNET_BUFFERSA m_ReadBuffers = {};
  DWORD m_dwBytesWritten = 0;
  int m_nBytesRead = 0;
};
