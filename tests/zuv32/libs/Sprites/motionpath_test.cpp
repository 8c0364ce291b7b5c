/*
 * Checks three ways of turning a time into a position: a parabola between two points, a fall with
 * rebounds, and straight runs between timed keys. The tests set a path up, ask for positions at
 * chosen times and compare them with values worked out by hand. An answer depends on the time
 * asked for and not on the order of asking, so some tests jump backwards. The last test feeds in
 * degenerate input and bounds the time taken.
 */
#include "zuv32/libs/Sprites/MotionPath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

TEST(BallisticPath, ArcTable) {
  CBallisticPath p;
  ASSERT_TRUE(p.Init(0, 0, 0, 100, 0, 1000, 50, 0, true, true));
  // At 250 of 1000 the height is 4 * 50 * 0.25 * 0.75 = 37.5, which GetPos cuts to 37.
  struct {
    int t, x, y;
  } cases[] = {{0, 0, 0}, {500, 50, 50}, {1000, 100, 0}, {2000, 100, 0}, {-100, 0, 0}, {250, 25, 37}};
  for (auto& c : cases) {
    int x = -1, y = -1;
    ASSERT_TRUE(p.GetPos(c.t, x, y));
    EXPECT_EQ(x, c.x) << c.t;
    EXPECT_EQ(y, c.y) << c.t;
  }
  double dx, dy;
  // Time is cut to a whole number first: 500.9 counts as 500, hence 50.0 and not 50.09.
  ASSERT_TRUE(p.GetPosD(500.9, dx, dy));
  EXPECT_EQ(dx, 50.0);
}

TEST(BallisticPath, PeakAtEndAndHolds) {
  CBallisticPath p;
  p.Init(0, 0, 0, 100, 50, 1000, 50, 0, false, false);
  int x, y;
  p.GetPos(1000, x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  p.GetPos(900, x, y);
  EXPECT_LT(y, 50);
  // Without hold-before the formula runs backwards.
  p.GetPos(-500, x, y);
  EXPECT_EQ(x, -50);
  p.Term();
  EXPECT_FALSE(p.GetPos(0, x, y));
}

TEST(BallisticPath, XRefShiftsTheStart) {
  CBallisticPath p;
  // The reference of 50 puts the path at x 50, halfway and so at its peak, at the start time of
  // 1000.
  p.Init(1000, 0, 0, 100, 0, 1000, 50, 50, false, false);
  int x, y;
  p.GetPos(1000, x, y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 50);
}

TEST(BouncePath, ReboundAtHalfTheContactSpeed) {
  CBouncePath p;
  EXPECT_FALSE(p.Init(0, 0, 300, 0, 0, 0, -800000, 100, 1000, 250, 0));
  EXPECT_FALSE(p.Init(0, 0, 300, 0, 0, 0, -800000, 100, 0, 250, 2));
  // Speeds go in as thousandths, so 10000 is 10 units/s. Two bounces make four segments: the fall,
  // two rebounds and the rest on the floor.
  ASSERT_TRUE(p.Init(0, 0, 300, 10000, 0, 0, -800000, 100, 1000, 250, 2));
  const auto& s = p.GetSegments();
  ASSERT_EQ(s.size(), 4u);
  // Falling 200 units at 800/s^2: contact after 1/sqrt(2) s at 800/sqrt(2) units/s.
  const double tContact = std::sqrt(0.5);
  EXPECT_NEAR(s[1].start, tContact, 1e-9);
  EXPECT_NEAR(s[1].vy, 800 * tContact / 2, 1e-9);
  EXPECT_EQ(s[1].y, 100);
  EXPECT_NEAR(s[1].x, 10 * tContact, 1e-9);
  EXPECT_EQ(s[3].vy, 0);
  EXPECT_EQ(s[3].ay, 0);
  int x, y;
  p.GetPos(0, x, y);
  EXPECT_EQ(y, 300);
  p.GetPos(100000, x, y);
  EXPECT_EQ(y, 100);
  EXPECT_EQ(p.GetSegmentAt(0), 1);
  EXPECT_EQ(p.GetSegmentAt(100000), 4);
}

TEST(KeyframePath, InterpolatesFinishesAndLoops) {
  CKeyframePath p;
  EXPECT_FALSE(p.Init(0, 0, false, 0));
  ASSERT_TRUE(p.Init(0, 0, false, 4));
  ASSERT_TRUE(p.AddKey(20, 10, 10));
  ASSERT_TRUE(p.AddKey(0, 0, 0));
  ASSERT_TRUE(p.AddKey(10, 10, 0));
  EXPECT_FALSE(p.AddKey(10, 3, 3));
  double x, y;
  ASSERT_TRUE(p.GetPosD(15, x, y));
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 5);
  EXPECT_FALSE(p.IsFinished());
  ASSERT_TRUE(p.GetPosD(25, x, y));
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
  EXPECT_TRUE(p.IsFinished());
  ASSERT_TRUE(p.GetPosD(5, x, y));  // backwards from the end
  EXPECT_EQ(x, 5);

  CKeyframePath l;
  l.Init(0, 0, true, 3);
  l.AddKey(0, 0, 0);
  l.AddKey(10, 10, 0);
  l.AddKey(20, 10, 10);
  // The loop is 20 long, so 25 falls on 5.
  ASSERT_TRUE(l.GetPosD(25, x, y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 0);
  EXPECT_FALSE(l.AddKey(30, 0, 0));  // full
}

TEST(KeyframePath, AddBySpeed) {
  CKeyframePath p;
  p.Init(0, 100, false, 3);
  EXPECT_FALSE(p.AddKeyBySpeed(1, 5, 5));  // empty
  p.AddKey(100, 0, 0);
  EXPECT_FALSE(p.AddKeyBySpeed(0, 3, 4));
  EXPECT_FALSE(p.AddKeyBySpeed(1, 0, 0));
  // The distance to (3, 4) is 5, which takes 10 at speed 0.5, so the key stands at 110. Init's 100
  // is added to the time asked for: 5 reads the path at 105, halfway.
  ASSERT_TRUE(p.AddKeyBySpeed(0.5, 3, 4));
  double x, y;
  p.GetPosD(5, x, y);
  EXPECT_DOUBLE_EQ(x, 1.5);
  int ix = 0, iy = 0;
  p.GetPos(10, ix, iy);
  EXPECT_EQ(ix, 3);
}

TEST(MotionPathGuards, DegenerateInputsReturnPromptly) {
  const auto t0 = std::chrono::steady_clock::now();
  int x = -1, y = -1;
  CBallisticPath flat;
  flat.Init(0, 10, 20, 10, 0, 1000, 50, 10, false, false);
  ASSERT_TRUE(flat.GetPos(500, x, y));
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  CBallisticPath low;
  low.Init(0, 10, 20, 100, 0, 1000, 0, 10, false, false);
  ASSERT_TRUE(low.GetPos(500, x, y));
  EXPECT_EQ(x, 10);

  CKeyframePath one;
  one.Init(0, 0, true, 2);
  one.AddKey(5, 7, 8);
  double dx = 0, dy = 0;
  ASSERT_TRUE(one.GetPosD(1e12, dx, dy));
  EXPECT_EQ(dx, 7);

  CKeyframePath tiny;
  tiny.Init(0, 0, true, 2);
  tiny.AddKey(0, 0, 0);
  tiny.AddKey(1e-6, 1, 0);
  // Some 1e15 rounds fit in here; taking them off one by one would not return in time.
  ASSERT_TRUE(tiny.GetPosD(1e9, dx, dy));

  CKeyframePath none;
  none.Init(0, 0, false, 2);
  dx = 3;
  EXPECT_FALSE(none.GetPosD(1, dx, dy));
  EXPECT_EQ(dx, 3);

  CBouncePath dead;
  ASSERT_TRUE(dead.Init(0, 0, 300, 0, 0, 0, -800000, 100, 1000, 0, 3));
  ASSERT_TRUE(dead.GetPos(100000, x, y));
  EXPECT_EQ(y, 100);
  CBouncePath many;
  ASSERT_TRUE(many.Init(0, 0, 300, 0, 0, 0, -800000, 100, 1000, 1000, 2000000000));
  ASSERT_TRUE(many.GetPos(5000, x, y));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

}  // namespace
