// Text layout and drawing: arbitrary bytes as the text, with flags, sizes,
// rectangle, shadow and spacing taken from the first bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zuv32/libs/QorText/QorText.h"

namespace {

CQorText* Text() {
  static CQorText* s_text = [] {
    auto* p = new CQorText;
    p->Init(nullptr, nullptr, nullptr, false);
    p->SetDefaultFont(p->LoadFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "Sans", false, 0,
                                  true, 0, 1700));
    return p;
  }();
  return s_text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12 || size > 4096) return 0;
  CQorText* text = Text();
  if (!text->GetDefaultFont()) return 0;
  const DWORD flags = (DWORD)(data[0] | (data[1] << 8)) & 0x3FFF;
  const int sizeY = (data[2] % 40) * 64;  // 0 to 39 points
  const int sizeX = (data[3] & 1) ? sizeY : 0;
  // A byte read as a signed one, -128 to 127.
  const auto s8 = [&](int i) { return data[i] < 128 ? int(data[i]) : int(data[i]) - 256; };
  int left = s8(4), top = s8(5), right = left + data[6], bottom = top + data[7];
  const int shadowX = s8(8) % 6, shadowY = s8(9) % 6;
  const int spacing = s8(10) % 30, extra = s8(11) * 4;
  std::string s(reinterpret_cast<const char*>(data + 12), size - 12);
  s = s.c_str();  // up to the first zero byte
  std::vector<BYTE> bits(64 * 32 * 4, 0);
  const EQorTextPixelFormat formats[] = {EQorTextPixelFormat::Bgrx32, EQorTextPixelFormat::Bgr24,
                                         EQorTextPixelFormat::Rgb555, EQorTextPixelFormat::Rgb565};
  const EQorTextPixelFormat format = formats[(data[3] >> 1) & 3];
  CQorTextBitsTarget target(bits.data(), 64, 32, 64 * CQorTextBitsTarget::BytesPerPixel(format), format);
  text->DrawTextToTarget((data[3] & 8) ? nullptr : &target, s.c_str(), &left, &top, &right, &bottom, nullptr, sizeX,
                         sizeY, 0xFFFFFF, data[6], shadowX, shadowY, 0, data[7], spacing, flags, extra);
  return 0;
}
