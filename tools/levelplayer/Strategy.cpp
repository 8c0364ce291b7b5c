// How the player works a level's goals: it earns by building houses and
// selling them while the goals cost more than it has, then spends what it
// earned on the goals themselves.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <utility>
#include <vector>

#include "Ids.h"
#include "Player.h"

namespace lp {
namespace {

// Workers and materials a job takes, as its page shows them.
struct Need {
  int workers, materials;
};

Need ConstructNeed(int type) {
  static const Need kNeeds[] = {{0, 0},    {1, 75},   {2, 150},  {3, 300},  {5, 600},  {7, 1200}, {9, 2500},
                                {5, 750},  {3, 900},  {5, 900},  {4, 350},  {5, 1500}, {9, 2000}, {9, 2000},
                                {9, 2000}, {9, 2000}, {9, 2000}, {9, 2500}, {5, 1000}};
  return type >= 0 && type < static_cast<int>(sizeof kNeeds / sizeof kNeeds[0]) ? kNeeds[type] : Need{1, 75};
}

// The next upgrade of a house (type 1..6, upgrades done 0..3).
Need UpgradeNeed(int type, int done) {
  static const Need kNeeds[6][4] = {
      {{1, 15}, {1, 30}, {1, 45}, {2, 60}},     {{1, 30}, {1, 60}, {2, 90}, {3, 120}},
      {{2, 60}, {2, 120}, {2, 180}, {3, 240}},  {{2, 120}, {2, 240}, {3, 360}, {4, 480}},
      {{2, 240}, {3, 480}, {3, 720}, {4, 960}}, {{3, 500}, {3, 1000}, {4, 1500}, {5, 2000}}};
  if (type < 1 || type > 6 || done < 0 || done > 3) return Need{9, 99999};
  return kNeeds[type - 1][done];
}

// Materials a major repair of a house takes, before compounding.
int RepairMaterials(int type) {
  static const int kMaterials[7] = {0, 25, 45, 90, 180, 360, 750};
  return type >= 1 && type <= 6 ? kMaterials[type] : 0;
}

// Workers a major repair of a house takes.
int RepairWorkers(int type) {
  static const int kWorkers[7] = {0, 1, 2, 3, 5, 6, 8};
  return type >= 1 && type <= 6 ? kWorkers[type] : 0;
}

// Workers kept for repairs once they queue up, when the cash allows.
constexpr int kRepairCrew = 18;
constexpr long long kRepairCrewCash = 400000;

// House values and rents by upgrade level, lot first.
const long long kValue[7] = {25000, 50000, 75000, 150000, 300000, 600000, 1200000};
const long long kRent[7][5] = {{0, 0, 0, 0, 0},
                               {750, 900, 1200, 1650, 2250},
                               {1500, 1800, 2400, 3300, 4500},
                               {3000, 3600, 4800, 6600, 9000},
                               {6000, 7200, 9600, 13200, 18000},
                               {12000, 14400, 19200, 26400, 36000},
                               {25000, 30000, 40000, 50000, 60000}};

long long BlueprintCost(int type) {
  static const long long kCost[19] = {0,     15000, 30000, 60000,  120000, 240000, 500000, 75000,  75000, 75000,
                                      25000, 50000, 75000, 100000, 125000, 125000, 150000, 200000, 200000};
  return type >= 1 && type <= 18 ? kCost[type] : 0;
}

// What a material and a worker cost, about; what a lot costs the town.
constexpr long long kMaterialPrice = 80;
constexpr long long kWorkerPrice = 45000;
constexpr long long kLotPrice = 25000;
// Upgrades a house takes before the permit levels.
constexpr int kMaxUpgrades = 3;
constexpr int kBank = 7, kWorkshop = 8, kSawmill = 9;
// Money goals from this much are earned first; the cash the other goals
// then start with.
constexpr long long kMoneyFirstGoal = 5000000;
constexpr long long kMoneyFirstCash = 3000000;
// Money goals from this much get a second bank at this much cash.
constexpr long long kTwoBanksGoal = 20000000, kTwoBanksCash = 10000000;
// Upgrades a house built to sell gets while the crews wait for lots.
constexpr int kSaleUpgrades = 1;
// Level time a house pulled down for rent needs to be rebuilt and upgraded.
constexpr long long kReplaceTimeMs = 120000;

bool NeedsPrime(int type) { return type >= 13 && type <= 17; }

long long Prime(long long v, bool prime) { return prime ? v * 120 / 100 / 100 * 100 : v; }

}  // namespace

bool Player::Tried(const Row& p) const {
  auto it = tried_.find(static_cast<int>(p.Int("id")));
  // A plot whose button was not there is left alone for a while.
  return it != tried_.end() && clock_ - it->second < 8000;
}

bool Player::HasBlueprint(int type) const {
  const Row* r = Find(resources_, "resources");
  if (!r) return false;
  const std::string list = "," + r->Str("blueprints") + ",";
  return list.find("," + std::to_string(type) + ",") != std::string::npos;
}

int Player::BestBlueprint() const {
  int best = 1;
  for (int t = 1; t <= 6; ++t)
    if (HasBlueprint(t)) best = t;
  return best;
}

int Player::OwnedOfType(int type, bool primeOnly) const {
  int n = 0;
  for (const auto& p : plots_)
    if (p.Int("owner") == 1 && p.Int("shown") == type && (!primeOnly || p.Int("prime")) &&
        !forSale_.count(static_cast<int>(p.Int("id"))))
      ++n;
  return n;
}

long long Player::Money() const {
  // The money to spend: the next tax bill is kept back, since a house with
  // taxes due pays no rent.
  const Row* r = Find(resources_, "resources");
  if (!r) return 0;
  long long bill = 0;
  for (const auto& p : plots_)
    if (p.Int("owner") == 1 && p.Int("type") >= 1 && p.Int("type") <= 6 && !p.Int("taxed"))
      bill = std::max(bill, p.Int("value") * 12 / 100);
  const bool taxes = opt_.casual ? current_ >= 3 : current_ >= 14;
  return std::max<long long>(0, r->Int("money") - (taxes ? bill : 0));
}

long long Player::Materials() const {
  const Row* r = Find(resources_, "resources");
  return r ? r->Int("materials") : 0;
}

int Player::Workers() const {
  const Row* r = Find(resources_, "resources");
  return r ? static_cast<int>(r->Int("workers")) : 0;
}

bool Player::FreeLot(const Row& p) const {
  return p.Int("owner") == 1 && p.Int("type") == 0 && p.Int("state") == P_NORMAL && !p.Int("job") && !p.Int("locked");
}

int Player::FreeLots() const {
  int n = 0;
  for (const auto& p : plots_)
    if (FreeLot(p)) ++n;
  return n;
}

bool Player::Owns(int type) const {
  for (const auto& p : plots_)
    if (p.Int("owner") == 1 && p.Int("shown") == type) return true;
  return false;
}

long long Player::ProjectedRent() const {
  long long rent = 0;
  for (const auto& p : plots_) {
    const int id = static_cast<int>(p.Int("id"));
    if (p.Int("owner") != 1 || forSale_.count(id) || listed_.count(id)) continue;
    const int shown = static_cast<int>(p.Int("shown"));
    const bool prime = p.Int("prime") != 0;
    if (shown < 1 || shown > 6) continue;
    switch (p.Int("job")) {
      case 3: rent += Prime(kRent[shown][0], prime); break;
      case 2: rent += Prime(kRent[shown][std::min<long long>(4, p.Int("upgrades") + 1)], prime); break;
      case 4: break;
      default: rent += p.Int("rent");
    }
  }
  return rent;
}

long long Player::PendingSales() const {
  long long v = 0;
  for (const auto& p : plots_) {
    const int id = static_cast<int>(p.Int("id"));
    if (p.Int("owner") != 1 || !forSale_.count(id)) continue;
    const int shown = static_cast<int>(p.Int("shown"));
    v += shown >= 1 && shown <= 6 ? kValue[shown] : 0;
  }
  return v;
}

bool Player::OnPlotPage(int plot, int cmd) {
  if (!ClickPlot(plot)) return false;
  if (!Button(cmd, false)) {
    // The page's buttons may still be coming in.
    link_.Wait(500);
    if (!RefreshButtons()) return false;
  }
  return ClickButton(cmd);
}

bool Player::HandleEvents() {
  for (const auto& p : plots_) {
    const int id = static_cast<int>(p.Int("id"));
    const int st = static_cast<int>(p.Int("state"));
    if (p.Int("owner") != 1 && st != P_MAIL) continue;
    if (st == P_TAXES && !Tried(p)) {
      if (OnPlotPage(id, kPayTaxes)) return true;
      // A bill the cash does not cover: the smallest other house is sold for it.
      tried_[id] = clock_;
      if (SellForTaxes(id)) return true;
    }
    if (st == P_DAMAGED && !p.Int("job") && !Tried(p)) {
      if (OnPlotPage(id, kHouseRepair)) return true;
      // A repair short of materials gets them first; one short of workers
      // hires more when the crew is small for the houses it looks after.
      tried_[id] = clock_;
      const int t = static_cast<int>(p.Int("type"));
      if (t >= 1 && t <= 6 && Materials() < 2 * RepairMaterials(t) && BuyMaterials(2 * RepairMaterials(t), true))
        return true;
      const Row* r = Find(resources_, "resources");
      if (t >= 1 && t <= 6 && r && r->Int("free") < RepairWorkers(t) && Workers() < kRepairCrew &&
          Money() >= kRepairCrewCash && Hire(3))
        return true;
    }
    // Offers are taken for the houses put up for sale; a house bought
    // while the city sold it comes listed and is taken off the market.
    const bool selling = listed_.count(id) != 0;
    if (st == P_OFFER && OnPlotPage(id, selling ? kOfferAccept : kOfferReject)) {
      if (selling) listed_.erase(id), forSale_.erase(id);
      return true;
    }
    if (st == P_FORSALE && !selling && p.Int("type") > 0 && !Tried(p)) {
      if (OnPlotPage(id, kHouseUnlist)) return true;
      tried_[id] = clock_;
    }
    if (st == P_MAIL && !Tried(p)) {
      ClickPlot(id);
      tried_[id] = clock_;
      return true;
    }
  }
  return false;
}

bool Player::SellForTaxes(int taxed) {
  for (const auto& p : plots_)
    if (p.Int("owner") == 1 && p.Int("state") == P_OFFER && listed_.count(static_cast<int>(p.Int("id"))))
      return false;  // a sale is under way
  std::map<int, int> keep;
  for (const auto& g : goals_)
    if ((g.Int("kind") == G_HOUSE || g.Int("kind") == G_PREMIER) && !g.Int("met"))
      keep[static_cast<int>(g.Int("data1"))] += static_cast<int>(g.Int("data2"));
  const Row* pick = nullptr;
  for (const auto& p : plots_) {
    const int t = static_cast<int>(p.Int("type")), id = static_cast<int>(p.Int("id"));
    if (id == taxed || p.Int("owner") != 1 || t < 1 || t > 6 || p.Int("state") != P_NORMAL || p.Int("job")) continue;
    if (listed_.count(id)) return false;
    if (keep[t] > 0 && OwnedOfType(t, false) <= keep[t]) continue;
    if (!pick || p.Int("value") < pick->Int("value")) pick = &p;
  }
  if (!pick) return false;
  const int id = static_cast<int>(pick->Int("id"));
  if (!OnPlotPage(id, kHouseSell)) return false;
  listed_.insert(id);
  return true;
}

bool Player::GetBlueprint(int type) {
  if (HasBlueprint(type) || BlueprintCost(type) > Money()) return false;
  const Row* pending = Find(resources_, "pending");
  if (pending && pending->Int("draft") > 0) return false;
  if (!Button(kBlueprintBase + type) && !ClickButton(kTabBlueprints)) return false;
  if (ClickButton(kBlueprintBase + type) || (ClickButton(kBlueprintBuildings) && ClickButton(kBlueprintBase + type))) {
    drafting_ = type;
    return true;
  }
  return false;
}

namespace {
// The material packages the town sells.
constexpr int kAmount[6] = {100, 250, 500, 1000, 2500, 5000};
constexpr long long kCost[6] = {10000, 22500, 40000, 75000, 150000, 250000};

// The smallest package that covers what is missing, else the biggest.
int CoveringPackage(long long missing) {
  int p = 0;
  while (p < 5 && kAmount[p] < missing) ++p;
  return p;
}
}  // namespace

bool Player::SavingForHouse() const {
  // A house a goal asks for, or a building half paid for in materials, whose
  // materials the cash cannot buy in one delivery: the materials in hand are
  // kept for it.
  for (const auto& g : goals_) {
    const int d1 = static_cast<int>(g.Int("data1"));
    if (g.Int("kind") != G_HOUSE || g.Int("met") || g.Int("hidden") || d1 < 1) continue;
    if (OwnedOfType(d1, false) >= g.Int("data2")) continue;
    const long long missing = ConstructNeed(d1).materials - Materials();
    // Far from it, the rent the materials bring in comes first.
    if (missing <= 0 || (d1 > 6 && missing * 2 > ConstructNeed(d1).materials)) continue;
    if (Money() < kCost[CoveringPackage(missing)]) return true;
  }
  return false;
}

bool Player::BuyMaterials(int missing, bool urgent) {
  const Row* pending = Find(resources_, "pending");
  if (pending && pending->Int("delivery") > 0) return false;
  // A repair may spend what is kept back for taxes.
  const Row* r = Find(resources_, "resources");
  const long long money = urgent && r ? r->Int("money") : Money();
  // The smallest package that covers the need, else the biggest one affordable.
  int pick = -1;
  for (int p = bulk_ ? 5 : CoveringPackage(missing); p < 6 && pick < 0; ++p)
    if (kCost[p] <= money) pick = p;
  if (pick < 0)
    for (int p = 5; p >= 0 && pick < 0; --p)
      if (kCost[p] <= money) pick = p;
  if (pick < 0) return false;
  if (!Button(kMaterialsFirst + pick) && !ClickButton(kTabMaterials)) return false;
  return ClickButton(kMaterialsFirst + pick);
}

bool Player::Hire(int missing) {
  const Row* pending = Find(resources_, "pending");
  if (pending && pending->Int("hire") > 0) return false;
  static const int kPackage[3] = {1, 2, 3};
  static const long long kCost[3] = {50000, 90000, 120000};
  if (Money() < kCost[0]) return false;
  if (!ClickButton(kTabWorkers) && !Button(kHireFirst, false)) return false;
  for (int p = 0; p < 3; ++p)
    if (kPackage[p] >= missing && kCost[p] <= Money() && ClickButton(kHireFirst + p)) return true;
  for (int p = 2; p >= 0; --p)
    if (kCost[p] <= Money() && ClickButton(kHireFirst + p)) return true;
  return false;
}

bool Player::RaiseRent(long long floor) {
  // The biggest upgrade the free workers can take on goes first: every
  // upgrade brings about the same rent for its materials. A house being
  // upgraded pays no rent: none is taken below the floor.
  upgradable_ = false;
  const long long counted = CountedRent();
  const Row* r = Find(resources_, "resources");
  if (!r) return false;
  const Row* best = nullptr;
  Need bestNeed{0, 0};
  for (const auto& p : plots_) {
    const int t = static_cast<int>(p.Int("type"));
    const int id = static_cast<int>(p.Int("id"));
    if (p.Int("owner") != 1 || t < 1 || t > 6 || p.Int("upgrades") >= kMaxUpgrades || forSale_.count(id)) continue;
    upgradable_ = true;
    if (p.Int("state") != P_NORMAL || p.Int("job") || listed_.count(id) || Tried(p)) continue;
    if (counted - p.Int("rent") < floor) continue;
    const Need n = UpgradeNeed(t, static_cast<int>(p.Int("upgrades")));
    if (n.workers > r->Int("free")) continue;
    if (!best || n.materials > bestNeed.materials) best = &p, bestNeed = n;
  }
  if (!best) return false;
  if (r->Int("materials") < bestNeed.materials)
    return BuyMaterials(bestNeed.materials - static_cast<int>(r->Int("materials")));
  const int id = static_cast<int>(best->Int("id"));
  if (OnPlotPage(id, kHouseUpgrade)) return true;
  tried_[id] = clock_;
  return false;
}

bool Player::EnsureResources() { return EnsureFor(1); }

bool Player::EnsureFor(int type) {
  const Row* r = Find(resources_, "resources");
  if (!r) return false;
  const Need need = ConstructNeed(type);
  if (r->Int("workers") < need.workers && Hire(need.workers - static_cast<int>(r->Int("workers")))) return true;
  if (r->Int("materials") < need.materials && BuyMaterials(need.materials - static_cast<int>(r->Int("materials"))))
    return true;
  return false;
}

bool Player::Construct(int type, bool prime) {
  // A lot of the player's own, else one the city sells.
  lastPlot_ = -1;
  int own = -1, city = -1;
  // Premier lots are kept for the premier goals while one is open.
  const bool keepPrime = !prime && PremierOpen();
  for (const auto& p : plots_) {
    if (p.Int("type") != 0 || p.Int("job") || p.Int("locked")) continue;
    if (prime && !p.Int("prime")) continue;
    if (keepPrime && p.Int("prime")) continue;
    const int st = static_cast<int>(p.Int("state"));
    if (p.Int("owner") == 1 && st == P_NORMAL && own < 0) own = static_cast<int>(p.Int("id"));
    // The town sells only the lots it has put up for sale.
    if (p.Int("owner") == 0 && st == P_FORSALE && city < 0 && !Tried(p)) city = static_cast<int>(p.Int("id"));
  }
  if (own < 0) {
    if (city < 0) return false;
    if (OnPlotPage(city, kPlotBuy) || ClickButton(kHouseBuy)) return true;
    tried_[city] = clock_;
    return false;
  }
  const Row* r = Find(resources_, "resources");
  const Need need = ConstructNeed(type);
  // Short of workers or materials: get them first.
  if (r && (r->Int("free") < need.workers || r->Int("materials") < need.materials)) return EnsureFor(type);
  if (!ClickPlot(own)) return false;
  if (IsBuildingType(type)) {
    if (!ClickButton(kPlotConstructBuilding)) return EnsureFor(type);
    if (ClickButton(kConstructBuildingBase + type)) return lastPlot_ = own, true;
  } else {
    if (!ClickButton(kPlotConstructHouse)) return EnsureFor(type);
    if (ClickButton(kConstructHouseFirst + type - 1)) return lastPlot_ = own, true;
  }
  ClickButton(kBack);
  return EnsureFor(type);
}

bool Player::BuildFor(int type, int count, bool prime) {
  if (OwnedOfType(type, prime) >= count) return false;
  if (!HasBlueprint(type)) return GetBlueprint(type);
  // The museum to the marina stand only on premier plots.
  if (prime || NeedsPrime(type)) return BuyPrime(type);
  return Construct(type, prime) || BuyHouseFor(type);
}

bool Player::BuyHouseFor(int type) {
  // With no lot to build on, a house of the type the town sells is bought,
  // else the cheapest house it sells, to be pulled down for its lot.
  if (RazeBought()) return true;
  if (!razing_.empty()) return false;
  const bool keepPrime = PremierOpen();
  for (const auto& p : plots_)
    if (FreeLot(p) && !(keepPrime && p.Int("prime"))) return false;
  const Row* cheapest = nullptr;
  for (const auto& p : plots_) {
    const int t = static_cast<int>(p.Int("type"));
    if (p.Int("owner") != 0 || t < 1 || t > 6 || p.Int("state") != P_FORSALE || Tried(p)) continue;
    if (keepPrime && p.Int("prime")) continue;
    if (t == type && p.Int("value") <= Money()) {
      if (OnPlotPage(static_cast<int>(p.Int("id")), kHouseBuy)) return true;
      tried_[static_cast<int>(p.Int("id"))] = clock_;
      continue;
    }
    if (!cheapest || p.Int("value") < cheapest->Int("value")) cheapest = &p;
  }
  if (!cheapest || cheapest->Int("value") + kMaterialPrice * ConstructNeed(type).materials > Money()) return false;
  return BuyToRaze(*cheapest);
}

bool Player::UpgradeFor(int type, int count, int stars) {
  // The houses of the type nearest to the stars are upgraded first; the
  // missing houses are built.
  int done = 0;
  const Row* best = nullptr;
  for (const auto& p : plots_) {
    const int id = static_cast<int>(p.Int("id"));
    if (p.Int("owner") != 1 || p.Int("type") != type || forSale_.count(id) || listed_.count(id)) continue;
    if (p.Int("upgrades") >= stars) {
      ++done;
      continue;
    }
    if (p.Int("state") != P_NORMAL || p.Int("job") || Tried(p)) continue;
    if (!best || p.Int("upgrades") > best->Int("upgrades")) best = &p;
  }
  if (done >= count) return false;
  if (best) {
    const int id = static_cast<int>(best->Int("id"));
    const int u = static_cast<int>(best->Int("upgrades"));
    if (u == kMaxUpgrades) {
      // The fourth upgrade takes the permit, and the permit a sawmill.
      if (!Owns(kSawmill)) return BuildFor(kSawmill, 1, false);
      if (OnPlotPage(id, kHousePermit)) return true;
    }
    const Need n = UpgradeNeed(type, u);
    if (Materials() < n.materials) return BuyMaterials(n.materials - static_cast<int>(Materials()));
    if (OnPlotPage(id, kHouseUpgrade)) return true;
    tried_[id] = clock_;
  }
  return BuildFor(type, count, false);
}

bool Player::BuyPrime(int type) {
  // A premier plot comes only from the town: a lot or a house it sells there.
  for (const auto& p : plots_) {
    const int id = static_cast<int>(p.Int("id"));
    if (!p.Int("prime")) continue;
    if (p.Int("owner") == 1 && p.Int("state") == P_NORMAL && !p.Int("job")) {
      const int t = static_cast<int>(p.Int("type"));
      if (t == 0) {
        if (Construct(type, true)) return true;
      } else if (t != type && t <= 6 && !Tried(p) && !KeptPrime(id)) {
        if (OnPlotPage(id, kHouseDemolish)) return true;
        tried_[id] = clock_;
      }
    }
  }
  for (const auto& p : plots_) {
    const int id = static_cast<int>(p.Int("id"));
    if (!p.Int("prime") || p.Int("owner") != 0 || p.Int("state") != P_FORSALE || Tried(p)) continue;
    if (p.Int("value") > Money()) continue;
    if (OnPlotPage(id, p.Int("type") == 0 ? kPlotBuy : kHouseBuy)) return true;
    tried_[id] = clock_;
  }
  return false;
}

const Row* Player::PlotById(int id) const {
  for (const auto& p : plots_)
    if (p.Int("id") == id) return &p;
  return nullptr;
}

bool Player::BuyToRaze(const Row& house) {
  // A town house bought to be pulled down for its lot.
  const int id = static_cast<int>(house.Int("id"));
  if (OnPlotPage(id, kHouseBuy)) {
    razing_.insert(id);
    return true;
  }
  tried_[id] = clock_;
  return false;
}

bool Player::KeptPrime(int id) const {
  // A premier house another premier goal counts is kept.
  for (const auto& p : plots_)
    if (p.Int("id") == id)
      for (const auto& g : goals_)
        if (g.Int("kind") == G_PREMIER && g.Int("data1") == p.Int("type")) return true;
  return false;
}

bool Player::PremierOpen() const {
  // A premier goal, or a building goal whose building stands only on a
  // premier plot.
  for (const auto& g : goals_)
    if (!g.Int("met") &&
        (g.Int("kind") == G_PREMIER || (g.Int("kind") == G_HOUSE && NeedsPrime(static_cast<int>(g.Int("data1"))))))
      return true;
  return false;
}

long long Player::PrimeLotsCost(int type, int count) const {
  // The premier lots a premier goal still takes: the player's own free ones
  // cost nothing, then the town's at their value (the ones it sells first),
  // then a premier house.
  std::vector<std::pair<int, long long>> town;
  for (const auto& p : plots_) {
    if (!p.Int("prime") || count <= 0) continue;
    const int t = static_cast<int>(p.Int("type"));
    if (p.Int("owner") == 1 && (t == 0 || (t != type && t <= 6 && !KeptPrime(static_cast<int>(p.Int("id"))))))
      --count;
    else if (p.Int("owner") == 0)
      town.emplace_back(p.Int("state") == P_FORSALE ? 0 : 1, p.Int("value"));
  }
  std::sort(town.begin(), town.end());
  long long cost = 0;
  for (int i = 0; i < count; ++i)
    cost += i < static_cast<int>(town.size()) ? town[i].second : Prime(type <= 6 ? kValue[type] : kValue[4], true);
  return cost;
}

bool Player::BuyLot() {
  for (const auto& p : plots_) {
    if (p.Int("owner") != 0 || p.Int("type") != 0 || p.Int("state") != P_FORSALE || Tried(p)) continue;
    if (Money() < p.Int("value")) return false;
    const int id = static_cast<int>(p.Int("id"));
    if (OnPlotPage(id, kPlotBuy)) return true;
    tried_[id] = clock_;
  }
  return false;
}

bool Player::RentStep(long long target) {
  // Over the goal by the dearest house's rent, for the house that gets
  // damaged at the end: at least a twentieth, at most a tenth.
  long long dearest = 0;
  for (const auto& p : plots_)
    if (p.Int("owner") == 1) dearest = std::max(dearest, p.Int("rent"));
  if (ProjectedRent() >= target + std::clamp(dearest, target / 20, target / 10)) return false;
  if (SavingForHouse()) return false;
  // A new house on a lot the other goals do not need brings the most rent
  // per job; then upgrades; then more lots.
  if (FreeLots() > lotsForGoals_) {
    const int t = BestBlueprint();
    if (Construct(t, false)) return true;
  }
  // Once the rent reaches the goal, or will once the jobs under way are
  // done, no new job takes what the goal counts below it (a level whose money
  // was earned first, where the rent is large and must hold to the end).
  const long long floor = moneyFirstDone_ && (CountedRent() >= target || ProjectedRent() >= target) ? target : 0;
  if (RaiseRent(floor)) return true;
  if (BuyLot()) return true;
  // A house the town sells, when the money easily covers it.
  for (const auto& p : plots_)
    if (p.Int("owner") == 0 && p.Int("type") > 0 && p.Int("type") < 7 && p.Int("state") == P_FORSALE && !Tried(p) &&
        p.Int("value") * 2 < Money()) {
      if (OnPlotPage(static_cast<int>(p.Int("id")), kHouseBuy)) return true;
      tried_[static_cast<int>(p.Int("id"))] = clock_;
    }
  return moneyFirstDone_ && ReplaceForRent(floor);
}

long long Player::CountedRent() const {
  // The rent the goal counts: houses being worked on (or given a job whose
  // crew is on its way) or with taxes due pay none.
  long long rent = 0;
  for (const auto& p : plots_)
    if (p.Int("owner") == 1 && p.Int("type") >= 1 && p.Int("type") <= 6 && !p.Int("job") &&
        (p.Int("state") == P_NORMAL || p.Int("state") == P_MAIL))
      rent += p.Int("rent");
  return rent;
}

bool Player::ReplaceForRent(long long floor) {
  // With every lot built on and every house upgraded, a cheap house is
  // pulled down for one of the best blueprint, when the cash easily pays for
  // it and its upgrades and there is time for them.
  const int best = BestBlueprint();
  const long long rebuild = kMaterialPrice * (ConstructNeed(best).materials + UpgradeNeed(best, 0).materials +
                                              UpgradeNeed(best, 1).materials + UpgradeNeed(best, 2).materials);
  if (Money() < 3 * rebuild + 200000 || LevelLeftMs() < kReplaceTimeMs) return false;
  std::map<int, int> keep;
  for (const auto& g : goals_)
    if (g.Int("kind") == G_HOUSE || g.Int("kind") == G_PREMIER || g.Int("kind") == G_UPGRADE)
      keep[static_cast<int>(g.Int(g.Int("kind") == G_UPGRADE ? "data2" : "data1"))] = 1;
  const bool keepPrime = PremierOpen();
  const Row* pick = nullptr;
  const long long counted = CountedRent();
  for (const auto& p : plots_) {
    const int t = static_cast<int>(p.Int("type")), id = static_cast<int>(p.Int("id"));
    if (p.Int("owner") != 1) continue;
    if (p.Int("job") == 4) return false;  // one at a time
    if (t < 1 || t > 6 || keep.count(t) || p.Int("state") != P_NORMAL || p.Int("job") || Tried(p)) continue;
    if (listed_.count(id) || forSale_.count(id) || razing_.count(id) || (keepPrime && p.Int("prime"))) continue;
    if (Prime(kRent[best][kMaxUpgrades], p.Int("prime") != 0) < 2 * p.Int("rent")) continue;
    if (counted - p.Int("rent") < floor) continue;
    if (!pick || p.Int("rent") < pick->Int("rent")) pick = &p;
  }
  if (!pick) return false;
  const int id = static_cast<int>(pick->Int("id"));
  Log("rent: pulling down plot " + std::to_string(id) + " for a new house");
  if (OnPlotPage(id, kHouseDemolish)) return true;
  tried_[id] = clock_;
  return false;
}

bool Player::WorkGoal(const Row& g) {
  const int kind = static_cast<int>(g.Int("kind"));
  const int d1 = static_cast<int>(g.Int("data1")), d2 = static_cast<int>(g.Int("data2"));
  switch (kind) {
    case G_BLUEPRINT: return GetBlueprint(d1);
    case G_HOUSE: return BuildFor(d1, d2, false);
    case G_PREMIER: return BuildFor(d1, d2, true);
    case G_MONEY: return MakeMoney();
    case G_RENT: return RentStep(d1);
    case G_CONSTRUCT:
    case G_COUNT: return Construct(BestBlueprint(), false);
    case G_FULL: {
      // The lots are filled last: until the other goals are met they are
      // only bought, and built on for the other goals or to sell.
      bool others = false;
      for (const auto& o : goals_)
        if (o.Int("kind") != G_FULL && !o.Int("met") && !o.Int("hidden")) others = true;
      if (!others && Construct(1, false)) return true;
      return BuyLot();
    }
    case G_PRIME: return BuyPrime(BestBlueprint());
    case G_BUY:
      for (const auto& p : plots_)
        if (p.Int("owner") == 0 && p.Int("type") > 0 && p.Int("state") == P_FORSALE &&
            OnPlotPage(static_cast<int>(p.Int("id")), kHouseBuy))
          return true;
      return false;
    case G_SELL:
      for (const auto& p : plots_)
        if (p.Int("owner") == 1 && p.Int("type") > 0 && p.Int("type") <= 6 && p.Int("state") == P_NORMAL &&
            !p.Int("job") && OnPlotPage(static_cast<int>(p.Int("id")), kHouseSell)) {
          listed_.insert(static_cast<int>(p.Int("id")));
          return true;
        }
      return Construct(BestBlueprint(), false);
    case G_UPGRADE: return UpgradeFor(d2, d1, static_cast<int>(g.Int("data3")));
    case G_PERMIT:
      if (!Owns(kSawmill)) return BuildFor(kSawmill, 1, false);
      [[fallthrough]];
    case G_INSPECT:
      if (kind == G_INSPECT && !Owns(kWorkshop)) return BuildFor(kWorkshop, 1, false);
      [[fallthrough]];
    case G_FOURSTAR: {
      const int cmd = kind == G_INSPECT ? kHouseInspect : kHousePermit;
      if (kind == G_FOURSTAR) {
        // The fourth upgrade takes the permit, and the permit a sawmill.
        if (!Owns(kSawmill)) return BuildFor(kSawmill, 1, false);
        for (const auto& p : plots_)
          if (p.Int("owner") == 1 && p.Int("type") >= 1 && p.Int("type") <= 6 && p.Int("state") == P_NORMAL &&
              !p.Int("job") && !Tried(p)) {
            const int id = static_cast<int>(p.Int("id"));
            const Need n = UpgradeNeed(static_cast<int>(p.Int("type")), static_cast<int>(p.Int("upgrades")));
            if (Materials() < n.materials) return BuyMaterials(n.materials - static_cast<int>(Materials()));
            if (p.Int("upgrades") == 3 && OnPlotPage(id, kHousePermit)) return true;
            if (OnPlotPage(id, kHouseUpgrade)) return true;
            tried_[id] = clock_;
          }
        return false;
      }
      for (const auto& p : plots_)
        if (p.Int("owner") == 1 && p.Int("type") > 0 && p.Int("type") < 7 && p.Int("state") == P_NORMAL &&
            !p.Int("job") && !Tried(p)) {
          if (OnPlotPage(static_cast<int>(p.Int("id")), cmd)) return true;
          tried_[static_cast<int>(p.Int("id"))] = clock_;
        }
      return Construct(BestBlueprint(), false);
    }
    case G_DONATE:
      if (!Owns(kBank)) return BuildFor(kBank, 1, false);
      for (const auto& p : plots_)
        if (p.Int("owner") == 1 && p.Int("type") == kBank && OnPlotPage(static_cast<int>(p.Int("id")), kBuildingDonate))
          return true;
      return false;
    case G_WORKERS: return EnsureResources();
    default: return false;
  }
}

Player::Plan Player::MakePlan() const {
  Plan plan;
  const Row* pending = Find(resources_, "pending");
  const bool drafting = pending && pending->Int("draft") > 0;
  std::set<int> blueprints;
  long long materials = 0, plannedRent = 0, rentTarget = 0;
  auto blueprint = [&](int t) {
    if (t > 0 && !HasBlueprint(t) && blueprints.insert(t).second && !drafting) plan.cost += BlueprintCost(t);
  };
  auto building = [&](int t) {
    if (Owns(t)) return;
    blueprint(t);
    materials += ConstructNeed(t).materials;
    plan.workers = std::max(plan.workers, ConstructNeed(t).workers);
    ++plan.lots;
  };
  for (const auto& g : goals_) {
    if (g.Int("met")) continue;
    const int kind = static_cast<int>(g.Int("kind"));
    const int d1 = static_cast<int>(g.Int("data1")), d2 = static_cast<int>(g.Int("data2"));
    if (kind != G_MONEY) plan.others = true;
    switch (kind) {
      case G_BLUEPRINT: blueprint(d1); break;
      case G_HOUSE:
      case G_PREMIER: {
        const int missing = d2 - OwnedOfType(d1, kind == G_PREMIER);
        if (missing <= 0) break;
        blueprint(d1);
        materials += missing * ConstructNeed(d1).materials;
        plan.workers = std::max(plan.workers, ConstructNeed(d1).workers);
        if (kind == G_HOUSE && !NeedsPrime(d1))
          plan.lots += missing;
        else if (kind == G_PREMIER)
          plan.cost += PrimeLotsCost(d1, missing);
        else
          plan.cost += missing * Prime(d1 <= 6 ? kValue[d1] : kValue[4], true);
        if (d1 <= 6) plannedRent += missing * kRent[d1][0];
        break;
      }
      case G_RENT: rentTarget = std::max<long long>(rentTarget, d1); break;
      case G_MONEY: plan.keep = std::max<long long>(plan.keep, d1); break;
      case G_PERMIT:
        building(kSawmill);
        plan.cost += 60000LL * std::max(1, d1);
        break;
      case G_FOURSTAR:
        building(kSawmill);
        plan.cost += 60000LL * std::max(1, d1);
        materials += 2000LL * std::max(1, d1);
        break;
      case G_UPGRADE: {
        // The missing houses, then the upgrades of the ones nearest the stars.
        const int stars = static_cast<int>(g.Int("data3"));
        std::vector<int> done;
        for (const auto& p : plots_)
          if (p.Int("owner") == 1 && p.Int("type") == d2) done.push_back(static_cast<int>(p.Int("upgrades")));
        std::sort(done.rbegin(), done.rend());
        done.resize(std::max<size_t>(done.size(), d1), 0);
        const int missing = d1 - OwnedOfType(d2, false);
        if (missing > 0) {
          blueprint(d2);
          materials += missing * ConstructNeed(d2).materials;
          plan.workers = std::max(plan.workers, ConstructNeed(d2).workers);
          plan.lots += missing;
        }
        for (int i = 0; i < d1; ++i)
          for (int u = done[i]; u < std::min(stars, kMaxUpgrades + 1); ++u) materials += UpgradeNeed(d2, u).materials;
        break;
      }
      case G_INSPECT: building(kWorkshop); break;
      case G_DONATE: building(kBank); break;
      case G_FULL: {
        int empty = 0;
        for (const auto& p : plots_)
          if (p.Int("type") == 0 && p.Int("job") != 3) ++empty;
        plan.cost += empty * (kLotPrice + 75 * kMaterialPrice);
        break;
      }
      default: break;
    }
  }
  lotsForGoals_ = plan.lots;
  if (rentTarget > 0) {
    // Rent is about ten a month for each material put in: upgrades of the
    // houses kept first, then new houses of the best blueprint on lots.
    long long deficit = rentTarget - ProjectedRent() - plannedRent;
    deficit += deficit > 0 ? rentTarget / 10 : 0;  // damage takes houses out now and then
    for (const auto& p : plots_) {
      const int t = static_cast<int>(p.Int("shown")), id = static_cast<int>(p.Int("id"));
      if (deficit <= 0) break;
      if (p.Int("owner") != 1 || t < 1 || t > 6 || forSale_.count(id) || listed_.count(id)) continue;
      for (int u = static_cast<int>(p.Int("upgrades")); u < kMaxUpgrades && deficit > 0; ++u) {
        deficit -= Prime(kRent[t][u + 1] - kRent[t][u], p.Int("prime") != 0);
        materials += UpgradeNeed(t, u).materials;
      }
    }
    if (deficit > 0) {
      const int t = BestBlueprint();
      const long long perLot = kRent[t][kMaxUpgrades];
      const int lots = static_cast<int>((deficit + perLot - 1) / perLot);
      plan.lots += lots;
      materials += deficit / 10;
      plan.workers = std::max(plan.workers, ConstructNeed(t).workers);
    }
  }
  materials -= std::min(materials, Materials());
  plan.cost += materials * kMaterialPrice;
  if (plan.workers > Workers()) plan.cost += (plan.workers - Workers()) * kWorkerPrice;
  const int shortLots = plan.lots - FreeLots();
  if (shortLots > 0) plan.cost += shortLots * kLotPrice;
  plan.open = plan.others || plan.keep > 0;
  return plan;
}

int Player::EarnType() const {
  // The dearest house the player can put up now, counting the workers and
  // materials it would have to buy for it.
  const long long money = Money();
  for (int t = 6; t >= 1; --t) {
    if (!HasBlueprint(t)) continue;
    const Need n = ConstructNeed(t);
    const long long hire = n.workers > Workers() ? (n.workers - Workers()) * kWorkerPrice : 0;
    const long long mats = std::max<long long>(0, n.materials - Materials()) * kMaterialPrice;
    if (n.workers - Workers() > 3) continue;
    if (hire + mats <= money) return t;
  }
  return 0;
}

bool Player::SellBuilt() {
  for (auto it = forSale_.begin(); it != forSale_.end();) {
    const Row* p = PlotById(*it);
    if (!p || p->Int("owner") != 1) {
      it = forSale_.erase(it);
      continue;
    }
    const int id = *it++;
    if (p->Int("type") > 0 && p->Int("state") == P_NORMAL && !p->Int("job") && !listed_.count(id) && !Tried(*p)) {
      // With money the only goal a palace gets its first upgrade before it
      // is sold, while the crews wait for lots: it adds three times what
      // its materials cost.
      const Row* r = Find(resources_, "resources");
      const int t = static_cast<int>(p->Int("type")), u = static_cast<int>(p->Int("upgrades"));
      if (moneyOnly_ && t == 6 && u < kSaleUpgrades && r && r->Int("free") >= UpgradeNeed(t, u).workers &&
          Materials() >= UpgradeNeed(t, u).materials && FreeLots() == 0 && OnPlotPage(id, kHouseUpgrade))
        return true;
      if (OnPlotPage(id, kHouseSell)) {
        listed_.insert(id);
        return true;
      }
      tried_[id] = clock_;
    }
  }
  return false;
}

bool Player::Earn(const Plan& plan) {
  earnBusy_ = !forSale_.empty();
  if (SellBuilt()) return true;
  const long long money = Money();
  // A casual town has no time out: what is bought pays for itself anyway.
  const long long left = opt_.casual ? std::max<long long>(LevelLeftMs(), 300000) : LevelLeftMs();
  // Lots are what the town lacks most: every one it sells is taken.
  if (money >= kLotPrice + 40000 && BuyLot()) return true;
  // A bank pays a tenth of the cash every half minute: worth a lot once the
  // cash is big and the money goal far. With money the only goal it waits
  // for the palace blueprint, and its lot may be one razed for it.
  const int bankLots = plan.others ? 2 : 1;
  if (plan.keep >= 1000000 && !Owns(kBank) && money >= 300000 && left > 120000 && (plan.others || HasBlueprint(6)) &&
      (HasBlueprint(kBank) || money >= 500000)) {
    if (!HasBlueprint(kBank)) return GetBlueprint(kBank);
    if (FreeLots() >= bankLots && Construct(kBank, false)) return true;
  }
  // Two banks pay 12 in the hundred of the cash, one 10: once the cash is
  // big a second bank is worth more than the palace its lot would take.
  if (!plan.others && plan.keep >= kTwoBanksGoal && money >= kTwoBanksCash && OwnedOfType(kBank, false) == 1 &&
      FreeLots() > 0 && Construct(kBank, false))
    return true;
  // A second crew puts up a second palace while the first builds; a third
  // once the cash is big, when the money goal is far.
  const int crew = ConstructNeed(6).workers;
  const int crews = plan.keep >= 20000000 && money >= 3000000 ? 3 : 2;
  if (!plan.others && HasBlueprint(6) && Workers() < crews * crew && money >= 600000 && left > 120000 &&
      Hire(crews * crew - Workers()))
    return true;
  // The crews build faster than single deliveries come: two palaces' worth at once.
  const long long twoPalaces = 2 * ConstructNeed(6).materials;
  if (!plan.others && Workers() >= 2 * crew && Materials() < twoPalaces && money >= 1500000 &&
      BuyMaterials(static_cast<int>(twoPalaces)))
    return true;
  // A dearer blueprint pays for itself within two sales; with money the
  // only goal it is bought once the first house of it is paid for too.
  const int best = BestBlueprint();
  const long long next = BlueprintCost(best + 1);
  // The first house needs a lot too: without one the money must still buy it.
  const long long firstHouse =
      plan.others ? next
                  : ConstructNeed(best + 1).materials * kMaterialPrice + (FreeLots() > 0 ? 0 : kLotPrice + 40000);
  if (best < 6 && next + firstHouse <= money && left > 150000 && GetBlueprint(best + 1)) return true;
  // Lots the goals need are built on to sell only while the town sells another.
  bool cityLot = false;
  for (const auto& p : plots_)
    if (p.Int("owner") == 0 && p.Int("type") == 0 && p.Int("state") == P_FORSALE) cityLot = true;
  const bool spare = FreeLots() > plan.lots || (FreeLots() > 0 && cityLot && money >= kLotPrice * 3);
  if (!spare) return !plan.others && (SellSpare() || Raze());
  const int t = EarnType();
  if (t <= 0) return false;
  // A lot is worth the dearer house whose blueprint is being drawn.
  const Row* pending = Find(resources_, "pending");
  if (pending && pending->Int("draft") > 0 && drafting_ > t && drafting_ <= 6) return false;
  earnBusy_ = true;
  if (Construct(t, false)) {
    if (lastPlot_ >= 0) forSale_.insert(lastPlot_);
    return true;
  }
  return false;
}

bool Player::SellSpare() {
  // With money the only goal, every house the player has is for sale.
  for (const auto& p : plots_) {
    const int t = static_cast<int>(p.Int("type")), id = static_cast<int>(p.Int("id"));
    if (p.Int("owner") != 1 || t < 1 || t > 6 || p.Int("state") != P_NORMAL || p.Int("job") || Tried(p)) continue;
    if (listed_.count(id) || razing_.count(id)) continue;
    if (OnPlotPage(id, kHouseSell)) {
      listed_.insert(id);
      forSale_.insert(id);
      return true;
    }
    tried_[id] = clock_;
  }
  return false;
}

bool Player::RazeBought() {
  // The houses bought for their lots are pulled down.
  for (auto it = razing_.begin(); it != razing_.end();) {
    const Row* p = PlotById(*it);
    if (!p || p->Int("owner") != 1 || p->Int("type") == 0) {
      it = razing_.erase(it);
      continue;
    }
    const int id = *it++;
    if (p->Int("state") == P_NORMAL && !p->Int("job") && !Tried(*p)) {
      if (OnPlotPage(id, kHouseDemolish)) return true;
      tried_[id] = clock_;
    }
  }
  return false;
}

bool Player::Raze() {
  // With no lot to be had, a cheap house the town sells is bought to be
  // pulled down for its lot, when the dearest house the player can build is
  // worth far more.
  if (RazeBought()) return true;
  // Two crews raze two at a time.
  if (razing_.size() >= (Workers() >= 2 * ConstructNeed(6).workers ? 2u : 1u)) return false;
  const int best = EarnType();
  if (best <= 0) return false;
  const Row* cheapest = nullptr;
  for (const auto& p : plots_)
    if (p.Int("owner") == 0 && p.Int("type") >= 1 && p.Int("type") <= 6 && p.Int("state") == P_FORSALE && !Tried(p) &&
        (!cheapest || p.Int("value") < cheapest->Int("value")))
      cheapest = &p;
  if (!cheapest) return false;
  const long long build = kMaterialPrice * ConstructNeed(best).materials;
  if (kValue[best] * 85 / 100 < cheapest->Int("value") + build + 10000 || Money() < cheapest->Int("value") + build)
    return false;
  return BuyToRaze(*cheapest);
}

long long Player::LevelLeftMs() const {
  for (const auto& s : state_)
    if (s.word == "time") return s.Int("left");
  return 0;
}

long long Player::LevelLimitMs() const {
  for (const auto& s : state_)
    if (s.word == "time") return s.Int("limit") * 1000;
  return 0;
}

bool Player::MakeMoney() {
  // Money comes from houses built and sold; the houses other goals ask for
  // are kept.
  std::map<int, int> keep;
  for (const auto& o : goals_)
    if (o.Int("kind") == G_HOUSE || o.Int("kind") == G_PREMIER)
      keep[static_cast<int>(o.Int("data1"))] += static_cast<int>(o.Int("data2"));
  bool rentGoal = false;
  for (const auto& o : goals_)
    if (o.Int("kind") == G_RENT && !o.Int("met")) rentGoal = true;
  if (SellBuilt()) return true;
  for (const auto& p : plots_) {
    const int t = static_cast<int>(p.Int("type"));
    const int id = static_cast<int>(p.Int("id"));
    if (p.Int("owner") != 1 || t < 1 || t > 6 || p.Int("state") != P_NORMAL || p.Int("job") || Tried(p)) continue;
    if (keep[t] > 0) {
      --keep[t];
      continue;
    }
    if (rentGoal || listed_.count(id)) continue;
    if (OnPlotPage(id, kHouseSell)) {
      listed_.insert(id);
      return true;
    }
    tried_[id] = clock_;
  }
  if (Money() >= kLotPrice + 40000 && BuyLot()) return true;
  const int t = EarnType();
  if (t <= 0 || FreeLots() <= lotsForGoals_) return false;
  if (Construct(t, false)) {
    if (lastPlot_ >= 0) forSale_.insert(lastPlot_);
    return true;
  }
  return false;
}

bool Player::Act() {
  if (HandleEvents()) return true;
  const Plan plan = MakePlan();
  if (!plan.open) return false;
  moneyOnly_ = !plan.others;
  const long long assets = Money() + PendingSales();
  const long long need = plan.cost + plan.keep;
  // Enough time is kept back to spend the earnings on the goals.
  const long long reserve = plan.others ? LevelLimitMs() * 35 / 100 : 0;
  // Late in the level a spare lot still earns what the goals lack.
  const bool earning = assets < need + need * 3 / 10 + 50000 &&
                       (LevelLeftMs() > reserve || !plan.others || (FreeLots() > plan.lots && assets < need));
  // A money goal far above what the other goals cost: the cash to pay for
  // them is earned first as a money-only level earns it, then the other
  // goals are met at once, so their rent and the bank's interest work for
  // the money goal for the rest of the level.
  if (plan.others && plan.keep >= kMoneyFirstGoal) return MoneyFirst(plan);
  if (opt_.verbose && looks_ % 40 == 0)
    Log("plan cost=" + std::to_string(plan.cost) + " keep=" + std::to_string(plan.keep) + " lots=" +
        std::to_string(plan.lots) + " workers=" + std::to_string(plan.workers) + (earning ? " earning" : " finishing"));
  if (earning) {
    if (Earn(plan)) return true;
    // Houses for sale under way: their money comes first. With nothing to
    // build for sale, the goals go on with what there is.
    if (earnBusy_ && Money() < 500000) return false;
    // Houses and rent come first then: they raise the income the rest is
    // paid from.
    for (const auto& g : goals_)
      if ((g.Int("kind") == G_HOUSE || g.Int("kind") == G_PREMIER) && g.Int("data1") <= 6 && !g.Int("met") &&
          !g.Int("hidden") && WorkGoal(g))
        return true;
    for (const auto& g : goals_)
      if (g.Int("kind") == G_RENT && !g.Int("met") && !g.Int("hidden")) return RentStep(g.Int("data1"));
  }
  // The houses built to sell stay for the rent when a rent goal is open.
  if (RentGoalOpen()) {
    for (auto it = forSale_.begin(); it != forSale_.end();)
      it = listed_.count(*it) ? std::next(it) : forSale_.erase(it);
  } else if (SellBuilt()) {
    return true;
  }
  for (const auto& g : goals_) {
    if (g.Int("met") || g.Int("hidden")) continue;
    if (WorkGoal(g)) return true;
  }
  return false;
}

bool Player::MoneyFirst(const Plan& plan) {
  if (!moneyFirstDone_ && (Money() >= kMoneyFirstCash || LevelLeftMs() < LevelLimitMs() * 55 / 100)) {
    Log("money first: cash in hand");
    moneyFirstDone_ = true;
  }
  if (!moneyFirstDone_) {
    Plan earn = plan;
    earn.others = false;
    earn.lots = 0;
    return Earn(earn);
  }
  bulk_ = true;
  for (const auto& g : goals_)
    if (!g.Int("met") && !g.Int("hidden") && g.Int("kind") != G_MONEY && WorkGoal(g)) return true;
  // With the money in hand the houses built to sell stay for the rent.
  if (RentGoalOpen() && Money() >= plan.keep) {
    for (auto it = forSale_.begin(); it != forSale_.end();)
      it = listed_.count(*it) ? std::next(it) : forSale_.erase(it);
    return false;
  }
  return Earn(plan);
}

bool Player::RentGoalOpen() const {
  for (const auto& g : goals_)
    if (g.Int("kind") == G_RENT && !g.Int("met") && !g.Int("hidden")) return true;
  return false;
}

}  // namespace lp
