/*
 * Shows the start-up picture and a bar that grows as the engine reports loaded items. Init draws
 * the picture and registers OnItemLoaded as the engine's progress callback; each call raises the
 * counters and runs a frame itself, so the bar need not wait for the main loop. The counters are
 * shared by the whole file because the callback is static. Term fills the bar, unhooks the
 * callback and zeroes them.
 */
#include "screens/front/LoadingState.h"

#include <algorithm>

#include "platform/core/timeapi.h"
#include "screens/ScreenUtil.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/StateFactory.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

int g_nItems = 0;
int g_nPercent = 0;
DWORD g_nLastBarDraw = 0;

CDisplay* ValidDisplay() {
  CZuvEngine& engine = GetZuvEngine();
  return engine.IsValid() ? engine.GetDisplay() : nullptr;
}

// The bar's green in the display's own pixel format; a palette index on 8-bit displays.
DWORD BarColour(int nDepth) {
  constexpr int r = 0, g = 220, b = 15;
  if (nDepth == 16) return DisplayLayout().Pack(r, g, b);
  // Red goes in the high byte here, the reverse of a COLORREF, so this green becomes 0x00DC0F.
  if (nDepth >= 24) return (DWORD(r) << 16) | (DWORD(g) << 8) | DWORD(b);
  return 100;
}

}  // namespace

int CLoadingState::GetItemCount() { return g_nItems; }
int CLoadingState::GetPercent() { return g_nPercent; }

void CLoadingState::OnItemLoaded(CZuvEngine*) {
  ++g_nItems;
  // 288 items give 50. More items than kTotalItems would take this past 100, which GetBarRect
  // clamps.
  g_nPercent = static_cast<int>(static_cast<long long>(g_nItems) * 100 / kTotalItems);
  CState* current = GetGameStateMgr().GetCurrentState();
  if (current && current->GetType() == STATE_LOADING) current->Frame();
}

RECT CLoadingState::GetBarRect(int nPercent) {
  nPercent = std::clamp(nPercent, 0, 100);
  // At 0 the bar is one pixel wide, and at 50 it ends at 513. The formula would give 695 at 100,
  // so the full bar has its own edge.
  const int right = nPercent >= 100 ? 694 : 331 + nPercent * 364 / 100;
  return RECT{330, 708, right, 721};
}

bool CLoadingState::DrawBar(int nPercent) {
  CDisplay* display = ValidDisplay();
  CFrontSurface* front = display ? display->GetFront() : nullptr;
  CDirSurf* surface = front ? front->GetSurface() : nullptr;
  if (!surface) return false;
  // The windowed front surface is the client area itself, so no offset applies.
  const RECT rc = GetBarRect(nPercent);
  return surface->FillRect(&rc, BarColour(surface->GetBitsPerPixel()));
}

bool CLoadingState::DrawPicture() {
  CDisplay* display = ValidDisplay();
  if (!display) return false;
  const BuildParams& build = GetGameMgr().GetBuildParams();
  const std::string path = ExternalPicturePath(GetGameMgr().GetProgramFolder(), build.sExternalLoadingScreen);
  // A loose picture that fails to load falls back to the archive's without a word.
  if (path.empty() || !display->LoadPageFromFile(path.c_str(), PAGE_WORK)) LoadScreen("Loading", PAGE_WORK, false);
  return display->CopyWorkToBack();
}

bool CLoadingState::Init(int nType, int a, int b, int c) {
  CGameState::Init(nType, a, b, c);
  CDisplay* display = ValidDisplay();
  if (display && DrawPicture()) display->Flip();
  GetZuvEngine().SetProgressCallback(&CLoadingState::OnItemLoaded);
  HideCursorInFullScreen();
  return true;
}

bool CLoadingState::Frame() {
  const DWORD now = timeGetTime();
  // Items can load far faster than the bar needs drawing, so it is painted at most once every 50
  // ms. The unsigned difference survives a wrap of the timer.
  if (now - g_nLastBarDraw > 49) {
    g_nLastBarDraw = now;
    DrawBar(g_nPercent);
  }
  return true;
}

bool CLoadingState::Redraw(bool bAsBackground) {
  CDisplay* display = ValidDisplay();
  if (!display || !DrawPicture()) return false;
  if (!bAsBackground) display->Flip();
  // The bar is painted straight onto the front surface, so it must come after the flip, which
  // would replace it.
  DrawBar(g_nPercent);
  return true;
}

bool CLoadingState::OnCommand(int, int, LPARAM) { return true; }

void CLoadingState::Term() {
  DrawBar(100);
  Sleep(150);
  if (CDisplay* display = ValidDisplay()) display->ClearAll(0);
  Sleep(150);
  if (CAppWnd* wnd = GetGameMgr().GetWnd()) {
    // Clicks and keys queued during loading are dropped here, or they could act on the next
    // screen.
    wnd->FlushMessages(WM_LBUTTONDOWN, 64);
    wnd->FlushMessages(WM_KEYDOWN, 64);
  }
  CGameState::Term();
  CZuvEngine& engine = GetZuvEngine();
  // Only this state's own callback is removed; one set by other code stays.
  if (engine.IsValid() && engine.GetProgressCallback() == &CLoadingState::OnItemLoaded)
    engine.SetProgressCallback(nullptr);
  Reset();
}

void CLoadingState::Reset() {
  g_nItems = 0;
  g_nPercent = 0;
  g_nLastBarDraw = 0;
  CGameState::Reset();
}
