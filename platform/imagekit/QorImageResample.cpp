// Interpolated sampling, resampling and rotation by an angle.
#include <algorithm>
#include <cmath>

#include "platform/imagekit/QorImage.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The test for 0 avoids 0/0, which would give NaN. At other whole x the result is only about 0,
// since kPi is rounded, so such weights are tiny rather than exactly zero.
double Sinc(double x) {
  if (x == 0.0) return 1.0;
  x *= kPi;
  return std::sin(x) / x;
}

// The value is 1 at t = 0 and 0 at 1 and 2, so a point lying on a sample gets that sample back; a
// is the slope at t = 1. With a = -0.5, t = 0.5 gives 0.5625 and t = 1.5 gives -0.0625, so the
// four samples around a midpoint weigh 1 in total.
double KeysCubic(double t, double a) {
  t = std::fabs(t);
  if (t < 1.0) return ((a + 2.0) * t - (a + 3.0)) * t * t + 1.0;
  if (t < 2.0) return ((a * t - 5.0 * a) * t + 8.0 * a) * t - 4.0 * a;
  return 0.0;
}

// With b = 1 and c = 0 the weight is 2/3 at 0 and 1/6 at 1, so even a point lying on a sample is
// blended with its neighbours. With both at 1/3 these become 8/9 and 1/18, a much lighter blur.
double MitchellNetravali(double t, double b, double c) {
  t = std::fabs(t);
  if (t < 1.0) return ((12 - 9 * b - 6 * c) * t * t * t + (-18 + 12 * b + 6 * c) * t * t + (6 - 2 * b)) / 6.0;
  if (t < 2.0)
    return ((-b - 6 * c) * t * t * t + (6 * b + 30 * c) * t * t + (-12 * b - 48 * c) * t + (8 * b + 24 * c)) / 6.0;
  return 0.0;
}

// Filter support radius and weight of each method.
struct Kernel {
  // Samples farther away than this are not visited, so weight has to fall to 0 by then. The widest
  // kernel here has radius 4, at most 9 samples on an axis, which fits the 16-entry weight arrays
  // of the sampler.
  double radius;
  double (*weight)(double);
};

// The lambdas capture nothing, which lets them convert to plain function pointers. An unknown
// method gets the bilinear kernel. Weights need not add up to 1, because the sampler divides by
// their sum.
Kernel KernelFor(int method) {
  switch (method) {
    case QORIMG_IM_BSPLINE: return {2.0, [](double t) { return MitchellNetravali(t, 1.0, 0.0); }};
    case QORIMG_IM_BICUBIC: return {2.0, [](double t) { return KeysCubic(t, -1.0); }};
    case QORIMG_IM_BICUBIC2: return {2.0, [](double t) { return KeysCubic(t, -0.75); }};
    case QORIMG_IM_CATROM: return {2.0, [](double t) { return KeysCubic(t, -0.5); }};
    case QORIMG_IM_MITCHELL: return {2.0, [](double t) { return MitchellNetravali(t, 1.0 / 3.0, 1.0 / 3.0); }};
    case QORIMG_IM_LANCZOS: return {3.0, [](double t) { return std::fabs(t) < 3.0 ? Sinc(t) * Sinc(t / 3.0) : 0.0; }};
    // The interval is half open so that a midpoint takes one sample and not two: at x = 2.5,
    // sample 2 has t = 0.5 and weighs 0, while sample 3 has t = -0.5 and weighs 1.
    case QORIMG_IM_BOX: return {0.5, [](double t) { return (t >= -0.5 && t < 0.5) ? 1.0 : 0.0; }};
    case QORIMG_IM_HERMITE:
      return {1.0, [](double t) {
                t = std::fabs(t);
                return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
              }};
    case QORIMG_IM_HAMMING:
      return {1.0, [](double t) { return std::fabs(t) < 1.0 ? Sinc(t) * (0.54 + 0.46 * std::cos(kPi * t)) : 0.0; }};
    case QORIMG_IM_SINC: return {4.0, [](double t) { return std::fabs(t) < 4.0 ? Sinc(t) : 0.0; }};
    case QORIMG_IM_BLACKMAN:
      return {2.0, [](double t) {
                if (std::fabs(t) >= 2.0) return 0.0;
                double w = kPi * t / 2.0;
                return Sinc(t) * (0.42 + 0.5 * std::cos(w) + 0.08 * std::cos(2.0 * w));
              }};
    case QORIMG_IM_BESSEL:
      return {3.2383, [](double t) {
                t = std::fabs(t);
                if (t >= 3.2383) return 0.0;
                // The quotient below tends to 0/0 here, so its limit is returned directly.
                if (t < 1e-9) return 1.0;
                // Jinc, normalised to 1 at 0.
                return 2.0 * std::cyl_bessel_j(1.0, kPi * t) / (kPi * t);
              }};
    case QORIMG_IM_GAUSSIAN: return {1.5, [](double t) { return std::fabs(t) < 1.5 ? std::exp(-2.0 * t * t) : 0.0; }};
    case QORIMG_IM_QUADRATIC:
      return {1.5, [](double t) {
                t = std::fabs(t);
                if (t < 0.5) return 0.75 - t * t;
                if (t < 1.5) return 0.5 * (t - 1.5) * (t - 1.5);
                return 0.0;
              }};
    case QORIMG_IM_BILINEAR:
    default:
      return {1.0, [](double t) {
                t = std::fabs(t);
                return t < 1.0 ? 1.0 - t : 0.0;
              }};
  }
}

// The % operator keeps the sign of v, so negatives need the shift: with n = 5, v = -1 leaves -1
// and becomes 4. n must be above 0.
long WrapCoord(long v, long n) {
  long r = v % n;
  return r < 0 ? r + n : r;
}

// The edge pixel is repeated at the fold. With n = 4 the period is 8: 4 gives 3, 5 gives 2, and -1
// wraps to 7 and gives 0.
long MirrorCoord(long v, long n) {
  if (n == 1) return 0;
  long period = 2 * n;
  long r = WrapCoord(v, period);
  return r < n ? r : period - 1 - r;
}

}  // namespace

// One source pixel at whole co-ordinates, outside ones through the overflow method.
static QorRGBA SampleWithOverflow(const CQorImage& img, long x, long y, int ofMethod, const QorRGBA& repl) {
  const long w = img.GetWidth(), h = img.GetHeight();
  // One co-ordinate may still be inside. Wrapping, clamping and mirroring leave such a value as it
  // is, so both can be passed through without a test for each.
  if (!img.IsInside(x, y)) {
    switch (ofMethod) {
      case QORIMG_OM_WRAP:
        x = WrapCoord(x, w);
        y = WrapCoord(y, h);
        break;
      case QORIMG_OM_REPEAT:
        x = std::clamp(x, 0L, w - 1);
        y = std::clamp(y, 0L, h - 1);
        break;
      case QORIMG_OM_MIRROR:
        x = MirrorCoord(x, w);
        y = MirrorCoord(y, h);
        break;
      case QORIMG_OM_BACKGROUND:
        // Without a background colour of its own the picture uses the replacement colour, opaque
        // in either case.
        if (img.HasBkgndColor()) {
          QorRGBA c = img.GetBkgndColor();
          c.alpha = 255;
          return c;
        }
        return QorRGBA{repl.blue, repl.green, repl.red, 255};
      case QORIMG_OM_TRANSPARENT: return QorRGBA{repl.blue, repl.green, repl.red, 0};
      case QORIMG_OM_COLOR:
      default: return QorRGBA{repl.blue, repl.green, repl.red, 255};
    }
  }
  return img.GetPixelColor(x, y, true);
}

QorRGBA CQorImage::GetPixelColorInterpolated(double x, double y, int inMethod, int ofMethod,
                                             const QorRGBA* pReplColor) const {
  const QorRGBA repl = pReplColor ? *pReplColor : QorRGBA{0, 0, 0, 0};
  // Leaves before a zero width or height could reach the wrapping arithmetic.
  if (!IsValid()) return QorRGBA{repl.blue, repl.green, repl.red, 0};
  // Converting NaN or infinity to long is undefined, so a position outside every picture is used
  // instead; it yields the replacement colour with alpha 0.
  if (!std::isfinite(x) || !std::isfinite(y)) return SampleWithOverflow(*this, -1, -1, QORIMG_OM_TRANSPARENT, repl);
  if (inMethod == QORIMG_IM_NEAREST_NEIGHBOUR) {
    // Whole co-ordinates are pixel centres, so pixel 2 covers 1.5 up to but not including 2.5.
    long ix = (long)std::floor(x + 0.5), iy = (long)std::floor(y + 0.5);
    return SampleWithOverflow(*this, ix, iy, ofMethod, repl);
  }
  const Kernel k = KernelFor(inMethod);
  // Whole sample positions within the radius on each axis.
  const long x0 = (long)std::ceil(x - k.radius), x1 = (long)std::floor(x + k.radius);
  // For x = 2.3 and radius 2 the window runs from ceil(0.3) = 1 to floor(4.3) = 4, four samples.
  const long y0 = (long)std::ceil(y - k.radius), y1 = (long)std::floor(y + k.radius);
  double wx[16], wy[16];
  const long nx = std::min(x1 - x0 + 1, 16L), ny = std::min(y1 - y0 + 1, 16L);
  // The two-dimensional weight is the product of one weight per axis, so the kernel is evaluated
  // nx + ny times instead of nx * ny.
  for (long i = 0; i < nx; ++i) wx[i] = k.weight(x - (double)(x0 + i));
  for (long j = 0; j < ny; ++j) wy[j] = k.weight(y - (double)(y0 + j));
  // Colours are averaged weighted by alpha, so transparent samples do not
  // darken their neighbours.
  double sumW = 0, sumA = 0, sumC[3] = {0, 0, 0}, sumPlain[3] = {0, 0, 0};
  for (long j = 0; j < ny; ++j) {
    for (long i = 0; i < nx; ++i) {
      const double w = wx[i] * wy[j];
      // Saves fetching pixels that add nothing, such as the bilinear neighbours at distance
      // exactly 1.
      if (w == 0.0) continue;
      const QorRGBA s = SampleWithOverflow(*this, x0 + i, y0 + j, ofMethod, repl);
      const double a = s.alpha;
      sumW += w;
      sumA += w * a;
      const double c[3] = {(double)s.blue, (double)s.green, (double)s.red};
      for (int n = 0; n < 3; ++n) {
        sumC[n] += w * a * c[n];
        sumPlain[n] += w * c[n];
      }
    }
  }
  // No sample counted, so the nearest one is taken rather than dividing by zero.
  if (sumW == 0.0)
    return SampleWithOverflow(*this, (long)std::floor(x + 0.5), (long)std::floor(y + 0.5), ofMethod, repl);
  double out[3];
  // Weighting by alpha needs a mean alpha above about 0.255; below that the quotient would be
  // unstable and the plain mean is used. Take red 200 at alpha 255 and black at alpha 0, each
  // weighing 0.5: sumC / sumA = 25500 / 127.5 = 200, where the plain mean would give 100.
  const bool weighted = sumA > 1e-3 * std::fabs(sumW) * 255.0;
  for (int n = 0; n < 3; ++n) out[n] = weighted ? sumC[n] / sumA : sumPlain[n] / sumW;
  // Kernels with negative parts can overshoot at sharp edges, so the result is clamped before it
  // becomes a byte.
  auto toByte = [](double v) { return (uint8_t)std::clamp(std::floor(v + 0.5), 0.0, 255.0); };
  return QorRGBA{toByte(out[0]), toByte(out[1]), toByte(out[2]), toByte(sumA / sumW)};
}

namespace {

// Average of the source area [fx0, fx1) x [fy0, fy1), each pixel weighted by
// how much of it the area covers.
QorRGBA AreaAverage(const CQorImage& img, double fx0, double fx1, double fy0, double fy1) {
  const long w = img.GetWidth(), h = img.GetHeight();
  // The end is exclusive, hence ceil - 1: the range 1.5 to 3 touches pixel 1 with cover 0.5 and
  // pixel 2 with cover 1. Clamping keeps a rounding error at the far edge from naming a column
  // past the last.
  long ix0 = std::clamp((long)std::floor(fx0), 0L, w - 1), ix1 = std::clamp((long)std::ceil(fx1) - 1, 0L, w - 1);
  long iy0 = std::clamp((long)std::floor(fy0), 0L, h - 1), iy1 = std::clamp((long)std::ceil(fy1) - 1, 0L, h - 1);
  double sumW = 0, sumA = 0, sumC[3] = {0, 0, 0}, sumPlain[3] = {0, 0, 0};
  for (long y = iy0; y <= iy1; ++y) {
    double cy = std::min(fy1, (double)y + 1) - std::max(fy0, (double)y);
    if (cy <= 0) continue;
    for (long x = ix0; x <= ix1; ++x) {
      double cx = std::min(fx1, (double)x + 1) - std::max(fx0, (double)x);
      if (cx <= 0) continue;
      const double wgt = cx * cy;
      const QorRGBA s = img.GetPixelColor(x, y, true);
      const double c[3] = {(double)s.blue, (double)s.green, (double)s.red};
      sumW += wgt;
      sumA += wgt * s.alpha;
      for (int n = 0; n < 3; ++n) {
        sumC[n] += wgt * s.alpha * c[n];
        sumPlain[n] += wgt * c[n];
      }
    }
  }
  if (sumW == 0.0) return img.GetPixelColor(ix0, iy0, true);
  auto toByte = [](double v) { return (uint8_t)std::clamp(std::floor(v + 0.5), 0.0, 255.0); };
  double out[3];
  // Covers are positive here, unlike kernel weights, so sumA > 0 is test enough before dividing.
  for (int n = 0; n < 3; ++n) out[n] = sumA > 0 ? sumC[n] / sumA : sumPlain[n] / sumW;
  return QorRGBA{toByte(out[0]), toByte(out[1]), toByte(out[2]), toByte(sumA / sumW)};
}

}  // namespace

// The result is built in a picture of its own, so the source stays intact while it is read,
// whether the result ends up in pDst or replaces this picture.
bool CQorImage::Resample2(long newx, long newy, int inMethod, int ofMethod, CQorImage* pDst, bool bDisableAveraging) {
  if (!IsValid() || !SizeAllowed(newx, newy)) return false;
  CQorImage out;
  out.Create(newx, newy, 24, m_type);
  if (m_hasBkgnd) out.SetBkgndColor(m_bkgnd);
  const bool alpha = AlphaIsValid();
  if (alpha) out.AlphaCreate();
  const double xScale = (double)m_width / newx, yScale = (double)m_height / newy;
  // Shrinking on either axis switches both to area averaging, and inMethod and ofMethod then play
  // no part. From 4 columns to 2, xScale is 2 and destination column 0 averages source columns 0
  // and 1.
  const bool average = !bDisableAveraging && (xScale > 1.0 || yScale > 1.0);
  for (long y = 0; y < newy; ++y) {
    for (long x = 0; x < newx; ++x) {
      QorRGBA c;
      if (average) {
        c = AreaAverage(*this, x * xScale, (x + 1) * xScale, y * yScale, (y + 1) * yScale);
      } else {
        // Maps pixel centre to pixel centre; without the halves the picture would shift. From 2
        // columns to 4, column 0 reads at -0.25 and column 3 at 1.25, so border pixels draw on
        // samples outside the source, which ofMethod supplies.
        c = GetPixelColorInterpolated((x + 0.5) * xScale - 0.5, (y + 0.5) * yScale - 0.5, inMethod, ofMethod, nullptr);
      }
      out.SetPixelColor(x, y, c, alpha);
    }
  }
  if (pDst)
    *pDst = std::move(out);
  else
    *this = std::move(out);
  return true;
}

// A positive angle turns counter-clockwise. Near-exact quarter turns go to the dedicated methods,
// and other angles are resampled into a new picture.
bool CQorImage::Rotate2(double angle, CQorImage* pDst, int inMethod, int ofMethod, const QorRGBA* pReplColor,
                        bool bOptimizeRightAngles, bool bKeepOriginalSize) {
  if (!IsValid() || !std::isfinite(angle)) return false;
  CQorImage& target = pDst ? *pDst : *this;
  // fmod keeps the sign, so -90 stays -90 and becomes 270 here, which is three quarters and thus a
  // turn to the right.
  double a = std::fmod(angle, 360.0);
  if (a < 0) a += 360.0;
  if (bOptimizeRightAngles) {
    // Exact quarter turns; with the size kept only the half turn keeps it.
    const double quarters = a / 90.0;
    const long q = (long)std::floor(quarters + 0.5);
    // The tolerance absorbs rounding in the angle. An angle just under 360 rounds to q = 4, and q
    // % 4 makes it no turn at all. A quarter turn of a picture that is not square swaps its sides,
    // so with the size kept it takes the general path.
    if (std::fabs(quarters - q) < 1e-7 && (!bKeepOriginalSize || q % 2 == 0 || m_width == m_height)) {
      // The turns below work in place on the target, so it must hold the picture first.
      if (pDst) pDst->Copy(*this);
      switch (q % 4) {
        case 1: return target.RotateLeft();
        case 2: return target.Rotate180();
        case 3: return target.RotateRight();
        default: return true;
      }
    }
  }
  const double rad = a * 3.14159265358979323846 / 180.0;
  const double cs = std::cos(rad), sn = std::sin(rad);
  long newW = m_width, newH = m_height;
  if (!bKeepOriginalSize) {
    // Size of the upright box around the turned picture: 100 x 100 at 45 degrees needs 141.42, so
    // 142. Taking off 1e-6 stops rounding noise in the cosine or sine from adding an empty row or
    // column.
    newW = (long)std::ceil(std::fabs(m_width * cs) + std::fabs(m_height * sn) - 1e-6);
    newH = (long)std::ceil(std::fabs(m_width * sn) + std::fabs(m_height * cs) - 1e-6);
    newW = std::max(newW, 1L);
    newH = std::max(newH, 1L);
  }
  CQorImage out;
  if (!out.Create(newW, newH, 24, m_type)) return false;
  if (m_hasBkgnd) out.SetBkgndColor(m_bkgnd);
  const bool alpha = AlphaIsValid();
  if (alpha) out.AlphaCreate();
  const QorRGBA repl = pReplColor ? *pReplColor : QorRGBA{0, 0, 0, 0};
  const double dcx = newW / 2.0, dcy = newH / 2.0, scx = m_width / 2.0, scy = m_height / 2.0;
  for (long y = 0; y < newH; ++y) {
    for (long x = 0; x < newW; ++x) {
      // Back from the destination pixel centre into the source (y up).
      const double dx = x + 0.5 - dcx, dy = y + 0.5 - dcy;
      // Going backwards from each destination pixel leaves no holes. For a 4 x 2 source at 90
      // degrees, destination (0, 0) has dx = -0.5 and dy = -1.5, giving about sx = 0 and sy = 1:
      // the top left corner lands at the bottom left.
      const double sx = cs * dx + sn * dy + scx - 0.5;
      const double sy = -sn * dx + cs * dy + scy - 0.5;
      out.SetPixelColor(x, y, GetPixelColorInterpolated(sx, sy, inMethod, ofMethod, &repl), alpha);
    }
  }
  // Moved only now, because target may be this picture, which the loop was still reading.
  target = std::move(out);
  return true;
}
