/*
 * Checks that the text object's run cache changes nothing visible: a repeated draw served from a
 * kept run must give the same bytes, box, line count and overflow state as the first. The tests
 * draw through one helper and watch the cache's run and pixel counts, since an unchanged count
 * after a draw shows that a kept run was used. They also cover what sets two runs apart and which
 * run is dropped when the pixel budget is exceeded.
 */
#include <cstring>

#include "TextTestUtil.h"

namespace {

// A background that is not one colour, so a blend that read the wrong
// destination pixel would show.
void Stripe(MemPicture& pic) {
  // Neighbouring bytes differ by 4 or 5 (0, 4, 9, 13, ...) and the values wrap at 256.
  for (size_t i = 0; i < pic.bits.size(); ++i) pic.bits[i] = BYTE((i * 37) >> 3);
}

// The text object remembers only its last draw, so its state is copied here before a second draw
// replaces it.
struct Drawn {
  RECT r;
  int lines;
  bool overflow;
  bool ok;
};

}  // namespace

class TextRuns : public TextTest {
 protected:
  Drawn DrawOn(MemPicture& pic, const char* s, DWORD flags, int sx, int sy, COLORREF colour = 0x40C0FF) {
    Drawn d{RECT{10, 8, 190, 92}, 0, false, false};
    // Text opacity 200 and shadow opacity 150 let the background show through, so the result
    // depends on the pixels already in the picture.
    d.ok = Draw(&pic, s, d.r, flags, 1400, nullptr, colour, 200, sx, sy, 150);
    d.lines = m_text.GetLineCount();
    d.overflow = m_text.HasOverflow();
    return d;
  }
};

TEST_F(TextRuns, AKeptRunDrawsExactlyWhatAFreshDrawDraws) {
  struct Case {
    const char* text;
    DWORD flags;
    int sx, sy;
    EQorTextPixelFormat format;
  } cases[] = {
      {"Hello, World", 0x1 | 0x4, 0, 0, EQorTextPixelFormat::Bgrx32},
      {"Shadowed text", 0, 2, 2, EQorTextPixelFormat::Bgrx32},
      {"A long line that must wrap over several lines in the box", 0x1, 1, 1, EQorTextPixelFormat::Bgrx32},
      {"Clipped and measured text that runs far past the right edge", 0x10 | 0x800 | 0x40, 0, 0,
       EQorTextPixelFormat::Bgrx32},
      {"Hard edges", 0x2000, 1, 0, EQorTextPixelFormat::Bgr24},
      {"Sixteen bits 565", 0x2, 1, 1, EQorTextPixelFormat::Rgb565},
      {"Sixteen bits 555", 0x8, 0, 2, EQorTextPixelFormat::Rgb555},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The cache is emptied so that the first draw of this case has to build its run.
    m_text.GetRunCache().Clear();
    MemPicture fresh(200, 100, c.format), kept(200, 100, c.format);
    Stripe(fresh);
    Stripe(kept);
    const Drawn a = DrawOn(fresh, c.text, c.flags, c.sx, c.sy);
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(m_text.GetRunCache().GetCount(), 1u);
    const size_t pixels = m_text.GetRunCache().GetPixelCount();
    EXPECT_GT(pixels, 0u);
    const Drawn b = DrawOn(kept, c.text, c.flags, c.sx, c.sy);
    ASSERT_TRUE(b.ok);
    // Drawn from the kept run: nothing new was kept.
    EXPECT_EQ(m_text.GetRunCache().GetCount(), 1u);
    EXPECT_EQ(m_text.GetRunCache().GetPixelCount(), pixels);
    EXPECT_EQ(fresh.bits, kept.bits);
    // A RECT is four integers of equal size without padding, so comparing its bytes compares the
    // edges.
    EXPECT_EQ(std::memcmp(&a.r, &b.r, sizeof a.r), 0);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.overflow, b.overflow);
  }
}

TEST_F(TextRuns, ARunServesOnlyTheSameDrawOnATargetOfTheSameSize) {
  MemPicture pic(200, 100), wider(201, 100);
  ASSERT_TRUE(DrawOn(pic, "Same", 0, 1, 1).ok);
  ASSERT_TRUE(DrawOn(pic, "Same", 0, 1, 1, 0x102030).ok);  // another colour
  ASSERT_TRUE(DrawOn(pic, "Same", 0, 2, 1).ok);            // another shadow
  ASSERT_TRUE(DrawOn(pic, "Same.", 0, 1, 1).ok);           // another text
  ASSERT_TRUE(DrawOn(wider, "Same", 0, 1, 1).ok);          // another target size
  // Each draw after the first differs from it in one property, so none may share a run and five
  // are kept.
  EXPECT_EQ(m_text.GetRunCache().GetCount(), 5u);
  // The text object's fonts going away takes the runs with them.
  m_text.Term();
  EXPECT_EQ(m_text.GetRunCache().GetCount(), 0u);
}

TEST_F(TextRuns, TheLeastRecentlyUsedRunsGoBeyondTheBudget) {
  MemPicture pic(200, 100);
  ASSERT_TRUE(DrawOn(pic, "First", 0, 0, 0).ok);
  const size_t first = m_text.GetRunCache().GetPixelCount();
  // The budget holds two runs of this size but not three: with 1000 pixels it is 2500. The other
  // texts change one letter, which keeps their runs about as large.
  m_text.GetRunCache().SetBudget(first * 2 + first / 2);
  ASSERT_TRUE(DrawOn(pic, "First", 0, 0, 0).ok);
  ASSERT_TRUE(DrawOn(pic, "Firsu", 0, 0, 0).ok);
  ASSERT_TRUE(DrawOn(pic, "First", 0, 0, 0).ok);  // used again: the other is the older
  ASSERT_TRUE(DrawOn(pic, "Firsv", 0, 0, 0).ok);
  EXPECT_LE(m_text.GetRunCache().GetPixelCount(), first * 2 + first / 2);
  // "Firsv" would bring the total to about three runs. "First" was drawn again after "Firsu", so
  // "Firsu" is the one that goes.
  EXPECT_EQ(m_text.GetRunCache().GetCount(), 2u);
  const size_t kept = m_text.GetRunCache().GetPixelCount();
  ASSERT_TRUE(DrawOn(pic, "First", 0, 0, 0).ok);  // still kept
  // The total would change if "First" had to be built again.
  EXPECT_EQ(m_text.GetRunCache().GetPixelCount(), kept);
  m_text.GetRunCache().SetBudget(CQorTextRunCache::kDefaultBudget);
}
