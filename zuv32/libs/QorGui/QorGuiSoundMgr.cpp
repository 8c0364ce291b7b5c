/*
 * Forwards a sound name to the sound manager, returning false without one.
 */
#include "zuv32/libs/QorGui/QorGuiSoundMgr.h"

#include "zuv32/libs/SoundMgr/SoundMgr.h"

bool CQorGuiSoundMgrPlayer::PlayByName(const char* sName) { return m_pMgr && sName && m_pMgr->PlayByName(sName); }
