// Font files handed to the text system: any bytes either open as a face or are
// refused, and a face that opens lays out and draws a short text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zuv32/libs/QorText/QorText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize > 256 * 1024) return 0;
  CQorText text;
  text.Init(nullptr, nullptr, nullptr, false);
  CQorTextFont* pFont = text.LoadFontFromMemory(std::vector<BYTE>(pData, pData + nSize), "Fuzz", 0, 0, 1700);
  if (pFont) {
    text.SetDefaultFont(pFont);
    std::vector<BYTE> bits(48 * 24 * 4, 0);
    CQorTextBitsTarget target(bits.data(), 48, 24, 48 * 4, EQorTextPixelFormat::Bgrx32);
    for (int nSize64 : {0, 11 * 64, 30 * 64}) {
      int left = 0, top = 0, right = 48, bottom = 24;
      text.DrawTextToTarget(&target, "Tessarine \xC3\xA9 42", &left, &top, &right, &bottom, "Fuzz", 0, nSize64,
                            0xFFFFFF, 255, 1, 1, 0, 128, 0, 0, 0);
    }
  }
  text.Term();
  return 0;
}
