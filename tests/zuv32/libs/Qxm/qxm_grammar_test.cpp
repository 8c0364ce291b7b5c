// The script grammar: header, lines, comments, tokens, command order and results.
#include "tests/zuv32/libs/Qxm/QxmTestUtil.h"
#include "zuv32/libs/Qxm/QxmRunner.h"

using qxmtest::At;
using qxmtest::QxmTest;
using qxmtest::Rgb;

namespace {

// Checks how a script is split into lines and tokens, which order of commands is accepted and what
// the runner returns. A result is either the number of commands run, failed ones included, or an
// error code that ends the script. Most cases sit in a table of whole scripts run against the
// fixture's archive; the tokenizer and the number parser are also called directly.
struct GrammarCase {
  const char* what;
  std::string script;
  int result;
};

TEST_F(QxmTest, GrammarTable) {
  // The fill and its padding are exactly kQxmMaxLine characters, so the line is cut just before
  // "bogus". The first part runs as a valid fill, and the remainder is then read as a command of
  // its own.
  const std::string longLine = "fill 9 9 9" + std::string(kQxmMaxLine - 10, ' ') + "bogus\n";
  // Errors differ by stage: a bad start command has its own code, while a later command with bad
  // values merely counts, as in the case of gamma 50, a short fill and a missing picture, which
  // returns 4 with startsize. The null byte case passes its length, 8 + 14 + 2 = 24, since a plain
  // literal would end at the null.
  const GrammarCase cases[] = {
      {"header with more words", "QXM 1.0 made by hand\nstartsize 2 2\n", 1},
      {"first byte differs", "qXM 1.0\nstartsize 2 2\n", QXM_ERR_HEADER},
      {"fourth byte differs", "QXM_1.0\nstartsize 2 2\n", QXM_ERR_HEADER},
      {"other version", "QXM 2.0\nstartsize 2 2\n", QXM_ERR_VERSION},
      {"seven bytes only", "QXM 1.0", QXM_ERR_HEADER},
      {"header and line ends", "QXM 1.0\r\n\r\n\n", QXM_ERR_HEADER},
      {"only blanks and comments", "QXM 1.0\n   \n\t# nothing here\n#\n", 0},
      {"CR line ends", "QXM 1.0\rstartsize 2 2\rfill 1 2 3\r", 2},
      {"first command not a start", "QXM 1.0\nfill 0 0 0\n", QXM_ERR_NO_START},
      {"unknown first command", "QXM 1.0\nbogus\n", QXM_ERR_NO_START},
      {"start twice", "QXM 1.0\nstartsize 2 2\nstartsize 3 3\n", QXM_ERR_START_LATE},
      {"startimage late", "QXM 1.0\nstartsize 2 2\nstartimage IMG/GRID4.PNG\n", QXM_ERR_START_LATE},
      {"negative size", "QXM 1.0\nstartsize -1 2\n", QXM_ERR_STARTSIZE},
      {"zero size", "QXM 1.0\nstartsize 4 0\n", QXM_ERR_STARTSIZE},
      {"missing height", "QXM 1.0\nstartsize 4\n", QXM_ERR_STARTSIZE},
      {"huge size", "QXM 1.0\nstartsize 100000 100000\n", QXM_ERR_STARTSIZE},
      {"missing image", "QXM 1.0\nstartimage IMG/NONE.PNG\n", QXM_ERR_STARTIMAGE},
      {"undecodable image", "QXM 1.0\nstartimage IMG/BAD.PNG\n", QXM_ERR_STARTIMAGE},
      {"unsupported ending", "QXM 1.0\nstartimage IMG/ODD.BMP\n", QXM_ERR_STARTIMAGE},
      {"startimage pattern", "QXM 1.0\nstartimage IMG/GRID?.P*\n", 1},
      {"unknown later command", "QXM 1.0\nstartsize 2 2\nfill 1 1 1\nbogus 1 2\nfill 2 2 2\n", QXM_ERR_UNKNOWN_COMMAND},
      {"names ignore case", "QXM 1.0\nStartSize 2 2\nFILL 1 2 3\nMirror\nFlipX\n", 4},
      {"failing commands count", "QXM 1.0\nstartsize 2 2\ngamma 50\nfill 1\ndraw IMG/NONE.PNG 0 0\n", 4},
      {"comment after a command", "QXM 1.0\nstartsize 2 2 # a comment\nfill 1 2 3#x\n", 2},
      {"rest of a long line is the next line", "QXM 1.0\nstartsize 2 2\n" + longLine, QXM_ERR_UNKNOWN_COMMAND},
      {"empty quoted command", "QXM 1.0\nstartsize 2 2\n\"\"\n", QXM_ERR_UNKNOWN_COMMAND},
      {"null bytes are not commands", std::string("QXM 1.0\nstartsize 2 2\n\0\n", 24), QXM_ERR_UNKNOWN_COMMAND},
  };
  for (const GrammarCase& c : cases) {
    m_img.Destroy();
    EXPECT_EQ(Run(c.script), c.result) << c.what;
  }
  // A null script is refused whatever length is claimed, and a null image is refused even with a
  // valid script of 8 + 14 = 22 bytes.
  EXPECT_EQ(RunQxmScript(&m_files, nullptr, 100, &m_img, 8, 24, nullptr), QXM_ERR_HEADER);
  EXPECT_EQ(RunQxmScript(&m_files, "QXM 1.0\nstartsize 2 2\n", 22, nullptr, 8, 24, nullptr), QXM_ERR_HEADER);
}

// The error code replaces the count but undoes nothing: the red fill stays, and the green fill
// after the unknown name is not run.
TEST_F(QxmTest, UnknownCommandKeepsWhatCameBefore) {
  EXPECT_EQ(Run("QXM 1.0\nstartsize 3 2\nfill 255 0 0\nfrobnicate\nfill 0 255 0\n"), QXM_ERR_UNKNOWN_COMMAND);
  ASSERT_EQ(m_img.GetWidth(), 3);
  EXPECT_EQ(Rgb(At(m_img, 2, 1)), "255,0,0");
}

TEST_F(QxmTest, StartSizeUsesTheGivenTypeAndDepth) {
  const std::string s = "QXM 1.0\nstartsize 5 3\n";
  EXPECT_EQ(RunQxmScript(&m_files, s.data(), (int)s.size(), &m_img, 8, 24, nullptr), 1);
  EXPECT_EQ(m_img.GetWidth(), 5);
  EXPECT_EQ(m_img.GetHeight(), 3);
  EXPECT_EQ(m_img.GetType(), 8);
  EXPECT_FALSE(m_img.AlphaIsValid());
  // The same script that just worked fails here, so the refusal comes from the depth of 32 alone.
  EXPECT_EQ(RunQxmScript(&m_files, s.data(), (int)s.size(), &m_img, 8, 32, nullptr), QXM_ERR_STARTSIZE);
}

TEST(QxmTokens, SplitQuoteAndEscape) {
  using V = std::vector<std::string>;
  EXPECT_EQ(qxm::Tokenize("draw  a.png\t1 2"), (V{"draw", "a.png", "1", "2"}));
  EXPECT_EQ(qxm::Tokenize("textraw \"Hello big world\" 0"), (V{"textraw", "Hello big world", "0"}));
  EXPECT_EQ(qxm::Tokenize("a\\#b c\\ d \\\"q"), (V{"a#b", "c d", "\"q"}));
  // Quotes inside a word do not split it, but a pair standing alone makes an empty token. That is
  // why a line of two quotes is an unknown command in the table above and not a blank line.
  EXPECT_EQ(qxm::Tokenize("x\"\"y \"\""), (V{"xy", ""}));
  EXPECT_EQ(qxm::Tokenize("   "), V{});
}

TEST_F(QxmTest, EscapedHashIsNoComment) {
  // After a backslash the rest of the line is no comment: the colour reads 0 from "#".
  RunOk("startsize 1 1\nfill 10 20 30\nfill 1\\ 2 # 3\n", 3);
  EXPECT_EQ(Rgb(At(m_img, 0, 0)), "1,0,3");
}

// Leading blanks and a sign are accepted, reading stops at the first character that is no digit,
// and text without digits gives 0. Values too large for an int stop at its limits instead of
// wrapping.
TEST(QxmNumbers, AtoiRules) {
  const std::pair<const char*, int> cases[] = {{"12", 12},
                                               {"-7", -7},
                                               {"+3", 3},
                                               {"  42x", 42},
                                               {"abc", 0},
                                               {"", 0},
                                               {"3.9", 3},
                                               {"99999999999", 2147483647},
                                               {"-99999999999", -2147483647 - 1}};
  for (const auto& [text, value] : cases) EXPECT_EQ(qxm::ParseInt(text), value) << text;
}

}  // namespace
