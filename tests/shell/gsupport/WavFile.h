// A RIFF WAVE file of 16-bit mono samples, for sound items in test archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dsound/dsound.h"
#include "tests/zuv32/libs/Rez/rez_builder.h"

// The RIFF size counts all that follows it: 4 for WAVE, 24 for the format chunk, 8 for the data
// header and the samples. Three samples give 42 there, 6 in the data chunk and 50 bytes in all.
inline std::string PcmWav16Mono(const std::vector<int16_t>& samples, uint32_t nRate = 22050) {
  const auto n = static_cast<uint32_t>(samples.size());
  std::string s = "RIFF";
  RezBuilder::Append32(s, 36 + 2 * n);
  s += "WAVEfmt ";
  RezBuilder::Append32(s, 16);
  const WAVEFORMATEX f = {WAVE_FORMAT_PCM, 1, nRate, 2 * nRate, 2, 16, 0};
  // Plain PCM needs the first 16 bytes; the trailing cbSize field is left out to match the chunk
  // size above.
  s.append(reinterpret_cast<const char*>(&f), 16);
  s += "data";
  RezBuilder::Append32(s, 2 * n);
  for (int16_t v : samples) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  }
  return s;
}
