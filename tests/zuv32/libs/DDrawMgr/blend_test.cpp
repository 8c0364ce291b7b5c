/*
 * Checks the blending code at two levels: the row loops and blitters on plain byte buffers, and
 * the blits of CDirSurf on surfaces opened by the fixture. The expected values come from the
 * per-pixel formulas, the 16-bit blend tables or numbers worked out by hand. RandomInputs and Job
 * supply the buffers for the direct calls, and the original destination is kept apart from the
 * output because the formulas need it afterwards. Tests that go through several depths or layouts
 * close the manager with Term before the next Open.
 */
#include <vector>

#include "ddrawmgr_fixture.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/DDrawMgr/SoftBlitRows.h"
#include "zuv32/libs/Util/QorRand.h"

namespace {

class BlendTest : public DDrawMgrFixture {};

TEST_F(BlendTest, BlendTablesMatchTheFormulaEntryByEntry) {
  for (int layout : {555, 565}) {
    Open(16, layout);
    const WORD* R = GetBlendTableRed();
    const WORD* G = GetBlendTableGreen();
    const WORD* B = GetBlendTableBlue();
    // Green is placed by its top five bits, so in 565 it starts at bit 6 and the sixth bit, 0x20,
    // stays clear.
    const int rs = layout == 555 ? 10 : 11, gs = layout == 555 ? 5 : 6;
    int mismatches = 0;
    // There are 33 levels, as both ends count: 0 is all source and 32 all destination.
    for (int i = 0; i <= 32; ++i)
      for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y) {
          // x is the destination, y the source and i the destination's share. Level 16 with x = 31
          // and y = 0 gives 31 * 16 / 32 = 15, at index 16 * 1024 + 31 * 32 = 17376.
          int v = (x * i + y * (32 - i)) / 32;
          int idx = i * 1024 + x * 32 + y;
          mismatches += R[idx] != (v << rs);
          mismatches += G[idx] != (v << gs);
          mismatches += B[idx] != v;
          if (layout == 565) mismatches += (G[idx] & 0x20) != 0;
        }
    EXPECT_EQ(mismatches, 0) << layout;
    EXPECT_EQ(R[0 * 1024 + 5 * 32 + 9], 9 << rs);   // level 0: the source
    EXPECT_EQ(R[32 * 1024 + 5 * 32 + 9], 5 << rs);  // level 32: the destination
    mgr.Term(true);
  }
}

// Random pixels and masks with the edge weights 0, 1, 254 and 255 mixed in.
struct Inputs {
  std::vector<BYTE> dst, src, mask;
};
Inputs RandomInputs(int w, int h, unsigned seed) {
  QorSrand(seed);
  Inputs in;
  // Four bytes for each pixel; the 16-bit tests use the front half of the same buffers.
  for (int i = 0; i < w * h * 4; ++i) {
    in.dst.push_back(static_cast<BYTE>(QorRand()));
    in.src.push_back(static_cast<BYTE>(QorRand()));
  }
  // About a third of the mask comes from these values, where the loops switch between leaving,
  // copying and blending.
  const BYTE edges[] = {0, 1, 2, 254, 255};
  for (int i = 0; i < w * h; ++i)
    in.mask.push_back(QorRand() % 3 == 0 ? edges[QorRand() % 5] : static_cast<BYTE>(QorRand()));
  return in;
}

// The job only points into in and out, so both must outlive it and keep their size. The scratch
// rows are static and shared by all jobs, which rules out running two at once.
BlitJob Job(Inputs& in, std::vector<BYTE>& out, int w, int h, int weight) {
  static std::vector<BYTE> rowA(4096), rowB(4096);
  BlitJob j;
  j.pDst = out.data();
  j.pSrc = in.src.data();
  j.rcDst = {0, 0, w, h};
  // Pitches are for 32-bit pixels; a 16-bit caller has to set them to w * 2 afterwards.
  j.nDstPitch = w * 4;
  j.nSrcPitch = w * 4;
  j.pMask = in.mask.data();
  j.pRowBufDst = rowA.data();
  j.pRowBufSrc = rowB.data();
  j.nWeight = weight;
  return j;
}

TEST(VectorBlitter, MatchesItsScalarFormByteForByte) {
  CBlitterSSE2 vec;
  // Widths below, at and above a group of four, so both whole groups and leftovers are run.
  const int widths[] = {1, 3, 4, 7, 16, 33};
  for (int w : widths) {
    for (int weight : {-1, 0, 1, 7, 128, 254, 255}) {
      Inputs in = RandomInputs(w, 5, 1000 + w);
      std::vector<BYTE> got = in.dst, want = in.dst;
      BlitJob j = Job(in, got, w, 5, weight);
      if (weight < 0)
        vec.Alpha32(j);
      else
        vec.AlphaGlobal32(j);
      for (int p = 0; p < w * 5; ++p) {
        if (weight < 0)
          VectorAlpha32Pixel(&want[p * 4], &in.src[p * 4], in.mask[p]);
        else
          VectorAlphaGlobal32Pixel(&want[p * 4], &in.src[p * 4], in.mask[p], weight);
      }
      ASSERT_EQ(got, want) << "w=" << w << " weight=" << weight;
    }
  }
}

TEST(VectorBlitter, EdgeWeightsAgreeWithTheFormulas) {
  BYTE d[4] = {10, 20, 30, 40}, s[4] = {200, 100, 50, 99};
  BYTE p[4];
  std::memcpy(p, d, 4);
  VectorAlphaGlobal32Pixel(p, s, 0, 255);  // m = 0: unchanged whatever the weight
  EXPECT_EQ(std::memcmp(p, d, 4), 0);
  // The copy includes the fourth byte, so 99 replaces 40.
  VectorAlpha32Pixel(p, s, 255);  // m = 255 copies the whole pixel
  EXPECT_EQ(std::memcmp(p, s, 4), 0);

  // The plain form with m = 255 gives (s x 255 + d) >> 8.
  CBlitter plain;
  Inputs in;
  in.dst = {10, 20, 30, 40};
  in.src = {200, 100, 50, 99};
  in.mask = {255};
  std::vector<BYTE> out = in.dst;
  BlitJob j = Job(in, out, 1, 1, -1);
  plain.Alpha32(j);
  // (200 * 255 + 10) >> 8 is 199, not 200: in the plain form a full mask falls just short of a
  // copy.
  EXPECT_EQ(out[0], (200 * 255 + 10) >> 8);
  EXPECT_EQ(out[2], (50 * 255 + 30) >> 8);
  // The plain form keeps the destination's fourth byte.
  EXPECT_EQ(out[3], 40);
}

TEST_F(BlendTest, MaskedTranslucentAdditiveAndDimAt32Bits) {
  Open(32);
  CDirSurf* dst = Surface(4, 2);
  CDirSurf* src = Surface(4, 2);
  ASSERT_TRUE(dst->Fill(0x00204060));
  ASSERT_TRUE(src->Fill(0x00FFFFFF));
  // Translucency 0 from a source without a key: a plain copy; 255 draws nothing.
  EXPECT_EQ(dst->BltTranslucent(nullptr, src, nullptr, 255, nullptr), DD_OK);
  EXPECT_EQ(Px(dst, 0, 0), 0x00204060u);
  EXPECT_EQ(dst->BltTranslucent(nullptr, src, nullptr, 0, nullptr), DD_OK);
  EXPECT_EQ(Px(dst, 0, 0), 0x00FFFFFFu);
  // Constant translucency t: (s x (255 - t) + d x (t + 1)) >> 8.
  dst->Fill(0x00204060);
  src->Fill(0x00C08040);
  ASSERT_EQ(dst->BltTranslucent(nullptr, src, nullptr, 100, nullptr), DD_OK);
  // The shares 155 and 101 add up to 256. For red, (192 * 155 + 32 * 101) >> 8 = 128.
  auto blend = [](int s, int d) { return uint32_t((s * 155 + d * 101) >> 8); };
  EXPECT_EQ(Px(dst, 1, 1), (blend(0xC0, 0x20) << 16) | (blend(0x80, 0x40) << 8) | blend(0x40, 0x60));
  // Keyed source pixels are skipped.
  dst->Fill(0);
  // The key is the fill colour, so after the next line (0, 0) is the one pixel drawn. Its value is
  // small but survives the blend over black: 2 * 155 >> 8 = 1.
  src->SetColorKey(0x00C08040);
  SetPx(src, 0, 0, 0x00010203);
  ASSERT_EQ(dst->BltTranslucent(nullptr, src, nullptr, 100, nullptr), DD_OK);
  EXPECT_EQ(Px(dst, 1, 0), 0u);
  EXPECT_NE(Px(dst, 0, 0), 0u);
  // -1 takes the key off again, so the blits below draw every pixel.
  src->SetColorKey(-1);

  // Additive saturates.
  dst->Fill(0x00808080);
  src->Fill(0x00FFFFFF);
  ASSERT_TRUE(dst->BltAdditive(nullptr, src, nullptr, nullptr));
  EXPECT_EQ(Px(dst, 3, 1), 0x00FFFFFFu);

  // Dim(100) leaves the pixels, Dim(25) maps 255 to 63.
  ASSERT_TRUE(dst->Dim(100, nullptr));
  EXPECT_EQ(Px(dst, 0, 0), 0x00FFFFFFu);
  // The argument is a percentage: 255 * 25 / 100 = 63, or 0x3F. Above 100 it is refused.
  ASSERT_TRUE(dst->Dim(25, nullptr));
  EXPECT_EQ(Px(dst, 0, 0), 0x003F3F3Fu);
  EXPECT_FALSE(dst->Dim(101, nullptr));

  // Masked: rectangles must fit; translucency 248 still blends at 32 bits (weight 7).
  ASSERT_TRUE(src->CreateAlphaMask(255));
  src->Fill(0x00FFFFFF);
  dst->Fill(0);
  // One pixel wider than the surface: the masked blit refuses it rather than clipping.
  RECT big = {0, 0, 5, 2};
  EXPECT_FALSE(dst->BltAlphaMasked(&big, src, nullptr, 0));
  // The weight is 255 - 248 = 7, so white over black comes out faint but not zero.
  ASSERT_TRUE(dst->BltAlphaMasked(nullptr, src, nullptr, 248));
  EXPECT_NE(Px(dst, 0, 0), 0u);
  EXPECT_LT(Px(dst, 0, 0) & 0xFF, 16u);
}

TEST_F(BlendTest, SixteenBitLimitsAndUnknownLayouts) {
  Open(16, 565);
  CDirSurf* dst = Surface(4, 2);
  CDirSurf* src = Surface(4, 2);
  ASSERT_TRUE(src->CreateAlphaMask(128));
  dst->Fill(0);
  src->Fill(0xFFFF);
  // A translucency at which nothing is drawn still counts as success.
  EXPECT_TRUE(dst->BltAlphaMasked(nullptr, src, nullptr, 248));  // draws nothing
  EXPECT_EQ(Px(dst, 0, 0), 0u);
  src->FreeAlphaMask();
  ASSERT_TRUE(dst->BltAdditive(nullptr, src, nullptr, nullptr));
  EXPECT_EQ(Px(dst, 0, 0), 0xFFFFu);
  // The 16-bit cut-offs: below 8 a plain copy, 248 and above nothing, in
  // between level (t + 1) >> 3 through the tables (white over black or black
  // over white: each side of a cut-off tells itself apart).
  auto grey = [](int r) { return uint32_t((r << 11) | (r << 6) | r); };
  // Level 1 at translucency 8 leaves white at 31 * 31 / 32 = 30; 127 gives level 16 and 15. At 247
  // the level is 31, so black over white leaves 30, and from 248 the white is untouched.
  const struct {
    int translucency;
    uint32_t src, dst, want;
  } cuts[] = {
      {5, 0xFFFF, 0, 0xFFFF},
      {7, 0xFFFF, 0, 0xFFFF},
      {8, 0xFFFF, 0, grey(31 * 31 / 32)},
      {127, 0xFFFF, 0, grey((0 * 16 + 31 * 16) / 32)},
      {247, 0, 0xFFFF, grey(31 * 31 / 32)},
      {248, 0, 0xFFFF, 0xFFFF},
      {254, 0, 0xFFFF, 0xFFFF},
  };
  for (const auto& c : cuts) {
    src->Fill(c.src);
    dst->Fill(c.dst);
    EXPECT_EQ(dst->BltTranslucent(nullptr, src, nullptr, c.translucency, nullptr), DD_OK) << c.translucency;
    EXPECT_EQ(Px(dst, 0, 0), c.want) << c.translucency;
  }
  // The masked blends have the same upper cut-off: black through a full mask
  // over white still darkens at 247 and leaves it white from 248.
  ASSERT_TRUE(src->CreateAlphaMask(255));
  const struct {
    int translucency;
    bool drawn;
  } maskedCuts[] = {{247, true}, {248, false}, {254, false}};
  for (const auto& c : maskedCuts) {
    // Both masked entry points must share the cut-off and report success even where they draw
    // nothing.
    for (int entry = 0; entry < 2; ++entry) {
      // Both surfaces are filled again for each pass, as the pass before may have darkened the
      // destination.
      src->Fill(0);
      dst->Fill(0xFFFF);
      if (entry == 0)
        EXPECT_TRUE(dst->BltAlphaMasked(nullptr, src, nullptr, c.translucency)) << c.translucency;
      else
        EXPECT_EQ(dst->BltTranslucentMasked(nullptr, src, nullptr, c.translucency, nullptr), DD_OK) << c.translucency;
      EXPECT_EQ(Px(dst, 0, 0) != 0xFFFFu, c.drawn) << c.translucency << " entry " << entry;
    }
  }
  src->FreeAlphaMask();
  src->Fill(0xFFFF);
  // A layout that is neither 555 nor 565 fails without drawing.
  CPixelLayout saved = DisplayLayout();
  // DisplayLayout() hands out the shared layout itself, so this changes it for all surfaces. The
  // checks up to the restore are EXPECTs, because a failing ASSERT would return and leave the bad
  // layout behind.
  DisplayLayout().nRedShift = 12;
  dst->Fill(0);
  EXPECT_NE(dst->BltTranslucent(nullptr, src, nullptr, 100, nullptr), DD_OK);
  EXPECT_FALSE(dst->BltAdditive(nullptr, src, nullptr, nullptr));
  EXPECT_EQ(Px(dst, 0, 0), 0u);
  DisplayLayout() = saved;
}

TEST_F(BlendTest, ColourEffects) {
  Open(32);
  CDirSurf* s = Surface(3, 1);
  SetPx(s, 0, 0, 0x00FF0000);  // red: outside the range below
  SetPx(s, 1, 0, 0x00101010);
  SetPx(s, 2, 0, 0x00202020);
  CColorEffect remap;
  remap.nKind = 1;
  // The range test covers the whole pixel: red 0xFF is above 0x40, so that pixel keeps all its
  // channels.
  remap.nRedMax = remap.nGreenMax = remap.nBlueMax = 0x40;
  // An inverting table: 0x10 becomes 0xEF and 0x20 becomes 0xDF.
  for (int i = 0; i < 256; ++i) remap.aRed[i] = remap.aGreen[i] = remap.aBlue[i] = static_cast<BYTE>(255 - i);
  ASSERT_TRUE(s->ApplyColorEffect(&remap));
  EXPECT_EQ(Px(s, 0, 0), 0x00FF0000u);
  EXPECT_EQ(Px(s, 1, 0), 0x00EFEFEFu);
  EXPECT_EQ(Px(s, 2, 0), 0x00DFDFDFu);

  // Weighted grey with a zero divisor: the weights' sum divides instead.
  CColorEffect grey;
  grey.nKind = 3;
  // The sum of the weights is 3, so (0x30 + 0x60 + 0x90) / 3 = 0x60 in each channel.
  grey.nRedWeight = grey.nGreenWeight = grey.nBlueWeight = 1;
  grey.nDivisor = 0;
  SetPx(s, 0, 0, 0x00306090);
  ASSERT_TRUE(s->ApplyColorEffect(&grey));
  EXPECT_EQ(Px(s, 0, 0), 0x00606060u);

  // A chain works on copies and leaves the source alone.
  CDirSurf* dst = Surface(3, 1);
  dst->Fill(0);
  SetPx(s, 0, 0, 0x00101010);
  remap.pNext = nullptr;
  // Over black the sum is just the remapped source, 0xEF, while the source pixel itself still
  // reads 0x10.
  ASSERT_TRUE(dst->BltAdditive(nullptr, s, nullptr, &remap));
  EXPECT_EQ(Px(dst, 0, 0), 0x00EFEFEFu);
  EXPECT_EQ(Px(s, 0, 0), 0x00101010u);
  // The remapped copy is kept with the source surface.
  ASSERT_NE(s->GetEffectSurface(), nullptr);
}

TEST_F(BlendTest, TwentyFourBitSourceKeepsRedInTheRedChannel) {
  // Red, green, blue for a 32-bit surface and in the top-down rows of a
  // 16-bit one, blue, green, red in its bottom-up rows: red must never show
  // as blue.
  struct Case {
    int depth, layout;
    BYTE px[3];
  } const cases[] = {{32, SURF_ROWS_TOPDOWN, {255, 0, 0}},
                     {32, SURF_ROWS_BOTTOMUP, {255, 0, 0}},
                     {16, SURF_ROWS_TOPDOWN, {255, 0, 0}},
                     {16, SURF_ROWS_BOTTOMUP, {0, 0, 255}}};
  for (const Case& c : cases) {
    Open(c.depth);
    CDirSurf* s = Surface(1, 1);
    ASSERT_TRUE(s->CopyConverted(c.px, 24, nullptr, c.layout));
    // Every row describes pure red in its own byte order, so the result depends on the depth
    // alone; 0xF800 is red in 565.
    EXPECT_EQ(Px(s, 0, 0), c.depth == 32 ? 0x00FF0000u : 0xF800u) << c.depth << " " << c.layout;
    mgr.Term(true);
  }
}

}  // namespace

namespace {

// The 16-bit loops (eight pixels at a time plus a tail) against the table formula.
TEST_F(BlendTest, SixteenBitLoopsMatchTheTables) {
  for (int layout : {565, 555}) {
    Open(16, layout);
    const WORD* R = GetBlendTableRed();
    const WORD* G = GetBlendTableGreen();
    const WORD* B = GetBlendTableBlue();
    const int rs = layout == 565 ? 11 : 10, gs = layout == 565 ? 6 : 5;
    // Takes five bits per channel and looks them up with the destination as row and the source as
    // column of the level's block of 1024 entries.
    auto viaTables = [&](WORD d, WORD s, int level) {
      int base = level * 1024;
      return WORD(R[base + ((d >> rs) & 31) * 32 + ((s >> rs) & 31)] |
                  G[base + ((d >> gs) & 31) * 32 + ((s >> gs) & 31)] | B[base + (d & 31) * 32 + (s & 31)]);
    };
    CBlitter plain;
    // 7, 8 and 9 lie around one group of eight pixels, and 17 and 40 take several groups.
    for (int w : {1, 7, 8, 9, 17, 40}) {
      for (int weight : {-1, 8, 100, 255}) {
        Inputs in = RandomInputs(w, 3, 77 + w);
        std::vector<BYTE> out = in.dst;
        BlitJob j = Job(in, out, w, 3, weight);
        // Pixels are two bytes wide here, so the pitches set by Job are halved.
        j.nDstPitch = j.nSrcPitch = w * 2;
        if (layout == 565)
          weight < 0 ? plain.Alpha565(j) : plain.AlphaGlobal565(j);
        else
          weight < 0 ? plain.Alpha555(j) : plain.AlphaGlobal555(j);
        for (int p = 0; p < w * 3; ++p) {
          WORD d, s, got;
          std::memcpy(&d, &in.dst[p * 2], 2);
          std::memcpy(&s, &in.src[p * 2], 2);
          std::memcpy(&got, &out[p * 2], 2);
          int m = in.mask[p];
          WORD want = d;
          // Without a global weight the level is (255 - m) >> 3: a mask of 128 gives 15. Full and
          // zero masks don't go through the tables, so a full one keeps the source's lowest green
          // bit.
          if (weight < 0) {
            if (m == 255)
              want = s;
            else if (m != 0)
              want = viaTables(d, s, (255 - m) >> 3);
          } else {
            // Weight 255 counts as 254 here, so even a full mask gives dd = 1 and goes through
            // level 0 of the tables instead of being copied. Weight 8 with a full mask gives 248,
            // level 31.
            int dd = 255 - m * ((weight - 1) & 255) / 255;
            if (dd == 0)
              want = s;
            else if (dd != 255)
              want = viaTables(d, s, dd >> 3);
          }
          ASSERT_EQ(got, want) << layout << " w=" << w << " weight=" << weight << " p=" << p;
        }
      }
    }
    // Constant translucency, keyed, on surfaces of odd widths.
    for (int w : {5, 8, 21}) {
      CDirSurf* dst = Surface(w, 2);
      CDirSurf* src = Surface(w, 2);
      QorSrand(5);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x) {
          SetPx(dst, x, y, QorRand() * 2);
          // Column 3 always holds the key. Another pixel may match it by chance, so the check
          // below compares the value and not the column.
          SetPx(src, x, y, x == 3 ? 0xF81F : QorRand() * 2 + 1);
        }
      src->SetColorKey(0xF81F);
      // The blit overwrites the destination, so its old pixels are saved first for the formula.
      std::vector<WORD> before;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x) before.push_back(static_cast<WORD>(Px(dst, x, y)));
      ASSERT_EQ(dst->BltTranslucent(nullptr, src, nullptr, 100, nullptr), DD_OK);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x) {
          WORD d = before[y * w + x], s = static_cast<WORD>(Px(src, x, y));
          // Translucency 100 gives level (100 + 1) >> 3 = 12.
          WORD want = s == 0xF81F ? d : viaTables(d, s, 101 >> 3);
          ASSERT_EQ(Px(dst, x, y), want) << layout << " w=" << w << " x=" << x;
        }
    }
    mgr.Term(true);
  }
}

}  // namespace

namespace {

// The 32-bit row loops (eight, four and one pixel at a time) against the formulas.
TEST(RowLoops, ThirtyTwoBitTranslucentAndAdditiveMatchTheFormulas) {
  // 13 is one group of eight, one of four and a single pixel; 37 is four groups of eight, one of
  // four and one pixel.
  for (int w : {1, 3, 4, 8, 13, 37}) {
    for (int t : {1, 100, 254}) {
      Inputs in = RandomInputs(w, 1, 300 + w + t);
      uint32_t key;
      // Taking the key from the data makes sure that a keyed run skips at least one pixel.
      std::memcpy(&key, &in.src[0], 4);  // the first source pixel is the key
      for (bool keyed : {false, true}) {
        std::vector<BYTE> out = in.dst;
        TranslucentRow32(out.data(), out.data(), in.src.data(), w, t, keyed, key);
        for (int x = 0; x < w; ++x) {
          const BYTE* s = &in.src[x * 4];
          const BYTE* d = &in.dst[x * 4];
          // The key is compared on the low 24 bits, so the random fourth bytes don't matter.
          bool skip = keyed && (uint32_t(s[0]) | (uint32_t(s[1]) << 8) | (uint32_t(s[2]) << 16)) == (key & 0xFFFFFF);
          for (int c = 0; c < 4; ++c) {
            // The shares add up to 256: at t = 254 the source counts 1 and the destination 255.
            // The fourth byte is never blended.
            int want = (skip || c == 3) ? d[c] : (s[c] * (255 - t) + d[c] * (t + 1)) >> 8;
            ASSERT_EQ(out[x * 4 + c], want) << "w=" << w << " t=" << t << " x=" << x << " c=" << c;
          }
        }
      }
    }
    Inputs in = RandomInputs(w, 1, 900 + w);
    std::vector<BYTE> out = in.dst;
    // With four bytes to a pixel the fourth is left as it was; the others add up and stop at 255.
    AdditiveRowBytes(out.data(), in.src.data(), w, 4);
    for (int i = 0; i < w * 4; ++i)
      ASSERT_EQ(out[i], i % 4 == 3 ? in.dst[i] : std::min(in.dst[i] + in.src[i], 255)) << "w=" << w << " i=" << i;
  }
}

}  // namespace
