// What most sprite logics use: the game clock, the logic's state and
// variables, and translucency.
#pragma once

#include <algorithm>
#include <cstdint>

#include "shell/logics/GenericLogics.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace logickit {

inline int32_t Now() { return static_cast<int32_t>(GetLogicHost().GetGameTime()); }
inline int32_t& V(CSprite* p, int n) { return p->m_Logic.m_anVars[n]; }
inline int32_t& State(CSprite* p) { return p->m_Logic.m_nState; }

inline void SetTranslucency(CSprite* p, int nValue) {
  p->m_dwDrawFlags |= DRAW_FLAG_TRANSLUCENT;
  p->m_nTranslucency = static_cast<uint8_t>(std::clamp(nValue, 0, 255));
}
// Neither translucent nor hidden.
inline void SetOpaque(CSprite* p) { p->m_dwDrawFlags &= ~(DRAW_FLAG_TRANSLUCENT | DRAW_FLAG_HIDDEN); }

}  // namespace logickit
