/*
 * Ties four screen state numbers to the classes that implement them, so the state manager can
 * switch to each screen by number alone.
 */
#include "screens/scores/ScoreScreens.h"

#include "screens/scores/ScoreName.h"
#include "screens/scores/ScoresScreen.h"
#include "screens/tellfriend/TellFriend.h"
#include "shell/gamemgr/GameState.h"
#include "shell/gamemgr/StateFactory.h"

void InstallScoreScreens() {
  RegisterState<CScoreNameState>(STATE_SCORENAME);
  RegisterState<CScoresState>(STATE_SCORES);
  RegisterState<CTellFriendState>(STATE_TELLFRIEND);
  RegisterState<CWorkingTellAFriendState>(STATE_WORKINGTELLAFRIEND);
}
