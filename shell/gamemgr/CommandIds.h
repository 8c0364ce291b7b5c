// WM_COMMAND ids of the menus, buttons, dialogs and internal events outside
// the bar's own range (3000-3999). Some ids mean different things to
// different screens; they have one name for each meaning.
#pragma once

// Global commands of the game manager.
constexpr int kCmdToTitleCheat = 40001;  // debug code: back to the title
constexpr int kCmdExit = 40002;          // Ctrl+X, the Exit menu item
constexpr int kCmdStartGame = 40005;     // a new game of the current mode
constexpr int kCmdAbout = 40007;         // Ctrl+A
constexpr int kCmdToggleScreen = 40009;  // Alt+Enter
constexpr int kCmdSelectState = 40011;   // the SELECT state, which no state answers
constexpr int kCmdToTitle = 40012;
constexpr int kCmdShowOptions = 40014;    // Ctrl+O
constexpr int kCmdPlayMenu = 40019;       // the play screen's menu button
constexpr int kCmdCtrlE = 40020;          // consumed, nothing else
constexpr int kCmdSetPlaySub = 42021;     // the play state's sub-state in lParam
constexpr int kCmdChangeState = 42023;    // the state type in lParam
constexpr int kCmdShowMenu = 42047;       // the in-game menu
constexpr int kCmdOptionsClosed = 42054;  // the options dialog closed, its answer in lParam
constexpr int kCmdPushOptions = 42057;
constexpr int kCmdRedraw = 42059;            // F5
constexpr int kCmdHelp = 42060;              // F1
constexpr int kCmdStringMessage = 42063;     // a message box of string resource lParam
constexpr int kCmdStringMessageToo = 42210;  // the same
constexpr int kCmdShowScoreName = 42069;
constexpr int kCmdShowScores = 42070;
constexpr int kCmdRedrawForPlatformWindow = 42076;
constexpr int kCmdCantRunWindowed = 42077;
constexpr int kCmdTitleUnlessThere = 42080;
constexpr int kCmdPostCapturedEmail = 42085;
constexpr int kCmdOpenEmailCapture = 42086;
constexpr int kCmdMoreGames = 42094;
constexpr int kCmdWebLinkAfterNetCheck = 42097;
constexpr int kCmdWebLink = 42098;
constexpr int kCmdPaste = 42104;  // Ctrl+V
constexpr int kCmdPlay = 42167;
constexpr int kCmdContinueSaved = 43042;  // continue the saved game of the mode in lParam
constexpr int kCmdModeContinueSaved = 43078;
constexpr int kCmdDownload = 43081;  // the DOWNLOAD state, which no state answers
constexpr int kCmdLoadGameError = 43090;
constexpr int kCmdAmbientPause = 44233;  // Ctrl+B
constexpr int kCmdUnlockKey = 45239;     // the hidden unlock key (Ctrl+Shift+U)

// Message boxes and dialogs: buttons and answers.
constexpr int kCmdOk = 42032;
constexpr int kCmdCancel = 42033;
constexpr int kCmdNext = 42034;
constexpr int kCmdBack = 42035;
constexpr int kCmdYes = 42036;
constexpr int kCmdNo = 42037;
constexpr int kCmdMessageBoxClosed = 42045;  // its reply command in lParam
constexpr int kCmdQuitConfirmReply = 42046;
constexpr int kCmdReplyNone = 42064;
constexpr int kCmdCheckOff = 42099;  // a dialog's check box cleared
constexpr int kCmdCheckOn = 42100;   // and set
constexpr int kCmdNoThanks = 42102;
constexpr int kCmdSubmit = 42103;
constexpr int kCmdSend = 42120;
constexpr int kCmdContinueGame = 42121;
constexpr int kCmdNewGame = 42122;
constexpr int kCmdResetRecordsReply = 42165;

// In-game menu and mode dialogs.
constexpr int kCmdMenuHelp = 42050;
constexpr int kCmdMenuOptions = 42051;
constexpr int kCmdMenuResume = 42052;
constexpr int kCmdMenuAnswer = 42053;  // the chosen button in lParam
constexpr int kCmdMenuQuitSave = 44092;
constexpr int kCmdMenuRestart = 45241;
constexpr int kCmdModeSaveWarning = 45163;
constexpr int kCmdModeScores = 45243;

// Options dialog.
constexpr int kCmdFullScreenOff = 42055;
constexpr int kCmdFullScreenOn = 42061;
constexpr int kCmdEffectsBegin = 42112;
constexpr int kCmdEffectsEnd = 42113;
constexpr int kCmdEffectsChange = 42114;
constexpr int kCmdMusicBegin = 42115;
constexpr int kCmdMusicEnd = 42116;
constexpr int kCmdMusicChange = 42117;
constexpr int kCmdClearRecords = 42162;
constexpr int kCmdWorldRecordsDisabledOn = 42163;
constexpr int kCmdWorldRecordsDisabledOff = 42164;

// Scores, score name, tell-a-friend.
constexpr int kCmdScoresIgnored = 42065;
constexpr int kCmdScoreNameClosed = 42066;
constexpr int kCmdScoresCasual = 42073;
constexpr int kCmdScoresMenu = 42075;
constexpr int kCmdTellFriendClosed = 45166;
constexpr int kCmdTellFriendWorking = 45174;

// How to play and popup tips.
constexpr int kCmdHowToPlayClosed = 42200;
constexpr int kCmdPreviousPage = 42204;
constexpr int kCmdNextPage = 42206;
constexpr int kCmdPopupTipResume = 44066;
constexpr int kCmdPopupTipDisableTips = 44067;
constexpr int kCmdPopupTipSignOk = 45104;
constexpr int kCmdPopupTipSignDisable = 45105;

// Profiles.
constexpr int kCmdUserNameClosed = 44069;
constexpr int kCmdUserNameChosen = 44070;
constexpr int kCmdUserAccept = 44071;
constexpr int kCmdUserDelete = 44072;
constexpr int kCmdUserNew = 44073;
constexpr int kCmdUserListClosed = 44074;

// Connection, e-mail and quit dialogs.
constexpr int kCmdNoCommDone = 42166;
constexpr int kCmdQuitToTitle = 44088;
constexpr int kCmdQuitToDesktop = 44089;

// The play screen.
constexpr int kCmdBarOpenPage = 45223;  // the bar page type in lParam
constexpr int kCmdBarCycleMode = 45229;
constexpr int kCmdLevelEndSignDone = 45043;
constexpr int kCmdOpenPlotMail = 45247;
constexpr int kCmdAdjustAdd = 40010;
constexpr int kCmdAdjustSub = 44210;
constexpr int kCmdNop = 42131;  // consumed, nothing else
constexpr int kCmdSetPlaySubLater = 43067;
constexpr int kCmdSaveAndQuit = 43040;
constexpr int kCmdMinimise = 43079;  // the play screen's minimise button
constexpr int kCmdClose = 43080;     // and its close button
constexpr int kCmdMusicMuteOn = 45106;
constexpr int kCmdMusicMuteOff = 45107;
constexpr int kCmdSkipTutorialNow = 45233;
// Replies of the play screen's message boxes.
constexpr int kCmdReplyEndLevel = 42058;
constexpr int kCmdReplyThenNop = 42130;  // answered by a kCmdNop
constexpr int kCmdReplySaveQuit = 43043;
constexpr int kCmdReplySaveQuitToo = 44036;
constexpr int kCmdReplyToMenuScreen = 45120;  // answered by the way to the menu screen
constexpr int kCmdReplySkipTutorial = 45252;
// In-game menu buttons.
constexpr int kCmdMenuEndLevel = 42048;
constexpr int kCmdMenuQuit = 42049;
constexpr int kCmdMenuTipsOn = 44093;
// The developer route of headless runs (debug switch on): a plot action
// (plot index x 100 + action), and the next new game's level (mode x 1000 + level).
constexpr int kCmdDevPlotAction = 49001;
constexpr int kCmdDevStartLevel = 49002;
// What the level signs post when they have gone.
constexpr int kCmdStartLevel = 43034;  // lParam 10 after the intro, 1 to retry
constexpr int kCmdLevelPassedNext = 43142;
constexpr int kCmdShowCityGift = 45235;
constexpr int kCmdGiftTaken = 45238;
constexpr int kCmdBackToGlobe = 45244;
constexpr int kCmdCasualPassed = 45249;
constexpr int kCmdQuitLevel = 40013;
// The mail screen.
constexpr int kCmdMailClosed = 45228;
constexpr int kCmdMailPay = 45248;
constexpr int kCmdMailBrowse = 45250;
// The tutorial's skip button.
constexpr int kCmdSkipTutorial = 45251;

// The title screen.
constexpr int kCmdChangeProfile = 44075;
constexpr int kCmdTellFriend = 45165;
constexpr int kCmdTellFriendSent = 45175;
constexpr int kCmdTellFriendBad = 45176;
constexpr int kCmdTellFriendFailed = 45177;
constexpr int kCmdTitleHouseLandedCommand = 45240;  // the demo town's house has landed
constexpr int kCmdNewGameAfterAnswer = 42193;
// Replies the title's message boxes carry (the lParam of kCmdMessageBoxClosed).
constexpr int kCmdReplyNewGame = 42199;
constexpr int kCmdReplyDeleteUser = 44076;
constexpr int kCmdReplyUserMessage = 44077;
constexpr int kCmdReplyContinueOrNew = 44091;
constexpr int kCmdReplySaveWarning = 45164;

// The globe.
constexpr int kCmdGlobeMenuButton = 45236;
constexpr int kCmdGlobePlayButton = 45237;

// Debug codes.
constexpr int kCmdDebugSwitch = 42039;
constexpr int kCmdDebugToggleB = 42192;
constexpr int kCmdDebugToggleC = 44056;
constexpr int kCmdFrameRate = 44094;
constexpr int kCmdBlitLevel0 = 44095;  // to 44099: forced blit levels 0 to 4
constexpr int kCmdBlitLevel1 = 44096;
constexpr int kCmdBlitLevel2 = 44097;
constexpr int kCmdBlitLevel3 = 44098;
constexpr int kCmdBlitLevel4 = 44099;
constexpr int kCmdWinLevel = 44204;
constexpr int kCmdLoseLevel = 44205;
constexpr int kCmdDebugCommand4 = 45021;
constexpr int kCmdDemolishCheat = 45234;
constexpr int kCmdNextCityLevel = 45242;
constexpr int kCmdPrevCityLevel = 45243;
constexpr int kCmdMoneyCheat = 45245;
constexpr int kCmdSuppliesCheat = 45246;

// The title's play buttons.
constexpr int kCmdTitlePlayCareer = 24201;
constexpr int kCmdTitlePlayCasual = 24202;
constexpr int kCmdTitlePlayCasualLocked = 24203;

// The mode dialog's buttons.
constexpr int kCmdModeContinue = 24100;
constexpr int kCmdModeSelectLevel = 24102;
constexpr int kCmdModeNewEndless = 24103;
constexpr int kCmdModeHighScores = 24104;

// The user-list dialog's rows: one per row, kCmdUserRowFirst + row.
constexpr int kCmdUserRowFirst = 51001;
constexpr int kCmdUserRowLast = 51006;

// The level signs' buttons.
constexpr int kCmdSignIntroContinue = 19501;
constexpr int kCmdSignPassContinue = 19502;
constexpr int kCmdSignPassGlobe = 19503;
constexpr int kCmdSignGiftContinue = 19504;
constexpr int kCmdSignGlobe = 19505;
constexpr int kCmdSignFailRetry = 19506;
constexpr int kCmdSignFailQuit = 19507;
