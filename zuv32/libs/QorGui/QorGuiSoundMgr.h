// Image and sprite buttons' named sounds through the engine's sound manager.
#pragma once

#include "zuv32/libs/QorGui/QorGuiImage.h"

class CSoundMgr;

class CQorGuiSoundMgrPlayer : public CQorGuiSoundPlayer {
 public:
  explicit CQorGuiSoundMgrPlayer(CSoundMgr* pMgr = nullptr) : m_pMgr(pMgr) {}
  void SetMgr(CSoundMgr* pMgr) { m_pMgr = pMgr; }
  bool PlayByName(const char* sName) override;

 private:
  CSoundMgr* m_pMgr;
};
