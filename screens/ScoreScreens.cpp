/*
 * Ties four score and tell-a-friend state ids to functions that create their screens; registering
 * them builds no screen yet.
 */
#include "screens/ScoreScreens.h"

#include "screens/ScoreName.h"
#include "screens/ScoresScreen.h"
#include "screens/TellFriend.h"
#include "shell/GameState.h"
#include "shell/StateFactory.h"

namespace {

// Each call hands the caller a new object through a raw pointer.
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
