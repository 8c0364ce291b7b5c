// Save files: any bytes must load or be refused without touching memory
// outside the image. Links shell.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "shell/saves/SaveGame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static CSaveFile s_Save;
  int nMode = 0;
  // The bytes as a whole file image.
  s_Save.ReadImage(pData, nSize, nMode);
  // The bytes as the enciphered text of a well-framed image.
  std::vector<BYTE> image(CSaveFile::kImageSize, 0);
  std::memcpy(image.data(), pData, nSize < CSaveFile::kImageSize ? nSize : CSaveFile::kImageSize);
  image[CSaveFile::kVersionOffset] = CSaveFile::kVersion;
  image[CSaveFile::kModeOffset] = nSize ? (pData[0] & 1) : 0;
  if (s_Save.ReadImage(image.data(), image.size(), nMode)) {
    std::vector<BYTE> again;
    s_Save.BuildImage(nMode, again);
  }
  return 0;
}
