// World-relative sprites (object flag 0x40000) drawn through real image
// frames: they move on the screen as the world's view scrolls, wrap with a
// wrapping plane and are clipped to the world's screen rectangle.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/backend.h"
#include "tests/support/SurfacePage.h"
#include "tests/zuv32/libs/World/WorldWriter.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/World/TileWorld.h"

namespace {

class WorldScroll : public ::testing::Test {
 protected:
  void SetUp() override {
    qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, 32});
    ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
    page = ddm.CreateSurface(80, 40, 0, DDSCAPS_SYSTEMMEMORY, -1);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(frame.Create(4, 4, false, true));
    frame.GetSurface()->Fill(0xFF0000);
    links.m_bInitialised = true;
    links.m_pTileWorld = &world;
    links.m_pWorldLink = &world;
    world.m_pEngine = &links;
    world.m_nId = 0;
  }
  void TearDown() override {
    frame.Term();
    ddm.DeleteSurface(page);
    ddm.Term(true);
  }
  // Loads one main plane of 128 x 96 pixels with the given flags.
  void LoadPlane(uint32_t flags) {
    CWorldWriter w;
    WorldPlaneSpec p;
    p.flags = flags;
    w.planes.push_back(p);
    const std::vector<uint8_t> body = w.Body();
    ASSERT_TRUE(world.LoadFromData(body.data(), body.size()));
  }
  // Draws a world sprite at (x, y) and answers the drawn rectangle's corner.
  bool DrawAt(int x, int y, RECT* pDrawn) {
    page->Fill(0);
    CDrawObject obj;
    obj.SetObjectFlags(OBJECT_FLAG_WORLD_COORDS);
    obj.m_pTileWorld = &world;
    obj.SetPosition(x, y);
    testpage::SurfacePage adapter(page);
    const bool drawn = frame.Draw(&obj, &adapter);
    *pDrawn = obj.m_DrawState.rc;
    return drawn;
  }
  DWORD At(int x, int y) { return testpage::ReadPixel(page, x, y); }

  CDirectDrawMgr ddm;
  CDirSurf* page = nullptr;
  CImageFrame frame;
  CEngineLinks links;
  CTileWorld world;
};

}  // namespace

TEST_F(WorldScroll, SpritesFollowTheView) {
  world.SetBounds(RECT{8, 4, 71, 35});  // a 64 x 32 screen rectangle at (8, 4)
  LoadPlane(PLANE_FLAG_MAIN);
  RECT rc;
  // The view's top-left at (0, 0): world (20, 10) is screen (28, 14); the frame's hot spot is (2, 2).
  world.SetStartPosition(32, 16);
  ASSERT_TRUE(DrawAt(20, 10, &rc));
  EXPECT_EQ(rc.left, 8 + 20 - 2);
  EXPECT_EQ(rc.top, 4 + 10 - 2);
  EXPECT_EQ(At(rc.left, rc.top), 0xFF0000u);
  // Scrolled 30 pixels to the right: the sprite moves 30 pixels left.
  world.SetStartPosition(62, 16);
  ASSERT_TRUE(DrawAt(40, 10, &rc));
  EXPECT_EQ(rc.left, 8 + 40 - 30 - 2);
  // Left of the view: clipped to the screen rectangle's left edge.
  ASSERT_TRUE(DrawAt(31, 10, &rc));
  EXPECT_EQ(rc.left, 8);
  EXPECT_EQ(rc.right, 8 + 31 - 30 + 1);
  EXPECT_EQ(At(7, 12), 0u);  // nothing outside the world's screen rectangle
  // Wholly outside the view: not drawn.
  EXPECT_FALSE(DrawAt(10, 10, &rc));
}

TEST_F(WorldScroll, WrappingPlaneShowsTheFarSideAtTheLeft) {
  world.SetSize(64, 32);
  LoadPlane(PLANE_FLAG_MAIN | PLANE_FLAG_WRAP_X);
  RECT rc;
  world.SetStartPosition(31, 16);  // the view starts one pixel left of 0: at 127
  ASSERT_TRUE(DrawAt(127 + 2, 10, &rc));
  EXPECT_EQ(rc.left, 0);
  ASSERT_TRUE(DrawAt(2 + 2, 10, &rc));  // world x 2 is screen x 3 after the wrap
  EXPECT_EQ(rc.left, 3);
}

TEST_F(WorldScroll, NoWorldNoDrawing) {
  RECT rc;
  EXPECT_FALSE(DrawAt(10, 10, &rc));  // the world has no plane yet
}
