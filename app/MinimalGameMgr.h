// A stand-in game manager that keeps the loop running at 60 frames a second
// and shows a plain picture until the real game manager replaces it.
#pragma once

#include <cstdint>
#include <vector>

#include "zuv32/libs/App/App.h"
#include "zuv32/libs/App/GameMgrBase.h"

class CMinimalGameMgr : public CGameMgrBase {
 public:
  bool Init(CAppWnd* pWnd, const char* sCommandLine) override;
  bool Frame() override;
  bool OnPaint() override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  // Alt+Enter (40009) switches full screen; Ctrl+X (40002) ends the run.
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;

 private:
  void Present();
  std::vector<uint32_t> m_anPixels;
  int m_nLoggedFps = -1;
  DWORD m_dwFrames = 0;
};

class CMinimalApp : public CApp {
 public:
  ~CMinimalApp() override { Term(); }
  CGameMgrBase* CreateGameMgr() override { return new CMinimalGameMgr(); }
};
