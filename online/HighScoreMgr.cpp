/*
 * Keeps sorted tables of finished games and moves them between memory, the settings file and the
 * leaderboard service. AddFinishedGameScore puts a game into the local table of its town; a put
 * posts a table's entries to a daily and an all-time board, and a server table fetches one such
 * board back. Init has to succeed first, because it makes the clients that file and service
 * transfers both go through. After a transfer has begun, PollServer must be called until it stops
 * answering 1, since the transfer's results are taken over there. The settings, the ranks and the
 * game's tables are shared program-wide.
 */
#include "online/HighScoreMgr.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "online/OnlineText.h"
#include "zuv32/libs/Util/QorLog.h"
#include "zuv32/libs/Util/QorStrings.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {

// Entries under this name stay in the tables but are never posted.
constexpr const char* kReservedName = "Quorvane";
constexpr int kMaxPosts = 3;

// One field of a reply or a stored table: missing (the default applies),
// read, or there but outside what an entry holds.
enum class EField { Missing, Read, Bad };

// A decimal number, all of the text, within [nMin, nMax].
EField ReadNumber(CLeaderBoardClient& c, int i, const char* sKey, int64_t nMin, int64_t nMax, int64_t& nOut) {
  char v[64];
  if (!c.GetReplyString(i, sKey, v, sizeof v)) return EField::Missing;
  const char* p = v;
  bool bNegative = *p == '-';
  if (bNegative) ++p;
  if (!*p) return EField::Bad;
  int64_t n = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return EField::Bad;
    // Tested before the multiplication, so n cannot overflow: at 922337203685477580 a next digit
    // of 7 still passes and an 8 is refused.
    if (n > (INT64_MAX - (*p - '0')) / 10) return EField::Bad;
    n = n * 10 + (*p - '0');
  }
  if (bNegative) n = -n;
  if (n < nMin || n > nMax) return EField::Bad;
  nOut = n;
  return EField::Read;
}

// A text without control characters; one longer than the field is cut to
// it, as an entry's own texts are.
EField ReadText(CLeaderBoardClient& c, int i, const char* sKey, char* pOut, int nSize) {
  pOut[0] = 0;
  // A false answer that left text in the buffer still counts as read; only an empty buffer makes
  // the field missing.
  if (!c.GetReplyString(i, sKey, pOut, nSize) && !pOut[0]) return EField::Missing;
  // A text cut to the buffer ends at a whole letter.
  if (std::strlen(pOut) + 1 >= static_cast<size_t>(nSize)) pOut[QorUtf8WholeLength(pOut)] = 0;
  for (const char* p = pOut; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return EField::Bad;
  return EField::Read;
}

int g_nNoRuns = 0;
int g_nNoSubmits = 0;
int& NumRuns() {
  int* p = GetLeaderBoardSettings().pNumRuns;
  return p ? *p : g_nNoRuns;
}
int& NumScoreSubmits() {
  int* p = GetLeaderBoardSettings().pNumScoreSubmits;
  return p ? *p : g_nNoSubmits;
}

// In units of 100 ns, like gameend and kOneDay: 24 * 3600 * 10,000,000 = 864,000,000,000.
int64_t Now() { return static_cast<int64_t>(GetUtcFileTime()); }

bool IsReserved(const char* sName) { return QorEqualNoCase(sName, kReservedName); }

}  // namespace

// ---- Entry ----

bool CHighScoreEntry::IsEqual(const CHighScoreEntry& o) const {
  // Ids, start and end times and post counters are left out, so two games with the same name and
  // results are equal.
  return kind == o.kind && completiontime == o.completiontime && workersemployed == o.workersemployed &&
         materialsused == o.materialsused && std::strcmp(name, o.name) == 0;
}

bool CHighScoreEntry::Set(const char* sName, int nCompletionTime, int nWorkersEmployed, int nMaterialsUsed,
                          const char* sGameGuid, const char* sInstallGuid, int64_t nProgStart, int64_t nGameStart,
                          int64_t nGameEnd, bool bDemo, int nPostsDaily, int nPostsAlltime) {
  // All checks come before the first write, so a refused call leaves the entry as it was. The
  // limits themselves are accepted: 359,999,999 ms passes, 360,000,000 does not.
  if (!sName || !*sName || nCompletionTime < 0 || nCompletionTime > kMaxScoreTimeMs || nWorkersEmployed < 0 ||
      nWorkersEmployed > kMaxScoreWorkers || nMaterialsUsed < 0 || nMaterialsUsed > kMaxScoreMaterials)
    return false;
  QorCopyCutUtf8(name, sizeof name, sName);
  completiontime = nCompletionTime;
  workersemployed = nWorkersEmployed;
  materialsused = nMaterialsUsed;
  QorCopyCut(gameguid, sizeof gameguid, sGameGuid);
  QorCopyCut(installguid, sizeof installguid, sInstallGuid);
  progstart = nProgStart;
  gamestart = nGameStart;
  gameend = nGameEnd;
  demo = bDemo ? 1 : 0;
  successfulpostsdaily = nPostsDaily;
  successfulpostsalltime = nPostsAlltime;
  return true;
}

bool CHighScoreEntry::CopyFrom(const CHighScoreEntry* p) {
  if (!p) return false;
  // The assignment overwrites kind as well, so this entry's own value is kept aside and put back.
  int k = kind;
  *this = *p;
  kind = k;
  return true;
}

void CHighScoreEntry::Clear() {
  gameguid[0] = installguid[0] = name[0] = 0;
  progstart = gamestart = gameend = 0;
  // The same default ReadEntries uses when the field is missing.
  demo = 1;
  successfulpostsdaily = successfulpostsalltime = 0;
  completiontime = workersemployed = materialsused = 0;
}

// A strict order: two entries with equal numbers answer false both ways, so Sort has no reason to
// swap them. At 60000 ms each, 5 workers come before 6 whatever the materials.
bool CHighScoreEntry::ComesBefore(const CHighScoreEntry& o) const {
  if (completiontime != o.completiontime) return completiontime < o.completiontime;
  if (workersemployed != o.workersemployed) return workersemployed < o.workersemployed;
  return materialsused < o.materialsused;
}

// ---- Settings ----

LeaderBoardSettings& GetLeaderBoardSettings() {
  static LeaderBoardSettings s;
  return s;
}

// Init hands the texts and flags to a table's clients, so set them before it runs. The counters
// and the log are looked up at each use, and what they point to must outlive the tables' work.
void SetLeaderBoardSettings(const LeaderBoardSettings& settings) { GetLeaderBoardSettings() = settings; }

// ---- Manager ----

void CHighScoreMgr::Log(const char* sFormat, ...) {
  CQorLogSink* log = GetLeaderBoardSettings().pLog;
  if (!log) return;
  va_list args;
  va_start(args, sFormat);
  log->VPrintf(sFormat, args);
  va_end(args);
}

// The constructor relies on this for m_sBoard, which has no initial value of its own. Unlike Term,
// it also empties the board name and puts the capacity back to 25.
void CHighScoreMgr::Reset() {
  for (auto& e : m_Entries) e.Clear();
  m_nCapacity = kMaxEntries;
  m_nCount = 0;
  m_nIterator = 0;
  m_pDailyClient.reset();
  m_pAlltimeClient.reset();
  m_bPutting = m_bGetting = false;
  m_bStoredValueUnreadable = false;
  m_sBoard[0] = 0;
  m_nDailyResult = m_nAlltimeResult = 0;
}

// Term runs first, so a failed Init leaves an empty table without clients, and puts, fetches, Load
// and Save then decline. Both clients are built aside and taken over only when both are ready. The
// second argument has no effect.
bool CHighScoreMgr::Init(const char* sBoard, int, int nMaxEntries) {
  if (!sBoard) return false;
  Term();
  const LeaderBoardSettings& s = GetLeaderBoardSettings();
  std::unique_ptr<CLeaderBoardClient> clients[2];
  for (auto& c : clients) {
    c.reset(new (std::nothrow) CLeaderBoardClient);
    if (!c || !c->Init(s.pServerPost, s.sHost.c_str(), s.sServletPath.c_str(), s.sGameId.c_str(), s.sVersion.c_str(),
                       s.sLanguage.c_str(), s.sRegion.c_str(), s.nFlags, s.sPartnerId.c_str(), s.sChannelId.c_str()))
      return false;
  }
  m_pDailyClient = std::move(clients[0]);
  m_pAlltimeClient = std::move(clients[1]);
  m_nCount = 0;
  // Kept within the array: -3 becomes 0 and 40 becomes 25.
  m_nCapacity = nMaxEntries < kMaxEntries ? (nMaxEntries < 0 ? 0 : nMaxEntries) : kMaxEntries;
  QorCopyCut(m_sBoard, sizeof m_sBoard, sBoard);
  return true;
}

void CHighScoreMgr::Term() {
  for (auto& e : m_Entries) e.Clear();
  m_nCount = 0;
  m_pDailyClient.reset();
  m_pAlltimeClient.reset();
  m_bPutting = m_bGetting = false;
}

// Set fills the free slot behind the last entry and the count rises only when it succeeds, so a
// refused entry never becomes visible. The sort afterwards may move entries, so a pointer from
// GetEntry can then show a different game.
bool CHighScoreMgr::AddEntry(const char* sName, int nCompletionTime, int nWorkersEmployed, int nMaterialsUsed,
                             const char* sGameGuid, const char* sInstallGuid, int64_t nProgStart, int64_t nGameStart,
                             int64_t nGameEnd, bool bDemo, int nPostsDaily, int nPostsAlltime) {
  if (!sName || !*sName || m_nCount >= m_nCapacity) return false;
  if (!m_Entries[m_nCount].Set(sName, nCompletionTime, nWorkersEmployed, nMaterialsUsed, sGameGuid, sInstallGuid,
                               nProgStart, nGameStart, nGameEnd, bDemo, nPostsDaily, nPostsAlltime))
    return false;
  ++m_nCount;
  Sort();
  return true;
}

bool CHighScoreMgr::AddEntryCopy(const CHighScoreEntry* pEntry) {
  if (!pEntry || m_nCount >= m_nCapacity || pEntry->kind != 1) return false;
  m_Entries[m_nCount].CopyFrom(pEntry);
  ++m_nCount;
  Sort();
  return true;
}

void CHighScoreMgr::Clear() {
  for (int i = 0; i < m_nCapacity; ++i) m_Entries[i].Clear();
  m_nCount = 0;
}

bool CHighScoreMgr::SwapEntries(int a, int b) {
  // Equal indexes succeed at once; MakeRoom meets this when the entry to drop is already the last.
  if (a == b) return true;
  if (a < 0 || b < 0 || a >= m_nCount || b >= m_nCount) return false;
  CHighScoreEntry t = m_Entries[a];
  m_Entries[a] = m_Entries[b];
  m_Entries[b] = t;
  return true;
}

// Sorts in place by exchange, at most 300 comparisons for 25 entries. Equal entries may change
// places: with times 5, 5, 3 the first swaps with the third and lands behind its equal.
void CHighScoreMgr::Sort() {
  for (int i = 0; i + 1 < m_nCount; ++i)
    for (int j = i + 1; j < m_nCount; ++j)
      if (m_Entries[j].ComesBefore(m_Entries[i])) SwapEntries(i, j);
}

CHighScoreEntry* CHighScoreMgr::GetEntry(int i) { return (i >= 0 && i < m_nCount) ? &m_Entries[i] : nullptr; }

CHighScoreEntry* CHighScoreMgr::GetFirstEntry() {
  if (m_nCount == 0) return nullptr;
  m_nIterator = 0;
  return &m_Entries[0];
}

// The position belongs to the table, so only one walk can run at a time. Start it with
// GetFirstEntry, and do not sort or remove entries before it ends.
CHighScoreEntry* CHighScoreMgr::GetNextEntry() {
  ++m_nIterator;
  return m_nIterator < m_nCount ? &m_Entries[m_nIterator] : nullptr;
}

// Removes at most one entry, and only from behind the best 20. The candidate with the highest post
// count goes, measured as the sum of both counters divided by 6 in whole numbers: 3 + 2 gives 0
// and the entry stays, 3 + 3 gives 1 and it may go, 9 + 3 gives 2 and goes before it. When no
// candidate reaches 6 the table stays full, and AddEntry then refuses the new game.
void CHighScoreMgr::MakeRoom() {
  if (m_nCapacity < kKeptOnTop) return;
  int best = -1, bestValue = 0;
  for (int i = kKeptOnTop; i < m_nCount; ++i) {
    int v = (m_Entries[i].successfulpostsdaily + m_Entries[i].successfulpostsalltime) / 6;
    if (v > bestValue) {
      bestValue = v;
      best = i;
    }
  }
  if (best < 0) return;
  // Filling the gap with the last entry breaks the order until the next Sort, which a successful
  // AddEntry runs.
  SwapEntries(best, m_nCount - 1);
  m_Entries[m_nCount - 1].Clear();
  --m_nCount;
}

// The fields every posted entry starts with.
static void AddEntryFields(CLeaderBoardClient& c, const CHighScoreEntry& e, int k) {
  c.AddField(k, "name", e.name);
  c.AddFieldInt(k, "completiontime", e.completiontime);
  c.AddFieldInt(k, "workersemployed", e.workersemployed);
  c.AddFieldInt(k, "materialsused", e.materialsused);
  c.AddField(k, "gameguid", e.gameguid);
  c.AddField(k, "installguid", e.installguid);
  c.AddFieldInt64(k, "progstart", e.progstart);
  c.AddFieldInt64(k, "gamestart", e.gamestart);
  c.AddFieldInt64(k, "gameend", e.gameend);
  c.AddFieldBool(k, "demo", e.demo != 0);
}

void CHighScoreMgr::AddPostFields(CLeaderBoardClient& c, const CHighScoreEntry& e, int k, int nSubmits) {
  AddEntryFields(c, e, k);
  c.AddFieldInt(k, "numruns", NumRuns());
  c.AddFieldInt(k, "numscoresubmits", nSubmits);
}

// Starts up to two posts, one per board. The conditions that pick entries here must match those in
// EndPutEntriesToServer, which goes through the table again instead of remembering what was sent.
// With nothing to post it still answers true, but m_bPutting stays false and PollServer answers 0.
bool CHighScoreMgr::BeginPutEntriesToServer() {
  if (m_bPutting || m_bGetting || !m_pDailyClient || !m_pAlltimeClient) return false;
  Log("CHighScoreMgr::BeginPutEntriesToServer : m_sBoard = %s\n", m_sBoard);
  HighScoreRanks& ranks = GetHighScoreRanks();
  const CHighScoreEntry* ranked = ranks.pRankedEntry;
  m_pDailyClient->ClearRequest();
  const int64_t now = Now();
  // Numbers the posted entries across both boards without touching the stored counter. From 10,
  // two daily entries and one all-time entry carry 10, 11 and 12; if only the daily post is
  // confirmed, the counter ends at 12.
  int s = NumScoreSubmits();
  int k = 1, rankIndex = 0;
  for (int i = 0; i < m_nCount; ++i) {
    CHighScoreEntry& e = m_Entries[i];
    // The counter rises at each put once a day has passed since the game's end, with no stop at 3.
    // That lets MakeRoom reach its sum of 6 even for a game the daily board never took.
    if (now > e.gameend + kOneDay) {
      ++e.successfulpostsdaily;  // too old for the daily board
      continue;
    }
    if (e.successfulpostsdaily >= kMaxPosts || IsReserved(e.name)) continue;
    // Finds the player's latest game by its id, and only before its first confirmed post to this
    // board. Field indexes start at 1, so rankIndex stays 0 when that game is not among the posted
    // ones.
    if (ranked && e.successfulpostsdaily == 0 && std::strcmp(e.gameguid, ranked->gameguid) == 0) rankIndex = k;
    AddPostFields(*m_pDailyClient, e, k++, s++);
  }
  char board[128];
  // "casual_2" posts to "casual_2_daily" here and to "casual_2_alltime" below. m_sBoard has at
  // most 65 characters, so either suffix fits.
  std::snprintf(board, sizeof board, m_sBoard[0] ? "%s_daily" : "daily", m_sBoard);
  // A board that gets no post keeps this answer, which PollServer accepts as a success and
  // EndPutEntriesToServer does not count as a post.
  m_nDailyResult = m_nAlltimeResult = LBC_NOTHING_PENDING;
  if (k > 1) {
    if (m_pDailyClient->SubmitScores(board, rankIndex, &ranks.nDailyRank, 0, nullptr) != LBC_RUNNING) {
      m_bPutting = false;
      return false;
    }
    m_bPutting = true;
    m_nDailyResult = LBC_RUNNING;
  }
  m_pAlltimeClient->ClearRequest();
  int j = 1;
  rankIndex = 0;
  for (int i = 0; i < m_nCount; ++i) {
    const CHighScoreEntry& e = m_Entries[i];
    if (e.successfulpostsalltime >= kMaxPosts || e.completiontime <= 0 || IsReserved(e.name)) continue;
    if (ranked && e.successfulpostsalltime == 0 && std::strcmp(e.gameguid, ranked->gameguid) == 0) rankIndex = j;
    AddPostFields(*m_pAlltimeClient, e, j++, s++);
  }
  std::snprintf(board, sizeof board, m_sBoard[0] ? "%s_alltime" : "alltime", m_sBoard);
  if (j > 1) {
    if (m_pAlltimeClient->SubmitScores(board, rankIndex, &ranks.nAlltimeRank, 0, nullptr) != LBC_RUNNING) {
      // The daily post may already be running; it is stopped so that a put that answers false
      // leaves nothing under way.
      m_pDailyClient->Cancel();
      m_bPutting = false;
      return false;
    }
    m_bPutting = true;
    m_nAlltimeResult = LBC_RUNNING;
  }
  return true;
}

// Repeats the selection of BeginPutEntriesToServer for each confirmed board and raises the entry's
// counter and the program's submit counter together. After three confirmed posts an entry is no
// longer offered to that board.
void CHighScoreMgr::EndPutEntriesToServer(bool bDailyPosted, bool bAlltimePosted) {
  Log("CHighScoreMgr::EndPutEntriesToServer : m_sBoard = %s\n", m_sBoard);
  const int64_t now = Now();
  // Only a post the service confirmed counts: a failed one is offered again.
  for (int i = 0; i < m_nCount && bDailyPosted; ++i) {
    CHighScoreEntry& e = m_Entries[i];
    if (!IsReserved(e.name) && now <= e.gameend + kOneDay && e.successfulpostsdaily < kMaxPosts) {
      ++e.successfulpostsdaily;
      ++NumScoreSubmits();
    }
  }
  for (int i = 0; i < m_nCount && bAlltimePosted; ++i) {
    CHighScoreEntry& e = m_Entries[i];
    if (!IsReserved(e.name) && e.completiontime > 0 && e.successfulpostsalltime < kMaxPosts) {
      ++e.successfulpostsalltime;
      ++NumScoreSubmits();
    }
  }
  m_bPutting = false;
}

// Asks for the board under the table's own name, with no suffix added, and goes through the daily
// client even in an all-time table. A put needs that client too, so the two cannot run together.
bool CHighScoreMgr::BeginGetEntriesFromServer() {
  if (m_bGetting || m_bPutting || !m_pDailyClient) return false;
  Log("CHighScoreMgr::BeginGetEntriesFromServer : m_sBoard = %s\n", m_sBoard);
  if (m_pDailyClient->GetScores(m_sBoard, 1, 20) == LBC_RUNNING) {
    m_bGetting = true;
    return true;
  }
  Log("CHighScoreMgr::BeginGetEntriesFromServer : BeginGetFromServer failed!\n");
  return false;
}

// Works in two passes: all rows are read and checked first, and entries are added only afterwards.
// That is what lets a stored table be refused with nothing added.
bool CHighScoreMgr::ReadEntries(CLeaderBoardClient& c, bool bWithCounters) {
  struct Row {
    char name[kScoreNameChars + 1], gameguid[kScoreIdChars + 1], installguid[kScoreIdChars + 1];
    int64_t completion = 0, workers = 0, materials = 0, progstart = 0, gamestart = 0, gameend = 0;
    int64_t daily = 0, alltime = 0;
    bool demo = true;
    bool bad = false;
  };
  std::vector<Row> rows(size_t(m_nCapacity > 0 ? m_nCapacity : 0));
  bool bBad = false;
  for (int i = 1; i <= m_nCapacity; ++i) {
    Row& r = rows[size_t(i - 1)];
    auto check = [&](EField f) { r.bad = r.bad || f == EField::Bad; };
    // A name is read with all the 31 characters an entry holds.
    check(ReadText(c, i, "name", r.name, sizeof r.name));
    check(ReadText(c, i, "gameguid", r.gameguid, sizeof r.gameguid));
    check(ReadText(c, i, "installguid", r.installguid, sizeof r.installguid));
    // Negative times pass as readable here and are skipped further down, so one of them does not
    // refuse a whole stored table.
    check(ReadNumber(c, i, "completiontime", INT32_MIN, kMaxScoreTimeMs, r.completion));
    check(ReadNumber(c, i, "workersemployed", 0, kMaxScoreWorkers, r.workers));
    check(ReadNumber(c, i, "materialsused", 0, kMaxScoreMaterials, r.materials));
    check(ReadNumber(c, i, "progstart", 0, INT64_MAX, r.progstart));
    check(ReadNumber(c, i, "gamestart", 0, INT64_MAX, r.gamestart));
    check(ReadNumber(c, i, "gameend", 0, INT64_MAX, r.gameend));
    if (bWithCounters) {
      check(ReadNumber(c, i, "successfulpostsdaily", 0, INT32_MAX, r.daily));
      check(ReadNumber(c, i, "successfulpostsalltime", 0, INT32_MAX, r.alltime));
    }
    r.demo = c.GetReplyBool(i, "demo", true);
    bBad = bBad || r.bad;
  }
  // In a stored table one field outside what an entry holds refuses the
  // whole table (it stays on disk as it is); a reply of the service only
  // loses the entries that hold one.
  if (bBad && bWithCounters) {
    Log("CHighScoreMgr::ReadEntries : m_sBoard = %s : a field is out of range, table refused\n", m_sBoard);
    return false;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    if (r.bad) {
      Log("CHighScoreMgr::ReadEntries : m_sBoard = %s : entry %i has a field out of range, dropped\n", m_sBoard,
          int(i + 1));
      continue;
    }
    // A stored entry without a positive time is never written back, so it is not read either.
    if (r.completion < (bWithCounters ? 1 : 0)) continue;
    // An index without an entry reads as an empty name, which AddEntry refuses. Gaps and unused
    // indexes up to the capacity therefore need no check of their own.
    AddEntry(r.name, int(r.completion), int(r.workers), int(r.materials), r.gameguid, r.installguid, r.progstart,
             r.gamestart, r.gameend, r.demo, int(r.daily), int(r.alltime));
  }
  return true;
}

// The reply replaces the table's content, so the old entries go first; otherwise they would take
// up the room and mix with the new ones.
void CHighScoreMgr::EndGetEntriesFromServer() {
  Log("CHighScoreMgr::EndGetEntriesFromServer : m_sBoard = %s\n", m_sBoard);
  Clear();
  m_bFetchRefused = !ReadEntries(*m_pDailyClient, false);
  m_bGetting = false;
}

// Each client of a put is polled only while its last answer was LBC_RUNNING, so the board that
// ends first keeps its result while the other goes on. Counters are raised once both have ended: a
// daily success with an all-time failure still counts the daily post, but the call answers 3.
int CHighScoreMgr::PollServer() {
  if (m_bPutting) {
    if (m_nDailyResult == LBC_RUNNING) m_nDailyResult = m_pDailyClient->Poll();
    if (m_nAlltimeResult == LBC_RUNNING) m_nAlltimeResult = m_pAlltimeClient->Poll();
    if (m_nDailyResult == LBC_RUNNING || m_nAlltimeResult == LBC_RUNNING) return 1;
    EndPutEntriesToServer(m_nDailyResult == LBC_DONE, m_nAlltimeResult == LBC_DONE);
    auto ok = [](int r) { return r == LBC_DONE || r == LBC_NOTHING_PENDING; };
    return ok(m_nDailyResult) && ok(m_nAlltimeResult) ? 2 : 3;
  }
  if (m_bGetting) {
    int r = m_pDailyClient->Poll();
    if (r == LBC_RUNNING) return 1;
    EndGetEntriesFromServer();
    return !m_bFetchRefused && (r == LBC_DONE || r == LBC_NOTHING_PENDING) ? 2 : 3;
  }
  return 0;
}

// A cancelled put does not reach EndPutEntriesToServer, so no counter rises and the same entries
// can be offered again. For a put the answer is the all-time client's.
int CHighScoreMgr::CancelServer() {
  if (m_bPutting) {
    m_pDailyClient->Cancel();
    int r = m_pAlltimeClient->Cancel();
    m_bPutting = false;
    return r;
  }
  if (m_bGetting) {
    int r = m_pDailyClient->Cancel();
    m_bGetting = false;
    return r;
  }
  return 0;
}

// Borrows the daily client's request to build the stored text and empties it before and after, so
// fields of a post and of the file do not mix.
int CHighScoreMgr::Save(const char* sIniPath) {
  if (!m_pDailyClient || !sIniPath) return 0;
  // A stored table that could not be read stays as it is until there is
  // something of this run to keep in its place.
  if (m_bStoredValueUnreadable && m_nCount == 0) return 0;
  CLeaderBoardClient& c = *m_pDailyClient;
  c.ClearRequest();
  for (int i = 0; i < m_nCount; ++i) {
    const CHighScoreEntry& e = m_Entries[i];
    // Skipping leaves a gap in the indexes, as k follows i. ReadEntries copes with that because it
    // tries every index up to the capacity.
    if (e.completiontime <= 0) continue;
    int k = i + 1;
    AddEntryFields(c, e, k);
    c.AddFieldInt(k, "successfulpostsdaily", e.successfulpostsdaily);
    c.AddFieldInt(k, "successfulpostsalltime", e.successfulpostsalltime);
  }
  bool ok = c.SaveToProfile(m_sBoard[0] ? m_sBoard : "scores", sIniPath, "Scores");
  c.ClearRequest();
  return ok ? m_nCount : 0;
}

// Answers the number of entries read, and 0 both for an empty table and for a failure. Only
// m_bStoredValueUnreadable tells them apart, and Save uses it to avoid replacing an unreadable
// table with an empty one.
int CHighScoreMgr::Load(const char* sIniPath) {
  Clear();
  m_bStoredValueUnreadable = false;
  if (!m_pDailyClient || !sIniPath) return 0;
  if (!m_pDailyClient->LoadFromProfile(m_sBoard[0] ? m_sBoard : "scores", sIniPath, "Scores")) {
    m_bStoredValueUnreadable = m_pDailyClient->WasStoredValueUnreadable();
    if (m_bStoredValueUnreadable)
      Log("CHighScoreMgr::Load : m_sBoard = %s : stored table unreadable, kept\n", m_sBoard);
    return 0;
  }
  if (!ReadEntries(*m_pDailyClient, true)) {
    m_bStoredValueUnreadable = true;  // kept on disk as it is
    return 0;
  }
  return m_nCount;
}

// ---- The game's tables ----

namespace {

CHighScoreMgr g_LocalTables[kLocalScoreTables];
CHighScoreMgr g_ServerTables[kLocalScoreTables][2];
bool g_bLocalLoaded = false;
std::function<bool(FinishedGameFacts&)> g_FinishedGameSource;
std::function<std::string()> g_InstallGuid;
std::function<int64_t()> g_ProgramStart;

}  // namespace

// Shared by all tables. The posts are given the addresses of its rank fields, which stay valid
// because the object lives until the program ends.
HighScoreRanks& GetHighScoreRanks() {
  static HighScoreRanks r;
  return r;
}

void SetFinishedGameSource(std::function<bool(FinishedGameFacts&)> source) { g_FinishedGameSource = std::move(source); }

void SetInstallationValues(std::function<std::string()> installGuid, std::function<int64_t()> programStart) {
  g_InstallGuid = std::move(installGuid);
  g_ProgramStart = std::move(programStart);
}

// The mode plays no part. Level 1 gives 0, and level 0 gives -1, which GetLocalScoreTable turns
// into null.
int GetScoreTableIndex(int, int nLevel) { return nLevel - 1; }

CHighScoreMgr* GetLocalScoreTable(int nMode, int nLevel) {
  int i = GetScoreTableIndex(nMode, nLevel);
  return (i >= 0 && i < kLocalScoreTables) ? &g_LocalTables[i] : nullptr;
}

CHighScoreMgr* GetServerScoreTable(int nLevel, bool bAlltime) {
  int i = nLevel - 1;
  return (i >= 0 && i < kLocalScoreTables) ? &g_ServerTables[i][bAlltime ? 1 : 0] : nullptr;
}

// Needs a source set by SetFinishedGameSource and a level from 1 to 6. The installation values are
// optional: without them the id is empty and the start time 0. The game's end is the moment of
// this call, and the day on the daily board runs from it.
bool AddFinishedGameScore(const char* sName) {
  if (!sName || !*sName || !g_FinishedGameSource) return false;
  FinishedGameFacts f;
  if (!g_FinishedGameSource(f)) return false;
  CHighScoreMgr* table = GetLocalScoreTable(f.nMode, f.nLevel);
  if (!table) return false;
  if (table->GetCount() >= table->GetCapacity()) table->MakeRoom();
  std::string install = g_InstallGuid ? g_InstallGuid() : std::string();
  int64_t progStart = g_ProgramStart ? g_ProgramStart() : 0;
  table->AddEntry(sName, f.nCompletionTime, f.nWorkersEmployed, f.nMaterialsUsed, f.sGameGuid.c_str(), install.c_str(),
                  progStart, f.nGameStart, Now(), false, 0, 0);
  // The new entry has to be searched for by its game id, since AddEntry's sort decides its slot.
  // pRankedEntry points at a slot, not at a game, so it is set anew after each added game and
  // stays null when no entry has the id.
  HighScoreRanks& r = GetHighScoreRanks();
  r.pRankedEntry = nullptr;
  for (CHighScoreEntry* e = table->GetFirstEntry(); e; e = table->GetNextEntry())
    if (std::strcmp(e->gameguid, f.sGameGuid.c_str()) == 0) {
      r.pRankedEntry = e;
      break;
    }
  r.nDailyRank = r.nAlltimeRank = r.nFourth = 0;
  return true;
}

// The names match what a local table posts to: "casual_3" posts to "casual_3_daily", which is the
// board of g_ServerTables[2][0].
void InitServerScoreTables() {
  for (int i = 0; i < kLocalScoreTables; ++i)
    for (int k = 0; k < 2; ++k) {
      char board[32];
      std::snprintf(board, sizeof board, "casual_%i_%s", i + 1, k ? "alltime" : "daily");
      g_ServerTables[i][k].Init(board, 0, 20);
    }
}

void TermServerScoreTables() {
  for (auto& row : g_ServerTables)
    for (auto& t : row) t.Term();
}

// The leaderboard settings must be in place, as Init reads them. The loaded flag is set even if
// one table fails: without clients its Save writes nothing, while the other tables can still be
// saved.
void LoadLocalScoreTables(const std::string& sIniPath) {
  for (int i = 0; i < kLocalScoreTables; ++i) {
    char board[24];
    std::snprintf(board, sizeof board, "casual_%i", i + 1);
    if (g_LocalTables[i].Init(board, 0, CHighScoreMgr::kMaxEntries)) g_LocalTables[i].Load(sIniPath.c_str());
  }
  g_bLocalLoaded = true;
}

void SaveLocalScoreTables(const std::string& sIniPath) {
  if (!g_bLocalLoaded) return;  // never write tables that were not read
  for (auto& t : g_LocalTables) t.Save(sIniPath.c_str());
}

// pRankedEntry is let go before the slots are emptied, or the next put would compare against a
// cleared entry. Dropping the loaded flag keeps a later save from writing the emptied tables.
void TermLocalScoreTables() {
  HighScoreRanks& r = GetHighScoreRanks();
  for (auto& t : g_LocalTables) {
    for (int i = 0; i < t.GetCount(); ++i)
      if (r.pRankedEntry == t.GetEntry(i)) r.pRankedEntry = nullptr;
    t.Term();
  }
  g_bLocalLoaded = false;
}

// Empties the tables in memory only; they stay loaded and usable, and the settings file does not
// change before the next SaveLocalScoreTables.
void ClearLocalHighScores() {
  HighScoreRanks& r = GetHighScoreRanks();
  for (auto& t : g_LocalTables) {
    for (int i = 0; i < t.GetCount(); ++i)
      if (r.pRankedEntry == t.GetEntry(i)) r.pRankedEntry = nullptr;
    t.Clear();
  }
}

bool LocalScoreTablesLoaded() { return g_bLocalLoaded; }
