/*
 * Maps a value range onto a straight track and lets the mouse drag a knob along it. SetValue turns
 * a value into a knob position and SetKnobPosition does the reverse. A drag runs from
 * OnLButtonDown through OnMouseMove to OnLButtonUp, posting the begin, change and end commands.
 * While it lasts the cursor may be confined to the track, so each way out of a drag also releases
 * that confinement.
 */
#include <cstdlib>

#include "platform/core/winapi.h"
#include "zuv32/libs/QorGui/QorGui.h"

// The qualified name runs this class's Reset, since a destructor does not dispatch to derived
// overrides.
CQorGuiSlider::~CQorGuiSlider() { CQorGuiSlider::Reset(); }

bool CQorGuiSlider::Init(int nId, int nLeft, int nTop, int nRight, int nBottom, int nCmdBegin, int nCmdChange,
                         int nCmdEnd, int x0, int y0, int x1, int y1, int nMin, int nMax, int nValue, int nKnobWidth,
                         int nKnobHeight, HWND hwndClip, int nSound, DWORD dwFlags) {
  if ((x0 == x1 && y0 == y1) || nMin >= nMax || nKnobWidth < 1 || nKnobHeight < 1) return false;
  if (!CQorGuiControl::Init(nId, nLeft, nTop, nRight, nBottom, nSound, dwFlags)) return false;
  m_nCmdBegin = nCmdBegin;
  m_nCmdChange = nCmdChange;
  m_nCmdEnd = nCmdEnd;
  m_nX0 = x0;
  m_nY0 = y0;
  m_nX1 = x1;
  m_nY1 = y1;
  m_nMin = nMin;
  m_nMax = nMax;
  m_nKnobW = nKnobWidth;
  m_nKnobH = nKnobHeight;
  m_nKnobHalfW = nKnobWidth / 2;
  m_nKnobHalfH = nKnobHeight / 2;
  // SetValue moves the knob only along axes where the track ends differ, so the other coordinate
  // has to be set here. SetValue itself comes last because it needs the range and track.
  m_nKnobX = x0;
  m_nKnobY = y0;
  m_bDragging = false;
  m_nGrabX = m_nGrabY = 0;
  m_hwndClip = hwndClip;
  SetValue(nValue);
  return true;
}

void CQorGuiSlider::Reset() {
  if (m_bDragging) ReleaseCursorClip();
  m_bDragging = false;
  CQorGuiControl::Reset();
}

void CQorGuiSlider::SetValue(int nValue) {
  m_nValue = nValue < m_nMin ? m_nMin : (nValue > m_nMax ? m_nMax : nValue);
  long long steps = (long long)m_nMax - m_nMin + 1;
  // The range is widened to long long so that the products below do not overflow. For a range of 0
  // to 10 on a track from 100 to 200, value 5 gives 5 * 101 / 11 = 45, so the knob sits at 145.
  long long offset = (long long)m_nValue - m_nMin;
  if (m_nX0 != m_nX1) {
    long long d = offset * (std::abs(m_nX1 - m_nX0) + 1) / steps;
    m_nKnobX = (int)(m_nX1 > m_nX0 ? m_nX0 + d : m_nX0 - d);
  }
  if (m_nY0 != m_nY1) {
    long long d = offset * (std::abs(m_nY1 - m_nY0) + 1) / steps;
    m_nKnobY = (int)(m_nY1 > m_nY0 ? m_nY0 + d : m_nY0 - d);
  }
  m_dwFlags |= QORGUI_REDRAW;
}

void CQorGuiSlider::SetKnobPosition(int x, int y) {
  const bool bX = m_nX0 != m_nX1;
  const int p = bX ? x : y, s = bX ? m_nX0 : m_nY0, e = bX ? m_nX1 : m_nY1;
  // Multiplying by the direction lets one test serve both ways. On a track from 200 to 100,
  // position 210 gives 10 * -1, which is not above 0, so the knob stays at the start.
  const int dir = e > s ? 1 : -1;
  int knob;
  if ((long long)(p - s) * dir <= 0) {
    knob = s;
    m_nValue = m_nMin;
  } else if ((long long)(p - e) * dir >= 0) {
    knob = e;
    m_nValue = m_nMax;
  } else {
    knob = p;
    // On a track from 0 to 100 with values 0 to 10, position 50 gives 50 * 11 / 101 = 5.
    m_nValue = (int)(m_nMin + (long long)std::abs(p - s) * ((long long)m_nMax - m_nMin + 1) / (std::abs(e - s) + 1));
  }
  (bX ? m_nKnobX : m_nKnobY) = knob;
}

void CQorGuiSlider::PostCommand(int nCommand) {
  if (nCommand != -1) PostToOwner(WM_COMMAND, (WPARAM)nCommand, 0);
}

bool CQorGuiSlider::OnLButtonDown(DWORD, int x, int y) {
  const int px = x + m_rect.left, py = y + m_rect.top;
  PostCommand(m_nCmdBegin);
  m_bDragging = true;
  m_dwFlags |= QORGUI_REDRAW;
  // A press outside the knob makes it jump there, while a press on the knob leaves it in place.
  // The grab offset taken next keeps the knob from shifting under the cursor on the first move.
  if (std::abs(px - m_nKnobX) > m_nKnobHalfW || std::abs(py - m_nKnobY) > m_nKnobHalfH) SetKnobPosition(px, py);
  m_nGrabX = px - m_nKnobX;
  m_nGrabY = py - m_nKnobY;
  ClipCursorToTrack();
  return true;
}

bool CQorGuiSlider::OnMouseMove(DWORD, int x, int y) {
  if (!m_bDragging) return false;
  const int oldX = m_nKnobX, oldY = m_nKnobY;
  SetKnobPosition(x + m_rect.left - m_nGrabX, y + m_rect.top - m_nGrabY);
  // The change command follows knob movement, so it can be posted again although the value is the
  // same.
  if (m_nKnobX != oldX || m_nKnobY != oldY) {
    m_dwFlags |= QORGUI_REDRAW;
    PostCommand(m_nCmdChange);
  }
  return true;
}

bool CQorGuiSlider::OnLButtonUp(DWORD, int, int) {
  if (!m_bDragging) return false;
  PostCommand(m_nCmdEnd);
  m_bDragging = false;
  m_dwFlags |= QORGUI_REDRAW;
  ReleaseCursorClip();
  return true;
}

void CQorGuiSlider::OnCapture(bool bCaptured) {
  // A drag that ends by losing the capture posts no end command. After a normal button-up
  // m_bDragging is already false.
  if (!bCaptured && m_bDragging) {
    m_bDragging = false;
    ReleaseCursorClip();
  }
  m_dwFlags |= QORGUI_REDRAW;
}

void CQorGuiSlider::ClipCursorToTrack() {
  if (!m_hwndClip) return;
  RECT r = m_rect;
  r.right += 1;  // the control's edges are inside; the clip's right and bottom are not
  r.bottom += 1;
  if (m_nX0 == m_nX1) {
    // Knob plus grab offset is the cursor's own position, so this must run after the offset is
    // set. The two-pixel strip leaves a vertical track only up and down movement.
    const int cx = m_nKnobX + m_nGrabX;
    r.left = cx - 1;
    r.right = cx + 1;
  } else if (m_nY0 == m_nY1) {
    const int cy = m_nKnobY + m_nGrabY;
    r.top = cy - 1;
    r.bottom = cy + 1;
  }
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ClientToScreen(m_hwndClip, &a);
  ClientToScreen(m_hwndClip, &b);
  RECT screen{a.x, a.y, b.x, b.y};
  ClipCursor(&screen);
}

void CQorGuiSlider::ReleaseCursorClip() {
  if (m_hwndClip) ClipCursor(nullptr);
}
