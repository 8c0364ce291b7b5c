// The game-manager base: receives the window's calls and paces the frames.
#pragma once

#include "platform/core/winapi.h"

class CApp;
class CAppWnd;

class CGameMgrBase {
 public:
  CGameMgrBase() = default;
  virtual ~CGameMgrBase() = default;
  virtual bool Init(CAppWnd* pWnd, const char* sCommandLine);
  virtual void Term();
  virtual void Reset();
  virtual bool HasWindow();
  // The pacing step, run first in every game frame.
  virtual bool Frame();
  virtual bool BackgroundFrame();
  virtual bool OnCommand(int nNotifyCode, int nId, LPARAM lParam);
  virtual bool OnPaint();
  virtual bool OnMouseMove(WPARAM nKeys, int x, int y);
  virtual bool OnLButtonDown(WPARAM nKeys, int x, int y);
  virtual bool OnRButtonDown(WPARAM nKeys, int x, int y);
  virtual bool OnLButtonUp(WPARAM nKeys, int x, int y);
  virtual bool OnRButtonUp(WPARAM nKeys, int x, int y);
  virtual bool Reserved14(WPARAM nKeys, int x, int y);
  virtual bool OnSysCommand(WPARAM wParam);
  virtual bool OnSysKeyDown(WPARAM nVirtualKey, LPARAM lParam);
  virtual bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam);
  virtual bool OnKeyUp(WPARAM nVirtualKey, LPARAM lParam);
  virtual bool OnChar(WPARAM wParam, LPARAM lParam);
  virtual bool OnImeChar(WPARAM wParam, LPARAM lParam);
  virtual bool OnUniChar(WPARAM wParam, LPARAM lParam);
  virtual bool OnImeComposition(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual bool OnImeStartComposition(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual bool OnImeEndComposition(HWND hwnd, WPARAM wParam, LPARAM lParam);

  // n > 0: the period becomes 1000 / n milliseconds (60 gives 16); 0: no cap.
  void SetTargetFps(int n);
  void ResetFpsCounter(bool bClearRate);
  void ResetFrameTiming();
  // Polls the clock (1 ms resolution) until it reaches its start + nMs;
  // wrap-safe. On the headless virtual clock: advances it by exactly nMs.
  void SpinWait(DWORD nMs);

  CAppWnd* GetWnd() const { return m_pWnd; }
  CApp* GetApp() const { return m_pApp; }
  int GetFps() const { return m_nFps; }
  int GetTargetFps() const { return m_nTargetFps; }
  DWORD GetFramePeriod() const { return m_dwFramePeriod; }
  DWORD GetElapsed() const { return m_dwElapsed; }
  int GetFrameCount() const { return m_nFrameCount; }
  void SetSleep(bool bSleep) { m_bSleep = bSleep; }
  bool GetSleep() const { return m_bSleep; }

 protected:
  CAppWnd* m_pWnd = nullptr;
  CApp* m_pApp = nullptr;
  bool m_bSleep = false;
  int m_nFps = 0;
  int m_nTargetFps = 0;
  int m_nFrameCount = 0;
  DWORD m_dwSecondStart = 0;
  DWORD m_dwFramePeriod = 0;
  DWORD m_dwLastFrameStart = 0;
  DWORD m_dwElapsed = 0;
  DWORD m_dwPacingPoint = 0;
  // A pacing point exists (the clock may read 0 at one).
  bool m_bHasPacingPoint = false;
};
