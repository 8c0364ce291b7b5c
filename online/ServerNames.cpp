/*
 * Chooses the host name for each attempt of a server post. A fixed provider answers the one name
 * it was given; a rotating one picks from 36 names, 3 tries on each of 12 servers. GetName weighs
 * the names a request has already used against the last good and last failed name, which OnSuccess
 * and OnFailure record for later calls. That state is shared by the requests for a host and has no
 * lock here, so calls to one provider must not overlap.
 */
#include "online/ServerNames.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "online/OnlineText.h"
#include "zuv32/libs/Util/QorRand.h"

namespace {
bool SameText(const char* a, const char* b) { return QorEqualNoCase(a, b); }
}  // namespace

bool CFixedServerName::Init(const char* sName) {
  if (!sName || !*sName) return false;
  m_sHost = sName;
  m_bInitialized = true;
  return true;
}

void CFixedServerName::Term() {
  m_sHost.clear();
  m_bInitialized = false;
}

const char* CFixedServerName::GetName(const char*, const char*) { return m_bInitialized ? m_sHost.c_str() : nullptr; }

bool CRotatingServerName::Init(const char* sName) {
  if (!sName || !*sName) return false;
  m_sBase = sName;
  QorSrand(static_cast<unsigned int>(std::time(nullptr)));
  m_nServer = QorRand() % kServers + 1;
  m_sGood.clear();
  m_sFailed.clear();
  m_nGoodServer = m_nGoodTry = m_nFailedServer = m_nFailedTry = 0;
  m_bInitialized = true;
  return true;
}

void CRotatingServerName::Term() {
  m_sBase.clear();
  m_sName.clear();
  m_sGood.clear();
  m_sFailed.clear();
  m_bInitialized = false;
}

std::string CRotatingServerName::FormatName(int nTry, int nServer) const {
  if (nTry < 1 || nTry > kTries || nServer < 1 || nServer > kServers) return std::string();
  char buf[32];
  std::snprintf(buf, sizeof buf, "try%i.srv%i.", nTry, nServer);
  return buf + m_sBase;
}

void CRotatingServerName::ParseName(const char* sName, int* pTry, int* pServer) {
  int values[2] = {0, 0};
  int found = 0;
  for (const char* p = sName ? sName : ""; *p && found < 2;) {
    if (*p >= '0' && *p <= '9') {
      int v = 0;
      while (*p >= '0' && *p <= '9') {
        // Digits past the cap are skipped, so a long run ends at 999999 at most and cannot
        // overflow the int.
        if (v < 100000) v = v * 10 + (*p - '0');
        ++p;
      }
      values[found++] = v;
    } else {
      ++p;
    }
  }
  if (pTry) *pTry = values[0];
  if (pServer) *pServer = values[1];
}

void CRotatingServerName::NextServer() { m_nServer = m_nServer >= kServers ? 1 : m_nServer + 1; }

// The pointer leads into m_sName and lasts only until the next Make or Term, so a caller that
// keeps the name must copy it.
const char* CRotatingServerName::Make(int nTry, int nServer) {
  m_sName = FormatName(nTry, nServer);
  return m_sName.empty() ? nullptr : m_sName.c_str();
}

int CRotatingServerName::FreeTry(int nServer, int nExcludeA, int nExcludeB) const {
  // OnSuccess empties m_sFailed but leaves its numbers, so they count only while the text is set.
  int failed = (!m_sFailed.empty() && m_nFailedServer == nServer) ? m_nFailedTry : 0;
  for (int t = 1; t <= kTries; ++t)
    if (t != nExcludeA && t != nExcludeB && t != failed) return t;
  return 0;
}

const char* CRotatingServerName::GetName(const char* sLastTried, const char* sTriedBefore) {
  if (!m_bInitialized) return nullptr;
  if (!sLastTried && sTriedBefore) std::swap(sLastTried, sTriedBefore);
  bool bGood = !m_sGood.empty();
  if (!sLastTried) {
    if (bGood) return m_sGood.c_str();
    std::string name = FormatName(1, m_nServer);
    // Past the five characters of "try1." the texts compare by server and base: with try2.srv12
    // failed and server 12 current, the answer becomes try1.srv1.
    if (!m_sFailed.empty() && name.size() > 5 && m_sFailed.size() > 5 &&
        QorEqualNoCase(name.c_str() + 5, m_sFailed.c_str() + 5))
      NextServer();
    return Make(1, m_nServer);
  }
  if (!sTriedBefore) {
    if (bGood && !SameText(m_sGood.c_str(), sLastTried)) return m_sGood.c_str();
    int nTry = 0, nServer = 0;
    ParseName(sLastTried, &nTry, &nServer);
    if (nServer < 1 || nServer > kServers) nServer = m_nServer;
    int t = FreeTry(nServer, nTry, 0);
    if (t == 0) {
      if (nServer == m_nServer) NextServer();
      return Make(1, m_nServer);
    }
    return Make(t, nServer);
  }
  if (bGood && !SameText(m_sGood.c_str(), sLastTried) && !SameText(m_sGood.c_str(), sTriedBefore))
    return m_sGood.c_str();
  int nTryA = 0, nServerA = 0, nTryB = 0, nServerB = 0;
  ParseName(sLastTried, &nTryA, &nServerA);
  ParseName(sTriedBefore, &nTryB, &nServerB);
  // The older name decides the server, and the tries of both names are ruled out on it. After
  // try1.srv4 and try2.srv4 comes try3.srv4, or try 1 of another server if try3.srv4 is the failed
  // name.
  int nServer = (nServerB >= 1 && nServerB <= kServers) ? nServerB : m_nServer;
  int t = FreeTry(nServer, nTryA, nTryB);
  if (t == 0) {
    if (nServer == m_nServer) NextServer();
    return Make(1, m_nServer);
  }
  return Make(t, nServer);
}

void CRotatingServerName::OnSuccess(const char* sName) {
  if (!sName) return;
  m_sGood = sName;
  ParseName(sName, &m_nGoodTry, &m_nGoodServer);
  if (SameText(m_sFailed.c_str(), sName)) m_sFailed.clear();
}

void CRotatingServerName::OnFailure(const char* sName) {
  if (!sName) return;
  m_sFailed = sName;
  ParseName(sName, &m_nFailedTry, &m_nFailedServer);
  // Cleared last, because sName may point into m_sGood, whose text GetName hands out.
  if (SameText(m_sGood.c_str(), sName)) m_sGood.clear();
}
