/*
 * Exercises the sprite manager's list, its per-frame walk, the collision pass, dirty rectangles
 * and saved records, using small logic callbacks as probes. The fixture registers the probes by
 * name and points two globals at its call log and its manager, since a callback gets nothing but
 * its sprite. Tests make sprites by logic name, run a walk or a pass, and then compare the list
 * order, the logged (id, state) pairs or the counters the probes keep in the sprites' further
 * fields. Much of it concerns sprites made, moved or deleted by a logic while the manager is still
 * walking the list.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/timeapi.h"
#include "tests/support/RecordingSprites.h"
#include "tests/support/SpriteEngine.h"
#include "zuv32/libs/Util/Audit.h"
#include "zuv32/libs/Util/QorLog.h"

namespace {

std::vector<std::pair<int, int>>* g_pCalls;  // (id, state) per logic call
// Points into the fixture of the running test, so it is valid only while that fixture lives.
CSpriteMgr* g_pMgr;

int Record(CSprite* p) {
  g_pCalls->push_back({p->GetId(), p->m_Logic.m_nState});
  return 0;
}
// Only flags the sprite in state 0. The later call with state 29 is therefore logged and changes
// nothing.
int SelfDelete(CSprite* p) {
  Record(p);
  if (p->m_Logic.m_nState == 0) p->AddObjectFlags(OBJ_FLAG_DELETE);
  return 0;
}
// Deletes the sprite with id 2 through the manager while the walk runs.
int DeleteOther(CSprite* p) {
  Record(p);
  if (CSprite* q = g_pMgr->FindSprite(2)) g_pMgr->DeleteSprite(q);
  g_pMgr->DeleteSprite(p);
  return 0;
}
int Spawner(CSprite* p) {
  Record(p);
  if (p->m_Logic.m_nState == 0) {
    // Leaving state 0 makes the spawning happen once, however many frames follow.
    p->m_Logic.m_nState = 15;
    g_pMgr->CreateSpriteByLogicName(100, 0, 0, p->m_nZ - 1, "Record", 0);    // lands before: not this frame
    g_pMgr->CreateSpriteByLogicName(101, 0, 0, p->m_nZ + 100, "Record", 0);  // lands behind: this frame
  }
  return 0;
}
int Resorter(CSprite* p) {
  Record(p);
  if (p->m_Logic.m_nState == 0) {
    p->m_Logic.m_nState = 15;
    // The new z is set while the sprite still stands at its old place in the list, and sprite 7 is
    // made in that interval. This is the case the resort flag has to cover.
    p->m_nZ = 100;
    p->AddObjectFlags(OBJ_FLAG_RESORT);
    g_pMgr->CreateSpriteByLogicName(7, 0, 0, 50, "Record", 0);
  }
  return 0;
}
// Counts its runs in field 0 and keeps the id of the other sprite in field 1, or 0 if there is
// none.
int Mark(CSprite* p) {
  p->m_anFurtherFields[0]++;
  p->m_anFurtherFields[1] = p->GetExtraOther(EXTRA_LOGIC_COLLISION) ? p->GetExtraOther(0)->GetId() : 0;
  return 0;
}
// A collision logic that deletes the other sprite and itself through the manager.
int KillBoth(CSprite* p) {
  Record(p);
  // The other sprite has to be asked for before this one is deleted. The cast holds because the
  // tests let only sprites collide.
  if (CLogicObject* other = p->GetExtraOther(EXTRA_LOGIC_COLLISION)) g_pMgr->DeleteSprite(static_cast<CSprite*>(other));
  g_pMgr->DeleteSprite(p);
  return 0;
}
// Looks up sprite 1 by its id and by the serial kept in field 0; notes 1 for each found.
int LookUpOne(CSprite* p) {
  Record(p);
  p->m_anFurtherFields[1] = g_pMgr->FindSprite(1) != nullptr;
  p->m_anFurtherFields[2] = g_pMgr->FindSpriteBySerial(p->m_anFurtherFields[0]) != nullptr;
  return 0;
}
// Counts in field 2, apart from Mark's fields, so one sprite can carry both probes and show which
// of them ran.
int MarkTarget(CSprite* p) {
  p->m_anFurtherFields[2]++;
  return 0;
}

struct SpriteMgrFixture : ::testing::Test, TestSpriteEngine<CTestLinks> {
  SpriteMgrFixture() {
    logics.RegisterLogic(Record, "Record", 0);
    logics.RegisterLogic(SelfDelete, "SelfDelete", 0);
    logics.RegisterLogic(DeleteOther, "DeleteOther", 0);
    logics.RegisterLogic(Spawner, "Spawner", 0);
    logics.RegisterLogic(Resorter, "Resorter", 0);
    logics.RegisterLogic(Mark, "Mark", 0);
    logics.RegisterLogic(MarkTarget, "MarkTarget", 0);
    logics.RegisterLogic(KillBoth, "KillBoth", 0);
    logics.RegisterLogic(LookUpOne, "LookUpOne", 0);
    g_pCalls = &calls;
    g_pMgr = &mgr;
    // The step is static and outlives a test. Setting it here keeps a test that changed it, as
    // LookupsAndTimers does, from affecting the next.
    CSpriteMgr::SetTimeStep(16);
  }
  // Clearing here, in the destructor's body, comes before the call log is destroyed, so a logic
  // run by the clear can still write to it.
  ~SpriteMgrFixture() override { mgr.Clear(); }
  // Gives null for a logic name that is not registered, and also when the sprite deletes itself
  // while being made.
  CSprite* Make(int id, int z, const char* sLogic = "Record", DWORD flags = 0) {
    return mgr.CreateSpriteByLogicName(id, 0, 0, z, sLogic, flags);
  }
  // The ids in list order, which is the order by z; CalledIds gives them in the order their logics
  // ran.
  std::vector<int> Order() const {
    std::vector<int> v;
    for (CSprite* p : mgr.GetList()) v.push_back(p->GetId());
    return v;
  }
  std::vector<int> CalledIds() const {
    std::vector<int> v;
    for (auto& c : calls) v.push_back(c.first);
    return v;
  }
  std::vector<std::pair<int, int>> calls;
};

TEST_F(SpriteMgrFixture, EqualZKeepsCreationOrderAndDrawsInOrder) {
  auto* set = links.AddSet("S", 0, 0);
  for (auto [id, z] : std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 1}, {4, 9}, {5, 5}}) {
    CSprite* p = Make(id, z);
    ASSERT_NE(p, nullptr);
    p->SetImageFromSet(set, 0);
  }
  // Sprite 3 leads with z 1, then 1, 2 and 5 share z 5 in the order they were made, and 4 ends
  // with z 9. Drawing follows the same order, so a higher z is drawn later and lies on top.
  EXPECT_EQ(Order(), (std::vector<int>{3, 1, 2, 5, 4}));
  CRecordingPage page;
  mgr.Draw(&page);
  ASSERT_EQ(page.Draws.size(), 5u);
  EXPECT_EQ(page.Draws[0].pObject->GetId(), 3);
  EXPECT_EQ(page.Draws[4].pObject->GetId(), 4);
  EXPECT_EQ(Make(9, 0, "Unknown"), nullptr);
}

TEST_F(SpriteMgrFixture, SelfDeletingLogicRunsThisFrameOnlyWithOneStateCall) {
  Make(1, 0, "SelfDelete", OBJ_FLAG_CALL_ON_DELETE);
  Make(2, 0, "SelfDelete");
  mgr.Update(false);
  // Both run once in the walk with state 0. The state 29 call comes after the whole walk, and only
  // for sprite 1, which asked for it by flag.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {1, 29}}));
  EXPECT_EQ(mgr.GetCount(), 0u);
  calls.clear();
  mgr.Update(false);
  EXPECT_TRUE(calls.empty());
}

TEST_F(SpriteMgrFixture, DeletionsFromInsideLogicsWaitForTheWalk) {
  Make(1, 0, "DeleteOther", OBJ_FLAG_CALL_ON_DELETE);
  Make(2, 1, "Record", OBJ_FLAG_CALL_ON_DELETE);
  Make(3, 2);
  mgr.Update(false);
  // 2 was the walk's successor: it is skipped, never freed under the walk.
  EXPECT_EQ(CalledIds(), (std::vector<int>{1, 3, 2, 1}));
  EXPECT_EQ(Order(), (std::vector<int>{3}));
  // Run at creation and deleting itself at once: the caller gets null, not a freed sprite.
  EXPECT_EQ(Make(4, 0, "DeleteOther", OBJ_FLAG_RUN_AT_CREATE), nullptr);
  EXPECT_EQ(Order(), (std::vector<int>{3}));
}

// A sprite that flagged itself for deletion, or was deleted by a logic, is
// still found by the logics that run after it in the same frame.
TEST_F(SpriteMgrFixture, SpritesEndingThisFrameAreFoundUntilItsEnd) {
  // The two names cover both ways to end: by the sprite's own flag and through the manager.
  for (const char* logic : {"SelfDelete", "DeleteOther"}) {
    SCOPED_TRACE(logic);
    CSprite* one = Make(1, 0, logic);
    // At z 10 it runs after sprite 1 at z 0, so its lookups happen when that sprite's end is
    // already decided.
    CSprite* looker = Make(5, 10, "LookUpOne");
    looker->m_anFurtherFields[0] = one->m_nSerial;
    // Copied now because the update frees the sprite, after which its pointer must not be used.
    const int serial = one->m_nSerial;
    mgr.Update(false);
    EXPECT_EQ(looker->m_anFurtherFields[1], 1);
    EXPECT_EQ(looker->m_anFurtherFields[2], 1);
    EXPECT_EQ(mgr.FindSprite(1), nullptr);
    EXPECT_EQ(mgr.FindSpriteBySerial(serial), nullptr);
    // Removes the looker too, so the second round starts with an empty list and sprite 1 is again
    // the only one with its id.
    mgr.Clear();
  }
}

TEST_F(SpriteMgrFixture, SpritesCreatedDuringTheWalk) {
  Make(1, 10, "Spawner");
  Make(2, 20);
  mgr.Update(false);
  EXPECT_EQ(CalledIds(), (std::vector<int>{1, 2, 101}));
  // The new sprites get z 9 and z 110 from the spawner's z of 10, one on each side of the walk's
  // position.
  EXPECT_EQ(Order(), (std::vector<int>{100, 1, 2, 101}));
}

TEST_F(SpriteMgrFixture, ResortAtEndOfFrameAndIgnoredAsReference) {
  Make(1, 0, "Resorter");
  Make(2, 10);
  Make(3, 60);
  mgr.Update(false);
  // 7 (z 50) was inserted while 1 still sat at the head with 0x20000: 1 was not a reference.
  EXPECT_EQ(Order(), (std::vector<int>{2, 7, 3, 1}));
  // The flag has to be gone after the move, or the sprite would stay ignored as a reference.
  EXPECT_FALSE(mgr.GetList().back()->HasObjectFlags(OBJ_FLAG_RESORT));
}

// The ids known without a walk are those of the listed sprites, through
// deletions inside and outside walks, resorts, unlisted sprites and a clear.
TEST_F(SpriteMgrFixture, ListedIdsFollowTheList) {
  auto listedIds = [&] {
    std::vector<int> v;
    for (int id : {1, 2, 3, 7, 8, 9})
      if (mgr.HasListedId(id)) v.push_back(id);
    return v;
  };
  // The same ids found the slow way, from the list itself, as the reference for the quick answer.
  auto walkedIds = [&] {
    std::vector<int> v;
    for (int id : {1, 2, 3, 7, 8, 9}) {
      bool found = false;
      for (CSprite* p : mgr.GetList()) found = found || p->GetId() == id;
      if (found) v.push_back(id);
    }
    return v;
  };
  Make(1, 0, "Resorter");
  Make(2, 10);
  // Two sprites share id 2, so noting merely that an id is present would go wrong when the first
  // of them is deleted.
  Make(2, 20);
  // An unlisted sprite is not the manager's to free, so the test holds it. Its id 9 must not
  // appear among the listed ones.
  std::unique_ptr<CSprite> unlisted(Make(9, 5, "Record", OBJ_FLAG_UNLISTED));  // its maker keeps it
  EXPECT_EQ(listedIds(), (std::vector<int>{1, 2}));
  mgr.Update(false);  // 1 resorts and makes a 7
  EXPECT_EQ(listedIds(), walkedIds());
  EXPECT_EQ(listedIds(), (std::vector<int>{1, 2, 7}));
  mgr.DeleteSprite(mgr.FindSprite(2));
  EXPECT_EQ(listedIds(), (std::vector<int>{1, 2, 7}));  // the other 2 stays
  mgr.DeleteSprite(mgr.FindSprite(2));
  EXPECT_EQ(listedIds(), (std::vector<int>{1, 7}));
  EXPECT_EQ(mgr.FindSprite(2), nullptr);
  Make(3, 0, "DeleteOther");  // deletes itself in the walk
  mgr.Update(false);
  EXPECT_EQ(listedIds(), walkedIds());
  EXPECT_EQ(listedIds(), (std::vector<int>{1, 7}));
  mgr.Clear();
  EXPECT_TRUE(listedIds().empty());
  // Made after the clear to show that the record of ids starts again from empty and still follows
  // the list.
  Make(8, 0);
  EXPECT_EQ(listedIds(), (std::vector<int>{8}));
}

TEST_F(SpriteMgrFixture, LookupsAndTimers) {
  CSprite* a = Make(1, 0);
  // Has the same id as the first sprite and a lower z, yet the lookups by id and serial pass over
  // it; only HasSerial knows it. It is built by hand, so its engine has to be set here before
  // Create.
  auto* parent = new CParentSprite(1, 0);
  parent->m_pEngine = &links;
  ASSERT_TRUE(parent->Create(0, 0, -1, logics.FindLogic("Record")));
  mgr.AddSprite(parent);
  EXPECT_EQ(mgr.FindSprite(1), a);
  EXPECT_EQ(mgr.FindSpriteBySerial(a->m_nSerial), a);
  EXPECT_EQ(mgr.FindSpriteBySerial(parent->m_nSerial), nullptr);
  EXPECT_TRUE(mgr.HasSerial(parent->m_nSerial));
  EXPECT_GT(a->m_nSerial, 0);
  EXPECT_EQ(parent->m_nSerial, a->m_nSerial + 1);
  // While the engine is not initialised both lookups give null, even for a sprite that is in the
  // list.
  links.m_bInitialised = false;
  EXPECT_EQ(mgr.FindSprite(1), nullptr);
  EXPECT_EQ(mgr.FindSpriteBySerial(a->m_nSerial), nullptr);
  links.m_bInitialised = true;

  // The step comes from the clock when asked.
  qwin::UseVirtualClock(true);
  qwin::SetVirtualClock(1000);
  // The first update only gives the clock a starting point; the step of 40 is the distance to the
  // second.
  mgr.Update(true);
  qwin::AdvanceVirtualClock(40);
  mgr.Update(true);
  EXPECT_EQ(CSpriteMgr::GetTimeStep(), 40);
  // The timer goes 100, 60, 20 and runs out in the third update. Until then only the parent is
  // called, once per frame, which gives 2 calls and then 4.
  a->m_Logic.m_nTimer = 100;
  calls.clear();
  mgr.Update(false);
  mgr.Update(false);
  EXPECT_EQ(calls.size(), 2u);  // only the parent: 100 ms at 40 per frame
  mgr.Update(false);
  EXPECT_EQ(calls.size(), 4u);
}

// One row is the masks, category and flags of two sprites, followed by the expected runs of their
// collision and target logics.
struct CollisionCase {
  const char* name;
  DWORD maskA1, cat1, maskB1, flags1;
  DWORD maskA2, cat2, maskB2, flags2;
  int hits1, hits2, targets1, targets2;
};

class CollisionTable : public SpriteMgrFixture, public ::testing::WithParamInterface<CollisionCase> {};

TEST_P(CollisionTable, Pass) {
  const CollisionCase& c = GetParam();
  CSprite* a = Make(1, 0, "Record", c.flags1);
  CSprite* b = Make(2, 1, "Record", c.flags2);
  for (CSprite* p : {a, b}) {
    // The boxes are relative to the sprite's position. With the second sprite at x 10, the first
    // ends at 5 and the second begins at 10 - 5 = 5, and such a shared edge counts as a hit.
    p->m_BoxA = p->m_BoxB = {-5, -5, 5, 5};
    p->SetExtraLogicByName(EXTRA_LOGIC_COLLISION, "Mark");
    p->SetExtraLogicByName(EXTRA_LOGIC_TARGET, "MarkTarget");
  }
  b->m_nX = 10;  // edges touch
  a->m_dwMaskA = c.maskA1;
  a->m_dwCategory = c.cat1;
  a->m_dwMaskB = c.maskB1;
  b->m_dwMaskA = c.maskA2;
  b->m_dwCategory = c.cat2;
  b->m_dwMaskB = c.maskB2;
  mgr.CheckCollisions();
  EXPECT_EQ(a->m_anFurtherFields[0], c.hits1);
  EXPECT_EQ(b->m_anFurtherFields[0], c.hits2);
  EXPECT_EQ(a->m_anFurtherFields[2], c.targets1);
  EXPECT_EQ(b->m_anFurtherFields[2], c.targets2);
  // Field 1 is filled only by a hit, so the id is checked only where one is expected.
  if (c.hits1) {
    EXPECT_EQ(a->m_anFurtherFields[1], 2);
  }
}

// Mask A against the other's category decides the collision logic, and mask B in the same way the
// target logic. In OneSided only the first has a mask that meets a category, so it alone is
// called. The names become part of the test names, where gtest allows only letters, digits and
// underscores, without duplicates.
INSTANTIATE_TEST_SUITE_P(Masks, CollisionTable,
                         ::testing::Values(CollisionCase{"OneSided", 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0},
                                           CollisionCase{"Both", 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0},
                                           CollisionCase{"TargetLogic", 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1},
                                           CollisionCase{"LayerDiffers", 1, 1, 0, 0x40000, 1, 1, 0, 0, 0, 0, 0, 0},
                                           CollisionCase{"SameLayer", 1, 1, 0, 0x40000, 1, 1, 0, 0x40000, 1, 1, 0, 0},
                                           CollisionCase{"NeverHits", 1, 1, 0, 0x4, 1, 1, 0, 0, 0, 1, 0, 0},
                                           CollisionCase{"CannotBeHit", 1, 1, 0, 0x80, 1, 1, 0, 0, 1, 0, 0, 0},
                                           CollisionCase{"LeftOut", 1, 1, 0, 0x1, 1, 1, 0, 0, 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpriteMgrFixture, DeletionsFromACollisionLogicWaitForThePass) {
  CSprite* a = Make(1, 0, "Record", OBJ_FLAG_CALL_ON_DELETE);
  CSprite* b = Make(2, 1);
  CSprite* c = Make(3, 2);
  for (CSprite* p : {a, b, c}) {
    p->m_BoxA = p->m_BoxB = {-5, -5, 5, 5};
    p->m_dwMaskA = 1;
    p->m_dwCategory = 1;
  }
  // Only sprite 1 gets a collision logic, so the log shows its hits alone. All three overlap and
  // match, so a second hit would log another 1 and delete sprite 3.
  a->SetExtraLogicByName(EXTRA_LOGIC_COLLISION, "KillBoth");
  mgr.CheckCollisions();
  // a hit b and deleted both; neither took part in any later pair, c is untouched.
  EXPECT_EQ(Order(), (std::vector<int>{3}));
  EXPECT_EQ(CalledIds(), (std::vector<int>{1, 1}));  // the collision, then state 29
  EXPECT_EQ(calls.back().second, 29);
}

TEST_F(SpriteMgrFixture, CountdownModeReachesStateTwentyEightOnSecondHit) {
  CSprite* a = Make(1, 0, "Record", OBJ_FLAG_COLLISION_COUNTDOWN);
  CSprite* b = Make(2, 1, "Record", OBJ_FLAG_NEVER_HITS);
  // Only these two boxes are set: the pass holds box A of the sprite that hits against box B of
  // the one that is hit.
  a->m_BoxA = b->m_BoxB = {0, 0, 4, 4};
  a->m_dwMaskA = 1;
  b->m_dwCategory = 1;
  a->Countdown() = 3;
  b->Amount() = 2;
  a->m_Logic.m_nState = 15;
  mgr.CheckCollisions();
  // Each hit takes the other's amount off the countdown: 3 - 2 leaves 1 and the state stays. The
  // second hit uses it up, and the state becomes 28.
  EXPECT_EQ(a->Countdown(), 1);
  EXPECT_EQ(a->m_Logic.m_nState, 15);
  mgr.CheckCollisions();
  EXPECT_EQ(a->m_Logic.m_nState, 28);
  // Apart: no hit.
  b->m_nX = 100;
  EXPECT_FALSE(CSpriteMgr::BoxesOverlap(a, a->m_BoxA, b, b->m_BoxB));
  b->m_BoxB.left = kUnsetCoord;
  // Back where it was hit before, so the unset left side is the only difference and alone rules
  // out the overlap.
  b->m_nX = 0;
  EXPECT_FALSE(CSpriteMgr::BoxesOverlap(a, a->m_BoxA, b, b->m_BoxB));
}

TEST_F(SpriteMgrFixture, DirtyRectsUnionOrPairAndErase) {
  auto* set = links.AddSet("S", 0, 0, 10, 10);
  CSprite* p = Make(1, 0);
  p->SetImageFromSet(set, 0);
  CRecordingPage target, back, dst;
  p->m_nX = 5;
  p->m_nY = 5;
  mgr.Draw(&target);
  mgr.Erase(&target, &back);
  ASSERT_EQ(target.Copies.size(), 1u);
  // The picture is 10 wide and centred: at x 5 it covers 0 to 9, with the right edge included.
  EXPECT_EQ(target.Copies[0].right, 9);
  p->m_nX = 8;
  mgr.Draw(&target);
  RECT r[2];
  // Old 0 to 9 and new 3 to 12 overlap, so they are joined into one rectangle from 0 to 12.
  ASSERT_EQ(p->GetDirtyRects(r), 1);
  EXPECT_EQ(r[0].left, 0);
  EXPECT_EQ(r[0].right, 12);
  p->m_nX = 100;
  mgr.Erase(&target, &back);
  mgr.Draw(&target);
  // Now 3 to 12 and 95 to 104 lie apart, and joining them would cover everything between, so they
  // stay two.
  ASSERT_EQ(p->GetDirtyRects(r), 2);
  EXPECT_EQ(r[0].left, 95);  // current first
  mgr.CopyDirtyRectsAndErase(&dst, &target, &back);
  EXPECT_EQ(dst.Copies.size(), 2u);
  mgr.ForgetPreviousRects();
  EXPECT_EQ(p->GetDirtyRects(r), 0);
}

int SaveProbe(CSprite* p) {
  // Replaces the saving code, which the save must then keep, and counts in field 7 how often the
  // loading code is seen.
  if (p->m_Logic.m_nState == LOGIC_STATE_SAVING) p->m_Logic.m_nState = 1234;
  p->m_anFurtherFields[7] += p->m_Logic.m_nState == LOGIC_STATE_LOADING ? 1 : 0;
  return 0;
}

TEST_F(SpriteMgrFixture, RecordRoundTripWithExactByteCounts) {
  logics.RegisterLogic(SaveProbe, "SaveProbe", 0);
  auto* set = links.AddSet("DIGITS", 0, 9);
  // Registered so that the name attached below can be found, both now and when the record is
  // loaded.
  links.Sounds["HUM"] = 1;
  CSprite* a = Make(41, 3, "Record");
  CSprite* linked = Make(42, 4);
  a->SetImageFromSet(set, 7);
  a->AttachObject("HUM");
  a->m_sName = "truck";
  a->m_dwCategory = 5;
  a->m_BoxA = {1, 2, 3, 4};
  a->Countdown() = 9;
  a->m_nOffsetX = -3;
  a->m_dwDrawFlags = 0x10;
  a->m_pLinked = linked;
  a->m_Logic.m_anVars[79] = 79;
  a->m_Logic.m_nState = 15;
  a->SetExtraLogicByName(EXTRA_LOGIC_TARGET, "Mark");
  a->m_Logic.m_pRelated = linked;

  CQorMemStream s;
  for (int msg : {3, 4}) ASSERT_TRUE(a->HandleMessage(&s, msg, 0, 0));
  EXPECT_EQ(s.GetData().size(), CSprite::kRecordSize + CLogicObject::kRecordSize + 340u);
  // Written out as numbers, so a change in either size shows up here even though the check above
  // follows the constants.
  EXPECT_EQ(CSprite::kRecordSize + CLogicObject::kRecordSize, 268u + 804u);
  // The logic is called with a saving code in its state; as Record leaves that alone, the old
  // state is put back.
  EXPECT_EQ(a->m_Logic.m_nState, 15);

  CSprite* b = Make(1, 0, "SaveProbe");
  b->m_Logic.m_nState = 15;
  ASSERT_TRUE(b->HandleMessage(&s, 7, 0, 0));
  ASSERT_TRUE(b->HandleMessage(&s, 8, 0, 0));
  // Nothing left over means that loading took exactly as many bytes as saving wrote.
  EXPECT_EQ(s.GetRemaining(), 0u);
  EXPECT_EQ(b->GetId(), 41);
  EXPECT_EQ(b->m_nFrameIndex, 7);
  EXPECT_EQ(b->m_pFrame, set->GetFrameAt(7));
  EXPECT_EQ(b->m_sAttachedName, "HUM");
  EXPECT_EQ(b->m_sName, "truck");
  EXPECT_EQ(b->m_dwCategory, 5u);
  EXPECT_EQ(b->m_BoxA.bottom, 4);
  EXPECT_EQ(b->Countdown(), 9);
  EXPECT_EQ(b->m_nOffsetX, -3);
  EXPECT_EQ(b->m_pLinked, linked);
  EXPECT_EQ(b->m_Logic.m_pRelated, linked);
  EXPECT_EQ(b->m_Logic.m_anVars[79], 79);
  ASSERT_NE(b->GetExtraLogic(EXTRA_LOGIC_TARGET), nullptr);
  EXPECT_EQ(b->GetExtraLogic(EXTRA_LOGIC_COLLISION), nullptr);
  EXPECT_EQ(b->m_anFurtherFields[7], 1);  // the logic saw code 82 once, after the record
  EXPECT_EQ(b->m_Logic.m_nState, 15);

  // A callback that changes the code while saving keeps its change.
  CQorMemStream s2;
  ASSERT_TRUE(b->HandleMessage(&s2, 4, 0, 0));
  // Set directly so that the next save runs SaveProbe, which puts 1234 in place of the saving
  // code.
  b->m_Logic.m_pfnLogic = SaveProbe;
  CQorMemStream s3;
  ASSERT_TRUE(b->HandleMessage(&s3, 4, 0, 0));
  EXPECT_EQ(b->m_Logic.m_nState, 1234);

  // Truncated records are refused.
  for (size_t n : {size_t(10), size_t(268), size_t(268 + 803), s.GetData().size() - 1}) {
    CQorMemStream t(std::vector<uint8_t>(s.GetData().begin(), s.GetData().begin() + n));
    CSprite* c = Make(2, 0);
    EXPECT_FALSE(c->HandleMessage(&t, 7, 0, 0)) << n;
  }
}

}  // namespace

namespace {

// Keeps only the lines that begin with the audit's prefix, so other debug output cannot disturb
// the comparison.
struct MissingLines : CQorLogSink {
  std::string text;
  void Write(const char* sText) override {
    if (std::string(sText).rfind("MISSING ", 0) == 0) text += sText;
  }
};

}  // namespace

TEST_F(SpriteMgrFixture, ANameNeverRegisteredIsReportedWhereObjectsAreMadeNotWhereProbed) {
  setenv("TESSARINE_AUDIT", "1", 1);
  QorAuditReset();
  MissingLines sink;
  QorSetDebugSink(&sink);
  // A plain lookup is a question and may fail quietly, so this name is absent from the expected
  // text.
  EXPECT_EQ(logics.FindLogic("Probed"), nullptr);
  EXPECT_EQ(Make(1, 0, "Absent"), nullptr);
  CSprite* p = Make(2, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->SetExtraLogicByName(EXTRA_LOGIC_TARGET, "AbsentTarget"));
  CParentSprite parent(3, 0);
  parent.m_pEngine = &links;
  EXPECT_EQ(parent.CreateChildByLogicName(4, 0, 0, 0, "AbsentChild", 0), nullptr);
  EXPECT_EQ(Make(5, 0, "Absent"), nullptr);  // reported once
  // The sink is a local object, so it must be detached before the test returns.
  QorSetDebugSink(nullptr);
  unsetenv("TESSARINE_AUDIT");
  EXPECT_EQ(sink.text, "MISSING logic Absent\nMISSING logic AbsentTarget\nMISSING logic AbsentChild\n");
}

TEST_F(SpriteMgrFixture, NamesSharingACallbackAnswerTheNameTheyWereMadeBy) {
  logics.RegisterLogic(Record, "RecordAgain", 0);
  CSprite* p = Make(1, 0);
  ASSERT_TRUE(p->SetExtraLogicByName(EXTRA_LOGIC_TARGET, "RecordAgain"));
  // The callback alone could not tell the two names apart, so the answer has to come from the name
  // used at creation.
  EXPECT_EQ(logics.FindLogicName(&p->m_Logic), "Record");
  EXPECT_EQ(logics.FindLogicName(p->GetExtraLogic(EXTRA_LOGIC_TARGET)), "RecordAgain");
  // A name given to another callback since: the first name that still runs it.
  logics.RegisterLogic(Mark, "RecordAgain", 0);
  EXPECT_EQ(logics.FindLogicName(p->GetExtraLogic(EXTRA_LOGIC_TARGET)), "Record");
}
