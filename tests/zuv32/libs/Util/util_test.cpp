/*
 * Checks the small helpers of the utility library one group at a time: random numbers, clocks,
 * text matching and trimming, version codes, UTF wrappers, lists and bounded string copies. The
 * tests are independent, but two things they touch belong to the whole process: the random
 * generator and the virtual clock. A test that relies on a certain draw therefore seeds just
 * before it, and the clock test switches back to real time when done. Many checks fill a buffer
 * with a known value first, so that what was left untouched can be told from what was written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/core/timeapi.h"
#include "platform/core/version.h"
#include "zuv32/libs/Util/QorInlineString.h"
#include "zuv32/libs/Util/QorLists.h"
#include "zuv32/libs/Util/QorRand.h"
#include "zuv32/libs/Util/QorShuffleBag.h"
#include "zuv32/libs/Util/QorStrings.h"
#include "zuv32/libs/Util/QorTranslationTable.h"
#include "zuv32/libs/Util/QorUtf.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {

TEST(Random, IntegersStayInTheirRange) {
  QorSrand(1);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    // The bounds may come in falling order, and both ends belong to the range. The set of seen
    // values proves after the loop that 4 and 5 each turned up; the fixed seed makes that
    // repeatable.
    int v = RandomInt(5, 4);
    EXPECT_TRUE(v == 4 || v == 5);
    seen.insert(v);
    EXPECT_EQ(RandomInt(3, 3), 3);
    int r = RandomInt(-2, 7);
    EXPECT_GE(r, -2);
    EXPECT_LE(r, 7);
  }
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(RandomInt(10, 0), 10);
  // With seed 1 the first draw is 41: 41 % 100 < 42 but not < 41.
  QorSrand(1);
  EXPECT_TRUE(RandomChance(42));
  QorSrand(1);
  EXPECT_FALSE(RandomChance(41));
  QorSrand(1);
  EXPECT_EQ(RandomInt(0, 99), 41);
}

TEST(Time, UtcAndBusyWait) {
  uint64_t ft = GetUtcFileTime();
  // File time counts 100 ns steps from 1601. The bound is 13222310400 s; less the 11644473600 s up
  // to 1970 that leaves 1577836800, the Unix second at which 2020 begins.
  EXPECT_GT(ft, 132223104000000000ull);  // after 2020
  uint64_t s = GetUtcSeconds(), ms = GetUtcMilliseconds();
  // The seconds are read first, so a tick between the two reads makes the difference 1. In the
  // other order it could be -1, which wraps to a huge unsigned number.
  EXPECT_LE(ms / 1000 - s, 1u);
  // Unix epoch offset: 11644473600 s between 1601 and 1970.
  EXPECT_GT(s, 11644473600ull + 1577836800ull);
  qwin::UseVirtualClock(true);
  // The clock starts 16 ms before it wraps, so 40 ms later it reads 40 - 16 = 24. A wait that
  // compared the time with an end value of 24 would stop at once; only the elapsed difference
  // works here.
  qwin::SetVirtualClock(0xFFFFFFF0u);
  BusyWaitMs(40);  // across the wrap
  EXPECT_EQ(timeGetTime(), 24u);
  qwin::UseVirtualClock(false);
  DWORD t0 = timeGetTime();
  BusyWaitMs(3);
  // Unsigned subtraction stays right across a wrap. There is no upper bound, since a busy machine
  // may take longer.
  EXPECT_GE(timeGetTime() - t0, 3u);
}

TEST(Texts, WildcardMatch) {
  // A star stands for any run of characters, even none, a question mark for exactly one, and the
  // whole text must be used up. In "*a?c" against "aaabc" the first two tries for the a fail, so
  // the matcher has to go back and let the star take "aa".
  const struct {
    const char* pattern;
    const char* text;
    int match;
  } cases[] = {
      {"*.PNG", "A.PNG", 1}, {"?.PNG", "AB.PNG", 0}, {"A*", "A", 1},         {"*", "", 1},
      {"", "", 1},           {"", "A", 0},           {"a*b*c", "aXbYbc", 1}, {"a*b", "aXbYc", 0},
      {"*.png", "A.PNG", 0}, {"?", "", 0},           {"**x", "abx", 1},      {"*a?c", "aaabc", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

TEST(Texts, TrimmingUsesTheSignedByteRule) {
  EXPECT_EQ(CompareTrimmed("  true\t", "TRUE", true), 0);
  EXPECT_NE(CompareTrimmed("  true\t", "TRUE", false), 0);
  // Bytes from 0x80 up are negative as signed chars, so they count as not above a space and are
  // trimmed. An accented letter at either end is lost along with the blanks.
  EXPECT_EQ(CompareTrimmed("\xC3\xA9name\xC3\xA9", "name", false), 0);
  // Null yields 0, the same result as a match, so a caller cannot tell the two apart.
  EXPECT_EQ(CompareTrimmed(nullptr, "x", false), 0);
  EXPECT_LT(CompareTrimmed(" a ", "b", false), 0);
  EXPECT_GT(CompareTrimmed("b", "A", true), 0);
  std::string longText(3000, 'x');
  EXPECT_EQ(CompareTrimmed((" " + longText + " ").c_str(), longText.c_str(), false), 0);

  char out[8];
  // The 14 is the length of the source. The result is the number of characters copied: eight bytes
  // of room hold seven and the terminator.
  EXPECT_EQ(CopyTrimmed("  hello world ", 14, out, sizeof out), 7);
  EXPECT_STREQ(out, "hello w");
  // Only "  a" lies within the three characters given, so trimming leaves one.
  EXPECT_EQ(CopyTrimmed("  ab  ", 3, out, sizeof out), 1);
  EXPECT_STREQ(out, "a");
  // Marks the buffer, so that the empty string below proves a terminator was written even with
  // room for nothing else.
  out[0] = 'z';
  EXPECT_EQ(CopyTrimmed("abc", 3, out, 1), 0);
  EXPECT_STREQ(out, "");
}

TEST(WindowsVersion, CodeTable) {
  // The platform decides first: 4.0 gives 1200 or 1500 depending on it. Within the WINDOWS
  // platform, minor 10 and up moves from 1200 to 1300. NT versions from 5.2 give INT_MAX, so they
  // compare above every listed code.
  struct Case {
    DWORD major, minor, platform;
    int code;
  } cases[] = {
      {3, 51, VER_PLATFORM_WIN32_NT, 1000},      {4, 0, VER_PLATFORM_WIN32s, 1000},
      {4, 0, VER_PLATFORM_WIN32_WINDOWS, 1200},  {4, 9, VER_PLATFORM_WIN32_WINDOWS, 1200},
      {4, 10, VER_PLATFORM_WIN32_WINDOWS, 1300}, {4, 90, VER_PLATFORM_WIN32_WINDOWS, 1300},
      {4, 0, VER_PLATFORM_WIN32_NT, 1500},       {5, 0, VER_PLATFORM_WIN32_NT, 1600},
      {5, 1, VER_PLATFORM_WIN32_NT, 1700},       {5, 2, VER_PLATFORM_WIN32_NT, INT_MAX},
      {6, 1, VER_PLATFORM_WIN32_NT, INT_MAX},    {10, 0, VER_PLATFORM_WIN32_NT, INT_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindowsVersionCode(c.major, c.minor, c.platform), c.code) << c.major << "." << c.minor;
  // The platform reports one fixed version, NT 5.1.
  EXPECT_EQ(GetWindowsVersionCode(), 1700);
  // The structure's size field is left at zero, and GetVersionExA needs it filled in before the
  // call.
  OSVERSIONINFOA bad{};
  EXPECT_FALSE(GetVersionExA(&bad));
  EXPECT_FALSE(GetVersionExA(nullptr));
}

TEST(Utf, WrappersKeepATerminatorAndReportFailures) {
  // Four units hold three characters and the terminator.
  UTF16 w[4];
  EXPECT_TRUE(Utf8ToUtf16("abc", w, 4, QOR_UTF_STRICT));
  EXPECT_EQ(w[2], 'c');
  EXPECT_EQ(w[3], 0);
  // False does not mean an untouched buffer: what fits is there, and it is terminated.
  EXPECT_FALSE(Utf8ToUtf16("abcd", w, 4, QOR_UTF_STRICT));
  EXPECT_EQ(w[2], 'c');
  EXPECT_EQ(w[3], 0);
  EXPECT_FALSE(Utf8ToUtf16("a\xFF", w, 4, QOR_UTF_STRICT));
  EXPECT_FALSE(Utf8ToUtf16("a\xC3", w, 4, QOR_UTF_LENIENT));  // cut sequence

  // U+00E9, U+20AC, U+1F600 through every wrapper and back.
  const char* utf8 = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  UTF16 w16[8];
  ASSERT_TRUE(Utf8ToUtf16(utf8, w16, 8, QOR_UTF_STRICT));
  EXPECT_EQ(w16[0], 0xE9);
  EXPECT_EQ(w16[1], 0x20AC);
  EXPECT_EQ(w16[2], 0xD83D);
  EXPECT_EQ(w16[3], 0xDE00);
  UTF32 w32[8];
  ASSERT_TRUE(Utf16ToUtf32(w16, w32, 8, QOR_UTF_STRICT));
  EXPECT_EQ(w32[2], 0x1F600u);
  EXPECT_EQ(w32[3], 0u);
  char back[16];
  ASSERT_TRUE(Utf32ToUtf8(w32, back, sizeof back, QOR_UTF_STRICT));
  EXPECT_STREQ(back, utf8);
  UTF16 again[8];
  ASSERT_TRUE(Utf32ToUtf16(w32, again, 8, QOR_UTF_STRICT));
  // Five units: the four of the text and the terminator.
  EXPECT_EQ(std::memcmp(again, w16, 5 * sizeof(UTF16)), 0);
  // A pair needs two units of room.
  EXPECT_FALSE(Utf32ToUtf16(w32, again, 4, QOR_UTF_STRICT));
  // The first two characters leave one unit besides the terminator. Half a pair must not be
  // written, so the zero replaces the D83D left by the previous call.
  EXPECT_EQ(again[2], 0);
}

TEST(Utf, ConverterResultCodes) {
  // Calls the raw converter, which needs no terminator, and reports through used how far the
  // source was read. The room must not exceed the eight units of out.
  auto u8to32 = [](const char* s, size_t room, int mode, size_t* used) {
    const UTF8* src = reinterpret_cast<const UTF8*>(s);
    UTF32 out[8];
    UTF32* t = out;
    int r = ConvertUtf8ToUtf32(&src, src + std::strlen(s), &t, out + room, mode);
    *used = static_cast<size_t>(src - reinterpret_cast<const UTF8*>(s));
    return r;
  };
  size_t used;
  EXPECT_EQ(u8to32("ab", 8, QOR_UTF_STRICT, &used), QOR_UTF_OK);
  EXPECT_EQ(u8to32("a\xE2\x82", 8, QOR_UTF_STRICT, &used), QOR_UTF_SOURCE_EXHAUSTED);
  // The source pointer stays at the start of the cut sequence, so the two bytes can be tried again
  // once more input has arrived.
  EXPECT_EQ(used, 1u);
  EXPECT_EQ(u8to32("a\xC0\x80", 8, QOR_UTF_STRICT, &used), QOR_UTF_SOURCE_ILLEGAL);
  EXPECT_EQ(u8to32("\xE0\x80\x80", 8, QOR_UTF_STRICT, &used), QOR_UTF_SOURCE_ILLEGAL);
  EXPECT_EQ(u8to32("\xF4\x90\x80\x80", 8, QOR_UTF_STRICT, &used), QOR_UTF_SOURCE_ILLEGAL);
  EXPECT_EQ(u8to32("\xED\xA0\x80", 8, QOR_UTF_STRICT, &used), QOR_UTF_OK);  // surrogates pass to UTF-32
  EXPECT_EQ(u8to32("abc", 2, QOR_UTF_STRICT, &used), QOR_UTF_TARGET_EXHAUSTED);
  EXPECT_EQ(used, 2u);

  UTF16 w[4];
  // The same bytes that pass to UTF-32 are refused here, since strict UTF-16 output cannot hold a
  // lone surrogate.
  EXPECT_FALSE(Utf8ToUtf16("\xED\xA0\x80", w, 4, QOR_UTF_STRICT));
  EXPECT_TRUE(Utf8ToUtf16("\xED\xA0\x80", w, 4, QOR_UTF_LENIENT));
  EXPECT_EQ(w[0], 0xD800);

  const UTF16 lone[] = {'a', 0xDC00, 0};
  UTF32 o32[4];
  EXPECT_FALSE(Utf16ToUtf32(lone, o32, 4, QOR_UTF_STRICT));
  EXPECT_TRUE(Utf16ToUtf32(lone, o32, 4, QOR_UTF_LENIENT));
  EXPECT_EQ(o32[1], 0xDC00u);

  // Too large: skipped in strict mode (result 3, the rest converted), 0xFFFD in lenient.
  const UTF32 big[] = {0x110000, 'z', 0};
  UTF16 o16[4];
  EXPECT_FALSE(Utf32ToUtf16(big, o16, 4, QOR_UTF_STRICT));
  // The call reported failure, yet the rest of the text was written.
  EXPECT_EQ(o16[0], 'z');
  EXPECT_TRUE(Utf32ToUtf16(big, o16, 4, QOR_UTF_LENIENT));
  EXPECT_EQ(o16[0], 0xFFFD);
  // To UTF-8: up to 0x1FFFFF in four bytes, larger as U+FFFD.
  const UTF32 wide[] = {0x1FFFFF, 0x200000, 0};
  char o8[16];
  EXPECT_TRUE(Utf32ToUtf8(wide, o8, sizeof o8, QOR_UTF_STRICT));
  // Four bytes for the first value and three for the U+FFFD that stands in for the second.
  EXPECT_STREQ(o8, "\xF7\xBF\xBF\xBF\xEF\xBF\xBD");
  const UTF32 sur[] = {0xD800, 0};
  EXPECT_FALSE(Utf32ToUtf8(sur, o8, sizeof o8, QOR_UTF_STRICT));
  EXPECT_TRUE(Utf32ToUtf8(sur, o8, sizeof o8, QOR_UTF_LENIENT));
}

TEST(TranslationTable, LineFormat) {
  auto* t = new CTranslationTable();
  // A new table maps each code to itself until something is loaded.
  EXPECT_EQ(t->Translate(0xE9), 0xE9);
  // Each line maps its first value to its second. The prefix may be 0x or 0X, digits may be in
  // either case, and the last line counts even without a line end.
  const char text[] =
      "0X00E9 , 0x0065\r\n"
      "0x00F1\n"                       // one value: nothing
      "junk 0x00fc,0x0075 trailing\n"  // characters that do not fit are ignored
      "0x0041,0x0042,0x0043,0x0044\n"  // the rest of the line is ignored
      "\t0xABCD,0x1234";
  // The length leaves out the terminating zero, which is not part of the text.
  EXPECT_TRUE(t->LoadFromBuffer(text, sizeof text - 1));
  EXPECT_EQ(t->Translate(0xE9), 0x65);
  EXPECT_EQ(t->Translate(0xF1), 0xF1);
  EXPECT_EQ(t->Translate(0xFC), 0x75);
  EXPECT_EQ(t->Translate(0x41), 0x42);
  // The third and fourth values of that line did not become a pair of their own.
  EXPECT_EQ(t->Translate(0x43), 0x43);
  // Only the low 16 bits are looked up: 0x1ABCD is found as 0xABCD.
  EXPECT_EQ(t->Translate(0x1ABCD), 0x1234);
  EXPECT_FALSE(t->LoadFromBuffer("", 0));
  EXPECT_EQ(CTranslationTable::ParseHex4("00ff"), 0xFF);
  t->SetIdentity();
  EXPECT_EQ(t->Translate(0xE9), 0xE9);
  delete t;
}

TEST(ShuffleBag, DrawsWithoutRepeats) {
  QorSrand(7);
  CShuffleBag bag;
  ASSERT_TRUE(bag.Init(1, 3));
  std::vector<int> got;
  // False forbids a refill. The order of the draws is random, so they are sorted before the
  // comparison, and the fourth draw finds the bag empty.
  for (int i = 0; i < 3; ++i) got.push_back(bag.GetNext(-1, false));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(bag.GetNext(-1, false), -1);
  int again = bag.GetNext(-1, true);
  EXPECT_GE(again, 1);
  EXPECT_LE(again, 3);
  // Both ends count, so 0 to 4096 is 4097 values, one over the limit, and 0 to 4095 just fits.
  EXPECT_FALSE(bag.Init(0, 4096));
  EXPECT_TRUE(bag.Init(0, 4095));
  EXPECT_FALSE(bag.Init(5, 4));
  // The span is 2^32 values, which does not fit an int. The limit holds only if the count is
  // worked out in a wider type.
  EXPECT_FALSE(bag.Init(INT_MIN, INT_MAX));
}

TEST(Lists, LinksAndNames) {
  CLinkList list;
  // The nodes live on the stack: the list links them but must not delete them.
  CListNode a, b, c;
  list.AddTail(&a);
  list.AddHead(&b);
  list.InsertAfter(&a, &c);
  // After the three calls the order is b, a, c. The removals then take the tail, the head and
  // finally the only node, each of which has to mend a different end.
  EXPECT_EQ(list.GetHead(), &b);
  EXPECT_EQ(list.GetTail(), &c);
  list.Remove(&c);
  EXPECT_EQ(list.GetTail(), &a);
  list.Remove(&b);
  EXPECT_EQ(list.GetHead(), &a);
  list.Remove(&a);
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.GetTail(), nullptr);
  // With no node to follow, the new one becomes the head.
  list.InsertAfter(nullptr, &a);
  EXPECT_EQ(list.GetHead(), &a);

  CNodeList names;
  EXPECT_TRUE(names.AddName("Arial"));
  EXPECT_TRUE(names.AddName("Comic"));
  EXPECT_FALSE(names.AddName(nullptr));
  // The search ignores case, but the stored name keeps its own spelling.
  ASSERT_NE(names.FindByName("ARIAL"), nullptr);
  EXPECT_STREQ(names.FindByName("arial")->sName, "Arial");
  EXPECT_EQ(names.FindByName("Times"), nullptr);
  // Names are added at the front, so the last one added is the head.
  EXPECT_STREQ(static_cast<CNamedNode*>(names.GetHead())->sName, "Comic");
}

TEST(InlineString, ReserveMovesToTheHeap) {
  CInlineString128 s;
  // One of the 128 characters is kept for the terminator.
  EXPECT_EQ(s.GetCapacity(), 127);
  std::strcpy(s.GetBuffer(), "abc");
  char* inl = s.GetBuffer();
  // A request below the present capacity changes nothing: the capacity does not shrink and the
  // buffer stays where it is.
  EXPECT_EQ(s.Reserve(100), 127);
  EXPECT_EQ(s.GetBuffer(), inl);
  EXPECT_EQ(s.Reserve(500), 500);
  // Growing moves the text, so a pointer from an earlier GetBuffer must be fetched again after
  // Reserve.
  EXPECT_NE(s.GetBuffer(), inl);
  EXPECT_STREQ(s.GetBuffer(), "abc");
  EXPECT_EQ(s.Reserve(1000), 1000);
  EXPECT_STREQ(s.GetBuffer(), "abc");
  CInlineString256 t;
  EXPECT_EQ(t.GetCapacity(), 255);
}

}  // namespace

TEST(QorStrings, CaseFoldingTouchesOnlyAsciiLetters) {
  // '@' and '`' differ by 0x20 just as 'A' and 'a' do, so folding by that bit alone would wrongly
  // match them. C4 and E4 are a case pair in Latin-1 but stay different here. Null does not equal
  // even the empty string.
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Arial", "ARIAL", true}, {"", "", true},    {"abc", "abcd", false}, {"a\xC4", "A\xE4", false},
      {"[x]", "[X]", true},     {"@", "`", false}, {nullptr, "", false},   {"", nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QorEqualNoCase(c.a, c.b), c.equal) << (c.a ? c.a : "null") << "/" << (c.b ? c.b : "null");
    // A string_view must not be built from a null pointer, so those rows run only through the
    // pointer form.
    if (c.a && c.b) {
      EXPECT_EQ(QorEqualNoCase(std::string_view(c.a), std::string_view(c.b)), c.equal);
    }
  }
  char s[] = "mixed Case \xE4!";
  QorUpperAsciiInPlace(s);
  EXPECT_STREQ(s, "MIXED CASE \xE4!");
  EXPECT_EQ(QorUpperAscii("a.ogg"), "A.OGG");
}

TEST(QorStrings, BoundedCopyAlwaysTerminatesAndNeverOverruns) {
  char buf[6];
  std::memset(buf, 'x', sizeof buf);
  // The size includes the terminator, so 4 leaves three characters and nothing from buf[4] on is
  // touched.
  QorCopyCut(buf, 4, "abcdef");
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(buf[4], 'x');
  QorCopyCut(buf, 1, "abc");
  EXPECT_STREQ(buf, "");
  buf[0] = 'q';
  // With size 0 there is no room even for a terminator, so the buffer must stay as it was.
  QorCopyCut(buf, 0, "abc");
  EXPECT_EQ(buf[0], 'q');
  // Without a size the array's own is used, and null copies as an empty string.
  QorCopyCut(buf, nullptr);
  EXPECT_STREQ(buf, "");
  QorCopyCut(buf, "hello world");
  EXPECT_STREQ(buf, "hello");
  const uint8_t le[] = {0x78, 0x56, 0x34, 0x12};
  // The lowest byte comes first: 0x12 is the top byte of the 32-bit value, and the 16-bit read
  // takes just 78 56.
  EXPECT_EQ(QorReadLE32(le), 0x12345678u);
  EXPECT_EQ(QorReadLE16(le), 0x5678u);
}

// Cut to a number of bytes, a name keeps whole letters of one to four bytes.
TEST(QorStrings, CutsToBytesEndAtAWholeUtf8Letter) {
  const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
  // max counts bytes without a terminator. With 6, "a" and one three-byte letter make 4 and the
  // next would need 7, so the cut falls back to 4. If not even the first letter fits, the result
  // is empty.
  struct Case {
    std::string text;
    size_t max;
    std::string cut;
  } cases[] = {
      {"abcdef", 4, "abcd"},
      {"ab", 4, "ab"},
      {e + e + e, 5, e + e},
      {e + e + e, 4, e + e},
      {"a" + euro + euro, 6, "a" + euro},
      {"a" + euro + euro, 7, "a" + euro + euro},
      {clef + clef, 7, clef},
      {clef + "a", 3, ""},
      {"ab\xA9\xA9\xA9\xA9\xA9", 5, "ab\xA9\xA9\xA9"},  // no letter there to keep whole
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QorCutUtf8(c.text, c.max), c.cut) << c.text << " " << c.max;
    // The copy's size includes the terminator while max does not, hence the extra byte.
    std::vector<char> buf(c.max + 1, 'x');
    QorCopyCutUtf8(buf.data(), buf.size(), c.text.c_str());
    EXPECT_EQ(std::string(buf.data()), c.cut) << c.text << " " << c.max;
  }
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += e;
  char name[32];
  QorCopyCutUtf8(name, sixteen.c_str());
  // Sixteen two-byte letters are 32 bytes. The array leaves 31 for text, which would split the
  // last letter, so 30 remain.
  EXPECT_EQ(std::string(name), sixteen.substr(0, 30));
  EXPECT_EQ(QorUtf8WholeLength(sixteen.substr(0, 31)), 30u);
  EXPECT_EQ(QorUtf8WholeLength(sixteen), 32u);
}
