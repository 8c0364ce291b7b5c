// Our own writers of the BMP and PID test files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/ImageFixtures.h"

namespace testpid {

// Builds image files as byte vectors: both encoders reduce the picture to palette and indices,
// then store header fields low byte first at fixed offsets (258 becomes 02 01 00 00). Those bytes
// must already exist, so the buffers start zeroed and unwritten fields stay 0. The PID grows by
// appending, while the BMP is sized in full first. Paletted output needs at most 256 distinct
// colours, as an index is one byte.
inline void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (uint8_t)(x >> (8 * i));
}

// Palette of the picture's distinct colours (alpha ignored) and the indices.
inline std::vector<imgfix::Rgba> Indexed(const imgfix::Picture& pic, std::vector<uint8_t>& idx) {
  std::vector<imgfix::Rgba> pal;
  for (const imgfix::Rgba& c : pic.px) {
    // Equality compares alpha too, so a fixed 255 lets pixels differing only in alpha share an
    // entry.
    imgfix::Rgba o{c.r, c.g, c.b, 255};
    auto it = std::find(pal.begin(), pal.end(), o);
    // Entries keep first-seen order: red, blue, red gives 0, 1, 0.
    if (it == pal.end()) it = pal.insert(pal.end(), o);
    idx.push_back((uint8_t)(it - pal.begin()));
  }
  return pal;
}

// PID: 32-byte header, PCX-coded rows (width rounded up to even), palette at the end with 0x80.
inline std::vector<uint8_t> EncodePid(const imgfix::Picture& pic, uint32_t flags, int offX = 0, int offY = 0) {
  std::vector<uint8_t> out(32, 0);
  Put32(out, 4, flags);
  Put32(out, 8, (uint32_t)pic.w);
  Put32(out, 12, (uint32_t)pic.h);
  Put32(out, 16, (uint32_t)offX);
  Put32(out, 20, (uint32_t)offY);
  std::vector<uint8_t> idx;
  std::vector<imgfix::Rgba> pal = Indexed(pic, idx);
  std::vector<uint8_t> rows;
  // Width 3 gives 4 and width 4 stays 4; the extra column repeats the row's last pixel.
  const int rowBytes = (pic.w + 1) & ~1;
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < rowBytes; ++x) rows.push_back(idx[(size_t)y * pic.w + std::min(x, pic.w - 1)]);
  imgfix::PcxRle(rows.data(), rows.size(), out);
  // Without this flag the colours are dropped and only indices remain.
  if (flags & 0x80) {
    for (int i = 0; i < 256; ++i) {
      const imgfix::Rgba c = i < (int)pal.size() ? pal[i] : imgfix::Rgba{0, 0, 0, 255};
      out.push_back(c.r);
      out.push_back(c.g);
      out.push_back(c.b);
    }
  }
  return out;
}

// BMP of 8 or 24 bits, bottom-up rows padded to 4 bytes.
inline std::vector<uint8_t> EncodeBmp(const imgfix::Picture& pic, int bits) {
  std::vector<uint8_t> idx;
  std::vector<imgfix::Rgba> pal = Indexed(pic, idx);
  const size_t palBytes = bits == 8 ? 1024 : 0;
  // At 24 bits, width 3 takes 9 bytes, padded to 12.
  const size_t stride = ((size_t)pic.w * (bits / 8) + 3) & ~(size_t)3;
  std::vector<uint8_t> out(54 + palBytes + stride * pic.h, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, (uint32_t)out.size());
  Put32(out, 10, (uint32_t)(54 + palBytes));
  Put32(out, 14, 40);
  Put32(out, 18, (uint32_t)pic.w);
  Put32(out, 22, (uint32_t)pic.h);
  out[26] = 1;
  out[28] = (uint8_t)bits;
  for (size_t i = 0; i < pal.size() && bits == 8; ++i) {
    out[54 + i * 4] = pal[i].b;
    out[55 + i * 4] = pal[i].g;
    out[56 + i * 4] = pal[i].r;
  }
  for (int y = 0; y < pic.h; ++y) {
    // With height 2, y = 0 lands in stored row 1, the last.
    uint8_t* row = &out[54 + palBytes + (size_t)(pic.h - 1 - y) * stride];
    for (int x = 0; x < pic.w; ++x) {
      const imgfix::Rgba c = pic.At(x, y);
      if (bits == 8) {
        row[x] = idx[(size_t)y * pic.w + x];
      } else {
        row[x * 3] = c.b;
        row[x * 3 + 1] = c.g;
        row[x * 3 + 2] = c.r;
      }
    }
  }
  return out;
}

}  // namespace testpid
