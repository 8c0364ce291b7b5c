#include "gameplay/signs/SignMgr.h"

bool CSignMgr::Show(int nKind, int /*nDelayMs*/) { return nKind >= 1 && nKind <= 4; }
bool CSignMgr::OnButton(int /*nId*/) { return false; }
void CSignMgr::PostPending() {}
void CSignMgr::Update() {}
void CSignMgr::Destroy() { m_bBusy = false; }
void CSignMgr::StartConfetti() {}
void CSignMgr::StopConfetti(bool /*bAtOnce*/) {}
bool CSignMgr::ConfettiExists() const { return false; }
bool CSignMgr::OnScreenChange() { return true; }
bool CSignMgr::OnRestore() { return true; }

CSignMgr& GetSignMgr() {
  static CSignMgr s_SignMgr;
  return s_SignMgr;
}
