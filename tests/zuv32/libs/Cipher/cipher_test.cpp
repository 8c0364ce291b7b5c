/*
 * Exercises the QorEnc1 text cipher through its buffer, text and request/reply forms: round trips,
 * the exact output sizes, refused input and a change of key. Bytes makes repeatable input and
 * Encrypt turns it into letters for the tests that need them. The calls share one current key, so
 * a test that sets another has to put the default back before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zuv32/libs/Cipher/QorEnc1.h"

namespace {

// A linear congruential step per byte, of which the top eight bits are taken; the same seed gives
// the same bytes on each run.
std::vector<uint8_t> Bytes(int n, uint32_t seed) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (auto& b : v) {
    seed = seed * 1664525u + 1013904223u;
    b = uint8_t(seed >> 24);
  }
  return v;
}

std::string Encrypt(const std::vector<uint8_t>& v) {
  // n bytes become 2 * (n + 1) letters and a terminator, and the call asks for one more char on
  // top: 2n + 4. The resize below cuts the string at the terminator.
  std::string out(2 * v.size() + 4, '?');
  EXPECT_TRUE(QorEnc1EncryptBuffer(v.data(), int(v.size()), out.data(), int(out.size()), 0));
  out.resize(std::strlen(out.c_str()));
  return out;
}

TEST(QorEnc1, DefaultKeyIsValid) {
  EXPECT_TRUE(QorEnc1KeyIsValid(QorEnc1DefaultKey()));
  EXPECT_EQ(QorEnc1GetKey().start, QorEnc1DefaultKey().start);
}

TEST(QorEnc1, RoundTripForLengths1To300) {
  for (int n = 1; n <= 300; ++n) {
    auto plain = Bytes(n, uint32_t(n));
    std::string text = Encrypt(plain);
    // One pair of letters more than there are bytes: 1 byte gives 4 letters, 300 give 602.
    ASSERT_EQ(text.size(), size_t(2 * (n + 1)));
    for (char c : text) ASSERT_TRUE(c >= 'a' && c <= 'z');
    std::vector<uint8_t> back(static_cast<size_t>(n));
    int nLen = -1;
    ASSERT_TRUE(QorEnc1DecryptBuffer(text.c_str(), back.data(), n, &nLen, 0)) << n;
    EXPECT_EQ(nLen, n);
    EXPECT_EQ(back, plain) << n;
    // The buffer form needs n bytes, the text form one more.
    EXPECT_FALSE(QorEnc1DecryptBuffer(text.c_str(), back.data(), n - 1, &nLen, 0));
    std::vector<char> str(static_cast<size_t>(n) + 1);
    // n chars hold the bytes but not the terminator, so the text form refuses.
    EXPECT_FALSE(QorEnc1DecryptText(text.c_str(), str.data(), n, 0));
  }
}

TEST(QorEnc1, ThreeBytesGiveEightLetters) {
  char out[10];
  ASSERT_TRUE(QorEnc1EncryptText("abc", out, sizeof(out), 0));
  EXPECT_EQ(std::strlen(out), 8u);
  char back[4];
  // A line end after the letters must not count as data.
  std::string withLineEnd = std::string(out) + "\r\n";
  ASSERT_TRUE(QorEnc1DecryptText(withLineEnd.c_str(), back, sizeof(back), 0));
  EXPECT_STREQ(back, "abc");
}

TEST(QorEnc1, OutputSizeBoundary) {
  auto plain = Bytes(10, 7);
  char out[64];
  // Ten bytes give 22 letters, and 2 * 10 + 4 = 24 is the smallest size accepted.
  EXPECT_TRUE(QorEnc1EncryptBuffer(plain.data(), 10, out, 24, 0));
  EXPECT_FALSE(QorEnc1EncryptBuffer(plain.data(), 10, out, 23, 0));
  EXPECT_FALSE(QorEnc1EncryptBuffer(plain.data(), 0, out, 64, 0));
  EXPECT_FALSE(QorEnc1EncryptBuffer(nullptr, 10, out, 64, 0));
  EXPECT_FALSE(QorEnc1EncryptBuffer(plain.data(), 10, nullptr, 64, 0));
  int nLen;
  // No letters, a bare line end and half a pair are all refused.
  EXPECT_FALSE(QorEnc1DecryptBuffer("", out, 64, &nLen, 0));
  EXPECT_FALSE(QorEnc1DecryptBuffer("\r\n", out, 64, &nLen, 0));
  EXPECT_FALSE(QorEnc1DecryptBuffer("a", out, 64, &nLen, 0));
}

TEST(QorEnc1, ChangedLetterIsRefused) {
  auto plain = Bytes(40, 99);
  std::string text = Encrypt(plain);
  const QorEnc1Key& key = QorEnc1GetKey();
  int nRefused = 0, nTotal = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Letters at even positions come from alphaH and at odd ones from alphaL, so each replacement
    // is itself a valid letter and the refusal has to come from the check.
    const char* alphabet = (i % 2 == 0) ? key.alphaH : key.alphaL;
    for (int k = 0; k < 16; ++k) {
      if (alphabet[k] == text[i]) continue;
      std::string changed = text;
      changed[i] = alphabet[k];
      std::vector<uint8_t> back(40);
      int nLen;
      ++nTotal;
      if (!QorEnc1DecryptBuffer(changed.c_str(), back.data(), 40, &nLen, 0)) ++nRefused;
    }
  }
  // Only the rare change that keeps the check byte gets through.
  EXPECT_GT(nRefused, nTotal * 95 / 100);
}

TEST(QorEnc1, KeyIndexOneIsRefusedEverywhere) {
  char out[128];
  int nLen;
  EXPECT_FALSE(QorEnc1EncryptBuffer("abc", 3, out, 128, 1));
  EXPECT_FALSE(QorEnc1EncryptText("abc", out, 128, 1));
  ASSERT_TRUE(QorEnc1EncryptText("abc", out, 128, 0));
  std::string text = out;
  EXPECT_FALSE(QorEnc1DecryptBuffer(text.c_str(), out, 128, &nLen, 1));
  EXPECT_FALSE(QorEnc1DecryptText(text.c_str(), out, 128, 1));
  EXPECT_FALSE(QorEnc1BuildRequest("abc", out, 128, 1));
  std::string reply = "action=decrypt&data=" + text;
  EXPECT_FALSE(QorEnc1DecryptReply(reply.c_str(), out, 128, 1));
  // Decryption is refused, yet the reply is still copied to the output unchanged.
  EXPECT_EQ(reply, out);
}

TEST(QorEnc1, RequestAndReply) {
  char buf[128];
  ASSERT_TRUE(QorEnc1BuildRequest("hello", buf, sizeof(buf), 0));
  const std::string prefix = "action=decrypt&type=qorenc1&key=0&data=";
  ASSERT_EQ(std::string(buf).rfind(prefix, 0), 0u);
  EXPECT_EQ(std::strlen(buf), prefix.size() + 12);
  // Five bytes need 2 * 5 + 4 = 14 chars after the prefix, though just 12 letters are written; 13
  // is refused.
  EXPECT_TRUE(QorEnc1BuildRequest("hello", buf, int(prefix.size()) + 14, 0));
  EXPECT_FALSE(QorEnc1BuildRequest("hello", buf, int(prefix.size()) + 13, 0));
  EXPECT_FALSE(QorEnc1BuildRequest("hello", buf, 10, 0));

  char out[64];
  ASSERT_TRUE(QorEnc1BuildRequest("hello", buf, sizeof(buf), 0));
  // "action=decrypt&" is 15 characters long. Putting it back in capitals shows that the prefix is
  // matched without regard to case, and the type and key fields after it are passed over.
  std::string reply = std::string("ACTION=DECRYPT&") + (buf + 15);
  EXPECT_TRUE(QorEnc1DecryptReply(reply.c_str(), out, sizeof(out), 0));
  EXPECT_STREQ(out, "hello");
  // Each row returns false but leaves the reply in the output, cut to fit: six chars hold "plain"
  // and its terminator.
  struct Row {
    const char* reply;
    int outSize;
    const char* copied;
  } rows[] = {
      {"retval=ok&score=5", 64, "retval=ok&score=5"},
      {"action=decrypt&", 64, "action=decrypt&"},
      {"action=decrypt=x", 64, "action=decrypt=x"},  // the last "=" is inside the prefix
      {"action=decrypt&data=zzzz", 64, "action=decrypt&data=zzzz"},
      {"plain reply text", 6, "plain"},
  };
  for (const Row& r : rows) {
    EXPECT_FALSE(QorEnc1DecryptReply(r.reply, out, r.outSize, 0)) << r.reply;
    EXPECT_STREQ(out, r.copied);
  }
}

TEST(QorEnc1, KeyIsASetting) {
  QorEnc1Key other = QorEnc1DefaultKey();
  // Swapping two entries keeps the table free of duplicates, so the key is still valid.
  std::swap(other.tableA[0], other.tableA[1]);
  other.start ^= 0x5A;
  char out[64], back[16];
  ASSERT_TRUE(QorEnc1EncryptText("secret", out, sizeof(out), 0));
  ASSERT_TRUE(QorEnc1SetKey(&other));
  // The check byte can agree by chance under the wrong key, so success is accepted as long as the
  // text differs.
  EXPECT_TRUE(!QorEnc1DecryptText(out, back, sizeof(back), 0) || std::strcmp(back, "secret") != 0);
  char out2[64];
  ASSERT_TRUE(QorEnc1EncryptText("secret", out2, sizeof(out2), 0));
  ASSERT_TRUE(QorEnc1DecryptText(out2, back, sizeof(back), 0));
  EXPECT_STREQ(back, "secret");

  QorEnc1Key bad = other;
  // A repeated table entry, like the second "a" in the alphabet below, could not be mapped back,
  // so the key is refused.
  bad.tableB[5] = bad.tableB[6];
  EXPECT_FALSE(QorEnc1SetKey(&bad));
  bad = other;
  std::memcpy(bad.alphaL, "abcdefghijklmnoa", 17);
  EXPECT_FALSE(QorEnc1SetKey(&bad));
  // A refused key leaves the one set before it in force.
  EXPECT_EQ(QorEnc1GetKey().start, other.start);
  // Null restores the default key, which the text in out was made with.
  ASSERT_TRUE(QorEnc1SetKey(nullptr));
  ASSERT_TRUE(QorEnc1DecryptText(out, back, sizeof(back), 0));
  EXPECT_STREQ(back, "secret");
}

TEST(QorEnc1, TableIndexOf) {
  uint8_t t[256];
  for (int i = 0; i < 256; ++i) t[i] = uint8_t(255 - i);
  EXPECT_EQ(CipherTableIndexOf(t, 255), 0);
  EXPECT_EQ(CipherTableIndexOf(t, 0), 255);
  std::memset(t, 7, sizeof(t));
  t[9] = 3;
  t[20] = 3;
  // The first of two equal entries wins.
  EXPECT_EQ(CipherTableIndexOf(t, 3), 9);
  // A missing value gives 0, the same as a hit in the first entry, so the result alone can't tell
  // them apart.
  EXPECT_EQ(CipherTableIndexOf(t, 4), 0);
  // 32 is outside the nibble range 0 to 15 and marks a letter that is not in the alphabet.
  EXPECT_EQ(QorEnc1LetterToNibble(QorEnc1GetKey().alphaH, '!'), 32);
}

}  // namespace
