/*
 * Checks the per-object logic record: its countdown, its initialisation, its saved form and the
 * registry that maps names to functions. CountDown is called once per frame and returns false when
 * the logic is due. Messages carry saving and loading through a memory stream, and an installed
 * handler decides their result instead. A record must be refused as a whole when it is damaged,
 * leaving the logic as it was.
 */
#include "zuv32/libs/Sprites/Logic.h"

#include <gtest/gtest.h>

#include "zuv32/libs/Sprites/SpriteMgr.h"

namespace {

// The two functions return different values, so they cannot be merged into one; the registry tests
// need distinct addresses.
int Noop(CSprite*) { return 0; }
int Other(CSprite*) { return 1; }

// Frame in which a logic with the given timer and ticks is first due.
int FirstDueFrame(uint32_t nTimer, uint32_t nTicks, int nStep, DWORD dwEngineFlags) {
  CEngineLinks links;
  links.m_dwEngineFlags = dwEngineFlags;
  CLogic logic;
  logic.m_pEngine = &links;
  logic.Init(Noop, 0);
  logic.m_nTimer = nTimer;
  logic.m_nTicks = nTicks;
  for (int nFrame = 1; nFrame < 10000; ++nFrame)
    if (!logic.CountDown(nStep)) return nFrame;
  // Reached when the logic was not due within 9999 frames, which the table uses for a step of 0.
  return -1;
}

TEST(LogicCountDown, DueFrameTable) {
  struct Case {
    uint32_t timer, ticks;
    int step;
    DWORD flags;
    // A timer of 500 at 16 per frame needs 31.25 steps, so it is due in frame 32; reaching zero
    // exactly is enough, as 500 against 500 shows. Ticks count whole frames: two of them delay the
    // logic to frame 3. With flag 0x1000, a step of 300 takes 5 frames and not 2, as if the long
    // step were cut to about 100.
    int due;
  } cases[] = {
      {500, 0, 16, 0, 32}, {500, 0, 300, 0x1000, 5}, {500, 0, 300, 0, 2}, {0, 0, 16, 0, 1},
      {0, 2, 16, 0, 3},    {500, 0, 500, 0, 1},      {16, 1, 16, 0, 2},   {500, 0, 0, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FirstDueFrame(c.timer, c.ticks, c.step, c.flags), c.due)
        << "timer " << c.timer << " ticks " << c.ticks << " step " << c.step << " flags " << c.flags;
}

TEST(LogicCountDown, TicksOfTwoRunEveryThirdFrame) {
  CLogic logic;
  logic.Init(Noop, 0);
  std::vector<int> due;
  for (int nFrame = 1; nFrame <= 9; ++nFrame) {
    if (!logic.CountDown(16)) {
      due.push_back(nFrame);
      // Set in frame 1, the two ticks use up frames 2 and 3, and frame 4 is due.
      logic.m_nTicks = 2;  // the logic asks again
    }
  }
  // Fresh logics are due at once; then every third frame.
  EXPECT_EQ(due, (std::vector<int>{1, 4, 7}));
}

TEST(LogicInit, ClearsWhatItNamesAndKeepsTheState) {
  CLogic logic;
  EXPECT_FALSE(logic.Init(nullptr, 0));
  EXPECT_FALSE(logic.IsValid());
  logic.m_nState = 42;
  // Starting from 1 leaves no variable zero, so a cleared one can be told from one that was kept.
  // Init clears index 4 and keeps index 5.
  for (int i = 0; i < CLogic::kNumVars; ++i) logic.m_anVars[i] = i + 1;
  logic.m_nTimer = 9;
  logic.m_aUser[0] = 7;
  logic.AllocData(12);
  ASSERT_TRUE(logic.Init(Noop, 2));
  // The state survives Init, so code that reuses a logic must reset it itself if it wants a fresh
  // start.
  EXPECT_EQ(logic.m_nState, 42);
  EXPECT_EQ(logic.m_nTimer, 0u);
  EXPECT_EQ(logic.m_aUser[0], 0u);
  EXPECT_EQ(logic.GetDataSize(), 0u);
  EXPECT_EQ(logic.m_anVars[4], 0);
  EXPECT_EQ(logic.m_anVars[5], 6);
  EXPECT_EQ(logic.GetObjectFlags(), 2u);
  static_assert(sizeof(logic.m_aUser[0]) == sizeof(void*));
}

TEST(LogicMessages, SaveLoadRoundTripWithExactSize) {
  CLogic a;
  a.Init(Noop, 0);
  a.m_nState = 15;
  a.m_nTimer = 123;
  a.m_nTicks = 4;
  for (int i = 0; i < CLogic::kNumVars; ++i) a.m_anVars[i] = i * 1000 - 7;
  uint8_t* pData = static_cast<uint8_t*>(a.AllocData(5));
  for (int i = 0; i < 5; ++i) pData[i] = static_cast<uint8_t>(0xA0 + i);
  a.m_aUser[1] = 99;

  CQorMemStream s;
  ASSERT_TRUE(a.HandleMessage(&s, LOGIC_MSG_SAVE, 0, 0));
  // The data size field sits at byte 336 and takes 4 bytes, then the 5 data bytes follow: 336 + 4
  // + 5 = 345.
  EXPECT_EQ(s.GetData().size(), 345u);
  EXPECT_EQ(a.GetRecordSize(), 345u);
  // State code first, little-endian.
  EXPECT_EQ(s.GetData()[0], 15);
  EXPECT_EQ(s.GetData()[4], 123);

  CLogic b;
  // Begins with another function and no data, so the values checked below must come from the
  // record.
  b.Init(Other, 0);
  ASSERT_TRUE(b.HandleMessage(&s, LOGIC_MSG_LOAD, 0, 0));
  EXPECT_EQ(s.GetRemaining(), 0u);
  EXPECT_EQ(b.m_nState, 15);
  EXPECT_EQ(b.m_nTimer, 123u);
  EXPECT_EQ(b.m_nTicks, 4u);
  for (int i = 0; i < CLogic::kNumVars; ++i) EXPECT_EQ(b.m_anVars[i], a.m_anVars[i]) << i;
  ASSERT_EQ(b.GetDataSize(), 5u);
  EXPECT_EQ(static_cast<uint8_t*>(b.GetData())[4], 0xA4);
  EXPECT_EQ(b.m_aUser[1], 0u);  // never saved
}

TEST(LogicMessages, BadRecordsAreRefusedUnchanged) {
  CLogic a;
  a.Init(Noop, 0);
  a.AllocData(8);
  CQorMemStream good;
  ASSERT_TRUE(a.HandleMessage(&good, LOGIC_MSG_SAVE, 0, 0));
  const std::vector<uint8_t>& bytes = good.GetData();
  // The cuts fall before the state, inside its four bytes, in the middle of the record and one
  // byte before the end. Even the last must change nothing, so the load has to read everything
  // before it stores anything.
  for (size_t nCut : {size_t(0), size_t(3), size_t(200), bytes.size() - 1}) {
    CQorMemStream s(std::vector<uint8_t>(bytes.begin(), bytes.begin() + nCut));
    CLogic b;
    b.Init(Noop, 0);
    b.m_nState = 77;
    EXPECT_FALSE(b.HandleMessage(&s, LOGIC_MSG_LOAD, 0, 0)) << nCut;
    EXPECT_EQ(b.m_nState, 77);
    EXPECT_EQ(b.GetDataSize(), 0u);
  }
  // A data size far beyond the stream.
  std::vector<uint8_t> huge = bytes;
  const size_t nSizeAt = 336;
  // The four bytes form the size 0xFFFFFFFF. It has to be compared with what the stream still
  // holds before memory is requested for it.
  huge[nSizeAt] = huge[nSizeAt + 1] = huge[nSizeAt + 2] = huge[nSizeAt + 3] = 0xFF;
  CQorMemStream s(huge);
  CLogic b;
  EXPECT_FALSE(b.HandleMessage(&s, LOGIC_MSG_LOAD, 0, 0));
}

class CCountingHandler : public CLogicMsgHandler {
 public:
  // Notes go into a vector owned by the test, so they can still be read when the logic has let go
  // of the handler.
  explicit CCountingHandler(std::vector<int>* pSeen) : m_pSeen(pSeen) {}
  bool HandleMessage(CQorStream*, int nMessage, intptr_t, intptr_t) override {
    m_pSeen->push_back(nMessage);
    // One message number is answered with false, to show that the handler's answer is passed on
    // unchanged.
    return nMessage != 99;
  }
  std::vector<int>* m_pSeen;
};

TEST(LogicMessages, HandlerSeesEveryMessageAndGivesTheResult) {
  std::vector<int> seen;
  CLogic a;
  a.Init(Noop, 0);
  a.SetMsgHandler(new CCountingHandler(&seen));
  CQorMemStream s;
  EXPECT_TRUE(a.HandleMessage(&s, LOGIC_MSG_BEFORE_SAVE, 0, 0));
  EXPECT_TRUE(a.HandleMessage(&s, 5, 0, 0));
  EXPECT_FALSE(a.HandleMessage(&s, 99, 0, 0));
  EXPECT_EQ(seen, (std::vector<int>{3, 5, 99}));
  a.Term();
  EXPECT_EQ(a.GetMsgHandler(), nullptr);
}

TEST(LogicRegistry, RegisterReplaceLookUp) {
  CLogicMgr mgr;
  EXPECT_EQ(mgr.RegisterLogic(nullptr, "X", 0), nullptr);
  EXPECT_EQ(mgr.FindLogic("X"), nullptr);
  CLogic* a = mgr.RegisterLogic(Noop, "Walker", 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetId(), 0);
  CLogic* b = mgr.RegisterLogic(Other, "Walker", 2);
  ASSERT_NE(b, nullptr);
  // Registering a known name again replaces its function and keeps the count at 1. The test looks
  // the entry up afresh and does not go on using the first pointer.
  EXPECT_EQ(mgr.FindLogic("Walker")->m_pfnLogic, &Other);
  EXPECT_EQ(mgr.FindLogic("walker"), nullptr);  // exact text
  EXPECT_EQ(mgr.GetCount(), 1u);

  CLogic inst;
  inst.Init(Other, 0);
  EXPECT_EQ(mgr.FindLogicName(&inst), "Walker");
  inst.Init(Noop, 0);
  // The name is found by comparing functions, so Noop has none once Other has taken its place; an
  // unknown function or a null logic gives an empty name.
  EXPECT_EQ(mgr.FindLogicName(&inst), "");
  EXPECT_EQ(mgr.FindLogicName(nullptr), "");
}

}  // namespace
