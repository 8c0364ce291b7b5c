/*
 * Checks the helpers that find, remove, change and run sprites by id or serial, and the sprite hit
 * test. The helpers reach the sprite manager through the global engine pointer, so the fixture
 * sets that pointer and registers two logics that count their runs. One of them also deletes other
 * sprites in the middle of a walk, to show that the walk copes with a changing list. The hit test
 * needs no engine, just a frame of known size and a function that supplies its hot spot.
 */
#include <gtest/gtest.h>

#include <optional>

#include "shell/gameutil/GameUtilSprites.h"
#include "tests/support/Guards.h"
#include "tests/support/SpriteEngine.h"

namespace {

// Stands in for a picture: it has a size and a hot spot but draws nothing.
class CSizedFrame : public CSpriteFrame {
 public:
  CSizedFrame(int w, int h) : m_nW(w), m_nH(h) {}
  int GetWidth() const override { return m_nW; }
  int GetHeight() const override { return m_nH; }
  bool Draw(CDrawObject*, CSpritePage*) override { return true; }
  int m_nHotX = 0, m_nHotY = 0;

 private:
  int m_nW, m_nH;
};

// A hot-spot resolver in the form SetFrameHotSpotResolver takes. It answers false for a frame of
// another kind, leaving x and y untouched.
bool HotSpot(const CSpriteFrame* p, int& x, int& y) {
  auto* f = dynamic_cast<const CSizedFrame*>(p);
  if (!f) return false;
  x = f->m_nHotX;
  y = f->m_nHotY;
  return true;
}

// Logics are plain functions that get nothing but the sprite, so the manager and the run count
// have to be global.
CSpriteMgr* g_pMgr = nullptr;
int g_nRuns = 0;

int Count(CSprite*) {
  ++g_nRuns;
  return 0;
}
// Deletes every other sprite of its own id while the walk runs.
int DeleteSiblings(CSprite* p) {
  ++g_nRuns;
  for (CSprite* q : g_pMgr->GetList()) {
    // Siblings are just flagged inside the loop and deleted after it, since deleting here would
    // change the list being walked. The running sprite p is left out and survives.
    if (q != p && q->GetId() == p->GetId()) q->AddObjectFlags(OBJ_FLAG_DELETE);
  }
  g_pMgr->DeleteFlaggedSprites();
  return 0;
}

class SpriteOps : public ::testing::Test, public TestSpriteEngine<> {
 protected:
  void SetUp() override {
    // Sprites are created by logic name, so both names are registered before Make is called.
    logics.RegisterLogic(Count, "Count", 0);
    logics.RegisterLogic(DeleteSiblings, "DeleteSiblings", 0);
    g_pMgr = &mgr;
    g_nRuns = 0;
    engineGuard.emplace(GetGameEngine, SetGameEngine, &links);
  }
  void TearDown() override {
    engineGuard.reset();
    SetFrameHotSpotResolver(nullptr);
    mgr.Clear();
  }
  CSprite* Make(int id, const char* logic = "Count") { return mgr.CreateSpriteByLogicName(id, 0, 0, 1, logic, 0); }
  std::optional<HostGuard<CEngineLinks>> engineGuard;
};

TEST_F(SpriteOps, NothingHappensWhileTheEngineIsDown) {
  CSprite* p = Make(10);
  ASSERT_NE(p, nullptr);
  links.m_bInitialised = false;
  EXPECT_EQ(RemoveSpritesById(10, true), 0);
  EXPECT_FALSE(p->HasObjectFlags(OBJ_FLAG_DELETE));
  EXPECT_FALSE(RemoveSpriteBySerial(p->m_nSerial, true));
  EXPECT_FALSE(SpriteIdExists(10));
  EXPECT_EQ(SetSpriteStateById(10, 5, 6), 0);
  EXPECT_EQ(RunSpriteLogicById(10), 0);
  // The second way to be down: no engine at all instead of one that isn't initialised.
  engineGuard.emplace(GetGameEngine, SetGameEngine, nullptr);
  EXPECT_EQ(RemoveSpritesById(10, false), 0);
}

TEST_F(SpriteOps, RemoveByIdAndSerial) {
  Make(10);
  Make(11);
  CSprite* last = Make(10);
  Make(10);
  EXPECT_TRUE(SpriteIdExists(11));
  // With false the sprites are flagged but stay in the list, so the count is still 4 and last can
  // still be read. DeleteFlaggedSprites then leaves the one with id 11.
  EXPECT_EQ(RemoveSpritesById(10, false), 3);
  EXPECT_EQ(mgr.GetCount(), 4u);
  EXPECT_TRUE(last->HasObjectFlags(OBJ_FLAG_DELETE));
  mgr.DeleteFlaggedSprites();
  EXPECT_EQ(mgr.GetCount(), 1u);
  EXPECT_FALSE(SpriteIdExists(10));
  CSprite* p = Make(12);
  // The serial is copied because the next call deletes the sprite p points to.
  int serial = p->m_nSerial;
  EXPECT_TRUE(RemoveSpriteBySerial(serial, true));
  EXPECT_FALSE(RemoveSpriteBySerial(serial, true));
  EXPECT_FALSE(RemoveSpriteBySerial(0, true));
  EXPECT_EQ(RemoveSpritesById(11, true), 1);
  EXPECT_EQ(mgr.GetCount(), 0u);
}

TEST_F(SpriteOps, StatesByIdSkipTheGivenState) {
  CSprite* a = Make(20);
  CSprite* b = Make(20);
  CSprite* c = Make(20);
  Make(21);
  b->m_Logic.m_nState = 12050;  // already fading out
  c->m_Logic.m_pfnLogic = nullptr;
  // Of the three, b is skipped for its state and c for having no logic function, which leaves a as
  // the one change counted.
  EXPECT_EQ(SetSpriteStateById(20, 12049, 12050), 1);
  EXPECT_EQ(a->m_Logic.m_nState, 12049);
  EXPECT_EQ(b->m_Logic.m_nState, 12050);
  EXPECT_EQ(FindSpriteByIdAndState(20, 12050), b);
  EXPECT_EQ(FindSpriteByIdAndState(21, 12050), nullptr);
}

TEST_F(SpriteOps, RunningLogicsByIdSurvivesDeletions) {
  Make(30);
  Make(30);
  Make(31);
  EXPECT_EQ(RunSpriteLogicById(30), 2);
  EXPECT_EQ(g_nRuns, 2);
  CSprite* first = Make(40, "DeleteSiblings");
  Make(40, "DeleteSiblings");
  Make(40, "DeleteSiblings");
  g_nRuns = 0;
  // The first sprite to run deletes the other two, so one run is counted and the walk must not
  // touch the deleted ones. The test relies on first being that sprite, as it is used again below.
  EXPECT_EQ(RunSpriteLogicById(40), 1);
  EXPECT_EQ(g_nRuns, 1);
  // Two sprites with id 30, one with 31 and the survivor with 40.
  EXPECT_EQ(mgr.GetCount(), 4u);
  RunSpriteLogic(first);
  RunSpriteLogic(nullptr);
  EXPECT_EQ(g_nRuns, 2);
}

TEST(SpriteHit, TableWithHotSpotAndMargins) {
  CSizedFrame frame(20, 10);
  frame.m_nHotX = 10;
  frame.m_nHotY = 5;
  CSprite s;
  s.m_nX = 100;
  s.m_nY = 50;
  EXPECT_FALSE(SpriteHitTest(&s, 100, 50, 0, 0));  // no frame
  s.m_pFrame = &frame;
  EXPECT_FALSE(SpriteHitTest(nullptr, 0, 0, 0, 0));
  // With the hot spot the frame covers x 90 to 109 and y 45 to 54; without a resolver it starts at
  // the sprite's position and covers 100 to 119 and 50 to 59. Margins widen both sides, so 3 rows
  // reach y 57 but not 58. A negative one shrinks: -6 leaves 96 to 103 and 95 misses.
  struct Case {
    bool hotspot;
    int x, y, mx, my;
    bool hit;
  } cases[] = {
      {true, 90, 45, 0, 0, true},   {true, 109, 54, 0, 0, true},  {true, 110, 50, 0, 0, false},
      {true, 89, 50, 0, 0, false},  {true, 89, 50, 1, 0, true},   {true, 100, 57, 0, 3, true},
      {true, 100, 58, 0, 3, false}, {true, 95, 50, -6, 0, false}, {false, 100, 50, 0, 0, true},
      {false, 119, 59, 0, 0, true}, {false, 99, 50, 0, 0, false},
  };
  for (const Case& c : cases) {
    SetFrameHotSpotResolver(c.hotspot ? HotSpot : nullptr);
    EXPECT_EQ(SpriteHitTest(&s, c.x, c.y, c.mx, c.my), c.hit) << c.x << "," << c.y << " m " << c.mx << "," << c.my;
  }
  // The resolver is global and would otherwise stay in place for later tests.
  SetFrameHotSpotResolver(nullptr);
}

}  // namespace
