/*
 * Exercises the localized text layer through its global state: one in-memory CQorInfo is
 * registered as the text source, and the free functions under test look their strings up there.
 * Lookups feed the formatter, which compares each text's conversions with the arguments passed
 * before it prints. Number and money formats read a second global, which a language can override.
 * The last test lays a language's file over an archive's. Both globals outlive a test, so the
 * fixture sets them up before and resets them after.
 */
#include "shell/text/LocalText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/RezBuilder.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Util/QorLog.h"

namespace {

// Log sink that copies each line. The log keeps a pointer to it, so a test must unset the sink
// before this object leaves scope.
struct Capture : CQorLogSink {
  std::vector<std::string> lines;
  void Write(const char* s) override { lines.push_back(s); }
};

class LocalTextTest : public ::testing::Test {
 protected:
  // The keys are written in mixed case on purpose. GAME_TITLE appears twice, the second time in
  // another case, so a lookup that took the last block would show "second block loses".
  void SetUp() override {
    Load(
        "[string]\nid=GAME_TITLE\nval=Tessarine\n"
        "[string]\nID=QXS_HELLO\nVAL=Hello %s, you have %i houses\n"
        "[string]\nid=QXS_BIG\nval=%I64i and %lu\n"
        "[string]\nid=QXS_EVIL\nval=%s%s%s%n\n"
        "[string]\nid=QXS_POS\nval=%2$s\n"
        "[string]\nid=QXS_STAR\nval=[%*i|%-6.2f|%c|%%]\n"
        "[string]\nid=gAme_title\nval=second block loses\n"
        "[other]\nentry=value\n");
    SetLocalTextSources(&info, nullptr);
    GetLocalNumberFormat() = LocalNumberFormat();
  }
  void TearDown() override {
    // The global source points at the member info, so it is cleared before the fixture is
    // destroyed.
    SetLocalTextSources(nullptr, nullptr);
    SetLocalMetaFile("", false);
    GetLocalNumberFormat() = LocalNumberFormat();
  }
  // A failed ASSERT here returns from Load only; the calling test runs on.
  void Load(const std::string& s) { ASSERT_TRUE(info.LoadFromBuffer(s.data(), int(s.size()))); }
  CQorInfo info;
};

TEST_F(LocalTextTest, GetLocalString) {
  char s[64];
  // The result is the number of characters stored, without the terminator.
  EXPECT_EQ(GetLocalString("game_title", s, sizeof(s)), 9);
  EXPECT_STREQ(s, "Tessarine");
  EXPECT_EQ(GetLocalString("MISSING", s, sizeof(s), "x"), 1);
  EXPECT_STREQ(s, "x");
  EXPECT_EQ(GetLocalString("MISSING", s, sizeof(s)), 0);
  EXPECT_STREQ(s, "");
  // One byte holds just the terminator, so neither the text nor the default fits.
  EXPECT_EQ(GetLocalString("GAME_TITLE", s, 1, "x"), 0);
  EXPECT_STREQ(s, "");
  EXPECT_EQ(GetLocalString("GAME_TITLE", s, 5), 4);
  EXPECT_STREQ(s, "Tess");
  // A null id still copies the default but returns 0, while a missing id returns the default's
  // length.
  EXPECT_EQ(GetLocalString(nullptr, s, sizeof(s), "dflt"), 0);
  EXPECT_STREQ(s, "dflt");
  EXPECT_EQ(GetLocalString("GAME_TITLE", nullptr, 10), 0);
  EXPECT_EQ(GetLocalString("GAME_TITLE", s, 0), 0);

  char c[8];
  // The size comes from the array: 8 bytes hold 7 letters and the terminator.
  EXPECT_STREQ(CopyLocalString(c, "GAME_TITLE"), "Tessari");
  EXPECT_STREQ(CopyLocalString(c, "MISSING"), "");
  EXPECT_EQ(CopyLocalString(c, nullptr), nullptr);

  char v[4];
  // The returned pointer gives the whole value even where the buffer gets a cut copy, here "val".
  EXPECT_STREQ(GetInfoValue(v, sizeof(v), "other", "entry", "d"), "value");
  EXPECT_STREQ(v, "val");
  EXPECT_STREQ(GetInfoValue(v, sizeof(v), "other", "none", "d"), "d");
  EXPECT_EQ(GetInfoValue(v, -1, "other", "entry", "d"), nullptr);
}

TEST_F(LocalTextTest, FormatLocalStringOnlyReadsWhatIsPassed) {
  Capture debug;
  QorSetDebugSink(&debug);
  char s[128];
  // The text has two conversions, and the arguments must match them in number, order and type.
  EXPECT_EQ(FormatLocalString(s, "QXS_HELLO", "Ann", 3), 28);
  EXPECT_STREQ(s, "Hello Ann, you have 3 houses");
  FormatLocalString(s, "QXS_BIG", int64_t(1) << 40, uint64_t(7));
  EXPECT_STREQ(s, "1099511627776 and 7");
  // "%*i" takes two arguments, the width 4 and the value 2, which gives "   2"; "%%" takes none.
  FormatLocalString(s, "QXS_STAR", 4, 2, 2.5, 'z');
  EXPECT_STREQ(s, "[   2|2.50  |z|%]");

  struct Row {
    const char* key;
    const char* shown;
  } mismatches[] = {
      {"QXS_EVIL", "%s%s%s%n"},
      {"QXS_POS", "%2$s"},
  };
  // On a mismatch the text is shown as it stands, with no argument read, and the result is its
  // length.
  for (const Row& r : mismatches) {
    EXPECT_EQ(FormatLocalString(s, r.key, "a", "b", "c"), int(std::strlen(r.shown)));
    EXPECT_STREQ(s, r.shown);
  }
  FormatLocalString(s, "QXS_HELLO");  // too few arguments
  EXPECT_STREQ(s, "Hello %s, you have %i houses");
  FormatLocalString(s, "QXS_HELLO", 3, "Ann");  // wrong order
  EXPECT_STREQ(s, "Hello %s, you have %i houses");
  // A double does not pass for %i, and one argument is too few for two conversions.
  FormatLocalString(s, "QXS_HELLO", "Ann", 3.0);
  FormatLocalString(s, "QXS_HELLO", "Ann");
  EXPECT_EQ(FormatLocalString(s, "MISSING", 1), 0);
  EXPECT_STREQ(s, "");
  // The sink is unset here because debug is a local of this test.
  QorSetDebugSink(nullptr);
  // Logged once per key.
  EXPECT_EQ(debug.lines.size(), 3u);
  // The three lines belong to QXS_EVIL, QXS_POS and QXS_HELLO; the last one mismatched four times
  // but was logged once.
  EXPECT_NE(debug.lines[0].find("QXS_EVIL"), std::string::npos);

  char tiny[6];
  // The result counts what was stored, 5, not the 28 characters of the full text.
  EXPECT_EQ(FormatLocalString(tiny, "QXS_HELLO", "Ann", 3), 5);
  EXPECT_STREQ(tiny, "Hello");
}

// The checker compares a format with a list of argument types and writes the format to print with
// into out.
TEST(LocalFormat, Checker) {
  using K = LocalArg;
  char out[64];
  const K ints[] = {K::Int, K::Int, K::Int};
  const K mixed[] = {K::Int64, K::String, K::Double, K::Pointer};
  EXPECT_TRUE(CheckLocalFormat("%i %05d %x", ints, 3, out, sizeof(out)));
  EXPECT_TRUE(CheckLocalFormat("%i", ints, 3, out, sizeof(out)));  // fewer conversions than arguments
  // The 64-bit conversion is rewritten to the standard "%lld"; the other conversions pass through
  // unchanged.
  EXPECT_TRUE(CheckLocalFormat("%I64d %s %.3f %p", mixed, 4, out, sizeof(out)));
  EXPECT_STREQ(out, "%lld %s %.3f %p");
  // Four "%i" fail because there are three arguments, and "%s" fails because the first argument is
  // an int. The others are conversions or length prefixes the checker refuses whatever the
  // arguments are.
  for (const char* bad : {"%n", "%1$i", "%ls", "%Lf", "%hs", "%q", "%", "%i %i %i %i", "%s"})
    EXPECT_FALSE(CheckLocalFormat(bad, ints, 3, out, sizeof(out))) << bad;
  // The first argument is 64 bits wide, so a plain "%i" does not match it.
  EXPECT_FALSE(CheckLocalFormat("%i", mixed, 4, out, sizeof(out)));
}

TEST_F(LocalTextTest, NumberFormats) {
  char s[64];
  // Grouping applies to positive values only: 1000 becomes "1,000" but -5000 stays "-5000".
  struct Row {
    int value;
    const char* text;
  } rows[] = {{999, "999"},     {1000, "1,000"}, {1234567, "1,234,567"},
              {-5000, "-5000"}, {0, "0"},        {2147483647, "2,147,483,647"}};
  for (const Row& r : rows) {
    ASSERT_TRUE(FormatThousands(s, r.value));
    EXPECT_STREQ(s, r.text);
  }
  ASSERT_TRUE(FormatThousands(s, 1234567, "'"));
  EXPECT_STREQ(s, "1'234'567");
  ASSERT_TRUE(FormatThousands64(s, int64_t(999999999999)));
  EXPECT_STREQ(s, "999,999,999,999");
  ASSERT_TRUE(FormatThousands64(s, int64_t(-1) << 40));
  EXPECT_STREQ(s, "-1099511627776");
  // "12,345" needs 7 bytes. The buffer gets the first 4 characters and a terminator, and the
  // result is false.
  char small[5];
  EXPECT_FALSE(FormatThousands(small, 12345));
  EXPECT_STREQ(small, "12,3");
  EXPECT_FALSE(FormatThousands(nullptr, 0, 5));

  ASSERT_TRUE(FormatMoney(s, 1234567));
  EXPECT_STREQ(s, "$1,234,567");
  // f refers to the global format, so each change below acts on the next FormatMoney call.
  LocalNumberFormat& f = GetLocalNumberFormat();
  std::strcpy(f.thousandsSeparator, ".");
  std::strcpy(f.currencySymbol, " EUR");
  f.symbolAtEnd = true;
  ASSERT_TRUE(FormatMoney(s, 12500));
  EXPECT_STREQ(s, "12.500 EUR");
  f = LocalNumberFormat();
  f.currencyMultiplier = 3;
  f.currencyDivisor = 2;
  // 5 * 3 / 2 is 7.5, and the fraction is dropped.
  ASSERT_TRUE(FormatMoney(s, 5));
  EXPECT_STREQ(s, "$7");
  // A 32-bit amount times a large multiplier does not overflow.
  f.currencyMultiplier = 100000;
  f.currencyDivisor = 1;
  ASSERT_TRUE(FormatMoney(s, 99999999));
  EXPECT_STREQ(s, "$9,999,999,900,000");

  // Hours appear only from 3600000 ms on and are not padded; minutes and seconds take two digits.
  // Parts of a second are dropped, so 59999 gives "00:59".
  struct TimeRow {
    uint32_t ms;
    const char* text;
  } times[] = {{59999, "00:59"}, {3600000, "1:00:00"}, {61000, "01:01"},
               {0, "00:00"},     {3599999, "59:59"},   {36000000 + 61000, "10:01:01"}};
  for (const TimeRow& t : times) {
    ASSERT_TRUE(FormatTimeMs(s, t.ms));
    EXPECT_STREQ(s, t.text);
  }
  int h = -1, m = -1, sec = -1;
  // 3723999 ms is 1 h 2 min 3.999 s, packed here as 1 * 10000 + 2 * 100 + 3.
  SplitMsToHms(3723999, &h, &m, &sec);
  EXPECT_EQ(h * 10000 + m * 100 + sec, 10203);
  // Without an hour field the minutes run past 59: 60 + 2. Null outputs are skipped.
  SplitMsToMinSec(3723999, &m, nullptr);
  EXPECT_EQ(m, 62);
  // The largest 32-bit value must not turn negative: 4294967 s leaves 47 s.
  SplitMsToHms(4294967295u, nullptr, nullptr, &sec);
  EXPECT_EQ(sec, 4294967 % 60);
}

TEST_F(LocalTextTest, NumberFormatsFromTheLanguage) {
  Load(
      "[string]\nid=THOUSANDS_SEPARATOR\nval=.\n"
      "[string]\nid=CURRENCY_SYMBOL\nval=kr\n"
      "[string]\nid=CURRENCY_MULTIPLIER\nval=200000\n"
      "[string]\nid=CURRENCY_DIVISOR\nval=\n"
      "[string]\nID=CURRENCY_SYMBOL_AT_END\nVAL= true\n");
  // Set before the read, so that the empty CURRENCY_DIVISOR can be seen to leave it alone.
  GetLocalNumberFormat().currencyDivisor = 4;
  ReadLocalNumberFormats();
  const LocalNumberFormat& f = GetLocalNumberFormat();
  EXPECT_STREQ(f.thousandsSeparator, ".");
  EXPECT_STREQ(f.currencySymbol, "kr");
  EXPECT_EQ(f.currencyMultiplier, 1);  // out of range
  EXPECT_EQ(f.currencyDivisor, 4);     // empty keeps the value
  EXPECT_TRUE(f.symbolAtEnd);
  char s[32];
  // 12000 * 1 / 4 is 3000, printed with the language's separator and its symbol at the end.
  ASSERT_TRUE(FormatMoney(s, 12000));
  EXPECT_STREQ(s, "3.000kr");
}

TEST_F(LocalTextTest, LoadInfoFileLocalizedPutsTheLanguageFirst) {
  RezBuilder b;
  // The archive holds the plain file and a meta file. In the meta file a [[path]] line opens the
  // part that belongs to one info file, so the [talk] under [[other]] must not be picked up.
  RezBuilder::Dir root{"",
                       {},
                       {RezBuilder::Dir{"INFO",
                                        {{"TALK", 0x00515846, "[talk]\nline=archive\nonly=archive\n"},
                                         {"META-FRENCH", 0x00515846,
                                          "[[info\\\\talk.qxf]]\n[talk]\nline=french\n[[other]]\n[talk]\nline=no\n"}},
                                        {}}}};
  std::string blob = b.Build(root);
  CRezMgr mgr;
  ASSERT_TRUE(mgr.OpenMemory(blob.data(), blob.size()));
  CRezFileSource files(&mgr);
  SetLocalTextSources(&info, &files);

  CQorInfo plain;
  // No meta file is set yet, so the archive's text comes alone.
  ASSERT_TRUE(LoadInfoFileLocalized(plain, "info\\talk.qxf"));
  EXPECT_STREQ(plain.GetString("talk", "line", nullptr), "archive");

  SetLocalMetaFile("info\\meta-french.qxf", false);
  CQorInfo french;
  ASSERT_TRUE(LoadInfoFileLocalized(french, "info\\talk.qxf"));
  EXPECT_STREQ(french.GetString("talk", "line", nullptr), "french");
  // The French block comes first and wins the lookup by type; the archive's block follows as the
  // second, and its keys stay reachable there.
  EXPECT_EQ(french.FindType("talk")->GetBlockCount(), 2u);
  EXPECT_STREQ(french.FindType("talk")->GetBlock(1)->GetString("only", nullptr), "archive");

  CQorInfo missing;
  EXPECT_FALSE(LoadInfoFileLocalized(missing, "info\\none.qxf"));
}

}  // namespace
