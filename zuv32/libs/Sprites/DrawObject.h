// Drawable engine objects: position, z, clip, draw flags and the drawn rectangle.
#pragma once

#include <cstdint>

#include "zuv32/libs/EngineBase/EngineObject.h"

constexpr int32_t kUnsetCoord = INT32_MIN;  // 0x80000000

// Draw flags.
constexpr DWORD DRAW_FLAG_HIDDEN = 0x1;
constexpr DWORD DRAW_FLAG_MIRROR_LR = 0x2;
constexpr DWORD DRAW_FLAG_MIRROR_UD = 0x4;
constexpr DWORD DRAW_FLAG_BLINK = 0x8;
constexpr DWORD DRAW_FLAG_TRANSLUCENT = 0x10;

struct SpriteDrawState {
  int32_t x = kUnsetCoord;
  int32_t y = 0;
  RECT rc = {0, 0, 0, 0};  // right and bottom inclusive
  int32_t width = 0;
  int32_t height = 0;
  int32_t drawn = -1;  // 0 drawn, -1 nothing drawn
  bool IsDrawn() const { return drawn != -1; }
};

struct CColorEffect;   // colour-effect chain of the software blits
struct CRleModeTable;  // colour table of the run-length draw modes
struct DDBLTFX;

class CDrawObject : public CEngineObject {
 public:
  CDrawObject() = default;
  virtual void InitPosition(int x, int y);

  void SetPosition(int x, int y) {
    m_nX = x;
    m_nY = y;
  }
  bool IsHidden() const { return (m_dwDrawFlags & DRAW_FLAG_HIDDEN) != 0; }
  void SetHidden(bool b) { b ? m_dwDrawFlags |= DRAW_FLAG_HIDDEN : m_dwDrawFlags &= ~DRAW_FLAG_HIDDEN; }
  bool HasClip() const { return m_rcClip.left != kUnsetCoord; }

  int32_t m_nOffsetX = 0;
  int32_t m_nOffsetY = 0;
  SpriteDrawState m_DrawState;
  SpriteDrawState m_PrevDrawState;
  CSpriteWorldLink* m_pTileWorld = nullptr;  // scroll reference
  DWORD m_dwDrawFlags = 0;
  int32_t m_nBlink = 0;
  int32_t m_nBlinkPeriod = 0;
  // Run-length draw mode and table, and the draw parameter the frames read.
  int32_t m_anDrawWords[3] = {0, 0, 100};
  // The table those modes index (pointer-sized, never saved; not owned).
  const CRleModeTable* m_pDrawTable = nullptr;
  uint8_t m_nTranslucency = 128;            // 0 opaque .. 255 invisible, with DRAW_FLAG_TRANSLUCENT
  CColorEffect* m_pColorEffects = nullptr;  // not owned here
  DWORD m_dwBltFlags = 0;
  DDBLTFX* m_pBltFx = nullptr;
  int32_t m_nX = kUnsetCoord;
  int32_t m_nY = 0;
  RECT m_rcClip = {kUnsetCoord, 0, 0, 0};
  int32_t m_nZ = 0;
};
