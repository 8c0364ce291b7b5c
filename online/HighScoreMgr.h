// One table of finished casual games, sorted best first (shortest time, then
// fewest workers, then fewest materials), moved between memory, the settings
// file and the leaderboard service. The game keeps six local tables and
// twelve server tables (daily and all-time per casual town).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "online/LeaderBoardClient.h"

class CQorLogSink;

// What one entry holds and its row on the scores screen can show: a name of
// 31 characters, ids of 63, "9,999" workers, "9,999,999" materials (one digit
// more overflows either cell) and a time up to "99:59:59". Longer texts are
// cut; numbers outside are refused.
constexpr int kScoreNameChars = 31;
constexpr int kScoreIdChars = 63;
constexpr int kMaxScoreWorkers = 9999;
constexpr int kMaxScoreMaterials = 9999999;
constexpr int kMaxScoreTimeMs = 100 * 3600 * 1000 - 1;

class CHighScoreEntry {
 public:
  CHighScoreEntry() { Clear(); }
  virtual ~CHighScoreEntry() = default;
  CHighScoreEntry(const CHighScoreEntry&) = default;
  CHighScoreEntry& operator=(const CHighScoreEntry&) = default;

  virtual bool IsEqual(const CHighScoreEntry& other) const;
  // False for an empty name or a number outside what the row shows.
  bool Set(const char* sName, int nCompletionTime, int nWorkersEmployed, int nMaterialsUsed, const char* sGameGuid,
           const char* sInstallGuid, int64_t nProgStart, int64_t nGameStart, int64_t nGameEnd, bool bDemo,
           int nPostsDaily, int nPostsAlltime);
  bool CopyFrom(const CHighScoreEntry* pOther);
  void Clear();
  void Reset() { Clear(); }
  // True when this entry sorts before the other.
  bool ComesBefore(const CHighScoreEntry& other) const;

  int kind = 1;
  char gameguid[64];
  char installguid[64];
  int64_t progstart;
  int64_t gamestart;
  int64_t gameend;
  int demo;
  int successfulpostsdaily;
  int successfulpostsalltime;
  char name[32];
  int completiontime;
  int workersemployed;
  int materialsused;
};

class CHighScoreMgrBase {
 public:
  virtual ~CHighScoreMgrBase() = default;
  virtual bool AddEntryCopy(const CHighScoreEntry* pEntry) = 0;
  virtual bool BeginPutEntriesToServer() = 0;
  virtual bool BeginGetEntriesFromServer() = 0;
  virtual int PollServer() = 0;
  virtual int CancelServer() = 0;
};

// What the tables' clients are set up with, and the program counters they use.
struct LeaderBoardSettings {
  CQorServerPost* pServerPost = nullptr;
  std::string sHost;
  std::string sServletPath = "/QorLeaderBoard1Servlet/QorLeaderBoard1Servlet";
  std::string sGameId = "tsn";
  std::string sVersion = "v1.3";
  std::string sLanguage = "english";
  std::string sRegion = "northamerica";
  uint32_t nFlags = 0;
  std::string sPartnerId;
  std::string sChannelId;
  int* pNumRuns = nullptr;          // program runs
  int* pNumScoreSubmits = nullptr;  // entries submitted so far
  CQorLogSink* pLog = nullptr;
};
void SetLeaderBoardSettings(const LeaderBoardSettings& settings);
LeaderBoardSettings& GetLeaderBoardSettings();

class CHighScoreMgr : public CHighScoreMgrBase {
 public:
  static constexpr int kMaxEntries = 25;
  static constexpr int kKeptOnTop = 20;
  static constexpr int64_t kOneDay = 864000000000ll;  // in FILETIME units

  CHighScoreMgr() { Reset(); }
  ~CHighScoreMgr() override { Term(); }
  CHighScoreMgr(const CHighScoreMgr&) = delete;
  CHighScoreMgr& operator=(const CHighScoreMgr&) = delete;

  bool Init(const char* sBoard, int nFlag, int nMaxEntries);
  void Term();
  void Reset();

  bool AddEntry(const char* sName, int nCompletionTime, int nWorkersEmployed, int nMaterialsUsed, const char* sGameGuid,
                const char* sInstallGuid, int64_t nProgStart, int64_t nGameStart, int64_t nGameEnd, bool bDemo,
                int nPostsDaily, int nPostsAlltime);
  bool AddEntryCopy(const CHighScoreEntry* pEntry) override;
  void Clear();
  bool SwapEntries(int a, int b);
  void Sort();
  CHighScoreEntry* GetEntry(int i);
  CHighScoreEntry* GetFirstEntry();
  CHighScoreEntry* GetNextEntry();
  int GetCount() const { return m_nCount; }
  int GetCapacity() const { return m_nCapacity; }
  const char* GetBoard() const { return m_sBoard; }
  void MakeRoom();

  bool BeginPutEntriesToServer() override;
  bool BeginGetEntriesFromServer() override;
  // 0 idle, 1 busy, 2 done, 3 failed.
  int PollServer() override;
  int CancelServer() override;

  // The table's fields as one enciphered value of section "Scores".
  int Save(const char* sIniPath);
  int Load(const char* sIniPath);

  CLeaderBoardClient* GetDailyClient() { return m_pDailyClient.get(); }
  CLeaderBoardClient* GetAlltimeClient() { return m_pAlltimeClient.get(); }

 private:
  // Raises the post counters of the boards whose post the service confirmed.
  void EndPutEntriesToServer(bool bDailyPosted, bool bAlltimePosted);
  void EndGetEntriesFromServer();
  // Reads entries 1..capacity back from a client's reply text. An entry with
  // a field outside what an entry holds is dropped; with the stored
  // counters (a table of the settings file) it refuses the whole table:
  // false and nothing added.
  bool ReadEntries(CLeaderBoardClient& client, bool bWithCounters);
  // Adds one entry's fields for the service with index k.
  void AddPostFields(CLeaderBoardClient& client, const CHighScoreEntry& e, int k, int nSubmits);
  void Log(const char* sFormat, ...) __attribute__((format(printf, 2, 3)));

  std::unique_ptr<CLeaderBoardClient> m_pDailyClient;
  std::unique_ptr<CLeaderBoardClient> m_pAlltimeClient;
  bool m_bPutting = false;
  bool m_bGetting = false;
  char m_sBoard[66];
  int m_nCount = 0;
  int m_nCapacity = kMaxEntries;
  CHighScoreEntry m_Entries[kMaxEntries];
  int m_nIterator = 0;
  int m_nDailyResult = 0;  // the last answer of each client's poll during a put
  int m_nAlltimeResult = 0;
  bool m_bStoredValueUnreadable = false;  // the last Load found a value it could not read
  bool m_bFetchRefused = false;           // the last fetch's reply held a field out of range
};

// The player's latest finished game in its local table and its ranks as the service answered.
struct HighScoreRanks {
  CHighScoreEntry* pRankedEntry = nullptr;
  int nDailyRank = 0;
  int nAlltimeRank = 0;
  int nFourth = 0;
};
HighScoreRanks& GetHighScoreRanks();

// What the finished game contributes to its entry; the play screen provides it.
struct FinishedGameFacts {
  int nMode = 1;
  int nLevel = 0;  // the casual town, 1..6
  int nCompletionTime = 0;
  int nWorkersEmployed = 0;
  int nMaterialsUsed = 0;
  std::string sGameGuid;
  int64_t nGameStart = 0;
};
void SetFinishedGameSource(std::function<bool(FinishedGameFacts&)> source);
// The installation id and the program's start time.
void SetInstallationValues(std::function<std::string()> installGuid, std::function<int64_t()> programStart);

constexpr int kLocalScoreTables = 6;
int GetScoreTableIndex(int nMode, int nLevel);
CHighScoreMgr* GetLocalScoreTable(int nMode, int nLevel);
// The daily or all-time server table of a casual town (1..6).
CHighScoreMgr* GetServerScoreTable(int nLevel, bool bAlltime);
bool AddFinishedGameScore(const char* sName);

// Start-up and shut-down of the tables.
void InitServerScoreTables();
void TermServerScoreTables();
void LoadLocalScoreTables(const std::string& sIniPath);
void SaveLocalScoreTables(const std::string& sIniPath);
void TermLocalScoreTables();
void ClearLocalHighScores();
bool LocalScoreTablesLoaded();
