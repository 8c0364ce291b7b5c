// The main-window object: AppWndProc turns the window's messages into
// virtual calls, and the base forwards keys, characters and system commands
// to the game manager.
#pragma once

#include "platform/core/winapi.h"

class CApp;
class CGameMgrBase;

LRESULT AppWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Base class for the application's window. It borrows the app and game manager pointers and
// deletes neither.
class CAppWnd {
 public:
  CAppWnd() = default;
  virtual ~CAppWnd();
  virtual bool Create(const CREATESTRUCT* pCreateStruct, CApp* pApp, int nShowCommand);
  virtual void Destroy();
  // Forgets the handle and frees the registration without destroying the window; Destroy does
  // both.
  virtual void Reset();
  // Called before the typed handler of a message; true skips that handler as well as
  // DefWindowProc.
  virtual bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual bool HandleCommand(int nNotifyCode, int nId, LPARAM lParam);
  virtual bool OnCreate(const CREATESTRUCT* pCreateStruct);
  virtual bool OnClose();
  virtual bool OnMove(int x, int y);
  virtual bool OnSize(int nType, int nWidth, int nHeight);
  virtual bool OnPaint();
  virtual bool OnChar(WPARAM wParam, LPARAM lParam);
  virtual bool OnImeChar(WPARAM wParam, LPARAM lParam);
  virtual bool OnImeComposition(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual bool OnImeStartComposition(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual bool OnImeEndComposition(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual bool OnUniChar(WPARAM wParam, LPARAM lParam);
  virtual bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam);
  virtual bool OnKeyUp(WPARAM nVirtualKey, LPARAM lParam);
  virtual bool OnSysKeyDown(WPARAM nVirtualKey, LPARAM lParam);
  virtual bool OnSysCommand(WPARAM wParam);
  virtual bool OnActivateApp(WPARAM wParam, LPARAM lParam);
  // Returns false, so DefWindowProc still sees WM_DESTROY after the quit message has been posted.
  virtual bool OnDestroy();
  virtual bool OnLButtonDown(WPARAM nKeys, int x, int y);
  virtual bool OnRButtonDown(WPARAM nKeys, int x, int y);
  virtual bool OnLButtonUp(WPARAM nKeys, int x, int y);
  virtual bool OnRButtonUp(WPARAM nKeys, int x, int y);
  virtual bool OnMouseMove(WPARAM nKeys, int x, int y);
  virtual bool OnLButtonDblClk(WPARAM nKeys, int x, int y);
  virtual bool OnRButtonDblClk(WPARAM nKeys, int x, int y);
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);

  // Removes up to nMaxCount queued messages of that kind for the window.
  void FlushMessages(UINT msg, int nMaxCount);

  HWND GetHwnd() const { return m_hWnd; }
  // Used by AppWndProc while CreateWindowEx is still running; it only stores the handle and does
  // nothing to an earlier one.
  void SetHwnd(HWND hwnd) { m_hWnd = hwnd; }
  CApp* GetApp() const { return m_pApp; }
  CGameMgrBase* GetGameMgr() const { return m_pGameMgr; }
  bool IsDestroyed() const { return m_bDestroyed; }

  // The one registered window object (AppWndProc's target), or null.
  static CAppWnd* GetRegistered();

 protected:
  // Can name a window that is already gone after OnClose, which is why Destroy asks IsWindow
  // first.
  HWND m_hWnd = nullptr;
  CApp* m_pApp = nullptr;
  // Taken from the app by Create and cleared by OnDestroy; null makes the forwarding handlers
  // return false.
  CGameMgrBase* m_pGameMgr = nullptr;
  // Set before OnClose or Destroy calls DestroyWindow, so a WM_CLOSE arriving meanwhile does not
  // destroy the window again.
  bool m_bDestroyed = false;
};
