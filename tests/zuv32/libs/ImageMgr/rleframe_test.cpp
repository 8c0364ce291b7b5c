#include "zuv32/libs/ImageMgr/RleFrame.h"

#include <gtest/gtest.h>

#include <vector>

#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/ImageMgr/ImageLoaders.h"

namespace {

// A PID holding raw run data (flag 0x20), optionally with a palette.
std::vector<uint8_t> RlePid(int w, int h, const std::vector<uint8_t>& runs, DWORD flags, int key = 0) {
  std::vector<uint8_t> d(32, 0);
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = (uint8_t)(v >> (8 * i));
  };
  put(4, flags | PID_FLAG_RLE_FRAME);
  put(8, (uint32_t)w);
  put(12, (uint32_t)h);
  d[24] = (uint8_t)key;
  d.insert(d.end(), runs.begin(), runs.end());
  if (flags & PID_FLAG_PALETTE)
    for (int i = 0; i < 256; ++i) {
      d.push_back((uint8_t)i);          // red = index
      d.push_back((uint8_t)(255 - i));  // green
      d.push_back(0);
    }
  return d;
}

// One row: skip 20, literal 12 pixels valued 1..12.
std::vector<uint8_t> Row32() {
  std::vector<uint8_t> r{0x80 + 20, 12};
  for (int i = 1; i <= 12; ++i) r.push_back((uint8_t)i);
  return r;
}

struct Page8 {
  std::vector<uint8_t> px = std::vector<uint8_t>(32 * 2, 0xEE);
  uint8_t At(int x, int y) const { return px[y * 32 + x]; }
};

bool Draw8(CRleFrame& f, Page8& p, bool mx, bool my, RECT src = {0, 0, 31, 0}, RECT dst = {0, 0, 31, 0}) {
  return f.DrawToMemory(p.px.data(), 32, 32, 2, 8, false, dst, src, mx, my);
}

}  // namespace

TEST(RleFrame, CreateRefusals) {
  CRleFrame f;
  const std::vector<uint8_t> pid = RlePid(32, 1, Row32(), 0);
  EXPECT_FALSE(f.Create(pid.data(), pid.size(), 32));
  EXPECT_FALSE(f.Create(pid.data(), pid.size(), 24));
  EXPECT_FALSE(f.Create(pid.data(), 31, 8));  // shorter than the header
  std::vector<uint8_t> cut(pid.begin(), pid.end() - 1);
  EXPECT_FALSE(f.Create(cut.data(), cut.size(), 8));  // the last literal missing
  EXPECT_FALSE(f.Create(RlePid(30, 1, Row32(), 0).data(), RlePid(30, 1, Row32(), 0).size(), 8));  // run past the row
  const std::vector<uint8_t> tall = RlePid(32, 2, Row32(), 0);
  EXPECT_FALSE(f.Create(tall.data(), tall.size(), 8));  // a row missing
  const std::vector<uint8_t> palShort = RlePid(32, 1, Row32(), PID_FLAG_PALETTE);
  EXPECT_FALSE(f.Create(palShort.data(), 799, 8));
  // 16 bits needs the palette to convert.
  EXPECT_FALSE(f.Create(pid.data(), pid.size(), 16));
  ASSERT_TRUE(f.Create(pid.data(), pid.size(), 8));
  EXPECT_EQ(f.GetMode(), 1);
  EXPECT_EQ(f.GetParameter(), 128);
  EXPECT_EQ(f.GetColorKey(), -1);
  const std::vector<uint8_t> keyed = RlePid(32, 1, Row32(), PID_FLAG_KEY_BYTE, 9);
  ASSERT_TRUE(f.Create(keyed.data(), keyed.size(), 8));
  EXPECT_EQ(f.GetColorKey(), 9);
}

TEST(RleFrame, PlainMirroredAndModes) {
  CRleFrame f;
  const std::vector<uint8_t> pid = RlePid(32, 1, Row32(), 0);
  ASSERT_TRUE(f.Create(pid.data(), pid.size(), 8));
  Page8 p;
  ASSERT_TRUE(Draw8(f, p, false, false));
  EXPECT_EQ(p.At(19, 0), 0xEE);
  EXPECT_EQ(p.At(20, 0), 1);
  EXPECT_EQ(p.At(31, 0), 12);
  Page8 m;
  ASSERT_TRUE(Draw8(f, m, true, false));
  EXPECT_EQ(m.At(11, 0), 1);
  EXPECT_EQ(m.At(0, 0), 12);
  EXPECT_EQ(m.At(12, 0), 0xEE);
  // Mirrored top-bottom into a two-row destination: the row lands at the bottom.
  Page8 v;
  ASSERT_TRUE(Draw8(f, v, false, true, {0, 0, 31, 0}, {0, 1, 31, 1}));
  EXPECT_EQ(v.At(20, 1), 1);
  // A source rectangle cuts runs at its edges.
  Page8 c;
  ASSERT_TRUE(Draw8(f, c, false, false, {22, 0, 24, 0}, {0, 0, 2, 0}));
  EXPECT_EQ(c.At(0, 0), 3);
  EXPECT_EQ(c.At(2, 0), 5);
  EXPECT_EQ(c.At(3, 0), 0xEE);
  // Mode 5 fills the shape with the parameter.
  Page8 five;
  f.SetMode(5, nullptr);
  f.SetParameter(7);
  ASSERT_TRUE(Draw8(f, five, false, false));
  EXPECT_EQ(five.At(20, 0), 7);
  EXPECT_EQ(five.At(31, 0), 7);
  EXPECT_EQ(five.At(19, 0), 0xEE);
  // Mode 2 through a table: T[d * 256 + s].
  std::vector<uint8_t> table(65536, 0);
  table[0xEE * 256 + 1] = 0x42;
  CRleModeTable t{table.data(), table.size()};
  f.SetMode(2, &t);
  Page8 two;
  ASSERT_TRUE(Draw8(f, two, false, false));
  EXPECT_EQ(two.At(20, 0), 0x42);
  // Mode 9 draws nothing; a table mode without a table draws nothing.
  Page8 none;
  f.SetMode(9, nullptr);
  EXPECT_TRUE(Draw8(f, none, false, false));
  f.SetMode(2, nullptr);
  EXPECT_TRUE(Draw8(f, none, false, false));
  EXPECT_EQ(none.At(20, 0), 0xEE);
  // Modes for 16-bit pixels fail on 8 bits; a rectangle outside the frame fails.
  f.SetMode(10, &t);
  EXPECT_FALSE(Draw8(f, none, false, false));
  f.SetMode(1, nullptr);
  EXPECT_FALSE(Draw8(f, none, false, false, {0, 0, 32, 0}));
  EXPECT_FALSE(Draw8(f, none, false, false, {0, 0, 31, 1}));
}

TEST(RleFrame, SixteenBitConversionAndBlend) {
  DisplayLayout() = CPixelLayout{};  // 565
  CRleFrame f;
  const std::vector<uint8_t> pid = RlePid(32, 1, Row32(), PID_FLAG_PALETTE);
  ASSERT_TRUE(f.Create(pid.data(), pid.size(), 16));
  EXPECT_EQ(f.GetSrcBytesPerPixel(), 2);
  std::vector<uint8_t> page(32 * 2, 0);
  ASSERT_TRUE(f.DrawToMemory(page.data(), 64, 32, 1, 16, false, {0, 0, 31, 0}, {0, 0, 31, 0}, false, false));
  const WORD px20 = (WORD)(page[40] | (page[41] << 8));
  EXPECT_EQ(px20, DisplayLayout().Pack(1, 254, 0));
  EXPECT_EQ(page[38], 0);
  // Mode 8 at parameter 128 (level 16) halves towards the destination (black).
  f.SetMode(8, nullptr);
  f.SetParameter(128);
  std::vector<uint8_t> blend(32 * 2, 0);
  ASSERT_TRUE(f.DrawToMemory(blend.data(), 64, 32, 1, 16, false, {0, 0, 31, 0}, {0, 0, 31, 0}, false, false));
  const WORD b31 = (WORD)(blend[62] | (blend[63] << 8));
  const WORD full = DisplayLayout().Pack(12, 243, 0);
  EXPECT_EQ((b31 >> 5) & 63, ((full >> 5) & 63) / 2);
  // Indices kept (flag 0x40) on 16 bits: mode 10 looks them up in a 16-bit table.
  const std::vector<uint8_t> kept = RlePid(32, 1, Row32(), PID_FLAG_RLE_MODE2);
  ASSERT_TRUE(f.Create(kept.data(), kept.size(), 16));
  EXPECT_EQ(f.GetSrcBytesPerPixel(), 1);
  std::vector<uint8_t> t16(512, 0);
  t16[2 * 12] = 0x34;
  t16[2 * 12 + 1] = 0x12;
  CRleModeTable t{t16.data(), t16.size()};
  f.SetMode(10, &t);
  std::vector<uint8_t> out(64, 0);
  ASSERT_TRUE(f.DrawToMemory(out.data(), 64, 32, 1, 16, false, {0, 0, 31, 0}, {0, 0, 31, 0}, false, false));
  EXPECT_EQ(out[62], 0x34);
  EXPECT_EQ(out[63], 0x12);
  // A table too short for an index leaves that pixel.
  CRleModeTable shortT{t16.data(), 4};
  f.SetMode(10, &shortT);
  std::vector<uint8_t> out2(64, 0);
  ASSERT_TRUE(f.DrawToMemory(out2.data(), 64, 32, 1, 16, false, {0, 0, 31, 0}, {0, 0, 31, 0}, false, false));
  EXPECT_EQ(out2[62], 0);
}

// Modes 8 and 11 blend each 5-bit channel as (d x L + s x (32 - L)) / 32 at
// level L = parameter >> 3; on 565 the green channel blends its top five bits.
TEST(RleFrame, TranslucentModesBlendFiveBitChannelsAtTheParameterLevel) {
  struct Case {
    bool b555;
    int mode, param;
  } cases[] = {{false, 8, 128},  {false, 8, 8},  {false, 8, 256}, {false, 11, 128},
               {false, 11, 263}, {true, 8, 128}, {true, 8, 256},  {true, 11, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.b555 ? 555 : 565) << " mode " << c.mode << " p " << c.param);
    if (c.b555)
      SetDisplayLayoutFromMasks(0x7C00, 0x03E0, 0x001F);
    else
      SetDisplayLayoutFromMasks(0xF800, 0x07E0, 0x001F);
    const CPixelLayout& lay = DisplayLayout();
    // Column 20 holds palette entry 1: red 1, green 254 (odd in 6 bits), blue 0.
    CRleFrame f;
    const std::vector<uint8_t> pid = RlePid(32, 1, Row32(), c.mode == 8 ? PID_FLAG_PALETTE : PID_FLAG_RLE_MODE2);
    ASSERT_TRUE(f.Create(pid.data(), pid.size(), 16));
    const WORD source = lay.Pack(1, 254, 0);
    std::vector<uint8_t> t16(512, 0);
    t16[2] = (uint8_t)(source & 0xFF);
    t16[3] = (uint8_t)(source >> 8);
    CRleModeTable table{t16.data(), t16.size()};
    f.SetMode(c.mode, c.mode == 11 ? &table : nullptr);
    f.SetParameter(c.param);
    const WORD dest = lay.Pack(200, 101, 40);  // green odd in 6 bits too
    std::vector<uint8_t> page(64);
    for (size_t i = 0; i < page.size(); i += 2) page[i] = (uint8_t)(dest & 0xFF), page[i + 1] = (uint8_t)(dest >> 8);
    ASSERT_TRUE(f.DrawToMemory(page.data(), 64, 32, 1, 16, c.b555, {0, 0, 31, 0}, {0, 0, 31, 0}, false, false));
    const int L = c.param >> 3;
    auto mix = [L](int d, int s) { return (d * L + s * (32 - L)) / 32; };
    const int rs = c.b555 ? 10 : 11, gs = c.b555 ? 5 : 6;
    const WORD want = (WORD)((mix((dest >> rs) & 31, (source >> rs) & 31) << rs) |
                             (mix((dest >> gs) & 31, (source >> gs) & 31) << gs) | mix(dest & 31, source & 31));
    EXPECT_EQ((WORD)(page[40] | (page[41] << 8)), want);
  }
  SetDisplayLayoutFromMasks(0xF800, 0x07E0, 0x001F);
}
