/*
 * Holds the one pointer through which the shell's dialogs are reached, with a do-nothing object in
 * place of null.
 */
#include "shell/gamemgr/ShellDialogs.h"

#include "shell/gameutil/Ports.h"

namespace {

CShellDialogs g_NoDialogs;
CShellDialogs* g_pDialogs = &g_NoDialogs;
[[maybe_unused]] const bool kShellDialogsPort =
    RegisterPort("CShellDialogs", "shell_dialogs", [] { return g_pDialogs != &g_NoDialogs; });

}  // namespace

CShellDialogs& GetShellDialogs() { return *g_pDialogs; }

void SetShellDialogs(CShellDialogs* pDialogs) { g_pDialogs = pDialogs ? pDialogs : &g_NoDialogs; }
