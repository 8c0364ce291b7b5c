// The level player: plays the game through its screen as a person would,
// by clicks and keys, reading what the screen shows through queries.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Ids.h"
#include "Link.h"

namespace lp {

struct LevelResult {
  std::string level;   // "career 4", "casual 1"
  std::string result;  // "passed", "failed", "stuck"
  long long levelMs = 0;
  long long expertS = 0;
  long long limitS = 0;
  long long money = 0;
};

struct PlayerOptions {
  // Career levels to play in order from the title (first..last), or casual
  // towns when casual is set.
  bool casual = false;
  int first = 1;
  int last = 1;
  // Start the first level through the developer route (ctest cases only);
  // the level itself is still played by clicks.
  bool devStart = false;
  // Game time the player gives up after, per level (ms).
  long long levelBudgetMs = 15LL * 60 * 1000;
  bool verbose = false;
  // Save and Quit once the level's own time reaches this (ms, 0 never);
  // then either continue the saved game in this run or exit the game.
  long long saveAtMs = 0;
  bool exitAfterSave = false;
  // Start by continuing the saved game from the title (Continue in the mode
  // dialog) instead of a new level.
  bool continueSaved = false;
  // First open every career level by the developer route a person can take
  // too (a saved career, Select Level, the hidden unlock key on the globe):
  // Play Casual stays locked before career level 4 otherwise.
  bool openCareer = false;
};

class Player {
 public:
  Player(Link& link, const PlayerOptions& opt) : link_(link), opt_(opt) {}
  // Plays until the last level ends; false when the game stopped first.
  bool Run();
  const std::vector<LevelResult>& Results() const { return results_; }
  // Run() stopped at the save point: the game is on the title (or gone,
  // with exitAfterSave), the level being played is SavedLevel().
  bool Saved() const { return saved_; }
  int SavedLevel() const { return savedLevel_; }

 private:
  // One look at the screen.
  bool Look();
  void Log(const std::string& s) const;

  bool FrontScreen();
  // On the globe and the scores screen the player looks a while before
  // going on (what they make after a city or a game: gifts, sparkles, the
  // table); true when it looked now.
  bool Dwell(int globeMs = kGlobeDwellMs);
  // After the last level: on through its sign to the globe or the scores
  // screen it leads to, and a look there.
  void Epilogue();
  bool RecordsOff();
  std::string TownListings() const;
  std::string OwnStates() const;
  // The save point (Resume.cpp).
  bool SaveDue() const;
  bool SaveAndLeave();
  bool WaitForScreen(const std::string& name, int tries);
  bool ContinueSaved();
  bool LeaveBySaveAndQuit();
  bool OpenCareer();
  // With --verbose: what the play screen shows, to compare across the save.
  void DumpPlay(const std::string& tag);
  bool PlayScreen();
  bool Sign();
  bool Tutorial();
  bool TutorialRunning() const;
  const Row* ShownArrow() const;
  // The point to rest the mouse on for the arrow; false when the arrow
  // shows something to read rather than to click.
  bool ArrowTarget(const Row& arrow, int& x, int& y) const;
  bool ArrowStillAt(int tx, int ty) const;
  bool Act();

  // Screen facts of the last look.
  const Row* Find(const std::vector<Row>& rows, const std::string& word) const;
  const Row* Button(int cmd, bool enabledOnly = true);
  bool ClickButton(int cmd);
  bool ClickPlot(int id);
  bool RefreshButtons();
  bool RefreshPlay();

  // Play helpers.
  struct Plan {
    long long cost = 0;   // money the open goals still take
    long long keep = 0;   // money a money goal wants in hand
    int lots = 0;         // lots the goals build on
    int workers = 0;      // workers the goals' biggest job takes
    bool others = false;  // goals other than money
    bool open = false;
  };
  bool HandleEvents();
  Plan MakePlan() const;
  bool Earn(const Plan& plan);
  bool MoneyFirst(const Plan& plan);
  bool SavingForHouse() const;
  int EarnType() const;
  bool SellBuilt();
  bool SellForTaxes(int taxed);
  bool SellSpare();
  bool Raze();
  bool RazeBought();
  bool WorkGoal(const Row& goal);
  bool GetBlueprint(int type);
  bool Construct(int type, bool prime);
  bool BuildFor(int type, int count, bool prime);
  bool BuyPrime(int type);
  bool KeptPrime(int id) const;
  const Row* PlotById(int id) const;
  bool BuyToRaze(const Row& house);
  bool PremierOpen() const;
  long long PrimeLotsCost(int type, int count) const;
  bool BuyHouseFor(int type);
  bool UpgradeFor(int type, int count, int stars);
  bool BuyLot();
  bool RentStep(long long target);
  bool ReplaceForRent(long long floor);
  long long CountedRent() const;
  bool EnsureResources();
  bool EnsureFor(int type);
  bool Hire(int missing);
  bool MakeMoney();
  bool RaiseRent(long long floor);
  bool RentGoalOpen() const;
  long long LevelLeftMs() const;
  long long LevelLimitMs() const;
  bool BuyMaterials(int missing, bool urgent = false);
  bool OnPlotPage(int plot, int cmd);
  int OwnedOfType(int type, bool primeOnly) const;
  int BestBlueprint() const;
  bool Tried(const Row& plot) const;
  bool HasBlueprint(int type) const;
  bool Owns(int type) const;
  bool FreeLot(const Row& plot) const;
  int FreeLots() const;
  long long Money() const;
  long long Materials() const;
  int Workers() const;
  long long ProjectedRent() const;
  long long PendingSales() const;
  bool IsBuildingType(int type) const { return type >= 7; }
  void EndLevel(const std::string& result);

  Link& link_;
  PlayerOptions opt_;
  std::vector<LevelResult> results_;
  std::vector<Row> state_, buttons_, plots_, goals_, resources_, arrows_;
  std::string screen_;
  int playsub_ = 0;
  int current_ = 0;  // level being played (0 none)
  int ended_ = 0;    // the level that ended last
  int next_ = 0;     // the level to start next
  bool done_ = false;
  bool saved_ = false;
  bool dumped_ = false;
  long long continuedAt_ = -1;  // clock of the first look after the Continue
  int savedLevel_ = 0;
  long long levelStartWait_ = 0;
  long long lastLevelMs_ = 0;
  int lastAction_ = 0;
  bool recordsOff_ = false;  // world records switched off in the options
  std::string dwelt_;        // the screen looked at since it came
  bool epilogue_ = false;    // the last level passed: on to what follows it
  int idle_ = 0;
  int arrowClicks_ = 0;
  int arrowRest_ = 0;
  int arrowStalls_ = 0;
  int restShots_ = 0;
  long long looks_ = 0;
  long long clock_ = 0;
  std::map<int, long long> tried_;
  std::set<int> listed_;
  std::set<int> forSale_;  // houses built to be sold
  std::set<int> razing_;   // houses bought to be pulled down for their lots
  mutable int lotsForGoals_ = 0;
  int lastPlot_ = -1;            // the lot the last construction went on
  bool earnBusy_ = false;        // houses for sale are under way or can be
  bool moneyFirstDone_ = false;  // the cash to start the other goals is in hand
  bool bulk_ = false;            // materials come in the biggest packages
  int drafting_ = 0;             // the blueprint drawn last
  bool moneyOnly_ = false;       // money is the only open goal
  bool upgradable_ = false;      // a house of the player's own can still be upgraded
  int lastArrowX_ = -1000, lastArrowY_ = -1000;
};

}  // namespace lp
