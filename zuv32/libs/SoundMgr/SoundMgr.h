// The engine's store of named sounds: archive folders loaded under a prefix,
// removed by prefix, played by name, stopped and turned down by group.
#pragma once

#include <map>
#include <string>

#include "zuv32/libs/DSndMgr/DSndMgr.h"
#include "zuv32/libs/EngineBase/EngineObject.h"

class CRezItem;
class CRezDir;

// Framework switches: nothing plays while sound is off; the volume (percent)
// every named sound starts at.
extern bool g_bSoundOn;
extern int g_nSoundVolume;

// Buffer flags of every sound the manager loads.
constexpr DWORD kSoundBufferFlags = DSBCAPS_STATIC | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                                    DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;
// Archive item types ("WAV", "OGG" packed as archives carry them).
constexpr uint32_t kRezTypeWav = 0x00574156;
constexpr uint32_t kRezTypeOgg = 0x004F4747;

// What the sound manager needs from the engine that owns it.
class CSoundHost {
 public:
  virtual ~CSoundHost() = default;
  virtual CSoundDevice* GetSoundDevice() = 0;
  // Milliseconds of the frame clock.
  virtual DWORD GetFrameTime();
  virtual int GetDisplayWidth() { return 1024; }
  // Horizontal position of the tile world's view; false without a world view.
  virtual bool GetViewCentreX(int* pX) {
    (void)pX;
    return false;
  }
  // Called for every sound loaded from a folder (the loading screen's progress).
  virtual void OnSoundLoaded() {}
};

// Turns an archive item into an 18-byte format and PCM samples.
class CSoundDecoder {
 public:
  explicit CSoundDecoder(uint32_t nRezType) : m_nRezType(nRezType) {}
  virtual ~CSoundDecoder() = default;
  uint32_t GetRezType() const { return m_nRezType; }
  // On true *ppFormat and *ppPcm are std::malloc allocations the caller frees.
  virtual bool Decode(const void* pData, DWORD nSize, WAVEFORMATEX** ppFormat, BYTE** ppPcm, DWORD* pPcmSize) = 0;
  // True when a look at the item without decoding it shows that Decode takes
  // it; false also for a decoder that cannot tell.
  virtual bool Probe(const void* pData, DWORD nSize) {
    (void)pData;
    (void)nSize;
    return false;
  }

 protected:
  uint32_t m_nRezType;
};

// The game's decoder for ".OGG" items; 8-bit output when memory is short.
class COggVorbisDecoder : public CSoundDecoder {
 public:
  explicit COggVorbisDecoder(bool b8Bit = false) : CSoundDecoder(kRezTypeOgg), m_b8Bit(b8Bit) {}
  void Set8Bit(bool b8Bit) { m_b8Bit = b8Bit; }
  bool Decode(const void* pData, DWORD nSize, WAVEFORMATEX** ppFormat, BYTE** ppPcm, DWORD* pPcmSize) override;
  bool Probe(const void* pData, DWORD nSize) override;

 private:
  bool m_b8Bit;
};

class CSoundMgr;

// A named sound: one loaded DirectSound sound that plays free copies of itself.
class CSoundItem : public CEngineObject {
 public:
  CSoundItem(CSoundMgr* pMgr, int nSerial);
  ~CSoundItem() override;
  bool IsValid() const override { return m_pSound != nullptr || m_pPending != nullptr; }
  void Term() override;

  bool LoadWave(const void* pData, DWORD nSize);
  bool LoadDecoded(const void* pData, DWORD nSize, CSoundDecoder* pDecoder);
  bool LoadFromRezItem(CRezItem* pItem);
  bool LoadFromRezItemDecoded(CRezItem* pItem, CSoundDecoder* pDecoder);
  // The item is decoded when the sound is first needed (GetSound, a play).
  void DeferDecoded(CRezItem* pItem, CSoundDecoder* pDecoder);

  // Plays at the global volume unless sound is off or the item started less
  // than its minimum interval ago (frame clock).
  bool PlayLimited();
  // Plays panned by the position x against a centre; values of 0 or less take
  // the defaults (centre: the world view's, else half the display width;
  // limit: four display widths; range: a third of the display width).
  bool PlayPanned(int x, int nCentre = 0, int nLimit = 0, int nRange = 0);

  // The sound, decoded now if its decoding was deferred; null when that failed.
  CDSndSound* GetSound();
  // The sound only when it is decoded already.
  CDSndSound* GetLoadedSound() const { return m_pSound; }
  int GetSerial() const { return m_nSerial; }
  // How many times a play really started a voice.
  int GetStartCount() const { return m_nStarts; }
  DWORD GetMinInterval() const { return m_nMinInterval; }
  void SetMinInterval(DWORD nMs) { m_nMinInterval = nMs; }
  DWORD GetGroups() const { return m_nGroups; }
  void SetGroups(DWORD nGroups) { m_nGroups = nGroups; }

 private:
  CSoundDevice* Device() const;
  bool CountStart(bool bStarted) {
    if (bStarted) ++m_nStarts;
    return bStarted;
  }

  int m_nSerial;
  CSoundMgr* m_pMgr;
  CDSndSound* m_pSound = nullptr;
  CRezItem* m_pPending = nullptr;  // deferred decoding: the item and its decoder
  CSoundDecoder* m_pPendingDecoder = nullptr;
  DWORD m_nLastStart = 0;
  bool m_bStarted = false;
  DWORD m_nMinInterval = 0;
  DWORD m_nGroups = 0;
  int m_nStarts = 0;
};

class CSoundMgr : public CEngineObject {
 public:
  static constexpr int kMaxDecoders = 10;

  CSoundMgr() = default;
  ~CSoundMgr() override;
  bool IsValid() const override { return m_pDevice != nullptr || m_bDisabled; }
  bool Init() override { return true; }
  void Term() override { Clear(); }

  void SetHost(CSoundHost* pHost) { m_pHost = pHost; }
  CSoundHost* GetHost() const { return m_pHost; }
  // Binds the host's device; without a usable one false, unless bForce, which
  // leaves the manager disabled (silent) and answers true.
  bool SetDevice(bool bForce);
  CSoundDevice* GetDevice() const { return m_pDevice; }
  bool IsDisabled() const { return m_bDisabled; }
  // Deletes every item, has the device release its sounds and terminate, and
  // forgets it.
  void Clear();
  void DeleteAllSounds();

  int RemoveSoundsByPrefix(const char* sPrefix, const char* sSeparator);
  CSoundItem* CreateSoundFromWave(const char* sName, CRezItem* pItem);
  CSoundItem* CreateSoundWithDecoder(const char* sName, CRezItem* pItem, CSoundDecoder* pDecoder);
  CSoundItem* AddSound(const char* sName, CRezItem* pItem);
  // A stored item replaces (and deletes) an earlier one of that name.
  void StoreSound(CSoundItem* pItem, const char* sName);
  int AddSoundsFromDir(CRezDir* pDir, const char* sPrefix, const char* sSeparator);

  CSoundItem* FindSound(const char* sName) const;
  // Iteration in name order.
  CSoundItem* GetFirstSound() const;
  CSoundItem* GetNextSound(const CSoundItem* pItem) const;
  std::string GetSoundName(const CSoundItem* pItem) const;
  size_t GetSoundCount() const { return m_sounds.size(); }

  bool SetPrimaryFormat(bool bStereo, bool bPlay);
  bool ApplyPrimaryFormat(CSoundItem* pItem, bool bStereo, bool bPlay);
  bool StopSoundsNotInGroups(DWORD nMask);
  bool SetGroupVolume(DWORD nMask, int nPercent);

  bool RegisterDecoder(CSoundDecoder* pDecoder);
  bool PlayByName(const char* sName);

  // prefix + separator + name, or the name alone when the prefix is empty.
  static std::string JoinName(const char* sPrefix, const char* sSeparator, const char* sName);

  DWORD GetMinReplayInterval() const { return m_nMinReplayInterval; }
  void SetMinReplayInterval(DWORD nMs) { m_nMinReplayInterval = nMs; }
  // Sounds a decoder can vouch for by a look at their headers are decoded
  // when first needed instead of when they are added.
  void SetDeferDecoding(bool bDefer) { m_bDeferDecoding = bDefer; }

 private:
  CSoundItem* NewItem(const char* sName, CRezItem* pItem, CSoundDecoder* pDecoder);

  std::map<std::string, CSoundItem*> m_sounds;
  CSoundDevice* m_pDevice = nullptr;
  bool m_bDisabled = false;
  DWORD m_nMinReplayInterval = 0;
  bool m_bDeferDecoding = false;
  CSoundDecoder* m_apDecoders[kMaxDecoders] = {};
  CSoundHost* m_pHost = nullptr;
};
