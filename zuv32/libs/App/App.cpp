/*
 * Sets up the application in a fixed order and runs its message loop. Init and InitByName only
 * fill an AppSettings record for Create, which registers the window class, makes the window and
 * game manager objects, creates the real window and then initialises the manager with it. Run
 * handles messages and calls OnIdle whenever the queue is empty. Quit stops the frames and posts
 * WM_CLOSE, but the loop ends only at WM_QUIT.
 */
#include "zuv32/libs/App/App.h"

#include <cstdio>
#include <cstring>

#include "zuv32/libs/App/AppWnd.h"
#include "zuv32/libs/App/GameMgrBase.h"
#include "zuv32/libs/Util/QorStrings.h"

namespace {}  // namespace

CApp::CApp() = default;

CApp::~CApp() { CApp::Term(); }

bool CApp::Init(HINSTANCE hInstance, const char* sTitle, const char* sName, const char* sCommandLine, uint32_t nFlags,
                int nWidth, int nHeight) {
  if (!hInstance) return false;
  AppSettings s;
  // Zeroing leaves className empty, so Create builds it from the base name.
  std::memset(&s, 0, sizeof s);
  s.size = sizeof s;
  s.flags = nFlags;
  s.instance = hInstance;
  s.width = nWidth;
  s.height = nHeight;
  QorCopyCut(s.commandLine, sizeof s.commandLine, sCommandLine);
  QorCopyCut(s.baseName, sizeof s.baseName, sName);
  QorCopyCut(s.title, sizeof s.title, sTitle);
  return Create(&s, nullptr, nullptr);
}

bool CApp::InitByName(HINSTANCE hInstance, const char* sName) {
  // Without APP_WINDOWED the window takes the screen's size, so the two default sizes are not
  // used.
  return Init(hInstance, sName, sName, "", 0, CW_USEDEFAULT, CW_USEDEFAULT);
}

bool CApp::Create(const AppSettings* pSettings, const WNDCLASS* pWndClass, const CREATESTRUCT* pCreateStruct) {
  if (!pSettings || pSettings->size != sizeof(AppSettings)) return false;
  if (pWndClass && (!pWndClass->lpszClassName || !*pWndClass->lpszClassName)) return false;
  m_bRunning = true;
  m_bQuitRequested = false;
  m_nExitCode1 = m_nExitCode2 = 0;
  // The class and create structures point into this copy, not the caller's record. Its strings are
  // ended by force below, since the caller's may fill their arrays.
  m_Settings = *pSettings;
  m_Settings.commandLine[sizeof m_Settings.commandLine - 1] = 0;
  m_Settings.baseName[sizeof m_Settings.baseName - 1] = 0;
  m_Settings.title[sizeof m_Settings.title - 1] = 0;
  m_Settings.className[sizeof m_Settings.className - 1] = 0;

  // The settings' handle comes first, then that of the class, then that of the create structure.
  m_hInstance = m_Settings.instance;
  if (!m_hInstance && pWndClass) m_hInstance = pWndClass->hInstance;
  if (!m_hInstance && pCreateStruct) m_hInstance = pCreateStruct->hInstance;
  if (!m_hInstance) return false;

  if (!m_Settings.title[0]) std::snprintf(m_Settings.title, sizeof m_Settings.title, "%s", m_Settings.baseName);
  // 122 characters, the 5 of "Class" and the terminator just fill the 128 bytes; "Game" gives
  // "GameClass".
  if (!m_Settings.className[0])
    std::snprintf(m_Settings.className, sizeof m_Settings.className, "%.122sClass", m_Settings.baseName);

  // A structure passed in is used as it is, and the flags that shape the built one have no effect
  // on it.
  if (pWndClass)
    m_WndClass = *pWndClass;
  else
    FillWndClass();
  if (pCreateStruct)
    m_CreateStruct = *pCreateStruct;
  else
    FillCreateStruct();

  if (!RegisterClass(&m_WndClass)) return false;
  // The result is ignored because the table is optional; Run tests m_hAccel.
  LoadAccelerators(m_Settings.baseName);

  m_pWnd = CreateWnd();
  if (!m_pWnd) return false;
  // Both objects exist before the real window does, so code reached through this during its
  // creation finds them.
  m_pGameMgr = CreateGameMgr();
  if (!m_pGameMgr) {
    DeleteWnd();
    return false;
  }
  int show = (m_Settings.flags & APP_HIDDEN) ? SW_HIDE : SW_SHOWNORMAL;
  if (!m_pWnd->Create(&m_CreateStruct, this, show)) {
    DeleteWnd();
    return false;
  }
  if (!m_pGameMgr->Init(m_pWnd, m_Settings.commandLine)) {
    // The manager goes first, as it was given the window.
    DeleteGameMgr();
    DeleteWnd();
    return false;
  }
  return true;
}

void CApp::FillWndClass() {
  std::memset(&m_WndClass, 0, sizeof m_WndClass);
  uint32_t f = m_Settings.flags;
  if (f & APP_DBLCLKS) m_WndClass.style |= CS_DBLCLKS;
  if (f & APP_OWNDC) m_WndClass.style |= CS_OWNDC;
  m_WndClass.lpfnWndProc = AppWndProc;
  m_WndClass.hInstance = m_hInstance;
  m_WndClass.hIcon = LoadIcon(m_hInstance, m_Settings.baseName);
  m_WndClass.hCursor =
      (f & APP_WINDOWED) ? LoadCursor(nullptr, IDC_ARROW) : LoadCursor(m_hInstance, m_Settings.baseName);
  m_WndClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  m_WndClass.lpszMenuName = nullptr;
  m_WndClass.lpszClassName = m_Settings.className;
}

void CApp::FillCreateStruct() {
  std::memset(&m_CreateStruct, 0, sizeof m_CreateStruct);
  uint32_t f = m_Settings.flags;
  bool windowed = f & APP_WINDOWED;
  m_CreateStruct.hInstance = m_hInstance;
  if (windowed && !(f & APP_NO_MENU)) m_CreateStruct.hMenu = LoadMenu(m_hInstance, m_Settings.baseName);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (windowed) {
    m_CreateStruct.cx = m_Settings.width;
    m_CreateStruct.cy = m_Settings.height;
    if (f & APP_CENTRED) {
      // A width of 800 on a 1920 screen gives 960 - 400 = 560.
      m_CreateStruct.x = sw / 2 - m_Settings.width / 2;
      m_CreateStruct.y = sh / 2 - m_Settings.height / 2;
    } else {
      m_CreateStruct.x = CW_USEDEFAULT;
      m_CreateStruct.y = CW_USEDEFAULT;
    }
    // Later flags win: APP_POPUP_BORDER replaces the caption style, and APP_NO_SIZING_FRAME then
    // matters only to the default style, the one that has WS_THICKFRAME.
    DWORD style = WS_OVERLAPPEDWINDOW;
    DWORD ex = WS_EX_APPWINDOW;
    if (f & APP_CAPTION_STYLE) style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    if (f & APP_POPUP_BORDER) {
      style = WS_POPUP | WS_BORDER;
      ex = 0;
    }
    if (f & APP_NO_SIZING_FRAME) style &= ~WS_THICKFRAME;
    m_CreateStruct.style = static_cast<LONG>(style);
    m_CreateStruct.dwExStyle = ex;
  } else {
    m_CreateStruct.cx = sw;
    m_CreateStruct.cy = sh;
    m_CreateStruct.x = 0;
    m_CreateStruct.y = 0;
    m_CreateStruct.style = static_cast<LONG>(WS_POPUP | WS_SYSMENU);
    m_CreateStruct.dwExStyle = WS_EX_APPWINDOW | WS_EX_TOPMOST;
  }
  m_CreateStruct.lpszName = m_Settings.title;
  m_CreateStruct.lpszClass = m_Settings.className;
}

// Returns 0 without a window and 1 after WM_QUIT; the codes given to Quit are read through their
// getters.
int CApp::Run() {
  if (!m_pWnd || !m_pWnd->GetHwnd()) return 0;
  MSG msg;
  for (;;) {
    // PeekMessage does not wait, so frames fill the gaps, and waiting messages are all handled
    // before the next frame.
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      OnIdle();
      continue;
    }
    if (msg.message == WM_QUIT) return 1;
    // Fetched anew for each message, since handling the last one may have deleted the window.
    HWND main = m_pWnd ? m_pWnd->GetHwnd() : nullptr;
    if (m_hAccel && main && msg.hwnd == main) TranslateAccelerator(main, m_hAccel, &msg);
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

void CApp::OnIdle() {
  if (!m_bRunning || !m_pGameMgr) return;
  if (m_bActive)
    m_pGameMgr->Frame();
  else
    m_pGameMgr->BackgroundFrame();
}

void CApp::Quit(int nCode1, int nCode2) {
  // Only the first call counts; later exit codes are dropped.
  if (m_bQuitRequested) return;
  m_bQuitRequested = true;
  // Posted, not sent, so the close is handled by the loop after the current caller returns.
  if (m_pWnd && !m_pWnd->IsDestroyed() && m_pWnd->GetHwnd()) PostMessage(m_pWnd->GetHwnd(), WM_CLOSE, 0, 0);
  m_bRunning = false;
  m_nExitCode1 = nCode1;
  m_nExitCode2 = nCode2;
}

void CApp::ReleaseGameMgr() {
  DeleteGameMgr();
  // DeleteGameMgr is virtual, so this holds even if an override leaves the pointer set.
  m_pGameMgr = nullptr;
}

bool CApp::HandleCommand(int, int, LPARAM) { return false; }

bool CApp::LoadAccelerators(const char* sName) {
  if (!sName || !*sName) return false;
  if (m_hAccel) DestroyAcceleratorTable(m_hAccel);
  // The :: picks the platform function; without it the name would mean this method.
  m_hAccel = ::LoadAccelerators(m_hInstance, sName);
  return m_hAccel != nullptr;
}

void CApp::OnQuit() {}

// DeleteWnd and DeleteGameMgr use delete, so overrides of these two factories must return objects
// made with new or replace the deleting methods too.
CAppWnd* CApp::CreateWnd() { return new CAppWnd(); }
CGameMgrBase* CApp::CreateGameMgr() { return new CGameMgrBase(); }

void CApp::DeleteWnd() {
  delete m_pWnd;
  m_pWnd = nullptr;
}

void CApp::DeleteGameMgr() {
  delete m_pGameMgr;
  m_pGameMgr = nullptr;
}

// May be called again, as each handle and pointer is cleared. The manager is deleted while its
// window object still exists.
void CApp::Term() {
  if (m_hAccel) DestroyAcceleratorTable(m_hAccel);
  m_hAccel = nullptr;
  if (m_pGameMgr) DeleteGameMgr();
  m_pGameMgr = nullptr;
  if (m_pWnd) DeleteWnd();
  m_pWnd = nullptr;
}

// Forgets the pointers without freeing anything, so Term must come first if they are still owned.
// The settings and structures are kept.
void CApp::Reset() {
  m_pWnd = nullptr;
  m_pGameMgr = nullptr;
  m_hInstance = nullptr;
  m_hAccel = nullptr;
  m_bActive = m_bRunning = m_bQuitRequested = false;
  m_nExitCode1 = m_nExitCode2 = 0;
}
