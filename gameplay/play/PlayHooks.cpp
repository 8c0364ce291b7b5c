/*
 * Supplies the stock answers by reading the shared game, level, map and user objects at each call,
 * so no result is cached here. GetPlayHooks hands out the object SetPlayHooks installed last, or
 * the built-in default. An installed object is only pointed to, not owned, so whoever installs one
 * must pass null before destroying it.
 */
#include "gameplay/core/PlayHooks.h"

#include <algorithm>

#include "gameplay/core/Amounts.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/MapHost.h"
#include "gameplay/people/Person.h"
#include "platform/core/winapi.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/logics/GenericLogics.h"
#include "shell/users/UserList.h"

int CPlayHooks::GetPlaySubState() const { return GetLogicValues().nPlaySubState; }

bool CPlayHooks::IsDebugSpeedUp() const { return GetDebugSwitch() && (GetAsyncKeyState(VK_SPACE) & 0x8000) != 0; }

bool CPlayHooks::IsEnglish() const { return GetGameMgr().IsEnglish(); }

int CPlayHooks::GetLevel() const { return GetLevelMgr().GetLevel(); }

int CPlayHooks::GetGameMode() const { return GetLevelMgr().GetMode(); }

bool CPlayHooks::WorkerSay(const char* sLine) { return sLine && GetWorker().Say(sLine, 0, false); }
int CPlayHooks::GetLevelTimeLeftMs() const {
  // The product is widened to 64 bits before the subtraction. A 90-second level with 30000 ms
  // played gives 60000; once the time is past the limit the result is 0.
  const long long nLeft =
      static_cast<long long>(GetLevelMgr().GetInfo().LevelTimeSecs) * 1000 - GetMapHost().GetLevelTime();
  return nLeft > 0 ? static_cast<int>(std::min<long long>(nLeft, 0x7fffffff)) : 0;
}

void CPlayHooks::PlaySound(const char* sName) { PlayNamedSound(sName); }

long long CPlayHooks::AddCareerEarnings(long long nAmount) {
  int64_t& n = GetUserList().GetCurrentUser().m_nCareerEarnings;
  return AddCapped64(n, nAmount, kCareerEarningsCap);
}

namespace {
CPlayHooks g_defaultHooks;
CPlayHooks* g_pHooks = &g_defaultHooks;
}  // namespace

CPlayHooks& GetPlayHooks() { return *g_pHooks; }

void SetPlayHooks(CPlayHooks* pHooks) { g_pHooks = pHooks ? pHooks : &g_defaultHooks; }
