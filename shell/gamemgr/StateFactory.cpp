/*
 * Keeps a table of one maker function per state type and creates states through it, with
 * StateTypeHasClass guarding each registration and lookup so that the index stays in range.
 */
#include "shell/gamemgr/StateFactory.h"

#include <cstring>

namespace {

GameStateMakerFn* Makers() {
  // The type itself is the index, so types up to 48 need 49 slots and slot 0 stays null.
  static GameStateMakerFn s_apMakers[kMaxStateType + 1] = {};
  return s_apMakers;
}

}  // namespace

bool StateTypeHasClass(int nType) {
  if (nType < 1 || nType > kMaxStateType) return false;
  if (nType == STATE_SELECT || nType == STATE_DOWNLOAD || nType == STATE_JOIN) return false;
  return std::strcmp(GetStateTypeName(nType), "Unknown") != 0;
}

bool RegisterStateMaker(int nType, GameStateMakerFn pfnMaker) {
  if (!StateTypeHasClass(nType)) return false;
  Makers()[nType] = pfnMaker;
  return true;
}

GameStateMakerFn GetStateMaker(int nType) { return StateTypeHasClass(nType) ? Makers()[nType] : nullptr; }

void ResetStateMakers() {
  GameStateMakerFn* p = Makers();
  for (int i = 0; i <= kMaxStateType; ++i) p[i] = nullptr;
}

CStateMakersScope::CStateMakersScope() {
  for (int i = 0; i <= kMaxStateType; ++i) m_Before[i] = Makers()[i];
}

CStateMakersScope::~CStateMakersScope() {
  for (int i = 0; i <= kMaxStateType; ++i) Makers()[i] = m_Before[i];
}

CGameState* CreateState(int nType) {
  GameStateMakerFn fn = GetStateMaker(nType);
  return fn ? fn() : nullptr;
}

// The leading :: picks the free function; without it this method would call itself without end.
CState* CGameStateMgr::CreateState(int nType) { return ::CreateState(nType); }
