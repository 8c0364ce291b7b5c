#include "screens/Screens.h"

#include "gameplay/play/PlayState.h"
#include "screens/ConnectionDialogs.h"
#include "screens/GlobeLogics.h"
#include "screens/HowToPlay.h"
#include "screens/GameMenu.h"
#include "screens/LoadingState.h"
#include "screens/LogoState.h"
#include "screens/OptionsDialog.h"
#include "screens/PopupTips.h"
#include "screens/ScoreScreens.h"
#include "screens/UserDialogs.h"
#include "shell/GameMgr.h"
#include "shell/StateFactory.h"

namespace {

template <class T>
CGameState* Make() {
  return new T();
}

}  // namespace

void InstallScreens() {
  RegisterStateMaker(STATE_LOADING, Make<CLoadingState>);
  RegisterStateMaker(STATE_LOGO, Make<CLogoState>);
  RegisterStateMaker(STATE_LOGO2, Make<CLogo2State>);
  RegisterStateMaker(STATE_OPTIONS, Make<COptionsState>);
  RegisterStateMaker(STATE_USERLIST, Make<CUserListState>);
  RegisterStateMaker(STATE_USERNAME, Make<CUserNameState>);
  GetGameHooks().showOptionsDialog = [](bool bDim) { ShowOptionsDialog(bDim); };
  InstallScoreScreens();
  InstallTipAndConnectionScreens();
  InstallGameMenu();
  InstallGlobe();
  PlayDialogs& play = GetPlayDialogs();
  play.showQuitDialog = [](bool bDim) { return ShowQuitDialog(bDim); };
  play.showGameplayDialog = [](bool bDim) { return ShowGameplayDialog(bDim); };
  play.getQuitToDesktop = [] { return GetQuitToDesktop(); };
  play.getQuitCancelled = [] { return GetQuitCancelled(); };
}
