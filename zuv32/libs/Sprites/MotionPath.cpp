/*
 * Computes where an object is at a given time along a single thrown arc, a chain of bounces or a
 * list of timed points. Init does the solving or sets up an empty list, and the position calls
 * then evaluate what is stored, returning false while a path is inactive. The arc and the bounces
 * work in seconds inside, while keyframes use whatever one time unit the caller keeps to. Keyframe
 * queries also move a stored cursor and loop offset, so there asking for a position changes the
 * path.
 */
#include "zuv32/libs/Sprites/MotionPath.h"

#include <algorithm>
#include <cmath>

bool CMsMotionPath::GetPosD(double t, double& x, double& y) {
  int ix, iy;
  if (!GetPos(static_cast<int>(t), ix, iy)) return false;
  x = ix;
  y = iy;
  return true;
}

bool CMsMotionPath::GetPosF(float t, float& x, float& y) {
  int ix, iy;
  if (!GetPos(static_cast<int>(t), ix, iy)) return false;
  x = static_cast<float>(ix);
  y = static_cast<float>(iy);
  return true;
}

bool CMsMotionPath::GetPosL(long t, long& x, long& y) {
  int ix, iy;
  if (!GetPos(static_cast<int>(t), ix, iy)) return false;
  x = ix;
  y = iy;
  return true;
}

bool CBallisticPath::Init(int tStartMs, int x0, int y0, int x1, int y1, int durationMs, int height, int xRef,
                          bool bHoldBefore, bool bHoldAfter) {
  m_tStart = tStartMs / 1000.0;
  m_x0 = x0;
  m_y0 = y0;
  m_x1 = x1;
  m_y1 = y1;
  m_T = durationMs / 1000.0;
  m_h = std::fabs(static_cast<double>(height));
  m_bHoldBefore = bHoldBefore;
  m_bHoldAfter = bHoldAfter;
  m_bActive = true;
  // No horizontal distance, height or duration: nothing to divide by.
  m_bFixed = x0 == x1 || m_h == 0 || m_T <= 0;
  if (m_bFixed) {
    m_vx = m_vxAbs = m_g = m_vUp = 0;
    m_tEffStart = m_tStart;
    return true;
  }
  m_vx = (m_x1 - m_x0) / m_T;
  m_vxAbs = std::fabs(m_vx);
  // The top lies at y0 + h. Rising h takes w seconds, falling d takes w * sqrt(d / h), and both
  // together must fill m_T. With y0 = y1 = 0, h = 100 and 2 s, d is 100, w is 1, m_g and m_vUp are
  // 200, so y is 100 after 1 s and 0 after 2 s.
  const double d = std::fabs(m_y0 + m_h - m_y1);
  const double w = d > 0 ? m_T / (std::sqrt(d / m_h) + 1) : m_T;
  m_g = 2 * m_h / (w * w);
  m_vUp = m_g * w;
  // Shifts the start by the time it takes to cover e. Going from 0 to 200 in 2 s with xRef 50, e
  // is 50 and the speed 100, so the arc starts 0.5 s early and is at x = 50 at m_tStart.
  const double e = xRef < x1 ? static_cast<double>(xRef) - m_x0 : m_x0 - xRef;
  m_tEffStart = m_tStart - e / m_vxAbs;
  return true;
}

bool CBallisticPath::GetPos(int tMs, int& x, int& y) {
  if (!m_bActive) return false;
  if (m_bFixed) {
    x = static_cast<int>(m_x0);
    y = static_cast<int>(m_y0);
    return true;
  }
  const double s = tMs / 1000.0 - m_tEffStart;
  if (s < 0 && m_bHoldBefore) {
    x = static_cast<int>(m_x0);
    y = static_cast<int>(m_y0);
  } else if (s >= m_T && m_bHoldAfter) {
    x = static_cast<int>(m_x1);
    y = static_cast<int>(m_y1);
  } else {
    x = static_cast<int>(std::trunc(m_x0 + m_vx * s));
    y = static_cast<int>(std::trunc(m_y0 + m_vUp * s - m_g * s * s / 2));
  }
  return true;
}

// Solves p + v t + a t^2 / 2 = ground. A root must lie above 0, so an object just leaving the
// ground does not land again at once: v = 10, a = -10 and p = ground give t1 = 0, which is passed
// over, and t2 = 2.
bool CBouncePath::SolveGroundTime(double v, double a, double p, double ground, double& t) {
  if (a != 0) {
    const double D = v * v - 2 * a * (p - ground);
    if (D >= 0) {
      const double r = std::sqrt(D);
      const double t1 = (r - v) / a, t2 = (-v - r) / a;
      if (t1 > 0) {
        t = t1;
        return true;
      }
      if (t2 > 0) {
        t = t2;
        return true;
      }
    }
    return false;
  }
  if (v != 0 && (ground - p) / v > 0) {
    t = (ground - p) / v;
    return true;
  }
  return false;
}

bool CBouncePath::Init(int tStartMs, int x0, int y0, int vx, int vy, int ax, int ay, int yGround, int mass,
                       int energyFactor, int nBounces) {
  Term();
  if (nBounces < 1 || mass < 1) return false;
  nBounces = std::min(nBounces, kMaxBounces);
  const double k = std::max(0, energyFactor) / 1000.0;
  m_Segments.reserve(static_cast<size_t>(nBounces) + 2);
  m_Segments.push_back(
      {double(x0), double(y0), vx / 1000.0, vy / 1000.0, ax / 1000.0, ay / 1000.0, mass / 1000.0, tStartMs / 1000.0});
  m_bActive = true;
  // Each turn lands the last segment and starts the next one there; the extra turn adds the
  // resting segment. Two bounces thus give up to four segments: first flight, two rebounds and
  // rest.
  for (int nBounce = 1; nBounce <= nBounces + 1; ++nBounce) {
    const Segment last = m_Segments.back();
    double t;
    // Without a landing ahead the last segment runs on without end, which still counts as a valid
    // path.
    if (!SolveGroundTime(last.vy, last.ay, last.y, yGround, t)) return true;
    Segment s = last;
    s.start = last.start + t;
    s.x = last.x + last.vx * t + last.ax * t * t / 2;
    s.y = yGround;
    const double c = last.vy + last.ay * t;
    s.vx = last.vx + last.ax * t;
    // Energy goes with the square of speed, so the factor enters as its root: an energy factor of
    // 250 gives k = 0.25 and half the landing speed.
    s.vy = std::fabs(c) * std::sqrt(k);
    if (nBounce > nBounces || s.vy == 0) {
      // At rest on the ground; a bounce without rebound ends here too.
      s.vx = s.vy = s.ax = s.ay = 0;
      m_Segments.push_back(s);
      return true;
    }
    m_Segments.push_back(s);
  }
  return true;
}

void CBouncePath::Term() {
  m_Segments.clear();
  m_bActive = false;
}

bool CBouncePath::GetPos(int tMs, int& x, int& y) {
  if (!m_bActive || m_Segments.empty()) return false;
  const double s = tMs / 1000.0;
  // The last segment whose start lies before s.
  auto it =
      std::partition_point(m_Segments.begin(), m_Segments.end(), [s](const Segment& seg) { return seg.start < s; });
  if (it == m_Segments.begin()) {
    x = static_cast<int>(std::trunc(m_Segments[0].x));
    y = static_cast<int>(std::trunc(m_Segments[0].y));
    return true;
  }
  // At the exact time of a bounce this is still the earlier segment, which ends at the same point.
  const Segment& seg = *(it - 1);
  const double u = s - seg.start;
  x = static_cast<int>(std::trunc(seg.x + seg.vx * u + seg.ax * u * u / 2));
  y = static_cast<int>(std::trunc(seg.y + seg.vy * u + seg.ay * u * u / 2));
  return true;
}

int CBouncePath::GetSegmentAt(int tMs) const {
  if (!m_bActive) return 0;
  const double s = tMs / 1000.0;
  int n = 0;
  for (const Segment& seg : m_Segments)
    if (seg.start <= s) ++n;
  return n;
}

bool CKeyframePath::Init(double tStart, double tBase, bool bLoop, int nCapacity) {
  Term();
  if (nCapacity < 1) return false;
  m_tStart = tStart;
  m_tBase = tBase;
  m_bLoop = bLoop;
  m_nCapacity = nCapacity;
  m_Keys.reserve(static_cast<size_t>(std::min(nCapacity, 1 << 16)));
  m_LoopOffset = 0;
  m_bFinished = false;
  m_nCurrent = 0;
  m_bActive = true;
  return true;
}

void CKeyframePath::Term() {
  m_Keys.clear();
  m_nCapacity = 0;
  m_bActive = false;
}

bool CKeyframePath::AddKey(double t, double x, double y) {
  if (!m_bActive || GetKeyCount() >= m_nCapacity) return false;
  // Keys are stored relative to m_tBase and looked up relative to m_tStart, so a key given at
  // m_tBase is reached at m_tStart.
  const double tk = t - m_tBase;
  auto it = std::lower_bound(m_Keys.begin(), m_Keys.end(), tk, [](const Key& k, double v) { return k.t < v; });
  // Two keys at one time would make the interpolation in GetPosD divide by zero.
  if (it != m_Keys.end() && it->t == tk) return false;
  m_Keys.insert(it, Key{tk, x, y});
  return true;
}

bool CKeyframePath::AddKeyBySpeed(double speed, double x, double y) {
  if (!m_bActive || GetKeyCount() >= m_nCapacity || m_Keys.empty() || !(speed > 0)) return false;
  const Key& last = m_Keys.back();
  if (last.x == x && last.y == y) return false;
  const double d = std::hypot(x - last.x, y - last.y);
  // Travel time is distance over speed: from (0, 0) at time 0 to (3, 4) at speed 5 the new key
  // gets time 1.
  m_Keys.push_back(Key{last.t + d / speed, x, y});
  return true;
}

bool CKeyframePath::GetPosD(double t, double& x, double& y) {
  if (!m_bActive || m_Keys.empty()) return false;
  const int n = GetKeyCount();
  const double span = m_Keys[n - 1].t - m_Keys[0].t;
  if (m_bLoop && !(span > 0)) {
    // A loop without length stands on its one point.
    x = m_Keys[0].x;
    y = m_Keys[0].y;
    return true;
  }
  int& i = m_nCurrent;
  if (i < 0 || i >= n) i = 0;
  double f = t - (m_tStart + m_LoopOffset);
  for (;;) {
    if (f > m_Keys[i].t) {
      while (i < n && f > m_Keys[i].t) ++i;
      if (i < n) break;
      if (m_bLoop) {
        // Skip whole passes at once.
        double passes = std::ceil((f - m_Keys[n - 1].t) / span);
        if (!(passes >= 1)) passes = 1;
        m_LoopOffset += passes * span;
        i = 0;
        f = t - (m_tStart + m_LoopOffset);
        continue;
      }
      // Set only when the time lies strictly past the last key, and then kept until Init, even if
      // an earlier time is asked for.
      m_bFinished = true;
      i = n - 1;
      x = m_Keys[i].x;
      y = m_Keys[i].y;
      return true;
    }
    if (f < m_Keys[i].t) {
      while (i > 0 && f < m_Keys[i - 1].t) --i;
      if (i == 0) {
        x = m_Keys[0].x;
        y = m_Keys[0].y;
        return true;
      }
    }
    break;
  }
  if (i > 0 && f != m_Keys[i].t) {
    const Key& a = m_Keys[i - 1];
    const Key& b = m_Keys[i];
    const double u = (f - a.t) / (b.t - a.t);
    x = a.x + (b.x - a.x) * u;
    y = a.y + (b.y - a.y) * u;
  } else {
    x = m_Keys[i].x;
    y = m_Keys[i].y;
  }
  return true;
}

bool CKeyframePath::GetPosF(float t, float& x, float& y) {
  double dx = x, dy = y;
  if (!GetPosD(t, dx, dy)) return false;
  x = static_cast<float>(dx);
  y = static_cast<float>(dy);
  return true;
}

bool CKeyframePath::GetPosL(long t, long& x, long& y) {
  double dx = static_cast<double>(x), dy = static_cast<double>(y);
  if (!GetPosD(static_cast<double>(t), dx, dy)) return false;
  x = static_cast<long>(dx);
  y = static_cast<long>(dy);
  return true;
}

bool CKeyframePath::GetPos(int tMs, int& x, int& y) {
  double dx = x, dy = y;
  if (!GetPosD(tMs, dx, dy)) return false;
  x = static_cast<int>(dx);
  y = static_cast<int>(dy);
  return true;
}
