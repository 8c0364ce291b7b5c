// Motion paths: where an object is at a given time. The y axis points up.
#pragma once

#include <memory>
#include <vector>

class CMotionPath {
 public:
  virtual ~CMotionPath() = default;
  virtual bool GetPosD(double t, double& x, double& y) = 0;
  virtual bool GetPosF(float t, float& x, float& y) = 0;
  virtual bool GetPosL(long t, long& x, long& y) = 0;
  virtual bool GetPos(int tMs, int& x, int& y) = 0;
  bool IsActive() const { return m_bActive; }

 protected:
  bool m_bActive = false;
};

// The ballistic and bounce paths compute in milliseconds; the other forms
// truncate the time and convert the results.
class CMsMotionPath : public CMotionPath {
 public:
  bool GetPosD(double t, double& x, double& y) override;
  bool GetPosF(float t, float& x, float& y) override;
  bool GetPosL(long t, long& x, long& y) override;
};

class CBallisticPath : public CMsMotionPath {
 public:
  // Always true. A path with no horizontal distance, no height or no
  // duration holds its start point.
  bool Init(int tStartMs, int x0, int y0, int x1, int y1, int durationMs, int height, int xRef, bool bHoldBefore,
            bool bHoldAfter);
  void Term() { m_bActive = false; }
  bool GetPos(int tMs, int& x, int& y) override;

  double m_tStart = 0, m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0, m_T = 0, m_h = 0;
  bool m_bHoldBefore = false, m_bHoldAfter = false, m_bFixed = false;
  double m_vx = 0, m_vxAbs = 0, m_g = 0, m_vUp = 0, m_tEffStart = 0;
};

class CBouncePath : public CMsMotionPath {
 public:
  struct Segment {
    double x, y, vx, vy, ax, ay, mass, start;
  };
  // More bounces than this are taken as this many.
  static constexpr int kMaxBounces = 10000;

  // Speeds in 1/1000 units per second, accelerations per second squared,
  // mass and energy factor in thousandths. False when nBounces or mass is below 1.
  bool Init(int tStartMs, int x0, int y0, int vx, int vy, int ax, int ay, int yGround, int mass, int energyFactor,
            int nBounces);
  void Term();
  bool GetPos(int tMs, int& x, int& y) override;
  int GetSegmentAt(int tMs) const;
  // First time above 0 at which p + v t + a t^2 / 2 reaches the ground; false when none.
  static bool SolveGroundTime(double v, double a, double p, double ground, double& t);
  const std::vector<Segment>& GetSegments() const { return m_Segments; }

  int m_nSpare = 0;

 private:
  std::vector<Segment> m_Segments;
};

class CKeyframePath : public CMotionPath {
 public:
  struct Key {
    double t, x, y;
  };

  bool Init(double tStart, double tBase, bool bLoop, int nCapacity);
  void Term();
  bool AddKey(double t, double x, double y);
  bool AddKeyBySpeed(double speed, double x, double y);
  bool GetPosD(double t, double& x, double& y) override;
  bool GetPosF(float t, float& x, float& y) override;
  bool GetPosL(long t, long& x, long& y) override;
  bool GetPos(int tMs, int& x, int& y) override;
  bool IsFinished() const { return m_bFinished; }
  int GetKeyCount() const { return static_cast<int>(m_Keys.size()); }

 private:
  double m_tStart = 0, m_tBase = 0, m_LoopOffset = 0;
  bool m_bLoop = false, m_bFinished = false;
  int m_nCapacity = 0;
  int m_nCurrent = 0;
  std::vector<Key> m_Keys;
};
