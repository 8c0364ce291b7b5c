#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/StateFactory.h"

#include <cstring>

#include "shell/gamemgr/GameMgr.h"
#include "shell/gameutil/GameUtilScreen.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

constexpr int kMaxStateType = 48;

template <class T>
CGameState* Make() {
  return new T();
}

void SetStartMakers(GameStateMakerFn* p) {
  for (int i = 0; i <= kMaxStateType; ++i) p[i] = nullptr;
  // The screens still to be built stand in as placeholders.
  p[STATE_LOGO] = Make<CPlaceholderState>;
  p[STATE_TITLE] = Make<CPlaceholderState>;
  p[STATE_LOADING] = Make<CPlaceholderState>;
}

GameStateMakerFn* Makers() {
  static GameStateMakerFn s_apMakers[kMaxStateType + 1];
  static bool s_bSet = (SetStartMakers(s_apMakers), true);
  (void)s_bSet;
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

void ResetStateMakers() { SetStartMakers(Makers()); }

CGameState* CreateState(int nType) {
  GameStateMakerFn fn = GetStateMaker(nType);
  return fn ? fn() : nullptr;
}

CState* CGameStateMgr::CreateState(int nType) { return ::CreateState(nType); }

// ---- Placeholder screen ----

bool CPlaceholderState::Init(int nType, int a, int b, int c) {
  CGameState::Init(nType, a, b, c);
  Redraw(false);
  return true;
}

bool CPlaceholderState::Redraw(bool) {
  CZuvEngine& engine = GetZuvEngine();
  CDisplay* display = engine.IsValid() ? engine.GetDisplay() : nullptr;
  if (!display || !display->GetBack() || !display->GetWork()) return true;
  for (CEngineSurface* page : {display->GetBack(), display->GetWork()})
    if (CDirSurf* s = page->GetSurface()) s->Fill(0);
  char title[128];
  GetLocalString("GAME_TITLE", title, sizeof title, "Tessarine");
  RECT rcTitle = {0, 300, 1024, 380};
  DrawTextToScreenBuffers(title, rcTitle, "Title", 48 * 64, 48 * 64, RGB(255, 255, 255), 255, 2, 2, RGB(0, 0, 0), 255, 0, 0,
                          0);
  RECT rcVersion = {0, 400, 1024, 430};
  DrawTextToScreenBuffers(GetGameMgr().GetVersionString(), rcVersion, "Arial", 18 * 64, 18 * 64, RGB(200, 200, 200), 255, 0,
                          0, 0, 0, 0, 0, 0);
  return true;
}

bool CPlaceholderState::OnScreenChange() {
  CGameState::OnScreenChange();
  return Redraw(false);
}

bool CPlaceholderState::OnRestore() {
  CGameState::OnRestore();
  return Redraw(false);
}

bool CPlaceholderState::MoveOn() {
  if (m_nType != STATE_LOGO) return false;
  HWND w = GetGameMainWindow();
  if (w) PostMessage(w, WM_COMMAND, MAKEWPARAM(kCmdChangeState, 0), STATE_TITLE);
  return true;
}

bool CPlaceholderState::OnKeyDown(WPARAM nKey, LPARAM) {
  // Modifiers alone belong to a shortcut that is still being typed.
  if (nKey == VK_CONTROL || nKey == VK_SHIFT || nKey == VK_MENU) return false;
  return MoveOn();
}
bool CPlaceholderState::OnLButtonUp(WPARAM, int, int) { return MoveOn(); }
