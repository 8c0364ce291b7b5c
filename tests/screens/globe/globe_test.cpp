/*
 * Checks the globe's city list, sprite logics, reveal timing, button names and unlock key without
 * starting the game. The logics are called directly on sprites that live on the stack, against a
 * test host whose clock moves only when a test adds to `host.now`. A logic goes from state to
 * state across calls, so several calls at one time are often needed before an effect can be seen.
 * The logics also use the shared city list and the shared frame input, which the fixture puts back
 * after each of its tests. The plain tests build their own lists and users instead.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "screens/globe/GlobeCities.h"
#include "screens/globe/GlobeLogics.h"
#include "shell/logics/GenericLogics.h"
#include "shell/users/UserList.h"
#include "tests/support/Guards.h"
#include "tests/support/LogicHost.h"
#include "zuv32/libs/Sprites/Logic.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace {

class GlobeLogics : public ::testing::Test {
 protected:
  void SetUp() override {
    host.sub = 0;
    // The test host is in force from here until TearDown resets the guard.
    hostGuard.emplace(GetLogicHost, SetLogicHost, &host);
  }
  void TearDown() override {
    hostGuard.reset();
    // Both are shared by the whole process: a selected level or a talking guide left behind would
    // change what the next test's logics do.
    GetGlobeCities().Clear();
    GetGlobeFrameInput() = GlobeFrameInput();
  }
  void Run(CSprite& s, SpriteLogicFn fn, int nTimes = 1) {
    // Time stands still between these calls, so a count above one lets a logic pass through states
    // that follow each other without a wait.
    for (int i = 0; i < nTimes; ++i) fn(&s);
  }
  // A logic ends its sprite by setting this flag, not by freeing it, so the test can still read
  // the sprite afterwards.
  bool Deleted(const CSprite& s) const { return (s.m_dwObjectFlags & OBJ_FLAG_DELETE) != 0; }
  TestLogicHost host;
  std::optional<HostGuard<CLogicHost>> hostGuard;
};

}  // namespace

// Every level of the career has one button in one city; a city's levels run on
// in order, on one row, left to right and apart; nothing outside the career.
TEST(GlobeCities, EveryLevelHasOneButtonInOrder) {
  CUser user;
  CGlobeCityList list;
  ASSERT_TRUE(list.SetUp(user, 1, false));
  EXPECT_EQ(list.GetCityCount(), kGlobeCityCount);
  // Not reset between cities: the next city must begin with the number after the previous city's
  // last level.
  int nNext = 1;
  std::set<std::pair<int, int>> points;
  for (int c = 1; c <= list.GetCityCount(); ++c) {
    const CGlobeCity* pCity = list.GetCity(c);
    ASSERT_NE(pCity, nullptr) << c;
    EXPECT_EQ(pCity->m_nCity, c);
    ASSERT_FALSE(pCity->m_Levels.empty()) << c;
    for (size_t i = 0; i < pCity->m_Levels.size(); ++i) {
      const GlobeLevel& l = pCity->m_Levels[i];
      EXPECT_EQ(l.nLevel, nNext++) << c;
      EXPECT_EQ(l.y, pCity->m_Levels[0].y) << l.nLevel;
      if (i > 0) {
        EXPECT_GT(l.x, pCity->m_Levels[i - 1].x) << l.nLevel;
      }
      // The set covers all cities, so two buttons on the same point anywhere on the globe fail
      // here, not only neighbours in one city.
      EXPECT_TRUE(points.insert({l.x, l.y}).second) << l.nLevel;
      POINT pt;
      ASSERT_TRUE(list.GetLevelPoint(l.nLevel, &pt)) << l.nLevel;
      EXPECT_EQ(pt.x, l.x);
      EXPECT_EQ(pt.y, l.y);
      EXPECT_EQ(list.GetCityOfLevel(l.nLevel), pCity) << l.nLevel;
    }
  }
  EXPECT_EQ(nNext, kGlobeLevelCount + 1);
  // Levels just outside both ends of the career are refused, here with no point to fill in.
  EXPECT_FALSE(list.GetLevelPoint(kGlobeLevelCount + 1, nullptr));
  EXPECT_FALSE(list.GetLevelPoint(0, nullptr));
  EXPECT_EQ(list.GetCityOfLevel(kGlobeLevelCount + 1), nullptr);
  POINT gift;
  for (int c = 1; c <= kGlobeCityCount; ++c) EXPECT_TRUE(GetGlobeGiftPoint(c, &gift)) << c;
  EXPECT_FALSE(GetGlobeGiftPoint(kGlobeCityCount + 1, &gift));
}

TEST(GlobeCities, LockedSelectedLevelFallsBackToHighestOpen) {
  CUser user;
  // Levels 1 to 4 are passed (2) and level 5 is open but not passed (1), so 5 is the highest level
  // a fallback can reach.
  for (int l = 1; l <= 5; ++l) user.SetLevelStatus(l, l < 5 ? 2 : 1);
  EXPECT_EQ(CGlobeCityList::PickSelectedLevel(user, 3), 3);     // open: kept
  EXPECT_EQ(CGlobeCityList::PickSelectedLevel(user, 9), 5);     // locked
  EXPECT_EQ(CGlobeCityList::PickSelectedLevel(user, 0), 5);     // outside the career
  EXPECT_EQ(CGlobeCityList::PickSelectedLevel(CUser(), 7), 1);  // nothing open at all
  // The next city's first level, still locked after the last city's last level passed.
  CUser passed;
  for (int l = 1; l <= 3; ++l) passed.SetLevelStatus(l, 2);
  // Level 4 is locked but kept, since it opens city 2 and city 1 is passed to its end. Level 5 has
  // no such exception and falls back to 3, the highest open level.
  EXPECT_EQ(CGlobeCityList::PickSelectedLevel(passed, 4), 4);
  EXPECT_EQ(CGlobeCityList::PickSelectedLevel(passed, 5), 3);
  CGlobeCityList list;
  // SetUp applies the same fallback to the level it is given: 9 becomes 5. City 2 begins at level
  // 4, so it counts as open, while city 3 has no open level yet.
  ASSERT_TRUE(list.SetUp(user, 9, false));
  EXPECT_EQ(list.m_nSelectedLevel, 5);
  EXPECT_TRUE(list.GetCity(2)->IsOpen(user));
  EXPECT_FALSE(list.GetCity(3)->IsOpen(user));
}

TEST(GlobeCities, ListAndCityLimits) {
  CGlobeCityList list;
  // Additions succeed up to the fixed limit, and the next one is refused by its return value. The
  // same holds for the levels of a city below.
  for (int i = 0; i < kGlobeMaxCities; ++i) EXPECT_TRUE(list.AddCity(i + 1, 0, 0));
  EXPECT_FALSE(list.AddCity(17, 0, 0));
  CGlobeCity city;
  for (int i = 0; i < kGlobeMaxCityLevels; ++i) EXPECT_TRUE(city.AddLevel(i + 1, 0, 0));
  EXPECT_FALSE(city.AddLevel(11, 0, 0));
}

TEST(GlobeLogicNames, AllSixNamesRegister) {
  CLogicMgr mgr;
  ASSERT_TRUE(AddGlobeLogics(mgr));
  const char* names[] = {"GlobeButtonGlowLogic", "GlobeCityNameIntroLogic", "GlobeGiftLogic",
                         "GlobeAwardLogic",      "GlobeCloudLogic",         "TitleCloudLogic"};
  for (const char* n : names) ASSERT_NE(mgr.FindLogic(n), nullptr) << n;
  // Two names lead to one function, so a change to the cloud logic also changes the clouds that
  // use the title's name.
  EXPECT_EQ(mgr.FindLogic("TitleCloudLogic")->m_pfnLogic, &GlobeCloudLogic);
}

// Each call moves the cloud one pixel: 1523 becomes 1524, and the call that starts at 1524 puts it
// back at -500 with its height unchanged. Frame index 3 gives a wait of 75 between moves.
TEST_F(GlobeLogics, CloudDriftsWrapsAndWaitsByFrame) {
  CSprite s;
  s.SetPosition(1523, 63);
  s.m_nFrameIndex = 3;
  Run(s, GlobeCloudLogic);
  EXPECT_EQ(s.m_nX, 1524);
  EXPECT_EQ(s.m_Logic.m_nTimer, 75u);
  Run(s, GlobeCloudLogic);
  EXPECT_EQ(s.m_nX, -500);
  EXPECT_EQ(s.m_nY, 63);
}

// Translucency runs from 255, not visible, down to 0, solid. The gift is still hidden at 499 ms;
// at 500 ms one call ends the wait and the next has it in sight at 255. After 375 ms it is at
// about 128, halfway through a fade of 750 ms.
TEST_F(GlobeLogics, GiftWaitsForItsDelayThenFadesInAndStays) {
  CSprite s;
  s.m_Logic.m_anVars[kGlobeVarDelayMs] = 500;
  Run(s, GlobeGiftLogic);
  EXPECT_TRUE(s.IsHidden());
  host.now += 499;
  Run(s, GlobeGiftLogic);
  EXPECT_TRUE(s.IsHidden());
  host.now += 1;
  Run(s, GlobeGiftLogic, 2);
  EXPECT_FALSE(s.IsHidden());
  EXPECT_EQ(s.m_nTranslucency, 255);
  host.now += 375;
  Run(s, GlobeGiftLogic);
  EXPECT_NEAR(s.m_nTranslucency, 128, 1);
  host.now += 10000;
  Run(s, GlobeGiftLogic, 3);
  EXPECT_EQ(s.m_nTranslucency, 0);
  EXPECT_FALSE(Deleted(s));
}

TEST_F(GlobeLogics, CityNameLeavesWhenTheRevealEndsOrTheCityIsGone) {
  CGlobeCityList& cities = GetGlobeCities();
  ASSERT_TRUE(cities.SetUp(CUser(), 1, false));
  cities.GetCity(2)->m_bRevealing = true;
  CSprite s;
  s.m_Logic.m_anVars[kGlobeVarCity] = 2;
  s.m_Logic.m_anVars[kGlobeVarDelayMs] = 750;
  Run(s, GlobeCityNameIntroLogic);
  host.now += 750;
  Run(s, GlobeCityNameIntroLogic);  // the fade starts
  host.now += 750;
  // The fade is over, but the name stays for as long as its city is being revealed; no time limit
  // of its own removes it.
  Run(s, GlobeCityNameIntroLogic, 3);
  EXPECT_FALSE(Deleted(s));
  EXPECT_EQ(s.m_nTranslucency, 0);
  cities.GetCity(2)->m_bRevealing = false;
  Run(s, GlobeCityNameIntroLogic);
  EXPECT_TRUE(Deleted(s));

  CSprite orphan;
  // The list has no city 12, so the very first call marks the sprite for deletion instead of
  // waiting for a reveal that can't end.
  orphan.m_Logic.m_anVars[kGlobeVarCity] = 12;
  Run(orphan, GlobeCityNameIntroLogic);
  EXPECT_TRUE(Deleted(orphan));
}

TEST_F(GlobeLogics, AwardEndsWhenTheGuideStopsAndFadesOut) {
  GlobeFrameInput& in = GetGlobeFrameInput();
  in.bGuideTalking = true;
  CSprite s;
  Run(s, GlobeAwardLogic);
  // Set from the first call, while the award is still fading in, and cleared again only once the
  // sprite is marked for deletion, so whoever waits for the award also waits for both fades.
  EXPECT_TRUE(in.bAwardShown);
  host.now += 800;
  Run(s, GlobeAwardLogic, 3);
  EXPECT_FALSE(Deleted(s));
  in.bGuideTalking = false;
  // The end of the talk only starts the fade-out; without more time on the clock further calls
  // don't delete the sprite. It goes 500 ms later.
  Run(s, GlobeAwardLogic, 2);
  EXPECT_FALSE(Deleted(s));
  host.now += 500;
  Run(s, GlobeAwardLogic);
  EXPECT_TRUE(Deleted(s));
  EXPECT_FALSE(in.bAwardShown);
  EXPECT_EQ(s.m_nTranslucency, 255);
}

TEST_F(GlobeLogics, AwardShowsAtMostTenSeconds) {
  // The guide talks to the end of this test, so the award can only leave through its own time
  // limit.
  GetGlobeFrameInput().bGuideTalking = true;
  CSprite s;
  Run(s, GlobeAwardLogic);
  host.now += 750;
  Run(s, GlobeAwardLogic);  // shown from here
  host.now += 9999;
  Run(s, GlobeAwardLogic);
  host.now += 1000;
  Run(s, GlobeAwardLogic);
  EXPECT_FALSE(Deleted(s));  // still shown before the 10 s mark
  host.now += 1;
  Run(s, GlobeAwardLogic);  // starts the fade-out
  host.now += 500;
  Run(s, GlobeAwardLogic);
  EXPECT_TRUE(Deleted(s));
}

TEST_F(GlobeLogics, GlowFollowsTheSelectedLevel) {
  CGlobeCityList& cities = GetGlobeCities();
  ASSERT_TRUE(cities.SetUp(CUser(), 1, false));
  // Set directly, because SetUp would turn a locked level 12 into level 1 for a new user. The
  // first call leaves the glow hidden; the second shows it at the button of level 12.
  cities.m_nSelectedLevel = 12;
  CSprite s;
  Run(s, GlobeButtonGlowLogic);
  EXPECT_TRUE(s.IsHidden());
  Run(s, GlobeButtonGlowLogic);
  EXPECT_FALSE(s.IsHidden());
  EXPECT_EQ(s.m_nX, 850);
  EXPECT_EQ(s.m_nY, 383);
}

TEST(GlobeReveal, ButtonsComeOneByOneThenTheRevealEnds) {
  CGlobeCityList list;
  ASSERT_TRUE(list.SetUp(CUser(), 1, false));
  CGlobeCity& city = *list.GetCity(1);
  GlobeLevel level;
  // Time passed to an idle city isn't counted: had these 100 ms been kept, the 3499 ms step below
  // would already bring the first button.
  EXPECT_EQ(city.StepReveal(100, &level), CGlobeCity::REVEAL_IDLE);
  ASSERT_TRUE(city.StartReveal());
  // A second start during a reveal is refused, so it can't set the running reveal back to its
  // beginning.
  EXPECT_FALSE(city.StartReveal());
  EXPECT_TRUE(list.IsAnyRevealing());
  EXPECT_EQ(city.StepReveal(3499, &level), CGlobeCity::REVEAL_WAIT);
  ASSERT_EQ(city.StepReveal(1, &level), CGlobeCity::REVEAL_BUTTON);
  EXPECT_EQ(level.nLevel, 1);
  std::vector<int> shown = {1};
  // Small steps, since a step reports one button at most through `level`. The bound of 40 steps, 4
  // s, keeps a reveal that never ends from hanging the test.
  for (int i = 0; i < 40 && city.m_bRevealing; ++i)
    if (city.StepReveal(100, &level) == CGlobeCity::REVEAL_BUTTON) shown.push_back(level.nLevel);
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(list.IsAnyRevealing());
  EXPECT_EQ(city.m_nShown, 3);
}

TEST(GlobeButtons, SetNamesAndUnlockKey) {
  EXPECT_EQ(GetGlobeButtonSetName(7, false), "GLOBE_BUTTONS_LEVEL07");
  EXPECT_EQ(GetGlobeButtonSetName(35, true), "GLOBE_BUTTONS_LEVEL35_PERFECT");
  EXPECT_EQ(kGlobeButtonFlags | kGlobeButtonIgnoreInput, 0x680u);

  CGlobeUnlockKey key;
  // Presses in normal mode don't count towards the unlock: the full kGlobeUnlockCount is still
  // needed afterwards. One press more after the unlock doesn't fire it again.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(key.Press(false));  // normal mode: nothing
  for (int i = 1; i < kGlobeUnlockCount; ++i) EXPECT_FALSE(key.Press(true));
  EXPECT_TRUE(key.Press(true));
  EXPECT_FALSE(key.Press(true));

  CUser user;
  user.SetLevelStatus(1, 2);
  user.SetLevelStatus(2, 3);
  UnlockGlobeCareer(user);
  EXPECT_EQ(user.GetLevelStatus(2), 3);  // raised, never lowered
  // Opening goes on to at least level 37, and gifts are marked for city 7 but not for city 8.
  EXPECT_EQ(user.GetLevelStatus(37), 1);
  EXPECT_TRUE(user.m_bCityGift[7]);
  EXPECT_FALSE(user.m_bCityGift[8]);
}
