#include "shell/logics/Logics.h"

#include <iterator>

#include "shell/logics/GenericLogics.h"
#include "shell/logics/LogoLogics.h"
#include "zuv32/libs/EngineBase/EngineObject.h"

namespace {

// Logics still to come. Their screens and gameplay are not written yet, so
// their names run DoNothing; when a logic lands, its line goes from here and
// the table below names the real function.
namespace pending {
constexpr SpriteLogicFn LevelEndSignLogic = DoNothing;
constexpr SpriteLogicFn LevelEndBonusSignLogic = DoNothing;
constexpr SpriteLogicFn LevelEndRatingLogic = DoNothing;
constexpr SpriteLogicFn LevelRequestServerDataSign = DoNothing;
constexpr SpriteLogicFn LevelStarLogic = DoNothing;
constexpr SpriteLogicFn GameOverSignLogic = DoNothing;
constexpr SpriteLogicFn ExplodeImagePiecesLogic = DoNothing;
constexpr SpriteLogicFn FireworksBallLogic = DoNothing;
constexpr SpriteLogicFn PopupTipSignLogic = DoNothing;
constexpr SpriteLogicFn PopupTipArrowLogic = DoNothing;
constexpr SpriteLogicFn PlotSelectionLogic = DoNothing;
constexpr SpriteLogicFn PlotHoverLogic = DoNothing;
constexpr SpriteLogicFn PlotCollectRentAniLogic = DoNothing;
constexpr SpriteLogicFn PlotSoldAniLogic = DoNothing;
constexpr SpriteLogicFn PlotHardhatDriveLogic = DoNothing;
constexpr SpriteLogicFn PlotFireworkLogic = DoNothing;
constexpr SpriteLogicFn PlotCompoundAniLogic = DoNothing;
constexpr SpriteLogicFn PlotStarLogic = DoNothing;
constexpr SpriteLogicFn PlotGlowLogic = DoNothing;
constexpr SpriteLogicFn HouseJobLogic = DoNothing;
constexpr SpriteLogicFn HouseJobBarLogic = DoNothing;
constexpr SpriteLogicFn HouseStateLogic = DoNothing;
constexpr SpriteLogicFn HouseUpgradeLogic = DoNothing;
constexpr SpriteLogicFn HouseWorkersLogic = DoNothing;
constexpr SpriteLogicFn HouseConstructLogic = DoNothing;
constexpr SpriteLogicFn HouseDemolishLogic = DoNothing;
constexpr SpriteLogicFn HouseDemolishExploLogic = DoNothing;
constexpr SpriteLogicFn HousePriceLogic = DoNothing;
constexpr SpriteLogicFn HousePrimeLogic = DoNothing;
constexpr SpriteLogicFn HouseInspectedLogic = DoNothing;
constexpr SpriteLogicFn HousePermitLogic = DoNothing;
constexpr SpriteLogicFn HouseDonateLogic = DoNothing;
constexpr SpriteLogicFn HouseAddValueToEarningsLogic = DoNothing;
constexpr SpriteLogicFn BarMenuResGetMeterLogic = DoNothing;
constexpr SpriteLogicFn BarMenuJobMeterLogic = DoNothing;
constexpr SpriteLogicFn BarMenuBankJobMeterLogic = DoNothing;
constexpr SpriteLogicFn BarMenuTabFlashLogic = DoNothing;
constexpr SpriteLogicFn BarOppDeadlineMeterLogic = DoNothing;
constexpr SpriteLogicFn BarOppDeadlineBarLogic = DoNothing;
constexpr SpriteLogicFn BarOppDeadlineStarLogic = DoNothing;
constexpr SpriteLogicFn BarTabHeaderLogic = DoNothing;
constexpr SpriteLogicFn TipArrowLogic = DoNothing;
constexpr SpriteLogicFn PersonLogic = DoNothing;
constexpr SpriteLogicFn PersonBlinkLogic = DoNothing;
constexpr SpriteLogicFn PersonBubbleLogic = DoNothing;
constexpr SpriteLogicFn SignLogic = DoNothing;
constexpr SpriteLogicFn SignPersonLogic = DoNothing;
constexpr SpriteLogicFn SignPersonBlinkLogic = DoNothing;
constexpr SpriteLogicFn SignButtonLogic = DoNothing;
constexpr SpriteLogicFn SignConfettiLogic = DoNothing;
constexpr SpriteLogicFn GlobeButtonGlowLogic = DoNothing;
constexpr SpriteLogicFn GlobeCityNameIntroLogic = DoNothing;
constexpr SpriteLogicFn GlobeGiftLogic = DoNothing;
constexpr SpriteLogicFn GlobeAwardLogic = DoNothing;
constexpr SpriteLogicFn GlobeCloudLogic = DoNothing;
constexpr SpriteLogicFn TitlePersonLogic = DoNothing;
constexpr SpriteLogicFn TitleHouseLogic = DoNothing;
constexpr SpriteLogicFn TitleLogoLogic = DoNothing;
constexpr SpriteLogicFn TitlePlotCollectRentAniLogic = DoNothing;
constexpr SpriteLogicFn TitlePlotSoldAniLogic = DoNothing;
constexpr SpriteLogicFn TitlePlotHardhatDriveLogic = DoNothing;
constexpr SpriteLogicFn TitlePlotGlowLogic = DoNothing;
constexpr SpriteLogicFn TitleHouseStateLogic = DoNothing;
constexpr SpriteLogicFn TitleHouseConstructLogic = DoNothing;
constexpr SpriteLogicFn TitleHouseDemolishLogic = DoNothing;
constexpr SpriteLogicFn TitleHouseDemolishExploLogic = DoNothing;
constexpr SpriteLogicFn GoalMiniLogic = DoNothing;
constexpr SpriteLogicFn GoalMiniBarLogic = DoNothing;
constexpr SpriteLogicFn MailDialogLogic = DoNothing;
}  // namespace pending

using namespace pending;

// Four names share a function with another: TitleCloudLogic, TitlePlotFireworkLogic,
// TitlePlotStarLogic and TitleHousePriceLogic.
constexpr LogicName kLogicNames[] = {
    // Generic.
    {"AniCycle", AniCycle},
    {"DoNothing", DoNothing},
    {"AniCycleRemove", AniCycleRemove},
    {"DoNothingRemove", DoNothingRemove},
    {"AlphaCycle", AlphaCycle},
    {"FlyingObjectLogic", FlyingObjectLogic},
    {"DirectFlyingObjectLogic", DirectFlyingObjectLogic},
    {"PopupHintLogic", PopupHintLogic},
    {"PopupStaticHintLogic", PopupStaticHintLogic},
    {"PopupCursorHintLogic", PopupCursorHintLogic},
    {"AniAlphaForwardLogic", AniAlphaForwardLogic},
    {"AniAlphaForwardCustomLogic", AniAlphaForwardCustomLogic},
    {"FadeInOutSignLogic", FadeInOutSignLogic},
    {"AttentionFlashLogic", AttentionFlashLogic},
    {"AttentionContinueFlashLogic", AttentionContinueFlashLogic},
    {"FlashLogic", FlashLogic},
    {"TileFadeInLogic", TileFadeInLogic},
    {"GenericQorFuncBaseTXYLogic", GenericQorFuncBaseTXYLogic},
    {"AlphaTrailLogic", AlphaTrailLogic},
    {"PopupPartyHintLogic", PopupPartyHintLogic},
    {"DemolishCheatLogic", DemolishCheatLogic},
    {"MenuButtonLogic", MenuButtonLogic},
    // Logo screen.
    {"LogoBallLogic", LogoBallLogic},
    {"LogoStarLogic", LogoStarLogic},
    {"LogoUrlLogic", LogoUrlLogic},
    // Level end.
    {"LevelEndSignLogic", LevelEndSignLogic},
    {"LevelEndBonusSignLogic", LevelEndBonusSignLogic},
    {"LevelEndRatingLogic", LevelEndRatingLogic},
    {"LevelRequestServerDataSign", LevelRequestServerDataSign},
    {"LevelStarLogic", LevelStarLogic},
    {"GameOverSignLogic", GameOverSignLogic},
    // Screen effects.
    {"ExplodeImagePiecesLogic", ExplodeImagePiecesLogic},
    {"FireworksBallLogic", FireworksBallLogic},
    // Popup tips.
    {"PopupTipSignLogic", PopupTipSignLogic},
    {"PopupTipArrowLogic", PopupTipArrowLogic},
    // Plot effects.
    {"PlotSelectionLogic", PlotSelectionLogic},
    {"PlotHoverLogic", PlotHoverLogic},
    {"PlotCollectRentAniLogic", PlotCollectRentAniLogic},
    {"PlotSoldAniLogic", PlotSoldAniLogic},
    {"PlotHardhatDriveLogic", PlotHardhatDriveLogic},
    {"PlotFireworkLogic", PlotFireworkLogic},
    {"PlotCompoundAniLogic", PlotCompoundAniLogic},
    {"PlotStarLogic", PlotStarLogic},
    {"PlotGlowLogic", PlotGlowLogic},
    // Houses.
    {"HouseJobLogic", HouseJobLogic},
    {"HouseJobBarLogic", HouseJobBarLogic},
    {"HouseStateLogic", HouseStateLogic},
    {"HouseUpgradeLogic", HouseUpgradeLogic},
    {"HouseWorkersLogic", HouseWorkersLogic},
    {"HouseConstructLogic", HouseConstructLogic},
    {"HouseDemolishLogic", HouseDemolishLogic},
    {"HouseDemolishExploLogic", HouseDemolishExploLogic},
    {"HousePriceLogic", HousePriceLogic},
    {"HousePrimeLogic", HousePrimeLogic},
    {"HouseInspectedLogic", HouseInspectedLogic},
    {"HousePermitLogic", HousePermitLogic},
    {"HouseDonateLogic", HouseDonateLogic},
    {"HouseAddValueToEarningsLogic", HouseAddValueToEarningsLogic},
    // Bottom bar.
    {"BarMenuResGetMeterLogic", BarMenuResGetMeterLogic},
    {"BarMenuJobMeterLogic", BarMenuJobMeterLogic},
    {"BarMenuBankJobMeterLogic", BarMenuBankJobMeterLogic},
    {"BarMenuTabFlashLogic", BarMenuTabFlashLogic},
    {"BarOppDeadlineMeterLogic", BarOppDeadlineMeterLogic},
    {"BarOppDeadlineBarLogic", BarOppDeadlineBarLogic},
    {"BarOppDeadlineStarLogic", BarOppDeadlineStarLogic},
    {"BarTabHeaderLogic", BarTabHeaderLogic},
    // Tutorial.
    {"TipArrowLogic", TipArrowLogic},
    // People and signs.
    {"PersonLogic", PersonLogic},
    {"PersonBlinkLogic", PersonBlinkLogic},
    {"PersonBubbleLogic", PersonBubbleLogic},
    {"SignLogic", SignLogic},
    {"SignPersonLogic", SignPersonLogic},
    {"SignPersonBlinkLogic", SignPersonBlinkLogic},
    {"SignButtonLogic", SignButtonLogic},
    {"SignConfettiLogic", SignConfettiLogic},
    // Globe.
    {"GlobeButtonGlowLogic", GlobeButtonGlowLogic},
    {"GlobeCityNameIntroLogic", GlobeCityNameIntroLogic},
    {"GlobeGiftLogic", GlobeGiftLogic},
    {"GlobeAwardLogic", GlobeAwardLogic},
    {"GlobeCloudLogic", GlobeCloudLogic},
    // Title screen and its demo town.
    {"TitlePersonLogic", TitlePersonLogic},
    {"TitleHouseLogic", TitleHouseLogic},
    {"TitleLogoLogic", TitleLogoLogic},
    {"TitleCloudLogic", GlobeCloudLogic},
    {"TitlePlotCollectRentAniLogic", TitlePlotCollectRentAniLogic},
    {"TitlePlotSoldAniLogic", TitlePlotSoldAniLogic},
    {"TitlePlotHardhatDriveLogic", TitlePlotHardhatDriveLogic},
    {"TitlePlotFireworkLogic", PlotFireworkLogic},
    {"TitlePlotStarLogic", PlotStarLogic},
    {"TitlePlotGlowLogic", TitlePlotGlowLogic},
    {"TitleHouseStateLogic", TitleHouseStateLogic},
    {"TitleHouseConstructLogic", TitleHouseConstructLogic},
    {"TitleHouseDemolishLogic", TitleHouseDemolishLogic},
    {"TitleHouseDemolishExploLogic", TitleHouseDemolishExploLogic},
    {"TitleHousePriceLogic", DoNothing},
    // Goals and mail.
    {"GoalMiniLogic", GoalMiniLogic},
    {"GoalMiniBarLogic", GoalMiniBarLogic},
    {"MailDialogLogic", MailDialogLogic},
};

}  // namespace

const LogicName* GetLogicNames(size_t* pCount) {
  if (pCount) *pCount = std::size(kLogicNames);
  return kLogicNames;
}

bool AddLogics(CEngineLinks* pEngine) {
  CLogicMgr* mgr = pEngine ? pEngine->GetLogicMgr() : nullptr;
  if (!mgr) return false;
  bool ok = true;
  for (const LogicName& n : kLogicNames) ok = mgr->RegisterLogic(n.pfnLogic, n.sName, 0) != nullptr && ok;
  return ok;
}
