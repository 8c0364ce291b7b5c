// Form posts to the game's web services without blocking the window thread.
// A caller hands over one request and polls its state; a worker thread of
// this object starts the attempts (each one polled CQorHTTPPost), checks and
// copies the replies and sets the states. The worker never calls game code.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "online/QorHTTPPost.h"
#include "online/ServerNames.h"

class CQorLogSink;

// Request flags.
enum : uint32_t {
  QSP_FIXED_HOST = 0x01,   // the host is the name itself, else the base of a rotating set
  QSP_RAW_BODY = 0x02,     // sent as given, else enciphered
  QSP_PLAIN_REPLY = 0x04,  // the reply must begin "retval=ok" or "ok"
  QSP_NO_CHECK = 0x08,     // with QSP_PLAIN_REPLY: copied without a check
  QSP_SIMPBIN = 0x10,      // simpbin in place of qorenc1
};

// Request states.
enum : int {
  QSP_STATE_FREE = 0,
  QSP_STATE_RUNNING = 1,
  QSP_STATE_DONE = 2,
  QSP_STATE_CANCELLED = 3,
  QSP_STATE_CHECK_FAILED = 4,
  QSP_STATE_NO_REPLY_SLOW = 5,
  QSP_STATE_NO_REPLY_FAST = 6,
};

struct ServerPostRequest {
  std::string path;
  std::vector<char> body;
  int bodyLength = 0;
  char* reply = nullptr;
  int replySize = 0;
  int timeOut = 0;
  int attempts = 0;
  int interval = 0;
  uint32_t flags = 0;
  bool heldByCaller = false;
  bool cancelRequested = false;
  bool checkFailed = false;
  CServerNameProvider* provider = nullptr;
  int state = QSP_STATE_FREE;
  int64_t startTime = 0;
  int64_t nextAttemptTime = 0;
  int64_t deadline = 0;
  int attemptsStarted = 0;
  std::string currentHost;
  std::string previousHost;
  bool hasCurrentHost = false;
  bool hasPreviousHost = false;
  std::vector<std::unique_ptr<CQorHTTPPost>> attemptPosts;
  std::vector<std::vector<char>> attemptReplies;
  int replyLength = 0;
};
typedef ServerPostRequest* HSERVERPOST;

class CQorServerPost {
 public:
  CQorServerPost() = default;
  ~CQorServerPost();
  CQorServerPost(const CQorServerPost&) = delete;
  CQorServerPost& operator=(const CQorServerPost&) = delete;

  void SetLog(CQorLogSink* pLog) { m_pLog = pLog; }
  // Starts the worker thread.
  bool Init();
  // Without the thread: the owner runs each worker step (DoUpdateThread).
  bool InitDriven();
  // The clock of the requests' deadlines and intervals in seconds; null is UTC.
  void SetClock(std::function<int64_t()> clock) { m_Clock = std::move(clock); }
  void Term();
  bool IsInitialized() const { return m_bInitialized; }

  // Time-out and interval in seconds. The reply buffer stays the caller's and
  // must live until the request has ended or been released.
  bool Post(const char* sURLSuffix, const char* sFileName, const void* sData, int nLen, uint32_t flags, char* reply,
            int replySize, HSERVERPOST* outPost, int nTimeOut, int nAttempts, int nInterval);
  // nLen = the text's length plus its terminator.
  bool PostString(const char* sURLSuffix, const char* sFileName, const char* sData, uint32_t flags, char* reply,
                  int replySize, HSERVERPOST* outPost, int nTimeOut, int nAttempts, int nInterval);
  int GetPostState(HSERVERPOST post);
  bool CancelPost(HSERVERPOST post);
  bool ReleasePost(HSERVERPOST post);

  // One worker step (the thread's, or the owner's after InitDriven).
  void DoUpdateThread();
  int GetActiveCount();
  int GetFreeCount();

 private:
  ServerPostRequest* CreatePost(const char* sURLSuffix, const char* sFileName, const void* sData, int nLen,
                                uint32_t flags, char* reply, int replySize, int nTimeOut, int nAttempts, int nInterval);
  CServerNameProvider* FindProvider(const char* sHost, bool bFixed);
  bool IsActive(HSERVERPOST post) const;
  void ThreadProc();
  void CheckAttempts(ServerPostRequest& r, bool bStopping);
  void StartAttempt(ServerPostRequest& r, int64_t now);
  bool AcceptReply(ServerPostRequest& r, CQorHTTPPost& a);
  void EndAttempts(ServerPostRequest& r);
  void FreeRequest(ServerPostRequest* r);
  void Log(const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
  int64_t Now() const;

  bool m_bInitialized = false;
  std::function<int64_t()> m_Clock;
  std::recursive_mutex m_Lock;
  std::condition_variable_any m_Wake;
  std::thread m_Thread;
  std::vector<std::unique_ptr<CServerNameEntry>> m_ProviderEntries;
  std::vector<ServerPostRequest*> m_Active;
  std::vector<ServerPostRequest*> m_Free;
  bool m_bStopRequested = false;
  bool m_bWorkerFinished = false;
  CQorLogSink* m_pLog = nullptr;
};
