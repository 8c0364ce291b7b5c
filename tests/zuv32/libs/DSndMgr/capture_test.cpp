// A headless run recorded with TESSARINE_AUDIO_CAPTURE: a panned one-shot and
// a looping sound that fades out, measured in the written WAV.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/core/timeapi.h"
#include "zuv32/libs/DSndMgr/DSndMgr.h"

namespace {

// A 16-bit mono 22,050 Hz sine of full scale.
std::vector<BYTE> Sine(double dSeconds, double dHz) {
  const size_t n = static_cast<size_t>(22050 * dSeconds);
  std::vector<BYTE> pcm(n * 2);
  for (size_t i = 0; i < n; ++i) {
    const auto v = static_cast<int16_t>(std::lrint(32767.0 * std::sin(2 * M_PI * dHz * i / 22050)));
    pcm[2 * i] = static_cast<BYTE>(v & 0xFF);
    pcm[2 * i + 1] = static_cast<BYTE>((v >> 8) & 0xFF);
  }
  return pcm;
}

struct Wav {
  std::vector<uint8_t> bytes;
  size_t Frames() const { return (bytes.size() - 44) / 4; }
  // Peak of a channel over [fromMs, toMs), 0..1.
  double Peak(int ch, int fromMs, int toMs) const {
    int m = 0;
    for (size_t f = fromMs * 441 / 10; f < static_cast<size_t>(toMs) * 441 / 10 && f < Frames(); ++f) {
      const size_t o = 44 + f * 4 + ch * 2;
      m = std::max(m, std::abs(static_cast<int>(static_cast<int16_t>(bytes[o] | (bytes[o + 1] << 8)))));
    }
    return m / 32767.0;
  }
};

}  // namespace

TEST(HeadlessCapture, PannedShotAndFadingLoop) {
  const std::string path = testing::TempDir() + "dsndmgr_capture_" + std::to_string(getpid()) + ".wav";
  std::remove(path.c_str());
  setenv("TESSARINE_AUDIO_CAPTURE", path.c_str(), 1);
  qwin::UseVirtualClock(true);
  qwin::SetVirtualClock(0);
  {
    CDSndMgr mgr;
    ASSERT_TRUE(mgr.Init(nullptr, DSSCL_PRIORITY, 0));
    unsetenv("TESSARINE_AUDIO_CAPTURE");
    const WAVEFORMATEX f = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    const std::vector<BYTE> shot = Sine(0.3, 500), loop = Sine(0.1, 300);
    CDSndSound* a = mgr.LoadPcm(&f, shot.data(), static_cast<DWORD>(shot.size()), 0x100EA, 0);
    CDSndSound* b = mgr.LoadPcm(&f, loop.data(), static_cast<DWORD>(loop.size()), 0x100EA, 0);
    ASSERT_TRUE(a && b);
    // 0-100 ms silence; 100-400 ms the shot panned fully left at volume 50.
    qwin::AdvanceVirtualClock(100);
    ASSERT_TRUE(a->PlayFree(50, -100, 0, false));
    // From 500 ms the loop at full volume; from 1000 ms it fades out over 1 s.
    qwin::AdvanceVirtualClock(400);
    ASSERT_TRUE(b->PlayFree(100, 0, 0, true));
    for (int t = 500; t < 2200; t += 10) {
      if (t == 1000) {
        ASSERT_TRUE(b->FadeTo(0, 1000, true));
      }
      mgr.UpdateEffects();
      qwin::AdvanceVirtualClock(10);
    }
    EXPECT_FALSE(b->IsPlaying());
    mgr.Term();
  }
  qwin::UseVirtualClock(false);

  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good());
  Wav w{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
  EXPECT_EQ(w.Frames(), 2200u * 441 / 10);
  EXPECT_EQ(w.Peak(0, 0, 100), 0.0);
  EXPECT_NEAR(w.Peak(0, 110, 390), 0.316, 0.01);  // volume 50: -10 dB
  EXPECT_EQ(w.Peak(1, 100, 400), 0.0);            // panned left: the right side is silent
  EXPECT_EQ(w.Peak(0, 410, 490), 0.0);
  EXPECT_GT(w.Peak(1, 600, 990), 0.99);  // the loop, both sides
  const double early = w.Peak(1, 1100, 1200), late = w.Peak(1, 1700, 1800);
  EXPECT_LT(early, 0.95);
  EXPECT_GT(early, late);
  EXPECT_GT(late, 0.0);
  EXPECT_EQ(w.Peak(0, 2010, 2200), 0.0);  // stopped at the end of the fade
  std::remove(path.c_str());
}
