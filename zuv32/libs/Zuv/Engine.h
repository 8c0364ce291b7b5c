// The engine root: owns the display, the DirectDraw manager, the sound device
// and every engine manager, and switches between full screen and a window.
#pragma once

#include "zuv32/libs/EngineBase/EngineObject.h"

class CDisplay;
class CDirectDrawMgr;
class CPaletteMgr;
class CSoundDevice;
class CZuvEngine;

// Engine flags.
constexpr DWORD ENGINE_FLAG_TRIPLE_BUFFER = 0x2;
constexpr DWORD ENGINE_FLAG_NO_SOUND = 0x4;
constexpr DWORD ENGINE_FLAG_SOUND_REQUIRED = 0x8;
constexpr DWORD ENGINE_FLAG_EMULATION = 0x10;
constexpr DWORD ENGINE_FLAG_WORLD_OPTION = 0x20;
constexpr DWORD ENGINE_FLAG_SOUND_PRIORITY = 0x80;
constexpr DWORD ENGINE_FLAG_FIRST_FRAME_ONLY = 0x100;
constexpr DWORD ENGINE_FLAG_WINDOWED = 0x200;
constexpr DWORD ENGINE_FLAG_SHADOWS = 0x400;
constexpr DWORD ENGINE_FLAG_PRELOAD_ALL = 0x800;
constexpr DWORD ENGINE_FLAG_CHILD = 0x2000;
constexpr DWORD ENGINE_FLAG_SYSMEM_PAGES = 0x10000;

// Init failure codes.
constexpr int ENGINE_ERR_SPRITES = 1001;
constexpr int ENGINE_ERR_DRAWLIST = 1002;
constexpr int ENGINE_ERR_IMAGES = 1003;
constexpr int ENGINE_ERR_LOGIC = 1004;
constexpr int ENGINE_ERR_PALETTES = 1005;
constexpr int ENGINE_ERR_ANIMS = 1006;
constexpr int ENGINE_ERR_WORLD = 1007;
constexpr int ENGINE_ERR_DISPLAY = 1008;
constexpr int ENGINE_ERR_SOUND = 1009;
constexpr int ENGINE_ERR_SOUNDMGR = 1010;

// Parts that other libraries provide; each registers how it is made.
enum EnginePart { ENGINE_PART_IMAGES, ENGINE_PART_WORLD, ENGINE_PART_SOUNDMGR, ENGINE_PART_ANIMS, ENGINE_PART_COUNT };
struct CEnginePartFactory {
  CEngineObject* (*pCreate)(CZuvEngine* pEngine) = nullptr;
  // Initialises the new part (the world gets the display size); null: its Init().
  bool (*pInit)(CEngineObject* pPart, CZuvEngine* pEngine, int nWidth, int nHeight) = nullptr;
  // The sound manager: binds to the device (null = none) with its force switch on.
  bool (*pBindSound)(CEngineObject* pPart, CSoundDevice* pDevice) = nullptr;
  // The sound manager: its object of that name (what sprites attach), or null.
  void* (*pFindObject)(CEngineObject* pPart, const std::string& sName) = nullptr;
  // The animation manager: a player bound to the sprite, or null.
  CSpriteAniPlayer* (*pCreateAniPlayer)(CEngineObject* pPart, CSprite* pSprite) = nullptr;
};

typedef void (*EngineProgressFn)(CZuvEngine* pEngine);
typedef int (*EngineRestoreFn)();

class CWindowState {
 public:
  void Capture(HWND hWnd, int nWidth, int nHeight);
  void Reset();
  void ToFullScreen();
  void ToWindowed();
  void SaveWindowRect();

  HWND m_hWnd = nullptr;
  int m_nScreenWidth = 0;
  int m_nScreenHeight = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  LONG m_nStyle = 0;
  LONG m_nExStyle = 0;
  HMENU m_hMenu = nullptr;
  RECT m_rcWindow = {};
  bool m_bCaptured = false;
  bool m_bFullScreenApplied = false;
};

class CZuvEngine : public CEngineLinks {
 public:
  CZuvEngine();
  ~CZuvEngine() override;
  CZuvEngine(const CZuvEngine&) = delete;
  CZuvEngine& operator=(const CZuvEngine&) = delete;

  virtual bool IsValid() const;
  virtual bool Init(HWND hWnd, int nWidth, int nHeight, int nDepth, DWORD nFlags);
  virtual void Term();
  virtual bool InitChild(CZuvEngine* pParent);
  virtual void TermChild();

  void SetRestoreHandler(EngineRestoreFn fn);
  bool SwitchToWindowed();
  bool SwitchToFullScreen();
  // Only the flag: the display stays as it is, and the next SwitchToWindowed
  // builds the window again.
  void ClearWindowedFlag();

  static void SetPartFactory(EnginePart part, const CEnginePartFactory& factory);

  // CEngineLinks
  DWORD GetEngineFlags() const override { return m_nFlags; }
  void* FindSoundObject(const std::string& sName) const override;
  CSpriteAniPlayer* CreateAniPlayer(CSprite* pSprite) const override;

  CDisplay* GetDisplay() const { return m_pDisplay; }
  CDirectDrawMgr* GetDirectDrawMgr() const { return m_pDDrawMgr; }
  CPaletteMgr* GetPaletteMgr() const { return m_pPaletteMgr; }
  CSoundDevice* GetSoundDevice() const { return m_pSoundDevice; }
  // A part of another library (cast on the side that knows its class), or null.
  CEngineObject* GetPart(EnginePart part) const { return m_pParts[part]; }
  CWindowState& GetWindowState() { return m_windowState; }
  HWND GetWindow() const { return m_hWnd; }
  DWORD GetFlags() const { return m_nFlags; }
  bool IsWindowed() const { return (m_nFlags & ENGINE_FLAG_WINDOWED) != 0; }
  bool IsChild() const { return (m_nFlags & ENGINE_FLAG_CHILD) != 0; }
  int GetErrorCode() const { return m_nErrorCode; }
  void SetErrorCode(int nCode) {
    if (m_nErrorCode == 0) m_nErrorCode = nCode;
  }
  int GetDepth() const { return m_nDepth; }
  bool IsBusy() const { return m_bBusy; }
  void SetBusy(bool b) { m_bBusy = b; }
  bool IsInitialised() const { return m_bInitialised; }
  EngineProgressFn GetProgressCallback() const { return m_pfnProgress; }
  void SetProgressCallback(EngineProgressFn fn) { m_pfnProgress = fn; }

 private:
  void DeleteParts();
  bool InitPart(EnginePart part, int nCode, int nWidth, int nHeight);
  bool CreateSoundDevice();
  void SyncLinks();

  CDisplay* m_pDisplay = nullptr;
  CPaletteMgr* m_pPaletteMgr = nullptr;
  CDirectDrawMgr* m_pDDrawMgr = nullptr;
  CSoundDevice* m_pSoundDevice = nullptr;
  CEngineObject* m_pParts[ENGINE_PART_COUNT] = {};
  CWindowState m_windowState;
  HWND m_hWnd = nullptr;
  DWORD m_nFlags = 0;
  int m_nErrorCode = 0;
  int m_nDepth = 0;
  bool m_bBusy = false;
  DWORD m_nReserved = 0;
  EngineProgressFn m_pfnProgress = nullptr;
  CZuvEngine* m_pParent = nullptr;
};
