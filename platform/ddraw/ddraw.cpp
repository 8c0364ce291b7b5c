// Software display device: every surface is plain memory; the primary is shown
// through qwin::PresentFrame whenever its picture changes.
#include "platform/ddraw/ddraw.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/core/backend.h"
#include "platform/ddraw/pixelcopy.h"

// Implements the DirectDraw objects on ordinary memory. An IDirectDraw and the surfaces it makes
// share one reference-counted DDrawDevice, which holds the mode, the cooperative level and the
// list of surfaces. Pixels live in a separate DDrawSurfaceData, so Flip can hand memory from one
// surface to another. A write first settles the put-off copies that touch its memory, then changes
// the pixels, notes the region and calls Present, which shows the primary and ignores other
// surfaces. SetCooperativeLevel has to succeed before CreateSurface, and SetDisplayMode also needs
// exclusive fullscreen.
const GUID IID_IDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const GUID IID_IDirectDrawSurface3 = {0xDA044E00, 0x69B2, 0x11D0, {0xA1, 0xD5, 0x00, 0xAA, 0x00, 0xB8, 0xDF, 0xBB}};

namespace qwin {

struct Mode {
  int width, height, bpp;
};

// The count starts at 1 for the IDirectDraw that makes the device, and each surface adds one. The
// device therefore outlives a released IDirectDraw until its last surface is gone.
struct DDrawDevice {
  ULONG refs = 1;
  HWND hwnd = nullptr;
  DWORD coop = 0;
  Mode mode{};
  Mode desktop{};
  // Each surface records this number when it is made. Restore compares the two, so a surface from
  // before a mode change cannot be brought back.
  unsigned modeSerial = 1;
  // Plain pointers that hold no reference; a surface takes itself out in its destructor.
  std::vector<IDirectDrawSurface*> surfaces;
  IDirectDrawSurface* primary = nullptr;

  void AddRef() { ++refs; }
  void Release();
  // Both bits have to be set, hence the comparison with the full mask instead of a test for
  // non-zero.
  bool Exclusive() const {
    return (coop & (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE)) == (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
  }
  // Only flags are set; pixels stay allocated. After a focus loss the serial is unchanged and
  // Restore works. After a mode change it goes, say, from 1 to 2, and surfaces made under 1 have
  // to be created again.
  void LoseAll(bool modeChanged) {
    if (modeChanged) ++modeSerial;
    // Video memory is lost on a focus change; a mode change loses everything.
    for (IDirectDrawSurface* s : surfaces)
      if (modeChanged || (s->m_nCaps & DDSCAPS_VIDEOMEMORY)) s->m_bLost = true;
  }
  // Setting the mode that is already active loses nothing, so surfaces survive a repeated call.
  void ChangeMode(const Mode& m) {
    bool changed = m.width != mode.width || m.height != mode.height || m.bpp != mode.bpp;
    mode = m;
    if (changed) LoseAll(true);
  }
};

namespace {

// A depth of 0 matches every call; another value matches only calls made for that bit depth.
struct FailRule {
  int depth = 0;
  int count = 0;  // 0 = off, -1 = always
};
FailRule g_fail[static_cast<int>(DDrawFail::Count)];
// Read whenever a pixel format is filled in. Surfaces store their format when made, so a later
// change does not touch existing ones.
int g_sixteen = 565;
int g_presents = 0;
std::vector<DDrawDevice*> g_devices;

// Decides whether an injected failure hits this call and uses up one count if so. A rule {16, 2}
// fails the next two calls at 16 bits and then turns itself off. Calls at 32 bits, or calls that
// pass 0 because they have no depth, neither fail nor use up the count. A count of -1 is not
// lowered, so it keeps failing.
bool ShouldFail(DDrawFail point, int depth) {
  FailRule& r = g_fail[static_cast<int>(point)];
  if (r.count == 0) return false;
  if (r.depth != 0 && depth != 0 && r.depth != depth) return false;
  if (r.depth != 0 && depth == 0) return false;
  if (r.count > 0) --r.count;
  return true;
}

// EnumDisplayModes reports the modes in this order, which is not sorted by size or depth.
const Mode kModes[] = {{1024, 768, 16}, {640, 480, 32}, {800, 600, 16}, {1024, 768, 32}, {640, 480, 16},
                       {800, 600, 32},  {1024, 768, 8}, {640, 480, 8},  {800, 600, 8}};
// The windowed primary stands for the window's client area.
constexpr int kClientWidth = 1024;
constexpr int kClientHeight = 768;
// At this limit a 32-bit row takes 65536 bytes and a square surface 1 GiB, so the int arithmetic
// for the pitch cannot overflow.
constexpr int kMaxSide = 16384;
// Surfaces of this many bytes or more are mapped memory of their own.
constexpr size_t kMappedSurfaceBytes = 1u << 20;
// The share of changed tiles above which a copy takes the whole surface.
constexpr double kWholeCopyShare = 0.6;

Mode CurrentDesktop() {
  qwin::DesktopMode d = qwin::GetDesktopMode();
  return {d.width, d.height, d.bitsPerPixel};
}

// The desktop's own mode is accepted even when the table lacks it, so a program can always ask for
// the mode it started in.
bool KnownMode(const Mode& m, const Mode& desktop) {
  if (m.width == desktop.width && m.height == desktop.height && m.bpp == desktop.bpp) return true;
  for (const Mode& k : kModes)
    if (k.width == m.width && k.height == m.height && k.bpp == m.bpp) return true;
  return false;
}

}  // namespace

// At 8 bits the masks stay zero because a pixel is a palette index. 24 and 32 bits share the
// default masks, and the two 16-bit layouts differ only in red and green.
void FillPixelFormat(DDPIXELFORMAT& pf, int bpp) {
  std::memset(&pf, 0, sizeof pf);
  pf.dwSize = sizeof pf;
  pf.dwFlags = DDPF_RGB;
  pf.dwRGBBitCount = static_cast<DWORD>(bpp);
  switch (bpp) {
    case 8: pf.dwFlags |= DDPF_PALETTEINDEXED8; break;
    case 16:
      if (g_sixteen == 555) {
        pf.dwRBitMask = 0x7C00;
        pf.dwGBitMask = 0x03E0;
      } else {
        pf.dwRBitMask = 0xF800;
        pf.dwGBitMask = 0x07E0;
      }
      pf.dwBBitMask = 0x001F;
      break;
    default:
      pf.dwRBitMask = 0xFF0000;
      pf.dwGBitMask = 0x00FF00;
      pf.dwBBitMask = 0x0000FF;
      break;
  }
}

void DDrawDevice::Release() {
  if (--refs == 0) {
    // The device leaves the global list before it is deleted, since DDrawLoseAllSurfaces and
    // DDrawCurrentPrimary walk that list.
    g_devices.erase(std::remove(g_devices.begin(), g_devices.end(), this), g_devices.end());
    delete this;
  }
}

void DDrawInjectFailure(DDrawFail point, int depth, int count) { g_fail[static_cast<int>(point)] = {depth, count}; }
void DDrawClearFailures() {
  for (FailRule& r : g_fail) r = {};
}
// Anything other than 555 selects 565.
void DDrawSetSixteenBitLayout(int layout) { g_sixteen = layout == 555 ? 555 : 565; }
void DDrawLoseAllSurfaces() {
  // Passing false leaves system memory surfaces alone and keeps the mode serial, so the lost
  // surfaces can be restored.
  for (DDrawDevice* d : g_devices) d->LoseAll(false);
}
int DDrawPresentCount() { return g_presents; }

// Hands out a pointer to the live pixels, not a copy, so the frame is good only while this memory
// exists. The palette and the list of changes are left for the caller to fill in.
void DescribeSurfaceFrame(const DDrawSurfaceData& d, FrameImage& f) {
  f.source = d.id;
  f.pixels = d.bits;
  f.width = d.width;
  f.height = d.height;
  f.pitch = d.pitch;
  f.bitsPerPixel = d.bitsPerPixel;
  f.rMask = d.format.dwRBitMask;
  f.gMask = d.format.dwGBitMask;
  f.bMask = d.format.dwBBitMask;
}
IDirectDrawSurface* DDrawCurrentPrimary() {
  for (DDrawDevice* d : g_devices)
    if (d->primary) return d->primary;
  return nullptr;
}

// Makes zeroed pixel memory together with its description, or returns null with nothing left
// allocated. The caller owns the result and gives it back through FreeSurfaceData.
static DDrawSurfaceData* NewSurfaceData(int width, int height, int bpp) {
  auto* data = new (std::nothrow) DDrawSurfaceData;
  if (!data) return nullptr;
  data->width = width;
  data->height = height;
  data->bitsPerPixel = bpp;
  static uint64_t s_nextId = 0;
  // Ids start at 1 and are not reused. A record that some memory is a copy of id 5 therefore
  // cannot match a later block that happens to land at the same address.
  data->id = ++s_nextId;
  // Rows start 16-byte aligned, so the pitch is usually wider than a row.
  data->pitch = ((width * (bpp / 8)) + 15) & ~15;
  FillPixelFormat(data->format, bpp);
  size_t bytes = static_cast<size_t>(data->pitch) * static_cast<size_t>(height);
  // Zeroed memory: a large surface is mapped pages of its own, untouched
  // (and so costing nothing) until drawn on and given back whole when freed,
  // whatever the allocator keeps for itself.
  static_assert(alignof(std::max_align_t) >= 16, "surface rows need 16-byte alignment");
  // A 640x480 surface at 16 bits takes 614400 bytes and comes from calloc; 1024x768 at 16 bits
  // takes 1572864 and is mapped. If mapping fails, bits stays null and the check below reports it.
  if (bytes >= kMappedSurfaceBytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      data->bits = static_cast<BYTE*>(p);
      // A non-zero size here is what tells FreeSurfaceData to unmap the memory instead of calling
      // free.
      data->mappedBytes = bytes;
    }
  } else {
    // calloc may return null for zero bytes, which would look like running out of memory, so at
    // least 16 are asked for.
    data->bits = static_cast<BYTE*>(std::calloc(bytes ? bytes : 16, 1));
  }
  if (!data->bits) {
    delete data;
    return nullptr;
  }
  return data;
}

// ---- Put-off whole copies ---------------------------------------------------------
// Memories a whole copy waits for (rarely more than two).
std::vector<DDrawSurfaceData*> g_putOff;

// Takes d off the waiting list; the memory its copy would have come from.
static DDrawSurfaceData* TakePutOff(DDrawSurfaceData* d) {
  // When d is not waiting, nothing is erased and null comes back, so callers need not check first.
  g_putOff.erase(std::remove(g_putOff.begin(), g_putOff.end(), d), g_putOff.end());
  DDrawSurfaceData* s = d->putOffFrom;
  d->putOffFrom = nullptr;
  return s;
}

// A plain copy from s onto d of the same size and format.
static BlitArgs PlainCopyArgs(DDrawSurfaceData* d, const DDrawSurfaceData* s) {
  BlitArgs a;
  a.dst = d->bits;
  a.dstPitch = d->pitch;
  a.src = s->bits;
  a.srcPitch = s->pitch;
  a.bpp = d->bitsPerPixel;
  // The size of d serves for both sides, so callers must have checked that s has the same size and
  // depth.
  a.dstRect = a.srcRect = RECT{0, 0, d->width, d->height};
  return a;
}

// Copies the tiles of mask from s onto d and notes them; false when none were.
static bool CopyTiles(DDrawSurfaceData* d, const DDrawSurfaceData* s, const TileMask& mask) {
  BlitArgs a = PlainCopyArgs(d, s);
  std::vector<RECT> rects;
  mask.ToRects(rects);
  for (const RECT& r : rects) {
    a.dstRect = a.srcRect = r;
    BlitPixels(a);
    // Each piece is noted on d, so later copies and presents that look at d's history see it as
    // written.
    d->changes.Note(r, d->width, d->height);
  }
  return !rects.empty();
}

// A plain copy of all of s onto d, over only the tiles either side changed
// since d was last a copy of s; the tiles set in keep are left as they are
// and count as written.
static void CopyWhole(DDrawSurfaceData* d, const DDrawSurfaceData* s, const TileMask* keep) {
  // The record in d->copy says which memory d was last copied from and the stamps of both sides at
  // that moment. If it names s, the tiles to move are those changed on s since, those changed on d
  // since, and those left different last time. Without such a record everything has to be copied.
  TileMask mask;
  const bool known = RegionTrackingOn() && d->copy.source == s->id;
  if (known || keep) mask.Reset(d->width, d->height);
  if (known) {
    s->changes.AddSince(d->copy.srcStamp, mask);
    d->changes.AddSince(d->copy.dstStamp, mask);
    // Tiles that an earlier call kept still differ from s although neither side has changed since,
    // so the stamps alone would miss them.
    if (d->copy.differs.Cols() == mask.Cols() && d->copy.differs.Rows() == mask.Rows()) mask.Add(d->copy.differs);
  } else if (keep) {
    mask.SetAll();
  }
  TileMask kept;
  if (keep) {
    // The two removals leave in kept the overlap of both sets. If tiles 1, 2 and 3 differ and keep
    // holds 2 and 5, mask ends as 1 and 3 and kept as 2; tile 5 did not differ and needs no
    // record.
    kept = mask;  // the tiles that differ and stay so
    mask.Remove(*keep);
    kept.Remove(mask);
  }
  // When most of it changed, one copy of everything is cheaper than many pieces.
  if (keep || (known && mask.Share() < kWholeCopyShare)) {
    CopyTiles(d, s, mask);
  } else {
    BlitPixels(PlainCopyArgs(d, s));
    d->changes.NoteAll(d->width, d->height);
  }
  // The stamps are read after the copy has noted its own writes. Taken earlier, they would make
  // those writes look like changes and the next copy would move the same tiles again.
  d->copy = {s->id, CurrentChangeStamp(), CurrentChangeStamp(), std::move(kept)};
}

// Runs the copy waiting for d, if any.
static void Settle(DDrawSurfaceData* d) {
  if (!d || !d->putOffFrom) return;
  // d leaves the list before any pixels move, so the recursion cannot come back to it. If s waits
  // for a copy itself, that one runs first, or d would receive outdated pixels.
  DDrawSurfaceData* s = TakePutOff(d);
  Settle(s);
  CopyWhole(d, s, nullptr);
}

// Before a write to d: its own waiting copy, and those that read it.
static void SettleForWrite(DDrawSurfaceData* d) {
  // Has to run before the first byte of d changes. A copy still waiting for d would later wipe out
  // the new pixels, and memories waiting to read d would receive them instead of the old ones. d's
  // own copy comes first because the others read its result.
  if (g_putOff.empty() || !d) return;
  Settle(d);
  for (size_t i = 0; i < g_putOff.size();)
    if (g_putOff[i]->putOffFrom == d)
      Settle(g_putOff[i]);
    else
      ++i;
}

static void FreeSurfaceData(DDrawSurfaceData* data) {
  if (!data) return;
  // A copy onto memory that goes is dropped; one from it runs now.
  TakePutOff(data);
  SettleForWrite(data);
  // The backend is told while the pixels still exist, before the memory behind this id is
  // released.
  qwin::FrameSourceGone(data->id);
  if (data->mappedBytes)
    munmap(data->bits, data->mappedBytes);
  else
    std::free(data->bits);
  delete data;
}

}  // namespace qwin

using qwin::DDrawDevice;
using qwin::DDrawFail;
using qwin::DDrawSurfaceData;

// ---- Clipper and palette ------------------------------------------------------
ULONG IDirectDrawClipper::AddRef() { return ++m_nRefs; }
ULONG IDirectDrawClipper::Release() {
  // The count is kept in a local because the member no longer exists after the delete.
  ULONG n = --m_nRefs;
  if (n == 0) delete this;
  return n;
}
HRESULT IDirectDrawClipper::SetHWnd(DWORD, HWND hwnd) {
  // Blt only asks whether a clipper is attached and clips to the surface bounds; it does not look
  // at this window.
  m_hWnd = hwnd;
  return DD_OK;
}

ULONG IDirectDrawPalette::AddRef() { return ++m_nRefs; }
ULONG IDirectDrawPalette::Release() {
  ULONG n = --m_nRefs;
  if (n == 0) delete this;
  return n;
}
HRESULT IDirectDrawPalette::SetEntries(DWORD, DWORD start, DWORD count, const PALETTEENTRY* entries) {
  // Comparing count with 256 - start avoids a sum that could wrap: start 1 with count 0xFFFFFFFF
  // would add up to 0 and pass. Start 256 with count 0 is allowed and copies nothing.
  if (!entries || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
  // Present reads the entries afresh each time, so new colours appear with the next present of a
  // surface that uses this palette.
  std::memcpy(m_entries + start, entries, count * sizeof(PALETTEENTRY));
  return DD_OK;
}
HRESULT IDirectDrawPalette::GetEntries(DWORD, DWORD start, DWORD count, PALETTEENTRY* entries) const {
  if (!entries || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
  std::memcpy(entries, m_entries + start, count * sizeof(PALETTEENTRY));
  return DD_OK;
}

// ---- DirectDraw object ----------------------------------------------------------
HRESULT DirectDrawCreate(GUID*, IDirectDraw** out, void*) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (qwin::ShouldFail(DDrawFail::Create, 0)) return DDERR_NODIRECTDRAWHW;
  auto* dd = new (std::nothrow) IDirectDraw;
  // The constructor cannot return an error, so a null m_pDevice is the sign that the device could
  // not be allocated.
  if (!dd || !dd->m_pDevice) {
    delete dd;
    return DDERR_OUTOFMEMORY;
  }
  *out = dd;
  return DD_OK;
}

IDirectDraw::IDirectDraw() {
  m_pDevice = new (std::nothrow) DDrawDevice;
  if (m_pDevice) {
    m_pDevice->desktop = qwin::CurrentDesktop();
    // The desktop mode is taken once here and is what RestoreDisplayMode goes back to.
    m_pDevice->mode = m_pDevice->desktop;
    qwin::g_devices.push_back(m_pDevice);
  }
}
IDirectDraw::~IDirectDraw() {
  // Gives up only this object's reference; surfaces that are still alive keep the device.
  if (m_pDevice) m_pDevice->Release();
}
ULONG IDirectDraw::AddRef() { return ++m_nRefs; }
ULONG IDirectDraw::Release() {
  ULONG n = --m_nRefs;
  if (n == 0) delete this;
  return n;
}
HRESULT IDirectDraw::QueryInterface(REFIID iid, void** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (std::memcmp(&iid, &IID_IDirectDraw2, sizeof(GUID)) != 0) return E_NOTIMPL;
  if (qwin::ShouldFail(DDrawFail::QueryInterface, 0)) return E_NOTIMPL;
  // The newer interface is the same object, so the caller gets one more reference on the shared
  // count and has to release it.
  AddRef();
  *out = this;
  return DD_OK;
}

// Fullscreen needs the exclusive flag and a window; otherwise the normal flag is required, and the
// window may be null. Everything is checked before anything is stored, so a refused call keeps the
// previous level. An accepted level is never 0, which is how CreateSurface knows that one was set.
HRESULT IDirectDraw::SetCooperativeLevel(HWND hwnd, DWORD flags) {
  if (qwin::ShouldFail(DDrawFail::CooperativeLevel, 0)) return DDERR_EXCLUSIVEMODEALREADYSET;
  bool full = (flags & DDSCL_FULLSCREEN) != 0;
  if (full && !(flags & DDSCL_EXCLUSIVE)) return DDERR_INVALIDPARAMS;
  if (!full && !(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
  if (!hwnd && full) return DDERR_INVALIDPARAMS;
  m_pDevice->hwnd = hwnd;
  m_pDevice->coop = flags;
  // The window is switched only when its state differs, so repeating a call does not touch it.
  if (hwnd && qwin::IsWindowFullscreen(hwnd) != full) qwin::SetWindowFullscreen(hwnd, full);
  return DD_OK;
}

HRESULT IDirectDraw::GetCaps(DDCAPS* hardware, DDCAPS* emulation) {
  for (DDCAPS* c : {hardware, emulation}) {
    if (!c) continue;
    // The caller must fill in dwSize beforehand. Clearing the struct wipes it, which is why it is
    // written again.
    if (c->dwSize != sizeof(DDCAPS)) return DDERR_INVALIDPARAMS;
    std::memset(c, 0, sizeof *c);
    c->dwSize = sizeof(DDCAPS);
    c->dwCaps = 0x40 /*blt*/ | 0x400 /*colour fill*/ | 0x400000 /*colour key*/;
    c->dwVidMemTotal = c->dwVidMemFree = 256u << 20;
  }
  return DD_OK;
}

HRESULT IDirectDraw::EnumDisplayModes(DWORD, DDSURFACEDESC*, void* context, LPDDENUMMODESCALLBACK callback) {
  if (!callback) return DDERR_INVALIDPARAMS;
  // A copy of the table, because the desktop mode is added at the end when it is not listed.
  std::vector<qwin::Mode> modes(std::begin(qwin::kModes), std::end(qwin::kModes));
  const qwin::Mode& d = m_pDevice->desktop;
  if (std::none_of(modes.begin(), modes.end(),
                   [&](const qwin::Mode& m) { return m.width == d.width && m.height == d.height && m.bpp == d.bpp; }))
    modes.push_back(d);
  for (const qwin::Mode& m : modes) {
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH | DDSD_REFRESHRATE;
    desc.dwWidth = static_cast<DWORD>(m.width);
    desc.dwHeight = static_cast<DWORD>(m.height);
    // The plain row length, without the 16-byte rounding of NewSurfaceData. Code that addresses
    // pixels must use the pitch reported by the surface.
    desc.lPitch = m.width * (m.bpp / 8);
    desc.dwRefreshRate = 60;
    qwin::FillPixelFormat(desc.ddpfPixelFormat, m.bpp);
    // Stopping early is the callback's choice and not an error, so the result is still DD_OK.
    if (callback(&desc, context) == DDENUMRET_CANCEL) break;
  }
  return DD_OK;
}

HRESULT IDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD, DWORD) {
  if (!m_pDevice->Exclusive()) return DDERR_NOEXCLUSIVEMODE;
  if (qwin::ShouldFail(DDrawFail::DisplayMode, static_cast<int>(bpp))) return DDERR_UNSUPPORTED;
  qwin::Mode m{static_cast<int>(width), static_cast<int>(height), static_cast<int>(bpp)};
  if (!qwin::KnownMode(m, m_pDevice->desktop)) return DDERR_INVALIDMODE;
  // If the mode really changes, every existing surface is lost for good: Restore answers
  // DDERR_WRONGMODE, and the caller has to release and create them again.
  m_pDevice->ChangeMode(m);
  return DD_OK;
}

HRESULT IDirectDraw::RestoreDisplayMode() {
  // Exclusive mode is not required here, so this also works after the level went back to normal.
  m_pDevice->ChangeMode(m_pDevice->desktop);
  return DD_OK;
}

HRESULT IDirectDraw::GetDisplayMode(DDSURFACEDESC* desc) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  const qwin::Mode& m = m_pDevice->mode;
  std::memset(desc, 0, sizeof *desc);
  desc->dwSize = sizeof *desc;
  desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH | DDSD_REFRESHRATE;
  desc->dwWidth = static_cast<DWORD>(m.width);
  desc->dwHeight = static_cast<DWORD>(m.height);
  desc->lPitch = m.width * (m.bpp / 8);
  desc->dwRefreshRate = 60;
  qwin::FillPixelFormat(desc->ddpfPixelFormat, m.bpp);
  return DD_OK;
}

HRESULT IDirectDraw::CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, void*) {
  if (!desc || !out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  DDrawDevice* dev = m_pDevice;
  if (dev->coop == 0) return DDERR_NOCOOPERATIVELEVELSET;
  DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : 0;
  int width, height, bpp;
  int backCount = 0;
  // A primary ignores any size or format in desc: its depth comes from the current mode, and its
  // size from the mode when exclusive or from the fixed client area when windowed.
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    if (dev->primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    bpp = dev->mode.bpp;
    if (qwin::ShouldFail(DDrawFail::PrimarySurface, bpp)) return DDERR_OUTOFVIDEOMEMORY;
    if (dev->Exclusive()) {
      width = dev->mode.width;
      height = dev->mode.height;
    } else {
      width = qwin::kClientWidth;
      height = qwin::kClientHeight;
    }
    if (caps & DDSCAPS_FLIP) {
      if (!dev->Exclusive()) return DDERR_NOEXCLUSIVEMODE;
      if (!(desc->dwFlags & DDSD_BACKBUFFERCOUNT) || desc->dwBackBufferCount < 1 || desc->dwBackBufferCount > 3)
        return DDERR_INVALIDPARAMS;
      backCount = static_cast<int>(desc->dwBackBufferCount);
    }
    caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_FRONTBUFFER;
  } else {
    if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    width = static_cast<int>(desc->dwWidth);
    height = static_cast<int>(desc->dwHeight);
    if (desc->dwWidth == 0 || desc->dwHeight == 0) return DDERR_INVALIDPARAMS;
    if (desc->dwWidth > qwin::kMaxSide || desc->dwHeight > qwin::kMaxSide) return DDERR_TOOBIGSIZE;
    bpp = dev->mode.bpp;
    // Only the bit count is taken from the caller's format; the channel masks come from
    // FillPixelFormat.
    if (desc->dwFlags & DDSD_PIXELFORMAT) bpp = static_cast<int>(desc->ddpfPixelFormat.dwRGBBitCount);
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return DDERR_INVALIDPIXELFORMAT;
    if (qwin::ShouldFail(DDrawFail::OffscreenSurface, bpp)) return DDERR_OUTOFVIDEOMEMORY;
    // A surface that names no memory type counts as video memory, so LoseAll marks it lost on a
    // focus change too.
    if (!(caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY))) caps |= DDSCAPS_VIDEOMEMORY;
  }

  std::vector<IDirectDrawSurface*> made;
  for (int i = 0; i <= backCount; ++i) {
    auto* s = new (std::nothrow) IDirectDrawSurface;
    DDrawSurfaceData* data = s ? qwin::NewSurfaceData(width, height, bpp) : nullptr;
    if (!data) {
      delete s;
      for (IDirectDrawSurface* m : made) m->Release();
      return DDERR_OUTOFMEMORY;
    }
    s->m_pData = data;
    s->m_pDevice = dev;
    dev->AddRef();
    s->m_nModeSerial = dev->modeSerial;
    // Back buffers inherit the flip and video memory bits but not the primary and front ones. Of
    // several, only the first keeps DDSCAPS_BACKBUFFER, so a search for that bit finds the buffer
    // that is shown next.
    s->m_nCaps = i == 0 ? caps : ((caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_BACKBUFFER);
    if (i > 0 && i != 1) s->m_nCaps &= ~DDSCAPS_BACKBUFFER;
    if (i > 0) {
      // s is not in the list yet, so made.back() is the buffer before it. Two back buffers give
      // the chain front, first, second, and all but the front point to the front as owner.
      made.back()->m_pBack = s;
      s->m_pChainOwner = made.front();
    }
    dev->surfaces.push_back(s);
    made.push_back(s);
  }
  if (backCount > 0) made.back()->m_pBack = nullptr;
  if (caps & DDSCAPS_PRIMARYSURFACE) dev->primary = made.front();
  *out = made.front();
  return DD_OK;
}

HRESULT IDirectDraw::CreatePalette(DWORD, const PALETTEENTRY* entries, IDirectDrawPalette** out, void*) {
  if (!out || !entries) return DDERR_INVALIDPARAMS;
  auto* p = new (std::nothrow) IDirectDrawPalette;
  if (!p) return DDERR_OUTOFMEMORY;
  // Copies the whole table, so the caller must supply as many entries as m_entries holds, not just
  // those in use.
  std::memcpy(p->m_entries, entries, sizeof p->m_entries);
  *out = p;
  return DD_OK;
}

HRESULT IDirectDraw::CreateClipper(DWORD, IDirectDrawClipper** out, void*) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = new (std::nothrow) IDirectDrawClipper;
  return *out ? DD_OK : DDERR_OUTOFMEMORY;
}

// Returns at once, so a loop that calls it is not slowed to the refresh rate.
HRESULT IDirectDraw::WaitForVerticalBlank(DWORD, void*) { return DD_OK; }

// ---- Surfaces ---------------------------------------------------------------------
IDirectDrawSurface::~IDirectDrawSurface() {
  if (m_pPalette) m_pPalette->Release();
  if (m_pClipper) m_pClipper->Release();
  // Freeing the memory runs the copies that still wait to read it, so those surfaces receive their
  // pixels before it goes.
  qwin::FreeSurfaceData(m_pData);
  if (m_pDevice) {
    auto& v = m_pDevice->surfaces;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (m_pDevice->primary == this) m_pDevice->primary = nullptr;
    // Comes last because it may delete the device, whose list and primary pointer were used just
    // above.
    m_pDevice->Release();
  }
}

ULONG IDirectDrawSurface::AddRef() {
  // A flip chain shares one count, held by the front. The number returned for a back buffer is
  // therefore the count of the whole chain.
  if (m_pChainOwner) return m_pChainOwner->AddRef();
  return ++m_nRefs;
}

ULONG IDirectDrawSurface::Release() {
  // Back buffers live and die with their primary.
  if (m_pChainOwner) return m_pChainOwner->Release();
  ULONG n = --m_nRefs;
  if (n == 0) {
    IDirectDrawSurface* back = m_pBack;
    while (back) {
      // The link is read before the delete, since it lives in the object that goes away.
      IDirectDrawSurface* next = back->m_pBack;
      delete back;
      back = next;
    }
    delete this;
  }
  return n;
}

HRESULT IDirectDrawSurface::QueryInterface(REFIID iid, void** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (std::memcmp(&iid, &IID_IDirectDrawSurface3, sizeof(GUID)) != 0) return E_NOTIMPL;
  AddRef();
  *out = this;
  return DD_OK;
}

HRESULT IDirectDrawSurface::CheckUsable() const {
  // Loss is tested first, so a surface that is both lost and locked reports the loss.
  if (m_bLost) return DDERR_SURFACELOST;
  if (m_bLocked) return DDERR_SURFACEBUSY;
  return DD_OK;
}

HRESULT IDirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC* desc) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  std::memset(desc, 0, sizeof *desc);
  desc->dwSize = sizeof *desc;
  desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = static_cast<DWORD>(m_pData->width);
  desc->dwHeight = static_cast<DWORD>(m_pData->height);
  desc->lPitch = m_pData->pitch;
  desc->ddpfPixelFormat = m_pData->format;
  desc->ddsCaps.dwCaps = m_nCaps;
  if (m_pData->hasSrcKey) {
    desc->dwFlags |= DDSD_CKSRCBLT;
    desc->ddckCKSrcBlt = m_pData->srcKey;
  }
  return DD_OK;
}

HRESULT IDirectDrawSurface::GetCaps(DDSCAPS* caps) {
  if (!caps) return DDERR_INVALIDPARAMS;
  caps->dwCaps = m_nCaps;
  return DD_OK;
}

static bool RectInside(const RECT& r, const DDrawSurfaceData* d) {
  // The right and bottom edges are exclusive: on a surface 640 wide, right may be 640 but not 641.
  // Empty and inverted rectangles fail as well.
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= d->width &&
         r.bottom <= d->height;
}

HRESULT IDirectDrawSurface::Lock(RECT* rect, DDSURFACEDESC* desc, DWORD, void*) {
  if (!desc) return DDERR_INVALIDPARAMS;
  HRESULT hr = CheckUsable();
  if (hr != DD_OK) return hr;
  RECT r = {0, 0, m_pData->width, m_pData->height};
  if (rect) {
    if (!RectInside(*rect, m_pData)) return DDERR_INVALIDRECT;
    r = *rect;
  }
  // Set here because GetSurfaceDesc refuses a wrong size; callers of Lock need not fill it in.
  desc->dwSize = sizeof(DDSURFACEDESC);
  hr = GetSurfaceDesc(desc);
  if (hr != DD_OK) return hr;
  // The caller may write through the pointer at any time until Unlock, so all copies that involve
  // this memory have to be finished before it is handed out.
  qwin::SettleForWrite(m_pData);
  desc->dwFlags |= DDSD_LPSURFACE;
  // Points at the corner of the locked rectangle, not of the surface. With a pitch of 2048 at 16
  // bits, left 10 and top 2 give an offset of 2 * 2048 + 10 * 2 = 4116 bytes.
  desc->lpSurface = m_pData->bits + static_cast<size_t>(r.top) * m_pData->pitch + r.left * (m_pData->bitsPerPixel / 8);
  m_bLocked = true;
  m_lockRect = r;
  return DD_OK;
}

// What the caller wrote is unknown, so the whole locked rectangle counts as changed.
HRESULT IDirectDrawSurface::Unlock(void*) { return UnlockChanged(&m_lockRect); }

// Lets a caller say how much it really changed. Null or an area outside the lock ends the lock
// without noting or showing anything. Otherwise the area is cut to the lock: {90, 90, 120, 120}
// within {0, 0, 100, 100} becomes {90, 90, 100, 100}.
HRESULT IDirectDrawSurface::UnlockChanged(const RECT* changed) {
  if (!m_bLocked) return DDERR_NOTLOCKED;
  m_bLocked = false;
  if (!changed) return DD_OK;
  RECT c = {std::max(changed->left, m_lockRect.left), std::max(changed->top, m_lockRect.top),
            std::min(changed->right, m_lockRect.right), std::min(changed->bottom, m_lockRect.bottom)};
  if (c.left >= c.right || c.top >= c.bottom) return DD_OK;
  m_pData->changes.Note(c, m_pData->width, m_pData->height);
  Present();
  return DD_OK;
}

void IDirectDrawSurface::Present() {
  if (!(m_nCaps & DDSCAPS_PRIMARYSURFACE) || m_pChainOwner || !m_pDevice) return;
  qwin::Settle(m_pData);
  qwin::FrameImage f;
  std::vector<RECT> rects;
  // A stamp of 0 means this memory was never shown, so no list of changes is given. The stamp
  // belongs to the memory and not to the surface: after a Flip the list covers what changed since
  // that same memory was last on screen.
  if (qwin::RegionTrackingOn() && m_pData->shownStamp != 0) {
    qwin::TileMask mask;
    mask.Reset(m_pData->width, m_pData->height);
    m_pData->changes.AddSince(m_pData->shownStamp, mask);
    mask.ToRects(rects);
    static const RECT kNone = {};
    // A valid pointer with a count of 0 says that nothing changed, which differs from leaving the
    // field unset.
    f.changed = rects.empty() ? &kNone : rects.data();
    f.changedCount = static_cast<int>(rects.size());
  }
  // Taken after the changes were collected, so the next present reports only later writes.
  m_pData->shownStamp = qwin::NextChangeStamp();
  qwin::DescribeSurfaceFrame(*m_pData, f);
  uint32_t pal[256] = {};
  if (m_pData->bitsPerPixel == 8) {
    if (m_pPalette)
      for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = m_pPalette->m_entries[i];
        // Packed with red on top, as in the 32-bit masks: red 255, green 128, blue 0 gives
        // 0xFF8000. Without a palette all entries stay 0.
        pal[i] = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
      }
    f.palette = pal;
  }
  ++qwin::g_presents;
  qwin::PresentFrame(m_pDevice->hwnd, f);
}

// Fills a rectangle or copies one from src, with optional colour key, mirroring and a different
// target size. All checks come before the first pixel is touched, and a result clipped to nothing
// counts as success. Both surfaces must have the same depth, since nothing is converted.
HRESULT IDirectDrawSurface::Blt(RECT* dstRect, IDirectDrawSurface* src, RECT* srcRect, DWORD flags, DDBLTFX* fx) {
  HRESULT hr = CheckUsable();
  if (hr != DD_OK) return hr;
  DDrawSurfaceData* d = m_pData;
  RECT dr = {0, 0, d->width, d->height};
  if (dstRect) dr = *dstRect;

  if (flags & DDBLT_COLORFILL) {
    if (!fx) return DDERR_INVALIDPARAMS;
    if (!RectInside(dr, d)) {
      // Only a surface with a clipper may be given a fill that reaches outside it; the fill is
      // then cut to the surface.
      if (!m_pClipper) return DDERR_INVALIDRECT;
      dr.left = std::max<LONG>(dr.left, 0);
      dr.top = std::max<LONG>(dr.top, 0);
      dr.right = std::min<LONG>(dr.right, d->width);
      dr.bottom = std::min<LONG>(dr.bottom, d->height);
      if (dr.left >= dr.right || dr.top >= dr.bottom) return DD_OK;
    }
    qwin::SettleForWrite(d);
    qwin::FillPixels(d->bits, d->pitch, d->bitsPerPixel, dr, fx->dwFillColor);
    d->changes.Note(dr, d->width, d->height);
    Present();
    return DD_OK;
  }

  if (!src) return DDERR_INVALIDPARAMS;
  hr = src->CheckUsable();
  if (hr != DD_OK) return hr;
  const DDrawSurfaceData* s = src->m_pData;
  RECT sr = {0, 0, s->width, s->height};
  if (srcRect) sr = *srcRect;
  if (!RectInside(sr, s)) return DDERR_INVALIDRECT;
  if (s->bitsPerPixel != d->bitsPerPixel) return DDERR_INVALIDPIXELFORMAT;
  bool sameSize = (dr.right - dr.left) == (sr.right - sr.left) && (dr.bottom - dr.top) == (sr.bottom - sr.top);
  if (!RectInside(dr, d)) {
    // A clipped primary takes what falls inside it; anything else is refused.
    if (!m_pClipper || !sameSize) return DDERR_INVALIDRECT;
    // Both rectangles lose the same margins so the pixels stay aligned. Copying {0, 0, 100, 50} to
    // {-10, 0, 90, 50} cuts 10 on the left, leaving source {10, 0, 100, 50} and target {0, 0, 90,
    // 50}.
    LONG cl = std::max<LONG>(0, -dr.left), ct = std::max<LONG>(0, -dr.top);
    LONG cr = std::max<LONG>(0, dr.right - d->width), cb = std::max<LONG>(0, dr.bottom - d->height);
    dr = {dr.left + cl, dr.top + ct, dr.right - cr, dr.bottom - cb};
    sr = {sr.left + cl, sr.top + ct, sr.right - cr, sr.bottom - cb};
    if (dr.left >= dr.right || dr.top >= dr.bottom) return DD_OK;
  }
  // d goes first: if src itself waits for a copy of d, it has to receive d's old pixels before
  // they are overwritten. Settle then covers a src that waits for some other memory.
  qwin::SettleForWrite(d);
  qwin::Settle(src->m_pData);
  DWORD mirror = 0;
  if ((flags & DDBLT_DDFX) && fx) mirror = fx->dwDDFX & (DDBLTFX_MIRRORLEFTRIGHT | DDBLTFX_MIRRORUPDOWN);
  // Asking for a keyed copy from a source without a key gives a plain copy.
  bool keyed = (flags & DDBLT_KEYSRC) && s->hasSrcKey;
  qwin::BlitArgs a;
  a.dst = d->bits;
  a.dstPitch = d->pitch;
  a.src = s->bits;
  a.srcPitch = s->pitch;
  a.bpp = d->bitsPerPixel;
  a.dstRect = dr;
  a.srcRect = sr;
  a.keyed = keyed;
  a.key = s->srcKey.dwColorSpaceLowValue;
  // Covers just the bits that carry colour: 0xFFFF for 565, 0x7FFF for 555 and 0xFFFFFF at 32
  // bits, where the top byte has no meaning.
  a.keyMask = s->bitsPerPixel == 8 ? 0xFF : (s->format.dwRBitMask | s->format.dwGBitMask | s->format.dwBBitMask);
  a.mirror = mirror;
  // Only an exact copy of one full memory onto another of the same size may use CopyWhole, because
  // it records d as a copy of s. Keyed or mirrored pixels would make that record false.
  const bool wholeCopy = !keyed && !mirror && s != d && s->width == d->width && s->height == d->height &&
                         dr.left == 0 && dr.top == 0 && dr.right == d->width && dr.bottom == d->height &&
                         sr.left == 0 && sr.top == 0 && sr.right == s->width && sr.bottom == s->height;
  if (!wholeCopy) {
    qwin::BlitPixels(a);
    d->changes.Note(dr, d->width, d->height);
    Present();
    return DD_OK;
  }
  // A whole copy into memory that already is a copy of the source moves only
  // what changed on either side since.
  qwin::CopyWhole(d, s, nullptr);
  Present();
  return DD_OK;
}

HRESULT IDirectDrawSurface::BltFast(DWORD x, DWORD y, IDirectDrawSurface* src, RECT* srcRect, DWORD trans) {
  if (!src) return DDERR_INVALIDPARAMS;
  const DDrawSurfaceData* s = src->m_pData;
  RECT sr = {0, 0, s->width, s->height};
  if (srcRect) sr = *srcRect;
  if (!RectInside(sr, s)) return DDERR_INVALIDRECT;
  // Checked while still unsigned, so the casts to LONG and the sums below cannot overflow.
  if (x > static_cast<DWORD>(qwin::kMaxSide) || y > static_cast<DWORD>(qwin::kMaxSide)) return DDERR_INVALIDRECT;
  RECT dr = {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + (sr.right - sr.left),
             static_cast<LONG>(y) + (sr.bottom - sr.top)};
  if (!RectInside(dr, m_pData)) return DDERR_INVALIDRECT;
  IDirectDrawClipper* clipper = m_pClipper;
  m_pClipper = nullptr;  // BltFast never clips
  DWORD flags = (trans & DDBLTFAST_SRCCOLORKEY) ? DDBLT_KEYSRC : 0;
  HRESULT hr = Blt(&dr, src, &sr, flags, nullptr);
  m_pClipper = clipper;
  return hr;
}

HRESULT IDirectDrawSurface::Flip(IDirectDrawSurface*, DWORD) {
  if (!(m_nCaps & DDSCAPS_FLIP) || m_pChainOwner || !m_pBack) return DDERR_NOTFLIPPABLE;
  // The whole chain is checked before any memory moves, so a lost or locked buffer leaves the
  // order as it was.
  for (IDirectDrawSurface* s = this; s; s = s->m_pBack) {
    HRESULT hr = s->CheckUsable();
    if (hr != DD_OK) return hr;
  }
  for (IDirectDrawSurface* s = this; s; s = s->m_pBack) qwin::Settle(s->m_pData);
  // The front takes the first back buffer's memory; the old front goes last.
  DDrawSurfaceData* front = m_pData;
  // If front, first and second hold memories A, B and C, they hold B, C and A afterwards. Whatever
  // is stored with the memory moves along, such as its colour key, id and change history; the
  // palette and clipper stay with the surface.
  IDirectDrawSurface* s = this;
  while (s->m_pBack) {
    s->m_pData = s->m_pBack->m_pData;
    s = s->m_pBack;
  }
  s->m_pData = front;
  Present();
  return DD_OK;
}

HRESULT IDirectDrawSurface::CheckCopyPair(IDirectDrawSurface* src) const {
  if (!src) return DDERR_INVALIDPARAMS;
  HRESULT hr = CheckUsable();
  if (hr == DD_OK) hr = src->CheckUsable();
  if (hr != DD_OK) return hr;
  const DDrawSurfaceData* d = m_pData;
  const DDrawSurfaceData* s = src->m_pData;
  // Compares memories, not surfaces, and demands equal size and depth, as PlainCopyArgs uses one
  // rectangle and one depth for both sides.
  if (s == d || s->width != d->width || s->height != d->height || s->bitsPerPixel != d->bitsPerPixel)
    return DDERR_INVALIDPARAMS;
  return DD_OK;
}

// Asks for a whole copy that runs only when somebody needs the pixels of this surface or is about
// to change either side. Until then EndPutOffCopy can skip tiles and DropPutOffCopy can cancel it.
HRESULT IDirectDrawSurface::PutOffCopyFrom(IDirectDrawSurface* src) {
  if (HRESULT hr = CheckCopyPair(src); hr != DD_OK) return hr;
  DDrawSurfaceData* d = m_pData;
  DDrawSurfaceData* s = src->m_pData;
  // A memory still waiting for a copy of s was not written since it was
  // asked for: it stands for s already, and the copy waiting does for both.
  if (d->putOffFrom == s) {
    qwin::Settle(s);
    return DD_OK;
  }
  // Needed although d is to be replaced entirely: other memories may still wait to read its
  // current pixels.
  qwin::SettleForWrite(d);
  qwin::Settle(s);
  if ((m_nCaps & DDSCAPS_PRIMARYSURFACE) && !m_pChainOwner) {
    // What is shown is never late.
    qwin::CopyWhole(d, s, nullptr);
    Present();
    return DD_OK;
  }
  // From here on d's pixels are out of date. The list entry is how a later write to s finds this
  // copy and runs it first.
  d->putOffFrom = s;
  qwin::g_putOff.push_back(d);
  return DD_OK;
}

// Runs the waiting copy now but leaves the tiles in keep with the pixels d already has; a null
// keep copies everything. Returns false when no copy was waiting, in which case keep had no
// effect.
bool IDirectDrawSurface::EndPutOffCopy(const qwin::TileMask* keep) {
  DDrawSurfaceData* d = m_pData;
  if (!d->putOffFrom) return false;
  DDrawSurfaceData* s = qwin::TakePutOff(d);
  qwin::Settle(s);
  qwin::CopyWhole(d, s, keep);
  return true;
}

// Cancels the waiting copy, so d keeps its older pixels.
bool IDirectDrawSurface::DropPutOffCopy() {
  DDrawSurfaceData* d = m_pData;
  if (!d->putOffFrom) return false;
  // What the memory says it is a copy of stays true: every write since is noted.
  qwin::TakePutOff(d);
  return true;
}

HRESULT IDirectDrawSurface::CopyTilesFrom(IDirectDrawSurface* src, const qwin::TileMask& tiles) {
  if (HRESULT hr = CheckCopyPair(src); hr != DD_OK) return hr;
  DDrawSurfaceData* d = m_pData;
  DDrawSurfaceData* s = src->m_pData;
  // The mask's tiles are laid out for one surface size, so a mask made for another size would name
  // the wrong areas.
  if (tiles.Width() != d->width || tiles.Height() != d->height) return DDERR_INVALIDPARAMS;
  qwin::SettleForWrite(d);
  qwin::Settle(s);
  // An empty mask copies nothing and presents nothing. The record in d->copy is not updated; the
  // tiles count as ordinary writes to d, and a later whole copy looks at them again.
  if (qwin::CopyTiles(d, s, tiles)) Present();
  return DD_OK;
}

void IDirectDrawSurface::AddChangesSince(uint64_t stamp, qwin::TileMask& mask) const {
  // Adds to what the mask already holds, so changes from several surfaces can be gathered in one.
  m_pData->changes.AddSince(stamp, mask);
}

bool IDirectDrawSurface::HasPutOffCopy() const { return m_pData->putOffFrom != nullptr; }

// Names the memory, so the same surface can answer with a different id after a Flip.
uint64_t IDirectDrawSurface::MemoryId() const { return m_pData->id; }
uint64_t IDirectDrawSurface::LastWriteStamp() const { return m_pData->changes.Last(); }

// Flip finishes before it returns, so there is no busy state to report.
HRESULT IDirectDrawSurface::GetFlipStatus(DWORD) { return m_bLost ? DDERR_SURFACELOST : DD_OK; }

HRESULT IDirectDrawSurface::GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** out) {
  if (!caps || !out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (qwin::ShouldFail(DDrawFail::BackBuffer, m_pData->bitsPerPixel)) return DDERR_NOTFOUND;
  for (IDirectDrawSurface* s = m_pBack; s; s = s->m_pBack) {
    // Every requested bit must be present; extra bits do not matter. The search starts behind this
    // surface and never returns the surface itself.
    if ((s->m_nCaps & caps->dwCaps) == caps->dwCaps) {
      // Raises the count of the whole chain, so the caller must release the buffer or the front
      // never goes away.
      s->AddRef();
      *out = s;
      return DD_OK;
    }
  }
  return DDERR_NOTFOUND;
}

HRESULT IDirectDrawSurface::SetColorKey(DWORD flags, DDCOLORKEY* key) {
  if (!(flags & DDCKEY_SRCBLT)) return DDERR_INVALIDPARAMS;
  // A null key removes the current one. The key is stored with the pixel memory, which is why it
  // travels with it in a Flip.
  if (key) {
    m_pData->srcKey = *key;
    m_pData->hasSrcKey = true;
  } else {
    m_pData->hasSrcKey = false;
  }
  return DD_OK;
}

HRESULT IDirectDrawSurface::GetColorKey(DWORD, DDCOLORKEY* key) {
  if (!key) return DDERR_INVALIDPARAMS;
  if (!m_pData->hasSrcKey) return DDERR_NOTFOUND;
  *key = m_pData->srcKey;
  return DD_OK;
}

HRESULT IDirectDrawSurface::SetPalette(IDirectDrawPalette* palette) {
  if (m_bLost) return DDERR_SURFACELOST;
  if (m_pData->bitsPerPixel != 8) return DDERR_INVALIDPIXELFORMAT;
  // The new palette gains its reference before the old one loses its own. If both are the same
  // object with a single reference, the other order would delete it.
  if (palette) palette->AddRef();
  if (m_pPalette) m_pPalette->Release();
  m_pPalette = palette;
  Present();
  return DD_OK;
}

HRESULT IDirectDrawSurface::SetClipper(IDirectDrawClipper* clipper) {
  // The same order as in SetPalette, for the same reason; null detaches the clipper.
  if (clipper) clipper->AddRef();
  if (m_pClipper) m_pClipper->Release();
  m_pClipper = clipper;
  return DD_OK;
}

HRESULT IDirectDrawSurface::Restore() {
  if (!m_bLost) return DD_OK;
  // A surface from an earlier mode has the wrong size or depth and must be created again, so it
  // stays lost.
  if (m_nModeSerial != m_pDevice->modeSerial) return DDERR_WRONGMODE;
  if (m_pChainOwner) return DDERR_IMPLICITLYCREATED;
  // Restoring the front brings back its whole chain, which is why back buffers are refused above.
  // The pixel memory was never released, so only the flags need clearing.
  for (IDirectDrawSurface* s = this; s; s = s->m_pBack) s->m_bLost = false;
  return DD_OK;
}

HRESULT IDirectDrawSurface::IsLost() { return m_bLost ? DDERR_SURFACELOST : DD_OK; }
