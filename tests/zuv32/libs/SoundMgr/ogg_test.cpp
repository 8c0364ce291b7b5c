/*
 * Feeds synthetic Ogg Vorbis tones, and damaged copies of them, to the decoder and checks result
 * codes, wave formats and sample bytes. Each input is built in memory, passed through Decode into
 * a Decoded record and compared there, either with computed sizes or with another decoding of the
 * same tone. The expected byte counts come from duration × rate × channels × 2, the same 16-bit
 * count that the ORIGSIZE text of a fixture carries. The cached 44.1 kHz tone is shared between
 * tests, so those that damage or extend it work on a copy.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/OggFile.h"
#include "zuv32/libs/SoundMgr/OggVorbis.h"

namespace {

// Holds the outputs of one decoding and releases both buffers with free, so the decoder has to
// allocate them with malloc. The starting values matter: a failed decoding must leave the pointers
// null and the size zero, and the failure tests check exactly that.
struct Decoded {
  int result = -1;
  WAVEFORMATEX* format = nullptr;
  BYTE* pcm = nullptr;
  DWORD size = 0;
  ~Decoded() {
    std::free(format);
    std::free(pcm);
  }
  // Joins two little-endian bytes; the cast turns values above 32767 negative, so FF FF reads as
  // -1. The index counts samples across channels, so in stereo the even ones are left and the odd
  // ones right.
  int16_t S16(size_t i) const { return static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8)); }
};

// A rate limit of -1 turns halving off, and flags of 0 keep 16-bit output. Use a fresh Decoded for
// each call, since the old pointers would be overwritten without being freed.
void Decode(const std::vector<uint8_t>& ogg, Decoded* d, int nRateLimit = -1, DWORD nFlags = 0) {
  d->result =
      DecodeOggToPcm(ogg.data(), static_cast<DWORD>(ogg.size()), &d->format, &d->pcm, &d->size, nRateLimit, nFlags);
}

// Encoded once on first use and then kept. One second of 16-bit mono at 44100 Hz is 44100 × 2 =
// 88200 bytes, which is also its ORIGSIZE.
const std::vector<uint8_t>& Tone44() {
  static const std::vector<uint8_t> ogg = OggTone(44100, 1.0, "88200");
  return ogg;
}

}  // namespace

TEST(OggDecode, SizesRatesAndDepths) {
  struct Case {
    int rate;
    int limit;
    DWORD flags;
    DWORD outRate;
    DWORD outSize;
    WORD bits;
  };
  // Reaching the limit is enough to halve: 44100 against 44100 gives 22050 Hz. Halving and 8-bit
  // output each divide the size by two, so both together turn 88200 bytes into 22050.
  const Case cases[] = {
      {44100, -1, 0, 44100, 88200, 16},
      {44100, 44100, 0, 22050, 44100, 16},
      {44100, 44100, OGG_DECODE_8BIT, 22050, 22050, 8},
      {44100, -1, OGG_DECODE_8BIT, 44100, 44100, 8},
      {22050, 44100, 0, 22050, 44100, 16},  // below the limit: never halved
  };
  const std::vector<uint8_t> tone22 = OggTone(22050, 1.0, "44100");
  for (const Case& c : cases) {
    Decoded d;
    Decode(c.rate == 44100 ? Tone44() : tone22, &d, c.limit, c.flags);
    ASSERT_EQ(d.result, OGG_DECODE_OK);
    EXPECT_EQ(d.size, c.outSize) << c.rate << " " << c.limit;
    EXPECT_EQ(d.format->nSamplesPerSec, c.outRate);
    EXPECT_EQ(d.format->wBitsPerSample, c.bits);
    EXPECT_EQ(d.format->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(d.format->nChannels, 1);
    // The block is one mono sample, so bits / 8 suffices here; with more channels it would have to
    // be multiplied by their number.
    EXPECT_EQ(d.format->nBlockAlign, c.bits / 8);
    EXPECT_EQ(d.format->nAvgBytesPerSec, c.outRate * c.bits / 8);
    EXPECT_EQ(d.format->cbSize, 0);
  }
}

TEST(OggDecode, DecodedToneHasItsLevel) {
  Decoded d;
  Decode(Tone44(), &d);
  ASSERT_EQ(d.result, OGG_DECODE_OK);
  int peak = 0;
  for (size_t i = 0; i < d.size / 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(d.S16(i))));
  // The lossy codec does not reproduce the peak exactly, hence the tolerance of 0.05 around half
  // of full scale.
  EXPECT_NEAR(peak / 32767.0, 0.5, 0.05);

  Decoded d8;
  Decode(Tone44(), &d8, -1, OGG_DECODE_8BIT);
  int lo = 255, hi = 0;
  for (DWORD i = 0; i < d8.size; ++i) lo = std::min<int>(lo, d8.pcm[i]), hi = std::max<int>(hi, d8.pcm[i]);
  // Silence is 127 in the 8-bit output, not 128, and half of the 128 steps on either side is 64.
  // The wave should therefore span about 63 to 191.
  EXPECT_NEAR(lo, 127 - 64, 5);
  EXPECT_NEAR(hi, 127 + 64, 5);
}

TEST(OggDecode, OrigSizeCutsAndPads) {
  Decoded full;
  Decode(Tone44(), &full);
  ASSERT_EQ(full.result, OGG_DECODE_OK);

  Decoded shortOne;
  // The tone still holds 88200 bytes of sound, but ORIGSIZE decides the output size, so just the
  // first 1000 bytes come out, identical to those of the full decoding.
  Decode(OggTone(44100, 1.0, "1000"), &shortOne);
  ASSERT_EQ(shortOne.result, OGG_DECODE_OK);
  ASSERT_EQ(shortOne.size, 1000u);
  EXPECT_EQ(std::memcmp(shortOne.pcm, full.pcm, 1000), 0);

  Decoded longOne;
  Decode(OggTone(44100, 1.0, "100001"), &longOne);  // odd: the last byte stays padding
  ASSERT_EQ(longOne.result, OGG_DECODE_OK);
  ASSERT_EQ(longOne.size, 100001u);
  EXPECT_EQ(std::memcmp(longOne.pcm, full.pcm, 88200), 0);
  for (DWORD i = 88200; i < longOne.size; ++i) ASSERT_EQ(longOne.pcm[i], 0) << i;

  // ORIGSIZE counts 16-bit bytes even when 8-bit output is asked for: 100000 becomes 50000. The
  // tone fills 44100 of them and the other 5900 must be 127, because zero bytes would be full
  // negative deflection and not silence.
  Decoded long8;
  Decode(OggTone(44100, 1.0, "100000"), &long8, -1, OGG_DECODE_8BIT);
  ASSERT_EQ(long8.size, 50000u);
  for (DWORD i = 44100; i < long8.size; ++i) ASSERT_EQ(long8.pcm[i], 127) << i;
}

TEST(OggDecode, FailuresAllocateNothing) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    int result;
  };
  std::vector<uint8_t> garbage(10000);
  // A fixed formula keeps the noise the same in each run, so a failure can be repeated.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7919 % 251);
  std::vector<uint8_t> cutHeaders(Tone44().begin(), Tone44().begin() + 200);
  std::vector<uint8_t> brokenId = Tone44();
  // The first page has a 27-byte header and a one-entry segment table, so its packet starts at
  // byte 28. Byte 0 of the packet is its type, and the name starts one byte later.
  brokenId[28 + 1] ^= 0x55;  // inside "vorbis" of the identification packet (page CRC now wrong too)
  std::vector<Case> cases;
  cases.push_back({"garbage", garbage, OGG_DECODE_NOT_VORBIS});
  cases.push_back({"empty", {}, OGG_DECODE_NOT_VORBIS});
  cases.push_back({"cut inside headers", cutHeaders, OGG_DECODE_NOT_VORBIS});
  cases.push_back({"broken id header", brokenId, OGG_DECODE_NOT_VORBIS});
  cases.push_back({"zero ORIGSIZE", OggTone(22050, 0.1, "0"), OGG_DECODE_NO_ORIGSIZE});
  cases.push_back({"not a number", OggTone(22050, 0.1, "lots"), OGG_DECODE_NO_ORIGSIZE});
  // 4000000000 still fits a 32-bit DWORD, so the refusal needs a size limit and not just an
  // overflow check.
  cases.push_back({"absurd ORIGSIZE", OggTone(22050, 0.1, "4000000000"), OGG_DECODE_NO_ORIGSIZE});
  for (const Case& c : cases) {
    Decoded d;
    Decode(c.data, &d);
    EXPECT_EQ(d.result, c.result) << c.name;
    EXPECT_EQ(d.format, nullptr) << c.name;
    EXPECT_EQ(d.pcm, nullptr) << c.name;
    EXPECT_EQ(d.size, 0u) << c.name;
  }
}

TEST(OggDecode, MissingCommentAnswers4AndSaysSo) {
  const std::vector<uint8_t> ogg = OggTone(22050, 0.2, "");
  // The tone is encoded before capturing starts, so the captured text comes from the decoding
  // alone. Both captures end before the first expectation, otherwise a failure message would be
  // swallowed with them.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  Decoded d;
  Decode(ogg, &d);
  const std::string answers = testing::internal::GetCapturedStdout();
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(d.result, OGG_DECODE_NO_ORIGSIZE);
  EXPECT_EQ(out, "ORIGSIZE comment query failed!\n");
  EXPECT_EQ(answers, "") << "standard output is the script's query channel";
  EXPECT_EQ(d.pcm, nullptr);
}

TEST(OggDecode, AChainedStreamContinuesTheSound) {
  // The first stream's ORIGSIZE sizes the whole sound: 1.5 s of 16-bit mono.
  const std::vector<uint8_t> first = OggTone(44100, 1.0, "132300");
  // It differs from the first tone in its level and last argument, so repeating the first stream's
  // samples here would fail the comparison.
  const std::vector<uint8_t> second = OggTone(44100, 0.5, "44100", {0.9}, 1000.0);
  std::vector<uint8_t> chained = first;
  chained.insert(chained.end(), second.begin(), second.end());
  Decoded a, b, c;
  Decode(first, &a);
  Decode(second, &b);
  // The first stream supplies 88200 bytes and the second 44100, which together fill the 132300
  // exactly, with no padding between or after them.
  Decode(chained, &c);
  ASSERT_EQ(c.result, OGG_DECODE_OK);
  ASSERT_EQ(c.size, 132300u);
  EXPECT_EQ(std::memcmp(a.pcm, c.pcm, 88200), 0);
  EXPECT_EQ(std::memcmp(b.pcm, c.pcm + 88200, 44100), 0) << "the second stream follows the first";

  // A chained stream of another rate does not continue it.
  const std::vector<uint8_t> other = OggTone(22050, 0.5, "22050", {0.9}, 1000.0);
  std::vector<uint8_t> mixed = first;
  mixed.insert(mixed.end(), other.begin(), other.end());
  Decoded m;
  Decode(mixed, &m);
  ASSERT_EQ(m.result, OGG_DECODE_OK);
  // The result is still a success: the part the second stream would have filled stays zero.
  for (DWORD i = 88200; i < m.size; ++i) ASSERT_EQ(m.pcm[i], 0) << i;
}

TEST(OggDecode, WhatFollowsTheEndOfAStream) {
  struct Case {
    const char* name;
    // 3 × 4096 = 12288 bytes of 0xAB never form an Ogg page mark. A short tail of 100 bytes is
    // tolerated, but this much turns the whole decoding into a failure, although the first stream
    // was complete.
    size_t junk;      // bytes of 0xAB after the first stream
    bool brokenNext;  // a chained stream with a damaged identification header instead
    int result;
  } cases[] = {{"nothing", 0, false, OGG_DECODE_OK},
               {"a few bytes", 100, false, OGG_DECODE_OK},
               {"more than a full read without a page", 3 * 4096, false, OGG_DECODE_NOT_VORBIS},
               {"a broken chained stream", 0, true, OGG_DECODE_NOT_VORBIS}};
  for (const Case& c : cases) {
    std::vector<uint8_t> data = Tone44();
    data.insert(data.end(), c.junk, 0xAB);
    if (c.brokenNext) {
      std::vector<uint8_t> next = OggTone(44100, 0.2, "17640");
      next[28 + 1] ^= 0x55;
      data.insert(data.end(), next.begin(), next.end());
    }
    Decoded d;
    Decode(data, &d);
    EXPECT_EQ(d.result, c.result) << c.name;
    if (c.result == OGG_DECODE_OK) {
      EXPECT_EQ(d.size, 88200u) << c.name;
    } else {
      EXPECT_EQ(d.pcm, nullptr) << c.name;
      EXPECT_EQ(d.format, nullptr) << c.name;
    }
  }
}

// Half a second of stereo is 22050 × 2 × 2 = 88200 bytes, halved to 44100. Averaging neighbouring
// samples without regard to channels would leak the loud left side into the silent right one.
TEST(OggDecode, HalvingKeepsChannelsApart) {
  const std::vector<uint8_t> stereo = OggTone(44100, 0.5, "88200", {0.6, 0.0});
  Decoded d;
  Decode(stereo, &d, 44100);
  ASSERT_EQ(d.result, OGG_DECODE_OK);
  EXPECT_EQ(d.format->nChannels, 2);
  EXPECT_EQ(d.format->nSamplesPerSec, 22050u);
  EXPECT_EQ(d.size, 44100u);
  int left = 0, right = 0;
  for (size_t i = 0; i + 1 < d.size / 2; i += 2) {
    left = std::max(left, std::abs(static_cast<int>(d.S16(i))));
    right = std::max(right, std::abs(static_cast<int>(d.S16(i + 1))));
  }
  // A level of 0.6 peaks near 19660, so 15000 leaves room for coding and averaging losses; 1500
  // allows for some codec noise on the right.
  EXPECT_GT(left, 15000);
  EXPECT_LT(right, 1500);
}

TEST(OggDecode, SampleConversionTable) {
  struct {
    float in;
    int out;
  } const to16[] = {{1.0f, 32767}, {-1.5f, -32768}, {1.5f, 32767},  {0.0f, 0},
                    {0.5f, 16383}, {-0.5f, -16383}, {-1.0f, -32767}};
  for (const auto& c : to16) EXPECT_EQ(OggFloatToPcm16(c.in), c.out) << c.in;
  struct {
    int in;
    int out;
  } const to8[] = {{0, 127}, {-32768, 0}, {-32767, 0}, {32767, 254}, {-256, 126}, {255, 127}};
  for (const auto& c : to8) EXPECT_EQ(OggPcm16To8(c.in), c.out) << c.in;
  // Two samples of -32768 add up to -65536, so the pair has to be summed in more than 16 bits.
  EXPECT_EQ(OggPcm16PairTo8(-32768, -32768), 0);
  EXPECT_EQ(OggPcm16PairTo8(32767, 32767), 254);
  EXPECT_EQ(OggPcm16PairTo8(0, 0), 127);
}

// The probe answers what the decoding would about the headers, silently.
TEST(OggDecode, ProbeAgreesWithTheDecodingsStart) {
  std::vector<uint8_t> garbage(3000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7919 % 251);
  const std::vector<uint8_t> cutHeaders(Tone44().begin(), Tone44().begin() + 200);
  const std::vector<std::vector<uint8_t>> inputs = {Tone44(),
                                                    garbage,
                                                    {},
                                                    cutHeaders,
                                                    OggTone(22050, 0.1, "0"),
                                                    OggTone(22050, 0.1, "4000000000"),
                                                    OggTone(22050, 0.2, "")};
  for (size_t i = 0; i < inputs.size(); ++i) {
    Decoded d;
    // The decoding may print for a missing comment, so its text is captured and dropped first; the
    // second capture then holds the probe's output alone.
    testing::internal::CaptureStderr();
    Decode(inputs[i], &d);
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ProbeOggToPcm(inputs[i].data(), static_cast<DWORD>(inputs[i].size())), d.result) << i;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << i;
  }
  // A null pointer must be refused even with a nonzero length, before any byte is read.
  EXPECT_EQ(ProbeOggToPcm(nullptr, 10), OGG_DECODE_NOT_VORBIS);
}
