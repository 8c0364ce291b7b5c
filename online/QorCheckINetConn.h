// Asks, on a thread of its own, whether a connection to an address can be
// made; the window thread polls the answer. A check runs once per Init.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CQorLogSink;

class CQorCheckINetConn {
 public:
  enum { kNotStarted = 0, kRunning = 1, kConnected = 2, kNotConnected = 3 };

  CQorCheckINetConn() = default;
  ~CQorCheckINetConn() { Term(); }
  CQorCheckINetConn(const CQorCheckINetConn&) = delete;
  CQorCheckINetConn& operator=(const CQorCheckINetConn&) = delete;

  void SetLog(CQorLogSink* pLog) { m_pLog = pLog; }
  // nTimeOut (seconds) is kept for the owner; the check's own bound is the internet layer's.
  bool Init(const char* sUrl, int nTimeOut);
  // 1 while the check runs, then 2 (connected) or 3, fixed once read.
  int GetStatus();
  // A check still running is left to end on its own; its answer is dropped.
  void Term();
  // Check threads that have not ended yet, of every object (Term leaves them running).
  static int GetRunningChecks();
  int GetTimeOut() const { return m_nTimeOut; }
  int64_t GetStartTime() const { return m_nStartTime; }

 private:
  struct Shared;

  bool m_bInitialized = false;
  int64_t m_nStartTime = 0;
  int m_nTimeOut = 0;
  std::string m_sUrl;
  int m_nStatus = kNotStarted;
  std::shared_ptr<Shared> m_pShared;
  CQorLogSink* m_pLog = nullptr;
};
