/*
 * Tests the picture generator from its text inputs to its files, and the gallery that displays the
 * results. The early tests work in memory: a small palette feeds the templates, which yield SVG
 * text and caption scripts, and set descriptions are parsed into frames with settings. The tests
 * on the Files fixture write real PNG and JPEG files into a temporary folder and read them back or
 * collect them into sets. Failure cases sit beside the good ones, and several also check that the
 * error text names the cause.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/TempDir.h"
#include "tools/gallery/Gallery.h"
#include "tools/imagegen/Palette.h"
#include "tools/imagegen/PngIo.h"
#include "tools/imagegen/SetSpec.h"
#include "tools/imagegen/Templates.h"

namespace fs = std::filesystem;

namespace {

// Holds the colours that the button and banner templates ask for in these tests. It has no teal or
// purple, which the failure cases rely on.
imagegen::Palette TestPalette() {
  imagegen::Palette p;
  std::string error;
  const char* table =
      "| name | value | use |\n|---|---|---|\n"
      "| ink | #2B2F4A | x |\n| white | #FFFFFF | x |\n| mist | #E4E7EC | x |\n| grey | #A7ADB5 | x |\n"
      "| greydark | #6E747C | x |\n| gold | #FFC531 | x |\n| blue | #3D8FD6 | x |\n| green | #4CAF50 | x |\n"
      "| cream | #FFF4D6 | x |\n";
  // The heading and dash rows are part of the table, so Load has to pass over them. EXPECT is used
  // because ASSERT cannot return from a function with a result.
  EXPECT_TRUE(p.Load(table, &error)) << error;
  return p;
}

TEST(Palette, NamesAndSubstitution) {
  const imagegen::Palette p = TestPalette();
  imagegen::Rgb c;
  ASSERT_TRUE(p.Find("gold", &c));
  EXPECT_EQ(c.Hex(), "#FFC531");
  // A literal hex colour is accepted in place of a name.
  EXPECT_TRUE(p.Find("#102030", &c));
  EXPECT_FALSE(p.Find("purple", &c));
  std::string out, error;
  // Braces with spaces inside are left alone, so style rules in an SVG survive the substitution.
  ASSERT_TRUE(p.Substitute("<rect fill=\"{ink}\"/><style>a { b }</style>", &out, &error));
  EXPECT_EQ(out, "<rect fill=\"#2B2F4A\"/><style>a { b }</style>");
  EXPECT_FALSE(p.Substitute("fill=\"{teal}\"", &out, &error));
  EXPECT_NE(error.find("teal"), std::string::npos);
  imagegen::Palette twice;
  // A repeated name is an error; neither value silently wins.
  EXPECT_FALSE(twice.Load("| a | #000000 | |\n| a | #FFFFFF | |\n", &error));
}

TEST(SetSpec, FramesSettingsAndErrors) {
  imagegen::SetSpec spec;
  std::string error;
  // A label runs to the end of its line, spaces included. On a frame line the bare word is the
  // variant and key=value adds a setting for that frame.
  ASSERT_TRUE(imagegen::ParseSetSpec("# c\ntemplate button\nlabel No Thanks\nframe 1 normal\nframe 2-IL hover w=9\n",
                                     &spec, &error))
      << error;
  EXPECT_EQ(spec.sTemplate, "button");
  ASSERT_EQ(spec.frames.size(), 2u);
  // ParamsFor joins the set's settings with the frame's own, so the label given once reaches the
  // second frame along with its w.
  const imagegen::Params p = spec.ParamsFor(spec.frames[1]);
  EXPECT_EQ(p.at("label"), "No Thanks");
  EXPECT_EQ(p.at("variant"), "hover");
  EXPECT_EQ(p.at("w"), "9");
  // Each text has a single defect, and why is a piece of the message expected for it.
  struct Bad {
    const char* text;
    const char* why;
  } bad[] = {{"frame 1\n", "no template"},
             {"template x\n", "no frame"},
             {"template x\nframe 1\nframe 1\n", "twice"},
             {"template x\nframe a_b\n", "bad item"},
             {"template x\nframe 1 a b\n", "two variants"}};
  for (const Bad& b : bad) {
    EXPECT_FALSE(imagegen::ParseSetSpec(b.text, &spec, &error)) << b.text;
    EXPECT_NE(error.find(b.why), std::string::npos) << error;
  }
}

TEST(Templates, EveryButtonLookAndBadSettings) {
  const imagegen::Palette p = TestPalette();
  std::string svg, error;
  for (const char* v : {"normal", "pressed", "disabled", "hover"}) {
    // The ampersand in the label must come out escaped, or the SVG would not be valid XML.
    ASSERT_TRUE(imagegen::MakeSvg("button", {{"variant", v}, {"label", "A&B"}, {"width", "120"}}, p, &svg, &error))
        << error;
    EXPECT_NE(svg.find("width=\"120\""), std::string::npos);
    EXPECT_NE(svg.find("A&amp;B"), std::string::npos);
  }
  // Four separate causes of failure: an unknown variant, a width that is no number, a colour
  // missing from the palette and an unknown template.
  EXPECT_FALSE(imagegen::MakeSvg("button", {{"variant", "squashed"}}, p, &svg, &error));
  EXPECT_FALSE(imagegen::MakeSvg("button", {{"variant", "normal"}, {"width", "wide"}}, p, &svg, &error));
  EXPECT_FALSE(imagegen::MakeSvg("button", {{"variant", "normal"}, {"colour", "teal"}}, p, &svg, &error));
  EXPECT_FALSE(imagegen::MakeSvg("teapot", {}, p, &svg, &error));
}

// A captioned frame: the SVG leaves the caption out and the script draws the
// language file's text where the SVG would have drawn it.
TEST(Templates, CaptionScripts) {
  const imagegen::Palette p = TestPalette();
  std::string svg, script, error;
  imagegen::Params button = {{"variant", "pressed"}, {"label", "Go"}, {"width", "120"}, {"colour", "green"}};
  ASSERT_TRUE(imagegen::MakeSvg("button", button, p, &svg, &error)) << error;
  EXPECT_NE(svg.find(">Go</text>"), std::string::npos);
  // The label stays set; adding the caption id is enough to take the text out of the SVG, as the
  // same call before it still drew "Go".
  button["caption"] = "QXS_BUTTON_GO";
  ASSERT_TRUE(imagegen::MakeSvg("button", button, p, &svg, &error)) << error;
  EXPECT_EQ(svg.find("<text"), std::string::npos);
  // The path is copied into the startimage line and no picture is opened, so the file need not
  // exist.
  ASSERT_TRUE(imagegen::MakeCaptionQxm("button", button, p, "BASES/GO/2.PNG", &script, &error)) << error;
  // Pressed: the face and its caption 3 pixels lower; white text with an ink
  // shadow, its capitals' top half a capital (7 px) above the face's middle.
  EXPECT_EQ(script,
            "QXM 1.0\n"
            "# The caption QXS_BUTTON_GO from the language file over the picture drawn without it.\n"
            "startimage BASES/GO/2.PNG\n"
            "text QXS_BUTTON_GO 10 17 109 41 Title 1280 1280 255 255 255 255 2 2 43 47 74 255 0 CENTER TOP FALSE\n");
  button["variant"] = "disabled";
  ASSERT_TRUE(imagegen::MakeCaptionQxm("button", button, p, "A B#C.PNG", &script, &error)) << error;
  // A space and a # in the file name get a backslash, since spaces separate arguments and # starts
  // a comment in the script.
  EXPECT_NE(script.find("startimage A\\ B\\#C.PNG\n"), std::string::npos);
  // The face is not pressed, so the top is 17 - 3 = 14. The text is mist (228 231 236) and the
  // shadow greydark (110 116 124).
  EXPECT_NE(script.find(" 10 14 109 41 Title 1280 1280 228 231 236 255 2 2 110 116 124 "), std::string::npos);
  // Ribbons use the cartoon face; other templates, a missing id or a bad setting fail.
  ASSERT_TRUE(imagegen::MakeCaptionQxm("banner", {{"caption", "QXS_HEADER_X"}}, p, "B.PNG", &script, &error));
  EXPECT_NE(script.find("text QXS_HEADER_X 30 15 349 47 Cartoon 1792 1792 "), std::string::npos);
  EXPECT_FALSE(
      imagegen::MakeCaptionQxm("checkbox", {{"caption", "X"}, {"variant", "on"}}, p, "B.PNG", &script, &error));
  EXPECT_FALSE(imagegen::MakeCaptionQxm("button", {{"variant", "normal"}}, p, "B.PNG", &script, &error));
  EXPECT_FALSE(
      imagegen::MakeCaptionQxm("button", {{"caption", "X"}, {"variant", "bent"}}, p, "B.PNG", &script, &error));
}

// GoogleTest builds a new fixture for each test, so each starts with an empty folder.
class Files : public ::testing::Test {
 protected:
  std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Must stay above dir, which is initialised from it. False leaves TESSARINE_DATA_HOME untouched.
  TempDir tmp{false};
  fs::path dir = tmp.Path();
};

TEST_F(Files, PngKeepsPixelsHasNoExtraChunksAndKeysTransparency) {
  imagegen::Image img;
  img.nWidth = 3, img.nHeight = 1;
  // Three pixels for three cases: fully transparent, opaque in the key colour magenta, and partly
  // transparent with alpha 100.
  img.rgba = {10, 20, 30, 0, 255, 0, 255, 255, 40, 50, 60, 100};
  // With a threshold of 1 only alpha 0 counts as transparent, and false keeps partial alpha as it
  // is.
  imagegen::ApplyColourKey(&img, 1, false);
  // The transparent pixel takes the key colour but keeps alpha 0, so its old colour 10, 20, 30 is
  // gone.
  EXPECT_EQ(std::vector<uint8_t>(img.rgba.begin(), img.rgba.begin() + 4), (std::vector<uint8_t>{255, 0, 255, 0}));
  EXPECT_EQ(img.rgba[6], 254);  // a kept magenta pixel is moved off the key
  EXPECT_EQ(img.rgba[11], 100);
  imagegen::Image hard = img;
  // Worked on a copy, because img is compared with the file further down. Alpha 100 is under 128
  // and drops to 0.
  imagegen::ApplyColourKey(&hard, 128, true);
  EXPECT_EQ(hard.rgba[11], 0);  // below half: transparent
  std::string error;
  ASSERT_TRUE(imagegen::WritePng((dir / "a.png").string(), img, &error)) << error;
  const std::string bytes = Bytes(dir / "a.png");
  // These chunks would carry a time, text or display hints, which the pixels do not need.
  for (const char* chunk : {"bKGD", "tIME", "tEXt", "gAMA", "sRGB", "pHYs"})
    EXPECT_EQ(bytes.find(chunk), std::string::npos) << chunk;
  imagegen::Image back;
  ASSERT_TRUE(imagegen::ReadPng((dir / "a.png").string(), &back, &error)) << error;
  EXPECT_EQ(back.rgba, img.rgba);
  ASSERT_TRUE(imagegen::WritePng((dir / "b.png").string(), img, &error));
  // Writing the same picture twice gives the same bytes, so rebuilt files do not differ without
  // cause.
  EXPECT_EQ(Bytes(dir / "b.png"), bytes);
  // No partial file may remain beside the finished one.
  EXPECT_FALSE(fs::exists(dir / "a.png.part"));
}

TEST_F(Files, BadPicturesFailCleanly) {
  std::string error;
  imagegen::Image img;
  std::ofstream(dir / "junk.png") << "not a picture";
  EXPECT_FALSE(imagegen::ReadPng((dir / "junk.png").string(), &img, &error));
  EXPECT_FALSE(imagegen::ReadPng((dir / "none.png").string(), &img, &error));
  // An image without size or pixels is refused before it can become a file.
  EXPECT_FALSE(imagegen::WritePng((dir / "e.png").string(), imagegen::Image(), &error));
  // The image is a valid single pixel, so the missing folder is what makes this fail.
  EXPECT_FALSE(imagegen::WritePng((dir / "no/such/dir.png").string(), imagegen::Image{1, 1, {1, 2, 3, 4}}, &error));
}

TEST_F(Files, JpegIsOpaqueAndSized) {
  // All four channels are 200, so the source is partly transparent, which JPEG cannot store; the
  // white passed below is the backdrop.
  imagegen::Image img{16, 8, std::vector<uint8_t>(16 * 8 * 4, 200)};
  std::string error;
  ASSERT_TRUE(imagegen::WriteJpeg((dir / "a.jpg").string(), img, 90, 0xFFFFFF, &error)) << error;
  const std::string b = Bytes(dir / "a.jpg");
  int w = 0, h = 0;
  // Reads the size with the gallery's own parser, so this also covers its JPEG branch.
  ASSERT_TRUE(gallery::PictureSize(std::vector<uint8_t>(b.begin(), b.end()), &w, &h));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8);
}

TEST_F(Files, GalleryNamesSetsAsTheGameDoes) {
  const imagegen::Image px{2, 3, std::vector<uint8_t>(2 * 3 * 4, 255)};
  std::string error;
  fs::create_directories(dir / "GAME/IMAGES/BUTTONS/OK");
  fs::create_directories(dir / "TITLE/IMAGES");
  fs::create_directories(dir / "GAME/SOUNDS");
  // Frame 2 is written before frame 1, and the checks below still expect them in number order.
  ASSERT_TRUE(imagegen::WritePng((dir / "GAME/IMAGES/BUTTONS/OK/2.PNG").string(), px, &error));
  ASSERT_TRUE(imagegen::WritePng((dir / "GAME/IMAGES/BUTTONS/OK/1-IL.PNG").string(), px, &error));
  ASSERT_TRUE(imagegen::WritePng((dir / "TITLE/IMAGES/SKY.PNG").string(), px, &error));
  // A sound outside IMAGES must not produce a set.
  std::ofstream(dir / "GAME/SOUNDS/CLICK.OGG") << "x";
  // A script frame shows its built picture; the pictures scripts start from are no set.
  std::ofstream(dir / "GAME/IMAGES/BUTTONS/OK/3.QXM") << "QXM 1.0\n";
  fs::create_directories(dir / "BASES/GAME/IMAGES/BUTTONS/OK");
  ASSERT_TRUE(imagegen::WritePng((dir / "BASES/GAME/IMAGES/BUTTONS/OK/3.PNG").string(), px, &error));
  fs::create_directories(dir / "built/GAME/IMAGES/BUTTONS/OK");
  // 5 pixels wide against 2 for the base picture, so the width shows which of the two was picked
  // up.
  const imagegen::Image wide{5, 1, std::vector<uint8_t>(5 * 4, 255)};
  ASSERT_TRUE(imagegen::WritePng((dir / "built/GAME/IMAGES/BUTTONS/OK/3.QXM.png").string(), wide, &error));
  const std::string staged = (dir / "staged").string();
  fs::create_directories(staged);
  // Moves the sources into their own folder and leaves built beside it, so the built pictures are
  // not collected as sources.
  for (const char* d : {"GAME", "TITLE", "BASES"}) fs::rename(dir / d, dir / "staged" / d);
  const auto unbuilt = gallery::CollectImageSets(staged);
  // The button set and the title set; SOUNDS and BASES add none.
  ASSERT_EQ(unbuilt.size(), 2u);
  // Without a build folder the script frame is still listed last, but unrendered and with width 0.
  EXPECT_FALSE(unbuilt[0].frames.back().bRendered);
  EXPECT_EQ(unbuilt[0].frames.back().nWidth, 0);
  // The build folder mirrors the source tree and adds .png to the script's full name: 3.QXM
  // becomes 3.QXM.png.
  const auto sets = gallery::CollectImageSets(staged, (dir / "built").string());
  ASSERT_EQ(sets.size(), 2u);
  // The path loses its IMAGES part and the rest is joined with underscores, so
  // GAME/IMAGES/BUTTONS/OK gives this name and TITLE/IMAGES gives just TITLE.
  EXPECT_EQ(sets[0].sName, "GAME_BUTTONS_OK");
  ASSERT_EQ(sets[0].frames.size(), 3u);
  EXPECT_TRUE(sets[0].frames[2].bRendered);
  EXPECT_EQ(sets[0].frames[2].sType, "QXM");
  EXPECT_EQ(sets[0].frames[2].nWidth, 5);
  EXPECT_EQ(sets[0].frames[0].nNumber, 1);
  // The item keeps its full file name, suffix and all, though the frame number is 1.
  EXPECT_EQ(sets[0].frames[0].sItem, "1-IL.PNG");
  EXPECT_EQ(sets[0].frames[1].nWidth, 2);
  EXPECT_EQ(sets[1].sName, "TITLE");
  EXPECT_EQ(sets[1].frames[0].nNumber, 0);
  const auto pages = gallery::MakeSheets(sets, 800, 1000);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("GAME_BUTTONS_OK"), std::string::npos);
  // Pictures are embedded as data, so a sheet can be viewed without the source files.
  EXPECT_NE(pages[0].find("data:image/png;base64,"), std::string::npos);
}

TEST(Gallery, SmallHelpers) {
  // The digits may follow a prefix or come before a suffix, and leading zeros are dropped; a name
  // without digits counts as 0.
  EXPECT_EQ(gallery::FrameNumber("A_03"), 3);
  EXPECT_EQ(gallery::FrameNumber("SKY"), 0);
  EXPECT_EQ(gallery::FrameNumber("12-IL"), 12);
  // Three bytes make four characters with no padding; two bytes need one "=" and a single byte
  // needs two.
  EXPECT_EQ(gallery::Base64({'M', 'a', 'n'}), "TWFu");
  EXPECT_EQ(gallery::Base64({'M', 'a'}), "TWE=");
  EXPECT_EQ(gallery::Base64({'M'}), "TQ==");
  int w = 0, h = 0;
  // The start of a JPEG, cut off before any size, must fail without reading past the end.
  EXPECT_FALSE(gallery::PictureSize({0xFF, 0xD8, 0xFF}, &w, &h));
  EXPECT_FALSE(gallery::PictureSize({}, &w, &h));
}

}  // namespace
