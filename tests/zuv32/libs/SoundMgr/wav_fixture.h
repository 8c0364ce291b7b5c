// A RIFF WAVE of 16-bit mono 22,050 Hz samples, all of one byte value.
#pragma once

#include <string>

#include "platform/dsound/dsound.h"
#include "tests/zuv32/libs/Rez/rez_builder.h"

inline std::string WavFixture(uint32_t nBytes, char cFill = '\0') {
  std::string s = "RIFF";
  RezBuilder::Append32(s, 36 + nBytes);
  s += "WAVEfmt ";
  RezBuilder::Append32(s, 16);
  const WAVEFORMATEX f = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  s.append(reinterpret_cast<const char*>(&f), 16);
  s += "data";
  RezBuilder::Append32(s, nBytes);
  s.append(nBytes, cFill);
  return s;
}
