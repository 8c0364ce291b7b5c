// Sound effects started by name and by cue, the music tracks (one at a
// time, faded in and out), the ambient loop player, and the list of faded
// sounds that are unloaded once silent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/wintypes.h"

class CSoundMgr;
class CSoundItem;
class CRezMgr;

// Where the sounds live: the engine's sound manager and the archives the
// music and ambient loops load from. Set at start-up.
void SetCueSoundMgr(CSoundMgr* pMgr);
CSoundMgr* GetCueSoundMgr();
void SetCueRezMgr(CRezMgr* pRez);
CRezMgr* GetCueRezMgr();

// Group of the music and ambient sounds.
constexpr DWORD kMusicSoundGroup = 2;

// ---- Volumes ----

// Effects volume: the framework's global sound volume (0..100).
int GetEffectsVolume();
void SetMusicVolume(int nPercent);
int GetMusicVolume();
// 0 when the volume is 0, else percent 1..100 mapped onto 1..volume.
int ScaleByEffectsVolume(int nPercent);
int ScaleByMusicVolume(int nPercent);

// ---- Effects ----

// Plays a free copy of the named sound at the effects volume, centred,
// unless sound is off or the sound started less than its minimum replay
// interval ago. The sound, or null when there is none.
CSoundItem* PlayNamedSound(const char* sName);
// base + n ("%s%i").
CSoundItem* PlayNamedSoundNumbered(const char* sBase, int n);
// base + a random number from 1 to n.
CSoundItem* PlayNamedSoundRandom(const char* sBase, int n);
// Pan -100 (left) .. 100 (right).
CSoundItem* PlayNamedSoundPanned(const char* sName, int nPan);

CSoundItem* PlaySoundBadClick();
CSoundItem* PlaySoundDialogPopup();
CSoundItem* PlaySoundGameplayTip();
CSoundItem* PlaySoundGameplayTipNext();
CSoundItem* PlaySoundPopupTip();
CSoundItem* PlaySoundCheat();
CSoundItem* PlaySoundBonusSignUp();
CSoundItem* PlaySoundBonusSignDown();
CSoundItem* PlaySoundLevelEndSlideInStop();
CSoundItem* PlaySoundLevelEndSignFadeOut();
CSoundItem* PlaySoundLevelEndSignDismiss(bool bWithStars);
CSoundItem* PlaySoundLevelEndBonusSignZoomIn();
CSoundItem* PlaySoundLevelEndBonusSignAward();
CSoundItem* PlaySoundGameOverSlideIn();
CSoundItem* PlaySoundGameOverSlideInStop();
CSoundItem* PlaySoundGameOverSlideOut();
CSoundItem* PlaySoundGameOverFadeOut();
CSoundItem* PlaySoundPopupTipSignSlideIn();
CSoundItem* PlaySoundPopupTipSignSlideStop();
CSoundItem* PlaySoundPopupTipSignFadeOut();
CSoundItem* PlaySoundWorkingDialog();
CSoundItem* PlaySoundLevelPass();
CSoundItem* PlaySoundLevelFail();
CSoundItem* PlaySoundBubbleAppear();
CSoundItem* PlaySoundBubbleLeave();
CSoundItem* PlaySoundBubbleDismiss();
CSoundItem* PlaySoundPersonAppear();
CSoundItem* PlaySoundPersonLeave();
CSoundItem* PlaySoundBadBarButtonClick();
CSoundItem* PlaySoundSignFallStart();
CSoundItem* PlaySoundSignFall();
CSoundItem* PlaySoundSignDock();
CSoundItem* PlaySoundSignConfettiAppear();
CSoundItem* PlaySoundGlobeButtonAppear();
CSoundItem* PlaySoundGlobeCityNameAppear();
CSoundItem* PlaySoundGlobeGiftAppear();
CSoundItem* PlaySoundGlobeAwardAppear();
CSoundItem* PlaySoundTitleHouseStart();
CSoundItem* PlaySoundTitleHouseRise();
CSoundItem* PlaySoundTitleHouseStop();
CSoundItem* PlaySoundJobDriveStart();
CSoundItem* PlaySoundJobWorkerArrive();
CSoundItem* PlaySoundMoneyAdd();
CSoundItem* PlaySoundTitleJobWorkerArrive();
// Once, or (bLooped) looping at the effects volume unless already playing.
CSoundItem* PlaySoundGoalsCompleted(bool bLooped);

// ---- Music ----

// Track numbers: 0 title, 99 globe, n play track n.
constexpr int kMusicTrackTitle = 0;
constexpr int kMusicTrackGlobe = 99;
// "MUSIC_TITLE", "MUSIC_GLOBE" or "MUSIC_PLAY%i".
std::string GetMusicTrackName(int nTrack);

// Stops the playing track (fading over nFadeMs) and starts the track,
// fading it in to the music volume.
void PlayMusic(int nTrack, DWORD nFadeMs);
// Fades the playing track out, stops it and lists it for unloading.
void StopMusic(DWORD nFadeMs);
void FadeMusicToVolume(int nPercent, DWORD nFadeMs);
// The current track (kept in the settings and saved games).
int GetMusicTrack();
void SetMusicTrack(int nTrack);
// The track last started; -1 before any.
int GetPlayingMusicTrack();
// The current track becomes 1 or 2 at random.
void PickRandomMusicTrack();

// ---- Faded sounds waiting to be unloaded ----

class CSoundUnloadList {
 public:
  static constexpr int kMaxNames = 20;
  static constexpr size_t kNameSize = 100;  // 99 characters kept

  void Clear();
  // False for an empty name, a full list or a sound the manager does not know.
  bool Add(const char* sName);
  // Names compare without case.
  bool Contains(const char* sName) const;
  // Takes the name off the list (a sound that starts again).
  bool Remove(const char* sName);
  // Removes and deletes the sound when it exists and is silent.
  static bool UnloadIfStopped(const char* sName);
  // Every frame: releases the listed sounds that have gone silent.
  void Update();
  int GetCount() const { return m_nCount; }

 private:
  int m_nCount = 0;
  char m_asNames[kMaxNames][kNameSize] = {};
};

CSoundUnloadList& GetSoundUnloadList();

// ---- Ambient loops ----

class CAmbientPlayer {
 public:
  static constexpr size_t kNameSize = 64;  // 63 characters kept
  static constexpr size_t kSaveSize = 132;

  // Term, then the volume (the music volume).
  void Init(int nVolume);
  // Stops at once and forgets every sound.
  void Term();
  void Reset();

  // Starts the loop of that archive path and name (the same name resumes).
  bool Play(const char* sPath, const char* sName, DWORD nFadeMs);
  bool Resume(DWORD nFadeMs);
  bool Stop(DWORD nFadeMs);
  // Stops (fading) but keeps the name, so Resume starts it again.
  bool Pause(DWORD nFadeMs);
  void TogglePause(DWORD nFadeMs);
  bool IsPlaying() const;
  void SetVolume(int nVolume);
  int GetVolume() const { return m_nVolume; }
  // Every frame: unloads the previous loop once it is silent.
  void Update();
  CSoundItem* FindSound() const;

  // The save block: path (64 bytes), name (64), playing (32-bit), little-endian.
  // Each returns the position after the block, or null when it does not fit.
  uint8_t* Save(uint8_t* pBlock, size_t nSize) const;
  const uint8_t* Load(const uint8_t* pBlock, size_t nSize);

  // The named sound, else the archive item of the path (WAV, else OGG)
  // added under the name in the music group.
  static CSoundItem* LoadSound(const char* sPath, const char* sName);
  // Stops, removes and deletes; false for an unknown name.
  static bool UnloadSound(const char* sName);
  static bool UnloadIfStopped(const char* sName);

  const char* GetPath() const { return m_sPath; }
  const char* GetName() const { return m_sName; }
  const char* GetPreviousName() const { return m_sPrevious; }

 private:
  bool Start(CSoundItem* pItem, DWORD nFadeMs);
  void Forget();

  char m_sPath[kNameSize] = {};
  char m_sName[kNameSize] = {};
  int m_nVolume = 100;
  char m_sPrevious[kNameSize] = {};
  // The minimum replay interval counts from here.
  DWORD m_nLastStart = 0;
  bool m_bStarted = false;
  // A pause is fading the loop out.
  bool m_bPausing = false;
};

CAmbientPlayer& GetAmbientPlayer();
