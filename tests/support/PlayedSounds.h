// A headless sound device and manager holding a short tone under each name
// given, installed as the cues' sound manager for the test's life: what the
// game plays by name really starts there, and each sound counts its starts.
#pragma once

#include <initializer_list>
#include <string>

#include "shell/cues/SoundCues.h"
#include "tests/support/SoundHost.h"
#include "tests/support/WavFile.h"
#include "zuv32/libs/DSndMgr/DSndMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"

class CPlayedSounds {
 public:
  explicit CPlayedSounds(std::initializer_list<const char*> names) {
    m_bReady = StartTestSounds(m_Device, m_Mgr, m_Host);
    const std::string wav = SineWav(0.05, 500);
    int serial = 0;
    for (const char* name : names) {
      auto* item = new CSoundItem(&m_Mgr, serial++);
      if (m_bReady && item->LoadWave(wav.data(), static_cast<DWORD>(wav.size())))
        m_Mgr.StoreSound(item, name);
      else
        delete item;
    }
    m_pPrevious = GetCueSoundMgr();
    SetCueSoundMgr(&m_Mgr);
  }
  ~CPlayedSounds() {
    SetCueSoundMgr(m_pPrevious);
    m_Mgr.Clear();
  }
  CPlayedSounds(const CPlayedSounds&) = delete;
  CPlayedSounds& operator=(const CPlayedSounds&) = delete;

  bool IsReady() const { return m_bReady && m_Mgr.GetSoundCount() > 0; }
  // The times the named sound really started; -1 for a name not loaded.
  int Starts(const char* sName) const {
    const CSoundItem* item = m_Mgr.FindSound(sName);
    return item ? item->GetStartCount() : -1;
  }

 private:
  CSoundDevice m_Device;
  CSoundMgr m_Mgr;
  TestSoundHost m_Host;
  CSoundMgr* m_pPrevious = nullptr;
  bool m_bReady = false;
};
