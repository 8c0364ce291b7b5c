#include "gameplay/GameplayInstall.h"

#include "gameplay/bar/Bar.h"
#include "gameplay/effects/LevelEnd.h"
#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/goals/GoalMiniBar.h"
#include "gameplay/mail/MailState.h"
#include "gameplay/map/HouseLogics.h"
#include "gameplay/people/Person.h"
#include "gameplay/play/PlayState.h"
#include "gameplay/signs/SignMgr.h"
#include "gameplay/tutorial/Tutorial.h"
#include "shell/logics/Logics.h"

bool AddGameplayEffectLogics(CLogicMgr* pLogics) {
  if (!pLogics) return false;
  const LogicName names[] = {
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
  bool ok = true;
  for (const LogicName& n : names) ok = pLogics->RegisterLogic(n.pfnLogic, n.sName, 0) != nullptr && ok;
  return ok;
}

void InstallGameplayHooks() {
  InstallMailScreen();
  InstallPlayState();
  AddLogicSet([](CLogicMgr& m) { return AddGameplayEffectLogics(&m); });
  AddLogicSet(AddGoalMiniBarLogics);
  AddLogicSet([](CLogicMgr& m) { return AddHouseLogics(&m); });
  AddLogicSet(AddBarLogics);
  AddLogicSet([](CLogicMgr& m) { return AddSignLogics(&m); });
  AddLogicSet([](CLogicMgr& m) { return AddMailLogics(&m); });
  AddLogicSet([](CLogicMgr& m) { return AddTutorialLogics(&m); });
}
