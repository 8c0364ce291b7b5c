// The game-over and level-end signs, the bonus sign, gold stars, the
// server-data sign, exploding pieces and fireworks balls on a bare engine.
#include <gtest/gtest.h>

#include <cstring>

#include "gameplay/GameplayInstall.h"
#include "gameplay/effects/LevelEnd.h"
#include "gameplay/people/Person.h"
#include "tests/gameplay/EffectsTestKit.h"

namespace {

using Post = std::pair<int32_t, int32_t>;

// Drives single sprites through their logics frame by frame on the fixture's host clock. The host
// collects posted commands as pairs, so a test can check both what was posted and how often.
struct SignTest : FxFixture {
  // The stop flag and the rating are shared state outside the fixture; left set, they would affect
  // the next test.
  ~SignTest() override {
    SetLevelStarsStop(false);
    SetLevelEndRating(0);
  }
  CSprite* Make(int32_t id, const char* sLogic) { return mgr.CreateSpriteByLogicName(id, 0, 0, 2000, sLogic, 0); }
  // Frames every 10 ms up to t.
  void RunTo(DWORD t) {
    while (host.now < t) FrameAt(host.now + 10, 10);
  }
  // Holds the button for exactly one 10 ms frame, the one at t. The clock must still be before t,
  // or no frame sees the click.
  void ClickAt(DWORD t) {
    RunTo(t - 10);
    host.input = LOGIC_INPUT_LBUTTON;
    RunTo(t);
    host.input = 0;
  }
  // Compares addresses without reading through p, so it may be asked about a sprite that has
  // already been deleted.
  bool Alive(const CSprite* p) const {
    for (const CSprite* q : mgr.GetList())
      if (q == p) return true;
    return false;
  }
};

TEST_F(SignTest, TheEffectLogicsAreRegisteredUnderTheirNames) {
  size_t nCount = 0;
  const LogicName* table = GetGameplayEffectLogics(&nCount);
  ASSERT_GT(nCount, 0u);
  for (size_t i = 0; i < nCount; ++i) {
    // Registration must lead to the same function the table holds, not merely to some logic of
    // that name.
    const CLogic* l = logics.FindLogic(table[i].sName);
    ASSERT_NE(l, nullptr) << table[i].sName;
    EXPECT_EQ(l->m_pfnLogic, table[i].pfnLogic) << table[i].sName;
  }
  // The logics the signs below are made by are in it.
  for (const char* s : {"GameOverSignLogic", "LevelEndSignLogic", "LevelEndBonusSignLogic", "LevelEndRatingLogic",
                        "LevelStarLogic", "ExplodeImagePiecesLogic", "FireworksBallLogic"}) {
    bool bFound = false;
    for (size_t i = 0; i < nCount; ++i) bFound = bFound || std::strcmp(table[i].sName, s) == 0;
    EXPECT_TRUE(bFound) << s;
  }
  EXPECT_FALSE(AddGameplayEffectLogics(nullptr));
}

TEST_F(SignTest, GameOverSignSlidesInWaitsForTheClickAndSlidesOut) {
  CSprite* sign = Make(1200, "GameOverSignLogic");
  FrameAt(1000);
  EXPECT_EQ(sign->m_nY, 1368);
  // The sign waits below the screen for its first second, then slides between 2000 and 2760; 2370
  // is a point on the way.
  RunTo(2000);
  EXPECT_EQ(sign->m_nY, 1368);
  RunTo(2370);
  EXPECT_LT(sign->m_nY, 1368);
  EXPECT_GT(sign->m_nY, 447);
  RunTo(2760);
  EXPECT_EQ(sign->m_nY, 447);
  // Sprite 901 appears only once the sign has arrived, and is placed relative to it.
  ASSERT_EQ(Count(901), 1);
  EXPECT_EQ(Find(901)->m_nY, 447 + 190);
  EXPECT_TRUE(host.posts.empty());
  ClickAt(3000);
  EXPECT_EQ(Count(901), 0);
  EXPECT_EQ(host.posts, (std::vector<Post>{{42021, 14}}));

  // The click has posted its command but does not start the slide out; the state is set by hand
  // here. The same command is posted a second time when the sign has left.
  sign->m_Logic.m_nState = kGameOverSlideOut;
  RunTo(3400);
  EXPECT_GT(sign->m_nY, 447);
  EXPECT_EQ(host.posts.size(), 1u);
  RunTo(3780);
  EXPECT_FALSE(Alive(sign));
  EXPECT_EQ(host.posts, (std::vector<Post>{{42021, 14}, {42021, 14}}));
}

TEST_F(SignTest, GameOverSignFadesOutOnRequest) {
  CSprite* sign = Make(1200, "GameOverSignLogic");
  FrameAt(1000);
  // The fade can be requested during the opening wait, before the sign has ever slid in.
  sign->m_Logic.m_nState = kGameOverFadeOut;
  RunTo(1150);
  EXPECT_GT(sign->m_nTranslucency, 100);
  RunTo(1320);
  EXPECT_FALSE(Alive(sign));
  EXPECT_EQ(host.posts, (std::vector<Post>{{42021, 14}}));
}

TEST_F(SignTest, LevelEndSignRunsFromSlideInToTheEndCommand) {
  // A stop flag left from an earlier level would end the new stars, so the sign's first frame has
  // to clear it.
  SetLevelStarsStop(true);
  CSprite* sign = Make(601, "LevelEndSignLogic");
  FrameAt(1000);
  EXPECT_FALSE(GetLevelStarsStop());
  EXPECT_EQ(Count(604), 60);
  EXPECT_EQ(sign->m_nY, 1368);
  RunTo(2000);
  EXPECT_EQ(sign->m_nY, 447);
  EXPECT_EQ(Count(603), 1);
  // Clicks before the wait begins do nothing.
  ClickAt(2300);
  EXPECT_EQ(sign->m_nY, 447);
  RunTo(2760);
  ASSERT_EQ(Count(901), 1);
  EXPECT_EQ(Find(901)->m_nY, 447 + 224);
  ClickAt(2800);
  // The click removes sprite 901 at once, while the stars keep flying a little longer: the stop
  // flag is still clear here and set by 3010.
  EXPECT_EQ(Count(901), 0);
  EXPECT_FALSE(GetLevelStarsStop());
  RunTo(3010);
  EXPECT_TRUE(GetLevelStarsStop());
  EXPECT_EQ(Count(603), 0);
  RunTo(3500);
  EXPECT_GT(sign->m_nY, 447);
  // The end command must wait until the sign has gone, so nothing may be posted halfway through
  // the slide.
  EXPECT_TRUE(host.posts.empty());
  RunTo(3800);
  EXPECT_FALSE(Alive(sign));
  EXPECT_EQ(host.posts, (std::vector<Post>{{45043, 0}}));
  // The stars end with the flag.
  RunTo(5000);
  EXPECT_EQ(Count(604), 0);
}

TEST_F(SignTest, LevelEndSignWaitsForTheBonusGlowAndForServerData) {
  // With sprite 602 present, the sign holds back its 60 stars: none at 2900, all by 3100, where
  // the previous test had them on the first frame.
  Make(602, "DoNothing");
  CSprite* sign = Make(601, "LevelEndSignLogic");
  FrameAt(1000);
  EXPECT_EQ(Count(604), 0);
  RunTo(2900);
  EXPECT_EQ(Count(604), 0);
  RunTo(3100);
  EXPECT_EQ(Count(604), 60);
  RunTo(4200);
  EXPECT_EQ(Count(602), 0);
  EXPECT_EQ(sign->m_nY, 447);

  // A wait that ends when its time has passed.
  Make(909, "DoNothing");
  sign->m_Logic.m_nState = kLevelEndWait;
  // The variable holds an absolute time on the host clock, not a length, so the state lasts past
  // 4400 and is left by 4520.
  sign->m_Logic.m_anVars[kLevelEndWaitUntilVar] = 4500;
  RunTo(4400);
  EXPECT_EQ(sign->m_Logic.m_nState, kLevelEndWait);
  RunTo(4520);
  EXPECT_NE(sign->m_Logic.m_nState, kLevelEndWait);

  // Fading out removes the rating row and posts the same single end command as sliding out.
  sign->m_Logic.m_nState = kLevelEndFadeOut;
  RunTo(4900);
  EXPECT_FALSE(Alive(sign));
  EXPECT_EQ(Count(603), 0);
  EXPECT_EQ(host.posts, (std::vector<Post>{{45043, 0}}));
}

TEST_F(SignTest, RatingFollowsTheCursorWithABiasToTheRight) {
  // Positions outside the row are clamped: 50 lies left of it and still gives 1 star, while the
  // right edge at 300 gives 5.
  struct Case {
    int cx, stars;
  };
  // A row from 100 to 300.
  for (const Case c :
       {Case{100, 1}, Case{150, 2}, Case{200, 3}, Case{240, 4}, Case{260, 5}, Case{300, 5}, Case{50, 1}}) {
    SCOPED_TRACE(c.cx);
    EXPECT_EQ(LevelEndRatingAt(100, 300, c.cx), c.stars);
  }
  CSprite* row = Make(603, "LevelEndRatingLogic");
  host.cursor = {652, 611};
  FrameAt(1000);
  EXPECT_EQ(row->m_nX, 652);
  // Without its picture the row shows no stars.
  EXPECT_EQ(GetLevelEndRating(), 0);
}

TEST_F(SignTest, BonusSignZoomsInAndLightsItsGlow) {
  CSprite* bonus = Make(600, "LevelEndBonusSignLogic");
  FrameAt(1000);
  EXPECT_TRUE(bonus->IsHidden());
  EXPECT_EQ(bonus->m_nX, 650);
  // The sign stays hidden until about 2250, then zooms in. Sprite 602 must not exist before the
  // zoom is done, and is found at 2620.
  RunTo(2240);
  EXPECT_TRUE(bonus->IsHidden());
  RunTo(2260);
  EXPECT_FALSE(bonus->IsHidden());
  EXPECT_EQ(Count(602), 0);
  RunTo(2620);
  ASSERT_EQ(Count(602), 1);
  EXPECT_EQ(Find(602)->m_nX, 647);
  EXPECT_EQ(Find(602)->m_nY, 447 - 59);
}

TEST_F(SignTest, StarsFlyOutwardAndEndWithTheFlagOrTheSubState) {
  // A sub-state in which stars may fly; the loop at the end goes through those that end them.
  host.sub = 5;
  CSprite* star = Make(604, "LevelStarLogic");
  FrameAt(1000);
  ASSERT_TRUE(Alive(star));
  const int x0 = star->m_nX, y0 = star->m_nY;
  // The start is a random draw, so only its box can be checked.
  EXPECT_TRUE(x0 >= 500 && x0 <= 624 && y0 >= 300 && y0 <= 468);
  RunTo(3300);
  EXPECT_TRUE(Alive(star));
  EXPECT_TRUE(star->m_nX != x0 || star->m_nY != y0);
  // Stopped, a star ends when its flight does (at most 1,200 ms) and its
  // rest after it (at most 1,000 ms): where it is when the flag comes is a
  // random draw.
  SetLevelStarsStop(true);
  RunTo(3300 + 1200 + 1000 + 20);
  EXPECT_FALSE(Alive(star));

  SetLevelStarsStop(false);
  for (int sub : {1, 2, 9, 10, 14}) {
    host.sub = sub;
    CSprite* s = Make(604, "LevelStarLogic");
    // One frame is enough: a star made in one of these sub-states is gone after its first update.
    FrameAt(host.now + 10);
    EXPECT_FALSE(Alive(s)) << sub;
  }
}

TEST_F(SignTest, ServerDataSignFadesInWithLightsAndClosesAfterItsMinimumTime) {
  // Stands in for a rating row still on screen, which the sign's first frame must remove.
  Make(603, "DoNothing");
  CSprite* sign = Make(1500, "LevelRequestServerDataSign");
  FrameAt(1000);
  EXPECT_EQ(Count(603), 0);
  EXPECT_EQ(sign->m_nX, 760);
  RunTo(1220);
  ASSERT_EQ(Count(910), 1);
  EXPECT_EQ(Find(910)->m_nY, 412 + 37);
  // Closing is requested right after the fade in, and sprite 910 is deleted by hand. It is back at
  // 1400, which shows the sign still keeps its lights up until its minimum time is over. By 2260
  // they are gone and the sign itself is fading.
  sign->m_Logic.m_nState = kServerSignClose;
  RemoveSpritesById(910, true);
  RunTo(1400);
  EXPECT_EQ(Count(910), 1);
  RunTo(2260);
  EXPECT_EQ(Count(910), 0);
  EXPECT_TRUE(Alive(sign));
  RunTo(2600);
  EXPECT_FALSE(Alive(sign));
}

TEST_F(SignTest, PiecesFlyTheirArcFadeAndFreeTheirPaths) {
  // Piece offsets for the three refused calls: no image name, a count of zero and no x offsets.
  const int xo[2] = {0, 10}, yo[2] = {0, 10};
  EXPECT_FALSE(
      ExplodeImagePieces(nullptr, xo, yo, 2, 0, 0, 0, 20, 20, 50, 100, 75, 150, 25, 100, 750, 0, 600, 1202, 0, 0));
  EXPECT_FALSE(ExplodeImagePieces("X", xo, yo, 0, 0, 0, 0, 20, 20, 50, 100, 75, 150, 25, 100, 750, 0, 600, 1202, 0, 0));
  EXPECT_FALSE(
      ExplodeImagePieces("X", nullptr, yo, 2, 0, 0, 0, 20, 20, 50, 100, 75, 150, 25, 100, 750, 0, 600, 1202, 0, 0));

  // The test creates both paths but never deletes them: they pass to the piece through m_aUser,
  // and its delete call has to free them.
  auto* arc = new CExplodePiecePath;
  arc->m_nFloor = 768;
  // Heights are given upwards from the floor: 768 - 300 = 468 above it is screen y 300, which
  // GetPos returns at the start time.
  arc->Init(1000, 400, 768 - 300, 460, 768 - 400, 750, 80, 400, true, false);
  int x, y;
  ASSERT_TRUE(arc->GetPos(1000, x, y));
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
  arc->GetPos(1100, x, y);
  EXPECT_LT(y, 300);  // rises first
  auto* fade = new CKeyframePath;
  fade->Init(1000, 0, false, 3);
  // The x value of a key serves as translucency here: 0 until 600 ms, then up to 255 at 750 ms. At
  // 1700, 700 ms in, a straight line gives about 170, hence the check for more than 100.
  fade->AddKey(0, 0, 0);
  fade->AddKey(600, 0, 0);
  fade->AddKey(750, 255, 0);

  CSprite* piece = Make(1202, "ExplodeImagePiecesLogic");
  piece->m_Logic.m_aUser[0] = reinterpret_cast<uintptr_t>(arc);
  piece->m_Logic.m_aUser[1] = reinterpret_cast<uintptr_t>(fade);
  // The time the piece ends: it is still there at 1700 and gone at 1760.
  piece->m_Logic.m_anVars[67] = 1750;
  FrameAt(1000);
  // Without this flag the logic would not be called on deletion and could not free the paths.
  EXPECT_TRUE(piece->HasObjectFlags(OBJ_FLAG_CALL_ON_DELETE));
  EXPECT_EQ(piece->m_nX, 400);
  RunTo(1500);
  EXPECT_EQ(piece->m_nTranslucency, 0);
  RunTo(1700);
  EXPECT_GT(piece->m_nTranslucency, 100);
  EXPECT_GT(piece->m_nY, 300);
  RunTo(1760);
  EXPECT_FALSE(Alive(piece));
}

TEST_F(SignTest, FireworksBallFliesItsPathAndBursts) {
  auto* path = new CKeyframePath;
  path->Init(1000, 0, false, 2);
  path->AddKey(0, 500, 700);
  path->AddKey(1000, 500, 100);
  CSprite* ball = Make(1201, "FireworksBallLogic");
  ball->m_Logic.m_aUser[0] = reinterpret_cast<uintptr_t>(path);
  // The latest end of the flight. The burst comes first: y falls by 600 in 1000 ms, so it passes
  // 300 about 667 ms in, and the ball is gone by 1700.
  ball->m_Logic.m_anVars[67] = 2000;
  ball->m_Logic.m_anVars[68] = 300;  // bursts above this line
  FrameAt(1000);
  // The count covers balls in flight, so it must fall again when the ball bursts.
  EXPECT_EQ(GetFireworksBallCount(), 1);
  EXPECT_EQ(ball->m_nZ, 1990);
  RunTo(1500);
  EXPECT_TRUE(Alive(ball));
  EXPECT_EQ(ball->m_nY, 400);
  RunTo(1700);
  EXPECT_FALSE(Alive(ball));
  EXPECT_EQ(GetFireworksBallCount(), 0);
}

}  // namespace
