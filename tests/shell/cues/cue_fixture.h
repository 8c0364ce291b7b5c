// A headless sound device and manager over a small archive of sine tones:
// GAME/SOUNDS effects, MUSIC tracks and AMBIENTS loops, with a settable
// frame clock.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/timeapi.h"
#include "shell/cues/SoundCues.h"
#include "tests/support/Guards.h"
#include "tests/support/RezBuilder.h"
#include "tests/support/SoundHost.h"
#include "tests/support/WavFile.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"

// The cues' sound manager and archive, installed while it lives.
struct CueSoundsGuard {
  CueSoundsGuard(CSoundMgr* pMgr, CRezMgr* pRez)
      : mgrGuard(GetCueSoundMgr, SetCueSoundMgr, pMgr), rezGuard(GetCueRezMgr, SetCueRezMgr, pRez) {}
  HostGuard<CSoundMgr> mgrGuard;
  HostGuard<CRezMgr> rezGuard;
};

// Stops the music and the ambient loop and lets go of the sound manager.
inline void ReleaseCueSounds(CSoundMgr& mgr, std::optional<CueSoundsGuard>& cues) {
  GetAmbientPlayer().Term();
  StopMusic(0);
  GetSoundUnloadList().Clear();
  cues.reset();
  mgr.Clear();
}

using CueHost = TestSoundHost;

class CueFixture : public ::testing::Test {
 protected:
  // Tracks 1 and 2 are whole numbers of cycles a second, so their loops join cleanly.
  static constexpr double kTrack1Hz = 400, kTrack2Hz = 600;

  void SetUp() override {
    qwin::UseVirtualClock(true);
    qwin::SetVirtualClock(1000);
    RezBuilder::Dir root;
    RezBuilder::Dir game{"GAME", {}, {}};
    RezBuilder::Dir sounds{"SOUNDS", {}, {}};
    for (const char* n : {"BADCLICK", "BUBBLEAPPEAR", "MONEYADD", "GOALS", "CLICK1", "CLICK2"})
      sounds.items.emplace_back(n, kRezTypeWav, SineWav(0.2, 500));
    RezBuilder::Dir a{"A", {}, {}}, shortDir{"SHORT", {}, {}};
    shortDir.items.emplace_back("SOUND", kRezTypeWav, SineWav(0.3, 500));
    a.dirs.push_back(shortDir);
    sounds.dirs.push_back(a);
    game.dirs.push_back(sounds);
    RezBuilder::Dir music{"MUSIC", {}, {}};
    music.items.emplace_back("TITLE", kRezTypeWav, SineWav(1.0, 300));
    music.items.emplace_back("GLOBE", kRezTypeWav, SineWav(1.0, 500));
    music.items.emplace_back("PLAY1", kRezTypeWav, SineWav(1.0, kTrack1Hz));
    music.items.emplace_back("PLAY2", kRezTypeWav, SineWav(1.0, kTrack2Hz));
    RezBuilder::Dir ambients{"AMBIENTS", {}, {}};
    ambients.items.emplace_back("BIRDSINPARK", kRezTypeWav, SineWav(1.0, 700));
    ambients.items.emplace_back("RAIN", kRezTypeWav, SineWav(1.0, 800));
    root.dirs = {game, music, ambients};
    archive = RezBuilder().Build(root);
    ASSERT_TRUE(rez.OpenMemory(archive.data(), archive.size()));
    ASSERT_TRUE(StartTestSounds(device, mgr, host));
    ASSERT_EQ(mgr.AddSoundsFromDir(rez.GetDir("GAME_SOUNDS"), "GAME", "_"), 7);
    // Archive names are short; this one is stored under its long name.
    ASSERT_NE(mgr.AddSound("GAME_GOALSCOMPLETED", rez.GetItem("GAME_SOUNDS_GOALS", kRezTypeWav)), nullptr);
    cues.emplace(&mgr, &rez);
    SetMusicVolume(100);
    g_bSoundOn = true;
  }
  void TearDown() override {
    ReleaseCueSounds(mgr, cues);
    qwin::UseVirtualClock(false);
    g_bSoundOn = true;
    g_nSoundVolume = 100;
  }
  // One game frame of nMs: the unload list first, the sound effects last.
  void Frame(DWORD nMs = 10) {
    qwin::AdvanceVirtualClock(nMs);
    host.now += nMs;
    GetSoundUnloadList().Update();
    GetAmbientPlayer().Update();
    device.UpdateEffects();
  }
  void Frames(DWORD nTotalMs) {
    for (DWORD t = 0; t < nTotalMs; t += 10) Frame(10);
  }
  static int PlayingVoices(CSoundItem* pItem) {
    int n = 0;
    if (pItem && pItem->GetSound())
      for (CDSndVoice* v : pItem->GetSound()->GetVoices()) n += v->IsPlaying() ? 1 : 0;
    return n;
  }
  int Playing(const char* sName) const { return PlayingVoices(mgr.FindSound(sName)); }
  // A volume in percent as a buffer reads it back (through decibels).
  static int Pct(int nPercent) { return DbToPercent(CDSndMgr::VolumeTable(nPercent)); }
  int VolumeOf(const char* sName) const {
    CSoundItem* item = mgr.FindSound(sName);
    return item && item->GetSound() ? item->GetSound()->GetVolume() : -1;
  }

  std::string archive;
  CRezMgr rez;
  CSoundDevice device;
  CueHost host;
  CSoundMgr mgr;
  std::optional<CueSoundsGuard> cues;
};
