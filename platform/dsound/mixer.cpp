/*
 * Mixes the active voices into 16-bit stereo and streams such frames to a WAV file. Render sums
 * each voice into a shared float accumulator, limits the sum and converts it to integers; without
 * an output it only moves positions. The active list holds raw pointers, so a voice must be
 * removed before it is destroyed. Voices that stop during a block leave the list at its end, while
 * the limiter's gain carries over to the next. WavCapture works separately, in the order Open,
 * Append, Close.
 */
#include "platform/dsound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qwin {

float AttenuationToGain(LONG nHundredthsDb) {
  if (nHundredthsDb <= DSBVOLUME_MIN) return 0.0f;
  if (nHundredthsDb >= 0) return 1.0f;
  // 20 dB is a factor of ten, so 2000 hundredths make one decade: -2000 gives 0.1.
  return static_cast<float>(std::pow(10.0, static_cast<double>(nHundredthsDb) / 2000.0));
}

// Pan only attenuates the far side and never boosts the near one: volume -2000 with pan 2000 gives
// left 0.01, right 0.1.
void VolumePanGains(LONG nVolume, LONG nPan, float* pLeft, float* pRight) {
  const float g = AttenuationToGain(nVolume);
  *pLeft = g * (nPan > 0 ? AttenuationToGain(-nPan) : 1.0f);
  *pRight = g * (nPan < 0 ? AttenuationToGain(nPan) : 1.0f);
}

// A second Start of a listed voice changes nothing, so it is never mixed twice. The playing flag
// is not set here; a voice without it is dropped after the next Render.
void SoftMixer::Start(MixVoice* pVoice) {
  if (std::find(m_active.begin(), m_active.end(), pVoice) == m_active.end()) m_active.push_back(pVoice);
}

void SoftMixer::Remove(MixVoice* pVoice) {
  m_active.erase(std::remove(m_active.begin(), m_active.end(), pVoice), m_active.end());
}

namespace {
// Sample of one channel of a frame as -1..1.
inline float SampleAt(const SampleStore& s, DWORD nFrame, int nChannel) {
  const size_t off = static_cast<size_t>(nFrame) * s.format.nBlockAlign;
  // 8-bit samples are unsigned with silence at 128, so 0 becomes -1 and 255 about 0.992.
  if (s.format.wBitsPerSample == 8) {
    return (static_cast<int>(s.bytes[off + nChannel]) - 128) / 128.0f;
  }
  const size_t o = off + static_cast<size_t>(nChannel) * 2;
  const int16_t v = static_cast<int16_t>(s.bytes[o] | (s.bytes[o + 1] << 8));
  return v / 32768.0f;
}

// Source frames per output frame in 32.32 fixed point: 22050 at a rate of 44100 gives 0x80000000,
// half a frame.
uint64_t StepOf(DWORD nFrequency, int nRate) {
  return (static_cast<uint64_t>(nFrequency) << 32) / static_cast<uint64_t>(nRate);
}

// At or past the end a looping voice wraps; a one-shot stops and rewinds.
void WrapOrStop(MixVoice& v, uint64_t nEnd) {
  if (v.pos < nEnd) return;
  if (v.looping) {
    // The remainder keeps the overshoot and its fraction, so the loop stays in time: position 112
    // in a 100-frame buffer becomes 12. nEnd must not be 0; callers return early for empty data.
    v.pos %= nEnd;
  } else {
    v.playing = false;
    v.pos = 0;
  }
}
}  // namespace

void SoftMixer::AdvanceVoice(MixVoice& v, size_t nFrames) {
  const DWORD frames = v.data ? v.data->Frames() : 0;
  if (frames == 0) {
    v.playing = false;
    v.pos = 0;
    return;
  }
  v.pos += StepOf(v.frequency, m_nRate) * nFrames;
  WrapOrStop(v, static_cast<uint64_t>(frames) << 32);
}

void SoftMixer::RenderVoice(MixVoice& v, float* pAcc, size_t nFrames) {
  const SampleStore* s = v.data.get();
  const DWORD frames = s ? s->Frames() : 0;
  if (frames == 0 || (s->format.wBitsPerSample != 8 && s->format.wBitsPerSample != 16)) {
    v.playing = false;
    v.pos = 0;
    return;
  }
  const int ch = s->format.nChannels >= 2 ? 1 : 0;  // channel index of the right side
  const uint64_t end = static_cast<uint64_t>(frames) << 32;
  const uint64_t step = StepOf(v.frequency, m_nRate);
  const float gl = v.gainL * m_fMaster, gr = v.gainR * m_fMaster;
  for (size_t i = 0; i < nFrames; ++i) {
    // Checked before each read because a high frequency can step past the end in mid-block; idx is
    // then always below frames.
    if (v.pos >= end) {
      if (!v.looping) {
        v.playing = false;
        v.pos = 0;
        return;
      }
      v.pos %= end;
    }
    const DWORD idx = static_cast<DWORD>(v.pos >> 32);
    const float frac = static_cast<float>(v.pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    DWORD next = idx + 1;
    // The last frame blends into frame 0 when looping, for a smooth seam; a one-shot holds its
    // last sample instead of reading past the data.
    if (next >= frames) next = v.looping ? 0 : idx;
    const float l0 = SampleAt(*s, idx, 0), l1 = SampleAt(*s, next, 0);
    const float r0 = ch ? SampleAt(*s, idx, ch) : l0, r1 = ch ? SampleAt(*s, next, ch) : l1;
    pAcc[2 * i] += (l0 + (l1 - l0) * frac) * gl;
    pAcc[2 * i + 1] += (r0 + (r1 - r0) * frac) * gr;
    v.pos += step;
  }
  // The last step may land on the end, so it is settled here and Render can drop a finished
  // one-shot in the same call.
  WrapOrStop(v, end);
}

void SoftMixer::Render(int16_t* pOut, size_t nFrames) {
  if (!pOut) {
    for (MixVoice* v : m_active) AdvanceVoice(*v, nFrames);
  } else {
    m_acc.assign(nFrames * 2, 0.0f);
    for (MixVoice* v : m_active) RenderVoice(*v, m_acc.data(), nFrames);
    Limit(m_acc.data(), nFrames);
    for (size_t i = 0; i < nFrames * 2; ++i) {
      const float x = std::clamp(m_acc[i] * 32768.0f, -32768.0f, 32767.0f);
      pOut[i] = static_cast<int16_t>(std::lrint(x));
    }
  }
  m_active.erase(std::remove_if(m_active.begin(), m_active.end(), [](MixVoice* v) { return !v->playing; }),
                 m_active.end());
}

void SoftMixer::Limit(float* pAcc, size_t nFrames) {
  // A sum over the ceiling turns the gain down at once, for both channels
  // alike; the gain then comes back over about 50 ms.
  const float release = 1.0f - std::exp(-1.0f / (0.05f * static_cast<float>(m_nRate)));
  for (size_t i = 0; i < nFrames; ++i) {
    float& l = pAcc[2 * i];
    float& r = pAcc[2 * i + 1];
    const float peak = std::max(std::fabs(l), std::fabs(r));
    // With gain 1 and peak 1.99 the gain becomes 0.5, which puts this very frame at 0.995.
    // Recovery comes after the multiplication, so it first affects the next frame.
    if (peak * m_fLimitGain > kCeiling) m_fLimitGain = kCeiling / peak;
    l *= m_fLimitGain;
    r *= m_fLimitGain;
    m_fLimitGain += (1.0f - m_fLimitGain) * release;
  }
}

namespace {
void PutLE(uint8_t* p, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void WavHeader(uint8_t* h, int nRate, uint32_t nDataBytes) {
  std::memcpy(h, "RIFF", 4);
  PutLE(h + 4, 36 + nDataBytes, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLE(h + 16, 16, 4);
  PutLE(h + 20, 1, 2);  // PCM
  PutLE(h + 22, 2, 2);  // stereo
  PutLE(h + 24, static_cast<uint32_t>(nRate), 4);
  PutLE(h + 28, static_cast<uint32_t>(nRate) * 4, 4);
  PutLE(h + 32, 4, 2);
  PutLE(h + 34, 16, 2);
  std::memcpy(h + 36, "data", 4);
  PutLE(h + 40, nDataBytes, 4);
}
// Leaves room for the 36 header bytes added to the RIFF size in 32 bits, and is a multiple of 4,
// so a cut falls between frames.
constexpr uint64_t kMaxWavData = 0xFFFFFF00u;
}  // namespace

bool WavCapture::Open(const std::string& sPath, int nRate) {
  Close();
  m_sPath = sPath;
  m_sPartPath = sPath + ".part";
  m_nRate = nRate;
  m_nDataBytes = 0;
  m_bFailed = false;
  m_pFile = std::fopen(m_sPartPath.c_str(), "wb");
  if (!m_pFile) return false;
  uint8_t h[44];
  WavHeader(h, nRate, 0);
  // A failed write is only remembered: Append then ignores its data, and Close returns false and
  // deletes the partial file.
  if (std::fwrite(h, 1, sizeof h, m_pFile) != sizeof h) m_bFailed = true;
  return true;
}

void WavCapture::Append(const int16_t* pFrames, size_t nFrames) {
  if (!m_pFile || m_bFailed) return;
  uint64_t bytes = static_cast<uint64_t>(nFrames) * 4;
  if (m_nDataBytes + bytes > kMaxWavData) bytes = kMaxWavData - m_nDataBytes;
  uint8_t buf[4096];
  size_t done = 0;
  const size_t samples = static_cast<size_t>(bytes / 2);
  while (done < samples) {
    const size_t n = std::min(samples - done, sizeof buf / 2);
    for (size_t i = 0; i < n; ++i) PutLE(buf + 2 * i, static_cast<uint16_t>(pFrames[done + i]), 2);
    if (std::fwrite(buf, 1, n * 2, m_pFile) != n * 2) {
      m_bFailed = true;
      return;
    }
    done += n;
  }
  m_nDataBytes += bytes;
}

bool WavCapture::Close() {
  if (!m_pFile) return false;
  uint8_t h[44];
  WavHeader(h, m_nRate, static_cast<uint32_t>(m_nDataBytes));
  bool ok = !m_bFailed && std::fseek(m_pFile, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, m_pFile) == sizeof h;
  // fclose comes first in the expression so the file is closed even after an earlier failure; its
  // result also counts, since buffered data may fail to be written only now.
  ok = (std::fclose(m_pFile) == 0) && ok;
  m_pFile = nullptr;
  if (ok) ok = std::rename(m_sPartPath.c_str(), m_sPath.c_str()) == 0;
  if (!ok) std::remove(m_sPartPath.c_str());
  return ok;
}

}  // namespace qwin
