/*
 * Runs one blocking connection check on a detached thread and lets the owner poll for its answer.
 * Init starts the thread, GetStatus copies the finished answer into m_nStatus, and Term drops only
 * the object's share of the state. The thread holds its own copies of the shared pointer and the
 * address, so it can outlive the object.
 */
#include "online/QorCheckINetConn.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/inet/wininet.h"
#include "zuv32/libs/Util/QorLog.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {
std::atomic<int> g_nRunningChecks{0};
}  // namespace

int CQorCheckINetConn::GetRunningChecks() { return g_nRunningChecks.load(); }

struct CQorCheckINetConn::Shared {
  std::mutex lock;
  bool threadFinished = false;
  bool result = false;
};

bool CQorCheckINetConn::Init(const char* sUrl, int nTimeOut) {
  if (m_bInitialized || !sUrl || !*sUrl || nTimeOut <= 0) return false;
  if (m_pLog) m_pLog->Printf("CQorCheckINetConn::Init sUrl=%s nTimeOut=%i\n", sUrl, nTimeOut);
  try {
    m_sUrl = sUrl;
    m_pShared = std::make_shared<Shared>();
  } catch (...) {
    return false;
  }
  m_nTimeOut = nTimeOut;
  m_nStartTime = static_cast<int64_t>(GetUtcSeconds());
  std::shared_ptr<Shared> shared = m_pShared;
  std::string url = m_sUrl;
  // Counted before the thread exists, so the thread's decrement cannot come first; a failed start
  // takes the count back.
  ++g_nRunningChecks;
  qwin::PrepareInternet(url);
  try {
    std::thread([shared, url] {
      bool ok = InternetCheckConnectionA(url.c_str(), FLAG_ICC_FORCE_CONNECTION, 0) != FALSE;
      {
        std::lock_guard<std::mutex> lk(shared->lock);
        // Both fields change under one lock, so a reader that sees threadFinished also sees the
        // matching result.
        shared->result = ok;
        shared->threadFinished = true;
      }
      --g_nRunningChecks;
    }).detach();
  } catch (...) {
    --g_nRunningChecks;
    m_sUrl.clear();
    m_pShared.reset();
    return false;
  }
  m_nStatus = kRunning;
  m_bInitialized = true;
  return true;
}

int CQorCheckINetConn::GetStatus() {
  if (!m_bInitialized) return kNotStarted;
  if (m_nStatus == kRunning) {
    std::lock_guard<std::mutex> lk(m_pShared->lock);
    if (m_pShared->threadFinished) m_nStatus = m_pShared->result ? kConnected : kNotConnected;
  }
  return m_nStatus;
}

void CQorCheckINetConn::Term() {
  if (!m_bInitialized) return;
  m_pShared.reset();  // the thread keeps its own reference until it ends
  m_sUrl.clear();
  m_nStatus = kNotStarted;
  m_bInitialized = false;
}
