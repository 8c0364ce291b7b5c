/*
 * Ties the gameplay to the shell in one call: InstallGameplay hands over the resource plots and
 * map upcalls, installs the mail and play screens, then passes on the functions that register
 * sprite logics by name. The screen-effect, level-end and person logics have their table here,
 * which can also be read or registered on its own.
 */
#include "gameplay/GameplayInstall.h"

#include "gameplay/bar/Bar.h"
#include "gameplay/effects/LevelEnd.h"
#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/goals/GoalMiniBar.h"
#include "gameplay/mail/MailState.h"
#include "gameplay/map/HouseLogics.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/market/MapUpcalls.h"
#include "gameplay/people/Person.h"
#include "gameplay/play/PlayState.h"
#include "gameplay/resources/PlayerResources.h"
#include "gameplay/signs/SignMgr.h"
#include "gameplay/tutorial/Tutorial.h"
#include "shell/logics/Logics.h"

namespace {
const LogicName kEffectLogics[] = {
    {"ExplodeImagePiecesLogic", ExplodeImagePiecesLogic},
    {"FireworksBallLogic", FireworksBallLogic},
    {"GameOverSignLogic", GameOverSignLogic},
    {"LevelEndSignLogic", LevelEndSignLogic},
    {"LevelEndBonusSignLogic", LevelEndBonusSignLogic},
    {"LevelEndRatingLogic", LevelEndRatingLogic},
    {"LevelRequestServerDataSign", LevelRequestServerDataSign},
    {"LevelStarLogic", LevelStarLogic},
    {"PersonLogic", PersonLogic},
    {"PersonBlinkLogic", PersonBlinkLogic},
    {"PersonBubbleLogic", PersonBubbleLogic},
};
}  // namespace

const LogicName* GetGameplayEffectLogics(size_t* pCount) {
  // The caller gets a bare pointer, so this count is its only bound; a null pCount skips it.
  if (pCount) *pCount = sizeof(kEffectLogics) / sizeof(kEffectLogics[0]);
  return kEffectLogics;
}

bool AddGameplayEffectLogics(CLogicMgr* pLogics) {
  if (!pLogics) return false;
  bool ok = true;
  // The call stands before "&& ok", so one failed registration doesn't keep the later ones from
  // being tried.
  for (const LogicName& n : kEffectLogics) ok = pLogics->RegisterLogic(n.pfnLogic, n.sName, 0) != nullptr && ok;
  return ok;
}

void InstallGameplay() {
  SetResourcePlots(&GetMapResourcePlots());
  SetMapUpcalls(&GetModelMapUpcalls());
  InstallMailScreen();
  InstallPlayState();
  // AddLogicSet takes functions on a CLogicMgr reference; the lambdas adapt those that want a
  // pointer.
  AddLogicSet([](CLogicMgr& m) { return AddGameplayEffectLogics(&m); });
  AddLogicSet(AddGoalMiniBarLogics);
  AddLogicSet([](CLogicMgr& m) { return AddHouseLogics(&m); });
  AddLogicSet(AddBarLogics);
  AddLogicSet([](CLogicMgr& m) { return AddSignLogics(&m); });
  AddLogicSet([](CLogicMgr& m) { return AddMailLogics(&m); });
  AddLogicSet([](CLogicMgr& m) { return AddTutorialLogics(&m); });
}
