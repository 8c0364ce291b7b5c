// An Audio-Compression-Manager-like stream converter. Only PCM sources are
// convertible (8 or 16 bits to 16 bits, same channels and rate); every
// compressed format is refused with ACMERR_NOTPOSSIBLE.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/dsound/dsound.h"

// Sets out the result codes, flags, header layout and calls through which a caller converts sound.
// The order is open, optionally ask for a buffer size, prepare a header, convert, unprepare and
// close.
typedef UINT MMRESULT;
struct QHACMSTREAM__;
typedef QHACMSTREAM__* HACMSTREAM;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NOMEM 7
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define ACMERR_NOTPOSSIBLE 512
#define ACMERR_BUSY 513
#define ACMERR_UNPREPARED 514

#define ACM_STREAMOPENF_QUERY 0x00000001
#define ACM_STREAMOPENF_ASYNC 0x00000002
#define ACM_STREAMOPENF_NONREALTIME 0x00000004

// The direction is the lowest bit of the flags: whether the length given is that of the source or
// of the destination.
#define ACM_STREAMSIZEF_SOURCE 0x00000000
#define ACM_STREAMSIZEF_DESTINATION 0x00000001

#define ACM_STREAMCONVERTF_BLOCKALIGN 0x00000004
#define ACM_STREAMCONVERTF_START 0x00000010
#define ACM_STREAMCONVERTF_END 0x00000020

// These bits live in fdwStatus. Prepare sets PREPARED, convert demands it and adds DONE, and
// unprepare takes PREPARED away.
#define ACMSTREAMHEADER_STATUSF_DONE 0x00010000
#define ACMSTREAMHEADER_STATUSF_PREPARED 0x00020000
#define ACMSTREAMHEADER_STATUSF_INQUEUE 0x00100000

// The caller owns both buffers and sets cbStruct to at least the size of this struct. Convert
// fills in the two used lengths.
struct ACMSTREAMHEADER {
  DWORD cbStruct;
  DWORD fdwStatus;
  uintptr_t dwUser;
  BYTE* pbSrc;
  DWORD cbSrcLength;
  DWORD cbSrcLengthUsed;
  uintptr_t dwSrcUser;
  BYTE* pbDst;
  DWORD cbDstLength;
  DWORD cbDstLengthUsed;
  uintptr_t dwDstUser;
  DWORD dwReservedDriver[10];
};

MMRESULT acmStreamOpen(HACMSTREAM* phStream, void* hDriver, const WAVEFORMATEX* pSrc, const WAVEFORMATEX* pDst,
                       void* pFilter, uintptr_t nCallback, uintptr_t nInstance, DWORD nOpenFlags);
MMRESULT acmStreamSize(HACMSTREAM hStream, DWORD nInput, DWORD* pOutput, DWORD nFlags);
MMRESULT acmStreamPrepareHeader(HACMSTREAM hStream, ACMSTREAMHEADER* pHeader, DWORD nFlags);
MMRESULT acmStreamConvert(HACMSTREAM hStream, ACMSTREAMHEADER* pHeader, DWORD nFlags);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM hStream, ACMSTREAMHEADER* pHeader, DWORD nFlags);
MMRESULT acmStreamClose(HACMSTREAM hStream, DWORD nFlags);
