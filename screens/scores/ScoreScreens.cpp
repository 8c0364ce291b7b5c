#include "screens/scores/ScoreScreens.h"

#include "screens/scores/ScoreName.h"
#include "screens/scores/ScoresScreen.h"
#include "screens/tellfriend/TellFriend.h"
#include "shell/gamemgr/GameState.h"
#include "shell/gamemgr/StateFactory.h"

namespace {

template <class T>
CGameState* MakeState() {
  return new T();
}

}  // namespace

void InstallScoreScreens() {
  RegisterStateMaker(STATE_SCORENAME, MakeState<CScoreNameState>);
  RegisterStateMaker(STATE_SCORES, MakeState<CScoresState>);
  RegisterStateMaker(STATE_TELLFRIEND, MakeState<CTellFriendState>);
  RegisterStateMaker(STATE_WORKINGTELLAFRIEND, MakeState<CWorkingTellAFriendState>);
}
