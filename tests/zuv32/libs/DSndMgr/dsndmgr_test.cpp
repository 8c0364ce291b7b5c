/*
 * Drives the sound manager on a virtual clock and checks volume tables, voices, fades, wave
 * parsing, format conversion and error reports. Small helpers build PCM formats and RIFF images in
 * memory, so that a test can spoil one detail and expect a refusal. The fixture starts a manager
 * for each test; its sounds play to their end only as the test advances the clock, and fades also
 * need a call to UpdateEffects. Error reporting works through global switches and a global sink,
 * which a test must put back before it returns.
 */
#include "zuv32/libs/DSndMgr/DSndMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/timeapi.h"
#include "zuv32/libs/Util/QorLog.h"

namespace {

constexpr DWORD kFlags = 0x100EA;

// Derives the two dependent fields: 2 channels of 16 bits give a block of 4 bytes, and at 44,100
// Hz that makes 176,400 bytes per second.
WAVEFORMATEX Pcm(WORD nChannels, DWORD nRate, WORD nBits) {
  const WORD align = static_cast<WORD>(nChannels * nBits / 8);
  return {WAVE_FORMAT_PCM, nChannels, nRate, nRate * align, align, nBits, 0};
}

void Put32(std::vector<BYTE>& v, DWORD x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<BYTE>(x >> (8 * i)));
}
// The header gets claimed, not size, so a chunk can lie about its length. An odd-sized chunk is
// followed by a zero byte that its header doesn't count, as RIFF keeps chunks on even offsets.
void PutChunk(std::vector<BYTE>& v, const char* id, const void* data, DWORD size, DWORD claimed) {
  v.insert(v.end(), id, id + 4);
  Put32(v, claimed);
  const BYTE* p = static_cast<const BYTE*>(data);
  v.insert(v.end(), p, p + size);
  if (size & 1) v.push_back(0);
}
// Call this after the last chunk: the RIFF size counts everything behind the first 8 bytes, and it
// stays zero until then.
void FinishRiff(std::vector<BYTE>& v) {
  const DWORD size = static_cast<DWORD>(v.size() - 8);
  std::memcpy(v.data() + 4, &size, 4);
}
std::vector<BYTE> RiffStart() {
  std::vector<BYTE> v = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  return v;
}
std::vector<BYTE> Wave(const WAVEFORMATEX& f, const std::vector<BYTE>& samples) {
  std::vector<BYTE> v = RiffStart();
  const char junk[3] = {'x', 'y', 'z'};
  PutChunk(v, "LIST", junk, 3, 3);  // odd chunk: padded
  PutChunk(v, "fmt ", &f, 16, 16);
  PutChunk(v, "data", samples.data(), static_cast<DWORD>(samples.size()), static_cast<DWORD>(samples.size()));
  FinishRiff(v);
  return v;
}

class DSndMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qwin::UseVirtualClock(true);
    qwin::SetVirtualClock(10000);
    ASSERT_TRUE(mgr.Init(nullptr, DSSCL_PRIORITY, 0));
  }
  void TearDown() override {
    mgr.Term();
    qwin::UseVirtualClock(false);
  }
  // 100 ms of 16-bit mono at 22,050 Hz.
  CDSndSound* Sound(DWORD nBytes = 4410) {
    std::vector<BYTE> pcm(nBytes, 0x10);
    const WAVEFORMATEX f = Pcm(1, 22050, 16);
    return mgr.LoadPcm(&f, pcm.data(), nBytes, kFlags, 0);
  }
  CDSndMgr mgr;
};

}  // namespace

TEST(DSndTables, VolumeTableAndDbToPercent) {
  // This test initialises no manager, so it fills the static table itself. Halving the percentage
  // costs 1000 units: 50 gives -1000, 25 gives -2000, and 1 gives 1000 * log2(0.01), cut to -6643.
  // Zero has no logarithm and takes the floor of -10000; above 100 counts as 100.
  CDSndMgr::BuildVolumeTable();
  EXPECT_EQ(CDSndMgr::VolumeTable(100), 0);
  EXPECT_EQ(CDSndMgr::VolumeTable(0), -10000);
  EXPECT_EQ(CDSndMgr::VolumeTable(50), -1000);
  EXPECT_EQ(CDSndMgr::VolumeTable(25), -2000);
  EXPECT_EQ(CDSndMgr::VolumeTable(1), -6643);
  EXPECT_EQ(CDSndMgr::VolumeTable(150), 0);
  struct {
    LONG db;
    int percent;
  } const cases[] = {{0, 100}, {-1000, 50}, {-2000, 25}, {-10000, 0}, {-1736, 30}, {-99, 100}, {1000, -50}};
  for (const auto& c : cases) EXPECT_EQ(DbToPercent(c.db), c.percent) << c.db;
}

TEST_F(DSndMgrTest, VolumePanAndFrequencyRules) {
  CDSndSound* s = Sound();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetBaseFrequency(), 22050u);
  EXPECT_EQ(s->GetDurationMs(), 100u);
  EXPECT_TRUE(s->SetVolume(150));
  EXPECT_EQ(s->GetVolumeDb(), 0);
  EXPECT_TRUE(s->SetVolume(0));
  EXPECT_EQ(s->GetVolumeDb(), -10000);
  EXPECT_TRUE(s->SetVolume(50));
  EXPECT_EQ(s->GetVolume(), 50);

  LONG pan = 0;
  EXPECT_TRUE(s->SetPan(-100));
  s->GetBuffer()->GetPan(&pan);
  EXPECT_EQ(pan, -10000);
  EXPECT_TRUE(s->SetPan(30));
  s->GetBuffer()->GetPan(&pan);
  // A pan of 30 looks up 100 - 30 = 70 in the volume table and turns the sign, which gives about
  // +514. Beyond -100 the pan is clamped, as -250 shows below.
  EXPECT_EQ(pan, -CDSndMgr::VolumeTable(70));
  EXPECT_GT(pan, 0);
  EXPECT_TRUE(s->SetPan(-250));
  s->GetBuffer()->GetPan(&pan);
  EXPECT_EQ(pan, -10000);

  // Each percentage applies to the base rate of 22,050 Hz, not to the rate before it: -50 after
  // +100 gives 11,025. The result is held between 101 and 99,999 Hz, and -250, which would be
  // negative, lands on the upper limit. Durations follow the rate: 4410 bytes at 101 Hz and 2
  // bytes a sample last 4410 * 1000 / 202 = 21,831 ms.
  struct {
    int percent;
    DWORD hz;
    DWORD durationMs;
  } const freq[] = {{0, 22050, 100}, {100, 44100, 50}, {-50, 11025, 200}, {-100, 101, 21831}, {-250, 99999, 22}};
  for (const auto& c : freq) {
    ASSERT_TRUE(s->ChangeFrequency(c.percent)) << c.percent;
    EXPECT_EQ(s->GetFrequency(), c.hz) << c.percent;
    EXPECT_EQ(s->GetDurationMs(), c.durationMs) << c.percent;
    EXPECT_GT(s->GetBytesPerSecond(), 0u);
  }
  mgr.SetNoFrequencyControl(true);
  EXPECT_FALSE(s->SetFrequency(30000));
  EXPECT_FALSE(s->ChangeFrequency(10));
  EXPECT_EQ(s->GetFrequency(), 99999u);
}

TEST_F(DSndMgrTest, UninitialisedLayerAnswersFalse) {
  CDSndSound* s = Sound();
  ASSERT_NE(s, nullptr);
  CDSndMgr idle;
  // The buffer is a real one from the working manager, so the refusals come from the idle
  // manager's state and not from a missing buffer.
  CDSndBuffer orphan(&idle, s->GetBuffer());
  EXPECT_FALSE(orphan.SetVolume(50));
  EXPECT_FALSE(orphan.Stop());
  EXPECT_FALSE(orphan.Play(100, 0, 0, false));
  EXPECT_EQ(idle.CreateSound(nullptr, 100, 0), nullptr);
  EXPECT_FALSE(idle.PlayPrimaryBuffer());
}

TEST_F(DSndMgrTest, VoicesAreDuplicatedAndReusedLeastRecentlyUsedFirst) {
  CDSndSound* s = Sound();
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(s->PlayFree(100, 0, 0, false));
  ASSERT_EQ(s->GetVoices().size(), 3u);
  // A copy of the list, since PlayFree moves the voice it reuses to the back. The first call
  // played on the sound itself and the next two added duplicates, so three voices mean two
  // duplicates.
  std::vector<CDSndVoice*> order(s->GetVoices().begin(), s->GetVoices().end());
  EXPECT_EQ(order[0], s);
  for (CDSndVoice* v : order) EXPECT_TRUE(v->IsPlaying());
  qwin::AdvanceVirtualClock(150);
  for (CDSndVoice* v : order) EXPECT_FALSE(v->IsPlaying());
  EXPECT_TRUE(s->PlayFree(50, -20, 0, false));
  EXPECT_EQ(s->GetVoices().size(), 3u);
  EXPECT_EQ(s->GetVoices().back(), s);  // the least recently used voice went back to work
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_EQ(s->GetVolume(), 50);

  // A duplicate of a playing sound shares its samples and gets its own state.
  CDSndVoice* dup = order[1];
  EXPECT_EQ(dup->GetOwner(), s);
  EXPECT_EQ(dup->GetSize(), s->GetSize());
  s->StopAll();
  for (CDSndVoice* v : s->GetVoices()) EXPECT_FALSE(v->IsPlaying());
  s->ReleaseDuplicate(dup);
  EXPECT_EQ(s->GetVoices().size(), 2u);
  s->ReleaseDuplicate(s);  // the sound itself is not a duplicate
  EXPECT_EQ(s->GetVoices().size(), 2u);
}

TEST_F(DSndMgrTest, FadesRunReplaceAndStop) {
  CDSndSound* s = Sound(44100 * 2);  // 2 s
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->Play(100, 0, 0, true));
  // A fade of 0 ms sets the volume at once and leaves no effect behind.
  EXPECT_TRUE(s->FadeTo(40, 0, false));
  EXPECT_EQ(mgr.GetEffectCount(), 0u);
  EXPECT_EQ(s->GetVolume(), 40);

  ASSERT_TRUE(s->FadeTo(0, 1000, true));
  ASSERT_TRUE(s->FadeTo(100, 400, false));  // replaces the fade-out
  EXPECT_EQ(mgr.GetEffectCount(), 1u);
  // The new fade starts from the current volume of 40: after 200 of its 400 ms it stands at 40 +
  // 60 / 2 = 70. The time is passed in by hand, so the virtual clock itself stays at t0.
  const DWORD t0 = timeGetTime();
  mgr.UpdateEffects(t0 + 200);
  // The volume makes a trip through the table and back, which need not return the same percentage,
  // so the expectation takes the same trip instead of naming 70.
  EXPECT_EQ(s->GetVolume(), DbToPercent(CDSndMgr::VolumeTable(70)));
  mgr.UpdateEffects(t0 + 200);  // same time stamp: nothing
  mgr.UpdateEffects(t0 + 100);  // earlier: nothing
  EXPECT_EQ(mgr.GetEffectCount(), 1u);
  mgr.UpdateEffects(t0 + 400);
  EXPECT_EQ(mgr.GetEffectCount(), 0u);
  EXPECT_EQ(s->GetVolume(), 100);
  EXPECT_TRUE(s->IsPlaying());

  // UpdateEffects has already seen t0 + 400 while the clock still reads t0. Advancing it by 400
  // brings the two level, so that the next fade doesn't start in the manager's past.
  qwin::AdvanceVirtualClock(400);
  ASSERT_TRUE(s->FadeTo(0, 300, true));
  qwin::AdvanceVirtualClock(300);
  mgr.UpdateEffects();
  EXPECT_EQ(mgr.GetEffectCount(), 0u);
  EXPECT_FALSE(s->IsPlaying());

  // A fade on a sound that stopped by itself ends at the next update.
  ASSERT_TRUE(s->Play(100, 0, 0, false));
  ASSERT_TRUE(s->FadeTo(10, 5000, false));
  qwin::AdvanceVirtualClock(2500);
  mgr.UpdateEffects();
  EXPECT_EQ(mgr.GetEffectCount(), 0u);

  // Releasing a sound removes the fades of all its voices.
  ASSERT_TRUE(s->PlayFree(100, 0, 0, true));
  ASSERT_TRUE(s->PlayFree(100, 0, 0, true));
  // The back voice is the duplicate made by the second PlayFree, as the first took the sound
  // itself. Its fade must go with the sound, or a later update would work on a released voice.
  s->GetVoices().back()->FadeTo(0, 1000, true);
  EXPECT_EQ(mgr.GetEffectCount(), 1u);
  mgr.ReleaseSound(s);
  EXPECT_EQ(mgr.GetEffectCount(), 0u);
  EXPECT_TRUE(mgr.GetSounds().empty());
}

TEST_F(DSndMgrTest, WaveParserRefusals) {
  const WAVEFORMATEX f = Pcm(1, 22050, 16);
  const std::vector<BYTE> samples(100, 7);
  const std::vector<BYTE> good = Wave(f, samples);
  WAVEFORMATEX got{};
  const BYTE* p = nullptr;
  DWORD n = 0;
  ASSERT_TRUE(CDSndMgr::ParseWave(good.data(), static_cast<DWORD>(good.size()), &got, &p, &n));
  EXPECT_EQ(n, 100u);
  EXPECT_EQ(got.nSamplesPerSec, 22050u);
  EXPECT_EQ(p[0], 7);

  std::vector<BYTE> dataFirst = RiffStart();
  PutChunk(dataFirst, "data", samples.data(), 100, 100);
  PutChunk(dataFirst, "fmt ", &f, 16, 16);
  FinishRiff(dataFirst);
  std::vector<BYTE> noData = RiffStart();
  PutChunk(noData, "fmt ", &f, 16, 16);
  FinishRiff(noData);
  std::vector<BYTE> shortFmt = RiffStart();
  PutChunk(shortFmt, "fmt ", &f, 14, 14);
  PutChunk(shortFmt, "data", samples.data(), 100, 100);
  FinishRiff(shortFmt);
  std::vector<BYTE> lyingData = RiffStart();
  PutChunk(lyingData, "fmt ", &f, 16, 16);
  // The header claims far more than the 100 bytes present, so the parser has to hold the size
  // against the end of the buffer before it accepts the chunk.
  PutChunk(lyingData, "data", samples.data(), 100, 0x7FFFFFF0);
  FinishRiff(lyingData);
  std::vector<BYTE> notRiff = good;
  notRiff[0] = 'X';
  std::vector<BYTE> notWave = good;
  notWave[8] = 'X';
  std::vector<BYTE> truncated(good.begin(), good.end() - 50);

  const std::pair<const char*, const std::vector<BYTE>*> refused[] = {
      {"data before fmt", &dataFirst}, {"no data", &noData},   {"short fmt", &shortFmt},
      {"lying data size", &lyingData}, {"not RIFF", &notRiff}, {"not WAVE", &notWave},
      {"truncated", &truncated},
  };
  for (const auto& [name, bytes] : refused) {
    EXPECT_FALSE(CDSndMgr::ParseWave(bytes->data(), static_cast<DWORD>(bytes->size()), &got, &p, &n)) << name;
    EXPECT_EQ(mgr.LoadWave(bytes->data(), static_cast<DWORD>(bytes->size()), kFlags, 0), nullptr) << name;
  }
  EXPECT_FALSE(CDSndMgr::ParseWave(good.data(), 11, &got, &p, &n));
  EXPECT_FALSE(CDSndMgr::ParseWave(nullptr, 100, &got, &p, &n));
}

TEST_F(DSndMgrTest, LoadWaveReducesTo8BitsAndRefusesCompressed) {
  WAVEFORMATEX f = Pcm(1, 22050, 16);
  std::vector<BYTE> samples;
  // Each sample becomes its high byte plus 128: -1 is 0xFFFF, so 0xFF + 0x80 wraps to 127, while 0
  // and 255 both have a high byte of 0 and give 128.
  for (int16_t v : {-32768, -1, 0, 255, 32767}) {
    samples.push_back(static_cast<BYTE>(v & 0xFF));
    samples.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
  }
  const std::vector<BYTE> wav = Wave(f, samples);
  CDSndSound* s = mgr.LoadWave(wav.data(), static_cast<DWORD>(wav.size()), kFlags, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetSize(), 5u);
  WAVEFORMATEX got{};
  ASSERT_EQ(s->GetBuffer()->GetFormat(&got, sizeof got, nullptr), DS_OK);
  EXPECT_EQ(got.wBitsPerSample, 8);
  EXPECT_EQ(got.nBlockAlign, 1);
  EXPECT_EQ(got.nAvgBytesPerSec, 22050u);
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(s->GetBuffer()->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  const BYTE* b = static_cast<const BYTE*>(p1);
  EXPECT_EQ(std::vector<BYTE>(b, b + 5), (std::vector<BYTE>{0, 127, 128, 128, 255}));
  s->GetBuffer()->Unlock(p1, 0, nullptr, 0);

  mgr.Set8Bit(true);
  CDSndSound* s8 = mgr.LoadWave(wav.data(), static_cast<DWORD>(wav.size()), kFlags, 0);
  ASSERT_NE(s8, nullptr);
  EXPECT_EQ(s8->GetSize(), 5u);
  mgr.Set8Bit(false);

  f.wFormatTag = WAVE_FORMAT_ADPCM;
  const std::vector<BYTE> adpcm = Wave(f, samples);
  EXPECT_EQ(mgr.LoadWave(adpcm.data(), static_cast<DWORD>(adpcm.size()), kFlags, 0), nullptr);
  WAVEFORMATEX outFormat{};
  std::vector<BYTE> out;
  EXPECT_FALSE(mgr.ConvertToPcm(&f, samples.data(), 10, &outFormat, &out));
  const WAVEFORMATEX pcm8 = Pcm(2, 11025, 8);
  ASSERT_TRUE(mgr.ConvertToPcm(&pcm8, samples.data(), 10, &outFormat, &out));
  // Ten 8-bit samples widen to 16 bits and fill 20 bytes; two channels then make a block of 4
  // bytes.
  EXPECT_EQ(out.size(), 20u);
  EXPECT_EQ(outFormat.nBlockAlign, 4);
  EXPECT_EQ(outFormat.nAvgBytesPerSec, 44100u);
}

TEST_F(DSndMgrTest, PrimaryBufferAndDeviceName) {
  const WAVEFORMATEX f = Pcm(2, 44100, 16);
  EXPECT_TRUE(mgr.SetPrimaryBufferFormat(&f));
  EXPECT_TRUE(mgr.PlayPrimaryBuffer());
  EXPECT_STREQ(mgr.GetDeviceName(), "Primary Sound Driver");
  CDSndMgr normal;
  ASSERT_TRUE(normal.Init(nullptr, DSSCL_NORMAL, 0));
  EXPECT_FALSE(normal.CreatePrimaryBuffer());
  normal.Term();
  normal.Term();  // a second Term does nothing
  EXPECT_FALSE(normal.IsInitialized());
}

TEST_F(DSndMgrTest, SoundDeviceReleasesPlayerSoundsFirst) {
  CSoundDevice device;
  ASSERT_TRUE(device.Init(nullptr, DSSCL_PRIORITY, 0));
  std::vector<BYTE> pcm(400, 0);
  const WAVEFORMATEX f = Pcm(1, 22050, 16);
  CDSndSound* a = device.LoadPcm(&f, pcm.data(), 400, kFlags, 0);
  CDSndSound* b = device.LoadPcm(&f, pcm.data(), 400, kFlags, 0);
  device.AddPlayerSound(a);
  device.AddPlayerSound(b);
  // Releasing a sound must also take it off the player list, or Term would come upon b again.
  device.ReleaseSound(b);
  EXPECT_EQ(device.GetPlayerSounds().size(), 1u);
  a->Play(100, 0, 0, true);
  device.Term();
  EXPECT_TRUE(device.GetPlayerSounds().empty());
  EXPECT_TRUE(device.GetSounds().empty());
}

namespace {
struct Capture : CQorLogSink {
  std::string text;
  void Write(const char* s) override { text += s; }
};
}  // namespace

TEST(DSndReporter, NamesCodesAndSwitches) {
  const char* name;
  const char* message;
  GetDirectSoundErrorText(DS_OK, &name, &message);
  EXPECT_STREQ(name, "DS_OK");
  EXPECT_STREQ(message, "No error");
  GetDirectSoundErrorText(DSERR_BADFORMAT, &name, &message);
  EXPECT_STREQ(name, "DSERR_BADFORMAT");
  EXPECT_STREQ(message, "No message");
  GetDirectSoundErrorText(static_cast<HRESULT>(0x88781234), &name, &message);
  EXPECT_STREQ(name, "Unknown Error Code");
  EXPECT_STREQ(message, "Unknown Error Message");

  Capture sink;
  QorSetDebugSink(&sink);
  ReportDirectSoundError("DSndMgr.cpp", 10, DSERR_BADFORMAT);
  EXPECT_EQ(sink.text, "");  // switches off: reported nowhere
  g_bDSndReportDebugLine = true;
  // The number in brackets is the low 16 bits of the code: DSERR_BADFORMAT is 0x88780064, and 0x64
  // is 100. Without a file name the report starts at the error's name.
  ReportDirectSoundError("DSndMgr.cpp", 10, DSERR_BADFORMAT);
  ReportDirectSoundError(nullptr, 0, DSERR_NODRIVER);
  g_bDSndReportDebugLine = false;
  std::string box;
  g_bDSndReportMessageBox = true;
  g_pfnDSndMessageBox = [](const char* sText, const char* sCaption) {
    EXPECT_STREQ(sCaption, "DirectSoundMgr");
    EXPECT_STREQ(sText, "DSndMgr.cpp, line 7\n\nDSERR_INVALIDCALL (50)\n\nNo message");
  };
  ReportDirectSoundError("DSndMgr.cpp", 7, DSERR_INVALIDCALL);
  g_bDSndReportMessageBox = false;
  g_pfnDSndMessageBox = nullptr;
  // The sink lives on this function's stack, so the global pointer must be cleared before the test
  // returns.
  QorSetDebugSink(nullptr);
  EXPECT_EQ(sink.text,
            "DSndMgr.cpp, line 10: DSERR_BADFORMAT (100) - No message\n"
            "DSERR_NODRIVER (120) - No message\n");
}
