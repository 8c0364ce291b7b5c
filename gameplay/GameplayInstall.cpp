#include "gameplay/GameplayInstall.h"

#include "gameplay/bar/Bar.h"
#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/goals/GoalMiniBar.h"
#include "gameplay/mail/MailState.h"
#include "gameplay/map/HouseLogics.h"
#include "gameplay/play/PlayState.h"
#include "gameplay/signs/SignMgr.h"
#include "gameplay/tutorial/Tutorial.h"
#include "shell/logics/Logics.h"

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
