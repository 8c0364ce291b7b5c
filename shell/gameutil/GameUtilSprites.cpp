/*
 * Walks the sprite manager's list to flag, list, change or run the sprites that match an id or
 * serial, and works out where a sprite's picture lies and shows on screen. The functions that
 * search the list fetch the manager through ValidSpriteMgr on each call, so they find nothing
 * until SetGameEngine has been given an initialised engine. The rectangle functions need no
 * engine: GetSpriteRect takes the hot spot from the resolver or the frame, and SpriteHitTest and
 * FindSpriteDrawnPoint build on its result.
 */
#include "shell/gameutil/GameUtilSprites.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"

namespace {
CEngineLinks* g_pEngine = nullptr;
FrameHotSpotFn g_pfnHotSpot = nullptr;

// IsGameEngineValid tests g_pEngine for null before it is dereferenced here.
CSpriteMgr* ValidSpriteMgr() { return IsGameEngineValid() ? g_pEngine->GetSpriteMgr() : nullptr; }

bool IsVisited(const CSprite* p) {
  int t = p->GetType();
  return t == ENGINE_TYPE_SPRITE || t == ENGINE_TYPE_PARENT_SPRITE;
}

// The visited sprites of the id, in list order, by serial: a logic run in
// between may delete any of them.
std::vector<int32_t> SerialsOfId(CSpriteMgr* pMgr, int32_t nId) {
  std::vector<int32_t> out;
  for (CSprite* p : pMgr->GetList()) {
    if (p && p->GetId() == nId && IsVisited(p)) out.push_back(p->m_nSerial);
  }
  return out;
}
}  // namespace

void SetGameEngine(CEngineLinks* pEngine) { g_pEngine = pEngine; }
CEngineLinks* GetGameEngine() { return g_pEngine; }
bool IsGameEngineValid() {
  return g_pEngine && g_pEngine->IsEngineInitialised() && g_pEngine->GetSpriteMgr() != nullptr;
}

int RemoveSpritesById(int32_t nId, bool bPurgeNow) {
  CSpriteMgr* pMgr = ValidSpriteMgr();
  if (!pMgr) return 0;
  int n = 0;
  for (CSprite* p : pMgr->GetList()) {
    if (p && p->GetId() == nId && IsVisited(p)) {
      // Only flags inside the loop; the purge waits until the walk has ended, because it may
      // change the list being walked.
      p->AddObjectFlags(OBJ_FLAG_DELETE);
      ++n;
    }
  }
  if (bPurgeNow && n) pMgr->DeleteFlaggedSprites();
  return n;
}

bool RemoveSpriteBySerial(int32_t nSerial, bool bPurgeNow) {
  CSpriteMgr* pMgr = ValidSpriteMgr();
  // Serial 0 is refused before the search, so it can't match a sprite that carries 0.
  if (!pMgr || nSerial == 0) return false;
  for (CSprite* p : pMgr->GetList()) {
    if (p && p->m_nSerial == nSerial && IsVisited(p)) {
      p->AddObjectFlags(OBJ_FLAG_DELETE);
      // The purge may change the list being walked, so the return has to follow before the loop
      // takes another step.
      if (bPurgeNow) pMgr->DeleteFlaggedSprites();
      return true;
    }
  }
  return false;
}

// The result holds plain pointers, so use it before any purge or logic run that may delete one of
// the sprites.
std::vector<const CSprite*> ListSpritesById(int32_t nId) {
  std::vector<const CSprite*> out;
  CSpriteMgr* pMgr = ValidSpriteMgr();
  if (!pMgr) return out;
  for (CSprite* p : pMgr->GetList())
    if (p && p->GetId() == nId && IsVisited(p)) out.push_back(p);
  return out;
}

bool SpriteIdExists(int32_t nId) {
  // Every listed object is a sprite or a parent sprite, all of them visited.
  CSpriteMgr* pMgr = ValidSpriteMgr();
  return pMgr && pMgr->HasListedId(nId);
}

CSprite* FindSpriteByIdAndState(int32_t nId, int32_t nState) {
  CSpriteMgr* pMgr = ValidSpriteMgr();
  if (!pMgr) return nullptr;
  for (CSprite* p : pMgr->GetList()) {
    if (p && p->GetId() == nId && IsVisited(p) && p->m_Logic.m_nState == nState) return p;
  }
  return nullptr;
}

int SetSpriteStateById(int32_t nId, int32_t nNewState, int32_t nSkipState) {
  CSpriteMgr* pMgr = ValidSpriteMgr();
  if (!pMgr) return 0;
  int n = 0;
  for (CSprite* p : pMgr->GetList()) {
    // Sprites without a logic function are passed over and not counted. Passing the same value as
    // nNewState and nSkipState counts only the sprites that really change.
    if (p && p->GetId() == nId && IsVisited(p) && p->m_Logic.m_pfnLogic && p->m_Logic.m_nState != nSkipState) {
      p->m_Logic.m_nState = nNewState;
      ++n;
    }
  }
  return n;
}

void RunSpriteLogic(CSprite* pSprite) {
  if (!pSprite || !pSprite->m_Logic.m_pfnLogic) return;
  if (CSpriteMgr* pMgr = ValidSpriteMgr()) {
    // The manager's guarded run is preferred; without a valid manager the logic is called
    // directly.
    pMgr->RunLogicGuarded(pSprite);
  } else {
    pSprite->RunLogic();
  }
}

int RunSpriteLogicById(int32_t nId) {
  CSpriteMgr* pMgr = ValidSpriteMgr();
  if (!pMgr) return 0;
  int n = 0;
  for (int32_t serial : SerialsOfId(pMgr, nId)) {
    // Each serial is looked up afresh, because the logic of an earlier sprite in this loop may
    // have deleted this one.
    CLogicObject* pObj = pMgr->HasSerial(serial) ? pMgr->FindMappedBySerial(serial) : nullptr;
    CSprite* p = pObj ? pObj->AsSprite() : nullptr;
    // A sprite that still exists may have been flagged, given another id or stripped of its logic
    // since the serials were collected; it is skipped and not counted.
    if (!p || p->m_bDeletePending || p->GetId() != nId || !p->m_Logic.m_pfnLogic) continue;
    pMgr->RunLogicGuarded(p);
    ++n;
  }
  return n;
}

void SetFrameHotSpotResolver(FrameHotSpotFn pfn) { g_pfnHotSpot = pfn; }

bool GetSpriteRect(const CSprite* pSprite, RECT& rc) {
  if (!pSprite || !pSprite->m_pFrame) return false;
  int hx = 0, hy = 0;
  if (g_pfnHotSpot) {
    // A resolver that fails may have written one of the two values, so both go back to 0. The
    // frame's own hot spot is not tried after it.
    if (!g_pfnHotSpot(pSprite->m_pFrame, hx, hy)) hx = hy = 0;
  } else if (auto* pImage = dynamic_cast<const CImageFrame*>(pSprite->m_pFrame)) {
    hx = pImage->GetHotX();
    hy = pImage->GetHotY();
  }
  rc.left = pSprite->m_nX - hx;
  rc.top = pSprite->m_nY - hy;
  // The right and bottom edges are inclusive, hence the - 1: a frame 10 wide at x 100 with hot
  // spot 5 covers 95 to 104.
  rc.right = rc.left + pSprite->m_pFrame->GetWidth() - 1;
  rc.bottom = rc.top + pSprite->m_pFrame->GetHeight() - 1;
  return true;
}

namespace {
// Whether a picture's pixel shows: its alpha at least half, or without alpha
// a colour other than its colour key.
bool DrawsAt(CDirSurf* s, int x, int y) {
  if (s->HasAlpha()) {
    BYTE a = 0;
    s->ReadAlphaRow(y, x, 1, &a);
    return a >= 128;
  }
  LONG pitch = 0;
  const BYTE* bits = s->Lock(&pitch);
  if (!bits) return false;
  const int bpp = s->GetBytesPerPixel();
  DWORD v = 0;
  // Copies at most four bytes into a zeroed value, so narrower pixels leave the upper bytes 0.
  std::memcpy(&v, bits + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * bpp,
              static_cast<size_t>(std::min(bpp, 4)));
  s->Unlock();
  // Four-byte pixels compare without their top byte; narrower ones use all their bits, so 2 bytes
  // give 0xFFFF. The split also avoids a shift by 32, which is undefined for a 32-bit value.
  const DWORD mask = bpp >= 4 ? 0xFFFFFFu : (1u << (8 * bpp)) - 1;
  return (v & mask) != (static_cast<DWORD>(s->GetColorKey()) & mask);
}
}  // namespace

bool FindSpriteDrawnPoint(const CSprite* pSprite, int x, int y, int dx, int dy, POINT& found) {
  RECT rc;
  // A step of (0, 0) would never leave the rectangle, so it is refused before the loop.
  if (!GetSpriteRect(pSprite, rc) || (dx == 0 && dy == 0)) return false;
  auto* frame = dynamic_cast<CImageFrame*>(pSprite->m_pFrame);
  if (!frame) return false;
  for (; x >= rc.left && x <= rc.right && y >= rc.top && y <= rc.bottom; x += dx, y += dy) {
    // A one-pixel rectangle in frame coordinates with exclusive edges. The pixel is later read at
    // src as it stands after GetSurfaceToBlitFrom, not at x and y.
    RECT src = {x - rc.left, y - rc.top, x - rc.left + 1, y - rc.top + 1}, dst = src;
    CDirSurf* s = frame->GetSurfaceToBlitFrom(dst, src);
    if (!s) continue;  // outside the kept part: transparent
    if (!s->HasAlpha() && !s->HasColorKey()) return false;
    if (DrawsAt(s, src.left, src.top)) {
      found = POINT{x, y};
      return true;
    }
  }
  return false;
}

bool SpriteHitTest(const CSprite* pSprite, int x, int y, int nMarginX, int nMarginY) {
  RECT rc;
  if (!GetSpriteRect(pSprite, rc)) return false;
  // The sums are made in 64 bits so that a large margin can't overflow. With left 95 and margin 5,
  // x = 90 still hits; a negative margin shrinks the area.
  return int64_t(x) >= int64_t(rc.left) - nMarginX && int64_t(x) <= int64_t(rc.right) + nMarginX &&
         int64_t(y) >= int64_t(rc.top) - nMarginY && int64_t(y) <= int64_t(rc.bottom) + nMarginY;
}
