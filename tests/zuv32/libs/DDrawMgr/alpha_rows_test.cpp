// The masked blend's row loops against a pixel-at-a-time reference, and the
// blit of a mask kept as runs against the same mask kept as bytes.
#include <memory>
#include <vector>

#include "ddrawmgr_fixture.h"
#include "zuv32/libs/DDrawMgr/AlphaSpans.h"
#include "zuv32/libs/Util/QorRand.h"

namespace {

class AlphaRowsTest : public DDrawMgrFixture {};

// One pixel of the masked blend as each format defines it; weight -1 = none.
void ReferencePixel(int bits, int layout, bool plain, BYTE* d, const BYTE* s, int m, int weight) {
  if (bits == 32 && !plain) {
    // The source share runs to 256 so that a full mask is an exact copy. A mask of 127 gives 128
    // alone, and with weight 127 (128 * 128 + 255) >> 8 = 64. A mask of 0 gives at most 1, which
    // draws nothing.
    const int a = weight < 0 ? m + 1 : ((m + 1) * (weight + 1) + 255) >> 8;
    if (a <= 1) return;
    if (a >= 256) {
      std::memcpy(d, s, 4);
      return;
    }
    // The shares add up to 257, so white over white stays white: 255 * 257 >> 8 = 255.
    for (int c = 0; c < 3; ++c) d[c] = static_cast<BYTE>((s[c] * a + d[c] * (257 - a)) >> 8);
    // A blended pixel gets a zero fourth byte, while the copy above takes the source's.
    d[3] = 0;
  } else if (bits == 32) {
    // Here the shares add up to 256 and a full mask stops at 255, so a trace of the destination
    // remains. The fourth byte is left alone.
    const int h = weight < 0 ? m : m * weight / 255;
    if (h <= 1) return;
    for (int c = 0; c < 3; ++c) d[c] = static_cast<BYTE>((s[c] * h + d[c] * (256 - h)) >> 8);
  } else if (bits == 24) {
    const int a = weight < 0 ? m : m * weight / 255;
    if (a == 0) return;
    for (int c = 0; c < 3; ++c) d[c] = static_cast<BYTE>(a == 255 ? s[c] : (s[c] * a + d[c] * (255 - a)) / 255);
  } else {
    // dd is the destination's share, so it falls as the mask rises. Mask 255 with weight 128 gives
    // 255 - 127 = 128, which is table level 16.
    const int dd = weight < 0 ? 255 - m : 255 - m * ((weight - 1) & 255) / 255;
    if (dd == 255) return;
    // The pixels are copied in and out because d and s are byte pointers with no promise of WORD
    // alignment.
    WORD dp, sp;
    std::memcpy(&dp, d, 2);
    std::memcpy(&sp, s, 2);
    const WORD r = dd == 0 ? sp : BlendThroughTables16(dp, sp, dd >> 3, layout == 565);
    std::memcpy(d, &r, 2);
  }
}

// layout tells the two 16-bit formats apart and is 0 for the other depths.
struct Format {
  int bits, layout;
};

// Rows of widths 1..67 at odd offsets, every weight, masks holding every
// value and blocks of 0 and 255, through the row loop each blitter gives.
void CheckRows(const Format& f) {
  const int bpp = f.bits / 8;
  CBlitter plain;
  CBlitterSSE2 vector;
  // Scratch rows of 80 pixels at four bytes each, more than the widest row of 67.
  std::vector<BYTE> rowA(80 * 4), rowB(80 * 4);
  for (const CBlitter* blitter : {static_cast<const CBlitter*>(&plain), static_cast<const CBlitter*>(&vector)}) {
    const bool isPlain = blitter == &plain;
    for (bool global : {false, true}) {
      const AlphaRowFn row = blitter->AlphaRow(f.bits, f.layout, global);
      int failures = 0;
      // Without a global weight the loop runs once, at -1; with one it takes 0 to 255.
      for (int weight = global ? 0 : -1; weight <= (global ? 255 : -1); ++weight) {
        for (int w = 1; w <= 67; ++w) {
          // Seeding from the case's own numbers makes a failure repeat on its own.
          QorSrand(static_cast<unsigned>(w * 1000 + weight + f.bits + f.layout));
          // The offset is 1, 3 or 5 and the buffers hold w + 8 pixels, so at least three pixels
          // lie beyond the end of the row.
          const int offset = 1 + 2 * (QorRand() % 3);  // odd pixels in
          std::vector<BYTE> dst((w + 8) * bpp), src((w + 8) * bpp), mask(w + 8);
          for (BYTE& b : dst) b = static_cast<BYTE>(QorRand());
          for (BYTE& b : src) b = static_cast<BYTE>(QorRand());
          for (int x = 0; x < w + 8; ++x) {
            // Blocks of eight mask values cycle through all 0, all 255 and two mixed ones. About a
            // fifth of the values are then overwritten at random, which breaks up the even blocks.
            const int kind = (x / 8 + w + weight) % 4;
            mask[x] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<BYTE>((x * 31 + w * 7 + weight * 13) & 255);
            if (QorRand() % 5 == 0) mask[x] = static_cast<BYTE>(QorRand());
          }
          // Starts as a copy of the whole buffer, so the comparison also catches a write before or
          // after the row. The first three failures are reported and the rest just counted.
          std::vector<BYTE> want = dst;
          for (int x = 0; x < w; ++x)
            ReferencePixel(f.bits, f.layout, isPlain && f.bits == 32, &want[(offset + x) * bpp],
                           &src[(offset + x) * bpp], mask[offset + x], global ? weight : -1);
          BlitJob job;
          job.nWeight = weight;
          job.pRowBufDst = rowA.data();
          job.pRowBufSrc = rowB.data();
          job.pRedTable = GetBlendTableRed();
          job.pGreenTable = GetBlendTableGreen();
          job.pBlueTable = GetBlendTableBlue();
          row(dst.data() + offset * bpp, src.data() + offset * bpp, mask.data() + offset, w, job);
          if (dst != want && ++failures < 4)
            ADD_FAILURE() << f.bits << "/" << f.layout << " " << blitter->Name() << " global " << global << " weight "
                          << weight << " width " << w;
        }
      }
      EXPECT_EQ(failures, 0);
    }
  }
}

TEST_F(AlphaRowsTest, RowLoopsMatchThePixelFormulas) {
  for (Format f : {Format{32, 0}, Format{24, 0}, Format{16, 555}, Format{16, 565}}) {
    Open(f.bits, f.bits == 16 ? f.layout : 565);
    CheckRows(f);
    mgr.Term(true);
  }
}

// A mask of long and short runs of 0 and 255 with blends between.
std::vector<BYTE> RunsMask(int w, int h) {
  std::vector<BYTE> m;
  for (int y = 0; y < h; ++y) {
    int x = 0;
    while (x < w) {
      // Half the runs may reach 40 pixels and half stop at 5. The inner loop also stops at the
      // row's end, so the mask has exactly w * h bytes.
      const int kind = QorRand() % 3, n = 1 + QorRand() % (QorRand() % 2 ? 40 : 5);
      for (int i = 0; i < n && x < w; ++i, ++x)
        m.push_back(kind == 0 ? 0 : kind == 1 ? 255 : static_cast<BYTE>(1 + QorRand() % 254));
    }
  }
  return m;
}

TEST_F(AlphaRowsTest, MaskAsRunsBlitsAsTheSameMaskAsBytes) {
  for (int depth : {32, 16, 24}) {
    Open(depth, 565);
    QorSrand(77u + static_cast<unsigned>(depth));
    const int w = 90, h = 12;
    const std::vector<BYTE> mask = RunsMask(w, h);
    std::vector<const BYTE*> rows;
    for (int y = 0; y < h; ++y) rows.push_back(mask.data() + y * w);
    CDirSurf* bytes = Surface(w, h);
    CDirSurf* runs = Surface(w, h);
    CDirSurf* dstA = Surface(w + 10, h + 4);
    CDirSurf* dstB = Surface(w + 10, h + 4);
    ASSERT_TRUE(bytes && runs && dstA && dstB);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Both sources get the same pixels, as do both destinations below, so the form of the mask
        // is the one difference.
        const uint32_t v = QorRand() * 65537u + QorRand();
        SetPx(bytes, x, y, v);
        SetPx(runs, x, y, v);
      }
    ASSERT_TRUE(bytes->CreateAlphaMask(0));
    // Copies the rows in one block, which relies on the surface keeping its mask rows w bytes
    // apart.
    std::memcpy(bytes->GetAlphaMask(), mask.data(), mask.size());
    auto spans = std::make_unique<CAlphaSpans>();
    ASSERT_TRUE(spans->Build(w, h, rows.data()));
    // The surface takes over the spans; the local pointer is empty afterwards.
    runs->SetAlphaSpans(std::move(spans));
    ASSERT_NE(runs->GetAlphaSpans(), nullptr);
    for (int t : {0, 1, 9, 128, 247, 254}) {
      // The whole surface, an inset part and a single column: the last two start and end inside
      // runs, which then have to be cut.
      for (const RECT& part : {RECT{0, 0, w, h}, RECT{3, 1, 80, 11}, RECT{41, 0, 42, 12}}) {
        for (int y = 0; y < h + 4; ++y)
          for (int x = 0; x < w + 10; ++x) {
            const uint32_t v = QorRand() * 65537u + QorRand();
            SetPx(dstA, x, y, v);
            SetPx(dstB, x, y, v);
          }
        // Same size as the part but moved by 5 and 1, which leaves a border that the full
        // comparison below covers too.
        const RECT to = {part.left + 5, part.top + 1, part.right + 5, part.bottom + 1};
        const bool a = dstA->BltAlphaMasked(&to, bytes, &part, t);
        const bool b = dstB->BltAlphaMasked(&to, runs, &part, t);
        ASSERT_EQ(a, b) << depth << " t " << t;
        int differ = 0;
        for (int y = 0; y < h + 4; ++y)
          for (int x = 0; x < w + 10; ++x) differ += Px(dstA, x, y) != Px(dstB, x, y);
        EXPECT_EQ(differ, 0) << depth << " t " << t << " from " << part.left;
      }
    }
    mgr.Term(true);
  }
}

}  // namespace
