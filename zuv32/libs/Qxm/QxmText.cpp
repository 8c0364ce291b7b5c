// The text commands of the QXM interpreter: text by id with the language
// file's per-text settings, raw text, a picture in place of a text, and the
// shrinking of the font until the text fits its rectangle.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Qxm/Qxm.h"
#include "zuv32/libs/Qxm/QxmRunner.h"

namespace qxm {

namespace {

struct TextStyle {
  std::string font;
  int sizeX = 0, sizeY = 0;
  QorRGBA colour = QorMakeRGBA(255, 255, 255);
  int opacity = 85;
  int shadowX = 0, shadowY = 0;
  QorRGBA shadowColour = QorMakeRGBA(0, 0, 0);
  int shadowOpacity = 127;
  int lineSpacing = 0;
  std::string hAlign, vAlign;
  std::string wordWrap = "true";
  int spacingAdj = 0;
  std::string noAntiAlias = "false";

  void ReadOptional(Args& a) {
    a.OptColour(&colour);
    a.OptInt(&opacity);
    a.OptInt(&shadowX);
    a.OptInt(&shadowY);
    a.OptColour(&shadowColour);
    a.OptInt(&shadowOpacity);
    a.OptInt(&lineSpacing);
    if (a.Has()) hAlign = a.Next();
    if (a.Has()) vAlign = a.Next();
    if (a.Has()) wordWrap = a.Next();
    a.OptInt(&spacingAdj);
    if (a.Has()) noAntiAlias = a.Next();
  }

  // The language file's values replace the script's.
  void Override(const CQorInfoBlock& b) {
    font = b.GetString("font_name", font.c_str());
    sizeX = b.GetInt("font_size_x", sizeX);
    sizeY = b.GetInt("font_size_y", sizeY);
    auto channel = [&](const char* key, uint8_t v) { return (uint8_t)std::clamp(b.GetInt(key, v), 0, 255); };
    colour = QorMakeRGBA(channel("font_color_red", colour.red), channel("font_color_green", colour.green),
                         channel("font_color_blue", colour.blue));
    opacity = b.GetInt("font_opacity", opacity);
    shadowX = b.GetInt("font_shadow_x", shadowX);
    shadowY = b.GetInt("font_shadow_y", shadowY);
    shadowColour = QorMakeRGBA(channel("font_shadow_color_red", shadowColour.red),
                               channel("font_shadow_color_green", shadowColour.green),
                               channel("font_shadow_color_blue", shadowColour.blue));
    shadowOpacity = b.GetInt("font_shadow_opacity", shadowOpacity);
    lineSpacing = b.GetInt("line_spacing", lineSpacing);
    hAlign = b.GetString("horiz_center", hAlign.c_str());
    vAlign = b.GetString("vert_center", vAlign.c_str());
    wordWrap = b.GetString("word_wrap", wordWrap.c_str());
    noAntiAlias = b.GetString("disable_anti_aliasing", noAntiAlias.c_str());
    spacingAdj = b.GetInt("spacing_adj", spacingAdj);
  }

  DWORD Flags() const {
    DWORD f = 0;
    if (EqualNoCase(hAlign, "LEFT"))
      f |= QORTEXT_ALIGN_LEFT;
    else if (EqualNoCase(hAlign, "RIGHT"))
      f |= QORTEXT_ALIGN_RIGHT;
    if (EqualNoCase(vAlign, "TOP"))
      f |= QORTEXT_ALIGN_TOP;
    else if (EqualNoCase(vAlign, "BOTTOM"))
      f |= QORTEXT_ALIGN_BOTTOM;
    if (EqualNoCase(wordWrap, "FALSE")) f |= QORTEXT_NO_WRAP;
    if (EqualNoCase(noAntiAlias, "TRUE")) f |= QORTEXT_HARD_EDGES;
    return f;
  }
};

COLORREF ToColorRef(QorRGBA c) { return RGB(c.red, c.green, c.blue); }

// The fit-to-rect settings: per text, else [text_defaults], else the built-in value.
struct FitSettings {
  bool enabled = false;
  int increment = 64, minimum = 64;
  int top = 0, bottom = 0, left = 0, right = 0;

  void Read(const CQorInfoBlock* pText, const CQorInfoBlock* pDefaults) {
    auto get = [&](const char* key, int def) {
      if (pDefaults) def = pDefaults->GetInt(key, def);
      return pText ? pText->GetInt(key, def) : def;
    };
    bool on = pDefaults ? pDefaults->GetBool("scale_font_to_fit_rect_enabled", false) : false;
    enabled = pText ? pText->GetBool("scale_font_to_fit_rect_enabled", on) : on;
    increment = get("scale_font_to_fit_rect_increment", 64);
    minimum = get("scale_font_to_fit_rect_min_font_size", 64);
    top = get("scale_font_to_fit_rect_top_border", 0);
    bottom = get("scale_font_to_fit_rect_bottom_border", 0);
    left = get("scale_font_to_fit_rect_left_border", 0);
    right = get("scale_font_to_fit_rect_right_border", 0);
  }
};

// Fits that start at most this big and take at most this many steps are
// searched step by step from the start size; longer ones (a huge size or a
// tiny increment) are searched from the small end, so no size far above the
// one that fits is measured.
constexpr int kLinearFitSteps = 64;
constexpr int kLinearFitSize = 512 * 64;

// A size after nSteps shrinks: down by the increment, not below the minimum;
// sizes at or below the minimum (or not positive) stay.
int ShrunkBy(int size, int nSteps, const FitSettings& fit) {
  if (size <= 0 || size <= fit.minimum) return size;
  const long long s = (long long)size - (long long)nSteps * fit.increment;
  return (int)std::max<long long>(s, fit.minimum);
}

// The steps after which neither size changes any more.
int FitSteps(int sizeX, int sizeY, const FitSettings& fit) {
  if (fit.increment <= 0) return 0;
  auto steps = [&](int size) {
    if (size <= 0 || size <= fit.minimum) return 0LL;
    return ((long long)size - fit.minimum + fit.increment - 1) / fit.increment;
  };
  return (int)std::min<long long>(std::max(steps(sizeX), steps(sizeY)), INT32_MAX);
}

}  // namespace

// The first step of 0..nSteps at which bStop answers true, else nSteps. Short
// searches go step by step; long ones take the text to fit from some step
// on, gallop up from the last step and halve the gap.
int FindFitStep(int nSteps, int nStartSize, const std::function<bool(int)>& bStop) {
  if (nSteps <= kLinearFitSteps && nStartSize <= kLinearFitSize) {
    for (int k = 0; k < nSteps; ++k)
      if (bStop(k)) return k;
    return nSteps;
  }
  // Steps from the end: back = 0 is the last step, which always ends the search.
  int good = 0, bad = -1;
  for (int back = 1; back <= nSteps; back = back > nSteps / 2 ? nSteps : back * 2) {
    if (!bStop(nSteps - back)) {
      bad = back;
      break;
    }
    good = back;
    if (back == nSteps) break;
  }
  if (bad < 0) return nSteps - good;
  while (bad - good > 1) {
    const int mid = good + (bad - good) / 2;
    if (bStop(nSteps - mid))
      good = mid;
    else
      bad = mid;
  }
  return nSteps - good;
}

namespace {}  // namespace

bool Runner::Text(Args& a) { return DrawTextCommand(a, false, false); }
bool Runner::TextAllImg(Args& a) { return DrawTextCommand(a, false, true); }
bool Runner::TextRaw(Args& a) { return DrawTextCommand(a, true, false); }
bool Runner::TextAllImgRaw(Args& a) { return DrawTextCommand(a, true, true); }

bool Runner::DrawTextCommand(Args& a, bool bRaw, bool bWholeImage) {
  if (!m_pText || !m_img.IsValid() || !a.Has()) return false;
  const std::string sIdOrText = a.Next();
  Rect rc;
  if (bWholeImage) {
    int dx = 0, dy = 0;
    if (!a.Int(&dx) || !a.Int(&dy)) return false;
    rc = Rect{dx, dy, W() - 1 + dx, H() - 1 + dy};
  } else if (!a.ReqRect(W(), H(), &rc)) {
    return false;
  }
  TextStyle st;
  if (!a.Has()) return false;
  st.font = a.Next();
  if (!a.Int(&st.sizeX) || !a.Int(&st.sizeY)) return false;
  st.ReadOptional(a);

  CQorInfo* pInfo = m_pText->GetInfo();
  const CQorInfoBlock* pBlock = nullptr;
  if (!bRaw && pInfo) pBlock = pInfo->FindBlock("text", "id", sIdOrText.c_str(), true);
  if (pBlock) {
    auto edge = [&](long* pEdge, const char* sAbs, const char* sRel) {
      *pEdge = pBlock->GetInt(sAbs, (int)*pEdge);
      *pEdge += pBlock->GetInt(sRel, 0);
    };
    edge(&rc.left, "xmin_abs", "xmin_rel");
    edge(&rc.top, "ymin_abs", "ymin_rel");
    edge(&rc.right, "xmax_abs", "xmax_rel");
    edge(&rc.bottom, "ymax_abs", "ymax_rel");
    st.Override(*pBlock);
    const char* sImage = pBlock->GetString("image", nullptr);
    if (sImage && *sImage) return DrawTextImageKey(*pBlock, rc, st.Flags());
  }
  std::string sText = sIdOrText;
  if (!bRaw) {
    const char* s = m_pText->FindTextById(sIdOrText.c_str());
    if (!s) return false;
    sText = s;
  }
  const DWORD flags = st.Flags();
  const int opacity = std::clamp(st.opacity, 0, 255), shadowOpacity = std::clamp(st.shadowOpacity, 0, 255);
  auto draw = [&](CQorImage* pTarget, DWORD dwFlags, int* l, int* t, int* r, int* b) {
    return m_pText->DrawText(pTarget, nullptr, nullptr, sText.c_str(), l, t, r, b, st.font.c_str(), st.sizeX, st.sizeY,
                             ToColorRef(st.colour), opacity, st.shadowX, st.shadowY, ToColorRef(st.shadowColour),
                             shadowOpacity, st.lineSpacing, dwFlags, st.spacingAdj);
  };

  FitSettings fit;
  fit.Read(pBlock, pInfo ? pInfo->FindBlock("text_defaults") : nullptr);
  if (fit.enabled) {
    const long innerL = rc.left + fit.left / 64, innerT = rc.top + fit.top / 64;
    const long innerR = rc.right - fit.right / 64, innerB = rc.bottom - fit.bottom / 64;
    const int startX = st.sizeX, startY = st.sizeY;
    // The search ends at a step whose measure fails or lies inside the rect.
    auto stop = [&](int k) {
      st.sizeX = ShrunkBy(startX, k, fit);
      st.sizeY = ShrunkBy(startY, k, fit);
      int l = (int)rc.left, t = (int)rc.top, r = (int)rc.right, b = (int)rc.bottom;
      if (!draw(nullptr, flags | QORTEXT_MEASURE, &l, &t, &r, &b)) return true;
      return l >= innerL && t >= innerT && r <= innerR && b <= innerB;
    };
    const int k = FindFitStep(FitSteps(startX, startY, fit), std::max(startX, startY), stop);
    st.sizeX = ShrunkBy(startX, k, fit);
    st.sizeY = ShrunkBy(startY, k, fit);
  }
  int l = (int)rc.left, t = (int)rc.top, r = (int)rc.right, b = (int)rc.bottom;
  return draw(&m_img, flags, &l, &t, &r, &b);
}

bool Runner::DrawTextImageKey(const CQorInfoBlock& block, const Rect& rc, DWORD dwFlags) {
  CQorImage pic;
  if (!LoadImage(block.GetString("image", ""), &pic)) return false;
  const long pw = pic.GetWidth(), ph = pic.GetHeight();
  long x = (rc.right - rc.left) / 2 + rc.left - pw / 2;
  if (dwFlags & QORTEXT_ALIGN_LEFT)
    x = rc.left;
  else if (dwFlags & QORTEXT_ALIGN_RIGHT)
    x = rc.right - pw;
  long y = (rc.bottom - rc.top) / 2 + rc.top - ph / 2;
  if (dwFlags & QORTEXT_ALIGN_TOP)
    y = rc.top;
  else if (dwFlags & QORTEXT_ALIGN_BOTTOM)
    y = rc.bottom - ph;
  x += block.GetInt("image_adj_x", 0);
  y += block.GetInt("image_adj_y", 0);
  for (long py = 0; py < ph; ++py)
    for (long px = 0; px < pw; ++px) SetRgbKeepAlpha(x + px, y + py, pic.GetPixelColor(px, ph - 1 - py, false));
  return true;
}

}  // namespace qxm
