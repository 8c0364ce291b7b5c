#include "gameplay/GameplayInstall.h"

#include "gameplay/HouseTypes.h"
#include "shell/GameMgr.h"

void InstallGameplayHooks() {
  GameHooks& h = GetGameHooks();
  if (!h.initHouseData) h.initHouseData = InitHouseTypeTexts;
}
