// Reading and writing the pictures the asset build makes: 8-bit RGBA in
// memory; PNG written with fixed settings and no ancillary chunks, so the
// same pixels always give the same bytes; baseline JPEG at a fixed quality.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagegen {

struct Image {
  int nWidth = 0;
  int nHeight = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
  // The point of the picture that sits on a sprite's position, when it is
  // not the centre; written as the PNG image offset (oFFs, pixels) of minus it.
  bool bHotSpot = false;
  int nHotX = 0;
  int nHotY = 0;

  uint8_t* At(int x, int y) { return &rgba[(size_t(y) * nWidth + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * nWidth + x) * 4]; }
};

// Any PNG (palette, grey, 16-bit, with or without alpha) as RGBA.
bool ReadPng(const std::string& sPath, Image* pOut, std::string* pError);
// Writes through a temporary file that is renamed over the target.
bool WritePng(const std::string& sPath, const Image& img, std::string* pError);
// The picture over an opaque background colour, as JPEG of the given quality.
bool WriteJpeg(const std::string& sPath, const Image& img, int nQuality, uint32_t nBackgroundRgb, std::string* pError);

// Colour-key form: pixels with alpha below nThreshold become transparent
// magenta (255, 0, 255, 0); with bHard every other pixel becomes opaque, so
// that a colour-keyed copy and an alpha blit show the same outline.
void ApplyColourKey(Image* pImg, int nThreshold, bool bHard);

}  // namespace imagegen
