// The software mixer behind the DirectSound-like layer: mixes the playing
// voices (volume, pan, frequency by linear resampling) into 16-bit stereo.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dsound/dsound.h"

namespace qwin {

// Sample memory of a buffer, shared by the buffer and its duplicates.
struct SampleStore {
  WAVEFORMATEX format{};
  std::vector<uint8_t> bytes;
  DWORD Frames() const { return format.nBlockAlign ? static_cast<DWORD>(bytes.size() / format.nBlockAlign) : 0; }
};

struct MixVoice {
  std::shared_ptr<SampleStore> data;
  bool playing = false;
  bool looping = false;
  uint64_t pos = 0;  // frames, 32.32 fixed point
  DWORD frequency = 22050;
  float gainL = 1.0f;
  float gainR = 1.0f;
};

// Linear gain of an attenuation in hundredths of a decibel; -10000 and below
// are silence (exactly 0).
float AttenuationToGain(LONG nHundredthsDb);
// Left and right gains of a volume and a pan, both in hundredths of a decibel.
void VolumePanGains(LONG nVolume, LONG nPan, float* pLeft, float* pRight);

class SoftMixer {
 public:
  explicit SoftMixer(int nRate = kMixerRate) : m_nRate(nRate) {}
  int Rate() const { return m_nRate; }
  // The caller holds Mutex() for every call below.
  std::mutex& Mutex() { return m_mutex; }
  void Start(MixVoice* pVoice);
  void Remove(MixVoice* pVoice);
  size_t ActiveCount() const { return m_active.size(); }
  void SetMasterGain(float fGain) { m_fMaster = fGain; }
  // Mixes nFrames stereo frames into pOut (interleaved); null pOut only
  // advances the voices. Voices that reach their end stop and rewind. A sum
  // louder than full scale is limited, never clipped.
  void Render(int16_t* pOut, size_t nFrames);
  // The loudest the mix gives out, a little below full scale (32767 of 16
  // bits): a limited sum never touches it.
  static constexpr float kCeiling = 0.995f;

 private:
  void Limit(float* pAcc, size_t nFrames);
  void RenderVoice(MixVoice& v, float* pAcc, size_t nFrames);
  void AdvanceVoice(MixVoice& v, size_t nFrames);

  int m_nRate;
  float m_fMaster = 1.0f;
  float m_fLimitGain = 1.0f;  // the limiter's gain now
  std::mutex m_mutex;
  std::vector<MixVoice*> m_active;
  std::vector<float> m_acc;
};

// Streams 16-bit stereo frames to "<path>.part" and, on Close, completes the
// WAV header and renames it to the path, so no half-written file is left
// under the final name.
class WavCapture {
 public:
  WavCapture() = default;
  ~WavCapture() { Close(); }
  WavCapture(const WavCapture&) = delete;
  WavCapture& operator=(const WavCapture&) = delete;
  bool Open(const std::string& sPath, int nRate);
  bool IsOpen() const { return m_pFile != nullptr; }
  void Append(const int16_t* pFrames, size_t nFrames);
  bool Close();

 private:
  std::FILE* m_pFile = nullptr;
  std::string m_sPath;
  std::string m_sPartPath;
  int m_nRate = 0;
  uint64_t m_nDataBytes = 0;
  bool m_bFailed = false;
};

}  // namespace qwin
