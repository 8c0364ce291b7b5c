// Test pictures and their encodings, written with the real encoders
// (libpng, libjpeg-turbo, OpenJPEG) or our own small TGA/PCX writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imgfix {

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

// Pixels top-down, left to right.
struct Picture {
  int w = 0, h = 0;
  std::vector<Rgba> px;
  Rgba At(int x, int y) const { return px[(size_t)y * w + x]; }
};

// 3 x 2, every pixel different, alpha 255/128/0 on the top row.
Picture Asym3x2();
// 5 x 3: an odd width.
Picture Odd5x3();
// Grey pictures (r = g = b) with values that survive 4-bit storage.
Picture Grey3x2();
// A picture of w x h with a smooth gradient (for lossy formats).
Picture Gradient(int w, int h);

enum class PngKind { Rgb, Rgba, Palette, PaletteTrns, Grey, GreyAlpha, Grey4, Rgb16, Rgba16, RgbTrns };
struct PngOptions {
  bool interlace = false;
  bool hasBkgd = false;
  Rgba bkgd{0, 0, 0, 255};
};
std::vector<uint8_t> EncodePng(const Picture& pic, PngKind kind, const PngOptions& opt = {});
std::vector<uint8_t> EncodeJpeg(const Picture& pic, int quality = 100, bool grey = false);
// Lossless JPEG-2000: a JP2 file or a raw code stream; grey takes the red channel.
std::vector<uint8_t> EncodeJp2(const Picture& pic, bool jp2File, bool withAlpha, bool grey = false);
// TGA of 24 or 32 bits, plain or run-length coded, bottom-up or top-down.
std::vector<uint8_t> EncodeTga(const Picture& pic, int bits, bool rle, bool topDown);
// PCX: 8-bit with a palette at the end, or 24-bit in three planes; run-length coded.
std::vector<uint8_t> EncodePcx(const Picture& pic, bool palette8);
// PCX run-length coding of one buffer (runs may span lines).
void PcxRle(const uint8_t* data, size_t n, std::vector<uint8_t>& out);

}  // namespace imgfix
