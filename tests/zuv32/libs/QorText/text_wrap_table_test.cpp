// Wrapped layouts pinned to what they drew when each too-wide line was
// measured again after every step back: the picture, the measured box, the
// line count and the overflow flag of every text in every set-up below.
// TESS_PRINT_TEXT_HASHES=1 prints the table from the current results.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TextTestUtil.h"

namespace {

// The texts cover the hard places for wrapping: runs of blanks, a word wider than the box, mixed
// line breaks, control characters, letters outside ASCII, and very narrow next to very wide
// letters. The order fixes the rows of kExpected. Some literals are split because a hex escape
// takes in every hex digit that follows: "\x01and" in one piece would be read as \x01a followed by
// "nd".
const char* const kTexts[] = {
    "wide words",
    "one two three four five six seven eight nine ten",
    "  leading   and   trailing   blanks  ",
    "AVAWAY To. Ty, Yo! LT wA",
    "averyveryverylongwordwithoutanyblankatall then short",
    "line one\r\nline two is longer than one\n\nthree",
    "tab\there\x01"
    "and\x1f"
    "controls",
    "\xc3\x9c"
    "n\xc3\xaf"
    "c\xc3\xb8"
    "d\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97 m\xc3\xa9"
    "lang\xc3\xa9",
    "a b c d e f g h i j k l m n o p q r s t u v w x y z",
    "iiiiiiiiiiiiiiiiiiii WWWWWWWW iiii",
    "x",
    "ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab",
};

// One way of laying out a text. The flags, the width and extra go to the draw call, extra as its
// last argument, while fontWrapOnChars is set on the font itself. That keeps the two ways of
// asking for breaks inside words apart: flag 0x20 and the font's own flag.
struct SetUp {
  DWORD flags;
  int width;
  int extra;
  bool fontWrapOnChars;
};

// The order fixes the columns of kExpected, so a new set-up needs a new value in every row; a
// value left out would be zero and fail the comparison. The same width of 40 occurs with word
// wrapping, with 0x20 and with the font's flag. "wide words" has the same hash in those three
// columns, while the longer texts mostly differ. Widths 3 and 0 make sure the layout still ends
// when hardly anything fits.
const SetUp kSetUps[] = {
    {0x5, 40, 0, false},         {0x5, 100, 0, false},         {0x25, 40, 0, false},
    {0x5, 40, 0, true},          {0x9, 60, 0, false},          {0x0, 70, 0, false},
    {0x1005, 50, 0, false},      {0x1025, 30, 0, false},       {0x5 | 0x80, 45, 0, false},
    {0x5 | 0x100, 55, 0, false}, {0x25 | 0x200, 35, 0, false}, {0x2005 | 0x800, 50, 0, false},
    {0x5, 40, -200, false},      {0x25, 25, -300, false},      {0x1025, 40, -500, false},
    {0x5, 3, 120, false},        {0x25, 0, 0, false},          {0x1005, 0, 0, true},
};

// This is 64-bit FNV-1a: XOR the byte in first, then multiply, with overflow wrapping as unsigned
// arithmetic defines it. Swapping the two steps would change every hash in the table. The running
// value is taken and returned, so several blocks can be chained as if they were one, and an empty
// block leaves it unchanged.
uint64_t Fnv(uint64_t h, const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

// Everything a draw and a measure of one text give.
uint64_t Outcome(CQorText& text, const char* s, const SetUp& u) {
  MemPicture pic(128, 96);
  // The box starts 2 pixels inside the picture, so a width of 40 spans 2 to 42. Text that spills
  // over the box by a little still lands on the picture and counts in the hash.
  int l = 2, t = 2, r = 2 + u.width, b = 94;
  uint64_t h = 14695981039346656037ull;
  // The null name selects the default font, which is the one whose flag the test changes. The
  // shadow, offset by one pixel, is part of the hashed picture too.
  const bool drawn = text.DrawTextToTarget(&pic.target, s, &l, &t, &r, &b, nullptr, 0, 900, 0xFFFFFF, 255, 1, 1,
                                           0x202020, 128, 0, u.flags, u.extra);
  // Line count and overflow are taken now because the measuring call below replaces them. Plain
  // ints have no padding, so every hashed byte has a defined value; the hash does depend on the
  // machine's int size and byte order.
  const int drawnOut[] = {drawn ? 1 : 0, text.GetLineCount(), text.HasOverflow() ? 1 : 0};
  h = Fnv(h, drawnOut, sizeof drawnOut);
  h = Fnv(h, pic.bits.data(), pic.bits.size());
  // The edges are set again because the first call may have changed them, and the measurement has
  // to start from the same box.
  l = 2, t = 2, r = 2 + u.width, b = 94;
  const bool measured = text.DrawTextToTarget(nullptr, s, &l, &t, &r, &b, nullptr, 0, 900, 0xFFFFFF, 255, 1, 1, 0, 128,
                                              0, u.flags | QORTEXT_MEASURE, u.extra);
  // The box enters the hash here, after measuring has written it back, so a layout that moves by a
  // single pixel changes the result even if the picture stays the same.
  const int measuredOut[] = {measured ? 1 : 0, l, t, r, b, text.GetLineCount(), text.HasOverflow() ? 1 : 0};
  return Fnv(h, measuredOut, sizeof measuredOut);
}

// One row per text, one value per set-up.
const uint64_t kExpected[std::size(kTexts)][std::size(kSetUps)] = {
    {0xe4fc2445bf0938c6ull, 0x1d08742d728711fbull, 0xe4fc2445bf0938c6ull, 0xe4fc2445bf0938c6ull, 0xc3a86d998d928baaull,
     0xda0bc8281e82c03aull, 0x3cd9777ed9ff3166ull, 0x5907f8866fa1cd33ull, 0xd2a6031a715bdd69ull, 0x51946878652ac89eull,
     0x8cae8ee7ce56a71full, 0x7e52400665b5d764ull, 0x431eec3eb2355c83ull, 0x5a903052398aeb01ull, 0xf0bd8b58fd8dbc01ull,
     0x38d2098fc1d0324dull, 0x6888918302c0cf5bull, 0x170218e143f283cfull},
    {0x90b1dde8eb100d66ull, 0x71cc8b6f8494765dull, 0x4fad0982dcc3d934ull, 0x55a54f1786ea0ec6ull, 0xa0c22ce1132062dfull,
     0x656708a3d510066aull, 0x4c827758b45f01daull, 0x5bdd4faba8977d41ull, 0x8a936740086d46f3ull, 0x38b3337e44ed5baeull,
     0xf5d39489125d1df6ull, 0xe2de492a9205b2cdull, 0x5952701eed335a67ull, 0x43b7fb6755ba1966ull, 0x4be1c9265e6f4c5dull,
     0x2dd1dc5748f4f2b5ull, 0x29c2a662b9858620ull, 0xf0a58fd5b2da9739ull},
    {0xed73ed646a13fb04ull, 0x59b7ade163c86594ull, 0xfd64e5a8f3306700ull, 0xd00478e365e22872ull, 0x41da8997cc5b4358ull,
     0x705891f3a708a724ull, 0xae9d3f86de50d2fcull, 0x457cc2220d24d14full, 0x0f7c5af08fe34a61ull, 0xfd951cb08c23513dull,
     0x0a8b1edc3a6bb8cbull, 0xad8d19a7df9c2208ull, 0xbc4ef1d1e37c6f5full, 0x526c13ec96fc2711ull, 0x4be1c9265e6f4c5dull,
     0xd4d1c8c4a309a72eull, 0xed73ed646a13fb04ull, 0xae9d3f86de50d2fcull},
    {0xaff116f66e0814ceull, 0x9bd13db9edfa654bull, 0x2a37386a7d21de6aull, 0x1b01021641a3d51dull, 0xed91c0280e12ce77ull,
     0x24614b8a88b14760ull, 0x3e4468dc3125d417ull, 0xf444d70f5e97ba8full, 0xfd1aefb350ed72f5ull, 0xaff116f66e0814ceull,
     0x13e3e7b2a7dbd5a1ull, 0xeafa6959d5e848b0ull, 0x848658d205942f8full, 0xeac3091013eef7b7ull, 0x2b74edda4fd41555ull,
     0x05ac9d84fde78961ull, 0xaff116f66e0814ceull, 0x3e4468dc3125d417ull},
    {0xfd437548eba99466ull, 0xfd437548eba99466ull, 0xe17fd3e742b649b8ull, 0xe3b6b1829f864c0eull, 0xae2b2e2b9017a727ull,
     0x7a565902b236db51ull, 0x323667080226d7feull, 0x34e885e369bc0c29ull, 0x278ba578edfe73f0ull, 0xfd437548eba99466ull,
     0xaf947c0bbcb77263ull, 0x2966467e88b16e78ull, 0xd2fc80c52aa85b65ull, 0xc93af75eabebbefeull, 0x4be1c9265e6f4c5dull,
     0x9ac71aea739eb6d1ull, 0xfd437548eba99466ull, 0x323667080226d7feull},
    {0x04d9ca0a5fb9c3caull, 0x6365ad4ee4aaefdaull, 0xe18429360365b382ull, 0xb66e711b70ce3aabull, 0x37971e824344d092ull,
     0xc2b2ffe2821bf54aull, 0xa7dfa0055038123eull, 0x1d1aafa1084c2f81ull, 0x9d0f4282a72b25cfull, 0x8ba840fe0f165242ull,
     0xb3539b852d4114ceull, 0x1d0a0a450dbf42f5ull, 0x2e491603994f9456ull, 0xf2d04a26577cc92cull, 0xab72648ec0f7ffddull,
     0x27a957bb81bd5b46ull, 0x17c6fea341d60a90ull, 0x20e272e92dd0fc76ull},
    {0xede09454551ffb0dull, 0xede09454551ffb0dull, 0xcee396d25ff40f94ull, 0x72deaecc325cf4c5ull, 0xd153f003cce801f2ull,
     0x1f11eb0af56378a5ull, 0x42975828ae804cbdull, 0xc0df848d3b2212f9ull, 0x2b5902bebac589edull, 0x746f2fcfab6e7690ull,
     0x114e30087c026533ull, 0x290c2e7bf6cf7138ull, 0x380cbc79e3fa0012ull, 0x1f58ef0e12dceb22ull, 0x98247faf842f0b21ull,
     0x315d4b1d148a227full, 0xede09454551ffb0dull, 0x42975828ae804cbdull},
    {0x52be6b93ee4f224cull, 0x81a076b1553e9e05ull, 0x5b5fb2c71a290367ull, 0x6ab866cddaf9bd51ull, 0x12cec3e82699c6a1ull,
     0xe65825153b650269ull, 0x396cbd686b328831ull, 0x52d0aac284b03344ull, 0x3b8b55f65fb9ff7cull, 0xd904e8ac0f31bf6dull,
     0x66e458367f89fe73ull, 0xa25492939b9c2218ull, 0xee10b9b42b3ff806ull, 0x9a6bee33e9cfa594ull, 0x42d60257c9e44416ull,
     0x174e7f50644289d6ull, 0x52be6b93ee4f224cull, 0x396cbd686b328831ull},
    {0xe438830e82737d11ull, 0xbfc763f146eaea01ull, 0xe438830e82737d11ull, 0xe438830e82737d11ull, 0x432d54f61d3e2c89ull,
     0x984e080a7db38cd4ull, 0xfb1de8cf537e53cbull, 0x2436c62bfd816345ull, 0xdf101186cb7f7370ull, 0x53075c354600f9afull,
     0xdfc30efabdad3289ull, 0x02b9a6194932c048ull, 0xd78f632144c1bc87ull, 0x5ea1d7cbe5adc6d6ull, 0x4be1c9265e6f4c5dull,
     0xf42c5c3fa62fcda6ull, 0x7066f81195ea8c78ull, 0x3fc015c1f630430aull},
    {0xf78ca1bd7b633173ull, 0x624ccbc87f2227d9ull, 0x11b8bfafe138eef6ull, 0x2ad75cac3c91639full, 0x0271f17e03d8acf3ull,
     0x35a31637428f1888ull, 0x2ab50b9eb44a656eull, 0xd086ad4245e1c8e4ull, 0x6104a27911c0f760ull, 0xf78ca1bd7b633173ull,
     0xb336177f16127f22ull, 0x1b20b8de46025446ull, 0x1d947dd806f31a02ull, 0x286e2955b7aa2b5aull, 0x4be1c9265e6f4c5dull,
     0xfae82f8248661361ull, 0xf78ca1bd7b633173ull, 0x2ab50b9eb44a656eull},
    {0x98e4d3ecc02f692cull, 0x98e4d3ecc02f692cull, 0x98e4d3ecc02f692cull, 0x98e4d3ecc02f692cull, 0xae7709d9a4d511ecull,
     0x1b3ae0b9cb783c5aull, 0x54e6fffa91ccd718ull, 0x54e6fffa91ccd718ull, 0x914b6a95b5bff815ull, 0x98e4d3ecc02f692cull,
     0x1c679eee49a7f3cbull, 0x485ee2ff33e2f323ull, 0x98e4d3ecc02f692cull, 0x98e4d3ecc02f692cull, 0x54e6fffa91ccd718ull,
     0x8b7b1f7c180d3b3cull, 0x8b7b1f7c180d3b3cull, 0x09b1a5eaa9d89a28ull},
    {0xf46128093949a4b5ull, 0xbad68de382df2ac6ull, 0xf46128093949a4b5ull, 0xf46128093949a4b5ull, 0x0535876af2c1aacbull,
     0x9599af63b621105full, 0xeafe3184f69b3098ull, 0x778d38336aa28f68ull, 0xa79900682e12227cull, 0x02e4ede275233fa0ull,
     0x282d3f9a153586cfull, 0x0a0cb4ca3836d96eull, 0xec65755ed12697fbull, 0x7772b51ab3bbbe25ull, 0x4be1c9265e6f4c5dull,
     0xefaae80b531eb504ull, 0x04f174108524ac67ull, 0xe471b5cea9f6beb0ull},
};

}  // namespace

TEST_F(TextTest, WrappedLayoutsDrawWhatTheyDrewBefore) {
  // The variable only has to exist; even an empty value switches to printing. In that mode no hash
  // is compared, so a printing run says nothing about whether the layouts still match.
  const bool print = std::getenv("TESS_PRINT_TEXT_HASHES") != nullptr;
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    if (print) std::printf("{");
    for (size_t j = 0; j < std::size(kSetUps); ++j) {
      // A hash does not show what changed, so a failure names the row and column of the table.
      SCOPED_TRACE("text " + std::to_string(i) + " set-up " + std::to_string(j));
      // The flag is written for every set-up, also when it is off, so that one that wraps on
      // characters does not affect the next.
      m_pFont->m_dwFlags = kSetUps[j].fontWrapOnChars ? (DWORD)QORTEXTFONT_WRAP_ON_CHARS : 0u;
      const uint64_t got = Outcome(m_text, kTexts[i], kSetUps[j]);
      // The values are printed as C++ literals in braces, one row per text, ready to replace the
      // rows of kExpected after an intended change of layout. The blank is left out after the last
      // value.
      if (print)
        std::printf("0x%016llxull,%s", (unsigned long long)got, j + 1 < std::size(kSetUps) ? " " : "");
      else
        EXPECT_EQ(got, kExpected[i][j]);
    }
    if (print) std::printf("},\n");
  }
  // The font is left without flags, since the last set-up turns character wrapping on.
  m_pFont->m_dwFlags = 0;
}
