// One DirectDraw surface with its optional system-memory shadow, pixel access,
// conversions from decoded images, the blit wrappers and the software blends.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "zuv32/libs/DDrawMgr/AlphaSpans.h"

class CDirectDrawMgr;

// Image format ids shared by pages, surfaces, frames and loaders.
enum {
  IMAGE_TYPE_BMP = 1,
  IMAGE_TYPE_PCX = 2,
  IMAGE_TYPE_RID = 3,
  IMAGE_TYPE_PID = 4,
  IMAGE_TYPE_JPG = 5,
  IMAGE_TYPE_PNG = 6,
  IMAGE_TYPE_JP2 = 7,
  IMAGE_TYPE_TGA = 8,
  IMAGE_TYPE_PLUGIN = 9,
  IMAGE_TYPE_DECODED = 10,
};

// Row order of a pixel buffer handed to CopyFromBuffer / CopyConverted.
#define SURF_ROWS_TOPDOWN 0
#define SURF_ROWS_BOTTOMUP 2

// Colour-effect record; records of a chain are applied in order.
struct CColorEffect {
  DWORD nUser = 0;
  int nKind = 0;  // 1 channel remap, 3 weighted grey with tint
  CColorEffect* pNext = nullptr;
  // kind 1
  BYTE nRedMin = 0, nRedMax = 255, nGreenMin = 0, nGreenMax = 255, nBlueMin = 0, nBlueMax = 255;
  BYTE aRed[256] = {}, aGreen[256] = {}, aBlue[256] = {};
  // kind 3
  BYTE nRedWeight = 0, nGreenWeight = 0, nBlueWeight = 0;
  BYTE nRedTint = 255, nGreenTint = 255, nBlueTint = 255;
  int16_t nRedOffset = 0, nGreenOffset = 0, nBlueOffset = 0;
  uint16_t nDivisor = 1;
};

class COffscreenSurf;

// Loaders of the image formats, supplied by the image library. The create
// form makes pSurf (through its Create operations) and fills it; the reload
// form fills the already made pSurf again. Type IMAGE_TYPE_DECODED passes the
// decoded image object as pData.
typedef bool (*SurfaceCreateLoader)(COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const void* pData, DWORD nSize,
                                    DWORD nCaps, LONG nColorKey);
typedef bool (*SurfaceReloadLoader)(COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const void* pData, DWORD nSize,
                                    LONG nColorKey);
void SetSurfaceLoader(int nType, SurfaceCreateLoader pCreate, SurfaceReloadLoader pReload);
// Extension (with or without the dot, at most 4 characters) of the plug-in type.
void SetSurfacePluginExtension(const char* sExt);
const char* GetSurfacePluginExtension();
// A whole file in memory; false when it cannot be opened, is empty or reads short.
bool ReadSurfaceFile(const char* sPath, std::vector<BYTE>& out);
// Format id for a path's extension; 0 when unknown (a bitmap resource name).
int SurfaceTypeFromPath(const char* sPath);

class CDirSurf {
 public:
  CDirSurf();
  virtual ~CDirSurf();
  CDirSurf(const CDirSurf&) = delete;
  CDirSurf& operator=(const CDirSurf&) = delete;

  virtual bool Attach(IDirectDrawSurface3* pSurface);
  virtual bool CreateFromDesc(CDirectDrawMgr* pMgr, const DDSURFACEDESC& desc);
  virtual bool Create(CDirectDrawMgr* pMgr, int nWidth, int nHeight, int nDepth, DWORD nCaps);
  virtual void Release();
  virtual bool IsValid() const;
  virtual int GetKind() const { return 0; }
  virtual bool OnLost();
  virtual bool CreateSurface(CDirectDrawMgr* pMgr);
  virtual bool Recreate(bool bSkipEffectSurface);

  // Restoration.
  HRESULT Restore();

  // Pixel access; null when the lock fails.
  BYTE* Lock(LONG* pPitch = nullptr);
  BYTE* LockShadow(LONG* pPitch = nullptr);
  void Unlock();
  void UnlockShadow();
  // pChanged: the part written while locked (null: nothing was written).
  void Unlock(const RECT* pChanged);
  void UnlockShadow(const RECT* pChanged);
  HRESULT UpdateFromShadow(const RECT* pRect);
  bool Fill(DWORD nColour);
  bool FillRect(const RECT* pRect, DWORD nColour);
  HRESULT SetColorKey(LONG nKey);
  LONG GetColorKey() const { return m_nColorKey; }
  bool HasColorKey() const { return m_bHasColorKey; }
  HRESULT SetPalette(IDirectDrawPalette* pPalette);
  HRESULT Flip(CDirSurf* pTarget);
  void WaitForFlip();
  bool IsInSystemMemory();
  bool IsInVideoMemory();
  bool FlipPixelsVertical();
  // nSourcePitch 0 = rows packed (width x source bytes per pixel).
  bool CopyFromBuffer(const void* pData, int nLayout, int nSourcePitch = 0);
  bool CopyConverted(const void* pData, int nSourceDepth, const PALETTEENTRY* pPalette, int nLayout,
                     int nSourcePitch = 0);
  // PCX runs into an 8-bit (or 24-bit) surface; nCodedWidth is the coded row
  // length (0 = the width; extra bytes are dropped). False when the data ends first.
  bool DecodePcxRle8(const BYTE* pData, DWORD nSize, int nCodedWidth = 0);
  bool DecodePcxRle24(const BYTE* pData, DWORD nSize, int nCodedWidth = 0);
  static int FindNearestPaletteIndex(const PALETTEENTRY* pPalette, int nRed, int nGreen, int nBlue);

  // Alpha mask: width x height bytes, 0 transparent .. 255 opaque.
  bool CreateAlphaMask(BYTE nValue);
  bool FillAlphaMask(BYTE nValue);
  BYTE* GetAlphaMask() const { return m_pAlphaMask; }
  void FreeAlphaMask();
  // A picture whose alpha is 255 everywhere keeps no mask bytes: it blends
  // as if its mask were all 255. A mask may be kept as runs instead of bytes.
  // Mask bytes, when made, take over from either.
  void SetOpaqueAlpha(bool b) { m_bOpaqueAlpha = b; }
  bool HasOpaqueAlpha() const { return m_bOpaqueAlpha && !m_pAlphaMask && !m_pAlphaSpans; }
  void SetAlphaSpans(std::unique_ptr<CAlphaSpans> pSpans) { m_pAlphaSpans = std::move(pSpans); }
  const CAlphaSpans* GetAlphaSpans() const { return m_pAlphaMask ? nullptr : m_pAlphaSpans.get(); }
  bool HasAlpha() const { return m_pAlphaMask || m_bOpaqueAlpha || m_pAlphaSpans; }
  // n mask values of row y from x0, whatever form the mask has (255 without one).
  void ReadAlphaRow(int y, int x0, int n, BYTE* pOut) const;
  // The mask as bytes (from runs or an opaque picture); false without memory.
  bool MakeAlphaBytes();

  // Blit wrappers (null rectangles = whole surface); answers are DirectDraw results.
  HRESULT BltSurface(CDirSurf* pSource);
  HRESULT Blt(const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect, DWORD nFlags, DDBLTFX* pFx);
  HRESULT BltFast(int x, int y, CDirSurf* pSource, const RECT* pSrcRect, DWORD nTrans);
  HRESULT BltSurfaceToShadow(CDirSurf* pSource);
  HRESULT BltToShadow(const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect, DWORD nFlags, DDBLTFX* pFx);
  HRESULT BltFastToShadow(int x, int y, CDirSurf* pSource, const RECT* pSrcRect, DWORD nTrans);

  // A whole copy of pSource onto this surface and onto its shadow from the
  // source's (as BltFast and BltFastToShadow at 0, 0 do), put off until one
  // of the memories is next used; false when it cannot wait (it then ran).
  bool PutOffCopyFrom(CDirSurf* pSource);
  // Whether the put-off copy still waits on both memories.
  bool HasPutOffCopy();
  // Forgets the put-off copy of both memories without running it (each
  // memory stays known as the copy it last took); false when none waited.
  bool DropPutOffCopy();
  // Runs the put-off copy now; the tiles set in pKeep stay as they are.
  void EndPutOffCopy(const qwin::TileMask* pKeep);
  // Adds the tiles of the surface and of its shadow written after nStamp.
  void AddChangesSince(uint64_t nStamp, qwin::TileMask& mask) const;
  // Only the surface takes the put-off copy now; the shadow's waits until
  // the shadow is next used. False when either had none waiting.
  bool EndPutOffCopyOnSurface(const qwin::TileMask* pKeep);

  // Software blits and colour effects.
  bool CreateEffectSurface();
  bool CopyRectWithMask(const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect);
  bool BltAlphaMasked(const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect, int nTranslucency);
  HRESULT BltTranslucent(const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect, int nTranslucency,
                         const CColorEffect* pEffects);
  HRESULT BltTranslucentMasked(const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect, int nTranslucency,
                               const CColorEffect* pEffects);
  bool BltAdditive(const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect, const CColorEffect* pEffects);
  bool Dim(int nPercent, const RECT* pRect);
  bool ApplyColorEffect(const CColorEffect* pEffect);

  // Accessors.
  IDirectDrawSurface3* GetSurface() const { return m_pSurface; }
  IDirectDrawSurface3* GetShadow() {
    SettleStandIn();
    return m_pShadow;
  }
  // The shadow as it is now, without making a due one (null while due).
  IDirectDrawSurface3* GetMadeShadow() const { return m_pShadow; }
  bool HasShadow() {
    SettleStandIn();
    return m_pShadow != nullptr;
  }
  // A shadow is made only when a draw is about to reach one of the two
  // memories alone: until then it would hold the pixels of memory that is
  // there anyway, which stands in for it: the surface's own, or, on the
  // one back buffer of a flip chain after a flip, the front's.
  bool IsShadowDue() const { return m_bShadowDue; }
  bool IsShadowInFront() const { return m_bShadowDue && m_bShadowInFront; }
  // Makes a due shadow now, as a copy of the memory standing in for it; true
  // when there is a shadow.
  bool MakeDueShadow();
  bool GetDirectMode() const { return m_bDirect; }
  void SetDirectMode(bool b) {
    if (b && m_bShadowDue) MakeDueShadow();  // direct drawing leaves the shadow behind
    m_bSavedDirect = m_bDirect;
    m_bDirect = b;
  }
  void RestoreDirectMode() { m_bDirect = m_bSavedDirect; }
  bool IsAttached() const { return (m_nAttached & 1) != 0; }
  int GetWidth() const { return m_rect.right; }
  int GetHeight() const { return m_rect.bottom; }
  const RECT& GetRect() const { return m_rect; }
  int GetBitsPerPixel() const { return m_nBits; }
  int GetBytesPerPixel() const { return m_nBytesPerPixel; }
  int GetBytesPerRow() const { return m_nBytesPerRow; }
  int GetPitchInPixels() const { return m_nPitchPixels; }
  DWORD GetSizeInBytes() const { return m_nSize; }
  CDirSurf* GetEffectSurface() const { return m_pEffectSurface; }
  const DDSURFACEDESC& GetDesc() const { return m_desc; }

 protected:
  friend class CDirectDrawMgr;
  bool FinishSurface(CDirectDrawMgr* pMgr);
  bool MakeShadow(CDirectDrawMgr* pMgr);
  void ReleaseInterfaces();
  // The blit a due shadow was asked to take; the surface's blit that follows
  // it with the same arguments reaches both memories, any other the surface alone.
  struct ShadowBlit {
    bool bFast = false;
    bool bHasDst = false, bHasSrc = false;
    RECT dst = {}, src = {};
    int x = 0, y = 0;
    CDirSurf* pSource = nullptr;
    DWORD nFlags = 0;
    DDBLTFX* pFx = nullptr;
    bool operator==(const ShadowBlit& o) const;
  };
  // Before a blit onto the surface: a due shadow is made unless the blit
  // repeats the one the shadow was just asked to take.
  void BeforeSurfaceBlit(const ShadowBlit& blit);
  // A plain copy of all of a source of this surface's size.
  bool IsWholeCopy(const ShadowBlit& blit) const;
  // Notes a blit of a surface whose shadow may be due; true when the blit
  // is done (a due shadow's). drop: the shadow goes after the blit.
  bool TrackShadowBlit(bool bShadow, const ShadowBlit& blit, bool& drop);
  // No shadow memory behind a source: both memories read the same pixels.
  static bool SingleMemory(const CDirSurf* p);
  // Frees a made shadow that holds the surface's pixels; it is due again.
  void DropShadow();
  // Lets the shadow's two interfaces go.
  void FreeShadowInterfaces();
  // Where software operations write: the shadow unless in direct mode.
  bool UsesShadow() const { return m_pShadow && !m_bDirect; }
  BYTE* LockTarget(LONG* pPitch);
  void UnlockTarget(const RECT* pChanged);
  // Where a software read of this surface as a source goes.
  IDirectDrawSurface3* ReadSurface() {
    SettleStandIn();
    return m_pShadow ? m_pShadow : m_pSurface;
  }
  // The front's memory stops standing in for this buffer's shadow: the shadow is made.
  void SettleStandIn() {
    if (m_bShadowDue && m_bShadowInFront) MakeDueShadow();
  }
  // On a flip chain's front, before its memory is written.
  void BeforeFrontWrite() {
    if (m_pChainBack) m_pChainBack->SettleStandIn();
  }
  // A whole copy or fill that reaches both memories alike: the surface stands in again.
  void BothMemoriesAlike() { m_bShadowInFront = false; }
  void UnlinkChain();
  const BYTE* LockSource(LONG* pPitch);
  void UnlockSource();
  // Locks this surface for writing and the source for reading, or neither.
  bool LockPair(CDirSurf* pSource, BYTE*& pDst, LONG& nDstPitch, const BYTE*& pSrc, LONG& nSrcPitch);
  HRESULT DoBlt(bool bShadow, const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect, DWORD nFlags,
                DDBLTFX* pFx);
  HRESULT DoBltFast(bool bShadow, int x, int y, CDirSurf* pSource, const RECT* pSrcRect, DWORD nTrans);
  HRESULT PlainCopy(const RECT& dst, CDirSurf* pSource, const RECT& src);
  CDirSurf* RunEffectChain(CDirSurf* pSource, const CColorEffect* pEffects);
  bool TranslucentBlend(const RECT& dst, CDirSurf* pSource, const RECT& src, int t);
  bool AdditiveBlend(const RECT& dst, CDirSurf* pSource, const RECT& src);

  std::list<CDirSurf*>::iterator m_listPos;
  bool m_bListed = false;
  IDirectDrawSurface3* m_pSurface = nullptr;
  IDirectDrawSurface* m_pSurface1 = nullptr;
  IDirectDrawSurface3* m_pShadow = nullptr;
  IDirectDrawSurface* m_pShadow1 = nullptr;
  bool m_bDirect = false;
  bool m_bSavedDirect = false;
  DDSURFACEDESC m_desc = {};
  DDSURFACEDESC m_shadowDesc = {};
  DWORD m_nAttached = 0;
  RECT m_rect = {};
  DWORD m_nSize = 0;
  int m_nBits = 0;
  int m_nBytesPerRow = 0;
  int m_nBytesPerPixel = 1;
  int m_nPitchPixels = 0;
  bool m_bHasColorKey = false;
  LONG m_nColorKey = -1;
  BYTE* m_pAlphaMask = nullptr;
  bool m_bOpaqueAlpha = false;
  std::unique_ptr<CAlphaSpans> m_pAlphaSpans;
  CDirSurf* m_pEffectSurface = nullptr;
  bool m_bLockedShadow = false;
  bool m_bLockedSurface = false;
  bool m_bShadowDue = false;
  bool m_bShadowInFront = false;
  CDirectDrawMgr* m_pShadowMgr = nullptr;  // makes the due shadow
  CDirSurf* m_pChainBack = nullptr;        // on a flip chain's front: its one back buffer
  CDirSurf* m_pChainFront = nullptr;       // on that buffer: the front
  int m_nBackBuffers = 0;                  // on a flip chain's front
  bool m_bShadowTold = false;
  ShadowBlit m_shadowTold;
};

// The part of a decoded picture a surface keeps: the whole picture unless
// its loader was asked to trim it to the alpha bounding box.
struct SurfacePart {
  int nWidth = 0;  // the whole picture
  int nHeight = 0;
  int nLeft = 0;  // where the surface's pixels lie in it
  int nTop = 0;
  DWORD nFill = 0;  // the one pixel value (surface format) of every pixel left out; all are fully transparent
};

class COffscreenSurf : public CDirSurf {
 public:
  int GetKind() const override { return 2; }
  // Asks the loaders to keep only the alpha bounding box of a picture with
  // alpha (when all the pixels outside it are one colour) and no mask bytes
  // for an opaque one.
  void SetTrimToAlpha(bool b) { m_bTrim = b; }
  bool GetTrimToAlpha() const { return m_bTrim; }
  const SurfacePart& GetPart() const { return m_part; }
  void SetPart(const SurfacePart& part) { m_part = part; }
  bool IsPartial() const { return m_part.nWidth > 0 && (m_part.nWidth != GetWidth() || m_part.nHeight != GetHeight()); }
  virtual bool LoadFromData(CDirectDrawMgr* pMgr, const void* pData, int nType, DWORD nSize, DWORD nCaps,
                            LONG nColorKey);
  virtual bool LoadFromFile(CDirectDrawMgr* pMgr, const char* sPath, DWORD nCaps, LONG nColorKey);
  virtual bool CreateOfSize(CDirectDrawMgr* pMgr, int nWidth, int nHeight, int nDepth, DWORD nCaps, LONG nColorKey);
  bool LoadIntoExisting(CDirectDrawMgr* pMgr, const void* pData, int nType, DWORD nSize, LONG nFlags);
  bool LoadFileIntoExisting(CDirectDrawMgr* pMgr, const char* sPath, LONG nFlags);

 private:
  bool m_bTrim = false;
  SurfacePart m_part;
};

class CPrimarySurf : public CDirSurf {
 public:
  int GetKind() const override { return 1; }
  bool CreateFromDesc(CDirectDrawMgr* pMgr, const DDSURFACEDESC& desc) override;
  virtual bool CreatePrimary(CDirectDrawMgr* pMgr, DWORD nCaps, DWORD nDescFlags, int nBackBufferCount);
  virtual bool ReadPixelFormat();
};

// The module-wide row buffers of the software blits (one row of the widest surface).
BYTE* GetRowBuffer(int nWhich, size_t nBytes);
