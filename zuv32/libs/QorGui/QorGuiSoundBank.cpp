/*
 * Plays interface sounds by slot number, either through DirectSound buffers or, when built without
 * a device, through callbacks. The bank holds its own reference to the device, the set buffers and
 * the duplicates it makes, and releases them in the destructor. Play uses the stored buffer when
 * it is idle and goes to PlayDuplicate when it is already sounding.
 */
#include "platform/dsound/dsound.h"
#include "zuv32/libs/QorGui/QorGui.h"

CQorGuiSoundBank::CQorGuiSoundBank(IDirectSound* pDevice) : m_pDevice(pDevice) {
  if (m_pDevice) m_pDevice->AddRef();
}

CQorGuiSoundBank::~CQorGuiSoundBank() {
  for (Channel& c : m_channels)
    if (c.pBuffer) c.pBuffer->Release();
  for (IDirectSoundBuffer*& p : m_sounds)
    if (p) p->Release();
  if (m_pDevice) m_pDevice->Release();
}

bool CQorGuiSoundBank::SetCallback(int nIndex, QorGuiSoundCallback pfn, void* pUser) {
  if (m_pDevice || nIndex < 0 || nIndex >= kSlots) return false;
  m_callbacks[nIndex] = pfn;
  m_users[nIndex] = pUser;
  return true;
}

bool CQorGuiSoundBank::SetSound(int nIndex, IDirectSoundBuffer* pBuffer) {
  if (!m_pDevice || nIndex < 0 || nIndex >= kSlots) return false;
  // Taking the new reference first keeps the buffer alive when the same one is set again.
  if (pBuffer) pBuffer->AddRef();
  if (m_sounds[nIndex]) m_sounds[nIndex]->Release();
  m_sounds[nIndex] = pBuffer;
  return true;
}

bool CQorGuiSoundBank::Play(int nIndex, DWORD dwFlags) {
  if (!m_bEnabled || nIndex < 0 || nIndex >= kSlots) return false;
  if (!m_pDevice) {
    if (!m_callbacks[nIndex]) return false;
    m_callbacks[nIndex](dwFlags | 5, m_users[nIndex]);
    return true;
  }
  IDirectSoundBuffer* sound = m_sounds[nIndex];
  if (!sound) return false;
  DWORD status = 0;
  if (sound->GetStatus(&status) == DS_OK && (status & DSBSTATUS_PLAYING)) return PlayDuplicate(sound, dwFlags);
  sound->Stop();
  sound->SetCurrentPosition(0);
  return sound->Play(0, 0, dwFlags) == DS_OK;
}

bool CQorGuiSoundBank::PlayDuplicate(IDirectSoundBuffer* pSound, DWORD dwFlags) {
  Channel* oldest = &m_channels[0];
  // The channel with the lowest stamp was used longest ago, and its duplicate is released even if
  // it is still playing.
  for (Channel& c : m_channels)
    if (c.nStamp < oldest->nStamp) oldest = &c;
  if (oldest->pBuffer) {
    oldest->pBuffer->Release();
    oldest->pBuffer = nullptr;
  }
  oldest->nStamp = ++m_nStamp;
  if (m_pDevice->DuplicateSoundBuffer(pSound, &oldest->pBuffer) != DS_OK || !oldest->pBuffer) {
    oldest->pBuffer = nullptr;
    return false;
  }
  return oldest->pBuffer->Play(0, 0, dwFlags) == DS_OK;
}
