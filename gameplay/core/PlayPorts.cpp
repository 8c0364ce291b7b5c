/*
 * Keeps the current play view and clock behind replaceable pointers that are never null, so the
 * getters can return references.
 */
#include "gameplay/core/PlayPorts.h"

#include "platform/core/winapi.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/logics/GenericLogics.h"

int CPlayClock::GetPlaySubState() const { return GetLogicValues().nPlaySubState; }

// The high bit of GetAsyncKeyState means the key is down now.
bool CPlayClock::IsDebugSpeedUp() const { return GetDebugSwitch() && (GetAsyncKeyState(VK_SPACE) & 0x8000) != 0; }

int CPlayClock::GetLevelTime() const { return static_cast<int>(GetGameTime()); }

namespace {
CPlayView g_defaultView;
CPlayView* g_pView = &g_defaultView;
CPlayClock g_defaultClock;
CPlayClock* g_pClock = &g_defaultClock;
}  // namespace

CPlayView& GetPlayView() { return *g_pView; }
CPlayClock& GetPlayClock() { return *g_pClock; }
// The view is not owned here; pass null before destroying an installed one.
void SetPlayView(CPlayView* pView) { g_pView = pView ? pView : &g_defaultView; }
void SetPlayClock(CPlayClock* pClock) { g_pClock = pClock ? pClock : &g_defaultClock; }
