/*
 * Joins the screens to the shell: state ids are registered with their classes, other screens run
 * their own install functions, and the play state receives an object through which it opens
 * dialogs. The script queries are added by a separate call.
 */
#include "screens/Screens.h"

#include "gameplay/play/PlayState.h"
#include "screens/connection/ConnectionDialogs.h"
#include "screens/dialogs/GameMenu.h"
#include "screens/dialogs/OptionsDialog.h"
#include "screens/dialogs/UserDialogs.h"
#include "screens/front/LoadingState.h"
#include "screens/front/LogoState.h"
#include "screens/globe/GlobeLogics.h"
#include "screens/globe/GlobeState.h"
#include "screens/scores/ScoreName.h"
#include "screens/scores/ScoreScreens.h"
#include "screens/scores/ScoresScreen.h"
#include "screens/tips/HowToPlay.h"
#include "screens/tips/PopupTips.h"
#include "screens/title/TitleState.h"
#include "shell/gamemgr/StateFactory.h"

namespace {
// The play screen's dialogs.
class CScreenPlayDialogs : public CPlayDialogs {
 public:
  // The leading :: picks the global function; without it each of these methods would call itself
  // without end.
  bool ShowQuitDialog(bool bDim) override { return ::ShowQuitDialog(bDim); }
  bool ShowGameplayDialog(bool bDim) override { return ::ShowGameplayDialog(bDim); }
  bool GetQuitToDesktop() override { return ::GetQuitToDesktop(); }
  bool GetQuitCancelled() override { return ::GetQuitCancelled(); }
};
}  // namespace

void InstallScreens() {
  InstallFinishedGameSource();
  RegisterState<CLoadingState>(STATE_LOADING);
  RegisterState<CLogoState>(STATE_LOGO);
  RegisterState<CLogo2State>(STATE_LOGO2);
  RegisterState<COptionsState>(STATE_OPTIONS);
  RegisterState<CUserListState>(STATE_USERLIST);
  RegisterState<CUserNameState>(STATE_USERNAME);
  InstallScoreScreens();
  InstallTipAndConnectionScreens();
  InstallGameMenu();
  InstallGlobe();
  InstallGlobeState();
  InstallTitle();
  // Static because only its address is handed over: it has to stay valid after this function
  // returns.
  static CScreenPlayDialogs s_playDialogs;
  SetPlayDialogs(&s_playDialogs);
}

// Adds the globe's queries first, then those of the scores screen.
void AddScreenScriptQueries() {
  AddGlobeScriptQueries();
  AddScoresScriptQueries();
}
