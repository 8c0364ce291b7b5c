// The mail files and manager, the mail block of the saved game, and the mail
// screen over a stand-in play screen in the started game.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gameplay/core/PlayStats.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/goals/Goals.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/mail/MailMgr.h"
#include "gameplay/mail/MailState.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/market/MarketEvents.h"
#include "gameplay/people/Person.h"
#include "gameplay/people/Talks.h"
#include "gameplay/resources/PlayerResources.h"
#include "gameplay/tutorial/Tutorial.h"
#include "shell/cues/SoundCues.h"
#include "shell/logics/GenericLogics.h"
#include "shell/text/LocalText.h"
#include "tests/gameplay/GameplayTestSupport.h"
#include "tests/screens/connection/dialog_fixture.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

namespace {

// Replaces the manager's letters with those in the text. The text is parsed before Clear, so on a
// parse failure the manager keeps what it had. True means that the text was readable, not that it
// gave any letter.
bool Parse(CMailMgr& mgr, const char* sText) {
  CQorInfo info;
  if (!info.LoadFromBuffer(sText, static_cast<int>(std::strlen(sText)))) return false;
  mgr.Clear();
  mgr.AddFromInfo(info);
  return true;
}

// Five sections give four letters, because B has money but no text and is dropped. A missing
// MaxLevel reads as 9999, while an explicit 0 becomes 99. A goal word that is not known costs the
// letter its trigger, not its place in the list.
TEST(MailFile, ParseTable) {
  CMailMgr mgr;
  ASSERT_TRUE(Parse(mgr,
                    "[A]\nText=Plain\n"
                    "[B]\nMoney=500\n"
                    "[C]\nText=Line one\\nline two\nMoney=250\nMinLevel=3\nMaxLevel=0\nFontAdj=-50\n"
                    "[D]\nText=Triggered\nTriggerGoal_Type= money \nTriggerGoal_Data1=40000\nMaxLevel=12\n"
                    "[E]\nText=Unknown goal\nTriggerGoal_Type=FLYING\n"));
  struct Row {
    const char* text;
    int money, minLevel, maxLevel, fontAdj;
    int triggerKind;  // -1 none
    int triggerData1;
  } rows[] = {
      {"Plain", 0, 0, 9999, 0, -1, 0},
      {"Line one\nline two", 250, 3, 99, -50, -1, 0},
      {"Triggered", 0, 0, 12, 0, GOAL_MONEY, 40000},
      {"Unknown goal", 0, 0, 9999, 0, -1, 0},
  };
  // This has to stop the test on a wrong count, since the loop below uses each letter without a
  // null check.
  ASSERT_EQ(mgr.GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const CMail* m = mgr.Get(i);
    const Row& r = rows[i];
    SCOPED_TRACE(r.text);
    EXPECT_STREQ(m->m_sText, r.text);
    EXPECT_EQ(m->m_nMoney, r.money);
    EXPECT_EQ(m->m_nMinLevel, r.minLevel);
    EXPECT_EQ(m->m_nMaxLevel, r.maxLevel);
    EXPECT_EQ(m->m_nFontAdjust, r.fontAdj);
    EXPECT_EQ(m->m_nTimesShown, 0);
    if (r.triggerKind < 0) {
      EXPECT_FALSE(m->HasTrigger());
    } else {
      ASSERT_TRUE(m->HasTrigger());
      EXPECT_EQ(m->GetTrigger()->GetType(), r.triggerKind);
      EXPECT_EQ(m->GetTrigger()->data1, r.triggerData1);
    }
  }
}

TEST(MailFile, ListHoldsAtMostTwoHundredLettersAndLongTextsAreCut) {
  std::string s;
  // Makes 230 letters of 600 characters each, so that both the list limit and the text limit are
  // exceeded.
  for (int i = 0; i < 230; ++i) s += "[L" + std::to_string(i) + "]\nText=" + std::string(600, 'x') + "\n";
  CMailMgr mgr;
  ASSERT_TRUE(Parse(mgr, s.c_str()));
  EXPECT_EQ(mgr.GetCount(), CMailMgr::kMaxLetters);
  EXPECT_EQ(std::strlen(mgr.Get(0)->m_sText), CMail::kMaxText);
  // Adding to a full list returns null and replaces no older letter.
  EXPECT_EQ(mgr.Add("one more", 0, 0, 1, 0), nullptr);
}

struct MailPick : ::testing::Test {
  CTestHooks hooks;
  CMailMgr mgr;
};

// At level 4 both A (levels 2 to 5) and C (from 3, with a goal of 0 money that is already met)
// could be picked, and C wins because it has a trigger. B asks for 99999999 and so stays out
// throughout.
TEST_F(MailPick, TriggeredLettersFirstAndEveryLetterOnce) {
  ASSERT_TRUE(Parse(mgr,
                    "[A]\nText=Plain\nMinLevel=2\nMaxLevel=5\n"
                    "[B]\nText=Rich\nTriggerGoal_Type=MONEY\nTriggerGoal_Data1=99999999\n"
                    "[C]\nText=Ready\nTriggerGoal_Type=MONEY\nTriggerGoal_Data1=0\nMinLevel=3\n"));
  EXPECT_EQ(mgr.PickForLevel(1), nullptr) << "no plain letter fits and no trigger is met there";
  CMail* ready = mgr.PickForLevel(4);
  ASSERT_NE(ready, nullptr);
  EXPECT_STREQ(ready->m_sText, "Ready");
  EXPECT_EQ(mgr.FindTriggered(4), ready);
  // Picking does not mark a letter as shown; the caller has to count it. Until then the same
  // letter is found again, as the line above checks.
  ++ready->m_nTimesShown;
  EXPECT_EQ(mgr.FindTriggered(4), nullptr);
  CMail* plain = mgr.PickForLevel(4);
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(plain->m_sText, "Plain");
  ++plain->m_nTimesShown;
  EXPECT_EQ(mgr.PickForLevel(4), nullptr) << "each letter once; the unmet trigger never";
}

TEST(MailBlock, SavesAndLoadsEveryLetterWithItsTrigger) {
  CMailMgr a;
  ASSERT_TRUE(Parse(a,
                    "[A]\nText=Plain\nMoney=300\nMinLevel=2\nMaxLevel=7\nFontAdj=20\n"
                    "[B]\nText=Sold\nTriggerGoal_Type=SELL\nTriggerGoal_Data1=3\n"));
  a.Get(0)->m_nTimesShown = 1;
  // Moves the cursor off 0, so that the check after loading can tell a restored cursor from a
  // fresh one.
  a.Next();
  std::vector<BYTE> buf(4096);
  BYTE* end = a.Save(buf.data(), buf.data() + buf.size());
  ASSERT_NE(end, nullptr);
  // The head is 8 bytes for count and cursor. Each letter takes 514 bytes of text and six
  // integers, the sixth telling whether a trigger follows. The one trigger adds 4 bytes for its
  // kind and then its own block, so the sum is 8 + 1076 + 4 = 1088 plus that block.
  EXPECT_EQ(end - buf.data(),
            8 + 2 * (514 + 24) + 4 + (a.Get(1)->GetTrigger()->Save(buf.data(), buf.data() + 512) - buf.data()));
  // Measuring the trigger above wrote its block over the start of the buffer, so the mail has to
  // be saved again before it is loaded.
  a.Save(buf.data(), buf.data() + buf.size());
  CMailMgr b;
  ASSERT_EQ(b.Load(buf.data(), end), end);
  ASSERT_EQ(b.GetCount(), 2);
  EXPECT_EQ(b.GetCursor(), 1);
  EXPECT_STREQ(b.Get(0)->m_sText, "Plain");
  EXPECT_EQ(b.Get(0)->m_nMoney, 300);
  EXPECT_EQ(b.Get(0)->m_nMinLevel, 2);
  EXPECT_EQ(b.Get(0)->m_nMaxLevel, 7);
  EXPECT_EQ(b.Get(0)->m_nFontAdjust, 20);
  EXPECT_EQ(b.Get(0)->m_nTimesShown, 1);
  ASSERT_TRUE(b.Get(1)->HasTrigger());
  EXPECT_EQ(b.Get(1)->GetTrigger()->GetType(), GOAL_SELL);
  EXPECT_EQ(b.Get(1)->GetTrigger()->data1, 3);
  // Too small a buffer writes nothing usable.
  EXPECT_EQ(a.Save(buf.data(), buf.data() + 100), nullptr);
}

// A refused block must leave the old list whole, so Load may not clear or fill the list before it
// knows that the block is good.
TEST(MailBlock, BadBlocksAreRefusedAndTheListStays) {
  CMailMgr a;
  ASSERT_TRUE(Parse(a, "[A]\nText=Keep me\n"));
  // Writes each integer as four bytes, lowest first: 201 gives C9 00 00 00. The cast to unsigned
  // makes -1 come out as four FF bytes.
  auto block = [](std::initializer_list<int32_t> ints) {
    std::vector<BYTE> v;
    for (int32_t n : ints)
      for (int i = 0; i < 4; ++i) v.push_back(static_cast<BYTE>(static_cast<uint32_t>(n) >> (8 * i)));
    return v;
  };
  const std::vector<BYTE> bad[] = {
      block({201, 0}),  // more letters than the list holds
      block({-1, 0}),   // negative count
      block({1, 2}),    // cursor past the end
      block({1, 0}),    // a letter promised, none there
      {1, 2, 3},        // too short for the head
  };
  for (const auto& v : bad) {
    EXPECT_EQ(a.Load(v.data(), v.data() + v.size()), nullptr);
    ASSERT_EQ(a.GetCount(), 1);
    EXPECT_STREQ(a.Get(0)->m_sText, "Keep me");
  }
  // A letter with a trigger of an unknown kind.
  std::vector<BYTE> v = block({1, 0});
  // The 514 zero bytes stand for an empty text, which puts the integers that follow where a
  // letter's fields belong.
  v.resize(v.size() + 514, 0);
  // Five fields of 0, then 1 to announce a trigger, then 77 as its kind. All parts before the kind
  // are well formed, so the refusal comes from the kind.
  const std::vector<BYTE> tail = block({0, 0, 0, 0, 0, 1, 77});
  v.insert(v.end(), tail.begin(), tail.end());
  EXPECT_EQ(a.Load(v.data(), v.data() + v.size()), nullptr);
  EXPECT_EQ(a.GetCount(), 1);
}

// ---- The authored mail against the save file's limit ----

class AuthoredMail : public ::testing::Test {
 protected:
  // The asset tree is read once for the suite, and both tests share the store. It must therefore
  // be static, while the other members are made anew for each test.
  static void SetUpTestSuite() { s_rez.AddTree(std::filesystem::path(TESS_SOURCE_DIR) / "assets" / "MAIN"); }
  void SetUp() override { SetLocalTextSources(&strings, &s_rez); }
  // The store outlives the test but the string table does not, so the pointers are cleared each
  // time.
  void TearDown() override { SetLocalTextSources(nullptr, nullptr); }
  static CMemoryRez s_rez;
  CQorInfo strings;
  CTestHooks hooks;
};
CMemoryRez AuthoredMail::s_rez;

TEST_F(AuthoredMail, BothModesHaveLettersWithMoneyAndGoals) {
  for (int nMode : {0, 1}) {
    CMailMgr mgr;
    ASSERT_TRUE(mgr.Load(nMode)) << nMode;
    int nMoney = 0, nGoals = 0;
    for (int i = 0; i < mgr.GetCount(); ++i) {
      const CMail* m = mgr.Get(i);
      nMoney += m->m_nMoney > 0;
      nGoals += m->HasTrigger();
      // A letter without MinLevel reads as 0 and one without MaxLevel as 9999, so these two checks
      // also force every authored letter to state both limits.
      EXPECT_GE(m->m_nMinLevel, 1);
      EXPECT_LE(m->m_nMaxLevel, nMode ? kCasualTowns : kCareerLevels);
    }
    EXPECT_GE(nMoney, 10) << nMode;
    EXPECT_GE(nGoals, 5) << nMode;
    // Every level of the mode can receive plain mail.
    for (int n = nMode ? 1 : 2; n <= (nMode ? kCasualTowns : kCareerLevels); ++n) {
      // In career the loop starts at level 2, so level 1 may be without a plain letter. Letters
      // with triggers do not count here, since their goals may not be met.
      bool bAny = false;
      for (int i = 0; i < mgr.GetCount(); ++i) bAny |= !mgr.Get(i)->HasTrigger() && mgr.Get(i)->FitsLevel(n);
      EXPECT_TRUE(bAny) << "level " << n << " mode " << nMode;
    }
  }
}

TEST_F(AuthoredMail, TheLargerModesMailBlockLeavesRoomInTheCheckpoint) {
  // Everything else the checkpoint holds at its largest, from the blocks'
  // own writers where they stand (the map with every plot, four goals that
  // each carry a trigger) and their fixed sizes otherwise (the talk library
  // with every book full, and room for the bar).
  constexpr long kCheckpointLimit = 94951;
  // Scratch space far above the limit, so that a writer does not run out of room; a null return
  // would make the length below meaningless.
  std::vector<BYTE> buf(300000);
  // Runs a writer over the whole buffer and takes the length from the end it returns. Each call
  // overwrites the last one, as only the length is wanted.
  auto size = [&](auto save) { return static_cast<long>(save(buf.data(), buf.data() + buf.size()) - buf.data()); };
  CMapMgr map;
  CGoalMgr goals;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(goals.Add(GOAL_UPGRADE4, 3, 0));
    goals.GetGoal(i)->SetTrigger(CGoalMgr::CreateGoal(GOAL_MONEY));
  }
  // This sum is kept by hand. A block added to the checkpoint has to be added here too, or the
  // test will allow more mail than really fits.
  const long nOthers = 4 + 4 + CLevelMgr::kSaveSize + 4 + 2 * CPlayStats::kSaveSize +
                       size([&](BYTE* p, BYTE* e) { return map.Save(p, e); }) + CPlayerResources::kSaveInts * 4 +
                       2 * static_cast<long>(CPerson::kSavedSize) + 2048 +  // the bar
                       CMarketEvents::kSaveInts * 4 + size([&](BYTE* p, BYTE* e) { return goals.Save(p, e); }) + 4 +
                       CTalkLibrary::kMaxBooks * (64 + 4 + CTalkBook::kMaxTalks * 24) + CTutorial::kSaveBytes +
                       static_cast<long>(CAmbientPlayer::kSaveSize) + 212;
  long nLargest = 0;
  for (int nMode : {0, 1}) {
    CMailMgr mgr;
    ASSERT_TRUE(mgr.Load(nMode));
    // A checkpoint holds the mail of one mode, so the larger of the two counts and not their sum.
    nLargest = std::max(nLargest, size([&](BYTE* p, BYTE* e) { return mgr.Save(p, e); }));
  }
  EXPECT_LT(nOthers + nLargest, kCheckpointLimit) << "others " << nOthers << ", mail " << nLargest;
  // A full list of two hundred letters would not fit.
  EXPECT_GT(nOthers + 8 + 200L * (514 + 28), kCheckpointLimit);
}

// ---- The mail screen ----

class StandInPlay : public CGameState {};

class MailScreen : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    // The dialog needs a play state beneath it, and an empty one keeps the real level from
    // running.
    RegisterStateMaker(STATE_PLAY, [] { return static_cast<CGameState*>(new StandInPlay()); });
    InstallMailScreen();
  }
  void TearDown() override {
    // The letters sit in the shared manager, so they would otherwise carry over into the next
    // test.
    GetMailMgr().Clear();
    DialogFixture::TearDown();
  }
  // Opens the mail screen over the play state at career level 5. Letters and level must be in
  // place before ShowMailDialog, because the letter is chosen at that moment. The game time is
  // noted just before opening, so that a test can compare it after closing.
  void OpenWith(const char* sFile) {
    StartOn(STATE_PLAY);
    ASSERT_TRUE(AddMailLogics(GetZuvEngine().GetLogicMgr()));
    ASSERT_TRUE(Parse(GetMailMgr(), sFile));
    GetLevelMgr().Load(5, 0);
    nTimeAtOpen = GetGameTime();
    ASSERT_TRUE(ShowMailDialog(300, 420));
    ASSERT_EQ(Current(), STATE_MAIL);
  }
  CMailState* Mail() { return CurrentAs<CMailState>(); }
  DWORD nTimeAtOpen = 0;
};

TEST_F(MailScreen, EnterAtTheButtonClosesAndPaysTheCheque) {
  OpenWith("[A]\nText=Here is your refund.\nMoney=777\nMinLevel=1\nMaxLevel=9\n");
  EXPECT_STREQ(GetShownMail().m_sText, "Here is your refund.");
  // Unlike PickForLevel, opening the screen counts the letter as shown.
  EXPECT_EQ(GetMailMgr().Get(0)->m_nTimesShown, 1);
  Frames(2200);
  Shot("mail-letter.png");
  ASSERT_NE(Mail(), nullptr);
  // Nothing may be posted while the letter is still open, so a payment cannot come before it is
  // closed.
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(Mail()->OnKeyDown(VK_RETURN, 0));
  Frames(1200);
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, LPARAM>>{{kCmdMailClosed, 0}}));
  // The fixture records posted commands, so the test hands the close command back to the screen
  // itself. That step posts the payment and returns to play.
  ASSERT_TRUE(Mail()->OnCommand(0, kCmdMailClosed, 0));
  // Each look at the commands shows those posted since the last look, which is why the close
  // command is absent here.
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, LPARAM>>{{kCmdMailPay, 777}}));
  EXPECT_EQ(Current(), STATE_PLAY);
  EXPECT_EQ(GetGameTime(), nTimeAtOpen) << "time spent on the letter does not count";
}

TEST_F(MailScreen, ALetterWithoutMoneyPaysNothing) {
  OpenWith("[A]\nText=Thank you!\nMinLevel=1\nMaxLevel=9\n");
  Frames(2200);
  EXPECT_TRUE(Mail()->OnKeyDown(VK_ESCAPE, 0));
  Frames(1200);
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, LPARAM>>{{kCmdMailClosed, 0}}));
  ASSERT_TRUE(Mail()->OnCommand(0, kCmdMailClosed, 0));
  // With no money in the letter, no pay command is posted at all, not even one with an amount of
  // 0.
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(Current(), STATE_PLAY);
}

// The single letter is for levels 20 to 30 and the level is 5, so nothing fits. The screen still
// opens, with a fixed text and 100 in money.
TEST_F(MailScreen, WithNoLetterForTheLevelTheBuiltInOneShows) {
  OpenWith("[A]\nText=Later\nMinLevel=20\nMaxLevel=30\n");
  EXPECT_STREQ(GetShownMail().m_sText, "You are doing a great job!");
  EXPECT_EQ(GetShownMail().m_nMoney, 100);
  EXPECT_FALSE(ShowMailDialog(1, 1)) << "nothing is pushed over a covered state";
}

}  // namespace
