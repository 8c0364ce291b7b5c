// oggtone: renders a sound recipe (a small text file) into mono Ogg Vorbis
// carrying the comment ORIGSIZE=<bytes of the 16-bit PCM>. The same recipe
// gives the same bytes on every run: noise comes from a fixed-seed generator
// and the Ogg stream serial number is fixed.
//
// Recipe format: one command per line; "#" starts a comment; times and
// durations in seconds, frequencies in Hz or note names (C4, F#3, Bb5; A4 = 440),
// amplitudes 0..1.
//
//   rate 22050|44100          output rate (default 22050)
//   quality Q                 Vorbis VBR quality -0.1..1 (default 0.4)
//   seed N                    noise seed (default 1)
//   length S                  total length (default: end of the last sound)
//   gain G                    master gain (default 1)
//   wave sine|square|saw|triangle     waveform of later tones (default sine)
//   env A D S R               envelope of later sounds: attack, decay,
//                             sustain level (0..1), release (default 0.005 0 1 0.005)
//   tone START DUR FREQ AMP             one tone
//   sweep START DUR F0 F1 AMP           a tone gliding from F0 to F1
//   chord START DUR AMP F1 F2 ...       several tones at once
//   melody START NOTEDUR AMP N1 N2 ...  notes one after another ("-" rests)
//   noise START DUR AMP                 white noise
//   vibrato RATE DEPTH                  later tones wobble by DEPTH (fraction of
//                                       the frequency) RATE times a second (default 0 0)
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace oggtone {

struct Rendered {
  int nRate = 22050;
  float fQuality = 0.4f;
  std::vector<float> samples;  // mono, -1..1
};

// False with pError set ("line N: ...") for a malformed recipe.
bool RenderRecipe(const std::string& sText, Rendered* pOut, std::string* pError);

// Encodes interleaved float samples as Ogg Vorbis with the given comments.
bool EncodeOggVorbis(const float* pSamples, size_t nFrames, int nChannels, int nRate, float fQuality,
                     const std::vector<std::pair<std::string, std::string>>& comments, std::vector<uint8_t>* pOut);

// The recipe's sound with its ORIGSIZE comment (2 bytes per sample).
bool EncodeRendered(const Rendered& r, std::vector<uint8_t>* pOut);

}  // namespace oggtone
