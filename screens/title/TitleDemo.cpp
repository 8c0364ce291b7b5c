/*
 * Keeps the title town busy with random building, selling and other actions, one rule for each
 * kind. Step counts down each rule's timer, rolls its chance and lets Run pick a plot and act; Run
 * also gives the wait before the next try. Reset fills the timers and both bags, so it comes
 * first.
 */
#include "screens/title/TitleDemo.h"

#include "gameplay/houses/HouseTypes.h"
#include "screens/title/TitleTown.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {

constexpr int kStartTimers[TITLE_RULE_COUNT] = {2000, 5000, 1000, 1000, 3000, 3000};
constexpr int kChances[TITLE_RULE_COUNT] = {25, 20, 15, 25, 25, 15};
constexpr int kFailedChanceMs = 1000;
constexpr int kPlayerOwner = 1;

}  // namespace

CTitleDemo& GetTitleDemo() {
  static CTitleDemo s_demo;
  return s_demo;
}

void CTitleDemo::Reset() {
  for (int i = 0; i < TITLE_RULE_COUNT; ++i) {
    m_anTimers[i] = kStartTimers[i];
    m_anFired[i] = 0;
  }
  m_TypeBag.Init(0, 12);
  m_AmbientBag.Init(1, 3);
}

int CTitleDemo::NextAmbient() { return m_AmbientBag.GetNext(1, true); }

bool CTitleDemo::Run(CTitleTown& town, int nRule, int* pnNext) {
  switch (nRule) {
    case TITLE_RULE_BUILD: {
      CTitlePlot* p = town.PickPlot(TITLE_PLOT_IDLE, kPlayerOwner, HOUSECAT_LOT);
      if (!p) return false;
      int i = m_TypeBag.GetNext(6, true);
      // Keeps the index within the bag's range of 0 to 12.
      if (i < 0 || i > 12) i = 6;
      *pnNext = 3000;
      return p->StartConstruct(kTitleBuildTypes[i]);
    }
    case TITLE_RULE_DEMOLISH: {
      // With fewer than two empty lots left the next demolition comes after 2000 ms instead of
      // 4000, which frees room for the build rule sooner.
      CTitlePlot* p = town.PickBuilt(TITLE_PLOT_IDLE, kPlayerOwner);
      if (!p || !p->StartDemolish()) return false;
      *pnNext = town.CountEmptyLots() < 2 ? 2000 : 4000;
      return true;
    }
    case TITLE_RULE_FORSALE: {
      CTitlePlot* p = town.PickPlot(TITLE_PLOT_IDLE, kPlayerOwner, HOUSECAT_HOUSE, 3000);
      if (!p) return false;
      *pnNext = 7000;
      return p->SetState(TITLE_PLOT_FORSALE);
    }
    case TITLE_RULE_SOLD: {
      // Finds only plots that are already up for sale, the state the rule above sets.
      CTitlePlot* p = town.PickPlot(TITLE_PLOT_FORSALE, kPlayerOwner, HOUSECAT_HOUSE, 3000);
      if (!p) return false;
      *pnNext = 5000;
      return p->Sell();
    }
    case TITLE_RULE_RENT: {
      CTitlePlot* p = town.PickPlot(TITLE_PLOT_IDLE, kPlayerOwner, HOUSECAT_HOUSE, 5000);
      if (!p) return false;
      *pnNext = 7500;
      return p->CollectRent();
    }
    case TITLE_RULE_STARS: {
      CTitlePlot* p = town.PickPlot(TITLE_PLOT_IDLE, kPlayerOwner, HOUSECAT_HOUSE, 1000);
      if (!p) return false;
      *pnNext = 7500;
      return p->Sparkle();
    }
    default: return false;
  }
}

void CTitleDemo::Step(CTitleTown& town, int nDeltaMs) {
  for (int r = 0; r < TITLE_RULE_COUNT; ++r) {
    int& t = m_anTimers[r];
    if (t > 0) {
      t -= nDeltaMs;
      if (t > 0) continue;
    }
    // Overshoot is dropped: 500 left and a step of 1500 gives 0, not -1000. A refused action
    // leaves the timer at 0, so the chance is rolled again at the next step.
    t = 0;
    if (!RandomChance(kChances[r])) {
      t = kFailedChanceMs;
      continue;
    }
    int nNext = 0;
    // No plot found or the action refused: the rule tries again next frame.
    if (Run(town, r, &nNext)) {
      t = nNext;
      ++m_anFired[r];
    }
  }
}
