// The scripted tutorial of the first career levels, its hints and arrows.
#pragma once

#include "platform/core/wintypes.h"

class CTutorial {
 public:
  static constexpr int kCounters = 100;
  static constexpr int kSaveBytes = 808;

  void Init();
  void Clear();
  void SetLevel(int nLevel);
  void Tick();
  bool Skip();
  bool IsActive() const { return m_bActive; }
  void HideArrows();
  int GetTimeLeftPercent() const;
  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

 private:
  int m_nLevel = 0;
  bool m_bActive = false;
};

CTutorial& GetTutorial();
