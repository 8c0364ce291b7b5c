// The engine's DirectDraw device: creation, co-operative level, display mode
// and pixel format, the mode list, and the factory and owner of every surface
// and palette. Also the process-wide restore handler and the error reporter.
#pragma once

#include <list>
#include <vector>

#include "platform/ddraw/ddraw.h"

class CDirSurf;
class CDirPal;

// First failure codes of Create.
#define DDMGR_ERR_CREATE 1001
#define DDMGR_ERR_COOPLEVEL 1002
#define DDMGR_ERR_DISPLAYMODE 1004
#define DDMGR_ERR_PIXELFORMAT 1005
#define DDMGR_ERR_INTERFACE 1007

// Restore handler: called after DirectDraw reported lost surfaces.
typedef int (*SurfaceRestoreHandler)();

class CDirectDrawMgr {
 public:
  CDirectDrawMgr();
  ~CDirectDrawMgr();
  CDirectDrawMgr(const CDirectDrawMgr&) = delete;
  CDirectDrawMgr& operator=(const CDirectDrawMgr&) = delete;

  bool Create(HWND hWnd, GUID* pDriver, int nWidth, int nHeight, int nDepth, DWORD nCoopFlags);
  void Term(bool bRestoreMode);
  HRESULT SetDisplayMode(int nWidth, int nHeight, int nDepth, DWORD nRefresh, DWORD nFlags);
  bool ReadDisplayFormat();
  void EnumDisplayModes();

  // Surface factories; null on failure.
  CDirSurf* CreateSurface(int nWidth, int nHeight, int nDepth, DWORD nCaps, LONG nColorKey);
  CDirSurf* CreateSysMemSurface(int nWidth, int nHeight, int nDepth, DWORD nCaps, LONG nColorKey);
  // bTrimToAlpha: see COffscreenSurf::SetTrimToAlpha.
  CDirSurf* CreateSurfaceFromData(const void* pData, int nType, DWORD nSize, DWORD nCaps, LONG nColorKey,
                                  bool bTrimToAlpha = false);
  CDirSurf* CreateSurfaceFromFile(const char* sPath, DWORD nCaps, LONG nColorKey);
  CDirSurf* CreatePrimarySurface(DWORD nCaps, DWORD nDescFlags, int nBackBufferCount);
  CDirSurf* CreateFlipChain(int nBackBufferCount);
  CDirSurf* AttachSurface(CDirSurf* pSurface, DWORD nCaps);
  void DeleteSurface(CDirSurf* pSurface);
  void DeleteAllSurfaces();
  // Counts the DeleteAllSurfaces calls: a surface kept from an earlier
  // generation was deleted with all the others.
  unsigned GetSurfaceGeneration() const { return m_nSurfaceGeneration; }

  // Palette factories; null on failure.
  CDirPal* CreatePaletteFromFile(const char* sPath, DWORD nCaps);
  CDirPal* CreatePaletteFromRGB(const BYTE* pRGB, DWORD nCaps);
  CDirPal* CreatePaletteFromEntries(const PALETTEENTRY* pEntries, DWORD nCaps);
  CDirPal* CreatePaletteFromMemory(const void* pData, DWORD nLength, DWORD nCaps);
  void DeletePalette(CDirPal* pPalette);
  void DeleteAllPalettes();

  static SurfaceRestoreHandler SetSurfaceRestoreHandler(SurfaceRestoreHandler fn);
  static int CallSurfaceRestoreHandler();
  static CDirectDrawMgr* GetCurrent();
  static void MakeCurrent(CDirectDrawMgr* pMgr);

  IDirectDraw2* GetDirectDraw() const { return m_pDD2; }
  int GetDisplayDepth() const { return m_nDisplayDepth; }
  void SetDisplayDepth(int nDepth) { m_nDisplayDepth = nDepth; }
  int GetErrorCode() const { return m_nErrorCode; }
  void ClearErrorCode() { m_nErrorCode = 0; }
  bool IsBankSwitched() const { return m_bBankSwitched; }
  bool NeedsClipper() const { return m_bNeedsClipper; }
  HWND GetWindow() const { return m_hWnd; }
  bool GetShadowSwitch() const { return m_bShadow; }
  void SetShadowSwitch(bool b) { m_bShadow = b; }
  const std::vector<DDSURFACEDESC>& GetDisplayModes() const { return m_modes; }
  size_t GetSurfaceCount() const { return m_surfaces.size(); }
  size_t GetPaletteCount() const { return m_palettes.size(); }

  // Sorts ascending by width, then height, then depth (exchange sort).
  static void SortDisplayModes(std::vector<DDSURFACEDESC>& modes);

 private:
  CDirSurf* AddSurface(CDirSurf* pSurface);
  CDirPal* AddPalette(CDirPal* pPalette, bool bOk);
  void SetError(int nCode) {
    if (m_nErrorCode == 0) m_nErrorCode = nCode;
  }

  IDirectDraw2* m_pDD2 = nullptr;
  IDirectDraw* m_pDD = nullptr;
  DDCAPS m_hwCaps = {};
  DDCAPS m_emCaps = {};
  bool m_bBankSwitched = false;
  int m_nDisplayDepth = 0;
  std::list<CDirSurf*> m_surfaces;
  std::list<CDirPal*> m_palettes;
  std::vector<DDSURFACEDESC> m_modes;
  int m_nErrorCode = 0;
  bool m_bNeedsClipper = false;
  HWND m_hWnd = nullptr;
  IDirectDrawClipper* m_pClipper = nullptr;
  bool m_bShadow = false;
  unsigned m_nSurfaceGeneration = 0;

  friend class CDirSurf;
};

// ---- Reporter ------------------------------------------------------------------
typedef void (*DirectDrawReportCallback)(void* pContext, const char* sFile, int nLine, HRESULT hr);
typedef void (*DirectDrawMessageBoxFn)(const char* sText, const char* sTitle);
struct DirectDrawReportSwitches {
  bool bBeep = false;
  bool bDebugLine = false;
  bool bMessageBox = false;
  DirectDrawReportCallback pCallback = nullptr;
  void* pContext = nullptr;
  DirectDrawMessageBoxFn pMessageBox = nullptr;  // shows the warning box
  void (*pBeep)() = nullptr;
};
DirectDrawReportSwitches& GetDirectDrawReportSwitches();
void ReportDirectDrawError(const char* sFile, int nLine, HRESULT hr);
// The name and message of a result code (defaults for unknown codes).
const char* GetDirectDrawErrorName(HRESULT hr);
const char* GetDirectDrawErrorMessage(HRESULT hr);

#define DDREPORT(file, line, hr) ReportDirectDrawError(file, line, hr)
