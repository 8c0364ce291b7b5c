#include "app/GameParts.h"

#include "gameplay/houses/HouseTypes.h"
#include "gameplay/play/PlayState.h"
#include "gameplay/play/PlayStats.h"
#include "online/HighScoreMgr.h"
#include "screens/dialogs/OptionsDialog.h"
#include "shell/gameutil/GameUtil.h"

void CTessarineParts::InitHouseData() { InitHouseTypeTexts(); }

void CTessarineParts::ShowOptionsDialog(bool bDim) { ::ShowOptionsDialog(bDim); }

bool CTessarineParts::OnOtherCommand(int nId, LPARAM lParam) { return OnPlayStartLevelCommand(nId, lParam); }

bool FillFinishedGameFacts(FinishedGameFacts& f) {
  const PlayGame& g = GetPlayGame();
  f.nMode = GetGameMode();
  f.nLevel = g.nLevel;
  f.nCompletionTime = g.nLevelTime;
  f.nWorkersEmployed = GetGameStats().Get(PLAYSTAT_WORKERS_RECEIVED);
  f.nMaterialsUsed = GetGameStats().Get(PLAYSTAT_MATERIALS_SPENT);
  f.sGameGuid = g.sGameId;
  f.nGameStart = static_cast<int64_t>(g.nGameStartTime);
  // Only a casual town has a table.
  return f.nMode == 1;
}
