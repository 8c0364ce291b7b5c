// A headless screenshot of a panel: text in several sizes, shadow, wrapping and
// alignment, and buttons in their normal, hover, pressed and disabled looks.
// Written to <build>/screens/text_panel.png for a look by eye.
#include <cstdlib>
#include <filesystem>

#include "TextTestUtil.h"
#include "platform/core/backend.h"
#include "tests/support/Shot.h"
#include "zuv32/libs/QorGui/QorGui.h"

namespace {

#define TESS_SANS_BOLD_FONT "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"
#define TESS_COMIC_FONT "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf"

// Right and bottom are filled too, unlike the box Ink returns: {0, 0, 479, 319} covers a picture
// of 480 by 320.
void FillRect(MemPicture& pic, const RECT& r, COLORREF c) {
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) pic.target.BlendPixel(x, y, c, 255);
}

TEST_F(TextTest, PanelScreenshot) {
  // Set before the first platform call of this test; the 1 replaces a value already present in the
  // environment.
  setenv("TESSARINE_BACKEND", "headless", 1);
  ASSERT_NE(m_text.LoadFont(TESS_SANS_BOLD_FONT, "Title", false, 0, true, 0, 1700), nullptr);
  ASSERT_NE(m_text.LoadFont(TESS_COMIC_FONT, "Comic", false, 0, true, 0, 1700), nullptr);
  MemPicture pic(480, 320);
  FillRect(pic, {0, 0, 479, 319}, RGB(24, 40, 72));
  FillRect(pic, {10, 10, 469, 309}, RGB(40, 64, 110));

  RECT title{10, 14, 470, 60};
  ASSERT_TRUE(Draw(&pic, "Tessarine", title, 0x1, 2400, "Title", RGB(255, 230, 120), 255, 2, 2, 160));
  RECT body{30, 64, 450, 150};
  ASSERT_TRUE(Draw(&pic, "Buy plots, draft blueprints, hire workers and build houses before the clock runs out.", body,
                   0x1, 1000, "Comic", RGB(255, 255, 255), 255, 1, 1, 128));
  // The text is too wide for the 420 pixels of its box. The count belongs to the latest draw, so
  // it is read before the next one.
  EXPECT_GE(m_text.GetLineCount(), 2);
  // Two equal rectangles, because Draw writes its result into the one it is given and the second
  // line needs the full width again.
  RECT left{30, 150, 450, 170}, right{30, 150, 450, 170};
  ASSERT_TRUE(Draw(&pic, "Left, small", left, 0x4 | 0x1, 800));
  ASSERT_TRUE(Draw(&pic, "Right, small", right, 0x8 | 0x1, 800, nullptr, RGB(200, 220, 255)));

  // Buttons in their four looks, coloured by the frame each look shows.
  const COLORREF looks[5] = {0, RGB(70, 130, 70), RGB(40, 90, 40), RGB(110, 110, 110), RGB(110, 190, 110)};
  const char* labels[4] = {"Normal", "Hover", "Pressed", "Disabled"};
  CQorGuiButton buttons[4];
  int frames[4];
  for (int i = 0; i < 4; ++i) {
    // The buttons start at 30, 138, 246 and 354, and the last one ends at 450, in line with the
    // text boxes above.
    const int l = 30 + i * 108;
    ASSERT_TRUE(buttons[i].Init(i + 1, l, 220, l + 96, 260, 100 + i, 0, QORGUI_HOVERABLE));
  }
  // Hover and disabled are set as flags, while the pressed look comes from a real mouse-down call.
  // The first button stays as Init left it.
  buttons[1].AddFlags(QORGUI_HOVERED);
  buttons[2].OnLButtonDown(0, 5, 5);
  buttons[3].AddFlags(QORGUI_DISABLED);
  for (int i = 0; i < 4; ++i) {
    // The look is taken from the button and then picks the colour, so a wrong frame shows in the
    // picture as well as in the checks below. Frames run from 1 to 4, and entry 0 of the colours
    // is filler.
    frames[i] = buttons[i].GetLookFrame();
    const RECT& r = buttons[i].GetRect();
    FillRect(pic, r, looks[frames[i]]);
    // A pressed label moves down two pixels with its button. The added 1 turns the inclusive edges
    // of the button into exclusive ones for the text.
    RECT label{r.left, r.top + (frames[i] == 2 ? 2 : 0), r.right + 1, r.bottom + 1};
    ASSERT_TRUE(Draw(&pic, labels[i], label, 0x10, 900, nullptr, frames[i] == 3 ? RGB(180, 180, 180) : 0xFFFFFF, 255, 1,
                     1, 128));
  }
  EXPECT_EQ(frames[0], 1);
  EXPECT_EQ(frames[1], 4);
  EXPECT_EQ(frames[2], 2);
  EXPECT_EQ(frames[3], 3);

  // The frame borrows the pixels of pic without copying them here. Pitch, depth and masks describe
  // the default Bgrx32 format and would have to change with it.
  qwin::FrameImage frame;
  frame.pixels = pic.bits.data();
  frame.width = pic.w;
  frame.height = pic.h;
  frame.pitch = pic.w * 4;
  frame.bitsPerPixel = 32;
  frame.rMask = 0xFF0000;
  frame.gMask = 0xFF00;
  frame.bMask = 0xFF;
  // Has to come before the save, which writes the frame presented last.
  qwin::PresentFrame(nullptr, frame);
  // For a person to look at; no test compares the picture, only its size.
  const std::string png = ShotPath("text_panel.png");
  ASSERT_TRUE(qwin::SaveLastFrameAsPng(png.c_str()));
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

}  // namespace
