// The SDL output path, through SDL's "dummy" audio driver (no sound card
// needed), and the silent start when no driver works.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/core/sdl_lib.h"
#include "platform/dsound/dsound.h"
#include "platform/dsound/output.h"

namespace {
// Switches to the SDL back-end with the given audio driver for one test.
struct SdlAudioEnv {
  explicit SdlAudioEnv(const char* sDriver) {
    setenv("TESSARINE_BACKEND", "sdl", 1);
    setenv("SDL_AUDIODRIVER", sDriver, 1);
  }
  ~SdlAudioEnv() {
    setenv("TESSARINE_BACKEND", "headless", 1);
    unsetenv("SDL_AUDIODRIVER");
  }
};
}  // namespace

TEST(SdlOutput, DummyDriverMixesOnTheAudioThread) {
  SdlAudioEnv env("dummy");
  IDirectSound* ds = nullptr;
  const HRESULT hr = DirectSoundCreate(nullptr, &ds, nullptr);
  if (hr == DSERR_NODRIVER) GTEST_SKIP() << "SDL has no dummy audio driver: " << qwin::LastAudioDeviceError();
  ASSERT_EQ(hr, DS_OK);
  WAVEFORMATEX f = {WAVE_FORMAT_PCM, 1, 22050, 22050, 1, 8, 0};
  DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME, 2205, 0, &f};  // 100 ms
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  DWORD status = DSBSTATUS_PLAYING;
  for (int i = 0; i < 300 && (status & DSBSTATUS_PLAYING); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    b->GetStatus(&status);
  }
  EXPECT_EQ(status, 0u);  // the audio thread played it to its end
  b->Release();
  ds->Release();
}

TEST(SdlOutput, NoDriverMeansNoDevice) {
  SdlAudioEnv env("no-such-driver");
  IDirectSound* ds = nullptr;
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
  EXPECT_STRNE(qwin::LastAudioDeviceError(), "");
}

// A device that has played nothing has started no sound client: SDL's audio
// starts with the first sound played.
TEST(SdlOutput, AudioStartsWithTheFirstSound) {
  SdlAudioEnv env("dummy");
  IDirectSound* ds = nullptr;
  const HRESULT hr = DirectSoundCreate(nullptr, &ds, nullptr);
  if (hr == DSERR_NODRIVER) GTEST_SKIP() << "SDL has no dummy audio driver: " << qwin::LastAudioDeviceError();
  ASSERT_EQ(hr, DS_OK);
  WAVEFORMATEX f = {WAVE_FORMAT_PCM, 1, 22050, 22050, 1, 8, 0};
  DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME, 2205, 0, &f};
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  EXPECT_EQ(qwin::Sdl().SDL_WasInit(SDL_INIT_AUDIO), 0u);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  EXPECT_NE(qwin::Sdl().SDL_WasInit(SDL_INIT_AUDIO), 0u);
  b->Release();
  ds->Release();
  EXPECT_EQ(qwin::Sdl().SDL_WasInit(SDL_INIT_AUDIO), 0u);  // the device closed with its last user
}

// Named drivers are looked up among SDL's own; without a name a sound server
// or card must be there (none named here means none present).
TEST(SdlOutput, SoundSystemIsFoundWithoutStartingAudio) {
  {
    SdlAudioEnv env("dummy");
    EXPECT_TRUE(qwin::SoundSystemPresent());
  }
  {
    SdlAudioEnv env("no-such-driver,dummy");
    EXPECT_TRUE(qwin::SoundSystemPresent());
  }
  {
    SdlAudioEnv env("no-such-driver");
    EXPECT_FALSE(qwin::SoundSystemPresent());
  }
  EXPECT_EQ(qwin::Sdl().SDL_WasInit(SDL_INIT_AUDIO), 0u);
}
