// The live script reader and the framing of query answers.
#include "platform/core/script.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(LiveScript, ReadsOneCommandAtATimeAndNamesBadLines) {
  std::istringstream in("# driver\n\nwait 20\nquery plots  now\r\nfly 1 2\nclick 1 2\n");
  qwin::ScriptReader reader(in);
  qwin::ScriptCommand c;
  std::string err;
  ASSERT_EQ(reader.Next(c, &err), qwin::ScriptReader::Command);
  EXPECT_EQ(c.kind, qwin::ScriptCommand::Wait);
  EXPECT_EQ(c.line, 3);
  // Nothing beyond the line taken is read yet.
  EXPECT_EQ(in.tellg(), std::streampos(18));
  ASSERT_EQ(reader.Next(c, &err), qwin::ScriptReader::Command);
  EXPECT_EQ(c.kind, qwin::ScriptCommand::Query);
  EXPECT_EQ(c.text, "plots now");
  EXPECT_EQ(reader.Next(c, &err), qwin::ScriptReader::Bad);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test and
  // leaves the rest of the wording free.
  EXPECT_EQ(err.rfind("line 5: ", 0), 0u) << err;
  EXPECT_EQ(reader.LineNumber(), 5);
}

TEST(LiveScript, EndsAtTheEndOfInput) {
  // The last case has no newline, yet must still give its command before the end is reported.
  const char* cases[] = {"", "\n\n# only comments\n", "quit"};
  for (const char* text : cases) {
    std::istringstream in(text);
    qwin::ScriptReader reader(in);
    qwin::ScriptCommand c;
    std::string err;
    if (std::string(text) == "quit") {
      ASSERT_EQ(reader.Next(c, &err), qwin::ScriptReader::Command);
      EXPECT_EQ(c.kind, qwin::ScriptCommand::Quit);
    }
    EXPECT_EQ(reader.Next(c, &err), qwin::ScriptReader::End) << text;
  }
}

TEST(ScriptQuery, NeedsWhatToAnswer) {
  std::vector<qwin::ScriptCommand> cmds;
  std::string err;
  EXPECT_FALSE(qwin::ParseScript("wait 1\nquery\n", cmds, &err));
  EXPECT_EQ(err.rfind("line 2: ", 0), 0u) << err;
  // The same vector is used again after the failed parse, so a size of 1 also shows that the
  // earlier "wait 1" is not left in it.
  ASSERT_TRUE(qwin::ParseScript("query state\n", cmds, &err)) << err;
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].kind, qwin::ScriptCommand::Query);
  EXPECT_EQ(cmds[0].text, "state");
}

TEST(ScriptQuery, AnswersAreFramedLineByLine) {
  qwin::SetScriptQueryHandler(nullptr);
  EXPECT_EQ(qwin::AnswerScriptQuery("state"), "= unknown state\n= end\n");
  std::string asked;
  qwin::SetScriptQueryHandler([&](const std::string& what, std::vector<std::string>& lines) {
    asked = what;
    if (what == "none") return false;
    if (what == "empty") return true;
    lines = {"plot id=1", "two\nlines", "= end"};
    return true;
  });
  // A line break inside an answer line cannot end the answer early; every
  // answer line keeps its "= " so "= end" stays the only end.
  EXPECT_EQ(qwin::AnswerScriptQuery("plots"), "= plot id=1\n= two lines\n= = end\n= end\n");
  EXPECT_EQ(asked, "plots");
  EXPECT_EQ(qwin::AnswerScriptQuery("empty"), "= end\n");
  EXPECT_EQ(qwin::AnswerScriptQuery("none"), "= unknown none\n= end\n");
  // The handler holds a reference to the local string, so it has to be removed before that string
  // goes out of scope.
  qwin::SetScriptQueryHandler(nullptr);
}

}  // namespace
