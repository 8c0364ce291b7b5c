/*
 * Implements the base control with its rectangle, centre and blink timer, the push and toggle
 * buttons built on it, and a helper that interpolates by time. Mouse handlers change the pressed
 * or on state and raise QORGUI_REDRAW, a completed click posts WM_COMMAND to the owner window, and
 * GetLookFrame turns state and flags into an image frame number. Blinking advances only while
 * Update is called. Without an owner window commands are dropped.
 */
#include <algorithm>
#include <cstdlib>

#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "zuv32/libs/QorGui/QorGui.h"

CQorGuiControl::~CQorGuiControl() { CQorGuiControl::Term(); }

// Clears the sound bank but leaves the owner alone, so a bank has to be set after Init. The centre
// uses integer halves: edges 95 and 104 give 95 + 9 / 2 = 99.
bool CQorGuiControl::Init(int nId, int nLeft, int nTop, int nRight, int nBottom, int nSound, DWORD dwFlags) {
  m_nId = nId;
  m_rect = RECT{nLeft, nTop, nRight, nBottom};
  m_nSound = nSound;
  m_dwFlags = dwFlags | QORGUI_REDRAW;
  m_pSoundBank = nullptr;
  m_nBlinkTime = m_nBlinkPeriod = m_nBlinkNext = 0;
  m_dwLastTick = GetTickCount();
  m_nCenterX = nLeft + (nRight - nLeft) / 2;
  m_nCenterY = nTop + (nBottom - nTop) / 2;
  return true;
}

void CQorGuiControl::Term() { CQorGuiControl::Reset(); }

void CQorGuiControl::Reset() {
  m_nBlinkTime = m_nBlinkNext = 0;
  m_dwFlags &= ~QORGUI_BLINK_ON;
}

bool CQorGuiControl::OnMouseMove(DWORD, int, int) {
  if (!(m_dwFlags & QORGUI_HOVERABLE)) return false;
  m_dwFlags |= QORGUI_HOVERED | QORGUI_REDRAW;
  return true;
}

bool CQorGuiControl::OnLButtonDown(DWORD, int, int) { return false; }
bool CQorGuiControl::OnRButtonDown(DWORD, int, int) { return false; }
bool CQorGuiControl::OnLButtonUp(DWORD, int, int) { return false; }
void CQorGuiControl::OnCapture(bool) { m_dwFlags |= QORGUI_REDRAW; }
bool CQorGuiControl::Draw() { return true; }

bool CQorGuiControl::Update() {
  DWORD now = GetTickCount();
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps round to zero.
  DWORD elapsed = now - m_dwLastTick;
  m_dwLastTick = now;
  if (m_nBlinkTime == 0) return true;
  // A stall counts as at most 100 ms, so it does not eat up a long blink. With 1000 ms left,
  // period 200 and countdown 0, a 16 ms step leaves 984 and -16, which turns the blink on and
  // reloads 200.
  int step = (int)std::min<DWORD>(elapsed, 100);
  if (step >= m_nBlinkTime) {
    m_nBlinkTime = 0;
    m_dwFlags = (m_dwFlags & ~QORGUI_BLINK_ON) | QORGUI_REDRAW;
    return true;
  }
  m_nBlinkTime -= step;
  m_nBlinkNext -= step;
  if (m_nBlinkNext <= 0) {
    m_dwFlags = (m_dwFlags ^ QORGUI_BLINK_ON) | QORGUI_REDRAW;
    m_nBlinkNext = m_nBlinkPeriod;
  }
  return true;
}

void CQorGuiControl::PlaySound(int nKind) {
  if (nKind == QORGUI_SOUND_CLICK && m_nSound && m_pSoundBank) m_pSoundBank->Play(m_nSound, 0);
}

bool CQorGuiControl::PostToOwner(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!m_hwndOwner) return false;
  return PostMessage(m_hwndOwner, msg, wParam, lParam) != 0;
}

void CQorGuiControl::SetRect(const RECT& rect, bool bCentre) {
  m_rect = rect;
  if (bCentre) {
    m_nCenterX = rect.left + (rect.right - rect.left) / 2;
    m_nCenterY = rect.top + (rect.bottom - rect.top) / 2;
  }
}

// The shift is measured from the old centre, so the rectangle keeps its offset from it. Without
// bMoveRect only the centre moves and the mouse area stays behind.
void CQorGuiControl::MoveTo(int x, int y, bool bMoveRect) {
  int dx = x - m_nCenterX, dy = y - m_nCenterY;
  m_nCenterX = x;
  m_nCenterY = y;
  if (bMoveRect) {
    m_rect.left += dx;
    m_rect.right += dx;
    m_rect.top += dy;
    m_rect.bottom += dy;
  }
}

void CQorGuiControl::StopBlink() {
  m_nBlinkTime = 0;
  m_dwFlags = (m_dwFlags & ~QORGUI_BLINK_ON) | QORGUI_REDRAW;
}

void CQorGuiControl::StartBlink(int nTimeMs, int nPeriodMs) {
  m_nBlinkTime = std::max(nTimeMs, 0);
  // The phase countdown is left as it is: from rest the first update turns the
  // blink on.
  m_nBlinkPeriod = std::max(nPeriodMs, 1);
  // Restarting the clock here keeps time that passed before this call from being charged to the
  // new blink.
  m_dwLastTick = GetTickCount();
}

// ---- Buttons ---------------------------------------------------------------

CQorGuiButton::~CQorGuiButton() { CQorGuiButton::Reset(); }

bool CQorGuiButton::Init(int nId, int nLeft, int nTop, int nRight, int nBottom, int nCommand, int nSound,
                         DWORD dwFlags) {
  if (!CQorGuiControl::Init(nId, nLeft, nTop, nRight, nBottom, nSound, dwFlags)) return false;
  m_nCommand = nCommand;
  m_bPressed = false;
  return true;
}

void CQorGuiButton::Reset() {
  CQorGuiControl::Reset();
  m_bPressed = false;
}

bool CQorGuiButton::OnLButtonDown(DWORD, int, int) {
  m_bPressed = true;
  m_dwFlags |= QORGUI_REDRAW;
  return true;
}

bool CQorGuiButton::OnLButtonUp(DWORD, int, int) {
  // Only a press that began on this button clicks it.
  if (!m_bPressed) return true;
  PlaySound(QORGUI_SOUND_CLICK);
  PostToOwner(WM_COMMAND, (WPARAM)m_nCommand, 0);
  m_bPressed = false;
  m_dwFlags |= QORGUI_REDRAW;
  return true;
}

// Losing capture cancels the press: a button-up that arrives afterwards finds m_bPressed clear and
// posts no command.
void CQorGuiButton::OnCapture(bool bCaptured) {
  m_bPressed = bCaptured;
  m_dwFlags |= QORGUI_REDRAW;
}

int CQorGuiButton::GetLookFrame() {
  if (m_dwFlags & QORGUI_DISABLED) return 3;
  if (m_bPressed) {
    // Asking for the look has a side effect: a pressed button ends its blink for good, so it does
    // not resume after the release.
    if (m_nBlinkTime) StopBlink();
    return 2;
  }
  if (m_dwFlags & QORGUI_HOVERED) return 4;
  if ((m_dwFlags & QORGUI_BLINK_ON) && m_nBlinkTime) return 4;
  return 1;
}

// ---- Toggle buttons ----------------------------------------------------------

CQorGuiToggleButton::~CQorGuiToggleButton() { CQorGuiToggleButton::Reset(); }

bool CQorGuiToggleButton::Init(int nId, int nLeft, int nTop, int nRight, int nBottom, int nCommandOff,
                               int nCommandOn, int nSound, DWORD dwFlags) {
  if (!CQorGuiControl::Init(nId, nLeft, nTop, nRight, nBottom, nSound, dwFlags)) return false;
  m_nCommandOff = nCommandOff;
  m_nCommandOn = nCommandOn;
  m_nState = m_nStateAtPress = 0;
  m_bPressed = 0;
  return true;
}

void CQorGuiToggleButton::Reset() {
  CQorGuiControl::Reset();
  m_bPressed = 0;
}

// Shows the button as on at once and remembers the earlier state, which decides the outcome on
// release or is restored on cancel.
bool CQorGuiToggleButton::OnLButtonDown(DWORD, int, int) {
  m_nStateAtPress = m_nState;
  m_nState = 1;
  m_bPressed = 1;
  m_dwFlags |= QORGUI_REDRAW;
  return true;
}

bool CQorGuiToggleButton::OnLButtonUp(DWORD, int, int) {
  if (!m_bPressed) return true;
  m_bPressed = 0;
  m_dwFlags |= QORGUI_REDRAW;
  int nCommand = 0;
  if (m_nStateAtPress == 0) {
    m_nState = 1;
    nCommand = m_nCommandOn;
  } else if (!(m_dwFlags & QORGUI_TOGGLE_LATCH)) {
    m_nState = 0;
    nCommand = m_nCommandOff;
  } else {
    m_nState = 1;
  }
  // A command of zero or less changes the state silently, with neither click sound nor message.
  if (nCommand > 0) {
    PlaySound(QORGUI_SOUND_CLICK);
    PostToOwner(WM_COMMAND, (WPARAM)nCommand, 0);
  }
  return true;
}

// Capture lost in mid-press puts back the state from before it. After a normal release m_bPressed
// is already clear, so the new state survives.
void CQorGuiToggleButton::OnCapture(bool bCaptured) {
  if (!bCaptured && m_bPressed) {
    m_nState = m_nStateAtPress;
    m_bPressed = 0;
  }
  m_dwFlags |= QORGUI_REDRAW;
}

bool CQorGuiToggleButton::SetState(int nState) {
  if (nState != 0 && nState != 1) return false;
  m_nState = nState;
  m_dwFlags |= QORGUI_REDRAW;
  return true;
}

int CQorGuiToggleButton::GetLookFrame() {
  if (m_dwFlags & QORGUI_DISABLED) return 3;
  if (m_nState == 1) {
    if (m_nBlinkTime) StopBlink();
    return 2;
  }
  if (m_dwFlags & QORGUI_HOVERED) return 4;
  if ((m_dwFlags & QORGUI_BLINK_ON) && m_nBlinkTime) return 4;
  return 1;
}

// When tEnd is not after tStart, one of the two early returns is taken, so span is never zero.
// Going from 255 to 0 over times 1000 to 1650, t = 1325 gives 255 - 255 * 325 / 650 = 128, as the
// division drops the fraction.
int InterpolateByTime(DWORD tStart, DWORD tEnd, int vStart, int vEnd, DWORD t) {
  if (t <= tStart) return vStart;
  if (t >= tEnd) return vEnd;
  long long dt = (long long)t - tStart, span = (long long)tEnd - tStart;
  if (vStart < vEnd) return (int)(vStart + dt * ((long long)vEnd - vStart) / span);
  return (int)(vStart - ((long long)vStart - vEnd) * dt / span);
}
