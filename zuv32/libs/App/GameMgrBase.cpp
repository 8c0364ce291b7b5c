/*
 * Paces the game loop and measures its rate, with do-nothing defaults for the window's events.
 * Init takes the window and starts the clocks; each Frame then records the time since the previous
 * one, waits out the rest of the period if a target rate is set, and counts itself towards the
 * frames per second. Times are unsigned milliseconds from timeGetTime, so differences stay right
 * when the clock wraps to 0.
 */
#include "zuv32/libs/App/GameMgrBase.h"

#include "platform/core/timeapi.h"
#include "zuv32/libs/App/AppWnd.h"

// The window must already have its handle, so this comes after CAppWnd::Create. A target rate set
// earlier is lost, because Init goes back to no cap.
bool CGameMgrBase::Init(CAppWnd* pWnd, const char*) {
  if (!pWnd || !pWnd->GetHwnd()) return false;
  m_pWnd = pWnd;
  m_pApp = pWnd->GetApp();
  SetTargetFps(0);
  ResetFpsCounter(true);
  ResetFrameTiming();
  return true;
}

void CGameMgrBase::Term() { Reset(); }

void CGameMgrBase::Reset() {
  m_pWnd = nullptr;
  m_pApp = nullptr;
  m_bSleep = false;
  m_nFps = m_nTargetFps = m_nFrameCount = 0;
  m_dwSecondStart = m_dwFramePeriod = m_dwLastFrameStart = m_dwElapsed = m_dwPacingPoint = 0;
  m_bHasPacingPoint = false;
}

bool CGameMgrBase::HasWindow() { return m_pWnd != nullptr; }

void CGameMgrBase::SetTargetFps(int n) {
  m_nTargetFps = n;
  if (n > 0) m_dwFramePeriod = static_cast<DWORD>(1000 / n);
}

void CGameMgrBase::ResetFpsCounter(bool bClearRate) {
  m_nFrameCount = 0;
  m_dwSecondStart = timeGetTime();
  if (bClearRate) m_nFps = 0;
}

void CGameMgrBase::ResetFrameTiming() {
  m_dwLastFrameStart = timeGetTime();
  m_dwElapsed = 0;
  m_dwPacingPoint = 0;
  m_bHasPacingPoint = false;
}

void CGameMgrBase::SpinWait(DWORD nMs) {
  // Until the clock exceeds start + nMs; headless, the clock moves there at once.
  if (qwin::IsVirtualClock()) {
    qwin::AdvanceVirtualClock(nMs + 1);
    return;
  }
  timeBeginPeriod(1);
  DWORD start = timeGetTime();
  while (timeGetTime() - start <= nMs) {
  }
  timeEndPeriod(1);
}

bool CGameMgrBase::Frame() {
  // Paired with timeEndPeriod at the end; an early return between them would leave the finer timer
  // resolution switched on.
  timeBeginPeriod(1);
  DWORD now = timeGetTime();
  DWORD elapsed = now - m_dwLastFrameStart;
  // After a stall of 3000 ms GetElapsed reports 100, which bounds the step of code that uses it.
  m_dwElapsed = elapsed > 100 ? 100 : elapsed;
  m_dwLastFrameStart = now;
  if (m_nTargetFps > 0) {
    if (m_bHasPacingPoint) {
      // With a period of 16 and 10 ms since the last pacing point, the rest to wait is 6.
      DWORD since = now - m_dwPacingPoint;
      if (since < m_dwFramePeriod) {
        DWORD rest = m_dwFramePeriod - since;
        if (m_bSleep)
          Sleep(rest);
        else
          SpinWait(rest);
      }
    }
    // Read again after the wait: otherwise the next frame would count this wait as time already
    // used and start early.
    now = timeGetTime();
  }
  ++m_nFrameCount;
  m_dwPacingPoint = now;
  m_bHasPacingPoint = true;
  // The frame that closes a second is counted in it; the next second starts
  // at the clock's reading now.
  if (m_dwLastFrameStart - m_dwSecondStart >= 1000) {
    // The plain count is stored, not scaled by how far the interval ran past 1000 ms.
    m_nFps = m_nFrameCount;
    m_nFrameCount = 0;
    m_dwSecondStart = timeGetTime();
  }
  timeEndPeriod(1);
  return true;
}

bool CGameMgrBase::BackgroundFrame() { return false; }
bool CGameMgrBase::OnCommand(int, int, LPARAM) { return false; }
bool CGameMgrBase::OnPaint() { return false; }
bool CGameMgrBase::OnMouseMove(WPARAM, int, int) { return false; }
bool CGameMgrBase::OnLButtonDown(WPARAM, int, int) { return false; }
bool CGameMgrBase::OnRButtonDown(WPARAM, int, int) { return false; }
bool CGameMgrBase::OnLButtonUp(WPARAM, int, int) { return false; }
bool CGameMgrBase::OnRButtonUp(WPARAM, int, int) { return false; }
bool CGameMgrBase::Reserved14(WPARAM, int, int) { return false; }
bool CGameMgrBase::OnSysCommand(WPARAM) { return false; }
bool CGameMgrBase::OnSysKeyDown(WPARAM, LPARAM) { return false; }
bool CGameMgrBase::OnKeyDown(WPARAM, LPARAM) { return false; }
bool CGameMgrBase::OnKeyUp(WPARAM, LPARAM) { return false; }
bool CGameMgrBase::OnChar(WPARAM, LPARAM) { return false; }
bool CGameMgrBase::OnImeChar(WPARAM, LPARAM) { return false; }
bool CGameMgrBase::OnUniChar(WPARAM, LPARAM) { return false; }
bool CGameMgrBase::OnImeComposition(HWND, WPARAM, LPARAM) { return false; }
bool CGameMgrBase::OnImeStartComposition(HWND, WPARAM, LPARAM) { return false; }
bool CGameMgrBase::OnImeEndComposition(HWND, WPARAM, LPARAM) { return false; }
