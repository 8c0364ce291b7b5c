// A DirectDraw-like display layer implemented in software. Offers only what the
// engine calls: display modes, the co-operative level, a primary surface with
// back buffers and Flip, off-screen surfaces in plain memory, Lock/Unlock,
// Blt/BltFast with colour fill and source colour key, clippers, 256-entry
// palettes and surface loss. The visible picture goes to qwin::PresentFrame.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/ddraw/regions.h"

// ---- Result codes ----------------------------------------------------------
#define MAKE_DDHRESULT(code) ((HRESULT)(0x88760000u | (code)))

#define DD_OK S_OK
#define DDERR_GENERIC E_FAIL
#define DDERR_UNSUPPORTED E_NOTIMPL
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_INVALIDCAPS MAKE_DDHRESULT(100)
#define DDERR_INVALIDMODE MAKE_DDHRESULT(120)
#define DDERR_INVALIDOBJECT MAKE_DDHRESULT(130)
#define DDERR_INVALIDPIXELFORMAT MAKE_DDHRESULT(145)
#define DDERR_INVALIDRECT MAKE_DDHRESULT(150)
#define DDERR_LOCKEDSURFACES MAKE_DDHRESULT(160)
#define DDERR_NO3D MAKE_DDHRESULT(170)
#define DDERR_NOALPHAHW MAKE_DDHRESULT(180)
#define DDERR_NOCOLORCONVHW MAKE_DDHRESULT(210)
#define DDERR_NOCOOPERATIVELEVELSET MAKE_DDHRESULT(212)
#define DDERR_NOEXCLUSIVEMODE MAKE_DDHRESULT(225)
#define DDERR_NOGDI MAKE_DDHRESULT(240)
#define DDERR_NOMIRRORHW MAKE_DDHRESULT(250)
#define DDERR_NOTFOUND MAKE_DDHRESULT(255)
#define DDERR_NOOVERLAYHW MAKE_DDHRESULT(260)
#define DDERR_NORASTEROPHW MAKE_DDHRESULT(280)
#define DDERR_NOROTATIONHW MAKE_DDHRESULT(290)
#define DDERR_NOSTRETCHHW MAKE_DDHRESULT(310)
#define DDERR_NOT8BITCOLOR MAKE_DDHRESULT(320)
#define DDERR_NOTEXTUREHW MAKE_DDHRESULT(330)
#define DDERR_NOVSYNCHW MAKE_DDHRESULT(335)
#define DDERR_NOZBUFFERHW MAKE_DDHRESULT(340)
#define DDERR_OUTOFCAPS MAKE_DDHRESULT(360)
#define DDERR_OUTOFVIDEOMEMORY MAKE_DDHRESULT(380)
#define DDERR_PALETTEBUSY MAKE_DDHRESULT(387)
#define DDERR_SURFACEBUSY MAKE_DDHRESULT(430)
#define DDERR_SURFACEISOBSCURED MAKE_DDHRESULT(440)
#define DDERR_SURFACELOST MAKE_DDHRESULT(450)
#define DDERR_SURFACENOTATTACHED MAKE_DDHRESULT(460)
#define DDERR_TOOBIGSIZE MAKE_DDHRESULT(480)
#define DDERR_TOOBIGWIDTH MAKE_DDHRESULT(490)
#define DDERR_VERTICALBLANKINPROGRESS MAKE_DDHRESULT(537)
#define DDERR_WASSTILLDRAWING MAKE_DDHRESULT(540)
#define DDERR_XALIGN MAKE_DDHRESULT(560)
#define DDERR_DIRECTDRAWALREADYCREATED MAKE_DDHRESULT(562)
#define DDERR_NODIRECTDRAWHW MAKE_DDHRESULT(563)
#define DDERR_PRIMARYSURFACEALREADYEXISTS MAKE_DDHRESULT(564)
#define DDERR_HWNDSUBCLASSED MAKE_DDHRESULT(570)
#define DDERR_HWNDALREADYSET MAKE_DDHRESULT(571)
#define DDERR_NOPALETTEHW MAKE_DDHRESULT(573)
#define DDERR_EXCLUSIVEMODEALREADYSET MAKE_DDHRESULT(581)
#define DDERR_NOTFLIPPABLE MAKE_DDHRESULT(582)
#define DDERR_NOTLOCKED MAKE_DDHRESULT(584)
#define DDERR_WRONGMODE MAKE_DDHRESULT(587)
#define DDERR_IMPLICITLYCREATED MAKE_DDHRESULT(588)

// ---- Flags -----------------------------------------------------------------
#define DDCREATE_EMULATIONONLY ((void*)2)

#define DDSCL_FULLSCREEN 0x1
#define DDSCL_ALLOWREBOOT 0x2
#define DDSCL_NOWINDOWCHANGES 0x4
#define DDSCL_NORMAL 0x8
#define DDSCL_EXCLUSIVE 0x10
#define DDSCL_ALLOWMODEX 0x40

#define DDCAPS_BANKSWITCHED 0x8000000

#define DDSD_CAPS 0x1
#define DDSD_HEIGHT 0x2
#define DDSD_WIDTH 0x4
#define DDSD_PITCH 0x8
#define DDSD_BACKBUFFERCOUNT 0x20
#define DDSD_CKSRCBLT 0x10000
#define DDSD_PIXELFORMAT 0x1000
#define DDSD_LPSURFACE 0x800
#define DDSD_REFRESHRATE 0x40000

#define DDSCAPS_BACKBUFFER 0x4
#define DDSCAPS_COMPLEX 0x8
#define DDSCAPS_FLIP 0x10
#define DDSCAPS_FRONTBUFFER 0x20
#define DDSCAPS_OFFSCREENPLAIN 0x40
#define DDSCAPS_PRIMARYSURFACE 0x200
#define DDSCAPS_SYSTEMMEMORY 0x800
#define DDSCAPS_VIDEOMEMORY 0x4000

#define DDPF_PALETTEINDEXED8 0x20
#define DDPF_RGB 0x40

#define DDLOCK_WAIT 0x1
#define DDLOCK_NOSYSLOCK 0x800

#define DDBLT_COLORFILL 0x400
#define DDBLT_DDFX 0x800
#define DDBLT_KEYSRC 0x8000
#define DDBLT_WAIT 0x1000000

#define DDBLTFAST_NOCOLORKEY 0x0
#define DDBLTFAST_SRCCOLORKEY 0x1
#define DDBLTFAST_WAIT 0x10

#define DDBLTFX_MIRRORLEFTRIGHT 0x2
#define DDBLTFX_MIRRORUPDOWN 0x4

#define DDFLIP_WAIT 0x1
#define DDGFS_ISFLIPDONE 0x2
#define DDWAITVB_BLOCKBEGIN 0x1

#define DDCKEY_SRCBLT 0x8

#define DDPCAPS_8BIT 0x4
#define DDPCAPS_ALLOW256 0x40

// ---- Records -----------------------------------------------------------------
struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS {
  DWORD dwCaps;
};

struct DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwRefreshRate;
  void* lpSurface;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};

struct DDCAPS {
  DWORD dwSize;
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCKeyCaps;
  DWORD dwFXCaps;
  DWORD dwPalCaps;
  DWORD dwVidMemTotal;
  DWORD dwVidMemFree;
  DWORD dwReserved[83];
};

struct DDBLTFX {
  DWORD dwSize;
  DWORD dwDDFX;
  DWORD dwFillColor;
  DWORD dwReserved[22];
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

typedef const GUID& REFIID;
extern const GUID IID_IDirectDraw2;
extern const GUID IID_IDirectDrawSurface3;

typedef HRESULT (*LPDDENUMMODESCALLBACK)(DDSURFACEDESC* desc, void* context);
#define DDENUMRET_CANCEL 0
#define DDENUMRET_OK 1

// ---- Objects -------------------------------------------------------------------
class IDirectDraw;
class IDirectDrawSurface;
class IDirectDrawPalette;
class IDirectDrawClipper;
typedef IDirectDraw IDirectDraw2;
typedef IDirectDrawSurface IDirectDrawSurface3;

namespace qwin {
struct DDrawDevice;
struct DDrawSurfaceData;
}  // namespace qwin

class IDirectDrawClipper {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT SetHWnd(DWORD flags, HWND hwnd);
  HWND GetHWnd() const { return m_hWnd; }

 private:
  friend class IDirectDraw;
  IDirectDrawClipper() = default;
  ULONG m_nRefs = 1;
  HWND m_hWnd = nullptr;
};

class IDirectDrawPalette {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries);
  HRESULT GetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY* entries) const;

 private:
  friend class IDirectDraw;
  friend class IDirectDrawSurface;
  IDirectDrawPalette() = default;
  ULONG m_nRefs = 1;
  PALETTEENTRY m_entries[256] = {};
};

class IDirectDrawSurface {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT QueryInterface(REFIID iid, void** out);

  HRESULT GetSurfaceDesc(DDSURFACEDESC* desc);
  HRESULT GetCaps(DDSCAPS* caps);
  HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, void* event);
  HRESULT Unlock(void* bits);
  // Stand-in extra: an unlock that names the part written while locked (null:
  // nothing was written), so only that part counts as changed.
  HRESULT UnlockChanged(const RECT* changed);
  HRESULT Blt(RECT* dstRect, IDirectDrawSurface* src, RECT* srcRect, DWORD flags, DDBLTFX* fx);
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* src, RECT* srcRect, DWORD trans);
  HRESULT Flip(IDirectDrawSurface* target, DWORD flags);
  HRESULT GetFlipStatus(DWORD flags);
  HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** out);
  HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key);
  HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key);
  HRESULT SetPalette(IDirectDrawPalette* palette);
  HRESULT SetClipper(IDirectDrawClipper* clipper);
  HRESULT Restore();
  HRESULT IsLost();

  // Stand-in extras: the memory behind the surface, for tests and presenters.
  const qwin::DDrawSurfaceData* Data() const { return m_pData; }
  // A whole copy of src onto this surface (same size and depth), put off
  // until either memory is next used (locked, blitted from or onto, flipped,
  // presented or freed): it then runs first, so no reader sees it late.
  HRESULT PutOffCopyFrom(IDirectDrawSurface* src);
  bool HasPutOffCopy() const;
  // Runs the copy put off onto this surface now, leaving the tiles set in keep
  // as they are (a later copy from the same source takes them); false when
  // none was waiting.
  bool EndPutOffCopy(const qwin::TileMask* keep);
  // Forgets the copy put off onto this surface without running it; false
  // when none was waiting.
  bool DropPutOffCopy();
  // Copies the tiles set in tiles from src (same size and depth).
  HRESULT CopyTilesFrom(IDirectDrawSurface* src, const qwin::TileMask& tiles);
  // Adds the tiles of this memory written after stamp.
  void AddChangesSince(uint64_t stamp, qwin::TileMask& mask) const;
  // The memory's identity and the stamp of its last write.
  uint64_t MemoryId() const;
  uint64_t LastWriteStamp() const;

 private:
  friend class IDirectDraw;
  friend struct qwin::DDrawDevice;
  IDirectDrawSurface() = default;
  ~IDirectDrawSurface();
  HRESULT CheckUsable() const;
  // Both usable, not the same memory, of one size and format.
  HRESULT CheckCopyPair(IDirectDrawSurface* src) const;
  // Hands the primary's picture on with what changed since this memory was last shown.
  void Present();

  ULONG m_nRefs = 1;
  qwin::DDrawDevice* m_pDevice = nullptr;
  qwin::DDrawSurfaceData* m_pData = nullptr;  // swapped by Flip
  IDirectDrawSurface* m_pBack = nullptr;      // next surface of a flip chain
  IDirectDrawSurface* m_pChainOwner = nullptr;
  IDirectDrawPalette* m_pPalette = nullptr;
  IDirectDrawClipper* m_pClipper = nullptr;
  DWORD m_nCaps = 0;
  bool m_bLocked = false;
  RECT m_lockRect = {};
  bool m_bLost = false;
  unsigned m_nModeSerial = 0;
};

class IDirectDraw {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT QueryInterface(REFIID iid, void** out);

  HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags);
  HRESULT GetCaps(DDCAPS* hardware, DDCAPS* emulation);
  HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC* filter, void* context, LPDDENUMMODESCALLBACK callback);
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refresh, DWORD flags);
  HRESULT RestoreDisplayMode();
  HRESULT GetDisplayMode(DDSURFACEDESC* desc);
  HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, void* outer);
  HRESULT CreatePalette(DWORD flags, const PALETTEENTRY* entries, IDirectDrawPalette** out, void* outer);
  HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, void* outer);
  HRESULT WaitForVerticalBlank(DWORD flags, void* event);

 private:
  friend HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** out, void* outer);
  IDirectDraw();
  ~IDirectDraw();
  ULONG m_nRefs = 1;
  qwin::DDrawDevice* m_pDevice = nullptr;
};

HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** out, void* outer);

// ---- Stand-in controls (tests and the platform) ------------------------------
namespace qwin {

// The surface memory: rows top-down, pitch bytes apart.
struct DDrawSurfaceData {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  int pitch = 0;
  DDPIXELFORMAT format = {};
  BYTE* bits = nullptr;
  size_t mappedBytes = 0;  // mapped memory of its own (0: from the allocator)
  DDCOLORKEY srcKey = {};
  bool hasSrcKey = false;
  uint64_t id = 0;                         // unique for the process
  ChangeLog changes;                       // every write
  CopyRecord copy;                         // the last whole copy into this memory
  uint64_t shownStamp = 0;                 // when this memory was last presented (0: never)
  DDrawSurfaceData* putOffFrom = nullptr;  // a whole copy from there waits
};

// Failures the engine handles; each can be limited to one colour depth.
enum class DDrawFail {
  Create,
  QueryInterface,
  CooperativeLevel,
  DisplayMode,
  PrimarySurface,
  BackBuffer,
  OffscreenSurface,
  Count
};
// depth 0 = fail at any depth; count = how many calls fail (-1 = all).
void DDrawInjectFailure(DDrawFail point, int depth = 0, int count = -1);
void DDrawClearFailures();

// 16-bit modes use 565 unless 555 is chosen here.
void DDrawSetSixteenBitLayout(int layout);
// Marks every surface of every device lost (as when the application loses focus).
void DDrawLoseAllSurfaces();
// Number of frames handed to PresentFrame so far.
int DDrawPresentCount();
struct FrameImage;
// The picture of surface memory as a frame (no palette, nothing marked changed).
void DescribeSurfaceFrame(const DDrawSurfaceData& data, FrameImage& frame);
// The live primary surface of the device, or null.
IDirectDrawSurface* DDrawCurrentPrimary();

}  // namespace qwin
