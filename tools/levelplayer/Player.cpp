#include "Player.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace lp {
namespace {

// Command ids the buttons post, as the query shows them.
constexpr int kTitleCareer = 24201;
constexpr int kTitleCasual = 24202;
constexpr int kGlobePlay = 45237;
constexpr int kCasualPlayBase = 200;
constexpr int kSignIntro = 19501;
constexpr int kSignPassNext = 19502;
constexpr int kSignPassGlobe = 19503;
constexpr int kSignGift = 19504;
constexpr int kSignGlobe = 19505;
constexpr int kSignFailRetry = 19506;
constexpr int kSignFailQuit = 19507;
constexpr int kTipOk = 45104;
// The bar.
constexpr int kTabWorkers = 3001;
constexpr int kTabMaterials = 3002;
constexpr int kTabBlueprints = 3003;
constexpr int kHireFirst = 3004;
constexpr int kMaterialsFirst = 3008;
constexpr int kHouseBuy = 3024;
constexpr int kHouseSell = 3025;
constexpr int kHouseUnlist = 3026;
constexpr int kOfferReject = 3352;
constexpr int kHouseUpgrade = 3027;
constexpr int kHouseRepair = 3028;
constexpr int kHouseDemolish = 3029;
constexpr int kHouseInspect = 3030;
constexpr int kHousePermit = 3031;
constexpr int kPlotBuy = 3041;
constexpr int kPlotConstructHouse = 3045;
constexpr int kPlotConstructBuilding = 3046;
constexpr int kConstructHouseFirst = 3051;
constexpr int kBlueprintBase = 3100;
constexpr int kConstructBuildingBase = 3194;
constexpr int kOfferAccept = 3351;
constexpr int kBack = 3354;
constexpr int kBlueprintBuildings = 3355;
constexpr int kBuildingDonate = 3362;
constexpr int kPayTaxes = 3395;
// Goal kinds.
enum { G_MONEY = 1, G_HOUSE = 2, G_COUNT = 3, G_BLUEPRINT = 4, G_TUTORIAL = 5, G_BUY = 6, G_SELL = 7,
       G_CONSTRUCT = 8, G_RENT = 9, G_PRIME = 10, G_INSPECT = 11, G_PERMIT = 12, G_PREMIER = 13, G_DONATE = 14,
       G_UPGRADE = 15, G_FOURSTAR = 16, G_FULL = 17, G_EMPTY = 18, G_WORKERS = 19, G_DEMOLISH = 20, G_REPAIR = 21 };
// Plot states.
enum { P_NORMAL = 0, P_DAMAGED = 1, P_FORSALE = 3, P_DEMOLISHING = 5, P_OFFER = 7, P_TAXES = 8, P_MAIL = 9 };
constexpr int kStep = 250;
// Level time an upgrade takes to earn its materials back in rent.
constexpr long long kUpgradePaybackMs = 200000;

}  // namespace

void Player::Log(const std::string& s) const {
  if (opt_.verbose) std::cerr << "levelplayer: " << s << "\n";
}

const Row* Player::Find(const std::vector<Row>& rows, const std::string& word) const {
  for (const auto& r : rows)
    if (r.word == word) return &r;
  return nullptr;
}

bool Player::Look() {
  if (!link_.Query("state", state_)) return false;
  for (const auto& r : state_)
    if (r.Has("clock")) clock_ = r.Int("clock");
  const Row* s = Find(state_, "screen");
  screen_ = s ? s->Str("name") : "";
  playsub_ = 0;
  for (const auto& r : state_)
    if (r.Has("playsub")) playsub_ = static_cast<int>(r.Int("playsub"));
  return RefreshButtons();
}

bool Player::RefreshButtons() { return link_.Query("buttons", buttons_); }

bool Player::RefreshPlay() {
  return link_.Query("plots", plots_) && link_.Query("goals", goals_) && link_.Query("resources", resources_) &&
         link_.Query("arrow", arrows_);
}

const Row* Player::Button(int cmd, bool enabledOnly) {
  for (const auto& b : buttons_)
    if (b.Int("cmd", -1) == cmd && !b.Int("hidden") && (!enabledOnly || b.Int("enabled"))) return &b;
  return nullptr;
}

bool Player::ClickButton(int cmd) {
  const Row* b = Button(cmd);
  if (!b) return false;
  Log("click button " + std::to_string(cmd));
  link_.Click(static_cast<int>(b->Int("cx")), static_cast<int>(b->Int("cy")));
  link_.Wait(400);
  lastAction_ = cmd;
  return RefreshButtons();
}

bool Player::ClickPlot(int id) {
  for (const auto& p : plots_)
    if (p.Int("id", -1) == id) {
      Log("click plot " + std::to_string(id));
      link_.Click(static_cast<int>(p.Int("x")), static_cast<int>(p.Int("y")));
      link_.Wait(400);
      return RefreshButtons();
    }
  return false;
}

bool Player::Run() {
  next_ = opt_.first;
  if (opt_.openCareer && !opt_.continueSaved && !OpenCareer()) {
    if (link_.Alive()) link_.Send("quit");
    return false;
  }
  if (opt_.devStart && !opt_.continueSaved) {
    // The developer route only starts the level; it is played by clicks.
    link_.Wait(3000);
    link_.Send("command 49002 " + std::to_string(opt_.first + (opt_.casual ? 1000 : 0)));
    link_.Send("command 40005");
    link_.Wait(1000);
  }
  int stuck = 0;
  std::string lastScreen;
  while (!done_ && !saved_ && link_.Alive()) {
    if (!Look()) break;
    if (SaveDue()) {
      if (SaveAndLeave() || !link_.Alive()) break;
      continue;
    }
    if (opt_.continueSaved && !dumped_ && screen_ == "PLAY") {
      DumpPlay("after continue");
      dumped_ = true;
      continuedAt_ = clock_;
    }
    if (opt_.verbose && continuedAt_ >= 0 && clock_ - continuedAt_ >= 1500) {
      link_.Send("shot levelplayer-after-continue.png");
      continuedAt_ = -1;
    }
    if (screen_ != lastScreen) {
      Log("screen " + screen_);
      lastScreen = screen_;
      stuck = 0;
    }
    bool acted = screen_ == "PLAY" ? PlayScreen() : FrontScreen();
    if (!link_.Alive()) break;
    if (!acted) {
      link_.Wait(kStep);
      if (screen_ != "PLAY" && ++stuck > 400) {
        Log("stuck on screen " + screen_);
        if (current_) EndLevel("stuck");
        break;
      }
    }
  }
  if (saved_) return true;
  if (link_.Alive()) link_.Send("quit");
  return done_;
}

bool Player::FrontScreen() {
  if (screen_ == "TITLE") return ClickButton(opt_.casual ? kTitleCasual : kTitleCareer);
  if (screen_ == "MODE" && opt_.continueSaved) return ContinueSaved();
  if (screen_ == "GLOBE") return ClickButton(kGlobePlay);
  if (screen_ == "ENDLESS") return ClickButton(kCasualPlayBase + next_);
  if (screen_ == "USERNAME") {
    link_.Send("text Player");
    link_.Send("key RETURN");
    link_.Wait(500);
    return true;
  }
  if (screen_ == "POPUPTIP" && ClickButton(kTipOk)) return true;
  if (screen_ == "LOGO" || screen_ == "LOGO2") {
    link_.Click(512, 384);
    link_.Wait(500);
    return true;
  }
  // Any other dialog: its first enabled button (mail closes, OK boxes).
  for (const auto& b : buttons_)
    if (b.Int("enabled") && !b.Int("hidden") && b.Int("cmd", -1) > 0) {
      Log("dialog " + screen_ + ": button " + b.Str("cmd"));
      link_.Click(static_cast<int>(b.Int("cx")), static_cast<int>(b.Int("cy")));
      link_.Wait(500);
      return true;
    }
  return false;
}

void Player::EndLevel(const std::string& result) {
  LevelResult r;
  r.level = std::string(opt_.casual ? "casual " : "career ") + std::to_string(current_);
  r.result = result;
  for (const auto& s : state_)
    if (s.word == "time") {
      r.levelMs = s.Int("level");
      r.expertS = s.Int("expert");
      r.limitS = s.Int("limit");
    }
  if (const Row* res = Find(resources_, "resources")) r.money = res->Int("money");
  Log("level " + r.level + " " + result);
  results_.push_back(r);
  current_ = 0;
  next_ = next_ + 1;
  if (next_ > opt_.last) done_ = true;
}

bool Player::PlayScreen() {
  const Row* play = Find(state_, "play");
  if (!play || !play->Has("level")) return false;
  const int level = static_cast<int>(play->Int("level"));
  if (!current_) {
    current_ = level;
    levelStartWait_ = link_.Waited();
  }
  if (!RefreshPlay()) return false;
  if (opt_.verbose && ++looks_ % 40 == 0) {
    std::string g;
    for (const auto& r : goals_) g += " " + r.Str("kind") + (r.Int("met") ? "+" : "-") + r.Str("current");
    const Row* res = Find(resources_, "resources");
    Log("status sub=" + std::to_string(playsub_) + " goals" + g + (res ? " money=" + res->Str("money") : ""));
  }
  if (Sign()) return true;
  if (done_) return true;
  if (playsub_ != 2) return false;
  if (link_.Waited() - levelStartWait_ > (opt_.casual ? 4 : 1) * opt_.levelBudgetMs) {
    EndLevel("stuck");
    done_ = true;
    return true;
  }
  if (Tutorial()) return true;
  return Act();
}

bool Player::Sign() {
  const Row* sign = nullptr;
  for (const auto& s : state_)
    if (s.word == "sign") sign = &s;
  const int kind = sign ? static_cast<int>(sign->Int("kind")) : 0;
  if (kind == 0) return false;
  if (kind == 1) return ClickButton(kSignIntro);
  if (kind == 3) {
    if (current_ && (Button(kSignPassGlobe) || Button(kSignPassNext) || Button(kSignGlobe))) {
      EndLevel("passed");
      if (done_) return true;
    }
    return ClickButton(kSignPassGlobe) || ClickButton(kSignGlobe) || ClickButton(kSignPassNext);
  }
  if (kind == 2) {
    if (current_ && Button(kSignFailQuit)) {
      EndLevel("failed");
      done_ = true;
      return true;
    }
    return false;
  }
  if (kind == 4) return ClickButton(kSignGift) || ClickButton(kSignGlobe);
  return false;
}

bool Player::Tutorial() {
  if (arrows_.empty()) arrowClicks_ = 0;
  if (arrowRest_ > 0) {
    // The arrow's point took no click: play by the goals a while.
    --arrowRest_;
    return false;
  }
  for (const auto& a : arrows_) {
    if (a.Int("hidden")) continue;
    const int tx = static_cast<int>(a.Int("tx")), ty = static_cast<int>(a.Int("ty"));
    // The enabled control or the plot under or nearest the point the arrow shows.
    int bx = tx, by = ty;
    long long best = 80LL * 80;
    for (const auto& b : buttons_) {
      if (!b.Int("enabled") || b.Int("hidden")) continue;
      const long long x0 = b.Int("x"), y0 = b.Int("y"), x1 = x0 + b.Int("w") - 1, y1 = y0 + b.Int("h") - 1;
      const long long dx = tx < x0 ? x0 - tx : tx > x1 ? tx - x1 : 0;
      const long long dy = ty < y0 ? y0 - ty : ty > y1 ? ty - y1 : 0;
      const long long d = dx * dx + dy * dy;
      if (d < best) best = d, bx = static_cast<int>(b.Int("cx")), by = static_cast<int>(b.Int("cy"));
    }
    for (const auto& p : plots_) {
      const long long dx = p.Int("x") - tx, dy = p.Int("y") - ty, d = dx * dx + dy * dy;
      if (d < best) best = d, bx = static_cast<int>(p.Int("x")), by = static_cast<int>(p.Int("y"));
    }
    const bool same = std::abs(bx - lastArrowX_) < 12 && std::abs(by - lastArrowY_) < 12;
    arrowClicks_ = same ? arrowClicks_ + 1 : 1;
    lastArrowX_ = bx;
    lastArrowY_ = by;
    if (arrowClicks_ > 4) {
      Log("arrow at " + std::to_string(tx) + "," + std::to_string(ty) + " takes no click; playing by the goals");
      if (opt_.verbose) link_.Send("shot levelplayer-arrow.png");
      arrowClicks_ = 0;
      arrowRest_ = 8;
      ++arrowStalls_;
      return false;
    }
    Log("arrow at " + std::to_string(tx) + "," + std::to_string(ty) + ": click " + std::to_string(bx) + "," +
        std::to_string(by));
    link_.Click(bx, by);
    link_.Wait(600);
    return true;
  }
  return false;
}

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
    if (p.Int("owner") == 1 && p.Int("shown") == type && (!primeOnly || p.Int("prime"))) ++n;
  return n;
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
    if (st == P_TAXES && OnPlotPage(id, kPayTaxes)) return true;
    if (st == P_DAMAGED && !p.Int("job") && OnPlotPage(id, kHouseRepair)) return true;
    // Offers are taken for the houses put up for sale; a house bought
    // while the city sold it comes listed and is taken off the market.
    const bool selling = listed_.count(id) != 0;
    if (st == P_OFFER && OnPlotPage(id, selling ? kOfferAccept : kOfferReject)) {
      if (selling) listed_.erase(id);
      return true;
    }
    if (st == P_FORSALE && !selling && p.Int("type") > 0 && !Tried(p)) {
      if (OnPlotPage(id, kHouseUnlist)) return true;
      tried_[id] = clock_;
    }
    if (st == P_MAIL) {
      ClickPlot(id);
      return true;
    }
  }
  return false;
}

bool Player::GetBlueprint(int type) {
  if (HasBlueprint(type)) return false;
  const Row* pending = Find(resources_, "pending");
  if (pending && pending->Int("draft") > 0) return false;
  if (!Button(kBlueprintBase + type) && !ClickButton(kTabBlueprints)) return false;
  if (ClickButton(kBlueprintBase + type)) return true;
  if (ClickButton(kBlueprintBuildings)) return ClickButton(kBlueprintBase + type);
  return false;
}

// Workers and materials a construction of the type takes, as its page shows them.
struct Need {
  int workers, materials;
};
Need ConstructNeed(int type) {
  static const Need kNeeds[] = {{0, 0},    {1, 75},   {2, 150},  {3, 300},  {5, 600},  {7, 1200}, {9, 2500},
                                {5, 750},  {3, 900},  {5, 900},  {4, 350},  {5, 1500}, {9, 2000}, {9, 2000},
                                {9, 2000}, {9, 2000}, {9, 2000}, {9, 2500}, {5, 1000}};
  return type >= 0 && type < static_cast<int>(sizeof kNeeds / sizeof kNeeds[0]) ? kNeeds[type] : Need{1, 75};
}

// Workers and materials the next upgrade of a house takes (type 1..6, upgrades done 0..3).
Need UpgradeNeed(int type, int done) {
  static const Need kNeeds[6][4] = {{{1, 15}, {1, 30}, {1, 45}, {2, 60}},     {{1, 30}, {1, 60}, {2, 90}, {3, 120}},
                                    {{2, 60}, {2, 120}, {2, 180}, {3, 240}},  {{2, 120}, {2, 240}, {3, 360}, {4, 480}},
                                    {{2, 240}, {3, 480}, {3, 720}, {4, 960}}, {{3, 500}, {3, 1000}, {4, 1500}, {5, 2000}}};
  if (type < 1 || type > 6 || done < 0 || done > 3) return Need{9, 99999};
  return kNeeds[type - 1][done];
}

bool Player::BuyMaterials(int missing) {
  const Row* r = Find(resources_, "resources");
  const Row* pending = Find(resources_, "pending");
  if (!r || (pending && pending->Int("delivery") > 0)) return false;
  static const int kAmount[6] = {100, 250, 500, 1000, 2500, 5000};
  static const long long kCost[6] = {10000, 22500, 40000, 75000, 150000, 250000};
  const long long money = r->Int("money");
  // The smallest package that covers the need, else the biggest one affordable.
  int pick = -1;
  for (int p = 0; p < 6 && pick < 0; ++p)
    if (kAmount[p] >= missing && kCost[p] <= money) pick = p;
  if (pick < 0)
    for (int p = 5; p >= 0 && pick < 0; --p)
      if (kCost[p] <= money) pick = p;
  if (pick < 0) return false;
  if (!Button(kMaterialsFirst + pick) && !ClickButton(kTabMaterials)) return false;
  return ClickButton(kMaterialsFirst + pick);
}

bool Player::RaiseRent() {
  // Upgrades raise the rent for far less than new houses: the cheapest
  // upgrade of a house of the player's own goes first.
  upgradable_ = false;
  const Row* r = Find(resources_, "resources");
  if (!r) return false;
  const Row* best = nullptr;
  Need bestNeed{0, 0};
  for (const auto& p : plots_) {
    const int t = static_cast<int>(p.Int("type"));
    if (p.Int("owner") != 1 || t < 1 || t > 6 || p.Int("upgrades") >= 3) continue;
    upgradable_ = true;
    if (p.Int("state") != P_NORMAL || p.Int("job") || listed_.count(static_cast<int>(p.Int("id"))) || Tried(p))
      continue;
    const Need n = UpgradeNeed(t, static_cast<int>(p.Int("upgrades")));
    if (!best || n.materials < bestNeed.materials) best = &p, bestNeed = n;
  }
  if (!best) return false;
  if (r->Int("materials") < bestNeed.materials) return BuyMaterials(bestNeed.materials - static_cast<int>(r->Int("materials")));
  if (r->Int("free") < bestNeed.workers) return false;
  const int id = static_cast<int>(best->Int("id"));
  if (OnPlotPage(id, kHouseUpgrade)) return true;
  tried_[id] = clock_;
  return false;
}

bool Player::EnsureResources() { return EnsureFor(1); }

bool Player::EnsureFor(int type) {
  const Row* r = Find(resources_, "resources");
  const Row* pending = Find(resources_, "pending");
  if (!r) return false;
  const Need need = ConstructNeed(type);
  if (r->Int("free") < need.workers && (!pending || pending->Int("hire") == 0)) {
    static const int kPackage[3] = {1, 2, 3};
    const int missing = need.workers - static_cast<int>(r->Int("free"));
    if (ClickButton(kTabWorkers) || Button(kHireFirst, false)) {
      for (int p = 0; p < 3; ++p)
        if (kPackage[p] >= missing && ClickButton(kHireFirst + p)) return true;
      for (int p = 2; p >= 0; --p)
        if (ClickButton(kHireFirst + p)) return true;
    }
  }
  if (r->Int("materials") < need.materials && (!pending || pending->Int("delivery") == 0)) {
    static const int kAmount[6] = {100, 250, 500, 1000, 2500, 5000};
    const int missing = need.materials - static_cast<int>(r->Int("materials"));
    if (ClickButton(kTabMaterials) || Button(kMaterialsFirst, false)) {
      for (int p = 0; p < 6; ++p)
        if (kAmount[p] >= missing && ClickButton(kMaterialsFirst + p)) return true;
      for (int p = 5; p >= 0; --p)
        if (ClickButton(kMaterialsFirst + p)) return true;
    }
  }
  return false;
}

bool Player::Construct(int type, bool prime) {
  // A lot of the player's own, else one the city sells.
  int own = -1, city = -1;
  for (const auto& p : plots_) {
    if (p.Int("type") != 0 || p.Int("job") || p.Int("locked")) continue;
    if (prime && !p.Int("prime")) continue;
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
  if (!ClickPlot(own)) return false;
  if (IsBuildingType(type)) {
    if (!ClickButton(kPlotConstructBuilding)) return EnsureFor(type);
    if (ClickButton(kConstructBuildingBase + type)) return true;
  } else {
    if (!ClickButton(kPlotConstructHouse)) return EnsureFor(type);
    if (ClickButton(kConstructHouseFirst + type - 1)) return true;
  }
  ClickButton(kBack);
  return EnsureFor(type);
}

bool Player::BuildFor(int type, int count, bool prime) {
  if (OwnedOfType(type, prime) >= count) return false;
  if (!HasBlueprint(type)) return GetBlueprint(type);
  return Construct(type, prime);
}

bool Player::WorkGoal(const Row& g) {
  const int kind = static_cast<int>(g.Int("kind"));
  const int d1 = static_cast<int>(g.Int("data1")), d2 = static_cast<int>(g.Int("data2"));
  switch (kind) {
    case G_BLUEPRINT: return GetBlueprint(d1);
    case G_HOUSE: return BuildFor(d1, d2, false);
    case G_PREMIER: return BuildFor(d1, d2, true);
    case G_MONEY: return MakeMoney();
    case G_RENT:
      if (RaiseRent()) return true;
      if (upgradable_) return false;
      if (Construct(BestBlueprint(), false)) return true;
      for (const auto& p : plots_)
        if (p.Int("owner") == 0 && p.Int("type") > 0 && p.Int("type") < 7 && p.Int("state") == P_FORSALE &&
            !Tried(p) && OnPlotPage(static_cast<int>(p.Int("id")), kHouseBuy))
          return true;
        else if (p.Int("owner") == 0 && p.Int("state") == P_FORSALE)
          tried_[static_cast<int>(p.Int("id"))] = clock_;
      for (const auto& p : plots_)
        if (p.Int("owner") == 1 && p.Int("type") > 0 && p.Int("type") < 7 && p.Int("state") == P_NORMAL &&
            !p.Int("job") && !Tried(p)) {
          if (OnPlotPage(static_cast<int>(p.Int("id")), kHouseUpgrade)) return true;
          tried_[static_cast<int>(p.Int("id"))] = clock_;
        }
      return false;
    case G_CONSTRUCT:
    case G_COUNT:
    case G_FULL: return Construct(BestBlueprint(), false);
    case G_PRIME: return Construct(BestBlueprint(), true);
    case G_BUY:
      for (const auto& p : plots_)
        if (p.Int("owner") == 0 && p.Int("type") > 0 && p.Int("state") == P_FORSALE &&
            OnPlotPage(static_cast<int>(p.Int("id")), kHouseBuy))
          return true;
      return false;
    case G_SELL:
      for (const auto& p : plots_)
        if (p.Int("owner") == 1 && p.Int("type") > 0 && p.Int("state") == P_NORMAL && !p.Int("job") &&
            OnPlotPage(static_cast<int>(p.Int("id")), kHouseSell)) {
          listed_.insert(static_cast<int>(p.Int("id")));
          return true;
        }
      return Construct(BestBlueprint(), false);
    case G_INSPECT:
    case G_PERMIT:
    case G_UPGRADE:
    case G_FOURSTAR: {
      const int cmd = kind == G_INSPECT ? kHouseInspect : kind == G_PERMIT ? kHousePermit : kHouseUpgrade;
      for (const auto& p : plots_)
        if (p.Int("owner") == 1 && p.Int("type") > 0 && p.Int("type") < 7 && p.Int("state") == P_NORMAL &&
            !p.Int("job") && OnPlotPage(static_cast<int>(p.Int("id")), cmd))
          return true;
      return Construct(BestBlueprint(), false);
    }
    case G_DONATE:
      for (const auto& p : plots_)
        if (p.Int("owner") == 1 && p.Int("type") >= 7 && OnPlotPage(static_cast<int>(p.Int("id")), kBuildingDonate))
          return true;
      return false;
    case G_WORKERS: return EnsureResources();
    default: return false;
  }
}

bool Player::MakeMoney() {
  // Money comes from houses built and sold; the houses other goals ask for
  // are kept.
  const Row* res = Find(resources_, "resources");
  if (!res) return false;
  std::map<int, int> keep;
  for (const auto& o : goals_)
    if (o.Int("kind") == G_HOUSE || o.Int("kind") == G_PREMIER)
      keep[static_cast<int>(o.Int("data1"))] += static_cast<int>(o.Int("data2"));
  bool rentGoal = false;
  for (const auto& o : goals_)
    if (o.Int("kind") == G_RENT && !o.Int("met")) rentGoal = true;
  for (const auto& p : plots_) {
    const int t = static_cast<int>(p.Int("type"));
    if (p.Int("owner") != 1 || t < 1 || t > 6 || p.Int("state") != P_NORMAL || p.Int("job") || Tried(p)) continue;
    if (keep[t] > 0) {
      --keep[t];
      continue;
    }
    if (rentGoal) continue;
    if (razing_.count(static_cast<int>(p.Int("id")))) {
      // A house bought for its lot comes down, for a dearer one.
      if (OnPlotPage(static_cast<int>(p.Int("id")), kHouseDemolish)) {
        razing_.erase(static_cast<int>(p.Int("id")));
        return true;
      }
      tried_[static_cast<int>(p.Int("id"))] = clock_;
      continue;
    }
    if (OnPlotPage(static_cast<int>(p.Int("id")), kHouseSell)) {
      listed_.insert(static_cast<int>(p.Int("id")));
      return true;
    }
    tried_[static_cast<int>(p.Int("id"))] = clock_;
  }
  if (res->Int("money") < 40000 || houseGoalOpen_) return false;
  if (!rentGoal && GrowBuilder()) return true;
  return Construct(BestBlueprint(), false);
}

bool Player::GrowBuilder() {
  // A dearer blueprint once the money easily covers it; with no lot to be
  // had, a cheap house for sale is bought to be pulled down for its lot
  // when the dearest house the player can build is worth far more.
  static const long long kValue[7] = {25000, 50000, 75000, 150000, 300000, 600000, 1200000};
  static const long long kBlueprintCost[7] = {0, 15000, 30000, 60000, 120000, 240000, 500000};
  const Row* res = Find(resources_, "resources");
  if (!res) return false;
  const long long money = res->Int("money");
  const int best = BestBlueprint();
  if (best < 6 && kBlueprintCost[best + 1] * 2 <= money && GetBlueprint(best + 1)) return true;
  bool lot = false;
  for (const auto& p : plots_)
    if (p.Int("owner") == 1 && p.Int("state") == P_DEMOLISHING) lot = true;  // a lot on its way
  for (const auto& p : plots_)
    if (p.Int("type") == 0 && !p.Int("job") && !p.Int("locked") &&
        ((p.Int("owner") == 1 && p.Int("state") == P_NORMAL) || (p.Int("owner") == 0 && p.Int("state") == P_FORSALE)))
      lot = true;
  if (lot || !razing_.empty()) return false;
  const Row* cheapest = nullptr;
  for (const auto& p : plots_)
    if (p.Int("owner") == 0 && p.Int("type") >= 1 && p.Int("type") <= 6 && p.Int("state") == P_FORSALE && !Tried(p) &&
        (!cheapest || p.Int("value") < cheapest->Int("value")))
      cheapest = &p;
  if (!cheapest) return false;
  const long long build = 100LL * ConstructNeed(best).materials;
  if (kValue[best] * 85 / 100 < cheapest->Int("value") + build + 10000 || money < cheapest->Int("value") + build)
    return false;
  const int id = static_cast<int>(cheapest->Int("id"));
  if (OnPlotPage(id, kHouseBuy)) {
    razing_.insert(id);
    return true;
  }
  tried_[id] = clock_;
  return false;
}

bool Player::RentGoalOpen() const {
  for (const auto& g : goals_)
    if (g.Int("kind") == G_RENT && !g.Int("met") && !g.Int("hidden")) return true;
  return false;
}

long long Player::LevelLeftMs() const {
  for (const auto& s : state_)
    if (s.word == "time") return s.Int("left");
  return 0;
}

bool Player::EarlyRentHouse() {
  // With a rent goal open, a lot the house goals do not need gets a house at
  // once, when the materials on hand cover it and the goals' houses.
  bool rent = false;
  int lotsNeeded = 0, materialsNeeded = 0;
  for (const auto& g : goals_) {
    if (g.Int("met") || g.Int("hidden")) continue;
    const int kind = static_cast<int>(g.Int("kind"));
    if (kind == G_RENT) rent = true;
    if (kind == G_HOUSE || kind == G_PREMIER) {
      const int missing = static_cast<int>(g.Int("data2") - std::max<long long>(0, g.Int("current")));
      const int t = static_cast<int>(g.Int("data1"));
      if (missing > 0) lotsNeeded += missing;
      // A goal whose blueprint is on hand builds soon: its materials are kept.
      if (missing > 0 && HasBlueprint(t)) materialsNeeded += missing * ConstructNeed(t).materials;
    }
  }
  const Row* r = Find(resources_, "resources");
  if (!rent || !r) return false;
  int lots = 0;
  for (const auto& p : plots_)
    if (p.Int("owner") == 1 && p.Int("type") == 0 && p.Int("state") == P_NORMAL && !p.Int("job") && !p.Int("locked"))
      ++lots;
  const int type = BestBlueprint();
  const Need need = ConstructNeed(type);
  if (lots <= lotsNeeded || r->Int("free") < need.workers || r->Int("materials") < need.materials + materialsNeeded)
    return false;
  return Construct(type, false);
}

bool Player::Act() {
  houseGoalOpen_ = false;
  if (HandleEvents()) return true;
  if (EarlyRentHouse()) return true;
  bool open = false;
  for (const auto& g : goals_) {
    if (g.Int("met") || g.Int("hidden")) continue;
    open = true;
    if (WorkGoal(g)) return true;
    // The lots are kept for the houses a goal names until it is met.
    const int kind = static_cast<int>(g.Int("kind"));
    if (kind == G_HOUSE || kind == G_PREMIER) {
      houseGoalOpen_ = true;
      if (MakeMoney()) return true;
      // While saving up, upgrades raise the income, when the level has
      // time left for them to pay back.
      return RentGoalOpen() && LevelLeftMs() > kUpgradePaybackMs && RaiseRent();
    }
  }
  // Nothing the goals ask can be done yet: earn what it takes.
  return open && MakeMoney();
}

}  // namespace lp
