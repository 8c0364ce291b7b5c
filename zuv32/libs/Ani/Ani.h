// Animations: short frame programs (ANI items) that drive a sprite's image
// frame, position and sounds, and the player every sprite embeds.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zuv32/libs/EngineBase/EngineObject.h"
#include "zuv32/libs/Sprites/FrameLink.h"

class CSoundMgr;
class CSoundItem;
class CRezItem;
class CRezDir;
class CSprite;
class CQorStream;

constexpr uint32_t kRezTypeAni = 0x00414E49;  // "ANI"

// Frame flags.
constexpr DWORD ANI_FRAME_COUNT_UPDATES = 0x01;
constexpr DWORD ANI_FRAME_HAS_SOUNDS = 0x02;
constexpr DWORD ANI_FRAME_SOUND_PANNED = 0x04;
constexpr DWORD ANI_FRAME_SOUND_IF_DRAWN = 0x08;
// Sprite object flag: its sounds play only while it is drawn.
constexpr DWORD OBJ_FLAG_SOUND_IF_DRAWN = 0x2000000;
// Engine option: the player reports each event value once.
constexpr DWORD ENGINE_FLAG_ANI_EVENTS = 0x40;
// A game frame counted as milliseconds in an animation's total.
constexpr int kAniFrameMs = 22;
constexpr size_t kAniHeaderSize = 32;
constexpr size_t kAniFrameSize = 20;

class CAniFrame {
 public:
  // Reads one record (and its sound list) from pData; the bytes used, or 0
  // when the record or its list does not fit in nSize.
  size_t Read(CSoundMgr* pSounds, const uint8_t* pData, size_t nSize);
  // Each name of the list looked up in the sound manager (null when unknown).
  void ResolveSounds(CSoundMgr* pSounds, const std::string& sList);
  // The frame's share of the animation's total (ms).
  int TotalMs() const;

  int32_t m_nFlags = 0;
  int32_t m_nImageAction = 0;
  int32_t m_nLoopCode = 0;
  int32_t m_nMoveKind = 0;
  int32_t m_nValue = 0;
  int32_t m_nDuration = 0;
  int32_t m_nEvent = 0;
  int32_t m_nDx = 0;
  int32_t m_nDy = 0;
  int32_t m_nUnused = 0;
  std::vector<std::string> m_soundNames;
  std::vector<CSoundItem*> m_sounds;
};

class CAni {
 public:
  bool LoadFromItem(CSoundMgr* pSounds, CRezItem* pItem, DWORD nFlags);
  bool Parse(CSoundMgr* pSounds, const uint8_t* pData, size_t nSize, DWORD nFlags);
  void Clear();

  DWORD m_nFlags = 0;
  std::vector<CAniFrame> m_frames;
  std::string m_sImageSet;
  int m_nTotalMs = 0;
  float m_fSpeed = 1.0f;
  std::string m_sName;  // the name it is stored under
};

class CAniMgr : public CEngineObject {
 public:
  CAniMgr() = default;
  ~CAniMgr() override { CAniMgr::Term(); }
  void Term() override { m_anis.clear(); }

  void SetSoundMgr(CSoundMgr* pSounds) { m_pSounds = pSounds; }
  int AddAnisFromDir(CRezDir* pDir, const char* sPrefix, const char* sSeparator);
  CAni* CreateAni(const char* sName, CRezItem* pItem);
  // Stores (replacing an earlier animation of that name).
  CAni* AddAni(const char* sName, std::unique_ptr<CAni> pAni);
  int RemoveAnisByPrefix(const char* sPrefix, const char* sSeparator);
  CAni* FindAni(const std::string& sName) const;
  size_t GetAniCount() const { return m_anis.size(); }

 private:
  std::map<std::string, std::unique_ptr<CAni>> m_anis;
  CSoundMgr* m_pSounds = nullptr;
};

class CAniPlayer : public CEngineObject, public CSpriteAniPlayer {
 public:
  explicit CAniPlayer(CAniMgr* pMgr = nullptr) : m_pMgr(pMgr) {}

  void BindSprite(CSprite* pSprite);
  void Start(CAni* pAni);
  void Restart(bool bResetTime);
  void Term() override;
  // Runs the animation by the elapsed time; the event value, -1 without one.
  int Update(DWORD nElapsedMs);

  // CSpriteAniPlayer: starts the named animation (and steps once with bStepNow).
  bool Bind(const std::string& sAniName, bool bStepNow) override;
  bool HandleMessage(CQorStream* pStream, int nMessage, intptr_t a, intptr_t b) override;

  CAni* GetAni() const { return m_pAni; }
  int GetFrameIndex() const { return m_nFrameIndex; }
  int GetTimeLeft() const { return m_nTimeLeft; }
  bool IsStopped() const { return m_bStopped; }
  bool IsCountingUpdates() const { return m_bCountUpdates; }
  void SetEventMode(bool b) { m_bEventMode = b; }
  float GetSpeed() const { return m_fSpeed; }
  void SetSpeed(float f) { m_fSpeed = f; }
  // The player's own sound-picking generator.
  void SeedSounds(uint32_t nSeed) {
    m_nRand = nSeed;
    m_bSeeded = true;
  }

 private:
  int Answer(int32_t& nField);
  int AnswerStopped(int nValue);
  void GoTo(int nFrame);
  void ApplyImage(const CAniFrame& f);
  void ApplyMove(const CAniFrame& f);
  void PlaySound(const CAniFrame& f);
  bool SpriteFrameIs(int nIndex) const;
  int NextRand();

  CAniMgr* m_pMgr;
  CSprite* m_pSprite = nullptr;
  CAni* m_pAni = nullptr;
  const CAniFrame* m_pFrame = nullptr;
  int m_nFrameIndex = 0;
  int m_nTimeLeft = 0;
  bool m_bCountUpdates = false;
  bool m_bStopped = true;
  bool m_bEventMode = false;
  int32_t m_nPendingEvent = 0;
  int32_t m_nShownEvent = 0;
  float m_fSpeed = 1.0f;
  uint32_t m_nRand = 0;
  bool m_bSeeded = false;
};
