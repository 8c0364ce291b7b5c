/*
 * Keeps an ordered array of controls and routes updates, drawing and mouse messages to them. Mouse
 * positions are shifted by the manager's origin, matched to a control by HitTest, then passed on
 * relative to that control's corner. Three pointers into the array record the captured, the
 * hovered and the under-cursor control, and removal clears them before a control can be deleted.
 * Button-down sets the capture, button-up acts on it, and Update drops one that was left behind.
 * Init comes first, since Add hands its window and sound bank to each control.
 */
#include "platform/core/winapi.h"
#include "zuv32/libs/QorGui/QorGui.h"

void CQorGuiMgr::Init(HWND hwndOwner, CQorGuiSoundBank* pSoundBank) {
  RemoveAll();
  m_hwndOwner = hwndOwner;
  m_pSoundBank = pSoundBank;
  // GetAsyncKeyState reports physical buttons, so with swapped buttons Update has to poll the
  // right one.
  m_bRightPrimary = GetSystemMetrics(SM_SWAPBUTTON) != 0;
}

bool CQorGuiMgr::Add(CQorGuiControl* pControl, bool bOwned) {
  // The owned flag is set only after these checks, so a refused control still belongs to the
  // caller. Duplicates are detected by pointer. Two controls may share an id, and Find then
  // returns the one added first.
  if (!pControl || pControl->GetId() == -1 || m_nCount >= kMaxControls) return false;
  for (int i = 0; i < m_nCount; ++i)
    if (m_controls[i] == pControl) return false;
  if (bOwned) pControl->AddFlags(QORGUI_OWNED);
  if (!pControl->GetOwner()) pControl->SetOwner(m_hwndOwner);
  pControl->SetSoundBank(m_pSoundBank);
  m_controls[m_nCount++] = pControl;
  return true;
}

// nIndex must be valid, as it is not checked here. The deletion comes last because the flags are
// read from the control itself.
void CQorGuiMgr::Unlink(int nIndex) {
  CQorGuiControl* p = m_controls[nIndex];
  if (p == m_pCaptured) {
    m_pCaptured = nullptr;
    m_nButtonUpUpdates = 0;
  }
  if (p == m_pHovered) m_pHovered = nullptr;
  if (p == m_pUnderCursor) m_pUnderCursor = nullptr;
  for (int i = nIndex + 1; i < m_nCount; ++i) m_controls[i - 1] = m_controls[i];
  m_controls[--m_nCount] = nullptr;
  // m_nIter is the index GetNext returns next. After it returned index 2, m_nIter is 3. Removing
  // index 2 moves the next control down into that place, so stepping back to 2 keeps it from being
  // skipped.
  if (m_nIter > nIndex) --m_nIter;
  if (p->HasFlags(QORGUI_OWNED)) delete p;
}

bool CQorGuiMgr::Remove(CQorGuiControl* pControl) {
  for (int i = 0; i < m_nCount; ++i)
    if (m_controls[i] == pControl) {
      Unlink(i);
      return true;
    }
  return false;
}

bool CQorGuiMgr::RemoveById(int nId) {
  for (int i = 0; i < m_nCount; ++i)
    if (m_controls[i]->GetId() == nId) {
      Unlink(i);
      return true;
    }
  return false;
}

void CQorGuiMgr::RemoveAll() {
  for (int i = 0; i < m_nCount; ++i) {
    if (m_controls[i]->HasFlags(QORGUI_OWNED)) delete m_controls[i];
    m_controls[i] = nullptr;
  }
  m_nCount = 0;
  m_pCaptured = m_pHovered = m_pUnderCursor = nullptr;
  m_nIter = 0;
  m_nButtonUpUpdates = 0;
}

CQorGuiControl* CQorGuiMgr::Find(int nId) const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_controls[i]->GetId() == nId) return m_controls[i];
  return nullptr;
}

CQorGuiControl* CQorGuiMgr::GetFirst() {
  m_nIter = 0;
  return GetNext();
}

CQorGuiControl* CQorGuiMgr::GetNext() {
  if (m_nIter < 0 || m_nIter >= m_nCount) return nullptr;
  return m_controls[m_nIter++];
}

// Where controls overlap, the one added first gets the mouse.
CQorGuiControl* CQorGuiMgr::HitTest(int x, int y) const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_controls[i]->Contains(x, y)) return m_controls[i];
  return nullptr;
}

int CQorGuiMgr::Update() {
  int nTrue = 0;
  for (int i = 0; i < m_nCount; ++i)
    if (m_controls[i]->Update()) ++nTrue;
  // Removal waits until each control has had its Update, so the first loop does not walk an array
  // that this sweep is shifting. At most 31 controls go per call, and the rest keep their flag for
  // the next one. After Unlink the index stays put, because the following control has moved into
  // it.
  for (int removed = 0, i = 0; i < m_nCount && removed < 31;) {
    if (m_controls[i]->HasFlags(QORGUI_REMOVE)) {
      Unlink(i);
      ++removed;
    } else {
      ++i;
    }
  }
  // A capture whose button went up outside the window is dropped at the fourth Update.
  const bool bDown = (GetAsyncKeyState(m_bRightPrimary ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0;
  if (!m_pCaptured || bDown) {
    m_nButtonUpUpdates = 0;
  } else if (++m_nButtonUpUpdates > 3) {
    SetCapture(nullptr);
    m_nButtonUpUpdates = 0;
  }
  return nTrue;
}

int CQorGuiMgr::Draw(bool bAll) {
  int nTrue = 0;
  for (int i = 0; i < m_nCount; ++i) {
    CQorGuiControl* p = m_controls[i];
    if (bAll) p->AddFlags(QORGUI_REDRAW);
    if (!p->HasFlags(QORGUI_REDRAW)) continue;
    if (p->Draw()) ++nTrue;
    // The flag is cleared whatever Draw returned, so a failed draw is not repeated until something
    // sets the flag again.
    p->ClearFlags(QORGUI_REDRAW);
  }
  return nTrue;
}

void CQorGuiMgr::SetCapture(CQorGuiControl* pControl) {
  if (pControl == m_pCaptured) return;
  // A disabled control is refused before anything changes, so the previous capture stays.
  if (pControl && pControl->HasFlags(QORGUI_DISABLED)) return;
  CQorGuiControl* pOld = m_pCaptured;
  // The new capture is recorded before the callbacks run, so a callback that looks at the manager
  // sees the new state. During OnCapture(false) the old control still has its captured flag, and
  // during OnCapture(true) the new one does not have it yet.
  m_pCaptured = pControl;
  m_nButtonUpUpdates = 0;
  if (pOld) {
    pOld->OnCapture(false);
    pOld->ClearFlags(QORGUI_CAPTURED);
  }
  if (pControl) {
    pControl->OnCapture(true);
    pControl->AddFlags(QORGUI_CAPTURED);
  }
}

bool CQorGuiMgr::OnMouseMove(DWORD dwFlags, int x, int y) {
  x -= m_nOriginX;
  y -= m_nOriginY;
  // Moves go to the control under the cursor and not to the captured one, so a slider drag
  // advances only while the cursor is over the slider.
  CQorGuiControl* pHit = HitTest(x, y);
  if (pHit && pHit->HasFlags(QORGUI_IGNORE_MOUSE)) return true;
  m_pUnderCursor = pHit;
  if (m_pHovered && m_pHovered->HasFlags(QORGUI_HOVERABLE) && m_pHovered != pHit) {
    m_pHovered->ClearFlags(QORGUI_HOVERED);
    m_pHovered->AddFlags(QORGUI_REDRAW);
    m_pHovered = nullptr;
  }
  if (!pHit) return false;
  if (!pHit->HasFlags(QORGUI_DISABLED)) {
    // Both the control's flag and the manager's pointer must agree, so the hover sound plays on
    // entry and not on each further move.
    const bool bWasHovered = pHit->HasFlags(QORGUI_HOVERED) && m_pHovered == pHit;
    if (pHit->OnMouseMove(dwFlags, x - pHit->GetRect().left, y - pHit->GetRect().top) &&
        pHit->HasFlags(QORGUI_HOVERED)) {
      m_pHovered = pHit;
      if (!bWasHovered) pHit->PlaySound(QORGUI_SOUND_HOVER);
    }
  }
  return true;
}

bool CQorGuiMgr::OnButtonDown(DWORD dwFlags, int x, int y, bool bRight) {
  x -= m_nOriginX;
  y -= m_nOriginY;
  // Any earlier capture ends first, even when the press hits no control.
  SetCapture(nullptr);
  CQorGuiControl* pHit = HitTest(x, y);
  if (!pHit) return false;
  if (pHit->HasFlags(QORGUI_DISABLED | QORGUI_IGNORE_MOUSE)) return true;
  SetCapture(pHit);
  // With origin 10 and a control whose left edge is 100, a press at x = 130 becomes 120 and then
  // 20 within the control.
  const int rx = x - pHit->GetRect().left, ry = y - pHit->GetRect().top;
  return bRight ? pHit->OnRButtonDown(dwFlags, rx, ry) : pHit->OnLButtonDown(dwFlags, rx, ry);
}

bool CQorGuiMgr::OnLButtonDown(DWORD dwFlags, int x, int y) { return OnButtonDown(dwFlags, x, y, false); }
bool CQorGuiMgr::OnRButtonDown(DWORD dwFlags, int x, int y) { return OnButtonDown(dwFlags, x, y, true); }

bool CQorGuiMgr::OnLButtonUp(DWORD dwFlags, int x, int y) {
  if (!m_pCaptured) return false;
  x -= m_nOriginX;
  y -= m_nOriginY;
  CQorGuiControl* pHit = HitTest(x, y);
  // Releasing away from the pressed control cancels the press: the capture goes and the control's
  // button-up handler is not called.
  if (pHit != m_pCaptured) {
    SetCapture(nullptr);
    return false;
  }
  if (pHit->HasFlags(QORGUI_DISABLED | QORGUI_IGNORE_MOUSE)) return true;
  // The local copy keeps the pressed control at hand if its handler changes the capture.
  CQorGuiControl* pCaptured = m_pCaptured;
  bool bResult = pCaptured->OnLButtonUp(dwFlags, x - pCaptured->GetRect().left, y - pCaptured->GetRect().top);
  if (m_pHovered == pCaptured && !pCaptured->HasFlags(QORGUI_STICKY_HOVER)) {
    pCaptured->ClearFlags(QORGUI_HOVERED);
    pCaptured->AddFlags(QORGUI_REDRAW);
    m_pHovered = nullptr;
  }
  return bResult;
}

// Ids are kept in place of pointers, so controls can be removed and created again before
// RestoreState looks them up.
void CQorGuiMgr::SaveState() {
  m_nSavedCaptured = m_pCaptured ? m_pCaptured->GetId() : -1;
  m_nSavedHovered = m_pHovered ? m_pHovered->GetId() : -1;
  m_nSavedUnderCursor = m_pUnderCursor ? m_pUnderCursor->GetId() : -1;
}

void CQorGuiMgr::RestoreState() {
  // If no control has the id any more, Find gives null and the current capture is dropped.
  if (m_nSavedCaptured > 0) SetCapture(Find(m_nSavedCaptured));
  if (m_nSavedHovered > 0) {
    m_pHovered = Find(m_nSavedHovered);
    if (m_pHovered) m_pHovered->AddFlags(QORGUI_HOVERED | QORGUI_REDRAW);
  }
  if (m_nSavedUnderCursor > 0) m_pUnderCursor = Find(m_nSavedUnderCursor);
  // Clearing the saved ids makes a second RestoreState do nothing.
  m_nSavedCaptured = m_nSavedHovered = m_nSavedUnderCursor = -1;
}
