// A play state over the small test town: the model's blocks filled, no
// engine, the virtual clock.
#pragma once

#include <vector>

#include "gameplay/bar/Bar.h"
#include "gameplay/mail/MailMgr.h"
#include "gameplay/people/Person.h"
#include "gameplay/people/Talks.h"
#include "gameplay/play/PlaySave.h"
#include "gameplay/play/PlayState.h"
#include "gameplay/signs/SignMgr.h"
#include "gameplay/tutorial/Tutorial.h"
#include "platform/core/timeapi.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/CheatCodes.h"
#include "shell/gamemgr/GameMgr.h"
#include "tests/gameplay/map/TownTestSupport.h"

class PlayTest : public TownTest {
 protected:
  void SetUp() override {
    TownTest::SetUp();
    qwin::UseVirtualClock(true);
    // The save tests expect this clock value, and the money added below, back after a load.
    SetGameTime(50000);
    ASSERT_TRUE(Build(6, {{0, 1}, {1, 2}}, {{1, 2}}, {0, 0, 0, 0, 0, 2}));
    Res().AddMoney(12345);
    map.GetPlot(1)->SetState(PLOT_FORSALE);
    map.GetPlot(2)->m_Job.Set(2, JOB_REPAIR, 1, 10000, 2);
    ResetPeople();
    // Assigning a fresh record wipes the old fields, so the level and the id are set after it.
    GetPlayGame() = PlayGame();
    GetPlayGame().nLevel = 12;
    std::snprintf(GetPlayGame().sGameId, sizeof(GetPlayGame().sGameId), "{0123-4567}");
  }
  void TearDown() override {
    // A level end shows its sign; the next test starts without one.
    GetSignMgr().Destroy();
    // The people and the play record outlive a test, so they are reset here for the next one.
    ResetPeople();
    GetPlayGame() = PlayGame();
    qwin::UseVirtualClock(false);
    TownTest::TearDown();
  }
  std::vector<BYTE> Save(const CPlayState& p) {
    // Room well beyond a body; the buffer is then cut to the bytes written, or emptied if the save
    // fails, which also fails the test.
    std::vector<BYTE> buf(200000);
    BYTE* e = p.SaveGameData(buf.data(), buf.data() + buf.size());
    EXPECT_NE(e, nullptr);
    buf.resize(e ? static_cast<size_t>(e - buf.data()) : 0);
    return buf;
  }
  CPlayState play;
};
