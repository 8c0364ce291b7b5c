// Inside the platform layer only: a software picture with the few drawing
// operations of the self-drawn form and menu bar, text through FreeType.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qwin::detail {

constexpr uint32_t kFace = 0xECE9D8, kText = 0x000000, kShadow = 0x808080, kLight = 0xFFFFFF, kBox = 0xFFFFFF,
                   kHighlight = 0x316AC5;

class Canvas {
 public:
  Canvas(int w, int h);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  // A system sans-serif font at 13 pixels; false when none is found (text is then not drawn).
  bool OpenFont();
  void Resize(int w, int h);
  void Fill(int l, int t, int r, int b, uint32_t c);
  void Frame(int l, int t, int r, int b, uint32_t topLeft, uint32_t bottomRight);
  // Texts are UTF-8.
  int TextWidth(const std::string& s);
  // Draws at the baseline y.
  void Text(int x, int y, const std::string& s, uint32_t color);
  const std::vector<uint32_t>& Pixels() const { return px_; }
  int Width() const { return w_; }
  int Height() const { return h_; }

 private:
  int w_, h_;
  std::vector<uint32_t> px_;
  void* lib_ = nullptr;
  void* face_ = nullptr;
};

// A caption without its "&" mnemonic marks ("&&" stays one "&").
std::string CaptionText(const std::string& s);

}  // namespace qwin::detail
