/*
 * Checks how the map picture is put together, pixel by pixel, with an archive of plain coloured
 * images built in memory. LoadMapPicture fills two frames with the background: frame 0 stays
 * clean, and frame 1 is where the houses are drawn. ComposeMapPicture draws the whole town,
 * RecomposeMapPicture redoes it after a change at one plot, and CleanAroundPlot brings the
 * background back around a plot. The background has to be loaded before composing if its colour is
 * to show between the houses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gameplay/map/MapPicture.h"
#include "platform/core/backend.h"
#include "shell/gameutil/GameUtilText.h"
#include "tests/gameplay/map/TownTestSupport.h"
#include "tests/support/Guards.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/RezBuilder.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageLoaders.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Rez/RezMgr.h"

namespace {

uint32_t Type(const char* s) {
  uint32_t t = 0;
  CRezMgr::ExtensionToType(s, 3, &t);
  return t;
}

// One colour over the whole image lets a single pixel tell which image was drawn there.
std::string Png(int w, int h, imgfix::Rgba c) {
  imgfix::Picture p;
  p.w = w;
  p.h = h;
  p.px.assign(size_t(w) * h, c);
  auto v = imgfix::EncodePng(p, imgfix::PngKind::Rgb);
  return std::string(v.begin(), v.end());
}

// Copies the frame row by row, stepping by the pitch, since a surface row may be longer than the
// visible width. The copy stays valid when the frame is drawn again.
std::vector<DWORD> AllPixels(CImageFrame* f) {
  LONG pitch = 0;
  BYTE* b = f->GetSurface()->Lock(&pitch);
  std::vector<DWORD> v;
  for (int y = 0; b && y < f->GetHeight(); ++y) {
    const auto* row = reinterpret_cast<const DWORD*>(b + static_cast<size_t>(y) * pitch);
    v.insert(v.end(), row, row + f->GetWidth());
  }
  f->GetSurface()->Unlock(nullptr);  // read only
  return v;
}

// Returns the colour without its top byte, so green 200 reads as 0x00C800. A failed lock gives 0,
// which matches none of the colours used here.
DWORD Pixel(CImageFrame* f, int x, int y) {
  LONG pitch = 0;
  BYTE* b = f->GetSurface()->Lock(&pitch);
  DWORD v = 0;
  if (b) std::memcpy(&v, b + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4, 4);
  f->GetSurface()->Unlock(nullptr);  // read only
  return v & 0xFFFFFF;
}

class PictureTest : public TownTest {
 protected:
  void SetUp() override {
    TownTest::SetUp();
    // A 32 bit mode, to suit the readers above, which take four bytes for each pixel.
    qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, 32});
    ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
    RegisterImageLoaders();
    RezBuilder::Dir maps{
        "MAPS", {}, {RezBuilder::Dir{"IMAGES", {{"LEVEL01", Type("PNG"), Png(1024, 768, {0, 200, 0, 255})}}, {}}}};
    // Image 0 is red and image 1 blue. The city's houses use the first and the player's the
    // second, so the colour shows the owner.
    RezBuilder::Dir house{
        "HOUSE1",
        {{"0", Type("PNG"), Png(20, 20, {200, 0, 0, 255})}, {"1", Type("PNG"), Png(20, 20, {0, 0, 200, 255})}},
        {}};
    // Wider than a plot's box: each house reaches into the next plot's.
    RezBuilder::Dir wide{
        "HOUSE3",
        {{"0", Type("PNG"), Png(200, 170, {200, 0, 0, 255})}, {"1", Type("PNG"), Png(200, 170, {0, 0, 200, 255})}},
        {}};
    // The nesting spells out GAME, IMAGES, HOUSES, MODELS, NORMAL, the path a map built with the
    // Normal set looks in.
    RezBuilder::Dir game{
        "GAME",
        {},
        {RezBuilder::Dir{
            "IMAGES",
            {},
            {RezBuilder::Dir{
                "HOUSES", {}, {RezBuilder::Dir{"MODELS", {}, {RezBuilder::Dir{"NORMAL", {}, {house, wide}}}}}}}}}};
    RezBuilder::Dir root{"", {}, {maps, game}};
    archive = RezBuilder().Build(root);
    ASSERT_TRUE(rezMgr.OpenMemory(archive.data(), archive.size()));
    ASSERT_NE(images.AddFrameOfSize(1024, 768, "GAME_DUMMY_MAPS", 0, false), nullptr);
    ASSERT_NE(images.AddFrameOfSize(1024, 768, "GAME_DUMMY_MAPS", 1, false), nullptr);
  }
  // Goes in the reverse order of SetUp, so the images are released while the draw manager still
  // exists.
  void TearDown() override {
    images.Term();
    ddm.Term(true);
    TownTest::TearDown();
  }
  CImageFrame* Frame(int n) { return images.FindSet("GAME_DUMMY_MAPS")->GetFrame(n); }
  CDirectDrawMgr ddm;
  CImageMgr images;
  CRezMgr rezMgr;
  std::string archive;
};

TEST_F(PictureTest, ComposesTheHousesOverTheCleanPicture) {
  // The archive holds no such picture, so the load fails. The name in the next call is found
  // although its case differs from the stored one.
  EXPECT_FALSE(LoadMapPicture(&images, &rezMgr, "LEVEL02"));
  ASSERT_TRUE(LoadMapPicture(&images, &rezMgr, "Level01"));
  EXPECT_EQ(Pixel(Frame(0), 10, 10), 0x00C800u);
  EXPECT_EQ(Pixel(Frame(1), 10, 10), 0x00C800u);

  ASSERT_TRUE(Build(2, {{1, 1}}, {{1, 1}}));
  CMapPlot* mine = Find(1, 1);
  CMapPlot* city = Find(1, 0);
  // No finished loop leaves -5 behind, so the later check proves that composing moved this very
  // cursor.
  map.m_nCursor = -5;
  ASSERT_TRUE(ComposeMapPicture(&images, &rezMgr, map, "TITLE"));
  EXPECT_EQ(map.m_nCursor, map.GetPlotCount());                            // the compose loop ran on the map's cursor
  EXPECT_EQ(Pixel(Frame(1), mine->m_nX, mine->m_nY) & 0xFF, 0xC8u);        // the player's frame: blue
  EXPECT_EQ(Pixel(Frame(1), city->m_nX, city->m_nY) >> 16 & 0xFF, 0xC8u);  // the city's: red
  EXPECT_EQ(Pixel(Frame(0), mine->m_nX, mine->m_nY), 0x00C800u);           // the clean picture stays

  ASSERT_TRUE(CleanAroundPlot(&images, *mine));
  EXPECT_EQ(Pixel(Frame(1), mine->m_nX, mine->m_nY), 0x00C800u);
  mine->m_Job.Set(mine->m_nIndex, JOB_DEMOLISH, 0, 1000, 1);
  // Drawing nothing is a success here. A false result is kept for a picture that cannot be found,
  // as with type 2 below.
  EXPECT_TRUE(DrawPlotHouse(&images, &rezMgr, map, *mine));  // nothing while demolishing
  EXPECT_EQ(Pixel(Frame(1), mine->m_nX, mine->m_nY), 0x00C800u);
  mine->m_House.m_nType = 2;  // no picture of that type
  mine->m_Job.Clear();
  EXPECT_FALSE(DrawPlotHouse(&images, &rezMgr, map, *mine));
  EXPECT_FALSE(ComposeMapPicture(nullptr, &rezMgr, map, "TITLE"));
}

// A plot's recompose gives what a whole compose would: when only that plot
// changed, when another plot changed unannounced too, and after something
// else drew into the composed frame.
TEST_F(PictureTest, APlotsRecomposeGivesTheWholeCompose) {
  ASSERT_TRUE(LoadMapPicture(&images, &rezMgr, "Level01"));
  ASSERT_TRUE(Build(3, {{3, 2}}, {{3, 1}}));
  // The houses are 200 wide and 120 apart, so neighbours overlap by 80 pixels. Taking one away
  // must therefore bring back the part of its neighbour that it covered.
  for (int i = 0; i < 3; ++i) {  // side by side, 120 apart
    map.GetPlot(i)->m_nX = 200 + 120 * i;
    map.GetPlot(i)->m_nY = 200;
  }
  ASSERT_TRUE(ComposeMapPicture(&images, &rezMgr, map, "TITLE"));
  // Recomposes first and keeps a copy, then composes everything anew and compares the two. The
  // whole compose also leaves frame 1 correct for the next step.
  auto recomposedIsWhole = [&](CMapPlot& changed) {
    map.m_nCursor = -5;
    if (!RecomposeMapPicture(&images, &rezMgr, map, "TITLE", changed)) return false;
    EXPECT_EQ(map.m_nCursor, map.GetPlotCount());
    const std::vector<DWORD> part = AllPixels(Frame(1));
    if (!ComposeMapPicture(&images, &rezMgr, map, "TITLE")) return false;
    return part == AllPixels(Frame(1));
  };
  CMapPlot& first = *map.GetPlot(0);
  CMapPlot& second = *map.GetPlot(1);
  // 90 left of the centre is inside the house, which reaches 100, but outside the box, which
  // reaches 73. The second house starts at x 220, so it cannot colour this pixel at x 110.
  const DWORD house = Pixel(Frame(1), first.m_nX - 90, first.m_nY);  // outside its restore box
  ASSERT_NE(house, 0x00C800u);
  // A plot under construction shows no house, so the background must appear even beyond the box.
  first.m_Job.Set(first.m_nIndex, JOB_CONSTRUCT, 0, 1000, 1);
  EXPECT_TRUE(recomposedIsWhole(first));
  EXPECT_EQ(Pixel(Frame(1), first.m_nX - 90, first.m_nY), 0x00C800u);  // all of the house went
  first.m_Job.Clear();
  EXPECT_TRUE(recomposedIsWhole(first));
  EXPECT_EQ(Pixel(Frame(1), first.m_nX - 90, first.m_nY), house);
  // The change is on the second plot while the first is the one passed in. The recompose has to
  // notice it by itself.
  second.m_Job.Set(second.m_nIndex, JOB_DEMOLISH, 0, 1000, 1);
  EXPECT_TRUE(recomposedIsWhole(first));  // the second plot changed unannounced
  second.m_Job.Clear();
  // Rubs out part of the frame without changing any plot, so comparing the plots' states alone
  // would miss it.
  ASSERT_TRUE(CleanAroundPlot(&images, second));
  EXPECT_TRUE(recomposedIsWhole(first));  // a write into the frame since
}

// The title plate's alpha follows the title: a compose after another title's
// shows the new one, and the same title gives the same bytes again.
TEST_F(PictureTest, TheTitlePlateFollowsTheTitle) {
  CQorText text;
  ASSERT_TRUE(text.Init(nullptr, nullptr, nullptr, false));
  ASSERT_NE(text.LoadFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "Primary", false, 0, true,
                          0, 1700),
            nullptr);
  // Makes this text object the one the game draws with while the test runs; without a font the
  // plate would have no letters to show.
  const HostGuard<CQorText> textGuard(GetGameText, SetGameText, &text);
  ASSERT_NE(images.AddFrameOfSize(120, 40, "GAME_MAP_TITLE", 0, false), nullptr);
  ASSERT_NE(images.AddFrameOfSize(120, 40, "GAME_MAP_TITLE", 1, false), nullptr);
  ASSERT_TRUE(Build(2, {{1, 1}}, {{1, 1}}));
  CImageFrame* plate = images.FindSet("GAME_MAP_TITLE")->GetFrame(1);
  auto alpha = [&] {
    const BYTE* m = plate->GetSurface()->GetAlphaMask();
    // Takes a copy, since the next compose writes a new mask into the same plate.
    return m ? std::vector<BYTE>(m, m + 120 * 40) : std::vector<BYTE>();
  };
  ASSERT_TRUE(ComposeMapPicture(&images, &rezMgr, map, "ELM"));
  const std::vector<BYTE> elm = alpha();
  ASSERT_FALSE(elm.empty());
  EXPECT_NE(elm, std::vector<BYTE>(elm.size(), 0));  // the text shows
  ASSERT_TRUE(ComposeMapPicture(&images, &rezMgr, map, "WILLOW"));
  const std::vector<BYTE> willow = alpha();
  EXPECT_NE(willow, elm);
  // Going back to an earlier title must give the same mask as before. Letters left over from
  // WILLOW would make the two differ.
  ASSERT_TRUE(ComposeMapPicture(&images, &rezMgr, map, "ELM"));
  EXPECT_EQ(alpha(), elm);
  ASSERT_TRUE(ComposeMapPicture(&images, &rezMgr, map, "WILLOW"));
  EXPECT_EQ(alpha(), willow);
  text.Term();
}

}  // namespace
