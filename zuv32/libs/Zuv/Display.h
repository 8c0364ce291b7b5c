// The engine's screen pages: the front (visible) surface, the back page that
// each frame is drawn into, and an optional work page.
#pragma once

#include "platform/ddraw/regions.h"
#include "zuv32/libs/EngineBase/EngineObject.h"

class CDirSurf;
class CRezItem;
class CZuvEngine;

constexpr int ENGINE_TYPE_DISPLAY_SURFACE = 1;
constexpr int ENGINE_TYPE_FRONT_SURFACE = 2;
constexpr int ENGINE_TYPE_ENGINE_SURFACE = 3;
constexpr int ENGINE_TYPE_DISPLAY = 15;

// Page kinds.
constexpr int PAGE_BACK = 1;
constexpr int PAGE_WORK = 2;
constexpr int PAGE_ATTACHED = 99;

// Display error codes (first failure kept in the engine's error code).
constexpr int DISPLAY_ERR_FRONT = 2001;
constexpr int DISPLAY_ERR_BACK = 2002;
constexpr int DISPLAY_ERR_WORK = 2003;
constexpr int FRONT_ERR_DIRECTDRAW = 3001;
constexpr int FRONT_ERR_PRIMARY = 3002;
constexpr int PAGE_ERR_BACK_SIZE = 4001;
constexpr int PAGE_ERR_WORK_SIZE = 4002;
constexpr int PAGE_ERR_BACK_SURFACE = 4003;
constexpr int PAGE_ERR_WORK_SURFACE = 4004;

// CDisplay::Create flag: no work page.
constexpr DWORD DISPLAY_NO_WORK_PAGE = 0x1;

class CDisplaySurface : public CEngineObject {
 public:
  explicit CDisplaySurface(CZuvEngine* pEngine, int nKind);
  bool IsValid() const override;
  int GetType() const override { return ENGINE_TYPE_DISPLAY_SURFACE; }
  virtual bool SetSize(int nWidth, int nHeight, int nDepth);
  virtual bool SetFormat(int nWidth, int nHeight, int nDepth);

  CZuvEngine* GetOwner() const { return m_pOwner; }
  int GetKind() const { return m_nKind; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetDepth() const { return m_nDepth; }
  const RECT& GetClipRect() const { return m_rcClip; }
  CDirSurf* GetSurface() const { return m_pSurface; }
  // The sprite manager's debug-rectangle pass: nothing to do here.
  void DrawDebugRects(int, const RECT*, const RECT*) {}

 protected:
  CZuvEngine* m_pOwner = nullptr;
  int m_nKind = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nDepth = 0;
  RECT m_rcClip = {};
  CDirSurf* m_pSurface = nullptr;
};

class CEngineSurface;

class CFrontSurface : public CDisplaySurface {
 public:
  explicit CFrontSurface(CZuvEngine* pEngine) : CDisplaySurface(pEngine, 0) {}
  ~CFrontSurface() override { Term(); }
  bool IsValid() const override;
  int GetType() const override { return ENGINE_TYPE_FRONT_SURFACE; }
  void Term() override;
  virtual bool Create(int nWidth, int nHeight, int nDepth);
  virtual bool Resize(int nWidth, int nHeight, int nDepth);
  bool Flip();
  bool ShowSurface(CDisplaySurface* pPage);
  bool ShowSurfaceRect(CDisplaySurface* pPage, const RECT* pRect);
};

class CEngineSurface : public CDisplaySurface {
 public:
  CEngineSurface(CZuvEngine* pEngine, int nKind) : CDisplaySurface(pEngine, nKind) {}
  ~CEngineSurface() override { Term(); }
  bool IsValid() const override;
  int GetType() const override { return ENGINE_TYPE_ENGINE_SURFACE; }
  void Term() override;
  bool SetSize(int nWidth, int nHeight, int nDepth) override;
  virtual bool Resize(int nWidth, int nHeight, int nDepth);
  virtual bool Attach(CDirSurf* pSurface);
  virtual bool Create(int nWidth, int nHeight, int nDepth, DWORD nFlags);
  virtual bool LoadFromItem(CRezItem* pItem);
  virtual bool LoadFromFile(const char* sPath);
  bool OwnsSurface() const { return m_bOwnsSurface; }

 private:
  bool MakeSurface();
  bool LoadData(const void* pData, int nType, DWORD nSize);
  DWORD m_nCreateFlags = 0;
  bool m_bOwnsSurface = false;
  bool m_bSystemMemory = false;
};

class CDisplay : public CEngineObject {
 public:
  explicit CDisplay(CZuvEngine* pEngine);
  ~CDisplay() override;
  bool IsValid() const override { return m_pFront && m_pBack && m_pWork; }
  int GetType() const override { return ENGINE_TYPE_DISPLAY; }
  void Term() override { Destroy(); }

  bool Create(int nWidth, int nHeight, int nDepth, DWORD nFlags);
  void Destroy();
  bool Recreate();
  bool Flip();
  bool ClearAndFlip(DWORD nColour);
  bool ClearAll(DWORD nColour);
  bool CheckSurfaces();
  bool SaveScreenToPage(CDisplaySurface* pPage);
  bool SaveScreenToWorkPage();
  bool CopyBackToWork();
  bool CopyWorkToBack();
  // CopyWorkToBack put off until the back or the work page is next used, so
  // that the next frame can keep the tiles that would look the same.
  bool PutOffWorkToBack();
  // Runs it now; the tiles set in pKeep stay as they are.
  void EndPutOffWorkToBack(const qwin::TileMask* pKeep);
  bool HasWorkPage() const;
  bool LoadPageFromRez(CRezItem* pItem, int nPage);
  bool LoadPageFromFile(const char* sPath, int nPage);

  CFrontSurface* GetFront() const { return m_pFront; }
  CEngineSurface* GetBack() const { return m_pBack; }
  CEngineSurface* GetWork() const { return m_pWork; }

 private:
  bool CopyPage(CEngineSurface* pTo, CEngineSurface* pFrom);
  CZuvEngine* m_pOwner = nullptr;
  CFrontSurface* m_pFront = nullptr;
  CEngineSurface* m_pBack = nullptr;
  CEngineSurface* m_pWork = nullptr;
};

// The image type id of an archive item (0 when it is no image).
int ImageTypeOfItem(CRezItem* pItem);
