/*
 * Checks the order in which CStateMgr calls the methods of its states, and what each operation
 * leaves as current, covered and previous state. Factory hands the manager LogState objects, which
 * append a line per call to g_stateCalls; a test drives the manager and compares that log with the
 * expected lines. Take empties the log, so a comparison covers just the calls since the last one.
 * g_live counts states made less states destroyed and has to be back at zero after the manager's
 * Term.
 */
#include "zuv32/libs/App/State.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_stateCalls;
// -100 matches no type the tests pass, so no Init fails until a test names one here.
int g_failInitType = -100;
int g_live = 0;

class LogState : public CState {
 public:
  LogState() { ++g_live; }
  ~LogState() override {
    --g_live;
    g_stateCalls.push_back("~" + std::to_string(m_nMy));
  }
  // The type is stored before the failure return, so a state whose Init fails still logs its Term
  // and destructor under its own number, as in "2.Term", "~2".
  bool Init(int type, int a, int b, int c) override {
    m_nMy = type;
    g_stateCalls.push_back(std::to_string(type) + ".Init");
    if (type == g_failInitType) return false;
    return CState::Init(type, a, b, c);
  }
  void Term() override {
    g_stateCalls.push_back(std::to_string(m_nMy) + ".Term");
    CState::Term();
  }
  bool OnEnter(int other) override { return Log("OnEnter", other); }
  bool OnLeave(int next) override { return Log("OnLeave", next); }
  bool OnSuspend(int t) override { return Log("OnSuspend", t); }
  bool OnResume(int t) override { return Log("OnResume", t); }

 private:
  bool Log(const char* what, int arg) {
    g_stateCalls.push_back(std::to_string(m_nMy) + "." + what + "(" + std::to_string(arg) + ")");
    return true;
  }
  int m_nMy = -1;
};

// Types 1..9 exist; anything else yields no state.
CState* Factory(int type, int, int, int) { return (type >= 1 && type <= 9) ? new LogState() : nullptr; }

class StateMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_stateCalls.clear();
    g_failInitType = -100;
    ASSERT_TRUE(mgr_.Init(Factory));
  }
  void TearDown() override {
    mgr_.Term();
    EXPECT_EQ(g_live, 0);
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(g_stateCalls);
    return out;
  }
  CStateMgr mgr_;
};

using Calls = std::vector<std::string>;

TEST_F(StateMgrTest, SetStateOrder) {
  EXPECT_TRUE(mgr_.SetState(1, 10, 20, 30));
  EXPECT_EQ(Take(), (Calls{"1.Init", "1.OnEnter(-1)"}));
  EXPECT_EQ(mgr_.GetCurrentState()->GetParamB(), 20);
  EXPECT_EQ(mgr_.GetPreviousType(), -1);
  EXPECT_TRUE(mgr_.SetState(2, 0, 0, 0));
  // The old state is left, terminated and deleted before the new one's Init runs; OnEnter then
  // receives the type that was left.
  EXPECT_EQ(Take(), (Calls{"1.OnLeave(2)", "1.Term", "~1", "2.Init", "2.OnEnter(1)"}));
  EXPECT_EQ(mgr_.GetPreviousType(), 1);
  EXPECT_EQ(mgr_.GetCurrentType(), 2);
}

TEST_F(StateMgrTest, PushAndPopOrder) {
  mgr_.SetState(1, 0, 0, 0);
  mgr_.SetState(2, 0, 0, 0);
  Take();
  EXPECT_TRUE(mgr_.PushState(3, 0, 0, 0));
  // A pushed state enters with -1, not with the type it covers, and the previous type stays the 1
  // from the earlier SetState.
  EXPECT_EQ(Take(), (Calls{"2.OnSuspend(3)", "3.Init", "3.OnEnter(-1)"}));
  EXPECT_EQ(mgr_.GetCoveredState()->GetType(), 2);
  EXPECT_EQ(mgr_.GetPreviousType(), 1);
  EXPECT_TRUE(mgr_.PopState());
  // The uncovered state gets OnResume and then OnEnter as well, both with the popped type.
  EXPECT_EQ(Take(), (Calls{"3.OnLeave(2)", "3.Term", "~3", "2.OnResume(3)", "2.OnEnter(3)"}));
  EXPECT_EQ(mgr_.GetCoveredState(), nullptr);
  EXPECT_EQ(mgr_.GetCurrentType(), 2);
}

TEST_F(StateMgrTest, SetStateWhileCoveredReplacesOnlyTheTop) {
  mgr_.SetState(1, 0, 0, 0);
  mgr_.PushState(2, 0, 0, 0);
  Take();
  EXPECT_TRUE(mgr_.SetState(3, 0, 0, 0));
  EXPECT_EQ(Take(), (Calls{"2.OnLeave(3)", "2.Term", "~2", "3.Init", "3.OnEnter(2)"}));
  EXPECT_EQ(mgr_.GetCoveredState()->GetType(), 1);
  EXPECT_TRUE(mgr_.PopState());
  EXPECT_EQ(mgr_.GetCurrentType(), 1);
}

TEST_F(StateMgrTest, RefusalsChangeNothing) {
  EXPECT_FALSE(mgr_.PopState());
  mgr_.SetState(1, 0, 0, 0);
  Take();
  EXPECT_FALSE(mgr_.SetState(-1, 0, 0, 0));
  EXPECT_FALSE(mgr_.SetState(42, 0, 0, 0));  // no such state: the current one is not left
  EXPECT_FALSE(mgr_.PushState(-1, 0, 0, 0));
  EXPECT_FALSE(mgr_.PushState(42, 0, 0, 0));
  EXPECT_EQ(Take(), Calls{});
  EXPECT_TRUE(mgr_.PushState(2, 0, 0, 0));
  Take();
  EXPECT_FALSE(mgr_.PushState(3, 0, 0, 0));  // one level of covering only
  EXPECT_EQ(Take(), Calls{});
  EXPECT_EQ(mgr_.GetCurrentType(), 2);
  // The first pop succeeds and the second finds nothing covered. The combined result would also be
  // false if the first had failed, so the check for type 1 below is what proves it happened.
  EXPECT_FALSE(mgr_.PopState() && mgr_.PopState());
  EXPECT_EQ(mgr_.GetCurrentType(), 1);
  CStateMgr noFactory;
  EXPECT_FALSE(noFactory.SetState(1, 0, 0, 0));
}

TEST_F(StateMgrTest, FailedInitDeletesTheNewState) {
  mgr_.SetState(1, 0, 0, 0);
  Take();
  g_failInitType = 2;
  EXPECT_FALSE(mgr_.SetState(2, 0, 0, 0));
  // The old state is already gone when Init fails, so there is none to go back to and the current
  // state is null.
  EXPECT_EQ(Take(), (Calls{"1.OnLeave(2)", "1.Term", "~1", "2.Init", "2.Term", "~2"}));
  EXPECT_EQ(mgr_.GetCurrentState(), nullptr);
  EXPECT_EQ(mgr_.GetPreviousType(), 1);

  g_failInitType = 4;
  mgr_.SetState(3, 0, 0, 0);
  Take();
  EXPECT_FALSE(mgr_.PushState(4, 0, 0, 0));
  // Unlike a pop, a failed push gives the suspended state OnResume without OnEnter.
  EXPECT_EQ(Take(), (Calls{"3.OnSuspend(4)", "4.Init", "4.Term", "~4", "3.OnResume(4)"}));
  EXPECT_EQ(mgr_.GetCurrentType(), 3);
  EXPECT_EQ(mgr_.GetCoveredState(), nullptr);
  EXPECT_TRUE(mgr_.PushState(5, 0, 0, 0));  // a later push works
}

TEST_F(StateMgrTest, TermDeletesBoth) {
  mgr_.SetState(1, 0, 0, 0);
  mgr_.PushState(2, 0, 0, 0);
  Take();
  mgr_.Term();
  // The top state goes first, and neither one gets OnLeave.
  EXPECT_EQ(Take(), (Calls{"2.Term", "~2", "1.Term", "~1"}));
  EXPECT_EQ(g_live, 0);
}

}  // namespace
