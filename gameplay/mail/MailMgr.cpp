#include "gameplay/mail/MailMgr.h"

bool CMailMgr::Load(int /*nMode*/) { return true; }
void CMailMgr::Clear() {}
CMail* CMailMgr::PickForLevel(int /*nLevel*/) { return nullptr; }
CMail* CMailMgr::FindTriggered(int /*nLevel*/) { return nullptr; }
BYTE* CMailMgr::Save(BYTE* p, BYTE* /*pEnd*/) const { return p; }
const BYTE* CMailMgr::Load(const BYTE* p, const BYTE* /*pEnd*/) { return p; }

CMailMgr& GetMailMgr() {
  static CMailMgr s_MailMgr;
  return s_MailMgr;
}
