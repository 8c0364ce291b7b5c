/*
 * Drives the number sprites against a test engine and checks them from two sides: the text built
 * by MakeText, and the frame, position and flags of the child sprites that show it, one character
 * per child. The static Create calls find their engine through pointers stored on CSpriteNum, so
 * the fixture sets these up before each test and clears the main one afterwards. Currency is
 * static state too and starts afresh for each test. Where a value changes after creation, the
 * children catch up only through manager updates.
 */
#include "zuv32/libs/Sprites/SpriteNum.h"

#include <gtest/gtest.h>

#include "tests/support/RecordingSprites.h"
#include "tests/support/SpriteEngine.h"

namespace {

struct SpriteNumFixture : ::testing::Test, TestSpriteEngine<CTestLinks> {
  SpriteNumFixture() {
    links.AddSet("DIGITS", 0, 12, 10, 16);
    CSpriteNum::SetMainEngine(&links);
    // The currency is static and the money test changes it, so each test starts again from the
    // default.
    CSpriteNum::SetCurrency(SpriteNumCurrency());
  }
  ~SpriteNumFixture() override {
    // The sprites go first, while the engine they were created under is still set. The static
    // pointer outlives the fixture, so it must not go on pointing at links.
    mgr.Clear();
    CSpriteNum::SetMainEngine(nullptr);
  }
  // Frames of the visible children, in order; -1 for a hidden one.
  static std::vector<int> Shown(const CSpriteNum* p, size_t n) {
    std::vector<int> v;
    // The loop does not compare n with the number of children, so callers must keep it within the
    // fixed count for the kind.
    for (size_t i = 0; i < n; ++i) {
      const CSprite* c = p->GetChildren()[i].get();
      v.push_back(c->IsHidden() ? -1 : c->m_nFrameIndex);
    }
    return v;
  }
  void Frame() { mgr.Update(false); }
};

TEST_F(SpriteNumFixture, TextTable) {
  // In these rows 0x20 groups thousands, 0x40 adds a trailing S, 0x80 a leading P, and 0x10 fills
  // with spaces up to the width. The last row shows that a width without a fill flag changes
  // nothing. Values are narrowed to 32 bits at Create, so rows must fit an int32_t.
  struct Case {
    int64_t value;
    DWORD flags;
    int width;
    const char* text;
  } cases[] = {
      {1234567, 0x20, 0, "1,234,567"},
      {7, 0x10, 3, "  7"},
      {0, 0, 0, "0"},
      {-1234, 0x20, 0, "-1234"},
      {999, 0x20, 0, "999"},
      {1000, 0x20, 0, "1,000"},
      {42, 0x40, 0, "42S"},
      {42, 0x80, 0, "P42"},
      {5, 0, 4, "5"},
  };
  for (const Case& c : cases) {
    CSpriteNum* p = CSpriteNum::Create(1, static_cast<int32_t>(c.value), "DIGITS", 100, 50, 0, c.width, 0, c.flags);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->MakeText(), c.text);
  }
  // 65000 ms is 65 s, so 1 minute and 5 seconds, with two-digit minutes. 3723 s is 3600 + 2 * 60 +
  // 3; once there are hours, they lead without a padding zero.
  EXPECT_EQ(CSpriteTimeNum::FormatTimeMs(65000), "01:05");
  EXPECT_EQ(CSpriteTimeNum::FormatTimeMs(3723000), "1:02:03");
}

TEST_F(SpriteNumFixture, ThousandsFramesAndLayout) {
  CSpriteNum* p = CSpriteNum::Create(5, 1234567, "DIGITS", 100, 50, 3, 0, 2, 0x20);
  ASSERT_NE(p, nullptr);
  // The number of children is fixed, whatever the text. "1,234,567" fills nine of the 16, and the
  // tenth is already hidden.
  EXPECT_EQ(p->GetChildren().size(), 16u);
  EXPECT_EQ(p->GetChildren()[0]->GetId(), kSpriteNumChildId);
  EXPECT_EQ(logics.FindLogic("SpriteNumParentLogic") != nullptr, true);
  // A digit's frame is the digit itself; 11 is the separator.
  EXPECT_EQ(Shown(p, 10), (std::vector<int>{1, 11, 2, 3, 4, 11, 5, 6, 7, -1}));
  // Characters 12 pixels apart (width 10 plus spacing 2), starting at x.
  EXPECT_EQ(p->GetChildren()[0]->m_nX, 100);
  EXPECT_EQ(p->GetChildren()[8]->m_nX, 100 + 8 * 12);
  EXPECT_EQ(mgr.FindSprite(5), nullptr);  // number sprites are not found by id
  // The children do not count as sprites of the manager, only their parent does.
  EXPECT_EQ(mgr.GetCount(), 1u);

  // Right-aligned: the last digit at x; centred: the middle on x.
  CSpriteNum* r = CSpriteNum::Create(6, 123, "DIGITS", 100, 0, 0, 0, 0, NUM_FLAG_RIGHT);
  EXPECT_EQ(r->GetChildren()[2]->m_nX, 100);
  CSpriteNum* m = CSpriteNum::Create(7, 123, "DIGITS", 100, 0, 0, 0, 0, NUM_FLAG_CENTRED);
  EXPECT_EQ(m->GetChildren()[1]->m_nX, 100);

  // The display follows the value at the logic's next run.
  p->SetValue(7);
  Frame();  // state 0 -> 15
  EXPECT_TRUE(p->m_dwDisplayFlags & NUM_FLAG_STARTED);
  Frame();
  // Going from nine characters to one must also hide the children left over from the longer text.
  EXPECT_EQ(Shown(p, 2), (std::vector<int>{7, -1}));
}

TEST_F(SpriteNumFixture, LeadingZerosPaddingAndMoney) {
  CSpriteNum* pad = CSpriteNum::Create(1, 7, "DIGITS", 0, 0, 0, 3, 0, NUM_FLAG_PAD);
  EXPECT_EQ(Shown(pad, 3), (std::vector<int>{0, 0, 7}));
  // A lone zero is the number itself, not a leading zero, so it stays visible.
  CSpriteNum* zero = CSpriteNum::Create(1, 0, "DIGITS", 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Shown(zero, 1), (std::vector<int>{0}));
  CSpriteNum* hidden = CSpriteNum::Create(1, 12, "DIGITS", 0, 0, 0, 0, 0, NUM_FLAG_ALL_HIDDEN);
  EXPECT_EQ(Shown(hidden, 2), (std::vector<int>{-1, -1}));

  // The first two numbers scale the value: 2000000000 * 3 / 2 is 3000000000, above the 32-bit
  // limit of 2147483647. The last one chooses the side of the sign: false gives a leading P, true
  // a trailing S.
  CSpriteNum::SetCurrency({3, 2, false});
  CSpriteNum* money = CSpriteNum::Create(1, 2000000000, "DIGITS", 0, 0, 0, 0, 0, NUM_FLAG_MONEY | 0x20);
  EXPECT_EQ(money->MakeText(), "P3,000,000,000");  // no 32-bit overflow
  EXPECT_EQ(Shown(money, 2), (std::vector<int>{12, 3}));
  CSpriteNum::SetCurrency({1, 1, true});
  CSpriteNum* after = CSpriteNum::Create(1, 5, "DIGITS", 0, 0, 0, 0, 0, NUM_FLAG_MONEY);
  EXPECT_EQ(after->MakeText(), "5S");
}

TEST_F(SpriteNumFixture, TimeAnd64BitKinds) {
  CSpriteTimeNum* t = CSpriteTimeNum::Create(1, 65000, "DIGITS", 0, 0, 0, 0, 0, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetChildren().size(), 12u);
  // The text is "01:05". Without padding the leading zero is hidden but keeps its place, so the 1
  // is still the second child.
  EXPECT_EQ(Shown(t, 5), (std::vector<int>{-1, 1, 11, 0, 5}));
  CSpriteTimeNum* tp = CSpriteTimeNum::Create(1, 65000, "DIGITS", 0, 0, 0, 0, 0, NUM_FLAG_PAD);
  EXPECT_EQ(Shown(tp, 5), (std::vector<int>{0, 1, 11, 0, 5}));

  const int64_t v = 5000000000LL;
  // The value goes in as two halves: 5000000000 is 1 * 2^32 + 705032704, so high is 1 and low is
  // 705032704.
  CSpriteNum64* big = CSpriteNum64::Create(1, uint32_t(v), int32_t(v >> 32), "DIGITS", 0, 0, 0, 0, 0, 0);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->GetChildren().size(), 18u);
  EXPECT_EQ(big->MakeText(), "5000000000");
  EXPECT_EQ(Shown(big, 11), (std::vector<int>{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1}));
  // MakeText reads the flags at each call, so a flag set directly shows in the next text.
  big->m_dwDisplayFlags |= 0x20;
  EXPECT_EQ(big->MakeText(), "5,000,000,000");
  // Negative values are never grouped, as FormatThousands64 writes them.
  CSpriteNum* neg = CSpriteNum::Create(1, -2000000000, "DIGITS", 0, 0, 0, 0, 0, 0x20 | 0x40 | 0x80);
  EXPECT_EQ(neg->MakeText(), "P-2000000000S");
  // Longer than the children: cut at the last child.
  CSpriteNum64* longer = CSpriteNum64::Create(1, 0, int32_t(0x80000000u), "DIGITS", 0, 0, 0, 0, 0, 0x20 | 0x40 | 0x80);
  ASSERT_NE(longer, nullptr);
  EXPECT_EQ(longer->MakeText(), "P-9223372036854775808S");
  EXPECT_EQ(longer->GetChildren()[17]->m_nFrameIndex, 5);
}

TEST_F(SpriteNumFixture, TranslucencyReachesEveryChildAndTermResets) {
  CSpriteNum* p = CSpriteNum::Create(1, 42, "DIGITS", 0, 0, 0, 5, 3, NUM_FLAG_PAD);
  ASSERT_NE(p, nullptr);
  p->SetTranslucency(true, 200);
  // The loop takes in the hidden children as well, so one shown later already has the right look.
  for (const auto& c : p->GetChildren()) {
    EXPECT_TRUE(c->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT);
    EXPECT_EQ(c->m_nTranslucency, 200);
  }
  p->SetTranslucency(false, 0);
  for (const auto& c : p->GetChildren()) EXPECT_FALSE(c->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT);
  // Moved off its default so that the 11 expected after Term proves a reset. Width 5 and spacing 3
  // above serve the same end.
  p->m_nSeparatorFrame = 3;
  p->Term();
  EXPECT_TRUE(p->GetChildren().empty());
  EXPECT_EQ(p->m_nFieldWidth, 0);
  EXPECT_EQ(p->m_nSpacing, 0);
  EXPECT_EQ(p->m_dwDisplayFlags, 0u);
  EXPECT_EQ(p->m_nSeparatorFrame, 11);
  EXPECT_EQ(p->m_nSuffixFrame, 10);
  EXPECT_EQ(p->m_nPrefixFrame, 12);
}

TEST_F(SpriteNumFixture, FailuresAndTargetEngine) {
  EXPECT_EQ(CSpriteNum::Create(1, 1, nullptr, 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(CSpriteNum::Create(1, 1, "NOPE", 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(mgr.GetCount(), 0u);

  CTestLinks child;
  CSpriteMgr childMgr;
  // A second engine wired by hand: its own sprite manager and image sets, but the fixture's
  // logics.
  child.m_bInitialised = true;
  child.m_pSpriteMgr = &childMgr;
  child.m_pLogicMgr = &logics;
  childMgr.m_pEngine = &child;
  child.AddSet("DIGITS", 0, 12);
  // The target holds for one Create only; the next sprite goes back to the main engine.
  CSpriteNum::SetTargetEngine(&child);
  ASSERT_NE(CSpriteNum::Create(1, 1, "DIGITS", 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(childMgr.GetCount(), 1u);
  ASSERT_NE(CSpriteNum::Create(1, 1, "DIGITS", 0, 0, 0, 0, 0, 0), nullptr);  // target cleared
  EXPECT_EQ(mgr.GetCount(), 1u);
  childMgr.Clear();

  CSpriteNum* p = CSpriteNum::Create(1, 1, "DIGITS", 0, 0, 0, 0, 0, 0);
  p->SetTranslucency(true, 77);
  // The text "1" needs one child, yet the fourth is changed too.
  EXPECT_EQ(p->GetChildren()[3]->m_nTranslucency, 77);
  EXPECT_TRUE(p->GetChildren()[3]->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT);
}

}  // namespace
