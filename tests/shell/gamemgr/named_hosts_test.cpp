// The hosts the game names are the only ones the internet layer reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/inet/wininet.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/NamedHosts.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

namespace {

// Checks how a host is cut out of a URL and which hosts the allow list then lets through. The
// second test parses a small info text, takes the build parameters from it and passes both, with
// default hosts, first to the collector and then to the allow list. The allow list outlives a
// test, so it is emptied before and after use.
TEST(NamedHosts, HostOfUrl) {
  struct Case {
    const char* url;
    const char* host;
  } cases[] = {
      {"http://www.example.test/more", "www.example.test"},
      {"HTTPS://Survey.example.test:8080/x?y", "Survey.example.test"},
      {"http://a.test", "a.test"},
      {"http://a.test?q", "a.test"},
      {"http://user@a.test/", ""},
      {"ftp://a.test/", ""},
      {"a.test", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HostOfUrl(c.url), c.host) << c.url;
}

TEST(NamedHosts, ServersParametersAndLinksAreReachableAndNothingElse) {
  const std::string text =
      "[servers]\nhighscore=scores.example.test\ntellfriend=friends.example.test\n"
      "[BUILD]\nEMAIL_SERVER=mail.example.test\nMORE_GAMES_URL=http://more.example.test/games\n"
      "SURVEY_LINK=https://survey.example.test:81/s\n";
  CQorInfo info;
  ASSERT_TRUE(info.LoadFromBuffer(text.data(), int(text.size())));
  BuildParams p;
  ReadBuildParams(info, true, p);
  // Servers come first, then the defaults, then the build parameters; the empty default is
  // dropped, and the survey link loses its scheme, port and path.
  EXPECT_EQ(GetNamedHosts(info, p, {"default.example.test", ""}),
            (std::vector<std::string>{"scores.example.test", "friends.example.test", "default.example.test",
                                      "mail.example.test", "more.example.test", "survey.example.test"}));
  qwin::InetClearAllowedHosts();
  EXPECT_FALSE(qwin::InetIsReachable("scores.example.test"));
  AllowNamedHosts(info, p, {"default.example.test"});
  for (const char* host : {"scores.example.test", "try1.srv3.scores.example.test", "friends.example.test",
                           "default.example.test", "mail.example.test", "more.example.test", "survey.example.test"})
    EXPECT_TRUE(qwin::InetIsReachable(host)) << host;
  // Names below an allowed host pass, as try1.srv3.scores.example.test did, but not those above or
  // beside it.
  for (const char* host : {"example.test", "www.example.test", "localhost", "203.0.113.1"})
    EXPECT_FALSE(qwin::InetIsReachable(host)) << host;
  qwin::InetClearAllowedHosts();
}

}  // namespace
