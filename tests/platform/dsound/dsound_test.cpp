/*
 * Tests creation, control, locking, playback and capture of sound buffers, and the PCM stream
 * converter, with time under the tests' control. The fixture turns the virtual clock on before it
 * creates the device and releases the device before turning it off, so a test decides how far
 * playback has got. Buffers come from Create where the return code or flags matter and from Make
 * otherwise, and are released before the device. The capture test builds its own device, because
 * the output path has to be in the environment at creation.
 */
#include "platform/dsound/dsound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/timeapi.h"
#include "platform/dsound/acm.h"

namespace {

// Derives the dependent fields, so a format is consistent unless a test spoils it on purpose.
// 16-bit stereo at 44100 Hz gives an align of 2 * 16 / 8 = 4 and 176400 bytes per second.
WAVEFORMATEX Pcm(WORD nChannels, DWORD nRate, WORD nBits) {
  const WORD align = static_cast<WORD>(nChannels * nBits / 8);
  return {WAVE_FORMAT_PCM, nChannels, nRate, nRate * align, align, nBits, 0};
}

constexpr DWORD kAllControls = DSBCAPS_STATIC | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                               DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;

class DSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qwin::UseVirtualClock(true);
    qwin::SetVirtualClock(5000);
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  }
  // GoogleTest runs this even after a fatal failure in SetUp, when ds may still be null.
  void TearDown() override {
    if (ds) ds->Release();
    qwin::UseVirtualClock(false);
  }
  // Returns the raw result so that callers can check refusals. The description takes a non-const
  // format pointer, hence the copy.
  HRESULT Create(const WAVEFORMATEX& f, DWORD nBytes, DWORD nFlags, IDirectSoundBuffer** pp) {
    WAVEFORMATEX copy = f;
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), nFlags, nBytes, 0, &copy};
    return ds->CreateSoundBuffer(&d, pp, nullptr);
  }
  // The caller has to release the buffer. A failed creation is recorded but does not stop the
  // test.
  IDirectSoundBuffer* Make(DWORD nBytes, const WAVEFORMATEX& f = Pcm(1, 22050, 16)) {
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(Create(f, nBytes, kAllControls, &b), DS_OK);
    return b;
  }
  IDirectSound* ds = nullptr;
};

DWORD Status(IDirectSoundBuffer* b) {
  DWORD s = 0;
  b->GetStatus(&s);
  return s;
}

}  // namespace

TEST_F(DSoundTest, CreateRefusesBadDescriptions) {
  struct Case {
    WAVEFORMATEX format;
    DWORD bytes;
    DWORD flags;
    HRESULT expected;
  };
  WAVEFORMATEX adpcm = Pcm(1, 22050, 16);
  adpcm.wFormatTag = WAVE_FORMAT_ADPCM;
  WAVEFORMATEX badAlign = Pcm(2, 22050, 16);
  badAlign.nBlockAlign = 2;
  // After two good rows, each row breaks one thing: format tag, align (16-bit stereo needs 4, not
  // 2), rate, sample width, size too small, size too large, or two locations that exclude each
  // other. Keep new rows to a single defect, or the result no longer shows which check refused it.
  const Case cases[] = {
      {Pcm(1, 22050, 16), 4410, kAllControls, DS_OK},
      {Pcm(2, 44100, 8), 4410, 0, DS_OK},
      {adpcm, 4410, 0, DSERR_BADFORMAT},
      {badAlign, 4410, 0, DSERR_BADFORMAT},
      {Pcm(1, 50, 16), 4410, 0, DSERR_BADFORMAT},
      {Pcm(1, 22050, 24), 4410, 0, DSERR_BADFORMAT},
      {Pcm(1, 22050, 16), 2, 0, DSERR_INVALIDPARAM},
      {Pcm(1, 22050, 16), 0x10000000, 0, DSERR_INVALIDPARAM},
      {Pcm(1, 22050, 16), 4410, DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE, DSERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(Create(c.format, c.bytes, c.flags, &b), c.expected) << c.bytes << " " << c.format.wFormatTag;
    EXPECT_EQ(b != nullptr, c.expected == DS_OK);
    if (b) b->Release();
  }
  DSBUFFERDESC d{sizeof(DSBUFFERDESC), 0, 100, 0, nullptr};
  IDirectSoundBuffer* b = nullptr;
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DSoundTest, ControlsNeedTheirCapabilityAndRange) {
  IDirectSoundBuffer* plain = nullptr;
  ASSERT_EQ(Create(Pcm(1, 22050, 16), 1000, 0, &plain), DS_OK);
  // These values are all in range, so the refusals come from the missing control flags.
  EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetPan(100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetFrequency(11025), DSERR_CONTROLUNAVAIL);
  plain->Release();

  IDirectSoundBuffer* b = Make(1000);
  // Each value is one step outside its range: volume -10000 to 0, pan up to 10000, frequency 100
  // to 100000. Volume can only lower the sound, so even 1 is refused.
  EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(100001), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(-2500), DS_OK);
  EXPECT_EQ(b->SetPan(-300), DS_OK);
  EXPECT_EQ(b->SetFrequency(30000), DS_OK);
  LONG v = 0, p = 0;
  DWORD f = 0;
  EXPECT_EQ(b->GetVolume(&v), DS_OK);
  EXPECT_EQ(b->GetPan(&p), DS_OK);
  EXPECT_EQ(b->GetFrequency(&f), DS_OK);
  EXPECT_EQ(v, -2500);
  EXPECT_EQ(p, -300);
  EXPECT_EQ(f, 30000u);
  // This special value brings back the rate of the buffer's own format instead of being stored as
  // a frequency.
  EXPECT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  EXPECT_EQ(b->GetFrequency(&f), DS_OK);
  EXPECT_EQ(f, 22050u);
  DSBCAPS caps{};
  caps.dwSize = sizeof caps;
  EXPECT_EQ(b->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwBufferBytes, 1000u);
  EXPECT_EQ(caps.dwFlags & kAllControls, kAllControls);
  b->Release();
}

TEST_F(DSoundTest, LockWrapsAndUnlockWritesSharedMemory) {
  IDirectSoundBuffer* b = Make(100);
  void *p1, *p2;
  DWORD n1, n2;
  // 80 + 40 runs past the 100-byte end, so the region comes in two parts: bytes 80 to 99 and bytes
  // 0 to 19.
  ASSERT_EQ(b->Lock(80, 40, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 20u);
  EXPECT_EQ(n2, 20u);
  // A second lock is refused while the first is held. It gets the same variables that the writes
  // below use, so the refusal must leave them unchanged.
  EXPECT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDCALL);
  std::memset(p1, 0x11, n1);
  std::memset(p2, 0x22, n2);
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DSERR_INVALIDCALL);
  EXPECT_EQ(b->Lock(100, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 101, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);

  IDirectSoundBuffer* dup = nullptr;
  ASSERT_EQ(ds->DuplicateSoundBuffer(b, &dup), DS_OK);
  // The flag overrides the zero length. Reading through the duplicate shows that it shares the
  // original's memory: the wrapped part sits at 0 to 19, byte 20 is untouched and the first part
  // starts at 80.
  ASSERT_EQ(dup->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  ASSERT_EQ(n1, 100u);
  const auto* bytes = static_cast<const uint8_t*>(p1);
  EXPECT_EQ(bytes[0], 0x22);
  EXPECT_EQ(bytes[19], 0x22);
  EXPECT_EQ(bytes[20], 0);
  EXPECT_EQ(bytes[80], 0x11);
  EXPECT_EQ(dup->Unlock(p1, 0, nullptr, 0), DS_OK);
  dup->Release();
  b->Release();
}

TEST_F(DSoundTest, HeadlessPlaybackFollowsTheClock) {
  IDirectSoundBuffer* b = Make(4410);  // 100 ms at 22,050 Hz, 16-bit mono
  IDirectSoundBuffer* loop = Make(4410);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Status(b), static_cast<DWORD>(DSBSTATUS_PLAYING));
  EXPECT_EQ(Status(loop), static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  qwin::AdvanceVirtualClock(50);
  DWORD play = 0, write = 0;
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  // Half of 4410 bytes is 2205, which falls inside a 2-byte frame, so a few bytes either way are
  // allowed.
  EXPECT_NEAR(static_cast<double>(play), 2205.0, 4.0);
  EXPECT_GT(write, play);
  // 110 ms have now passed, so the one-shot buffer has ended without a Stop call while the looping
  // one goes on.
  qwin::AdvanceVirtualClock(60);
  EXPECT_EQ(Status(b), 0u);
  EXPECT_NE(Status(loop) & DSBSTATUS_PLAYING, 0u);
  qwin::AdvanceVirtualClock(10000);
  EXPECT_NE(Status(loop) & DSBSTATUS_PLAYING, 0u);
  EXPECT_EQ(loop->Stop(), DS_OK);
  EXPECT_EQ(Status(loop), 0u);
  // A position equal to the buffer size is still accepted; one byte more is not.
  EXPECT_EQ(b->SetCurrentPosition(4410), DS_OK);
  EXPECT_EQ(b->SetCurrentPosition(4411), DSERR_INVALIDPARAM);
  b->Release();
  loop->Release();
}

TEST_F(DSoundTest, DoubledFrequencyEndsInHalfTheTime) {
  IDirectSoundBuffer* b = Make(4410);
  ASSERT_EQ(b->SetFrequency(44100), DS_OK);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  // 2205 frames at 44100 Hz last 50 ms, so the checks at 45 and 55 ms sit on either side of the
  // end.
  qwin::AdvanceVirtualClock(45);
  EXPECT_NE(Status(b), 0u);
  qwin::AdvanceVirtualClock(10);
  EXPECT_EQ(Status(b), 0u);
  b->Release();
}

TEST_F(DSoundTest, PrimaryBufferFormatAndPlay) {
  DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
  const WAVEFORMATEX f = Pcm(2, 44100, 16);
  EXPECT_EQ(primary->SetFormat(&f), DS_OK);
  WAVEFORMATEX got{};
  EXPECT_EQ(primary->GetFormat(&got, sizeof got, nullptr), DS_OK);
  EXPECT_EQ(got.nSamplesPerSec, 44100u);
  EXPECT_EQ(got.nChannels, 2);
  EXPECT_EQ(primary->Play(0, 0, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_NE(Status(primary) & DSBSTATUS_LOOPING, 0u);
  void *p1, *p2;
  DWORD n1, n2;
  // The fixture's priority level is enough to set the primary format but not to lock its memory.
  EXPECT_EQ(primary->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_PRIOLEVELNEEDED);
  IDirectSoundBuffer* dup = nullptr;
  EXPECT_EQ(ds->DuplicateSoundBuffer(primary, &dup), DSERR_INVALIDCALL);
  primary->Release();

  // At the lower level, the same SetFormat call that worked above is refused.
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
  EXPECT_EQ(primary->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
  primary->Release();
}

TEST_F(DSoundTest, CapsAndEnumeration) {
  DSCAPS caps{};
  caps.dwSize = sizeof caps;
  ASSERT_EQ(ds->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwMaxSecondarySampleRate, static_cast<DWORD>(DSBFREQUENCY_MAX));
  std::vector<std::pair<std::string, std::string>> seen;
  // Captures nothing, so it converts to a plain function pointer; the vector travels through the
  // context pointer. Returning TRUE asks for the next device.
  auto cb = [](GUID*, const char* d, const char* m, void* ctx) -> BOOL {
    static_cast<std::vector<std::pair<std::string, std::string>>*>(ctx)->emplace_back(d, m);
    return TRUE;
  };
  ASSERT_EQ(DirectSoundEnumerateA(cb, &seen), DS_OK);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, "Primary Sound Driver");
  EXPECT_EQ(seen[1].second, "headless");
}

TEST(DSoundCapture, WholeMixGoesToTheWavFile) {
  const std::string path = testing::TempDir() + "capture_test_" + std::to_string(getpid()) + ".wav";
  // A file left from an earlier run would break the check that the final name is absent during
  // capture.
  std::remove(path.c_str());
  setenv("TESSARINE_AUDIO_CAPTURE", path.c_str(), 1);
  qwin::UseVirtualClock(true);
  qwin::SetVirtualClock(100);
  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  // Cleared right after creation so that devices made by later tests do not capture.
  unsetenv("TESSARINE_AUDIO_CAPTURE");
  WAVEFORMATEX f = Pcm(1, 22050, 8);
  DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME, 2205, 0, &f};
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  // 8-bit PCM is unsigned with silence at 128, so these two values are the extremes.
  for (DWORD i = 0; i < n1; ++i) static_cast<uint8_t*>(p1)[i] = (i / 10) % 2 ? 0xFF : 0x00;  // square wave
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  qwin::AdvanceVirtualClock(100);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  qwin::AdvanceVirtualClock(300);
  EXPECT_FALSE(std::ifstream(path).good());  // only the part file while running
  b->Release();
  ds->Release();
  qwin::UseVirtualClock(false);

  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good());
  std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The clock ran 100 + 300 ms, which at 4 bytes per frame makes 70560 bytes, or 17640 frames,
  // after the 44-byte header.
  ASSERT_EQ(wav.size(), 44u + 44100u * 4 * 400 / 1000);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  auto sample = [&](size_t frame, int ch) {
    const size_t o = 44 + frame * 4 + ch * 2;
    return static_cast<int16_t>(wav[o] | (wav[o + 1] << 8));
  };
  int before = 0, during = 0, after = 0;
  // Play began after 100 ms, which is frame 4410, and the sound lasts 4410 frames. The last range
  // starts at 9000 instead of 8820 to leave room for a short tail. Channel 1 is read in the middle
  // range because mono has to reach both sides.
  for (size_t i = 0; i < 4410; ++i) before = std::max(before, std::abs(static_cast<int>(sample(i, 0))));
  for (size_t i = 4410; i < 8820; ++i) during = std::max(during, std::abs(static_cast<int>(sample(i, 1))));
  for (size_t i = 9000; i < 17640; ++i) after = std::max(after, std::abs(static_cast<int>(sample(i, 0))));
  EXPECT_EQ(before, 0);
  EXPECT_GT(during, 30000);
  EXPECT_EQ(after, 0);
  std::remove(path.c_str());
}

TEST(Acm, PcmConvertsAndCompressedIsRefused) {
  WAVEFORMATEX src = Pcm(1, 11025, 8);
  WAVEFORMATEX dst = Pcm(1, 11025, 16);
  HACMSTREAM h = nullptr;
  WAVEFORMATEX adpcm = src;
  adpcm.wFormatTag = WAVE_FORMAT_ADPCM;
  EXPECT_EQ(acmStreamOpen(&h, nullptr, &adpcm, &dst, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME),
            static_cast<MMRESULT>(ACMERR_NOTPOSSIBLE));
  EXPECT_EQ(h, nullptr);
  ASSERT_EQ(acmStreamOpen(&h, nullptr, &src, &dst, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME),
            static_cast<MMRESULT>(MMSYSERR_NOERROR));
  DWORD outSize = 0;
  ASSERT_EQ(acmStreamSize(h, 3, &outSize, ACM_STREAMSIZEF_SOURCE), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  EXPECT_EQ(outSize, 6u);
  BYTE in[3] = {0, 128, 255};
  BYTE out[6] = {};
  ACMSTREAMHEADER hdr{};
  hdr.cbStruct = sizeof hdr;
  hdr.pbSrc = in;
  hdr.cbSrcLength = 3;
  hdr.pbDst = out;
  hdr.cbDstLength = 6;
  // The same header is refused here and accepted once prepared.
  EXPECT_EQ(acmStreamConvert(h, &hdr, 0), static_cast<MMRESULT>(ACMERR_UNPREPARED));
  ASSERT_EQ(acmStreamPrepareHeader(h, &hdr, 0), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  ASSERT_EQ(acmStreamConvert(h, &hdr, 0), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  EXPECT_EQ(hdr.cbDstLengthUsed, 6u);
  // Each byte becomes (value - 128) * 256, so 255 gives 127 * 256 = 32512 and not 32767.
  EXPECT_EQ(static_cast<int16_t>(out[0] | out[1] << 8), -32768);
  EXPECT_EQ(static_cast<int16_t>(out[2] | out[3] << 8), 0);
  EXPECT_EQ(static_cast<int16_t>(out[4] | out[5] << 8), 32512);
  EXPECT_EQ(acmStreamUnprepareHeader(h, &hdr, 0), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  EXPECT_EQ(acmStreamClose(h, 0), static_cast<MMRESULT>(MMSYSERR_NOERROR));
}
