// The title's demo driver: six rules, each on its own countdown, that build,
// demolish, list, sell, collect rent and sparkle in the title town at random.
#pragma once

#include "zuv32/libs/Util/QorShuffleBag.h"

class CTitleTown;

enum TitleDemoRule : int {
  TITLE_RULE_BUILD,
  TITLE_RULE_DEMOLISH,
  TITLE_RULE_FORSALE,
  TITLE_RULE_SOLD,
  TITLE_RULE_RENT,
  TITLE_RULE_STARS,
  TITLE_RULE_COUNT,
};

// House types the build rule picks from, by the next value of its bag.
constexpr int kTitleBuildTypes[13] = {2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 16, 4, 5};

class CTitleDemo {
 public:
  CTitleDemo() { Reset(); }
  // Timers at their program-start values, bags full again.
  void Reset();
  // One frame of every rule.
  void Step(CTitleTown& town, int nDeltaMs);
  // The next ambient bird sound, 1..3.
  int NextAmbient();

  int m_anTimers[TITLE_RULE_COUNT];
  // How often each rule has acted (not counting failed chances).
  int m_anFired[TITLE_RULE_COUNT];

 private:
  bool Run(CTitleTown& town, int nRule, int* pnNext);
  CShuffleBag m_TypeBag;
  CShuffleBag m_AmbientBag;
};

CTitleDemo& GetTitleDemo();
