// The picture commands of the QXM interpreter.
#include <algorithm>
#include <string>

#include "zuv32/libs/Qxm/Qxm.h"
#include "zuv32/libs/Qxm/QxmRunner.h"

namespace qxm {

namespace {

// The position in this table plus one is the number handed to the kit, BILINEAR giving 2, so a
// name added or moved in the middle changes the meaning of those after it.
const char* const kInterpolations[] = {"NEAREST_NEIGHBOUR", "BILINEAR", "BSPLINE", "BICUBIC", "BICUBIC2", "LANCZOS",
                                       "BOX", "HERMITE", "HAMMING", "SINC", "BLACKMAN", "BESSEL", "GAUSSIAN",
                                       "QUADRATIC", "MITCHELL", "CATROM"};
// Numbered the same way: TRANSPARENT at index 2 gives 3.
const char* const kOverflows[] = {"COLOR", "BACKGROUND", "TRANSPARENT", "WRAP", "REPEAT", "MIRROR"};
constexpr int kInterpolationCount = (int)(sizeof(kInterpolations) / sizeof(kInterpolations[0]));
constexpr int kOverflowCount = (int)(sizeof(kOverflows) / sizeof(kOverflows[0]));

// Both ends count as inside and alpha is ignored. If lo lies above hi in any channel, no colour
// matches.
bool InRange(QorRGBA c, QorRGBA lo, QorRGBA hi) {
  return c.red >= lo.red && c.red <= hi.red && c.green >= lo.green && c.green <= hi.green && c.blue >= lo.blue &&
         c.blue <= hi.blue;
}

// Each product is cut down to a whole number on its own, so the sum can fall one short: s = t =
// 100 with a = 128 gives 50 + 49 = 99.
uint8_t Blend(uint8_t s, uint8_t t, uint8_t a) { return (uint8_t)(s * a / 255 + t * (255 - a) / 255); }

// One channel of recolorrange, in exact integer arithmetic.
uint8_t MapChannel(int c, int toMin, int toMax, int fromMin, int fromMax) {
  // A range of a single value would divide by zero below, so it maps to the lower target value.
  if (fromMax == fromMin) return (uint8_t)toMin;
  // This is toMin + (c - fromMin) * (toMax - toMin) / (fromMax - fromMin) over one denominator, so
  // it is rounded only once. Mapping 128 from 0..255 to 100..200 gives 38300 / 255 = 150. A toMin
  // above toMax simply reverses the scale.
  const long long num = (long long)c * (toMax - toMin) + (long long)toMin * (fromMax - fromMin) -
                        (long long)fromMin * (toMax - toMin);
  const long long den = fromMax - fromMin;
  return (uint8_t)std::clamp<long long>(num / den, 0, 255);
}

}  // namespace

bool Runner::AlphaSwitch() { return QxmAlphaEnabled; }

bool Runner::StartSize(Args& a) {
  int w = 0, h = 0;
  if (!a.Int(&w) || !a.Int(&h) || w <= 0 || h <= 0) return false;
  return m_img.Create(w, h, m_nBpp, m_nType);
}

bool Runner::StartImage(Args& a) {
  if (!a.Has()) return false;
  CQorImage src;
  if (!LoadImage(a.Next(), &src)) return false;
  // The target keeps the depth and type given to the runner, whatever the source has, so the
  // pixels are carried over one by one.
  if (!m_img.Create(src.GetWidth(), src.GetHeight(), m_nBpp, m_nType)) return false;
  const bool alpha = src.AlphaIsValid() && AlphaSwitch();
  if (alpha) m_img.AlphaCreate();
  // Both images use kit rows here, so no row needs turning over.
  for (long y = 0; y < src.GetHeight(); ++y)
    for (long x = 0; x < src.GetWidth(); ++x) m_img.SetPixelColor(x, y, src.GetPixelColor(x, y, true), alpha);
  return true;
}

bool Runner::Draw(Args& a) { return DrawImage(a, DrawKind::Plain); }
bool Runner::DrawTrans(Args& a) { return DrawImage(a, DrawKind::Trans); }
bool Runner::DrawAltMask(Args& a) { return DrawImage(a, DrawKind::AltMask); }

bool Runner::DrawImage(Args& a, DrawKind kind) {
  if (!m_img.IsValid() || !a.Has()) return false;
  const std::string sName = a.Next();
  std::string sMask;
  if (kind == DrawKind::AltMask) {
    if (!a.Has()) return false;
    sMask = a.Next();
  }
  int x = 0, y = 0;
  if (!a.Int(&x) || !a.Int(&y)) return false;
  QorRGBA key{};
  if (kind == DrawKind::Trans && !a.Colour(&key)) return false;
  bool keepAlpha = false;
  // This token is used up even when it is neither "true" nor "false", so a script that gives a
  // source rectangle must put something here first.
  a.OptBool(&keepAlpha);
  // A start beyond the right or bottom edge fails, while a negative one is allowed and cut off
  // below.
  if (x >= W() || y >= H()) return false;

  CQorImage src, mask;
  if (!LoadImage(sName, &src)) return false;
  if (kind == DrawKind::AltMask &&
      (!LoadImage(sMask, &mask) || mask.GetWidth() != src.GetWidth() || mask.GetHeight() != src.GetHeight()))
    return false;
  // For drawaltmask the alpha comes from the second picture, which is why both must have the same
  // size.
  const CQorImage& alphaSrc = kind == DrawKind::AltMask ? mask : src;
  const bool srcAlpha = alphaSrc.AlphaIsValid() && AlphaSwitch();
  const bool copyAlpha = keepAlpha && AlphaOn() && srcAlpha;

  // Source rows count from the source's bottom row.
  Rect s;
  // Read only now because the rectangle is clamped to the source's size, which is unknown before
  // loading.
  a.OptRect(src.GetWidth(), src.GetHeight(), &s);
  // The area is cut at the target's right and bottom edges; its lowest row
  // that is left takes source row s.top, so a cut at the bottom loses the
  // source's upper rows. Rows above the target are skipped.
  const long long areaRight = (long long)x + (s.right - s.left);
  // Edges are inclusive: y = 5 with source rows 0 to 9 covers target rows 5 to 14. The wide type
  // keeps a huge x or y from overflowing.
  const long long areaBottom = (long long)y + (s.bottom - s.top);
  const long c0 = std::max(x, 0), c1 = (long)std::min<long long>(areaRight, W() - 1);
  const long r0 = std::max(y, 0), r1 = (long)std::min<long long>(areaBottom, H() - 1);
  for (long r = r0; r <= r1; ++r) {
    // With y = 5, source rows 0 to 9 and a target 100 rows high, r1 is 14, so row 14 takes source
    // row 0 and row 5 takes row 9. In a target 10 rows high r1 is 9, and row 5 takes row 4.
    const long sy = s.top + (r1 - r);
    for (long c = c0; c <= c1; ++c) {
      // A negative x skips source columns: at x = -3, target column 0 takes the column three to
      // the right of s.left.
      const long sx = s.left + (c - x);
      QorRGBA p = src.GetPixelColor(sx, sy, false);
      const uint8_t alpha = srcAlpha ? alphaSrc.AlphaGet(sx, sy) : 255;
      // A key-coloured pixel leaves the target's colour alone, but its alpha is still carried over
      // when alpha is being copied.
      if (kind == DrawKind::Trans && SameRgb(p, key)) {
        if (copyAlpha) m_img.AlphaSet(c, H() - 1 - r, alpha);
        continue;
      }
      // With copied alpha, colour and alpha are stored unmixed. Otherwise the source's alpha
      // blends the colour into the target, and without usable source alpha the colour just
      // replaces what was there.
      if (copyAlpha) {
        p.alpha = alpha;
        Set(c, r, p, true);
      } else if (srcAlpha) {
        const QorRGBA t = Get(c, r);
        SetRgbKeepAlpha(c, r, QorMakeRGBA(Blend(p.red, t.red, alpha), Blend(p.green, t.green, alpha),
                                          Blend(p.blue, t.blue, alpha)));
      } else {
        SetRgbKeepAlpha(c, r, p);
      }
    }
  }
  return true;
}

bool Runner::Fill(Args& a) {
  QorRGBA c{};
  if (!m_img.IsValid() || !a.Colour(&c)) return false;
  Rect r;
  a.OptRect(W(), H(), &r);
  for (long y = r.top; y <= r.bottom; ++y)
    for (long x = r.left; x <= r.right; ++x) SetRgbKeepAlpha(x, y, c);
  return true;
}

bool Runner::SetIfColor(Args& a) { return SetIf(a, SetIfMode::Equal); }
bool Runner::SetIfNotColor(Args& a) { return SetIf(a, SetIfMode::NotEqual); }
bool Runner::SetIfColorAndOnEdge(Args& a) { return SetIf(a, SetIfMode::EqualOnEdge); }

bool Runner::SetIf(Args& a, SetIfMode mode) {
  QorRGBA from{}, to{};
  if (!m_img.IsValid() || !a.Colour(&from) || !a.Colour(&to)) return false;
  for (long y = 0; y < H(); ++y)
    for (long x = 0; x < W(); ++x) {
      // For the edge form, pixels that touch none of the four borders are passed over.
      if (mode == SetIfMode::EqualOnEdge && x != 0 && y != 0 && x != W() - 1 && y != H() - 1) continue;
      // The comparison works as an exclusive or: the match counts as it is for the two equal modes
      // and is turned round for NotEqual.
      if (SameRgb(Get(x, y), from) != (mode == SetIfMode::NotEqual)) SetRgbKeepAlpha(x, y, to);
    }
  return true;
}

bool Runner::SetIfColorAndNearColor(Args& a) {
  QorRGBA colour{}, near{}, repl{};
  if (!m_img.IsValid() || !a.Colour(&colour) || !a.Colour(&near) || !a.Colour(&repl)) return false;
  // Centres are taken from inside the border, so the picture needs at least three columns and
  // three rows.
  if (W() <= 2 || H() <= 2) return false;
  for (long y = 1; y < H() - 1; ++y)
    for (long x = 1; x < W() - 1; ++x) {
      // The scan looks for pixels of the second colour and repaints those of their eight
      // neighbours that have the first. Border pixels can be repainted but are never centres.
      // Changes are made in place, so pixels visited later are compared with their new colour.
      if (!SameRgb(Get(x, y), near)) continue;
      for (long dy = -1; dy <= 1; ++dy)
        for (long dx = -1; dx <= 1; ++dx)
          if ((dx || dy) && SameRgb(Get(x + dx, y + dy), colour)) SetRgbKeepAlpha(x + dx, y + dy, repl);
    }
  return true;
}

// A quarter turn swaps the sides; W() and H() ask the image each time, so later commands work with
// the new size.
bool Runner::RotateLeft(Args&) { return m_img.RotateLeft(); }
bool Runner::RotateRight(Args&) { return m_img.RotateRight(); }
bool Runner::Rotate180(Args&) { return m_img.Rotate180(); }
bool Runner::Flip(Args&) { return m_img.Flip(); }
bool Runner::Mirror(Args&) { return m_img.Mirror(); }

bool Runner::FlipInRegion(Args& a) {
  Rect r;
  if (!m_img.IsValid() || !a.ReqRect(W(), H(), &r)) return false;
  const bool alpha = m_img.AlphaIsValid();
  // Rows are swapped in pairs from the outside in; with an odd number the middle row stays where
  // it is.
  for (long y0 = r.top, y1 = r.bottom; y0 < y1; ++y0, --y1)
    for (long x = r.left; x <= r.right; ++x) {
      // Both pixels are read before either is written, or one of them would be lost.
      const QorRGBA p = Get(x, y0), q = Get(x, y1);
      Set(x, y0, q, alpha);
      Set(x, y1, p, alpha);
    }
  return true;
}

bool Runner::MirrorInRegion(Args& a) {
  Rect r;
  if (!m_img.IsValid() || !a.ReqRect(W(), H(), &r)) return false;
  const bool alpha = m_img.AlphaIsValid();
  // Each row is swapped from its ends inwards, and a middle column stays put.
  for (long y = r.top; y <= r.bottom; ++y)
    for (long x0 = r.left, x1 = r.right; x0 < x1; ++x0, --x1) {
      const QorRGBA p = Get(x0, y), q = Get(x1, y);
      Set(x0, y, q, alpha);
      Set(x1, y, p, alpha);
    }
  return true;
}

bool Runner::RecolorRange(Args& a) {
  QorRGBA toMin{}, toMax{};
  if (!m_img.IsValid() || !a.Colour(&toMin) || !a.Colour(&toMax)) return false;
  QorRGBA fromMin = QorMakeRGBA(0, 0, 0), fromMax = QorMakeRGBA(255, 255, 255);
  // The optional arguments go by position, so a rectangle can follow only after both source
  // colours. A group cut short leaves its default in place and uses up the tokens.
  a.OptColour(&fromMin);
  a.OptColour(&fromMax);
  Rect r;
  a.OptRect(W(), H(), &r);
  for (long y = r.top; y <= r.bottom; ++y)
    for (long x = r.left; x <= r.right; ++x) {
      const QorRGBA p = Get(x, y);
      // All three channels must lie in the source range. This also rules out a reversed range, so
      // the divisor in MapChannel is never negative.
      if (!InRange(p, fromMin, fromMax)) continue;
      SetRgbKeepAlpha(x, y,
                      QorMakeRGBA(MapChannel(p.red, toMin.red, toMax.red, fromMin.red, fromMax.red),
                                  MapChannel(p.green, toMin.green, toMax.green, fromMin.green, fromMax.green),
                                  MapChannel(p.blue, toMin.blue, toMax.blue, fromMin.blue, fromMax.blue)));
    }
  return true;
}

namespace {

struct ResampleOptions {
  int interpolation = QORIMG_IM_BILINEAR;
  int overflow = QORIMG_OM_TRANSPARENT;
  bool noAveraging = true;
  // The order of these reads is the order in the script. An unknown keyword keeps the default but
  // still takes its place.
  void Read(Args& a) {
    a.OptKeyword(kInterpolations, kInterpolationCount, &interpolation);
    a.OptKeyword(kOverflows, kOverflowCount, &overflow);
    a.OptBool(&noAveraging);
  }
};

}  // namespace

bool Runner::Resample(Args& a) {
  int w = 0, h = 0;
  if (!m_img.IsValid() || !a.Int(&w) || !a.Int(&h) || w <= 0 || h <= 0) return false;
  ResampleOptions o;
  o.Read(a);
  return m_img.Resample2(w, h, o.interpolation, o.overflow, nullptr, o.noAveraging);
}

bool Runner::ResamplePercent(Args& a) {
  int px = 0, py = 0;
  if (!m_img.IsValid() || !a.Int(&px) || !a.Int(&py)) return false;
  // Scales are in thousandths, not hundredths: a width of 200 with 500 becomes 100, and 1000 keeps
  // the size.
  const long long w = (long long)W() * px / 1000, h = (long long)H() * py / 1000;
  // Tested while still in the wide type, before the values are narrowed for the kit.
  if (w <= 0 || h <= 0 || w > CQorImage::kMaxSide || h > CQorImage::kMaxSide) return false;
  ResampleOptions o;
  o.Read(a);
  return m_img.Resample2((long)w, (long)h, o.interpolation, o.overflow, nullptr, o.noAveraging);
}

bool Runner::Translate(Args& a) {
  int dx = 0, dy = 0;
  if (!m_img.IsValid() || !a.Int(&dx) || !a.Int(&dy)) return false;
  Rect r;
  a.OptRect(W(), H(), &r);
  QorRGBA fill{};
  const bool hasFill = a.Has() && a.Colour(&fill);
  int fillAlpha = 0;
  const bool alpha = AlphaOn();
  // The integer is read before the alpha test, so the token is used up even when alpha is off.
  const bool hasFillAlpha = a.Int(&fillAlpha) && alpha;
  fill.alpha = (uint8_t)std::clamp(fillAlpha, 0, 255);
  CQorImage out;
  // Pixels are read from the old picture and written to a copy, so a moved pixel is never picked
  // up again as a source. Where no fill is given, vacated places keep their old content.
  if (!out.Copy(m_img)) return false;
  const long w = W(), h = H();
  for (long y = r.top; y <= r.bottom; ++y)
    for (long x = r.left; x <= r.right; ++x) {
      const long long nx = (long long)x + dx, ny = (long long)y + dy;
      if (nx >= 0 && nx < w && ny >= 0 && ny < h) {
        out.SetPixelColor((long)nx, h - 1 - (long)ny, Get(x, y), alpha);
        continue;
      }
      // A pixel pushed out of the picture marks a place to fill on the opposite side. With the
      // whole picture 10 wide moved by 3, column 8 goes to 11 and marks column 1, one of the three
      // vacated ones. Adding w before the second remainder handles negative values: -2 becomes 8.
      const long wx = (long)(((nx % w) + w) % w), wy = (long)(((ny % h) + h) % h);
      // Colour and alpha are written separately, so a fill colour without a fill alpha leaves the
      // alpha as it was.
      if (hasFill) out.SetPixelColor(wx, h - 1 - wy, fill, false);
      if (hasFillAlpha) out.AlphaSet(wx, h - 1 - wy, fill.alpha);
    }
  // m_img refers to the caller's image, so this hands over the result.
  m_img = std::move(out);
  return true;
}

bool Runner::Rotate(Args& a) {
  int angle = 0;
  if (!m_img.IsValid() || !a.Int(&angle)) return false;
  int interpolation = QORIMG_IM_BILINEAR, overflow = QORIMG_OM_TRANSPARENT;
  a.OptKeyword(kInterpolations, kInterpolationCount, &interpolation);
  a.OptKeyword(kOverflows, kOverflowCount, &overflow);
  QorRGBA repl = QorMakeRGBA(0, 0, 0, 0);
  a.OptColour(&repl);
  bool optimize = true, keepSize = true;
  a.OptBool(&optimize);
  a.OptBool(&keepSize);
  // Angles are given in thousandths: 90000 is passed on as 90.0.
  return m_img.Rotate2(angle / 1000.0, nullptr, interpolation, overflow, &repl, optimize, keepSize);
}

bool Runner::CreateMask(Args&) {
  if (!m_img.IsValid()) return false;
  // An existing mask is kept, not cleared.
  if (AlphaOn()) return true;
  // AlphaOn() is also false when the switch is off while a mask exists, so an old mask is dropped
  // before a new one is made.
  m_img.AlphaDelete();
  return m_img.AlphaCreate();
}

bool Runner::FillMask(Args& a) {
  int alpha = 0;
  // There must already be a mask, from createmask or from a start image with alpha; this command
  // does not make one.
  if (!AlphaOn() || !a.Int(&alpha)) return false;
  Rect r;
  a.OptRect(W(), H(), &r);
  for (long y = r.top; y <= r.bottom; ++y)
    for (long x = r.left; x <= r.right; ++x) m_img.AlphaSet(x, H() - 1 - y, (uint8_t)std::clamp(alpha, 0, 255));
  return true;
}

bool Runner::SetMaskIfColor(Args& a) {
  int alpha = 0;
  QorRGBA lo{};
  if (!AlphaOn() || !a.Int(&alpha) || !a.Colour(&lo)) return false;
  // Without a complete second colour the range is the single colour lo.
  QorRGBA hi = lo;
  a.OptColour(&hi);
  Rect r;
  a.OptRect(W(), H(), &r);
  for (long y = r.top; y <= r.bottom; ++y)
    for (long x = r.left; x <= r.right; ++x)
      if (InRange(Get(x, y), lo, hi)) m_img.AlphaSet(x, H() - 1 - y, (uint8_t)std::clamp(alpha, 0, 255));
  return true;
}

bool Runner::ComputeMaskFromColor(Args& a) {
  // The nine numbers come grouped by kind, not by channel: three factors, three addends, three
  // divisors, each in the order red, green, blue.
  int mul[3], add[3], div[3];
  for (int& v : mul)
    if (!a.Int(&v)) return false;
  for (int& v : add)
    if (!a.Int(&v)) return false;
  // A zero divisor refuses the command before any pixel is touched.
  for (int& v : div)
    if (!a.Int(&v) || v == 0) return false;
  QorRGBA lo{};
  if (!AlphaOn() || !a.Colour(&lo)) return false;
  QorRGBA hi = lo;
  a.OptColour(&hi);
  Rect r;
  a.OptRect(W(), H(), &r);
  for (long y = r.top; y <= r.bottom; ++y)
    for (long x = r.left; x <= r.right; ++x) {
      const QorRGBA p = Get(x, y);
      if (!InRange(p, lo, hi)) continue;
      // Each channel is scaled and cut to a whole number, then the three are averaged. Factors 1,
      // addends 0 and divisors 1 turn the colour 100, 150, 200 into 450 / 3 = 150. The wide type
      // holds products of large script numbers.
      const long long sum = ((long long)p.red * mul[0] + add[0]) / div[0] +
                            ((long long)p.green * mul[1] + add[1]) / div[1] +
                            ((long long)p.blue * mul[2] + add[2]) / div[2];
      m_img.AlphaSet(x, H() - 1 - y, (uint8_t)std::clamp<long long>(sum / 3, 0, 255));
    }
  return true;
}

bool Runner::Light(Args& a) {
  int brightness = 0, contrast = 0;
  if (!m_img.IsValid() || !a.Int(&brightness)) return false;
  a.OptInt(&contrast);
  // Values out of range make the command fail; they are not clamped.
  if (brightness < -255 || brightness > 255 || contrast < -100 || contrast > 100) return false;
  return m_img.Light(brightness, contrast);
}

bool Runner::Gamma(Args& a) {
  int thousandths = 0;
  // Given in thousandths, so 100 to 5000 stands for 0.1 to 5.0.
  if (!m_img.IsValid() || !a.Int(&thousandths) || thousandths < 100 || thousandths > 5000) return false;
  return m_img.Gamma(thousandths / 1000.0);
}

}  // namespace qxm
