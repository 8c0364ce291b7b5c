/*
 * Checks the helpers for interpolation, countdowns, percentages, rectangles, mail and URL checks,
 * clipboard text, GUID strings and data folders. Pure calculations run from tables in one loop,
 * whose message names the failing row. Other helpers depend on state outside their arguments, such
 * as the frame delta, the clipboard or the data folder, so those tests set it up before the call
 * and then look at both the result and what was left behind.
 */
#include "shell/gameutil/GameUtil.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/core/clipboard.h"
#include "platform/core/openurl.h"
#include "tests/support/TempDir.h"

namespace {

// The result moves from a to b as t goes from t0 to t1, and a t outside gives the nearer end. The
// fraction is dropped from the step, not from the sum: 255 falling to 0 at t 150 steps by -255 *
// 50 / 100 = -127 and gives 128, while the rising row gives 127. Likewise 400 - 200 * 4 / 9 = 400
// - 88 = 312.
TEST(GameUtil, LerpClampedTable) {
  struct Case {
    int t0, t1, a, b, t, want;
  } cases[] = {
      {100, 200, 0, 255, 150, 127}, {100, 200, 255, 0, 150, 128},
      {100, 200, 0, 255, 100, 0},   {100, 200, 0, 255, 200, 255},
      {100, 200, 0, 255, 50, 0},    {100, 200, 0, 255, 9999, 255},
      {1, 10, 400, 200, 5, 312},    {1, 35, 45, 30, 5, 44},
      {0, 95, 3, 3, 40, 3},         {0, 2000000000, 0, 2000000000, 1000000000, 1000000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LerpClamped(c.t0, c.t1, c.a, c.b, c.t), c.want) << c.t0 << " " << c.t1 << " " << c.t;
  }
  // The product 4000000000 * 3000000000 is 1.2e19, which is past the signed 64-bit range but still
  // below 2^64.
  EXPECT_EQ(LerpClampedUInt(0, 4000000000u, 0, 4000000000u, 3000000000u), 3000000000u);
  EXPECT_EQ(LerpClampedInt64(0, 1000, 255, 0, 500), 128);
  // A plain product of range and elapsed time would overflow 64 bits here, so the result must be
  // reached another way.
  EXPECT_EQ(LerpClampedInt64(0, INT64_MAX, 0, INT64_MAX, INT64_MAX / 2), INT64_MAX / 2);
  EXPECT_FLOAT_EQ(LerpClampedFloat(0, 100, 0, 50, 25), 12.5f);
  EXPECT_FLOAT_EQ(LerpClampedFloat(0, 100, 0, 50, 0), 0.f);
}

// A countdown fires once remaining is no more than the frame delta, and then starts at reload
// without carrying the overshoot: 10 left at a delta of 16 gives 500, not 494. With 17 left it
// stays quiet and keeps 1.
TEST(GameUtil, TickCountdownTable) {
  struct Case {
    DWORD remaining, reload, delta;
    bool fired;
    DWORD after;
  } cases[] = {
      {10, 500, 16, true, 500},  {16, 500, 16, true, 500}, {17, 500, 16, false, 1},
      {1000, 0, 16, false, 984}, {0, 0, 16, true, 0},      {0, 250, 0, true, 250},
  };
  for (const Case& c : cases) {
    SetFrameDelta(c.delta);
    DWORD r = c.remaining;
    EXPECT_EQ(TickCountdown(r, c.reload), c.fired) << c.remaining << " " << c.delta;
    EXPECT_EQ(r, c.after);
    // The signed overload must agree on each row; the value below zero after the loop can be given
    // to it alone.
    int n = static_cast<int>(c.remaining);
    EXPECT_EQ(TickCountdown(n, static_cast<int>(c.reload)), c.fired);
    EXPECT_EQ(n, static_cast<int>(c.after));
  }
  SetFrameDelta(16);
  int negative = -5;
  EXPECT_TRUE(TickCountdown(negative, 100));
  EXPECT_EQ(negative, 100);
  // The frame delta outlives the test, so it is put back to zero.
  SetFrameDelta(0);
}

// The scaled value is rounded down to a multiple of step: 12345 at 15 percent is 1851, which
// becomes 1500. A step of 0 means no rounding, 100 percent returns 999 untouched despite a step of
// 500, and 6000000000 is held at the int maximum.
TEST(GameUtil, ScalePercentTable) {
  struct Case {
    int value, percent, step, want;
  } cases[] = {
      {1000, 33, 25, 325},    {1000, 100, 25, 1000},
      {999, 100, 500, 999},   {120000, 120, 100, 144000},
      {7, 65, 0, 4},          {45, 50, 0, 22},
      {80000, 10, 500, 8000}, {12345, 15, 500, 1500},
      {0, 55, 5, 0},          {2000000000, 300, 0, 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScalePercent(c.value, c.percent, c.step), c.want) << c.value << " " << c.percent << " " << c.step;
  }
}

TEST(GameUtil, RectanglesIncludeTheirEdges) {
  RECT r;
  // The last two arguments are half sizes, so the rectangle is 20 wide. Right and bottom count as
  // inside, unlike in the Win32 PtInRect.
  MakeRectFromCenter(r, 100, 50, 10, 5);
  EXPECT_EQ(r.left, 90);
  EXPECT_EQ(r.top, 45);
  EXPECT_EQ(r.right, 110);
  EXPECT_EQ(r.bottom, 55);
  EXPECT_TRUE(PointInRect(90, 45, r));
  EXPECT_TRUE(PointInRect(110, 55, r));
  EXPECT_FALSE(PointInRect(111, 50, r));
  EXPECT_FALSE(PointInRect(100, 44, r));
}

TEST(GameUtil, EmailCheckTable) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"a@b.cd", true},
      {"maria@example.com", true},
      {"a@b.c", false},
      {"maria example@x.org", false},
      {"maria,x@example.org", false},
      {"mariaexample.org", false},
      {"maria@example", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidEmailAddress(c.text), c.ok) << (c.text ? c.text : "(null)");
}

TEST(GameUtil, ClipboardTextIsCutToTheBuffer) {
  char buf[8] = "old";
  ASSERT_TRUE(qwin::SetClipboardText(""));
  EXPECT_FALSE(GetClipboardText(buf, sizeof buf));  // no text
  EXPECT_STREQ(buf, "");
  ASSERT_TRUE(qwin::SetClipboardText("maria@example.org"));
  // With text now on the clipboard, these two refusals can come from nothing but the missing
  // buffer and the zero size.
  EXPECT_FALSE(GetClipboardText(nullptr, 8));
  EXPECT_FALSE(GetClipboardText(buf, 0));
  ASSERT_TRUE(GetClipboardText(buf, sizeof buf));
  // Seven characters fit beside the terminator, and a cut text still counts as success.
  EXPECT_STREQ(buf, "maria@e");
  char whole[64];
  ASSERT_TRUE(GetClipboardText(whole, sizeof whole));
  EXPECT_STREQ(whole, "maria@example.org");
}

TEST(GameUtil, GuidStringsHaveTheGameFormatAndDiffer) {
  // Each group is printed in hex without leading zeros, so 0x0012 becomes 12 and the length of the
  // string varies. The flag set to true leaves out the braces.
  GUID g = {0x0000ABCD, 0x0012, 0xF00F, {0x00, 0x01, 0xAB, 0x10, 0xFF, 0x0A, 0x00, 0x7E}};
  EXPECT_EQ(FormatGuid(g, true), "ABCD-12-F00F-0-1-AB-10-FF-A-0-7E");
  EXPECT_EQ(FormatGuid(g, false), "{ABCD-12-F00F-0-1-AB-10-FF-A-0-7E}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string s;
    ASSERT_TRUE(MakeGuidString(s, false));
    EXPECT_TRUE(IsBracedGuid(s)) << s;
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 50u);
  char small[8];
  EXPECT_TRUE(MakeGuidString(small, sizeof small, true));
  EXPECT_EQ(std::string(small).size(), 7u);
  EXPECT_FALSE(MakeGuidString(nullptr, 10, true));
}

TEST(GameUtil, DataFolderIsCreatedUnderTheDataHome) {
  TempDir dir;
  std::string f = ComputeDataFolder("Quorvane", "/opt/game/");
  EXPECT_EQ(f, dir.Folder() + "Quorvane/Tessarine/");
  EXPECT_TRUE(std::filesystem::is_directory(f));
  EXPECT_TRUE(FileExists(dir.Folder().c_str()));
  EXPECT_FALSE(FileExists(dir.File("missing").c_str()));
  EXPECT_FALSE(FileExists(nullptr));
  // A sub-folder name never leads out of the data home.
  for (const char* bad : {"../../etc", "a/b", "..", "", "x\\y"}) {
    // A refused name falls back to the default folder instead of failing.
    EXPECT_EQ(ComputeDataFolder(bad, "/opt/game/"), dir.Folder() + "Quorvane/Tessarine/") << bad;
  }
  SetDataFolder(f);
  EXPECT_EQ(GetSettingsPath(), f + "Tessarine.ini");
  std::string special;
  EXPECT_TRUE(GetSpecialFolderPath(special, CSIDL_COMMON_APPDATA, true));
  EXPECT_EQ(special + "/", dir.Folder());
  EXPECT_FALSE(GetSpecialFolderPath(special, 0x7777, false));
}

TEST(GameUtil, UrlsAreCheckedAndNeverSpawnedHeadless) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://example.invalid/more", true},
      {"http://example.invalid", true},
      {"mailto:a@b.invalid", true},
      {"/home/maria/.local/share/Quorvane", true},
      {"--help", false},
      {"javascript:alert(1)", false},
      {"https://a.invalid/\nx", false},
      {"", false},
      {"relative/path", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qwin::IsOpenableUrl(c.url), c.ok) << c.url;
    EXPECT_EQ(LaunchUrl(c.url), c.ok) << c.url;
  }
  EXPECT_TRUE(LaunchUrl("https://example.invalid/last"));
  // The recorded URL shows what was handed over for opening.
  EXPECT_EQ(qwin::LastOpenedUrl(), "https://example.invalid/last");
  EXPECT_FALSE(LaunchUrl(nullptr));
}

}  // namespace
