// Software blends of CDirSurf: masked alpha, constant translucency, additive
// light, dimming and the colour-effect chain.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "zuv32/libs/DDrawMgr/Blitter.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/DDrawMgr/SoftBlitRows.h"

namespace {

// An empty rectangle fails as well as one that reaches over the edge, so the row loops behind this
// test have at least one pixel and one row to work on.
bool Inside(const RECT& r, const RECT& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.left < r.right && r.top < r.bottom &&
         r.right <= bounds.right && r.bottom <= bounds.bottom;
}

// Both rectangles (null = whole surface) must have equal size and lie inside.
bool ResolveRects(const CDirSurf* dst, const RECT* pDst, const CDirSurf* src, const RECT* pSrc, RECT& d, RECT& s) {
  // Nothing is clipped here: a rectangle one pixel over the edge refuses the whole call.
  d = pDst ? *pDst : dst->GetRect();
  s = pSrc ? *pSrc : src->GetRect();
  if (!Inside(d, dst->GetRect()) || !Inside(s, src->GetRect())) return false;
  // The blends step through both rectangles in parallel and can't scale, so unequal sizes are
  // refused.
  return d.right - d.left == s.right - s.left && d.bottom - d.top == s.bottom - s.top;
}

// 16-bit blends need one of the two known layouts.
int Layout16() {
  const CPixelLayout& L = DisplayLayout();
  if (L.Is565()) return 565;
  if (L.Is555()) return 555;
  return 0;
}

// 16, 24 and 32 bits blend; 16 bits only in the 555 and 565 layouts.
bool BlendableDepth(int nBits, int& layout) {
  // The layout stays 0 at 24 and 32 bits, where it has no meaning.
  layout = nBits == 16 ? Layout16() : 0;
  if (nBits == 16) return layout != 0;
  return nBits == 24 || nBits == 32;
}

// A mask row of 255s at least nWidth long (the mask of an opaque picture,
// read again for every row).
const BYTE* OpaqueMaskRow(int nWidth) {
  // The row only grows, so one made for 640 pixels also serves a width of 100. A longer request
  // may move it, which ends the use of pointers handed out earlier.
  static std::vector<BYTE> row;
  if (row.size() < static_cast<size_t>(nWidth)) {
    try {
      row.assign(static_cast<size_t>(nWidth), 255);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return row.data();
}

// Where a row's mask bytes are gathered from its runs.
BYTE* SpanMaskRow(int nWidth) {
  // Bytes of earlier rows stay in the buffer, so the caller must write each byte of a piece before
  // it is blended.
  static std::vector<BYTE> row;
  if (row.size() < static_cast<size_t>(nWidth)) {
    try {
      row.resize(static_cast<size_t>(nWidth));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return row.data();
}

// Runs of 255 at least this long are copied; gaps of 0 longer than this end a piece.
constexpr int kCopiedRun = 8;
// A gap of 16 is filled with zeros and stays in the piece; a gap of 17 ends it.
constexpr int kSkippedGap = 16;

}  // namespace

// Locks the target first, then the source. On true the caller must unlock both; on false the
// target lock has already been given back. Callers unlock with a null rectangle when no pixel was
// written and with the changed rectangle otherwise.
bool CDirSurf::LockPair(CDirSurf* pSource, BYTE*& pDst, LONG& nDstPitch, const BYTE*& pSrc, LONG& nSrcPitch) {
  pDst = LockTarget(&nDstPitch);
  if (!pDst) return false;
  pSrc = pSource->LockSource(&nSrcPitch);
  if (!pSrc) {
    UnlockTarget(nullptr);
    return false;
  }
  return true;
}

// Makes a system-memory surface of the same size and depth on first use and keeps it for later
// calls. Since the size is the same, rectangles checked against this surface also fit the effect
// surface.
bool CDirSurf::CreateEffectSurface() {
  if (m_pEffectSurface) return true;
  CDirectDrawMgr* pMgr = CDirectDrawMgr::GetCurrent();
  if (!pMgr || m_rect.right <= 0 || m_rect.bottom <= 0) return false;
  auto* e = new (std::nothrow) COffscreenSurf;
  if (!e) return false;
  if (!e->Create(pMgr, m_rect.right, m_rect.bottom, m_nBits, DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN)) {
    delete e;
    return false;
  }
  if (m_bHasColorKey) e->SetColorKey(m_nColorKey);
  // A source with runs gets a plain byte mask here, because CopyRectWithMask writes the alpha it
  // reads into mask bytes.
  if (m_pAlphaMask || m_pAlphaSpans) e->CreateAlphaMask(255);
  e->SetOpaqueAlpha(HasOpaqueAlpha());
  // Stored only once it is complete, so a failed attempt leaves the pointer null and the next call
  // tries again.
  m_pEffectSurface = e;
  return true;
}

// Copies pixels and alpha as they are, without blending. Depths must match because whole rows are
// moved as bytes.
bool CDirSurf::CopyRectWithMask(const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect) {
  if (!pSource || !HasAlpha() || !pSource->HasAlpha() || pSource == this) return false;
  // An opaque target without mask bytes takes only an opaque source.
  if (!m_pAlphaMask && !pSource->HasOpaqueAlpha()) return false;
  if (pSource->m_nBits != m_nBits) return false;
  RECT d, s;
  if (!ResolveRects(this, pDstRect, pSource, pSrcRect, d, s)) return false;
  LONG dp = 0, sp = 0;
  BYTE* dbits = nullptr;
  const BYTE* sbits = nullptr;
  if (!LockPair(pSource, dbits, dp, sbits, sp)) return false;
  const int w = d.right - d.left, bpp = m_nBytesPerPixel;
  for (int y = 0; y < d.bottom - d.top; ++y) {
    std::memcpy(dbits + static_cast<ptrdiff_t>(d.top + y) * dp + d.left * bpp,
                sbits + static_cast<ptrdiff_t>(s.top + y) * sp + s.left * bpp, static_cast<size_t>(w) * bpp);
    // Mask rows have no padding, unlike pixel rows with their pitch: in a surface 640 wide, column
    // 10 of row 2 is mask byte 1290. The source's alpha is read through ReadAlphaRow because it
    // need not have a mask array of its own.
    if (m_pAlphaMask)
      pSource->ReadAlphaRow(s.top + y, s.left, w,
                            m_pAlphaMask + static_cast<size_t>(d.top + y) * m_rect.right + d.left);
  }
  pSource->UnlockSource();
  UnlockTarget(&d);
  return true;
}

// Translucency 0 draws the source at full weight and 255 draws nothing. The source's alpha comes
// from its mask bytes, from its runs, or counts as 255 throughout.
bool CDirSurf::BltAlphaMasked(const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect, int nTranslucency) {
  // Nothing would be visible, so this counts as success, even before the source pointer is
  // checked.
  if (nTranslucency >= 255) return true;
  if (m_nBits == 16 && nTranslucency > 247) return true;
  if (!pSource || pSource == this || !pSource->HasAlpha() || pSource->m_nBits != m_nBits) return false;
  RECT d, s;
  if (!ResolveRects(this, pDstRect, pSource, pSrcRect, d, s)) return false;
  CBlitter* blitter = GetBlitter();
  if (!blitter) return false;
  int layout = 0;
  if (!BlendableDepth(m_nBits, layout)) return false;

  const int w = d.right - d.left;
  BlitJob job;
  // Four bytes per pixel is enough for the widest depth. The buffers are fetched before the lock,
  // so a failure here has nothing to unlock.
  job.pRowBufDst = GetRowBuffer(0, static_cast<size_t>(w) * 4);
  job.pRowBufSrc = GetRowBuffer(1, static_cast<size_t>(w) * 4);
  if (!job.pRowBufDst || !job.pRowBufSrc) return false;
  // Full-weight pixels may be copied only if this blitter's blend would give exactly the source
  // pixel at this depth.
  const bool copies = nTranslucency == 0 && blitter->OpaqueIsCopy(m_nBits);
  // An opaque source over all of this surface gives both its memories the same pixels.
  const bool whole = copies && pSource->HasOpaqueAlpha() && !m_bDirect && d.left == 0 && d.top == 0 &&
                     d.right == m_rect.right && d.bottom == m_rect.bottom;
  if (whole) BothMemoriesAlike();
  LONG dp = 0, sp = 0;
  BYTE* dbits = nullptr;
  const BYTE* sbits = nullptr;
  if (!LockPair(pSource, dbits, dp, sbits, sp)) return false;
  job.pDst = dbits;
  job.pSrc = sbits;
  job.rcDst = d;
  job.nSrcRow = s.top;
  // The first column in bytes: column 10 at 32 bits is offset 40. The row is passed separately as
  // an index.
  job.nSrcByteOffset = s.left * m_nBytesPerPixel;
  job.nDstPitch = dp;
  job.nSrcPitch = sp;
  const int bpp = m_nBytesPerPixel;
  auto copyRow = [&](int dx, int dy, int sx, int sy, int n) {
    std::memcpy(dbits + static_cast<ptrdiff_t>(dy) * dp + dx * bpp, sbits + static_cast<ptrdiff_t>(sy) * sp + sx * bpp,
                static_cast<size_t>(n) * bpp);
  };
  if (pSource->m_pAlphaMask) {
    job.pMask = pSource->m_pAlphaMask + static_cast<size_t>(s.top) * pSource->m_rect.right + s.left;
    // The step from the end of one masked row to the start of the next: a mask 100 wide with 30
    // pixels drawn skips 70.
    job.nMaskSkip = pSource->m_rect.right - w;
  } else if (copies && !pSource->m_pAlphaSpans) {
    // Opaque: what the blend would give is the source itself.
    for (int y = 0; y < d.bottom - d.top; ++y) copyRow(d.left, d.top + y, s.left, s.top + y, w);
    pSource->UnlockSource();
    UnlockTarget(&d);
    // Every pixel of this surface has just been overwritten from the source, and both locks are
    // released by now.
    if (whole) DropShadow();
    return true;
  } else {
    // A source with runs comes here too; its solid runs take their 255s from this row further
    // down.
    job.pMask = OpaqueMaskRow(w);
    job.nMaskSkip = -w;  // the same row again
  }
  // Both surfaces are locked at this point, so leaving early must release both.
  if (!job.pMask) {
    pSource->UnlockSource();
    UnlockTarget(nullptr);
    return false;
  }
  // The source's share of 255: translucency 55 gives weight 200.
  job.nWeight = 255 - nTranslucency;
  job.pRedTable = GetBlendTableRed();
  job.pGreenTable = GetBlendTableGreen();
  job.pBlueTable = GetBlendTableBlue();
  const bool global = nTranslucency != 0;
  // The default case is 16 bits, since BlendableDepth has turned away other depths, and a layout
  // other than 555 must then be 565.
  auto blend = [&](const BlitJob& j) {
    switch (m_nBits) {
      case 32: global ? blitter->AlphaGlobal32(j) : blitter->Alpha32(j); break;
      case 24: global ? blitter->AlphaGlobal24(j) : blitter->Alpha24(j); break;
      default:
        if (layout == 555)
          global ? blitter->AlphaGlobal555(j) : blitter->Alpha555(j);
        else
          global ? blitter->AlphaGlobal565(j) : blitter->Alpha565(j);
        break;
    }
  };
  if (const CAlphaSpans* spans = pSource->GetAlphaSpans()) {
    // Each pixel's blend depends on its own values alone, and a mask byte of
    // 0 leaves the pixel as it is: the runs of a row are blended as one piece
    // from its mask bytes, but for long runs of 255 copied where that is what
    // the blend gives, and long runs of 0 left out.
    BYTE* maskRow = SpanMaskRow(w);
    if (!maskRow) {
      pSource->UnlockSource();
      UnlockTarget(nullptr);
      return false;
    }
    // Depth, layout and weight don't change within a call, so the row function is chosen once for
    // all rows.
    const AlphaRowFn row = blitter->AlphaRow(m_nBits, layout, global);
    for (int y = 0; y < d.bottom - d.top; ++y) {
      // Rows from the source's left edge: x - s.left pixels in.
      BYTE* drow = dbits + static_cast<ptrdiff_t>(d.top + y) * dp + d.left * bpp;
      const BYTE* srow = sbits + static_cast<ptrdiff_t>(s.top + y) * sp + s.left * bpp;
      int from = 0, to = 0;          // the piece gathered so far, from the left edge
      const BYTE* single = nullptr;  // a piece of one run: its mask bytes where they are
      // Blends the pixels from..to-1 and empties the piece; with from equal to to it draws
      // nothing. The mask pointer is for the piece's first pixel, hence maskRow + from but plain
      // single.
      auto flush = [&] {
        if (from < to) row(drow + from * bpp, srow + from * bpp, single ? single : maskRow + from, to - from, job);
        from = to = 0;
        single = nullptr;
      };
      // The gathering relies on runs arriving from left to right. Pixels between them count as
      // mask 0.
      spans->ForRuns(s.top + y, s.left, s.right, [&](int kind, int x, int n, const BYTE* bytes) {
        x -= s.left;
        if (kind == CAlphaSpans::kSolid && copies && n >= kCopiedRun) {
          flush();
          std::memcpy(drow + x * bpp, srow + x * bpp, static_cast<size_t>(n) * bpp);
          return;
        }
        // With the piece ending at 20, a run at 36 still joins it, while one at 37 starts a new
        // piece.
        if (from < to && x - to > kSkippedGap) flush();
        // The first run is only remembered, not copied. If no other run joins it, it is blended
        // straight from its own bytes; a solid run has none and uses the row of 255s.
        if (from == to) {
          from = x;
          to = x + n;
          single = bytes ? bytes : job.pMask;
          return;
        }
        // A second run joins, and the row function needs one continuous mask, so the first run's
        // bytes now move into the gathered row.
        if (single) {
          std::memcpy(maskRow + from, single, static_cast<size_t>(to - from));
          single = nullptr;
        }
        // The gap may hold bytes of an earlier row and must be cleared. For a piece 5..8 and a run
        // of 4 at 12, bytes 9 to 11 become 0, 12 to 15 are filled and to becomes 16.
        if (x > to) std::memset(maskRow + to, 0, static_cast<size_t>(x - to));
        if (bytes)
          std::memcpy(maskRow + x, bytes, static_cast<size_t>(n));
        else
          std::memset(maskRow + x, 255, static_cast<size_t>(n));
        to = x + n;
      });
      // The row's last piece has no later run to push it out.
      flush();
    }
  } else {
    blend(job);
  }
  pSource->UnlockSource();
  UnlockTarget(&d);
  return true;
}

// Applies each effect to a copy, so the source's own pixels stay unchanged. Every successful step
// moves on to the effect surface of the surface before it, so three effects use three nested
// surfaces. The result belongs to that chain and must not be deleted by the caller; without
// effects it is the source itself.
CDirSurf* CDirSurf::RunEffectChain(CDirSurf* pSource, const CColorEffect* pEffects) {
  CDirSurf* cur = pSource;
  for (const CColorEffect* e = pEffects; e; e = e->pNext) {
    // An effect whose surface or copy fails is left out, and the chain goes on from the last good
    // picture.
    if (!cur->CreateEffectSurface()) continue;
    CDirSurf* fx = cur->m_pEffectSurface;
    if (cur->HasAlpha() && fx->HasAlpha()) {
      if (!fx->CopyRectWithMask(nullptr, cur, nullptr)) continue;
    } else {
      // No colour-key flag is given, so pixels in the key colour are copied too.
      if (!fx->m_pSurface || FAILED(fx->m_pSurface->BltFast(0, 0, cur->ReadSurface(), nullptr, DDBLTFAST_WAIT)))
        continue;
    }
    fx->ApplyColorEffect(e);
    cur = fx;
  }
  return cur;
}

HRESULT CDirSurf::PlainCopy(const RECT& dst, CDirSurf* pSource, const RECT& src) {
  SettleStandIn();
  pSource->SettleStandIn();
  BeforeFrontWrite();
  // The key is left to BltFast, which neither scales nor clips; that is why callers pass
  // rectangles already checked for size and bounds.
  const DWORD flags = DDBLTFAST_WAIT | (pSource->m_bHasColorKey ? DDBLTFAST_SRCCOLORKEY : 0);
  const DWORD x = static_cast<DWORD>(dst.left), y = static_cast<DWORD>(dst.top);
  RECT s = src;
  // The shadow is written first; if that fails, the surface itself is not touched.
  if (UsesShadow()) {
    HRESULT hr = m_pShadow->BltFast(x, y, pSource->ReadSurface(), &s, flags);
    if (FAILED(hr)) return hr;
  }
  IDirectDrawSurface3* from =
      (m_desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) ? pSource->ReadSurface() : pSource->m_pSurface;
  HRESULT hr = m_pSurface->BltFast(x, y, from, &s, flags);
  // The error is still returned after the loss has been handled, so the caller knows that this
  // copy didn't happen.
  if (hr == DDERR_SURFACELOST) OnLost();
  return hr;
}

// Sources with alpha go to BltTranslucentMasked, which sends those without alpha back here. The
// two tests are opposite, so the calls can't go round in circles.
HRESULT CDirSurf::BltTranslucent(const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect, int nTranslucency,
                                 const CColorEffect* pEffects) {
  if (!pSource) return DDERR_INVALIDPARAMS;
  if (pSource->HasAlpha()) return BltTranslucentMasked(pDstRect, pSource, pSrcRect, nTranslucency, pEffects);
  const int t = nTranslucency;
  if (t >= 255) return DD_OK;
  if (m_nBits == 16 && t >= 248) return DD_OK;
  RECT d, s;
  if (!ResolveRects(this, pDstRect, pSource, pSrcRect, d, s)) return E_FAIL;
  CDirSurf* src = RunEffectChain(pSource, pEffects);
  // At 16 bits the blend has steps of 8, so translucency below 8 is drawn as a plain copy and
  // blending starts at 8.
  if (t == 0 || (m_nBits == 16 && t < 8)) return PlainCopy(d, src, s);
  return TranslucentBlend(d, src, s, t) ? DD_OK : E_FAIL;
}

HRESULT CDirSurf::BltTranslucentMasked(const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect, int nTranslucency,
                                       const CColorEffect* pEffects) {
  if (!pSource) return DDERR_INVALIDPARAMS;
  if (!pSource->HasAlpha()) return BltTranslucent(pDstRect, pSource, pSrcRect, nTranslucency, pEffects);
  if (nTranslucency >= 255 || (m_nBits == 16 && nTranslucency > 247)) return DD_OK;
  // The effects run before BltAlphaMasked checks the rectangles. A null source rectangle then
  // means the whole effect surface, which has the source's size.
  CDirSurf* src = RunEffectChain(pSource, pEffects);
  return BltAlphaMasked(pDstRect, src, pSrcRect, nTranslucency) ? DD_OK : E_FAIL;
}

// Adds the source to the target without looking at alpha or colour key; black pixels add nothing.
bool CDirSurf::BltAdditive(const RECT* pDstRect, CDirSurf* pSource, const RECT* pSrcRect,
                           const CColorEffect* pEffects) {
  if (!pSource) return false;
  RECT d, s;
  if (!ResolveRects(this, pDstRect, pSource, pSrcRect, d, s)) return false;
  CDirSurf* src = RunEffectChain(pSource, pEffects);
  return AdditiveBlend(d, src, s);
}

bool CDirSurf::TranslucentBlend(const RECT& d, CDirSurf* pSource, const RECT& s, int t) {
  if (pSource == this || pSource->m_nBits != m_nBits) return false;
  int layout = 0;
  if (!BlendableDepth(m_nBits, layout)) return false;
  const int w = d.right - d.left;
  BYTE* rowD = GetRowBuffer(0, static_cast<size_t>(w) * 4);
  BYTE* rowS = GetRowBuffer(1, static_cast<size_t>(w) * 4);
  if (!rowD || !rowS) return false;
  LONG dp = 0, sp = 0;
  BYTE* dbits = nullptr;
  const BYTE* sbits = nullptr;
  if (!LockPair(pSource, dbits, dp, sbits, sp)) return false;
  const bool keyed = pSource->m_bHasColorKey;
  const DWORD key = static_cast<DWORD>(pSource->m_nColorKey);
  const int bpp = m_nBytesPerPixel;
  for (int y = 0; y < d.bottom - d.top; ++y) {
    BYTE* drow = dbits + static_cast<ptrdiff_t>(d.top + y) * dp + d.left * bpp;
    const BYTE* srow = sbits + static_cast<ptrdiff_t>(s.top + y) * sp + s.left * bpp;
    // At 16 and 24 bits the old target row is copied out first, and the blend reads it from the
    // copy while writing to the surface.
    if (m_nBits != 32) std::memcpy(rowD, drow, static_cast<size_t>(w) * bpp);
    if (m_nBits == 16) {
      TranslucentRow16(reinterpret_cast<WORD*>(drow), reinterpret_cast<const WORD*>(rowD),
                       reinterpret_cast<const WORD*>(srow), w, t, layout == 565, keyed, static_cast<WORD>(key));
    } else {
      if (m_nBits == 32) {
        // Plain memory: the loop reads each pixel before it writes it.
        TranslucentRow32(drow, drow, srow, w, t, keyed, key);
      } else {
        std::memcpy(rowS, srow, static_cast<size_t>(w) * bpp);
        TranslucentRow24(drow, rowD, rowS, w, t, keyed, key);
      }
    }
  }
  pSource->UnlockSource();
  UnlockTarget(&d);
  return true;
}

// The target row is both input and output, so no row buffers are needed.
bool CDirSurf::AdditiveBlend(const RECT& d, CDirSurf* pSource, const RECT& s) {
  if (pSource == this || pSource->m_nBits != m_nBits) return false;
  int layout = 0;
  if (!BlendableDepth(m_nBits, layout)) return false;
  LONG dp = 0, sp = 0;
  BYTE* dbits = nullptr;
  const BYTE* sbits = nullptr;
  if (!LockPair(pSource, dbits, dp, sbits, sp)) return false;
  const int w = d.right - d.left, bpp = m_nBytesPerPixel;
  for (int y = 0; y < d.bottom - d.top; ++y) {
    BYTE* drow = dbits + static_cast<ptrdiff_t>(d.top + y) * dp + d.left * bpp;
    const BYTE* srow = sbits + static_cast<ptrdiff_t>(s.top + y) * sp + s.left * bpp;
    if (m_nBits == 16)
      AdditiveRow16(reinterpret_cast<WORD*>(drow), reinterpret_cast<const WORD*>(srow), w, layout == 565);
    else
      AdditiveRowBytes(drow, srow, w, bpp);
  }
  pSource->UnlockSource();
  UnlockTarget(&d);
  return true;
}

// The percentage is the brightness that remains: 100 leaves the picture as it is and 0 makes it
// black. Surfaces of 8 bits are refused.
bool CDirSurf::Dim(int nPercent, const RECT* pRect) {
  if (nPercent < 0 || nPercent > 100 || m_nBits == 8) return false;
  RECT r = pRect ? *pRect : m_rect;
  if (!Inside(r, m_rect)) return false;
  int layout = m_nBits == 16 ? Layout16() : 0;
  if (m_nBits == 16 && layout == 0) return false;
  // Maps percent to 0..32: 50 gives 16, 3 gives 0, and 100 gives 33, which is capped to 32.
  const int level = std::min(nPercent * 33 / 100, 32);
  LONG pitch = 0;
  BYTE* bits = LockTarget(&pitch);
  if (!bits) return false;
  const int w = r.right - r.left, bpp = m_nBytesPerPixel;
  const WORD* R = GetBlendTableRed();
  const WORD* G = GetBlendTableGreen();
  const WORD* B = GetBlendTableBlue();
  for (int y = r.top; y < r.bottom; ++y) {
    BYTE* row = bits + static_cast<ptrdiff_t>(y) * pitch + r.left * bpp;
    if (m_nBits == 16) {
      auto* p = reinterpret_cast<WORD*>(row);
      for (int x = 0; x < w; ++x) {
        WORD v = p[x];
        int cr, cg, cb = v & 31;
        if (layout == 565) {
          cr = (v >> 11) & 31;
          // The tables take five bits per channel, so the lowest of green's six bits is dropped.
          cg = (v >> 6) & 31;
        } else {
          cr = (v >> 10) & 31;
          cg = (v >> 5) & 31;
        }
        // A table index is level * 1024 + colour * 32 + second colour, and the second is left at
        // 0, black. Level 16 with red 20 reads entry 17024; level 32 means that the tables must
        // hold 33 levels.
        const int base = level * 1024;
        p[x] = static_cast<WORD>(R[base + cr * 32] | G[base + cg * 32] | B[base + cb * 32]);
      }
    } else {
      // Level 32 gives the byte back unchanged and 16 turns 200 into 100. The fourth byte of a
      // 32-bit pixel is not touched.
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) row[x * bpp + c] = static_cast<BYTE>((level * row[x * bpp + c]) >> 5);
    }
  }
  UnlockTarget(&r);
  return true;
}

// Changes the whole surface in place. Other depths and kinds count as success with nothing done;
// false means no effect was given or the lock failed.
bool CDirSurf::ApplyColorEffect(const CColorEffect* pEffect) {
  if (!pEffect) return false;
  if (m_nBits != 32) return true;
  if (pEffect->nKind != 1 && pEffect->nKind != 3) return true;
  LONG pitch = 0;
  BYTE* bits = LockTarget(&pitch);
  if (!bits) return false;
  const CColorEffect& e = *pEffect;
  // A zero divisor would divide by zero: the weights' sum (or 1) takes its place.
  int divisor = e.nDivisor;
  if (divisor == 0) divisor = e.nRedWeight + e.nGreenWeight + e.nBlueWeight;
  if (divisor == 0) divisor = 1;
  for (int y = 0; y < m_rect.bottom; ++y) {
    BYTE* p = bits + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < m_rect.right; ++x, p += 4) {
      int b = p[0], g = p[1], r = p[2];
      if (e.nKind == 1) {
        // All three channels must lie within their limits, ends included. Each is then replaced
        // through its own table, indexed by its old value.
        if (r >= e.nRedMin && r <= e.nRedMax && g >= e.nGreenMin && g <= e.nGreenMax && b >= e.nBlueMin &&
            b <= e.nBlueMax) {
          p[0] = e.aBlue[b];
          p[1] = e.aGreen[g];
          p[2] = e.aRed[r];
        }
        continue;
      }
      bool black = r == 0 && g == 0 && b == 0;
      // A channel without weight must be 0 in the pixel, or the pixel stays as it is: with weight
      // on red alone, (200, 0, 0) is changed and (200, 10, 0) is not.
      bool zeroOk = (e.nRedWeight != 0 || r == 0) && (e.nGreenWeight != 0 || g == 0) && (e.nBlueWeight != 0 || b == 0);
      if (!black && !zeroOk) continue;
      // Weights 30, 59, 11 with divisor 100 turn (100, 200, 50) into 153.
      int grey = (e.nRedWeight * r + e.nGreenWeight * g + e.nBlueWeight * b) / divisor;
      int r2 = std::clamp(grey + e.nRedOffset, 0, 255);
      int g2 = std::clamp(grey + e.nGreenOffset, 0, 255);
      int b2 = std::clamp(grey + e.nBlueOffset, 0, 255);
      // The offset sum is clamped before the tint scales it, so a tint of up to 255 can't overflow
      // the byte: 153 with tint 128 gives 76.
      p[2] = static_cast<BYTE>(e.nRedTint * r2 / 255);
      p[1] = static_cast<BYTE>(e.nGreenTint * g2 / 255);
      p[0] = static_cast<BYTE>(e.nBlueTint * b2 / 255);
    }
  }
  UnlockTarget(&m_rect);
  return true;
}
