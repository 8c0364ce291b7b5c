// Ogg Vorbis fixtures made with the encoder of the sound tool.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "tools/oggtone/OggTone.h"

// A sine of nSeconds at nRate on every channel (amplitude per channel).
inline std::vector<uint8_t> OggTone(int nRate, double dSeconds, const std::string& sOrigSize,
                                    std::vector<double> amps = {0.5}, double dHz = 440.0) {
  const int channels = static_cast<int>(amps.size());
  const size_t frames = static_cast<size_t>(nRate * dSeconds);
  std::vector<float> pcm(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm[i * channels + c] = static_cast<float>(amps[c] * std::sin(2 * M_PI * dHz * i / nRate));
  std::vector<std::pair<std::string, std::string>> comments = {{"TITLE", "test"}};
  if (!sOrigSize.empty()) comments.emplace_back("ORIGSIZE", sOrigSize);
  std::vector<uint8_t> out;
  oggtone::EncodeOggVorbis(pcm.data(), frames, channels, nRate, 0.4f, comments, &out);
  return out;
}
