/*
 * Runs the life of screens: the factory makes a state, Init sets it up, and it is entered, perhaps
 * suspended, left and deleted. SetState replaces the current state, PushState lays one state over
 * it, and PopState closes the upper one and returns to the covered one. Type -1 stands for no
 * state. The manager owns the states it holds and ignores what OnEnter, OnLeave, OnSuspend and
 * OnResume return.
 */
#include "zuv32/libs/App/State.h"

bool CState::Init(int nType, int a, int b, int c) {
  m_nType = nType;
  m_nParamA = a;
  m_nParamB = b;
  m_nParamC = c;
  return true;
}
void CState::Term() { Reset(); }
void CState::Reset() {
  m_nType = -1;
  m_nParamA = m_nParamB = m_nParamC = 0;
}
bool CState::OnEnter(int) { return true; }
bool CState::OnLeave(int) { return true; }
bool CState::Frame() { return true; }
bool CState::Reserved7() { return false; }
bool CState::Reserved8() { return false; }
bool CState::OnSuspend(int) { return true; }
bool CState::OnResume(int) { return true; }
bool CState::OnCommand(int, int, LPARAM) { return false; }
bool CState::OnPaint() { return false; }
bool CState::OnChar(WPARAM, LPARAM) { return false; }
bool CState::Reserved14() { return false; }
bool CState::OnImeChar(WPARAM, LPARAM) { return false; }
bool CState::OnUniChar(WPARAM, LPARAM) { return false; }
bool CState::OnImeComposition(HWND, WPARAM, LPARAM) { return false; }
bool CState::OnImeStartComposition(HWND, WPARAM, LPARAM) { return false; }
bool CState::OnImeEndComposition(HWND, WPARAM, LPARAM) { return false; }
bool CState::OnKeyDown(WPARAM, LPARAM) { return false; }
bool CState::Reserved21() { return false; }
bool CState::Reserved22(WPARAM, LPARAM) { return false; }
bool CState::Reserved23() { return false; }
bool CState::OnMouseMove(WPARAM, int, int) { return false; }
bool CState::OnLButtonDown(WPARAM, int, int) { return false; }
bool CState::OnRButtonDown(WPARAM, int, int) { return false; }
bool CState::OnLButtonUp(WPARAM, int, int) { return false; }
bool CState::OnRButtonUp(WPARAM, int, int) { return false; }
bool CState::Reserved29(WPARAM, int, int) { return false; }

CStateMgr::~CStateMgr() { CStateMgr::Term(); }

// Reset drops held pointers without deleting the states, so Term must come first when any are
// live.
bool CStateMgr::Init(StateFactoryFn pFactory) {
  Reset();
  m_pFactory = pFactory;
  return true;
}

// The states are deleted without OnLeave; their own Term is where they learn of the end.
void CStateMgr::Term() {
  DeleteState(m_pCurrent);
  DeleteState(m_pCovered);
  Reset();
}

void CStateMgr::Reset() {
  m_nPreviousType = -1;
  m_pFactory = nullptr;
  m_pCurrent = nullptr;
  m_pCovered = nullptr;
}

// The factory gets zeros; the real parameters reach the state through its Init.
CState* CStateMgr::CreateState(int nType) { return m_pFactory ? m_pFactory(nType, 0, 0, 0) : nullptr; }

void CStateMgr::DeleteState(CState* pState) {
  if (!pState) return;
  // Cleared before the state's Term runs, so the manager no longer hands out a state that is
  // shutting down.
  if (m_pCurrent == pState) m_pCurrent = nullptr;
  if (m_pCovered == pState) m_pCovered = nullptr;
  pState->Term();
  delete pState;
}

bool CStateMgr::SetState(int nType, int a, int b, int c) {
  if (nType == -1) return false;
  // Created before the old state leaves, so a type the factory refuses changes nothing.
  CState* pNew = CreateState(nType);
  if (!pNew) return false;
  int leaving = -1;
  if (m_pCurrent) {
    leaving = m_pCurrent->GetType();
    m_pCurrent->OnLeave(nType);
    DeleteState(m_pCurrent);
  }
  // Going from type 3 to type 5 gives OnLeave(5) on the old state, a previous type of 3, and
  // OnEnter(3) on the new one.
  m_nPreviousType = leaving;
  if (!pNew->Init(nType, a, b, c)) {
    // The failed state is never entered; nothing is current.
    DeleteState(pNew);
    return false;
  }
  m_pCurrent = pNew;
  pNew->OnEnter(leaving);
  return true;
}

bool CStateMgr::PushState(int nType, int a, int b, int c) {
  if (nType == -1 || m_pCovered) return false;
  CState* pNew = CreateState(nType);
  if (!pNew) return false;
  if (m_pCurrent) {
    // m_pCurrent keeps pointing at the old state until Init succeeds, so a failed push only has to
    // clear m_pCovered and resume.
    m_pCovered = m_pCurrent;
    m_pCovered->OnSuspend(nType);
  }
  if (!pNew->Init(nType, a, b, c)) {
    // The covered state becomes the only state again.
    DeleteState(pNew);
    m_pCovered = nullptr;
    if (m_pCurrent) m_pCurrent->OnResume(nType);
    return false;
  }
  m_pCurrent = pNew;
  pNew->OnEnter(-1);
  return true;
}

bool CStateMgr::PopState() {
  CState* covered = m_pCovered;
  if (!covered) return false;
  int closing = -1;
  if (m_pCurrent) {
    closing = m_pCurrent->GetType();
    m_pCurrent->OnLeave(covered->GetType());
    DeleteState(m_pCurrent);
  }
  m_pCurrent = covered;
  m_pCovered = nullptr;
  m_pCurrent->OnResume(closing);
  // The uncovered state is entered again, so OnEnter can run more than once in the life of one
  // state.
  m_pCurrent->OnEnter(closing);
  return true;
}
