/*
 * Provides DirectSound devices and buffers on top of a software mixer. DirectSoundCreate builds a
 * DeviceCore that the Device and its Buffers share; each secondary Buffer owns a voice that it
 * starts in or removes from the core's mixer. Sound is pulled either by SDL's audio thread through
 * MixThunk or, without an output, by PumpLocked, which renders as much as the clock has moved on.
 * The mixer's mutex guards voices, clock and capture, and it must not be held while the output
 * opens.
 */
#include "platform/dsound/dsound.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "platform/core/backend.h"
#include "platform/core/timeapi.h"
#include "platform/dsound/mixer.h"
#include "platform/dsound/output.h"

namespace qwin {
namespace {

// Guards g_lastError, which can be set and read from different threads.
std::mutex g_errorMutex;
std::string g_lastError;

void SetLastError(const std::string& s) {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  g_lastError = s;
}

// GUIDs of enumerated devices: index + 1 in Data1 under a fixed pattern.
constexpr uint32_t kGuidBase = 0x51A5D000u;
// The same index gives the same GUID, so one handed out by the enumeration is recognised later
// without a stored table.
GUID DeviceGuid(int nIndex) {
  GUID g{};
  g.Data1 = kGuidBase + static_cast<uint32_t>(nIndex + 1);
  g.Data2 = 0x7E55;
  g.Data3 = 0xA0D1;
  std::memcpy(g.Data4, "QWINDSND", 8);
  return g;
}
// Returns -1 for a null GUID, meaning the default device, and -2 for a GUID that matches none of
// the indexes 0 to 255.
int DeviceIndexOf(const GUID* pGuid) {
  if (!pGuid) return -1;
  for (int i = 0; i < 256; ++i) {
    const GUID g = DeviceGuid(i);
    if (std::memcmp(&g, pGuid, sizeof g) == 0) return i;
  }
  return -2;
}

// The derived fields must agree with the others: 16-bit stereo at 22050 Hz needs a block of 4 and
// 88200 bytes per second. Position and size sums elsewhere divide by the block size and rely on
// this.
bool ValidPcmFormat(const WAVEFORMATEX& f) {
  if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f.nChannels < 1 || f.nChannels > 2) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
  if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX) return false;
  if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8) return false;
  return f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

class DeviceCore;
void RegisterCapture(DeviceCore* pCore, bool bOn);

// State shared by a device and its buffers; it lives until the last of them
// is released.
class DeviceCore {
 public:
  explicit DeviceCore(bool bHeadless) : m_bHeadless(bHeadless), m_nLastTick(timeGetTime()) {
    // Until SetFormat is called, the primary buffer reports 8-bit stereo at 22050 Hz.
    m_primaryFormat = {WAVE_FORMAT_PCM, 2, 22050, 22050 * 2, 2, 8, 0};
  }
  ~DeviceCore() {
    // The audio thread calls MixThunk with a pointer to this object, so it has to end before the
    // members go.
    m_pOutput.reset();  // stops the audio thread first
    CloseCapture();
  }

  // The output opens when the first sound plays, so a silent run (sound
  // muted, or nothing played yet) starts no sound client at all.
  void SetOutputDevice(int nDeviceIndex) { m_nDeviceIndex = nDeviceIndex; }
  // Called without the mixer's lock (SDL's audio thread takes it). A device
  // that does not open leaves the voices running on the clock, unheard.
  void EnsureOutput() {
    std::lock_guard<std::mutex> once(m_openMutex);
    // The output is tried once per core. A second thread that plays meanwhile waits on m_openMutex
    // until the outcome is known.
    if (m_bHeadless || m_bOutputTried) return;
    m_bOutputTried = true;
    std::string error;
    m_pOutput = OpenSdlOutput(m_nDeviceIndex, mixer.Rate(), &DeviceCore::MixThunk, this, &error);
    if (m_pOutput) return;
    std::fprintf(stderr, "WARNING - The sound device did not open (%s), the game runs silent.\n", error.c_str());
    std::lock_guard<std::mutex> lock(mixer.Mutex());
    // The clock restarts here, so the time before the failed opening is not rendered in one burst.
    m_nLastTick = timeGetTime();
    // Written with both m_openMutex and the mixer's lock held, so a reader needs just one of them.
    m_bHeadless = true;
  }

  void OpenCapture(const char* sPath) {
    std::lock_guard<std::mutex> lock(mixer.Mutex());
    if (m_capture.Open(sPath, mixer.Rate())) RegisterCapture(this, true);
  }
  void CloseCapture() {
    std::lock_guard<std::mutex> lock(mixer.Mutex());
    if (!m_capture.IsOpen()) return;
    // Renders what is still due, so a headless recording reaches up to this moment. Closing twice
    // does no harm, which matters because the device, the core and the exit handler can each call
    // this.
    PumpLocked();
    m_capture.Close();
    RegisterCapture(this, false);
  }

  // Headless: brings the mix up to the current time. Called with the lock held
  // at the start of every operation, so changes apply at the right moment.
  void PumpLocked() {
    if (!m_bHeadless) return;
    const DWORD now = timeGetTime();
    // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFFB to 5 gives 10. A
    // clock set back gives a negative value in the signed test below and renders nothing, but
    // counting goes on from the new time.
    const DWORD elapsed = now - m_nLastTick;
    m_nLastTick = now;
    if (static_cast<int32_t>(elapsed) <= 0) return;
    m_nMsTotal += elapsed;
    // Computed from the total time, so fractions of a frame are not lost from call to call. At
    // 22050 Hz, twenty steps of 1 ms make 441 frames, where rounding each step down would give
    // 440.
    const uint64_t target = m_nMsTotal * static_cast<uint64_t>(mixer.Rate()) / 1000u;
    uint64_t n = target - m_nFramesDone;
    m_nFramesDone = target;
    constexpr size_t kChunk = 4096;
    // A clock jump of over a minute (a test setting the clock) moves the voices
    // on but is not recorded as silence.
    if (!m_capture.IsOpen() || elapsed > 60000) {
      // Without a buffer to fill, the chunks can be larger.
      while (n > 0) {
        const size_t k = static_cast<size_t>(std::min<uint64_t>(n, 1u << 20));
        mixer.Render(nullptr, k);
        n -= k;
      }
      return;
    }
    // Two samples per frame, left and right.
    m_scratch.resize(kChunk * 2);
    while (n > 0) {
      const size_t k = static_cast<size_t>(std::min<uint64_t>(n, kChunk));
      mixer.Render(m_scratch.data(), k);
      m_capture.Append(m_scratch.data(), k);
      n -= k;
    }
  }

  // Its mutex also protects the state of the buffers, the clock fields and the capture.
  SoftMixer mixer;
  WAVEFORMATEX m_primaryFormat;
  // Stays 0 until SetCooperativeLevel; a primary buffer cannot be created before that.
  DWORD m_nCoopLevel = 0;
  bool m_bPrimaryPlaying = false;
  LONG m_nPrimaryVolume = 0;
  LONG m_nPrimaryPan = 0;

 private:
  // Runs on the audio thread and takes the mixer's lock for the whole block, so a change to a
  // voice falls between blocks. An open capture gets the same samples as the output.
  static void MixThunk(void* pContext, int16_t* pOut, size_t nFrames) {
    auto* self = static_cast<DeviceCore*>(pContext);
    std::lock_guard<std::mutex> lock(self->mixer.Mutex());
    self->mixer.Render(pOut, nFrames);
    if (self->m_capture.IsOpen()) self->m_capture.Append(pOut, nFrames);
  }

  bool m_bHeadless;  // the mix follows the clock (no output)
  // Taken before the mixer's lock when both are needed.
  std::mutex m_openMutex;
  bool m_bOutputTried = false;
  int m_nDeviceIndex = -1;
  std::unique_ptr<AudioOutput> m_pOutput;
  WavCapture m_capture;
  DWORD m_nLastTick;
  // Milliseconds and frames since the start of the clock-driven mix; PumpLocked renders the
  // difference between what the first calls for and the second.
  uint64_t m_nMsTotal = 0;
  uint64_t m_nFramesDone = 0;
  std::vector<int16_t> m_scratch;
};

// Cores with an open capture, finished at exit when the game never released
// its device. Deliberately leaked so it outlives every static object.
std::mutex* g_pCaptureMutex = new std::mutex;
std::set<DeviceCore*>* g_pCaptures = new std::set<DeviceCore*>;

void FinishCapturesAtExit() {
  std::set<DeviceCore*> cores;
  {
    // The set is copied and the lock dropped before closing, because CloseCapture comes back to
    // RegisterCapture, which takes this same mutex.
    std::lock_guard<std::mutex> lock(*g_pCaptureMutex);
    cores = *g_pCaptures;
  }
  for (DeviceCore* c : cores) c->CloseCapture();
}

void RegisterCapture(DeviceCore* pCore, bool bOn) {
  static std::once_flag once;
  // The exit handler is installed with the first capture, so a run without one has none.
  std::call_once(once, [] { std::atexit(&FinishCapturesAtExit); });
  // The callers already hold the mixer's lock, so the order is mixer first, then this one.
  std::lock_guard<std::mutex> lock(*g_pCaptureMutex);
  if (bOn)
    g_pCaptures->insert(pCore);
  else
    g_pCaptures->erase(pCore);
}

class Buffer final : public IDirectSoundBuffer {
 public:
  // Primary buffer.
  explicit Buffer(std::shared_ptr<DeviceCore> core, DWORD nFlags) : m_core(std::move(core)), m_nFlags(nFlags) {
    m_bPrimary = true;
  }
  // Secondary buffer over a sample store.
  Buffer(std::shared_ptr<DeviceCore> core, DWORD nFlags, std::shared_ptr<SampleStore> store)
      : m_core(std::move(core)), m_nFlags(nFlags) {
    // Duplicates share the store, so a write through one of them is heard from all.
    m_voice.data = std::move(store);
    m_voice.frequency = m_voice.data->format.nSamplesPerSec;
  }
  ~Buffer() override {
    auto lock = SyncLock();  // a released buffer stops now, not at the last call
    // The mixer holds a pointer to m_voice, which is about to go. The lock ends with this body,
    // before m_core is released, so the mutex is free if this was the last owner of the core.
    m_core->mixer.Remove(&m_voice);
  }

  ULONG AddRef() override { return ++m_nRefs; }
  ULONG Release() override {
    // Kept in a local because the object is gone after the delete.
    const ULONG n = --m_nRefs;
    if (n == 0) delete this;
    return n;
  }

  HRESULT GetCaps(DSBCAPS* pCaps) override {
    if (!pCaps || pCaps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
    // A buffer created without a location flag reports software; one that asked for hardware keeps
    // that flag.
    pCaps->dwFlags = m_nFlags | (m_nFlags & DSBCAPS_LOCHARDWARE ? 0 : DSBCAPS_LOCSOFTWARE);
    // The primary reports a tenth of a second at 4 bytes per frame: 17640 at a rate of 44100.
    pCaps->dwBufferBytes = m_bPrimary ? static_cast<DWORD>(m_core->mixer.Rate() / 10 * 4) : Size();
    pCaps->dwUnlockTransferRate = 0;
    pCaps->dwPlayCpuOverhead = 0;
    return DS_OK;
  }

  HRESULT GetCurrentPosition(DWORD* pPlay, DWORD* pWrite) override {
    auto lock = SyncLock();
    DWORD play = 0, write = 0;
    if (!m_bPrimary) {
      const WAVEFORMATEX& f = m_voice.data->format;
      const DWORD size = Size();
      // The upper 32 bits of pos count whole frames and the lower 32 hold the fraction between two
      // frames.
      play = static_cast<DWORD>(m_voice.pos >> 32) * f.nBlockAlign;
      if (play >= size) play = 0;
      write = play;
      if (m_voice.playing && size > 0) {
        // The write cursor runs 15 ms ahead, cut to whole frames. At 88200 bytes per second and 4
        // bytes per frame that is 1323, cut to 1320. It wraps at the end of the buffer.
        const DWORD ahead = f.nAvgBytesPerSec * 15 / 1000 / f.nBlockAlign * f.nBlockAlign;
        write = static_cast<DWORD>((static_cast<uint64_t>(play) + ahead) % size);
      }
    }
    if (pPlay) *pPlay = play;
    if (pWrite) *pWrite = write;
    return DS_OK;
  }

  HRESULT GetFormat(WAVEFORMATEX* pFormat, DWORD nSizeAllocated, DWORD* pSizeWritten) override {
    // A null pFormat asks for the size alone.
    if (!pFormat) {
      if (!pSizeWritten) return DSERR_INVALIDPARAM;
      *pSizeWritten = sizeof(WAVEFORMATEX);
      return DS_OK;
    }
    if (nSizeAllocated < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(Mutex());
    *pFormat = m_bPrimary ? m_core->m_primaryFormat : m_voice.data->format;
    if (pSizeWritten) *pSizeWritten = sizeof(WAVEFORMATEX);
    return DS_OK;
  }

  HRESULT GetVolume(LONG* pVolume) override {
    // Getters of volume, pan and frequency work only for a control that was requested when the
    // buffer was created, as do the setters.
    if (!pVolume) return DSERR_INVALIDPARAM;
    if (!(m_nFlags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(Mutex());
    *pVolume = m_bPrimary ? m_core->m_nPrimaryVolume : m_nVolume;
    return DS_OK;
  }
  HRESULT GetPan(LONG* pPan) override {
    if (!pPan) return DSERR_INVALIDPARAM;
    if (!(m_nFlags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(Mutex());
    *pPan = m_bPrimary ? m_core->m_nPrimaryPan : m_nPan;
    return DS_OK;
  }
  HRESULT GetFrequency(DWORD* pFrequency) override {
    if (!pFrequency) return DSERR_INVALIDPARAM;
    // The primary has no frequency of its own.
    if (m_bPrimary || !(m_nFlags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(Mutex());
    *pFrequency = m_voice.frequency;
    return DS_OK;
  }

  HRESULT GetStatus(DWORD* pStatus) override {
    if (!pStatus) return DSERR_INVALIDPARAM;
    auto lock = SyncLock();
    if (m_bPrimary) {
      *pStatus = m_core->m_bPrimaryPlaying ? (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING) : 0;
    } else {
      *pStatus = m_voice.playing ? (DSBSTATUS_PLAYING | (m_voice.looping ? DSBSTATUS_LOOPING : 0)) : 0;
    }
    return DS_OK;
  }

  HRESULT Lock(DWORD nOffset, DWORD nBytes, void** ppPart1, DWORD* pBytes1, void** ppPart2, DWORD* pBytes2,
               DWORD nFlags) override {
    if (!ppPart1 || !pBytes1) return DSERR_INVALIDPARAM;
    // The primary's memory is not handed out at any level; the level decides which error the
    // caller sees.
    if (m_bPrimary) return m_core->m_nCoopLevel == DSSCL_WRITEPRIMARY ? DSERR_UNSUPPORTED : DSERR_PRIOLEVELNEEDED;
    auto lock = SyncLock();
    if (m_bLocked) return DSERR_INVALIDCALL;
    const DWORD size = Size();
    if (nFlags & DSBLOCK_ENTIREBUFFER) {
      nOffset = 0;
      nBytes = size;
    } else if (nFlags & DSBLOCK_FROMWRITECURSOR) {
      nOffset = static_cast<DWORD>(m_voice.pos >> 32) * m_voice.data->format.nBlockAlign;
      if (nOffset >= size) nOffset = 0;
    }
    if (nBytes == 0 || nBytes > size || nOffset >= size) return DSERR_INVALIDPARAM;
    try {
      // The caller gets a copy to write to, while the mixer goes on playing the old samples until
      // Unlock.
      m_lockCopy = m_voice.data->bytes;
    } catch (const std::bad_alloc&) {
      return DSERR_OUTOFMEMORY;
    }
    // A range past the end continues at the start. With size 1000, offset 900 and 300 bytes, the
    // first part is 100 bytes and the second 200.
    DWORD n1 = std::min(nBytes, size - nOffset);
    DWORD n2 = nBytes - n1;
    // A caller that takes no second pointer gets the part up to the end of the buffer, and pBytes1
    // says how much that is.
    if (!ppPart2) n2 = 0;
    m_nLockOffset = nOffset;
    m_nLock1 = n1;
    m_nLock2 = n2;
    m_bLocked = true;
    *ppPart1 = m_lockCopy.data() + nOffset;
    *pBytes1 = n1;
    if (ppPart2) *ppPart2 = n2 ? m_lockCopy.data() : nullptr;
    if (pBytes2) *pBytes2 = n2;
    return DS_OK;
  }

  HRESULT Unlock(void* pPart1, DWORD nBytes1, void* pPart2, DWORD nBytes2) override {
    if (m_bPrimary) return DSERR_INVALIDCALL;
    auto lock = SyncLock();
    if (!m_bLocked) return DSERR_INVALIDCALL;
    // The pointers must be those Lock returned, but the sizes may be smaller. After a refusal the
    // buffer is still locked and Unlock can be called again.
    if (pPart1 != m_lockCopy.data() + m_nLockOffset || nBytes1 > m_nLock1 || nBytes2 > m_nLock2 ||
        (nBytes2 && pPart2 != m_lockCopy.data()))
      return DSERR_INVALIDPARAM;
    std::vector<uint8_t>& dst = m_voice.data->bytes;
    // Copies just the bytes the caller says it wrote. The mixer's lock is held, so a block is
    // mixed from the samples before or after this change, not from a mixture.
    std::memcpy(dst.data() + m_nLockOffset, m_lockCopy.data() + m_nLockOffset, nBytes1);
    if (nBytes2) std::memcpy(dst.data(), m_lockCopy.data(), nBytes2);
    m_bLocked = false;
    // Swapping with an empty vector frees the memory, which clear() would keep.
    std::vector<uint8_t>().swap(m_lockCopy);
    return DS_OK;
  }

  HRESULT Play(DWORD nReserved, DWORD, DWORD nFlags) override {
    if (nReserved != 0) return DSERR_INVALIDPARAM;
    // Must come before SyncLock, since opening an output cannot happen under the mixer's lock.
    // Playing the primary alone opens nothing.
    if (!m_bPrimary) m_core->EnsureOutput();
    auto lock = SyncLock();
    if (m_bPrimary) {
      if (!(nFlags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
      m_core->m_bPrimaryPlaying = true;
      return DS_OK;
    }
    // Set even when the voice is already playing, so a second call can switch looping on or off.
    // The position is left alone, and the sound goes on from where it stands.
    m_voice.looping = (nFlags & DSBPLAY_LOOPING) != 0;
    if (m_voice.data->Frames() == 0) return DS_OK;
    m_voice.playing = true;
    m_core->mixer.Start(&m_voice);
    return DS_OK;
  }

  HRESULT SetCurrentPosition(DWORD nPosition) override {
    if (m_bPrimary) return DSERR_INVALIDCALL;
    auto lock = SyncLock();
    if (nPosition > Size()) return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame: byte 1001 at 4 bytes per frame is frame 250. A position equal
    // to the size is accepted, and GetCurrentPosition reports it as 0.
    m_voice.pos = static_cast<uint64_t>(nPosition / m_voice.data->format.nBlockAlign) << 32;
    return DS_OK;
  }

  HRESULT SetFormat(const WAVEFORMATEX* pFormat) override {
    if (!m_bPrimary) return DSERR_INVALIDCALL;
    if (!pFormat) return DSERR_INVALIDPARAM;
    auto lock = SyncLock();
    // The level is checked before the format, so a caller below priority level gets that error
    // even for a bad format.
    if (m_core->m_nCoopLevel < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    if (!ValidPcmFormat(*pFormat)) return DSERR_BADFORMAT;
    // The mixer keeps its own output rate; the format is what the device reports.
    m_core->m_primaryFormat = *pFormat;
    // Plain PCM has no extra bytes after the structure.
    m_core->m_primaryFormat.cbSize = 0;
    return DS_OK;
  }

  HRESULT SetVolume(LONG nVolume) override {
    if (!(m_nFlags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (nVolume < DSBVOLUME_MIN || nVolume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    auto lock = SyncLock();
    if (m_bPrimary) {
      m_core->m_nPrimaryVolume = nVolume;
      // The primary's volume scales the whole mix, whereas a secondary buffer changes its own
      // voice.
      m_core->mixer.SetMasterGain(AttenuationToGain(nVolume));
      return DS_OK;
    }
    m_nVolume = nVolume;
    // Both gains depend on volume and pan together, so each setter stores its value and computes
    // them anew from the pair.
    VolumePanGains(m_nVolume, m_nPan, &m_voice.gainL, &m_voice.gainR);
    return DS_OK;
  }

  HRESULT SetPan(LONG nPan) override {
    if (!(m_nFlags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (nPan < DSBPAN_LEFT || nPan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    auto lock = SyncLock();
    if (m_bPrimary) {
      m_core->m_nPrimaryPan = nPan;
      return DS_OK;
    }
    m_nPan = nPan;
    VolumePanGains(m_nVolume, m_nPan, &m_voice.gainL, &m_voice.gainR);
    return DS_OK;
  }

  HRESULT SetFrequency(DWORD nFrequency) override {
    if (m_bPrimary || !(m_nFlags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    // The value for the original rate is tested apart from the range; it restores the rate of the
    // sample data.
    if (nFrequency != DSBFREQUENCY_ORIGINAL && (nFrequency < DSBFREQUENCY_MIN || nFrequency > DSBFREQUENCY_MAX))
      return DSERR_INVALIDPARAM;
    auto lock = SyncLock();
    m_voice.frequency = nFrequency == DSBFREQUENCY_ORIGINAL ? m_voice.data->format.nSamplesPerSec : nFrequency;
    return DS_OK;
  }

  HRESULT Stop() override {
    auto lock = SyncLock();
    if (m_bPrimary) {
      m_core->m_bPrimaryPlaying = false;
      return DS_OK;
    }
    m_voice.playing = false;
    // The position stays, so a later Play resumes there.
    m_core->mixer.Remove(&m_voice);
    return DS_OK;
  }

  // The samples live in ordinary memory and are not lost, so there is nothing to bring back.
  HRESULT Restore() override { return DS_OK; }

  // For duplication.
  bool IsPrimary() const { return m_bPrimary; }
  DeviceCore* Core() const { return m_core.get(); }
  Buffer* Duplicate() {
    std::lock_guard<std::mutex> lock(Mutex());
    // Shares the samples but has a voice of its own. Volume, pan, frequency and gains are carried
    // over; the position and the playing state are not.
    auto* b = new (std::nothrow) Buffer(m_core, m_nFlags, m_voice.data);
    if (!b) return nullptr;
    b->m_nVolume = m_nVolume;
    b->m_nPan = m_nPan;
    b->m_voice.frequency = m_voice.frequency;
    b->m_voice.gainL = m_voice.gainL;
    b->m_voice.gainR = m_voice.gainR;
    return b;
  }

 private:
  std::mutex& Mutex() { return m_core->mixer.Mutex(); }
  // Locks the mixer and, headless, brings it up to the current time.
  std::unique_lock<std::mutex> SyncLock() {
    std::unique_lock<std::mutex> lock(m_core->mixer.Mutex());
    // Rendering up to now first means a change made under this lock takes effect from the current
    // moment, not back to the last call.
    m_core->PumpLocked();
    return lock;
  }
  DWORD Size() const { return static_cast<DWORD>(m_voice.data->bytes.size()); }

  std::shared_ptr<DeviceCore> m_core;
  // Starts at 1, the reference of whoever created the object.
  std::atomic<ULONG> m_nRefs{1};
  DWORD m_nFlags;
  bool m_bPrimary = false;
  MixVoice m_voice;
  LONG m_nVolume = 0;
  LONG m_nPan = 0;
  bool m_bLocked = false;
  // Holds the whole buffer between Lock and Unlock and is empty otherwise.
  std::vector<uint8_t> m_lockCopy;
  DWORD m_nLockOffset = 0, m_nLock1 = 0, m_nLock2 = 0;
};

class Device final : public IDirectSound {
 public:
  explicit Device(std::shared_ptr<DeviceCore> core) : m_core(std::move(core)) {}
  ~Device() override {
    if (m_pPrimary) m_pPrimary->Release();
    // Buffers can keep the core alive after the device is gone, so the recording is finished here
    // without waiting for them.
    m_core->CloseCapture();
  }

  ULONG AddRef() override { return ++m_nRefs; }
  ULONG Release() override {
    const ULONG n = --m_nRefs;
    if (n == 0) delete this;
    return n;
  }

  HRESULT CreateSoundBuffer(const DSBUFFERDESC* pDesc, IDirectSoundBuffer** ppBuffer, void* pOuter) override {
    if (pOuter) return DSERR_NOAGGREGATION;
    if (!pDesc || !ppBuffer || pDesc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    *ppBuffer = nullptr;
    const DWORD flags = pDesc->dwFlags;
    if ((flags & DSBCAPS_LOCHARDWARE) && (flags & DSBCAPS_LOCSOFTWARE)) return DSERR_INVALIDPARAM;
    if (flags & DSBCAPS_PRIMARYBUFFER) {
      if (pDesc->dwBufferBytes != 0 || pDesc->lpwfxFormat) return DSERR_INVALIDPARAM;
      if (m_core->m_nCoopLevel == 0) return DSERR_PRIOLEVELNEEDED;
      // There is one primary per device. Later requests get the same object, with the flags of the
      // first.
      if (!m_pPrimary) {
        m_pPrimary = new (std::nothrow) Buffer(m_core, flags);
        if (!m_pPrimary) return DSERR_OUTOFMEMORY;
      }
      // The reference from construction belongs to the device; this one is the caller's.
      m_pPrimary->AddRef();
      *ppBuffer = m_pPrimary;
      return DS_OK;
    }
    if (flags & DSBCAPS_CTRL3D) return DSERR_CONTROLUNAVAIL;
    if (!pDesc->lpwfxFormat) return DSERR_INVALIDPARAM;
    if (!ValidPcmFormat(*pDesc->lpwfxFormat)) return DSERR_BADFORMAT;
    if (pDesc->dwBufferBytes < DSBSIZE_MIN || pDesc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    std::shared_ptr<SampleStore> store;
    try {
      store = std::make_shared<SampleStore>();
      store->format = *pDesc->lpwfxFormat;
      store->format.cbSize = 0;
      // Fills the new buffer with silence, which is 0x80 for unsigned 8-bit samples and 0 for
      // signed 16-bit ones.
      store->bytes.assign(pDesc->dwBufferBytes, store->format.wBitsPerSample == 8 ? 0x80 : 0);
    } catch (const std::bad_alloc&) {
      return DSERR_OUTOFMEMORY;
    }
    auto* b = new (std::nothrow) Buffer(m_core, flags, std::move(store));
    if (!b) return DSERR_OUTOFMEMORY;
    *ppBuffer = b;
    return DS_OK;
  }

  HRESULT GetCaps(DSCAPS* pCaps) override {
    if (!pCaps || pCaps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    // The memset would wipe the size, so it is put back afterwards.
    const DWORD size = pCaps->dwSize;
    std::memset(pCaps, 0, sizeof *pCaps);
    pCaps->dwSize = size;
    pCaps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                     DSCAPS_CONTINUOUSRATE | DSCAPS_EMULDRIVER | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                     DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
    pCaps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    pCaps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    pCaps->dwPrimaryBuffers = 1;
    return DS_OK;
  }

  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* pOriginal, IDirectSoundBuffer** ppDuplicate) override {
    if (!pOriginal || !ppDuplicate) return DSERR_INVALIDPARAM;
    *ppDuplicate = nullptr;
    auto* b = static_cast<Buffer*>(pOriginal);
    // A buffer of another device plays in another mixer and cannot be duplicated here.
    if (b->Core() != m_core.get()) return DSERR_INVALIDPARAM;
    if (b->IsPrimary()) return DSERR_INVALIDCALL;
    Buffer* d = b->Duplicate();
    if (!d) return DSERR_OUTOFMEMORY;
    *ppDuplicate = d;
    return DS_OK;
  }

  HRESULT SetCooperativeLevel(HWND, DWORD nLevel) override {
    if (nLevel < DSSCL_NORMAL || nLevel > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_core->mixer.Mutex());
    m_core->m_nCoopLevel = nLevel;
    return DS_OK;
  }
  HRESULT Compact() override { return m_core->m_nCoopLevel >= DSSCL_PRIORITY ? DS_OK : DSERR_PRIOLEVELNEEDED; }
  HRESULT GetSpeakerConfig(DWORD* pConfig) override {
    if (!pConfig) return DSERR_INVALIDPARAM;
    *pConfig = m_nSpeakerConfig;
    return DS_OK;
  }
  HRESULT SetSpeakerConfig(DWORD nConfig) override {
    m_nSpeakerConfig = nConfig;
    return DS_OK;
  }

 private:
  std::shared_ptr<DeviceCore> m_core;
  std::atomic<ULONG> m_nRefs{1};
  Buffer* m_pPrimary = nullptr;
  DWORD m_nSpeakerConfig = 4;  // stereo
};

}  // namespace

const char* LastAudioDeviceError() {
  static thread_local std::string copy;
  std::lock_guard<std::mutex> lock(g_errorMutex);
  // The copy belongs to the calling thread, so the pointer stays valid until that thread asks
  // again, even if another thread sets a new error.
  copy = g_lastError;
  return copy.c_str();
}

}  // namespace qwin

using namespace qwin;

HRESULT DirectSoundCreate(const GUID* pGuid, IDirectSound** ppDS, void* pOuter) {
  if (!ppDS) return DSERR_INVALIDPARAM;
  *ppDS = nullptr;
  if (pOuter) return DSERR_NOAGGREGATION;
  const int index = DeviceIndexOf(pGuid);
  if (index == -2) return DSERR_NODRIVER;
  const bool headless = IsHeadless();
  // Headless, the default device and index 0 are accepted, the two that DirectSoundEnumerateA
  // offers in that mode.
  if (headless && index > 0) return DSERR_NODRIVER;
  std::shared_ptr<DeviceCore> core;
  try {
    core = std::make_shared<DeviceCore>(headless);
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  if (!headless && !SoundSystemPresent()) {
    SetLastError("no sound server or sound card found");
    return DSERR_NODRIVER;
  }
  core->SetOutputDevice(headless ? -1 : index);
  // Forgets the error of an earlier failed attempt.
  SetLastError("");
  const char* capture = std::getenv("TESSARINE_AUDIO_CAPTURE");
  if (capture && *capture) core->OpenCapture(capture);
  auto* d = new (std::nothrow) Device(std::move(core));
  if (!d) return DSERR_OUTOFMEMORY;
  *ppDS = d;
  return DS_OK;
}

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA pfnCallback, void* pContext) {
  if (!pfnCallback) return DSERR_INVALIDPARAM;
  if (IsHeadless()) {
    // A callback that returns zero ends the enumeration, which still counts as success.
    if (!pfnCallback(nullptr, "Primary Sound Driver", "", pContext)) return DS_OK;
    GUID g = DeviceGuid(0);
    pfnCallback(&g, "Headless Mixer", "headless", pContext);
    return DS_OK;
  }
  if (!SoundSystemPresent()) return DS_OK;  // no devices
  // The primary device is named before SDL's audio starts: a caller that
  // wants only it starts no sound client.
  const char* asked = std::getenv("SDL_AUDIODRIVER");
  if (!pfnCallback(nullptr, "Primary Sound Driver", asked ? asked : "", pContext)) return DS_OK;
  std::string driver;
  std::vector<std::string> names;
  // If the list cannot be had, the caller has at least been offered the primary device.
  if (!ListSdlDevices(&driver, &names)) return DS_OK;
  for (size_t i = 0; i < names.size(); ++i) {
    // DirectSoundCreate turns this GUID back into the position in the list.
    GUID g = DeviceGuid(static_cast<int>(i));
    if (!pfnCallback(&g, names[i].c_str(), driver.c_str(), pContext)) break;
  }
  return DS_OK;
}
