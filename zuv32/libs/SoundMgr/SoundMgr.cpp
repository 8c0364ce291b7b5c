/*
 * Loads named sounds from archive items, keeps them in a map by name and plays free copies of them
 * through the DirectSound device. CSoundMgr picks plain wave loading or a registered decoder by
 * archive type; CSoundItem holds the loaded sound or, with deferred decoding, the archive item and
 * decoder until first use. SetDevice must bind a device before sounds can be created, and decoders
 * must be registered before a folder is loaded for their types to be picked up. Items reach the
 * device through their manager, so they are deleted while it still holds one.
 */
#include "zuv32/libs/SoundMgr/SoundMgr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/timeapi.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/SoundMgr/OggVorbis.h"
#include "zuv32/libs/Util/Audit.h"

bool g_bSoundOn = true;
int g_nSoundVolume = 100;

DWORD CSoundHost::GetFrameTime() { return timeGetTime(); }

bool COggVorbisDecoder::Decode(const void* pData, DWORD nSize, WAVEFORMATEX** ppFormat, BYTE** ppPcm, DWORD* pPcmSize) {
  // m_b8Bit is read at decode time, so a later Set8Bit also affects sounds whose decoding is still
  // deferred.
  return DecodeOggToPcm(pData, nSize, ppFormat, ppPcm, pPcmSize, -1, m_b8Bit ? OGG_DECODE_8BIT : 0) == OGG_DECODE_OK;
}

bool COggVorbisDecoder::Probe(const void* pData, DWORD nSize) { return ProbeOggToPcm(pData, nSize) == OGG_DECODE_OK; }

// ----------------------------------------------------------------- CSoundItem

CSoundItem::CSoundItem(CSoundMgr* pMgr, int nSerial) : m_nSerial(nSerial), m_pMgr(pMgr) {}

CSoundItem::~CSoundItem() { CSoundItem::Term(); }

// Asked of the manager on each call and not cached, so an item notices at once when the manager
// drops its device.
CSoundDevice* CSoundItem::Device() const { return m_pMgr ? m_pMgr->GetDevice() : nullptr; }

void CSoundItem::Term() {
  if (m_pSound && Device()) Device()->ReleaseSound(m_pSound);
  m_pSound = nullptr;
  m_pPending = nullptr;
  m_pPendingDecoder = nullptr;
}

// Only the two pointers are kept: the archive item and the decoder must stay alive until the first
// GetSound or Term.
void CSoundItem::DeferDecoded(CRezItem* pItem, CSoundDecoder* pDecoder) {
  Term();
  m_pPending = pItem;
  m_pPendingDecoder = pDecoder;
}

CDSndSound* CSoundItem::GetSound() {
  if (!m_pSound && m_pPending) {
    CRezItem* item = m_pPending;
    CSoundDecoder* decoder = m_pPendingDecoder;
    // Cleared before the load so that decoding is tried once; after a failure later calls return
    // null without decoding again.
    m_pPending = nullptr;
    m_pPendingDecoder = nullptr;
    LoadFromRezItemDecoded(item, decoder);
  }
  return m_pSound;
}

bool CSoundItem::LoadWave(const void* pData, DWORD nSize) {
  if (!Device()) return false;
  // Comes after the device check, so a call without a device keeps the old sound, while a failed
  // load loses it.
  Term();
  m_pSound = Device()->LoadWave(pData, nSize, kSoundBufferFlags, 0);
  return m_pSound != nullptr;
}

bool CSoundItem::LoadDecoded(const void* pData, DWORD nSize, CSoundDecoder* pDecoder) {
  if (!Device() || !pDecoder) return false;
  Term();
  WAVEFORMATEX* format = nullptr;
  BYTE* pcm = nullptr;
  DWORD pcmSize = 0;
  // A decoder hands over allocations only when it returns true, so there is nothing to free here.
  if (!pDecoder->Decode(pData, nSize, &format, &pcm, &pcmSize)) return false;
  if (format && pcm) m_pSound = Device()->LoadPcm(format, pcm, pcmSize, kSoundBufferFlags, 0);
  std::free(format);
  std::free(pcm);
  return m_pSound != nullptr;
}

bool CSoundItem::LoadFromRezItem(CRezItem* pItem) {
  if (!pItem) return false;
  const uint8_t* data = pItem->GetData();
  const bool ok = data && LoadWave(data, pItem->GetSize());
  // Runs even when GetData gave null, so every GetData is paired with a FreeData.
  pItem->FreeData();
  return ok;
}

bool CSoundItem::LoadFromRezItemDecoded(CRezItem* pItem, CSoundDecoder* pDecoder) {
  if (!pItem) return false;
  const uint8_t* data = pItem->GetData();
  const bool ok = data && LoadDecoded(data, pItem->GetSize(), pDecoder);
  pItem->FreeData();
  return ok;
}

bool CSoundItem::PlayLimited() {
  if (!g_bSoundOn || !GetSound()) return false;
  CSoundHost* host = m_pMgr ? m_pMgr->GetHost() : nullptr;
  const DWORD now = host ? host->GetFrameTime() : timeGetTime();
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  // With an interval of 100, a start at 1000 blocks 1099 and allows 1100. m_bStarted lets the
  // first play through whatever the clock says.
  if (m_bStarted && now - m_nLastStart < m_nMinInterval) return false;
  m_bStarted = true;
  // Noted before the voice is started, so a play the device refuses uses up the interval too.
  m_nLastStart = now;
  return CountStart(m_pSound->PlayFree(g_nSoundVolume, 0, 0, false));
}

bool CSoundItem::PlayPanned(int x, int nCentre, int nLimit, int nRange) {
  // The minimum interval is neither checked nor restarted by panned plays.
  if (!g_bSoundOn || !GetSound()) return false;
  CSoundHost* host = m_pMgr ? m_pMgr->GetHost() : nullptr;
  const int width = host ? host->GetDisplayWidth() : 1024;
  // The world view's position, wherever it is; without a world (the game
  // loads none) the display's middle.
  if (nCentre <= 0 && !(host && host->GetViewCentreX(&nCentre))) nCentre = width / 2;
  if (nLimit <= 0) nLimit = 4 * width;
  if (nRange <= 0) nRange = width / 3;
  // A display narrower than 3 gives a third of 0, which would divide by zero below.
  if (nRange <= 0) nRange = 1;
  // The smaller of limit and range bounds the offset, so the pan stays within -100..100; a limit
  // below the range keeps it short of the full side.
  const int64_t bound = std::min(nLimit, nRange);
  const int64_t offset = std::clamp<int64_t>(static_cast<int64_t>(x) - nCentre, -bound, bound);
  // With width 1024 the range is 341 and the centre 512: x = 612 gives 100 * 100 / 341 = 29, and x
  // = 2000 is clamped to 341, giving 100. The 64-bit offset keeps extreme positions from
  // overflowing.
  const int pan = static_cast<int>(offset * 100 / nRange);
  return CountStart(m_pSound->PlayFree(g_nSoundVolume, pan, 0, false));
}

// ------------------------------------------------------------------ CSoundMgr

CSoundMgr::~CSoundMgr() { DeleteAllSounds(); }

bool CSoundMgr::SetDevice(bool bForce) {
  CSoundDevice* device = m_pHost ? m_pHost->GetSoundDevice() : nullptr;
  // Reset on every call, even when no device is found.
  g_nSoundVolume = 100;
  if (!device || !device->IsInitialized()) {
    m_pDevice = nullptr;
    if (!bForce) return false;
    m_bDisabled = true;
    return true;
  }
  m_pDevice = device;
  m_bDisabled = false;
  return true;
}

void CSoundMgr::DeleteAllSounds() {
  for (auto& [name, item] : m_sounds) delete item;
  m_sounds.clear();
}

void CSoundMgr::Clear() {
  // Must precede dropping the device, because each item's destructor releases its sound through
  // it. Host, decoders and the disabled state are kept.
  DeleteAllSounds();
  if (m_pDevice) {
    m_pDevice->ReleaseAllSounds();
    m_pDevice->Term();
  }
  m_pDevice = nullptr;
}

// Prefix "GAME" with separator "_" removes "GAME_HIT" but not "GAMEOVER". When both are empty or
// null, every sound matches.
int CSoundMgr::RemoveSoundsByPrefix(const char* sPrefix, const char* sSeparator) {
  const std::string head = std::string(sPrefix ? sPrefix : "") + (sSeparator ? sSeparator : "");
  int count = 0;
  for (auto it = m_sounds.begin(); it != m_sounds.end();) {
    if (it->first.compare(0, head.size(), head) == 0) {
      delete it->second;
      it = m_sounds.erase(it);
      ++count;
    } else {
      ++it;
    }
  }
  return count;
}

CSoundItem* CSoundMgr::NewItem(const char* sName, CRezItem* pItem, CSoundDecoder* pDecoder) {
  if (m_bDisabled || !m_pDevice || !sName || !pItem) return nullptr;
  // The serial is the number of sounds stored at this moment, so it can repeat after removals.
  auto* item = new (std::nothrow) CSoundItem(this, static_cast<int>(m_sounds.size()));
  if (!item) return nullptr;
  item->SetEngine(GetEngine());
  bool ok = false;
  if (pDecoder && m_bDeferDecoding) {
    const uint8_t* data = pItem->GetData();
    // Probing needs the item's data only briefly; the deferred decode fetches it again.
    ok = data && pDecoder->Probe(data, pItem->GetSize());
    pItem->FreeData();
    if (ok) item->DeferDecoded(pItem, pDecoder);
  }
  // A failed probe may just mean the decoder cannot tell, so the item is decoded at once instead
  // of being given up.
  if (!ok) ok = pDecoder ? item->LoadFromRezItemDecoded(pItem, pDecoder) : item->LoadFromRezItem(pItem);
  if (!ok) {
    delete item;
    return nullptr;
  }
  // Reached only after success, so a failed load leaves an earlier sound of the same name in
  // place.
  StoreSound(item, sName);
  return item;
}

CSoundItem* CSoundMgr::CreateSoundFromWave(const char* sName, CRezItem* pItem) {
  return NewItem(sName, pItem, nullptr);
}

CSoundItem* CSoundMgr::CreateSoundWithDecoder(const char* sName, CRezItem* pItem, CSoundDecoder* pDecoder) {
  if (!pDecoder) return nullptr;
  return NewItem(sName, pItem, pDecoder);
}

CSoundItem* CSoundMgr::AddSound(const char* sName, CRezItem* pItem) {
  if (!pItem || m_bDisabled) return nullptr;
  const uint32_t type = pItem->GetType();
  if (type == kRezTypeWav) return CreateSoundFromWave(sName, pItem);
  for (CSoundDecoder* d : m_apDecoders) {
    // Slots fill from the front and are not emptied, so the first null ends the list.
    if (!d) break;
    if (d->GetRezType() == type) return CreateSoundWithDecoder(sName, pItem, d);
  }
  return nullptr;
}

void CSoundMgr::StoreSound(CSoundItem* pItem, const char* sName) {
  if (!pItem || !sName) return;
  CSoundItem*& slot = m_sounds[sName];
  if (slot && slot != pItem) delete slot;  // the replaced item would be unreachable
  slot = pItem;
  // Overwrites the item's own interval; changing the manager's value later does not reach items
  // already stored.
  pItem->SetMinInterval(m_nMinReplayInterval);
}

// sName must not be null. "GAME", "_" and "HIT" give "GAME_HIT"; an empty prefix also drops the
// separator.
std::string CSoundMgr::JoinName(const char* sPrefix, const char* sSeparator, const char* sName) {
  if (!sPrefix || !*sPrefix) return sName;
  return std::string(sPrefix) + (sSeparator ? sSeparator : "") + sName;
}

int CSoundMgr::AddSoundsFromDir(CRezDir* pDir, const char* sPrefix, const char* sSeparator) {
  if (m_bDisabled || !pDir) return 0;
  int count = 0;
  // Subfolders go first, each with its name added to the prefix: "HIT" in "FX" under "GAME"
  // becomes "GAME_FX_HIT". On a name clash the subfolder's sound therefore wins over this
  // folder's.
  for (CRezDir* sub = pDir->GetFirstSubDir(); sub; sub = pDir->GetNextSubDir(sub))
    count += AddSoundsFromDir(sub, JoinName(sPrefix, sSeparator, sub->GetName()).c_str(), sSeparator);
  auto created = [&](CSoundItem* item) {
    if (!item) return;
    ++count;
    if (m_pHost) m_pHost->OnSoundLoaded();
  };
  for (CRezType* type = pDir->GetFirstType(); type; type = pDir->GetNextType(type)) {
    for (CRezItem* item = type->GetFirstItem(); item; item = type->GetNextItem(item)) {
      const std::string name = JoinName(sPrefix, sSeparator, item->GetName());
      // Names already present are skipped, whereas AddSound replaces them.
      if (type->GetType() == kRezTypeWav && !FindSound(name.c_str())) created(CreateSoundFromWave(name.c_str(), item));
      for (CSoundDecoder* d : m_apDecoders) {
        if (!d) break;
        // The name is looked up again for each decoder, so a second decoder of the same type gets
        // its turn only if the first one failed.
        if (d->GetRezType() == type->GetType() && !FindSound(name.c_str()))
          created(CreateSoundWithDecoder(name.c_str(), item, d));
      }
    }
  }
  return count;
}

CSoundItem* CSoundMgr::FindSound(const char* sName) const {
  if (!sName) return nullptr;
  auto it = m_sounds.find(sName);
  return it == m_sounds.end() ? nullptr : it->second;
}

CSoundItem* CSoundMgr::GetFirstSound() const {
  if (m_bDisabled || m_sounds.empty()) return nullptr;
  return m_sounds.begin()->second;
}

// Searches by pointer from the start, so pItem must still be stored: fetch the next item before
// deleting the current one.
CSoundItem* CSoundMgr::GetNextSound(const CSoundItem* pItem) const {
  if (m_bDisabled || !pItem) return nullptr;
  for (auto it = m_sounds.begin(); it != m_sounds.end(); ++it) {
    if (it->second == pItem) {
      ++it;
      return it == m_sounds.end() ? nullptr : it->second;
    }
  }
  return nullptr;
}

std::string CSoundMgr::GetSoundName(const CSoundItem* pItem) const {
  for (const auto& [name, item] : m_sounds)
    if (item == pItem) return name;
  return std::string();
}

bool CSoundMgr::ApplyPrimaryFormat(CSoundItem* pItem, bool bStereo, bool bPlay) {
  // GetSound decodes a deferred item here, since the format is read from its buffer.
  if (!m_pDevice || !pItem || !pItem->GetSound()) return false;
  WAVEFORMATEX format{};
  if (FAILED(pItem->GetSound()->GetBuffer()->GetFormat(&format, sizeof format, nullptr))) return false;
  // Bytes per second and block size must follow the channel count: 16-bit mono at 22050 Hz goes
  // from 44100 and 2 to 88200 and 4.
  if (bStereo && format.nChannels == 1) {
    format.nChannels = 2;
    format.nAvgBytesPerSec *= 2;
    format.nBlockAlign = static_cast<WORD>(format.nBlockAlign * 2);
  }
  if (!m_pDevice->SetPrimaryBufferFormat(&format)) return false;
  return !bPlay || m_pDevice->PlayPrimaryBuffer();
}

bool CSoundMgr::SetPrimaryFormat(bool bStereo, bool bPlay) {
  if (!m_pDevice) return false;
  // The first sound in name order supplies the format; with no sounds this fails.
  return ApplyPrimaryFormat(GetFirstSound(), bStereo, bPlay);
}

// An item in no group is stopped by any mask. Sounds still waiting to be decoded have no voices,
// so they are passed over without decoding.
bool CSoundMgr::StopSoundsNotInGroups(DWORD nMask) {
  if (nMask == 0 || !m_pDevice || m_sounds.empty()) return false;
  for (auto& [name, item] : m_sounds)
    if (!(item->GetGroups() & nMask) && item->GetLoadedSound()) item->GetLoadedSound()->StopAll();
  return true;
}

bool CSoundMgr::SetGroupVolume(DWORD nMask, int nPercent) {
  if (!m_pDevice) return false;
  for (auto& [name, item] : m_sounds) {
    if (!(item->GetGroups() & nMask) || !item->GetLoadedSound()) continue;
    // Changes the voices that exist now; later plays start at g_nSoundVolume again.
    for (CDSndVoice* v : item->GetLoadedSound()->GetVoices()) v->SetVolume(nPercent);
  }
  return true;
}

// The decoder is not owned and must outlive its use here and in deferred items. Answers false once
// all slots are taken.
bool CSoundMgr::RegisterDecoder(CSoundDecoder* pDecoder) {
  if (!pDecoder) return false;
  for (CSoundDecoder*& slot : m_apDecoders) {
    if (!slot) {
      slot = pDecoder;
      return true;
    }
  }
  return false;
}

bool CSoundMgr::PlayByName(const char* sName) {
  if (m_bDisabled) return false;
  CSoundItem* item = FindSound(sName);
  if (!item) QorAuditMissing("sound", sName);
  // False also when the sound exists but is held back by its interval or the sound switch.
  return item && item->PlayLimited();
}
