/*
 * Tests the score table from end to end: sorting and making room, saving to an ini file, posting
 * to the daily and all-time boards, and fetching a board back. The fixture points the global
 * leader board settings at its own post object and counters, and a local server plays the service.
 * Exchanges are started by a Begin call and then polled, where 1 means still running, 2 done, 3
 * failed and 0 nothing to report. Several handlers read a local variable by reference, so a test
 * changes the service's answer between exchanges by assigning to it. The later tests hold names
 * and numbers from the game, the file and the service to the same limits.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "online/HighScoreMgr.h"
#include "online_fixture.h"
#include "platform/core/profile.h"
#include "zuv32/libs/Cipher/QorEnc1.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {

// One hour in file time units of 100 nanoseconds: 3600 s times 10,000,000.
constexpr int64_t kHour = 36000000000ll;

// Gives back the body unchanged when it does not decipher, so a failed search in a test shows the
// raw text that was sent.
std::string Decipher(const std::string& body) {
  std::vector<char> out(body.size() + 16);
  if (!QorEnc1DecryptReply(body.c_str(), out.data(), int(out.size()), 0)) return body;
  return out.data();
}

class HighScoreTest : public OnlineServerTest {
 protected:
  // One fetch of the board from the service, to its end: the poll's answer
  // (0 when the fetch cannot start).
  int Fetch(CHighScoreMgr& board) {
    if (!board.BeginGetEntriesFromServer()) return 0;
    // Starts as running, so a wait that gives up returns 1 and fails the caller's comparison with
    // 2 or 3.
    int st = 1;
    WaitUntil([&] { return (st = board.PollServer()) != 1; }, 15000);
    return st;
  }
  // The settings and ranks are global, so both are set afresh for each test. The settings keep
  // pointers to the fixture's members, which is why TearDown has to replace them before the
  // fixture goes away.
  void SetUp() override {
    ASSERT_TRUE(m_Post.Init());
    LeaderBoardSettings s;
    s.pServerPost = &m_Post;
    s.sHost = "lb.test";
    s.pNumRuns = &m_nRuns;
    s.pNumScoreSubmits = &m_nSubmits;
    s.pLog = &m_Log;
    SetLeaderBoardSettings(s);
    GetHighScoreRanks() = HighScoreRanks{};
    ASSERT_TRUE(m_Table.Init("casual_1", 0, 25));
    // The process id in the name keeps test processes that run side by side from sharing a file.
    // Any leftover is removed, so a test begins with no stored table.
    m_Ini = (std::filesystem::path(testing::TempDir()) / ("hs_test_" + std::to_string(getpid()) + ".ini")).string();
    std::remove(m_Ini.c_str());
  }
  void TearDown() override {
    std::remove(m_Ini.c_str());
    // The table ends before the post object it sends through.
    m_Table.Term();
    m_Post.Term();
    SetLeaderBoardSettings(LeaderBoardSettings{});
    OnlineServerTest::TearDown();
  }
  bool Add(CHighScoreMgr& t, const char* name, int time, int workers = 1, int materials = 1, int64_t ageHours = 0,
           int daily = 0, int alltime = 0, const char* guid = "g") {
    // The age is turned into an end time counted back from now, so 25 hours gives an entry too old
    // for the daily board whenever the test runs.
    int64_t end = int64_t(GetUtcFileTime()) - ageHours * kHour;
    return t.AddEntry(name, time, workers, materials, guid, "inst", 1, 2, end, false, daily, alltime);
  }
  int WaitServer() {
    int st = 1;
    WaitUntil([&] { return (st = m_Table.PollServer()) != 1; }, 15000);
    return st;
  }
  // Lists the deciphered bodies of all requests the server got. The daily and the all-time post
  // may arrive in either order, so callers look for the board name instead of trusting the index.
  std::vector<std::string> Bodies() {
    std::vector<std::string> out;
    for (auto& r : m_Server->Requests()) out.push_back(Decipher(r.body));
    return out;
  }

  CQorServerPost m_Post;
  CHighScoreMgr m_Table;
  // Both numbers are sent along with posted entries. The table raises the submit count through its
  // pointer, once per confirmed entry on a board, so tests compare it with the starting 40.
  int m_nRuns = 7;
  int m_nSubmits = 40;
  std::string m_Ini;
};

// A shorter time comes first, then fewer workers, then fewer materials: at 2000 the order is b3
// (4, 8), b2 (4, 9), b (5, 1). Entries equal in all three stay in the order they were added, as a
// and twin do.
TEST_F(HighScoreTest, EntriesSortByTimeThenWorkersThenMaterials) {
  Add(m_Table, "c", 3000);
  Add(m_Table, "a", 1000);
  Add(m_Table, "b", 2000, 5, 1);
  Add(m_Table, "b2", 2000, 4, 9);
  Add(m_Table, "b3", 2000, 4, 8);
  Add(m_Table, "twin", 1000);
  std::vector<std::string> names;
  // GetNextEntry takes no argument: the table itself remembers where the walk stands, so two walks
  // over one table cannot be mixed.
  for (CHighScoreEntry* e = m_Table.GetFirstEntry(); e; e = m_Table.GetNextEntry()) names.push_back(e->name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "twin", "b3", "b2", "b", "c"}));
  EXPECT_FALSE(m_Table.GetEntry(0)->IsEqual(*m_Table.GetEntry(1)));  // same numbers, other name
  EXPECT_FALSE(Add(m_Table, "", 10));
  EXPECT_FALSE(Add(m_Table, "neg", -1));
  // Six entries are in the table, the two refused ones not among them, so index 6 is the first one
  // past the end.
  EXPECT_EQ(m_Table.GetEntry(6), nullptr);
  CHighScoreEntry copy;
  copy.CopyFrom(m_Table.GetEntry(0));
  // The copy is refused for its kind alone: the same entry with kind 1 goes in just below.
  copy.kind = 2;
  EXPECT_FALSE(m_Table.AddEntryCopy(&copy));
  copy.kind = 1;
  EXPECT_TRUE(m_Table.AddEntryCopy(&copy));
  EXPECT_EQ(m_Table.GetCount(), 7);
  EXPECT_TRUE(m_Table.SwapEntries(2, 2));
  // Seven entries give the indexes 0 to 6, so 7 is refused, while swapping an entry with itself is
  // accepted.
  EXPECT_FALSE(m_Table.SwapEntries(0, 7));
}

TEST_F(HighScoreTest, FullTablesMakeRoomOnlyFromPostedEntriesBelowTheTop) {
  CHighScoreMgr small;
  ASSERT_TRUE(small.Init("casual_2", 0, 10));
  // All ten have three posts on both boards, yet MakeRoom removes none of them because they stand
  // at the top of the table.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Add(small, "p", 1000 + i, 1, 1, 0, 3, 3));
  small.MakeRoom();
  // A full table refuses even the best time; it does not push out its last entry.
  EXPECT_FALSE(Add(small, "eleventh", 1));
  // Only e22 has three posts on both boards; the others have two daily ones. MakeRoom therefore
  // takes out e22 and leaves 24 entries.
  for (int i = 0; i < 25; ++i)
    ASSERT_TRUE(Add(m_Table, ("e" + std::to_string(i)).c_str(), 1000 + i, 1, 1, 0, i == 22 ? 3 : 2, 3));
  EXPECT_FALSE(Add(m_Table, "late", 1));
  m_Table.MakeRoom();
  ASSERT_EQ(m_Table.GetCount(), 24);
  for (int i = 0; i < 24; ++i) EXPECT_STRNE(m_Table.GetEntry(i)->name, "e22");
  m_Table.MakeRoom();  // nothing else is fully posted
  EXPECT_EQ(m_Table.GetCount(), 24);
}

TEST_F(HighScoreTest, SaveAndLoadKeepEveryField) {
  // The ampersand separates form fields, so this name survives only if it is escaped on saving and
  // unescaped on loading.
  Add(m_Table, "Ann & Co", 61000, 12, 340, 2, 1, 2, "guid-1");
  // 31 characters is the longest name an entry keeps whole.
  Add(m_Table, std::string(31, 'L').c_str(), 62000);
  EXPECT_EQ(m_Table.Save(m_Ini.c_str()), 2);
  CHighScoreMgr back;
  ASSERT_TRUE(back.Init("casual_1", 0, 25));
  ASSERT_EQ(back.Load(m_Ini.c_str()), 2);
  const CHighScoreEntry* a = m_Table.GetEntry(0);
  const CHighScoreEntry* b = back.GetEntry(0);
  EXPECT_STREQ(b->name, "Ann & Co");
  EXPECT_STREQ(b->gameguid, "guid-1");
  EXPECT_STREQ(b->installguid, "inst");
  EXPECT_EQ(b->completiontime, 61000);
  EXPECT_EQ(b->workersemployed, 12);
  EXPECT_EQ(b->materialsused, 340);
  EXPECT_EQ(b->gameend, a->gameend);
  EXPECT_EQ(b->progstart, 1);
  EXPECT_EQ(b->gamestart, 2);
  EXPECT_EQ(b->demo, 0);
  EXPECT_EQ(b->successfulpostsdaily, 1);
  EXPECT_EQ(b->successfulpostsalltime, 2);
  EXPECT_STREQ(back.GetEntry(1)->name, std::string(31, 'L').c_str());
  CHighScoreMgr other;
  // The file holds tables by board name, so another board finds nothing there and loads 0 entries.
  ASSERT_TRUE(other.Init("casual_4", 0, 25));
  EXPECT_EQ(other.Load(m_Ini.c_str()), 0);
}

// Follows one put through both boards. The entry with time 500 goes to neither, the 25 hour old
// one to the all-time board only, and the fresh one to both, which makes three posted entries in
// two requests.
TEST_F(HighScoreTest, PutPostsQualifyingEntriesAndCountsThem) {
  Serve("lb.test", [](const qwin::LocalHttpRequest&) {
    return qwin::LocalHttpReply{200, "retval=ok&rank[1]=5&rank[2]=9"};
  });
  Add(m_Table, "QUORVANE", 500);
  Add(m_Table, "old", 900, 1, 1, 25);
  Add(m_Table, "me", 1000, 1, 1, 0, 0, 0, "mine");
  // Index 2 because the table is sorted by time: 500, 900, 1000. The ranks in the replies are kept
  // for this entry alone.
  GetHighScoreRanks().pRankedEntry = m_Table.GetEntry(2);
  ASSERT_TRUE(m_Table.BeginPutEntriesToServer());
  // A table runs one exchange at a time, so a fetch is refused until the put has ended.
  EXPECT_FALSE(m_Table.BeginGetEntriesFromServer());
  EXPECT_EQ(WaitServer(), 2);
  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 2u);
  std::string daily = bodies[0].find("board=casual_1_daily") != std::string::npos ? bodies[0] : bodies[1];
  std::string alltime = bodies[0].find("board=casual_1_alltime") != std::string::npos ? bodies[0] : bodies[1];
  EXPECT_EQ(daily.find("QUORVANE"), std::string::npos);
  EXPECT_EQ(daily.find("old"), std::string::npos);
  // Entries are numbered within their request and not by their place in the table: the third entry
  // is number 1 here and number 2 on the all-time board.
  EXPECT_NE(daily.find("name[1]=me&completiontime[1]=1000&"), std::string::npos) << daily;
  EXPECT_NE(daily.find("numruns[1]=7&numscoresubmits[1]=40&"), std::string::npos) << daily;
  EXPECT_NE(alltime.find("name[1]=old&"), std::string::npos) << alltime;
  EXPECT_NE(alltime.find("name[2]=me&"), std::string::npos);
  // The submit count runs on through both requests: 40 for the daily entry, then 41 and 42 for the
  // two all-time ones. The counter stands at 43 afterwards.
  EXPECT_NE(alltime.find("numscoresubmits[2]=42&"), std::string::npos) << alltime;
  // The ranked entry was number 1 in the daily request and number 2 in the all-time one, so
  // rank[1]=5 and rank[2]=9 of the same reply text give 5 and 9.
  EXPECT_EQ(GetHighScoreRanks().nDailyRank, 5);
  EXPECT_EQ(GetHighScoreRanks().nAlltimeRank, 9);
  const CHighScoreEntry* old = m_Table.GetEntry(1);
  EXPECT_EQ(old->successfulpostsdaily, 1);  // raised for its age, never posted there
  EXPECT_EQ(old->successfulpostsalltime, 1);
  EXPECT_EQ(m_Table.GetEntry(2)->successfulpostsdaily, 1);
  EXPECT_EQ(m_Table.GetEntry(0)->successfulpostsalltime, 0);
  EXPECT_EQ(m_nSubmits, 43);
  EXPECT_TRUE(m_Log.Contains("CHighScoreMgr::EndPutEntriesToServer : m_sBoard = casual_1"));
  // The result is handed out once; after that the table is idle again and polls as 0.
  EXPECT_EQ(m_Table.PollServer(), 0);
}

TEST_F(HighScoreTest, PutOutcomesWithNothingOrFailures) {
  std::string reply = "retval=error";
  Serve("lb.test", [&](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{200, reply}; });
  Add(m_Table, "QUORVANE", 500);
  // Starting succeeds even when no entry qualifies; the first poll then reports 0 and no request
  // is sent.
  ASSERT_TRUE(m_Table.BeginPutEntriesToServer());
  EXPECT_EQ(m_Table.PollServer(), 0);  // nothing qualified
  // A fresh entry whose all-time posts are used up goes to the daily board only.
  Add(m_Table, "d", 700, 1, 1, 0, 0, 3);
  ASSERT_TRUE(m_Table.BeginPutEntriesToServer());
  EXPECT_EQ(WaitServer(), 3);
  // A bare ok is accepted as a confirmation, just like retval=ok.
  reply = "ok";
  ASSERT_TRUE(m_Table.BeginPutEntriesToServer());
  EXPECT_EQ(WaitServer(), 2);
  EXPECT_EQ(m_Server->RequestCount(), 4);  // the failed put used its three attempts
}

// A post counts only when the service confirmed it: an offline player's
// score is offered again at the next put, however many puts failed before.
TEST_F(HighScoreTest, OnlyConfirmedPostsAreCounted) {
  bool dailyOk = false, alltimeOk = false;
  Serve("lb.test", [&](const qwin::LocalHttpRequest& r) {
    // The board name is inside the enciphered body, so the handler deciphers it to answer each
    // board on its own.
    bool daily = Decipher(r.body).find("_daily&") != std::string::npos;
    return qwin::LocalHttpReply{200, (daily ? dailyOk : alltimeOk) ? "retval=ok" : "retval=error"};
  });
  Add(m_Table, "me", 1000);
  struct Case {
    bool daily, alltime;
    // The counts add up over the rows. One confirmed board raises its own count and the submits by
    // one, though the put as a whole still reports 3; the last row confirms both, so 42 becomes 44
    // and the status is 2.
    int status, dailyPosts, alltimePosts, submits;
  } cases[] = {
      {false, false, 3, 0, 0, 40}, {false, false, 3, 0, 0, 40}, {false, false, 3, 0, 0, 40},
      {false, false, 3, 0, 0, 40},  // four failed exchanges: nothing counted
      {true, false, 3, 1, 0, 41},  {false, true, 3, 1, 1, 42},  {true, true, 2, 2, 2, 44},
  };
  for (const Case& c : cases) {
    dailyOk = c.daily;
    alltimeOk = c.alltime;
    ASSERT_TRUE(m_Table.BeginPutEntriesToServer());
    EXPECT_EQ(WaitServer(), c.status);
    const CHighScoreEntry* e = m_Table.GetEntry(0);
    EXPECT_EQ(e->successfulpostsdaily, c.dailyPosts);
    EXPECT_EQ(e->successfulpostsalltime, c.alltimePosts);
    EXPECT_EQ(m_nSubmits, c.submits);
  }
}

// A server error is no confirmation, even when its page reads as one.
TEST_F(HighScoreTest, AnErrorStatusIsNoConfirmation) {
  int status = 500;
  Serve("lb.test", [&](const qwin::LocalHttpRequest&) {
    return qwin::LocalHttpReply{status, "retval=ok&rank[1]=5&rank[2]=9"};
  });
  Add(m_Table, "me", 1000);
  ASSERT_TRUE(m_Table.BeginPutEntriesToServer());
  EXPECT_EQ(WaitServer(), 3);
  EXPECT_EQ(m_Table.GetEntry(0)->successfulpostsdaily, 0);
  EXPECT_EQ(m_Table.GetEntry(0)->successfulpostsalltime, 0);
  EXPECT_EQ(m_nSubmits, 40);
  EXPECT_EQ(GetHighScoreRanks().nDailyRank, 0);
  // The same page under status 200 does count: one entry confirmed on two boards takes the submits
  // from 40 to 42.
  status = 200;
  ASSERT_TRUE(m_Table.BeginPutEntriesToServer());
  EXPECT_EQ(WaitServer(), 2);
  EXPECT_EQ(m_Table.GetEntry(0)->successfulpostsdaily, 1);
  EXPECT_EQ(m_nSubmits, 42);
}

TEST_F(HighScoreTest, FetchFillsTheTableAndAFailedFetchEmptiesIt) {
  // The third entry has an empty name and is left out. The other two arrive slowest first and are
  // sorted on the way in, so Amy with 4000 becomes entry 0.
  std::string reply =
      "retval=ok&name[1]=Zed&completiontime[1]=9000&name[2]=Amy&completiontime[2]=4000"
      "&gameguid[2]=q&demo[2]=false&name[3]=&completiontime[3]=1";
  Serve("lb.test", [&](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{200, reply}; });
  CHighScoreMgr daily;
  ASSERT_TRUE(daily.Init("casual_1_daily", 0, 20));
  int st = Fetch(daily);
  EXPECT_EQ(st, 2);
  ASSERT_EQ(daily.GetCount(), 2);
  EXPECT_STREQ(daily.GetEntry(0)->name, "Amy");
  EXPECT_EQ(daily.GetEntry(0)->demo, 0);
  // Zed came without a demo field, and a missing one reads as 1; only Amy's explicit false gives
  // 0.
  EXPECT_EQ(daily.GetEntry(1)->demo, 1);
  EXPECT_NE(Decipher(m_Server->Requests()[0].body).find("board=casual_1_daily&"), std::string::npos);
  reply = "retval=error";
  st = Fetch(daily);
  EXPECT_EQ(st, 3);
  // The two entries of the earlier fetch are gone, so an empty table after status 3 does not mean
  // that the board is empty.
  EXPECT_EQ(daily.GetCount(), 0);
}

// Names longer than an entry's 31 bytes, from the player or the service,
// keep whole letters: sixteen accented ones become fifteen.
TEST_F(HighScoreTest, NamesAreCutAtAWholeLetter) {
  std::string sixteen;
  // Each letter takes two bytes, 32 in all. A plain cut at 31 would leave half of the last letter,
  // so the name ends after 30.
  for (int i = 0; i < 16; ++i) sixteen += "\xC3\xA9";
  const std::string fifteen = sixteen.substr(0, 30);
  ASSERT_TRUE(Add(m_Table, sixteen.c_str(), 500));
  EXPECT_EQ(std::string(m_Table.GetEntry(0)->name), fifteen);
  std::string escaped;  // the service's escapes of each byte
  for (int i = 0; i < 16; ++i) escaped += "\\303\\251";
  Serve("lb.test", [&](const qwin::LocalHttpRequest&) {
    return qwin::LocalHttpReply{200, "retval=ok&name[1]=" + escaped + "&completiontime[1]=9000"};
  });
  CHighScoreMgr daily;
  ASSERT_TRUE(daily.Init("casual_1_daily", 0, 20));
  int st = Fetch(daily);
  EXPECT_EQ(st, 2);
  ASSERT_EQ(daily.GetCount(), 1);
  EXPECT_EQ(std::string(daily.GetEntry(0)->name), fifteen);
}

// A stored table that cannot be deciphered is left on disk as it is; the
// table in memory starts empty, and only a new score of this run replaces it.
TEST_F(HighScoreTest, AnUnreadableStoredTableIsLeftOnDisk) {
  // Reads the file anew at every call, and gives an empty text when there is none.
  auto fileText = [&] {
    std::ifstream f(m_Ini);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  };
  for (const char* stored : {"0123456789abcdef", "not enciphered at all"}) {
    SCOPED_TRACE(stored);
    ASSERT_TRUE(WritePrivateProfileString("Scores", "casual_1", stored, m_Ini.c_str()));
    const std::string before = fileText();
    EXPECT_EQ(m_Table.Load(m_Ini.c_str()), 0);
    EXPECT_EQ(m_Table.GetCount(), 0);
    // Nothing was added since the failed load, so this save leaves the stored text alone.
    // Otherwise a table that could not be read would be replaced by an empty one.
    EXPECT_EQ(m_Table.Save(m_Ini.c_str()), 0);
    EXPECT_EQ(fileText(), before);
    // A new score lifts that hold: the next save writes the table and the load after it reads one
    // entry.
    Add(m_Table, "new", 5000);
    EXPECT_EQ(m_Table.Save(m_Ini.c_str()), 1);
    EXPECT_EQ(m_Table.Load(m_Ini.c_str()), 1);
    std::remove(m_Ini.c_str());
  }
  // A table that is simply not stored yet is written as before.
  EXPECT_EQ(m_Table.Load(m_Ini.c_str()), 0);
  // The returned 0 is the same as for a file left alone, so the file's text has to show that an
  // empty table was written.
  EXPECT_EQ(m_Table.Save(m_Ini.c_str()), 0);
  EXPECT_NE(fileText().find("casual_1="), std::string::npos);
}

// Service data is held to what an entry holds: an entry with a field outside
// it is dropped and the entries around it stay (the fetch succeeds); a
// negative but readable completion time skips its entry only.
TEST_F(HighScoreTest, RepliesDropOnlyTheEntriesWithFieldsOutOfRange) {
  std::string reply;
  Serve("lb.test", [&](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{200, reply}; });
  const std::string good = "retval=ok&name[1]=Amy&completiontime[1]=4000&workersemployed[1]=3&materialsused[1]=9";
  const std::string after = "&name[3]=Cy&completiontime[3]=6000&workersemployed[3]=2&materialsused[3]=1";
  struct Case {
    std::string extra;
    int status, count;
  } cases[] = {
      {"", 2, 2},
      {"&name[2]=Bo&completiontime[2]=-5", 2, 2},
      {"&name[2]=Bo&completiontime[2]=5000", 2, 3},
      {"&name[2]=A\\001B&completiontime[2]=1", 2, 2},
      {"&name[2]=A\\177B&completiontime[2]=1", 2, 2},
      {"&name[2]=Bo&completiontime[2]=99999999999", 2, 2},
      {"&name[2]=Bo&completiontime[2]=-99999999999", 2, 2},
      {"&name[2]=Bo&completiontime[2]=1&workersemployed[2]=2147483647", 2, 2},
      {"&name[2]=Bo&completiontime[2]=1&workersemployed[2]=-99999999999", 2, 2},
      {"&name[2]=Bo&completiontime[2]=1&materialsused[2]=-1", 2, 2},
      {"&name[2]=Bo&completiontime[2]=1&materialsused[2]=12x", 2, 2},
      {"&name[2]=Bo&completiontime[2]=1&gameend[2]=-1", 2, 2},
      {"&name[2]=Bo&completiontime[2]=1&progstart[2]=99999999999999999999", 2, 2},
      {"&name[2]=Bo&completiontime[2]=1&gameguid[2]=a\\012b", 2, 2},
  };
  CHighScoreMgr daily;
  ASSERT_TRUE(daily.Init("casual_1_daily", 0, 20));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    reply = good + c.extra + after;
    const int st = Fetch(daily);
    EXPECT_EQ(st, c.status);
    ASSERT_EQ(daily.GetCount(), c.count);
    // Most of the refused entries have completion time 1 and would sort ahead of Amy's 4000 if
    // they got in, so the first name is checked as well as the count.
    EXPECT_STREQ(daily.GetEntry(0)->name, "Amy");
    EXPECT_STREQ(daily.GetEntry(c.count - 1)->name, "Cy");
  }
  // A stored table with a field out of range loads as empty and stays on disk.
  CHighScoreMgr stored;
  ASSERT_TRUE(stored.Init("casual_1", 0, 25));
  Add(stored, "Ann", 5000);
  ASSERT_EQ(stored.Save(m_Ini.c_str()), 1);
  // The table's own client is used to write a stored text that the table itself would not produce.
  // It is cleared before, so that the text holds these fields only, and again after, so that they
  // do not stay in the client.
  CLeaderBoardClient* client = stored.GetDailyClient();
  client->ClearRequest();
  client->AddField(1, "name", "Ann");
  client->AddFieldInt(1, "completiontime", 5000);
  client->AddFieldInt(1, "successfulpostsdaily", -4);
  ASSERT_TRUE(client->SaveToProfile("casual_1", m_Ini.c_str(), "Scores"));
  client->ClearRequest();
  std::ifstream f(m_Ini);
  const std::string before((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored.Load(m_Ini.c_str()), 0);
  EXPECT_EQ(stored.Save(m_Ini.c_str()), 0);
  std::ifstream g(m_Ini);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(g)), std::istreambuf_iterator<char>()), before);
}

// Every field is held to what its cell and the entry hold, the same way on
// each road in: the game's own entry, the stored table and the service's
// reply. Texts are cut to the field; numbers outside refuse their entry.
TEST_F(HighScoreTest, FieldsAreHeldToTheirCellsOnEveryRoadIn) {
  const std::string n31(31, 'n'), n32(32, 'n'), n40(40, 'n'), g63(63, 'g'), g80(80, 'g');
  struct Case {
    const char* field;
    std::string value;
    bool kept;
    // Each limit is tried at its edge: 9999 workers are kept and 10000 refused, while a name of 32
    // letters is kept but cut to 31. An empty value stands in rows whose entry is refused.
    std::string shown;  // the value the kept entry holds
  } cases[] = {
      {"name", n31, true, n31},
      {"name", n32, true, n31},
      {"name", n40, true, n31},
      {"gameguid", g63, true, g63},
      {"gameguid", g80, true, g63},
      {"workersemployed", "9999", true, "9999"},
      {"workersemployed", "10000", false, ""},
      {"workersemployed", "2147483647", false, ""},
      {"materialsused", "9999999", true, "9999999"},
      {"materialsused", "10000000", false, ""},
      {"completiontime", "359999999", true, "359999999"},
      {"completiontime", "360000000", false, ""},
      {"completiontime", "2147483647", false, ""},
  };
  auto fields = [](const Case& c) {
    // A valid entry in which one field is replaced by the case's value, so a refusal can come from
    // that field alone. The order matters, as the AddEntry call below picks the values by index.
    std::vector<std::pair<std::string, std::string>> f = {{"name", "Ann"},
                                                          {"completiontime", "5000"},
                                                          {"workersemployed", "3"},
                                                          {"materialsused", "9"},
                                                          {"gameguid", "q"}};
    for (auto& kv : f)
      if (kv.first == c.field) kv.second = c.value;
    return f;
  };
  auto shown = [](const CHighScoreEntry& e, const std::string& field) -> std::string {
    if (field == "name") return e.name;
    if (field == "gameguid") return e.gameguid;
    if (field == "workersemployed") return std::to_string(e.workersemployed);
    if (field == "materialsused") return std::to_string(e.materialsused);
    // Any other field name ends up here, so a new kind of case needs its own line above.
    return std::to_string(e.completiontime);
  };
  std::string reply;
  Serve("lb.test", [&](const qwin::LocalHttpRequest&) { return qwin::LocalHttpReply{200, reply}; });
  CHighScoreMgr daily;
  ASSERT_TRUE(daily.Init("casual_1_daily", 0, 20));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value);
    const auto f = fields(c);
    // The game's own entry.
    CHighScoreMgr own;
    ASSERT_TRUE(own.Init("casual_2", 0, 25));
    // std::stoi throws on a number beyond an int, so the numeric cases go no higher than
    // 2147483647.
    EXPECT_EQ(own.AddEntry(f[0].second.c_str(), std::stoi(f[1].second), std::stoi(f[2].second), std::stoi(f[3].second),
                           f[4].second.c_str(), "i", 1, 2, 3, false, 0, 0),
              c.kept);
    if (c.kept) {
      EXPECT_EQ(shown(*own.GetEntry(0), c.field), c.shown);
    }
    // The stored table.
    CLeaderBoardClient* client = own.GetDailyClient();
    client->ClearRequest();
    for (const auto& kv : f) client->AddField(1, kv.first.c_str(), kv.second.c_str());
    ASSERT_TRUE(client->SaveToProfile("casual_2", m_Ini.c_str(), "Scores"));
    client->ClearRequest();
    // Loading replaces what the table held: the entry added above does not count towards the 1 or
    // 0.
    EXPECT_EQ(own.Load(m_Ini.c_str()), c.kept ? 1 : 0);
    // The count is checked again because a failed EXPECT goes on, and GetEntry(0) of an empty
    // table has no entry to read.
    if (c.kept && own.GetCount() == 1) {
      EXPECT_EQ(shown(*own.GetEntry(0), c.field), c.shown);
    }
    // The service's reply.
    reply = "retval=ok";
    for (const auto& kv : f) reply += "&" + kv.first + "[1]=" + kv.second;
    const int st = Fetch(daily);
    // The fetch succeeds even when its only entry is refused; the table is then just empty.
    EXPECT_EQ(st, 2);
    ASSERT_EQ(daily.GetCount(), c.kept ? 1 : 0);
    if (c.kept) {
      EXPECT_EQ(shown(*daily.GetEntry(0), c.field), c.shown);
    }
    std::remove(m_Ini.c_str());
  }
}

TEST_F(HighScoreTest, AFinishedGameGoesIntoItsTownsTable) {
  SetInstallationValues([] { return std::string("install-9"); }, [] { return int64_t(77); });
  // Stands in for the game: the score code asks this callback for the facts of the finished game.
  // Mode 1 and level 3 choose the table that the score goes into.
  SetFinishedGameSource([](FinishedGameFacts& f) {
    f.nMode = 1;
    f.nLevel = 3;
    f.nCompletionTime = 123456;
    f.nWorkersEmployed = 8;
    f.nMaterialsUsed = 90;
    f.sGameGuid = "game-3";
    f.nGameStart = 55;
    return true;
  });
  LoadLocalScoreTables(m_Ini);
  // Levels 0 and 7 have no table, and asking for one gives null.
  EXPECT_EQ(GetLocalScoreTable(1, 0), nullptr);
  EXPECT_EQ(GetLocalScoreTable(1, 7), nullptr);
  EXPECT_FALSE(AddFinishedGameScore(""));
  ASSERT_TRUE(AddFinishedGameScore("Player"));
  CHighScoreMgr* t = GetLocalScoreTable(1, 3);
  ASSERT_EQ(t->GetCount(), 1);
  HighScoreRanks& r = GetHighScoreRanks();
  // The ranked entry points into the table itself, so ending the tables has to clear it, as
  // checked below, or it would point at an entry that is gone.
  ASSERT_EQ(r.pRankedEntry, t->GetEntry(0));
  EXPECT_STREQ(r.pRankedEntry->installguid, "install-9");
  EXPECT_EQ(r.pRankedEntry->progstart, 77);
  EXPECT_EQ(r.pRankedEntry->gamestart, 55);
  EXPECT_EQ(r.pRankedEntry->completiontime, 123456);
  SaveLocalScoreTables(m_Ini);
  TermLocalScoreTables();
  EXPECT_EQ(r.pRankedEntry, nullptr);
  LoadLocalScoreTables(m_Ini);
  EXPECT_EQ(GetLocalScoreTable(1, 3)->GetCount(), 1);
  // Clearing empties the tables but keeps them in place, so the look-up after it still finds one.
  ClearLocalHighScores();
  EXPECT_EQ(GetLocalScoreTable(1, 3)->GetCount(), 0);
  TermLocalScoreTables();
  // The source and the installation values are global and would otherwise reach into later tests.
  SetFinishedGameSource(nullptr);
  SetInstallationValues(nullptr, nullptr);
}

}  // namespace
