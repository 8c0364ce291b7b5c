// The score name dialog (name entry and the table exchange) and the scores screen.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "gameplay/core/PlayStats.h"
#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/play/PlayState.h"
#include "online/HighScoreMgr.h"
#include "screens/scores/ScoreName.h"
#include "screens/scores/ScoresScreen.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/text/LocalText.h"
#include "shell/users/UserList.h"
#include "tests/screens/game_fixture.h"
#include "tests/support/Guards.h"
#include "tests/support/TestHosts.h"
#include "zuv32/libs/QorText/QorText.h"

namespace {

// Answers the exchange from plain fields instead of a server, so a test sets how a table behaves
// through result and startOk and reads back how often it was put, fetched or cancelled.
class FakeTable : public CHighScoreMgrBase {
 public:
  bool AddEntryCopy(const CHighScoreEntry*) override { return true; }
  // The comma operator raises the counter before startOk is returned, so a start that is refused
  // still counts as one attempt. The exchange test relies on this for its tables that do not
  // start.
  bool BeginPutEntriesToServer() override { return ++puts, startOk; }
  bool BeginGetEntriesFromServer() override { return ++gets, startOk; }
  int PollServer() override { return result; }
  int CancelServer() override { return ++cancels; }
  // What each poll reports. In these tests 1 keeps the exchange waiting, 2 finishes the table and
  // 3 fails it.
  int result = 2;
  bool startOk = true;
  int puts = 0, gets = 0, cancels = 0;
};

// Registered for STATE_PLAY, so the dialog can lie over a play screen that does nothing of its
// own.
CGameState* MakePlainState() { return new CGameState(); }

class ScoreScreens : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // The hook hands out addresses inside this fixture, so TearDown has to remove it before the
    // fixture goes.
    SetScoreExchangeTables([this](int n) { return &fakes[n]; });
    GetScoreGameValues() = ScoreGameValues{};
    GetScoreGameValues().nCasualLevel = 2;
    GetHighScoreRanks() = HighScoreRanks{};
    // Mode 1 and level 2 decide where the score lands: the tests look for it in
    // GetLocalScoreTable(1, 2).
    SetFinishedGameSource([](FinishedGameFacts& f) {
      f.nMode = 1;
      f.nLevel = 2;
      f.nCompletionTime = 61000;
      f.nWorkersEmployed = 7;
      f.nMaterialsUsed = 1234;
      f.sGameGuid = "game-1";
      return true;
    });
  }
  void TearDown() override {
    SetScoreExchangeTables(nullptr);
    SetFinishedGameSource(nullptr);
    ClearLocalHighScores();
    // Six towns, each with a daily (false) and an all-time (true) table. They outlive a test, so
    // rows left here would show up in the next one.
    for (int t = 1; t <= 6; ++t)
      for (bool a : {false, true}) GetServerScoreTable(t, a)->Clear();
    GetHighScoreRanks() = HighScoreRanks{};
    GetPlayGame().bCheated = false;
    GameFixture::TearDown();
  }
  // Started on a screen of the given type, the commands so far dropped.
  void StartOn(int nType) {
    RegisterStateMaker(STATE_PLAY, MakePlainState);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GetGameStateMgr().SetState(nType, 0, 0, 0));
    Run(50);
    Commands();
  }
  // Returns a value, so it can't use ASSERT_TRUE. Callers check the pointer for null before they
  // go on.
  CScoreNameState* OpenScoreName() {
    EXPECT_TRUE(GetGameStateMgr().PushState(STATE_SCORENAME, 0, 0, 0));
    return CurrentAs<CScoreNameState>();
  }
  void Type(const std::string& s) {
    // Without the cast a byte such as 0xC3 would be negative where char is signed and would widen
    // to a huge WPARAM instead of 195.
    for (char ch : s) GetGameMgr().OnChar(WPARAM(static_cast<unsigned char>(ch)), 0);
  }
  void Key(int vk) { GetGameMgr().OnKeyDown(WPARAM(vk), 0); }
  // The dialog's answers since the last look, each with its LPARAM. Reading takes the commands
  // away, so a second call finds only newer ones.
  std::vector<std::pair<int, LPARAM>> Closings() {
    std::vector<std::pair<int, LPARAM>> out;
    for (const auto& c : Commands())
      if (c.first == kCmdScoreNameClosed) out.push_back(c);
    return out;
  }
  // A reference into the live options, so tests both set the switch and read what the dialog made
  // of it.
  bool& NoWorldRecords() { return GetGameMgr().GetOptions().bDisableWorldRecords; }

  // By index: 0 to 5 are the local tables that are put, 6 to 17 the fetched ones. Assigning a new
  // array keeps the elements' addresses, so the hook stays good.
  std::array<FakeTable, 18> fakes;
};

// ---- The exchange ----

TEST_F(ScoreScreens, FromTheTitleWithoutWorldRecordsClosesInItsFirstFrame) {
  StartOn(STATE_TITLE);
  // Set before the dialog opens, since it already knows that it will close at once before its
  // first frame has run.
  NoWorldRecords() = true;
  auto* dialog = OpenScoreName();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsClosingAtOnce());
  Run(20);
  EXPECT_EQ(Current(), STATE_SCORES) << "the title shows the tables once the dialog has closed";
  EXPECT_TRUE(Closings().empty()) << "nothing to answer";
  for (const auto& f : fakes) EXPECT_EQ(f.puts + f.gets, 0);
}

// A failed put is passed over and the exchange goes on to the gets; a failed get ends it in the
// failure view. All cases share one title screen, so each must leave it current with no commands
// pending.
TEST_F(ScoreScreens, ExchangeStartsOneTablePerFrameAndEndsOnTheGets) {
  const struct {
    const char* what;
    int failedTable;  // -1 none
    bool failStart;
    bool success;
  } cases[] = {{"all done", -1, false, true},
               {"a local put fails", 3, false, true},
               {"a local put does not start", 4, true, true},
               {"a daily get fails", 7, false, false},
               {"an all-time get does not start", 17, true, false}};
  StartOn(STATE_TITLE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the counters as well as the last case's failure, so every count below belongs to this
    // case alone.
    fakes = {};
    if (c.failedTable >= 0) {
      fakes[c.failedTable].result = 3;
      fakes[c.failedTable].startOk = !c.failStart;
    }
    auto* dialog = OpenScoreName();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->IsSubmitMode());
    // While the tables answer at once, one starts per frame.
    for (int f = 1; f <= 3; ++f) {
      // Frame is called directly, as Run could give several frames. The earliest failing table is
      // index 3, the fourth to start, so the first three frames go alike in every case.
      dialog->Frame();
      EXPECT_EQ(dialog->GetTablesStarted(), f);
    }
    // After a failed table the next one waits its turn on the clock.
    for (int i = 0; i < 60 && Current() == STATE_SCORENAME && dialog->IsSubmitMode(); ++i) {
      // Steps the clock past the wait after a failure. The loop looks at Current first, so the
      // dialog is not touched once it has closed; 60 rounds bound a dialog that never ends.
      qwin::AdvanceVirtualClock(400);
      dialog->Frame();
    }
    // A failed get ends the exchange before the later tables start.
    const int last = c.success ? 17 : c.failedTable;
    for (int n = 0; n < 18; ++n) EXPECT_EQ(n < 6 ? fakes[n].puts : fakes[n].gets, n <= last ? 1 : 0) << n;
    if (c.success) {
      EXPECT_EQ(Current(), STATE_TITLE) << "closed on success";
      EXPECT_EQ(fakes[0].cancels, 0);
    } else {
      ASSERT_EQ(Current(), STATE_SCORENAME);
      EXPECT_TRUE(dialog->IsFailureView());
      // Table 5 had finished its put long before the failure, and is cancelled all the same.
      EXPECT_EQ(fakes[5].cancels, 1) << "every table cancelled";
      Key(VK_RETURN);
      DispatchOne();
      EXPECT_EQ(Current(), STATE_TITLE);
      // The outer parentheses keep the commas in the braces from splitting the macro's arguments;
      // decltype names the vector type to compare with.
      EXPECT_EQ(Closings(), (decltype(Closings()){{kCmdScoreNameClosed, 42032}}));
    }
    Commands();
  }
}

TEST_F(ScoreScreens, EnterIsIgnoredDuringTheExchangeAndEscShowsTheFailureView) {
  StartOn(STATE_TITLE);
  // No table ever finishes, so the exchange is still running when the keys arrive.
  for (auto& t : fakes) t.result = 1;
  auto* dialog = OpenScoreName();
  ASSERT_NE(dialog, nullptr);
  Run(50);
  Key(VK_RETURN);
  Run(50);
  ASSERT_EQ(Current(), STATE_SCORENAME);
  EXPECT_TRUE(dialog->IsSubmitMode());
  Key(VK_ESCAPE);
  Run(50);
  ASSERT_EQ(Current(), STATE_SCORENAME);
  EXPECT_TRUE(dialog->IsFailureView());
  EXPECT_FALSE(dialog->IsSubmitting());
  EXPECT_GE(fakes[0].cancels, 1);
  EXPECT_TRUE(Closings().empty());
  // Its controls sit inside the board, apart.
  const CQorGuiControl* ok = dialog->GetGui().Find(1);
  const CQorGuiControl* box = dialog->GetGui().Find(2);
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(box, nullptr);
  // The board's frame is 18 px wide on every side.
  const RECT& d = dialog->GetDialogRect();
  // The area within the frame, which both controls must keep to.
  const RECT inner = {d.left + 18, d.top + 18, d.right - 18, d.bottom - 18};
  for (const CQorGuiControl* c : {ok, box}) {
    const RECT& r = c->GetRect();
    EXPECT_GE(r.left, inner.left) << c->GetId();
    EXPECT_GE(r.top, inner.top) << c->GetId();
    EXPECT_LE(r.right, inner.right) << c->GetId();
    EXPECT_LE(r.bottom, inner.bottom) << c->GetId();
  }
  // The box's rectangle reaches over its caption: OK stays clear of both.
  const RECT &a = ok->GetRect(), &b = box->GetRect();
  // Two rectangles are apart when one ends before the other begins on either axis. The comparisons
  // are strict, so a shared edge counts as touching and fails.
  EXPECT_TRUE(a.bottom < b.top || b.bottom < a.top || a.right < b.left || b.right < a.left);
  // The failure view's check box switches the world records.
  GetGameMgr().OnCommand(0, kCmdScoreNameRecordsOn, 0);
  EXPECT_TRUE(NoWorldRecords());
  GetGameMgr().OnCommand(0, kCmdScoreNameRecordsOff, 0);
  EXPECT_FALSE(NoWorldRecords());
}

TEST_F(ScoreScreens, TheDialogStartsWithoutThePreviousGamesRankedEntry) {
  StartOn(STATE_TITLE);
  // Files the source's finished game under this name and leaves pRankedEntry on the new entry,
  // which the dialog then has to forget.
  ASSERT_TRUE(AddFinishedGameScore("Ann"));
  ASSERT_NE(GetHighScoreRanks().pRankedEntry, nullptr);
  GetHighScoreRanks().nDailyRank = 4;
  ASSERT_NE(OpenScoreName(), nullptr);
  EXPECT_EQ(GetHighScoreRanks().pRankedEntry, nullptr);
  EXPECT_EQ(GetHighScoreRanks().nDailyRank, 0);
}

TEST_F(ScoreScreens, AReportedRankAddsTheEntryOnceToTheFetchedTables) {
  StartOn(STATE_TITLE);
  ASSERT_TRUE(AddFinishedGameScore("Ann"));
  // Kept here because opening the dialog sets pRankedEntry to null, while the entry itself stays
  // in its local table for both rounds.
  const CHighScoreEntry* mine = GetHighScoreRanks().pRankedEntry;
  ASSERT_NE(mine, nullptr);
  CHighScoreMgr* daily = GetServerScoreTable(2, false);
  CHighScoreMgr* alltime = GetServerScoreTable(2, true);
  for (bool alreadyThere : {false, true}) {
    SCOPED_TRACE(alreadyThere);
    auto* dialog = OpenScoreName();
    ASSERT_NE(dialog, nullptr);
    // The dialog empties the fetched tables at its start; the service's
    // answer arrives while it runs.
    CHighScoreEntry other;
    // With 1000 ms Zed is ahead of Ann's 61000 ms, so Ann belongs at rank 2, which is index 1.
    other.Set("Zed", 1000, 1, 1, "z", "i", 0, 0, 0, false, 0, 0);
    daily->AddEntryCopy(&other);
    alltime->AddEntryCopy(&other);
    // In the second round the fetched daily table already holds the entry, and the count must
    // still end at 2, not 3.
    if (alreadyThere) daily->AddEntryCopy(mine);
    // The ranks can only be set after the dialog has opened, as its start resets them to 0.
    GetHighScoreRanks().nDailyRank = 2;
    GetHighScoreRanks().nAlltimeRank = 2;
    GetHighScoreRanks().pRankedEntry = const_cast<CHighScoreEntry*>(mine);
    // The fakes finish at once, so 18 tables at one a frame fit well within 40 frames.
    for (int i = 0; i < 40 && Current() == STATE_SCORENAME; ++i) dialog->Frame();
    EXPECT_EQ(Current(), STATE_TITLE);
    EXPECT_EQ(daily->GetCount(), 2);
    EXPECT_EQ(alltime->GetCount(), 2);
    EXPECT_TRUE(daily->GetEntry(1)->IsEqual(*mine));
    Commands();
  }
}

// ---- The name ----

TEST_F(ScoreScreens, NameTakesCharactersUpToItsLimitAndBackspaceStillWorks) {
  WriteBuild("SCORE_NAME_MAX_SIZE=5\n");
  StartOn(STATE_PLAY);
  // Given before the dialog opens, which takes it as the text to go on from.
  GetUserList().SetScoreName("Al");
  auto* dialog = OpenScoreName();
  ASSERT_NE(dialog, nullptr);
  ASSERT_FALSE(dialog->IsSubmitMode());
  EXPECT_STREQ(dialog->GetName(), "Al");
  EXPECT_STREQ(dialog->GetShownName(), "Al_");
  // The tab is dropped; b, e and r fill the name to five; t, X and Y find no room.
  Type("\tbertXY");
  EXPECT_STREQ(dialog->GetName(), "Alber") << "control characters ignored, five at most";
  Type("\b\b");
  EXPECT_STREQ(dialog->GetName(), "Alb");
  Type("\xC3\xA9");  // bytes of another encoding are whole characters here
  // Three letters and two characters of two bytes each make 7 bytes but only 5 characters: the
  // limit counts characters, so both still fit.
  EXPECT_EQ(std::strlen(dialog->GetName()), 3u + 2u + 2u) << "each byte one character, in UTF-8";
  // Eight backspaces for five characters: those on the empty name do nothing.
  Type("\b\b\b\b\b\b\b\b");
  EXPECT_STREQ(dialog->GetName(), "");
  // The caret blinks on the game clock.
  const bool before = std::strchr(dialog->GetShownName(), '_') != nullptr;
  // Long enough for one change of the caret. The test compares with the state before, since it
  // can't tell which phase the typing left.
  Run(260);
  EXPECT_NE(std::strchr(dialog->GetShownName(), '_') != nullptr, before);
}

TEST_F(ScoreScreens, OkAndEscStoreTheNameAlike) {
  StartOn(STATE_PLAY);
  for (int key : {VK_RETURN, VK_ESCAPE}) {
    SCOPED_TRACE(key);
    // Without world records the dialog closes right after the name; with them it would go on to
    // the exchange.
    NoWorldRecords() = true;
    // Emptied for each key, so the count of 1 below proves that this key stored the score.
    ClearLocalHighScores();
    GetUserList().SetScoreName("");
    auto* dialog = OpenScoreName();
    ASSERT_NE(dialog, nullptr);
    Type("Bea");
    Key(key);
    DispatchOne();
    EXPECT_EQ(Current(), STATE_PLAY);
    EXPECT_EQ(Closings(), (decltype(Closings()){{kCmdScoreNameClosed, 42032}}));
    EXPECT_EQ(GetUserList().GetScoreName(), "Bea");
    CHighScoreMgr* table = GetLocalScoreTable(1, 2);
    ASSERT_EQ(table->GetCount(), 1);
    EXPECT_STREQ(table->GetEntry(0)->name, "Bea");
    EXPECT_EQ(table->GetEntry(0)->completiontime, 61000);
  }
}

TEST_F(ScoreScreens, OkWithWorldRecordsGoesOnToTheExchange) {
  StartOn(STATE_PLAY);
  // Holds the exchange open, so that the dialog can be examined between OK and its closing.
  for (auto& t : fakes) t.result = 1;
  auto* dialog = OpenScoreName();
  ASSERT_NE(dialog, nullptr);
  Type("Cy");
  Key(VK_RETURN);
  Run(50);
  ASSERT_EQ(Current(), STATE_SCORENAME);
  EXPECT_TRUE(dialog->IsSubmitMode());
  EXPECT_STREQ(dialog->GetShownName(), "Cy") << "the caret went with OK";
  Type("x");
  EXPECT_STREQ(dialog->GetName(), "Cy") << "no typing during the exchange";
  // Lets the waiting table and all later ones finish, which closes the dialog.
  for (auto& t : fakes) t.result = 2;
  Run(300);
  EXPECT_EQ(Current(), STATE_PLAY);
  EXPECT_TRUE(Closings().empty()) << "success closes without an answer";
}

TEST_F(ScoreScreens, AfterACheatedGameNothingIsStoredOrTyped) {
  StartOn(STATE_PLAY);
  NoWorldRecords() = true;
  GetPlayGame().bCheated = true;
  auto* dialog = OpenScoreName();
  ASSERT_NE(dialog, nullptr);
  Type("Dee");
  EXPECT_STREQ(dialog->GetName(), "");
  // Enter still closes the dialog, though the name is empty and no score is filed.
  Key(VK_RETURN);
  Run(50);
  EXPECT_EQ(Current(), STATE_PLAY);
  EXPECT_EQ(GetLocalScoreTable(1, 2)->GetCount(), 0);
}

// ---- The scores screen ----

TEST(ScoresLayout, TabsAndTheOpeningTab) {
  // Both functions take a point and give the tab's number from 1, or 0 where there is no tab.
  EXPECT_EQ(CScoresState::LargeTabAt(0, 129), 1);
  EXPECT_EQ(CScoresState::LargeTabAt(-2, 127), 1) << "2 px margin";
  EXPECT_EQ(CScoresState::LargeTabAt(840, 150), 6);
  EXPECT_EQ(CScoresState::LargeTabAt(500, 200), 0);
  EXPECT_EQ(CScoresState::SmallTabAt(200, 200), 2);
  EXPECT_EQ(CScoresState::SmallTabAt(360, 232), 3);
  EXPECT_EQ(CScoresState::SmallTabAt(600, 200), 0);
  // The all-time tab (3) wins for ranks up to 20: rank 20 opens it, while 21 falls back to the
  // daily tab (2). Without any rank the empty flag decides between 2 and 1, and removed gives 1
  // whatever the ranks say.
  const struct {
    bool removed;
    int daily, alltime;
    bool empty;
    int tab;
  } cases[] = {{true, 1, 1, true, 1},
               {false, 0, 20, false, 3},
               {false, 5, 21, false, 2},
               {false, 0, 0, true, 2},
               {false, 0, 0, false, 1}};
  for (const auto& c : cases) EXPECT_EQ(CScoresState::ChooseSmallTab(c.removed, c.daily, c.alltime, c.empty), c.tab);
}

TEST(ScoresLayout, OnlyTheFirstEqualRowAtOrAfterTheRankIsHighlighted) {
  CHighScoreMgr table;
  // Makes the rows Max 5000, Ann 5000, Ann 5000 and Ann 9000, with ids g0 to g3.
  for (int i = 0; i < 4; ++i)
    table.AddEntry(i == 0 ? "Max" : "Ann", 1000 * (i < 3 ? 5 : 9), i, 1, ("g" + std::to_string(i)).c_str(), "i", 0, 0,
                   0, false, 0, 0);
  CHighScoreEntry mine;
  mine.Set("Ann", 5000, 0, 0, "g2", "i", 0, 0, 0, false, 0, 0);
  // Row 1 has the time but not the name, so row 2 is taken, although its id is g1: name and time
  // decide here, not the id. From rank 4 only the 9000 row is left, which gives 0, as does rank 0.
  EXPECT_EQ(CScoresState::FindHighlightedRow(table, mine, 1), 2);
  EXPECT_EQ(CScoresState::FindHighlightedRow(table, mine, 3), 3);
  EXPECT_EQ(CScoresState::FindHighlightedRow(table, mine, 4), 0);
  EXPECT_EQ(CScoresState::FindHighlightedRow(table, mine, 0), 0);
  // The local search does go by the game: of the two equal Ann rows it finds the one with id g2.
  EXPECT_EQ(CScoresState::FindLocalRow(table, mine), 3);
}

// The scores screen and the casual map appear with a screen wipe; their
// later redraws flip.
TEST_F(ScoreScreens, TheScreensStartWithAWipe) {
  StartOn(STATE_TITLE);
  // Wipe steps counted, nothing shown.
  struct CountedCopies : CWipeOutput {
    void CopyToScreen(const RECT&) override { ++copies; }
    int copies = 0;
  } wipe;
  int& copies = wipe.copies;
  // Made after wipe and so destroyed before it; the output is never left pointing at a dead
  // object.
  HostGuard<CWipeOutput> guard(GetWipeOutput, SetWipeOutput, &wipe);
  for (int type : {STATE_SCORES, STATE_ENDLESS}) {
    SCOPED_TRACE(type);
    copies = 0;
    ASSERT_TRUE(GetGameStateMgr().SetState(type, 0, 0, 0));
    // The wipe runs inside SetState, so its steps are already counted here, before any further
    // frame.
    EXPECT_GT(copies, 300);
    copies = 0;
    Run(50);
    static_cast<CGameState*>(GetGameStateMgr().GetCurrentState())->Redraw(false);
    EXPECT_EQ(copies, 0);
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0));
    Run(50);
  }
  // Straight from the scores to the map (its button): the map draws no
  // sprite of the screen that ended.
  ASSERT_TRUE(GetGameStateMgr().SetState(STATE_SCORES, 0, 0, 0));
  Run(50);
  copies = 0;
  EXPECT_TRUE(GetGameMgr().OnCommand(0, kCmdScoresEndless, 0));
  EXPECT_EQ(Current(), STATE_ENDLESS);
  EXPECT_GT(copies, 300);
}

TEST_F(ScoreScreens, OpensOnTheAllTimeTabOfTheTownWithTheEntryHighlighted) {
  StartOn(STATE_TITLE);
  ASSERT_TRUE(AddFinishedGameScore("Ann"));
  CHighScoreEntry other;
  other.Set("Zed", 1000, 1, 1, "z", "i", 0, 0, 0, false, 0, 0);
  CHighScoreMgr* alltime = GetServerScoreTable(2, true);
  alltime->AddEntryCopy(&other);
  alltime->AddEntryCopy(GetHighScoreRanks().pRankedEntry);
  // Set by hand, as the service would report it. A rank of 2 is within the 20 that open the
  // all-time tab.
  GetHighScoreRanks().nAlltimeRank = 2;
  ASSERT_TRUE(GetGameStateMgr().SetState(STATE_SCORES, 0, 0, 0));
  auto* scores = CurrentAs<CScoresState>();
  ASSERT_NE(scores, nullptr);
  EXPECT_EQ(scores->GetSmallTab(), 3);
  EXPECT_EQ(scores->GetLargeTab(), 2);
  EXPECT_TRUE(scores->IsEntryRowShown());
  EXPECT_EQ(scores->GetHighlightedRow(), 2);
  EXPECT_EQ(scores->GetRowsDrawn(), 2) << "only the table's entries";
  Run(50);
  Shot("scores.png");
  // Another town hides row 0; the current tab changes nothing.
  GetGameMgr().OnLButtonDown(0, 20, 150);
  EXPECT_EQ(scores->GetLargeTab(), 1);
  EXPECT_FALSE(scores->IsEntryRowShown());
  GetGameMgr().OnLButtonDown(0, 20, 150);
  EXPECT_EQ(scores->GetLargeTab(), 1);
  // The small tabs choose the kind.
  GetGameMgr().OnLButtonDown(0, 40, 200);
  EXPECT_EQ(scores->GetSmallTab(), 1);
  // The small tab changes the kind only; the town stays the 1 chosen by the click before.
  EXPECT_EQ(scores->GetShownTable(), GetLocalScoreTable(1, 1));
  Key(VK_ESCAPE);
  Run(50);
  EXPECT_EQ(Current(), STATE_TITLE);
  EXPECT_FALSE(SpriteExists(CScoresState::kHighlightId));
}

// The widest values an entry holds fit their cells on the screen (the cells
// as drawn: moved 7 px left, tahoma 14); one digit more does not.
TEST_F(ScoreScreens, TheWidestValuesOfAnEntryFitTheirCells) {
  StartOn(STATE_TITLE);
  CQorText* text = GetGameText();
  ASSERT_NE(text, nullptr);
  // Measures without drawing, then asks the text object whether the last text overflowed. The
  // edges are passed by address, so each call works on fresh copies.
  auto fits = [&](const std::string& s, int nLeft, int nRight) {
    int l = nLeft - 7, t = 262, r = nRight - 7, b = 281;
    EXPECT_TRUE(text->DrawText(nullptr, nullptr, nullptr, s.c_str(), &l, &t, &r, &b, "tahoma", 896, 896, 0, 255, 0, 0,
                               0, 0, 0, 24 | 0x1C01 | QORTEXT_MEASURE, 0))
        << s;
    return !text->HasOverflow();
  };
  char buf[64];
  // One row per value: the cell's edges before the shift, whether it is a time, and whether it
  // should fit. Multiplying by 10 and adding 9 puts one more digit on the largest count.
  struct Case {
    int value;
    bool time;
    int left, right;
    bool fit;
  } const cases[] = {
      {kMaxScoreWorkers, false, 564, 621, true},
      {kMaxScoreWorkers * 10 + 9, false, 564, 621, false},
      {kMaxScoreMaterials, false, 625, 713, true},
      {kMaxScoreTimeMs, true, 726, 815, true},
  };
  for (const Case& c : cases) {
    if (c.time) {
      ASSERT_TRUE(FormatTimeMs(buf, static_cast<uint32_t>(c.value)));
    } else
      ASSERT_TRUE(FormatThousands(buf, c.value));
    EXPECT_EQ(fits(buf, c.left, c.right), c.fit) << buf;
  }
  // The screen with such an entry: it opens on the daily table of the town played.
  CHighScoreMgr* daily = GetServerScoreTable(2, false);
  ASSERT_TRUE(daily->AddEntry(std::string(kScoreNameChars, 'n').c_str(), kMaxScoreTimeMs, kMaxScoreWorkers,
                              kMaxScoreMaterials, "g", "i", 0, 0, 0, false, 0, 0));
  ASSERT_TRUE(GetGameStateMgr().SetState(STATE_SCORES, 0, 0, 0));
  Run(50);
  Shot("scores_widest.png");
}

// The game's own source of a finished casual game: the play screen's town,
// level time, game id and start, the workers hired and the materials spent.
TEST_F(ScoreScreens, AFinishedCasualGameEntersWithWhatWasPlayed) {
  StartOn(STATE_TITLE);
  // Takes the place of the fixed facts from SetUp; TearDown removes whichever source is set.
  InstallFinishedGameSource();
  // An optional, so that emplace can end one guard before it makes the next.
  std::optional<ValueGuard<int>> mode;
  mode.emplace(GetGameMode, SetGameMode, 1);
  GetPlayGame().nLevel = 2;
  GetPlayGame().nLevelTime = 754321;
  GetPlayGame().nGameStartTime = 1234567;
  std::snprintf(GetPlayGame().sGameId, sizeof GetPlayGame().sGameId, "{game-77}");
  // The statistics add up, so they must start from zero for 12 and 345 to come out exactly.
  GetGameStats().Reset();
  GetGameStats().Add(PLAYSTAT_WORKERS_RECEIVED, 12);
  GetGameStats().Add(PLAYSTAT_MATERIALS_SPENT, 345);
  ASSERT_TRUE(AddFinishedGameScore("Ann"));
  const CHighScoreEntry* e = GetHighScoreRanks().pRankedEntry;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(GetLocalScoreTable(1, 2)->GetCount(), 1);
  EXPECT_STREQ(e->name, "Ann");
  EXPECT_EQ(e->completiontime, 754321);
  EXPECT_EQ(e->workersemployed, 12);
  EXPECT_EQ(e->materialsused, 345);
  EXPECT_STREQ(e->gameguid, "{game-77}");
  EXPECT_EQ(e->gamestart, 1234567);
  mode.emplace(GetGameMode, SetGameMode, 0);
  // The play game and the statistics are shared by the whole program, so the values played here
  // must not reach later tests.
  GetPlayGame() = PlayGame();
  GetGameStats().Reset();
}

}  // namespace
