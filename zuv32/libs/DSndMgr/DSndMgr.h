// The DirectSound manager: loaded sounds with their duplicate voices, volume
// and pan in percent, frequency in hertz or percent, and volume fades.
// Window thread only.
#pragma once

#include <list>
#include <vector>

#include "platform/dsound/dsound.h"

class CQorLogSink;
class CDSndMgr;
class CDSndSound;

// Reporter switches (all off in the game: a failure then only answers false).
extern bool g_bDSndReportBeep;
extern bool g_bDSndReportDebugLine;
extern bool g_bDSndReportMessageBox;
// Shows the reporter's message box; null writes it to the debugger channel.
extern void (*g_pfnDSndMessageBox)(const char* sText, const char* sCaption);

// Reports a DirectSound failure with its source file and line (either may be
// null / 0). Answers nothing; callers return false themselves.
void ReportDirectSoundError(const char* sFile, int nLine, HRESULT hr);
// The reporter's name and message for a result code.
void GetDirectSoundErrorText(HRESULT hr, const char** psName, const char** psMessage);

// Percent (0..100) of an attenuation in hundredths of a decibel; negative for
// a positive value.
int DbToPercent(LONG nDb);

// Base of every buffer the layer hands out: speaks percent for volume and pan.
class CDSndBuffer {
 public:
  CDSndBuffer(CDSndMgr* pMgr, IDirectSoundBuffer* pBuffer);
  virtual ~CDSndBuffer();

  bool Stop();
  bool IsPlaying();
  bool SetLoop(bool bLoop);
  bool StartPlayback();

  bool SetVolumeDb(LONG nDb);
  bool SetVolume(int nPercent);
  // DSBVOLUME_MIN when the volume cannot be read.
  LONG GetVolumeDb();
  int GetVolume();

  bool SetPanDb(LONG nDb);
  bool SetPan(int nPercent);

  bool SetFrequency(DWORD nHz);
  bool ChangeFrequency(int nPercent);

  bool FadeTo(int nPercent, DWORD nMs, bool bStopAtEnd);
  bool Play(int nVolume, int nPan, int nFrequencyChange, bool bLoop);
  // Copies the samples into the whole buffer; with b16To8 the data are 16-bit
  // samples reduced to 8 bits on the way (nSize counts the 8-bit bytes).
  bool WritePcm(const void* pData, DWORD nSize, bool b16To8);

  IDirectSoundBuffer* GetBuffer() const { return m_pBuffer; }
  CDSndMgr* GetMgr() const { return m_pMgr; }
  bool GetLoop() const { return (m_nFlags & 1) != 0; }
  DWORD GetBaseFrequency() const { return m_nBaseFrequency; }
  DWORD GetFrequency() const { return m_nFrequency; }
  DWORD GetDurationMs() const { return m_nDurationMs; }
  DWORD GetSize() const { return m_nSize; }
  DWORD GetCapsFlags() const { return m_nCapsFlags; }
  DWORD GetBytesPerSecond() const { return m_nBytesPerSecond; }

 protected:
  friend class CDSndMgr;
  friend class CDSndSound;
  bool Ready() const;
  void SetWaveFormat(const WAVEFORMATEX& format, DWORD nSize);

  IDirectSoundBuffer* m_pBuffer = nullptr;
  CDSndMgr* m_pMgr = nullptr;
  DWORD m_nFlags = 0;
  DWORD m_nBaseFrequency = 0;
  LONG m_nPan = 0;
  LONG m_nVolume = 0;
  DWORD m_nFrequency = 0;
  DWORD m_nDurationMs = 0;
  DWORD m_nSize = 0;
  DWORD m_nCapsFlags = 0;
  DWORD m_nBaseBytesPerSecond = 0;
  DWORD m_nBytesPerSecond = 0;
};

// One playable copy of a sound; the sound itself is its own first voice.
class CDSndVoice : public CDSndBuffer {
 public:
  CDSndVoice(CDSndMgr* pMgr, IDirectSoundBuffer* pBuffer, CDSndSound* pOwner, bool bUsable);
  CDSndSound* GetOwner() const { return m_pOwner; }
  bool IsUsable() const { return m_bUsable; }

 protected:
  CDSndSound* m_pOwner = nullptr;
  bool m_bUsable = true;
};

// A loaded sound: owns its buffer and its duplicates, which share its samples.
class CDSndSound : public CDSndVoice {
 public:
  CDSndSound(CDSndMgr* pMgr, IDirectSoundBuffer* pBuffer);
  ~CDSndSound() override;

  CDSndVoice* CreateDuplicate(bool bUsable);
  // The least recently used voice that is usable and idle (a new duplicate
  // when none is), reset to the sound's volume, pan and frequency and moved to
  // the end of the list.
  CDSndVoice* GetFreeDuplicate();
  bool PlayFree(int nVolume, int nPan, int nFrequencyChange, bool bLoop);
  void StopAll();
  void ReleaseDuplicate(CDSndVoice* pVoice);

  // The sound first, then its duplicates, least recently used first.
  const std::list<CDSndVoice*>& GetVoices() const { return m_voices; }

 private:
  std::list<CDSndVoice*> m_voices;
};

// A running sound effect, updated by CDSndMgr::UpdateEffects.
class CDSndEffect {
 public:
  CDSndEffect(WORD nKind, CDSndBuffer* pSound) : m_nKind(nKind), m_pSound(pSound) {}
  virtual ~CDSndEffect() = default;
  // False when the effect has ended (it is then removed and deleted).
  virtual bool Update(DWORD nNow) = 0;
  virtual void Finish() = 0;
  WORD GetKind() const { return m_nKind; }
  CDSndBuffer* GetSound() const { return m_pSound; }

 protected:
  WORD m_nKind;
  CDSndBuffer* m_pSound;
};

#define DSND_EFFECT_FADE 1
#define DSND_EFFECT_ALL 0xFFFF

class CDSndFadeEffect : public CDSndEffect {
 public:
  CDSndFadeEffect(CDSndBuffer* pSound, bool bStopAtEnd, int nTarget, int nStart, DWORD nDurationMs, DWORD nStartTime);
  bool Update(DWORD nNow) override;
  void Finish() override;

 private:
  bool m_bStopAtEnd;
  int m_nTarget;
  int m_nStart;
  DWORD m_nDurationMs;
  DWORD m_nStartTime;
};

class CDSndMgr {
 public:
  CDSndMgr();
  virtual ~CDSndMgr();

  // Volume table: attenuation for each percent 0..100.
  static void BuildVolumeTable();
  static LONG VolumeTable(int nPercent);

  bool Init(HWND hwnd, DWORD nCooperativeLevel, DWORD nBufferFlags);
  virtual void Term();
  bool IsInitialized() const { return m_bInitialized; }

  CDSndSound* CreateSound(const WAVEFORMATEX* pFormat, DWORD nSize, DWORD nFlags);
  // options bit 0: reduce 16-bit samples to 8 bits.
  CDSndSound* LoadWave(const void* pData, DWORD nDataSize, DWORD nFlags, DWORD nOptions);
  CDSndSound* LoadPcm(const WAVEFORMATEX* pFormat, const void* pData, DWORD nSize, DWORD nFlags, DWORD nOptions);
  void ReleaseSound(CDSndSound* pSound);
  void ReleaseAllSounds();

  // Finds "fmt " and then "data" in RIFF WAVE data; every read stays inside
  // the nSize bytes, and a chunk claiming more bytes than exist is refused.
  // pFormat receives the format chunk (at most 18 bytes, the rest zeroed).
  static bool ParseWave(const void* pData, DWORD nSize, WAVEFORMATEX* pFormat, const BYTE** ppSamples,
                        DWORD* pSampleSize);
  // Converts compressed WAVE data to 16-bit PCM of the same channels and rate.
  bool ConvertToPcm(const WAVEFORMATEX* pFormat, const void* pData, DWORD nSize, WAVEFORMATEX* pNewFormat,
                    std::vector<BYTE>* pNewData);

  // nNow 0xFFFFFFFF reads timeGetTime().
  void UpdateEffects(DWORD nNow = 0xFFFFFFFF);
  void AddEffect(CDSndEffect* pEffect);
  void RemoveEffects(CDSndBuffer* pSound, WORD nKind);
  size_t GetEffectCount() const { return m_effects.size(); }

  bool CreatePrimaryBuffer();
  bool SetPrimaryBufferFormat(const WAVEFORMATEX* pFormat);
  bool PlayPrimaryBuffer();
  IDirectSoundBuffer* GetPrimaryBuffer() const { return m_pPrimary; }

  // The description of the first device, kept after the first call.
  const char* GetDeviceName();

  IDirectSound* GetDirectSound() const { return m_pDS; }
  void Set8Bit(bool b8Bit) { m_b8Bit = b8Bit; }
  bool Get8Bit() const { return m_b8Bit; }
  void SetNoFrequencyControl(bool bNo) { m_bNoFrequencyControl = bNo; }
  bool GetNoFrequencyControl() const { return m_bNoFrequencyControl; }
  void SetLogSink(CQorLogSink* pLog) { m_pLog = pLog; }
  const std::list<CDSndSound*>& GetSounds() const { return m_sounds; }

 protected:
  // Called by ReleaseSound before the sound is deleted.
  virtual void OnSoundReleased(CDSndSound*) {}

  std::list<CDSndSound*> m_sounds;
  std::list<CDSndEffect*> m_effects;
  IDirectSound* m_pDS = nullptr;
  bool m_bInitialized = false;
  DWORD m_nLastEffectUpdate = 0;
  IDirectSoundBuffer* m_pPrimary = nullptr;
  DWORD m_nCooperativeLevel = 0;
  DWORD m_nBufferFlags = 0;
  bool m_b8Bit = false;
  char* m_sDeviceName = nullptr;
  bool m_bNoFrequencyControl = false;
  CQorLogSink* m_pLog = nullptr;
};

// The engine's sound device: a manager with a list of sounds that carry a
// player, stopped and released before the manager's own Term.
class CSoundDevice : public CDSndMgr {
 public:
  ~CSoundDevice() override;
  void Term() override;
  void AddPlayerSound(CDSndSound* pSound);
  const std::list<CDSndSound*>& GetPlayerSounds() const { return m_playerSounds; }

 protected:
  void OnSoundReleased(CDSndSound* pSound) override;

 private:
  std::list<CDSndSound*> m_playerSounds;
};
