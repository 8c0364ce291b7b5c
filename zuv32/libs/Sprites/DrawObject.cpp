/*
 * Resets an object's placement and draw state; m_pEngine must be set beforehand to supply the
 * scroll reference.
 */
#include "zuv32/libs/Sprites/DrawObject.h"

void CDrawObject::InitPosition(int x, int y) {
  m_nX = x;
  m_nY = y;
  m_nOffsetX = 0;
  m_nOffsetY = 0;
  m_dwDrawFlags = 0;
  m_nBlink = 0;
  m_nBlinkPeriod = 50;
  m_anDrawWords[1] = 1;
  m_pTileWorld = m_pEngine ? m_pEngine->GetWorldLink() : nullptr;
}
