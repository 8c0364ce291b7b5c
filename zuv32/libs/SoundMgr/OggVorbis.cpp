/*
 * Turns Ogg Vorbis data in memory into one PCM buffer whose size is fixed from the ORIGSIZE
 * comment before any sample is decoded. Bytes pass in pieces through libogg as pages and packets
 * into libvorbis, whose float samples become 16-bit integers and then go to a writer that narrows,
 * halves and cuts them to fit the buffer. Headers must be read before synthesis starts, and the
 * old stream's state must be ended before a chained stream's headers are read. Probing and
 * decoding share the header step, so they agree on what can start.
 */
#include "zuv32/libs/SoundMgr/OggVorbis.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

int OggFloatToPcm16(float fSample) {
  // The scale is 32767 on both sides, so 1.0 gives 32767 and -1.0 gives -32767; only louder
  // negative samples reach -32768.
  const float v = fSample * 32767.0f;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<int>(v);  // cuts toward zero
}

// Silence is 127, and since the division cuts toward zero, all of -255 to 255 land on it. 32767
// gives 254, while -32768 gives -128 + 127 = -1, which the clamp lifts to 0.
BYTE OggPcm16To8(int nSample) { return static_cast<BYTE>(std::clamp(nSample / 256 + 127, 0, 255)); }

BYTE OggPcm16PairTo8(int a, int b) { return static_cast<BYTE>(std::clamp((a + b) / 512 + 127, 0, 255)); }

namespace {

constexpr int kReadSize = 4096;

// libogg and libvorbis state, cleared in reverse order of set-up.
class Decoder {
 public:
  Decoder(const BYTE* pData, DWORD nSize) : m_pData(pData), m_nSize(nSize) {
    ogg_sync_init(&m_sync);
    vorbis_info_init(&m_info);
    vorbis_comment_init(&m_comment);
  }
  ~Decoder() {
    // The flags tell which parts were set up, so a decoder that failed halfway clears just those.
    // The block goes before the synthesis state it was made from.
    if (m_bBlock) vorbis_block_clear(&m_block);
    if (m_bDsp) vorbis_dsp_clear(&m_dsp);
    if (m_bStream) ogg_stream_clear(&m_stream);
    vorbis_comment_clear(&m_comment);
    vorbis_info_clear(&m_info);
    ogg_sync_clear(&m_sync);
  }

  // Hands the next piece (at most 4096 bytes) to the sync layer; the count.
  int Feed() {
    const DWORD left = m_nSize - m_nPos;
    const int n = static_cast<int>(std::min<DWORD>(left, kReadSize));
    if (n == 0) return 0;
    char* buf = ogg_sync_buffer(&m_sync, n);
    if (!buf) return 0;
    std::memcpy(buf, m_pData + m_nPos, static_cast<size_t>(n));
    ogg_sync_wrote(&m_sync, n);
    m_nPos += static_cast<DWORD>(n);
    return n;
  }

  enum class Next { Stream, End, NotVorbis };

  // Reads up to 4096 more bytes and sets up the stream of the first page found with
  // its three header packets. End: that read was short and found no page.
  Next ReadHeaders() {
    ogg_page page;
    const int nRead = Feed();
    int first;
    while ((first = ogg_sync_pageout(&m_sync, &page)) < 0) {
    }
    // With the input used up, Feed gives 0, which counts as a short read and so as End. That is
    // how a chain finishes normally after its last stream.
    if (first != 1) return nRead < kReadSize ? Next::End : Next::NotVorbis;
    ogg_stream_init(&m_stream, ogg_page_serialno(&page));
    m_bStream = true;
    ogg_packet packet;
    if (ogg_stream_pagein(&m_stream, &page) < 0) return Next::NotVorbis;
    if (ogg_stream_packetout(&m_stream, &packet) != 1) return Next::NotVorbis;
    if (vorbis_synthesis_headerin(&m_info, &m_comment, &packet) < 0) return Next::NotVorbis;
    int got = 0;
    // The comment and setup headers may share a page or span several, so packets are drained
    // first, then pages, and more bytes are fed when both run dry.
    while (got < 2) {
      while (got < 2) {
        const int r = ogg_sync_pageout(&m_sync, &page);
        if (r == 0) break;
        if (r < 0) continue;
        ogg_stream_pagein(&m_stream, &page);  // pages of other streams are refused here
        while (got < 2) {
          const int p = ogg_stream_packetout(&m_stream, &packet);
          if (p == 0) break;
          if (p < 0) return Next::NotVorbis;
          if (vorbis_synthesis_headerin(&m_info, &m_comment, &packet) < 0) return Next::NotVorbis;
          ++got;
        }
      }
      if (got < 2 && Feed() == 0) return Next::NotVorbis;  // data ended inside the headers
    }
    // Later code divides by the channel count, so zero must not get through.
    return m_info.channels > 0 && m_info.rate > 0 ? Next::Stream : Next::NotVorbis;
  }

  // Frees one stream's state so that a chained stream can follow.
  void EndStream() {
    // The sync state is left alone because it may already hold the next stream's first bytes. Info
    // and comment are set up again so that ReadHeaders can fill them afresh.
    if (m_bBlock) vorbis_block_clear(&m_block);
    if (m_bDsp) vorbis_dsp_clear(&m_dsp);
    if (m_bStream) ogg_stream_clear(&m_stream);
    m_bBlock = m_bDsp = m_bStream = false;
    vorbis_comment_clear(&m_comment);
    vorbis_info_clear(&m_info);
    vorbis_info_init(&m_info);
    vorbis_comment_init(&m_comment);
  }

  bool StartSynthesis() {
    // Needs the three headers parsed into m_info. Each flag is set right after its step succeeds,
    // which keeps the clean-up right if the second step fails.
    if (vorbis_synthesis_init(&m_dsp, &m_info) != 0) return false;
    m_bDsp = true;
    if (vorbis_block_init(&m_dsp, &m_block) != 0) return false;
    m_bBlock = true;
    return true;
  }

  ogg_sync_state m_sync;
  ogg_stream_state m_stream;
  vorbis_info m_info;
  vorbis_comment m_comment;
  vorbis_dsp_state m_dsp;
  vorbis_block m_block;

 private:
  const BYTE* m_pData;
  DWORD m_nSize;
  DWORD m_nPos = 0;
  bool m_bStream = false;
  bool m_bDsp = false;
  bool m_bBlock = false;
};

// Writes converted samples into the output, never past its end.
class PcmWriter {
 public:
  PcmWriter(BYTE* pOut, DWORD nSize, int nChannels, bool b8Bit, bool bHalve)
      : m_pOut(pOut),
        m_nSize(nSize),
        m_nChannels(nChannels),
        m_b8Bit(b8Bit),
        m_bHalve(bHalve),
        m_carry(static_cast<size_t>(nChannels), 0) {}

  // nFrames frames of interleaved 16-bit samples.
  void Write(const int* pSamples, int nFrames) {
    if (!m_bHalve) {
      for (int i = 0; i < nFrames * m_nChannels; ++i) Put(pSamples[i]);
      return;
    }
    // Halving averages each channel's consecutive frames (for one channel:
    // consecutive samples); a frame left over waits for the next block.
    for (int f = 0; f < nFrames; ++f) {
      const int* frame = pSamples + static_cast<size_t>(f) * m_nChannels;
      // The first frame of a pair is kept across calls, so block sizes do not matter. Stereo
      // frames (100, -50) and (300, 50) come out as (200, 0).
      if (!m_bHasCarry) {
        std::copy(frame, frame + m_nChannels, m_carry.begin());
        m_bHasCarry = true;
        continue;
      }
      for (int c = 0; c < m_nChannels; ++c) {
        if (m_b8Bit)
          PutByte(OggPcm16PairTo8(m_carry[c], frame[c]));
        else
          Put16((m_carry[c] + frame[c]) / 2);
      }
      m_bHasCarry = false;
    }
  }

  void PadRest() {
    // Decoding may yield less than ORIGSIZE promised; the rest becomes silence, which is 127 in 8
    // bits, instead of uninitialised memory.
    if (m_nPos < m_nSize) std::memset(m_pOut + m_nPos, m_b8Bit ? 127 : 0, m_nSize - m_nPos);
    m_nPos = m_nSize;
  }
  bool Full() const { return m_nPos >= m_nSize; }

 private:
  void Put(int s) {
    if (m_b8Bit)
      PutByte(OggPcm16To8(s));
    else
      Put16(s);
  }
  void PutByte(BYTE b) {
    if (m_nPos < m_nSize) m_pOut[m_nPos++] = b;
  }
  void Put16(int s) {
    if (m_nSize - m_nPos < 2) return;  // an odd last byte stays padding
    m_pOut[m_nPos++] = static_cast<BYTE>(s & 0xFF);
    m_pOut[m_nPos++] = static_cast<BYTE>((s >> 8) & 0xFF);
  }

  BYTE* m_pOut;
  DWORD m_nSize;
  DWORD m_nPos = 0;
  int m_nChannels;
  bool m_b8Bit;
  bool m_bHalve;
  std::vector<int> m_carry;
  bool m_bHasCarry = false;
};

// The first stream's headers and its ORIGSIZE (bytes of 16-bit PCM).
int StartStream(Decoder& dec, bool bSay, DWORD* pSize) {
  if (dec.ReadHeaders() != Decoder::Next::Stream) return OGG_DECODE_NOT_VORBIS;
  const char* tag = vorbis_comment_query(&dec.m_comment, "ORIGSIZE", 0);
  if (!tag) {
    // Standard output carries the answers of a script's queries alone.
    if (bSay) std::fputs("ORIGSIZE comment query failed!\n", stderr);
    return OGG_DECODE_NO_ORIGSIZE;
  }
  char* end = nullptr;
  const unsigned long long origSize = std::strtoull(tag, &end, 10);
  // Text without digits parses as 0 and an overflowing number as the largest value, so both are
  // refused here. The limit also makes the cast to DWORD lossless.
  if (origSize == 0 || origSize > kOggMaxOrigSize) return OGG_DECODE_NO_ORIGSIZE;
  *pSize = static_cast<DWORD>(origSize);
  return OGG_DECODE_OK;
}

}  // namespace

int ProbeOggToPcm(const void* pData, DWORD nSize) {
  if (!pData) return OGG_DECODE_NOT_VORBIS;
  Decoder dec(static_cast<const BYTE*>(pData), nSize);
  DWORD size = 0;
  return StartStream(dec, false, &size);
}

int DecodeOggToPcm(const void* pData, DWORD nSize, WAVEFORMATEX** ppFormat, BYTE** ppPcm, DWORD* pPcmSize,
                   int nRateLimit, DWORD nFlags) {
  // Cleared before the argument check, so every failing return leaves null pointers and a zero
  // size.
  if (ppFormat) *ppFormat = nullptr;
  if (ppPcm) *ppPcm = nullptr;
  if (pPcmSize) *pPcmSize = 0;
  if (!pData || !ppFormat || !ppPcm || !pPcmSize) return OGG_DECODE_NOT_VORBIS;

  Decoder dec(static_cast<const BYTE*>(pData), nSize);
  DWORD size = 0;
  if (const int rc = StartStream(dec, true, &size); rc != OGG_DECODE_OK) return rc;

  const int channels = dec.m_info.channels;
  const long rate = dec.m_info.rate;
  const bool b8Bit = (nFlags & OGG_DECODE_8BIT) != 0;
  const bool bHalve = nRateLimit != -1 && rate >= nRateLimit;
  DWORD outRate = static_cast<DWORD>(rate);
  DWORD outSize;
  if (!bHalve) {
    outSize = b8Bit ? size / 2 : size;
  } else {
    // Rounds down to an even rate: 44100 gives 22050, and 11025 gives 2756 * 2 = 5512.
    outRate = static_cast<DWORD>(rate / 4) * 2;
    // From an ORIGSIZE of 1002, halving gives 501, cut to 500 to keep whole 16-bit samples; with 8
    // bits it gives 250.
    outSize = b8Bit ? size / 4 : (size / 2) & ~1u;
  }
  if (outSize == 0 || outRate == 0) return OGG_DECODE_NO_ORIGSIZE;

  auto* format = static_cast<WAVEFORMATEX*>(std::malloc(sizeof(WAVEFORMATEX)));
  auto* pcm = static_cast<BYTE*>(std::malloc(outSize));
  if (!format || !pcm || !dec.StartSynthesis()) {
    std::free(format);
    std::free(pcm);
    return OGG_DECODE_NO_ORIGSIZE;
  }
  const WORD bytes = b8Bit ? 1 : 2;
  format->wFormatTag = WAVE_FORMAT_PCM;
  format->nChannels = static_cast<WORD>(channels);
  format->nSamplesPerSec = outRate;
  format->nAvgBytesPerSec = outRate * channels * bytes;
  format->nBlockAlign = static_cast<WORD>(channels * bytes);
  format->wBitsPerSample = static_cast<WORD>(bytes * 8);
  format->cbSize = 0;

  PcmWriter writer(pcm, outSize, channels, b8Bit, bHalve);
  const int chunk = std::max(1, kReadSize / channels);
  std::vector<int> conv(static_cast<size_t>(chunk) * channels);
  // Each stream to its end; chained streams of the same format continue the
  // sound in the same buffer.
  for (;;) {
    bool eos = false, dataEnded = false;
    while (!eos && !dataEnded) {
      ogg_page page;
      while (!eos) {
        const int r = ogg_sync_pageout(&dec.m_sync, &page);
        if (r == 0) break;
        if (r < 0) continue;  // a gap in the data: go on with the next page
        // Skipping a refused page also skips the end test below, so another stream's last page
        // cannot end this one.
        if (ogg_stream_pagein(&dec.m_stream, &page) < 0) continue;
        ogg_packet packet;
        for (;;) {
          const int p = ogg_stream_packetout(&dec.m_stream, &packet);
          if (p == 0) break;
          if (p < 0) continue;
          if (vorbis_synthesis(&dec.m_block, &packet) == 0) vorbis_synthesis_blockin(&dec.m_dsp, &dec.m_block);
          float** samples;
          int n;
          // One packet can yield more frames than conv holds. Reporting the frames taken makes
          // libvorbis offer the remainder on the next turn; without that call the loop would not
          // end.
          while ((n = vorbis_synthesis_pcmout(&dec.m_dsp, &samples)) > 0) {
            const int take = std::min(n, chunk);
            for (int c = 0; c < channels; ++c)
              for (int i = 0; i < take; ++i)
                conv[static_cast<size_t>(i) * channels + c] = OggFloatToPcm16(samples[c][i]);
            writer.Write(conv.data(), take);
            vorbis_synthesis_read(&dec.m_dsp, take);
          }
        }
        // Tested after the page's packets are drained, so the last page's samples are kept.
        if (ogg_page_eos(&page)) eos = true;
      }
      if (!eos && dec.Feed() == 0) dataEnded = true;
    }
    // Data that ran out without an end page leaves nothing to chain; what was decoded still counts
    // as success.
    if (!eos) break;
    dec.EndStream();
    const Decoder::Next next = dec.ReadHeaders();
    if (next == Decoder::Next::End) break;
    if (next == Decoder::Next::NotVorbis) {
      std::free(format);
      std::free(pcm);
      return OGG_DECODE_NOT_VORBIS;
    }
    // A stream of another format cannot continue this sound.
    if (dec.m_info.channels != channels || dec.m_info.rate != rate) break;
    // The writer keeps its position and any waiting frame, so the next stream joins on without a
    // gap. If set-up fails, the sound so far is returned.
    if (!dec.StartSynthesis()) break;
  }
  // Only from here on does the caller own the two allocations.
  writer.PadRest();
  *ppFormat = format;
  *ppPcm = pcm;
  *pPcmSize = outSize;
  return OGG_DECODE_OK;
}
