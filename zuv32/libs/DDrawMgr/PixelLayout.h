// The display's 16-bit pixel layout, read whenever a primary surface is made
// or the display mode changes. Every 16-bit conversion and blend uses it.
#pragma once

#include "platform/core/wintypes.h"

struct CPixelLayout {
  int nRedShift = 11;
  int nGreenShift = 5;
  int nBlueShift = 0;
  int nRedLoss = 3;
  int nGreenLoss = 2;
  int nBlueLoss = 3;

  bool Is555() const {
    return nRedLoss == 3 && nGreenLoss == 3 && nBlueLoss == 3 && nRedShift == 10 && nGreenShift == 5 && nBlueShift == 0;
  }
  bool Is565() const {
    return nRedLoss == 3 && nGreenLoss == 2 && nBlueLoss == 3 && nRedShift == 11 && nGreenShift == 5 && nBlueShift == 0;
  }
  // Packs 8-bit channels into a 16-bit pixel of this layout.
  WORD Pack(int r, int g, int b) const {
    return static_cast<WORD>(((r >> nRedLoss) << nRedShift) | ((g >> nGreenLoss) << nGreenShift) |
                             ((b >> nBlueLoss) << nBlueShift));
  }
};

CPixelLayout& DisplayLayout();
// Sets the layout from channel masks (shift of the lowest bit, 8 minus the bit count)
// and rebuilds the blend tables.
void SetDisplayLayoutFromMasks(DWORD nRed, DWORD nGreen, DWORD nBlue);
