/*
 * Gathers indexed form fields into one request text, posts it as a score submission or posts a
 * separate range query, and reads the answers back by field name and index. Init must succeed
 * first. SubmitScores and GetScores only start a post; the caller repeats Poll until it stops
 * answering LBC_RUNNING, and at most one post is held at a time. Submissions and queries answer
 * into separate buffers, and the GetReply methods read the query's. SaveToProfile and
 * LoadFromProfile reuse the request text and the query buffer for an enciphered copy in a settings
 * file.
 */
#include "online/LeaderBoardClient.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "online/FormValues.h"
#include "online/OnlineText.h"
#include "platform/core/profile.h"
#include "zuv32/libs/Cipher/QorEnc1.h"

namespace {

constexpr int kTimeOut = 90;
constexpr int kAttempts = 3;
constexpr int kInterval = 10;

// Null takes the default while an empty text stays empty, and anything past 255 characters is cut.
std::string Setting(const char* s, const char* sDefault) {
  const char* v = s ? s : sDefault;
  return std::string(v, strnlen(v, CLeaderBoardClient::kMaxSetting));
}

}  // namespace

bool CLeaderBoardClient::Init(CQorServerPost* pServerPost, const char* sHost, const char* sServletPath,
                              const char* sGameId, const char* sVersion, const char* sLanguage, const char* sRegion,
                              uint32_t nFlags, const char* sPartnerId, const char* sChannelId) {
  if (!pServerPost || !sHost || !sServletPath || !sGameId || !sVersion) return false;
  // Term cancels a pending post through the old server post, so it has to run before m_pServerPost
  // is replaced.
  if (m_bInitialized) Term();
  m_pServerPost = pServerPost;
  m_sHost = Setting(sHost, "");
  m_sServletPath = Setting(sServletPath, "");
  m_sGameId = Setting(sGameId, "");
  m_sVersion = Setting(sVersion, "");
  m_sLanguage = Setting(sLanguage, "english");
  m_sRegion = Setting(sRegion, "northamerica");
  m_sPartnerId = Setting(sPartnerId, "");
  m_sChannelId = Setting(sChannelId, "");
  m_nFlags = nFlags;
  m_hPendingPost = nullptr;
  m_bPendingIsGet = false;
  m_nRankIndex = m_nDailyRankIndex = 0;
  m_pRankOut = m_pDailyRankOut = nullptr;
  m_sRequest.clear();
  m_bInitialized = true;
  return true;
}

void CLeaderBoardClient::Term() {
  if (m_hPendingPost) Cancel();
  m_bInitialized = false;
}

// Cuts silently at kMaxRequest: with 262140 characters held, only 3 more fit. The sizes are
// compared first because the unsigned subtraction would wrap.
void CLeaderBoardClient::Append(const std::string& s) {
  size_t room = size_t(kMaxRequest) > m_sRequest.size() ? size_t(kMaxRequest) - m_sRequest.size() : 0;
  m_sRequest.append(s, 0, room);
}

// Appends nothing unless the whole field is valid and escaped. Name score, index 2 and escaped
// value 150 add score[2]=150&, whose closing & lets the next field or the settings line follow
// directly.
bool CLeaderBoardClient::AddField(int nIndex, const char* sName, const char* sValue) {
  if (!m_bInitialized || !sName || !*sName || !sValue || nIndex == 0) return false;
  // Looking one character past the limit tells a name of 256, which passes, from a longer one
  // without measuring the rest.
  size_t nName = strnlen(sName, kMaxFieldName + 1);
  size_t nValue = strnlen(sValue, kMaxFieldValue + 1);
  if (nName > size_t(kMaxFieldName) || nValue > size_t(kMaxFieldValue)) return false;
  std::vector<char> escaped(nValue * 4 + 1);
  if (!EscapeFormValue(sValue, escaped.data(), int(escaped.size()))) return false;
  char index[16];
  std::snprintf(index, sizeof index, "%i", nIndex);
  Append(std::string(sName, nName) + "[" + index + "]=" + escaped.data() + "&");
  return true;
}

bool CLeaderBoardClient::AddFieldInt(int nIndex, const char* sName, int nValue) {
  char v[16];
  std::snprintf(v, sizeof v, "%i", nValue);
  return AddField(nIndex, sName, v);
}

bool CLeaderBoardClient::AddFieldInt64(int nIndex, const char* sName, int64_t nValue) {
  char v[32];
  std::snprintf(v, sizeof v, "%" PRId64, nValue);
  return AddField(nIndex, sName, v);
}

bool CLeaderBoardClient::AddFieldBool(int nIndex, const char* sName, bool bValue) {
  return AddField(nIndex, sName, bValue ? "true" : "false");
}

// Each id brings its own leading &, so the suffix can follow a line that ends without one; an
// empty id leaves no key behind.
std::string CLeaderBoardClient::IdSuffix() const {
  std::string s;
  if (!m_sPartnerId.empty()) s += "&partnerid=" + m_sPartnerId;
  if (!m_sChannelId.empty()) s += "&channelid=" + m_sChannelId;
  return s;
}

// kPlainProtocol wins when both flags are set.
uint32_t CLeaderBoardClient::ServerPostFlags() const {
  if (m_nFlags & kPlainProtocol) return QSP_RAW_BODY | QSP_PLAIN_REPLY;
  if (m_nFlags & kSimpbin) return QSP_SIMPBIN;
  return 0;
}

// Keeps both rank pointers until Poll writes through them, so they must stay valid while the post
// is pending.
int CLeaderBoardClient::SubmitScores(const char* sBoard, int nRankIndex, int* pRankOut, int nDailyRankIndex,
                                     int* pDailyRankOut) {
  if (!m_bInitialized) return LBC_NOT_INITIALIZED;
  if (m_hPendingPost) return LBC_PENDING;
  if (!sBoard || !*sBoard) return LBC_BAD_BOARD;
  if (m_sRequest.empty()) return LBC_EMPTY;
  m_nRankIndex = nRankIndex;
  m_pRankOut = pRankOut;
  m_nDailyRankIndex = nDailyRankIndex;
  m_pDailyRankOut = pDailyRankOut;
  char line[2048];
  std::snprintf(line, sizeof line, "action=%s&game=%s&board=%s&version=%s&region=%s&language=%s", "addscores",
                m_sGameId.c_str(), sBoard, m_sVersion.c_str(), m_sRegion.c_str(), m_sLanguage.c_str());
  Append(line + IdSuffix());
  if (m_PutReply.empty()) m_PutReply.assign(kReplySize, 0);
  m_PutReply[0] = 0;
  HSERVERPOST h = nullptr;
  if (!m_pServerPost->Post(m_sHost.c_str(), m_sServletPath.c_str(), m_sRequest.c_str(), int(m_sRequest.size()),
                           ServerPostFlags(), m_PutReply.data(), kReplySize, &h, kTimeOut, kAttempts, kInterval)) {
    m_hPendingPost = nullptr;
    return LBC_REFUSED;
  }
  m_hPendingPost = h;
  m_bPendingIsGet = false;
  return LBC_RUNNING;
}

int CLeaderBoardClient::GetScores(const char* sBoard, int nFirst, int nLast) {
  if (!m_bInitialized) return LBC_NOT_INITIALIZED;
  // Arguments are checked before a pending request is given up, so a bad call leaves that request
  // running.
  if (!sBoard || !*sBoard || nFirst == 0 || nLast < nFirst) return LBC_BAD_BOARD;
  // A request still pending is given up rather than left held.
  if (m_hPendingPost) Cancel();
  // With both indexes 0, ReadRank does nothing when Poll ends this request.
  m_nRankIndex = m_nDailyRankIndex = 0;
  m_pRankOut = m_pDailyRankOut = nullptr;
  // LoadFromProfile shrinks this buffer to its text, while the post is told it has kReplySize
  // bytes, so it must be grown back.
  if (m_GetReply.size() < size_t(kReplySize)) m_GetReply.assign(kReplySize, 0);
  m_GetReply[0] = 0;
  char body[1024];
  std::snprintf(body, sizeof body, "action=getscores&board=%s&game=%s&version=%s&region=%s&language=%s&start=%i&end=%i",
                sBoard, m_sGameId.c_str(), m_sVersion.c_str(), m_sRegion.c_str(), m_sLanguage.c_str(), nFirst, nLast);
  std::string text = body + IdSuffix();
  HSERVERPOST h = nullptr;
  if (!m_pServerPost->PostString(m_sHost.c_str(), m_sServletPath.c_str(), text.c_str(), ServerPostFlags(),
                                 m_GetReply.data(), kReplySize, &h, kTimeOut, kAttempts, kInterval)) {
    m_hPendingPost = nullptr;
    return LBC_REFUSED;
  }
  m_hPendingPost = h;
  m_bPendingIsGet = true;
  return LBC_RUNNING;
}

// Index 3 looks for rank[3], a negative index for plain rank; a missing key leaves *pOut as it
// was.
void CLeaderBoardClient::ReadRank(const char* sReply, int nIndex, const char* sKey, int* pOut) {
  if (nIndex == 0 || !pOut) return;
  char key[64];
  if (nIndex < 0)
    std::snprintf(key, sizeof key, "%s", sKey);
  else
    std::snprintf(key, sizeof key, "%s[%i]", sKey, nIndex);
  char value[256];
  if (GetFormValue(sReply, key, value, sizeof value)) *pOut = int(std::strtol(value, nullptr, 10));
}

int CLeaderBoardClient::Poll() {
  if (!m_bInitialized) return LBC_NOT_INITIALIZED;
  if (!m_hPendingPost) return LBC_NOTHING_PENDING;
  int st = m_pServerPost->GetPostState(m_hPendingPost);
  if (st == QSP_STATE_RUNNING) return LBC_RUNNING;
  if (st == QSP_STATE_DONE) {
    const char* reply = m_bPendingIsGet ? m_GetReply.data() : m_PutReply.data();
    ReadRank(reply, m_nRankIndex, "rank", m_pRankOut);
    ReadRank(reply, m_nDailyRankIndex, "dailyrank", m_pDailyRankOut);
  }
  m_pServerPost->ReleasePost(m_hPendingPost);
  m_hPendingPost = nullptr;
  if (st == QSP_STATE_DONE) {
    // Fields are dropped on success only, after a query as well as after a submission.
    m_sRequest.clear();
    return LBC_DONE;
  }
  // Passed on unconverted, so these state numbers have to agree with the LBC codes callers compare
  // against.
  if (st == QSP_STATE_CANCELLED || st == QSP_STATE_NO_REPLY_SLOW || st == QSP_STATE_NO_REPLY_FAST) return st;
  return LBC_CHECK_FAILED;
}

int CLeaderBoardClient::Cancel() {
  if (!m_bInitialized) return LBC_NOT_INITIALIZED;
  if (!m_hPendingPost) return LBC_NOTHING_PENDING;
  m_pServerPost->CancelPost(m_hPendingPost);
  m_pServerPost->ReleasePost(m_hPendingPost);
  m_hPendingPost = nullptr;
  return LBC_CANCELLED;
}

bool CLeaderBoardClient::GetReplyString(int nIndex, const char* sName, char* pOut, int nSize) {
  if (!m_bInitialized || nIndex <= 0 || !sName || !*sName || !pOut || nSize <= 0) return false;
  if (m_GetReply.empty()) {
    pOut[0] = 0;
    return false;
  }
  // A 256-character name needs 256 + 2 brackets + up to 10 digits + terminator = 269 bytes.
  char key[300];
  std::snprintf(key, sizeof key, "%s[%i]", sName, nIndex);
  return GetFormValue(m_GetReply.data(), key, pOut, nSize);
}

int CLeaderBoardClient::GetReplyInt(int nIndex, const char* sName, int nDefault) {
  char v[64];
  return GetReplyString(nIndex, sName, v, sizeof v) ? int(std::strtol(v, nullptr, 10)) : nDefault;
}

int64_t CLeaderBoardClient::GetReplyInt64(int nIndex, const char* sName, int64_t nDefault) {
  char v[64];
  return GetReplyString(nIndex, sName, v, sizeof v) ? int64_t(std::strtoll(v, nullptr, 10)) : nDefault;
}

// bDefault covers a failed lookup; a value that is present but is not "true", in whatever case,
// reads as false.
bool CLeaderBoardClient::GetReplyBool(int nIndex, const char* sName, bool bDefault) {
  char v[64];
  return GetReplyString(nIndex, sName, v, sizeof v) ? QorEqualNoCase(v, "true") : bDefault;
}

bool CLeaderBoardClient::SaveToProfile(const char* sBoard, const char* sIniPath, const char* sSection) {
  if (!m_bInitialized || !sBoard || !sIniPath || !sSection) return false;
  char line[2048];
  std::snprintf(line, sizeof line, "game=%s&board=%s&version=%s&region=%s&language=%s", m_sGameId.c_str(), sBoard,
                m_sVersion.c_str(), m_sRegion.c_str(), m_sLanguage.c_str());
  // The settings line joins m_sRequest itself and stays there until the request is cleared. It
  // carries no action key, unlike a submission.
  Append(line + IdSuffix());
  // Room for the enciphered text (twice the request and its header), at most the store's size.
  const size_t nRoom = std::min<size_t>(kStoreSize, 2 * m_sRequest.size() + 128);
  std::vector<char> store(nRoom, 0);
  if (!QorEnc1BuildRequest(m_sRequest.c_str(), store.data(), int(nRoom), 0)) return false;
  return WritePrivateProfileString(sSection, sBoard, store.data(), sIniPath) != FALSE;
}

bool CLeaderBoardClient::LoadFromProfile(const char* sKey, const char* sIniPath, const char* sSection) {
  if (!m_bInitialized || !sKey || !sIniPath || !sSection) return false;
  // A stored table is read into a small buffer first and into the store's
  // full size only when it did not fit.
  std::vector<char> store(kFirstStoreRead, 0);
  DWORD n = GetPrivateProfileString(sSection, sKey, "", store.data(), DWORD(store.size()), sIniPath);
  // A result of size minus 1 is how the call reports a cut value: 65535 from the 65536-byte buffer
  // leads to the larger read.
  if (n + 1 >= store.size()) {
    store.assign(kStoreSize, 0);
    n = GetPrivateProfileString(sSection, sKey, "", store.data(), kStoreSize, sIniPath);
  }
  // Reset before the outcomes are sorted: nothing stored and undecipherable both return false but
  // differ in this flag.
  m_bStoredValueUnreadable = false;
  if (n == 0 || !store[0]) {
    // Nothing stored: no reply, and no room made for one.
    if (!m_GetReply.empty()) m_GetReply[0] = 0;
    return false;
  }
  // Deciphered into a reply's full room, then only the text is kept: a
  // stored table stays loaded for the whole run.
  std::vector<char> reply(kReplySize, 0);
  if (!QorEnc1DecryptReply(store.data(), reply.data(), int(reply.size()), 0)) {
    if (!m_GetReply.empty()) m_GetReply[0] = 0;
    m_bStoredValueUnreadable = true;
    return false;
  }
  // The + 1 keeps the terminator, which the GetReply methods rely on.
  m_GetReply.assign(reply.data(), reply.data() + std::strlen(reply.data()) + 1);
  m_GetReply.shrink_to_fit();
  return true;
}
