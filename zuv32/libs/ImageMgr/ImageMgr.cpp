/*
 * Holds pictures as numbered frames grouped into named sets, loads them from archive items, memory
 * or files, and draws them clipped onto page surfaces. A frame keeps its pixels either in a
 * surface owned by the current display manager or in a run-length frame of its own. A load from an
 * archive item may take just the size and hot spot; the pixels are then decoded at first use, and
 * may be dropped after idling and decoded again from the same item. The transparent colour and the
 * clock are file-wide state, so the colour must be set before pictures are loaded and the elapsed
 * time before a round of drawing. Directory walks turn subdirectory names into set names and item
 * names into frame numbers.
 */
#include "zuv32/libs/ImageMgr/ImageMgr.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/core/backend.h"
#include "platform/core/resources.h"
#include "zuv32/libs/DDrawMgr/DIRPAL.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Util/Audit.h"
#include "zuv32/libs/Util/QorLog.h"

namespace {

// Already in the display's pixel form, or a palette index at 8 bits. Loaders receive it cast to
// LONG, where -1 stands for no colour key.
DWORD g_transparentColor = 0;
// Milliseconds of the latest frame; DrawTo takes them off an object's blink counter.
int g_elapsedMs = 0;
// Running sum of the elapsed times. Idle ages are unsigned differences from it, so they survive a
// wrap: a clock of 5 against a last use at 0xFFFFFFFB gives 10.
DWORD g_frameTimeMs = 0;
// Shared by the mirrored blits. DrawTo fills in only the size and the mirror flags, so the other
// fields must stay zero.
DDBLTFX g_mirrorFx;

// A case-sensitive search anywhere in the name, so callers list the spellings they accept, and
// "BIG_small1" does match "_sm".
bool NameHas(const char* sName, std::initializer_list<const char*> marks) {
  for (const char* m : marks)
    if (std::strstr(sName, m)) return true;
  return false;
}

// Asked for at each use instead of being stored, because a frame can outlive the display manager;
// the result may then be null.
CDirectDrawMgr* Ddm() { return CDirectDrawMgr::GetCurrent(); }

void LogLine(CQorLogSink* pLog, const char* sText) {
  if (pLog)
    pLog->Write(sText);
  else
    QorDebugPrintf("%s", sText);
}

// A frame number from an item name; -1 (with a log line) when it is too large.
int ItemFrameNumber(CRezItem* pItem, CQorLogSink* pLog) {
  const long n = FrameNumberFromName(pItem->GetName());
  if (n < 0 || n > kMaxImageFrame) {
    // The name is cut at 200 characters so that the text around it still fits the buffer.
    char line[300];
    std::snprintf(line, sizeof(line), "ImageSet: frame number of item %.200s out of range\n", pItem->GetName());
    LogLine(pLog, line);
    return -1;
  }
  return (int)n;
}

// Goes type by type, so the order is not that of the frame numbers. When fn returns false the
// whole walk ends, not just the current type. Item types that are no pictures are passed over.
template <typename Fn>
void ForEachImageItem(CRezDir* pDir, Fn fn) {
  for (CRezType* t = pDir->GetFirstType(); t; t = pDir->GetNextType(t)) {
    if (!ImageTypeFromItemType(t->GetType())) continue;
    for (CRezItem* it = t->GetFirstItem(); it; it = t->GetNextItem(it))
      if (!fn(it)) return;
  }
}

}  // namespace

DWORD GetImageTransparentColor() { return g_transparentColor; }
void SetImageFrameElapsed(int nMs) {
  g_elapsedMs = nMs;
  // Zero or negative times reach the blink counters through g_elapsedMs but leave the clock alone,
  // so idle ages do not shrink.
  if (nMs > 0) g_frameTimeMs += (DWORD)nMs;
}

// Gives 0 for a type that is no picture. The built-in extensions are compared first, so a plug-in
// decoder cannot take over one of their tags.
int ImageTypeFromItemType(uint32_t nItemType) {
  static const struct {
    const char* ext;
    int type;
  } kTypes[] = {{"BMP", IMAGE_TYPE_BMP}, {"PCX", IMAGE_TYPE_PCX}, {"RID", IMAGE_TYPE_RID}, {"PID", IMAGE_TYPE_PID},
                {"JPG", IMAGE_TYPE_JPG}, {"PNG", IMAGE_TYPE_PNG}, {"JP2", IMAGE_TYPE_JP2}, {"TGA", IMAGE_TYPE_TGA}};
  for (const auto& k : kTypes) {
    uint32_t t = 0;
    if (CRezMgr::ExtensionToType(k.ext, 3, &t) && t == nItemType) return k.type;
  }
  const CImageDecoder* dec = GetImageLoaderDecoder();
  // A decoder whose tag was left at its default of 0 matches nothing.
  if (dec && dec->m_nType == nItemType && nItemType) return IMAGE_TYPE_PLUGIN;
  return 0;
}

// Reads the first run of digits and ignores what follows: "WALK012A3" goes 0, 1, 12 and stops at
// the A, giving 12. A null name or one without digits gives 0, which is a valid frame number.
long FrameNumberFromName(const char* sName) {
  if (!sName) return 0;
  const char* p = sName;
  while (*p && !std::isdigit((unsigned char)*p)) ++p;
  long n = 0;
  for (; std::isdigit((unsigned char)*p); ++p) {
    n = n * 10 + (*p - '0');
    // With the check after every digit, n is at most 100000000 before the next step and 1000000009
    // after it, which fits even a 32-bit long.
    if (n > 100000000) return -1;  // far too large; no overflow
  }
  return n;
}

namespace {
// A PNG's image offset (oFFs in pixels) before its picture data: the frame's
// hot spot is minus it. False without one or for data that is no PNG.
bool PngHotSpot(const void* pData, DWORD nSize, int* pX, int* pY) {
  ImageHeaderInfo h;
  // The outputs are written only on success, so a caller's centred hot spot survives a picture
  // without an offset.
  if (!ReadImageHeader(IMAGE_TYPE_PNG, pData, nSize, &h) || !h.bHotSpot) return false;
  *pX = h.nHotX;
  *pY = h.nHotY;
  return true;
}

// Lets ReadImageHeader fetch small pieces straight from the archive item; a short read counts as a
// failure.
bool ReadItemBytes(void* pCtx, size_t nPos, size_t nCount, uint8_t* pOut) {
  return static_cast<CRezItem*>(pCtx)->Read(pOut, (uint32_t)nCount, (int64_t)nPos) == nCount;
}
}  // namespace

// ---- CImageFrame ----------------------------------------------------------------

CImageFrame::~CImageFrame() { Term(); }

// Without a display manager the surface pointer is merely dropped, as the surface is the manager's
// to delete. The hot spot and the offsets keep their values until the next load.
void CImageFrame::Term() {
  m_nWidth = m_nHeight = 0;
  m_nPartX = m_nPartY = 0;
  m_pItem = m_pReleasable = m_pDecodedFrom = nullptr;
  if (m_pSurface) {
    if (CDirectDrawMgr* mgr = Ddm()) mgr->DeleteSurface(m_pSurface);
    m_pSurface = nullptr;
  }
  m_pRle.reset();
}

// For use when the manager has already deleted the surface: the pointer is forgotten without a
// delete, where Term would delete it a second time.
void CImageFrame::Clear() {
  m_nWidth = m_nHeight = 0;
  m_nPartX = m_nPartY = 0;
  m_pItem = m_pReleasable = m_pDecodedFrom = nullptr;
  m_pSurface = nullptr;
  m_pRle.reset();  // the surface went with the display; the run-length frame is the frame's own
}

// Puts the hot spot at the centre (a width of 33 gives 16) and derives the blit flags from the
// surface's colour key. So m_pSurface must be set before the call, and a picture's own hot spot
// written after it.
void CImageFrame::TakeSize(int w, int h) {
  m_nWidth = w;
  m_nHeight = h;
  m_nHotX = w / 2;
  m_nHotY = h / 2;
  m_dwFastBlt = DDBLTFAST_WAIT | ((m_pSurface && m_pSurface->HasColorKey()) ? DDBLTFAST_SRCCOLORKEY : 0);
}

// The frame is as big as the whole picture; its surface may keep a part.
void CImageFrame::TakeLoadedSize() {
  auto* off = dynamic_cast<COffscreenSurf*>(m_pSurface);
  const bool partial = off && off->IsPartial();
  // For a trimmed picture these say where the kept surface lies in the full frame. If 40 columns
  // from column 10 of a 100-wide picture are kept, m_nPartX is 10 and m_nWidth is 100, while the
  // surface is 40 wide.
  m_nPartX = partial ? off->GetPart().nLeft : 0;
  m_nPartY = partial ? off->GetPart().nTop : 0;
  if (partial)
    TakeSize(off->GetPart().nWidth, off->GetPart().nHeight);
  else if (m_pSurface)
    TakeSize(m_pSurface->GetWidth(), m_pSurface->GetHeight());
}

namespace {
// Locks the shadow copy if the surface has one, else the surface itself. There is no unlocking
// destructor, so Done must be called on every path; bits is null when the lock failed.
struct LockedSurface {
  CDirSurf* s;
  bool shadow;
  // Must be declared before bits: members are initialised in declaration order, and the lock that
  // yields bits also writes the pitch, which a later default of 0 would wipe out.
  LONG pitch = 0;
  BYTE* bits;
  explicit LockedSurface(CDirSurf* p)
      : s(p), shadow(p->HasShadow()), bits(shadow ? p->LockShadow(&pitch) : p->Lock(&pitch)) {}
  void Done(bool bWritten) {
    if (!bits) return;
    const RECT& all = s->GetRect();
    if (!shadow) {
      s->Unlock(bWritten ? &all : nullptr);
      return;
    }
    s->UnlockShadow(bWritten ? &all : nullptr);
    // The pixels were written to the shadow only, so the surface itself has to be brought up to
    // date from it.
    if (bWritten) s->UpdateFromShadow(&all);
  }
};
}  // namespace

// A surface that keeps only part of the picture becomes the whole: the
// pixels left out get their one colour and alpha 0; a mask kept as runs or
// an opaque picture gets its mask bytes. False when the memory cannot be had (the part stays).
bool CImageFrame::MakeWhole() {
  auto* off = dynamic_cast<COffscreenSurf*>(m_pSurface);
  CDirectDrawMgr* mgr = Ddm();
  // A surface of another kind, or a missing display manager, counts as success with nothing
  // changed.
  if (!off || !mgr) return true;
  if (!off->IsPartial()) {
    if (!off->MakeAlphaBytes()) return false;
    off->SetTrimToAlpha(false);
    return true;
  }
  const SurfacePart part = off->GetPart();
  // The new surface takes over the old one's colour key, depth and kind of memory, so the frame
  // draws as before.
  const LONG key = off->HasColorKey() ? off->GetColorKey() : -1;
  const int depth = off->GetBitsPerPixel();
  CDirSurf* whole = off->IsInSystemMemory() ? mgr->CreateSysMemSurface(part.nWidth, part.nHeight, depth, 0, key)
                                            : mgr->CreateSurface(part.nWidth, part.nHeight, depth, 0, key);
  if (!whole) return false;
  // Rows are copied raw with the old surface's bytes per pixel, so another depth cannot be used.
  // Until the copy is finished the old surface stays in place, and each failure deletes only the
  // new one.
  if (!whole->CreateAlphaMask(0) || whole->GetBitsPerPixel() != depth) {
    mgr->DeleteSurface(whole);
    return false;
  }
  LockedSurface to(whole), from(off);
  if (!to.bits || !from.bits) {
    to.Done(false);
    from.Done(false);
    mgr->DeleteSurface(whole);
    return false;
  }
  const int bpp = off->GetBytesPerPixel(), pw = off->GetWidth(), ph = off->GetHeight();
  for (int y = 0; y < part.nHeight; ++y) {
    BYTE* row = to.bits + (ptrdiff_t)y * to.pitch;
    // Takes the first bpp bytes of nFill as they lie in memory, which are its low bytes on a
    // little-endian machine.
    for (int x = 0; x < part.nWidth; ++x) std::memcpy(row + x * bpp, &part.nFill, bpp);
  }
  BYTE* mask = whole->GetAlphaMask();
  for (int y = 0; y < ph; ++y) {
    // With a part at left 10 and top 5 in a 100-wide, 16-bit picture, kept row 0 goes to row 5, 20
    // bytes in, and its alpha to mask byte 5 * 100 + 10 = 510. The mask has no row padding, unlike
    // the pixels, which follow the pitch.
    std::memcpy(to.bits + (ptrdiff_t)(part.nTop + y) * to.pitch + (ptrdiff_t)part.nLeft * bpp,
                from.bits + (ptrdiff_t)y * from.pitch, (size_t)pw * bpp);
    off->ReadAlphaRow(y, 0, pw, mask + (size_t)(part.nTop + y) * part.nWidth + part.nLeft);
  }
  from.Done(false);
  to.Done(true);
  // Both locks are released before this delete. Surface pointers fetched from the frame earlier
  // are invalid from here on.
  mgr->DeleteSurface(m_pSurface);
  m_pSurface = whole;
  // The surface now starts at the frame's own corner, so rectangles are no longer shifted.
  m_nPartX = m_nPartY = 0;
  return true;
}

CDirSurf* CImageFrame::GetSurface() {
  Pixels();  // a deferred frame is decoded; a surface handed out stays
  // The result is not checked: if memory runs out, the caller gets the trimmed surface.
  if (m_pSurface) MakeWhole();
  return m_pSurface;
}

// Widens a trimmed surface so that every pixel of the frame can be written, but unlike GetSurface
// leaves the mask of an already whole one in the form it has.
CDirSurf* CImageFrame::GetSurfaceToBlitOn() {
  Pixels();
  auto* off = dynamic_cast<COffscreenSurf*>(m_pSurface);
  if (off && off->IsPartial()) MakeWhole();
  return m_pSurface;
}

// Keeps a trimmed surface trimmed and moves the caller's two rectangles instead. Null means either
// that there are no pixels or that the wanted piece lies wholly in the trimmed margin, so there is
// nothing to blit.
CDirSurf* CImageFrame::GetSurfaceToBlitFrom(RECT& rcDst, RECT& rcSrc) {
  Pixels();
  if (!m_pSurface) return nullptr;
  return MapToPart(rcDst, rcSrc) ? m_pSurface : nullptr;
}

// A rectangle of the frame (and where it goes) onto the kept surface: false
// when none of the kept part is in it. The rectangles are exclusive.
bool CImageFrame::MapToPart(RECT& dst, RECT& src) const {
  // Example: a part {10,5,50,45}, src {0,0,30,30} and dst {200,100,230,130} overlap in
  // {10,5,30,30}. That makes dst {210,105,230,130} and src {0,0,20,25}. Both change by the same
  // pixel counts, so the blit must be unscaled.
  const RECT part = {m_nPartX, m_nPartY, m_nPartX + m_pSurface->GetWidth(), m_nPartY + m_pSurface->GetHeight()};
  const RECT in = {std::max(src.left, part.left), std::max(src.top, part.top), std::min(src.right, part.right),
                   std::min(src.bottom, part.bottom)};
  if (in.left >= in.right || in.top >= in.bottom) return false;
  // Uses the old src, so it has to come before src is rewritten.
  dst = {dst.left + in.left - src.left, dst.top + in.top - src.top, dst.left + in.right - src.left,
         dst.top + in.bottom - src.top};
  src = {in.left - part.left, in.top - part.top, in.right - part.left, in.bottom - part.top};
  return true;
}

bool CImageFrame::Create(int nWidth, int nHeight, bool bColorKey, bool bSysMem) {
  CDirectDrawMgr* mgr = Ddm();
  if (!mgr) return false;
  // A frame made here has no item behind it, so its pixels can never be released and decoded
  // again.
  m_pItem = m_pReleasable = m_pDecodedFrom = nullptr;
  const LONG key = bColorKey ? (LONG)g_transparentColor : -1;
  m_pSurface =
      bSysMem ? mgr->CreateSysMemSurface(nWidth, nHeight, 0, 0, key) : mgr->CreateSurface(nWidth, nHeight, 0, 0, key);
  if (!m_pSurface) return false;
  m_nOffsetX = m_nOffsetY = 0;
  // The size comes from the surface that was made, not from the arguments.
  TakeSize(m_pSurface->GetWidth(), m_pSurface->GetHeight());
  return true;
}

bool CImageFrame::LoadFromData(const void* pData, int nType, DWORD nSize, bool bColorKey, bool bSysMem) {
  CDirectDrawMgr* mgr = Ddm();
  if (!mgr || !pData) return false;
  // Cuts the tie to any archive item; DecodeDeferred sets it again once its own load has
  // succeeded.
  m_pItem = m_pReleasable = m_pDecodedFrom = nullptr;
  PidHeader pid;
  // The PID header is read here as well as by the loader, because the offsets and the run-length
  // flag belong to the frame. A bad header fails before a surface is made.
  const bool isPid = nType == IMAGE_TYPE_PID && ParsePidHeader(pData, nSize, &pid);
  if (nType == IMAGE_TYPE_PID && !isPid) return false;
  if (isPid && (pid.nFlags & PID_FLAG_RLE_FRAME)) {
    // Such a picture gets no surface at all. It is built for the display's depth, and the frame
    // owns it.
    auto rle = std::make_unique<CRleFrame>();
    if (!rle->Create(pData, nSize, mgr->GetDisplayDepth())) return false;
    if (pid.nFlags & PID_FLAG_RLE_MODE2) rle->SetMode(2, nullptr);
    m_pRle = std::move(rle);
    m_nOffsetX = pid.nOffsetX;
    m_nOffsetY = pid.nOffsetY;
    TakeSize(m_pRle->GetWidth(), m_pRle->GetHeight());
    // TakeSize found no surface and so left the key flag out; this puts it back.
    m_dwFastBlt = DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY;
    return true;
  }
  if (nType < IMAGE_TYPE_BMP || nType > IMAGE_TYPE_PLUGIN || nType == IMAGE_TYPE_RID) return false;
  DWORD caps = 0;
  LONG key = -1;
  // These types ignore both bColorKey and bSysMem. JPEG compression need not keep an exact colour,
  // so comparing pixels with a key would be unreliable.
  if (nType == IMAGE_TYPE_JPG || nType == IMAGE_TYPE_JP2) {
    caps = DDSCAPS_SYSTEMMEMORY;
  } else {
    if (bColorKey) key = (LONG)g_transparentColor;
    if (bSysMem) caps = DDSCAPS_SYSTEMMEMORY;
  }
  m_pSurface = mgr->CreateSurfaceFromData(pData, nType, nSize, caps, key, true);
  if (!m_pSurface) return false;
  m_nOffsetX = isPid ? pid.nOffsetX : 0;
  m_nOffsetY = isPid ? pid.nOffsetY : 0;
  TakeLoadedSize();
  // Has to follow TakeLoadedSize, which would set the hot spot back to the centre.
  if (nType == IMAGE_TYPE_PNG) PngHotSpot(pData, nSize, &m_nHotX, &m_nHotY);
  return true;
}

// Tries to defer first and decodes at once when the size cannot be had cheaply. A deferred frame
// keeps the item's pointer, so the item must live as long as the frame may need its pixels.
bool CImageFrame::LoadFromItem(CRezItem* pItem, bool bColorKey) {
  if (!pItem) return false;
  const int type = ImageTypeFromItemType(pItem->GetType());
  if (!type || pItem->GetSize() == 0) return false;
  return DeferItem(pItem, type, bColorKey) || DecodeItem(pItem, type, bColorKey);
}

bool CImageFrame::DecodeItem(CRezItem* pItem, int nType, bool bColorKey) {
  std::vector<uint8_t> copy(pItem->GetSize());
  // The whole item is copied into memory first, and a short read fails before the frame is
  // touched.
  if (pItem->Read(copy.data(), (uint32_t)copy.size(), 0) != copy.size()) return false;
  // A mark in the item's name asks for system memory; for the types that LoadFromData always puts
  // there it changes nothing.
  const bool sysMem = NameHas(pItem->GetName(), {"-sm", "-SM", "_sm", "_SM"});
  return LoadFromData(copy.data(), nType, (DWORD)copy.size(), bColorKey, sysMem);
}

// A PNG, a JPEG or a plug-in picture that tells its size without being
// decoded takes the size, hot spot and offsets now and its pixels at first
// use. Not on a display of 8 bits: its pictures take the palette of the load.
bool CImageFrame::DeferItem(CRezItem* pItem, int nType, bool bColorKey) {
  if (!Ddm() || Ddm()->GetDisplayDepth() <= 8) return false;
  ImageHeaderInfo h;
  // The plug-in needs the complete data to tell a size, so the item is read in full here and again
  // at the decode. The built-in types read just a few header bytes through ReadItemBytes.
  if (nType == IMAGE_TYPE_PLUGIN) {
    CImageDecoder* dec = GetImageLoaderDecoder();
    std::vector<uint8_t> copy(pItem->GetSize());
    if (!dec || pItem->Read(copy.data(), (uint32_t)copy.size(), 0) != copy.size() ||
        !dec->PeekSize(copy.data(), (DWORD)copy.size(), &h.nWidth, &h.nHeight) ||
        !CQorImage::SizeAllowed(h.nWidth, h.nHeight))
      return false;
  } else if (!ReadImageHeader(nType, pItem->GetSize(), ReadItemBytes, pItem, &h)) {
    return false;
  }
  // Cleared before TakeSize, which looks at the surface for its blit flags.
  m_pSurface = nullptr;
  m_pRle.reset();
  m_nOffsetX = m_nOffsetY = 0;
  TakeSize(h.nWidth, h.nHeight);
  if (h.bHotSpot) {
    m_nHotX = h.nHotX;
    m_nHotY = h.nHotY;
  }
  m_pItem = pItem;
  m_bItemColorKey = bColorKey;
  // The transparent colour may be set anew before the first use, so the present one is stored with
  // the frame.
  m_dwItemKeyColor = g_transparentColor;
  return true;
}

// With nothing pending this returns true, even when an earlier decode failed, so callers still
// have to look for a surface or a run-length frame.
bool CImageFrame::DecodeDeferred() {
  CRezItem* item = m_pItem;
  if (!item) return true;
  // Cleared up front, so a picture that fails is tried once and not on every draw.
  m_pItem = nullptr;
  const int w = m_nWidth, h = m_nHeight, hotX = m_nHotX, hotY = m_nHotY;
  // The transparent colour as it was when the frame was loaded.
  const DWORD key = g_transparentColor;
  // LoadFromData reads the colour from the global, so the stored one is swapped in for the decode
  // and the current one put back right after, whether it worked or not.
  g_transparentColor = m_dwItemKeyColor;
  const int type = ImageTypeFromItemType(item->GetType());
  const bool ok = type && DecodeItem(item, type, m_bItemColorKey);
  g_transparentColor = key;
  // The archive pages read for it (and for the loads since the last sweep)
  // leave memory.
  qwin::ReleaseResourcePages();
  if (ok) {
    qwin::NotePictureDecoded(m_bDecodedBefore);
    m_bDecodedBefore = true;
    m_pReleasable = m_pDecodedFrom = item;
    // Idle time starts at the decode; otherwise a frame decoded but not yet drawn could look long
    // idle and be dropped at once.
    m_nLastDrawnMs = g_frameTimeMs;
    return true;
  }
  QorDebugPrintf("ERROR - Can't decode image %.200s: it stays empty\n", item->GetName());
  // An undecodable picture keeps the size and hot spot its header promised, so code that lays
  // things out by them sees no change.
  m_nWidth = w;
  m_nHeight = h;
  m_nHotX = hotX;
  m_nHotY = hotY;
  m_dwFastBlt = DDBLTFAST_WAIT;
  return false;
}

bool CImageFrame::LoadFromFile(const char* sPath, bool bColorKey) {
  CDirectDrawMgr* mgr = Ddm();
  if (!mgr || !sPath) return false;
  m_pItem = m_pReleasable = m_pDecodedFrom = nullptr;
  m_pSurface = mgr->CreateSurfaceFromFile(sPath, 0, bColorKey ? (LONG)g_transparentColor : -1);
  if (!m_pSurface) return false;
  m_nOffsetX = m_nOffsetY = 0;
  TakeSize(m_pSurface->GetWidth(), m_pSurface->GetHeight());
  return true;
}

bool CImageFrame::ReleaseIfIdle(DWORD nIdleMs) {
  // With the clock at 10000 and the last draw at 4000 the age is 6000, so a limit of 5000 lets the
  // pixels go. Frames not decoded from a deferred item have no m_pReleasable and stay.
  if (!m_pReleasable || g_frameTimeMs - m_nLastDrawnMs < nIdleMs) return false;
  if (CDirectDrawMgr* mgr = Ddm(); mgr && m_pSurface) mgr->DeleteSurface(m_pSurface);
  m_pSurface = nullptr;
  m_pRle.reset();
  // Back to the deferred state: size, hot spot, offsets and stored key colour remain, and the next
  // use decodes the item again.
  m_pItem = m_pReleasable;
  m_pReleasable = m_pDecodedFrom = nullptr;
  return true;
}

// Reports the age and memory of a frame that could be released, without changing it. A 64 x 64
// surface of 8192 bytes with shadow and mask counts 8192 + 8192 + 4096 = 20480.
bool CImageFrame::GetReleasable(DWORD& nIdleMs, size_t& nBytes) const {
  if (!m_pReleasable) return false;
  nIdleMs = g_frameTimeMs - m_nLastDrawnMs;
  nBytes = 0;
  if (m_pSurface) {
    nBytes += m_pSurface->GetSizeInBytes();
    if (m_pSurface->HasShadow()) nBytes += m_pSurface->GetSizeInBytes();
    if (m_pSurface->GetAlphaMask()) nBytes += size_t(m_pSurface->GetWidth()) * size_t(m_pSurface->GetHeight());
  }
  // An estimate of one byte per pixel, not the real length of the runs.
  if (m_pRle) nBytes += size_t(m_pRle->GetWidth()) * size_t(m_pRle->GetHeight());
  return true;
}

// Works from m_pDecodedFrom, so a frame can be released even when m_pReleasable is empty. A limit
// of 0 lets every age pass. Changes made to the pixels are lost, since the item is decoded afresh.
bool CImageFrame::GiveBackPixels() {
  if (m_pItem || !m_pDecodedFrom) return false;
  m_pReleasable = m_pDecodedFrom;
  return ReleaseIfIdle(0);
}

bool CImageFrame::Restore(CRezItem* pItem, bool bColorKey) {
  // A frame not decoded yet lost nothing.
  if (m_pItem || !m_pSurface || !m_pSurface->GetSurface() || m_pSurface->GetSurface()->IsLost() != DDERR_SURFACELOST)
    return true;
  // If the surface memory cannot be restored, the frame is dropped and loaded again from its item.
  if (m_pSurface->Restore() != DD_OK) {
    Term();
    return LoadFromItem(pItem, bColorKey);
  }
  // The memory is back but not its contents, so the picture has to be read from the item into the
  // existing surface.
  if (!pItem) return false;
  const int type = ImageTypeFromItemType(pItem->GetType());
  auto* off = dynamic_cast<COffscreenSurf*>(m_pSurface);
  if (!type || !off || pItem->GetSize() == 0) return false;
  std::vector<uint8_t> copy(pItem->GetSize());
  if (pItem->Read(copy.data(), (uint32_t)copy.size(), 0) != copy.size()) return false;
  return off->LoadIntoExisting(Ddm(), copy.data(), type, (DWORD)copy.size(), (LONG)g_transparentColor);
}

bool CImageFrame::Reload(CRezItem* pItem, bool bColorKey) {
  if (!pItem) return false;
  Term();
  return LoadFromItem(pItem, bColorKey);
}

bool CImageFrame::FlipVertical() {
  CDirSurf* surface = GetSurface();
  return surface && surface->FlipPixelsVertical();
}

bool CImageFrame::CopyFrom(CImageFrame* pOther) {
  // Both GetSurface calls come first because they decode deferred frames; only then are the sizes
  // compared. Equal sizes are required since the copy does not scale.
  if (!pOther || !GetSurface() || !pOther->GetSurface() || !m_pSurface || !pOther->m_pSurface ||
      m_nWidth != pOther->m_nWidth || m_nHeight != pOther->m_nHeight)
    return false;
  // GetSurface ignores a failed widening, so it is checked here before a partial copy could be
  // made.
  if (!MakeWhole() || !pOther->MakeWhole()) return false;
  m_pSurface->Fill(0);
  // The shadow gets the same copy as the surface, so the two stay in step.
  m_pSurface->BltFastToShadow(0, 0, pOther->m_pSurface, nullptr, DDBLTFAST_WAIT);
  return m_pSurface->BltFast(0, 0, pOther->m_pSurface, nullptr, DDBLTFAST_WAIT) == DD_OK;
}

bool CImageFrame::Draw(CDrawObject* pObject, CSpritePage* pPage) {
  CImagePage* page = pPage ? pPage->AsImagePage() : nullptr;
  if (!pObject) return false;
  pObject->m_DrawState.drawn = -1;
  // The page is tested before DecodeDeferred, so a call that cannot draw does not cost a decode.
  // The last test catches frames whose decode failed earlier.
  if (!page || !page->GetPageSurface() || !DecodeDeferred() || (!m_pSurface && !m_pRle)) return false;
  m_nLastDrawnMs = g_frameTimeMs;
  return DrawTo(pObject, page->GetPageSurface(), page->GetDrawClip());
}

// Works out the frame's top left corner and its visible rectangle, with inclusive edges. An object
// at 100 with offset 5 and hot spot 16 starts at 89, or at 79 when mirrored, as mirroring negates
// the offset. A width of 33 then ends at 121.
bool CImageFrame::PlaceOn(CDrawObject* o, const CDirSurf* pPage, int& x, int& y, RECT& dst) const {
  const DWORD flags = o->m_dwDrawFlags;
  const bool mx = flags & DRAW_FLAG_MIRROR_LR, my = flags & DRAW_FLAG_MIRROR_UD;
  // In 64 bits: a picture's hot spot and offsets may be anything its file
  // holds. A corner that far out lies on no page.
  const int64_t offX = int64_t(o->m_nOffsetX) + m_nOffsetX, offY = int64_t(o->m_nOffsetY) + m_nOffsetY;
  const int64_t x64 = o->m_nX + (mx ? -offX : offX) - m_nHotX, y64 = o->m_nY + (my ? -offY : offY) - m_nHotY;
  // Corners stay within 2^30, so adding a picture's width below does not overflow an int.
  constexpr int64_t kFarOut = int64_t(1) << 30;
  if (x64 < -kFarOut || x64 > kFarOut || y64 < -kFarOut || y64 > kFarOut) return false;
  x = (int)x64;
  y = (int)y64;
  RECT clip = {0, 0, pPage->GetWidth() - 1, pPage->GetHeight() - 1};
  if (o->HasObjectFlags(OBJECT_FLAG_WORLD_COORDS)) {
    // The object's own tile world goes before the engine's. World coordinates are turned into
    // screen ones in place, and the view replaces the object's clip.
    CSpriteWorldLink* world =
        o->m_pTileWorld ? o->m_pTileWorld : (o->GetEngine() ? o->GetEngine()->GetWorldLink() : nullptr);
    if (!world || !world->WorldToScreen(x, y) || !world->GetScreenView(clip)) return false;
  } else if (o->HasClip()) {
    clip = o->m_rcClip;
  }
  // An object's clip or the world's view may reach past the page, so it is cut to the page here.
  clip.left = std::max<LONG>(clip.left, 0);
  clip.top = std::max<LONG>(clip.top, 0);
  clip.right = std::min<LONG>(clip.right, pPage->GetWidth() - 1);
  clip.bottom = std::min<LONG>(clip.bottom, pPage->GetHeight() - 1);
  dst = {std::max<LONG>(x, clip.left), std::max<LONG>(y, clip.top), std::min<LONG>(x + m_nWidth - 1, clip.right),
         std::min<LONG>(y + m_nHeight - 1, clip.bottom)};
  // The edges are inclusive, so equal ones still mean one visible pixel.
  return dst.left <= dst.right && dst.top <= dst.bottom;
}

namespace {

// The running hash takes part in each step, so the order of the values matters as well as the
// values.
uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h * 0x100000001b3ULL;
}

uint64_t MixBytes(uint64_t h, const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ULL;
  return h;
}

}  // namespace

// Works out what drawing would do without drawing. False means no object or no page surface; true
// with the empty rectangle {0,0,-1,-1} means nothing would show. The key is a hash of what the
// drawing depends on, meant for comparing one call with another.
bool CImageFrame::Place(CDrawObject* o, CSpritePage* pPage, SpriteDrawState& st, uint64_t& nKey, RECT& rcReach,
                        bool& bVolatile, bool& bDrawDone) {
  CImagePage* page = pPage ? pPage->AsImagePage() : nullptr;
  CDirSurf* surf = page ? page->GetPageSurface() : nullptr;
  st = SpriteDrawState();
  nKey = 0;
  rcReach = {0, 0, -1, -1};
  bVolatile = false;
  bDrawDone = false;
  if (!o || !surf) return false;
  const DWORD flags = o->m_dwDrawFlags;
  if (!IsValid() || (flags & DRAW_FLAG_HIDDEN)) {
    // A hidden frame whose pixels are in counts as in use, as Draw has it.
    if (!m_pItem && (flags & DRAW_FLAG_HIDDEN)) {
      if (m_pSurface || m_pRle) m_nLastDrawnMs = g_frameTimeMs;
      bDrawDone = true;
    }
    return true;
  }
  // Blinking and table-driven run-length modes change from call to call.
  bVolatile = (flags & (DRAW_FLAG_BLINK | DRAW_FLAG_OWN_BLT)) || (m_pRle && o->m_anDrawWords[0] > 0);
  int x = 0, y = 0;
  RECT dst;
  if (!PlaceOn(o, surf, x, y, dst)) return true;
  // A frame on the page is in use: its pixels are decoded now and stay.
  DecodeDeferred();
  m_nLastDrawnMs = g_frameTimeMs;
  st.rc = dst;
  st.width = dst.right - dst.left + 1;
  st.height = dst.bottom - dst.top + 1;
  st.x = x;
  st.y = y;
  st.drawn = 0;
  rcReach = dst;
  // Of a surface trimmed to its alpha bounding box only the kept part is
  // drawn (as MapToPart has it; mirrored and additive draws are left whole).
  if (m_pSurface && !m_pRle && !(flags & (DRAW_FLAG_MIRROR_LR | DRAW_FLAG_MIRROR_UD | DRAW_FLAG_ADDITIVE))) {
    // With x at 100, a part starting at column 10 and a 40-wide surface, the reach runs from 110
    // to 149 at most. It comes out empty when just the trimmed margin is in view.
    const LONG left = x + m_nPartX, top = y + m_nPartY;
    rcReach = {std::max(dst.left, left), std::max(dst.top, top),
               std::min<LONG>(dst.right, left + m_pSurface->GetWidth() - 1),
               std::min<LONG>(dst.bottom, top + m_pSurface->GetHeight() - 1)};
  }
  // Must follow the decode above, because the surface pointer it creates is part of the key.
  uint64_t h = Mix(reinterpret_cast<uintptr_t>(this), reinterpret_cast<uintptr_t>(m_pSurface));
  h = Mix(h, reinterpret_cast<uintptr_t>(m_pRle.get()));
  if (m_pSurface) {
    // Pointers alone would miss repainted pixels, so the memory's id and write stamp go in too,
    // for surface and shadow.
    for (IDirectDrawSurface3* mem : {m_pSurface->GetSurface(), m_pSurface->GetShadow()})
      if (mem) h = Mix(Mix(h, mem->MemoryId()), mem->LastWriteStamp());
    h = Mix(h, reinterpret_cast<uintptr_t>(m_pSurface->GetAlphaMask()));
  }
  // y is made unsigned 32-bit before the OR; a negative y would otherwise spread its sign over x
  // in the upper half. The blink phase is left out of the flags.
  h = Mix(Mix(h, static_cast<uint64_t>(x) << 32 | static_cast<uint32_t>(y)), flags & ~DRAW_FLAG_BLINK_VISIBLE);
  h = Mix(Mix(h, o->m_nTranslucency), o->HasObjectFlags(OBJECT_FLAG_DIRECT_MODE));
  h = Mix(h, m_dwFastBlt);
  if (flags & DRAW_FLAG_EFFECTS)
    for (const CColorEffect* e = o->m_pColorEffects; e; e = e->pNext) h = MixBytes(h, e, sizeof *e);
  nKey = h;
  return true;
}

// Clips, blits and records the result in the object's draw state. It also advances the blinking,
// so a second call in the same frame counts the elapsed time again.
bool CImageFrame::DrawTo(CDrawObject* o, CDirSurf* pPage, const RECT* pLimit) {
  SpriteDrawState& st = o->m_DrawState;
  st.drawn = -1;
  DWORD& flags = o->m_dwDrawFlags;
  if (!IsValid() || (flags & DRAW_FLAG_HIDDEN)) return false;
  if (flags & DRAW_FLAG_BLINK) {
    if (g_elapsedMs < o->m_nBlink) {
      o->m_nBlink -= g_elapsedMs;
    } else {
      // With 30 ms left, 50 ms elapsed and a period of 200, the counter restarts at 200 and the
      // phase flips; the extra 20 ms are dropped. With the half-hidden flag a hidden phase lasts
      // 100. flags is a reference, so the flip stays with the object.
      o->m_nBlink = o->m_nBlinkPeriod;
      flags ^= DRAW_FLAG_BLINK_VISIBLE;
      if ((flags & DRAW_FLAG_BLINK_HALF_HIDDEN) && !(flags & DRAW_FLAG_BLINK_VISIBLE)) o->m_nBlink /= 2;
    }
    if (!(flags & DRAW_FLAG_BLINK_VISIBLE)) return false;
  }
  const bool mx = flags & DRAW_FLAG_MIRROR_LR, my = flags & DRAW_FLAG_MIRROR_UD;
  int x = 0, y = 0;
  RECT dst;
  if (!PlaceOn(o, pPage, x, y, dst)) return false;
  if (pLimit) {
    // The limit has inclusive edges like dst, so an intersection one pixel wide still draws.
    dst = {std::max(dst.left, pLimit->left), std::max(dst.top, pLimit->top), std::min(dst.right, pLimit->right),
           std::min(dst.bottom, pLimit->bottom)};
    if (dst.left > dst.right || dst.top > dst.bottom) return false;
  }
  // The visible part of the frame, from the opposite side on a mirrored axis.
  RECT src = {dst.left - x, dst.top - y, dst.right - x, dst.bottom - y};
  // In a frame 64 wide, columns 0 to 9 become 54 to 63: 63 - 9 and 63 - 0.
  if (mx) src = {m_nWidth - 1 - src.right, src.top, m_nWidth - 1 - src.left, src.bottom};
  if (my) src = {src.left, m_nHeight - 1 - src.bottom, src.right, m_nHeight - 1 - src.top};
  const bool direct = o->HasObjectFlags(OBJECT_FLAG_DIRECT_MODE);
  // Undone after the blits, so no return may be placed between the two.
  if (direct) pPage->SetDirectMode(true);
  RECT dstX = {dst.left, dst.top, dst.right + 1, dst.bottom + 1};  // exclusive forms for the blits
  RECT srcX = {src.left, src.top, src.right + 1, src.bottom + 1};
  bool ok = true;
  // A surface kept at the alpha bounding box draws the part of it in the
  // rectangle; the pixels left out are fully transparent, which only the
  // additive blend (it reads no alpha) would show unless they are 0.
  bool partShown = true;
  if (m_pSurface && !m_pRle) {
    const bool additive = !mx && !my && !(flags & DRAW_FLAG_OWN_BLT) && (flags & DRAW_FLAG_ADDITIVE);
    auto* off = additive ? dynamic_cast<COffscreenSurf*>(m_pSurface) : nullptr;
    if (off && off->IsPartial() && off->GetPart().nFill != 0) MakeWhole();
    partShown = MapToPart(dstX, srcX);
  }
  // The first branch that fits wins. A run-length frame goes before everything else, and a
  // mirrored surface is drawn without the additive, effect and translucency flags.
  if (m_pRle) {
    if (o->m_anDrawWords[0] > 0) {
      m_pRle->SetMode(o->m_anDrawWords[0], o->m_pDrawTable);
      m_pRle->SetParameter(o->m_anDrawWords[2]);
    }
    // Takes the inclusive rectangles and does its own mirroring, hence dst and src and not the
    // exclusive forms.
    ok = m_pRle->Draw(dst, pPage, src, mx, my);
  } else if (!partShown) {
    // Only fully transparent margin is in view, so drawing nothing counts as success.
    ok = true;
  } else if (m_pSurface && (mx || my)) {
    g_mirrorFx.dwSize = sizeof(DDBLTFX);
    g_mirrorFx.dwDDFX = (mx ? DDBLTFX_MIRRORLEFTRIGHT : 0) | (my ? DDBLTFX_MIRRORUPDOWN : 0);
    // The page's shadow gets the same blit first; success is judged by the page alone.
    pPage->BltToShadow(&dstX, m_pSurface, &srcX, DDBLT_DDFX | DDBLT_KEYSRC, &g_mirrorFx);
    ok = pPage->Blt(&dstX, m_pSurface, &srcX, DDBLT_DDFX | DDBLT_KEYSRC, &g_mirrorFx) == DD_OK;
  } else if (m_pSurface && (flags & DRAW_FLAG_OWN_BLT)) {
    ok = pPage->Blt(&dstX, m_pSurface, &srcX, o->m_dwBltFlags | DDBLT_WAIT, o->m_pBltFx) == DD_OK;
  } else if (m_pSurface && (flags & DRAW_FLAG_ADDITIVE)) {
    ok = pPage->BltAdditive(&dstX, m_pSurface, &srcX, (flags & DRAW_FLAG_EFFECTS) ? o->m_pColorEffects : nullptr);
  } else if (m_pSurface && (flags & DRAW_FLAG_EFFECTS)) {
    // The object's translucency value counts only with its flag set; otherwise the effects are
    // applied at 0.
    const int t = (flags & DRAW_FLAG_TRANSLUCENT) ? o->m_nTranslucency : 0;
    ok = pPage->BltTranslucent(&dstX, m_pSurface, &srcX, t, o->m_pColorEffects) == DD_OK;
  } else if (m_pSurface && (flags & DRAW_FLAG_TRANSLUCENT)) {
    ok = pPage->BltTranslucent(&dstX, m_pSurface, &srcX, o->m_nTranslucency, nullptr) == DD_OK;
  } else if (m_pSurface && m_pSurface->HasAlpha()) {
    ok = pPage->BltTranslucentMasked(&dstX, m_pSurface, &srcX, 0, nullptr) == DD_OK;
  } else if (m_pSurface) {
    pPage->BltFastToShadow(dstX.left, dstX.top, m_pSurface, &srcX, m_dwFastBlt);
    ok = pPage->BltFast(dstX.left, dstX.top, m_pSurface, &srcX, m_dwFastBlt) == DD_OK;
  }
  if (direct) pPage->RestoreDirectMode();
  // Stores the clipped rectangle of the frame, not the smaller one of a trimmed surface. It is
  // filled in even after a failed blit, which shows as -1 in drawn.
  st.rc = dst;
  st.width = dst.right - dst.left + 1;
  st.height = dst.bottom - dst.top + 1;
  st.x = x;
  st.y = y;
  st.drawn = ok ? 0 : -1;
  return ok;
}

// ---- CImageSet ------------------------------------------------------------------

CImageSet::~CImageSet() { Term(); }

// Destroys the frames, so pointers to them become invalid, and resets the range to its empty
// values, from which AddFrame widens it by minimum and maximum.
void CImageSet::Term() {
  m_frames.clear();
  m_nFirst = kImageSetEmptyFirst;
  m_nLast = 0;
}

void CImageSet::SetName(const char* sName) {
  // Kept whole: the manager stores and finds the set by this same text.
  m_sName.assign(sName ? sName : "");
  m_bOnDemand = false;
}

// The vector is indexed by frame number, so unused numbers are null entries and give null like
// numbers out of range.
CImageFrame* CImageSet::GetFrame(int nFrame) const {
  if (nFrame < m_nFirst || nFrame > m_nLast || nFrame < 0 || (size_t)nFrame >= m_frames.size()) return nullptr;
  return m_frames[nFrame].get();
}

int CImageSet::ReleaseIdleFrames(DWORD nIdleMs) {
  int n = 0;
  for (auto& f : m_frames)
    if (f && f->ReleaseIfIdle(nIdleMs)) ++n;
  return n;
}

// Counts the entries in use: a set with just frames 1 and 5 has a vector of 6 and a count of 2.
int CImageSet::GetFrameCount() const {
  return (int)std::count_if(m_frames.begin(), m_frames.end(), [](const auto& f) { return f != nullptr; });
}

// A number already taken is refused, not replaced. The frame is loaded before the vector is
// touched, so a failed load leaves the set as it was. Frames live on the heap, so growing the
// vector keeps older frame pointers valid.
template <typename Load>
CImageFrame* CImageSet::AddFrame(int nFrame, Load load) {
  if (nFrame < 0 || nFrame > kMaxImageFrame) return nullptr;
  if ((size_t)nFrame < m_frames.size() && m_frames[nFrame]) return nullptr;
  auto frame = std::make_unique<CImageFrame>();
  frame->SetId(nFrame);
  frame->SetEngine(GetEngine());
  if (!load(*frame)) return nullptr;
  if ((size_t)nFrame >= m_frames.size()) m_frames.resize((size_t)nFrame + 1);
  m_frames[nFrame] = std::move(frame);
  m_nFirst = std::min(m_nFirst, nFrame);
  m_nLast = std::max(m_nLast, nFrame);
  return m_frames[nFrame].get();
}

CImageFrame* CImageSet::AddFrameOfSize(int nWidth, int nHeight, int nFrame, bool bColorKey) {
  return AddFrame(nFrame, [&](CImageFrame& f) { return f.Create(nWidth, nHeight, bColorKey, false); });
}
// Always asks for the colour key and not for system memory; the Ex form leaves both to the caller.
CImageFrame* CImageSet::AddFrameFromData(const void* pData, int nType, int nFrame, DWORD nSize) {
  return AddFrame(nFrame, [&](CImageFrame& f) { return f.LoadFromData(pData, nType, nSize, true, false); });
}
CImageFrame* CImageSet::AddFrameFromDataEx(const void* pData, int nType, DWORD nSize, int nFrame, bool bColorKey,
                                           bool bSysMem) {
  return AddFrame(nFrame, [&](CImageFrame& f) { return f.LoadFromData(pData, nType, nSize, bColorKey, bSysMem); });
}
CImageFrame* CImageSet::AddFrameFromFile(const char* sPath, int nFrame, bool bColorKey) {
  return AddFrame(nFrame, [&](CImageFrame& f) { return f.LoadFromFile(sPath, bColorKey); });
}
CImageFrame* CImageSet::AddFrameFromItem(CRezItem* pItem, int nFrame, bool bColorKey) {
  return AddFrame(nFrame, [&](CImageFrame& f) { return f.LoadFromItem(pItem, bColorKey); });
}

int CImageSet::AddFramesFromDir(CRezDir* pDir) {
  if (!pDir) return 0;
  const DWORD engineFlags = GetEngine() ? GetEngine()->GetEngineFlags() : 0;
  int added = 0;
  ForEachImageItem(pDir, [&](CRezItem* it) {
    const int n = ItemFrameNumber(it, m_pLog);
    // An item with an unusable number is skipped and the walk goes on.
    if (n < 0) return true;
    if (!(engineFlags & IMAGE_ENGINE_FLAG_LOAD_ALL_FRAMES) && NameHas(it->GetName(), {"-il", "-IL", "_il", "_IL"})) {
      // Marks that items were left for LoadFrame, so a set that is still empty is not thrown away
      // after the directory walk.
      m_bOnDemand = true;
      return true;
    }
    if (AddFrameFromItem(it, n, true)) {
      ++added;
      // Stops after the first frame that really loaded; items that failed do not count.
      if (engineFlags & IMAGE_ENGINE_FLAG_FIRST_FRAME_ONLY) return false;
    }
    return true;
  });
  return added;
}

// A frame already there is returned without touching the archive. Otherwise the first item with
// that number settles it, even if its load fails, and a "-nt" or "_nt" in its name turns the
// colour key off.
CImageFrame* CImageSet::LoadFrame(int nFrame, CRezMgr* pArchive, const char* sDirPath) {
  if (CImageFrame* f = GetFrame(nFrame)) return f;
  if (!pArchive || !sDirPath) return nullptr;
  CRezDir* dir = pArchive->GetDir(sDirPath);
  CImageFrame* result = nullptr;
  if (dir)
    ForEachImageItem(dir, [&](CRezItem* it) {
      if (FrameNumberFromName(it->GetName()) != nFrame) return true;
      result = AddFrameFromItem(it, nFrame, !NameHas(it->GetName(), {"-nt", "_nt"}));
      return false;
    });
  if (!result) QorAuditMissingFrame(m_sName.c_str(), nFrame);
  return result;
}

bool CImageSet::RestoreFrame(CRezItem* pItem, int nFrame, bool bColorKey) {
  CImageFrame* f = GetFrame(nFrame);
  return f && f->Restore(pItem, bColorKey);
}

bool CImageSet::ReloadFrame(CRezItem* pItem, int nFrame, bool bColorKey) {
  CImageFrame* f = GetFrame(nFrame);
  if (!f) return false;
  // Reload calls Term, which now finds no surface to delete.
  f->Clear();  // the DirectDraw manager already deleted the surface
  return f->Reload(pItem, bColorKey);
}

int CImageSet::WalkFrames(CRezDir* pDir, bool bReload) {
  if (!pDir) return -1;
  int handled = 0;
  bool failed = false;
  ForEachImageItem(pDir, [&](CRezItem* it) {
    const long n = FrameNumberFromName(it->GetName());
    // Items that have no loaded frame are passed over, so frames left for on-demand loading are
    // not pulled in here.
    if (n < 0 || n > kMaxImageFrame || !GetFrame((int)n)) return true;
    if (!(bReload ? ReloadFrame(it, (int)n, true) : RestoreFrame(it, (int)n, true))) {
      failed = true;
      return false;
    }
    ++handled;
    return true;
  });
  // Frames the directory does not cover make the walk fail: with five frames and items for four of
  // them the result is -1.
  if (failed || handled < GetFrameCount()) return -1;
  return handled;
}

int CImageSet::RestoreFrames(CRezDir* pDir) { return WalkFrames(pDir, false); }
int CImageSet::ReloadFrames(CRezDir* pDir) { return WalkFrames(pDir, true); }

// ---- CImageMgr ------------------------------------------------------------------

CImageMgr::~CImageMgr() { RemoveAll(); }

bool CImageMgr::Init() {
  std::memset(&g_mirrorFx, 0, sizeof(g_mirrorFx));
  g_mirrorFx.dwSize = sizeof(DDBLTFX);
  return true;
}

void CImageMgr::Term() {
  RemoveAll();
  g_transparentColor = 0;
}

CImageSet* CImageMgr::FindSet(const char* sSetName) const {
  if (!sSetName) return nullptr;
  auto it = m_sets.find(sSetName);
  // A miss is reported, so code that expects misses, such as FindOrMakeSet and WalkSets, searches
  // m_sets directly.
  if (it == m_sets.end()) QorAuditMissing("image", sSetName);
  return it == m_sets.end() ? nullptr : it->second.get();
}

std::vector<std::string> CImageMgr::GetSetNames() const {
  std::vector<std::string> v;
  for (const auto& [name, set] : m_sets) v.push_back(name);
  return v;
}

CImageSet* CImageMgr::FindOrMakeSet(const char* sSetName) {
  if (!sSetName) return nullptr;
  if (auto it = m_sets.find(sSetName); it != m_sets.end()) return it->second.get();
  auto set = std::make_unique<CImageSet>();
  set->SetId((int32_t)m_sets.size());
  // Set before any frame is added, because AddFrame hands the set's engine on to the new frame.
  set->SetEngine(GetEngine());
  set->SetLog(m_pLog);
  set->SetName(sSetName);
  // Taken before the map becomes the owner, when set turns null.
  CImageSet* p = set.get();
  m_sets.emplace(set->GetName(), std::move(set));
  return p;
}

CImageFrame* CImageMgr::AddFrameOfSizeToSet(int w, int h, CImageSet* pSet, int nFrame, bool bColorKey) {
  return pSet ? pSet->AddFrameOfSize(w, h, nFrame, bColorKey) : nullptr;
}
CImageFrame* CImageMgr::AddFrameOfSize(int w, int h, const char* sSetName, int nFrame, bool bColorKey) {
  return AddFrameOfSizeToSet(w, h, FindOrMakeSet(sSetName), nFrame, bColorKey);
}
CImageFrame* CImageMgr::AddFrameFromDataToSet(const void* pData, int nType, CImageSet* pSet, int nFrame, DWORD nSize) {
  return pSet ? pSet->AddFrameFromData(pData, nType, nFrame, nSize) : nullptr;
}
CImageFrame* CImageMgr::AddFrameFromData(const void* pData, int nType, const char* sSetName, int nFrame, DWORD nSize) {
  return AddFrameFromDataToSet(pData, nType, FindOrMakeSet(sSetName), nFrame, nSize);
}
CImageFrame* CImageMgr::AddFrameFromItemToSet(CRezItem* pItem, CImageSet* pSet, int nFrame, bool bColorKey) {
  return pSet ? pSet->AddFrameFromItem(pItem, nFrame, bColorKey) : nullptr;
}
CImageFrame* CImageMgr::AddFrameFromItem(CRezItem* pItem, const char* sSetName, int nFrame, bool bColorKey) {
  return AddFrameFromItemToSet(pItem, FindOrMakeSet(sSetName), nFrame, bColorKey);
}
CImageFrame* CImageMgr::AddFrameFromFileToSet(const char* sPath, CImageSet* pSet, int nFrame, bool bColorKey) {
  return pSet ? pSet->AddFrameFromFile(sPath, nFrame, bColorKey) : nullptr;
}
CImageFrame* CImageMgr::AddFrameFromFile(const char* sPath, const char* sSetName, int nFrame, bool bColorKey) {
  return AddFrameFromFileToSet(sPath, FindOrMakeSet(sSetName), nFrame, bColorKey);
}

int CImageMgr::AddImageSetsFromPath(CRezMgr* pArchive, const char* sPath) {
  CRezDir* dir = (pArchive && sPath) ? pArchive->GetDir(sPath) : nullptr;
  // The start directory has an empty prefix, so pictures lying directly in it form no set. A
  // subdirectory HERO with WALK inside gives "HERO" and "HERO_WALK".
  return dir ? AddImageSetsFromDir(dir, "", "_") : 0;
}

namespace {
// The result is cut at 255 characters. Since loading, restoring and reloading all build names
// here, they agree on the same text. A null separator joins the parts directly.
std::string SubName(const char* sPrefix, const char* sSeparator, const char* sSub) {
  char buf[256];
  if (sPrefix && *sPrefix)
    std::snprintf(buf, sizeof(buf), "%s%s%s", sPrefix, sSeparator ? sSeparator : "", sSub);
  else
    std::snprintf(buf, sizeof(buf), "%s", sSub);
  return buf;
}
}  // namespace

int CImageMgr::AddImageSetsFromDir(CRezDir* pDir, const char* sPrefix, const char* sSeparator) {
  if (!pDir) return 0;
  int made = 0;
  for (CRezDir* sub = pDir->GetFirstSubDir(); sub; sub = pDir->GetNextSubDir(sub))
    made += AddImageSetsFromDir(sub, SubName(sPrefix, sSeparator, sub->GetName()).c_str(), sSeparator);
  if (sPrefix && *sPrefix) {
    CImageSet* set = FindOrMakeSet(sPrefix);
    set->AddFramesFromDir(pDir);
    // A directory without usable pictures leaves no empty set behind, unless some of its items
    // wait to be loaded on demand.
    if (set->GetFrameCount() == 0 && !set->HasOnDemandFrames())
      DeleteImageSet(set);
    else
      ++made;
  }
  // Called once per directory, after its subdirectories, whether or not it gave a set.
  if (m_pfnProgress) m_pfnProgress(m_pProgressCtx);
  return made;
}

int CImageMgr::WalkSets(CRezDir* pDir, const char* sPrefix, const char* sSeparator, bool bReload) {
  if (!pDir) return -1;
  int sum = 0;
  for (CRezDir* sub = pDir->GetFirstSubDir(); sub; sub = pDir->GetNextSubDir(sub)) {
    const int n = WalkSets(sub, SubName(sPrefix, sSeparator, sub->GetName()).c_str(), sSeparator, bReload);
    // The first failure ends the whole walk; sets handled before it stay restored or reloaded.
    if (n < 0) return -1;
    sum += n;
  }
  if (sPrefix && *sPrefix) {
    if (auto found = m_sets.find(sPrefix); found != m_sets.end()) {
      CImageSet* set = found->second.get();
      // A set without loaded frames has nothing to restore and is not counted.
      if (set->GetFrameCount() > 0) {
        const int n = bReload ? set->ReloadFrames(pDir) : set->RestoreFrames(pDir);
        if (n < 0) return -1;
        ++sum;
      }
    }
  }
  return sum;
}

int CImageMgr::RestoreImageSets(CRezDir* pDir, const char* sPrefix, const char* sSeparator) {
  return WalkSets(pDir, sPrefix, sSeparator, false);
}
int CImageMgr::ReloadImageSets(CRezDir* pDir, const char* sPrefix, const char* sSeparator) {
  if (!pDir) return -1;
  return WalkSets(pDir, sPrefix, sSeparator, true);
}

CImageFrame* CImageMgr::LoadFrame(const char* sSetName, int nFrame, CRezMgr* pArchive, const char* sDirPath) {
  if (!sSetName || !pArchive || !sDirPath) return nullptr;
  // The set must exist already; unlike the Add calls, this does not create one.
  CImageSet* set = FindSet(sSetName);
  return set ? set->LoadFrame(nFrame, pArchive, sDirPath) : nullptr;
}

// Compares pointers only, so null or a set already gone does no harm. The set and its frames are
// destroyed with the entry.
void CImageMgr::DeleteImageSet(CImageSet* pSet) {
  for (auto it = m_sets.begin(); it != m_sets.end(); ++it)
    if (it->second.get() == pSet) {
      m_sets.erase(it);
      return;
    }
}

void CImageMgr::DeleteImageSetByName(const char* sSetName) {
  if (auto it = sSetName ? m_sets.find(sSetName) : m_sets.end(); it != m_sets.end()) DeleteImageSet(it->second.get());
}
void CImageMgr::RemoveAll() { m_sets.clear(); }

int CImageMgr::RemoveImageSetsByPrefix(const char* sPrefix, const char* sSeparator) {
  if (!sPrefix) return 0;
  // The separator is part of what is compared: "HERO" with "_" removes "HERO_WALK" but keeps
  // "HERO" itself.
  const std::string head = std::string(sPrefix) + (sSeparator ? sSeparator : "");
  int n = 0;
  for (auto it = m_sets.begin(); it != m_sets.end();) {
    if (it->first.compare(0, head.size(), head) == 0) {
      // erase returns the next entry, as the old iterator is no longer valid.
      it = m_sets.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

int CImageMgr::ReleaseIdleFrames(DWORD nIdleMs) {
  int n = 0;
  for (auto& [name, set] : m_sets) n += set->ReleaseIdleFrames(nIdleMs);
  return n;
}

// Releases idle frames only until the releasable memory fits the budget. Example with a budget of
// 100 and a limit of 1000 ms: frames of 60, 50 and 40 bytes, idle for 9000, 3000 and 200 ms, total
// 150. Dropping the first leaves 90, and the loop stops.
int CImageMgr::ReleaseIdleFramesOver(size_t nBudgetBytes, DWORD nIdleMs) {
  struct Held {
    DWORD idle;
    size_t bytes;
    CImageFrame* frame;
  };
  std::vector<Held> held;
  size_t total = 0;
  for (auto& [name, set] : m_sets)
    for (int i = set->GetFirst(); i <= set->GetLast(); ++i) {
      Held h{0, 0, set->GetFrame(i)};
      if (h.frame && h.frame->GetReleasable(h.idle, h.bytes)) {
        held.push_back(h);
        total += h.bytes;
      }
    }
  if (total <= nBudgetBytes) return 0;
  // The longest idle first; a picture drawn lately stays whatever it costs.
  std::stable_sort(held.begin(), held.end(), [](const Held& a, const Held& b) { return a.idle > b.idle; });
  int n = 0;
  for (const Held& h : held) {
    // The list is sorted by age, so once one frame is too fresh all later ones are too.
    if (total <= nBudgetBytes || h.idle < nIdleMs) break;
    if (h.frame->ReleaseIfIdle(nIdleMs)) {
      total -= h.bytes;
      ++n;
    }
  }
  return n;
}

// Packs the colour for the current display depth, so it must be called again after the depth
// changes. Frames already loaded or deferred keep their earlier key.
bool CImageMgr::SetTransparentColor(int r, int g, int b) {
  CDirectDrawMgr* mgr = Ddm();
  if (!mgr) return false;
  switch (mgr->GetDisplayDepth()) {
    case 8: {
      const PALETTEENTRY* pal = GetImageLoaderPalette();
      if (pal)
        for (int i = 0; i < 256; ++i)
          if (pal[i].peRed == r && pal[i].peGreen == g && pal[i].peBlue == b) {
            g_transparentColor = (DWORD)i;
            break;
          }
      return true;
    }
    case 16: g_transparentColor = DisplayLayout().Pack(r, g, b); return true;
    case 24:
    // Packs as 0xRRGGBB: 255, 0, 255 gives 0xFF00FF.
    case 32: g_transparentColor = ((DWORD)r << 16) | ((DWORD)g << 8) | (DWORD)b; return true;
    default: return false;
  }
}

// Just the pointer is passed on, and deferred plug-in pictures ask for the decoder at their first
// use, so it has to stay alive as long as such frames may be decoded.
bool CImageMgr::RegisterDecoder(CImageDecoder* pDecoder) {
  if (!pDecoder) return false;
  SetImageLoaderDecoder(pDecoder);
  return true;
}
