/*
 * Checks the sprites that the globe creates for gifts, awards and city names: their place, layer,
 * delay and logic variables. The fixture registers the logics and fills the shared city list
 * before a test creates sprites, and clears the sprites before that list. Sparkles are told apart
 * from the picture they surround by their layer alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "screens/globe/GlobeCities.h"
#include "screens/globe/GlobeLogics.h"
#include "screens/globe/GlobeSprites.h"
#include "shell/logics/Logics.h"
#include "shell/users/UserList.h"
#include "tests/support/SpriteEngine.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace {

struct GlobeSprites : ::testing::Test, TestSpriteEngine<> {
  GlobeSprites() {
    EXPECT_TRUE(AddLogics(&links));
    EXPECT_TRUE(AddGlobeLogics(logics));
    EXPECT_TRUE(GetGlobeCities().SetUp(CUser(), 1, false));
  }
  ~GlobeSprites() override {
    mgr.Clear();
    GetGlobeCities().Clear();
  }
  int Count(int z) const {
    int n = 0;
    // Each comparison adds 0 or 1.
    for (const CSprite* p : mgr.GetList()) n += p->m_nZ == z;
    return n;
  }
};

}  // namespace

TEST_F(GlobeSprites, GiftComesWithThirtyFiveSparklesAroundIt) {
  CSprite* gift = ShowGlobeGiftWithSparkles(mgr, 3, 400);
  ASSERT_NE(gift, nullptr);
  POINT at;
  ASSERT_TRUE(GetGlobeGiftPoint(3, &at));
  EXPECT_EQ(gift->m_nX, at.x);
  EXPECT_EQ(gift->m_nY, at.y);
  EXPECT_EQ(gift->m_nZ, 3);
  EXPECT_TRUE(gift->IsHidden());
  EXPECT_EQ(gift->m_Logic.m_anVars[kGlobeVarDelayMs], 400);
  EXPECT_EQ(Count(1890), kGlobeGiftSparkles);
  uint32_t nLast = 0;
  for (const CSprite* p : mgr.GetList()) {
    if (p->m_nZ != 1890) continue;
    EXPECT_LE(std::abs(p->m_nX - at.x), 75);
    EXPECT_LE(std::abs(p->m_nY - at.y), 75);
    EXPECT_TRUE(p->IsHidden());
    EXPECT_GE(p->m_Logic.m_nTimer, 400u);
    nLast = std::max(nLast, p->m_Logic.m_nTimer);
  }
  // Sparkles start 50 to 100 ms apart, and the last of 35 comes after 34 such gaps: between 2100
  // and 3800 ms with the delay of 400.
  EXPECT_GE(nLast, 400u + 34 * 50);
  EXPECT_LE(nLast, 400u + 34 * 100);
  EXPECT_EQ(ShowGlobeGiftWithSparkles(mgr, 9, 0), nullptr);

  // Only sparkles whose delay has run out come into sight.
  EXPECT_EQ(ShowStartedGlobeSparkles(mgr), 0);
  // 450 ms is enough for the first sparkle but far short of the last one's 2100 or more, so some
  // but not all appear. A second call finds none newly started.
  CSpriteMgr::SetTimeStep(450);
  mgr.Update(false);
  const int nShown = ShowStartedGlobeSparkles(mgr);
  EXPECT_GE(nShown, 1);
  EXPECT_LT(nShown, kGlobeGiftSparkles);
  EXPECT_EQ(ShowStartedGlobeSparkles(mgr), 0);
  // The time step is static, so it would carry over into later tests.
  CSpriteMgr::SetTimeStep(0);
}

TEST_F(GlobeSprites, AwardAndCityName) {
  CSprite* award = ShowGlobeAward(mgr, true);
  ASSERT_NE(award, nullptr);
  EXPECT_EQ(award->m_nId, kGlobeAwardSpriteId);
  EXPECT_EQ(award->m_nZ, 9990);
  EXPECT_EQ(Count(9999), kGlobeAwardSparkles);

  CSprite* name = ShowGlobeCityName(mgr, 7);
  ASSERT_NE(name, nullptr);
  const POINT at = GetGlobeCities().GetCity(7)->m_ptName;
  EXPECT_EQ(name->m_nX, at.x);
  EXPECT_EQ(name->m_nY, at.y);
  EXPECT_EQ(name->m_Logic.m_anVars[kGlobeVarCity], 7);
  // City 12 doesn't exist, so no sprite is made.
  EXPECT_EQ(ShowGlobeCityName(mgr, 12), nullptr);
}
