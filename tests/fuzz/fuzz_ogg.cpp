// Ogg Vorbis decoder over arbitrary bytes, at every rate limit and depth.
#include <cstdint>
#include <cstdlib>

#include "zuv32/libs/SoundMgr/OggVorbis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int limits[2] = {-1, 22050};
  const DWORD flags = data[0] & 1;
  const int limit = limits[(data[0] >> 1) & 1];
  WAVEFORMATEX* format = nullptr;
  BYTE* pcm = nullptr;
  DWORD pcmSize = 0;
  const int r = DecodeOggToPcm(data + 1, static_cast<DWORD>(size - 1), &format, &pcm, &pcmSize, limit, flags);
  if (r == 0) {
    if (!format || !pcm || pcmSize == 0) __builtin_trap();
    volatile BYTE sink = pcm[pcmSize - 1];
    (void)sink;
  } else if (format || pcm || pcmSize) {
    __builtin_trap();  // a failure hands out nothing
  }
  std::free(format);
  std::free(pcm);
  return 0;
}
