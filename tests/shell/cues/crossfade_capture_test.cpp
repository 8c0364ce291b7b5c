// A headless run recorded with TESSARINE_AUDIO_CAPTURE: play track 1, then
// cross-fade to track 2 over a second, and measure each track's tone in the
// written WAV.
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/shell/cues/cue_fixture.h"

namespace {

struct Capture {
  std::vector<uint8_t> bytes;
  size_t Frames() const { return bytes.size() < 44 ? 0 : (bytes.size() - 44) / 4; }
  double Left(size_t f) const {
    const size_t o = 44 + f * 4;
    return static_cast<int16_t>(bytes[o] | (bytes[o + 1] << 8)) / 32767.0;
  }
  // Amplitude of the tone of dHz in the left channel over [fromMs, toMs).
  double Tone(double dHz, int fromMs, int toMs) const {
    std::complex<double> sum = 0;
    size_t n = 0;
    for (size_t f = size_t(fromMs) * 441 / 10; f < size_t(toMs) * 441 / 10 && f < Frames(); ++f, ++n)
      sum += Left(f) * std::polar(1.0, -2 * M_PI * dHz * double(f) / 44100);
    return n ? 2 * std::abs(sum) / double(n) : 0;
  }
};

class CrossFadeCapture : public CueFixture {
 protected:
  void SetUp() override {
    path = testing::TempDir() + "cues_crossfade_" + std::to_string(getpid()) + ".wav";
    std::remove(path.c_str());
    setenv("TESSARINE_AUDIO_CAPTURE", path.c_str(), 1);
    CueFixture::SetUp();
    unsetenv("TESSARINE_AUDIO_CAPTURE");
  }
  std::string path;
};

}  // namespace

TEST_F(CrossFadeCapture, FirstTrackFadesOutAsTheSecondComesIn) {
  qwin::SetVirtualClock(0);
  host.now = 0;
  PlayMusic(1, 0);
  Frames(500);
  PlayMusic(2, 1000);
  Frames(1500);
  EXPECT_EQ(mgr.FindSound("MUSIC_PLAY1"), nullptr);  // unloaded once silent
  StopMusic(0);
  TearDown();  // releases the device, which writes the file

  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good());
  Capture w{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
  ASSERT_GE(w.Frames(), 2000u * 441 / 10);
  // Before: track 1 alone at full volume (amplitude 0.5).
  EXPECT_NEAR(w.Tone(kTrack1Hz, 100, 400), 0.5, 0.03);
  EXPECT_LT(w.Tone(kTrack2Hz, 100, 400), 0.01);
  // During the fade track 1 falls while track 2 rises.
  const int windows[] = {600, 800, 1000, 1200, 1400};
  for (size_t i = 1; i < std::size(windows); ++i) {
    const int a = windows[i - 1], b = windows[i];
    EXPECT_GT(w.Tone(kTrack1Hz, a, a + 100), w.Tone(kTrack1Hz, b, b + 100)) << b;
    EXPECT_LT(w.Tone(kTrack2Hz, a, a + 100), w.Tone(kTrack2Hz, b, b + 100)) << b;
  }
  // Half-way both are at 50 percent volume, 10 dB down.
  EXPECT_NEAR(w.Tone(kTrack1Hz, 950, 1050), 0.5 * 0.316, 0.05);
  EXPECT_NEAR(w.Tone(kTrack2Hz, 950, 1050), 0.5 * 0.316, 0.05);
  // After: track 2 alone.
  EXPECT_LT(w.Tone(kTrack1Hz, 1600, 1900), 0.01);
  EXPECT_NEAR(w.Tone(kTrack2Hz, 1600, 1900), 0.5, 0.03);
  std::remove(path.c_str());
}
