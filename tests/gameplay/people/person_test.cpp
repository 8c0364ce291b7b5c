// Persons: lines from talks, timing of appearance and leaving, chained and
// sticky lines, clicks on the mayor's bubble, the saved block and the three
// sprites, on a bare engine with talks and bubble drawing of the test's own.
#include "gameplay/people/Person.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gameplay/people/Talks.h"
#include "tests/gameplay/EffectsTestKit.h"

namespace {

// Drives the shared mayor and worker through their lines on a simulated clock that starts at 1000
// ms. Say looks a talk up in g_talks through FindTestTalk and asks CountDraw for the bubble, so a
// test can make either step fail. RunTo then moves the clock in 10 ms steps, ticking the person
// and afterwards the sprites. The fixture installs both hooks before a test and resets the two
// people before it removes them.
std::map<std::string, CTalk> g_talks;
bool g_bDrawFails = false;
int g_nDraws = 0;

// The pointer leads into the map itself, so the next-line counter that Say advances can be read
// back from g_talks. Map entries stay in place when others are added.
CTalk* FindTestTalk(const char* s) {
  auto it = g_talks.find(s);
  return it == g_talks.end() ? nullptr : &it->second;
}
bool CountDraw(const CPerson&) {
  ++g_nDraws;
  return !g_bDrawFails;
}

void AddTalk(const char* sName, std::vector<std::string> lines, bool bChain = false, int nMood = 0) {
  CTalk t;
  t.m_sName = sName;
  // Lines go in first because m_nLineCount is taken from the finished list. Adding a talk under a
  // known name replaces it, counter included.
  for (auto& s : lines) t.m_lines.push_back(TalkLine{s, 0});
  t.m_nLineCount = static_cast<int>(t.m_lines.size());
  t.m_bChain = bChain;
  t.m_nMood = nMood;
  t.m_nBubbleKind = TALKBUBBLE_LARGE;
  g_talks[sName] = t;
}

// How long the short lines used here stay up: a line that starts at 1500 ends at 6000.
constexpr int kShortLineMs = 4500;

struct PersonTest : FxFixture {
  PersonTest() {
    g_talks.clear();
    g_bDrawFails = false;
    g_nDraws = 0;
    CPerson::SetTalkFinder(FindTestTalk);
    CPerson::SetBubbleDrawer(CountDraw);
    AddTalk("HELLO", {"Hi there", "Second line", "Third"});
    AddTalk("CHAIN", {"One", "Two"}, true, TALKMOOD_HAPPY);
  }
  ~PersonTest() override {
    // Mayor and worker outlive a single test, so they are cleared here; otherwise the next test
    // would find a line still showing.
    GetMayor().Reset();
    GetWorker().Reset();
    CPerson::SetTalkFinder(nullptr);
    CPerson::SetBubbleDrawer(nullptr);
  }
  // Ticks the person and runs the sprites every 10 ms up to t.
  void RunTo(CPerson& person, DWORD t) {
    // Does nothing when the clock is already at t. The person ticks before the frame, so the
    // sprites see the state of the same moment.
    while (host.now < t) {
      const DWORD next = host.now + 10;
      host.now = next;
      person.Tick(static_cast<int32_t>(next), 10);
      FrameAt(next, 10);
    }
  }
};

TEST_F(PersonTest, SayTimesTheLineAndRefusesWhatItCannotSay) {
  CPerson& mayor = GetMayor();
  ASSERT_TRUE(mayor.SetKind(3, false));
  // A refused kind leaves the current one in place.
  EXPECT_FALSE(mayor.SetKind(11, false));
  EXPECT_FALSE(mayor.SetKind(0, false));
  EXPECT_EQ(mayor.m_nKind, 3);

  EXPECT_FALSE(mayor.Say("NOBODY", 0, false));
  ASSERT_TRUE(mayor.Say("HELLO", 100, false));
  // Not pinned: appears at now + delay, the line 400 ms later.
  EXPECT_EQ(mayor.m_nAppearTime, 1100);
  EXPECT_EQ(mayor.m_nLineStart, 1500);
  EXPECT_EQ(mayor.m_nLineEnd, 1500 + kShortLineMs);
  EXPECT_STREQ(mayor.m_sLineText, "Hi there");
  EXPECT_STREQ(mayor.m_sTalkName, "HELLO");
  EXPECT_EQ(mayor.m_nBubbleKind, TALKBUBBLE_LARGE);
  EXPECT_EQ(mayor.m_nLinesSaid, 1);
  // A second line waits for the first.
  EXPECT_FALSE(mayor.Say("HELLO", 0, false));
  // The refused call used up no line: the counter still points at "Second line".
  EXPECT_EQ(g_talks["HELLO"].m_nNextLine, 1);

  EXPECT_TRUE(mayor.EndLine());
  EXPECT_FALSE(mayor.EndLine());
  // A pinned person is already in place, so the 400 ms lead falls away and the line starts at 1000
  // + 100. The sticky flag gives it a length of 1999999 ms instead of 4500.
  mayor.m_bPinned = true;
  ASSERT_TRUE(mayor.Say("HELLO", 100, true));
  EXPECT_EQ(mayor.m_nLineStart, 1100);
  EXPECT_EQ(mayor.m_nLineEnd, 1100 + 1999999);
  EXPECT_TRUE(mayor.IsSticky());
}

TEST_F(PersonTest, AFailedBubbleLeavesPersonAndTalkAsTheyWere) {
  CPerson& worker = GetWorker();
  ASSERT_TRUE(worker.SetKind(PERSON_WORKER, false));
  g_bDrawFails = true;
  EXPECT_FALSE(worker.Say("HELLO", 0, false));
  EXPECT_FALSE(worker.m_bShowing);
  EXPECT_EQ(worker.m_nLinesSaid, 0);
  EXPECT_EQ(worker.m_nAppearTime, 0);
  // The talk must not move on either, or the retry below would say "Second line" instead of "Hi
  // there".
  EXPECT_EQ(g_talks["HELLO"].m_nNextLine, 0);
  g_bDrawFails = false;
  ASSERT_TRUE(worker.Say("HELLO", 0, false));
  EXPECT_STREQ(worker.m_sLineText, "Hi there");
  // Without its bubble pictures the real drawing fails and nothing is said.
  worker.EndLine();
  CPerson::SetBubbleDrawer(nullptr);
  EXPECT_FALSE(worker.Say("HELLO", 0, false));
  EXPECT_FALSE(worker.RedrawBubble());
  // The count is still that of the one successful Say; neither failed call changed it.
  EXPECT_EQ(worker.m_nLinesSaid, 1);
}

TEST_F(PersonTest, AppearsForItsLineAndLeavesAfterItsIdleTime) {
  struct Case {
    int kind;
    int idleLimit;
  };
  for (const Case c : {Case{PERSON_WORKER, 300}, Case{1, 1000}}) {
    SCOPED_TRACE(c.kind);
    // Both cases start at 1000 again, so they share one timetable: the line starts at 1400 and
    // ends at 5900. The worker is then still there at 6200 and gone by 6220, the mayor at 6900 and
    // 6920.
    host.now = 1000;
    CPerson& p = c.kind == PERSON_WORKER ? GetWorker() : GetMayor();
    ASSERT_TRUE(p.SetKind(c.kind, false));
    ASSERT_TRUE(p.Say("HELLO", 0, false));
    // The clock already stands at 1000, so no tick runs; the first one, at 1010, makes the person
    // visible.
    RunTo(p, 990 + 10);
    EXPECT_FALSE(p.m_bVisible);
    RunTo(p, 1010);
    EXPECT_TRUE(p.m_bVisible);
    RunTo(p, 1400 + kShortLineMs - 10);
    EXPECT_TRUE(p.m_bShowing);
    RunTo(p, 1400 + kShortLineMs);
    EXPECT_FALSE(p.m_bShowing);
    const DWORD ended = host.now;
    RunTo(p, ended + c.idleLimit);
    EXPECT_TRUE(p.m_bVisible);
    RunTo(p, ended + c.idleLimit + 20);
    EXPECT_FALSE(p.m_bVisible);
    p.Reset();
  }
}

TEST_F(PersonTest, AChainedTalkGoesOnWithoutAnotherCall) {
  CPerson& mayor = GetMayor();
  ASSERT_TRUE(mayor.SetKind(2, false));
  mayor.m_bPinned = true;
  ASSERT_TRUE(mayor.Say("CHAIN", 0, false));
  RunTo(mayor, 1010);
  EXPECT_EQ(mayor.m_nMood, TALKMOOD_HAPPY);
  RunTo(mayor, 1000 + kShortLineMs + 10);
  ASSERT_TRUE(mayor.m_bShowing);
  EXPECT_STREQ(mayor.m_sLineText, "Two");
  // The second line starts 250 ms after the first one's end at 5500, so at 5750, and ends at
  // 10250.
  EXPECT_EQ(mayor.m_nLineStart, 1000 + kShortLineMs + 250);
  EXPECT_EQ(mayor.m_nLinesSaid, 2);
  RunTo(mayor, 1000 + 2 * kShortLineMs + 300);
  EXPECT_FALSE(mayor.m_bShowing);
  // A chain stops after its last line and does not begin again with "One".
  EXPECT_EQ(mayor.m_nLinesSaid, 2);
}

TEST_F(PersonTest, ClicksSkipTheMayorsLineOnlyAfterItsFirstSecondsAndNeverASticky) {
  CPerson& mayor = GetMayor();
  ASSERT_TRUE(mayor.SetKind(1, true));
  mayor.m_bPinned = true;
  ASSERT_TRUE(mayor.Say("HELLO", 0, false));
  auto clickAt = [&](DWORD t) {
    // The clock stops one step short of t, so the button is down for a single tick.
    RunTo(mayor, t - 10);
    host.input = LOGIC_INPUT_LBUTTON;
    RunTo(mayor, t);
    host.input = 0;
  };
  // The line started at 1000. A click 1400 ms into it is ignored; one 1600 ms into it moves the
  // end to 2600 + 250 = 2850.
  clickAt(2400);
  EXPECT_EQ(mayor.m_nLineEnd, 1000 + kShortLineMs);
  clickAt(2600);
  EXPECT_EQ(mayor.m_nLineEnd, 2600 + 250);

  RunTo(mayor, 3500);
  ASSERT_FALSE(mayor.m_bShowing);
  ASSERT_TRUE(mayor.Say("HELLO", 0, true));
  clickAt(6000);
  EXPECT_EQ(mayor.m_nLineEnd - mayor.m_nLineStart, 1999999);
  // A direct SkipLine ends even a sticky line, which the click could not do. ShortenLine(1000)
  // afterwards must not push the nearer end further out.
  mayor.SkipLine();
  EXPECT_EQ(mayor.m_nLineEnd, 6000 + 250);
  mayor.ShortenLine(1000);
  EXPECT_EQ(mayor.m_nLineEnd, 6000 + 250);
}

TEST_F(PersonTest, FigureBlinkAndBubbleSprites) {
  CPerson& worker = GetWorker();
  ASSERT_TRUE(worker.SetKind(PERSON_WORKER, true));
  EXPECT_EQ(worker.GetImageSet(), "GAME_PEOPLE_WORKER");
  // The figure's sprite exists as soon as the kind is set; the blink and bubble sprites are
  // checked once frames have run.
  ASSERT_EQ(Count(5704), 1);
  RunTo(worker, 1020);
  EXPECT_EQ(Count(5705), 1);
  EXPECT_EQ(Count(5706), 1);
  CSprite* fig = Find(5704);
  ASSERT_NE(fig, nullptr);
  EXPECT_TRUE(fig->IsHidden());
  EXPECT_EQ(fig->m_nX, 964);
  EXPECT_EQ(Find(5705)->m_nY, 565 - 7);

  // Said at 1020, the line starts at 1420 and is due to end at 5920. With a bubble on screen it
  // still shows at 5970 and is over by 6120.
  ASSERT_TRUE(worker.Say("HELLO", 0, false));
  RunTo(worker, 1500);
  EXPECT_FALSE(fig->IsHidden());
  RunTo(worker, 1800);
  CSprite* bubble = Find(5706);
  EXPECT_FALSE(bubble->IsHidden());
  EXPECT_EQ(bubble->m_nX, 692);
  // The line's end waits for the bubble's fade-out.
  RunTo(worker, 1420 + kShortLineMs + 50);
  EXPECT_TRUE(worker.m_bShowing);
  RunTo(worker, 1420 + kShortLineMs + 200);
  EXPECT_FALSE(worker.m_bShowing);
  EXPECT_TRUE(bubble->IsHidden());

  worker.Reset();
  EXPECT_EQ(Count(5704) + Count(5705) + Count(5706), 0);
  EXPECT_EQ(worker.m_nKind, PERSON_NONE);
}

TEST_F(PersonTest, TheAgentNeverLeaves) {
  CPerson& agent = GetMayor();
  ASSERT_TRUE(agent.SetKind(PERSON_AGENT, true));
  EXPECT_EQ(agent.GetImageSet(), "GAME_PEOPLE_AGENT");
  // Two seconds pass without a line, longer than the 1000 ms after which an idle mayor goes, yet
  // the agent stays visible. It sits in the mayor's place but has sprites 5707 and 5708 of its
  // own.
  RunTo(agent, 3000);
  ASSERT_NE(Find(5707), nullptr);
  EXPECT_FALSE(Find(5707)->IsHidden());
  EXPECT_EQ(Count(5708), 1);
}

TEST_F(PersonTest, MayorKeysAndBlinkOffsets) {
  CPerson p;
  // Indexed by kind - 1: kind 1 has -20, kind 2 has -14 and the rest -19.
  const int dy[] = {-20, -14, -19, -19, -19, -19, -19, -19};
  std::vector<std::string> keys;
  for (int k = 1; k <= 8; ++k) {
    ASSERT_TRUE(p.SetKind(k, false));
    EXPECT_EQ(p.GetBlinkOffset().y, dy[k - 1]);
    const std::string key = p.GetImageSet();
    EXPECT_EQ(key.rfind("GAME_PEOPLE_", 0), 0u);
    char num[12];
    std::snprintf(num, sizeof num, "%02d", k);
    EXPECT_EQ(key.substr(key.size() - 2), num);
    keys.push_back(key);
  }
  // Sorting comes first because std::unique only finds equal neighbours.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
}

TEST_F(PersonTest, SavedBlockRoundTripsAndRejectsWhatDoesNotFit) {
  CPerson& worker = GetWorker();
  ASSERT_TRUE(worker.SetKind(PERSON_WORKER, false));
  ASSERT_TRUE(worker.Say("HELLO", 50, false));
  worker.m_nMood = 3;
  worker.m_nLeaveTime = 777;
  // The 0xEE filling shows which bytes Save writes: the 0 expected at 637 could not be there by
  // chance. The 8 extra bytes check that the returned end follows the block, not the buffer.
  std::vector<BYTE> buf(CPerson::kSavedSize + 8, 0xEE);
  BYTE* end = worker.Save(buf.data(), buf.data() + buf.size());
  ASSERT_EQ(end, buf.data() + CPerson::kSavedSize);
  EXPECT_EQ(buf[0], PERSON_WORKER);
  EXPECT_EQ(buf[36], 'H');  // the talk name follows nine numbers
  EXPECT_EQ(buf[637], 0);   // two spare bytes after the text
  EXPECT_EQ(worker.Save(buf.data(), buf.data() + CPerson::kSavedSize - 1), nullptr);

  // The bubble kind is forced to the worker's on load.
  std::vector<BYTE> edited(buf.begin(), buf.begin() + CPerson::kSavedSize);
  // The talk name takes 65 bytes from offset 36, so the bubble kind is at 36 + 65 = 101.
  edited[101] = 1;
  CPerson loaded;
  ASSERT_EQ(loaded.Load(edited.data(), edited.data() + edited.size()), edited.data() + edited.size());
  EXPECT_EQ(loaded.m_nKind, PERSON_WORKER);
  EXPECT_EQ(loaded.m_nBubbleKind, TALKBUBBLE_WORKER);
  EXPECT_EQ(loaded.m_nMood, 3);
  EXPECT_EQ(loaded.m_nLineStart, worker.m_nLineStart);
  EXPECT_EQ(loaded.m_nLeaveTime, 777);
  EXPECT_TRUE(loaded.m_bShowing);
  EXPECT_STREQ(loaded.m_sLineText, "Hi there");
  // The saved worker was set up without sprites, so this one was made by Load.
  EXPECT_EQ(Count(5704), 1);
  loaded.RemoveSprites();

  EXPECT_EQ(loaded.Load(edited.data(), edited.data() + 100), nullptr);
  std::vector<BYTE> bad = edited;
  bad[0] = 42;
  EXPECT_EQ(loaded.Load(bad.data(), bad.data() + bad.size()), nullptr);
  // A block with an unknown kind is refused before it changes the person.
  EXPECT_EQ(loaded.m_nKind, PERSON_WORKER);
  // Unterminated texts stay inside their fields.
  std::memset(bad.data() + 36, 'A', 65);
  // 512 bytes of text and the two spare ones are overwritten, leaving no terminator; Load must cut
  // the text to 511 characters and the name to 64.
  std::memset(bad.data() + 125, 'B', 514);
  bad[0] = PERSON_WORKER;
  ASSERT_NE(loaded.Load(bad.data(), bad.data() + bad.size()), nullptr);
  EXPECT_EQ(std::strlen(loaded.m_sTalkName), 64u);
  EXPECT_EQ(std::strlen(loaded.m_sLineText), 511u);
  loaded.RemoveSprites();
}

}  // namespace

namespace {

TEST_F(PersonTest, BothPeopleSaveInOrderAndLoadOnlyTogether) {
  ASSERT_TRUE(GetMayor().SetKind(4, true));
  ASSERT_TRUE(GetWorker().SetKind(PERSON_WORKER, true));
  GetMayor().m_bPinned = true;
  ASSERT_TRUE(GetMayor().Say("HELLO", 0, false));
  std::vector<BYTE> buf(2 * CPerson::kSavedSize);
  ASSERT_EQ(SavePeople(buf.data(), buf.data() + buf.size()), buf.data() + buf.size());
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(buf[CPerson::kSavedSize], PERSON_WORKER);
  EXPECT_EQ(SavePeople(buf.data(), buf.data() + buf.size() - 1), nullptr);

  ResetPeople();
  EXPECT_EQ(Count(5701) + Count(5704), 0);
  // A damaged worker block leaves both as they are.
  std::vector<BYTE> bad = buf;
  // The mayor's block comes first and is still good. That the mayor stays PERSON_NONE shows that
  // neither block is applied unless both pass.
  bad[CPerson::kSavedSize] = 99;
  EXPECT_EQ(LoadPeople(bad.data(), bad.data() + bad.size()), nullptr);
  EXPECT_EQ(GetMayor().m_nKind, PERSON_NONE);
  EXPECT_EQ(LoadPeople(buf.data(), buf.data() + buf.size() - 1), nullptr);

  ASSERT_EQ(LoadPeople(buf.data(), buf.data() + buf.size()), buf.data() + buf.size());
  EXPECT_EQ(GetMayor().m_nKind, 4);
  EXPECT_TRUE(GetMayor().m_bPinned);
  EXPECT_STREQ(GetMayor().m_sLineText, "Hi there");
  EXPECT_EQ(GetWorker().m_nKind, PERSON_WORKER);
  EXPECT_EQ(Count(5701), 1);
  EXPECT_EQ(Count(5704), 1);
  // Saved times are points on the game clock. The mayor's line was said at 1000 without delay, so
  // at 1400 a single tick brings him on.
  host.now = 1400;
  SetFrameDelta(400);
  TickPeople();
  EXPECT_TRUE(GetMayor().m_bVisible);
}

}  // namespace
