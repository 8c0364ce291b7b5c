// Sub-states, commands and sprite ids of the play screen.
#pragma once

#include <cstdint>

// The numbers have gaps: 3, 4 and everything from 15 to 98 are unassigned. IsPlaySubState below
// repeats the ranges by hand (0 to 2, 5 to 14, and 99), so a value added outside them must be
// added there too. The numbers also travel as command arguments, for example in a posted reset.
enum EPlaySubState : int32_t {
  PLAYSUB_NONE = 0,
  PLAYSUB_RESET = 1,
  // The developer keys that pass, fail or step the level test for this value and do nothing in
  // other sub-states.
  PLAYSUB_RUN = 2,
  PLAYSUB_GOALSMET = 5,
  PLAYSUB_EARNINGS = 6,
  PLAYSUB_LEVELPASSED = 7,
  PLAYSUB_LEVELFAILED = 8,
  PLAYSUB_INTRO = 9,
  PLAYSUB_TUTORIALSTART = 10,
  PLAYSUB_STARTRUN = 11,
  PLAYSUB_LEVELDONE = 12,
  PLAYSUB_GAMEOVER = 13,
  PLAYSUB_SCOREENTRY = 14,
  // Key and mouse handlers compare against this value and swallow the input without passing it to
  // the controls or the map.
  PLAYSUB_FROZEN = 99
};
// True for the numbers the sub-state machine knows.
constexpr bool IsPlaySubState(int32_t n) { return (n >= 0 && n <= 2) || (n >= 5 && n <= 14) || n == 99; }

namespace playcmd {
constexpr int32_t kAdjustAdd = 40010;
constexpr int32_t kQuitDialog = 40013;
constexpr int32_t kMenu = 40019;
constexpr int32_t kNop1 = 40020;
constexpr int32_t kNop2 = 42131;
constexpr int32_t kNop3 = 42200;
constexpr int32_t kToMenuScreen = 40012;
constexpr int32_t kSetSub = 42021;
constexpr int32_t kSetState = 42023;
constexpr int32_t kDebugSwitch = 42039;
constexpr int32_t kMessageBoxAnswer = 42045;
constexpr int32_t kMenuAnswer = 42053;
constexpr int32_t kHelp = 42060;
constexpr int32_t kScoreName = 42069;
constexpr int32_t kScores = 42070;
constexpr int32_t kDebugToggleB = 42192;
constexpr int32_t kSaveAndQuit = 43040;
constexpr int32_t kSetSubLater = 43067;
constexpr int32_t kMinimise = 43079;
constexpr int32_t kClose = 43080;
constexpr int32_t kLoadFailed = 43090;
constexpr int32_t kSetSubSign = 43034;
constexpr int32_t kNextLevelSign = 43142;
constexpr int32_t kLevelDone = 45249;
constexpr int32_t kDebugToggleC = 44056;
constexpr int32_t kFrameRate = 44094;
// First of five consecutive ids, 44095 to 44099. Keep the run unbroken if the numbers ever change,
// since only its two ends are named.
constexpr int32_t kBlitFirst = 44095;
constexpr int32_t kBlitLast = 44099;
constexpr int32_t kCheatPass = 44204;
constexpr int32_t kCheatFail = 44205;
constexpr int32_t kAdjustSub = 44210;
constexpr int32_t kAmbientPause = 44233;
constexpr int32_t kLevelEndNext = 45043;
constexpr int32_t kTipOk = 45104;
constexpr int32_t kTipDisable = 45105;
constexpr int32_t kMusicMuteOn = 45106;
constexpr int32_t kMusicMuteOff = 45107;
constexpr int32_t kBarPage = 45223;
constexpr int32_t kBarMode = 45229;
constexpr int32_t kSkipTutorialNow = 45233;
constexpr int32_t kDemolishCheat = 45234;
constexpr int32_t kCityGift = 45235;
constexpr int32_t kNextKeepGame = 45238;
constexpr int32_t kNextCityLevel = 45242;
constexpr int32_t kPrevCityLevel = 45243;
constexpr int32_t kToGlobe = 45244;
constexpr int32_t kCheatMoney = 45245;
constexpr int32_t kCheatMaterials = 45246;
constexpr int32_t kOpenMail = 45247;
constexpr int32_t kMailMoney = 45248;
constexpr int32_t kSkipTutorial = 45251;
// Message-box replies.
constexpr int32_t kReplyEndLevel = 42058;
// These codes say which question was asked, not which button was pressed; the reply handler gets
// the button separately.
constexpr int32_t kReplyQuit = 42046;
constexpr int32_t kReplyOk = 42064;
constexpr int32_t kReply42130 = 42130;
constexpr int32_t kReplySaveQuit = 43043;
constexpr int32_t kReplySaveQuit2 = 44036;
constexpr int32_t kReply45120 = 45120;
constexpr int32_t kReplySkipTutorial = 45252;
// In-game menu buttons.
constexpr int32_t kMenuEndLevel = 42048;
constexpr int32_t kMenuQuit = 42049;
constexpr int32_t kMenuHelp = 42050;
constexpr int32_t kMenuOptions = 42051;
constexpr int32_t kMenuResume = 42052;
constexpr int32_t kMenuQuitSave = 44092;
constexpr int32_t kMenuTipsOn = 44093;
constexpr int32_t kMenuRestart = 45241;
// Developer route of headless runs (debug switch on): the plot action
// argument is plot index x 100 + action (see PlayDevActions).
constexpr int32_t kDevPlotAction = 49001;
// Developer route: the start level (and mode x 1000) of the next new game.
constexpr int32_t kDevStartLevel = 49002;
}  // namespace playcmd

namespace playid {
// Has the same number as playcmd::kMenu. The help and skip-tutorial buttons match kHelp and
// kSkipTutorial in the same way, so change each pair together.
constexpr int32_t kButtonMenu = 40019;
constexpr int32_t kButtonHelp = 42060;
constexpr int32_t kButtonMinimise = 2802;
constexpr int32_t kButtonClose = 2803;
// Also used to take the button off the control list once the player agrees to skip the tutorial.
constexpr int32_t kButtonSkipTutorial = 45251;
constexpr int32_t kTipArrow = 1305;
// CPlayMapHost::SendTruck spawns its sprite with the literal 5306, so the two must stay equal.
constexpr int32_t kTruck = 5306;
constexpr int32_t kDemolishExplo = 5509;
constexpr int32_t kEarningsNumber = 6001;
// CPlayMapHost::ShowEarnings uses the literal 6002 for the sprite that carries a plot's earnings,
// so a change here must be made there too.
constexpr int32_t kEarningsFly = 6002;
constexpr int32_t kTimerNumber = 6101;
constexpr int32_t kDemolishCheat = 2401;
// Figure and bubble ids work as a pair: TryPersonClick tests both, and a hit on either one skips
// that person's line. The worker's two ids below are used in the same way.
constexpr int32_t kMayorFigure = 5701;
constexpr int32_t kMayorBubble = 5703;
constexpr int32_t kWorkerFigure = 5704;
constexpr int32_t kWorkerBubble = 5706;
}  // namespace playid
