#include "gameplay/GameplayInstall.h"

#include "gameplay/goals/GoalMiniBar.h"
#include "gameplay/houses/HouseTypes.h"
#include "gameplay/houses/HouseLogics.h"
#include "gameplay/effects/ScreenEffects.h"
#include "shell/gamemgr/GameMgr.h"
#include "gameplay/bar/Bar.h"
#include "gameplay/mail/MailState.h"
#include "gameplay/signs/SignMgr.h"
#include "gameplay/tutorial/Tutorial.h"
#include "gameplay/play/PlayState.h"
#include "zuv32/libs/Zuv/Engine.h"

void InstallGameplayHooks() {
  GameHooks& h = GetGameHooks();
  InstallMailScreen();
  if (!h.initHouseData) h.initHouseData = InitHouseTypeTexts;
  InstallPlayState();
  // The gameplay's own logics replace their placeholders after the shell's table.
  static bool s_bEffectLogics = false;
  if (!s_bEffectLogics) {
    s_bEffectLogics = true;
    h.addLogics = [prev = h.addLogics] {
      if (prev) prev();
      AddGameplayEffectLogics(GetZuvEngine().GetLogicMgr());
      if (CLogicMgr* pLogics = GetZuvEngine().GetLogicMgr()) AddGoalMiniBarLogics(*pLogics);
      AddHouseLogics(GetZuvEngine().GetLogicMgr());
      if (CLogicMgr* pLogics = GetZuvEngine().GetLogicMgr()) AddBarLogics(*pLogics);
      AddSignLogics(GetZuvEngine().GetLogicMgr());
      AddMailLogics(GetZuvEngine().GetLogicMgr());
      AddTutorialLogics(GetZuvEngine().GetLogicMgr());
    };
  }
}
