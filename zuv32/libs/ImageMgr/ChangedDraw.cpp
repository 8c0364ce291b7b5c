#include "zuv32/libs/ImageMgr/ChangedDraw.h"

#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

void DrawChangedSprites(CSpriteMgr& sprites, CImagePage& page, CDirSurf& background) {
  CDirSurf* surf = page.GetPageSurface();
  if (!surf || !surf->GetSurface()) {
    sprites.Draw(&page);
    return;
  }
  const int w = surf->GetWidth(), h = surf->GetHeight();
  qwin::TileMask keep, changed;
  keep.Reset(w, h);
  const bool planned = sprites.PlanChangedDraw(&page, keep);
  // Each memory of the page must show what the tile will.
  const bool waiting = surf->HasPutOffCopy();
  // The blends go straight onto the surface, the memory the flip shows, so a
  // redrawn tile is restored once and copied no more. The shadow is left to
  // take its put-off copy of the background when it is next used, unless a
  // sprite draws onto the surface by itself.
  const bool onSurface = planned && waiting && surf->GetShadow() && !sprites.AnyPlannedShown([](const CSprite& s) {
    return (s.m_dwDrawFlags & DRAW_FLAG_OWN_BLT) || s.HasObjectFlags(OBJECT_FLAG_DIRECT_MODE);
  });
  IDirectDrawSurface3* const memories[2] = {surf->GetSurface(), onSurface ? nullptr : surf->GetShadow()};
  IDirectDrawSurface3* const sources[2] = {background.GetSurface(), background.GetShadow()};
  for (IDirectDrawSurface3* mem : memories) {
    uint64_t since = 0;
    if (!mem) continue;
    if (!waiting || !sprites.GetDrawnStamp(mem->MemoryId(), &since)) {
      keep.Reset(w, h);
      continue;
    }
    changed.Reset(w, h);
    mem->AddChangesSince(since, changed);
    for (IDirectDrawSurface3* src : sources)
      if (src) src->AddChangesSince(since, changed);
    sprites.KeepOnlyWhereShown(mem->MemoryId(), changed, keep);
  }
  if (onSurface && surf->EndPutOffCopyOnSurface(&keep)) {
    surf->SetDirectMode(true);
    sprites.DrawChanged(&page, keep);
    surf->RestoreDirectMode();
    sprites.RememberDrawnTiles(surf->GetSurface()->MemoryId());
    sprites.ForgetDrawnTiles(surf->GetShadow()->MemoryId());
    return;
  }
  surf->EndPutOffCopy(planned ? &keep : nullptr);
  if (planned)
    sprites.DrawChanged(&page, keep);
  else
    sprites.Draw(&page);
  // What the tiles show is worth remembering only when nothing else drew
  // onto the pages since the last frame.
  if (!planned || !waiting) {
    ForgetDrawnSprites(sprites, *surf);
    return;
  }
  for (IDirectDrawSurface3* mem : memories)
    if (mem) sprites.RememberDrawnTiles(mem->MemoryId());
}

void ForgetDrawnSprites(CSpriteMgr& sprites, CDirSurf& page) {
  for (IDirectDrawSurface3* mem : {page.GetSurface(), page.GetShadow()})
    if (mem) sprites.ForgetDrawnTiles(mem->MemoryId());
}
