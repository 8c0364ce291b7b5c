/*
 * Keeps an engine's sprites in one list sorted by z and runs their logics, drawing, collision
 * tests and deletion from it. A counter of running walks ties these together: while a logic may be
 * running, deletions are queued, and the queue is emptied when the outermost walk ends, so no walk
 * loses the sprite it stands on. A change of z is likewise applied after the walk. Drawing can go
 * over the whole list, or through a plan that hashes what each tile will show and redraws the
 * tiles whose hash differs from the remembered one. That path needs its calls in order:
 * PlanChangedDraw, KeepOnlyWhereShown, DrawChanged, RememberDrawnTiles.
 */
#include "zuv32/libs/Sprites/SpriteMgr.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/timeapi.h"

// Static, so managers of several engines step by the same clock. The bool tells "no step yet" from
// a clock reading of 0.
int CSpriteMgr::s_nTimeStep = 0;
DWORD CSpriteMgr::s_dwLastStep = 0;
bool CSpriteMgr::s_bHaveLastStep = false;

CSpriteMgr::~CSpriteMgr() { Clear(); }

// A new sprite goes behind those of equal z: into z 10, 20, 30 a second 20 lands just before the
// 30 and is drawn over the older 20. Sprites still flagged for re-sorting are passed over, because
// their z no longer matches their place.
void CSpriteMgr::InsertSorted(CSprite* pSprite, bool bWithMaps) {
  if (pSprite->HasObjectFlags(OBJ_FLAG_UNLISTED)) {
    pSprite->m_bListed = false;
    return;
  }
  if (bWithMaps) {
    m_Serials[pSprite->m_nSerial] = pSprite;
    m_AllSerials[pSprite->m_nSerial] = pSprite;
  }
  auto it = m_List.begin();
  for (; it != m_List.end(); ++it)
    if ((*it)->m_nZ > pSprite->m_nZ && !(*it)->HasObjectFlags(OBJ_FLAG_RESORT)) break;
  // The iterator is kept so that Unlink can erase without a search; list iterators stay valid when
  // other sprites come and go.
  pSprite->m_itList = m_List.insert(it, pSprite);
  pSprite->m_bListed = true;
  // Unlink lowers the count under the id the sprite has then, so the id must not change while it
  // is listed.
  ++m_ListedIds[pSprite->m_nId];
}

// Re-sorting passes false for bWithMaps, which leaves the sprite findable by serial while it
// moves.
void CSpriteMgr::Unlink(CSprite* pSprite, bool bWithMaps) {
  if (pSprite->m_bListed) {
    m_List.erase(pSprite->m_itList);
    pSprite->m_bListed = false;
    auto id = m_ListedIds.find(pSprite->m_nId);
    if (id != m_ListedIds.end() && --id->second <= 0) m_ListedIds.erase(id);
  }
  if (bWithMaps) {
    auto it = m_Serials.find(pSprite->m_nSerial);
    // The pointer is compared because another object may have been entered under the same serial;
    // its entry must stay.
    if (it != m_Serials.end() && it->second == pSprite) m_Serials.erase(it);
    auto jt = m_AllSerials.find(pSprite->m_nSerial);
    if (jt != m_AllSerials.end() && jt->second == pSprite) m_AllSerials.erase(jt);
  }
}

// Nested calls raise the depth further, so the flush does nothing until the outermost one returns.
// After that pSprite may be gone.
void CSpriteMgr::RunLogicGuarded(CSprite* pSprite) {
  ++m_nWalkDepth;
  pSprite->RunLogic();
  --m_nWalkDepth;
  FlushDeferred();
}

// Null means that Create failed or that the sprite's first logic run asked for its deletion.
CSprite* CSpriteMgr::CreateSprite(int32_t nId, int x, int y, int z, const CLogic* pDefinition, DWORD dwFlags) {
  auto* pSprite = new CSprite(nId, dwFlags);
  pSprite->m_pEngine = m_pEngine;
  if (!pSprite->Create(x, y, z, pDefinition)) {
    delete pSprite;
    return nullptr;
  }
  InsertSorted(pSprite, true);
  if (dwFlags & OBJ_FLAG_RUN_AT_CREATE) {
    ++m_nWalkDepth;
    pSprite->RunLogic();
    --m_nWalkDepth;
    // Read before the flush, which may free the sprite.
    const bool bGone = pSprite->m_bDeletePending;
    FlushDeferred();
    if (bGone) return nullptr;
  }
  return pSprite;
}

CSprite* CSpriteMgr::CreateSpriteByLogicName(int32_t nId, int x, int y, int z, const std::string& sLogicName,
                                             DWORD dwFlags) {
  CLogicMgr* pLogics = m_pEngine ? m_pEngine->GetLogicMgr() : nullptr;
  const CLogic* pDef = pLogics ? pLogics->FindLogicToCreate(sLogicName) : nullptr;
  return pDef ? CreateSprite(nId, x, y, z, pDef, dwFlags) : nullptr;
}

// A listed sprite belongs to the manager from here on: Clear deletes it.
bool CSpriteMgr::AddSprite(CSprite* pSprite) {
  if (!pSprite) return false;
  InsertSorted(pSprite, true);
  return true;
}

// The count by id spares the walk when no such sprite is listed. It includes parent sprites, which
// the walk skips, so the result can still be null. With several matches the one of lowest z is
// returned.
CSprite* CSpriteMgr::FindSprite(int32_t nId) const {
  if (!m_pEngine || !m_pEngine->IsEngineInitialised() || !HasListedId(nId)) return nullptr;
  for (CSprite* p : m_List)
    if (p->m_nId == nId && p->GetType() == ENGINE_TYPE_SPRITE) return p;  // ending ones too, until the frame ends
  return nullptr;
}

CSprite* CSpriteMgr::FindSpriteBySerial(int32_t nSerial) const {
  if (!m_pEngine || !m_pEngine->IsEngineInitialised()) return nullptr;
  auto it = m_Serials.find(nSerial);
  if (it == m_Serials.end() || it->second->GetType() != ENGINE_TYPE_SPRITE) return nullptr;
  return it->second;
}

CLogicObject* CSpriteMgr::FindMappedBySerial(int32_t nSerial) const {
  auto it = m_AllSerials.find(nSerial);
  return it == m_AllSerials.end() ? nullptr : it->second;
}

// Enters the object in the wider map alone, so PurgeSerialMap will delete it unless its serial is
// also in m_Serials.
void CSpriteMgr::MapSprite(CLogicObject* pObject) {
  if (pObject) m_AllSerials[pObject->m_nSerial] = pObject;
}

// With serials 1 and 2 in m_Serials and 1, 2 and 7 in m_AllSerials, object 7 is deleted and 1 is
// returned.
int CSpriteMgr::PurgeSerialMap() {
  int n = 0;
  for (auto it = m_AllSerials.begin(); it != m_AllSerials.end();) {
    if (m_Serials.count(it->first)) {
      ++it;
      continue;
    }
    delete it->second;
    it = m_AllSerials.erase(it);
    ++n;
  }
  return n;
}

// The pending flag lets a sprite enter the queue once, however often its deletion is asked for.
// Outside a walk the sprite is freed before this returns.
void CSpriteMgr::DeleteSprite(CSprite* pSprite) {
  if (!pSprite || pSprite->m_bDeletePending) return;
  pSprite->m_bDeletePending = true;
  m_Deferred.push_back(pSprite);
  if (m_nWalkDepth == 0) FlushDeferred();
}

void CSpriteMgr::DeleteNow(CSprite* pSprite) {
  if (pSprite->HasObjectFlags(OBJ_FLAG_CALL_ON_DELETE) && pSprite->m_Logic.IsValid()) {
    pSprite->m_Logic.m_nState = LOGIC_STATE_DELETING;
    // The raised depth makes deletions requested by this last call join the queue instead of
    // starting a second flush inside the first.
    ++m_nWalkDepth;
    pSprite->RunLogic();
    --m_nWalkDepth;
  }
  if (!pSprite->HasObjectFlags(OBJ_FLAG_UNLISTED)) Unlink(pSprite, true);
  // Update works through m_Resort after its flush, so a freed sprite must not remain there.
  m_Resort.erase(std::remove(m_Resort.begin(), m_Resort.end(), pSprite), m_Resort.end());
  delete pSprite;
}

// The queue is walked by index with its size read anew each time, because DeleteNow can append to
// it and move its storage.
void CSpriteMgr::FlushDeferred() {
  if (m_nWalkDepth != 0) return;
  // Deletions asked for by state-29 calls join the queue.
  for (size_t i = 0; i < m_Deferred.size(); ++i) DeleteNow(m_Deferred[i]);
  m_Deferred.clear();
}

// Collects first and deletes afterwards, since deleting removes nodes from the list being walked.
void CSpriteMgr::DeleteFlaggedSprites() {
  ++m_nWalkDepth;
  for (CSprite* p : m_List)
    if (p->HasObjectFlags(OBJ_FLAG_DELETE) && !p->m_bDeletePending) {
      p->m_bDeletePending = true;
      m_Deferred.push_back(p);
    }
  --m_nWalkDepth;
  FlushDeferred();
}

// Without bTimeStep the previous step is used again, so one manager can advance the shared clock
// and others follow it in the same frame.
void CSpriteMgr::Update(bool bTimeStep) {
  if (bTimeStep) {
    DWORD dwNow = timeGetTime();
    // The unsigned difference survives the wrap of the millisecond clock: from 0xFFFFFFF0 to 0x10
    // gives 32. The first step is 0.
    s_nTimeStep = s_bHaveLastStep ? static_cast<int>(dwNow - s_dwLastStep) : 0;
    s_dwLastStep = dwNow;
    s_bHaveLastStep = true;
  }
  // A copy, so a logic that calls SetTimeStep does not change the step for the rest of this walk.
  const int nStep = s_nTimeStep;
  ++m_nWalkDepth;
  // Logics may create sprites during the walk. One inserted directly before the successor waits
  // for the next Update; one placed further back still runs in this one.
  for (auto it = m_List.begin(); it != m_List.end();) {
    CSprite* p = *it;
    ++it;  // the successor is taken before the logic runs
    if (p->m_bDeletePending) continue;
    if (!p->m_Logic.CountDown(nStep)) p->RunLogic();
    // The logic may have asked for its own sprite's deletion; queuing it again would delete it
    // twice.
    if (p->m_bDeletePending) continue;
    if (p->HasObjectFlags(OBJ_FLAG_DELETE)) {
      p->m_bDeletePending = true;
      m_Deferred.push_back(p);
    } else if (p->HasObjectFlags(OBJ_FLAG_RESORT)) {
      m_Resort.push_back(p);
    }
  }
  --m_nWalkDepth;
  FlushDeferred();
  std::vector<CSprite*> resort;
  resort.swap(m_Resort);
  for (CSprite* p : resort) {
    // Cleared one by one, so that sprites still waiting are ignored as landmarks. Take A, B, C
    // where A now has z 35, B 40 and C 30: A skips the flagged B and goes behind C, then B goes
    // last, giving C, A, B.
    p->ClearObjectFlags(OBJ_FLAG_RESORT);
    Unlink(p, false);
    InsertSorted(p, false);
  }
}

// The list runs from low z to high, so higher sprites cover lower ones.
void CSpriteMgr::Draw(CSpritePage* pTarget) {
  for (CSprite* p : m_List) p->Draw(pTarget);
}

void CSpriteMgr::Erase(CSpritePage* pTarget, CSpritePage* pBackground) {
  for (CSprite* p : m_List) p->Erase(pTarget, pBackground);
}

void CSpriteMgr::CopyDirtyRectsAndErase(CSpritePage* pDst, CSpritePage* pTarget, CSpritePage* pBackground) {
  // Copying comes first, while pTarget still holds the sprites that Erase then works on.
  for (CSprite* p : m_List) p->CopyDirtyRects(pDst, pTarget, 0);
  Erase(pTarget, pBackground);
}

void CSpriteMgr::DrawDebugRectsAndErase(CSpritePage* pDst, CSpritePage* pTarget, CSpritePage* pBackground) {
  for (CSprite* p : m_List) p->DrawDebugRects(pDst, pTarget, 0);
  Erase(pTarget, pBackground);
}

// Children are reached through their parent sprite.
void CSpriteMgr::ForgetPreviousRects() {
  for (CSprite* p : m_List) {
    p->m_PrevDrawState.drawn = -1;
    if (p->GetType() == ENGINE_TYPE_PARENT_SPRITE)
      for (auto& c : static_cast<CParentSprite*>(p)->GetChildren()) c->m_PrevDrawState.drawn = -1;
  }
}

bool CSpriteMgr::GetDrawnStamp(uint64_t nMemory, uint64_t* pStamp) const {
  for (const DrawnTiles& d : m_Drawn)
    if (d.nMemory == nMemory) {
      if (pStamp) *pStamp = d.nStamp;
      return true;
    }
  return false;
}

void CSpriteMgr::ForgetDrawnTiles(uint64_t nMemory) {
  m_Drawn.erase(
      std::remove_if(m_Drawn.begin(), m_Drawn.end(), [&](const DrawnTiles& d) { return d.nMemory == nMemory; }),
      m_Drawn.end());
}

namespace {

// The hash so far enters each step, so the order in which pictures cover a tile counts as well as
// which ones they are.
uint64_t MixTile(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h * 0x100000001b3ULL;
}

// The tiles an inclusive rectangle touches, clipped to the mask.
struct TileSpan {
  int col0, col1, row0, row1;
};
// With 32-pixel tiles, 40 to 100 spans columns 1 to 3. A rectangle wholly outside gives a first
// index above the last, so loops over the span do nothing.
TileSpan SpanOf(const RECT& rc, const qwin::TileMask& m) {
  const int shift = qwin::TileMask::kTileShift;
  return {std::max<int>(rc.left, 0) >> shift, std::min<int>(rc.right >> shift, m.Cols() - 1),
          std::max<int>(rc.top, 0) >> shift, std::min<int>(rc.bottom >> shift, m.Rows() - 1)};
}

}  // namespace

// Adds one sprite to the plan and its picture to the hash of each tile it reaches. Parent sprites
// add their children in order, not themselves.
void CSpriteMgr::PlanOne(CSprite* p, CSpritePage* pTarget, bool& bKnown) {
  if (p->GetType() == ENGINE_TYPE_PARENT_SPRITE) {
    for (auto& c : static_cast<CParentSprite*>(p)->GetChildren()) PlanOne(c.get(), pTarget, bKnown);
    return;
  }
  if (!p->m_pFrame) return;  // draws nothing and records nothing
  PlannedDraw d;
  d.pSprite = p;
  uint64_t key = 0;
  RECT reach;
  bool bVolatile = false;
  if (!p->m_pFrame->Place(p, pTarget, d.state, key, reach, bVolatile, d.bDrawDone)) {
    // One sprite that cannot be placed gives up the whole plan.
    bKnown = false;
    return;
  }
  // Sprites that will not show are planned too, because DrawChanged must still update their state.
  m_Plan.push_back(d);
  if (!d.state.IsDrawn()) return;
  // Tiles under a volatile picture are taken out of keep later, whatever their hash says.
  if (bVolatile) {
    const TileSpan t = SpanOf(d.state.rc, m_PlanVolatile);
    for (int row = t.row0; row <= t.row1; ++row)
      for (int col = t.col0; col <= t.col1; ++col) m_PlanVolatile.Set(col, row);
  }
  if (reach.left > reach.right || reach.top > reach.bottom) return;
  // A tile counts the picture with the part of it the tile shows: a picture
  // that grows or shrinks by its clip changes only the tiles at its edge, and
  // the tiles it cannot draw on do not change with it.
  const int shift = qwin::TileMask::kTileShift, last = (1 << shift) - 1;
  const TileSpan t = SpanOf(reach, m_PlanVolatile);
  // The part as the offsets of its sides in the tile; the inner tiles are whole.
  auto side = [&](LONG lo, LONG hi, int n) -> uint64_t {
    const LONG o = static_cast<LONG>(n) << shift;
    return static_cast<uint64_t>(std::max<LONG>(lo - o, 0)) | static_cast<uint64_t>(std::min<LONG>(hi - o, last)) << 8;
  };
  const uint64_t whole = static_cast<uint64_t>(last) << 8;
  // For a reach of 40 to 100, column 1 gets offsets 8 to 31, column 2 is whole and column 3 gets 0
  // to 4, so growing to 101 alters column 3 alone. Within a single column, such as 40 to 50, left
  // already holds both sides: 8 and 18.
  const uint64_t left = side(reach.left, reach.right, t.col0), right = side(reach.left, reach.right, t.col1);
  for (int row = t.row0; row <= t.row1; ++row) {
    // Column offsets fill the low 16 bits, so the row offsets are shifted above them.
    const uint64_t rows = (row == t.row0 || row == t.row1 ? side(reach.top, reach.bottom, row) : whole) << 16;
    uint64_t* h = &m_PlanHash[static_cast<size_t>(row) * m_PlanVolatile.Cols()];
    for (int col = t.col0; col <= t.col1; ++col) {
      const uint64_t cols = col == t.col0 ? left : col == t.col1 ? right : whole;
      h[col] = MixTile(h[col], key ^ (rows | cols) * 0x9e3779b97f4a7c15ULL);
    }
  }
}

// The plan holds plain sprite pointers, so no sprite may be deleted between this call and
// DrawChanged.
bool CSpriteMgr::PlanChangedDraw(CSpritePage* pTarget, qwin::TileMask& keep) {
  const int cols = keep.Cols(), rows = keep.Rows();
  m_Plan.clear();
  m_PlanHash.assign(static_cast<size_t>(cols) * rows, 0);
  // Copied for its size; the reset then empties it.
  m_PlanVolatile = keep;
  m_PlanVolatile.Reset(m_PlanVolatile.Width(), m_PlanVolatile.Height());
  // Pages that cannot limit a draw get everything drawn.
  static const RECT kAll = {0, 0, INT32_MAX, INT32_MAX};
  bool bKnown = pTarget && pTarget->SetDrawClip(&kAll);
  if (pTarget) pTarget->SetDrawClip(nullptr);
  for (CSprite* p : m_List)
    if (bKnown) PlanOne(p, pTarget, bKnown);
  keep.Reset(keep.Width(), keep.Height());
  if (!bKnown) {
    m_Plan.clear();
    return false;
  }
  // Starts from every tile that is not volatile. KeepOnlyWhereShown then narrows this for a given
  // memory.
  keep.SetAll();
  keep.Remove(m_PlanVolatile);
  return true;
}

// Needs the hashes of the current plan. If nothing is remembered for the memory, or its tile count
// differs, no tile can be kept.
void CSpriteMgr::KeepOnlyWhereShown(uint64_t nMemory, const qwin::TileMask& changed, qwin::TileMask& keep) const {
  const DrawnTiles* last = nullptr;
  for (const DrawnTiles& d : m_Drawn)
    if (d.nMemory == nMemory && d.aHash.size() == m_PlanHash.size()) last = &d;
  if (!last) {
    keep.Reset(keep.Width(), keep.Height());
    return;
  }
  keep.Remove(changed);
  const uint64_t* was = last->aHash.data();
  const uint64_t* now = m_PlanHash.data();
  for (size_t i = 0, n = m_PlanHash.size(); i < n; ++i)
    if (was[i] != now[i]) keep.ClearAt(i);
}

void CSpriteMgr::DrawChanged(CSpritePage* pTarget, const qwin::TileMask& keep) {
  // Becomes the complement of keep; the copy supplies the size.
  qwin::TileMask redraw = keep;
  redraw.SetAll();
  redraw.Remove(keep);
  std::vector<RECT> rects;
  redraw.ToRects(rects);
  for (const PlannedDraw& d : m_Plan) {
    CSprite* p = d.pSprite;
    // Each draw is limited to where the plan put it, so that nothing lands
    // on a kept tile twice.
    if (d.bDrawDone) {
      // Draw is skipped, so the state is marked as not drawn here.
      p->m_DrawState.drawn = -1;
      continue;
    }
    if (!d.state.IsDrawn()) {
      static const RECT kNowhere = {0, 0, -1, -1};
      pTarget->SetDrawClip(&kNowhere);
      p->Draw(pTarget);  // nothing shows: only its state and blinking move on
      pTarget->SetDrawClip(nullptr);
      continue;
    }
    // Whether the picture has kept tiles, and redrawn ones: both is enough to know.
    const TileSpan t = SpanOf(d.state.rc, keep);
    bool anyKept = false, anyRedrawn = false;
    for (int row = t.row0; row <= t.row1 && !(anyKept && anyRedrawn); ++row)
      for (int col = t.col0; col <= t.col1; ++col) (keep.Get(col, row) ? anyKept : anyRedrawn) = true;
    // Also taken when the picture touches no tile of the mask.
    if (!anyKept) {
      pTarget->SetDrawClip(&d.state.rc);
      p->Draw(pTarget);
      pTarget->SetDrawClip(nullptr);
      continue;
    }
    bool ok = true;
    if (anyRedrawn) {
      // The rectangles come top to bottom: none after one below the picture meets it.
      for (const RECT& r : rects) {
        if (r.top > d.state.rc.bottom) break;
        // The tile rectangles exclude their right and bottom edges while the picture's includes
        // them, hence the -1: 32 to 64 against 40 to 100 gives 40 to 63.
        const RECT part = {std::max(r.left, d.state.rc.left), std::max(r.top, d.state.rc.top),
                           std::min(r.right - 1, d.state.rc.right), std::min(r.bottom - 1, d.state.rc.bottom)};
        if (part.left > part.right || part.top > part.bottom) continue;
        pTarget->SetDrawClip(&part);
        // Draw stands first so that a failed part does not stop the remaining parts from being
        // drawn.
        ok = p->Draw(pTarget) && ok;
      }
      pTarget->SetDrawClip(nullptr);
    }
    // The whole picture counts as drawn, as when it was drawn in one piece.
    p->m_DrawState = d.state;
    if (!ok) p->m_DrawState.drawn = -1;
  }
  // The sprite pointers are dropped, but m_PlanHash stays for RememberDrawnTiles.
  m_Plan.clear();
}

// Must run before the next plan overwrites the hashes. Re-adding moves the memory to the end, so
// the entry dropped from the front is the one remembered longest ago.
void CSpriteMgr::RememberDrawnTiles(uint64_t nMemory) {
  ForgetDrawnTiles(nMemory);
  // A page has at most three memories to alternate between, and its copy.
  if (m_Drawn.size() >= 4) m_Drawn.erase(m_Drawn.begin());
  // Whatever is written after this stamp counts as a change.
  m_Drawn.push_back({nMemory, qwin::CurrentChangeStamp(), m_PlanHash});
}

void CSpriteMgr::Clear() {
  if (m_nWalkDepth != 0) {
    // Asked from inside a logic: everything goes once the walk ends.
    for (CSprite* p : m_List)
      if (!p->m_bDeletePending) {
        p->m_bDeletePending = true;
        m_Deferred.push_back(p);
      }
    return;
  }
  // The grids drop their objects before the sprites are freed, so that they keep no links to them.
  if (CSpriteWorldLink* pWorld = m_pEngine ? m_pEngine->GetWorldLink() : nullptr) pWorld->ForgetGridObjects();
  std::vector<CSprite*> all(m_List.begin(), m_List.end());
  for (CSprite* p : all)
    if (!p->m_bDeletePending) {
      p->m_bDeletePending = true;
      m_Deferred.push_back(p);
    }
  FlushDeferred();
  // Sprites that state-29 calls created meanwhile go without a further call.
  while (!m_List.empty()) {
    CSprite* p = m_List.front();
    Unlink(p, true);
    delete p;
  }
  m_List.clear();
  m_ListedIds.clear();
  m_Serials.clear();
  m_AllSerials.clear();
  m_Resort.clear();
}

// Edges are inclusive: a right side at 10 meets a left side at 10 but not one at 11. The sums are
// 64-bit so that large coordinates cannot overflow, and an unset box overlaps nothing.
bool CSpriteMgr::BoxesOverlap(const CLogicObject* pHitter, const SpriteBox& a, const CLogicObject* pOther,
                              const SpriteBox& b) {
  if (!a.IsSet() || !b.IsSet()) return false;
  const int64_t al = int64_t(a.left) + pHitter->m_nX, ar = int64_t(a.right) + pHitter->m_nX;
  const int64_t at = int64_t(a.top) + pHitter->m_nY, ab = int64_t(a.bottom) + pHitter->m_nY;
  const int64_t bl = int64_t(b.left) + pOther->m_nX, br = int64_t(b.right) + pOther->m_nX;
  const int64_t bt = int64_t(b.top) + pOther->m_nY, bb = int64_t(b.bottom) + pOther->m_nY;
  return al <= br && ar >= bl && at <= bb && ab >= bt;
}

// Either mask is enough for a hit. If p has category 2 and mask A 4, and q has category 4 and mask
// B 0, hitA is 4 and hitB is 0: p reacts, but q's target logic does not run. When both match, the
// target's logic comes first.
void CSpriteMgr::TestOneWay(CSprite* p, CSprite* q) {
  if (p->HasObjectFlags(OBJ_FLAG_NEVER_HITS) || q->HasObjectFlags(OBJ_FLAG_CANNOT_BE_HIT)) return;
  const DWORD hitA = p->m_dwMaskA & q->m_dwCategory;
  const DWORD hitB = p->m_dwCategory & q->m_dwMaskB;
  if ((hitA | hitB) == 0 || !BoxesOverlap(p, p->m_BoxA, q, q->m_BoxB)) return;
  if (hitB) q->RunExtraLogic(EXTRA_LOGIC_TARGET, p);
  if (hitA) p->OnCollision(q);
}

// Positions compare meaningfully only when both are relative to the tile world or neither is. Both
// directions are tested, so one pair can react twice.
void CSpriteMgr::TestCollision(CSprite* p, CSprite* q) {
  if (p->HasObjectFlags(OBJ_FLAG_LAYER) != q->HasObjectFlags(OBJ_FLAG_LAYER)) return;
  TestOneWay(p, q);
  TestOneWay(q, p);
}

// The inner walk starts behind p, so each pair comes up once: four sprites make six pairs.
void CSpriteMgr::CheckCollisions() {
  ++m_nWalkDepth;
  for (auto it = m_List.begin(); it != m_List.end(); ++it) {
    CSprite* p = *it;
    if (p->HasObjectFlags(OBJ_FLAG_NO_COLLISIONS)) continue;
    for (auto jt = std::next(it); jt != m_List.end(); ++jt) {
      CSprite* q = *jt;
      // Pending deletion is checked for every pair, because an earlier reaction in this walk may
      // have queued either sprite.
      if (q->HasObjectFlags(OBJ_FLAG_NO_COLLISIONS) || p->m_bDeletePending || q->m_bDeletePending) continue;
      TestCollision(p, q);
    }
  }
  --m_nWalkDepth;
  FlushDeferred();
}
