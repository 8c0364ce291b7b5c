/*
 * Turns WAVE data into DirectSound buffers and plays them as sounds with overlapping voices.
 * LoadWave parses the data, converts compressed samples to PCM and passes them to LoadPcm, which
 * creates the sound and copies the samples in; PlayFree then takes an idle voice or duplicates the
 * buffer. The manager owns sounds and effects, and a sound owns its voices. Effects hold bare
 * pointers to voices, so they must be removed before the voice they point to is deleted. Init has
 * to succeed before sounds can be made, and fades advance only when UpdateEffects is called.
 */
#include "zuv32/libs/DSndMgr/DSndMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/timeapi.h"
#include "platform/dsound/acm.h"
#include "zuv32/libs/Util/QorLog.h"
#include "zuv32/libs/Util/QorStrings.h"

bool g_bDSndReportBeep = false;
bool g_bDSndReportDebugLine = false;
bool g_bDSndReportMessageBox = false;
void (*g_pfnDSndMessageBox)(const char* sText, const char* sCaption) = nullptr;

namespace {

const char kModule[] = "DSndMgr.cpp";
// Shared by all managers, in hundredths of a decibel. It holds zeros, which mean full volume,
// until the first manager's constructor fills it.
LONG s_anVolumeTable[101];
// Lives outside the manager, so the warning about a missing device appears once per process even
// if Init is tried again.
bool s_bNoDeviceSaid = false;

// Reports a failed call with this module's name and the caller's line.
bool Check(HRESULT hr, int nLine) {
  if (SUCCEEDED(hr)) return true;
  ReportDirectSoundError(kModule, nLine, hr);
  return false;
}
// A macro, because __LINE__ written inside Check would give Check's own line instead of the
// caller's.
#define DS_CHECK(call) Check((call), __LINE__)

struct ErrorName {
  HRESULT hr;
  const char* sName;
};
const ErrorName kErrorNames[] = {
    {DSERR_UNSUPPORTED, "DSERR_UNSUPPORTED"},
    {DSERR_GENERIC, "DSERR_GENERIC"},
    {DSERR_NOAGGREGATION, "DSERR_NOAGGREGATION"},
    {DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY"},
    {DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM"},
    {DSERR_ALLOCATED, "DSERR_ALLOCATED"},
    {DSERR_CONTROLUNAVAIL, "DSERR_CONTROLUNAVAIL"},
    {DSERR_INVALIDCALL, "DSERR_INVALIDCALL"},
    {DSERR_PRIOLEVELNEEDED, "DSERR_PRIOLEVELNEEDED"},
    {DSERR_BADFORMAT, "DSERR_BADFORMAT"},
    {DSERR_NODRIVER, "DSERR_NODRIVER"},
    {DSERR_BUFFERLOST, "DSERR_BUFFERLOST"},
    {DSERR_OTHERAPPHASPRIO, "DSERR_OTHERAPPHASPRIO"},
};

}  // namespace

// The strings are literals, so the caller must not free them. Either output pointer may be null.
void GetDirectSoundErrorText(HRESULT hr, const char** psName, const char** psMessage) {
  const char* name = "Unknown Error Code";
  const char* message = "Unknown Error Message";
  if (hr == DS_OK) {
    name = "DS_OK";
    message = "No error";
  } else {
    for (const ErrorName& e : kErrorNames) {
      if (e.hr == hr) {
        name = e.sName;
        message = "No message";
        break;
      }
    }
  }
  if (psName) *psName = name;
  if (psMessage) *psMessage = message;
}

void ReportDirectSoundError(const char* sFile, int nLine, HRESULT hr) {
  // No system beep exists here; the beep switch has nothing to sound.
  if (!g_bDSndReportDebugLine && !g_bDSndReportMessageBox) return;
  const char* name;
  const char* message;
  GetDirectSoundErrorText(hr, &name, &message);
  // Only the low 16 bits are printed, the code part of an HRESULT: DSERR_BADFORMAT, 0x88780064,
  // shows as 100.
  const int code = static_cast<int>(static_cast<DWORD>(hr) & 0xFFFF);
  const bool where = sFile && nLine > 0;
  if (g_bDSndReportDebugLine) {
    if (where)
      QorDebugPrintf("%s, line %i: %s (%i) - %s\n", sFile, nLine, name, code, message);
    else
      QorDebugPrintf("%s (%i) - %s\n", name, code, message);
  }
  if (g_bDSndReportMessageBox) {
    char text[512];
    if (where)
      std::snprintf(text, sizeof text, "%s, line %i\n\n%s (%i)\n\n%s", sFile, nLine, name, code, message);
    else
      std::snprintf(text, sizeof text, "%s (%i)\n\n%s", name, code, message);
    // Without a hook the same text goes to the debugger channel, so the switch still has an
    // effect.
    if (g_pfnDSndMessageBox)
      g_pfnDSndMessageBox(text, "DirectSoundMgr");
    else
      QorDebugPrintf("DirectSoundMgr: %s\n", text);
  }
}

int DbToPercent(LONG nDb) {
  if (nDb == 0) return 100;
  // Rounds down to whole decibels, and each 10 dB halves the percent: -1000 gives d = 10 and so
  // 50. The way back from a percent is therefore not exact: 99 is stored as -14, which gives d = 0
  // and reads as 100.
  const int d = std::abs(nDb) / 100;
  const int p = static_cast<int>(100.0 * std::pow(2.0, -d / 10.0));
  return nDb > 0 ? -p : p;
}

// ---------------------------------------------------------------- CDSndBuffer

CDSndBuffer::CDSndBuffer(CDSndMgr* pMgr, IDirectSoundBuffer* pBuffer) : m_pBuffer(pBuffer), m_pMgr(pMgr) {
  // Without a buffer the fields stay zero and Ready keeps answering false.
  if (!m_pBuffer) return;
  DSBCAPS caps{};
  caps.dwSize = sizeof caps;
  // If the capabilities cannot be read, the flags stay 0 and the volume, pan and frequency setters
  // refuse from then on.
  if (SUCCEEDED(m_pBuffer->GetCaps(&caps))) {
    m_nCapsFlags = caps.dwFlags;
    m_nSize = caps.dwBufferBytes;
  }
  if (m_nCapsFlags & DSBCAPS_CTRLFREQUENCY) {
    DWORD f = 0;
    if (DS_CHECK(m_pBuffer->GetFrequency(&f))) m_nBaseFrequency = m_nFrequency = f;
  }
  if (m_nCapsFlags & DSBCAPS_CTRLPAN) DS_CHECK(m_pBuffer->GetPan(&m_nPan));
  // Volume and pan are read here once; the setters do not update these two fields. They thus
  // remain the defaults that GetFreeDuplicate restores on a reused voice.
  if (m_nCapsFlags & DSBCAPS_CTRLVOLUME) DS_CHECK(m_pBuffer->GetVolume(&m_nVolume));
}

// Does not release the DirectSound buffer. Whoever deletes a voice releases it first, as
// CDSndSound's destructor and ReleaseDuplicate do.
CDSndBuffer::~CDSndBuffer() = default;

// Guards the calls below: once the manager's Term has run, they answer false instead of reaching
// DirectSound.
bool CDSndBuffer::Ready() const { return m_pBuffer && m_pMgr && m_pMgr->IsInitialized(); }

void CDSndBuffer::SetWaveFormat(const WAVEFORMATEX& format, DWORD nSize) {
  m_nBaseFrequency = m_nFrequency = format.nSamplesPerSec;
  m_nBaseBytesPerSecond = m_nBytesPerSecond = format.nAvgBytesPerSec;
  m_nSize = nSize;
  // The product needs 64 bits, since size x 1000 passes 32 bits above about 4.29 million bytes.
  // For example, 352800 bytes at 176400 bytes per second last 2000 ms. A byte rate of 0 gives
  // duration 0 instead of a division by zero.
  m_nDurationMs =
      m_nBytesPerSecond ? static_cast<DWORD>(static_cast<uint64_t>(m_nSize) * 1000u / m_nBytesPerSecond) : 0;
}

bool CDSndBuffer::Stop() {
  if (!Ready()) return false;
  // DirectSound keeps the play position when a buffer stops, so it is set back to 0 for the next
  // playback to start at the beginning.
  return DS_CHECK(m_pBuffer->Stop()) && DS_CHECK(m_pBuffer->SetCurrentPosition(0));
}

bool CDSndBuffer::IsPlaying() {
  if (!Ready()) return false;
  DWORD status = 0;
  if (!DS_CHECK(m_pBuffer->GetStatus(&status))) return false;
  return (status & DSBSTATUS_PLAYING) != 0;
}

bool CDSndBuffer::SetLoop(bool bLoop) {
  if (!Ready()) return false;
  // Only bit 0 is the loop flag. StartPlayback reads it, so a change does not affect a buffer that
  // is already playing.
  m_nFlags = bLoop ? (m_nFlags | 1u) : (m_nFlags & ~1u);
  return true;
}

bool CDSndBuffer::StartPlayback() {
  if (!Ready()) return false;
  return DS_CHECK(m_pBuffer->Play(0, 0, GetLoop() ? DSBPLAY_LOOPING : 0));
}

bool CDSndBuffer::SetVolumeDb(LONG nDb) {
  if (!Ready() || !(m_nCapsFlags & DSBCAPS_CTRLVOLUME)) return false;
  return DS_CHECK(m_pBuffer->SetVolume(nDb));
}

bool CDSndBuffer::SetVolume(int nPercent) { return SetVolumeDb(CDSndMgr::VolumeTable(nPercent)); }

// A buffer without volume control reports the minimum, which GetVolume turns into 0 percent.
LONG CDSndBuffer::GetVolumeDb() {
  LONG v = DSBVOLUME_MIN;
  if (!Ready() || !(m_nCapsFlags & DSBCAPS_CTRLVOLUME)) return DSBVOLUME_MIN;
  if (!DS_CHECK(m_pBuffer->GetVolume(&v))) return DSBVOLUME_MIN;
  return v;
}

int CDSndBuffer::GetVolume() { return DbToPercent(GetVolumeDb()); }

bool CDSndBuffer::SetPanDb(LONG nDb) {
  if (!Ready() || !(m_nCapsFlags & DSBCAPS_CTRLPAN)) return false;
  return DS_CHECK(m_pBuffer->SetPan(nDb));
}

// Turns a side and a percent into an attenuation of the opposite channel. -50 takes the table
// value for 50, which is -1000 and lowers the right channel by 10 dB; +50 gives +1000 and lowers
// the left; 0 leaves both full.
bool CDSndBuffer::SetPan(int nPercent) {
  nPercent = std::clamp(nPercent, -100, 100);
  LONG db = 0;
  if (nPercent < 0)
    db = CDSndMgr::VolumeTable(100 + nPercent);
  else if (nPercent > 0)
    db = -CDSndMgr::VolumeTable(100 - nPercent);
  return SetPanDb(db);
}

bool CDSndBuffer::SetFrequency(DWORD nHz) {
  if (!Ready() || m_pMgr->GetNoFrequencyControl() || !(m_nCapsFlags & DSBCAPS_CTRLFREQUENCY)) return false;
  if (!DS_CHECK(m_pBuffer->SetFrequency(nHz))) return false;
  // Byte rate and duration are left as they were; ChangeFrequency is the call that updates them
  // too.
  m_nFrequency = nHz;
  return true;
}

// The percent applies to the base frequency, not the current one, so repeated calls do not add up:
// with a base of 22050, +50 gives 33075 each time.
bool CDSndBuffer::ChangeFrequency(int nPercent) {
  if (!Ready() || m_pMgr->GetNoFrequencyControl()) return false;
  const int64_t base = m_nBaseFrequency;
  int64_t f = base + base * nPercent / 100;
  bool bClamped = false;
  if (f > 99999 || f < 0) {
    f = 99999;
    bClamped = true;
  }
  // Keeps the rate at 101 Hz or more. With a base of 22050, -100 percent gives 0 and is raised to
  // 101; a base byte rate of 44100 then becomes 44100 x 101 / 22050 = 202.
  if (f <= 100) {
    f = 101;
    bClamped = true;
  }
  if (!SetFrequency(static_cast<DWORD>(f))) return false;
  const int64_t baseBps = m_nBaseBytesPerSecond;
  int64_t bps = baseBps + baseBps * nPercent / 100;
  // A clamped frequency plays at that rate: the byte rate follows it, so it
  // can never come out 0 or negative.
  if (bClamped && base > 0) bps = baseBps * f / base;
  if (bps <= 0) bps = baseBps;
  m_nBytesPerSecond = static_cast<DWORD>(bps);
  m_nDurationMs =
      m_nBytesPerSecond ? static_cast<DWORD>(static_cast<uint64_t>(m_nSize) * 1000u / m_nBytesPerSecond) : 0;
  return true;
}

bool CDSndBuffer::FadeTo(int nPercent, DWORD nMs, bool bStopAtEnd) {
  if (!Ready()) return false;
  nPercent = std::clamp(nPercent, 0, 100);
  // A buffer has one fade at a time; two would set its volume against each other on each update.
  m_pMgr->RemoveEffects(this, DSND_EFFECT_FADE);
  if (nMs == 0) return SetVolume(nPercent);
  // Starts from the volume the buffer has now, so a fade that replaces another continues from the
  // level reached. The start stamp comes from timeGetTime, so times given to UpdateEffects must be
  // on the same clock.
  auto* fade = new (std::nothrow) CDSndFadeEffect(this, bStopAtEnd, nPercent, GetVolume(), nMs, timeGetTime());
  if (!fade) return false;
  // From here the manager owns the fade and deletes it when it ends or is removed.
  m_pMgr->AddEffect(fade);
  return true;
}

// Each setter stands before "&& ok", so it runs even after an earlier one failed. False therefore
// means that some step was refused, not that the sound is silent: a buffer without pan control
// still plays. The loop flag must be set before StartPlayback, which reads it.
bool CDSndBuffer::Play(int nVolume, int nPan, int nFrequencyChange, bool bLoop) {
  bool ok = SetVolume(nVolume);
  ok = SetPan(nPan) && ok;
  ok = ChangeFrequency(nFrequencyChange) && ok;
  ok = SetLoop(bLoop) && ok;
  ok = StartPlayback() && ok;
  return ok;
}

bool CDSndBuffer::WritePcm(const void* pData, DWORD nSize, bool b16To8) {
  if (!Ready() || !pData) return false;
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (!DS_CHECK(m_pBuffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER))) return false;
  // A lock of the entire buffer from offset 0 does not wrap, so the first part covers it. Shorter
  // input leaves the rest of the buffer as it was.
  const DWORD n = std::min(nSize, n1);
  if (b16To8) {
    const BYTE* in = static_cast<const BYTE*>(pData);
    BYTE* out = static_cast<BYTE*>(p1);
    for (DWORD i = 0; i < n; ++i) {
      const int16_t s = static_cast<int16_t>(in[2 * i] | (in[2 * i + 1] << 8));
      // 16-bit samples are signed and 8-bit ones unsigned around 128, so the value is shifted up
      // before the low byte is dropped: -32768 becomes 0, 0 becomes 128 and 32767 becomes 255. The
      // loop reads 2 x n input bytes.
      out[i] = static_cast<BYTE>((s + 0x8000) >> 8);
    }
  } else {
    std::memcpy(p1, pData, n);
  }
  return DS_CHECK(m_pBuffer->Unlock(p1, n1, p2, n2));
}

// ----------------------------------------------------------------- CDSndVoice

CDSndVoice::CDSndVoice(CDSndMgr* pMgr, IDirectSoundBuffer* pBuffer, CDSndSound* pOwner, bool bUsable)
    : CDSndBuffer(pMgr, pBuffer), m_pOwner(pOwner), m_bUsable(bUsable) {}

// ----------------------------------------------------------------- CDSndSound

CDSndSound::CDSndSound(CDSndMgr* pMgr, IDirectSoundBuffer* pBuffer) : CDSndVoice(pMgr, pBuffer, this, true) {
  // The sound is in its own voice list, so the first playback needs no duplicate.
  m_voices.push_back(this);
}

CDSndSound::~CDSndSound() {
  for (CDSndVoice* v : m_voices) {
    // The list holds the sound itself, and deleting it here would enter this destructor again.
    // GetFreeDuplicate reorders the list, so the sound may be at any place and is found by
    // comparison, not by position.
    if (v == this) continue;
    if (v->GetBuffer()) v->GetBuffer()->Release();
    delete v;
  }
  m_voices.clear();
  if (m_pBuffer) m_pBuffer->Release();
  m_pBuffer = nullptr;
}

CDSndVoice* CDSndSound::CreateDuplicate(bool bUsable) {
  if (!Ready() || !m_pMgr->GetDirectSound()) return nullptr;
  IDirectSoundBuffer* dup = nullptr;
  if (!DS_CHECK(m_pMgr->GetDirectSound()->DuplicateSoundBuffer(m_pBuffer, &dup))) return nullptr;
  auto* v = new (std::nothrow) CDSndVoice(m_pMgr, dup, this, bUsable);
  if (!v) {
    dup->Release();
    return nullptr;
  }
  // Byte rate and duration come from the wave format, which the voice's constructor does not see,
  // so they are copied from the sound.
  v->m_nBaseFrequency = m_nBaseFrequency;
  v->m_nFrequency = m_nFrequency;
  v->m_nBaseBytesPerSecond = m_nBaseBytesPerSecond;
  v->m_nBytesPerSecond = m_nBytesPerSecond;
  v->m_nDurationMs = m_nDurationMs;
  v->m_nSize = m_nSize;
  v->m_nVolume = m_nVolume;
  v->m_nPan = m_nPan;
  m_voices.push_back(v);
  return v;
}

CDSndVoice* CDSndSound::GetFreeDuplicate() {
  if (!Ready()) return nullptr;
  // Searches from the front, where the least recently used voice is, because each voice handed out
  // moves to the end.
  auto it =
      std::find_if(m_voices.begin(), m_voices.end(), [](CDSndVoice* v) { return v->IsUsable() && !v->IsPlaying(); });
  CDSndVoice* voice = nullptr;
  if (it != m_voices.end()) {
    voice = *it;
    // The last user may have left other settings on this voice. The results are ignored: a setter
    // that refuses for lack of a control could not have changed that value earlier either.
    voice->SetVolumeDb(m_nVolume);
    voice->SetPanDb(m_nPan);
    voice->SetFrequency(m_nBaseFrequency);
  } else {
    // Nothing here limits the number of voices: each request made while the usable ones are
    // playing adds another.
    voice = CreateDuplicate(true);
    if (!voice) return nullptr;
  }
  m_voices.remove(voice);
  m_voices.push_back(voice);
  return voice;
}

bool CDSndSound::PlayFree(int nVolume, int nPan, int nFrequencyChange, bool bLoop) {
  CDSndVoice* v = GetFreeDuplicate();
  return v && v->Play(nVolume, nPan, nFrequencyChange, bLoop);
}

void CDSndSound::StopAll() {
  for (CDSndVoice* v : m_voices) v->Stop();
}

void CDSndSound::ReleaseDuplicate(CDSndVoice* pVoice) {
  // The sound itself is refused, as only ReleaseSound may delete it.
  if (!pVoice || pVoice == this) return;
  auto it = std::find(m_voices.begin(), m_voices.end(), pVoice);
  if (it == m_voices.end()) return;
  // Fades on this voice keep a bare pointer to it, so they go before the delete.
  if (m_pMgr) m_pMgr->RemoveEffects(pVoice, DSND_EFFECT_ALL);
  m_voices.erase(it);
  if (pVoice->GetBuffer()) pVoice->GetBuffer()->Release();
  delete pVoice;
}

// ------------------------------------------------------------ CDSndFadeEffect

CDSndFadeEffect::CDSndFadeEffect(CDSndBuffer* pSound, bool bStopAtEnd, int nTarget, int nStart, DWORD nDurationMs,
                                 DWORD nStartTime)
    : CDSndEffect(DSND_EFFECT_FADE, pSound),
      m_bStopAtEnd(bStopAtEnd),
      m_nTarget(nTarget),
      m_nStart(nStart),
      m_nDurationMs(nDurationMs),
      m_nStartTime(nStartTime) {}

bool CDSndFadeEffect::Update(DWORD nNow) {
  if (m_pSound->IsPlaying()) {
    // Unsigned subtraction stays right when the millisecond clock wraps past zero.
    const DWORD elapsed = nNow - m_nStartTime;
    const DWORD t = std::min(elapsed, m_nDurationMs);
    // Moves in a straight line in percent: from 100 to 20 over 1000 ms, after 250 ms the volume is
    // 100 - 80 x 250 / 1000 = 80. Limiting t to the duration makes the last step land exactly on
    // the target.
    const int64_t v = m_nStart + static_cast<int64_t>(m_nTarget - m_nStart) * t /
                                     static_cast<int64_t>(std::max<DWORD>(m_nDurationMs, 1));
    m_pSound->SetVolume(static_cast<int>(v));
    if (elapsed < m_nDurationMs) return true;
  }
  // Reached when the time is up or the sound is no longer playing. Returning false makes the
  // manager delete this effect.
  if (m_bStopAtEnd) m_pSound->Stop();
  return false;
}

void CDSndFadeEffect::Finish() {
  if (!m_pSound->IsPlaying()) return;
  if (m_bStopAtEnd)
    m_pSound->Stop();
  else
    m_pSound->SetVolume(m_nTarget);
}

// ------------------------------------------------------------------- CDSndMgr

void CDSndMgr::BuildVolumeTable() {
  // Set apart because the formula divides by the percent.
  s_anVolumeTable[0] = DSBVOLUME_MIN;
  s_anVolumeTable[100] = 0;
  // Halving the percent costs 10 dB: 50 gives -1000, 25 gives -2000 and 1 gives -6643.
  for (int p = 1; p < 100; ++p) s_anVolumeTable[p] = -static_cast<LONG>(std::trunc(1000.0 * std::log2(100.0 / p)));
}

LONG CDSndMgr::VolumeTable(int nPercent) { return s_anVolumeTable[std::clamp(nPercent, 0, 100)]; }

CDSndMgr::CDSndMgr() { BuildVolumeTable(); }

CDSndMgr::~CDSndMgr() { CDSndMgr::Term(); }

bool CDSndMgr::Init(HWND hwnd, DWORD nCooperativeLevel, DWORD nBufferFlags) {
  // A second call changes nothing, and its arguments are ignored until Term has run.
  if (m_bInitialized) return true;
  IDirectSound* ds = nullptr;
  const HRESULT hr = DirectSoundCreate(nullptr, &ds, nullptr);
  if (FAILED(hr)) {
    ReportDirectSoundError(kModule, __LINE__, hr);
    if (hr == DSERR_NODRIVER && !s_bNoDeviceSaid) {
      s_bNoDeviceSaid = true;
      if (m_pLog)
        m_pLog->Printf("WARNING - No sound device (%s), the game runs silent.\n", qwin::LastAudioDeviceError());
      else
        QorDebugPrintf("WARNING - No sound device (%s), the game runs silent.\n", qwin::LastAudioDeviceError());
    }
    return false;
  }
  if (!DS_CHECK(ds->SetCooperativeLevel(hwnd, nCooperativeLevel))) {
    ds->Release();
    return false;
  }
  // Stored only after both DirectSound calls succeeded, so a failed Init leaves the manager
  // unchanged and can be repeated.
  m_pDS = ds;
  m_nCooperativeLevel = nCooperativeLevel;
  m_nBufferFlags = nBufferFlags;
  m_nLastEffectUpdate = 0;
  m_bInitialized = true;
  return true;
}

// Takes the front each time because ReleaseSound erases it from the list, which would invalidate a
// running iterator.
void CDSndMgr::ReleaseAllSounds() {
  while (!m_sounds.empty()) ReleaseSound(m_sounds.front());
}

// Sounds release their buffers before the DirectSound object goes. Pointers are cleared and lists
// emptied, so a second call, such as the one from the base destructor after a derived Term, does
// nothing more.
void CDSndMgr::Term() {
  ReleaseAllSounds();
  for (CDSndEffect* e : m_effects) delete e;
  m_effects.clear();
  if (m_pPrimary) m_pPrimary->Release();
  m_pPrimary = nullptr;
  if (m_pDS) m_pDS->Release();
  m_pDS = nullptr;
  std::free(m_sDeviceName);
  m_sDeviceName = nullptr;
  m_bInitialized = false;
}

// The new buffer holds no samples yet; LoadPcm fills it through WritePcm. nFlags decides which
// controls work later: without DSBCAPS_CTRLVOLUME, for instance, the volume setters answer false.
CDSndSound* CDSndMgr::CreateSound(const WAVEFORMATEX* pFormat, DWORD nSize, DWORD nFlags) {
  if (!m_bInitialized || !pFormat || pFormat->wFormatTag != WAVE_FORMAT_PCM) return nullptr;
  WAVEFORMATEX format = *pFormat;
  format.cbSize = 0;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = nFlags;
  desc.dwBufferBytes = nSize;
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* buffer = nullptr;
  if (!DS_CHECK(m_pDS->CreateSoundBuffer(&desc, &buffer, nullptr))) return nullptr;
  auto* sound = new (std::nothrow) CDSndSound(this, buffer);
  if (!sound) {
    buffer->Release();
    return nullptr;
  }
  sound->SetWaveFormat(format, nSize);
  m_sounds.push_back(sound);
  return sound;
}

bool CDSndMgr::ParseWave(const void* pData, DWORD nSize, WAVEFORMATEX* pFormat, const BYTE** ppSamples,
                         DWORD* pSampleSize) {
  const BYTE* p = static_cast<const BYTE*>(pData);
  if (!p || nSize < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
  // The walk ends at the given data or at the size in the RIFF header, whichever is smaller.
  // Positions are 64-bit, so adding a chunk size cannot wrap.
  const uint64_t end = std::min<uint64_t>(nSize, 8ull + QorReadLE32(p + 4));
  bool bFormat = false;
  uint64_t pos = 12;
  while (pos + 8 <= end) {
    const BYTE* chunk = p + pos;
    const DWORD size = QorReadLE32(chunk + 4);
    const uint64_t body = pos + 8;
    if (body + size > end) return false;  // a chunk that claims more than there is
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return false;
      WAVEFORMATEX f{};
      std::memcpy(&f, p + body, std::min<DWORD>(size, sizeof f));
      // A 17-byte chunk would fill only half of cbSize, so the field is cleared unless the chunk
      // holds it whole.
      if (size < sizeof f) f.cbSize = 0;
      if (pFormat) *pFormat = f;
      bFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // "data" is accepted only after "fmt ", so success means that the format was filled in.
      if (!bFormat) return false;
      // Points into the caller's data without a copy, so that memory must outlive the use of the
      // samples.
      if (ppSamples) *ppSamples = p + body;
      if (pSampleSize) *pSampleSize = size;
      return true;
    }
    // Chunks start at even offsets: an odd size is followed by one pad byte, so a body at 44 with
    // size 5 puts the next chunk at 50.
    pos = body + size + (size & 1);
  }
  return false;
}

bool CDSndMgr::ConvertToPcm(const WAVEFORMATEX* pFormat, const void* pData, DWORD nSize, WAVEFORMATEX* pNewFormat,
                            std::vector<BYTE>* pNewData) {
  if (!pFormat || !pData || !pNewFormat || !pNewData) return false;
  WAVEFORMATEX dst{};
  dst.wFormatTag = WAVE_FORMAT_PCM;
  dst.nChannels = pFormat->nChannels;
  dst.nSamplesPerSec = pFormat->nSamplesPerSec;
  dst.wBitsPerSample = 16;
  // Two bytes for each channel, so stereo gives 4. A channel count of 0 is treated as 1 here.
  dst.nBlockAlign = static_cast<WORD>(2 * std::max<WORD>(pFormat->nChannels, 1));
  dst.nAvgBytesPerSec = dst.nSamplesPerSec * dst.nBlockAlign;
  HACMSTREAM h = nullptr;
  if (acmStreamOpen(&h, nullptr, pFormat, &dst, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
    return false;
  bool ok = false;
  DWORD dstSize = 0;
  if (acmStreamSize(h, nSize, &dstSize, ACM_STREAMSIZEF_SOURCE) == MMSYSERR_NOERROR) {
    std::vector<BYTE> out;
    try {
      // The size from ACM is an estimate, so there are 4096 spare bytes. The real length is cut to
      // cbDstLengthUsed after the conversion.
      out.resize(static_cast<size_t>(dstSize) + 4096);
    } catch (const std::bad_alloc&) {
      // Memory failure is turned into the usual false, and the stream has to be closed on this
      // path too.
      acmStreamClose(h, 0);
      return false;
    }
    ACMSTREAMHEADER hdr{};
    hdr.cbStruct = sizeof hdr;
    hdr.pbSrc = const_cast<BYTE*>(static_cast<const BYTE*>(pData));
    hdr.cbSrcLength = nSize;
    hdr.pbDst = out.data();
    hdr.cbDstLength = static_cast<DWORD>(out.size());
    if (acmStreamPrepareHeader(h, &hdr, 0) == MMSYSERR_NOERROR) {
      ok = acmStreamConvert(h, &hdr, 0) == MMSYSERR_NOERROR;
      // Unprepared whether or not the conversion worked, and before the output vector the header
      // points to is resized.
      acmStreamUnprepareHeader(h, &hdr, 0);
      if (ok) {
        out.resize(hdr.cbDstLengthUsed);
        *pNewData = std::move(out);
        *pNewFormat = dst;
      }
    }
  }
  acmStreamClose(h, 0);
  return ok;
}

CDSndSound* CDSndMgr::LoadWave(const void* pData, DWORD nDataSize, DWORD nFlags, DWORD nOptions) {
  if (!m_bInitialized) return nullptr;
  WAVEFORMATEX format{};
  const BYTE* samples = nullptr;
  DWORD size = 0;
  if (!ParseWave(pData, nDataSize, &format, &samples, &size)) return nullptr;
  if (format.wFormatTag != WAVE_FORMAT_PCM) {
    WAVEFORMATEX pcmFormat{};
    std::vector<BYTE> pcm;
    if (!ConvertToPcm(&format, samples, size, &pcmFormat, &pcm)) return nullptr;
    // The local vector may go after this call, since LoadPcm copies the samples into the sound's
    // buffer.
    return LoadPcm(&pcmFormat, pcm.data(), static_cast<DWORD>(pcm.size()), nFlags, nOptions);
  }
  return LoadPcm(&format, samples, size, nFlags, nOptions);
}

CDSndSound* CDSndMgr::LoadPcm(const WAVEFORMATEX* pFormat, const void* pData, DWORD nSize, DWORD nFlags,
                              DWORD nOptions) {
  if (!m_bInitialized || !pFormat || !pData) return nullptr;
  WAVEFORMATEX format = *pFormat;
  bool b16To8 = false;
  DWORD size = nSize;
  // Either the option bit or the manager's 8-bit setting asks for the reduction; samples that are
  // not 16-bit pass unchanged.
  if (((nOptions & 1) || m_b8Bit) && format.wBitsPerSample == 16) {
    b16To8 = true;
    // Size, byte rate and block size halve together so that the duration stays right: 16-bit
    // stereo at 176400 bytes per second with blocks of 4 becomes 88200 with blocks of 2.
    size = nSize / 2;
    format.wBitsPerSample = 8;
    format.nAvgBytesPerSec /= 2;
    format.nBlockAlign /= 2;
  }
  CDSndSound* sound = CreateSound(&format, size, nFlags);
  if (!sound) return nullptr;
  if (!sound->WritePcm(pData, size, b16To8)) {
    ReleaseSound(sound);
    return nullptr;
  }
  return sound;
}

void CDSndMgr::ReleaseSound(CDSndSound* pSound) {
  if (!pSound) return;
  // Looks the pointer up without reading through it, so a sound already released or never listed
  // is ignored.
  auto it = std::find(m_sounds.begin(), m_sounds.end(), pSound);
  if (it == m_sounds.end()) return;
  // Fades may run on any voice of the sound, duplicates included.
  for (CDSndVoice* v : pSound->GetVoices()) RemoveEffects(v, DSND_EFFECT_ALL);
  // Called while the sound still exists, so a derived manager can drop its own pointers to it.
  OnSoundReleased(pSound);
  m_sounds.erase(it);
  delete pSound;
}

void CDSndMgr::UpdateEffects(DWORD nNow) {
  if (m_effects.empty()) return;
  if (nNow == 0xFFFFFFFFu) nNow = timeGetTime();
  // Repeated or older times do nothing. The signed difference handles the clock's wrap between
  // close calls: from 0xFFFFFFF0 to 0x10 is 32.
  if (static_cast<int32_t>(nNow - m_nLastEffectUpdate) <= 0) return;
  m_nLastEffectUpdate = nNow;
  for (auto it = m_effects.begin(); it != m_effects.end();) {
    // Update must not remove effects from this list, as that could invalidate the iterator; an
    // effect ends itself by returning false.
    if ((*it)->Update(nNow)) {
      ++it;
    } else {
      delete *it;
      it = m_effects.erase(it);
    }
  }
}

void CDSndMgr::AddEffect(CDSndEffect* pEffect) {
  if (pEffect) m_effects.push_back(pEffect);
}

void CDSndMgr::RemoveEffects(CDSndBuffer* pSound, WORD nKind) {
  for (auto it = m_effects.begin(); it != m_effects.end();) {
    CDSndEffect* e = *it;
    if (e->GetSound() == pSound && (nKind == DSND_EFFECT_ALL || e->GetKind() == nKind)) {
      delete e;
      it = m_effects.erase(it);
    } else {
      ++it;
    }
  }
}

bool CDSndMgr::CreatePrimaryBuffer() {
  if (!m_bInitialized) return false;
  if (m_pPrimary) return true;
  // DirectSound does not let a program at the normal level set the primary buffer's format, so the
  // request is refused here.
  if (m_nCooperativeLevel == DSSCL_NORMAL) return false;
  // Size and format stay zero, as DirectSound requires when it creates a primary buffer.
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = m_nBufferFlags | DSBCAPS_PRIMARYBUFFER;
  return DS_CHECK(m_pDS->CreateSoundBuffer(&desc, &m_pPrimary, nullptr));
}

bool CDSndMgr::SetPrimaryBufferFormat(const WAVEFORMATEX* pFormat) {
  if (!pFormat || !CreatePrimaryBuffer()) return false;
  return DS_CHECK(m_pPrimary->SetFormat(pFormat));
}

bool CDSndMgr::PlayPrimaryBuffer() {
  if (!CreatePrimaryBuffer()) return false;
  // DirectSound accepts only looping playback on a primary buffer.
  return DS_CHECK(m_pPrimary->Play(0, 0, DSBPLAY_LOOPING));
}

namespace {
BOOL FirstDevice(GUID*, const char* sDescription, const char*, void* pContext) {
  auto* out = static_cast<char**>(pContext);
  // Allocated with strdup because Term frees it with std::free. Returning FALSE ends the
  // enumeration after the first device.
  if (!*out) *out = strdup(sDescription ? sDescription : "");
  return FALSE;
}
}  // namespace

const char* CDSndMgr::GetDeviceName() {
  // If no device is found the name stays null, so the next call enumerates again. The returned
  // text is valid until Term.
  if (!m_sDeviceName) DirectSoundEnumerateA(&FirstDevice, &m_sDeviceName);
  return m_sDeviceName ? m_sDeviceName : "";
}

// --------------------------------------------------------------- CSoundDevice

CSoundDevice::~CSoundDevice() { CSoundDevice::Term(); }

void CSoundDevice::Term() {
  while (!m_playerSounds.empty()) {
    CDSndSound* s = m_playerSounds.front();
    // Taken off the list first: ReleaseSound ignores a sound the manager does not know, and the
    // loop would then never end.
    m_playerSounds.pop_front();
    s->StopAll();
    ReleaseSound(s);
  }
  CDSndMgr::Term();
}

void CSoundDevice::AddPlayerSound(CDSndSound* pSound) {
  // The list keeps each sound once and does not own it; the manager does.
  if (pSound && std::find(m_playerSounds.begin(), m_playerSounds.end(), pSound) == m_playerSounds.end())
    m_playerSounds.push_back(pSound);
}

// Without this, Term would call StopAll on a sound that has been deleted. A sound not in the list
// is no problem.
void CSoundDevice::OnSoundReleased(CDSndSound* pSound) { m_playerSounds.remove(pSound); }
