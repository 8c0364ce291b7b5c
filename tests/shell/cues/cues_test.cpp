// Effects by name, the volume scales, music tracks with their fades and the
// unload list, and the ambient player with its save block.
#include <cstring>
#include <vector>

#include "tests/shell/cues/cue_fixture.h"

// Drives the cue functions over the fixture's small sine archive and reads the outcome from the
// sound manager: which items are loaded, how many voices play and at what volume. Time stands
// still unless a test moves it: interval tests step host.now directly, while fades need Frame,
// which also advances the virtual clock and updates the unload list, the ambient player and the
// device effects. The music functions, unload list and ambient player are shared global state,
// which the fixture's TearDown stops and clears between tests.
TEST_F(CueFixture, ShortSoundReplaysOnlyAfterItsMinimumInterval) {
  struct Case {
    DWORD gap;
    int voices;
  };
  // The interval is inclusive at its end: with a minimum of 33 ms, a gap of 32 still leaves one
  // voice and a gap of exactly 33 starts a second.
  for (const Case& c : {Case{20, 1}, Case{32, 1}, Case{33, 2}, Case{40, 2}}) {
    CSoundItem* item = mgr.FindSound("GAME_A_SHORT_SOUND");
    ASSERT_NE(item, nullptr);
    item->SetMinInterval(33);
    item->GetSound()->StopAll();
    // Moves well past the interval left over from the previous case, so the first play always
    // starts. The StopAll above keeps old voices out of the count.
    host.now += 1000;
    EXPECT_EQ(PlayNamedSound("GAME_A_SHORT_SOUND"), item);
    host.now += c.gap;
    PlayNamedSound("GAME_A_SHORT_SOUND");
    EXPECT_EQ(PlayingVoices(item), c.voices) << c.gap;
  }
}

// Two kinds of silence differ in their result: an unknown name returns null, whereas with sound
// switched off the item is still returned but no voice starts.
TEST_F(CueFixture, MissingSoundsAndSoundOffAreSilent) {
  EXPECT_EQ(PlayNamedSound("GAME_NOTHERE"), nullptr);
  EXPECT_EQ(PlaySoundCheat(), nullptr);  // no such item in this archive
  // The archive item is called GOALS; the fixture registers it a second time under the long name
  // the cue asks for.
  EXPECT_EQ(PlaySoundGoalsCompleted(false), mgr.FindSound("GAME_GOALSCOMPLETED"));
  EXPECT_EQ(PlayNamedSound(nullptr), nullptr);
  g_bSoundOn = false;
  EXPECT_NE(PlaySoundBadClick(), nullptr);
  EXPECT_EQ(Playing("GAME_BADCLICK"), 0);
  PlayMusic(1, 0);
  EXPECT_EQ(Playing("MUSIC_PLAY1"), 0);
  EXPECT_EQ(GetPlayingMusicTrack(), 1);  // tracked for when sound comes back
}

TEST_F(CueFixture, NumberedRandomAndPannedForms) {
  EXPECT_EQ(PlayNamedSoundNumbered("GAME_CLICK", 2), mgr.FindSound("GAME_CLICK2"));
  for (int i = 0; i < 20; ++i) {
    CSoundItem* item = PlayNamedSoundRandom("GAME_CLICK", 2);
    // The number is appended to the prefix, starting from 1. A draw of 0 or 3 would name no item
    // here and return null, which equals neither sound.
    EXPECT_TRUE(item == mgr.FindSound("GAME_CLICK1") || item == mgr.FindSound("GAME_CLICK2"));
  }
  // Reads the pan of the last voice in the list, so the sound must have been played first: back()
  // needs at least one voice.
  auto lastPan = [&](const char* s) {
    LONG pan = 0;
    mgr.FindSound(s)->GetSound()->GetVoices().back()->GetBuffer()->GetPan(&pan);
    return pan;
  };
  PlaySoundBubbleAppear();
  // A pan is an attenuation of the opposite side. 80 to the right leaves the left side at 100 - 80
  // = 20 percent, hence the table value for 20, negated because positive pans lean right.
  EXPECT_EQ(lastPan("GAME_BUBBLEAPPEAR"), -CDSndMgr::VolumeTable(20));  // 80 to the right
  PlaySoundMoneyAdd();
  EXPECT_EQ(lastPan("GAME_MONEYADD"), CDSndMgr::VolumeTable(20));  // 80 to the left
  EXPECT_EQ(Playing("GAME_MONEYADD"), 1);
}

TEST_F(CueFixture, VolumeScales) {
  struct Case {
    int volume, percent, scaled;
  };
  // The result is volume times percent over 100, but never below 1 unless the volume itself is 0.
  // So 50 at 1 percent gives 1 instead of 0, 80 at 0 percent gives 1, and volume 0 stays 0.
  const Case cases[] = {{0, 100, 0}, {0, 1, 0}, {50, 100, 50}, {50, 1, 1}, {50, 50, 25}, {100, 37, 37}, {80, 0, 1}};
  for (const Case& c : cases) {
    g_nSoundVolume = c.volume;
    SetMusicVolume(c.volume);
    EXPECT_EQ(ScaleByEffectsVolume(c.percent), c.scaled) << c.volume << " " << c.percent;
    EXPECT_EQ(ScaleByMusicVolume(c.percent), c.scaled) << c.volume << " " << c.percent;
  }
}

TEST_F(CueFixture, GoalsCompletedLoopsOnce) {
  CSoundItem* item = PlaySoundGoalsCompleted(true);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->GetSound()->IsPlaying());
  EXPECT_TRUE(item->GetSound()->GetLoop());
  // A second looping request while the loop runs must not stack another voice on it.
  PlaySoundGoalsCompleted(true);
  EXPECT_EQ(PlayingVoices(item), 1);
}

TEST_F(CueFixture, TrackNames) {
  EXPECT_EQ(GetMusicTrackName(0), "MUSIC_TITLE");
  EXPECT_EQ(GetMusicTrackName(99), "MUSIC_GLOBE");
  // Numbers other than the title's and the globe's are simply appended to the prefix. The name is
  // built without asking whether the track exists: this archive has no PLAY7.
  EXPECT_EQ(GetMusicTrackName(7), "MUSIC_PLAY7");
  for (int i = 0; i < 20; ++i) {
    PickRandomMusicTrack();
    EXPECT_TRUE(GetMusicTrack() == 1 || GetMusicTrack() == 2);
  }
}

TEST_F(CueFixture, GlobeMusicFadesTheTrackOutAndItIsUnloadedOnceSilent) {
  PlayMusic(2, 0);
  EXPECT_EQ(Playing("MUSIC_PLAY2"), 1);
  EXPECT_EQ(VolumeOf("MUSIC_PLAY2"), 100);
  EXPECT_EQ(mgr.FindSound("MUSIC_PLAY2")->GetGroups(), kMusicSoundGroup);
  PlayMusic(99, 1000);
  EXPECT_EQ(GetMusicTrack(), 99);
  // The outgoing track is listed as soon as its fade starts, and names are compared without regard
  // to case.
  EXPECT_TRUE(GetSoundUnloadList().Contains("music_play2"));
  EXPECT_EQ(Playing("MUSIC_GLOBE"), 1);
  Frames(500);
  EXPECT_LT(VolumeOf("MUSIC_PLAY2"), 100);
  EXPECT_GT(VolumeOf("MUSIC_GLOBE"), 1);
  // Find the frame in which track 2 goes silent: it is still loaded then, gone the next.
  while (Playing("MUSIC_PLAY2")) Frame();
  EXPECT_NE(mgr.FindSound("MUSIC_PLAY2"), nullptr);
  // Frame updates the unload list before the device effects. The fade therefore ends after the
  // list was checked, and the removal has to wait for the next frame.
  Frame();
  EXPECT_EQ(mgr.FindSound("MUSIC_PLAY2"), nullptr);
  EXPECT_EQ(GetSoundUnloadList().GetCount(), 0);
  EXPECT_EQ(VolumeOf("MUSIC_GLOBE"), 100);
}

TEST_F(CueFixture, SameTrackBackDuringItsFadeLeavesOneTrackPlaying) {
  PlayMusic(2, 0);
  PlayMusic(99, 3000);
  Frames(500);
  PlayMusic(2, 3000);
  // Coming back to a track that is fading out must take it off the unload list, otherwise it would
  // be removed later. The globe track takes its place there.
  EXPECT_FALSE(GetSoundUnloadList().Contains("MUSIC_PLAY2"));
  EXPECT_TRUE(GetSoundUnloadList().Contains("MUSIC_GLOBE"));
  // Covers the 3000 ms fade and leaves 200 ms for the frames in which the list unloads the silent
  // track.
  Frames(3200);
  EXPECT_EQ(mgr.FindSound("MUSIC_GLOBE"), nullptr);
  EXPECT_EQ(Playing("MUSIC_PLAY2"), 1);
  // A later stop reaches it, and then nothing plays.
  StopMusic(500);
  EXPECT_TRUE(GetSoundUnloadList().Contains("MUSIC_PLAY2"));
  Frames(700);
  EXPECT_EQ(mgr.FindSound("MUSIC_PLAY2"), nullptr);
  for (CSoundItem* s = mgr.GetFirstSound(); s; s = mgr.GetNextSound(s)) EXPECT_EQ(PlayingVoices(s), 0);
}

TEST_F(CueFixture, StopWithoutFadeStopsAtOnceAndTwiceListsOnce) {
  PlayMusic(1, 0);
  StopMusic(0);
  EXPECT_EQ(Playing("MUSIC_PLAY1"), 0);
  StopMusic(0);
  // Stopping at once still leaves the item loaded until the next frame, so the second stop finds
  // it again but does not list it twice.
  EXPECT_EQ(GetSoundUnloadList().GetCount(), 1);
  Frame();
  EXPECT_EQ(mgr.FindSound("MUSIC_PLAY1"), nullptr);
  StopMusic(0);  // nothing left to list
  EXPECT_EQ(GetSoundUnloadList().GetCount(), 0);
}

TEST_F(CueFixture, FadeMusicToAScaledVolume) {
  SetMusicVolume(80);
  PlayMusic(0, 0);
  EXPECT_EQ(VolumeOf("MUSIC_TITLE"), Pct(80));
  FadeMusicToVolume(50, 0);
  // Fades take a percentage of the music volume: 50 percent of 80 is 40. Expected values go
  // through Pct because the buffer stores decibels and reading back may round.
  EXPECT_EQ(VolumeOf("MUSIC_TITLE"), Pct(ScaleByMusicVolume(50)));
}

TEST_F(CueFixture, UnloadListHoldsTwentyKnownNames) {
  CSoundUnloadList list;
  EXPECT_FALSE(list.Add(""));
  EXPECT_FALSE(list.Add(nullptr));
  EXPECT_FALSE(list.Add("NOT_A_SOUND"));
  CRezItem* item = rez.GetItem("GAME_SOUNDS_BADCLICK", kRezTypeWav);
  ASSERT_NE(item, nullptr);
  // All 21 names share one archive item. They have to be registered, because the list refuses
  // names the manager does not know.
  for (int i = 0; i < 21; ++i) ASSERT_NE(mgr.AddSound(("X" + std::to_string(i)).c_str(), item), nullptr);
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(list.Add(("X" + std::to_string(i)).c_str())) << i;
  // X20 is a known sound, so the refusal can only come from the limit of twenty names.
  EXPECT_FALSE(list.Add("X20"));
  EXPECT_EQ(list.GetCount(), 20);
  EXPECT_TRUE(list.Contains("x7"));
  // Silent sounds go at the next update. "X1" waits while "X10".."X19" are
  // loaded, "X2" while "X20" is: removing either would take those along.
  list.Update();
  // In the first pass X0 and X3 to X19 go, 18 of the 20. X1 was blocked when its turn came and
  // leaves in the second pass, while X2 stays blocked by X20, which is not on the list.
  EXPECT_EQ(list.GetCount(), 2);
  list.Update();
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_TRUE(list.Contains("X2"));
  for (int i = 0; i < 20; ++i)
    if (i != 2) {
      EXPECT_EQ(mgr.FindSound(("X" + std::to_string(i)).c_str()), nullptr) << i;
    }
  EXPECT_NE(mgr.FindSound("X20"), nullptr);
  list.Clear();
  // A name whose sound is gone stays until the list is cleared.
  EXPECT_TRUE(list.Add("X20"));
  // Removes the sound without telling the list, which then keeps an entry it can no longer match.
  mgr.RemoveSoundsByPrefix("X20", "");
  list.Update();
  EXPECT_EQ(list.GetCount(), 1);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(CueFixture, AmbientSaveBlockRoundTripsAndRestartsWithItsFade) {
  CAmbientPlayer& amb = GetAmbientPlayer();
  amb.Init(90);
  ASSERT_TRUE(amb.Play("AMBIENTS_BIRDSINPARK", "BIRDS", 0));
  EXPECT_TRUE(amb.IsPlaying());
  EXPECT_EQ(VolumeOf("BIRDS"), Pct(90));
  // Four spare bytes filled with 0xEE reveal a write past the end of the block.
  uint8_t block[CAmbientPlayer::kSaveSize + 4];
  std::memset(block, 0xEE, sizeof block);
  EXPECT_EQ(amb.Save(block, CAmbientPlayer::kSaveSize - 1), nullptr);
  // The block is two 64-byte names, path first, and a 4-byte playing flag: 64 + 64 + 4 = 132. Save
  // returns the position after it, or null if the buffer is even one byte short.
  ASSERT_EQ(amb.Save(block, sizeof block), block + 132);
  EXPECT_STREQ(reinterpret_cast<char*>(block), "AMBIENTS_BIRDSINPARK");
  EXPECT_EQ(block[63], 0);
  EXPECT_STREQ(reinterpret_cast<char*>(block + 64), "BIRDS");
  // The flag is a little-endian 1, and the first guard byte after it is untouched.
  EXPECT_EQ(std::vector<uint8_t>(block + 128, block + 133), (std::vector<uint8_t>{1, 0, 0, 0, 0xEE}));

  amb.Init(90);  // a new session: nothing loaded
  EXPECT_EQ(mgr.FindSound("BIRDS"), nullptr);
  ASSERT_EQ(amb.Load(block, 132), block + 132);
  EXPECT_STREQ(amb.GetName(), "BIRDS");
  EXPECT_TRUE(amb.IsPlaying());
  // A restored loop fades in instead of starting at full volume: near silent here, partway after
  // 500 ms, and at the full 90 percent after 1100 ms.
  EXPECT_LT(VolumeOf("BIRDS"), 10);
  Frames(500);
  EXPECT_GT(VolumeOf("BIRDS"), 30);
  EXPECT_LT(VolumeOf("BIRDS"), 90);
  Frames(600);
  EXPECT_EQ(VolumeOf("BIRDS"), Pct(90));

  // Not playing: the names come back, nothing starts.
  block[128] = 0;
  amb.Init(90);
  ASSERT_NE(amb.Load(block, 132), nullptr);
  EXPECT_STREQ(amb.GetPath(), "AMBIENTS_BIRDSINPARK");
  EXPECT_FALSE(amb.IsPlaying());
  // The names alone are enough for Resume to load and start the loop that Load left idle.
  EXPECT_TRUE(amb.Resume(0));
  EXPECT_TRUE(amb.IsPlaying());
  EXPECT_EQ(amb.Load(block, 131), nullptr);
}

TEST_F(CueFixture, AmbientBlockWithUnterminatedNamesKeeps63Characters) {
  uint8_t block[CAmbientPlayer::kSaveSize];
  // No name field contains a terminator, so the reader must end each one itself at its 64th byte.
  // The flag is zeroed so that Load does not try to play the result.
  std::memset(block, 'Q', sizeof block);
  std::memset(block + 128, 0, 4);
  CAmbientPlayer& amb = GetAmbientPlayer();
  ASSERT_NE(amb.Load(block, sizeof block), nullptr);
  EXPECT_EQ(std::strlen(amb.GetPath()), 63u);
  EXPECT_EQ(std::strlen(amb.GetName()), 63u);
  EXPECT_FALSE(amb.Resume(0));  // no such archive item
}

TEST_F(CueFixture, AmbientSwitchFadesThePreviousLoopAndUnloadsIt) {
  CAmbientPlayer& amb = GetAmbientPlayer();
  amb.Init(100);
  ASSERT_TRUE(amb.Play("AMBIENTS_BIRDSINPARK", "AMBIENTS_BIRDSINPARK", 0));
  EXPECT_TRUE(amb.Play("ambients_birdsinpark", "ambients_birdsinpark", 0));  // the same: resumes
  ASSERT_TRUE(amb.Play("AMBIENTS_RAIN", "AMBIENTS_RAIN", 500));
  // The old loop is remembered as the previous one until its fade is over and it has been
  // unloaded; then the name becomes empty.
  EXPECT_STREQ(amb.GetPreviousName(), "AMBIENTS_BIRDSINPARK");
  EXPECT_EQ(Playing("AMBIENTS_BIRDSINPARK"), 1);
  Frames(600);
  EXPECT_EQ(mgr.FindSound("AMBIENTS_BIRDSINPARK"), nullptr);
  EXPECT_STREQ(amb.GetPreviousName(), "");
  EXPECT_EQ(VolumeOf("AMBIENTS_RAIN"), 100);
  EXPECT_FALSE(amb.Play("AMBIENTS_NONE", "AMBIENTS_NONE", 0));
  // A failed Play leaves no current loop, rather than keeping the one before.
  EXPECT_STREQ(amb.GetName(), "");
}

TEST_F(CueFixture, AmbientPauseAndToggle) {
  CAmbientPlayer& amb = GetAmbientPlayer();
  amb.Init(100);
  EXPECT_FALSE(amb.Pause(0));
  EXPECT_FALSE(amb.Resume(0));
  ASSERT_TRUE(amb.Play("AMBIENTS_RAIN", "AMBIENTS_RAIN", 0));
  amb.TogglePause(250);  // fading out
  Frames(100);
  // The second toggle comes 100 ms into a 250 ms fade-out. It must turn the fade round and cancel
  // the pending pause, or the loop would fall silent later.
  amb.TogglePause(250);  // back before the fade ended
  Frames(400);
  EXPECT_TRUE(amb.IsPlaying());
  EXPECT_EQ(VolumeOf("AMBIENTS_RAIN"), 100);
  EXPECT_TRUE(amb.Pause(0));
  EXPECT_FALSE(amb.IsPlaying());
  EXPECT_STREQ(amb.GetName(), "AMBIENTS_RAIN");
  // A volume set during a pause is kept and applied when the loop resumes.
  amb.SetVolume(40);
  amb.TogglePause(0);
  EXPECT_TRUE(amb.IsPlaying());
  EXPECT_EQ(VolumeOf("AMBIENTS_RAIN"), Pct(40));
  amb.SetVolume(70);
  EXPECT_EQ(VolumeOf("AMBIENTS_RAIN"), Pct(70));
  EXPECT_TRUE(amb.Stop(0));
  // Stop without a fade unloads immediately, with no frame in between, whereas the pause above
  // kept the name for a later resume.
  EXPECT_EQ(mgr.FindSound("AMBIENTS_RAIN"), nullptr);
  EXPECT_FALSE(amb.Stop(0));
}
