/*
 * Runs the guide's talk scripts tick by tick against a fake host that records what is said,
 * revealed, given and awarded. A test picks a talk with Reset, lets time pass through Run, and
 * plays the rest of the globe by changing the host's flags. The script moves on when its time is
 * up and the host allows it: the guide must be free and must take the line, and some steps also
 * wait for a reveal or an award to end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/globe/GlobeCities.h"
#include "screens/globe/GlobeGuide.h"
#include "shell/users/UserList.h"

namespace {

// Records what the script does; the guide is free unless told otherwise.
class FakeGuideHost : public IGlobeGuideHost {
 public:
  bool IsGuideFree() const override { return bFree; }
  // A refused line is neither recorded nor remembered here, so the script has to offer it again on
  // a later tick.
  bool Say(const char* sKey, int nDelayMs) override {
    if (bRefuse) return false;
    said.push_back(sKey);
    lastDelay = nDelayMs;
    return true;
  }
  void OpenSelectedLevel() override { user.RaiseLevelStatus(nSelected, 1); }
  // The reveal begins here but never ends by itself: a test has to clear bRevealing before a
  // script that waits for it can go on.
  void RevealCity(int nCity) override {
    revealed.push_back(nCity);
    bRevealing = true;
  }
  bool IsAnyCityRevealing() const override { return bRevealing; }
  void ShowGiftWithSparkles(int nCity, int) override { gifts.push_back(nCity); }
  // Only the request is recorded. Whether an award counts as shown is up to bAward, which the
  // tests set by hand.
  void ShowAward(bool bPerfect) override { awards.push_back(bPerfect); }
  bool IsAwardShown() const override { return bAward; }
  void BlinkPlay(int nMs) override { blinks.push_back(nMs); }
  int GetSelectedLevel() const override { return nSelected; }
  int GetCityOfLevel(int nLevel) const override {
    const CGlobeCity* c = cities.GetCityOfLevel(nLevel);
    // 0 stands for a level that belongs to no city.
    return c ? c->m_nCity : 0;
  }
  bool IsSelectLevelMode() const override { return bSelect; }
  CUser& GetUser() override { return user; }

  mutable CGlobeCityList cities;
  CUser user;
  int nSelected = 1;
  bool bFree = true, bRefuse = false, bRevealing = false, bAward = false, bSelect = false;
  int lastDelay = -1;
  std::vector<std::string> said;
  std::vector<int> revealed, gifts, blinks;
  std::vector<bool> awards;
};

class Guide : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.cities.SetUp(host.user, 1, false)); }
  void Run(int nMs, int nStep = 100) {
    // Time passes in whole ticks, rounded up: Run(250) makes three ticks of 100 ms.
    for (int t = 0; t < nMs; t += nStep) guide.Tick(nStep, host);
  }
  FakeGuideHost host;
  CGlobeGuide guide;
};

}  // namespace

TEST(GlobeTalkKind, PicksTheTalkForTheCareer) {
  CUser fresh;
  // Passed by reference, as input and output: it asks for the select-level mode, and a finished
  // career switches it on.
  bool bSelect = false;
  EXPECT_EQ(PickGlobeTalkKind(fresh, 1, 1, false, bSelect), GLOBE_TALK_NEW_GAME);
  EXPECT_FALSE(bSelect);

  CUser mid;
  for (int l = 1; l <= 3; ++l) mid.SetLevelStatus(l, 2);
  mid.SetLevelStatus(4, 1);
  EXPECT_EQ(PickGlobeTalkKind(mid, 4, 4, true, bSelect), GLOBE_TALK_CONTINUE);
  // The same career and levels as above; the fourth argument alone turns the continue talk into
  // the one for a new city.
  EXPECT_EQ(PickGlobeTalkKind(mid, 4, 4, false, bSelect), GLOBE_TALK_NEW_CITY);
  bSelect = true;
  EXPECT_EQ(PickGlobeTalkKind(mid, 2, 2, true, bSelect), GLOBE_TALK_SELECT_LEVEL);

  CUser done;
  for (int l = 1; l <= kGlobeLevelCount; ++l) done.SetLevelStatus(l, 2);
  bSelect = false;
  EXPECT_EQ(PickGlobeTalkKind(done, 36, 35, true, bSelect), GLOBE_TALK_FINISHED);
  EXPECT_TRUE(bSelect);
  CUser perfect;
  // Level status 3 throughout gives the perfect talk, where status 2 above gives the plain
  // finished one.
  for (int l = 1; l < CUser::kNumLevels; ++l) perfect.SetLevelStatus(l, 3);
  bSelect = false;
  EXPECT_EQ(PickGlobeTalkKind(perfect, 36, 35, true, bSelect), GLOBE_TALK_PERFECT);
}

TEST_F(Guide, NewGameOpensTheFirstCityThenHintsAndReminds) {
  guide.Reset(GLOBE_TALK_NEW_GAME);
  Run(100);
  ASSERT_EQ(host.said, std::vector<std::string>{"Glober_NewGame_0"});
  // 4.1 s have passed and nothing is revealed yet; the next 200 ms bring both the opening of level
  // 1 and the reveal of city 1.
  Run(4000);
  EXPECT_TRUE(host.revealed.empty());
  Run(200);
  EXPECT_EQ(host.revealed, std::vector<int>{1});
  EXPECT_EQ(host.user.GetLevelStatus(1), 1);
  Run(1000);
  EXPECT_EQ(host.said.size(), 1u);  // waits for the reveal
  host.bRevealing = false;
  Run(100);
  EXPECT_EQ(host.said.back(), "Glober_NewGame_2");
  EXPECT_EQ(host.blinks, std::vector<int>{kGlobeBlinkPlayMs});
  // The hint is followed by about five seconds of rest. Only then does the reminder mode begin,
  // with one line for each kGlobeReminderMs.
  Run(5100);
  EXPECT_TRUE(guide.m_bReminder);
  const size_t n = host.said.size();
  Run(kGlobeReminderMs);
  EXPECT_EQ(host.said.size(), n + 1);
  EXPECT_EQ(host.said.back(), "Glober_ClickPlayReminder");
  Run(kGlobeReminderMs);
  EXPECT_EQ(host.said.size(), n + 2);
}

TEST_F(Guide, ALineWaitsUntilTheGuideTakesIt) {
  guide.Reset(GLOBE_TALK_SELECT_LEVEL);
  host.bRefuse = true;
  Run(3000);
  // The step doesn't advance while the host refuses the line, nor while the guide is busy below.
  // The line is late but not lost, and is said just once when both allow it.
  EXPECT_EQ(guide.m_nStep, 0);
  host.bRefuse = false;
  host.bFree = false;
  Run(500);
  EXPECT_EQ(guide.m_nStep, 0);
  host.bFree = true;
  Run(100);
  EXPECT_EQ(host.said, std::vector<std::string>{"Glober_SelectLevel_0"});
}

TEST_F(Guide, NewCityGivesThePreviousCitysGiftAndRevealsTheNext) {
  // Level 4 is the first of city 2, so the gift is that of city 1 and the reveal that of city 2.
  // Select-level mode changes the closing line to its own variant.
  host.nSelected = 4;
  host.bSelect = true;
  guide.Reset(GLOBE_TALK_NEW_CITY);
  Run(1100);
  EXPECT_EQ(host.gifts, std::vector<int>{1});
  Run(2100);
  EXPECT_EQ(host.said.back(), "Glober_NewCity_1");
  Run(5100);
  EXPECT_EQ(host.revealed, std::vector<int>{2});
  EXPECT_EQ(host.user.GetLevelStatus(4), 1);
  host.bRevealing = false;
  Run(100);
  EXPECT_EQ(host.said.back(), "Glober_NewCity_3_SelectLevel");
}

TEST_F(Guide, FinishedCareerTalkPlaysOncePerUser) {
  guide.Reset(GLOBE_TALK_FINISHED);
  Run(1100);
  EXPECT_EQ(host.gifts, std::vector<int>{8});
  Run(2100);
  Run(1100);
  EXPECT_EQ(host.awards, std::vector<bool>{false});
  // Stands in for the award on the screen. The talk goes on to its second line meanwhile, but
  // holds the closing line until the award is gone.
  host.bAward = true;
  Run(1000);
  EXPECT_EQ(host.said.back(), "Glober_FinishedGame_2");
  host.bAward = false;
  Run(200);
  EXPECT_EQ(host.said.back(), "Glober_FinishedGame_3");
  EXPECT_TRUE(host.user.m_bDidFinishedGame);

  // The second visit skips to the closing line.
  host.said.clear();
  host.gifts.clear();
  // The user now carries m_bDidFinishedGame, so the same talk leaves out the gift and the award.
  guide.Reset(GLOBE_TALK_FINISHED);
  Run(5000);
  EXPECT_TRUE(host.gifts.empty());
  EXPECT_EQ(host.said, std::vector<std::string>{"Glober_FinishedGame_3"});
}
