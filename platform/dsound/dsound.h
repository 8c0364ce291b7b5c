// A DirectSound-like sound interface over our own software mixer. Output goes
// to SDL2's audio device, or, in headless runs, nowhere: the mixer then
// advances with timeGetTime() so positions and status behave as on a device.
// TESSARINE_AUDIO_CAPTURE=<file.wav> records the whole mix of a device into a
// 16-bit stereo WAV file, written when the device is released (or at exit).
#pragma once

#include "platform/core/wintypes.h"

#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");

#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_ADPCM 2
#define WAVE_FORMAT_IEEE_FLOAT 3

struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  WAVEFORMATEX* lpwfxFormat;
};

struct DSBCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwUnlockTransferRate;
  DWORD dwPlayCpuOverhead;
};

struct DSCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwMinSecondarySampleRate;
  DWORD dwMaxSecondarySampleRate;
  DWORD dwPrimaryBuffers;
  DWORD dwMaxHwMixingAllBuffers;
  DWORD dwMaxHwMixingStaticBuffers;
  DWORD dwMaxHwMixingStreamingBuffers;
  DWORD dwFreeHwMixingAllBuffers;
  DWORD dwFreeHwMixingStaticBuffers;
  DWORD dwFreeHwMixingStreamingBuffers;
  DWORD dwMaxHw3DAllBuffers;
  DWORD dwMaxHw3DStaticBuffers;
  DWORD dwMaxHw3DStreamingBuffers;
  DWORD dwFreeHw3DAllBuffers;
  DWORD dwFreeHw3DStaticBuffers;
  DWORD dwFreeHw3DStreamingBuffers;
  DWORD dwTotalHwMemBytes;
  DWORD dwFreeHwMemBytes;
  DWORD dwMaxContigFreeHwMemBytes;
  DWORD dwUnlockTransferRateHwBuffers;
  DWORD dwPlayCpuOverheadSwBuffers;
  DWORD dwReserved1;
  DWORD dwReserved2;
};

// Buffer capabilities.
#define DSBCAPS_PRIMARYBUFFER 0x00000001
#define DSBCAPS_STATIC 0x00000002
#define DSBCAPS_LOCHARDWARE 0x00000004
#define DSBCAPS_LOCSOFTWARE 0x00000008
#define DSBCAPS_CTRL3D 0x00000010
#define DSBCAPS_CTRLFREQUENCY 0x00000020
#define DSBCAPS_CTRLPAN 0x00000040
#define DSBCAPS_CTRLVOLUME 0x00000080
#define DSBCAPS_CTRLPOSITIONNOTIFY 0x00000100
#define DSBCAPS_STICKYFOCUS 0x00004000
#define DSBCAPS_GLOBALFOCUS 0x00008000
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000
#define DSBCAPS_MUTE3DATMAXDISTANCE 0x00020000

// Device capabilities.
#define DSCAPS_PRIMARYMONO 0x00000001
#define DSCAPS_PRIMARYSTEREO 0x00000002
#define DSCAPS_PRIMARY8BIT 0x00000004
#define DSCAPS_PRIMARY16BIT 0x00000008
#define DSCAPS_CONTINUOUSRATE 0x00000010
#define DSCAPS_EMULDRIVER 0x00000020
#define DSCAPS_SECONDARYMONO 0x00000100
#define DSCAPS_SECONDARYSTEREO 0x00000200
#define DSCAPS_SECONDARY8BIT 0x00000400
#define DSCAPS_SECONDARY16BIT 0x00000800

#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_BUFFERLOST 0x00000002
#define DSBSTATUS_LOOPING 0x00000004

#define DSBPLAY_LOOPING 0x00000001

#define DSBLOCK_FROMWRITECURSOR 0x00000001
#define DSBLOCK_ENTIREBUFFER 0x00000002

#define DSSCL_NORMAL 0x00000001
#define DSSCL_PRIORITY 0x00000002
#define DSSCL_EXCLUSIVE 0x00000003
#define DSSCL_WRITEPRIMARY 0x00000004

#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0
#define DSBPAN_LEFT (-10000)
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000
#define DSBFREQUENCY_ORIGINAL 0
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 100000
#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF

#define MAKE_DSHRESULT(code) ((HRESULT)(0x88780000u | (code)))
#define DS_OK ((HRESULT)0)
#define DSERR_ALLOCATED MAKE_DSHRESULT(10)
#define DSERR_CONTROLUNAVAIL MAKE_DSHRESULT(30)
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_INVALIDCALL MAKE_DSHRESULT(50)
#define DSERR_GENERIC E_FAIL
#define DSERR_PRIOLEVELNEEDED MAKE_DSHRESULT(70)
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT MAKE_DSHRESULT(100)
#define DSERR_UNSUPPORTED E_NOTIMPL
#define DSERR_NODRIVER MAKE_DSHRESULT(120)
#define DSERR_ALREADYINITIALIZED MAKE_DSHRESULT(130)
#define DSERR_NOAGGREGATION ((HRESULT)0x80040110)
#define DSERR_BUFFERLOST MAKE_DSHRESULT(150)
#define DSERR_OTHERAPPHASPRIO MAKE_DSHRESULT(160)
#define DSERR_UNINITIALIZED MAKE_DSHRESULT(170)

// A sound buffer. The primary buffer stands for the device's output; the
// secondary buffers hold PCM samples that the mixer plays. Reference counted:
// Release deletes the object when the count reaches 0.
class IDirectSoundBuffer {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT GetCaps(DSBCAPS* pCaps) = 0;
  // Positions in bytes from the start of the buffer.
  virtual HRESULT GetCurrentPosition(DWORD* pPlay, DWORD* pWrite) = 0;
  virtual HRESULT GetFormat(WAVEFORMATEX* pFormat, DWORD nSizeAllocated, DWORD* pSizeWritten) = 0;
  virtual HRESULT GetVolume(LONG* pVolume) = 0;
  virtual HRESULT GetPan(LONG* pPan) = 0;
  virtual HRESULT GetFrequency(DWORD* pFrequency) = 0;
  virtual HRESULT GetStatus(DWORD* pStatus) = 0;
  virtual HRESULT Lock(DWORD nOffset, DWORD nBytes, void** ppPart1, DWORD* pBytes1, void** ppPart2, DWORD* pBytes2,
                       DWORD nFlags) = 0;
  virtual HRESULT Play(DWORD nReserved, DWORD nPriority, DWORD nFlags) = 0;
  virtual HRESULT SetCurrentPosition(DWORD nPosition) = 0;
  virtual HRESULT SetFormat(const WAVEFORMATEX* pFormat) = 0;
  // Hundredths of a decibel: 0 full level, -10000 silent.
  virtual HRESULT SetVolume(LONG nVolume) = 0;
  // Hundredths of a decibel: negative attenuates the right channel, positive the left.
  virtual HRESULT SetPan(LONG nPan) = 0;
  virtual HRESULT SetFrequency(DWORD nFrequency) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Unlock(void* pPart1, DWORD nBytes1, void* pPart2, DWORD nBytes2) = 0;
  virtual HRESULT Restore() = 0;

 protected:
  virtual ~IDirectSoundBuffer() = default;
};
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;

class IDirectSound {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* pDesc, IDirectSoundBuffer** ppBuffer, void* pOuter) = 0;
  virtual HRESULT GetCaps(DSCAPS* pCaps) = 0;
  // The duplicate shares the original's sample memory and format.
  virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* pOriginal, IDirectSoundBuffer** ppDuplicate) = 0;
  virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD nLevel) = 0;
  virtual HRESULT Compact() = 0;
  virtual HRESULT GetSpeakerConfig(DWORD* pConfig) = 0;
  virtual HRESULT SetSpeakerConfig(DWORD nConfig) = 0;

 protected:
  virtual ~IDirectSound() = default;
};
typedef IDirectSound* LPDIRECTSOUND;

// pGuid null (or the GUID of an enumerated device) opens the default output.
// DSERR_NODRIVER when there is no audio device at all.
HRESULT DirectSoundCreate(const GUID* pGuid, IDirectSound** ppDS, void* pOuter);

// Called once per device: the first is the default device (null GUID). A
// false answer ends the enumeration.
typedef BOOL (*LPDSENUMCALLBACKA)(GUID* pGuid, const char* sDescription, const char* sModule, void* pContext);
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA pfnCallback, void* pContext);

namespace qwin {
// Why the last DirectSoundCreate found no device (empty when it found one).
const char* LastAudioDeviceError();
// Output rate of the software mixer (stereo, 16 bits).
constexpr int kMixerRate = 44100;
}  // namespace qwin
