// The root of every screen: a state identified by an integer type, and the
// manager that keeps the current state and at most one covered state.
#pragma once

#include "platform/core/winapi.h"

// Base of a screen. Its input hooks return false, meaning not handled, until a derived state
// overrides them.
class CState {
 public:
  CState() = default;
  virtual ~CState() = default;
  // False makes the manager delete the state without entering it. An override must set the fields
  // through this version, or GetType stays -1.
  virtual bool Init(int nType, int a, int b, int c);
  virtual void Term();
  virtual void Reset();
  // nOtherType is the type left by SetState or closed by PopState; it is -1 after PushState or
  // when nothing was current.
  virtual bool OnEnter(int nOtherType);
  virtual bool OnLeave(int nNextType);
  virtual bool Frame();
  virtual bool Reserved7();
  virtual bool Reserved8();
  virtual bool OnSuspend(int nCoveringType);
  // nClosedType is the type just popped, or the type whose Init failed in PushState.
  virtual bool OnResume(int nClosedType);
  virtual bool OnCommand(int nNotifyCode, int nId, LPARAM lParam);
  // True when the state painted the window itself.
  virtual bool OnPaint();
  virtual bool OnChar(WPARAM wParam, LPARAM lParam);
  virtual bool Reserved14();
  virtual bool OnImeChar(WPARAM wParam, LPARAM lParam);
  virtual bool OnUniChar(WPARAM wParam, LPARAM lParam);
  virtual bool OnImeComposition(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual bool OnImeStartComposition(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual bool OnImeEndComposition(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam);
  virtual bool Reserved21();
  virtual bool Reserved22(WPARAM wParam, LPARAM lParam);
  virtual bool Reserved23();
  virtual bool OnMouseMove(WPARAM nKeys, int x, int y);
  virtual bool OnLButtonDown(WPARAM nKeys, int x, int y);
  virtual bool OnRButtonDown(WPARAM nKeys, int x, int y);
  virtual bool OnLButtonUp(WPARAM nKeys, int x, int y);
  virtual bool OnRButtonUp(WPARAM nKeys, int x, int y);
  virtual bool Reserved29(WPARAM nKeys, int x, int y);

  int GetType() const { return m_nType; }
  int GetParamA() const { return m_nParamA; }
  int GetParamB() const { return m_nParamB; }
  int GetParamC() const { return m_nParamC; }

 protected:
  int m_nType = -1;
  int m_nParamA = 0;
  int m_nParamB = 0;
  int m_nParamC = 0;
};

// Returns a state allocated with new, since DeleteState uses delete, or null to refuse the type.
typedef CState* (*StateFactoryFn)(int nType, int a, int b, int c);

class CStateMgr {
 public:
  CStateMgr() = default;
  // A copy would lead two managers to delete the same states.
  CStateMgr(const CStateMgr&) = delete;
  CStateMgr& operator=(const CStateMgr&) = delete;
  // Runs CStateMgr::Term; a derived manager calls Term in its own destructor.
  virtual ~CStateMgr();
  virtual bool Init(StateFactoryFn pFactory);
  virtual void Term();
  virtual void Reset();
  virtual bool SetState(int nType, int a, int b, int c);
  // Fails while a state is already covered. With nothing current, the new state simply becomes
  // current and PopState has nothing to return to.
  virtual bool PushState(int nType, int a, int b, int c);
  // False, with no change, when no state is covered; the last state cannot be closed this way.
  virtual bool PopState();
  virtual CState* CreateState(int nType);
  virtual void DeleteState(CState* pState);

  CState* GetCurrentState() const { return m_pCurrent; }
  CState* GetCoveredState() const { return m_pCovered; }
  int GetPreviousType() const { return m_nPreviousType; }
  int GetCurrentType() const { return m_pCurrent ? m_pCurrent->GetType() : -1; }

 protected:
  StateFactoryFn m_pFactory = nullptr;
  CState* m_pCurrent = nullptr;
  CState* m_pCovered = nullptr;
  // Written by SetState and Reset only; pushing and popping leave it as it was.
  int m_nPreviousType = -1;
};
