/*
 * Ties one native window to one CAppWnd object and routes its messages. Create stores the object
 * in g_pRegistered before the window exists, AppWndProc looks it up and calls the matching
 * handler, and a handler's true ends the message with result 0 while false hands it to
 * DefWindowProc. Paint, key, character, IME and system-command handlers pass the call to the game
 * manager. Teardown goes through OnDestroy, which releases that manager and posts the quit
 * message; Destroy or Reset then frees the slot for another window.
 */
#include "zuv32/libs/App/AppWnd.h"

#include "zuv32/libs/App/App.h"
#include "zuv32/libs/App/GameMgrBase.h"

namespace {
CAppWnd* g_pRegistered = nullptr;
}

CAppWnd* CAppWnd::GetRegistered() { return g_pRegistered; }

LRESULT AppWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CAppWnd* w = g_pRegistered;
  if (!w) return DefWindowProc(hwnd, msg, wParam, lParam);
  // CreateWindowEx sends WM_CREATE before it returns, when Create has not stored the handle yet;
  // without this line OnCreate would find a null GetHwnd.
  if (!w->GetHwnd()) w->SetHwnd(hwnd);  // messages sent during creation
  if (w->OnMessage(msg, wParam, lParam)) return 0;
  // Mouse and move positions are signed 16-bit values.
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  bool handled = false;
  switch (msg) {
    case WM_CREATE: handled = w->OnCreate(reinterpret_cast<const CREATESTRUCT*>(lParam)); break;
    case WM_DESTROY: handled = w->OnDestroy(); break;
    case WM_MOVE: handled = w->OnMove(x, y); break;
    // Sizes are unsigned, unlike the sign-extended x and y: a width of 40000 stays 40000 here
    // instead of becoming -25536.
    case WM_SIZE: handled = w->OnSize(static_cast<int>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_PAINT: handled = w->OnPaint(); break;
    case WM_CLOSE: handled = w->OnClose(); break;
    case WM_ACTIVATEAPP: handled = w->OnActivateApp(wParam, lParam); break;
    case WM_KEYDOWN: handled = w->OnKeyDown(wParam, lParam); break;
    case WM_KEYUP: handled = w->OnKeyUp(wParam, lParam); break;
    case WM_CHAR: handled = w->OnChar(wParam, lParam); break;
    case WM_SYSKEYDOWN: handled = w->OnSysKeyDown(wParam, lParam); break;
    case WM_UNICHAR: handled = w->OnUniChar(wParam, lParam); break;
    case WM_IME_STARTCOMPOSITION: handled = w->OnImeStartComposition(hwnd, wParam, lParam); break;
    case WM_IME_ENDCOMPOSITION: handled = w->OnImeEndComposition(hwnd, wParam, lParam); break;
    case WM_IME_COMPOSITION: handled = w->OnImeComposition(hwnd, wParam, lParam); break;
    case WM_IME_CHAR: handled = w->OnImeChar(wParam, lParam); break;
    case WM_COMMAND: handled = w->OnCommand(wParam, lParam); break;
    case WM_SYSCOMMAND: handled = w->OnSysCommand(wParam); break;
    case WM_MOUSEMOVE: handled = w->OnMouseMove(wParam, x, y); break;
    case WM_LBUTTONDOWN: handled = w->OnLButtonDown(wParam, x, y); break;
    case WM_LBUTTONUP: handled = w->OnLButtonUp(wParam, x, y); break;
    case WM_LBUTTONDBLCLK: handled = w->OnLButtonDblClk(wParam, x, y); break;
    case WM_RBUTTONDOWN: handled = w->OnRButtonDown(wParam, x, y); break;
    case WM_RBUTTONUP: handled = w->OnRButtonUp(wParam, x, y); break;
    case WM_RBUTTONDBLCLK: handled = w->OnRButtonDblClk(wParam, x, y); break;
    default: break;
  }
  if (handled) return 0;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// By now the derived part is gone, so messages sent by DestroyWindow reach the base handlers, not
// the overrides of a subclass.
CAppWnd::~CAppWnd() { CAppWnd::Destroy(); }

bool CAppWnd::Create(const CREATESTRUCT* cs, CApp* pApp, int nShowCommand) {
  // A second Create fails, even on the same object, until Destroy or Reset has cleared the slot;
  // OnClose itself does not clear it.
  if (!cs || !pApp || g_pRegistered) return false;
  m_pApp = pApp;
  // Read only once, so the app must already hold its game manager when Create is called.
  m_pGameMgr = pApp->GetGameMgr();
  g_pRegistered = this;
  m_bDestroyed = false;
  m_hWnd = nullptr;
  HWND h = CreateWindowEx(cs->dwExStyle, cs->lpszClass, cs->lpszName, static_cast<DWORD>(cs->style), cs->x, cs->y,
                          cs->cx, cs->cy, cs->hwndParent, cs->hMenu, cs->hInstance, cs->lpCreateParams);
  if (!h) {
    Reset();
    return false;
  }
  m_hWnd = h;
  ShowWindow(h, nShowCommand);
  return true;
}

void CAppWnd::Destroy() {
  if (m_hWnd && IsWindow(m_hWnd)) {
    m_bDestroyed = true;
    // WM_DESTROY arrives inside this call, and OnDestroy still needs m_pApp, so Reset has to come
    // afterwards.
    DestroyWindow(m_hWnd);
  }
  m_hWnd = nullptr;
  Reset();
}

void CAppWnd::Reset() {
  m_hWnd = nullptr;
  m_pApp = nullptr;
  m_pGameMgr = nullptr;
  m_bDestroyed = false;
  // An object whose Create was refused must not unregister the live one.
  if (g_pRegistered == this) g_pRegistered = nullptr;
}

bool CAppWnd::OnMessage(UINT, WPARAM, LPARAM) { return false; }
bool CAppWnd::HandleCommand(int, int, LPARAM) { return false; }
bool CAppWnd::OnCreate(const CREATESTRUCT*) { return false; }

// Returns true even when destruction is already under way, because DefWindowProc would answer
// WM_CLOSE with another DestroyWindow.
bool CAppWnd::OnClose() {
  if (!m_bDestroyed) {
    m_bDestroyed = true;
    if (m_hWnd) DestroyWindow(m_hWnd);
  }
  return true;
}

bool CAppWnd::OnMove(int, int) { return false; }
bool CAppWnd::OnSize(int, int, int) { return false; }
// A manager that returns true must validate the update region itself, or WM_PAINT keeps coming.
bool CAppWnd::OnPaint() { return m_pGameMgr ? m_pGameMgr->OnPaint() : false; }
bool CAppWnd::OnChar(WPARAM w, LPARAM l) { return m_pGameMgr ? m_pGameMgr->OnChar(w, l) : false; }
bool CAppWnd::OnImeChar(WPARAM w, LPARAM l) { return m_pGameMgr ? m_pGameMgr->OnImeChar(w, l) : false; }
bool CAppWnd::OnImeComposition(HWND h, WPARAM w, LPARAM l) {
  return m_pGameMgr ? m_pGameMgr->OnImeComposition(h, w, l) : false;
}
bool CAppWnd::OnImeStartComposition(HWND h, WPARAM w, LPARAM l) {
  return m_pGameMgr ? m_pGameMgr->OnImeStartComposition(h, w, l) : false;
}
bool CAppWnd::OnImeEndComposition(HWND h, WPARAM w, LPARAM l) {
  return m_pGameMgr ? m_pGameMgr->OnImeEndComposition(h, w, l) : false;
}
bool CAppWnd::OnUniChar(WPARAM w, LPARAM l) { return m_pGameMgr ? m_pGameMgr->OnUniChar(w, l) : false; }
bool CAppWnd::OnKeyDown(WPARAM k, LPARAM l) { return m_pGameMgr ? m_pGameMgr->OnKeyDown(k, l) : false; }
bool CAppWnd::OnKeyUp(WPARAM k, LPARAM l) { return m_pGameMgr ? m_pGameMgr->OnKeyUp(k, l) : false; }
bool CAppWnd::OnSysKeyDown(WPARAM k, LPARAM l) { return m_pGameMgr ? m_pGameMgr->OnSysKeyDown(k, l) : false; }
bool CAppWnd::OnSysCommand(WPARAM w) { return m_pGameMgr ? m_pGameMgr->OnSysCommand(w) : false; }

bool CAppWnd::OnActivateApp(WPARAM wParam, LPARAM) {
  if (m_pApp) m_pApp->SetActive(wParam != 0);
  return false;
}

bool CAppWnd::OnDestroy() {
  CApp* app = m_pApp;
  if (app) app->ReleaseGameMgr();
  // Messages can still arrive after WM_DESTROY, and the forwarding handlers must not reach the
  // released manager.
  m_pGameMgr = nullptr;
  if (app && app->IsQuitRequested()) app->OnQuit();
  PostQuitMessage(0);
  return false;
}

// The mouse handlers here do not forward to the game manager; a derived window has to override
// them to use the mouse.
bool CAppWnd::OnLButtonDown(WPARAM, int, int) { return false; }
bool CAppWnd::OnRButtonDown(WPARAM, int, int) { return false; }
bool CAppWnd::OnLButtonUp(WPARAM, int, int) { return false; }
bool CAppWnd::OnRButtonUp(WPARAM, int, int) { return false; }
bool CAppWnd::OnMouseMove(WPARAM, int, int) { return false; }
bool CAppWnd::OnLButtonDblClk(WPARAM, int, int) { return false; }
bool CAppWnd::OnRButtonDblClk(WPARAM, int, int) { return false; }

// Offers the command to the app, then to this window, then to the game manager, and stops at the
// first true. A wParam of 0x00010065 splits into code 1 and id 101.
bool CAppWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  int code = HIWORD(wParam), id = LOWORD(wParam);
  if (m_pApp && m_pApp->HandleCommand(code, id, lParam)) return true;
  if (HandleCommand(code, id, lParam)) return true;
  return m_pGameMgr && m_pGameMgr->OnCommand(code, id, lParam);
}

void CAppWnd::FlushMessages(UINT msg, int nMaxCount) {
  // A PeekMessage range of 0 to 0 means no filter, so msg 0 would remove messages of other kinds
  // too.
  if (!m_hWnd || msg == 0) return;
  MSG m;
  for (int i = 0; i < nMaxCount; ++i)
    if (!PeekMessage(&m, m_hWnd, msg, msg, PM_REMOVE)) break;
}
