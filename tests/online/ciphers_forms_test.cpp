/*
 * Checks the two text layers under the online requests: the simpbin cipher with its request
 * header, and the form values inside the text. The cipher tests send text through encrypt and
 * decrypt, or build a request and read it back as a reply, so both directions have to agree. The
 * form tests pin down escaping, unescaping and look-up, mostly at the point where the output
 * buffer is just large enough or one byte short.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "online/FormValues.h"
#include "online/Simpbin.h"

namespace {

TEST(Simpbin, RoundTripsEveryByteWithItsTerminator) {
  std::string text;
  // Zero is left out because it would end the C string early.
  for (int i = 1; i < 256; ++i) text += char(i);
  std::vector<uint8_t> enc(text.size() + 1);
  ASSERT_TRUE(SimpbinEncryptBuffer(text.c_str(), enc.data(), int(text.size()), 0));
  EXPECT_NE(std::memcmp(enc.data(), text.data(), text.size()), 0);
  std::vector<char> dec(text.size() + 1, 'x');
  // Decrypting takes 256 bytes where encrypting was told 255 characters. The extra one is the
  // terminator, and the 'x' filling shows whether it is really written.
  ASSERT_TRUE(SimpbinDecryptBuffer(enc.data(), dec.data(), int(enc.size()), 0));
  EXPECT_EQ(std::string(dec.data()), text);
}

TEST(Simpbin, RefusesOtherKeysAndBadArguments) {
  uint8_t enc[8];
  char dec[8];
  for (int key : {1, -1}) {
    EXPECT_FALSE(SimpbinEncryptBuffer("abc", enc, 3, key));
    EXPECT_FALSE(SimpbinDecryptBuffer(enc, dec, 3, key));
    char buf[80];
    EXPECT_EQ(SimpbinBuildRequest("abc", buf, 3, key, sizeof buf), 0);
    EXPECT_FALSE(SimpbinDecryptReply("action=decrypt&type=simpbin&key=0&data=abc", dec, 44, key, sizeof dec));
  }
  EXPECT_FALSE(SimpbinEncryptBuffer(nullptr, enc, 3, 0));
  EXPECT_FALSE(SimpbinEncryptBuffer("abc", enc, 0, 0));
  char small[20];
  EXPECT_EQ(SimpbinBuildRequest("abc", small, 3, 0, sizeof small), 0);  // no room for the header
}

TEST(Simpbin, RequestsDecipherAsRepliesAlsoInCapitals) {
  const char* text = "rank[1]=7&dailyrank[1]=3";
  int n = int(std::strlen(text));
  std::vector<char> req(size_t(n) + 64);
  int len = SimpbinBuildRequest(text, req.data(), n, 0, int(req.size()));
  // The header has 39 characters and the body one byte for each of the 24 in the text, so the
  // length is 63.
  ASSERT_EQ(len, int(std::strlen("action=decrypt&type=simpbin&key=0&data=")) + n);
  EXPECT_EQ(std::string(req.data(), 39), "action=decrypt&type=simpbin&key=0&data=");
  std::memcpy(req.data(), "ACTION=DECRYPT&", 15);
  std::vector<char> out(200, 0);
  // The length passed counts the terminator too, 64 here.
  ASSERT_TRUE(SimpbinDecryptReply(req.data(), out.data(), len + 1, 0, int(out.size())));
  EXPECT_STREQ(out.data(), text);
}

TEST(Simpbin, OtherRepliesAreCopiedAndRefused) {
  char out[64] = {};
  EXPECT_FALSE(SimpbinDecryptReply("action=decrypt", out, 14, 0, sizeof out));
  EXPECT_STREQ(out, "action=decrypt");
  std::memset(out, 0, sizeof out);
  EXPECT_FALSE(SimpbinDecryptReply("retval=ok&rank=1", out, 16, 0, sizeof out));
  EXPECT_STREQ(out, "retval=ok&rank=1");
  // This text has 94 characters against an output of 64 bytes.
  std::string far = "action=decrypt&type=" + std::string(60, 'x') + "&key=0&data=zz";
  EXPECT_FALSE(SimpbinDecryptReply(far.c_str(), out, int(far.size()), 0, sizeof out));
}

TEST(FormValues, EscapeTableAndExactFit) {
  char out[64];
  ASSERT_TRUE(EscapeFormValue("a&b=[c]\\", out, sizeof out));
  EXPECT_STREQ(out, "a\\046b\\075\\133c\\135\\\\");
  const char high[] = {char(200), char(127), 0};
  ASSERT_TRUE(EscapeFormValue(high, out, sizeof out));
  EXPECT_STREQ(out, "\\310\\177");
  // The escaped text is 21 characters, so 22 bytes with the terminator. One byte less leaves out
  // the whole doubled backslash and not half of it.
  int need = int(std::strlen("a\\046b\\075\\133c\\135\\\\")) + 1;
  EXPECT_TRUE(EscapeFormValue("a&b=[c]\\", out, need));
  EXPECT_FALSE(EscapeFormValue("a&b=[c]\\", out, need - 1));
  EXPECT_STREQ(out, "a\\046b\\075\\133c\\135");  // what fitted
  EXPECT_FALSE(EscapeFormValue("ab", out, 2));
  EXPECT_TRUE(EscapeFormValue("", out, 1));
}

TEST(FormValues, UnescapeKeepsWhatIsNotAnEscape) {
  struct Case {
    const char* in;
    // An escape needs three octal digits and a value from 1 to 255: \000 would end the string,
    // \400 is 256, and \31x has two digits. Such text stays as it stands.
    const char* out;
  } cases[] = {
      {"\\046", "&"},     {"\\000", "\\000"}, {"\\400", "\\400"}, {"end\\", "end\\"},
      {"a\\\\b", "a\\b"}, {"\\31x", "\\31x"}, {"\\310", "\xc8"},  {"plain", "plain"},
  };
  for (const Case& c : cases) {
    char out[32];
    EXPECT_TRUE(UnescapeFormValue(c.in, out, sizeof out)) << c.in;
    EXPECT_STREQ(out, c.out) << c.in;
  }
  char tiny[3];
  EXPECT_FALSE(UnescapeFormValue("abc", tiny, sizeof tiny));
  // The size needed is that of the result: five characters shrink to two plus the terminator,
  // which fills the three bytes.
  EXPECT_TRUE(UnescapeFormValue("\\046b", tiny, sizeof tiny));
}

TEST(FormValues, GetFormValueFindsTheFirstOccurrence) {
  char out[16];
  // The name is matched anywhere in the text, so rank[1] is found inside dailyrank[1] and gives 5,
  // not 9.
  EXPECT_TRUE(GetFormValue("dailyrank[1]=5&rank[1]=9", "rank[1]", out, sizeof out));
  EXPECT_STREQ(out, "5");
  EXPECT_TRUE(GetFormValue("a=1&name[2]=Bo\\046b&x=2", "name[2]", out, sizeof out));
  EXPECT_STREQ(out, "Bo&b");
  EXPECT_TRUE(GetFormValue("a=&b=2", "a", out, sizeof out));
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(GetFormValue("a=xy\r\nb=1", "a", out, sizeof out));
  EXPECT_STREQ(out, "xy");
  // An empty value counts as found when a separator follows it, as in the a=&b=2 above, but not at
  // the very end of the text.
  EXPECT_FALSE(GetFormValue("a=1&b=", "b", out, sizeof out));
  EXPECT_FALSE(GetFormValue("a=1", "c", out, sizeof out));
  EXPECT_FALSE(GetFormValue(nullptr, "a", out, sizeof out));
  EXPECT_FALSE(GetFormValue("a=1", "", out, sizeof out));
  EXPECT_FALSE(GetFormValue("a=1", "a", out, 0));
  EXPECT_FALSE(GetFormValue("a=123456", "a", out, 4));
  EXPECT_FALSE(GetFormValue("x", std::string(127, 'k').c_str(), out, sizeof out));
}

}  // namespace
