/*
 * Checks how talks are read from text books, handed out line by line and carried through a save.
 * The fixture registers small books by path, and Load takes three common ones, then one each by
 * level, hood and person number. FindTalk gives a whole talk, while FindNextLine also moves on
 * that talk's position, which Save writes out along with the line order. The tests read a saved
 * block into a library whose books are already loaded.
 */
#include "gameplay/people/Talks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/text/LocalText.h"
#include "tests/gameplay/GameplayTestSupport.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/Util/QorRand.h"

namespace {

class TalksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLocalTextSources(&strings, &rez);
    // Several sections exist for one rule each: NoText has no text1, Loops leaves out text3 ahead
    // of text4, and Mixed has six lines so that a shuffle can show.
    rez.Add("Talks/General.qxf",
            "[Hello]\ntext1=General hello\n"
            "[Shared]\ntext1=From general\n"
            "[Moods]\ntext1=a\nMood=HAPPY\nBubbleSize=Glober\nFontColor=Red\nChain=true\n"
            "[NoText]\ntext2=skipped\n"
            "[Loops]\ntext1=one\nFontAdj1=-2\ntext2=two\ntext4=never\nLoop=TRUE\n"
            "[Mixed]\ntext1=" +
                std::string(40, 'x') + "\ntext2=b\ntext3=c\ntext4=d\ntext5=e\ntext6=f\nRandomize=true\n");
    rez.Add("Talks/Worker.qxf", "[Work]\ntext1=Hard hat\n");
    rez.Add("Talks/Glober.qxf", "[Globe]\ntext1=Globe line\n");
    // Shared is also in the general book and Once is also in the hood book, so the text that comes
    // back tells which book is searched first.
    rez.Add("Talks/Levels/Level4.qxf", "[Shared]\ntext1=From level\n[Once]\ntext1=only once\n");
    rez.Add("Talks/Hoods/Hood2.qxf", "[Once]\ntext1=hood fallback\n");
    rez.Add("Talks/People/Person3.qxf", "[Mayor]\ntext1=I am the mayor\nMood=concerned\n");
  }
  // The sources point at members of this fixture, so they are unset before those members are
  // destroyed.
  void TearDown() override { SetLocalTextSources(nullptr, nullptr); }
  CQorInfo strings;
  CMemoryRez rez;
  CTestHooks hooks;
  CTalkLibrary lib;
};

TEST_F(TalksTest, LoadsBooksAndParsesTalks) {
  hooks.SetEnglish(false);
  ASSERT_TRUE(lib.Load(4, 2, 3));
  EXPECT_EQ(lib.GetBookCount(), 6);
  EXPECT_EQ(lib.FindTalk("NoText"), nullptr);
  EXPECT_EQ(lib.FindTalk("missing"), nullptr);
  // The section is written [Moods]: names match whatever their case.
  CTalk* p = lib.FindTalk("moods");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_nMood, TALKMOOD_HAPPY);
  EXPECT_EQ(p->m_nBubbleKind, TALKBUBBLE_GLOBE);
  EXPECT_EQ(p->m_nFontColor, 1);
  EXPECT_TRUE(p->m_bChain);
  EXPECT_FALSE(p->m_bLoop);
  p = lib.FindTalk("Loops");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetLineCount(), 2);  // stops at the first missing number
  EXPECT_EQ(p->FirstLine()->fontAdjust, -2);
  EXPECT_EQ(lib.FindTalk("Mayor")->m_nMood, TALKMOOD_CONCERNED);
  EXPECT_EQ(lib.FindTalk("Shared")->FirstLine()->text, "From level");
}

TEST_F(TalksTest, LinesRunOutUnlessLooping) {
  hooks.SetEnglish(false);
  ASSERT_TRUE(lib.Load(4, 2, 3));
  std::vector<std::string> got;
  for (int i = 0; i < 5; ++i) got.push_back(lib.FindNextLine("Loops")->text);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "one", "two", "one"}));
  EXPECT_EQ(lib.FindNextLine("Once")->text, "only once");
  EXPECT_EQ(lib.FindNextLine("Once")->text, "hood fallback");  // the next book holding it
  EXPECT_EQ(lib.FindNextLine("Once"), nullptr);
  CTalk* p = lib.FindTalk("Work");
  // Asked directly, a talk without Loop gives its one line and then null; falling back to another
  // book is the library's doing.
  ASSERT_NE(p->NextLine(), nullptr);
  EXPECT_EQ(p->NextLine(), nullptr);
}

TEST_F(TalksTest, EnglishLinesInCapitals) {
  ASSERT_TRUE(lib.Load(4, 2, 3));
  EXPECT_EQ(lib.FindTalk("Hello")->FirstLine()->text, "GENERAL HELLO");
}

TEST_F(TalksTest, MissingBookEndsTheLoad) {
  // The common books load before the level's, so they stay usable after the failure, while the
  // person's book is not reached although its file exists.
  ASSERT_FALSE(lib.Load(5, 2, 3));  // no level 5 file
  EXPECT_EQ(lib.GetBookCount(), 3);
  EXPECT_NE(lib.FindTalk("Globe"), nullptr);
  EXPECT_EQ(lib.FindTalk("Mayor"), nullptr);
}

TEST_F(TalksTest, BookHoldsAtMostNinetyTalksAndLongLinesAreCut) {
  std::string s;
  // T0 to T89 fill the book and T90 to T94 are dropped; a line of 600 characters keeps 511.
  for (int i = 0; i < 95; ++i) s += "[T" + std::to_string(i) + "]\ntext1=" + std::string(600, 'q') + "\n";
  rez.Add("Big.qxf", s);
  CTalkBook book;
  ASSERT_TRUE(book.Load("General", "Big.qxf"));
  EXPECT_EQ(book.m_talks.size(), 90u);
  EXPECT_EQ(book.m_talks[0].FirstLine()->text.size(), 511u);
  EXPECT_EQ(book.FindTalk("T94"), nullptr);
}

TEST_F(TalksTest, DisplayTimes) {
  // The rows fit a slope of 62.5 ms a character from 32 to 128 characters, flat on both sides: 80
  // gives 4500 + 48 * 62.5 = 7500.
  struct Case {
    size_t len;
    int ms;
  } cases[] = {{0, 4500}, {31, 4500}, {32, 4500}, {80, 7500}, {128, 10500}, {256, 10500}, {300, 10500}};
  for (const Case& c : cases) EXPECT_EQ(CTalkLibrary::GetDisplayTime(std::string(c.len, 'a').c_str()), c.ms) << c.len;
  // The cast picks the overload for a line, as a bare nullptr would fit the text one too.
  EXPECT_EQ(CTalkLibrary::GetDisplayTime(static_cast<const TalkLine*>(nullptr)), 4500);
}

TEST_F(TalksTest, ShuffledTalkKeepsOrderAndPositionThroughSave) {
  hooks.SetEnglish(false);
  QorSrand(5);
  ASSERT_TRUE(lib.Load(4, 2, 3));
  CTalk* p = lib.FindTalk("Mixed");
  ASSERT_NE(p, nullptr);
  EXPECT_GE(p->m_nShuffleSeed, 1000);
  EXPECT_LE(p->m_nShuffleSeed, 9999);
  std::vector<std::string> order;
  // GetLine leaves the position alone, so after the two draws below the next line due is order[2].
  for (int i = 0; i < p->GetLineCount(); ++i) order.push_back(p->GetLine(i)->text);
  lib.FindNextLine("Mixed");
  lib.FindNextLine("Mixed");
  lib.FindNextLine("Loops");

  std::vector<BYTE> buf(20000);
  BYTE* pEnd = lib.Save(buf.data(), buf.data() + buf.size());
  ASSERT_NE(pEnd, nullptr);

  CTalkLibrary again;
  QorSrand(999);  // a different seed for the talks' own shuffle at load
  ASSERT_TRUE(again.Load(4, 2, 3));
  ASSERT_EQ(again.Load(buf.data(), pEnd), pEnd);
  CTalk* q = again.FindTalk("Mixed");
  std::vector<std::string> restored;
  for (int i = 0; i < q->GetLineCount(); ++i) restored.push_back(q->GetLine(i)->text);
  EXPECT_EQ(restored, order);
  EXPECT_EQ(again.FindNextLine("Mixed")->text, order[2]);
  EXPECT_EQ(again.FindNextLine("Loops")->text, "two");
}

TEST_F(TalksTest, SavedBlockChecks) {
  ASSERT_TRUE(lib.Load(4, 2, 3));
  std::vector<BYTE> buf(20000);
  BYTE* pEnd = lib.Save(buf.data(), buf.data() + buf.size());
  ASSERT_NE(pEnd, nullptr);
  EXPECT_EQ(lib.Save(buf.data(), buf.data() + 30), nullptr);
  EXPECT_EQ(lib.Load(buf.data(), pEnd - 1), nullptr);
  std::vector<BYTE> bad = {11, 0, 0, 0};  // more books than a library holds
  EXPECT_EQ(lib.Load(bad.data(), bad.data() + bad.size()), nullptr);
  // A saved line count beyond the lines loaded is cut to them.
  BYTE* pLineCount = buf.data() + 4 + 64 + 4;  // first talk of the first book
  // Byte 72 is the low byte of the count; the talk is Hello, which has one line, so 50 comes down
  // to 1.
  pLineCount[0] = 50;
  ASSERT_NE(lib.Load(buf.data(), pEnd), nullptr);
  EXPECT_EQ(lib.FindBook("General")->m_talks[0].GetLineCount(), 1);
}

}  // namespace
