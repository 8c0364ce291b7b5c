/*
 * Checks the image kit's decoders against small pictures encoded in memory, so the right answer is
 * known pixel by pixel. DecodeCases pairs an encoder with the format to name, the expected picture
 * and the error allowed; one test compares the decoded pixels through ExpectPixels, and another
 * cuts and garbles the same encoded bytes. The remaining tests patch header fields or add PNG
 * chunks to look at single rules. Expected pictures are stored top-down while CQorImage counts
 * rows from the bottom, so y = 1 is the top row of the 3 x 2 picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/imagekit/QorImage.h"
#include "tests/support/ImageFixtures.h"

using imgfix::Picture;
using imgfix::PngKind;
using imgfix::Rgba;

namespace {

// Compares a decoded image with the top-down picture; tolerance per channel.
void ExpectPixels(const CQorImage& img, const Picture& pic, int tol, bool alpha, const std::string& what) {
  // A fatal assertion leaves just this helper, not the calling test. It keeps the pixel loop from
  // running on an image of the wrong size or with the wrong alpha state.
  ASSERT_TRUE(img.IsValid()) << what << ": " << img.GetLastError();
  ASSERT_EQ(img.GetWidth(), pic.w) << what;
  ASSERT_EQ(img.GetHeight(), pic.h) << what;
  ASSERT_EQ(img.AlphaIsValid(), alpha) << what;
  for (int y = 0; y < pic.h; ++y) {
    for (int x = 0; x < pic.w; ++x) {
      const Rgba want = pic.At(x, y);
      // With 2 rows, picture row 0 is compared with image row 1, and picture row 1 with image row
      // 0.
      const QorRGBA got = img.GetPixelColor(x, pic.h - 1 - y);  // the kit is bottom-up
      EXPECT_NEAR(got.red, want.r, tol) << what << " at " << x << "," << y;
      EXPECT_NEAR(got.green, want.g, tol) << what << " at " << x << "," << y;
      EXPECT_NEAR(got.blue, want.b, tol) << what << " at " << x << "," << y;
      if (alpha) {
        // Alpha must match exactly, whatever tolerance the colours have.
        EXPECT_EQ(got.alpha, want.a) << what << " at " << x << "," << y;
      }
    }
  }
}

// Works on its own copy and changes only alpha, so a fully transparent pixel is still expected
// with the colour stored under it.
Picture Opaque(Picture p) {
  for (auto& c : p.px) c.a = 255;
  return p;
}

// One encoded input with its expected result. encode is a function, so the bytes are made when a
// test asks for them; tol is the error allowed per colour channel, and alpha says whether the
// decoded image must have an alpha plane.
struct DecodeCase {
  std::string name;
  std::function<std::vector<uint8_t>()> encode;
  int format;
  Picture expect;
  int tol;
  bool alpha;
};

// Encodings that carry no alpha expect Opaque(pic) and no alpha plane; those that carry it expect
// the picture unchanged. Lossless encodings have tolerance 0.
std::vector<DecodeCase> DecodeCases() {
  using namespace imgfix;
  const Picture a = Asym3x2(), o = Odd5x3(), g = Grey3x2();
  std::vector<DecodeCase> v;
  for (const auto& entry : {std::pair<std::string, Picture>{"3x2", a}, {"5x3", o}}) {
    const std::string& tag = entry.first;
    const Picture& pic = entry.second;
    // The lambdas capture the picture by value: the list element behind pic is gone after the
    // loop, but the tests encode later.
    v.push_back(
        {"png_rgb_" + tag, [pic] { return EncodePng(pic, PngKind::Rgb); }, QORIMG_FORMAT_PNG, Opaque(pic), 0, false});
    v.push_back({"png_rgba_" + tag, [pic] { return EncodePng(pic, PngKind::Rgba); }, QORIMG_FORMAT_PNG, pic, 0, true});
    v.push_back(
        {"png_rgba16_" + tag, [pic] { return EncodePng(pic, PngKind::Rgba16); }, QORIMG_FORMAT_PNG, pic, 0, true});
    v.push_back({"png_rgb16_" + tag, [pic] { return EncodePng(pic, PngKind::Rgb16); }, QORIMG_FORMAT_PNG, Opaque(pic),
                 0, false});
    v.push_back({"png_palette_trns_" + tag, [pic] { return EncodePng(pic, PngKind::PaletteTrns); }, QORIMG_FORMAT_PNG,
                 pic, 0, true});
    v.push_back({"png_interlaced_" + tag, [pic] { return EncodePng(pic, PngKind::Rgba, {true}); }, QORIMG_FORMAT_PNG,
                 pic, 0, true});
    v.push_back(
        {"jp2_file_" + tag, [pic] { return EncodeJp2(pic, true, false); }, QORIMG_FORMAT_JP2, Opaque(pic), 0, false});
    v.push_back({"jp2_alpha_" + tag, [pic] { return EncodeJp2(pic, true, true); }, QORIMG_FORMAT_JP2, pic, 0, true});
    v.push_back({"j2k_stream_" + tag, [pic] { return EncodeJp2(pic, false, true); }, QORIMG_FORMAT_J2K, pic, 0, true});
    v.push_back(
        {"tga24_" + tag, [pic] { return EncodeTga(pic, 24, false, false); }, QORIMG_FORMAT_TGA, Opaque(pic), 0, false});
    v.push_back({"tga32_rle_topdown_" + tag, [pic] { return EncodeTga(pic, 32, true, true); }, QORIMG_FORMAT_TGA, pic,
                 0, true});
    v.push_back({"pcx8_" + tag, [pic] { return EncodePcx(pic, true); }, QORIMG_FORMAT_PCX, Opaque(pic), 0, false});
    v.push_back({"pcx24_" + tag, [pic] { return EncodePcx(pic, false); }, QORIMG_FORMAT_PCX, Opaque(pic), 0, false});
  }
  v.push_back({"png_palette", [a] { return EncodePng(a, PngKind::Palette); }, QORIMG_FORMAT_PNG, Opaque(a), 0, false});
  v.push_back({"png_grey", [g] { return EncodePng(g, PngKind::Grey); }, QORIMG_FORMAT_PNG, g, 0, false});
  v.push_back({"png_grey4", [g] { return EncodePng(g, PngKind::Grey4); }, QORIMG_FORMAT_PNG, g, 0, false});
  v.push_back({"png_grey_alpha", [g] { return EncodePng(g, PngKind::GreyAlpha); }, QORIMG_FORMAT_PNG, g, 0, true});
  v.push_back({"jp2_grey", [g] { return EncodeJp2(g, true, false, true); }, QORIMG_FORMAT_JP2, g, 0, false});
  // JPEG is lossy, so these cases allow an error. A smooth gradient stays within 6, while the few
  // sharply different pixels of the 3 x 2 picture need 40. At 17 x 9 neither side is a multiple of
  // the 8-pixel block, so the padded edge blocks are covered too.
  v.push_back(
      {"jpeg_gradient", [] { return EncodeJpeg(Gradient(17, 9)); }, QORIMG_FORMAT_JPG, Gradient(17, 9), 6, false});
  v.push_back({"jpeg_asym", [a] { return EncodeJpeg(a); }, QORIMG_FORMAT_JPG, Opaque(a), 40, false});
  v.push_back({"jpeg_grey", [g] { return EncodeJpeg(g, 100, true); }, QORIMG_FORMAT_JPG, g, 4, false});
  return v;
}

}  // namespace

TEST(ImageKitDecode, EveryFixtureGivesItsPixels) {
  for (const DecodeCase& c : DecodeCases()) {
    const std::vector<uint8_t> data = c.encode();
    CQorImage img;
    // A failed decode ends the whole test; a wrong pixel found by ExpectPixels marks the failure
    // and lets the next case run.
    ASSERT_TRUE(img.Decode(data.data(), data.size(), c.format)) << c.name << ": " << img.GetLastError();
    ExpectPixels(img, c.expect, c.tol, c.alpha, c.name);
  }
}

TEST(ImageKitDecode, TruncatedAndGarbledCopiesAreHandled) {
  for (const DecodeCase& c : DecodeCases()) {
    const std::vector<uint8_t> data = c.encode();
    // Every cut is refused.
    const size_t step = data.size() > 400 ? data.size() / 200 : 1;
    // Inputs of up to 400 bytes are cut at every length from 0 to one byte short. Longer ones are
    // sampled: 1000 bytes gives a step of 5, so the cuts run from 0 to 995.
    for (size_t n = 0; n < data.size(); n += step) {
      std::vector<uint8_t> cut(data.begin(), data.begin() + n);
      CQorImage img;
      EXPECT_FALSE(img.Decode(cut.data(), cut.size(), c.format)) << c.name << " cut at " << n;
      EXPECT_FALSE(img.IsValid());
    }
    // Garbled bytes must not crash or read out of bounds; the result may be anything.
    for (size_t i = 0; i < data.size(); i += std::max<size_t>(1, data.size() / 64)) {
      for (uint8_t v : {0x00, 0xFF, 0x7F, 0xC1}) {
        // Starting from an intact copy keeps the damage to a single byte.
        std::vector<uint8_t> bad = data;
        bad[i] = v;
        CQorImage img;
        // A changed pixel byte may well decode, so success is allowed; it must then leave a valid
        // image.
        if (img.Decode(bad.data(), bad.size(), c.format)) {
          EXPECT_TRUE(img.IsValid());
        }
      }
    }
  }
}

TEST(ImageKitDecode, WrongFormatAndEmptyInputAreRefused) {
  const std::vector<uint8_t> png = imgfix::EncodePng(imgfix::Asym3x2(), PngKind::Rgb);
  CQorImage img;
  // Decode goes by the format it is given: PNG data under another format's number fails instead of
  // being recognised by its signature.
  for (int f : {QORIMG_FORMAT_JPG, QORIMG_FORMAT_JP2, QORIMG_FORMAT_TGA, QORIMG_FORMAT_PCX, QORIMG_FORMAT_UNKNOWN})
    EXPECT_FALSE(img.Decode(png.data(), png.size(), f)) << f;
  // A null pointer with length 0 must be refused before anything is read from it.
  for (int f = 1; f <= 6; ++f) EXPECT_FALSE(img.Decode(nullptr, 0, f)) << f;
  EXPECT_FALSE(img.GetLastError().empty());
}

TEST(ImageKitDecode, PngTransparentColourAndBackground) {
  const Picture a = imgfix::Asym3x2();
  // tRNS on an RGB image: the first pixel's colour becomes transparent.
  std::vector<uint8_t> data = imgfix::EncodePng(a, PngKind::RgbTrns);
  // One object takes three decodes in a row, so each must replace the alpha plane and background
  // colour left by the one before.
  CQorImage img;
  ASSERT_TRUE(img.DecodePng(data.data(), data.size()));
  ASSERT_TRUE(img.AlphaIsValid());
  // The picture's first pixel is at the top left, which is (0, 1) here; its right-hand neighbour
  // has another colour and stays opaque.
  EXPECT_EQ(img.AlphaGet(0, 1), 0);
  EXPECT_EQ(img.AlphaGet(1, 1), 255);

  // bKGD is kept; stripping the alpha blends over it.
  imgfix::PngOptions opt;
  opt.hasBkgd = true;
  opt.bkgd = Rgba{0, 0, 200, 255};
  data = imgfix::EncodePng(a, PngKind::Rgba, opt);
  ASSERT_TRUE(img.DecodePng(data.data(), data.size()));
  ASSERT_TRUE(img.HasBkgndColor());
  EXPECT_EQ(img.GetBkgndColor().blue, 200);
  img.AlphaStrip();
  EXPECT_FALSE(img.AlphaIsValid());
  const QorRGBA hidden = img.GetPixelColor(2, 1);  // alpha 0: all background
  EXPECT_EQ(hidden.red, 0);
  EXPECT_EQ(hidden.blue, 200);
  // Green gives 255 * 128 / 255 = 128. The background supplies the rest of the blue: 200 * 127 /
  // 255 = 99.6, rounded to 100.
  const QorRGBA half = img.GetPixelColor(1, 1);  // green at 128 over blue
  EXPECT_EQ(half.green, 128);
  EXPECT_EQ(half.blue, 100);

  // Without bKGD stripping keeps the colours.
  data = imgfix::EncodePng(a, PngKind::Rgba);
  ASSERT_TRUE(img.DecodePng(data.data(), data.size()));
  EXPECT_FALSE(img.HasBkgndColor());
  img.AlphaStrip();
  // This pixel has alpha 0, so its stored blue of 255 shows once the alpha is gone; over the
  // background above it became 200.
  EXPECT_EQ(img.GetPixelColor(2, 1).blue, 255);
}

TEST(ImageKitDecode, HeadersThatLieAreRefused) {
  // TGA claiming 60000 x 60000, PCX with xmax below xmin, PCX with four 8-bit
  // planes claiming short lines.
  std::vector<uint8_t> tga = imgfix::EncodeTga(imgfix::Asym3x2(), 24, false, false);
  // Bytes 12 to 15 hold width and height, low byte first, so each reads 0xEAEA = 60138. At 3 bytes
  // a pixel that would be over 10 GB.
  tga[12] = tga[13] = tga[14] = tga[15] = 0xEA;
  CQorImage img;
  EXPECT_FALSE(img.DecodeTga(tga.data(), tga.size()));
  std::vector<uint8_t> pcx = imgfix::EncodePcx(imgfix::Asym3x2(), false);
  // Bytes 8 and 4 are the low bytes of xmax and xmin. With 0 and 5 the width would be 0 - 5 + 1 =
  // -4.
  pcx[8] = 0;
  pcx[4] = 5;
  EXPECT_FALSE(img.DecodePcx(pcx.data(), pcx.size()));
  pcx = imgfix::EncodePcx(imgfix::Asym3x2(), false);
  // Bytes 66 and 67 give the bytes per line of one plane; 1 cannot hold a row 3 pixels wide.
  pcx[66] = 1;  // line shorter than the width
  EXPECT_FALSE(img.DecodePcx(pcx.data(), pcx.size()));
  pcx = imgfix::EncodePcx(imgfix::Asym3x2(), false);
  // Byte 65 is the number of colour planes. The file is encoded afresh before each change, so each
  // refusal has one cause.
  pcx[65] = 2;
  EXPECT_FALSE(img.DecodePcx(pcx.data(), pcx.size()));
  // A colour-mapped TGA whose index points past its map.
  std::vector<uint8_t> cm = {0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0, 1, 2, 3, 4, 5, 6, 0, 5};
  // After the 18-byte header come two map entries in blue, green, red order, (1,2,3) and (4,5,6),
  // then the pixel indices 0 and 5. Index 5 is outside a map of two.
  EXPECT_FALSE(img.DecodeTga(cm.data(), cm.size()));
  cm.back() = 1;
  ASSERT_TRUE(img.DecodeTga(cm.data(), cm.size()));
  EXPECT_EQ(img.GetPixelColor(1, 0).red, 6);
}

TEST(ImageKitDecode, FormatFromExtension) {
  // The lookup ignores case and accepts a leading dot; an unlisted extension or a null pointer
  // gives the unknown format.
  EXPECT_EQ(CQorImage::FormatFromExtension("PNG"), QORIMG_FORMAT_PNG);
  EXPECT_EQ(CQorImage::FormatFromExtension(".jpeg"), QORIMG_FORMAT_JPG);
  EXPECT_EQ(CQorImage::FormatFromExtension("jp2"), QORIMG_FORMAT_JP2);
  EXPECT_EQ(CQorImage::FormatFromExtension("j2c"), QORIMG_FORMAT_J2K);
  EXPECT_EQ(CQorImage::FormatFromExtension("Tga"), QORIMG_FORMAT_TGA);
  EXPECT_EQ(CQorImage::FormatFromExtension("pcx"), QORIMG_FORMAT_PCX);
  EXPECT_EQ(CQorImage::FormatFromExtension("bmp"), QORIMG_FORMAT_UNKNOWN);
  EXPECT_EQ(CQorImage::FormatFromExtension(nullptr), QORIMG_FORMAT_UNKNOWN);
}

namespace {

// A real code stream (raw or inside a JP2 file) with fields of its size
// segment replaced: width and height (from the origin 0), tile width and
// height.
std::vector<uint8_t> WithCanvas(std::vector<uint8_t> data, uint32_t w, uint32_t h, uint32_t tw, uint32_t th) {
  // Start-of-codestream marker followed by the size marker. Searching for the pair finds the
  // stream both at offset 0 and behind the boxes of a JP2 file.
  static const uint8_t kSocSiz[4] = {0xFF, 0x4F, 0xFF, 0x51};
  const auto at = std::search(data.begin(), data.end(), kSocSiz, kSocSiz + 4);
  EXPECT_NE(at, data.end());
  // The 8 bytes skipped are the two markers, the segment length and the capabilities field, 2
  // bytes each.
  uint8_t* siz = &*at + 8;  // Xsiz
  // Fields are 32-bit with the high byte first: 65539 is written as 00 01 00 03. The zeros are the
  // image origin and the tile origin.
  const uint32_t fields[8] = {w, h, 0, 0, tw, th, 0, 0};
  for (int f = 0; f < 8; ++f)
    for (int i = 0; i < 4; ++i) siz[f * 4 + i] = (uint8_t)(fields[f] >> (24 - 8 * i));
  return data;
}

}  // namespace

// A canvas or a tile grid larger than the input could describe is refused
// before the decoder makes any of it.
TEST(ImageKitDecode, JpegTwoThousandCanvasBeyondItsDataIsRefused) {
  const imgfix::Picture pic = imgfix::Gradient(16, 16);
  // The first case asks for 21847 tiles and the second for 128 * 128 = 16384. The third has one
  // tile but over 16 million pixels. The last keeps the true canvas and claims 256 tiles.
  struct Case {
    const char* what;
    uint32_t w, h, tw, th;
  } const cases[] = {
      {"65539 x 2 in tiles of 3 x 2", 65539, 2, 3, 2},
      {"1024 x 1024 in tiles of 8 x 8", 1024, 1024, 8, 8},
      {"4096 x 4096 in one tile", 4096, 4096, 4096, 4096},
      {"16 x 16 in tiles of 1 x 1", 16, 16, 1, 1},
  };
  for (const bool jp2File : {false, true}) {
    const std::vector<uint8_t> data = imgfix::EncodeJp2(pic, jp2File, false);
    const int format = jp2File ? QORIMG_FORMAT_JP2 : QORIMG_FORMAT_J2K;
    CQorImage img;
    // The unchanged stream must decode first, so that the refusals below come from the replaced
    // fields.
    ASSERT_TRUE(img.Decode(data.data(), data.size(), format)) << img.GetLastError();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (jp2File ? " (JP2 file)" : " (code stream)"));
      const std::vector<uint8_t> big = WithCanvas(data, c.w, c.h, c.tw, c.th);
      EXPECT_FALSE(img.Decode(big.data(), big.size(), format));
      // The exact message shows that the size check refused the input, not some later decoding
      // error.
      EXPECT_EQ(img.GetLastError(), "JPEG-2000 canvas larger than its data");
    }
  }
}
