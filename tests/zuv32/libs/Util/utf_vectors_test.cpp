// The UTF converters over boundary, overlong, surrogate and out-of-range
// sequences, strict and lenient: result code, values written and how far the
// source was read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zuv32/libs/Util/QorUtf.h"

namespace {

using Units = std::vector<uint32_t>;

// What one converter call did, gathered by Convert for comparison with a table row.
struct Outcome {
  int result;
  Units out;
  size_t read;  // source units consumed
};

template <typename S, typename T, typename Fn>
Outcome Convert(Fn fn, const std::vector<S>& src, size_t room, int mode) {
  // One unit more than the converter is told about. It holds 0x5A as a guard, and a changed guard
  // shows a write past the end.
  std::vector<T> dst(room + 1, T(0x5A));
  const S* s = src.data();
  T* t = dst.data();
  Outcome o;
  // The converter moves both pointers. How far t moved gives the output, how far s moved gives the
  // units read, so both must start at the beginning of their buffers.
  o.result = fn(&s, src.data() + src.size(), &t, dst.data() + room, mode);
  for (T* p = dst.data(); p < t; ++p) o.out.push_back(*p);
  o.read = static_cast<size_t>(s - src.data());
  EXPECT_EQ(dst[room], T(0x5A)) << "wrote past the target";
  return o;
}

// The text comes from a C string, so a case cannot contain a zero byte.
std::vector<UTF8> Bytes(const std::string& s) { return std::vector<UTF8>(s.begin(), s.end()); }
template <typename T>
std::vector<T> Cast(const Units& u) {
  // Tables hold all units as uint32_t; this narrows them to the width the converter reads.
  return std::vector<T>(u.begin(), u.end());
}

constexpr int S = QOR_UTF_STRICT, L = QOR_UTF_LENIENT;
constexpr int OK = QOR_UTF_OK, CUT = QOR_UTF_SOURCE_EXHAUSTED, FULL = QOR_UTF_TARGET_EXHAUSTED,
              BAD = QOR_UTF_SOURCE_ILLEGAL;

// On failure, read counts only the units before the offending sequence: "a\x80" stops at 1.
struct Utf8Case {
  const char* in;
  int result;
  Units out;
  size_t read;
};

// The result, the units written and the units read a case expects.
template <class Case>
void ExpectOutcome(const Outcome& o, const Case& c) {
  EXPECT_EQ(o.result, c.result);
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.read, c.read);
}

TEST(UtfVectors, Utf8ToUtf32Boundaries) {
  // An example of the arithmetic: F4 8F BF BF gives 4 << 18 | 0xF << 12 | 0x3F << 6 | 0x3F, which
  // is 0x10FFFF. BAD is for bytes that more input cannot mend; CUT is for a good beginning that
  // the source ends too early, as with a final C2.
  const Utf8Case cases[] = {
      {"\x7F", OK, {0x7F}, 1},
      {"\xC2\x80", OK, {0x80}, 2},  // smallest two-byte value
      {"\xC1\xBF", BAD, {}, 0},     // overlong 0x7F
      {"\xC0\x80", BAD, {}, 0},     // overlong 0
      {"\xDF\xBF", OK, {0x7FF}, 2},
      {"\xE0\xA0\x80", OK, {0x800}, 3},
      {"\xE0\x9F\xBF", BAD, {}, 0},  // overlong 0x7FF
      {"\xEF\xBF\xBF", OK, {0xFFFF}, 3},
      {"\xF0\x90\x80\x80", OK, {0x10000}, 4},
      {"\xF0\x8F\xBF\xBF", BAD, {}, 0},         // overlong 0xFFFF
      {"\xF4\x8F\xBF\xBF", OK, {0x10FFFF}, 4},  // the largest value
      {"\xF4\x90\x80\x80", BAD, {}, 0},         // 0x110000: out of range
      {"\xF5\x80\x80\x80", BAD, {}, 0},
      {"\xF8\x88\x80\x80\x80", BAD, {}, 0},                   // five-byte form
      {"\xED\xA0\x80\xED\xBF\xBF", OK, {0xD800, 0xDFFF}, 6},  // surrogate values pass through
      {"a\x80", BAD, {'a'}, 1},                               // stray trail byte
      {"a\xC2\x41", BAD, {'a'}, 1},                           // trail byte missing
      {"a\xC2", CUT, {'a'}, 1},
      {"\xF0\x90\x80", CUT, {}, 0},
      {"\xFE", BAD, {}, 0},
  };
  for (const Utf8Case& c : cases) {
    // The mode changes none of these results, so each row runs in both with one expectation.
    for (int mode : {S, L}) {
      SCOPED_TRACE(::testing::PrintToString(std::string(c.in)) + (mode == S ? " strict" : " lenient"));
      Outcome o = Convert<UTF8, UTF32>(ConvertUtf8ToUtf32, Bytes(c.in), 8, mode);
      ExpectOutcome(o, c);
    }
  }
}

TEST(UtfVectors, Utf8ToUtf16SurrogatesAndRoom) {
  // Here the mode matters: ED A0 80 decodes to 0xD800, which strict refuses and lenient writes as
  // a lone unit. Larger values are split: 0x10FFFF - 0x10000 is 0xFFFFF, whose upper and lower ten
  // bits are both 0x3FF, giving DBFF and DFFF. On FULL the source stays before the character that
  // did not fit, so a caller can go on from there with more room.
  struct Case {
    const char* in;
    int mode;
    size_t room;
    int result;
    Units out;
    size_t read;
  } cases[] = {
      {"\xEF\xBF\xBF", S, 4, OK, {0xFFFF}, 3},
      {"\xF0\x90\x80\x80", S, 4, OK, {0xD800, 0xDC00}, 4},
      {"\xF4\x8F\xBF\xBF", S, 4, OK, {0xDBFF, 0xDFFF}, 4},
      {"\xED\xA0\x80", S, 4, BAD, {}, 0},
      {"\xED\xA0\x80", L, 4, OK, {0xD800}, 3},
      {"a\xF0\x90\x80\x80", S, 2, FULL, {'a'}, 1},  // a pair needs two units
      {"ab", S, 1, FULL, {'a'}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.in)));
    Outcome o = Convert<UTF8, UTF16>(ConvertUtf8ToUtf16, Bytes(c.in), c.room, c.mode);
    ExpectOutcome(o, c);
  }
}

TEST(UtfVectors, Utf16ToUtf32Pairs) {
  // A pair joins as ((high - 0xD800) << 10) + (low - 0xDC00) + 0x10000, so DBFF DFFF gives
  // 0x10FFFF. A surrogate without its partner is refused in strict mode and copied in lenient. A
  // high one at the very end is CUT in both, since its partner could still follow.
  struct Case {
    Units in;
    int mode;
    int result;
    Units out;
    size_t read;
  } cases[] = {
      {{0xD800, 0xDC00}, S, OK, {0x10000}, 2}, {{0xDBFF, 0xDFFF}, S, OK, {0x10FFFF}, 2},
      {{0xD800, 'a'}, S, BAD, {}, 0},          {{0xD800, 'a'}, L, OK, {0xD800, 'a'}, 2},
      {{'a', 0xDC00}, S, BAD, {'a'}, 1},       {{'a', 0xDC00}, L, OK, {'a', 0xDC00}, 2},
      {{'a', 0xD800}, S, CUT, {'a'}, 1},  // a high surrogate at the end
      {{'a', 0xD800}, L, CUT, {'a'}, 1},
  };
  for (const Case& c : cases) {
    Outcome o = Convert<UTF16, UTF32>(ConvertUtf16ToUtf32, Cast<UTF16>(c.in), 4, c.mode);
    ExpectOutcome(o, c);
  }
}

TEST(UtfVectors, Utf32ToUtf16OutOfRange) {
  // BAD has two meanings for the read position. A value above 0x10FFFF is stepped over and
  // conversion goes on, so everything is read; a surrogate in strict mode stops the call in front
  // of it. The result code alone does not tell how much was converted.
  struct Case {
    Units in;
    int mode;
    size_t room;
    int result;
    Units out;
    size_t read;
  } cases[] = {
      {{0xFFFF, 0x10000, 0x10FFFF}, S, 8, OK, {0xFFFF, 0xD800, 0xDC00, 0xDBFF, 0xDFFF}, 3},
      {{0x110000, 'z'}, S, 8, BAD, {'z'}, 2},  // skipped, and the rest converted
      {{0x110000, 'z'}, L, 8, OK, {0xFFFD, 'z'}, 2},
      {{'a', 0xD800, 'b'}, S, 8, BAD, {'a'}, 1},
      {{'a', 0xD800, 'b'}, L, 8, OK, {'a', 0xFFFD, 'b'}, 3},
      {{'a', 0x10000}, S, 2, FULL, {'a'}, 1},
  };
  for (const Case& c : cases) {
    Outcome o = Convert<UTF32, UTF16>(ConvertUtf32ToUtf16, Cast<UTF32>(c.in), c.room, c.mode);
    ExpectOutcome(o, c);
  }
}

TEST(UtfVectors, Utf32ToUtf8Lengths) {
  // The length grows at 0x80, 0x800 and 0x10000; 0x7FF, for example, is C0 | 1F and 80 | 3F, so DF
  // BF. The bytes written for 0x110000 are ones ConvertUtf8ToUtf32 rejects, so values above
  // 0x10FFFF do not survive a round trip.
  struct Case {
    uint32_t in;
    int mode;
    int result;
    const char* out;
  } cases[] = {
      {0x7F, S, OK, "\x7F"},
      {0x80, S, OK, "\xC2\x80"},
      {0x7FF, S, OK, "\xDF\xBF"},
      {0x800, S, OK, "\xE0\xA0\x80"},
      {0xFFFF, S, OK, "\xEF\xBF\xBF"},
      {0x10000, S, OK, "\xF0\x90\x80\x80"},
      {0x10FFFF, S, OK, "\xF4\x8F\xBF\xBF"},
      {0x110000, S, OK, "\xF4\x90\x80\x80"},  // still four bytes below 0x200000
      {0x1FFFFF, S, OK, "\xF7\xBF\xBF\xBF"},
      {0x200000, S, OK, "\xEF\xBF\xBD"},  // larger: U+FFFD
      {0xDFFF, S, BAD, ""},
      {0xDFFF, L, OK, "\xED\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Outcome o = Convert<UTF32, UTF8>(ConvertUtf32ToUtf8, std::vector<UTF32>{c.in}, 8, c.mode);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(std::string(o.out.begin(), o.out.end()), std::string(c.out));
  }
  // A three-byte value with room for two writes nothing.
  Outcome o = Convert<UTF32, UTF8>(ConvertUtf32ToUtf8, std::vector<UTF32>{'a', 0x800}, 3, S);
  EXPECT_EQ(o.result, FULL);
  EXPECT_EQ(o.out, (Units{'a'}));
  EXPECT_EQ(o.read, 1u);
}

}  // namespace
