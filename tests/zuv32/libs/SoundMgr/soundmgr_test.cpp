/*
 * Runs the sound manager on an archive built in memory, a test host and a test device. SetUp packs
 * Ogg and WAV items into folders, starts the device and registers the Ogg decoder; the tests then
 * load folders under a name prefix and play, stop or remove the sounds by name. Time for the
 * replay limit is moved by hand through host.now. The sound switch is a global shared with other
 * tests, so TearDown sets it back.
 */
#include "zuv32/libs/SoundMgr/SoundMgr.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/timeapi.h"
#include "tests/support/OggFile.h"
#include "tests/support/RezBuilder.h"
#include "tests/support/SoundHost.h"
#include "tests/support/WavFile.h"
#include "zuv32/libs/Rez/RezMgr.h"

namespace {

// Archive items are given as strings; building from the iterator range keeps zero bytes that a C
// string would stop at.
std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

using Host = TestSoundHost;

class SoundMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qwin::UseVirtualClock(true);
    qwin::SetVirtualClock(1000);
    // The ORIGSIZE texts match the tones: 22050 × 0.2 × 2 = 8820 and 22050 × 0.3 × 2 = 13230
    // bytes.
    const std::string click = Str(OggTone(22050, 0.2, "8820"));
    const std::string horn = Str(OggTone(22050, 0.3, "13230"));
    RezBuilder::Dir root;
    RezBuilder::Dir game{"GAME", {}, {}};
    RezBuilder::Dir sounds{"SOUNDS", {}, {}};
    sounds.items.emplace_back("CLICK", kRezTypeOgg, click);
    sounds.items.emplace_back("BEEP", kRezTypeWav, WavFixture(2000));
    // BROKEN and README sit beside the good items, so loading the folder also shows that an item
    // that cannot be decoded is skipped without stopping the rest.
    sounds.items.emplace_back("BROKEN", kRezTypeOgg, "not an ogg at all");
    sounds.items.emplace_back("README", 0x00545854, "text");
    RezBuilder::Dir cars{"CARS", {}, {}};
    cars.items.emplace_back("HORN", kRezTypeOgg, horn);
    // Adding a folder copies it, so each inner folder must be complete before it goes into its
    // parent.
    sounds.dirs.push_back(cars);
    game.dirs.push_back(sounds);
    RezBuilder::Dir title{"TITLE", {}, {}};
    title.items.emplace_back("MUSIC", kRezTypeOgg, click);
    // TITLEX begins with the whole word TITLE, which lets the removal test show that the separator
    // is part of the comparison.
    RezBuilder::Dir titlex{"TITLEX", {}, {}};
    titlex.items.emplace_back("MUSIC", kRezTypeOgg, click);
    root.dirs = {game, title, titlex};
    archive = RezBuilder().Build(root);
    ASSERT_TRUE(rez.OpenMemory(archive.data(), archive.size()));
    ASSERT_TRUE(StartTestSounds(device, mgr, host));
    ASSERT_TRUE(mgr.RegisterDecoder(&ogg));
  }
  void TearDown() override {
    // Clear also shuts down the device. A test may have called it already, so a second call has to
    // be harmless.
    mgr.Clear();
    qwin::UseVirtualClock(false);
    g_bSoundOn = true;
  }
  int LoadGame() { return mgr.AddSoundsFromDir(rez.GetDir("GAME_SOUNDS"), "GAME", "_"); }
  // Looks at the last voice in the list, taken as the one just started, so the sound must have
  // been played before. GetSound would also decode a deferred sound.
  LONG LastPan(CSoundItem* item) {
    LONG pan = 0;
    item->GetSound()->GetVoices().back()->GetBuffer()->GetPan(&pan);
    return pan;
  }

  // Members are destroyed in reverse order: the manager goes first, while the decoder, host and
  // device it was given still exist, and the archive bytes outlive the reader opened on them.
  std::string archive;
  CRezMgr rez;
  CSoundDevice device;
  Host host;
  COggVorbisDecoder ogg;
  CSoundMgr mgr;
};

}  // namespace

TEST_F(SoundMgrTest, FolderTreeLoadsUnderPrefixedNames) {
  // Of the five items below SOUNDS, three load: CLICK, BEEP and the nested HORN. The prefix
  // replaces the path of the starting folder, and deeper folder names are added with the
  // separator, giving GAME_CARS_HORN.
  EXPECT_EQ(LoadGame(), 3);
  EXPECT_EQ(host.loaded, 3);
  std::vector<std::string> names;
  for (CSoundItem* s = mgr.GetFirstSound(); s; s = mgr.GetNextSound(s)) names.push_back(mgr.GetSoundName(s));
  // The walk goes by name and not by archive order, where CLICK was put in before BEEP.
  EXPECT_EQ(names, (std::vector<std::string>{"GAME_BEEP", "GAME_CARS_HORN", "GAME_CLICK"}));
  CSoundItem* horn = mgr.FindSound("GAME_CARS_HORN");
  ASSERT_NE(horn, nullptr);
  EXPECT_EQ(horn->GetSound()->GetSize(), 13230u);
  EXPECT_EQ(horn->GetSound()->GetCapsFlags() & kSoundBufferFlags, kSoundBufferFlags);
  EXPECT_EQ(LoadGame(), 0);  // already there: not loaded again
  EXPECT_EQ(mgr.GetSoundCount(), 3u);
  // An empty prefix adds no separator either, so the name is HORN and not _HORN.
  EXPECT_EQ(mgr.AddSoundsFromDir(rez.GetDir("GAME/SOUNDS/CARS"), "", "_"), 1);
  EXPECT_NE(mgr.FindSound("HORN"), nullptr);
}

TEST_F(SoundMgrTest, RemovalByPrefixComparesWithCase) {
  LoadGame();
  EXPECT_EQ(mgr.AddSoundsFromDir(rez.GetDir("TITLE"), "TITLE", "_"), 1);
  EXPECT_EQ(mgr.AddSoundsFromDir(rez.GetDir("TITLEX"), "TITLEX", "_"), 1);
  EXPECT_EQ(mgr.RemoveSoundsByPrefix("title", "_"), 0);
  EXPECT_EQ(mgr.RemoveSoundsByPrefix("TITLE", "_"), 1);
  EXPECT_EQ(mgr.FindSound("TITLE_MUSIC"), nullptr);
  EXPECT_NE(mgr.FindSound("TITLEX_MUSIC"), nullptr);
  EXPECT_NE(mgr.FindSound("GAME_CLICK"), nullptr);
  EXPECT_EQ(mgr.RemoveSoundsByPrefix("GAME", "_"), 3);
  // Removal must also release the device's sounds; the one left is TITLEX_MUSIC.
  EXPECT_TRUE(device.GetSounds().size() == 1u);
}

TEST_F(SoundMgrTest, AddSoundNeedsADecoderOfItsType) {
  CRezItem* text = rez.GetItem("GAME_SOUNDS_README", 0x00545854);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(mgr.AddSound("TXT", text), nullptr);
  EXPECT_EQ(mgr.AddSound("BAD", rez.GetItem("GAME_SOUNDS_BROKEN", kRezTypeOgg)), nullptr);
  EXPECT_EQ(mgr.FindSound("BAD"), nullptr);
  CSoundItem* a = mgr.AddSound("X", rez.GetItem("GAME_SOUNDS_CLICK", kRezTypeOgg));
  ASSERT_NE(a, nullptr);
  // Adding under a name already in use replaces the old sound, even with one of another type, so
  // the count stays 1.
  CSoundItem* b = mgr.AddSound("X", rez.GetItem("GAME_SOUNDS_BEEP", kRezTypeWav));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(mgr.FindSound("X"), b);
  EXPECT_EQ(mgr.GetSoundCount(), 1u);

  COggVorbisDecoder more[10];
  // Starts at 1 for the decoder registered in SetUp. Nine of the ten offered here then fit, which
  // makes 10.
  int taken = 1;
  for (auto& d : more) taken += mgr.RegisterDecoder(&d) ? 1 : 0;
  EXPECT_EQ(taken, 10);  // the eleventh registration failed
}

TEST_F(SoundMgrTest, PlayLimitedKeepsTheInterval) {
  // Set before loading, because the test expects the new items to carry this interval.
  mgr.SetMinReplayInterval(100);
  LoadGame();
  CSoundItem* click = mgr.FindSound("GAME_CLICK");
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->GetMinInterval(), 100u);
  EXPECT_TRUE(mgr.PlayByName("GAME_CLICK"));
  host.now += 99;
  EXPECT_FALSE(mgr.PlayByName("GAME_CLICK"));
  EXPECT_EQ(click->GetSound()->GetVoices().size(), 1u);
  // This is exactly 100 after the accepted play, so the interval's end counts as allowed, and the
  // refused attempt at 99 did not restart the wait. The sound lasts 200 ms, so its first copy is
  // still playing.
  host.now += 1;
  EXPECT_TRUE(mgr.PlayByName("GAME_CLICK"));
  EXPECT_EQ(click->GetSound()->GetVoices().size(), 2u);  // the first copy still plays
  EXPECT_EQ(click->GetStartCount(), 2) << "the refused play started nothing";
  EXPECT_FALSE(mgr.PlayByName("GAME_NOTHING"));
  g_bSoundOn = false;
  // Moves well past the interval, so the switched-off sound is the only reason left for the
  // refusal.
  host.now += 1000;
  EXPECT_FALSE(click->PlayLimited());
  EXPECT_FALSE(click->PlayPanned(10));
  EXPECT_EQ(click->GetStartCount(), 2);
}

TEST_F(SoundMgrTest, PlayPannedTable) {
  LoadGame();
  CSoundItem* s = mgr.FindSound("GAME_BEEP");
  ASSERT_NE(s, nullptr);
  struct Case {
    int x, centre, limit, range;
    // A zero argument selects the default. With 512 as half the width, the width is 1024 and the
    // range a third of it, 341. For x = 682 the offset is 170, and 170 × 100 / 341 is cut to 49.
    // In the last row the offset 200 is held to the limit 50, and 50 of 200 gives 25.
    int pan;  // percent
  } const cases[] = {
      {512, 0, 0, 0, 0},        // default centre: half the display width
      {853, 0, 0, 0, 100},      // a third of the width to the right
      {0, 0, 0, 0, -100},       // clamped to the range
      {682, 0, 0, 0, 49},       //
      {200, 100, 0, 200, 50},   // explicit centre and range
      {300, 100, 50, 200, 25},  // the limit is below the range
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(s->PlayPanned(c.x, c.centre, c.limit, c.range)) << c.x;
    // Pan works by weakening the opposite side, and its sign tells which: at 49 percent right, the
    // left channel gets the level for 51 percent, negated to a positive pan.
    const LONG db =
        c.pan < 0 ? CDSndMgr::VolumeTable(100 + c.pan) : (c.pan > 0 ? -CDSndMgr::VolumeTable(100 - c.pan) : 0);
    EXPECT_EQ(LastPan(s), db) << c.x;
  }
}

TEST_F(SoundMgrTest, GroupsStopAndTurnDown) {
  LoadGame();
  CSoundItem* music = mgr.FindSound("GAME_CARS_HORN");
  music->SetGroups(2);
  for (CSoundItem* s = mgr.GetFirstSound(); s; s = mgr.GetNextSound(s)) s->GetSound()->PlayFree(100, 0, 0, true);
  // Group 0 is refused and stops nothing of the horn, which is still found playing after both
  // calls.
  EXPECT_FALSE(mgr.StopSoundsNotInGroups(0));
  EXPECT_TRUE(mgr.StopSoundsNotInGroups(2));
  EXPECT_TRUE(music->GetSound()->IsPlaying());
  EXPECT_FALSE(mgr.FindSound("GAME_CLICK")->GetSound()->IsPlaying());
  EXPECT_FALSE(mgr.FindSound("GAME_BEEP")->GetSound()->IsPlaying());
  EXPECT_TRUE(mgr.SetGroupVolume(2, 50));
  EXPECT_EQ(music->GetSound()->GetVolume(), 50);
  // The group volume reaches just the members; a sound outside group 2 keeps its 100.
  EXPECT_EQ(mgr.FindSound("GAME_CLICK")->GetSound()->GetVolume(), 100);
}

TEST_F(SoundMgrTest, PrimaryFormatFollowsTheFirstSound) {
  // The format is taken from a loaded sound, so the call fails while the list is empty.
  EXPECT_FALSE(mgr.SetPrimaryFormat(true, true));  // no sounds yet
  LoadGame();
  ASSERT_TRUE(mgr.SetPrimaryFormat(true, true));
  WAVEFORMATEX f{};
  ASSERT_EQ(device.GetPrimaryBuffer()->GetFormat(&f, sizeof f, nullptr), DS_OK);
  EXPECT_EQ(f.nChannels, 2);
  EXPECT_EQ(f.nSamplesPerSec, 22050u);
  // Two channels of 2 bytes make a block of 4, and 22050 × 4 gives the 88200 bytes per second.
  EXPECT_EQ(f.nBlockAlign, 4);
  EXPECT_EQ(f.nAvgBytesPerSec, 88200u);
  DWORD status = 0;
  device.GetPrimaryBuffer()->GetStatus(&status);
  EXPECT_NE(status & DSBSTATUS_PLAYING, 0u);
}

TEST_F(SoundMgrTest, ClearTerminatesTheDevice) {
  LoadGame();
  mgr.Clear();
  EXPECT_EQ(mgr.GetSoundCount(), 0u);
  EXPECT_FALSE(device.IsInitialized());
  EXPECT_FALSE(mgr.IsValid());
}

TEST(SoundMgrDisabled, WithoutADeviceNothingLoadsOrPlays) {
  Host host;
  CSoundMgr mgr;
  mgr.SetHost(&host);
  EXPECT_FALSE(mgr.SetDevice(false));
  EXPECT_FALSE(mgr.IsValid());
  // The argument decides whether a missing device is accepted: false makes the call fail, while
  // true leaves a manager that is valid but disabled. Callers can then go on using it without
  // sound.
  EXPECT_TRUE(mgr.SetDevice(true));
  EXPECT_TRUE(mgr.IsDisabled());
  EXPECT_TRUE(mgr.IsValid());
  EXPECT_EQ(g_nSoundVolume, 100);
  CRezMgr rez;
  RezBuilder::Dir root;
  root.items.emplace_back("A", kRezTypeWav, WavFixture(100));
  const std::string archive = RezBuilder().Build(root);
  ASSERT_TRUE(rez.OpenMemory(archive.data(), archive.size()));
  // The WAV item is well formed, so nothing but the disabled state keeps it from loading.
  EXPECT_EQ(mgr.AddSoundsFromDir(rez.GetRootDir(), "GAME", "_"), 0);
  EXPECT_EQ(mgr.AddSound("A", rez.GetItem("A", kRezTypeWav)), nullptr);
  EXPECT_FALSE(mgr.PlayByName("A"));
  EXPECT_EQ(mgr.GetFirstSound(), nullptr);
}

// Deferred decoding: a sound whose headers are sound is added without its
// samples and decoded when first needed; a broken one is refused at once as
// before, and one never played is removed without being decoded.
TEST_F(SoundMgrTest, DeferredSoundsDecodeWhenFirstNeeded) {
  mgr.SetDeferDecoding(true);
  EXPECT_EQ(LoadGame(), 3);
  // The host counts a sound when it is added, not when it is decoded, so loading progress stays
  // the same in both modes.
  EXPECT_EQ(host.loaded, 3);
  EXPECT_EQ(mgr.AddSound("BAD", rez.GetItem("GAME_SOUNDS_BROKEN", kRezTypeOgg)), nullptr);
  EXPECT_EQ(device.GetSounds().size(), 1u);  // the WAV only
  CSoundItem* click = mgr.FindSound("GAME_CLICK");
  CSoundItem* horn = mgr.FindSound("GAME_CARS_HORN");
  ASSERT_NE(click, nullptr);
  ASSERT_NE(horn, nullptr);
  EXPECT_TRUE(click->IsValid());
  // GetLoadedSound just looks and may return null, while GetSound decodes on demand. Use the first
  // where a sound that was never needed should stay undecoded.
  EXPECT_EQ(click->GetLoadedSound(), nullptr);
  EXPECT_TRUE(mgr.StopSoundsNotInGroups(4));  // stopping decodes nothing
  EXPECT_EQ(device.GetSounds().size(), 1u);
  EXPECT_TRUE(click->PlayLimited());
  ASSERT_NE(click->GetLoadedSound(), nullptr);
  EXPECT_EQ(click->GetLoadedSound()->GetSize(), 8820u);
  EXPECT_EQ(click->GetLoadedSound()->GetVoices().size(), 1u);
  EXPECT_EQ(horn->GetSound()->GetSize(), 13230u);
  // The WAV, the click decoded by playing and the horn decoded by GetSound make three.
  EXPECT_EQ(device.GetSounds().size(), 3u);
  mgr.AddSoundsFromDir(rez.GetDir("TITLE"), "TITLE", "_");
  EXPECT_EQ(mgr.RemoveSoundsByPrefix("TITLE", "_"), 1);
  EXPECT_EQ(device.GetSounds().size(), 3u);
}
