/*
 * Widens 8-bit PCM to 16 bits, or copies 16-bit PCM unchanged, behind the stream calls of the
 * Windows audio compression manager. acmStreamOpen stores both formats in a heap object whose
 * address is the handle, and acmStreamClose deletes it. A header must be prepared before
 * acmStreamConvert accepts it, and conversion is finished when that call returns.
 */
#include "platform/dsound/acm.h"

#include <new>

namespace {

struct Stream {
  WAVEFORMATEX src;
  WAVEFORMATEX dst;
};

bool IsPcm(const WAVEFORMATEX& f) {
  // The block size must agree with the rest of the format, since the later calls divide by it: 2
  // channels of 16 bits need 4.
  return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels >= 1 && f.nChannels <= 8 &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
         f.nSamplesPerSec > 0;
}

Stream* FromHandle(HACMSTREAM h) { return reinterpret_cast<Stream*>(h); }

}  // namespace

MMRESULT acmStreamOpen(HACMSTREAM* phStream, void*, const WAVEFORMATEX* pSrc, const WAVEFORMATEX* pDst, void* pFilter,
                       uintptr_t, uintptr_t, DWORD nOpenFlags) {
  if (!pSrc || !pDst || pFilter) return MMSYSERR_INVALPARAM;
  if (nOpenFlags & ACM_STREAMOPENF_ASYNC) return MMSYSERR_INVALFLAG;
  // Cleared before the formats are checked, so a refused conversion leaves a null handle.
  if (phStream) *phStream = nullptr;
  if (!IsPcm(*pSrc) || !IsPcm(*pDst) || pDst->wBitsPerSample != 16 || pSrc->nChannels != pDst->nChannels ||
      pSrc->nSamplesPerSec != pDst->nSamplesPerSec)
    return ACMERR_NOTPOSSIBLE;
  // A query ends here, before phStream is required, and allocates nothing.
  if (nOpenFlags & ACM_STREAMOPENF_QUERY) return MMSYSERR_NOERROR;
  if (!phStream) return MMSYSERR_INVALPARAM;
  auto* s = new (std::nothrow) Stream{*pSrc, *pDst};
  if (!s) return MMSYSERR_NOMEM;
  *phStream = reinterpret_cast<HACMSTREAM>(s);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM hStream, DWORD nInput, DWORD* pOutput, DWORD nFlags) {
  Stream* s = FromHandle(hStream);
  if (!s) return MMSYSERR_INVALHANDLE;
  if (!pOutput) return MMSYSERR_INVALPARAM;
  const uint64_t factor = s->src.wBitsPerSample == 8 ? 2 : 1;
  uint64_t out;
  if ((nFlags & 1) == ACM_STREAMSIZEF_SOURCE) {
    // Partial blocks are dropped. For 8-bit stereo, 1001 source bytes make 500 blocks and need
    // 2000 bytes; in the other direction, 1001 destination bytes hold 250 blocks and take 500.
    out = static_cast<uint64_t>(nInput / s->src.nBlockAlign) * s->src.nBlockAlign * factor;
  } else {
    out = static_cast<uint64_t>(nInput / s->dst.nBlockAlign) * s->dst.nBlockAlign / factor;
  }
  // Doubling an 8-bit source of 2 GB or more no longer fits a DWORD.
  if (out > 0xFFFFFFFFu) return ACMERR_NOTPOSSIBLE;
  *pOutput = static_cast<DWORD>(out);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM hStream, ACMSTREAMHEADER* pHeader, DWORD) {
  if (!FromHandle(hStream)) return MMSYSERR_INVALHANDLE;
  if (!pHeader || pHeader->cbStruct < sizeof(ACMSTREAMHEADER) || !pHeader->pbSrc || !pHeader->pbDst)
    return MMSYSERR_INVALPARAM;
  pHeader->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM hStream, ACMSTREAMHEADER* pHeader, DWORD) {
  Stream* s = FromHandle(hStream);
  if (!s) return MMSYSERR_INVALHANDLE;
  if (!pHeader || pHeader->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
  if (!(pHeader->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  const DWORD inBlock = s->src.nBlockAlign, outBlock = s->dst.nBlockAlign;
  DWORD blocks = pHeader->cbSrcLength / inBlock;
  // The smaller buffer decides: 100 bytes of 8-bit mono into 150 bytes convert 75 blocks.
  if (blocks > pHeader->cbDstLength / outBlock) blocks = pHeader->cbDstLength / outBlock;
  const BYTE* in = pHeader->pbSrc;
  BYTE* out = pHeader->pbDst;
  const size_t samples = static_cast<size_t>(blocks) * s->src.nChannels;
  if (s->src.wBitsPerSample == 8) {
    for (size_t i = 0; i < samples; ++i) {
      // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
      // 32512.
      const int16_t v = static_cast<int16_t>((in[i] - 128) * 256);
      out[2 * i] = static_cast<BYTE>(v & 0xFF);
      out[2 * i + 1] = static_cast<BYTE>((v >> 8) & 0xFF);
    }
  } else {
    for (size_t i = 0; i < samples * 2; ++i) out[i] = in[i];
  }
  // Tells the caller how much was consumed; the stream keeps no leftover bytes for the next call.
  pHeader->cbSrcLengthUsed = blocks * inBlock;
  pHeader->cbDstLengthUsed = blocks * outBlock;
  pHeader->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM hStream, ACMSTREAMHEADER* pHeader, DWORD) {
  if (!FromHandle(hStream)) return MMSYSERR_INVALHANDLE;
  if (!pHeader) return MMSYSERR_INVALPARAM;
  if (!(pHeader->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  // The done flag stays set.
  pHeader->fdwStatus &= ~static_cast<DWORD>(ACMSTREAMHEADER_STATUSF_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM hStream, DWORD) {
  Stream* s = FromHandle(hStream);
  if (!s) return MMSYSERR_INVALHANDLE;
  delete s;
  return MMSYSERR_NOERROR;
}
