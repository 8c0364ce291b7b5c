// Ogg Vorbis items decoded completely into PCM, sized by the stream's
// "ORIGSIZE" comment (bytes of the sound as 16-bit PCM).
#pragma once

#include "platform/dsound/dsound.h"

#define OGG_DECODE_OK 0
#define OGG_DECODE_NOT_VORBIS 1
#define OGG_DECODE_NO_ORIGSIZE 4

// Flags of DecodeOggToPcm.
#define OGG_DECODE_8BIT 0x1

// Largest ORIGSIZE accepted: a lying comment must not make us allocate
// gigabytes (this is over 25 minutes of 16-bit mono at 44,100 Hz).
constexpr DWORD kOggMaxOrigSize = 128u * 1024u * 1024u;

// Decodes pData: its first logical stream, and chained streams of the same
// channels and rate after it into the same buffer. After a stream's end, a
// read of up to 4096 bytes that finds no page ends the decoding: with 0 when
// it was short, with 1 when it was a full 4096 bytes. On 0, *ppFormat (18 bytes) and
// *ppPcm are new std::malloc allocations the caller frees with std::free, and
// *pPcmSize is the PCM size in bytes. nRateLimit -1 never halves the rate;
// otherwise a stream whose rate is at least nRateLimit is halved.
// 1: not a Vorbis stream (or broken headers, a chained one's too); 4: no or zero ORIGSIZE, or no
// memory. Nothing is allocated for the caller on failure.
int DecodeOggToPcm(const void* pData, DWORD nSize, WAVEFORMATEX** ppFormat, BYTE** ppPcm, DWORD* pPcmSize,
                   int nRateLimit, DWORD nFlags);

// Whether DecodeOggToPcm would start on pData: its first stream's headers
// and its ORIGSIZE, read without decoding a sample (OGG_DECODE_OK, or the
// code DecodeOggToPcm answers, without its message).
int ProbeOggToPcm(const void* pData, DWORD nSize);

// The sample conversions: float to 16 bits (x 32767, cut toward zero,
// clamped) and 16 bits to unsigned 8 bits around 127 (clamped to 0..255).
int OggFloatToPcm16(float fSample);
BYTE OggPcm16To8(int nSample);
BYTE OggPcm16PairTo8(int a, int b);
