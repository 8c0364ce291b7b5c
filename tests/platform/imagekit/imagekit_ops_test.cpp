/*
 * Checks CQorImage's pixel access, alpha plane, copying, geometry, resampling, rotation and tone
 * changes on images small enough to work out by hand. Asym builds a picture whose colours encode
 * their own position, so a misplaced pixel shows where it came from; Dump turns an image into text
 * for whole-image expectations, and SamePixels compares two images. Rows count from the bottom
 * throughout, while Dump prints the top row first. Operations that can fail report it through
 * their return value, and the tests check refusals beside results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/imagekit/QorImage.h"

namespace {

// 3 x 2, bottom-up: (x, y) has red = 10 * x + 1, green = 10 * y + 2, blue 7, alpha 40 * x + y.
CQorImage Asym(bool alpha = true) {
  CQorImage img;
  img.Create(3, 2);
  // Without an alpha plane the alpha passed below is ignored, and each pixel reads back as 255.
  if (alpha) img.AlphaCreate();
  for (long y = 0; y < 2; ++y)
    for (long x = 0; x < 3; ++x)
      img.SetPixelColor(x, y, QorMakeRGBA((uint8_t)(10 * x + 1), (uint8_t)(10 * y + 2), 7, (uint8_t)(40 * x + y)),
                        true);
  return img;
}

// "r,g,a" of every pixel, top row first, for compact expectations.
std::string Dump(const CQorImage& img) {
  // Blue is left out because Asym gives it the same value everywhere. Each pixel ends in a space
  // and each row in "/ ", the last one included, so expected strings need that tail.
  std::string s;
  for (long y = img.GetHeight() - 1; y >= 0; --y) {
    for (long x = 0; x < img.GetWidth(); ++x) {
      const QorRGBA c = img.GetPixelColor(x, y);
      s += std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.alpha) + " ";
    }
    s += "/ ";
  }
  return s;
}

// Sizes are compared first, so the loops stay inside both images. A missing alpha plane reads as
// 255, so such an image equals one whose plane is 255 throughout.
bool SamePixels(const CQorImage& a, const CQorImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (long y = 0; y < a.GetHeight(); ++y)
    for (long x = 0; x < a.GetWidth(); ++x) {
      const QorRGBA p = a.GetPixelColor(x, y), q = b.GetPixelColor(x, y);
      if (p.red != q.red || p.green != q.green || p.blue != q.blue || p.alpha != q.alpha) return false;
    }
  return true;
}

}  // namespace

TEST(ImageKitOps, CreateRowsAndPitch) {
  CQorImage img;
  // Refused: an empty or negative side, 32 bits per pixel, and a side one above the limit.
  EXPECT_FALSE(img.Create(0, 5));
  EXPECT_FALSE(img.Create(5, -1));
  EXPECT_FALSE(img.Create(3, 2, 32));
  EXPECT_FALSE(img.Create(CQorImage::kMaxSide + 1, 1));
  ASSERT_TRUE(img.Create(5, 3, 24, 8));
  // A row takes 5 * 3 = 15 bytes and is padded to a multiple of 4, giving 16.
  EXPECT_EQ(img.GetEffWidth(), 16u);
  EXPECT_EQ(img.GetType(), 8);
  EXPECT_EQ(img.GetBpp(), 24);
  img.SetPixelColor(1, 0, QorMakeRGBA(1, 2, 3));
  // Pixel 1 begins at byte 3 and is stored blue, green, red, so red is at byte 5.
  const uint8_t* row = img.GetBits(0);
  EXPECT_EQ(row[3], 3);  // blue first
  EXPECT_EQ(row[5], 1);
  EXPECT_EQ(img.GetBits(3), nullptr);
}

TEST(ImageKitOps, PixelAccessClips) {
  CQorImage img = Asym();
  // One step beyond each of the four edges, and one point far away. Writes there must do nothing
  // and reads must give alpha 0.
  for (auto [x, y] : std::vector<std::pair<long, long>>{{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {-100000, 99999}}) {
    img.SetPixelColor(x, y, QorMakeRGBA(255, 255, 255), true);
    img.AlphaSet(x, y, 1);
    EXPECT_EQ(img.GetPixelColor(x, y).alpha, 0);
    EXPECT_EQ(img.AlphaGet(x, y), 0);
  }
  EXPECT_TRUE(SamePixels(img, Asym()));
  // Without an alpha plane reads give 255 and alpha writes are ignored.
  CQorImage plain = Asym(false);
  EXPECT_EQ(plain.GetPixelColor(1, 1).alpha, 255);
  // The colour is written although the alpha part is dropped, and the call does not create an
  // alpha plane.
  plain.SetPixelColor(1, 1, QorMakeRGBA(9, 9, 9, 3), true);
  EXPECT_EQ(plain.GetPixelColor(1, 1).red, 9);
  EXPECT_FALSE(plain.AlphaIsValid());
}

TEST(ImageKitOps, AlphaPlane) {
  CQorImage img = Asym(false);
  ASSERT_TRUE(img.AlphaCreate());
  // A new plane starts fully opaque, so adding one does not change how the image looks.
  EXPECT_EQ(img.AlphaGet(2, 1), 255);
  img.AlphaSet(2, 1, 9);
  EXPECT_EQ(img.AlphaGet(2, 1), 9);
  EXPECT_EQ(*img.AlphaGetPointer(2, 1), 9);
  EXPECT_EQ(img.AlphaGetPointer(3, 0), nullptr);
  // With a single argument the value goes to the plane as a whole: (0, 0), never set on its own,
  // changes from 255 to 77.
  img.AlphaSet(77);
  EXPECT_EQ(img.AlphaGet(0, 0), 77);
  img.AlphaDelete();
  EXPECT_FALSE(img.AlphaIsValid());
}

TEST(ImageKitOps, CopyIsDeepAndKeepsAlpha) {
  CQorImage src = Asym();
  CQorImage dst;
  ASSERT_TRUE(dst.Copy(src));
  EXPECT_TRUE(SamePixels(dst, src));
  // Writing to the copy must leave the source at its own red of 10 * 0 + 1 = 1.
  dst.SetPixelColor(0, 0, QorMakeRGBA(99, 99, 99));
  EXPECT_EQ(src.GetPixelColor(0, 0).red, 1);
  CQorImage noAlpha;
  // The third argument decides whether the alpha plane is copied along.
  ASSERT_TRUE(noAlpha.Copy(src, true, false));
  EXPECT_FALSE(noAlpha.AlphaIsValid());
  // An empty source is refused even though the destination already holds an image.
  EXPECT_FALSE(dst.Copy(CQorImage()));
}

TEST(ImageKitOps, RightAngleGeometry) {
  // Top row first; each pixel "red,green,alpha".
  const std::string orig = "1,12,1 11,12,41 21,12,81 / 1,2,0 11,2,40 21,2,80 / ";
  // Confirms the starting picture, so a failure below points to the operation.
  EXPECT_EQ(Dump(Asym()), orig);
  struct Case {
    const char* name;
    bool (CQorImage::*op)();
    const char* expect;
  } cases[] = {
      {"flip", &CQorImage::Flip, "1,2,0 11,2,40 21,2,80 / 1,12,1 11,12,41 21,12,81 / "},
      {"mirror", &CQorImage::Mirror, "21,12,81 11,12,41 1,12,1 / 21,2,80 11,2,40 1,2,0 / "},
      {"rotate180", &CQorImage::Rotate180, "21,2,80 11,2,40 1,2,0 / 21,12,81 11,12,41 1,12,1 / "},
      // Counter-clockwise: the right column becomes the top row.
      {"left", &CQorImage::RotateLeft, "21,12,81 21,2,80 / 11,12,41 11,2,40 / 1,12,1 1,2,0 / "},
      {"right", &CQorImage::RotateRight, "1,2,0 1,12,1 / 11,2,40 11,12,41 / 21,2,80 21,12,81 / "},
  };
  for (const Case& c : cases) {
    // Each operation works in place on a fresh picture. In bottom-up coordinates a left turn sends
    // (x, y) to (1 - y, x) and a right turn sends it to (y, 2 - x): the top right pixel (2, 1)
    // lands at (0, 2), the new top left, or at (1, 0), the new bottom right.
    CQorImage img = Asym();
    ASSERT_TRUE((img.*c.op)()) << c.name;
    EXPECT_EQ(Dump(img), c.expect) << c.name;
  }
  // The two turns are inverses, so the picture must come back with its 3 x 2 shape.
  CQorImage img = Asym();
  img.RotateLeft();
  img.RotateRight();
  EXPECT_EQ(Dump(img), orig);
  CQorImage empty;
  EXPECT_FALSE(empty.Flip());
  EXPECT_FALSE(empty.RotateLeft());
}

TEST(ImageKitOps, OverflowMethods) {
  const CQorImage img = Asym();
  const QorRGBA repl = QorMakeRGBA(200, 100, 50, 0);
  // Expected result for a read at x = -1, one step left of row 0. Wrap gives column 2 (21, 80);
  // repeat and mirror both give column 0 (1, 0). The colour method makes the replacement opaque
  // although its own alpha is 0, the transparent one keeps alpha 0, and background falls back to
  // the replacement while the image has no background colour.
  struct Case {
    int method;
    int red, alpha;
  } cases[] = {
      {QORIMG_OM_COLOR, 200, 255}, {QORIMG_OM_TRANSPARENT, 200, 0}, {QORIMG_OM_WRAP, 21, 80},
      {QORIMG_OM_REPEAT, 1, 0},    {QORIMG_OM_MIRROR, 1, 0},        {QORIMG_OM_BACKGROUND, 200, 255},
  };
  for (const Case& c : cases) {
    const QorRGBA s = img.GetPixelColorInterpolated(-1, 0, QORIMG_IM_NEAREST_NEIGHBOUR, c.method, &repl);
    EXPECT_EQ(s.red, c.red) << c.method;
    EXPECT_EQ(s.alpha, c.alpha) << c.method;
  }
  CQorImage bg = Asym();
  bg.SetBkgndColor(QorMakeRGBA(5, 6, 7));
  // Once a background colour is set it takes precedence over the replacement, so red is 5 and not
  // 200.
  EXPECT_EQ(bg.GetPixelColorInterpolated(-3, 9, QORIMG_IM_NEAREST_NEIGHBOUR, QORIMG_OM_BACKGROUND, &repl).red, 5);
  // Mirror reflects at the edge: -2 reads column 1, 4 reads column 1.
  EXPECT_EQ(img.GetPixelColorInterpolated(-2, 0, QORIMG_IM_NEAREST_NEIGHBOUR, QORIMG_OM_MIRROR).red, 11);
  EXPECT_EQ(img.GetPixelColorInterpolated(4, 0, QORIMG_IM_NEAREST_NEIGHBOUR, QORIMG_OM_MIRROR).red, 11);
}

TEST(ImageKitOps, EveryInterpolationKeepsAFlatImageFlat) {
  CQorImage flat;
  flat.Create(4, 3);
  flat.Fill(QorMakeRGBA(90, 140, 30));
  // The loop takes in each number between the two constants. The sizes enlarge, shrink and keep
  // the image, with averaging off and on. Weights that do not add up to one would shift the flat
  // colour.
  for (int m = QORIMG_IM_NEAREST_NEIGHBOUR; m <= QORIMG_IM_CATROM; ++m) {
    for (auto [w, h] : std::vector<std::pair<long, long>>{{9, 7}, {2, 1}, {4, 3}}) {
      for (bool noAvg : {true, false}) {
        CQorImage out;
        ASSERT_TRUE(flat.Resample2(w, h, m, QORIMG_OM_REPEAT, &out, noAvg)) << m;
        ASSERT_EQ(out.GetWidth(), w);
        for (long y = 0; y < h; ++y)
          for (long x = 0; x < w; ++x) {
            const QorRGBA c = out.GetPixelColor(x, y);
            ASSERT_EQ(c.red, 90) << "method " << m << " at " << x << "," << y;
            ASSERT_EQ(c.green, 140);
            ASSERT_EQ(c.blue, 30);
          }
      }
    }
  }
}

TEST(ImageKitOps, InterpolatingMethodsKeepPixelsAtTheSameSize) {
  CQorImage src = Asym();
  // At an unchanged size the sample points fall on pixel centres. These methods then give the
  // pixel itself full weight and its neighbours none, so the result must be exact. Smoothing
  // methods mix in neighbours and do not belong in this list.
  for (int m :
       {QORIMG_IM_NEAREST_NEIGHBOUR, QORIMG_IM_BILINEAR, QORIMG_IM_BICUBIC, QORIMG_IM_BICUBIC2, QORIMG_IM_LANCZOS,
        QORIMG_IM_BOX, QORIMG_IM_HERMITE, QORIMG_IM_HAMMING, QORIMG_IM_SINC, QORIMG_IM_BLACKMAN, QORIMG_IM_CATROM}) {
    CQorImage out;
    ASSERT_TRUE(src.Resample2(3, 2, m, QORIMG_OM_REPEAT, &out, true));
    EXPECT_TRUE(SamePixels(out, src)) << m;
  }
}

TEST(ImageKitOps, ResampleSizesAndSmoothing) {
  CQorImage img = Asym();
  // Nearest neighbour to double size repeats each pixel twice.
  CQorImage big;
  ASSERT_TRUE(img.Resample2(6, 4, QORIMG_IM_NEAREST_NEIGHBOUR, QORIMG_OM_REPEAT, &big));
  EXPECT_EQ(big.GetPixelColor(0, 0).red, 1);
  EXPECT_EQ(big.GetPixelColor(1, 0).red, 1);
  // Column 2 of the doubled image comes from source column 1, and row 3 from source row 1.
  EXPECT_EQ(big.GetPixelColor(2, 3).red, 11);
  EXPECT_EQ(big.GetPixelColor(5, 3).green, 12);
  EXPECT_EQ(big.AlphaGet(5, 3), 81);
  // Averaging a 2 x 1 reduction of two pixels gives their mean.
  CQorImage row;
  row.Create(2, 1);
  row.SetPixelColor(0, 0, QorMakeRGBA(0, 100, 0));
  row.SetPixelColor(1, 0, QorMakeRGBA(200, 100, 0));
  CQorImage one;
  // The last argument, false, allows averaging when shrinking: (0 + 200) / 2 = 100. Picking one
  // pixel would give 0 or 200.
  ASSERT_TRUE(row.Resample2(1, 1, QORIMG_IM_NEAREST_NEIGHBOUR, QORIMG_OM_REPEAT, &one, false));
  EXPECT_EQ(one.GetPixelColor(0, 0).red, 100);
  // Bilinear doubling: the second pixel is 3/4 of the first plus 1/4 of the next.
  CQorImage lin;
  ASSERT_TRUE(row.Resample2(4, 1, QORIMG_IM_BILINEAR, QORIMG_OM_REPEAT, &lin));
  // Output centres lie at source positions -0.25, 0.25, 0.75 and 1.25. The inner two give 50 and
  // 150; the outer two blend with the repeated edge pixel and keep 0 and 200.
  EXPECT_EQ(lin.GetPixelColor(0, 0).red, 0);
  EXPECT_EQ(lin.GetPixelColor(1, 0).red, 50);
  EXPECT_EQ(lin.GetPixelColor(2, 0).red, 150);
  EXPECT_EQ(lin.GetPixelColor(3, 0).red, 200);
  // In place, and refusals.
  ASSERT_TRUE(img.Resample2(1, 1, QORIMG_IM_BILINEAR));
  EXPECT_EQ(img.GetWidth(), 1);
  EXPECT_FALSE(img.Resample2(0, 5));
  EXPECT_FALSE(img.Resample2(5, -1));
  EXPECT_FALSE(CQorImage().Resample2(5, 5));
}

TEST(ImageKitOps, TransparentOverflowFadesAlphaNotColour) {
  CQorImage row;
  row.Create(2, 1);
  row.AlphaCreate();
  row.Fill(QorMakeRGBA(100, 100, 100));
  CQorImage out;
  ASSERT_TRUE(row.Resample2(4, 1, QORIMG_IM_BILINEAR, QORIMG_OM_TRANSPARENT, &out));
  EXPECT_EQ(out.GetPixelColor(0, 0).red, 100);
  // The first sample lies a quarter pixel outside, so a quarter of its weight is transparent: 255
  // * 3 / 4 = 191. The second lies between the two pixels and stays opaque.
  EXPECT_EQ(out.AlphaGet(0, 0), 191);
  EXPECT_EQ(out.AlphaGet(1, 0), 255);
}

TEST(ImageKitOps, RotateByAngle) {
  CQorImage src = Asym();
  // Right angles: the exact rotations, and the same pixels through the sampler.
  CQorImage exact = src, sampled;
  exact.RotateLeft();
  CQorImage opt;
  // Of the two flags, the first allows the shortcut for right angles and the second keeps the
  // original size. A positive angle turns counter-clockwise, like RotateLeft.
  ASSERT_TRUE(src.Rotate2(90, &opt, QORIMG_IM_BILINEAR, QORIMG_OM_TRANSPARENT, nullptr, true, false));
  EXPECT_TRUE(SamePixels(opt, exact));
  ASSERT_TRUE(src.Rotate2(90, &sampled, QORIMG_IM_BILINEAR, QORIMG_OM_TRANSPARENT, nullptr, false, false));
  EXPECT_TRUE(SamePixels(sampled, exact));
  CQorImage neg;
  ASSERT_TRUE(src.Rotate2(-90, &neg));
  CQorImage right = src;
  right.RotateRight();
  EXPECT_TRUE(SamePixels(neg, right));
  CQorImage zero;
  ASSERT_TRUE(src.Rotate2(360, &zero));
  EXPECT_TRUE(SamePixels(zero, src));

  // 45 degrees on a flat 10 x 10: grows to 15 x 15, corners from the overflow.
  CQorImage flat;
  flat.Create(10, 10);
  flat.Fill(QorMakeRGBA(0, 0, 250));
  const QorRGBA red = QorMakeRGBA(255, 0, 0);
  CQorImage r45;
  ASSERT_TRUE(flat.Rotate2(45, &r45, QORIMG_IM_BILINEAR, QORIMG_OM_COLOR, &red, true, false));
  // The diagonal of the square is 10 * 1.414 = 14.14, rounded up to 15.
  EXPECT_EQ(r45.GetWidth(), 15);
  EXPECT_EQ(r45.GetHeight(), 15);
  EXPECT_EQ(r45.GetPixelColor(0, 0).red, 255);
  EXPECT_EQ(r45.GetPixelColor(7, 7).blue, 250);
  EXPECT_EQ(r45.GetPixelColor(7, 7).red, 0);
  CQorImage kept;
  // With the size kept, the turned square reaches 7.07 from the centre along each axis. The corner
  // pixel lies 4.5 off both ways, a sum of 9, so it is outside and takes the overflow colour.
  ASSERT_TRUE(flat.Rotate2(45, &kept, QORIMG_IM_BICUBIC, QORIMG_OM_COLOR, &red, true, true));
  EXPECT_EQ(kept.GetWidth(), 10);
  EXPECT_EQ(kept.GetPixelColor(0, 0).red, 255);
  // Deterministic.
  CQorImage again;
  flat.Rotate2(45, &again, QORIMG_IM_BICUBIC, QORIMG_OM_COLOR, &red, true, true);
  EXPECT_TRUE(SamePixels(kept, again));
  EXPECT_FALSE(CQorImage().Rotate2(10));
}

TEST(ImageKitOps, LightAndGamma) {
  // Contrast scales the distance from 128, brightness is added, and the result is clamped to
  // 0..255. With contrast 100, 200 becomes 72 * 2 + 128 = 272, cut to 255, and 100 becomes -28 * 2
  // + 128 = 72. Contrast -100 leaves 128 for any input.
  struct Case {
    long brightness, contrast;
    int in, out;
  } light[] = {{0, 0, 77, 77},    {10, 0, 77, 87},    {-100, 0, 77, 0}, {0, 100, 200, 255},
               {0, 100, 100, 72}, {0, -100, 30, 128}, {255, 0, 1, 255}};
  for (const Case& c : light) {
    CQorImage img;
    img.Create(1, 1);
    img.Fill(QorMakeRGBA((uint8_t)c.in, (uint8_t)c.in, (uint8_t)c.in));
    ASSERT_TRUE(img.Light(c.brightness, c.contrast));
    EXPECT_EQ(img.GetPixelColor(0, 0).red, c.out) << c.brightness << " " << c.contrast;
  }
  CQorImage img;
  img.Create(1, 1);
  EXPECT_FALSE(img.Light(256));
  EXPECT_FALSE(img.Light(0, -101));
  img.Fill(QorMakeRGBA(64, 0, 255));
  ASSERT_TRUE(img.Gamma(1.0));
  EXPECT_EQ(img.GetPixelColor(0, 0).red, 64);
  ASSERT_TRUE(img.Gamma(2.0));
  // 255 * (64 / 255) ^ (1 / 2) = 127.7, rounded to 128. The ends 0 and 255 stay where they are.
  EXPECT_EQ(img.GetPixelColor(0, 0).red, 128);
  EXPECT_EQ(img.GetPixelColor(0, 0).green, 0);
  EXPECT_EQ(img.GetPixelColor(0, 0).blue, 255);
  // The exponent is 1 / gamma, so zero and negative values are refused.
  EXPECT_FALSE(img.Gamma(0.0));
  EXPECT_FALSE(img.Gamma(-1.0));
}
