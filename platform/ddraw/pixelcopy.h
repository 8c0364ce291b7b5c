// Rectangle fill and copy kernels of the software display device.
#pragma once

#include "platform/core/wintypes.h"

namespace qwin {

struct BlitArgs {
  BYTE* dst = nullptr;
  int dstPitch = 0;
  const BYTE* src = nullptr;
  int srcPitch = 0;
  int bpp = 32;
  RECT dstRect = {};
  RECT srcRect = {};  // stretched (nearest pixel) when its size differs
  bool keyed = false;
  DWORD key = 0;
  DWORD keyMask = 0xFFFFFFFF;  // the colour bits compared with the key
  DWORD mirror = 0;            // 2 left-right, 4 up-down
};

// Rectangles must already lie inside their surfaces.
void FillPixels(BYTE* bits, int pitch, int bpp, const RECT& rect, DWORD colour);
void BlitPixels(const BlitArgs& a);

// Row kernels (also used by the benchmarks).
void CopyRowKeyed32(uint32_t* dst, const uint32_t* src, int count, uint32_t key, uint32_t keyMask);
void CopyRowKeyed16(uint16_t* dst, const uint16_t* src, int count, uint16_t key);

}  // namespace qwin
