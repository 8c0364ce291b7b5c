#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gameplay/map/MapPicture.h"
#include "platform/core/backend.h"
#include "shell/gameutil/GameUtilText.h"
#include "tests/gameplay/map/TownTestSupport.h"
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

std::string Png(int w, int h, imgfix::Rgba c) {
  imgfix::Picture p;
  p.w = w;
  p.h = h;
  p.px.assign(size_t(w) * h, c);
  auto v = imgfix::EncodePng(p, imgfix::PngKind::Rgb);
  return std::string(v.begin(), v.end());
}

DWORD Pixel(CImageFrame* f, int x, int y) {
  LONG pitch = 0;
  BYTE* b = f->GetSurface()->Lock(&pitch);
  DWORD v = 0;
  if (b) std::memcpy(&v, b + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4, 4);
  f->GetSurface()->Unlock();
  return v & 0xFFFFFF;
}

class PictureTest : public TownTest {
 protected:
  void SetUp() override {
    TownTest::SetUp();
    qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, 32});
    ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
    RegisterImageLoaders();
    RezBuilder::Dir maps{
        "MAPS", {}, {RezBuilder::Dir{"IMAGES", {{"LEVEL01", Type("PNG"), Png(1024, 768, {0, 200, 0, 255})}}, {}}}};
    RezBuilder::Dir house{
        "HOUSE1",
        {{"0", Type("PNG"), Png(20, 20, {200, 0, 0, 255})}, {"1", Type("PNG"), Png(20, 20, {0, 0, 200, 255})}},
        {}};
    RezBuilder::Dir game{
        "GAME",
        {},
        {RezBuilder::Dir{
            "IMAGES",
            {},
            {RezBuilder::Dir{
                "HOUSES", {}, {RezBuilder::Dir{"MODELS", {}, {RezBuilder::Dir{"NORMAL", {}, {house}}}}}}}}}};
    RezBuilder::Dir root{"", {}, {maps, game}};
    archive = RezBuilder().Build(root);
    ASSERT_TRUE(rezMgr.OpenMemory(archive.data(), archive.size()));
    ASSERT_NE(images.AddFrameOfSize(1024, 768, "GAME_DUMMY_MAPS", 0, false), nullptr);
    ASSERT_NE(images.AddFrameOfSize(1024, 768, "GAME_DUMMY_MAPS", 1, false), nullptr);
  }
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
  EXPECT_FALSE(LoadMapPicture(&images, &rezMgr, "LEVEL02"));
  ASSERT_TRUE(LoadMapPicture(&images, &rezMgr, "Level01"));
  EXPECT_EQ(Pixel(Frame(0), 10, 10), 0x00C800u);
  EXPECT_EQ(Pixel(Frame(1), 10, 10), 0x00C800u);

  ASSERT_TRUE(Build(2, {{1, 1}}, {{1, 1}}));
  CMapPlot* mine = Find(1, 1);
  CMapPlot* city = Find(1, 0);
  map.m_nCursor = -5;
  ASSERT_TRUE(ComposeMapPicture(&images, &rezMgr, map, "TITLE"));
  EXPECT_EQ(map.m_nCursor, map.GetPlotCount());                            // the compose loop ran on the map's cursor
  EXPECT_EQ(Pixel(Frame(1), mine->m_nX, mine->m_nY) & 0xFF, 0xC8u);        // the player's frame: blue
  EXPECT_EQ(Pixel(Frame(1), city->m_nX, city->m_nY) >> 16 & 0xFF, 0xC8u);  // the city's: red
  EXPECT_EQ(Pixel(Frame(0), mine->m_nX, mine->m_nY), 0x00C800u);           // the clean picture stays

  ASSERT_TRUE(CleanAroundPlot(&images, *mine));
  EXPECT_EQ(Pixel(Frame(1), mine->m_nX, mine->m_nY), 0x00C800u);
  mine->m_Job.Set(mine->m_nIndex, JOB_DEMOLISH, 0, 1000, 1);
  EXPECT_TRUE(DrawPlotHouse(&images, &rezMgr, map, *mine));  // nothing while demolishing
  EXPECT_EQ(Pixel(Frame(1), mine->m_nX, mine->m_nY), 0x00C800u);
  mine->m_House.m_nType = 2;  // no picture of that type
  mine->m_Job.Clear();
  EXPECT_FALSE(DrawPlotHouse(&images, &rezMgr, map, *mine));
  EXPECT_FALSE(ComposeMapPicture(nullptr, &rezMgr, map, "TITLE"));
}

// The title plate's alpha follows the title: a compose after another title's
// shows the new one, and the same title gives the same bytes again.
TEST_F(PictureTest, TheTitlePlateFollowsTheTitle) {
  CQorText text;
  ASSERT_TRUE(text.Init(nullptr, nullptr, nullptr, false));
  ASSERT_NE(text.LoadFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "Primary", false, 0, true,
                          0, 1700),
            nullptr);
  SetGameText(&text);
  ASSERT_NE(images.AddFrameOfSize(120, 40, "GAME_MAP_TITLE", 0, false), nullptr);
  ASSERT_NE(images.AddFrameOfSize(120, 40, "GAME_MAP_TITLE", 1, false), nullptr);
  ASSERT_TRUE(Build(2, {{1, 1}}, {{1, 1}}));
  CImageFrame* plate = images.FindSet("GAME_MAP_TITLE")->GetFrame(1);
  auto alpha = [&] {
    const BYTE* m = plate->GetSurface()->GetAlphaMask();
    return m ? std::vector<BYTE>(m, m + 120 * 40) : std::vector<BYTE>();
  };
  ASSERT_TRUE(ComposeMapPicture(&images, &rezMgr, map, "ELM"));
  const std::vector<BYTE> elm = alpha();
  ASSERT_FALSE(elm.empty());
  EXPECT_NE(elm, std::vector<BYTE>(elm.size(), 0));  // the text shows
  ASSERT_TRUE(ComposeMapPicture(&images, &rezMgr, map, "WILLOW"));
  const std::vector<BYTE> willow = alpha();
  EXPECT_NE(willow, elm);
  ASSERT_TRUE(ComposeMapPicture(&images, &rezMgr, map, "ELM"));
  EXPECT_EQ(alpha(), elm);
  ASSERT_TRUE(ComposeMapPicture(&images, &rezMgr, map, "WILLOW"));
  EXPECT_EQ(alpha(), willow);
  SetGameText(nullptr);
  text.Term();
}

}  // namespace
