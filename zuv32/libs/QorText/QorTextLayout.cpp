// DrawText: line splitting, wrapping, layout and glyph painting.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <ft2build.h>

#include "zuv32/libs/QorText/QorText.h"
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include "zuv32/libs/QorText/QorTextUtf.h"

namespace {

struct Box {
  int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
  bool Empty() const { return l >= r || t >= b; }
  void Add(int x0, int y0, int x1, int y1) {
    l = std::min(l, x0);
    t = std::min(t, y0);
    r = std::max(r, x1);
    b = std::max(b, y1);
  }
};

struct Span {
  int b, e;  // [b, e) of the UTF-32 text
};

class GlyphCache;

struct Ctx {
  FT_Face face;
  FT_Int32 loadFlags;
  FT_Pos extra;
  DWORD flags;
  const BYTE* gamma;
  FT_Pos asc26, desc26;
  FT_Pos bboxXMin26, bboxXMax26;
  GlyphCache* glyphs;
};

// What one draw learns of each glyph (the face's size and load flags stay
// for the draw): its metrics, its outline and its coverage at each pen
// fraction it was drawn at. Every line and pass of the draw reads them
// from here instead of loading and rendering the glyph again; the values
// are the ones a fresh load and render give.
class GlyphCache {
 public:
  struct Metric {
    bool loaded = false;
    FT_Pos advance = 0, bearingX = 0, bearingY = 0, width = 0, height = 0;
  };
  struct Coverage {
    bool ok = false;  // an outline rendered to a grey or mono bitmap
    int left = 0, top = 0;
    int rows = 0, width = 0, pitch = 0;
    bool mono = false;
    std::vector<BYTE> bytes;  // rows x |pitch|, in the bitmap's own row order
    // The box of the pixels drawn at some weight with the set-up it was found for.
    bool inkKnown = false;
    int inkOpacity = 0;
    bool inkGamma = false, inkHard = false;
    bool inkEmpty = true;
    int inkLeft = 0, inkTop = 0, inkRight = 0, inkBottom = 0;  // inclusive, in bitmap pixels

    int At(int col, int r) const {
      const BYTE* row = bytes.data() + (size_t)(pitch >= 0 ? r : rows - 1 - r) * (size_t)std::abs(pitch);
      return mono ? ((row[col >> 3] >> (7 - (col & 7))) & 1) * 255 : row[col];
    }
  };

  GlyphCache() = default;
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;
  ~GlyphCache() {
    for (auto& entry : m_outlines)
      if (entry.second) FT_Done_Glyph(entry.second);
  }

  const Metric& Get(FT_Face face, FT_Int32 loadFlags, FT_UInt idx) {
    auto it = m_metrics.find(idx);
    if (it != m_metrics.end()) return it->second;
    Metric m;
    if (FT_Load_Glyph(face, idx, loadFlags) == 0) {
      const FT_GlyphSlot slot = face->glyph;
      m.loaded = true;
      m.advance = slot->advance.x;
      m.bearingX = slot->metrics.horiBearingX;
      m.bearingY = slot->metrics.horiBearingY;
      m.width = slot->metrics.width;
      m.height = slot->metrics.height;
    }
    return m_metrics.emplace(idx, m).first->second;
  }

  // The coverage of a loaded glyph with its origin at (ox, oy) in 1/64
  // pixel (both 0 to 63); null when the glyph has no outline to render.
  Coverage* Render(FT_Face face, FT_Int32 loadFlags, FT_UInt idx, FT_Pos ox, FT_Pos oy) {
    const uint64_t key = uint64_t(idx) << 12 | uint64_t(ox & 63) << 6 | uint64_t(oy & 63);
    auto it = m_coverage.find(key);
    if (it == m_coverage.end()) {
      Coverage cov;
      FT_Glyph copy = nullptr;
      const FT_Glyph outline = Outline(face, loadFlags, idx);
      if (outline && outline->format == FT_GLYPH_FORMAT_OUTLINE && !Oversized(face, outline) &&
          FT_Glyph_Copy(outline, &copy) == 0) {
        FT_Vector origin{ox, oy};
        if (FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
          const auto* bg = reinterpret_cast<FT_BitmapGlyph>(copy);
          const FT_Bitmap& bm = bg->bitmap;
          cov.mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
          if (bm.buffer && (cov.mono || bm.pixel_mode == FT_PIXEL_MODE_GRAY)) {
            cov.ok = true;
            cov.left = bg->left;
            cov.top = bg->top;
            cov.rows = (int)bm.rows;
            cov.width = (int)bm.width;
            cov.pitch = bm.pitch;
            cov.bytes.assign(bm.buffer, bm.buffer + (size_t)bm.rows * (size_t)std::abs(bm.pitch));
          }
        }
        FT_Done_Glyph(copy);
      }
      it = m_coverage.emplace(key, std::move(cov)).first;
    }
    return it->second.ok ? &it->second : nullptr;
  }

  // The box of the pixels of cov that weigh more than 0 at that opacity
  // (the same pixels a draw would blend); false when there are none.
  static bool InkOf(Coverage& cov, int opacity, const BYTE* gamma, bool useGamma, bool hard, RECT* pOut) {
    if (!cov.inkKnown || cov.inkOpacity != opacity || cov.inkGamma != useGamma || cov.inkHard != hard) {
      cov.inkKnown = true;
      cov.inkOpacity = opacity;
      cov.inkGamma = useGamma;
      cov.inkHard = hard;
      bool weighs[256] = {};  // coverage 0 draws nothing at all
      bool any = false;
      for (int v = 1; v < 256; ++v) {
        weighs[v] = QorTextPixelWeight(v, opacity, gamma, useGamma, hard) > 0;
        any = any || weighs[v];
      }
      auto inked = [&](int col, int r) { return weighs[cov.At(col, r)]; };
      auto rowInked = [&](int r) {
        for (int col = 0; col < cov.width; ++col)
          if (inked(col, r)) return true;
        return false;
      };
      int top = 0;
      while (any && top < cov.rows && !rowInked(top)) ++top;
      cov.inkEmpty = !any || top == cov.rows;
      if (!cov.inkEmpty) {
        int bottom = cov.rows - 1;
        while (!rowInked(bottom)) --bottom;
        auto colInked = [&](int col) {
          for (int r = top; r <= bottom; ++r)
            if (inked(col, r)) return true;
          return false;
        };
        int left = 0, right = cov.width - 1;
        while (!colInked(left)) ++left;
        while (!colInked(right)) --right;
        cov.inkLeft = left;
        cov.inkTop = top;
        cov.inkRight = right;
        cov.inkBottom = bottom;
      }
    }
    if (cov.inkEmpty) return false;
    *pOut = RECT{cov.inkLeft, cov.inkTop, cov.inkRight, cov.inkBottom};
    return true;
  }

 private:
  // A glyph whose outline spans more than 16 ems (and 256 pixels) comes from
  // a damaged font: it is drawn as nothing rather than rendered.
  static bool Oversized(FT_Face face, FT_Glyph outline) {
    FT_BBox box;
    FT_Glyph_Get_CBox(outline, FT_GLYPH_BBOX_PIXELS, &box);
    const int64_t em = std::max<int64_t>(face->size->metrics.x_ppem, face->size->metrics.y_ppem);
    const int64_t limit = std::max<int64_t>(16 * em, 256);
    return int64_t(box.xMax) - box.xMin > limit || int64_t(box.yMax) - box.yMin > limit;
  }

  FT_Glyph Outline(FT_Face face, FT_Int32 loadFlags, FT_UInt idx) {
    auto it = m_outlines.find(idx);
    if (it != m_outlines.end()) return it->second;
    FT_Glyph g = nullptr;
    if (FT_Load_Glyph(face, idx, loadFlags) != 0 || FT_Get_Glyph(face->glyph, &g) != 0) g = nullptr;
    return m_outlines.emplace(idx, g).first->second;
  }

  std::unordered_map<FT_UInt, Metric> m_metrics;
  std::unordered_map<FT_UInt, FT_Glyph> m_outlines;
  std::unordered_map<uint64_t, Coverage> m_coverage;
};

struct Paint {
  CQorTextTarget* target;
  COLORREF colour;
  int opacity;
  RECT clip;  // right and bottom exclusive
  int ox, oy;
  bool useGamma;
};

struct Glyph {
  FT_UInt idx;
  FT_Pos pen;
  FT_Pos top26, bottom26;
  FT_Pos bearingX, width;
  bool hasInk;
};

FT_Pos FloorDiv64(FT_Pos v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }
FT_Pos CeilDiv64(FT_Pos v) { return -FloorDiv64(-v); }

int Weight(int cov, int opacity, const BYTE* gamma, bool useGamma, bool hardEdges) {
  return QorTextPixelWeight(cov, opacity, gamma, useGamma, hardEdges);
}

// Most common fractional part (1/64 pixel) of the values; ties keep the smallest.
FT_Pos MostCommonFraction(const std::vector<Glyph>& glyphs, bool bBottom) {
  int counts[64] = {};
  for (const Glyph& g : glyphs)
    if (g.hasInk) ++counts[(bBottom ? g.bottom26 : g.top26) & 63];
  int best = 0;
  for (int i = 1; i < 64; ++i)
    if (counts[i] > counts[best]) best = i;
  return best;
}

// Lays out one line from pen 0 at the line's origin (its top-left).
// pMetricBox: the glyph boxes from their metrics (cheap, for wrapping).
// pInkBox: the pixels that would be drawn at opacity nInkOpacity.
// pPaint: draws the line.
void RunLine(const Ctx& c, const UTF32* s, int n, Box* pMetricBox, Box* pInkBox, int nInkOpacity, bool bInkGamma,
             const Paint* pPaint) {
  std::vector<Glyph> glyphs;
  glyphs.reserve(n);
  FT_UInt prev = 0;
  FT_Pos pen = 0;
  bool hasKerning = FT_HAS_KERNING(c.face);
  for (int i = 0; i < n; ++i) {
    if (s[i] < 32) continue;
    FT_UInt idx = FT_Get_Char_Index(c.face, (FT_ULong)s[i]);
    if (hasKerning && prev && idx) {
      FT_Vector d;
      if (FT_Get_Kerning(c.face, prev, idx, FT_KERNING_DEFAULT, &d) == 0) pen += d.x;
    }
    prev = idx;
    const GlyphCache::Metric& m = c.glyphs->Get(c.face, c.loadFlags, idx);
    if (!m.loaded) continue;
    Glyph g{};
    g.idx = idx;
    g.pen = pen;
    g.top26 = c.asc26 - m.bearingY;
    g.bottom26 = g.top26 + m.height;
    g.bearingX = m.bearingX;
    g.width = m.width;
    g.hasInk = m.width > 0 && m.height > 0;
    glyphs.push_back(g);
    pen += m.advance + c.extra;
  }

  FT_Pos base26 = c.asc26;
  if (c.flags & (QORTEXT_SNAP_BOTTOM | QORTEXT_SNAP_TOP)) {
    FT_Pos g = MostCommonFraction(glyphs, (c.flags & QORTEXT_SNAP_BOTTOM) != 0);
    base26 += g < 32 ? g : -g;
  }
  FT_Pos shift26 = base26 - c.asc26;

  if (pMetricBox) {
    for (const Glyph& g : glyphs) {
      if (!g.hasInk) continue;
      pMetricBox->Add((int)FloorDiv64(g.pen + g.bearingX), (int)FloorDiv64(g.top26 + shift26),
                      (int)CeilDiv64(g.pen + g.bearingX + g.width), (int)CeilDiv64(g.bottom26 + shift26));
    }
  }

  const bool hard = (c.flags & QORTEXT_HARD_EDGES) != 0;
  const int yi = (int)FloorDiv64(base26);
  const FT_Pos fy = base26 - (FT_Pos)yi * 64;
  for (const Glyph& g : glyphs) {
    if (!pInkBox && !pPaint) break;
    const int xi = (int)FloorDiv64(g.pen);
    GlyphCache::Coverage* bm = c.glyphs->Render(c.face, c.loadFlags, g.idx, g.pen - (FT_Pos)xi * 64, -fy);
    if (!bm) continue;
    const int col0 = xi + bm->left;
    const int row0 = yi - bm->top;
    RECT ink;
    if (pInkBox && GlyphCache::InkOf(*bm, nInkOpacity, c.gamma, bInkGamma, hard, &ink))
      pInkBox->Add(col0 + ink.left, row0 + ink.top, col0 + ink.right + 1, row0 + ink.bottom + 1);
    if (!pPaint) continue;
    // Only the rows and columns that land inside the clip.
    const int ox = pPaint->ox + col0, oy = pPaint->oy + row0;
    const int r0 = std::max(0, pPaint->clip.top - oy), r1 = std::min(bm->rows, pPaint->clip.bottom - oy);
    const int c0 = std::max(0, pPaint->clip.left - ox), c1 = std::min(bm->width, pPaint->clip.right - ox);
    for (int r = r0; r < r1; ++r)
      for (int col = c0; col < c1; ++col) {
        const int cov = bm->At(col, r);
        if (!cov) continue;
        const int t = Weight(cov, pPaint->opacity, c.gamma, pPaint->useGamma, hard);
        if (t > 0) pPaint->target->BlendPixel(ox + col, oy + r, pPaint->colour, t);
      }
  }

  // Outer edges from the face's box at the first and last glyph.
  if ((c.flags & QORTEXT_FACE_BOX_HORIZONTAL) && !glyphs.empty()) {
    int l = (int)FloorDiv64(glyphs.front().pen + c.bboxXMin26);
    int r = (int)CeilDiv64(glyphs.back().pen + c.bboxXMax26);
    for (Box* p : {pMetricBox, pInkBox}) {
      if (p && !p->Empty()) {
        p->l = l;
        p->r = std::max(r, l);
      }
    }
  }
}

// Where the characters of one paragraph (a span between explicit breaks)
// stand when it is laid out from its first character, as RunLine places
// them, so that the width of any line cut from it follows without laying
// that line out again.
class ParagraphMeasure {
 public:
  int End() const { return m_nEnd; }
  void Measure(const Ctx& c, const UTF32* s, int b, int e) {
    m_nBegin = b;
    m_nEnd = e;
    m_chars.assign((size_t)(e - b), CharPlace{});
    const bool hasKerning = FT_HAS_KERNING(c.face);
    FT_UInt prev = 0;
    FT_Pos pen = 0;
    for (int i = b; i < e; ++i) {
      if (s[i] < 32) continue;
      CharPlace& p = m_chars[(size_t)(i - b)];
      const FT_UInt idx = FT_Get_Char_Index(c.face, (FT_ULong)s[i]);
      if (hasKerning && prev && idx) {
        FT_Vector d;
        if (FT_Get_Kerning(c.face, prev, idx, FT_KERNING_DEFAULT, &d) == 0) pen += d.x;
      }
      prev = idx;
      p.counted = true;
      p.pen = pen;
      const GlyphCache::Metric& g = c.glyphs->Get(c.face, c.loadFlags, idx);
      if (!g.loaded) continue;
      p.loaded = true;
      p.ink = g.width > 0 && g.height > 0;
      p.inkLeft = pen + g.bearingX;
      p.inkRight = pen + g.bearingX + g.width;
      pen += g.advance + c.extra;
    }
    // The leftmost pen of the loaded glyphs from each character on.
    m_penFloor.assign(m_chars.size() + 1, kNoPen);
    for (size_t k = m_chars.size(); k-- > 0;)
      m_penFloor[k] = m_chars[k].loaded ? std::min(m_penFloor[k + 1], m_chars[k].pen) : m_penFloor[k + 1];
  }

  // The cut of the line [b, e) of the measured paragraph (e its end) in a
  // rectangle rectW wide: e when the line fits or no cut makes it fit, else
  // the last cut point whose text before it fits (with word wrapping only
  // blanks are cut points). The same answer as measuring the text before
  // every cut point from the last one back, found in one pass: the pass stops
  // as soon as no longer text can fit again.
  int Cut(const Ctx& c, const UTF32* s, int b, int e, int rectW, bool bCharWrap) const {
    const bool faceBox = (c.flags & QORTEXT_FACE_BOX_HORIZONTAL) != 0;
    FT_Pos origin = 0;  // the pen of the line's first counted character
    bool haveOrigin = false, ink = false, loaded = false;
    FT_Pos left = 0, right = 0, faceLeft = 0, lastPen = 0;
    int best = e;
    for (int k = b + 1; k <= e; ++k) {
      const CharPlace& p = m_chars[(size_t)(k - 1 - m_nBegin)];
      if (p.counted && !haveOrigin) {
        origin = p.pen;
        haveOrigin = true;
      }
      if (p.loaded) {
        if (!loaded) faceLeft = FloorDiv64(p.pen - origin + c.bboxXMin26);
        loaded = true;
        lastPen = p.pen;
        if (p.ink) {
          const FT_Pos l = FloorDiv64(p.inkLeft - origin), r = CeilDiv64(p.inkRight - origin);
          left = ink ? std::min(left, l) : l;
          right = ink ? std::max(right, r) : r;
          ink = true;
        }
      }
      FT_Pos width = 0;
      if (ink)
        width = faceBox ? std::max(CeilDiv64(lastPen - origin + c.bboxXMax26), faceLeft) - faceLeft : right - left;
      if (width <= rectW) {
        if (k == e) return e;  // the whole line fits
        if (bCharWrap || s[k] == ' ') best = k;
        continue;
      }
      // Too wide. Without the face's box the ink only grows; with it only a
      // later glyph whose pen lies far enough left could make the line narrow again.
      const FT_Pos floor = m_penFloor[(size_t)(k - m_nBegin)];
      if (!faceBox || floor == kNoPen || CeilDiv64(floor - origin + c.bboxXMax26) - faceLeft > rectW) break;
    }
    return best;
  }

 private:
  struct CharPlace {
    bool counted = false;  // not a control character
    bool loaded = false;   // its glyph loaded: it has a place on the line
    bool ink = false;
    FT_Pos pen = 0;  // after the kerning before it
    FT_Pos inkLeft = 0, inkRight = 0;
  };
  static constexpr FT_Pos kNoPen = std::numeric_limits<FT_Pos>::max();
  int m_nBegin = 0, m_nEnd = -1;
  std::vector<CharPlace> m_chars;
  std::vector<FT_Pos> m_penFloor;
};

// Everything a draw's pixels follow from: the font, the text, every
// parameter and the target's size and blending.
std::string RunKey(const CQorTextFont* pFont, const CQorTextTarget* pTarget, const char* sText, const int* pRect,
                   const int* pParams, size_t nParams) {
  std::string key;
  auto put = [&key](const void* p, size_t n) { key.append(static_cast<const char*>(p), n); };
  const uintptr_t font = reinterpret_cast<uintptr_t>(pFont);
  put(&font, sizeof font);
  const int target[3] = {pTarget->GetWidth(), pTarget->GetHeight(), pTarget->UsesGammaTable() ? 1 : 0};
  put(target, sizeof target);
  put(pRect, 4 * sizeof(int));
  put(pParams, nParams * sizeof(int));
  key.append(sText);
  return key;
}

std::vector<Span> SplitLines(const UTF32* s, int n) {
  std::vector<Span> lines;
  int start = 0;
  for (int i = 0; i < n; ++i) {
    if (s[i] != '\r' && s[i] != '\n') continue;
    lines.push_back({start, i});
    if (i + 1 < n && (s[i + 1] == '\r' || s[i + 1] == '\n') && s[i + 1] != s[i]) ++i;
    start = i + 1;
  }
  lines.push_back({start, n});
  return lines;
}

}  // namespace

bool CQorText::DrawTextToTarget(CQorTextTarget* pTarget, const char* sUtf8Text, int* pLeft, int* pTop, int* pRight,
                                int* pBottom, const char* sFont, int nSizeX, int nSizeY, COLORREF colour, int nOpacity,
                                int nShadowX, int nShadowY, COLORREF shadowColour, int nShadowOpacity, int nLineSpacing,
                                DWORD dwFlags, int nExtra) {
  if (!sUtf8Text || (nSizeX == 0 && nSizeY == 0) || !pLeft || !pTop || !pRight || !pBottom) return false;
  const bool bMeasure = (dwFlags & QORTEXT_MEASURE) != 0;
  RECT rc{*pLeft, *pTop, *pRight, *pBottom};
  const RECT rcIn = rc;
  if (bMeasure) {
    *pLeft = *pTop = INT_MAX;
    *pRight = *pBottom = INT_MIN;
  }
  m_bOverflow = false;
  CQorTextFont* pFont = sFont ? FindFont(sFont) : nullptr;
  if (!pFont) pFont = m_pDefaultFont;
  if (!pFont || !pFont->m_pFace || !pFont->m_pFace->IsOpen()) return false;
  if (rc.left > rc.right) std::swap(rc.left, rc.right);
  if (rc.top > rc.bottom) std::swap(rc.top, rc.bottom);

  size_t nLen = 0;
  std::unique_ptr<UTF32[]> text(Utf8ToUtf32Alloc(sUtf8Text, &nLen));
  if (!text) return false;
  const int n = (int)nLen - 1;  // without the terminator

  FT_Face face = pFont->m_pFace->GetFace();
  if (FT_Set_Char_Size(face, nSizeX, nSizeY, 72, 72) != 0) return false;

  // The same draw onto a target of the same size blends what it blended before.
  std::string key;
  std::optional<CQorTextRecordingTarget> recording;
  if (pTarget) {
    const int rect[4] = {rcIn.left, rcIn.top, rcIn.right, rcIn.bottom};
    const int params[] = {nSizeX,         nSizeY,       (int)colour,  nOpacity, nShadowX, nShadowY, (int)shadowColour,
                          nShadowOpacity, nLineSpacing, (int)dwFlags, nExtra};
    key = RunKey(pFont, pTarget, sUtf8Text, rect, params, std::size(params));
    if (const QorTextRun* run = m_runCache.Find(key)) {
      ReplayQorTextRun(*run, pTarget);
      *pLeft = run->left;
      *pTop = run->top;
      *pRight = run->right;
      *pBottom = run->bottom;
      m_nLines = run->lines;
      m_bOverflow = run->overflow;
      return true;
    }
    pTarget = &recording.emplace(pTarget);
  }
  nOpacity = std::clamp(nOpacity, 0, 255);
  nShadowOpacity = std::clamp(nShadowOpacity, 0, 255);

  Ctx c{};
  c.face = face;
  c.loadFlags = (dwFlags & QORTEXT_HINTED) ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING;
  c.extra = nExtra;
  c.flags = dwFlags;
  c.gamma = pFont->m_pFace->GetGammaTable();
  c.asc26 = face->size->metrics.ascender;
  c.desc26 = face->size->metrics.descender;
  c.bboxXMin26 = FT_MulFix(face->bbox.xMin, face->size->metrics.x_scale);
  c.bboxXMax26 = FT_MulFix(face->bbox.xMax, face->size->metrics.x_scale);
  GlyphCache glyphCache;
  c.glyphs = &glyphCache;
  const bool bUseGamma = pTarget ? pTarget->UsesGammaTable() : true;

  // Wrapping.
  std::vector<Span> lines = SplitLines(text.get(), n);
  const int rectW = rc.right - rc.left;
  const bool bCharWrap = (dwFlags & QORTEXT_WRAP_ANYWHERE) || (pFont->m_dwFlags & QORTEXTFONT_WRAP_ON_CHARS);
  ParagraphMeasure paragraph;
  for (size_t i = 0; !(dwFlags & QORTEXT_NO_WRAP) && i < lines.size(); ++i) {
    // Every line cut from a paragraph runs to the paragraph's end, so one
    // measure of the paragraph serves all of them.
    if (lines[i].e != paragraph.End()) paragraph.Measure(c, text.get(), lines[i].b, lines[i].e);
    const Span sp = lines[i];
    const int cut = paragraph.Cut(c, text.get(), sp.b, sp.e, rectW, bCharWrap);
    if (cut == sp.e) continue;
    int rest = cut;
    if (!bCharWrap)
      while (rest < sp.e && text[rest] == ' ') ++rest;
    lines[i].e = cut;
    if (rest < sp.e) lines.insert(lines.begin() + (ptrdiff_t)i + 1, Span{rest, sp.e});
  }

  // Line boxes (relative to each line's origin) and the block.
  const int m = nLineSpacing ? nLineSpacing : (int)(face->size->metrics.height * 11 / 640);
  std::vector<Box> boxes(lines.size());
  bool bAnyVertical = false;
  int bt = INT_MAX, bb = INT_MIN;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Ink is what full opacity would draw, so the layout does not move with the opacity.
    RunLine(c, text.get() + lines[i].b, lines[i].e - lines[i].b, nullptr, &boxes[i], 255, bUseGamma, nullptr);
    Box& box = boxes[i];
    if (dwFlags & QORTEXT_FONT_BOX_VERTICAL) {
      box.t = 0;
      box.b = (int)((c.asc26 - c.desc26) / 64);
      if (box.l > box.r) box.l = box.r = 0;
    } else if (box.Empty()) {
      continue;
    }
    bAnyVertical = true;
    bt = std::min(bt, (int)i * m + box.t);
    bb = std::max(bb, (int)i * m + box.b);
  }
  if (!bAnyVertical) bt = bb = 0;
  bb += nShadowY;
  // Wrapped lines that need more height than the rectangle has run out of it.
  if (lines.size() > 1 && bb - bt > rc.bottom - rc.top) m_bOverflow = true;
  int y0;
  if (dwFlags & QORTEXT_ALIGN_TOP)
    y0 = rc.top - bt;
  else if (dwFlags & QORTEXT_ALIGN_BOTTOM)
    y0 = rc.bottom - bb;
  else
    y0 = rc.top + (rc.bottom - rc.top - (bb - bt)) / 2 - bt;
  if (bMeasure && bAnyVertical) {
    *pTop = y0 + bt;
    *pBottom = y0 + bb;
  }

  RECT clip{0, 0, pTarget ? pTarget->GetWidth() : 0, pTarget ? pTarget->GetHeight() : 0};
  if (dwFlags & QORTEXT_CLIP) {
    clip.left = std::max(clip.left, rc.left);
    clip.top = std::max(clip.top, rc.top);
    clip.right = std::min(clip.right, rc.right);
    clip.bottom = std::min(clip.bottom, rc.bottom);
  }

  for (size_t i = 0; i < lines.size(); ++i) {
    const Box& box = boxes[i];
    if (box.l >= box.r && !(dwFlags & QORTEXT_FONT_BOX_VERTICAL)) continue;  // nothing to show
    const int w = (box.r - box.l) + nShadowX;
    int x;
    if (dwFlags & QORTEXT_ALIGN_LEFT)
      x = rc.left;
    else if (dwFlags & QORTEXT_ALIGN_RIGHT)
      x = rc.right - w;
    else
      x = rc.left + (rc.right - w - rc.left) / 2;
    if (w > rectW) m_bOverflow = true;
    if (box.l >= box.r) continue;
    if (bMeasure) {
      *pLeft = std::min(*pLeft, x);
      *pRight = std::max(*pRight, x + w);
    }
    if (!pTarget) continue;
    const int ox = x - box.l, oy = y0 + (int)i * m;
    const UTF32* s = text.get() + lines[i].b;
    const int len = lines[i].e - lines[i].b;
    if (nShadowX || nShadowY) {
      Paint shadow{pTarget, shadowColour, nShadowOpacity, clip, ox + nShadowX, oy + nShadowY, bUseGamma};
      RunLine(c, s, len, nullptr, nullptr, 0, true, &shadow);
    }
    Paint paint{pTarget, colour, nOpacity, clip, ox, oy, bUseGamma};
    RunLine(c, s, len, nullptr, nullptr, 0, true, &paint);
  }
  m_nLines = (int)lines.size();
  if (recording && recording->Keepable()) {
    QorTextRun& run = recording->Run();
    run.left = *pLeft;
    run.top = *pTop;
    run.right = *pRight;
    run.bottom = *pBottom;
    run.lines = m_nLines;
    run.overflow = m_bOverflow;
    m_runCache.Add(key, std::move(run));
  }
  return true;
}
