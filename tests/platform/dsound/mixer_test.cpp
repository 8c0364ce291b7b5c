/*
 * Checks the software mixer by feeding it generated sine waves and measuring peaks, zero crossings
 * and voice positions in the interleaved stereo output. A voice gets its data, frequency and
 * playing flag first, is then handed to Start, and moves forward as Render is called. The tests
 * hold the mixer's mutex around these calls. The gain functions are also checked on their own.
 */
#include "platform/dsound/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using qwin::MixVoice;
using qwin::SampleStore;
using qwin::SoftMixer;

namespace {

// A mono 16-bit sine of the given frequency and amplitude (1.0 = full scale).
std::shared_ptr<SampleStore> Sine(int nRate, double dHz, double dAmp, int nFrames) {
  auto s = std::make_shared<SampleStore>();
  s->format = {WAVE_FORMAT_PCM, 1, static_cast<DWORD>(nRate), static_cast<DWORD>(nRate) * 2, 2, 16, 0};
  s->bytes.resize(static_cast<size_t>(nFrames) * 2);
  for (int i = 0; i < nFrames; ++i) {
    // Scaling by 32767 keeps an amplitude of 1.0 inside the 16-bit range. The bytes are stored low
    // byte first.
    const auto v = static_cast<int16_t>(std::lrint(32767.0 * dAmp * std::sin(2 * M_PI * dHz * i / nRate)));
    s->bytes[2 * i] = static_cast<uint8_t>(v & 0xFF);
    s->bytes[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
  return s;
}

struct Mix {
  std::vector<int16_t> out;
  double Peak(int ch) const {
    int m = 0;
    for (size_t i = ch; i < out.size(); i += 2) m = std::max(m, std::abs(static_cast<int>(out[i])));
    return m / 32767.0;
  }
  // Zero counts as non-negative, so -1, 0, 1 is one crossing. Starting at the second frame keeps i
  // - 2 inside the buffer.
  int ZeroCrossings(int ch) const {
    int n = 0;
    for (size_t i = ch + 2; i < out.size(); i += 2) n += (out[i - 2] < 0) != (out[i] < 0);
    return n;
  }
};

// Uses a new mixer per call, so only the voice carries state from one call to the next. The lock
// is declared after the mixer and is therefore released before the mixer is destroyed.
Mix Render(MixVoice& v, int nFrames) {
  SoftMixer mixer;
  std::lock_guard<std::mutex> lock(mixer.Mutex());
  mixer.Start(&v);
  Mix m;
  m.out.resize(static_cast<size_t>(nFrames) * 2);
  mixer.Render(m.out.data(), nFrames);
  return m;
}

}  // namespace

TEST(SoftMixer, VolumeOfMinus10dbGivesGainPoint316) {
  MixVoice v;
  v.data = Sine(44100, 441.0, 1.0, 44100);
  v.frequency = 44100;
  v.playing = true;
  // -1000 hundredths of a decibel is -10 dB, and 10^(-10 / 20) is 0.316.
  qwin::VolumePanGains(-1000, 0, &v.gainL, &v.gainR);
  const Mix m = Render(v, 22050);
  EXPECT_NEAR(m.Peak(0), 0.316, 0.00316);
  EXPECT_NEAR(m.Peak(1), 0.316, 0.00316);
}

TEST(SoftMixer, FullLeftPanSilencesTheRightChannelExactly) {
  MixVoice v;
  v.data = Sine(22050, 300.0, 1.0, 22050);
  v.frequency = 22050;
  v.playing = true;
  qwin::VolumePanGains(0, DSBPAN_LEFT, &v.gainL, &v.gainR);
  const Mix m = Render(v, 10000);
  EXPECT_GT(m.Peak(0), 0.99);
  for (size_t i = 1; i < m.out.size(); i += 2) ASSERT_EQ(m.out[i], 0) << i;
}

TEST(SoftMixer, DoubledFrequencyDoublesZeroCrossings) {
  MixVoice a, b;
  a.data = b.data = Sine(22050, 200.0, 0.5, 22050);
  a.frequency = 22050;
  b.frequency = 44100;
  a.playing = b.playing = true;
  a.looping = b.looping = true;
  // Over 20000 frames of 44100 Hz output, 200 Hz gives about 181 crossings and 400 Hz about 362.
  const int na = Render(a, 20000).ZeroCrossings(0);
  const int nb = Render(b, 20000).ZeroCrossings(0);
  EXPECT_NEAR(static_cast<double>(nb) / na, 2.0, 0.02);
}

TEST(SoftMixer, OneShotVoiceStopsAndRewindsAtItsEnd) {
  MixVoice v;
  v.data = Sine(44100, 441.0, 0.5, 1000);
  v.frequency = 44100;
  v.playing = true;
  SoftMixer mixer;
  std::lock_guard<std::mutex> lock(mixer.Mutex());
  mixer.Start(&v);
  std::vector<int16_t> out(2 * 1500);
  mixer.Render(out.data(), 1500);
  EXPECT_FALSE(v.playing);
  EXPECT_EQ(v.pos, 0u);
  EXPECT_EQ(mixer.ActiveCount(), 0u);
  // The 1000 source frames play one to one, with one frame of slack before exact silence is
  // required.
  for (size_t i = 2 * 1001; i < out.size(); ++i) ASSERT_EQ(out[i], 0);
}

TEST(SoftMixer, AdvancingWithoutOutputMatchesRendering) {
  MixVoice a, b;
  a.data = b.data = Sine(22050, 100.0, 0.5, 5000);
  a.frequency = b.frequency = 30000;
  a.playing = b.playing = a.looping = b.looping = true;
  SoftMixer mixer;
  std::lock_guard<std::mutex> lock(mixer.Mutex());
  mixer.Start(&a);
  // 7777 frames at 30000 / 44100 cover about 5290 source frames, more than the 5000 stored, so the
  // comparison includes a loop wrap.
  std::vector<int16_t> out(2 * 7777);
  mixer.Render(out.data(), 7777);
  mixer.Remove(&a);
  mixer.Start(&b);
  // A null output moves the voice on without writing samples. The first voice was removed before
  // this, so only the second advances.
  mixer.Render(nullptr, 7777);
  EXPECT_EQ(a.pos, b.pos);
}

// Three loud voices at once: the sum is turned down instead of cut off, and a
// quiet sound after them comes back to its own level.
TEST(SoftMixer, ALoudSumIsLimitedNotClippedAndTheGainComesBack) {
  MixVoice v[3];
  const double hz[3] = {300.0, 440.0, 523.0};
  SoftMixer mixer;
  std::lock_guard<std::mutex> lock(mixer.Mutex());
  for (int i = 0; i < 3; ++i) {
    v[i].data = Sine(44100, hz[i], 0.9, 22050);
    v[i].frequency = 44100;
    v[i].playing = true;
    mixer.Start(&v[i]);
  }
  std::vector<int16_t> out(2 * 22050);
  // The three peaks could add up to 2.7 times full scale. The voices last exactly these 22050
  // frames, so none sounds under the quiet one later.
  mixer.Render(out.data(), 22050);
  int loudest = 0;
  for (int16_t v : out) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
  EXPECT_LT(loudest, 32767) << "never at full scale";
  EXPECT_GT(loudest, 32000) << "limited, not scaled far down";
  // Half a second later a quiet voice alone plays at its own level.
  MixVoice quiet;
  quiet.data = Sine(44100, 441.0, 0.5, 44100);
  quiet.frequency = 44100;
  quiet.playing = true;
  mixer.Start(&quiet);
  mixer.Render(out.data(), 22050);
  // Overwrites the first half second, in which the gain may still be recovering, so only the
  // settled level is measured.
  mixer.Render(out.data(), 22050);
  Mix m{out};
  EXPECT_NEAR(m.Peak(0), 0.5, 0.005);
}

TEST(Attenuation, TableOfGains) {
  EXPECT_EQ(qwin::AttenuationToGain(0), 1.0f);
  // The formula alone would give 0.00001 here, but the lowest setting has to be exactly silent,
  // and so does anything below it.
  EXPECT_EQ(qwin::AttenuationToGain(-10000), 0.0f);
  EXPECT_EQ(qwin::AttenuationToGain(-20000), 0.0f);
  EXPECT_NEAR(qwin::AttenuationToGain(-600), 0.501, 0.001);
  float l, r;
  // Panning right by 2000 lowers the left side by 20 dB, to 0.1, and leaves the right at full
  // gain.
  qwin::VolumePanGains(0, 2000, &l, &r);
  EXPECT_NEAR(l, 0.1, 1e-4);
  EXPECT_EQ(r, 1.0f);
}
