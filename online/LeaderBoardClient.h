// The leaderboard service's form protocol for one score table: indexed
// fields sent as "addscores", ranges asked for with "getscores", both through
// the shared server post, and the table's fields stored enciphered as one
// value of the settings file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "online/QorServerPost.h"

// Client status codes.
enum : int {
  LBC_RUNNING = 1,
  LBC_DONE = 2,
  LBC_CANCELLED = 3,
  LBC_CHECK_FAILED = 4,
  LBC_NO_REPLY_SLOW = 5,
  LBC_NO_REPLY_FAST = 6,
  LBC_NOT_INITIALIZED = 7,
  LBC_BAD_BOARD = 8,
  LBC_REFUSED = 11,
  LBC_PENDING = 12,
  LBC_EMPTY = 13,
  LBC_NOTHING_PENDING = 14,
};

class CLeaderBoardClient {
 public:
  static constexpr int kReplySize = 262144;
  static constexpr int kMaxRequest = 262143;
  static constexpr int kStoreSize = 786432;
  static constexpr size_t kFirstStoreRead = 65536;
  static constexpr int kMaxSetting = 255;
  static constexpr int kMaxFieldName = 256;
  static constexpr int kMaxFieldValue = 98304;
  // Client flags.
  static constexpr uint32_t kPlainProtocol = 0x1;
  static constexpr uint32_t kSimpbin = 0x2;

  CLeaderBoardClient() = default;
  ~CLeaderBoardClient() { Term(); }
  CLeaderBoardClient(const CLeaderBoardClient&) = delete;
  CLeaderBoardClient& operator=(const CLeaderBoardClient&) = delete;

  bool Init(CQorServerPost* pServerPost, const char* sHost, const char* sServletPath, const char* sGameId,
            const char* sVersion, const char* sLanguage, const char* sRegion, uint32_t nFlags, const char* sPartnerId,
            const char* sChannelId);
  void Term();
  bool IsInitialized() const { return m_bInitialized; }

  // "%s[%i]=%s&" with the value escaped.
  bool AddField(int nIndex, const char* sName, const char* sValue);
  bool AddFieldInt(int nIndex, const char* sName, int nValue);
  bool AddFieldInt64(int nIndex, const char* sName, int64_t nValue);
  bool AddFieldBool(int nIndex, const char* sName, bool bValue);
  void ClearRequest() { m_sRequest.clear(); }
  const std::string& GetRequest() const { return m_sRequest; }

  // rankIndex 0: no rank asked for; negative: the unindexed "rank" key.
  int SubmitScores(const char* sBoard, int nRankIndex, int* pRankOut, int nDailyRankIndex, int* pDailyRankOut);
  int GetScores(const char* sBoard, int nFirst, int nLast);
  // An ended request is released whatever its outcome, so the client is
  // idle again once Poll has answered anything but 1.
  int Poll();
  int Cancel();
  bool IsPending() const { return m_hPendingPost != nullptr; }

  bool GetReplyString(int nIndex, const char* sName, char* pOut, int nSize);
  int GetReplyInt(int nIndex, const char* sName, int nDefault);
  int64_t GetReplyInt64(int nIndex, const char* sName, int64_t nDefault);
  bool GetReplyBool(int nIndex, const char* sName, bool bDefault);
  const char* GetReplyText() const { return m_GetReply.empty() ? "" : m_GetReply.data(); }

  bool SaveToProfile(const char* sBoard, const char* sIniPath, const char* sSection);
  bool LoadFromProfile(const char* sKey, const char* sIniPath, const char* sSection);
  // The last LoadFromProfile found a stored value it could not decipher.
  bool WasStoredValueUnreadable() const { return m_bStoredValueUnreadable; }

 private:
  void Append(const std::string& s);
  std::string IdSuffix() const;
  uint32_t ServerPostFlags() const;
  static void ReadRank(const char* sReply, int nIndex, const char* sKey, int* pOut);

  int m_nRankIndex = 0;
  int m_nDailyRankIndex = 0;
  int* m_pRankOut = nullptr;
  int* m_pDailyRankOut = nullptr;
  std::vector<char> m_GetReply;  // made on first use
  bool m_bStoredValueUnreadable = false;
  std::string m_sRequest;
  std::vector<char> m_PutReply;
  std::string m_sHost;
  std::string m_sServletPath;
  std::string m_sGameId;
  std::string m_sVersion;
  std::string m_sLanguage = "english";
  std::string m_sRegion = "northamerica";
  std::string m_sChannelId;
  std::string m_sPartnerId;
  CQorServerPost* m_pServerPost = nullptr;
  HSERVERPOST m_hPendingPost = nullptr;
  bool m_bPendingIsGet = false;
  uint32_t m_nFlags = 0;
  bool m_bInitialized = false;
};
