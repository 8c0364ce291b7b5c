// The application object: registers the window class, creates the main
// window and the game manager, and runs the message loop.
#pragma once

#include <cstdint>

#include "platform/core/winapi.h"

class CAppWnd;
class CGameMgrBase;

// AppSettings flag bits.
enum : uint32_t {
  APP_WINDOWED = 0x1,          // size and position from the record, arrow cursor, menu
  APP_CAPTION_STYLE = 0x2,     // caption, system menu and minimise box only
  APP_CENTRED = 0x4,           // windowed window centred on the screen
  APP_DBLCLKS = 0x8,           // class style CS_DBLCLKS
  APP_OWNDC = 0x10,            // class style CS_OWNDC
  APP_NO_MENU = 0x20,          // no menu
  APP_POPUP_BORDER = 0x40,     // windowed popup with a thin border, no extended style
  APP_HIDDEN = 0x80,           // the window is created hidden
  APP_NO_SIZING_FRAME = 0x100  // WS_THICKFRAME removed
};

struct AppSettings {
  uint32_t size;  // must equal sizeof(AppSettings)
  uint32_t flags;
  HINSTANCE instance;
  char commandLine[256];
  char baseName[128];   // icon, cursor, menu and accelerator resources; default class name and title
  char title[256];      // empty: the base name
  char className[128];  // empty: the base name + "Class"
  int32_t width;        // outer size in windowed mode
  int32_t height;
};

class CApp {
 public:
  CApp();
  // Runs CApp::Term; a derived class that overrides the factories calls Term
  // in its own destructor.
  virtual ~CApp();
  virtual bool Create(const AppSettings* pSettings, const WNDCLASS* pWndClass, const CREATESTRUCT* pCreateStruct);
  virtual bool Init(HINSTANCE hInstance, const char* sTitle, const char* sName, const char* sCommandLine,
                    uint32_t nFlags, int nWidth, int nHeight);
  virtual bool InitByName(HINSTANCE hInstance, const char* sName);
  virtual void Term();
  virtual void Reset();
  virtual int Run();
  virtual void Quit(int nCode1, int nCode2);
  virtual void OnIdle();
  virtual void ReleaseGameMgr();
  virtual bool HandleCommand(int nNotifyCode, int nId, LPARAM lParam);
  virtual bool LoadAccelerators(const char* sName);
  virtual void OnQuit();
  virtual CAppWnd* CreateWnd();
  virtual CGameMgrBase* CreateGameMgr();
  virtual void DeleteWnd();
  virtual void DeleteGameMgr();
  virtual void FillWndClass();
  virtual void FillCreateStruct();

  CAppWnd* GetWnd() const { return m_pWnd; }
  CGameMgrBase* GetGameMgr() const { return m_pGameMgr; }
  HINSTANCE GetInstance() const { return m_hInstance; }
  HACCEL GetAccelerators() const { return m_hAccel; }
  const AppSettings& GetSettings() const { return m_Settings; }
  const WNDCLASS& GetWndClass() const { return m_WndClass; }
  const CREATESTRUCT& GetCreateStruct() const { return m_CreateStruct; }
  bool IsActive() const { return m_bActive; }
  void SetActive(bool bActive) { m_bActive = bActive; }
  bool IsRunning() const { return m_bRunning; }
  bool IsQuitRequested() const { return m_bQuitRequested; }
  int GetExitCode1() const { return m_nExitCode1; }
  int GetExitCode2() const { return m_nExitCode2; }

 protected:
  CAppWnd* m_pWnd = nullptr;
  CGameMgrBase* m_pGameMgr = nullptr;
  HINSTANCE m_hInstance = nullptr;
  HACCEL m_hAccel = nullptr;
  AppSettings m_Settings{};
  WNDCLASS m_WndClass{};
  CREATESTRUCT m_CreateStruct{};
  bool m_bActive = false;
  bool m_bRunning = false;
  bool m_bQuitRequested = false;
  int m_nExitCode1 = 0;
  int m_nExitCode2 = 0;
};
