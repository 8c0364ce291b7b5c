/*
 * Checks how host names are chosen for successive attempts, with try 1 to 3 and srv 1 to 12 put
 * before the base host. GetName takes the names already tried, newest first, while OnSuccess and
 * OnFailure leave a good or failed name that steers later calls. SetCurrentServer fixes the server
 * so that exact names can be expected.
 */
#include "online/ServerNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Name(const char* s) { return s ? s : "(null)"; }

TEST(RotatingServerName, NamesParseAndFormat) {
  CRotatingServerName p;
  ASSERT_TRUE(p.Init("scores.test"));
  // The first server is not fixed, so only its range is checked.
  EXPECT_GE(p.GetCurrentServer(), 1);
  EXPECT_LE(p.GetCurrentServer(), 12);
  EXPECT_EQ(p.FormatName(2, 11), "try2.srv11.scores.test");
  EXPECT_EQ(p.FormatName(4, 1), "");
  EXPECT_EQ(p.FormatName(1, 13), "");
  int t = -1, s = -1;
  CRotatingServerName::ParseName("try3.srv12.scores.test", &t, &s);
  EXPECT_EQ(t, 3);
  EXPECT_EQ(s, 12);
  CRotatingServerName::ParseName("scores", &t, &s);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(s, 0);
  p.SetCurrentServer(12);
  p.NextServer();
  EXPECT_EQ(p.GetCurrentServer(), 1);
  CFixedServerName f;
  EXPECT_EQ(f.GetName(nullptr, nullptr), nullptr);
  ASSERT_TRUE(f.Init("mail.test"));
  EXPECT_EQ(Name(f.GetName("x", "y")), "mail.test");
}

TEST(RotatingServerName, TriesOneToThreeThenTheNextServer) {
  CRotatingServerName p;
  ASSERT_TRUE(p.Init("h.test"));
  p.SetCurrentServer(5);
  std::string a = Name(p.GetName(nullptr, nullptr));
  EXPECT_EQ(a, "try1.srv5.h.test");
  p.OnFailure(a.c_str());
  std::string b = Name(p.GetName(a.c_str(), nullptr));
  EXPECT_EQ(b, "try2.srv5.h.test");
  p.OnFailure(b.c_str());
  std::string c = Name(p.GetName(b.c_str(), a.c_str()));
  EXPECT_EQ(c, "try3.srv5.h.test");
  // With try 3 of that server remembered as failed, a third name moves on.
  p.OnFailure("try3.srv5.h.test");
  // After tries 1 and 2 the next name would be try3.srv5, but that one is remembered as failed, so
  // server 6 starts at try 1.
  EXPECT_EQ(Name(p.GetName("try2.srv5.h.test", "try1.srv5.h.test")), "try1.srv6.h.test");
  // A fresh request starts away from the failed server.
  p.SetCurrentServer(5);
  EXPECT_EQ(Name(p.GetName(nullptr, nullptr)), "try1.srv6.h.test");
}

TEST(RotatingServerName, AGoodNameIsSharedUntilItFails) {
  CRotatingServerName p;
  ASSERT_TRUE(p.Init("h.test"));
  p.SetCurrentServer(5);
  p.OnSuccess("try1.srv5.h.test");
  EXPECT_EQ(Name(p.GetName(nullptr, nullptr)), "try1.srv5.h.test");
  // The good name is handed out unless it is the one just tried.
  EXPECT_EQ(Name(p.GetName("try2.srv5.h.test", nullptr)), "try1.srv5.h.test");
  EXPECT_EQ(Name(p.GetName("try1.srv5.h.test", nullptr)), "try2.srv5.h.test");
  p.OnFailure("try1.srv5.h.test");
  EXPECT_EQ(p.GetGoodName(), "");
  EXPECT_EQ(Name(p.GetName(nullptr, nullptr)), "try1.srv6.h.test");
  p.OnSuccess("try1.srv5.h.test");
  // Success of the failed name clears that memory.
  EXPECT_EQ(p.GetFailedName(), "");
}

}  // namespace
