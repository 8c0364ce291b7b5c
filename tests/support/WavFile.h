// RIFF WAVE files of 16-bit mono PCM, for sound items in test archives.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dsound/dsound.h"
#include "tests/support/RezBuilder.h"

// The header and data chunk around nBytes of sample bytes already in order.
inline std::string PcmWav16MonoBytes(const std::string& sSampleBytes, uint32_t nRate = 22050) {
  const auto n = static_cast<uint32_t>(sSampleBytes.size());
  std::string s = "RIFF";
  RezBuilder::Append32(s, 36 + n);
  s += "WAVEfmt ";
  RezBuilder::Append32(s, 16);
  s += std::string("\x01\x00\x01\x00", 4);  // PCM, one channel
  RezBuilder::Append32(s, nRate);
  RezBuilder::Append32(s, 2 * nRate);
  s += std::string("\x02\x00\x10\x00", 4);  // two bytes a frame, 16 bits
  s += "data";
  RezBuilder::Append32(s, n);
  return s + sSampleBytes;
}

inline std::string PcmWav16Mono(const std::vector<int16_t>& samples, uint32_t nRate = 22050) {
  std::string data;
  data.reserve(2 * samples.size());
  for (int16_t v : samples) {
    data += static_cast<char>(v & 0xFF);
    data += static_cast<char>((v >> 8) & 0xFF);
  }
  return PcmWav16MonoBytes(data, nRate);
}

// nBytes of data at 22,050 Hz, every byte cFill.
inline std::string WavFixture(uint32_t nBytes, char cFill = '\0') {
  return PcmWav16MonoBytes(std::string(nBytes, cFill));
}

// A sine of dSeconds at 22,050 Hz.
inline std::string SineWav(double dSeconds, double dHz, double dAmp = 0.5) {
  const uint32_t n = static_cast<uint32_t>(22050 * dSeconds);
  std::vector<int16_t> samples(n);
  for (uint32_t i = 0; i < n; ++i)
    samples[i] = static_cast<int16_t>(std::lrint(32767.0 * dAmp * std::sin(2 * M_PI * dHz * i / 22050)));
  return PcmWav16Mono(samples);
}
