// Stand-ins for the LOGO, TITLE and LOADING screens, for tests that start the
// game manager without the screens library: a plain background with the title
// and the version string. A click or key on the LOGO stand-in goes on to the
// title. Including this header registers them before the first test.
#pragma once

#include "platform/core/winapi.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtilScreen.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

class CStartScreenStandIn : public CGameState {
 public:
  bool Init(int nType, int a, int b, int c) override {
    CGameState::Init(nType, a, b, c);
    Redraw(false);
    return true;
  }
  bool Redraw(bool) override {
    CZuvEngine& engine = GetZuvEngine();
    CDisplay* display = engine.IsValid() ? engine.GetDisplay() : nullptr;
    if (!display || !display->GetBack() || !display->GetWork()) return true;
    for (CEngineSurface* page : {display->GetBack(), display->GetWork()})
      if (CDirSurf* s = page->GetSurface()) s->Fill(0);
    char title[128];
    GetLocalString("GAME_TITLE", title, sizeof title, "Tessarine");
    RECT rcTitle = {0, 300, 1024, 380};
    DrawTextToScreenBuffers(title, rcTitle, "Title", 48 * 64, 48 * 64, RGB(255, 255, 255), 255, 2, 2, RGB(0, 0, 0), 255,
                            0, 0, 0);
    RECT rcVersion = {0, 400, 1024, 430};
    DrawTextToScreenBuffers(GetGameMgr().GetVersionString(), rcVersion, "Arial", 18 * 64, 18 * 64, RGB(200, 200, 200),
                            255, 0, 0, 0, 0, 0, 0, 0);
    return true;
  }
  bool OnScreenChange() override {
    CGameState::OnScreenChange();
    return Redraw(false);
  }
  bool OnRestore() override {
    CGameState::OnRestore();
    return Redraw(false);
  }
  bool OnKeyDown(WPARAM nKey, LPARAM) override {
    // Modifiers alone belong to a shortcut that is still being typed.
    if (nKey == VK_CONTROL || nKey == VK_SHIFT || nKey == VK_MENU) return false;
    return MoveOn();
  }
  bool OnLButtonUp(WPARAM, int, int) override { return MoveOn(); }

 private:
  bool MoveOn() {
    if (m_nType != STATE_LOGO) return false;
    HWND w = GetGameMainWindow();
    if (w) PostMessage(w, WM_COMMAND, MAKEWPARAM(kCmdChangeState, 0), STATE_TITLE);
    return true;
  }
};

inline void RegisterStartScreens() {
  for (int nType : {int(STATE_LOGO), int(STATE_TITLE), int(STATE_LOADING)}) RegisterState<CStartScreenStandIn>(nType);
}

// Every maker removed, then the stand-ins registered again.
inline void ResetToStartScreens() {
  ResetStateMakers();
  RegisterStartScreens();
}

inline const bool kStartScreensRegistered = (RegisterStartScreens(), true);
