#include "gameplay/GameplayInstall.h"

#include "gameplay/GoalMiniBar.h"
#include "gameplay/HouseTypes.h"
#include "gameplay/HouseLogics.h"
#include "gameplay/ScreenEffects.h"
#include "gameplay/play/PlayState.h"
#include "shell/GameMgr.h"
#include "zuv32/libs/Zuv/Engine.h"

void InstallGameplayHooks() {
  GameHooks& h = GetGameHooks();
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
    };
  }
}
