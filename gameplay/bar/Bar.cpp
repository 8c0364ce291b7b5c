#include "gameplay/bar/Bar.h"

void CBar::Reset() { *this = CBar(); }
bool CBar::Init(int nMode) { return SetMode(nMode); }
void CBar::Term() { Reset(); }
bool CBar::Update() { return true; }
void CBar::Redraw() {}
bool CBar::OpenMenu(int /*nType*/, bool /*bAsync*/) { return true; }
void CBar::CloseMenu() {}
bool CBar::HandleCommand(int /*nId*/) { return false; }
bool CBar::SetMode(int nMode) {
  if (nMode < 1 || nMode > 2) return false;
  m_nMode = nMode;
  return true;
}
void CBar::CycleMode() { SetMode(m_nMode > 1 ? 1 : 2); }
CBarTab* CBar::GetTab(int n) { return n >= 1 && n <= 5 ? &m_aTabs[n] : nullptr; }
CBarTab* CBar::GetCurrentTab() { return nullptr; }
int CBar::GetCurrentTabIndex() { return 0; }
void CBar::LockTabs() { m_bTabsLocked = true; }
void CBar::UnlockTabs() { m_bTabsLocked = false; }
void CBar::LockBar() { LockTabs(); }
void CBar::UnlockBar() { UnlockTabs(); }
bool CBar::OnScreenChange() { return true; }
bool CBar::OnRestore() { return true; }
BYTE* CBar::Save(BYTE* p, BYTE* /*pEnd*/) const { return p; }
const BYTE* CBar::Load(const BYTE* p, const BYTE* /*pEnd*/) { return p; }

CBar& GetBar() {
  static CBar s_Bar;
  return s_Bar;
}
