/*
 * Turns a PID image's run data into a frame and draws it by software onto a locked page. Create
 * copies the runs, checks them and, for plain 16-bit output, swaps palette indices for packed
 * pixels; drawing then walks them row by row, relying on the row coverage that Validate proved. A
 * control byte with the high bit set skips b - 128 pixels; any other is followed by that many
 * literals. The mode, table and parameter set beforehand decide how a literal meets the page
 * pixel.
 */
#include "zuv32/libs/ImageMgr/RleFrame.h"

#include <algorithm>
#include <cstring>

#include "zuv32/libs/DDrawMgr/Blitter.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/ImageMgr/ImageLoaders.h"

// On a 16-bit display the literals become ready pixels unless one of two header flags keeps them
// as indices. They are packed for the display layout in force now, so a change of layout calls for
// a new Create. Bad runs or a missing palette leave a frame of size 0, which drawing refuses.
bool CRleFrame::Create(const void* pPid, size_t nSize, int nDisplayDepth) {
  if (nDisplayDepth != 8 && nDisplayDepth != 16) return false;
  PidHeader hdr;
  if (!ParsePidHeader(pPid, nSize, &hdr)) return false;
  m_nWidth = hdr.nWidth;
  m_nHeight = hdr.nHeight;
  m_nColorKey = (hdr.nFlags & PID_FLAG_KEY_BYTE) ? hdr.nKeyByte : -1;
  m_nDstBpp = nDisplayDepth == 16 ? 2 : 1;
  m_nSrcBpp = (nDisplayDepth == 16 && !(hdr.nFlags & (PID_FLAG_RLE_MODE2 | PID_FLAG_KEEP_INDICES))) ? 2 : 1;
  m_runs.assign(hdr.pRle, hdr.pRle + hdr.nRleSize);
  // Validate as 8-bit runs before any conversion.
  const int srcBpp = m_nSrcBpp;
  // The copied data still has one byte per literal, and Validate steps by m_nSrcBpp, so it stays 1
  // until the check is done.
  m_nSrcBpp = 1;
  size_t used = 0;
  if (!Validate(&used)) {
    m_runs.clear();
    m_nWidth = m_nHeight = 0;
    return false;
  }
  m_runs.resize(used);  // bytes after the last row are not runs
  m_nSrcBpp = srcBpp;
  if (m_nSrcBpp == 2) {
    // Every literal index becomes the 16-bit pixel of its palette entry.
    if (!hdr.pPalette) {
      m_runs.clear();
      m_nWidth = m_nHeight = 0;
      return false;
    }
    const CPixelLayout& layout = DisplayLayout();
    WORD pal16[256];
    for (int i = 0; i < 256; ++i)
      pal16[i] = layout.Pack(hdr.pPalette[i * 3], hdr.pPalette[i * 3 + 1], hdr.pPalette[i * 3 + 2]);
    std::vector<uint8_t> out;
    out.reserve(m_runs.size() * 2);
    size_t i = 0;
    // Control bytes count pixels, not bytes, so they are copied unchanged. At width 10 the row 83
    // 02 A B 85 (hex) skips 3, draws 2 and skips 5; its 5 bytes become 7, as A and B now take two
    // each.
    while (i < m_runs.size()) {
      const uint8_t b = m_runs[i++];
      out.push_back(b);
      if (b & 0x80) continue;
      for (unsigned k = 0; k < b; ++k) {
        const WORD v = pal16[m_runs[i++]];
        out.push_back((uint8_t)(v & 0xFF));
        out.push_back((uint8_t)(v >> 8));
      }
    }
    m_runs.swap(out);
  }
  return true;
}

// Runs may not cross rows. A zero-length run (00 or 80) adds no pixels but uses up a byte, so the
// inner loop still ends when the data does.
bool CRleFrame::Validate(size_t* pUsed) const {
  size_t i = 0;
  for (int row = 0; row < m_nHeight; ++row) {
    int x = 0;
    while (x < m_nWidth) {
      if (i >= m_runs.size()) return false;
      const uint8_t b = m_runs[i++];
      const int n = (b & 0x80) ? b - 128 : b;
      if (n > m_nWidth - x) return false;  // a run past the row
      if (!(b & 0x80)) {
        if ((m_runs.size() - i) / m_nSrcBpp < (size_t)n) return false;
        i += (size_t)n * m_nSrcBpp;
      }
      x += n;
    }
  }
  *pUsed = i;
  return true;
}

namespace {

struct Channels {
  int r, g, b;
};

Channels Split16(WORD v, bool b555) {
  if (b555) return {(v >> 10) & 31, (v >> 5) & 31, v & 31};
  return {(v >> 11) & 31, (v >> 5) & 63, v & 31};
}

// The 12-bit index of a 16-bit pixel: 4 bits per channel.
int Index12(WORD d, bool b555) {
  const Channels c = Split16(d, b555);
  return ((c.r >> 1) << 8) | ((b555 ? c.g >> 1 : c.g >> 2) << 4) | (c.b >> 1);
}

}  // namespace

// True can also mean that nothing was drawn, as in mode 9 or when a table mode has no table. Only
// dst.left and dst.top are read here: the size comes from src.
bool CRleFrame::DrawToMemory(uint8_t* pBits, long nPitch, int nPageWidth, int nPageHeight, int nPageBits,
                             bool b555, const RECT& dst, const RECT& src, bool bMirrorX, bool bMirrorY) {
  if (!pBits || m_runs.empty()) return false;
  if (src.left < 0 || src.top < 0 || src.left > src.right || src.top > src.bottom || src.right >= m_nWidth ||
      src.bottom >= m_nHeight)
    return false;
  if (nPageBits / 8 != m_nDstBpp) return false;
  const int mode = m_nMode;
  if ((mode == 7 || mode == 10 || mode == 11) && !(m_nSrcBpp == 1 && m_nDstBpp == 2)) return false;
  if ((mode >= 2 && mode <= 6) && !(m_nSrcBpp == 1 && m_nDstBpp == 1)) return false;
  if (mode == 8 && !(m_nSrcBpp == 2 && m_nDstBpp == 2)) return false;
  if (mode == 1 && m_nSrcBpp != m_nDstBpp) return false;
  if (mode == 9) return true;
  const bool needsTable = (mode >= 2 && mode <= 4) || mode == 6 || mode == 7 || mode == 10 || mode == 11;
  // The table is read through the pointer given to SetMode, not from a copy, so it must outlive
  // the drawing.
  const uint8_t* T = m_pTable ? static_cast<const uint8_t*>(m_pTable->pData) : nullptr;
  const size_t tSize = T ? m_pTable->nSize : 0;
  if (needsTable && !T) return true;  // nothing to draw with
  const int p = m_nParam;
  // The tables hold levels 0..32 (32 keeps the destination).
  const int level = std::clamp(p >> 3, 0, 32);
  auto t8 = [&](long idx, uint8_t fallback) { return (idx >= 0 && (size_t)idx < tSize) ? T[idx] : fallback; };
  auto t16 = [&](long idx, WORD fallback) {
    return (idx >= 0 && (size_t)(idx + 1) * 2 <= tSize) ? (WORD)(T[idx * 2] | (T[idx * 2 + 1] << 8)) : fallback;
  };

  // One source pixel at frame column sx of frame row sy onto the page.
  auto put = [&](int sx, int sy, const uint8_t* s) {
    // With src columns 0..9 and dst.left 100, column 2 lands on 102, or mirrored on 100 + (9 - 2)
    // = 107.
    const int dx = bMirrorX ? dst.left + (src.right - sx) : dst.left + (sx - src.left);
    const int dy = bMirrorY ? dst.top + (src.bottom - sy) : dst.top + (sy - src.top);
    if (dx < 0 || dy < 0 || dx >= nPageWidth || dy >= nPageHeight) return;
    uint8_t* d = pBits + (size_t)dy * nPitch + (size_t)dx * m_nDstBpp;
    if (m_nDstBpp == 1) {
      const uint8_t sv = s[0], dv = d[0];
      switch (mode) {
        case 1: d[0] = sv; break;
        case 2: d[0] = t8((long)dv * 256 + sv, dv); break;
        case 3: d[0] = t8((long)dv * 256 + p, dv); break;
        case 4: d[0] = t8((long)sv * 256 + p, dv); break;
        case 5: d[0] = (uint8_t)p; break;
        case 6: {
          // The table's second 256 bytes turn an index into a level, the first 256 turn the mixed
          // level back into an index. With p = 128, levels 10 (page) and 110 (source) mix to 10 +
          // 12800 / 255 = 60.
          const int rd = t8(256 + dv, 0), rs = t8(256 + sv, 0);
          d[0] = t8(rd + (p * (rs - rd)) / 255, dv);
          break;
        }
        default: break;
      }
      return;
    }
    const WORD dv = (WORD)(d[0] | (d[1] << 8));
    WORD out = dv;
    if (m_nSrcBpp == 2) {
      const WORD sv = (WORD)(s[0] | (s[1] << 8));
      out = mode == 8 ? BlendThroughTables16(dv, sv, level, !b555) : sv;
    } else {
      const uint8_t sv = s[0];
      switch (mode) {
        // The source's high nibble picks a block of 4096 entries and the page pixel the entry in
        // it: 0x35 over 565 white reads 3 * 4096 + 4095 = 16383.
        case 7: out = t16((long)(sv >> 4) * 4096 + Index12(dv, b555), dv); break;
        case 10: out = t16(sv, dv); break;
        case 11: out = BlendThroughTables16(dv, t16(sv, dv), level, !b555); break;
        default: break;
      }
    }
    d[0] = (uint8_t)(out & 0xFF);
    d[1] = (uint8_t)(out >> 8);
  };

  size_t i = 0;
  // The runs hold no row offsets, so the walk starts at row 0 and steps over the literals above
  // src.top.
  for (int row = 0; row <= src.bottom; ++row) {
    int x = 0;
    while (x < m_nWidth && i < m_runs.size()) {
      const uint8_t b = m_runs[i++];
      const int n = (b & 0x80) ? b - 128 : b;
      if (!(b & 0x80)) {
        if (row >= src.top) {
          // Cut at the source rectangle's edges.
          const int from = std::max(x, (int)src.left), to = std::min(x + n - 1, (int)src.right);
          for (int sx = from; sx <= to; ++sx) put(sx, row, &m_runs[i + (size_t)(sx - x) * m_nSrcBpp]);
        }
        i += (size_t)n * m_nSrcBpp;
      }
      x += n;
    }
  }
  return true;
}

bool CRleFrame::Draw(const RECT& dstRect, CDirSurf* pPage, const RECT& srcRect, bool bMirrorX, bool bMirrorY) {
  if (!pPage) return false;
  const bool shadow = pPage->HasShadow() && !pPage->GetDirectMode();
  LONG pitch = 0;
  BYTE* bits = shadow ? pPage->LockShadow(&pitch) : pPage->Lock(&pitch);
  if (!bits) return false;
  const bool ok = DrawToMemory(bits, pitch, pPage->GetWidth(), pPage->GetHeight(), pPage->GetBitsPerPixel(),
                               DisplayLayout().Is555(), dstRect, srcRect, bMirrorX, bMirrorY);
  if (shadow) {
    pPage->UnlockShadow();
    // The update takes an exclusive rectangle, hence the + 1. It uses all of dstRect, so pixels
    // drawn beyond a dstRect smaller than the source would stay in the shadow.
    RECT changed = {dstRect.left, dstRect.top, dstRect.right + 1, dstRect.bottom + 1};
    pPage->UpdateFromShadow(&changed);
  } else {
    pPage->Unlock();
  }
  return ok;
}
