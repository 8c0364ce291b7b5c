// Audio output back-ends of the software mixer (internal to qwin_dsound).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qwin {

typedef void (*MixCallback)(void* pContext, int16_t* pStereo, size_t nFrames);

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
};

// Opens SDL's audio device (index -1: the default one) as 16-bit stereo at
// nRate; the callback runs on SDL's audio thread. Null with pError set when
// no device can be opened.
std::unique_ptr<AudioOutput> OpenSdlOutput(int nDeviceIndex, int nRate, MixCallback pfnMix, void* pContext,
                                           std::string* pError);
// Whether a sound server or sound card is there to play through, found
// without starting SDL's audio (which loads every sound client library):
// a driver SDL has named by SDL_AUDIODRIVER, a PulseAudio or PipeWire
// server, or a sound device.
bool SoundSystemPresent();
// The SDL audio driver's name and its output devices; false when SDL audio
// cannot start.
bool ListSdlDevices(std::string* pDriver, std::vector<std::string>* pNames);

}  // namespace qwin
