/*
 * Checks how a tile world loads and behaves by building world files in memory, changing chosen
 * values and handing them to the loader. CWorldWriter turns plane, object and attribute specs into
 * a plain or packed body, WorldFixture passes it to the world, and the tests read back planes,
 * attribute maps, the view and the sprites made from objects. A load replaces what the world held
 * before, so planes and maps are fetched again after each one. The last tests need no world file:
 * one links and deletes a world, the other sizes a bare plane.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "WorldWriter.h"
#include "tests/support/SpriteEngine.h"
#include "zuv32/libs/World/TileWorld.h"

namespace {

// Logic for the objects in the test files. It is registered before a load, since an object whose
// logic name is unknown is skipped.
int Idle(CSprite*) { return 0; }

class CSetTable : public CEngineLinks {};

// The links, the logic table and the sprite manager come from the TestSpriteEngine base; world and
// links must point at each other before a load. Every test starts with one default plane of 4 x 3
// tiles, 128 x 96 pixels.
struct WorldFixture : ::testing::Test, TestSpriteEngine<> {
  WorldFixture() {
    links.m_pTileWorld = &world;
    links.m_pWorldLink = &world;
    world.m_pEngine = &links;
    world.m_nId = 0;
    logics.RegisterLogic(Idle, "Idle", 0);
    world.SetSize(320, 240);
    writer.planes.push_back(WorldPlaneSpec());
  }
  bool Load(const std::vector<uint8_t>& d) { return world.LoadFromData(d.data(), d.size()); }
  CTileWorld world;  // destroyed before the sprite manager
  CWorldWriter writer;
};

TEST_F(WorldFixture, HeaderSizeLimit) {
  writer.headerSize = 1524;
  ASSERT_TRUE(Load(writer.Body()));
  EXPECT_EQ(world.GetName(), "Test World");
  EXPECT_EQ(world.GetPlaneCount(), 1);
  ASSERT_NE(world.GetMainPlane(), nullptr);
  EXPECT_EQ(world.GetMainPlane()->m_nPixelW, 128);
  // The writer numbers tiles row by row: 2 * 4 + 3 = 11. Column 4 is one past the last and reads
  // as -1.
  EXPECT_EQ(world.GetMainPlane()->GetTile(3, 2), 11);
  EXPECT_EQ(world.GetMainPlane()->GetTile(4, 0), -1);
  writer.headerSize = 1525;
  EXPECT_FALSE(Load(writer.Body()));
  // A refused load does not leave the earlier world in place.
  EXPECT_EQ(world.GetPlaneCount(), 0);
}

TEST_F(WorldFixture, PackedBodyMustInflateToItsStatedSize) {
  writer.planes[0].objects.push_back(WorldObjectSpec());
  ASSERT_TRUE(Load(writer.Packed()));
  EXPECT_EQ(world.GetPlaneCount(), 1);
  EXPECT_FALSE(Load(writer.Packed(+1)));  // inflates one byte short
  // Here the stated size is one byte below what the body inflates to, so a surplus is refused as
  // well as a shortage.
  EXPECT_FALSE(Load(writer.Packed(-1)));
  // The stated size stays right, but the packed data ends 5 bytes early.
  std::vector<uint8_t> cut = writer.Packed();
  cut.resize(cut.size() - 5);
  EXPECT_FALSE(Load(cut));
}

TEST_F(WorldFixture, TruncatedAndGarbledFilesAreRefused) {
  writer.planes[0].objects.push_back(WorldObjectSpec());
  writer.attrRecords.push_back(CWorldWriter::Grid(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}));
  for (const std::vector<uint8_t>& full : {writer.Body(), writer.Packed()}) {
    ASSERT_TRUE(Load(full));
    // Cuts below 1600 are sampled in steps of 97, as nearly all of that range lies before the
    // first plane record at byte 1524. From there on each length is tried, up to one byte short of
    // the full file.
    for (size_t n = 0; n < full.size(); n += (n < 1600 ? 97 : 1)) {
      std::vector<uint8_t> part(full.begin(), full.begin() + n);  // exact size: ASan sees overreads
      EXPECT_FALSE(Load(part)) << n;
    }
  }
  // Plane record size and attribute type.
  std::vector<uint8_t> b = writer.Body();
  // The first plane record starts at byte 1524 with its own size.
  CWorldWriter::Put(b, 1524, 159);
  EXPECT_FALSE(Load(b));
  // The uniform record is added last so that its type byte can be reached from the end of the
  // body, 20 bytes back.
  writer.attrRecords.push_back(CWorldWriter::Uniform(1, 1, 0));
  b = writer.Body();
  b[b.size() - 20] = 9;
  EXPECT_FALSE(Load(b));
  // Huge counts and offsets.
  b = writer.Body();
  CWorldWriter::Put(b, 732, 0x7fffffff);
  EXPECT_FALSE(Load(b));
  b = writer.Body();
  CWorldWriter::Put(b, 736, -8);
  EXPECT_FALSE(Load(b));
  b = writer.Body();
  // Two neighbouring values of 0x10000 multiply to 2^32, which is 0 in 32 bits, so a check on a
  // 32-bit product would let them pass.
  CWorldWriter::Put(b, 1524 + 96, 0x10000);
  CWorldWriter::Put(b, 1524 + 100, 0x10000);
  EXPECT_FALSE(Load(b));
}

TEST_F(WorldFixture, AttributeMaps) {
  writer.attrRecords = {CWorldWriter::Uniform(10, 5, 7), CWorldWriter::Rect(20, 20, 0, 1, 5, 5, 9, 9),
                        CWorldWriter::Grid(64, 40, std::vector<uint8_t>(64 * 40, 3))};
  ASSERT_TRUE(Load(writer.Body()));
  ASSERT_EQ(world.GetAttrMapCount(), 3);
  int at = -1, v = -1;
  // A scan that meets no change answers false but still sets the position to the last cell it
  // reached: column 9 of 10, row 4 of 5, or 0 when going left.
  CAttrMap* u = world.GetAttrMap(0);
  EXPECT_EQ(u->GetValue(3, 3), 7);
  EXPECT_FALSE(u->ScanRight(0, 0, at, v));
  EXPECT_EQ(at, 9);
  EXPECT_FALSE(u->ScanDown(0, 0, at, v));
  EXPECT_EQ(at, 4);
  EXPECT_FALSE(u->ScanLeft(5, 0, at, v));
  EXPECT_EQ(at, 0);
  // The rectangle includes both its corners, 5 and 9. Going right, a scan from outside therefore
  // stops at 5 and one from inside at 10; going left from 15 it stops at 9.
  CAttrMap* r = world.GetAttrMap(1);
  EXPECT_EQ(r->GetValue(5, 5), 1);
  EXPECT_EQ(r->GetValue(10, 5), 0);
  ASSERT_TRUE(r->ScanRight(0, 6, at, v));
  EXPECT_EQ(at, 5);
  EXPECT_EQ(v, 1);
  ASSERT_TRUE(r->ScanRight(6, 6, at, v));
  EXPECT_EQ(at, 10);
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(r->ScanLeft(15, 6, at, v));
  EXPECT_EQ(at, 9);
  ASSERT_TRUE(r->ScanUp(6, 6, at, v));
  EXPECT_EQ(at, 4);
  EXPECT_FALSE(r->ScanDown(0, 0, at, v));
  // The scans ending in For look for a given value instead of the first change.
  ASSERT_TRUE(r->ScanDownFor(7, 0, 1, at));
  EXPECT_EQ(at, 5);
  CAttrMap* g = world.GetAttrMap(2);
  EXPECT_EQ(g->GetValue(63, 39), 3);
  EXPECT_FALSE(g->ScanRight(0, 0, at, v));

  // Grids 64 and 8 wide load in this test; 48, which is not a power of two, and 0 are refused
  // although the cells given match the stated size.
  writer.attrRecords = {CWorldWriter::Grid(48, 40, std::vector<uint8_t>(48 * 40, 1))};
  EXPECT_FALSE(Load(writer.Body()));
  writer.attrRecords = {CWorldWriter::Grid(0, 40, {})};
  EXPECT_FALSE(Load(writer.Body()));
  std::vector<uint8_t> cells(8 * 2, 0);
  // Cells lie row by row, so row 1, column 5 of a grid 8 wide is cell 13.
  cells[1 * 8 + 5] = 9;
  writer.attrRecords = {CWorldWriter::Grid(8, 2, cells)};
  ASSERT_TRUE(Load(writer.Body()));
  ASSERT_TRUE(world.GetAttrMap(0)->ScanRightFor(0, 1, 9, at));
  EXPECT_EQ(at, 5);
  ASSERT_TRUE(world.GetAttrMap(0)->ScanLeft(7, 1, at, v));
  EXPECT_EQ(at, 5);
  EXPECT_EQ(v, 9);
}

// Every scan of a rectangle map, from every cell, for every value, finds
// what a walk over the cells one by one finds.
TEST_F(WorldFixture, RectangleScansMatchACellByCellWalk) {
  const int w = 10, h = 8;
  // An inner block, a single corner cell, a one-row strip whose right side, 20, lies beyond the 10
  // columns, and a rectangle that covers the map, so that its outer value 7 occurs nowhere.
  struct Rect {
    int out, in, l, t, r, b;
  } rects[] = {{0, 1, 2, 3, 6, 5}, {0, 1, 0, 0, 0, 0}, {2, 3, 5, 2, 20, 2}, {7, 1, 0, 0, 9, 7}};
  for (const Rect& rc : rects) {
    writer.attrRecords = {CWorldWriter::Rect(w, h, rc.out, rc.in, rc.l, rc.t, rc.r, rc.b)};
    ASSERT_TRUE(Load(writer.Body()));
    const CAttrMap* m = world.GetAttrMap(0);
    // Starts at the neighbour, so the start cell does not count even when it holds the wanted
    // value. The position is a column for sideways steps and a row otherwise; when nothing is
    // found, at and value keep what they had.
    auto walk = [&](int x, int y, int dx, int dy, bool bFor, int want, int& at, int& value) {
      const int start = m->GetValue(x, y);
      for (int cx = x + dx, cy = y + dy; m->Contains(cx, cy); cx += dx, cy += dy) {
        int v = m->GetValue(cx, cy);
        if (bFor ? v == want : v != start) {
          at = dx ? cx : cy;
          value = v;
          return true;
        }
      }
      return false;
    };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        SCOPED_TRACE(std::to_string(rc.l) + "-" + std::to_string(rc.r) + " at " + std::to_string(x) + "," +
                     std::to_string(y));
        struct Dir {
          int dx, dy;
        } dirs[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const Dir& d : dirs) {
          int at = -1, v = -1, wantAt = -1, wantV = -1;
          bool found = walk(x, y, d.dx, d.dy, false, 0, wantAt, wantV);
          bool got = d.dx < 0   ? m->ScanLeft(x, y, at, v)
                     : d.dx > 0 ? m->ScanRight(x, y, at, v)
                     : d.dy < 0 ? m->ScanUp(x, y, at, v)
                                : m->ScanDown(x, y, at, v);
          ASSERT_EQ(got, found) << d.dx << "," << d.dy;
          if (found) {
            ASSERT_EQ(at, wantAt) << d.dx << "," << d.dy;
          }
          for (int value : {rc.out, rc.in}) {
            found = walk(x, y, d.dx, d.dy, true, value, wantAt, wantV);
            got = d.dx < 0   ? m->ScanLeftFor(x, y, value, at)
                  : d.dx > 0 ? m->ScanRightFor(x, y, value, at)
                  : d.dy < 0 ? m->ScanUpFor(x, y, value, at)
                             : m->ScanDownFor(x, y, value, at);
            ASSERT_EQ(got, found) << d.dx << "," << d.dy << " for " << value;
            if (found) {
              ASSERT_EQ(at, wantAt) << d.dx << "," << d.dy << " for " << value;
            }
          }
        }
      }
  }
}

TEST_F(WorldFixture, ViewWrapsClampsAndParallax) {
  // Plane 128 x 96 pixels, view 320 x 240 of the bounds: use a smaller view.
  world.SetSize(64, 32);
  // Keeps the reference main valid: without the room, adding the second plane could move the first
  // one in memory.
  writer.planes.reserve(2);
  WorldPlaneSpec& main = writer.planes[0];
  main.flags = PLANE_FLAG_MAIN | PLANE_FLAG_WRAP_X;
  WorldPlaneSpec back;
  back.flags = 0;
  back.parX = 50;
  back.parY = 50;
  writer.planes.push_back(back);
  ASSERT_TRUE(Load(writer.Body()));
  CTilePlane* p = world.GetMainPlane();
  // The view's left edge one pixel left of 0 wraps to the last column.
  world.SetStartPosition(31, 16);
  // The start position is the middle of the view: 31 - 64 / 2 = -1, which wraps to 127 on a plane
  // 128 wide. The right edge is not wrapped back and lies at 190.
  EXPECT_EQ(p->m_rcView.left, 127);
  EXPECT_EQ(p->m_rcView.right, 127 + 63);
  // The background follows at half the main plane's position and does not wrap.
  CTilePlane* b = world.GetPlane(1);
  // A parX of 50 is a percentage: 31 * 50 / 100 = 15.5. Half a view to the left of that is below
  // 0, so the edge is held at 0.
  EXPECT_EQ(b->m_fX, 15.5f);
  EXPECT_EQ(b->m_rcView.left, 0);
  world.SetStartPosition(-1, 500);
  EXPECT_EQ(p->m_fX, 127);
  EXPECT_EQ(p->m_fY, 95);  // clamped
  EXPECT_EQ(p->m_rcView.bottom, 95);
  EXPECT_EQ(p->m_rcView.top, 64);
  // World positions turn into screen positions relative to the view.
  world.SetStartPosition(64, 16);
  int x = 40, y = 10;
  ASSERT_TRUE(world.WorldToScreen(x, y));
  // The view's left edge is 64 - 32 = 32, so 40 becomes 8; its top is 16 - 16 = 0, so y stays 10.
  // Both values are changed in place.
  EXPECT_EQ(x, 8);
  EXPECT_EQ(y, 10);

  // A plane that does not wrap stops at 0.
  main.flags = PLANE_FLAG_MAIN;
  writer.planes.pop_back();
  ASSERT_TRUE(Load(writer.Body()));
  world.SetStartPosition(31, 16);
  EXPECT_EQ(world.GetMainPlane()->m_rcView.left, 0);
}

TEST_F(WorldFixture, ObjectsBecomeGridSprites) {
  WorldPlaneSpec& p = writer.planes[0];
  p.tilesW = 10;  // 320 pixels
  WorldObjectSpec a;
  a.id = 11;
  a.x = 5;
  a.timer = 250;
  a.box[0] = 0, a.box[2] = 0;  // empty: unset
  WorldObjectSpec c = a;
  c.id = 12;
  c.flags = OBJ_FLAG_GRID_C;
  c.box[0] = -2, c.box[1] = -2, c.box[2] = 2, c.box[3] = 2;
  WorldObjectSpec outside = a;
  outside.id = 13;
  outside.x = 320;  // the plane is 320 wide
  WorldObjectSpec unknown = a;
  unknown.id = 14;
  unknown.logic = "Nope";
  // A good object behind the two bad ones shows that loading goes on after a skip.
  WorldObjectSpec after = a;
  after.id = 15;
  after.name = "last one";
  p.objects = {a, c, outside, unknown, after};
  ASSERT_TRUE(Load(writer.Body()));
  CTilePlane* plane = world.GetMainPlane();
  ASSERT_TRUE(plane->m_pGrids);
  EXPECT_EQ(plane->m_nObjectsSkipped, 2);
  EXPECT_EQ(plane->m_pGrids->Grid(0).GetCount(), 2);
  EXPECT_EQ(plane->m_pGrids->Grid(2).GetCount(), 1);
  // Columns come from the real cell size: 319 / 256 + 1 and 319 / 128 + 1.
  EXPECT_EQ(plane->m_pGrids->Grid(0).GetColumns(), 2);
  EXPECT_EQ(plane->m_pGrids->Grid(2).GetColumns(), 3);
  std::vector<CSprite*> found;
  plane->m_pGrids->Grid(2).ForEach([&](SpriteGridLink* l) { found.push_back(l->pOwner->AsSprite()); });
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->GetId(), 12);
  EXPECT_TRUE(found[0]->HasObjectFlags(OBJ_FLAG_LAYER));
  EXPECT_TRUE(found[0]->m_BoxA.IsSet());
  // The sprite can be found by its serial as soon as it is loaded, even while the manager's list
  // is empty.
  EXPECT_EQ(mgr.FindMappedBySerial(found[0]->m_nSerial), found[0]);
  EXPECT_EQ(mgr.GetCount(), 0u);  // not listed until near the view
  plane->m_pGrids->Grid(0).VisitRect(RECT{0, 0, 319, 95});
  // Only grid 0 was visited, so objects 11 and 15 are listed and object 12 in grid 2 is not.
  ASSERT_EQ(mgr.GetCount(), 2u);
  EXPECT_EQ(mgr.GetList().back()->m_Logic.m_nTimer, 250u);
  EXPECT_FALSE(mgr.GetList().front()->m_BoxA.IsSet());
  // Clearing the sprite manager drops the grids first; the unlisted object is purged.
  const int32_t nSerial = found[0]->m_nSerial;
  mgr.Clear();
  EXPECT_EQ(plane->m_pGrids->Grid(2).GetCount(), 0);
  EXPECT_EQ(mgr.FindMappedBySerial(nSerial), nullptr);
}

TEST_F(WorldFixture, FileAndBoundsForms) {
  const std::string sPath = ::testing::TempDir() + "tess_world_test_" + std::to_string(getpid()) + ".wld";
  {
    std::vector<uint8_t> b = writer.Packed();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the world reads it.
    std::ofstream(sPath, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  }
  ASSERT_TRUE(world.LoadFromFileWithBounds(sPath, RECT{0, 0, 99, 99}));
  // Bounds include their last pixel: 0 to 99 is 100 wide.
  EXPECT_EQ(world.GetMainPlane()->m_nViewW, 100);
  EXPECT_FALSE(world.LoadFromFileWithBounds(sPath + ".missing", RECT{0, 0, 9, 9}));
  EXPECT_EQ(world.GetBounds().left, INT32_MIN);  // Term after a failure
  std::remove(sPath.c_str());
  EXPECT_FALSE(world.LoadFromItem(nullptr));
}

}  // namespace

namespace {

// Creating the world enters it in the links and deleting it clears both pointers there, so the
// links must outlive the world. A width of 1024 gives a right bound of 1023, as bounds are
// inclusive.
TEST(TileWorldPart, LinksItselfAndLetsGoWhenDeleted) {
  CEngineLinks links;
  links.m_dwEngineFlags = 0x20;
  CTileWorld* p = CreateTileWorldFor(&links);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(links.GetWorldLink(), p);
  ASSERT_TRUE(InitTileWorldFor(p, &links, 1024, 768));
  EXPECT_EQ(p->GetBounds().right, 1023);
  EXPECT_EQ(p->m_dwOptions & 0x10, 0x10u);
  EXPECT_TRUE(p->IsValid());
  delete p;
  EXPECT_EQ(links.GetWorldLink(), nullptr);
  EXPECT_EQ(links.GetTileWorld(), nullptr);
}

}  // namespace

// A limit on the product alone would pass 0 * 2000000000 = 0, so each side needs its own. The same
// plane is created again and again, so each Create has to replace what the one before left.
TEST_F(WorldFixture, PlaneSidesAreBoundedEvenWhenTheOtherIsZero) {
  CTilePlane plane;
  // Zero tiles wide but two billion rows: refused without sizing the row table.
  EXPECT_FALSE(plane.Create(&world, 0, 2000000000, 1, 1, 0));
  EXPECT_FALSE(plane.Create(&world, 2000000000, 0, 1, 1, 0));
  EXPECT_TRUE(plane.Create(&world, 0, 16, 8, 8, 0));
  EXPECT_TRUE(plane.Create(&world, 64, 64, 8, 8, 0));
  // The most rows a side may have, with no tiles: every place is empty.
  ASSERT_TRUE(plane.Create(&world, 0, 16 << 20, 1, 1, 0));
  for (const int y : {0, 1, (16 << 20) - 1}) EXPECT_EQ(plane.GetTile(0, y), -1);
  ASSERT_TRUE(plane.Create(&world, 3, 2, 8, 8, 0));
  // Tiles of a newly created plane hold 0, while a place outside it reads as -1.
  EXPECT_EQ(plane.GetTile(2, 1), 0);
  EXPECT_EQ(plane.GetTile(3, 1), -1);
}
