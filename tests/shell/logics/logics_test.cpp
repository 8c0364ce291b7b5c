// The logic name table and the generic logics on sprites of a bare engine,
// with a settable game clock, input and command sink.
#include "shell/logics/Logics.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/gamemgr/GameMgr.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/logics/GenericLogics.h"
#include "tests/support/Guards.h"
#include "tests/support/LogicHost.h"
#include "tests/support/RecordingSprites.h"
#include "tests/support/SpriteEngine.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/Sprites/DrawList.h"
#include "zuv32/libs/Sprites/MotionPath.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

namespace {

// Joins a bare sprite engine to a fake host, so a test sets the clock, input and cursor and reads
// posted commands back. host is declared before hostGuard, so the guard goes first and the host is
// still there while the former one is put back.
struct LogicsFixture : ::testing::Test, TestSpriteEngine<> {
  LogicsFixture() : TestSpriteEngine(true) { EXPECT_TRUE(AddLogics(&links)); }
  ~LogicsFixture() override {
    // The sprites go while host is still installed, because a logic may be called once more on
    // deletion and could ask for it.
    mgr.Clear();
    SetFrameDelta(0);
  }
  CSprite* Make(const char* sLogic, int x = 0, int y = 0) {
    return mgr.CreateSpriteByLogicName(7, x, y, 10, sLogic, 0);
  }
  // One frame at game time t with a frame delta of d.
  void FrameAt(DWORD t, DWORD d = 16) {
    // Clock, frame delta and time step are set before the update, since the logics run inside it
    // and read them there.
    host.now = t;
    SetFrameDelta(d);
    CSpriteMgr::SetTimeStep(static_cast<int>(d));
    mgr.Update(false);
  }
  // Runs only this sprite's logic, so a sprite it deletes stays readable.
  void Run(CSprite* p, DWORD t) {
    host.now = t;
    p->RunLogic();
  }
  // 's' or 'h' for each of n frames of 50 ms after a first one at 1000.
  std::string Blinks(CSprite* p, int n) {
    // This first frame starts the logic and is not recorded, so the string begins with the second
    // frame of the first phase.
    FrameAt(1000, 50);
    std::string seen;
    for (int i = 0; i < n; ++i) {
      FrameAt(1000 + 50 * (i + 1), 50);
      seen += p->IsHidden() ? 'h' : 's';
    }
    return seen;
  }
  bool Alive(const CSprite* p) const {
    for (const CSprite* q : mgr.GetList())
      if (q == p) return true;
    return false;
  }

  TestLogicHost host;
  HostGuard<CLogicHost> hostGuard{GetLogicHost, SetLogicHost, &host};
};

// Answers null for an unknown name, so a missing logic shows up as a failed comparison instead of
// a crash.
SpriteLogicFn Fn(const CLogicMgr& m, const char* s) {
  const CLogic* l = m.FindLogic(s);
  return l ? l->m_pfnLogic : nullptr;
}

}  // namespace

int Walk(CSprite*) { return 0; }
// Two names on one callback: the callback alone cannot tell a Walker from a Runner, which the
// FindLogicName checks rely on.
bool AddWalkers(CLogicMgr& m) { return m.RegisterLogic(Walk, "Walker", 0) && m.RegisterLogic(Walk, "Runner", 0); }
bool AddDoors(CLogicMgr& m) { return m.RegisterLogic(DoNothing, "Door", 0) != nullptr; }
// Stands for a set whose registration fails.
bool AddNothing(CLogicMgr&) { return false; }

TEST(LogicNames, TheShellsNamesThenEverySetOnceInAnyOrder) {
  // The list of sets is shared by the whole process, so the scope keeps the sets added below from
  // reaching later tests.
  const CLogicSetsScope keep;
  EXPECT_FALSE(AddLogics(nullptr));
  CEngineLinks links;
  CLogicMgr logics;
  links.m_pLogicMgr = &logics;
  ASSERT_TRUE(AddLogics(&links));
  size_t n = 0;
  const LogicName* names = GetLogicNames(&n);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(logics.GetCount(), n);
  std::set<std::string> unique;
  for (size_t i = 0; i < n; ++i) {
    ASSERT_NE(names[i].pfnLogic, nullptr) << names[i].sName;
    unique.insert(names[i].sName);
    EXPECT_EQ(Fn(logics, names[i].sName), names[i].pfnLogic) << names[i].sName;
  }
  // A name listed twice would leave the set smaller than n.
  EXPECT_EQ(unique.size(), n);
  EXPECT_EQ(Fn(logics, "DoNothing"), &DoNothing);
  EXPECT_EQ(Fn(logics, "AlphaCycle"), &AlphaCycle);
  EXPECT_EQ(Fn(logics, "DemolishCheatLogic"), &DemolishCheatLogic);
  EXPECT_EQ(logics.FindLogic("NoSuchLogic"), nullptr);

  // Sets added in either order, one of them twice, give the same registry.
  size_t nSets = 0;
  GetLogicSets(&nSets);
  AddLogicSet(AddDoors);
  AddLogicSet(AddWalkers);
  AddLogicSet(AddDoors);
  // Neither the second AddDoors nor the null is stored, so the count below grows by two, not four.
  AddLogicSet(nullptr);
  size_t nNow = 0;
  GetLogicSets(&nNow);
  EXPECT_EQ(nNow, nSets + 2);
  CLogicMgr again;
  links.m_pLogicMgr = &again;
  ASSERT_TRUE(AddLogics(&links));
  // The three extra names are Walker, Runner and Door.
  EXPECT_EQ(again.GetCount(), n + 3);
  EXPECT_EQ(Fn(again, "Walker"), &Walk);
  EXPECT_EQ(Fn(again, "Door"), &DoNothing);
  // Names sharing a callback answer their own name for an instance made by it.
  CSprite walker;
  // Runner is the second name registered for Walk, so an answer taken from the first match on the
  // callback would be Walker and fail here.
  ASSERT_TRUE(walker.Create(0, 0, 0, again.FindLogic("Runner")));
  EXPECT_EQ(again.FindLogicName(&walker.m_Logic), "Runner");
  CSprite door;
  // Door shares DoNothing with the shell's own name of that callback, the same question across two
  // different sets.
  ASSERT_TRUE(door.Create(0, 0, 0, again.FindLogic("Door")));
  EXPECT_EQ(again.FindLogicName(&door.m_Logic), "Door");
  // A set that fails makes the whole registration fail, until it is dropped.
  AddLogicSet(AddNothing);
  EXPECT_FALSE(AddLogics(&links));
  RemoveLogicSet(AddNothing);
  // Removing a set that is no longer listed has no effect, as the unchanged count of n + 3 shows.
  RemoveLogicSet(AddNothing);
  CLogicMgr third;
  links.m_pLogicMgr = &third;
  EXPECT_TRUE(AddLogics(&links));
  EXPECT_EQ(third.GetCount(), n + 3);
}

TEST(LogicNames, AScopePutsBackTheSetsItFound) {
  size_t nBefore = 0;
  const LogicSetFn* before = GetLogicSets(&nBefore);
  // A copy by value, so the comparison at the end does not depend on the array that GetLogicSets
  // pointed to before the changes.
  const std::vector<LogicSetFn> kept(before, before + nBefore);
  {
    const CLogicSetsScope scope;
    AddLogicSet(AddNothing);
    AddLogicSet(AddWalkers);
    // Taking out the sets that were there makes the scope undo removals as well as additions; the
    // two sets just added are what remains.
    for (LogicSetFn fn : kept) RemoveLogicSet(fn);
    size_t nIn = 0;
    GetLogicSets(&nIn);
    EXPECT_EQ(nIn, 2u);
  }
  size_t nAfter = 0;
  const LogicSetFn* after = GetLogicSets(&nAfter);
  EXPECT_EQ(std::vector<LogicSetFn>(after, after + nAfter), kept);
}

TEST_F(LogicsFixture, DirectFlightWithNoDurationEndsAtOnceAndPosts) {
  CSprite* p = Make("DirectFlyingObjectLogic", 5, 5);
  int32_t* v = p->m_Logic.m_anVars;
  // v[66] and v[67] are the start and end times. Equal values leave a duration of zero, which must
  // lead straight to the end point and not to a division by it.
  v[66] = v[67] = 1000;
  // v[1] to v[2] is the way in x and v[3] to v[4] the way in y.
  v[1] = 10, v[2] = 300, v[3] = 20, v[4] = 400;
  // The command and its argument, posted as a pair on arrival.
  v[15] = 4242, v[16] = 7;
  Run(p, 1000);
  EXPECT_EQ(p->m_nX, 300);
  EXPECT_EQ(p->m_nY, 400);
  EXPECT_TRUE(p->HasObjectFlags(OBJ_FLAG_DELETE));
  EXPECT_EQ(host.posts, (std::vector<std::pair<int32_t, int32_t>>{{4242, 7}}));
}

TEST_F(LogicsFixture, DirectFlightInterpolatesPositionAlphaAndFrames) {
  CRecordingSet set("SET", 1, 5);
  CSprite* p = Make("DirectFlyingObjectLogic");
  p->SetImageFromSet(&set, 1);
  int32_t* v = p->m_Logic.m_anVars;
  // v[27] and v[28] are set so that translucency and frame follow the flight too. At 1500 half the
  // time is gone: x is 0 + 100 / 2 = 50, y is 50 + 100 / 2 = 100, translucency is 255 / 2 = 127
  // and the frame is 3, the middle of 1 to 5.
  v[66] = 1000, v[67] = 2000, v[1] = 0, v[2] = 100, v[3] = 50, v[4] = 150, v[27] = 1, v[28] = 1;
  Run(p, 1500);
  EXPECT_EQ(p->m_nX, 50);
  EXPECT_EQ(p->m_nY, 100);
  EXPECT_EQ(p->m_nTranslucency, 127);
  EXPECT_EQ(p->m_nFrameIndex, 3);
  EXPECT_FALSE(p->HasObjectFlags(OBJ_FLAG_DELETE));
  Run(p, 2000);
  EXPECT_TRUE(p->HasObjectFlags(OBJ_FLAG_DELETE));
  EXPECT_TRUE(host.posts.empty());  // no command given
}

TEST_F(LogicsFixture, FlyingObjectFallsOffScreenWithoutPostingOrEndsItsPathAndPosts) {
  struct Case {
    double t1, x1, y1;
    DWORD at;
    bool posted;
  };
  // Falling from 800 to 900 within a second: at 500 ms below 818.
  // A short path along y 100: over at 300 ms.
  for (const Case& c : {Case{1000, 100, 900, 1500, false}, Case{200, 200, 100, 1300, true}}) {
    host.posts.clear();
    auto* path = new CKeyframePath;
    path->Init(1000, 0, false, 4);
    // The end height tells the cases apart: the falling one starts at 800, the level one at 100.
    path->AddKey(0, 100, c.y1 == 900 ? 800 : 100);
    path->AddKey(c.t1, c.x1, c.y1);
    CSprite* p = Make("FlyingObjectLogic");
    // The logic takes over the raw pointer, so the test must not delete the path itself.
    p->m_Logic.m_aUser[0] = reinterpret_cast<uintptr_t>(path);
    p->m_Logic.m_anVars[15] = 555;
    FrameAt(1000);
    // Without this flag the manager would drop the sprite with no last call, and the path would
    // leak.
    EXPECT_TRUE(p->HasObjectFlags(OBJ_FLAG_CALL_ON_DELETE));
    FrameAt(1000 + 1);
    EXPECT_TRUE(Alive(p));
    FrameAt(c.at);
    EXPECT_FALSE(Alive(p));  // the state-29 call deletes the path
    EXPECT_EQ(host.posts.size(), c.posted ? 1u : 0u);
  }
}

TEST_F(LogicsFixture, FlyingObjectLeavesAnAlphaTrailEvery25Ms) {
  auto* path = new CKeyframePath;
  path->Init(1000, 0, false, 4);
  path->AddKey(0, 0, 100);
  path->AddKey(1000, 500, 100);
  CRecordingSet set("SET", 1, 2);
  CSprite* p = Make("FlyingObjectLogic");
  p->SetImageFromSet(&set, 2);
  p->m_Logic.m_aUser[0] = reinterpret_cast<uintptr_t>(path);
  // Switches the trail on.
  p->m_Logic.m_anVars[19] = 1;
  FrameAt(1000);
  for (DWORD t = 1010; t <= 1100; t += 10) FrameAt(t, 10);
  int trails = 0;
  for (CSprite* q : mgr.GetList())
    if (q != p && q->GetId() == kDecorationSpriteId && q->m_nZ == 9 && q->m_nFrameIndex == 2) ++trails;
  // With 10 ms frames a 25 ms interval is met late: after 1010 the next is due at 1035 and comes
  // at 1040, then 1065 gives 1070 and 1095 gives 1100.
  EXPECT_EQ(trails, 4);  // at 1010, 1040, 1070, 1100
}

TEST_F(LogicsFixture, AlphaCyclePulses750MsEachWay) {
  CSprite* p = Make("AlphaCycle");
  // The way back starts in the frame after the peak, at 1751, not at 1750. Halfway up is 375 * 255
  // / 750 = 127, and halfway down, at 2126, is 255 - 127 = 128.
  const std::pair<DWORD, int> table[] = {{1000, 0}, {1375, 127}, {1750, 255}, {1751, 255}, {2126, 128}, {2501, 0}};
  for (const auto& [t, alpha] : table) {
    FrameAt(t);
    EXPECT_EQ(p->m_nTranslucency, alpha) << t;
    EXPECT_TRUE(p->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT);
  }
  EXPECT_TRUE(p->HasObjectFlags(OBJ_FLAG_NO_COLLISIONS));
}

TEST_F(LogicsFixture, AniAlphaForwardLastsSeventyFiveMsAFrame) {
  CRecordingSet set("SET", 1, 8);
  struct Case {
    CSpriteFrameSet* pSet;
    DWORD life;
  };
  // Without an image the life is 300 ms, as long as four frames would take; the set of eight gives
  // 8 * 75 = 600 ms.
  for (const Case& c : {Case{nullptr, 300}, Case{&set, 600}}) {
    CSprite* p = Make("AniAlphaForwardLogic");
    if (c.pSet) p->SetImageFromSet(c.pSet, 1);
    FrameAt(1000);
    EXPECT_TRUE(p->IsHidden());
    FrameAt(1000 + c.life / 2);
    EXPECT_FALSE(p->IsHidden());
    EXPECT_EQ(p->m_nTranslucency, 127);
    // One millisecond before the end the sprite must still be there, which pins the limit exactly.
    FrameAt(1000 + c.life - 1);
    EXPECT_TRUE(Alive(p));
    FrameAt(1000 + c.life);
    EXPECT_FALSE(Alive(p));
  }
}

TEST_F(LogicsFixture, PopupHintOutsideTheRunFadesOutAfterItsFadeIn) {
  // A play sub-state outside the run, in which the hint does not wait for input.
  host.sub = 0;
  CSprite* p = Make("PopupHintLogic", 40, 50);
  FrameAt(1000);
  EXPECT_TRUE(p->IsHidden());
  // The logic keeps the x it was created at in v[5].
  EXPECT_EQ(p->m_Logic.m_anVars[5], 40);
  FrameAt(1375);
  EXPECT_FALSE(p->IsHidden());
  // m_nTranslucency tells how see-through a sprite is, so a fade-in runs from 255 down to 0:
  // halfway through 750 ms it is 255 - 127 = 128.
  EXPECT_EQ(p->m_nTranslucency, 128);
  FrameAt(1750);
  // Once fully opaque the sprite drops the translucent flag rather than being drawn with a
  // translucency of 0.
  EXPECT_FALSE(p->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT);
  FrameAt(1766);  // fade-out starts at once
  FrameAt(2116);
  EXPECT_FALSE(Alive(p));
}

TEST_F(LogicsFixture, PopupHintInTheRunIgnoresClicksForASecond) {
  CSprite* p = Make("PopupHintLogic");
  FrameAt(1000);
  FrameAt(1750);  // shown; grace until 2750
  // The button stays down from here on, so the same input is ignored at 2000 and 2400 and accepted
  // at 2750.
  host.input = LOGIC_INPUT_LBUTTON;
  FrameAt(2000);
  FrameAt(2400);
  EXPECT_TRUE(Alive(p));
  EXPECT_EQ(p->m_Logic.m_nState, 15);
  FrameAt(2750);  // grace over: the click ends it
  EXPECT_EQ(p->m_Logic.m_nState, 20002);
  // Releasing the button does not bring the hint back; the fade-out runs on and is over 350 ms
  // after the click.
  host.input = 0;
  FrameAt(3100);
  EXPECT_FALSE(Alive(p));
}

TEST_F(LogicsFixture, AttentionFlashBlinksByFrameDeltas) {
  CSprite* p = Make("AttentionFlashLogic");
  // 15 frames hidden (750 ms), 5 shown (250 ms).
  EXPECT_EQ(Blinks(p, 40),
            "hhhhhhhhhhhhhhsssssh"
            "hhhhhhhhhhhhhhsssssh");
}

TEST_F(LogicsFixture, TileFadeInQueuesItsFrameAndGoes) {
  CRecordingSet set("TILES", 1, 1);
  CSprite* p = Make("TileFadeInLogic", 64, 32);
  p->SetImageFromSet(&set, 1);
  // The first frame sets the logic up and the second, at the same time, starts the fade, so the
  // 750 ms count from 1000.
  FrameAt(1000);
  FrameAt(1000);  // now >= v[66]
  FrameAt(1375);
  EXPECT_FALSE(p->IsHidden());
  EXPECT_EQ(p->m_nTranslucency, 128);
  // While it fades the sprite draws itself; the draw list gets the frame when the fade is
  // complete.
  EXPECT_EQ(drawList.GetCount(), 0u);
  FrameAt(1750);
  EXPECT_FALSE(Alive(p));
  // The tile stays on screen through this entry after its sprite is gone.
  EXPECT_EQ(drawList.GetCount(), 1u);
}

TEST_F(LogicsFixture, FadeInOutSignFadesOutOnAKeyOverItsFadeInLength) {
  CSprite* p = Make("FadeInOutSignLogic");
  // The window from 1200 to 1600 gives a fade of 400 ms. That length is used again on the way out:
  // a key at 5000 ends the sign at 5400.
  p->m_Logic.m_anVars[66] = 1200;
  p->m_Logic.m_anVars[67] = 1600;
  FrameAt(1000);
  FrameAt(1100);
  EXPECT_TRUE(p->IsHidden());  // not yet begun
  FrameAt(1400);
  EXPECT_FALSE(p->IsHidden());
  EXPECT_EQ(p->m_nTranslucency, 128);
  FrameAt(1600);
  EXPECT_EQ(p->m_Logic.m_nState, 15);
  host.input = LOGIC_INPUT_KEY;
  FrameAt(5000);
  host.input = 0;
  FrameAt(5399);
  EXPECT_TRUE(Alive(p));
  FrameAt(5400);
  EXPECT_FALSE(Alive(p));
}

TEST_F(LogicsFixture, FunctionPathOwnedByTheLogicIsDeletedWithIt) {
  // Counts its deletions in the test's own variable, which outlives it, so both a leak and a
  // double delete would show.
  struct Line : CQorFuncBaseTXY {
    explicit Line(int* p) : pDeleted(p) {}
    ~Line() override { ++*pDeleted; }
    void GetXY(int32_t t, int& x, int& y) override { x = t / 10, y = 7; }
    int* pDeleted;
  };
  int deleted = 0;
  CSprite* p = Make("GenericQorFuncBaseTXYLogic");
  p->m_Logic.m_aUser[0] = reinterpret_cast<uintptr_t>(new Line(&deleted));
  // Hands the function object over to the logic, which then deletes it along with the sprite.
  p->m_Logic.m_anVars[0] = 1;
  p->m_Logic.m_anVars[66] = 1500;
  p->m_Logic.m_anVars[15] = 99;
  FrameAt(1000);
  FrameAt(1200);
  // GetXY is given the game time itself, not the time since the start: 1200 / 10 is 120, where the
  // 200 ms elapsed would give 20.
  EXPECT_EQ(p->m_nX, 120);
  EXPECT_EQ(p->m_nY, 7);
  FrameAt(1500);
  EXPECT_FALSE(Alive(p));
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(host.posts.size(), 1u);
}

TEST_F(LogicsFixture, MenuButtonFadesAwayWhileAPersonTalksAndBack) {
  CQorGuiControl control;
  control.SetFlags(QORGUI_SPRITE_APPEAR | QORGUI_SPRITE_DISAPPEAR);
  CSprite* p = Make("MenuButtonLogic");
  p->m_Logic.m_aUser[0] = reinterpret_cast<uintptr_t>(&control);
  FrameAt(1000);
  FrameAt(1016);
  EXPECT_EQ(p->m_Logic.m_nState, 15);
  host.talking[1] = true;
  FrameAt(1032);
  EXPECT_EQ(p->m_Logic.m_nState, 11);
  // The request flag is cleared once the fade it asked for has begun.
  EXPECT_FALSE(control.HasFlags(QORGUI_SPRITE_DISAPPEAR));
  // Long enough for the fade-out to finish; the button is then hidden and waits in state 5, still
  // alive, for the talk to end.
  for (DWORD t = 1048; t <= 2000; t += 16) FrameAt(t);
  EXPECT_TRUE(p->IsHidden());
  EXPECT_EQ(p->m_Logic.m_nState, 5);
  host.talking[1] = false;
  FrameAt(2016);
  EXPECT_EQ(p->m_Logic.m_nState, 10);
  EXPECT_FALSE(control.HasFlags(QORGUI_SPRITE_APPEAR));
  FrameAt(2666);
  EXPECT_EQ(p->m_Logic.m_nState, 15);
  EXPECT_FALSE(p->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT);
  // The sprite points at control, a local that is gone before the fixture's destructor runs, so
  // the sprite has to be cleared here.
  mgr.Clear();
}

namespace {

// A play with one plot to demolish, number 17, found only under the arguments 0, 1, 2. It records
// what is asked of it, so a test can check the order of the searches as well as the outcome.
class FakePlay : public CDemolishCheatPlay {
 public:
  int PickRandomPlot(int s, int o, int c) override {
    picks.push_back({s, o, c});
    return (s == 0 && o == 1 && c == 2 && havePlot) ? 17 : -1;
  }
  int GetDemolishWorkers(int) override { return needed; }
  int GetWorkers() override { return employed; }
  int GetFreeWorkers() override { return free; }
  // New workers are both employed and free, so the logic sees them at once if it asks again.
  void AddWorkers(int n) override {
    hired += n;
    employed += n;
    free += n;
  }
  bool StartDemolish(int nPlot) override {
    started.push_back(nPlot);
    return true;
  }
  bool havePlot = true;
  int needed = 0, employed = 0, free = 0, hired = 0;
  std::vector<std::vector<int>> picks;
  std::vector<int> started;
};

}  // namespace

TEST_F(LogicsFixture, DemolishCheatHiresOnlyTheMissingWorkersUpTo99) {
  struct Case {
    int employed, free, needed, hired;
  };
  // The number hired is needed less free, held to the room below 99. 10, 1, 6 lacks 5 and hires 5;
  // 95, 1, 6 lacks 5 too but has room for 4; 99 has no room; with 5 free for 3 nothing is lacking.
  const Case cases[] = {{10, 1, 6, 5}, {95, 1, 6, 4}, {99, 0, 6, 0}, {20, 5, 3, 0}};
  std::optional<HostGuard<CDemolishCheatPlay>> playGuard;
  for (const Case& c : cases) {
    FakePlay play;
    play.employed = c.employed, play.free = c.free, play.needed = c.needed;
    playGuard.emplace(GetDemolishCheatPlay, SetDemolishCheatPlay, &play);
    CSprite* p = Make("DemolishCheatLogic");
    FrameAt(1000);
    EXPECT_TRUE(p->IsHidden());
    EXPECT_EQ(p->m_Logic.m_nTimer, 200u);
    // Ends the 200 ms wait by hand, so the next frame acts whatever its delta is.
    p->m_Logic.m_nTimer = 0;
    FrameAt(1200);
    EXPECT_EQ(play.hired, c.hired) << c.employed << " " << c.free << " " << c.needed;
    EXPECT_LE(play.employed, 99);
    // The demolition starts in every case, even where the limit of 99 leaves too few free workers.
    EXPECT_EQ(play.started, std::vector<int>{17});
    // The searches run in this order and stop at the first one that yields a plot.
    EXPECT_EQ(play.picks, (std::vector<std::vector<int>>{{0, 1, 1}, {1, 1, 1}, {0, 1, 2}}));
    // The next wait varies within this range, so the test checks its bounds and not a value.
    EXPECT_GE(p->m_Logic.m_nTimer, 300u);
    EXPECT_LE(p->m_Logic.m_nTimer, 1100u);
    // Sprite first, then guard: both must be gone before play leaves scope at the end of the pass.
    mgr.Clear();
    playGuard.reset();
  }
  FakePlay none;
  none.havePlot = false;
  playGuard.emplace(GetDemolishCheatPlay, SetDemolishCheatPlay, &none);
  CSprite* p = Make("DemolishCheatLogic");
  FrameAt(1000);
  p->m_Logic.m_nTimer = 0;
  FrameAt(1200);
  // With no plot found in any search the logic removes its sprite instead of waiting for another
  // try.
  EXPECT_FALSE(Alive(p));
}

TEST(LogicHost, DefaultReadsTheGameClockAndThePlayValues) {
  // A null host selects the default one, which reads the shared values set below.
  const HostGuard<CLogicHost> noHost(GetLogicHost, SetLogicHost, nullptr);
  SetGameTime(123456);
  GetLogicValues().nPlaySubState = 2;
  GetLogicValues().abTalking[1] = true;
  CLogicHost& host = GetLogicHost();
  EXPECT_EQ(host.GetGameTime(), 123456u);
  EXPECT_EQ(host.GetPlaySubState(), 2);
  EXPECT_FALSE(host.IsTalkingPersonActive(0));
  EXPECT_TRUE(host.IsTalkingPersonActive(1));
  EXPECT_FALSE(host.IsTalkingPersonActive(2));
  // These values outlive the test, so they are put back for the ones that follow.
  GetLogicValues() = CLogicValues();
  SetGameTime(0);
}

TEST_F(LogicsFixture, StaticHintStaysWhileTheCursorIsOnItThenLingers) {
  CRecordingSet set("HINT", 1, 1, 40, 20);
  CSprite* p = Make("PopupStaticHintLogic", 100, 100);
  p->SetImageFromSet(&set, 1);
  // The sprite is 40 by 20 at 100, 100. The cursor's y of 68 plus 32 is 100, its top row, so this
  // counts as on the sprite.
  host.cursor = {110, 100 - 32};  // the hit test looks 32 pixels lower
  FrameAt(1000);
  FrameAt(1125);
  EXPECT_EQ(p->m_nTranslucency, 128);  // 250 ms fade-in
  FrameAt(1250);
  EXPECT_EQ(p->m_Logic.m_nState, 15);
  FrameAt(5000);
  // Long after the fade-in the hint is still there: the cursor alone holds it.
  EXPECT_EQ(p->m_Logic.m_nState, 15);
  host.cursor = {400, 400};  // off the sprite and its 16-pixel margins
  FrameAt(5016);
  EXPECT_EQ(p->m_Logic.m_nState, 20002);
  FrameAt(5266);
  EXPECT_TRUE(Alive(p));
  EXPECT_EQ(p->m_Logic.m_nState, 11);
  // Faded out after 250 ms, the sprite lingers another 6000 ms in state 11, so it is due at 5266 +
  // 6000 = 11266.
  EXPECT_EQ(p->m_Logic.m_nTimer, 6000u);
  Run(p, 11266);
  EXPECT_TRUE(p->HasObjectFlags(OBJ_FLAG_DELETE));
}

TEST_F(LogicsFixture, CursorHintFollowsTheCursorAtFortyEightAndLeavesOnInput) {
  CSprite* p = Make("PopupCursorHintLogic");
  host.cursor = {300, 200};
  FrameAt(1000);
  EXPECT_EQ(p->m_nX, 300);
  // The hint sits 32 pixels above the cursor: 200 - 32 = 168.
  EXPECT_EQ(p->m_nY, 168);
  FrameAt(1750);
  EXPECT_EQ(p->m_nTranslucency, 48);
  EXPECT_TRUE(p->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT);
  EXPECT_EQ(p->m_Logic.m_nState, 15);
  host.cursor = {10, 50};
  FrameAt(2000);
  EXPECT_EQ(p->m_nY, 18);
  EXPECT_EQ(p->m_Logic.m_nState, 15);
  host.input = LOGIC_INPUT_RBUTTON;  // any input, even in the first second
  FrameAt(2016);
  host.input = 0;
  FrameAt(2141);
  // The fade-out takes 250 ms and starts from 48, not 0: after 125 ms it is 48 + 207 / 2 = 151.
  EXPECT_EQ(p->m_nTranslucency, 151);  // halfway from 48 to 255
  FrameAt(2266);
  EXPECT_FALSE(Alive(p));
}

TEST_F(LogicsFixture, PartyHintStaysInTheRunAndItsSideStates) {
  struct Case {
    int sub;
    DWORD input;
    bool stays;
  } cases[] = {{2, 0, true},
               {9, 0, true},
               {10, 0, true},
               {11, 0, true},
               {3, 0, false},
               {2, LOGIC_INPUT_KEY, true},
               {9, LOGIC_INPUT_LBUTTON, false},
               {2, LOGIC_INPUT_CONTROL_CLICK, false}};
  for (const Case& c : cases) {
    host.sub = c.sub;
    host.input = 0;
    CSprite* p = Make("PopupPartyHintLogic");
    FrameAt(1000);
    FrameAt(1225);  // 225 ms fade-in
    ASSERT_EQ(p->m_Logic.m_nState, 15);
    host.input = c.input;
    FrameAt(1300);
    EXPECT_EQ(p->m_Logic.m_nState == 15, c.stays) << c.sub << " " << c.input;
    if (!c.stays) {
      // The fade-out is as long as the fade-in, 1300 + 225 = 1525, and is followed by a wait of
      // 500 ms.
      FrameAt(1525);
      EXPECT_EQ(p->m_Logic.m_nState, 11);
      EXPECT_EQ(p->m_Logic.m_nTimer, 500u);
    }
    mgr.Clear();
  }
}

TEST_F(LogicsFixture, ContinueFlashStartsShownAndFlashSetsItsBlink) {
  CSprite* p = Make("AttentionContinueFlashLogic");
  // 25 frames shown (1250 ms), 5 hidden (250 ms).
  EXPECT_EQ(Blinks(p, 32), std::string(24, 's') + "hhhhh" + "sss");
  CSprite* f = Make("FlashLogic");
  f->SetHidden(true);
  FrameAt(3000);
  EXPECT_FALSE(f->IsHidden());
  // This logic does not count frames itself: it shows the sprite and leaves the blinking to the
  // draw flags.
  EXPECT_EQ(f->m_dwDrawFlags & (DRAW_FLAG_BLINK | DRAW_FLAG_BLINK_HALF_HIDDEN),
            DWORD(DRAW_FLAG_BLINK | DRAW_FLAG_BLINK_HALF_HIDDEN));
  EXPECT_TRUE(f->HasObjectFlags(OBJ_FLAG_NO_COLLISIONS));
}

TEST_F(LogicsFixture, RemovingLogicsGoAtTheirTime) {
  CSprite* d = Make("DoNothingRemove");
  d->m_Logic.m_anVars[66] = 1500;
  CSprite* a = Make("AniCycleRemove");
  a->m_Logic.m_anVars[66] = 1800;
  // With no times given it fades from 0 to 255 over its 250 ms, hence 127 at 1125 and gone at
  // 1250.
  CSprite* t = Make("AlphaTrailLogic");  // its window defaults to now .. now + 250
  FrameAt(1000);
  EXPECT_TRUE(d->HasObjectFlags(OBJ_FLAG_NO_COLLISIONS));
  FrameAt(1125);
  EXPECT_EQ(t->m_nTranslucency, 127);
  FrameAt(1250);
  EXPECT_FALSE(Alive(t));
  FrameAt(1499);
  EXPECT_TRUE(Alive(d));
  // Unlike DoNothingRemove, this logic leaves collisions on.
  EXPECT_FALSE(a->HasObjectFlags(OBJ_FLAG_NO_COLLISIONS));
  FrameAt(1500);
  EXPECT_FALSE(Alive(d));
  FrameAt(1799);
  EXPECT_TRUE(Alive(a));
  FrameAt(1800);
  EXPECT_FALSE(Alive(a));
}
