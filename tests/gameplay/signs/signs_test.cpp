// The sign manager's buttons and pending commands, the pass sign's time
// sentence and the board's fall, on a bare engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "gameplay/bar/Bar.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/signs/SignBase.h"
#include "gameplay/signs/SignMgr.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/text/LocalText.h"
#include "shell/users/UserList.h"
#include "tests/gameplay/EffectsTestKit.h"
#include "tests/gameplay/GameplayTestSupport.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

namespace {

using Post = std::pair<int32_t, int32_t>;

struct SignMgrTest : FxFixture {
  // The sign manager is global, so a sign that an earlier test left is destroyed before this one
  // starts.
  SignMgrTest() {
    EXPECT_TRUE(AddSignLogics(&logics));
    GetLevelMgr().SetFileSource(&none);
    GetSignMgr().Destroy();
  }
  // This body runs before the members and the base are destroyed, so the sign goes while the
  // fixture still exists and the level manager drops its pointer to none in time. The user is
  // reset because the button test writes his city gifts.
  ~SignMgrTest() override {
    GetSignMgr().Destroy();
    GetLevelMgr().SetFileSource(nullptr);
    GetUserList().GetCurrentUser() = CUser();
  }
  // Time passes in 10 ms frames and not in one jump, so falls and fades go through their steps.
  // The last frame may pass t by less than 10 ms.
  void RunTo(DWORD t) {
    while (host.now < t) FrameAt(host.now + 10, 10);
  }
  CMemoryRez none;
  CTestHooks hooks;
};

// The same sign kind is shown for each row, so the answer depends on the button id and the level,
// not on the sign. 19502 has four results: one for mode 1, and in mode 0 one for level 1, one for
// level 3 with the city's gift still to give and one with it taken. A button that sets a pending
// command ends the busy state at once; one that posts directly leaves the sign busy with nothing
// pending. 19500 and 19508 are not handled and change nothing.
TEST_F(SignMgrTest, ButtonsSetThePendingCommandOrPostAtOnce) {
  struct Row {
    int nId, nMode, nLevel;
    bool bGiftTaken;
    bool bHandled, bBusyAfter;
    int nPending, nParam;
    Post posted;  // {0, 0}: nothing posted at once
  } rows[] = {
      {19501, 0, 5, false, true, false, 43034, 10, {0, 0}}, {19502, 1, 2, false, true, false, 45249, 0, {0, 0}},
      {19502, 0, 1, false, true, false, 43142, 0, {0, 0}},  {19502, 0, 3, false, true, false, 45235, 0, {0, 0}},
      {19502, 0, 3, true, true, false, 45238, 0, {0, 0}},   {19504, 0, 3, false, true, false, 45238, 0, {0, 0}},
      {19506, 0, 5, false, true, false, 43034, 1, {0, 0}},  {19503, 0, 5, false, true, true, 0, 0, {45244, 0}},
      {19505, 0, 5, false, true, true, 0, 0, {45244, 0}},   {19507, 0, 5, false, true, true, 0, 0, {40013, 0}},
      {19500, 0, 5, false, false, true, 0, 0, {0, 0}},      {19508, 0, 5, false, false, true, 0, 0, {0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.nId);
    // Show refuses while another sign waits, so the last row's sign has to go first, and its
    // sprites and posts with it.
    GetSignMgr().Destroy();
    mgr.Clear();
    host.posts.clear();
    GetLevelMgr().Load(r.nLevel, r.nMode);
    // The gift flag is indexed by the level's city, so it can be set only after the level is
    // loaded.
    GetUserList().GetCurrentUser().m_bCityGift[GetLevelMgr().GetInfo().city] = r.bGiftTaken;
    ASSERT_TRUE(GetSignMgr().Show(SIGN_FAIL, 0));
    EXPECT_EQ(GetSignMgr().OnButton(r.nId), r.bHandled);
    EXPECT_EQ(GetSignMgr().IsBusy(), r.bBusyAfter);
    EXPECT_EQ(GetSignMgr().GetPendingCommand(), r.nPending);
    EXPECT_EQ(GetSignMgr().GetPendingParam(), r.nParam);
    if (r.posted.first) {
      EXPECT_EQ(host.posts, std::vector<Post>{r.posted});
    } else
      EXPECT_TRUE(host.posts.empty());
  }
}

TEST_F(SignMgrTest, ShowRefusesBadKindsAndASecondSignWhileOneWaits) {
  GetLevelMgr().Load(5, 0);
  EXPECT_FALSE(GetSignMgr().Show(0, 0));
  EXPECT_FALSE(GetSignMgr().Show(5, 0));
  ASSERT_TRUE(GetSignMgr().Show(SIGN_INTRO, 0));
  EXPECT_EQ(GetSignMgr().GetSign()->GetKind(), SIGN_INTRO);
  // One board and one person show that the two refused kinds created no sprites.
  EXPECT_EQ(Count(kSignBoardId), 1);
  EXPECT_EQ(Count(kSignPersonId), 1);
  EXPECT_FALSE(GetSignMgr().Show(SIGN_PASS, 0));
  EXPECT_EQ(GetSignMgr().GetSign()->GetKind(), SIGN_INTRO);
}

TEST_F(SignMgrTest, BoardFallsToRestAndPostsThePendingCommandAfterFadingOut) {
  GetLevelMgr().Load(5, 0);
  ASSERT_TRUE(GetSignMgr().Show(SIGN_FAIL, 100));
  // The 100 ms are the delay given to Show; the other 2600 are enough for the board to fall and
  // come to rest.
  RunTo(host.now + 100 + 2600);
  CSprite* board = Find(kSignBoardId);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->m_nX, kSignRestX);
  EXPECT_EQ(board->m_nY, kSignRestY);
  EXPECT_FALSE(board->IsHidden());
  // RETRY: nothing is posted until the board has gone.
  EXPECT_TRUE(GetSignMgr().OnButton(kCmdSignFailRetry));
  // 200 ms after the click the board is still fading, so the command only waits in the manager. By
  // 800 ms the board has gone and the command is posted with its parameter 1.
  RunTo(host.now + 200);
  EXPECT_TRUE(host.posts.empty());
  RunTo(host.now + 600);
  EXPECT_EQ(host.posts, (std::vector<Post>{{43034, 1}}));
  EXPECT_EQ(Count(kSignBoardId), 0);
  // The sign object outlives its board; Update is what releases it.
  GetSignMgr().Update();
  EXPECT_EQ(GetSignMgr().GetSign(), nullptr);
}

TEST_F(SignMgrTest, IntroContinuesOnAClickAnywhere) {
  GetLevelMgr().Load(5, 0);
  ASSERT_TRUE(GetSignMgr().Show(SIGN_INTRO, 0));
  RunTo(host.now + 2800);
  // The click arrives as frame input and not through OnButton. The sign answers by posting button
  // id 19501, which would then set the pending command. The input is held for a single frame.
  host.input = LOGIC_INPUT_LBUTTON;
  FrameAt(host.now + 10, 10);
  host.input = 0;
  ASSERT_FALSE(host.posts.empty());
  EXPECT_EQ(host.posts.front(), (Post{19501, 0}));
}

TEST_F(SignMgrTest, ConfettiStartsOnceAndStopsAtOnce) {
  GetLevelMgr().Load(5, 0);
  GetSignMgr().StartConfetti();
  EXPECT_EQ(Count(kSignConfettiId), 150);
  GetSignMgr().StartConfetti();
  EXPECT_EQ(Count(kSignConfettiId), 150);
  // With true the pieces are gone before another frame runs. With false they need frames to fade,
  // and 700 ms are enough.
  GetSignMgr().StopConfetti(true);
  EXPECT_FALSE(GetSignMgr().ConfettiExists());
  GetLevelMgr().Load(2, 1);
  GetSignMgr().StartConfetti();
  EXPECT_EQ(Count(kSignConfettiId), 60);
  // Without at once they fade out on their own.
  RunTo(host.now + 5600);
  GetSignMgr().StopConfetti(false);
  RunTo(host.now + 700);
  EXPECT_FALSE(GetSignMgr().ConfettiExists());
}

// A pass sign that records what it draws.
struct SpyPass : CSignPass {
  // Compose draws through these two overrides. They share one list, so comparing it checks the
  // order of the calls as well as their arguments.
  bool DrawImage(const char* sSet, int nFrame, int x, int y, bool bKeyed) override {
    char s[128];
    std::snprintf(s, sizeof s, "%s %d %d %d %d", sSet, nFrame, x, y, bKeyed);
    drawn.emplace_back(s);
    return true;
  }
  bool SetTalkText(const char* sTalk) override {
    drawn.emplace_back(std::string("talk ") + sTalk);
    return true;
  }
  std::vector<std::string> drawn;
};

TEST_F(SignMgrTest, PassBoardsHeaderAndStar) {
  GetLevelMgr().Load(5, 0);
  const uint32_t nExpertMs = static_cast<uint32_t>(GetLevelMgr().GetInfo().LevelExpertTimeSecs) * 1000;
  // With an expert time of 0 the rows below could not tell the two sides of the limit apart.
  ASSERT_GT(nExpertMs, 0u);
  const struct {
    int nLevel;
    uint32_t nElapsedMs;
    std::vector<std::string> drawn;
  } rows[] = {
      {5, 1000, {"GAME_SIGNS_HEADERS 3 335 69 0", "talk Pass", "GAME_SIGNS_PERFECT 1 335 397 1"}},
      {5, 0xFFFFFF0, {"GAME_SIGNS_HEADERS 3 335 69 0", "talk Pass"}},
      {5, nExpertMs, {"GAME_SIGNS_HEADERS 3 335 69 0", "talk Pass", "GAME_SIGNS_PERFECT 1 335 397 1"}},
      {5, nExpertMs + 1, {"GAME_SIGNS_HEADERS 3 335 69 0", "talk Pass"}},
      {1, 1000, {"GAME_SIGNS_HEADERS 5 335 69 0", "talk Pass"}},
  };
  // The star's limit is inclusive: exactly nExpertMs still earns it, one millisecond more does
  // not. Level 1 has another header frame and gets no star even after 1000 ms.
  for (const auto& r : rows) {
    GetLevelMgr().Load(r.nLevel, 0);
    SetGameTime(r.nElapsedMs);
    SpyPass sign;
    sign.Compose();
    EXPECT_EQ(sign.drawn, r.drawn) << r.nLevel << " " << r.nElapsedMs;
  }
  // The game time is global, so it is put back for the tests that follow.
  SetGameTime(0);
}

struct PassSentenceTest : ::testing::Test {
  void SetUp() override {
    const char* text =
        "[string]\nid=QXS_HOUR\nval=%i hour\n[string]\nid=QXS_HOURS\nval=%i hours\n"
        "[string]\nid=QXS_MINUTE\nval=%i minute\n[string]\nid=QXS_MINUTES\nval=%i minutes\n"
        "[string]\nid=QXS_SECOND\nval=%i second\n[string]\nid=QXS_SECONDS\nval=%i seconds\n"
        "[string]\nid=QXS_AND\nval=and\n[string]\nid=QXS_ENDLESS_LEVEL_TIME\nval=You built this town up in %s\n";
    ASSERT_TRUE(strings.LoadFromBuffer(text, static_cast<int>(std::strlen(text))));
    SetLocalTextSources(&strings, &rez);
  }
  // The text sources are pointers to members of this fixture, so they are cleared before the
  // members are destroyed.
  void TearDown() override { SetLocalTextSources(nullptr, nullptr); }
  std::string Sentence(uint32_t ms) {
    char s[256];
    EXPECT_TRUE(MakePassTimeSentence(ms, s, sizeof s));
    return s;
  }
  CQorInfo strings;
  CMemoryRez rez;
  CTestHooks hooks;
};

TEST_F(PassSentenceTest, EnglishInCapitalsWithEveryPartInItsNumber) {
  // 3723000 ms = 3600000 + 2 * 60000 + 3 * 1000, so 1 hour, 2 minutes and 3 seconds.
  EXPECT_EQ(Sentence(3723000), "YOU BUILT THIS TOWN UP IN 1 HOUR, 2 MINUTES AND 3 SECONDS.");
  EXPECT_EQ(Sentence(7260000 + 1000), "YOU BUILT THIS TOWN UP IN 2 HOURS, 1 MINUTE AND 1 SECOND.");
  // Hours are left out when there are none, but minutes stay, and 0 takes the plural.
  EXPECT_EQ(Sentence(59000), "YOU BUILT THIS TOWN UP IN 0 MINUTES AND 59 SECONDS.");
  // Capitals are for English only. The full stop is added in both cases, as the text itself has
  // none.
  hooks.SetEnglish(false);
  EXPECT_EQ(Sentence(3723000), "You built this town up in 1 hour, 2 minutes and 3 seconds.");
}

TEST_F(PassSentenceTest, ALooseFileCannotTurnTheSentenceIntoABadFormat) {
  // One hour, 2 minutes and 3 seconds pick exactly the strings given here. Their extra or
  // different conversions have no matching arguments, and %n would write to memory if it were used
  // as a format. The sentence must still be made and end in its full stop.
  const char* text =
      "[string]\nid=QXS_HOUR\nval=%s%s%n hour\n[string]\nid=QXS_MINUTES\nval=%i minutes %s\n"
      "[string]\nid=QXS_SECONDS\nval=%i seconds\n[string]\nid=QXS_AND\nval=%s and %n\n"
      "[string]\nid=QXS_ENDLESS_LEVEL_TIME\nval=Time %i %s\n";
  CQorInfo bad;
  ASSERT_TRUE(bad.LoadFromBuffer(text, static_cast<int>(std::strlen(text))));
  SetLocalTextSources(&bad, &rez);
  hooks.SetEnglish(false);
  const std::string s = Sentence(3723000);
  EXPECT_EQ(s.back(), '.');
  EXPECT_EQ(s.find("(null)"), std::string::npos);
}

}  // namespace
