// WAVE parser and the PCM conversion over arbitrary bytes.
#include <cstdint>
#include <vector>

#include "zuv32/libs/DSndMgr/DSndMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WAVEFORMATEX format{};
  const BYTE* samples = nullptr;
  DWORD n = 0;
  if (!CDSndMgr::ParseWave(data, static_cast<DWORD>(size), &format, &samples, &n)) return 0;
  if (samples < data || samples + n > data + size) __builtin_trap();
  volatile BYTE sink = n ? samples[n - 1] : 0;
  (void)sink;
  static CDSndMgr mgr;  // never initialised: conversion needs no device
  WAVEFORMATEX out{};
  std::vector<BYTE> pcm;
  mgr.ConvertToPcm(&format, samples, n, &out, &pcm);
  return 0;
}
