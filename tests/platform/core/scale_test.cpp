#include "platform/core/scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/backend_impl.h"

namespace {

using qwin::detail::FrameScaler;

// A frame of bpp bits whose pixels come from a small linear generator.
struct TestFrame {
  int w, h, bpp;
  std::vector<uint8_t> bits;
  uint32_t seed = 12345;
  TestFrame(int w_, int h_, int bpp_) : w(w_), h(h_), bpp(bpp_), bits(static_cast<size_t>(w_) * h_ * (bpp_ / 8)) {
    Paint(RECT{0, 0, w, h});
  }
  uint32_t Next() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  }
  void Paint(const RECT& r) {
    const int bytes = bpp / 8;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const uint32_t v = Next();
        std::memcpy(&bits[(static_cast<size_t>(y) * w + x) * bytes], &v, static_cast<size_t>(bytes));
      }
  }
  qwin::FrameImage Image() const {
    qwin::FrameImage f;
    f.pixels = bits.data();
    f.width = w;
    f.height = h;
    f.pitch = w * (bpp / 8);
    f.bitsPerPixel = bpp;
    return f;
  }
};

std::vector<uint32_t> ScaleWhole(const FrameScaler& s, const TestFrame& f) {
  std::vector<uint32_t> out(static_cast<size_t>(s.OutWidth()) * s.OutHeight());
  EXPECT_TRUE(s.Scale(f.Image(), RECT{0, 0, s.OutWidth(), s.OutHeight()}, out.data(), s.OutWidth() * 4));
  return out;
}

}  // namespace

// Scaling again only the output over changed rectangles gives the picture a
// whole new scaling gives, for enlarging, shrinking, whole and odd scales.
TEST(FrameScaler, ChangedRectanglesGiveTheWholeScaling) {
  struct Case {
    int sw, sh, ow, oh;
    bool nearest;
    int bpp;
  } cases[] = {
      {64, 48, 80, 60, false, 32},       {64, 48, 80, 60, false, 16},  {64, 48, 128, 96, true, 32},
      {64, 48, 51, 38, false, 32},       {37, 29, 100, 61, false, 24}, {64, 48, 64, 48, true, 16},
      {1024, 768, 1280, 960, false, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.ow << "x" << c.oh << " " << c.bpp);
    TestFrame frame(c.sw, c.sh, c.bpp);
    FrameScaler s;
    s.Setup(c.sw, c.sh, c.ow, c.oh, c.nearest);
    std::vector<uint32_t> shown = ScaleWhole(s, frame);
    for (int round = 0; round < 20; ++round) {
      const int x = static_cast<int>(frame.Next() % c.sw), y = static_cast<int>(frame.Next() % c.sh);
      const RECT r{x, y, std::min(c.sw, x + 1 + static_cast<int>(frame.Next() % 9)),
                   std::min(c.sh, y + 1 + static_cast<int>(frame.Next() % 9))};
      frame.Paint(r);
      ASSERT_TRUE(s.Scale(frame.Image(), s.OutputOf(r), shown.data(), c.ow * 4));
      ASSERT_EQ(shown, ScaleWhole(s, frame)) << "round " << round;
    }
  }
}

// At its own size, or a whole multiple of it, every output pixel is the
// frame's pixel as a shot shows it.
TEST(FrameScaler, WholeScalesCopyThePixels) {
  TestFrame frame(40, 30, 16);
  qwin::detail::StoredFrame want;
  ASSERT_TRUE(qwin::detail::ConvertFrame(frame.Image(), want));
  for (int k : {1, 2, 3}) {
    FrameScaler s;
    s.Setup(40, 30, 40 * k, 30 * k, true);
    const std::vector<uint32_t> out = ScaleWhole(s, frame);
    for (int y = 0; y < 30 * k; ++y)
      for (int x = 0; x < 40 * k; ++x)
        ASSERT_EQ(out[static_cast<size_t>(y) * 40 * k + x], want.pixels[static_cast<size_t>(y / k) * 40 + x / k])
            << k << " " << x << "," << y;
  }
  FrameScaler other;
  other.Setup(40, 30, 80, 60, false);
  std::vector<uint32_t> out(80 * 60);
  TestFrame small(20, 30, 16);
  EXPECT_FALSE(other.Scale(small.Image(), RECT{0, 0, 80, 60}, out.data(), 80 * 4));  // not the frame it was set up for
  EXPECT_EQ(other.OutputOf(RECT{50, 0, 60, 10}).right, 0);                           // outside the frame: nothing
}
