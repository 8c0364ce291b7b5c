// Command ids, goal kinds and plot states as the game's queries show them.
#pragma once

namespace lp {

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
constexpr int kModeNewEndless = 24103;
constexpr int kMessageNo = 42037;
constexpr int kTitleOptions = 40014;
constexpr int kDialogOk = 42032;
// The options dialog's check boxes, top down: full screen, no world records.
constexpr int kOptionsWorldRecordsBox = 1;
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
enum {
  G_MONEY = 1,
  G_HOUSE = 2,
  G_COUNT = 3,
  G_BLUEPRINT = 4,
  G_TUTORIAL = 5,
  G_BUY = 6,
  G_SELL = 7,
  G_CONSTRUCT = 8,
  G_RENT = 9,
  G_PRIME = 10,
  G_INSPECT = 11,
  G_PERMIT = 12,
  G_PREMIER = 13,
  G_DONATE = 14,
  G_UPGRADE = 15,
  G_FOURSTAR = 16,
  G_FULL = 17,
  G_EMPTY = 18,
  G_WORKERS = 19,
  G_DEMOLISH = 20,
  G_REPAIR = 21
};
// Plot states.
enum { P_NORMAL = 0, P_DAMAGED = 1, P_FORSALE = 3, P_DEMOLISHING = 5, P_OFFER = 7, P_TAXES = 8, P_MAIL = 9 };
constexpr int kStep = 250;
// How long the player looks at the globe after a city (its gift and its
// sparkles) and at the scores table; after the last level played, at the
// globe a while longer (the finished career's talk, award and sparkles).
constexpr int kGlobeDwellMs = 7000;
constexpr int kScoresDwellMs = 4000;
constexpr int kLastGlobeDwellMs = 25000;
// Level time an upgrade takes to earn its materials back in rent.
constexpr long long kUpgradePaybackMs = 200000;

}  // namespace lp
