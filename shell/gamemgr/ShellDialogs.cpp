#include "shell/gamemgr/ShellDialogs.h"

namespace {

CShellDialogs g_NoDialogs;
CShellDialogs* g_pDialogs = &g_NoDialogs;

}  // namespace

CShellDialogs& GetShellDialogs() { return *g_pDialogs; }

void SetShellDialogs(CShellDialogs* pDialogs) { g_pDialogs = pDialogs ? pDialogs : &g_NoDialogs; }
