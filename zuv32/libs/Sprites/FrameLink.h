// The narrow drawing surface the sprite system sees: frames, sets of frames
// and display pages. The image manager's frames and the engine's pages
// implement these (or are wrapped by small adapters).
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/wintypes.h"

class CDrawObject;
struct SpriteDrawState;

class CSpritePage {
 public:
  virtual ~CSpritePage() = default;
  virtual bool HasSurface() const = 0;
  // The page object's engine flags (0x20000: keeps its picture between frames).
  virtual DWORD GetPageObjectFlags() const { return 0; }
  // Writes one colour byte at (x, y) into the surface and its system-memory copy.
  virtual void PutColourByte(int x, int y, BYTE nColour) = 0;
  // Copies the inclusive rectangle from the same place of pSrc, and onto the
  // page's second copy when it keeps one; waits for the blitter.
  virtual bool CopyRect(CSpritePage* pSrc, const RECT& rcInclusive) = 0;
  // Limits what frames draw onto the page to the inclusive rectangle (null:
  // no limit); false when the page cannot.
  virtual bool SetDrawClip(const RECT* pInclusive) { return pInclusive == nullptr; }
  // The image manager's page, when this is one (saves a cast per frame drawn).
  virtual class CImagePage* AsImagePage() { return nullptr; }
};

class CSpriteFrame {
 public:
  virtual ~CSpriteFrame() = default;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  // Draws for the object onto the page and records what it drew in the
  // object's current draw state.
  virtual bool Draw(CDrawObject* pObject, CSpritePage* pPage) = 0;
  // What Draw would do for the object on the page, without drawing: the draw
  // state it would record (drawn -1: nothing), a key of everything but the
  // rectangle that the picture depends on, and rcReach, the part of the
  // state's rectangle (inclusive; empty when left > right) that the draw can
  // change; bVolatile when it may differ from one call to the next;
  // bDrawDone when nothing shows and Place did all else Draw would (the draw
  // can be left out). False when the frame cannot tell.
  virtual bool Place(CDrawObject* /*pObject*/, CSpritePage* /*pPage*/, SpriteDrawState& /*state*/, uint64_t& /*nKey*/,
                     RECT& /*rcReach*/, bool& /*bVolatile*/, bool& /*bDrawDone*/) {
    return false;
  }
};

class CSpriteFrameSet {
 public:
  virtual ~CSpriteFrameSet() = default;
  virtual std::string GetSetName() const = 0;
  virtual int GetFirstIndex() const = 0;
  virtual int GetLastIndex() const = 0;
  // The frame, or null outside first..last or for a hole.
  virtual CSpriteFrame* GetFrameAt(int nFrame) const = 0;
};

// The animation player embedded in a sprite.
class CSpriteAniPlayer {
 public:
  virtual ~CSpriteAniPlayer() = default;
  // Binds the named animation from its start; false when unknown.
  virtual bool Bind(const std::string& sAniName, bool bStepNow) = 0;
  // Sees the sprite's save and load messages first; false stops them.
  virtual bool HandleMessage(class CQorStream* pStream, int nMessage, intptr_t a, intptr_t b) = 0;
};
