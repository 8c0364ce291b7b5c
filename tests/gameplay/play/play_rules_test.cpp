// The play screen's rules at their edges: when the checkpoint of a second is
// skipped and how often it comes, which levels fail on time, and the expert
// time's boundary; the screen's sprites live in a sprite engine.
#include <optional>

#include "gameplay/signs/SignMgr.h"
#include "gameplay/tutorial/Tutorial.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/Logics.h"
#include "tests/gameplay/play/PlayTestSupport.h"
#include "tests/support/Guards.h"
#include "tests/support/LogicHost.h"
#include "tests/support/SpriteEngine.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace {

class PlayRulesTest : public PlayTest, public TestSpriteEngine<> {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    ASSERT_TRUE(AddLogics(&links));
    engineGuard.emplace(GetGameEngine, SetGameEngine, &links);
    hostGuard.emplace(GetLogicHost, SetLogicHost, &logicHost);
  }
  void TearDown() override {
    mgr.Clear();
    GetSignMgr().Destroy();
    GetTutorial().Clear();
    engineGuard.reset();
    hostGuard.reset();
    SetGameMode(0);
    PlayTest::TearDown();
  }
  static void Restore(CPlayState& p, int32_t nSub) {
    const int32_t pending[3] = {}, tip[5] = {};
    p.RestoreSubStates(nSub, 0, 0, 0, 0, 0, pending, tip);
  }
  TestLogicHost logicHost;
  std::optional<HostGuard<CEngineLinks>> engineGuard;
  std::optional<HostGuard<CLogicHost>> hostGuard;
};

TEST_F(PlayRulesTest, CheckpointIsSkippedWhileSomethingIsUnderWay) {
  struct Case {
    const char* name;
    int32_t sub;
    int32_t sprite;  // 0: none
    bool sign;
    bool refused;
  } const cases[] = {
      {"running, nothing on", PLAYSUB_RUN, 0, false, false},
      {"goals met", PLAYSUB_GOALSMET, 0, false, true},
      {"intro", PLAYSUB_INTRO, 0, false, true},
      {"tip arrow", PLAYSUB_RUN, 1305, false, true},
      {"demolition explosion", PLAYSUB_RUN, 5509, false, true},
      {"worker truck", PLAYSUB_RUN, 5306, false, true},
      {"another sprite", PLAYSUB_RUN, 5307, false, false},
      {"level sign", PLAYSUB_RUN, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPlayState p;
    Restore(p, c.sub);
    if (c.sprite) {
      ASSERT_NE(mgr.CreateSpriteByLogicName(c.sprite, 0, 0, 0, "DoNothing", 0), nullptr);
    }
    if (c.sign) {
      ASSERT_TRUE(GetSignMgr().Show(SIGN_FAIL, 0));
    }
    EXPECT_EQ(p.CheckpointRefused(), c.refused);
    if (c.refused) {
      EXPECT_FALSE(p.Checkpoint());
    }
    // Once it is gone, the next second takes its checkpoint again.
    mgr.Clear();
    GetSignMgr().Destroy();
    EXPECT_EQ(p.CheckpointRefused(), c.sub != PLAYSUB_RUN);
  }
}

// The countdown of the checkpoint: reloaded with a second when it runs out,
// a third of one while a tutorial runs.
TEST_F(PlayRulesTest, CheckpointComesEverySecondAndThriceASecondInATutorial) {
  struct Case {
    int level;
    bool tutorial;
    int reload;
  } const cases[] = {{12, false, 1000}, {2, true, 333}, {2, false, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level * 10 + c.tutorial);
    LoadLevel(c.level, 0);
    GetTutorial().Clear();
    if (c.tutorial) {
      GetTutorial().Init();
      GetTutorial().SetLevel(c.level);
    }
    ASSERT_EQ(GetTutorial().IsActive(), c.tutorial);
    CPlayState p;
    Restore(p, PLAYSUB_RUN);
    SetFrameDelta(100);
    p.RunTimers();
    EXPECT_EQ(p.GetCheckpointCountdown(), c.reload);
    p.RunTimers();
    EXPECT_EQ(p.GetCheckpointCountdown(), c.reload - 100);
    SetFrameDelta(0);
  }
}

// Time running out fails a career level only; a casual one goes on.
TEST_F(PlayRulesTest, OnlyACareerLevelFailsOnTime) {
  struct Case {
    int mode;
    int remaining;
    int32_t sub;
  } const cases[] = {{0, 0, PLAYSUB_LEVELFAILED}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
  std::optional<ValueGuard<int>> mode;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 10 + c.remaining);
    mode.emplace(GetGameMode, SetGameMode, c.mode);
    LoadLevel(c.mode ? 2 : 12, c.mode);
    CPlayState p;
    GetPlayGame().nSubStateCopy = PLAYSUB_RUN;
    GetPlayGame().bLevelEnded = false;
    GetPlayGame().nTimeRemaining = c.remaining;
    Find(1, 1)->SetState(PLOT_DAMAGED);  // the goals are not met
    p.TestLevelEnd();
    EXPECT_EQ(p.GetSub(), c.sub);
    EXPECT_EQ(GetPlayGame().bLevelEnded, c.sub != 0);
    Find(1, 1)->SetState(PLOT_NORMAL);
  }
}

// A passed career level is perfect when its time is within the expert time;
// a casual town is passed and opens the next.
TEST_F(PlayRulesTest, ThePassedLevelsStatusAtTheExpertTime) {
  struct Case {
    int mode;
    int levelMs;
    int status;     // of the career level
    int casual[2];  // of the town and the next
  } const cases[] = {
      {0, 1, 3, {0, 0}},      {0, 299999, 3, {0, 0}}, {0, 300000, 3, {0, 0}},
      {0, 300001, 2, {0, 0}}, {0, 900000, 2, {0, 0}}, {1, 100000, 0, {2, 1}},
  };
  std::optional<ValueGuard<int>> mode;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levelMs);
    mode.emplace(GetGameMode, SetGameMode, c.mode);
    LoadLevel(c.mode ? 3 : 12, c.mode);
    GetLevelMgr().GetInfo().LevelExpertTimeSecs = 300;
    GetUserList().GetCurrentUser() = CUser();
    GetPlayGame().nLevel = c.mode ? 3 : 12;
    GetPlayGame().nLevelTime = c.levelMs;
    CPlayState p;
    p.SetSub(PLAYSUB_LEVELPASSED);
    const CUser& u = GetUserList().GetCurrentUser();
    EXPECT_EQ(u.GetLevelStatus(12), c.status);
    EXPECT_EQ(u.GetCasualLevelStatus(3), c.casual[0]);
    EXPECT_EQ(u.GetCasualLevelStatus(4), c.casual[1]);
    GetSignMgr().Destroy();
    mgr.Clear();
  }
}

}  // namespace
