// A tutorial world whose answers the tests set and which records every
// action the tutorial takes, one line each.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gameplay/tutorial/TutorialWorld.h"
#include "tests/support/Guards.h"

// Stands in for the tutorial's world in tests: each query is answered from a public field the test
// sets, and each action adds one line to a shared log that Take hands over. Most actions leave the
// answers alone, so the test itself must change the money, the plots or the bar to show their
// effect. Say, SkipLine, EndLine and SetTip do change state, which later queries then report. No
// clock runs here: idle and level times stay put until the test or a call sets them.
class CTutorialRecorder : public CTutorialWorld {
 public:
  CTutorialRecorder() {
    for (int& t : tips) t = 1;  // every once-per-player hint given already
  }

  // The mayor stands idle long enough for any Free(n) up to 6 s.
  void Quiet() {
    // Clearing this matters as much as the idle time, because Say turns down every line while one
    // is showing.
    showing = false;
    idle = 6001;
    lineMs = 0;
  }
  std::vector<std::string> Take() {
    // The swap leaves the log empty, so each call returns only what was recorded since the one
    // before.
    std::vector<std::string> v;
    v.swap(log);
    return v;
  }

  bool IsMayorShowing() const override { return showing; }
  int GetMayorIdleMs() const override { return idle; }
  int GetMayorLineMs() const override { return lineMs; }
  int GetWorkerLinesSaid() const override { return workerLines; }
  bool Say(const char* s, int d, bool b) override {
    // Logged before the check, so a line that is turned down still shows up as an attempt.
    Log("Say %s %d %d", s, d, b);
    if (refused.count(s) || showing) return false;
    showing = true;
    idle = 0;
    lineMs = 0;
    return true;
  }
  bool WorkerSay(const char* s, int d, bool b) override {
    Log("WorkerSay %s %d %d", s, d, b);
    return true;
  }
  void SkipLine() override {
    Log("SkipLine");
    // The idle time stays at the 0 that Say gave it; a test that needs the mayor idle again calls
    // Quiet or sets it.
    showing = false;
  }
  void EndLine() override {
    Log("EndLine");
    showing = false;
  }
  void ShortenLine(int n) override { Log("ShortenLine %d", n); }
  void UnpinMayor() override { Log("UnpinMayor"); }

  int GetPlotCount() const override { return static_cast<int>(plots.size()); }
  // An index outside the list, such as the -1 of no selection, gives a default plot instead of
  // reading past the vector.
  TutPlot GetPlot(int i) const override { return i >= 0 && i < GetPlotCount() ? plots[i] : TutPlot(); }
  int GetSelectedPlot() const override { return selected; }
  void SetMapLock(bool b) override { Log("MapLock %d", b); }
  void LockAllPlots() override { Log("LockAllPlots"); }
  void UnlockPlot(int i) override { Log("UnlockPlot %d", i); }
  void PutCityHouseForSale() override { Log("PutCityHouseForSale"); }
  void DamagePlayerHouse(int n) override { Log("DamagePlayerHouse %d", n); }

  // Log returns true in every case, so the arrow calls always report success.
  bool ArrowAt(int x, int y, int d, bool s, int ms) override { return Log("ArrowAt %d %d %d %d %d", x, y, d, s, ms); }
  bool ArrowAtPlot(int i, bool s, int ms) override { return Log("ArrowAtPlot %d %d %d", i, s, ms); }
  bool ArrowAtTab(int n, int d, bool s, int ms) override { return Log("ArrowAtTab %d %d %d %d", n, d, s, ms); }
  bool ArrowAtControl(int c, int d, bool s, int ms) override { return Log("ArrowAtControl %d %d %d %d", c, d, s, ms); }
  void HideArrows() override { Log("HideArrows"); }

  int GetBarPage() const override { return page; }
  int GetCurrentTab() const override { return tab; }
  int GetHoveredButton() const override { return hovered; }
  int GetLastBarCommand() const override { return lastCommand; }
  void ClearLastBarCommand() override { Log("ClearLastBarCommand"); }
  void ClearForceUpgradeInfo() override { Log("ClearForceUpgradeInfo"); }
  void BarOp(int n) override { Log("Bar %s", GetTutBarOpName(n)); }
  void LockTabsExcept(int n) override { Log("LockTabsExcept %d", n); }
  void ClearTabLocks() override { Log("ClearTabLocks"); }
  void UnlockTab(int n) override { Log("UnlockTab %d", n); }

  int GetMoney() const override { return money; }
  int GetMaterials() const override { return materials; }
  int GetWorkers() const override { return workers; }
  bool HasBlueprint(int n) const override { return blueprints.count(n) > 0; }
  bool IsDeliveryRunning() const override { return delivery; }
  bool IsDraftRunning() const override { return draft; }
  void StartRentTimer() override { Log("StartRentTimer"); }
  int GetStat(int n, bool bLevel) const override {
    // Both readings of a stat share one map: n * 2 is the plain one and n * 2 + 1 the level's, so
    // stat 3 is set under key 6 or 7. A key never set reads as 0.
    auto it = stats.find(n * 2 + bLevel);
    return it == stats.end() ? 0 : it->second;
  }

  // With no goals at all this is false, although 0 >= 0 would hold.
  bool AllGoalsComplete() const override { return goalsComplete >= goalCount && goalCount > 0; }
  int GetGoalCount() const override { return goalCount; }
  int GetGoalsComplete() const override { return goalsComplete; }
  bool HasGoalKind(int n) const override { return goalKinds.count(n) > 0; }
  bool AllGoalsCompleteExceptRent() const override { return exceptRent; }

  int GetLevelTimeMs() const override { return levelMs; }
  int GetLevelTimeLeftMs() const override { return leftMs; }
  int GetLevelTimeSecs() const override { return levelSecs; }
  int GetFrameDelta() const override { return delta; }

  int GetTip(int n) const override { return n >= 0 && n < 22 ? tips[n] : 0; }
  void SetTip(int n, int v) override {
    Log("Tip%d=%d", n, v);
    // A number outside 0 to 21 is logged but not stored. The bound must match the size of tips.
    if (n >= 0 && n < 22) tips[n] = v;
  }
  long long GetCareerEarnings() const override { return earnings; }
  int GetHighestOpenLevel() const override { return highest; }

  int GetMode() const override { return mode; }
  bool HasPlayGui() const override { return gui; }
  void SetSkipButtonFades(int a, int b, int c) override { Log("SkipButtonFades %d %d %d", a, b, c); }
  void HideSkipButton() override { Log("HideSkipButton"); }

  // Answers.
  bool showing = false;
  int idle = 0, lineMs = 0, workerLines = 0;
  std::set<std::string> refused;
  std::vector<TutPlot> plots;
  int selected = -1;
  int page = 0, tab = 0, hovered = 0, lastCommand = 0;
  int money = 50000, materials = 500, workers = 5;
  std::set<int> blueprints;
  bool delivery = false, draft = false;
  std::map<int, int> stats;
  int goalCount = 2, goalsComplete = 0;
  std::set<int> goalKinds;
  bool exceptRent = false;
  // These are independent values: changing the time gone does not move the time left.
  int levelMs = 20000, leftMs = 500000, levelSecs = 600, delta = 16;
  int tips[22] = {};
  long long earnings = 0;
  int highest = 1;
  int mode = 0;
  bool gui = true;
  std::vector<std::string> log;

 private:
  template <class... A>
  bool Log(const char* f, A... a) {
    // Without arguments the text is stored as it stands; otherwise it is a printf format, cut to
    // 159 characters by the buffer. Bools are promoted to int, so %d prints them as 0 or 1.
    if constexpr (sizeof...(A) == 0) {
      log.emplace_back(f);
    } else {
      char s[160];
      std::snprintf(s, sizeof s, f, a...);
      log.emplace_back(s);
    }
    return true;
  }

  // Kept as the last member so that it is built after the answers and the log, and destroyed
  // before them.
  HostGuard<CTutorialWorld> m_Guard{GetTutorialWorld, SetTutorialWorld, this};
};

inline TutPlot Plot(int state, int owner, int type) {
  TutPlot p;
  p.state = state;
  p.owner = owner;
  p.type = type;
  return p;
}
